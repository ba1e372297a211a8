#!/usr/bin/env python3
"""The installed game: `cmake --install` into a scratch DESTDIR, the desktop
entry and metainfo validated, the Debian package built by CPack, its
dependencies checked, the package unpacked into a scratch root, and the game
started once from there on a private X server.

Usage: install_test.py BUILD_DIR PREFIX DATA_DIR ARTEFACT_DIR"""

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
ICON_SIZES = (16, 32, 48, 64, 128, 256)
# What the game links against, by the Debian package that ships it.
LINKED_PACKAGES = ("libc6", "libstdc++6", "libqt6core6", "libqt6gui6", "libqt6widgets6",
                   "libsdl2-2.0-0")


def run(*args, **kw):
    result = subprocess.run(list(args), capture_output=True, text=True, **kw)
    if result.returncode != 0:
        raise Failure(f"{' '.join(args)} failed ({result.returncode}):\n"
                      f"{result.stdout}{result.stderr}")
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


def check_layout(root, prefix, data_dir):
    """The files of a normal Unix install under root + prefix; returns the
    data folder named by the desktop entry, inside root."""
    usr = root + prefix
    game = os.path.join(usr, "bin", "shucks-solitaire")
    if not os.access(game, os.X_OK):
        raise Failure(f"{game} missing or not executable")
    share = os.path.join(usr, "share", "shucks-solitaire")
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

    desktop = os.path.join(usr, "share", "applications", APP_ID + ".desktop")
    metainfo = os.path.join(usr, "share", "metainfo", APP_ID + ".metainfo.xml")
    run("desktop-file-validate", desktop)
    run("appstreamcli", "validate", "--no-net", "--strict", metainfo)
    entry = desktop_entry(desktop)
    expect = {"Exec": "shucks-solitaire", "Icon": APP_ID,
              "Path": os.path.join(prefix, "share", "shucks-solitaire")}
    for key, value in expect.items():
        if entry.get(key) != value:
            raise Failure(f"desktop entry {key}={entry.get(key)!r}, expected {value!r}")
    with open(metainfo, encoding="utf-8") as f:
        if f"<launchable type=\"desktop-id\">{APP_ID}.desktop</launchable>" not in f.read():
            raise Failure("the metainfo does not launch the desktop entry")
    return root + entry["Path"]


def check_package(deb, prefix):
    fields = {k: run("dpkg-deb", "-f", deb, k).strip()
              for k in ("Package", "Architecture", "Depends", "Section")}
    print(f"package {os.path.basename(deb)}: " +
          "; ".join(f"{k}: {v}" for k, v in fields.items()))
    if fields["Package"] != "shucks-solitaire":
        raise Failure(f"package named {fields['Package']}")
    depends = {re.split(r"[\s(]", d.strip())[0] for d in fields["Depends"].split(",")}
    for name in LINKED_PACKAGES + ("qt6-qpa-plugins",):
        if name not in depends:
            raise Failure(f"Depends lacks {name}: {fields['Depends']}")
    listing = run("dpkg-deb", "-c", deb)
    for path in (f"{prefix}/bin/shucks-solitaire", f"{prefix}/share/shucks-solitaire/shucks!.hep",
                 f"{prefix}/share/applications/{APP_ID}.desktop"):
        if "." + path not in listing:
            raise Failure(f"the package holds no {path}")


def start_installed(root, prefix, workdir, out):
    """The unpacked game, started in the data folder its desktop entry names,
    through its about window and out through the farewell window."""
    game_bin = root + prefix + "/bin/shucks-solitaire"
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
    build, prefix, data_dir, out = sys.argv[1:5]
    build, data_dir, out = (os.path.abspath(p) for p in (build, data_dir, out))
    shutil.rmtree(out, ignore_errors=True)
    os.makedirs(out)
    scratch = tempfile.mkdtemp(prefix="shucks-install-")
    try:
        dest = os.path.join(scratch, "dest")
        run("cmake", "--install", build, env=dict(os.environ, DESTDIR=dest))
        check_layout(dest, prefix, data_dir)
        print(f"installed under {dest}{prefix}: layout, desktop entry and metainfo good")

        pkg = os.path.join(scratch, "pkg")
        run("cpack", "-G", "DEB", "--config", os.path.join(build, "CPackConfig.cmake"),
            "-B", pkg)
        debs = glob.glob(os.path.join(pkg, "*.deb"))
        if len(debs) != 1:
            raise Failure(f"cpack made {debs}")
        check_package(debs[0], prefix)
        shutil.copy(debs[0], out)

        root = os.path.join(scratch, "root")
        run("dpkg-deb", "-x", debs[0], root)
        workdir = check_layout(root, prefix, data_dir)
        start_installed(root, prefix, workdir, out)
        print("the unpacked game started, showed its about window and exited with status 0")
    except Failure as e:
        print(f"FAILED: {e}\nArtefacts in {out}", file=sys.stderr)
        return 1
    finally:
        shutil.rmtree(scratch, ignore_errors=True)
    return 0


if __name__ == "__main__":
    sys.exit(main())
