#!/usr/bin/env python3
"""Checks that every relative link and image in the given Markdown files points at a file that
exists, and that a link's #anchor names a heading of the file it points at.

    tools/check-doc-links.py README.md docs/*.md

Prints each broken link and exits with 1 when there is one."""
import os
import re
import sys

LINK = re.compile(r"!?\[[^\]]*\]\(([^)\s]+)(?:\s+\"[^\"]*\")?\)")
FENCE = re.compile(r"^\s*```")


def slug(heading):
    # The anchor a Markdown renderer gives a heading: lower case, punctuation dropped, spaces to '-'.
    text = re.sub(r"[`*_]", "", heading.strip().lower())
    text = re.sub(r"[^\w\- ]", "", text)
    return text.replace(" ", "-")


def anchors(path):
    names = set()
    with open(path, encoding="utf-8") as f:
        for line in f:
            m = re.match(r"^#{1,6}\s+(.*)$", line)
            if m:
                names.add(slug(m.group(1)))
    return names


def links(path):
    fenced = False
    with open(path, encoding="utf-8") as f:
        for number, line in enumerate(f, 1):
            if FENCE.match(line):
                fenced = not fenced
                continue
            if not fenced:
                for m in LINK.finditer(line):
                    yield number, m.group(1)


def broken(path):
    folder = os.path.dirname(path)
    for number, target in links(path):
        if re.match(r"^[a-z][a-z0-9+.-]*:", target):  # http:, https:, mailto: ...
            continue
        file_part, _, anchor = target.partition("#")
        dest = os.path.normpath(os.path.join(folder, file_part)) if file_part else path
        if not os.path.exists(dest):
            yield f"{path}:{number}: {target}: no such file"
        elif anchor and dest.endswith(".md") and anchor not in anchors(dest):
            yield f"{path}:{number}: {target}: no heading '#{anchor}' in {dest}"


def main(paths):
    problems = [p for path in paths for p in broken(path)]
    for p in problems:
        print(p)
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
