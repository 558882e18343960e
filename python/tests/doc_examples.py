"""The examples of README.md, python/README.md and docs/, found and run as a reader would run
them: from the checkout's root.

A fenced block is an example by its language tag:
- python: a session (its first line starts with ">>>") is checked as a
  doctest, output and all, in one namespace per page, in page order;
  anything else is a script, run on its own as `python example.py`.
- sh: the block is a bash script, stopped by the first command that
  fails.
- console: lines starting with "$ " are commands; the lines after one, up
  to the next, are its standard output, compared exactly.
- c: a whole program (it has a main) is built against include/ and the
  libraries, and run; any other block must compile as it stands.
Other fences (none, text, ...) show text and are not run; so do indented
blocks, which the pages keep for what CI runs itself (building, the test
stages, benchmarks, cross builds) and for output shown.

A page's examples run in page order, in one folder, as a reader goes down
the page: "from the checkout's root" is a folder that links to every entry
of the checkout's root, so that what an example writes lands in that
folder and not in the checkout.
"""
from __future__ import annotations

import re
from pathlib import Path
from typing import List, NamedTuple

REPO = Path(__file__).resolve().parents[2]
RUN = ("python", "sh", "console", "c")


class Example(NamedTuple):
    page: str      # relative to the checkout's root
    line: int      # of the opening fence, from 1
    language: str
    text: str

    @property
    def where(self) -> str:
        return f"{self.page}:{self.line}"

    @property
    def is_session(self) -> bool:
        return self.language == "python" and self.text.lstrip().startswith(">>>")


FENCE = re.compile(r"^(\s*)(```+|~~~+)\s*([\w+-]*)")


def examples(page: Path, base: Path = REPO) -> List[Example]:
    """The runnable fenced blocks of one page, in order."""
    found = []
    lines = page.read_text(encoding="utf-8").splitlines()
    i = 0
    while i < len(lines):
        m = FENCE.match(lines[i])
        if not m:
            i += 1
            continue
        indent, fence, language = m.group(1), m.group(2), m.group(3).lower()
        start = i
        body = []
        i += 1
        while i < len(lines) and not lines[i].strip().startswith(fence):
            body.append(lines[i][len(indent):] if lines[i].startswith(indent) else lines[i])
            i += 1
        i += 1
        if language in RUN:
            found.append(Example(str(page.relative_to(base)), start + 1, language,
                                 "\n".join(body) + "\n"))
    return found


def pages() -> List[Path]:
    return [REPO / "README.md", REPO / "python" / "README.md"] + sorted((REPO / "docs").glob("*.md"))


def all_examples() -> List[Example]:
    return [e for page in pages() for e in examples(page)]


def console_steps(text: str) -> List[tuple]:
    """(command, expected output) pairs of a console block."""
    steps: List[list] = []
    for line in text.splitlines():
        if line.startswith("$ "):
            steps.append([line[2:], []])
        elif steps:
            steps[-1][1].append(line)
    return [(command, "\n".join(out).rstrip("\n")) for command, out in steps]
