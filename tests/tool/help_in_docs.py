#!/usr/bin/env python3
"""Each command's help is written once, in the tool; docs/tool.md shows it.

    help_in_docs.py DRAVIN DOCS/tool.md          # check: exit 1 where they differ
    help_in_docs.py --write DRAVIN DOCS/tool.md  # put the tool's help into the page

A block in the page is a line `<!-- dravin COMMAND --help -->` (or
`<!-- dravin --help -->`) followed by a ```text fence holding exactly what
that command prints.
"""
import difflib
import os
import re
import shlex
import subprocess
import sys

MARK = re.compile(r"^<!-- dravin ((?:\w+ )?)--help -->\n```text\n(.*?)```\n", re.M | re.S)


def help_of(dravin, command):
    emulator = shlex.split(os.environ.get("DRAVIN_TOOL_EMULATOR", ""))
    args = emulator + [dravin] + ([command] if command else []) + ["--help"]
    p = subprocess.run(args, capture_output=True, timeout=60)
    if p.returncode != 0:
        sys.exit(f"{' '.join(args)} exited {p.returncode}")
    return p.stdout.decode().replace("\r\n", "\n")


def main():
    args = sys.argv[1:]
    write = args[:1] == ["--write"]
    if write:
        args = args[1:]
    dravin, page = args
    text = open(page, encoding="utf-8").read()
    found = set()
    failures = []

    def replace(m):
        command = m.group(1).strip()
        found.add(command)
        want = help_of(dravin, command)
        if m.group(2) != want:
            failures.append((command, m.group(2), want))
        return f"<!-- dravin {m.group(1)}--help -->\n```text\n{want}```\n"

    new = MARK.sub(replace, text)
    usage = help_of(dravin, "")
    commands = [""] + re.findall(r"^  (\w+) ", usage.split("commands:\n", 1)[1], re.M)
    missing = [c for c in commands if c not in found]
    if write:
        with open(page, "w", encoding="utf-8") as f:
            f.write(new)
    for command, got, want in failures if not write else []:
        print(f"{page}: the help of 'dravin {command}' differs from the tool's:")
        sys.stdout.writelines(difflib.unified_diff(got.splitlines(True), want.splitlines(True), "page", "tool"))
    for command in missing:
        print(f"{page}: no block for 'dravin {command} --help'")
    if (failures and not write) or missing:
        print(f"regenerate with: python3 {sys.argv[0]} --write {dravin} {page}")
        return 1
    print(f"{page}: the help of {len(found)} commands agrees with the tool")
    return 0


if __name__ == "__main__":
    sys.exit(main())
