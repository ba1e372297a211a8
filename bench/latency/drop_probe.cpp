// SPDX-License-Identifier: MIT
// Makes one drag with the X server's test extension and times, from the
// moment the button release is sent, how long the screen takes to show the
// outcome. The screen is read back in a tight loop, a few small rectangles
// at a time, so the figure is the delay until the server's framebuffer holds
// the new picture.
//
// Usage: drop-probe place FROM_X FROM_Y TO_X TO_Y BOX_X BOX_Y BOX_W BOX_H
//                         DECK_X DECK_Y DECK_W DECK_H [LAST_MOVE_MS]
//        drop-probe refuse FROM_X FROM_Y TO_X TO_Y [LAST_MOVE_MS]
// LAST_MOVE_MS: the pause between the last move and the release (80: the
// drag's last picture long on the screen; 0-5: a quick drop, released while
// the last move's picture may still be on its way); it may have a fraction.
// "place": the box must show a card (a fifth of it white paper or more) and
//          the current card's place must differ from how it was just before
//          the release (the next card dealt).
// "refuse": the drag icon around the release point must be gone, every
//          pixel of it table green again (left of and above the pointer),
//          or, where a window has come up over that place (weston puts
//          the message box anywhere), nine in ten of the icon's pixels
//          must have changed.
// Prints the milliseconds on success, then the wall-clock time of the
// release in microseconds since the epoch (to line it up with a Wayland
// compositor's protocol log); exits with 2 after a 3 s time-out.
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <time.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <thread>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

struct Rect {
    int x, y, w, h;
};

std::vector<unsigned long> Grab(Display* dpy, const Rect& r) {
    std::vector<unsigned long> pixels;
    XImage* image = XGetImage(dpy, DefaultRootWindow(dpy), r.x, r.y, static_cast<unsigned>(r.w),
                              static_cast<unsigned>(r.h), AllPlanes, ZPixmap);
    if (image == nullptr) {
        return pixels;
    }
    pixels.reserve(static_cast<std::size_t>(r.w) * static_cast<std::size_t>(r.h));
    for (int y = 0; y < r.h; ++y) {
        for (int x = 0; x < r.w; ++x) {
            pixels.push_back(XGetPixel(image, x, y) & 0xffffffUL);
        }
    }
    XDestroyImage(image);
    return pixels;
}

double WhiteShare(const std::vector<unsigned long>& pixels) {
    if (pixels.empty()) {
        return 0.0;
    }
    std::size_t white = 0;
    for (const unsigned long p : pixels) {
        const unsigned long r = (p >> 16) & 0xff, g = (p >> 8) & 0xff, b = p & 0xff;
        white += (r > 243 && g > 243 && b > 243) ? 1 : 0;
    }
    return static_cast<double>(white) / static_cast<double>(pixels.size());
}

// The share of the pixels that were not table green in `before` and differ now.
double ChangedShare(const std::vector<unsigned long>& before,
                    const std::vector<unsigned long>& now) {
    std::size_t icon = 0, changed = 0;
    for (std::size_t i = 0; i < before.size() && i < now.size(); ++i) {
        if (before[i] != 0x004000UL) {
            ++icon;
            changed += now[i] != before[i] ? 1 : 0;
        }
    }
    return icon == 0 || now.size() != before.size()
               ? 0.0
               : static_cast<double>(changed) / static_cast<double>(icon);
}

bool AllTable(const std::vector<unsigned long>& pixels) {
    if (pixels.empty()) {
        return false;
    }
    for (const unsigned long p : pixels) {
        if (p != 0x004000UL) {
            return false;
        }
    }
    return true;
}

void Pause(double ms) {
    std::this_thread::sleep_for(std::chrono::duration<double, std::milli>(ms));
}

void MoveTo(Display* dpy, int x, int y) {
    XTestFakeMotionEvent(dpy, -1, x, y, CurrentTime);
    XFlush(dpy);
}

// The inside of a control's frame, where its picture lies.
Rect Inside(Rect r) {
    return {r.x + 6, r.y + 6, r.w - 12, r.h - 12};
}

}  // namespace

int main(int argc, char** argv) {
    const bool place = (argc == 14 || argc == 15) && std::strcmp(argv[1], "place") == 0;
    const bool refuse = (argc == 6 || argc == 7) && std::strcmp(argv[1], "refuse") == 0;
    if (!place && !refuse) {
        std::fprintf(stderr, "usage: see the head of drop_probe.cpp\n");
        return 1;
    }
    std::vector<int> n;
    for (int i = 2; i < argc; ++i) {
        n.push_back(std::atoi(argv[i]));
    }
    Display* dpy = XOpenDisplay(nullptr);
    if (dpy == nullptr) {
        std::fprintf(stderr, "drop-probe: no X display\n");
        return 1;
    }
    int event = 0, error = 0, major = 0, minor = 0;
    if (!XTestQueryExtension(dpy, &event, &error, &major, &minor)) {
        std::fprintf(stderr, "drop-probe: the server has no XTEST\n");
        return 1;
    }

    const int fromX = n[0], fromY = n[1], toX = n[2], toY = n[3];
    const double lastMove = argc == 15 || argc == 7 ? std::strtod(argv[argc - 1], nullptr) : 80.0;
    MoveTo(dpy, fromX, fromY);
    Pause(60);
    XTestFakeButtonEvent(dpy, 1, True, CurrentTime);
    XFlush(dpy);
    Pause(60);
    constexpr int kSteps = 10;
    for (int i = 1; i <= kSteps; ++i) {
        MoveTo(dpy, fromX + (toX - fromX) * i / kSteps, fromY + (toY - fromY) * i / kSteps);
        Pause(15);
    }
    // Once more on the spot, so the drag has taken the target in.
    MoveTo(dpy, toX + 1, toY + 1);
    Pause(80);
    MoveTo(dpy, toX, toY);
    XSync(dpy, False);
    Pause(lastMove);

    Rect box{}, deck{};
    std::vector<unsigned long> deckBefore;
    if (place) {
        box = Inside({n[4], n[5], n[6], n[7]});
        deck = Inside({n[8], n[9], n[10], n[11]});
        deckBefore = Grab(dpy, deck);
    }
    // The icon is centred on the pointer. A nested compositor draws the
    // pointer into its output, an arrow from the hot spot down and to the
    // right, so only the icon's top band and left band are looked at: the
    // King leaves those two as soon as it leaves the screen.
    const Rect iconTop{toX - 20, toY - 20, 40, 16};
    const Rect iconLeft{toX - 20, toY - 20, 16, 40};
    std::vector<unsigned long> topBefore, leftBefore;
    if (refuse) {
        topBefore = Grab(dpy, iconTop);
        leftBefore = Grab(dpy, iconLeft);
    }

    timespec wall{};
    const auto start = Clock::now();
    clock_gettime(CLOCK_REALTIME, &wall);
    XTestFakeButtonEvent(dpy, 1, False, CurrentTime);
    XFlush(dpy);
    const auto deadline = start + std::chrono::seconds(3);
    while (Clock::now() < deadline) {
        bool done = false;
        if (place) {
            // The next card must be there, not just the old one gone.
            const std::vector<unsigned long> now = Grab(dpy, deck);
            done = WhiteShare(Grab(dpy, box)) > 0.2 && now != deckBefore && WhiteShare(now) > 0.2;
        } else {
            const std::vector<unsigned long> top = Grab(dpy, iconTop), left = Grab(dpy, iconLeft);
            done = (AllTable(top) && AllTable(left)) ||
                   (ChangedShare(topBefore, top) >= 0.9 && ChangedShare(leftBefore, left) >= 0.9);
        }
        if (done) {
            const double ms =
                std::chrono::duration<double, std::milli>(Clock::now() - start).count();
            std::printf("%.3f %lld\n", ms,
                        static_cast<long long>(wall.tv_sec) * 1000000LL + wall.tv_nsec / 1000);
            XCloseDisplay(dpy);
            return 0;
        }
    }
    std::fprintf(stderr, "drop-probe: the screen did not change within 3 s\n");
    XCloseDisplay(dpy);
    return 2;
}
