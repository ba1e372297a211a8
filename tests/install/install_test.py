#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
"""The installed game, two ways.

`cmake --install` of the build into a scratch DESTDIR, once at its configured
prefix and once moved with --prefix: the files of a Unix install, the desktop
entry (naming the moved paths) and metainfo validated, the manual pages
linted and their one-line summaries read as `whatis` reads them. Once more
for real into a scratch prefix, where the command on the PATH is started from
a home folder that holds none of the game's files: it plays with the
installed ones, and the game itself started there says so once.

The Debian package: built by dpkg-buildpackage from a scratch copy of the
source tree, checked by lintian (any error or warning fails), its fields and
dependencies read, unpacked into a scratch root with the games layout, and
the game started once from there in the folder its desktop entry names, on a
private X server, its window class the one the desktop entry names.

Usage: install_test.py SOURCE_DIR BUILD_DIR PREFIX DATA_DIR ARTEFACT_DIR"""

import glob
import gzip
import os
import re
import shutil
import struct
import subprocess
import sys
import tempfile
from xml.etree import ElementTree

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "e2e"))
from e2e_test import Game, exit_through_farewell, through_about  # noqa: E402
from xdrive import Failure, Screen, Xvfb, stop  # noqa: E402

APP_ID = "org.shucks.Solitaire"
# The X11 window class the desktop entry ties its launcher to.
WM_CLASS = "shucks-solitaire"
# What the game says, once, when started in a folder without its files.
NO_FILES = "the working directory holds none of the game's"
ICON_SIZES = (16, 24, 32, 48, 64, 128, 256)
MAN_PAGES = ("shucks-solitaire.6", "shucks-lab.6")
# What the game links against, by the Debian package that ships it, and what
# it loads by name at run time (SDL for the cues, the font its cards use).
LINKED_PACKAGES = ("libc6", "libstdc++6", "libqt6core6", "libqt6gui6", "libqt6widgets6")
LOADED_PACKAGES = ("libsdl2-2.0-0", "fonts-dejavu-core", "qt6-qpa-plugins")
# Without a platform plugin Qt cannot start at all; libqt6gui6 only
# recommends the package that has them.
RECOMMENDED_PACKAGES = ("qt6-wayland",)


class Layout:
    """Where one kind of install puts things, relative to its prefix."""

    def __init__(self, prefix, bindir, programdir, datadir, man_suffix):
        self.prefix = prefix
        self.bindir = bindir
        self.programdir = programdir
        self.datadir = datadir
        self.man_suffix = man_suffix


def run(*args, log=None, **kw):
    result = subprocess.run(list(args), capture_output=True, text=True, **kw)
    if log:
        with open(log, "w") as f:
            f.write(result.stdout + result.stderr)
    if result.returncode != 0:
        tail = (result.stdout + result.stderr)[-6000:]
        raise Failure(f"{' '.join(args)} failed ({result.returncode}):\n{tail}")
    return result.stdout


def png_size(path):
    with open(path, "rb") as f:
        head = f.read(24)
    if head[:8] != b"\x89PNG\r\n\x1a\n" or head[12:16] != b"IHDR":
        raise Failure(f"{path} is no PNG file")
    return struct.unpack(">II", head[16:24])


def desktop_entry(path):
    fields = {}
    with open(path, encoding="utf-8") as f:
        for line in f:
            if "=" in line and not line.startswith("#"):
                key, value = line.rstrip("\n").split("=", 1)
                fields[key] = value
    return fields


UNIX = Layout(None, "bin", "lib/shucks-solitaire", "share/shucks-solitaire", "")
DEBIAN = Layout("/usr", "games", "lib/games/shucks-solitaire", "share/games/shucks-solitaire",
                ".gz")


def at(layout, prefix):
    return Layout(prefix, layout.bindir, layout.programdir, layout.datadir, layout.man_suffix)


def check_command(path, data, program):
    """The command on the PATH: a shell script that changes to the data
    folder and runs the program (both absolute paths), passing its arguments
    on."""
    with open(path, "rb") as f:
        text = f.read().decode("utf-8", "replace")
    if not text.startswith("#!/bin/sh\n"):
        raise Failure(f"{path} is not a shell script: {text[:40]!r}")
    lines = [line for line in text.splitlines() if line and not line.startswith("#")]
    want = [f"cd '{data}' || exit 1", f"exec '{program}' \"$@\""]
    if lines != want:
        raise Failure(f"{path} runs {lines}, expected {want}")
    run("sh", "-n", path)


def check_layout(root, layout, data_dir):
    """The files of an install under root + prefix in the given layout;
    returns the command on the PATH, the program and the working directory
    the desktop entry names, all inside root."""
    usr = root + layout.prefix
    command = os.path.join(usr, layout.bindir, "shucks-solitaire")
    program = os.path.join(usr, layout.programdir, "shucks-solitaire")
    for path in (command, program, os.path.join(usr, layout.bindir, "shucks-lab")):
        if not os.access(path, os.X_OK):
            raise Failure(f"{path} missing or not executable")
    with open(program, "rb") as f:
        if f.read(4) != b"\x7fELF":
            raise Failure(f"{program} is not the game's program")
    check_command(command, os.path.join(layout.prefix, layout.datadir),
                  os.path.join(layout.prefix, layout.programdir, "shucks-solitaire"))
    readme = os.path.join(usr, "share", "doc", "shucks-solitaire", "README.md")
    readme = readme if os.path.isfile(readme) else readme + ".gz"
    if not os.path.isfile(readme):
        raise Failure(f"{readme} missing")
    with (gzip.open if readme.endswith(".gz") else open)(readme, "rt", encoding="utf-8") as f:
        doc = f.read()
    headings = re.findall(r"^## (.*)$", doc, re.M)
    if headings != ["How to play", "The run-time files", "Large displays", "The lab"]:
        raise Failure(f"the installed README has the sections {headings}")
    share = os.path.join(usr, layout.datadir)
    shipped = sorted(os.listdir(data_dir))
    installed = sorted(os.listdir(share)) if os.path.isdir(share) else []
    if installed != shipped:
        raise Failure(f"{share} holds {installed}, expected the shipped {shipped}")
    for name in shipped:
        with open(os.path.join(data_dir, name), "rb") as a, \
                open(os.path.join(share, name), "rb") as b:
            if a.read() != b.read():
                raise Failure(f"installed {name} differs from the shipped one")
    for size in ICON_SIZES:
        icon = os.path.join(usr, "share", "icons", "hicolor", f"{size}x{size}", "apps",
                            APP_ID + ".png")
        if not os.path.isfile(icon):
            raise Failure(f"icon {icon} missing")
        if png_size(icon) != (size, size):
            raise Failure(f"{icon} is {png_size(icon)}, not {size}x{size}")
    for page in MAN_PAGES:
        path = os.path.join(usr, "share", "man", "man6", page + layout.man_suffix)
        if not os.path.isfile(path):
            raise Failure(f"manual page {path} missing")

    desktop = os.path.join(usr, "share", "applications", APP_ID + ".desktop")
    metainfo = os.path.join(usr, "share", "metainfo", APP_ID + ".metainfo.xml")
    run("desktop-file-validate", desktop)
    run("appstreamcli", "validate", "--no-net", "--strict", metainfo)
    entry = desktop_entry(desktop)
    expect = {"Exec": os.path.join(layout.prefix, layout.bindir, "shucks-solitaire"),
              "Icon": APP_ID,
              "Path": os.path.join(layout.prefix, layout.datadir),
              "StartupWMClass": WM_CLASS}
    for key, value in expect.items():
        if entry.get(key) != value:
            raise Failure(f"desktop entry {key}={entry.get(key)!r}, expected {value!r}")
    check_metainfo(metainfo)
    return root + entry["Exec"], program, root + entry["Path"]


def check_metainfo(path):
    meta = ElementTree.parse(path).getroot()
    launch = [e.text for e in meta.findall("launchable[@type='desktop-id']")]
    if launch != [APP_ID + ".desktop"]:
        raise Failure(f"the metainfo launches {launch}, not {APP_ID}.desktop")
    binaries = sorted(e.text for e in meta.findall("provides/binary"))
    if binaries != ["shucks-lab", "shucks-solitaire"]:
        raise Failure(f"the metainfo provides the binaries {binaries}")
    # The messages call the player names ("Moron ALERT Box", "Wimp Meter"):
    # a rating that says nothing of it would not be honest.
    rating = {e.get("id"): e.text for e in meta.findall("content_rating/content_attribute")}
    if rating.get("language-humor") != "mild" or rating.get("language-profanity") != "mild":
        raise Failure(f"the content rating {rating} leaves out the messages' mild insults")


def lint_man_pages(usr):
    for page in MAN_PAGES:
        path = os.path.join(usr, "share", "man", "man6", page)
        out = run("mandoc", "-T", "lint", "-W", "warning", path)
        if out.strip():
            raise Failure(f"mandoc finds fault with {page}:\n{out}")
        check_summary(path)


def check_summary(path):
    """The NAME line as whatis and apropos show it: man-db's reader drops
    troff's special characters there, so the line must be plain text."""
    with open(path, encoding="utf-8") as f:
        lines = f.read().splitlines()
    name = lines[lines.index(".SH NAME") + 1]
    plain = name.replace("\\-", "-")
    if "\\" in plain or not plain.isascii():
        raise Failure(f"the NAME line of {path} is not plain text: {name!r}")
    shown = run("lexgrog", path).strip()
    if shown != f'{path}: "{plain}"':
        raise Failure(f"whatis would show {shown!r}, not {plain!r}")


def cmake_installs(build, prefix, data_dir, scratch, out):
    dest = os.path.join(scratch, "dest")
    run("cmake", "--install", build, env=dict(os.environ, DESTDIR=dest))
    check_layout(dest, at(UNIX, prefix), data_dir)
    lint_man_pages(dest + prefix)
    print(f"installed under {dest}{prefix}: layout, command, desktop entry, metainfo, "
          f"README, manual pages good")

    # Another system's prefix, chosen only at install time.
    moved, other = os.path.join(scratch, "moved"), "/opt/shucks-solitaire"
    run("cmake", "--install", build, "--prefix", other, env=dict(os.environ, DESTDIR=moved))
    check_layout(moved, at(UNIX, other), data_dir)
    print(f"installed with --prefix {other}: the command and the desktop entry follow it")

    # For real, where the paths the command names exist.
    real = os.path.join(scratch, "real")
    run("cmake", "--install", build, "--prefix", real)
    command, program, _ = check_layout("", at(UNIX, real), data_dir)
    home = os.path.join(scratch, "home")
    os.makedirs(home)
    from_home(os.path.dirname(command), program, home, os.path.join(out, "from-home"))


def copy_source(source, dest):
    """The files a commit of the tree would hold (tracked, or new and not
    ignored), so no build folder or editor litter reaches the package."""
    listing = subprocess.run(["git", "-C", source, "ls-files", "-z", "--cached", "--others",
                              "--exclude-standard"], capture_output=True)
    if listing.returncode != 0:
        shutil.copytree(source, dest, symlinks=True,
                        ignore=shutil.ignore_patterns(".git", "build", "obj-*"))
        return
    for name in listing.stdout.decode().split("\0"):
        path = os.path.join(source, name)
        if not name or not os.path.lexists(path):
            continue  # deleted in the work tree
        if name.startswith("obj-"):
            continue  # the build folder of a package build run in the tree itself
        os.makedirs(os.path.dirname(os.path.join(dest, name)), exist_ok=True)
        shutil.copy2(path, os.path.join(dest, name), follow_symlinks=False)


def build_package(source, scratch, out):
    """dpkg-buildpackage in a scratch copy; returns the .changes file. The
    engine tests already run in this suite, so the package build skips them
    (nocheck) and uses every core: this test runs alone."""
    tree = os.path.join(scratch, "shucks-solitaire")
    copy_source(source, tree)
    env = {k: v for k, v in os.environ.items()
           if not k.startswith(("SHUCKS_", "ASAN_", "UBSAN_", "LSAN_", "DEB_", "QT_"))}
    cores = len(os.sched_getaffinity(0)) if hasattr(os, "sched_getaffinity") else os.cpu_count()
    env["DEB_BUILD_OPTIONS"] = f"nocheck parallel={cores or 1}"
    run("dpkg-buildpackage", "-us", "-uc", "-b", cwd=tree, env=env,
        log=os.path.join(out, "dpkg-buildpackage.log"))
    changes = glob.glob(os.path.join(scratch, "*.changes"))
    if len(changes) != 1:
        raise Failure(f"dpkg-buildpackage left {changes}")
    return changes[0]


def lintian(changes, out):
    log = os.path.join(out, "lintian.txt")
    result = subprocess.run(["lintian", "--fail-on", "error,warning", "--pedantic", "-I",
                             "--show-overrides", changes], capture_output=True, text=True)
    with open(log, "w") as f:
        f.write(result.stdout + result.stderr)
    bad = [line for line in result.stdout.splitlines() if re.match(r"[EW]: ", line)]
    if result.returncode != 0 or bad:
        raise Failure(f"lintian ({result.returncode}):\n{result.stdout}{result.stderr}")
    untold = [line for line in result.stdout.splitlines() if re.match(r"[IPX]: ", line)]
    print("lintian: no errors, no warnings" +
          (f"; not overridden: {untold}" if untold else ""))


def check_package(changes):
    """The two packages the .changes names; returns the game's .deb."""
    folder = os.path.dirname(changes)
    debs = {os.path.basename(d).split("_")[0]: d
            for d in glob.glob(os.path.join(folder, "*.deb"))}
    if sorted(debs) != ["shucks-solitaire", "shucks-solitaire-dbgsym"]:
        raise Failure(f"the build made {sorted(debs)}")
    deb = debs["shucks-solitaire"]
    fields = {k: run("dpkg-deb", "-f", deb, k).strip()
              for k in ("Package", "Architecture", "Depends", "Recommends", "Section")}
    print(f"package {os.path.basename(deb)}: " +
          "; ".join(f"{k}: {v}" for k, v in fields.items()))
    if fields["Section"] != "games":
        raise Failure(f"section {fields['Section']}")
    depends = {re.split(r"[\s(]", d.strip())[0] for d in fields["Depends"].split(",")}
    for name in LINKED_PACKAGES + LOADED_PACKAGES:
        if name not in depends:
            raise Failure(f"Depends lacks {name}: {fields['Depends']}")
    recommends = {re.split(r"[\s(]", d.strip())[0] for d in fields["Recommends"].split(",")}
    for name in RECOMMENDED_PACKAGES:
        if name not in recommends:
            raise Failure(f"Recommends lacks {name}: {fields['Recommends']}")
    if "/usr/lib/debug/.build-id/" not in run("dpkg-deb", "-c",
                                              debs["shucks-solitaire-dbgsym"]):
        raise Failure("the -dbgsym package holds no debugging symbols")
    return deb


def play_once(command, cwd, out, env=None, whole=True):
    """One run of the game from start-up through the farewell: the about
    window with its picture, the table, Game > Exit Game, status 0; or, not
    whole, only until the about window is up. Returns what the program wrote
    on standard error and its table's WM_CLASS."""
    os.makedirs(out, exist_ok=True)
    with Xvfb("1024x768x24") as x:
        screen = Screen(x.display, out)
        env = dict(screen.env, QT_QPA_PLATFORM="xcb", SDL_AUDIODRIVER="disk",
                   SDL_DISKAUDIOFILE=os.path.join(out, "cues.raw"), **(env or {}))
        errors = os.path.join(out, "stderr.txt")
        with open(errors, "w") as err:
            proc = subprocess.Popen(command, cwd=cwd, env=env, stdout=subprocess.DEVNULL,
                                    stderr=err)
            try:
                game = Game(screen, proc)
                wm_class = ""
                if whole:
                    through_about(screen, game, "01-about", "02-table")
                    wid, _ = screen.wait_window("Shucks Solitaire")
                    wm_class = screen.run("xprop", "-id", str(wid), "WM_CLASS")
                    exit_through_farewell(screen, game, "03-farewell")
                else:
                    screen.wait_window("About Shucks", 60)
                    game.alive()
            finally:
                stop(proc)
    with open(errors, errors="replace") as f:
        return f.read(), re.findall(r'"([^"]*)"', wm_class)


def from_home(bindir, program, home, out):
    """`shucks-solitaire` from the PATH, started in a home folder without the
    game's files, plays with the installed ones (through_about checks the
    about picture) and says nothing of missing files; the program itself
    started there says so exactly once."""
    path = dict(PATH=bindir + os.pathsep + os.environ.get("PATH", ""), HOME=home)
    said, _ = play_once(["shucks-solitaire"], home, os.path.join(out, "command"), path)
    if NO_FILES in said:
        raise Failure(f"started by its command from {home}, the game misses its files: {said}")
    said, _ = play_once([program], home, os.path.join(out, "program"), dict(HOME=home), False)
    if said.count(NO_FILES) != 1:
        raise Failure(f"started in {home}, the game should say once that its files are not "
                      f"there; it said: {said!r}")
    print(f"from {home}: the command found the installed files; the program alone said: "
          f"{said.strip()}")


def start_installed(program, workdir, out):
    """The unpacked game, started in the folder its desktop entry names,
    through its about window and out through the farewell window; its window
    class is the one the desktop entry names."""
    said, wm_class = play_once([program], workdir, out)
    if wm_class != [WM_CLASS, WM_CLASS]:
        raise Failure(f"the table's WM_CLASS is {wm_class}, the desktop entry's "
                      f"StartupWMClass {WM_CLASS}")
    if NO_FILES in said:
        raise Failure(f"in {workdir} the game misses its files: {said}")


def main():
    source, build, prefix, data_dir, out = sys.argv[1:6]
    source, build, data_dir, out = (os.path.abspath(p) for p in (source, build, data_dir, out))
    shutil.rmtree(out, ignore_errors=True)
    os.makedirs(out)
    scratch = tempfile.mkdtemp(prefix="shucks-install-")
    try:
        cmake_installs(build, prefix, data_dir, scratch, out)

        changes = build_package(source, os.path.join(scratch, "pkg"), out)
        lintian(changes, out)
        deb = check_package(changes)
        shutil.copy(deb, out)

        root = os.path.join(scratch, "root")
        run("dpkg-deb", "-x", deb, root)
        _, program, workdir = check_layout(root, DEBIAN, data_dir)
        start_installed(program, workdir, os.path.join(out, "package"))
        print("the unpacked game started, showed its about window and exited with status 0")
    except Failure as e:
        print(f"FAILED: {e}\nArtefacts in {out}", file=sys.stderr)
        return 1
    finally:
        shutil.rmtree(scratch, ignore_errors=True)
    return 0


if __name__ == "__main__":
    sys.exit(main())
