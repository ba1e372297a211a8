// SPDX-License-Identifier: MIT
// Starts a program and reports how long it takes until a top-level window of
// a given title is mapped, with the program's peak resident memory at that
// moment; then ends the program.
// Usage: startup-map-watch TITLE TIMEOUT_S PROGRAM [ARGS...]
// Prints: "<milliseconds> <peak KiB> <current KiB>" on success.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <signal.h>
#include <sys/select.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>

namespace {

using Clock = std::chrono::steady_clock;

std::string WindowTitle(Display* dpy, Window w) {
    // _NET_WM_NAME first (UTF-8), WM_NAME otherwise.
    const Atom netName = XInternAtom(dpy, "_NET_WM_NAME", False);
    const Atom utf8 = XInternAtom(dpy, "UTF8_STRING", False);
    Atom type = None;
    int format = 0;
    unsigned long count = 0;
    unsigned long rest = 0;
    unsigned char* data = nullptr;
    std::string title;
    if (XGetWindowProperty(dpy, w, netName, 0, 1024, False, utf8, &type, &format, &count, &rest,
                           &data) == Success &&
        data != nullptr) {
        if (type == utf8 && format == 8) {
            title.assign(reinterpret_cast<char*>(data), count);
        }
        XFree(data);
    }
    if (title.empty()) {
        char* name = nullptr;
        if (XFetchName(dpy, w, &name) != 0 && name != nullptr) {
            title = name;
            XFree(name);
        }
    }
    return title;
}

// VmHWM and VmRSS of the process, in KiB.
bool Memory(pid_t pid, long& peak, long& current) {
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    peak = current = -1;
    while (std::getline(status, line)) {
        if (line.rfind("VmHWM:", 0) == 0) {
            peak = std::strtol(line.c_str() + 6, nullptr, 10);
        } else if (line.rfind("VmRSS:", 0) == 0) {
            current = std::strtol(line.c_str() + 6, nullptr, 10);
        }
    }
    return peak > 0 && current > 0;
}

int IgnoreErrors(Display*, XErrorEvent*) {
    return 0;
}

// 0 once the window is mapped and the figures are printed, 1 otherwise.
int WaitForMap(Display* dpy, pid_t pid, const std::string& wanted, Clock::time_point start,
               double timeout) {
    const int fd = ConnectionNumber(dpy);
    while (true) {
        while (XPending(dpy) > 0) {
            XEvent event;
            XNextEvent(dpy, &event);
            // Qt names a window before it maps it.
            if (event.type != MapNotify || WindowTitle(dpy, event.xmap.window) != wanted) {
                continue;
            }
            const double ms =
                std::chrono::duration<double, std::milli>(Clock::now() - start).count();
            long peak = 0;
            long current = 0;
            if (!Memory(pid, peak, current)) {
                std::fprintf(stderr, "no memory figures for process %d\n", static_cast<int>(pid));
                return 1;
            }
            std::printf("%.1f %ld %ld\n", ms, peak, current);
            return 0;
        }
        if (waitpid(pid, nullptr, WNOHANG) == pid) {
            std::fprintf(stderr, "the program ended before mapping \"%s\"\n", wanted.c_str());
            return 1;
        }
        if (std::chrono::duration<double>(Clock::now() - start).count() > timeout) {
            std::fprintf(stderr, "no window \"%s\" within %.0f s\n", wanted.c_str(), timeout);
            return 1;
        }
        fd_set fds;
        FD_ZERO(&fds);
        FD_SET(fd, &fds);
        timeval tv{0, 20000};
        select(fd + 1, &fds, nullptr, nullptr, &tv);
    }
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 4) {
        std::fprintf(stderr, "usage: %s TITLE TIMEOUT_S PROGRAM [ARGS...]\n", argv[0]);
        return 2;
    }
    const std::string wanted = argv[1];
    const double timeout = std::atof(argv[2]);
    Display* dpy = XOpenDisplay(nullptr);
    if (dpy == nullptr) {
        std::fprintf(stderr, "cannot open the display\n");
        return 2;
    }
    // A window may be gone by the time its title is asked for.
    XSetErrorHandler(IgnoreErrors);
    XSelectInput(dpy, DefaultRootWindow(dpy), SubstructureNotifyMask);
    XSync(dpy, False);

    const auto start = Clock::now();
    const pid_t pid = fork();
    if (pid < 0) {
        std::perror("fork");
        return 2;
    }
    if (pid == 0) {
        close(ConnectionNumber(dpy));
        execvp(argv[3], argv + 3);
        std::perror("exec");
        _exit(127);
    }

    const int result = WaitForMap(dpy, pid, wanted, start, timeout);
    kill(pid, SIGTERM);
    waitpid(pid, nullptr, 0);
    XCloseDisplay(dpy);
    return result;
}
