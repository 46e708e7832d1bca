#!/usr/bin/python3
"""Checks every relative link of README.md, CHANGELOG.md and docs/*.md.

The pages are read as Markdown (markdown-it, Debian's python3-markdown-it),
so a link whose text or target wraps a line counts as the one link it is,
and a reference-style link ([text][label], [label][]) or image takes the
target of its definition ([label]: target). A link to a file names a file or
folder of the tree; a link with '#' names a heading of the page it points to
(or of its own page), as the project's host makes anchors of headings. A
link that leads nowhere, a definition that does, and a reference to a label
that no definition gives are printed with their page and line, and the
check fails.

Usage: check_doc_links.py <source folder> [page ...]
(without pages: the README, the CHANGELOG and docs/*.md of the folder)
"""
import os
import re
import sys

try:
    from markdown_it import MarkdownIt
except ImportError:
    sys.exit("check_doc_links.py: markdown-it is missing: run it with Debian's /usr/bin/python3 "
             "and the package python3-markdown-it (tools/deps.sh installs it)")

# A link or image that names a label that no definition gives stays text:
# "[text][label]" or "[label][]", with what is left of it after the parser.
UNDEFINED_REFERENCE = re.compile(r"\]\[[^\]]*\]")


def parser():
    return MarkdownIt("commonmark").enable("table")


def inline_text(token):
    """The text a heading shows: its words and code spans, markup dropped."""
    return "".join(c.content for c in token.children or [] if c.type in ("text", "code_inline"))


def slug(title):
    """A heading's anchor as the host makes it: lower case, every character
    but letters, digits, '_', '-' and blanks dropped, blanks as hyphens."""
    title = re.sub(r"[^\w\- ]", "", title.strip().lower())
    return title.replace(" ", "-")


def anchors(path, cache={}):
    """The anchors of a page's headings; a repeated one gets -1, -2, ..."""
    if path not in cache:
        with open(path, encoding="utf-8") as f:
            tokens = parser().parse(f.read())
        found, seen = set(), {}
        for i, token in enumerate(tokens):
            if token.type != "heading_open":
                continue
            base = slug(inline_text(tokens[i + 1]))
            n = seen.get(base, 0)
            seen[base] = n + 1
            found.add(base if n == 0 else f"{base}-{n}")
        cache[path] = found
    return cache[path]


def targets(text):
    """(line, target) of every link and image of a page, and of every
    definition, and (line, None) for a reference that no definition gives."""
    env = {}
    tokens = parser().parse(text, env)
    for ref in env.get("references", {}).values():
        if ref.get("map"):
            yield ref["map"][0] + 1, ref["href"]
    for token in tokens:
        if token.type != "inline":
            continue
        line = token.map[0] + 1 if token.map else 0
        for child in token.children or []:
            if child.type in ("softbreak", "hardbreak"):
                line += 1
            elif child.type == "link_open":
                yield line, child.attrGet("href")
            elif child.type == "image":
                yield line, child.attrGet("src")
            elif child.type == "text" and UNDEFINED_REFERENCE.search(child.content):
                yield line, None


def fault_of(top, page, target):
    """Why a target leads nowhere, or None."""
    if re.match(r"^[a-z][a-z0-9+.-]*:", target, re.I):
        return None  # a web address or mail link: not ours to check
    where, _, anchor = target.partition("#")
    dest = os.path.normpath(os.path.join(os.path.dirname(page), where)) if where else page
    if not os.path.abspath(dest).startswith(os.path.abspath(top) + os.sep):
        return "leads outside the tree"
    if not os.path.exists(dest):
        return "no such file"
    if anchor and not dest.endswith(".md"):
        return "an anchor in a file that is no page"
    if anchor and anchor not in anchors(dest):
        return "no heading with that anchor"
    return None


def check(top, page):
    """The faults of a page's links, and how many it has."""
    with open(page, encoding="utf-8") as f:
        text = f.read()
    faults, found = [], list(targets(text))
    for line, target in found:
        said = f"{os.path.relpath(page, top)}:{line}"
        if target is None:
            faults.append(f"{said}: a reference to a label that no definition gives")
            continue
        why = fault_of(top, page, target)
        if why:
            faults.append(f"{said}: {target}: {why}")
    return faults, len(found)


def pages_of(top):
    pages = [os.path.join(top, p) for p in ("README.md", "CHANGELOG.md") if os.path.exists(os.path.join(top, p))]
    docs = os.path.join(top, "docs")
    if os.path.isdir(docs):
        pages += sorted(os.path.join(docs, p) for p in os.listdir(docs) if p.endswith(".md"))
    return pages


def main():
    top = os.path.abspath(sys.argv[1] if len(sys.argv) > 1 else ".")
    pages = [os.path.abspath(p) for p in sys.argv[2:]] or pages_of(top)
    faults, links = [], 0
    for page in pages:
        said, n = check(top, page)
        faults, links = faults + said, links + n
    for fault in faults:
        print(fault)
    print(f"{len(pages)} pages, {links} links, {len(faults)} that lead nowhere")
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main())
