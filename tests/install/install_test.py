#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
"""The installed game, two ways.

`cmake --install` of the build into a scratch DESTDIR, once at its configured
prefix and once moved with --prefix: the files of a Unix install, the desktop
entry (naming the moved paths) and metainfo validated, the manual pages
linted.

The Debian package: built by dpkg-buildpackage from a scratch copy of the
source tree, checked by lintian (any error or warning fails), its fields and
dependencies read, unpacked into a scratch root with the games layout, and
the game started once from there as its desktop entry starts it, on a
private X server.

Usage: install_test.py SOURCE_DIR BUILD_DIR PREFIX DATA_DIR ARTEFACT_DIR"""

import glob
import os
import re
import shutil
import struct
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "e2e"))
from e2e_test import Game, exit_through_farewell, through_about  # noqa: E402
from xdrive import Failure, Screen, Xvfb, stop  # noqa: E402

APP_ID = "org.shucks.Solitaire"
ICON_SIZES = (16, 24, 32, 48, 64, 128, 256)
MAN_PAGES = ("shucks-solitaire.6", "shucks-lab.6")
# What the game links against, by the Debian package that ships it, and what
# it loads by name at run time (SDL for the cues, the font its cards use).
LINKED_PACKAGES = ("libc6", "libstdc++6", "libqt6core6", "libqt6gui6", "libqt6widgets6")
LOADED_PACKAGES = ("libsdl2-2.0-0", "fonts-dejavu-core")


class Layout:
    """Where one kind of install puts things, relative to its prefix."""

    def __init__(self, prefix, bindir, datadir, man_suffix):
        self.prefix = prefix
        self.bindir = bindir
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


def check_layout(root, layout, data_dir):
    """The files of an install under root + prefix in the given layout;
    returns the program and the working directory the desktop entry names,
    both inside root."""
    usr = root + layout.prefix
    for program in ("shucks-solitaire", "shucks-lab"):
        path = os.path.join(usr, layout.bindir, program)
        if not os.access(path, os.X_OK):
            raise Failure(f"{path} missing or not executable")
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
              "Path": os.path.join(layout.prefix, layout.datadir)}
    for key, value in expect.items():
        if entry.get(key) != value:
            raise Failure(f"desktop entry {key}={entry.get(key)!r}, expected {value!r}")
    with open(metainfo, encoding="utf-8") as f:
        if f"<launchable type=\"desktop-id\">{APP_ID}.desktop</launchable>" not in f.read():
            raise Failure("the metainfo does not launch the desktop entry")
    return root + entry["Exec"], root + entry["Path"]


def lint_man_pages(usr):
    for page in MAN_PAGES:
        path = os.path.join(usr, "share", "man", "man6", page)
        out = run("mandoc", "-T", "lint", "-W", "warning", path)
        if out.strip():
            raise Failure(f"mandoc finds fault with {page}:\n{out}")


def cmake_installs(build, prefix, data_dir, scratch):
    dest = os.path.join(scratch, "dest")
    run("cmake", "--install", build, env=dict(os.environ, DESTDIR=dest))
    check_layout(dest, Layout(prefix, "bin", "share/shucks-solitaire", ""), data_dir)
    lint_man_pages(dest + prefix)
    print(f"installed under {dest}{prefix}: layout, desktop entry, metainfo, manual pages good")

    # Another system's prefix, chosen only at install time.
    moved, other = os.path.join(scratch, "moved"), "/opt/shucks-solitaire"
    run("cmake", "--install", build, "--prefix", other, env=dict(os.environ, DESTDIR=moved))
    check_layout(moved, Layout(other, "bin", "share/shucks-solitaire", ""), data_dir)
    print(f"installed with --prefix {other}: the desktop entry follows it")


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
              for k in ("Package", "Architecture", "Depends", "Section")}
    print(f"package {os.path.basename(deb)}: " +
          "; ".join(f"{k}: {v}" for k, v in fields.items()))
    if fields["Section"] != "games":
        raise Failure(f"section {fields['Section']}")
    depends = {re.split(r"[\s(]", d.strip())[0] for d in fields["Depends"].split(",")}
    for name in LINKED_PACKAGES + LOADED_PACKAGES:
        if name not in depends:
            raise Failure(f"Depends lacks {name}: {fields['Depends']}")
    if "/usr/lib/debug/.build-id/" not in run("dpkg-deb", "-c",
                                              debs["shucks-solitaire-dbgsym"]):
        raise Failure("the -dbgsym package holds no debugging symbols")
    return deb


def start_installed(game_bin, workdir, out):
    """The unpacked game, started in the folder its desktop entry names,
    through its about window and out through the farewell window."""
    with Xvfb("1024x768x24") as x:
        screen = Screen(x.display, out)
        env = dict(screen.env, QT_QPA_PLATFORM="xcb", SDL_AUDIODRIVER="disk",
                   SDL_DISKAUDIOFILE=os.path.join(out, "cues.raw"))
        with open(os.path.join(out, "game.log"), "w") as log:
            proc = subprocess.Popen([game_bin], cwd=workdir, env=env, stdout=log,
                                    stderr=subprocess.STDOUT)
            try:
                game = Game(screen, proc)
                through_about(screen, game, "01-about", "02-table")
                exit_through_farewell(screen, game, "03-farewell")
            finally:
                stop(proc)


def main():
    source, build, prefix, data_dir, out = sys.argv[1:6]
    source, build, data_dir, out = (os.path.abspath(p) for p in (source, build, data_dir, out))
    shutil.rmtree(out, ignore_errors=True)
    os.makedirs(out)
    scratch = tempfile.mkdtemp(prefix="shucks-install-")
    try:
        cmake_installs(build, prefix, data_dir, scratch)

        changes = build_package(source, os.path.join(scratch, "pkg"), out)
        lintian(changes, out)
        deb = check_package(changes)
        shutil.copy(deb, out)

        root = os.path.join(scratch, "root")
        run("dpkg-deb", "-x", deb, root)
        debian = Layout("/usr", "games", "share/games/shucks-solitaire", ".gz")
        game_bin, workdir = check_layout(root, debian, data_dir)
        start_installed(game_bin, workdir, out)
        print("the unpacked game started, showed its about window and exited with status 0")
    except Failure as e:
        print(f"FAILED: {e}\nArtefacts in {out}", file=sys.stderr)
        return 1
    finally:
        shutil.rmtree(scratch, ignore_errors=True)
    return 0


if __name__ == "__main__":
    sys.exit(main())
