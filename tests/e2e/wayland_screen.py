# SPDX-License-Identifier: MIT
"""The screen of a Wayland compositor nested in Xvfb (compositors.py), with
the same interface as xdrive.Screen: pointer and keys through XTEST on the
Xvfb, screenshots of its root window. What X11 gives for free, a window by
its title and its place, comes from the compositor where it tells (sway's
tree of windows) and elsewhere (mutter) from the client's own requests:
libwayland, asked to (WAYLAND_DEBUG=client), logs every request the game
makes, titles, sizes and mapping included, and the screenshot shows where
the window went. Menus are pop-ups that no compositor lists: they are found
on the screenshot."""

import re
import threading
import time

from table_view import TABLE
from xdrive import Failure, Screen, poll


def light(p):
    return min(p) >= 200


def popups(shot):
    """Menu drop-downs on a screenshot of the table: light rectangles right
    under the menu bar, where the table is otherwise dark. Measured along
    their top margin and their left one, where no item's text lies.
    [(id, geometry)]"""
    x = shot.width - 20
    top = next((y for y in range(shot.height) if shot.pixel(x, y) == TABLE), None)
    if top is None:
        return []
    def runs(y):
        # Gaps of a few pixels do not end a run: the pointer, which the
        # compositor draws into its output, may lie across the menu.
        out, a, last = [], None, None
        for cx in range(shot.width + 1):
            on = cx < shot.width and light(shot.pixel(cx, y))
            if on:
                if a is None:
                    a = cx
                last = cx
            elif a is not None and (cx - last > 14 or cx == shot.width):
                if last + 1 - a >= 40:
                    out.append((a, last + 1))
                a = None
        return out
    # The row of the top margin: the one whose light runs are widest.
    y = max(range(top, top + 6), key=lambda r: sum(b - a for a, b in runs(r)))
    found = []
    for a, cx in runs(y):
        col = a + 1
        y0 = y
        while y0 > top - 3 and light(shot.pixel(col, y0 - 1)):
            y0 -= 1
        y1 = y
        while y1 + 1 < shot.height and light(shot.pixel(col, y1 + 1)):
            y1 += 1
        found.append((1000 + a, (a, y0, cx - a, y1 - y0 + 1, True)))
    return found


class WaylandScreen(Screen):
    """Common to every compositor: input into the compositor's X window,
    screenshots, the menus' pop-ups."""

    # Whether the compositor frames tiled windows whatever they ask.
    frames_tiled_windows = False

    def __init__(self, compositor, shots_dir, requests):
        super().__init__(compositor.xvfb_display, shots_dir)
        self.c = compositor
        self.requests = requests
        self.shown = set()
        self.c.focus()
        # The bare desktop, before any window of the game, once the
        # compositor has drawn it (two screenshots alike).
        last = [self.grab("_bare")]

        def settled():
            time.sleep(0.2)
            shot = self.grab("_bare")
            same = shot.rgb == last[0].rgb
            last[0] = shot
            return same
        poll(f"{compositor.kind}'s desktop drawn", settled, 20, 0.05)
        self.bare = last[0]

    def mapped_children(self):
        return popups(self.grab("_popups"))

    def wait_window(self, title, timeout=30):
        """As on X11, and then until the compositor shows the window: a
        client learns nothing of that, so the screen tells."""
        wid, g = super().wait_window(title, timeout)
        poll(f'window "{title}" on screen', lambda: self.painted(wid), timeout, 0.05)
        self.shown.add(wid)
        return wid, self.geometry(wid)

    def painted(self, wid):
        frame = self.frame(wid)
        if frame is None:
            return False
        a = self.grab("_painted")
        time.sleep(0.1)
        b = self.grab("_painted")
        x, y, w, h, _ = frame
        x0, y0 = max(0, x), max(0, y)
        x1, y1 = min(a.width, x + w), min(a.height, y + h)
        for row in range(y0, y1):
            i, j = 3 * (row * a.width + x0), 3 * (row * a.width + x1)
            if a.rgb[i:j] != b.rgb[i:j]:
                return False
        return True

    def fills_screen(self, wid):
        """The window, with the title bar drawn on it, covers the whole
        output, as a maximized window does on a desktop with no panels."""
        g = self.frame(wid)
        ox, oy = self.c.origin
        return g is not None and g[0] <= ox and g[1] <= oy and \
            g[0] + g[2] >= ox + self.width and g[1] + g[3] >= oy + self.height

    def close(self, wid):
        raise NotImplementedError


class SwayScreen(WaylandScreen):
    """Windows from sway's tree: titles, places, decorations."""

    def views(self):
        return self.c.views()

    def view(self, wid):
        return next((v for v in self.views() if v["id"] == wid), None)

    def visible(self, title):
        if not self.requests.shown(title):
            return []
        return [v["id"] for v in self.views() if v["name"] == title]

    # sway's own colours for a title bar's background, focused or not.
    BARS = ((0x28, 0x55, 0x77), (0x5f, 0x67, 0x6a), (0x22, 0x22, 0x22), (0x90, 0x00, 0x00))

    def painted(self, wid):
        bar = self.title_bar(wid)
        if bar is None or bar[1] < 0:
            return super().painted(wid)
        shot = self.grab("_painted")
        p = shot.pixel(bar[0] + 2, bar[1] + bar[3] // 2)
        return any(all(abs(a - b) <= 8 for a, b in zip(p, c)) for c in self.BARS)

    def geometry(self, wid):
        """The client area on screen, as Qt's window sees it."""
        v = self.view(wid)
        if v is None:
            return None
        r, w = v["rect"], v["window_rect"]
        ox, oy = self.c.origin
        return (ox + r["x"] + w["x"], oy + r["y"] + w["y"], w["width"], w["height"], True)

    def frame(self, wid):
        """The window with what sway draws around it: its border and, with a
        normal border, the title bar above."""
        v = self.view(wid)
        if v is None:
            return None
        r, d = v["rect"], v["deco_rect"]
        ox, oy = self.c.origin
        top = r["y"] - (d["height"] if v["border"] == "normal" else 0)
        return (ox + r["x"], oy + top, r["width"], r["y"] + r["height"] - top, True)

    def title_bar(self, wid):
        """Where the window's title is shown, or None when it has no bar."""
        v = self.view(wid)
        if v is None or v["border"] != "normal":
            return None
        r, d = v["rect"], v["deco_rect"]
        ox, oy = self.c.origin
        y = r["y"] - d["height"]
        if y < 0:
            return None  # above the output: nobody sees it
        return (ox + r["x"], oy + y, r["width"], d["height"])

    def decorated(self, wid):
        v = self.view(wid)
        return v is not None and v["border"] not in ("none", "csd")

    # sway 1.7 frames every tiled window with its own border and title bar,
    # and leaves the decoration to the client only for a floating one: no
    # request of a toplevel (xdg-decoration's client-side mode included)
    # takes the frame off a tiled table. Only sway's configuration does
    # (`default_border none`), as README says. So under sway a frame of
    # sway's own is allowed on the table; what still holds is the rest of
    # what a maximized borderless table means there.
    frames_tiled_windows = True

    def tiled_fill_fault(self, wid):
        """None when the window is tiled, alone on its workspace with its
        frame over the workspace's whole area, and its surface as large as
        the area sway gives it inside that frame; else what is wrong."""
        found = {}

        def walk(node, workspace):
            if node.get("type") == "workspace":
                workspace = node
            if node.get("id") == wid:
                found.update(view=node, workspace=workspace)
            for child in node.get("nodes", []) + node.get("floating_nodes", []):
                walk(child, workspace)
        walk(self.c.swaymsg("-t", "get_tree"), None)
        v, ws = found.get("view"), found.get("workspace")
        if v is None or ws is None:
            return "sway does not list the table on a workspace"
        if v["type"] == "floating_con":
            return "sway shows the table floating, not tiled"
        if v.get("fullscreen_mode"):
            return "the table is full screen, not maximized"
        if v["border"] in ("none", "csd"):
            # Then nothing is sway's, and the frame must be none at all.
            return None if not self.decorated(wid) else "the table is decorated"
        r, d, w = v["rect"], v["deco_rect"], v["window_rect"]
        top = r["y"] - (d["height"] if v["border"] == "normal" else 0)
        frame = (r["x"], top, r["width"], r["y"] + r["height"] - top)
        area = tuple(ws["rect"][k] for k in ("x", "y", "width", "height"))
        if frame != area:
            return f"the table's frame {frame} is not the workspace's area {area}"
        title = v.get("name")
        drawn = [t["geometry"] for t in self.requests.windows()
                 if t["title"] == title and t["mapped"] and t["geometry"]]
        if not drawn:
            return f'the game set no window geometry for "{title}"'
        if drawn[-1][2:] != (w["width"], w["height"]):
            return (f"the table's surface is {drawn[-1][2]}x{drawn[-1][3]}, not the "
                    f"{w['width']}x{w['height']} that sway gives it")
        return None

    def app_id(self, wid):
        v = self.view(wid)
        return v and v.get("app_id")

    def close(self, wid):
        """The compositor's own close, as its keyboard shortcut would."""
        self.c.swaymsg(f"[con_id={wid}]", "kill")


class Requests:
    """The Wayland requests a client makes, read from libwayland's log
    (WAYLAND_DEBUG=client) as it grows: its toplevels with their titles,
    sizes and whether each is on screen."""

    LINE = re.compile(r"^\[[\d. ]+\]\s+(->)?\s*([a-z_0-9]+)@(\d+)\.([a-z_0-9]+)\((.*)\)\s*$")

    def __init__(self, path):
        self.path = path
        self.offset = 0
        self.partial = ""
        self.lock = threading.Lock()
        self.surface_of = {}   # xdg_surface id -> wl_surface id
        self.toplevel_of = {}  # xdg_toplevel id -> xdg_surface id
        self.toplevels = {}    # xdg_toplevel id -> dict(title, geometry, mapped, ...)
        self.callbacks = {}    # wl_callback id -> wl_surface id, frames not yet shown

    def update(self):
        with self.lock:
            try:
                with open(self.path, "rb") as f:
                    f.seek(self.offset)
                    data = f.read()
            except FileNotFoundError:
                return
            self.offset += len(data)
            text = self.partial + data.decode("utf-8", "replace")
            lines = text.split("\n")
            self.partial = lines.pop()
            for line in lines:
                self._line(line)

    def _line(self, line):
        m = self.LINE.match(line)
        if not m:
            return
        sent, iface, oid, req, args = m.group(1), m.group(2), int(m.group(3)), m.group(4), \
            m.group(5)
        if not sent:
            if iface == "wl_callback" and req == "done":
                # The compositor has shown the frame this callback was asked
                # with: a mapped window is on screen from then on.
                t = self._by_surface(self.callbacks.pop(oid, None))
                if t is not None and t["mapped"]:
                    t["painted"] = True
            elif iface == "wl_display" and req == "delete_id":
                self.callbacks.pop(int(args.strip() or -1), None)
            return
        if iface == "wl_surface" and req == "frame":
            ids = re.findall(r"@(\d+)", args)
            if ids:
                self.callbacks[int(ids[0])] = oid
        if iface == "xdg_wm_base" and req == "get_xdg_surface":
            ids = re.findall(r"(?:new id )?\w+@(\d+)", args)
            if len(ids) >= 2:
                self.surface_of[int(ids[0])] = int(ids[1])
        elif iface == "xdg_surface" and req == "get_toplevel":
            ids = re.findall(r"@(\d+)", args)
            if ids:
                tid = int(ids[0])
                self.toplevel_of[tid] = oid
                self.toplevels[tid] = dict(id=tid, xdg=oid, title="", geometry=None,
                                           mapped=False, painted=False, parent=None,
                                           fixed=None)
        elif iface == "xdg_toplevel" and req in ("set_min_size", "set_max_size"):
            t = self.toplevels.get(oid)
            if t is not None:
                t[req] = tuple(int(n) for n in re.findall(r"-?\d+", args)[:2])
                # Qt asks for a window of fixed size with both; (0, 0) is
                # no limit.
                low, high = t.get("set_min_size"), t.get("set_max_size")
                t["fixed"] = low if low == high and low and min(low) > 0 else None
        elif iface == "xdg_toplevel" and req == "set_parent":
            t = self.toplevels.get(oid)
            if t is not None:
                ids = re.findall(r"@(\d+)", args)
                t["parent"] = int(ids[0]) if ids else None
        elif iface == "xdg_surface" and req == "set_window_geometry":
            t = self._by_xdg(oid)
            if t is not None:
                t["geometry"] = tuple(int(n) for n in re.findall(r"-?\d+", args)[:4])
        elif iface == "xdg_toplevel" and req == "set_title":
            t = self.toplevels.get(oid)
            if t is not None:
                t["title"] = _unquote(args)
        elif iface == "xdg_toplevel" and req == "destroy":
            self.toplevels.pop(oid, None)
        elif iface == "wl_surface" and req == "attach":
            t = self._by_surface(oid)
            if t is not None:
                t["mapped"] = not args.startswith("nil")
                if not t["mapped"]:
                    t["painted"] = False

    def _by_xdg(self, xdg):
        return next((t for t in self.toplevels.values() if t["xdg"] == xdg), None)

    def _by_surface(self, surface):
        if surface is None:
            return None
        return next((t for t in self.toplevels.values()
                     if self.surface_of.get(t["xdg"]) == surface), None)

    def shown(self, title):
        """A window of this title is mapped: its first frame is committed."""
        return any(w["title"] == title and w["mapped"] for w in self.windows())

    def windows(self):
        self.update()
        with self.lock:
            return [dict(t) for t in self.toplevels.values()]


def _unquote(text):
    text = text.strip()
    if len(text) >= 2 and text[0] == '"' and text[-1] == '"':
        return text[1:-1].encode("latin-1", "replace").decode("unicode_escape", "replace") \
            if "\\" in text else text[1:-1]
    return text


class MutterScreen(WaylandScreen):
    """mutter tells nothing of its windows; the game's own requests give
    their titles, sizes and mapping, and the screenshot their place: the
    first window alone is what differs from the bare desktop, a window as
    large as the output lies on it, and any other is found by the frame Qt
    draws around it (its colour and size learnt from the first window,
    which has a fixed size)."""

    def __init__(self, compositor, shots_dir, requests):
        super().__init__(compositor, shots_dir, requests)
        self.placed = {}  # window id -> frame found on screen
        self.csd = None   # (margins, title bar colour) of Qt's decoration
        self.decided = {}  # (window id, its frame's size) -> margins seen
        self.before = {}   # window id -> screenshot from before it was up
        self.latest = self.bare

    def visible(self, title):
        found = [w["id"] for w in self.requests.windows()
                 if w["title"] == title and w["mapped"]]
        for wid in found:
            # The screen as it was before this window was known to be up.
            self.before.setdefault(wid, (self.latest, time.monotonic()))
        return found

    def grab(self, name=None):
        shot = super().grab(name)
        self.latest = shot
        return shot

    def painted(self, wid):
        """Drawn and still: the frame's area is the same on two screenshots
        and no longer what it was before the window came up."""
        if not super().painted(wid):
            return False
        before, since = self.before.get(wid, (None, 0))
        now = self.latest
        frame = self.frame(wid)
        # That screenshot may already have shown it, when the window came up
        # between it and the look at the game's requests: a window still
        # unchanged after a while is taken as drawn.
        if before is None or frame is None or time.monotonic() - since > 2:
            return True
        x, y, w, h, _ = frame
        step = 4
        points = [(px, py) for py in range(y, y + h, step) for px in range(x, x + w, step)]
        changed = sum(1 for p in points if not _near(before.pixel(*p), now.pixel(*p), 24))
        return changed > len(points) // 10

    def _window(self, wid):
        return next((w for w in self.requests.windows() if w["id"] == wid and w["mapped"]), None)

    def frame(self, wid):
        w = self._window(wid)
        if w is None or w["geometry"] is None:
            return None
        _, _, fw, fh = w["geometry"]
        ox, oy = self.c.origin
        others = [o for o in self.requests.windows() if o["mapped"] and o["id"] != wid]
        if not others:
            # Alone on the desktop (the about window at start-up): wherever
            # mutter put it, it is all that differs from the bare desktop.
            key = (wid, "alone")
            if key not in self.placed:
                found = self._differs_from_bare()
                if found is None or found[2:] != (fw, fh):
                    return None
                self.placed[key] = found[:2]
            x, y = self.placed[key]
            return (ox + x, oy + y, fw, fh, True)
        if (fw, fh) == (self.width, self.height):
            return (ox, oy, fw, fh, True)
        key = (wid, w["geometry"])
        if key not in self.placed:
            found = self._find_frame(fw, fh)
            if found is None:
                return None
            if wid not in self.shown:
                return (ox + found[0], oy + found[1], fw, fh, True)
            self.placed[key] = found
        x, y = self.placed[key]
        return (ox + x, oy + y, fw, fh, True)

    # The toolkit's window background (Qt's Fusion palette): where a window
    # has no decoration of Qt's, its own margin has this colour.
    WINDOW = (239, 239, 239)

    def _find_frame(self, fw, fh):
        """Where mutter put a window of frame size fw x fh over the table:
        its edge is a band of one colour (Qt's decoration, or the window's
        own background) inside at most a thin outline, so the frame is where
        a row of exactly that colour spans its width and a column of it its
        height."""
        # (colour, rows of the frame's left edge in that colour)
        colours = ([(self.csd[1], min(fh, self.csd[2]))] if self.csd else []) + \
            [(self.WINDOW, fh)]
        shot = self.grab("_placing")
        for bar, band in colours:
            for y in range(0, shot.height - fh + 2):
                run = 0
                for x in range(shot.width + 1):
                    if x < shot.width and _near(shot.pixel(x, y), bar, 2):
                        run += 1
                        continue
                    for outline in (1, 0):
                        if run == fw - 2 * outline:
                            x0, y0 = x - run - outline, y - outline
                            if y0 >= 0 and all(
                                    _near(shot.pixel(x0 + outline, yy), bar, 2)
                                    for yy in range(y0 + outline, y0 + band - outline, 4)):
                                return (x0, y0)
                    run = 0
        return None

    def _differs_from_bare(self, tolerance=24):
        """The bounding box of what differs from the bare desktop (whose
        gradient may be dithered anew at each redraw: small differences do
        not count)."""
        shot = self.grab("_placing")
        width = shot.width

        def far(a, b, x):
            i = 3 * x
            return any(abs(a[i + c] - b[i + c]) > tolerance for c in range(3))
        xs, ys = [], []
        for y in range(shot.height):
            row = 3 * y * width
            a = shot.rgb[row:row + 3 * width]
            b = self.bare.rgb[row:row + 3 * width]
            if a == b:
                continue
            left = next((x for x in range(width) if far(a, b, x)), None)
            if left is None:
                continue
            right = next(x for x in range(width - 1, -1, -1) if far(a, b, x))
            ys.append(y)
            xs += [left, right]
        if not ys:
            return None
        return (min(xs), min(ys), max(xs) - min(xs) + 1, max(ys) - min(ys) + 1)

    def margins(self, wid):
        """What Qt draws around the client area (left, top, right, bottom).
        A window of fixed size tells: its frame less the size it asks for;
        that frame, and the colour of its title bar, are then known for the
        decoration of every other window, which has it or not on screen."""
        w = self._window(wid)
        if w is None or w["geometry"] is None:
            return (0, 0, 0, 0)
        _, _, fw, fh = w["geometry"]
        frame = self.frame(wid)
        if w["fixed"] is not None:
            cw, ch = w["fixed"]
            side = max(0, (fw - cw) // 2)
            found = (side, max(0, fh - ch - side), side, side)
            if found[1] >= 8 and frame is not None and self.csd is None:
                shot = self.grab("_decoration")
                self.csd = (found, shot.pixel(frame[0] + fw // 4, frame[1] + 3), fh)
            if found == (0, 0, 0, 0) and frame is not None:
                # No decoration of Qt's: the window may draw a title bar of
                # its own, inside its area.
                shot = self.grab("_decoration")
                bar = own_bar(shot, frame)
                if bar:
                    found = (0, bar, 0, 0)
                    if self.csd is None:
                        self.csd = (found, shot.pixel(frame[0] + fw - 5, frame[1] + 2), bar)
            return found
        if self.csd is None or frame is None:
            return (0, 0, 0, 0)
        key = (wid, w["geometry"])
        if key in self.decided:
            return self.decided[key]
        found, bar, _ = self.csd
        shot = self.grab("_decoration")
        if found[0] == 0:
            height = own_bar(shot, frame)
            answer = (0, height, 0, 0) if height else (0, 0, 0, 0)
        else:
            x = frame[0] + fw // 4
            rows = range(frame[1] + 2, frame[1] + found[1] - 2)
            answer = found if all(_near(shot.pixel(x, y), bar) for y in rows) \
                else (0, 0, 0, 0)
        # Only a decoration seen is kept: a window not drawn yet shows none.
        if wid in self.shown and answer != (0, 0, 0, 0):
            self.decided[key] = answer
        return answer

    def geometry(self, wid):
        frame = self.frame(wid)
        if frame is None:
            return None
        x, y, fw, fh, _ = frame
        left, top, right, bottom = self.margins(wid)
        return (x + left, y + top, fw - left - right, fh - top - bottom, True)

    def title_bar(self, wid):
        frame = self.frame(wid)
        if frame is None:
            return None
        top = self.margins(wid)[1]
        if top < 8:
            return None
        return (frame[0], frame[1], frame[2], top)

    def decorated(self, wid):
        return self.margins(wid) != (0, 0, 0, 0)

    def close(self, wid):
        # mutter's own shortcut for closing the focused window.
        self.c.focus()
        self.key("alt+F4")


def _near(a, b, tolerance=6):
    return all(abs(p - q) <= tolerance for p, q in zip(a, b))


def own_bar(shot, frame):
    """The height of a title bar a window draws itself at its top: a band of
    one colour, not the window's own background, at the right end of the
    frame (the title is at its left), 12 to 40 rows tall; 0 when none."""
    x, y, fw, fh, _ = frame
    col = x + fw - 5
    if not (0 <= col < shot.width and 0 <= y + 2 < shot.height):
        return 0
    colour = shot.pixel(col, y + 2)
    if _near(colour, MutterScreen.WINDOW, 12):
        return 0
    rows = 0
    while rows < 41 and y + rows < shot.height and _near(shot.pixel(col, y + rows), colour, 24):
        rows += 1
    return rows if 12 <= rows <= 40 else 0


def screen_for(compositor, shots_dir, requests):
    if compositor.kind == "sway":
        return SwayScreen(compositor, shots_dir, requests)
    if compositor.kind == "mutter":
        return MutterScreen(compositor, shots_dir, requests)
    raise Failure(f"no whole-game driver for {compositor.kind}")


def requests_log(path):
    """The environment that makes libwayland log the client's requests to
    standard error, and the reader of that log (the client's stderr must go
    to `path`)."""
    return {"WAYLAND_DEBUG": "client"}, Requests(path)
