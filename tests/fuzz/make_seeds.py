#!/usr/bin/env python3
"""Writes the hand-made seed archives of the archive fuzz target into tests/fuzz/corpus/.

Run from the repository's top folder; the seeds made from the bundled example (an archive of
four tables, single-table archives with and without a table list) are built with the tool.
"""
import struct
from pathlib import Path

OUT = Path("tests/fuzz/corpus/ArchiveFuzz")


def section(tag, body):
    return tag + struct.pack("<I", len(body)) + body


def chars(text):
    return b"".join(struct.pack("<H", ord(c)) for c in text) + b"\0\0"


def table(values, hashes):
    data = b""
    keys = b""
    for value, key in zip(values, hashes):
        keys += struct.pack("<II", len(data), key)
        data += chars(value)
    return section(b"TKEY", keys) + section(b"TDAT", data)


def archive(tables):
    """tables: list of (name, values, hashes); always with a table list."""
    body = [table(values, hashes) for _, values, hashes in tables]
    offset = 4 + 8 + 12 * len(tables)
    entries = b""
    blocks = b""
    for i, ((name, _, _), block) in enumerate(zip(tables, body)):
        if i > 0:
            block = name.ljust(8, b"\0") + block
        entries += name.ljust(8, b"\0") + struct.pack("<I", offset)
        block += b"\0" * (-len(block) % 4 if i < len(tables) - 1 else 0)
        blocks += block
        offset += len(block)
    return struct.pack("<HH", 4, 16) + section(b"TABL", entries) + blocks


def main():
    header = struct.pack("<HH", 4, 16)
    seeds = {
        "header-only.tev": header,
        "empty-table.tev": header + section(b"TKEY", b"") + section(b"TDAT", b""),
        "data-first.tev": header + section(b"TDAT", chars("Hi")) +
                          section(b"TKEY", struct.pack("<II", 0, 0x5C7CFCB7)),
        "three-tables.tev": archive([
            (b"MAIN", ["Start", "Quit"], [0x1111, 0x2222]),
            (b"M01", ["Go"], [0x3333]),
            (b"SHOP", ["Buy", ""], [0x4444, 0x5555]),
        ]),
        "shared-value.tev": header + section(b"TKEY", struct.pack("<IIII", 0, 1, 0, 2)) +
                            section(b"TDAT", chars("Twice")),
    }
    for name, content in seeds.items():
        (OUT / name).write_bytes(content)


if __name__ == "__main__":
    main()
