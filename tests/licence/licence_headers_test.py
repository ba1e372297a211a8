#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
"""Every source file of the tree carries the project's SPDX licence line near
its top, so that a file copied out of the tree still says under which terms.

Usage: licence_headers_test.py SOURCE_DIR"""

import os
import sys

TAG = "SPDX-License-Identifier: MIT"
SOURCE_SUFFIXES = {
    ".c", ".cpp", ".h", ".hpp", ".py", ".sh", ".cmake", ".6",
    # Templates, resource lists, fuzz dictionaries and suppression lists:
    # every format of ours that has comments.
    ".in", ".qrc", ".xml", ".dict", ".supp",
}
SOURCE_NAMES = {"CMakeLists.txt", "rules", "run", "test", "make-data"}
# Not ours to label: version control, fuzz inputs, and what builds leave in
# the tree (build folders, a package build's obj-* folders and its staging
# folders under debian/).
SKIPPED_DIRS = {".git", "corpus"}


def is_source(path):
    name = os.path.basename(path)
    if name in SOURCE_NAMES or os.path.splitext(name)[1] in SOURCE_SUFFIXES:
        return True
    with open(path, "rb") as f:
        return f.read(2) == b"#!"


def main():
    root = os.path.abspath(sys.argv[1])
    missing = []
    checked = 0
    for dirpath, dirnames, filenames in os.walk(root):
        if os.path.basename(dirpath) == "debian" and os.path.dirname(dirpath) == root:
            dirnames[:] = [d for d in dirnames if d == "source"]
        dirnames[:] = [d for d in dirnames if d not in SKIPPED_DIRS
                       and not (dirpath == root and d.startswith(("build", "obj-")))]
        for name in filenames:
            path = os.path.join(dirpath, name)
            if os.path.islink(path) or not is_source(path):
                continue
            checked += 1
            with open(path, encoding="utf-8", errors="replace") as f:
                head = [f.readline() for _ in range(3)]
            if not any(TAG in line for line in head):
                missing.append(os.path.relpath(path, root))
    if checked == 0:
        print(f"no source files found under {root}")
        return 1
    if missing:
        print(f"{len(missing)} source files lack '{TAG}' in their first lines:")
        for path in sorted(missing):
            print("  " + path)
        return 1
    print(f"all {checked} source files carry the licence line")
    return 0


if __name__ == "__main__":
    sys.exit(main())
