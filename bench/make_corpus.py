#!/usr/bin/env python3
"""Writes a benchmark corpus of real translations: tevtool sources, a key list and the same
pairs as gettext PO files.

The texts are the translations (msgstr) of the compiled gettext catalogues on this machine
(--locale-dir, /usr/share/locale by default). A text is used when it is Latin-1, 1 to 1023
characters long once the blanks at its ends are cut, and holds no bracket, brace, line break,
NUL or other control character but TAB. Labels of 3 to 20 characters of A-Z, 0-9 and _ come
from the English originals, each unique and no two with the same key hash, so that no run
meets a collision. When the catalogues run out, texts come again with " (2)", " (3)", ...

usage: make_corpus.py OUT_DIR --tables T --keys K [--seed S] [--locale-dir DIR]
                      [--label-len MIN-MAX] [--long]
--long makes every text 1,023 characters long (texts joined by a blank and cut).

OUT_DIR gets src/ (MAIN.txt, T0001.txt, ...: "[LABEL]" CR LF, text, CR LF, CR LF), keys.txt
(every label, CR LF, in a shuffled order), po/ (one PO file per table), po_all/ALL.po (every
pair) and manifest.json.
"""
import argparse
import hashlib
import json
import os
import random
import re
import struct
import sys
import zlib

MAX_TEXT = 1023
MO_MAGICS = {0x950412DE: "<", 0xDE120495: ">"}


def catalogue_pairs(path):
    """The (original, translation) pairs of one .mo file; nothing for a damaged one."""
    try:
        with open(path, "rb") as handle:
            data = handle.read()
    except OSError:
        return
    if len(data) < 28:
        return
    order = MO_MAGICS.get(struct.unpack("<I", data[:4])[0])
    if order is None:
        return
    count, originals, translations = struct.unpack(order + "III", data[8:20])
    for i in range(count):
        try:
            olen, ooff = struct.unpack_from(order + "II", data, originals + 8 * i)
            tlen, toff = struct.unpack_from(order + "II", data, translations + 8 * i)
        except struct.error:
            return
        if ooff + olen > len(data) or toff + tlen > len(data) or olen == 0:
            continue
        yield data[ooff:ooff + olen], data[toff:toff + tlen]


def usable_text(raw):
    """The translation as Latin-1 text fit for a source and a PO file, or None."""
    try:
        text = raw.split(b"\0")[0].decode("utf-8").encode("latin-1").decode("latin-1")
    except (UnicodeDecodeError, UnicodeEncodeError):
        return None
    text = text.lstrip(" ").rstrip(" \t")
    if not 1 <= len(text) <= MAX_TEXT:
        return None
    if any(c in "[]{}" for c in text):
        return None
    if any((ord(c) < 32 and c != "\t") or 0x7F <= ord(c) < 0xA0 for c in text):
        return None
    return text


def key_hash(label):
    # The tool's key hash of an upper-case label is the complement of its CRC-32.
    return zlib.crc32(label.encode("ascii")) ^ 0xFFFFFFFF


def label_base(original):
    word = re.sub(r"[^A-Z0-9]+", "_", original.split(b"\0")[0].decode("utf-8", "replace").upper())
    word = word.strip("_")
    if not word or not word[0].isalpha():
        word = "L" + word
    return word


def collect(locale_dir, needed, rng):
    """Distinct usable texts, each with the label base of its original: of the catalogues in
    name order, as many as give the needed number (all when they give fewer), shuffled."""
    paths = []
    for root, _dirs, files in os.walk(locale_dir):
        paths.extend(os.path.join(root, name) for name in files if name.endswith(".mo"))
    paths.sort()
    seen = set()
    pairs = []
    for path in paths:
        for original, translation in catalogue_pairs(path):
            text = usable_text(translation)
            if text is None or text in seen:
                continue
            seen.add(text)
            pairs.append((label_base(original), text))
        if len(pairs) >= needed:
            break
    rng.shuffle(pairs)
    return pairs


def make_labels(bases, low, high, rng):
    labels = []
    used = set()
    hashes = set()
    for base in bases:
        length = rng.randint(low, high)
        stem = base[:length]
        while len(stem) < low:
            stem += "_X"
        stem = stem[:max(low, min(length, len(stem)))]
        label = stem
        n = 1
        while label in used or key_hash(label) in hashes or len(label) > high:
            n += 1
            suffix = "_%d" % n
            label = stem[:max(1, high - len(suffix))] + suffix
            if len(label) < low:
                label = (label + "XXX")[:low]
        used.add(label)
        hashes.add(key_hash(label))
        labels.append(label)
    return labels


def long_texts(texts, count):
    """count texts of exactly MAX_TEXT characters, made of the texts in turn."""
    out = []
    i = 0
    for _ in range(count):
        parts = []
        size = 0
        while size < MAX_TEXT:
            parts.append(texts[i % len(texts)].replace("\t", " "))
            size += len(parts[-1]) + 1
            i += 1
        text = " ".join(parts)[:MAX_TEXT]
        if text[-1] == " ":
            text = text[:-1] + "."
        out.append(text)
    return out


def po_quote(text):
    return '"' + text.replace("\\", "\\\\").replace('"', '\\"').replace("\t", "\\t") + '"'


PO_HEADER = ('msgid ""\nmsgstr ""\n"Content-Type: text/plain; charset=UTF-8\\n"\n'
             '"Content-Transfer-Encoding: 8bit\\n"\n\n')


def write_po(path, pairs):
    with open(path, "w", encoding="utf-8", newline="\n") as handle:
        handle.write(PO_HEADER)
        for label, text in pairs:
            handle.write("msgid %s\nmsgstr %s\n\n" % (po_quote(label), po_quote(text)))


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("out")
    parser.add_argument("--tables", type=int, required=True)
    parser.add_argument("--keys", type=int, required=True)
    parser.add_argument("--seed", type=int, default=1)
    parser.add_argument("--locale-dir", default="/usr/share/locale")
    parser.add_argument("--label-len", default="3-20")
    parser.add_argument("--long", action="store_true")
    args = parser.parse_args()
    low, high = (int(x) for x in args.label_len.split("-"))
    if not 1 <= args.tables <= 200 or args.keys < args.tables or args.keys > 20000 * args.tables:
        sys.exit("make_corpus: 1-200 tables of 1-20,000 keys each")
    rng = random.Random(args.seed)
    pairs = collect(args.locale_dir, args.keys, rng)
    if not pairs:
        sys.exit("make_corpus: no usable translation under %s" % args.locale_dir)
    texts = [text for _base, text in pairs]
    reused = max(0, args.keys - len(texts))
    if args.long:
        values = long_texts(texts, args.keys)
    else:
        values = [texts[i % len(texts)] + ("" if i < len(texts) else " (%d)" % (i // len(texts) + 1))
                  for i in range(args.keys)]
        values = [v if len(v) <= MAX_TEXT else v[:MAX_TEXT] for v in values]
    bases = [pairs[i % len(pairs)][0] for i in range(args.keys)]
    labels = make_labels(bases, low, high, rng)

    for folder in ("src", "po", "po_all"):
        os.makedirs(os.path.join(args.out, folder), exist_ok=True)
    names = ["MAIN"] + ["T%04d" % i for i in range(1, args.tables)]
    src_bytes = 0
    po_bytes = 0
    start = 0
    for i, name in enumerate(names):
        end = start + args.keys // args.tables + (1 if i < args.keys % args.tables else 0)
        chunk = list(zip(labels[start:end], values[start:end]))
        start = end
        body = "".join("[%s]\r\n%s\r\n\r\n" % pair for pair in chunk).encode("latin-1")
        with open(os.path.join(args.out, "src", name + ".txt"), "wb") as handle:
            handle.write(body)
        src_bytes += len(body)
        po_path = os.path.join(args.out, "po", name + ".po")
        write_po(po_path, chunk)
        po_bytes += os.path.getsize(po_path)
    write_po(os.path.join(args.out, "po_all", "ALL.po"), list(zip(labels, values)))
    shuffled = labels[:]
    rng.shuffle(shuffled)
    with open(os.path.join(args.out, "keys.txt"), "wb") as handle:
        handle.write("".join(label + "\r\n" for label in shuffled).encode("ascii"))
    digest = hashlib.sha256()
    for name in names:
        with open(os.path.join(args.out, "src", name + ".txt"), "rb") as handle:
            digest.update(handle.read())
    manifest = {
        "tables": args.tables, "keys": args.keys, "seed": args.seed,
        "locale_dir": args.locale_dir, "label_len": args.label_len, "long": args.long,
        "src_bytes": src_bytes, "po_bytes": po_bytes,
        "keys_txt_bytes": os.path.getsize(os.path.join(args.out, "keys.txt")),
        "long_labels": sum(1 for label in labels if len(label) >= 8),
        "reused_values": reused, "src_sha256": digest.hexdigest(),
    }
    with open(os.path.join(args.out, "manifest.json"), "w") as handle:
        json.dump(manifest, handle, indent=1, sort_keys=True)
        handle.write("\n")


if __name__ == "__main__":
    main()
