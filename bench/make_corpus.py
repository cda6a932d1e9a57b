#!/usr/bin/env python3
"""Writes a folder of generated source files for timing the tool on large archives.

usage: make_corpus.py FOLDER TABLES KEYS_PER_TABLE [SEED]
The folder gets MAIN.txt and TABLES - 1 more tables, each with KEYS_PER_TABLE labels of
up to 7 characters and values of 10 to 200 printable characters.
"""
import os
import random
import sys


def main():
    folder, tables, keys = sys.argv[1], int(sys.argv[2]), int(sys.argv[3])
    rng = random.Random(int(sys.argv[4]) if len(sys.argv) > 4 else 1)
    os.makedirs(folder, exist_ok=True)
    alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789_"
    text = "abcdefghijklmnopqrstuvwxyz ABCDEFGHIJKLMNOPQRSTUVWXYZ.,!?'-0123456789"
    used = set()
    for t in range(tables):
        name = "MAIN" if t == 0 else "T%05d" % t
        lines = ["{ generated table %s }" % name]
        for _ in range(keys):
            while True:
                # A letter first: a label that starts with 0X names its key in hexadecimal.
                label = rng.choice(alphabet[:26]) + "".join(
                    rng.choice(alphabet) for _ in range(6))
                if label not in used:
                    used.add(label)
                    break
            value = "".join(rng.choice(text) for _ in range(rng.randint(10, 200))).strip()
            lines.append("[%s]\n%s\n" % (label, value or "x"))
        with open(os.path.join(folder, name + ".txt"), "w", encoding="latin-1") as f:
            f.write("\n".join(lines))


if __name__ == "__main__":
    main()
