#!/usr/bin/env python3
"""Writes OUTPUT.sum for a precompiled header just made: a SHA-256 of the
command that made it and of every input file (path and contents) its
dependency file lists, with the clone's root left out of paths and
arguments, so the same tree gives the same checksum in any clone.

Usage: pch_checksum.py ROOT OUTPUT DEPFILE COMMAND...  (ROOT may be empty)
"""

import hashlib
import os
import sys


def main():
    root, output, depfile, *command = sys.argv[1:]
    root = root.rstrip("/")

    def portable(text):
        return text.replace(root, "") if root else text

    digest = hashlib.sha256()
    for arg in command:
        digest.update(portable(arg).encode() + b"\0")

    with open(depfile, encoding="utf-8") as f:
        rules = f.read().replace("\\\n", " ")
    inputs = set()
    for rule in rules.splitlines():
        if ":" in rule:
            # Spaces in a path are escaped as "\ ".
            words = rule.split(":", 1)[1].replace("\\ ", "\0").split()
            inputs.update(word.replace("\0", " ") for word in words)
    # Sorted without the root: clones under different folders must list the
    # tree's files and the system's in the same order.
    for path in sorted((os.path.abspath(p) for p in inputs), key=portable):
        digest.update(portable(path).encode() + b"\0")
        with open(path, "rb") as f:
            digest.update(hashlib.sha256(f.read()).digest())

    temporary = output + ".sum.tmp"
    with open(temporary, "w", encoding="utf-8") as f:
        f.write(digest.hexdigest() + "\n")
    os.replace(temporary, output + ".sum")


if __name__ == "__main__":
    main()
