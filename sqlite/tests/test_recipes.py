"""The recipes of docs/recipes.md, each a shell session run as written, in
page order, in one folder beside the checkout's data/; a recipe whose
first line is "# needs: PROGRAM [R_PACKAGE]" is skipped, saying so, where
that is missing.

    DRAVIN_BUILD=build-tests python3 -m pytest -q -rs sqlite/tests/test_recipes.py
"""
from __future__ import annotations

import os
import re
import shutil
import subprocess
import sys
from pathlib import Path

import pytest

REPO = Path(__file__).resolve().parents[2]
BUILD = Path(os.environ.get("DRAVIN_BUILD", REPO / "build")).resolve()
PAGE = REPO / "docs" / "recipes.md"


def _recipes():
    """(heading, text) of each ```bash block, in page order."""
    found, heading = [], ""
    lines = PAGE.read_text(encoding="utf-8").splitlines()
    i = 0
    while i < len(lines):
        if lines[i].startswith("#"):
            heading = lines[i].lstrip("# ").strip()
        if lines[i].strip() == "```bash":
            end = lines.index("```", i + 1)
            found.append((heading, "\n".join(lines[i + 1:end]) + "\n"))
            i = end
        i += 1
    return found


RECIPES = _recipes()


def test_the_page_has_its_recipes():
    headings = [h for h, _ in RECIPES]
    assert len(headings) == 5 and all(h for h in headings), headings


@pytest.fixture(scope="module")
def folder(tmp_path_factory) -> Path:
    where = tmp_path_factory.mktemp("recipes")
    (where / "data").symlink_to(REPO / "data")
    # `python3` as the interpreter running the tests (Debian's, in CI).
    (where / "bin").mkdir()
    (where / "bin" / "python3").write_text(f'#!/bin/sh\nexec "{sys.executable}" "$@"\n')
    (where / "bin" / "python3").chmod(0o755)
    return where


def _missing(text: str):
    """What a recipe's "# needs:" line names that is not here, or None."""
    m = re.match(r"# needs: (\S+)(?: (\S+))?$", text.splitlines()[0])
    if not m:
        return None
    program, package = m.groups()
    if shutil.which(program) is None:
        return f"{program} is not installed"
    if package and subprocess.run([program, "-e", f"library({package})"], capture_output=True).returncode != 0:
        return f"R package {package} is not installed"
    return None


@pytest.mark.parametrize("index", range(len(RECIPES)), ids=[h for h, _ in RECIPES])
def test_recipe_runs_as_written(index, folder):
    heading, text = RECIPES[index]
    why = _missing(text)
    if why is not None:
        pytest.skip(f"recipe '{heading}' skipped: {why}")
    env = dict(os.environ, PATH=os.pathsep.join([str(folder / "bin"), str(BUILD / "tools"), os.environ["PATH"]]), PROJ_NETWORK="OFF")
    run = subprocess.run(["bash", "-e", "-u", "-o", "pipefail", "-c", text], cwd=folder, env=env,
                         capture_output=True, text=True, timeout=300)
    assert run.returncode == 0, f"{heading}:\nstdout:\n{run.stdout}\nstderr:\n{run.stderr}"
