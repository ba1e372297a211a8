// SPDX-License-Identifier: MIT
#include "windows/windows.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <optional>

#include <QApplication>
#include <QEvent>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QLayout>
#include <QMouseEvent>
#include <QPainter>
#include <QWidget>
#include <QWindow>
#include <cstring>

#if SHUCKS_HAVE_XCB
#include <xcb/xcb.h>
#endif
#if SHUCKS_HAVE_WAYLAND
#include <qpa/qplatformnativeinterface.h>
#include <wayland-client.h>
#endif

#include "windows/dialogs.h"

namespace shucks::windows {

namespace {

#if SHUCKS_HAVE_XCB
xcb_connection_t* X11Connection() {
    auto* x11 = qGuiApp != nullptr ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>()
                                   : nullptr;
    return x11 != nullptr ? x11->connection() : nullptr;
}

// Returns once the server has carried out every request sent before.
void RoundTrip(xcb_connection_t* c) {
    xcb_flush(c);
    std::free(xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr));
}

// The atom of the window manager's hints, asked for once, as the first
// program window is made (Ask), and taken when a window is shown (Get):
// the answer comes while the window is built, and no window waits for a
// round trip to the display server, which a busy one makes long.
class HintsAtom {
  public:
    static void Ask(xcb_connection_t* c) {
        HintsAtom& a = Instance();
        if (a.cookie_ || a.atom_) {
            return;
        }
        static constexpr char kName[] = "_MOTIF_WM_HINTS";
        a.cookie_ = xcb_intern_atom(c, 0, sizeof(kName) - 1, kName);
        xcb_flush(c);
    }
    static xcb_atom_t Get(xcb_connection_t* c) {
        HintsAtom& a = Instance();
        if (!a.atom_) {
            Ask(c);
            xcb_intern_atom_reply_t* reply = xcb_intern_atom_reply(c, *a.cookie_, nullptr);
            a.atom_ = reply != nullptr ? reply->atom : xcb_atom_t{XCB_ATOM_NONE};
            std::free(reply);
            a.cookie_.reset();
        }
        return *a.atom_;
    }

  private:
    static HintsAtom& Instance() {
        static HintsAtom atom;
        return atom;
    }
    std::optional<xcb_intern_atom_cookie_t> cookie_;  // asked, the answer not yet taken
    std::optional<xcb_atom_t> atom_;                  // the answer, once taken
};

// The toolkit leaves the window manager's functions unrestricted for a
// window that has no close button, and some window managers then draw
// minimize and maximize buttons anyway; these hints name the functions
// the window has, and nothing else.
void OfferOnlyOwnFunctions(QWidget* w) {
    xcb_connection_t* c = X11Connection();
    if (c == nullptr) {
        return;
    }
    const xcb_atom_t atom = HintsAtom::Get(c);
    if (atom == XCB_ATOM_NONE) {
        return;
    }
    enum : std::uint32_t { kHintFunctions = 1, kHintDecorations = 2 };
    enum : std::uint32_t { kFunctionMove = 4, kFunctionClose = 32 };
    enum : std::uint32_t { kDecorBorder = 2, kDecorTitle = 8 };
    std::uint32_t functions = kFunctionMove;
    if (w->windowFlags().testFlag(Qt::WindowCloseButtonHint)) {
        functions |= kFunctionClose;
    }
    const std::uint32_t hints[5] = {kHintFunctions | kHintDecorations, functions,
                                    kDecorBorder | kDecorTitle, 0, 0};
    xcb_change_property(c, XCB_PROP_MODE_REPLACE, static_cast<xcb_window_t>(w->winId()), atom, atom,
                        32, 5, hints);
    xcb_flush(c);
}
#endif

#if SHUCKS_HAVE_WAYLAND
wl_display* WaylandDisplay() {
    if (qGuiApp == nullptr || !QGuiApplication::platformName().startsWith(QLatin1String("wayland"))) {
        return nullptr;
    }
    QPlatformNativeInterface* native = QGuiApplication::platformNativeInterface();
    return native != nullptr
               ? static_cast<wl_display*>(native->nativeResourceForIntegration("wl_display"))
               : nullptr;
}

// Returns once the compositor has handled every request sent before (the
// buffers just committed among them). The answer comes on a queue of our
// own, so that none of the toolkit's Wayland handlers runs in here.
void RoundTrip(wl_display* display) {
    wl_event_queue* queue = wl_display_create_queue(display);
    wl_display_roundtrip_queue(display, queue);
    wl_event_queue_destroy(queue);
}

// Whether the compositor offers to draw title bars itself (the
// xdg-decoration protocol), which the toolkit then asks it to do.
bool CompositorDrawsTitleBars(wl_display* display) {
    wl_event_queue* queue = wl_display_create_queue(display);
    auto* wrapped = static_cast<wl_display*>(wl_proxy_create_wrapper(display));
    wl_proxy_set_queue(reinterpret_cast<wl_proxy*>(wrapped), queue);
    wl_registry* registry = wl_display_get_registry(wrapped);
    bool found = false;
    static const wl_registry_listener listener = {
        [](void* data, wl_registry*, std::uint32_t, const char* interface, std::uint32_t) {
            if (std::strcmp(interface, "zxdg_decoration_manager_v1") == 0) {
                *static_cast<bool*>(data) = true;
            }
        },
        [](void*, wl_registry*, std::uint32_t) {},
    };
    wl_registry_add_listener(registry, &listener, &found);
    wl_display_roundtrip_queue(display, queue);
    wl_registry_destroy(registry);
    wl_proxy_wrapper_destroy(wrapped);
    wl_event_queue_destroy(queue);
    return found;
}
#endif

// On a compositor that leaves title bars to its clients (GNOME's, weston),
// the toolkit draws its own, with minimize, maximize and close buttons
// whatever the window asks for, and the title cut short to make room for
// them. The program's windows draw their own title bar there instead.
bool ToolkitWouldDrawTitleBars() {
#if SHUCKS_HAVE_WAYLAND
    static const bool answer = [] {
        wl_display* d = WaylandDisplay();
        return d != nullptr && qEnvironmentVariableIsEmpty("QT_WAYLAND_DISABLE_WINDOWDECORATION") &&
               !CompositorDrawsTitleBars(d);
    }();
    return answer;
#else
    return false;
#endif
}

// The title bar a window of ours draws itself: its icon and whole title,
// no buttons; dragged, it moves the window.
class TitleStrip final : public QWidget {
  public:
    explicit TitleStrip(QWidget* window) : QWidget(window) {
        setObjectName(QStringLiteral("titleStrip"));
        setFocusPolicy(Qt::NoFocus);
        setAutoFillBackground(true);
        QPalette p = palette();
        p.setColor(QPalette::Window, QColor(0, 0, 128));
        p.setColor(QPalette::WindowText, Qt::white);
        setPalette(p);
        QFont f = font();
        f.setBold(true);
        setFont(f);
        window->installEventFilter(this);
    }

    static int Height(const QWidget* window) {
        QFont f = window->font();
        f.setBold(true);
        return QFontMetrics(f).height() + 8;
    }

    // Room for the title, the icon and a margin.
    int WidthNeeded() const {
        return fontMetrics().horizontalAdvance(window()->windowTitle()) + 2 * height() + 16;
    }

  protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        const int side = height() - 6;
        const QIcon icon = window()->windowIcon();
        if (!icon.isNull()) {
            icon.paint(&painter, QRect(3, 3, side, side));
        }
        painter.setPen(palette().color(QPalette::WindowText));
        painter.drawText(rect().adjusted(side + 8, 0, -4, 0), Qt::AlignVCenter | Qt::AlignLeft,
                         window()->windowTitle());
    }

    void mousePressEvent(QMouseEvent* event) override {
        event->accept();
        if (event->button() == Qt::LeftButton && window()->windowHandle() != nullptr &&
            !window()->isMaximized()) {
            window()->windowHandle()->startSystemMove();
        }
    }

    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched == window()) {
            switch (event->type()) {
                case QEvent::Resize:
                    setGeometry(0, 0, window()->width(), height());
                    break;
                case QEvent::WindowTitleChange:
                case QEvent::WindowIconChange:
                    update();
                    break;
                case QEvent::Show:
                    if (!placed_) {
                        placed_ = true;
                        MakeRoom();
                    }
                    break;
                default:
                    break;
            }
        }
        return false;
    }


  private:
    // A window laid out by hand keeps its children's places below the
    // strip; done at the first showing, when the window has been built.
    void MakeRoom() {
        QWidget* w = window();
        if (w->layout() != nullptr) {
            return;
        }
        const int strip = height();
        const auto children = w->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly);
        for (QWidget* child : children) {
            if (child != this) {
                child->move(child->pos() + QPoint(0, strip));
            }
        }
        if (w->isMaximized()) {
            return;
        }
        if (w->minimumSize() == w->maximumSize()) {
            w->setFixedSize(w->width(), w->height() + strip);
        } else {
            w->resize(w->width(), w->height() + strip);
        }
    }

    bool placed_ = false;
};

class DialogKeeper final : public QObject {
  public:
    using QObject::QObject;

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        auto* w = static_cast<QWidget*>(watched);
        switch (event->type()) {
            case QEvent::Show:
                // Sent once the native window exists and before it is mapped,
                // so the window manager reads the hints with the window.
#if SHUCKS_HAVE_XCB
                OfferOnlyOwnFunctions(w);
#endif
                break;
            case QEvent::WindowStateChange:
                if (w->isMinimized()) {
                    // Queued: the toolkit is still taking the new state in.
                    QMetaObject::invokeMethod(
                        w,
                        [w] {
                            if (w->isVisible() && w->isMinimized()) {
                                w->setWindowState(w->windowState() & ~Qt::WindowMinimized);
                                w->raise();
                                w->activateWindow();
                            }
                        },
                        Qt::QueuedConnection);
                }
                break;
            default:
                break;
        }
        return false;
    }
};

}  // namespace

void MakeProgramDialog(QWidget* window) {
    Qt::WindowFlags flags = window->windowFlags();
#if SHUCKS_HAVE_XCB
    if (xcb_connection_t* c = X11Connection()) {
        HintsAtom::Ask(c);
    }
#endif
    flags &= ~(Qt::WindowMinMaxButtonsHint | Qt::WindowType_Mask);
    window->setWindowFlags(flags | Qt::Dialog);
    window->installEventFilter(new DialogKeeper(window));
    if (ToolkitWouldDrawTitleBars()) {
        DrawOwnTitleBar(window);
    }
}

void DrawOwnTitleBar(QWidget* window) {
    if (window->findChild<QWidget*>(QStringLiteral("titleStrip"), Qt::FindDirectChildrenOnly) !=
        nullptr) {
        return;
    }
    window->setWindowFlags(window->windowFlags() | Qt::FramelessWindowHint);
    const int strip = TitleStrip::Height(window);
    if (window->layout() != nullptr) {
        // A laid-out window (a message box) makes room through its margins.
        QMargins margins = window->contentsMargins();
        margins.setTop(margins.top() + strip);
        window->setContentsMargins(margins);
    }
    auto* title = new TitleStrip(window);
    title->setGeometry(0, 0, window->width(), strip);
    if (window->layout() != nullptr) {
        window->setMinimumWidth(std::max(window->minimumWidth(), title->WidthNeeded()));
    }
    title->raise();
    title->show();
}

void ShowOnScreenNow() {
    for (QWidget* w : QApplication::topLevelWidgets()) {
        if (!w->isVisible() || w->isMinimized()) {
            continue;
        }
        // A repaint of the window alone leaves out the opaque widgets inside
        // it (the table under the menu bar); marked first, they are painted
        // in the same pass.
        const auto inside = w->findChildren<QWidget*>();
        for (QWidget* child : inside) {
            if (child->isVisible()) {
                child->update();
            }
        }
        w->repaint();
    }
#if SHUCKS_HAVE_XCB
    if (xcb_connection_t* c = X11Connection()) {
        RoundTrip(c);
    }
#endif
#if SHUCKS_HAVE_WAYLAND
    if (wl_display* d = WaylandDisplay()) {
        RoundTrip(d);
    }
#endif
}

void PaintPendingNow() {
    for (QWidget* w : QApplication::topLevelWidgets()) {
        if (w->isVisible() && !w->isMinimized()) {
            // The toolkit gathers a window's updates behind one request
            // posted to the window; taken now, it paints just what changed.
            QCoreApplication::sendPostedEvents(w, QEvent::UpdateRequest);
        }
    }
    // The toolkit hands its requests over when it next waits for events,
    // which a modal window about to be built would put off.
#if SHUCKS_HAVE_XCB
    if (xcb_connection_t* c = X11Connection()) {
        xcb_flush(c);
    }
#endif
#if SHUCKS_HAVE_WAYLAND
    if (wl_display* d = WaylandDisplay()) {
        wl_display_flush(d);
    }
#endif
}

void ShowAbout(QWidget* parent, BitmapAhead* ahead) {
    AboutShu window(parent, ahead);
    window.exec();
}

void ShowFarewell(QWidget* parent, const CuePlayer& cue) {
    EndShucks window(parent, cue);
    window.exec();
}

void ShowHelp(QWidget* parent) {
    HelpForm window(parent);
    window.exec();
}

void ShowVictory(QWidget* parent, UniformSource& rng, const CuePlayer& cue) {
    Champpic window(parent, rng, cue);
    window.exec();
}

}  // namespace shucks::windows
