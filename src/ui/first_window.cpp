// SPDX-License-Identifier: MIT
#include "first_window.h"

#include <QCoreApplication>
#include <QEvent>
#include <QObject>
#include <QWindow>
#include <utility>

namespace shucks::ui {

namespace {

// Watches the events of the whole application until a window is really exposed, then queues the
// work once and removes itself.
class AfterFirstExpose final : public QObject {
  public:
    AfterFirstExpose(QObject* parent, std::function<void()> work)
        : QObject(parent), work_(std::move(work)) {}

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Expose && watched->isWindowType() &&
            static_cast<QWindow*>(watched)->isExposed()) {
            // Removed first, so that a later expose cannot queue work_ again after it was moved
            // away.
            QCoreApplication::instance()->removeEventFilter(this);
            // Queued, so that the window is painted first.
            QMetaObject::invokeMethod(QCoreApplication::instance(), std::move(work_),
                                      Qt::QueuedConnection);
            // Not deleted at once, because its own eventFilter is still running.
            deleteLater();
        }
        return false;
    }

  private:
    std::function<void()> work_;
};

}  // namespace

void AfterFirstWindow(std::function<void()> work) {
    if (QCoreApplication* app = QCoreApplication::instance()) {
        // The application owns the filter, which is freed with it if no window is ever exposed.
        app->installEventFilter(new AfterFirstExpose(app, std::move(work)));
    }
}

}  // namespace shucks::ui
