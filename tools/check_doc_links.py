#!/usr/bin/env python3
"""Checks every relative link of README.md, CHANGELOG.md and docs/*.md.

A link to a file names a file or folder of the tree; a link with '#' names a
heading of the page it points to (or of its own page), as the Markdown of the
project's host makes anchors of headings. A link that leads nowhere is
printed with its page and line, and the check fails.

Usage: check_doc_links.py <source folder>
"""
import os
import re
import sys

LINK = re.compile(r"!?\[(?:[^\]`]|`[^`]*`)*\]\(([^)\s]+)(?:\s+\"[^\"]*\")?\)")
HEADING = re.compile(r"^(#{1,6})\s+(.*?)\s*#*\s*$")
FENCE = re.compile(r"^\s*(```|~~~)")


def prose_lines(text):
    """The page's lines outside fenced blocks, with their numbers."""
    inside = False
    for number, line in enumerate(text.split("\n"), 1):
        if FENCE.match(line):
            inside = not inside
            continue
        if not inside:
            yield number, line


def slug(title):
    """The anchor a heading gets: lower case, inline code and links
    unwrapped, punctuation dropped, blanks as hyphens."""
    title = re.sub(r"\[([^\]]*)\]\([^)]*\)", r"\1", title)
    title = title.replace("`", "").strip().lower()
    title = re.sub(r"[^\w\- ]", "", title)
    return title.replace(" ", "-")


def anchors(path, cache={}):
    if path not in cache:
        found, seen = set(), {}
        with open(path, encoding="utf-8") as f:
            for _, line in prose_lines(f.read()):
                m = HEADING.match(line)
                if not m:
                    continue
                base = slug(m.group(2))
                n = seen.get(base, 0)
                seen[base] = n + 1
                found.add(base if n == 0 else f"{base}-{n}")
        cache[path] = found
    return cache[path]


def check(top, page):
    faults = []
    with open(page, encoding="utf-8") as f:
        text = f.read()
    for number, line in prose_lines(text):
        line = re.sub(r"`[^`]*`", "", line)  # code spans hold no links
        for m in LINK.finditer(line):
            target = m.group(1)
            if re.match(r"^[a-z][a-z0-9+.-]*:", target, re.I):
                continue  # a web address or mail link: not ours to check
            where, _, anchor = target.partition("#")
            dest = os.path.normpath(os.path.join(os.path.dirname(page), where)) if where else page
            said = f"{os.path.relpath(page, top)}:{number}: {target}"
            if not os.path.abspath(dest).startswith(os.path.abspath(top)):
                faults.append(f"{said}: leads outside the tree")
            elif not os.path.exists(dest):
                faults.append(f"{said}: no such file")
            elif anchor:
                if not dest.endswith(".md"):
                    faults.append(f"{said}: an anchor in a file that is no page")
                elif anchor not in anchors(dest):
                    faults.append(f"{said}: no heading with that anchor")
    return faults


def main():
    top = os.path.abspath(sys.argv[1] if len(sys.argv) > 1 else ".")
    pages = [os.path.join(top, p) for p in ("README.md", "CHANGELOG.md") if os.path.exists(os.path.join(top, p))]
    docs = os.path.join(top, "docs")
    if os.path.isdir(docs):
        pages += sorted(os.path.join(docs, p) for p in os.listdir(docs) if p.endswith(".md"))
    faults = []
    for page in pages:
        faults += check(top, page)
    for fault in faults:
        print(fault)
    print(f"{len(pages)} pages, {len(faults)} links that lead nowhere")
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main())
