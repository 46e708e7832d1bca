#!/usr/bin/python3
"""The link check (tools/check_doc_links.py) on small pages: each row is a
README of a folder of its own, beside docs/target.md of links/, and says
whether the check passes it or which fault it names ("page:line: target:
why", the line where the link or definition begins). Links that wrap a
line and reference-style links count as the links they are.

Usage: test_doc_links.py <source folder>
"""
import os
import shutil
import subprocess
import sys
import tempfile

ROWS = [
    # (what, the README's text, the fault named, or None for a pass)
    ("a link whose text wraps a line, to a missing file",
     "Intro.\n\nSee [the\nguide](docs/missing.md) first.\n",
     "README.md:3: docs/missing.md: no such file"),
    ("a link whose text wraps a line, to a missing anchor",
     "Read [the heading\nwith code](docs/target.md#no-such-heading).\n",
     "README.md:1: docs/target.md#no-such-heading: no heading with that anchor"),
    ("a reference link whose definition leads nowhere",
     "Read [the guide][guide].\n\n[guide]: docs/missing.md\n",
     "README.md:3: docs/missing.md: no such file"),
    ("a collapsed reference image whose definition leads nowhere",
     "![a picture][]\n\n[a picture]: docs/missing.png\n",
     "README.md:3: docs/missing.png: no such file"),
    ("a reference to a label that no definition gives",
     "Read [the guide][nowhere].\n",
     "README.md:1: a reference to a label that no definition gives"),
    ("a link in a table row, to a missing anchor",
     "| page | for |\n|---|---|\n| [target](docs/target.md#twice-2) | you |\n",
     "README.md:3: docs/target.md#twice-2: no heading with that anchor"),
    ("a link leading out of the tree",
     "[up](../outside.md)\n",
     "README.md:1: ../outside.md: leads outside the tree"),
    ("good links: wrapped, by reference, to headings with code and repeated",
     "[the\nheading](docs/target.md#a-heading-with-code-and-a-link), [twice][t],\n"
     "[the page]\n\n[t]: docs/target.md#twice-1\n[the page]: docs/target.md\n",
     None),
    ("what is no link: a code span, a fenced block, a web address",
     "`[a](docs/missing.md)`\n\n```\n[b](docs/missing.md)\n```\n\n[c](https://example.org/x)\n",
     None),
]


def run(src, text, work):
    top = os.path.join(work, "top")
    shutil.rmtree(top, ignore_errors=True)
    os.makedirs(os.path.join(top, "docs"))
    shutil.copy(os.path.join(src, "tests", "docs", "links", "target.md"), os.path.join(top, "docs"))
    with open(os.path.join(top, "README.md"), "w", encoding="utf-8") as f:
        f.write(text)
    done = subprocess.run(["/usr/bin/python3", os.path.join(src, "tools", "check_doc_links.py"), top],
                          capture_output=True, text=True)
    return done.returncode, done.stdout + done.stderr


def main():
    src = os.path.abspath(sys.argv[1])
    failed = 0
    with tempfile.TemporaryDirectory() as work:
        for what, text, fault in ROWS:
            rc, said = run(src, text, work)
            good = rc == 0 if fault is None else rc == 1 and fault in said.splitlines()
            print(f"{'ok' if good else 'FAILED'}: {what}")
            if not good:
                failed += 1
                print(f"  expected {'a pass' if fault is None else repr(fault)}; exit code {rc}, said:")
                print("  " + said.replace("\n", "\n  "))
    print(f"{len(ROWS) - failed} of {len(ROWS)} rows as expected")
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
