// SPDX-License-Identifier: MIT
// Makes one drag or one click with the X server's test extension and says
// when, on the monotonic clock, the button was released and when the
// program answered: a window of the given title mapped (a drag), or a
// window unmapped (a click on a window's button that closes it).
//
// Usage: cue-probe drag FROM_X FROM_Y TO_X TO_Y TITLE
//        cue-probe click X Y
// Prints "release SECONDS" and then "map SECONDS" or "unmap SECONDS";
// exits with 2 when nothing comes within 20 s. Also prints "realtime 1"
// when it could run at real-time priority, else "realtime 0": on a busy
// machine an ordinary process notices the map a scheduler tick or two late
// (4 ms each here), and that delay is the probe's, not the program's.
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <poll.h>
#include <sched.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>

namespace {

double Now() {
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

void MoveTo(Display* dpy, int x, int y) {
    XTestFakeMotionEvent(dpy, -1, x, y, CurrentTime);
    XFlush(dpy);
}

std::string Title(Display* dpy, Window w) {
    char* name = nullptr;
    std::string title;
    if (XFetchName(dpy, w, &name) && name != nullptr) {
        title = name;
        XFree(name);
    }
    return title;
}

}  // namespace

int main(int argc, char** argv) {
    const bool drag = argc == 7 && std::strcmp(argv[1], "drag") == 0;
    const bool click = argc == 4 && std::strcmp(argv[1], "click") == 0;
    if (!drag && !click) {
        std::fprintf(stderr, "usage: cue-probe drag FX FY TX TY TITLE | click X Y\n");
        return 1;
    }
    sched_param param{};
    param.sched_priority = 1;
    const bool realtime = sched_setscheduler(0, SCHED_FIFO, &param) == 0;
    std::printf("realtime %d\n", realtime ? 1 : 0);
    Display* dpy = XOpenDisplay(nullptr);
    if (dpy == nullptr) {
        std::fprintf(stderr, "cue-probe: cannot open the display\n");
        return 1;
    }
    int event = 0, error = 0, major = 0, minor = 0;
    if (!XTestQueryExtension(dpy, &event, &error, &major, &minor)) {
        std::fprintf(stderr, "cue-probe: no XTEST\n");
        return 1;
    }
    const Window root = DefaultRootWindow(dpy);
    XSelectInput(dpy, root, SubstructureNotifyMask);
    const int fx = std::atoi(argv[2]), fy = std::atoi(argv[3]);
    MoveTo(dpy, fx, fy);
    XTestFakeButtonEvent(dpy, 1, True, CurrentTime);
    XFlush(dpy);
    if (drag) {
        const int tx = std::atoi(argv[4]), ty = std::atoi(argv[5]);
        std::this_thread::sleep_for(std::chrono::milliseconds(60));
        for (int i = 1; i <= 12; ++i) {
            MoveTo(dpy, fx + (tx - fx) * i / 12, fy + (ty - fy) * i / 12);
            std::this_thread::sleep_for(std::chrono::milliseconds(15));
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(60));
    }
    // Whatever the drag itself mapped is behind us.
    XSync(dpy, True);
    XTestFakeButtonEvent(dpy, 1, False, CurrentTime);
    XFlush(dpy);
    const double released = Now();
    std::printf("release %.6f\n", released);
    std::fflush(stdout);
    const std::string want = drag ? argv[6] : "";
    while (Now() - released < 20.0) {
        while (XPending(dpy) > 0) {
            XEvent e;
            XNextEvent(dpy, &e);
            const double at = Now();
            if (drag && e.type == MapNotify && Title(dpy, e.xmap.window).find(want) == 0) {
                std::printf("map %.6f\n", at);
                return 0;
            }
            if (click && (e.type == UnmapNotify || e.type == DestroyNotify)) {
                std::printf("unmap %.6f\n", at);
                return 0;
            }
        }
        pollfd p{ConnectionNumber(dpy), POLLIN, 0};
        ::poll(&p, 1, 1);
    }
    return 2;
}
