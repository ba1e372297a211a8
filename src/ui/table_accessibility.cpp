// SPDX-License-Identifier: MIT
#include "table_accessibility.h"

#include <QAccessible>
#include <QAccessibleObject>
#include <QAccessibleWidget>
#include <QAction>
#include <QMenu>
#include <QPointer>
#include <QWidget>
#include <QWindow>
#include <algorithm>
#include <array>
#include <utility>
#include <vector>

#include "game/game.h"
#include "game/sound_switch.h"
#include "game/table_reading.h"

namespace shucks::ui {

namespace {

// The table's image controls, told apart by the names the window gives them.
const QString kBoxName = QStringLiteral("BoardLoc");
const QString kDeckName = QStringLiteral("Deck");
const QString kDiscardName = QStringLiteral("DiscardDeck");
const QString kCaptionName = QStringLiteral("discard");
const QString kPileName = QStringLiteral("cardback");
const QString kSoundItemName = QStringLiteral("soundon");

// Stands for the deck pile in the tree: the pile is nine pictures, one
// shown at a time, and none at the end, while a listener wants one pile
// whose name says how far the deal has gone.
class PileStandIn final : public QObject {
  public:
    using QObject::QObject;
};

// Lives on the table: the words of the table as it was last drawn, which a
// listener reads and which the next redraw is compared with, and the pile's
// stand-in. Nothing here reaches back into the game, so the tree never says
// what the screen does not yet show, and outlives no game.
class Speaker final : public QObject {
  public:
    explicit Speaker(QWidget* table) : QObject(table), pile(new PileStandIn(this)) {}

    const TableReading& Now() const { return last; }

    PileStandIn* pile;
    TableReading last;
};

Speaker* SpeakerOf(const QObject* table) {
    for (QObject* child : table->children()) {
        if (auto* speaker = dynamic_cast<Speaker*>(child)) {
            return speaker;
        }
    }
    return nullptr;
}

int IndexOf(const QObject* control) {
    return control->property("index").toInt();
}

// The table's controls that the tree shows, found by their names.
struct ReadableParts {
    std::array<QObject*, kBoxCount> boxes{};
    QObject* deck = nullptr;
    QObject* discard = nullptr;
    QObject* caption = nullptr;
};

ReadableParts PartsOf(const QWidget* table) {
    ReadableParts parts;
    for (QObject* child : table->children()) {
        const QString name = child->objectName();
        if (name == kBoxName) {
            const int b = IndexOf(child);
            if (b >= 0 && b < kBoxCount) {
                parts.boxes[static_cast<std::size_t>(b)] = child;
            }
        } else if (name == kDeckName) {
            parts.deck = child;
        } else if (name == kDiscardName) {
            parts.discard = child;
        } else if (name == kCaptionName) {
            parts.caption = child;
        }
    }
    return parts;
}

// The controls of the table that the tree shows, in reading order: the
// pile, the dealt card, the sixteen boxes, the caption and the discard pile.
// The corner pieces and the hidden blank picture are decoration.
std::vector<QObject*> ReadableControls(const QWidget* table) {
    const Speaker* speaker = SpeakerOf(table);
    const ReadableParts parts = PartsOf(table);
    std::vector<QObject*> out;
    out.reserve(kBoxCount + 4);
    const auto add = [&out](QObject* control) {
        if (control != nullptr) {
            out.push_back(control);
        }
    };
    add(speaker != nullptr ? speaker->pile : nullptr);
    add(parts.deck);
    for (QObject* box : parts.boxes) {
        add(box);
    }
    add(parts.caption);
    add(parts.discard);
    return out;
}

QAccessibleInterface* InterfaceOf(QObject* object) {
    return object != nullptr ? QAccessible::queryAccessibleInterface(object) : nullptr;
}

QRect GlobalRect(const QWidget* widget, const QRect& local) {
    return {widget->mapToGlobal(local.topLeft()), local.size()};
}

class TableInterface final : public QAccessibleWidget {
  public:
    explicit TableInterface(QWidget* table) : QAccessibleWidget(table, QAccessible::Pane) {}

    int childCount() const override { return static_cast<int>(ReadableControls(widget()).size()); }

    QAccessibleInterface* child(int index) const override {
        const auto controls = ReadableControls(widget());
        if (index < 0 || index >= static_cast<int>(controls.size())) {
            return nullptr;
        }
        return InterfaceOf(controls[static_cast<std::size_t>(index)]);
    }

    int indexOfChild(const QAccessibleInterface* child) const override {
        if (child == nullptr) {
            return -1;
        }
        const auto controls = ReadableControls(widget());
        const auto it = std::find(controls.begin(), controls.end(), child->object());
        return it == controls.end() ? -1 : static_cast<int>(it - controls.begin());
    }

    QAccessibleInterface* childAt(int x, int y) const override {
        // The last made lies on top, as on the screen.
        for (int i = childCount() - 1; i >= 0; --i) {
            QAccessibleInterface* c = child(i);
            if (c != nullptr && !c->state().invisible && c->rect().contains(x, y)) {
                return c;
            }
        }
        return nullptr;
    }

    QString text(QAccessible::Text t) const override {
        const Speaker* speaker = SpeakerOf(widget());
        if (speaker == nullptr) {
            return QAccessibleWidget::text(t);
        }
        switch (t) {
            case QAccessible::Name:
                return QString::fromStdString(speaker->Now().table);
            case QAccessible::Description:
                return QString::fromStdString(speaker->Now().tableHint);
            default:
                return QAccessibleWidget::text(t);
        }
    }
};

// A box, the dealt card or the discard pile.
class CardInterface final : public QAccessibleWidget {
  public:
    explicit CardInterface(QWidget* control) : QAccessibleWidget(control, QAccessible::Graphic) {}

    int childCount() const override { return 0; }
    QAccessibleInterface* child(int) const override { return nullptr; }
    int indexOfChild(const QAccessibleInterface*) const override { return -1; }
    QAccessibleInterface* childAt(int, int) const override { return nullptr; }

    QString text(QAccessible::Text t) const override {
        if (t != QAccessible::Name) {
            return QAccessibleWidget::text(t);
        }
        const Speaker* speaker = Owner();
        if (speaker == nullptr) {
            return {};
        }
        const TableReading& r = speaker->Now();
        const QString name = widget()->objectName();
        if (name == kDeckName) {
            return QString::fromStdString(r.dealt);
        }
        if (name == kDiscardName) {
            return QString::fromStdString(r.discard);
        }
        const int b = IndexOf(widget());
        return b >= 0 && b < kBoxCount
                   ? QString::fromStdString(r.boxes[static_cast<std::size_t>(b)])
                   : QString();
    }

    QAccessible::State state() const override {
        QAccessible::State s = QAccessibleWidget::state();
        const Speaker* speaker = Owner();
        if (speaker == nullptr) {
            return s;
        }
        const TableReading& r = speaker->Now();
        const QString name = widget()->objectName();
        if (name == kDeckName) {
            s.disabled = r.dealtLocked;
        } else if (name == kDiscardName) {
            s.selected = r.discardPending;
        } else {
            const int b = IndexOf(widget());
            s.selected = b >= 0 && b < kBoxCount && r.boxPending[static_cast<std::size_t>(b)];
        }
        return s;
    }

  private:
    const Speaker* Owner() const {
        const QWidget* table = widget()->parentWidget();
        return table != nullptr ? SpeakerOf(table) : nullptr;
    }
};

// Decoration: reported as invisible wherever a listener meets it.
class DecorationInterface final : public QAccessibleWidget {
  public:
    explicit DecorationInterface(QWidget* control)
        : QAccessibleWidget(control, QAccessible::Graphic) {}
    int childCount() const override { return 0; }
    QAccessibleInterface* child(int) const override { return nullptr; }
    QAccessible::State state() const override {
        QAccessible::State s = QAccessibleWidget::state();
        s.invisible = true;
        return s;
    }
};

class PileInterface final : public QAccessibleObject {
  public:
    explicit PileInterface(PileStandIn* pile) : QAccessibleObject(pile) {}

    QWindow* window() const override {
        const QWidget* t = Table();
        return t != nullptr && t->window() != nullptr ? t->window()->windowHandle() : nullptr;
    }
    QAccessibleInterface* parent() const override {
        return InterfaceOf(const_cast<QWidget*>(Table()));
    }
    QAccessibleInterface* child(int) const override { return nullptr; }
    int childCount() const override { return 0; }
    int indexOfChild(const QAccessibleInterface*) const override { return -1; }
    QAccessibleInterface* childAt(int, int) const override { return nullptr; }
    QAccessible::Role role() const override { return QAccessible::Graphic; }

    QString text(QAccessible::Text t) const override {
        const auto* speaker = static_cast<const Speaker*>(object()->parent());
        if (t != QAccessible::Name) {
            return {};
        }
        return QString::fromStdString(speaker->Now().pile);
    }

    // Where the pile pictures lie, all nine in one place.
    QRect rect() const override {
        const QWidget* t = Table();
        if (t == nullptr) {
            return {};
        }
        for (const QObject* child : t->children()) {
            if (child->objectName() == kPileName && child->isWidgetType()) {
                const auto* w = static_cast<const QWidget*>(child);
                return GlobalRect(t, w->geometry());
            }
        }
        return {};
    }

    QAccessible::State state() const override {
        QAccessible::State s;
        const QWidget* t = Table();
        s.invisible = t == nullptr || !t->isVisible();
        return s;
    }

  private:
    const QWidget* Table() const {
        const QObject* speaker = object()->parent();
        return speaker != nullptr ? static_cast<const QWidget*>(speaker->parent()) : nullptr;
    }
};

// Sound > On and Off. The menu shows no check mark; the setting in force is
// told to assistive technology alone, as the checked state of its item.
class SoundItemInterface final : public QAccessibleObject, public QAccessibleActionInterface {
  public:
    SoundItemInterface(QAction* action, QMenu* menu) : QAccessibleObject(action), menu_(menu) {}

    bool isValid() const override { return QAccessibleObject::isValid() && !menu_.isNull(); }
    QWindow* window() const override { return menu_ ? menu_->windowHandle() : nullptr; }
    QAccessibleInterface* parent() const override { return InterfaceOf(menu_.data()); }
    QAccessibleInterface* child(int) const override { return nullptr; }
    int childCount() const override { return 0; }
    int indexOfChild(const QAccessibleInterface*) const override { return -1; }
    QAccessibleInterface* childAt(int, int) const override { return nullptr; }
    QAccessible::Role role() const override { return QAccessible::MenuItem; }

    QString text(QAccessible::Text t) const override {
        if (t == QAccessible::Name) {
            return Action()->text().remove(QLatin1Char('&'));
        }
        return {};
    }

    QRect rect() const override {
        if (!menu_) {
            return {};
        }
        return GlobalRect(menu_, menu_->actionGeometry(Action()));
    }

    QAccessible::State state() const override {
        QAccessible::State s;
        const QAction* a = Action();
        s.invisible = !menu_ || !menu_->isVisible() || !a->isVisible();
        s.disabled = !a->isEnabled() || (menu_ && !menu_->isEnabled());
        s.focusable = !s.disabled;
        s.focused = s.hotTracked = menu_ && menu_->activeAction() == a;
        s.checkable = true;
        s.checked = IsInForce();
        return s;
    }

    void* interface_cast(QAccessible::InterfaceType t) override {
        if (t == QAccessible::ActionInterface) {
            return static_cast<QAccessibleActionInterface*>(this);
        }
        return nullptr;
    }

    QStringList actionNames() const override { return {pressAction()}; }
    void doAction(const QString& name) override {
        if (name == pressAction() && Action()->isEnabled()) {
            Action()->trigger();
        }
    }
    QStringList keyBindingsForAction(const QString&) const override { return {}; }

  private:
    QAction* Action() const { return static_cast<QAction*>(object()); }
    // On (index 1) is in force while the cues play, Off (2) otherwise.
    bool IsInForce() const {
        return Action()->property("index").toInt() == 1 ? SoundOn == 1 : SoundOn == 0;
    }

    QPointer<QMenu> menu_;
};

QAccessibleInterface* Factory(const QString& key, QObject* object) {
    if (key == QLatin1String("QAction") && object->objectName() == kSoundItemName) {
        if (auto* menu = qobject_cast<QMenu*>(object->parent())) {
            return new SoundItemInterface(static_cast<QAction*>(object), menu);
        }
        return nullptr;
    }
    if (auto* pile = dynamic_cast<PileStandIn*>(object)) {
        return new PileInterface(pile);
    }
    if (!object->isWidgetType()) {
        return nullptr;
    }
    auto* widget = static_cast<QWidget*>(object);
    if (key == QLatin1String("shucks::ui::TableArea")) {
        return new TableInterface(widget);
    }
    if (key == QLatin1String("shucks::ui::ImageControl")) {
        const QString name = object->objectName();
        if (name == kBoxName || name == kDeckName || name == kDiscardName) {
            return new CardInterface(widget);
        }
        return new DecorationInterface(widget);
    }
    return nullptr;
}

void Send(QObject* object, QAccessible::Event type) {
    QAccessibleEvent event(object, type);
    QAccessible::updateAccessibility(&event);
}

void SendState(QObject* object, QAccessible::State changed) {
    QAccessibleStateChangeEvent event(object, changed);
    QAccessible::updateAccessibility(&event);
}

// In the order a listener should hear them: where the card went, what took
// its place, then the table's phase and play state.
void Announce(QWidget* table, const Speaker& speaker, const TableReading& was,
              const TableReading& now) {
    const ReadableParts parts = PartsOf(table);
    const auto& boxes = parts.boxes;
    QObject* const deck = parts.deck;
    QObject* const discard = parts.discard;
    QAccessible::State selected;
    selected.selected = true;
    for (std::size_t b = 0; b < boxes.size(); ++b) {
        if (boxes[b] == nullptr) {
            continue;
        }
        if (was.boxes[b] != now.boxes[b]) {
            Send(boxes[b], QAccessible::NameChanged);
        }
        if (was.boxPending[b] != now.boxPending[b]) {
            SendState(boxes[b], selected);
        }
    }
    if (discard != nullptr) {
        if (was.discard != now.discard) {
            Send(discard, QAccessible::NameChanged);
        }
        if (was.discardPending != now.discardPending) {
            SendState(discard, selected);
        }
    }
    if (deck != nullptr) {
        if (was.dealt != now.dealt) {
            Send(deck, QAccessible::NameChanged);
        }
        if (was.dealtLocked != now.dealtLocked) {
            QAccessible::State disabled;
            disabled.disabled = true;
            SendState(deck, disabled);
        }
    }
    if (was.pile != now.pile) {
        Send(speaker.pile, QAccessible::NameChanged);
    }
    if (was.table != now.table) {
        Send(table, QAccessible::NameChanged);
    }
    if (was.tableHint != now.tableHint) {
        Send(table, QAccessible::DescriptionChanged);
    }
    if (was.soundOn != now.soundOn) {
        QAccessible::State checked;
        checked.checked = true;
        for (QAction* item : table->window()->findChildren<QAction*>(kSoundItemName)) {
            SendState(item, checked);
        }
    }
}

}  // namespace

void UpdateTableAccessibility(QWidget* table, const Game& game) {
    static const bool installed = [] {
        QAccessible::installFactory(Factory);
        return true;
    }();
    (void)installed;

    Speaker* speaker = SpeakerOf(table);
    const bool first = speaker == nullptr;
    if (first) {
        speaker = new Speaker(table);
    }
    TableReading was = std::exchange(speaker->last, ReadTable(game));
    // With no listener there is nobody to tell; the words are still kept,
    // so that one who arrives later hears only what changes from then on.
    // The new words are in place first: a listener may read them, and the
    // toolkit reads a changed state, while the event is sent.
    if (!first && QAccessible::isActive() && was != speaker->last) {
        Announce(table, *speaker, was, speaker->last);
    }
}

}  // namespace shucks::ui
