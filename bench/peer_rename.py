#!/usr/bin/env python3
"""The loop a user might write instead: os.walk and os.rename per file, the
same transformation (name.ext -> name^extcv++), hidden entries skipped.
Note that os.rename replaces an existing target; the tree here has none.
Usage: peer_rename.py DIR"""
import os
import sys

MARKER = "cv++"


def main(top):
    moved = 0
    for folder, subfolders, files in os.walk(top):
        subfolders[:] = [d for d in subfolders if not d.startswith(".")]
        for name in files:
            if name.startswith(".") or name.endswith(MARKER):
                continue
            dot = name.rfind(".")
            if dot < 0:
                continue
            new = name[:dot] + "^" + name[dot + 1:] + MARKER
            os.rename(os.path.join(folder, name), os.path.join(folder, new))
            moved += 1
    print("moved", moved)


if __name__ == "__main__":
    main(sys.argv[1])
