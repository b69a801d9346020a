#!/usr/bin/env python3
"""The source tree the backup benchmarks copy: FILES files of 2 KB spread evenly over FOLDERS
folders, which come in groups of 20 (a top folder dirNNNN and its 19 subfolders subNN).

Usage: tree.py SOURCE FILES FOLDERS   (SOURCE is made anew)
"""
import os
import shutil
import sys


def make_tree(source, files, folders):
    shutil.rmtree(source, ignore_errors=True)
    data = os.urandom(2048)
    for i in range(folders):
        top, sub = divmod(i, 20)
        folder = os.path.join(source, f"dir{top:04}", *([f"sub{sub:02}"] if sub else []))
        os.makedirs(folder, exist_ok=True)
        for f in range(files * i // folders, files * (i + 1) // folders):
            with open(os.path.join(folder, f"file{f}.bin"), "wb") as out:
                out.write(data)


if __name__ == "__main__":
    if len(sys.argv) != 4:
        sys.exit(__doc__.strip())
    make_tree(sys.argv[1], int(sys.argv[2]), int(sys.argv[3]))
