#!/usr/bin/env python3
"""Writes prototype lines into gram.zqsyntax by number.

Input (a file, or standard input): one entry per line, "number<TAB>prototype";
empty lines and lines starting with "#" are skipped. The file keeps one line per
number; a number beyond its end grows it with empty lines. A number whose line
already holds a different prototype is refused unless --replace is given, so
that two families never overwrite each other's lines by accident.

Usage: gramput.py [--replace] [entries file] [gram.zqsyntax]
"""

import os
import sys


def main(argv):
    replace = "--replace" in argv
    args = [a for a in argv if a != "--replace"]
    entries_text = open(args[0], encoding="utf-8").read() if args else sys.stdin.read()
    gram = args[1] if len(args) > 1 else os.path.join(
        os.path.dirname(os.path.abspath(__file__)), "..", "gram.zqsyntax")
    with open(gram, encoding="utf-8") as f:
        lines = f.read().split("\n")
    if lines and lines[-1] == "":
        lines.pop()
    refused = 0
    written = 0
    for raw in entries_text.split("\n"):
        if not raw.strip() or raw.startswith("#"):
            continue
        number_text, _, proto = raw.partition("\t")
        number = int(number_text)
        proto = proto.strip()
        while len(lines) < number:
            lines.append("")
        old = lines[number - 1]
        if old and old != proto and not replace:
            print("line %d already holds: %s" % (number, old))
            refused += 1
            continue
        lines[number - 1] = proto
        written += 1
    with open(gram, "w", encoding="utf-8") as f:
        f.write("\n".join(lines) + "\n")
    print("%d lines written, %d refused" % (written, refused))
    return 1 if refused else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
