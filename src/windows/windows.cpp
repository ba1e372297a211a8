// SPDX-License-Identifier: MIT
#include "windows/windows.h"

#include <cstdint>
#include <cstdlib>

#include <QApplication>
#include <QEvent>
#include <QGuiApplication>
#include <QWidget>
#include <QWindow>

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

// The toolkit leaves the window manager's functions unrestricted for a
// window that has no close button, and some window managers then draw
// minimize and maximize buttons anyway; these hints name the functions
// the window has, and nothing else.
void OfferOnlyOwnFunctions(QWidget* w) {
    xcb_connection_t* c = X11Connection();
    if (c == nullptr) {
        return;
    }
    static constexpr char kName[] = "_MOTIF_WM_HINTS";
    xcb_intern_atom_reply_t* reply =
        xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, sizeof(kName) - 1, kName), nullptr);
    if (reply == nullptr) {
        return;
    }
    const xcb_atom_t atom = reply->atom;
    std::free(reply);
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
#endif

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
    flags &= ~(Qt::WindowMinMaxButtonsHint | Qt::WindowType_Mask);
    window->setWindowFlags(flags | Qt::Dialog);
    window->installEventFilter(new DialogKeeper(window));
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

void ShowAbout(QWidget* parent) {
    AboutShu window(parent);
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
