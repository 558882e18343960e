"""Every example of README.md and docs/ runs as written, from the
checkout's root (how blocks are found and run: doc_examples.py), and every
docstring example of the package runs as a doctest."""
from __future__ import annotations

import doctest
import importlib
import os
import pkgutil
import shutil
import subprocess
import sys
from pathlib import Path
from typing import Dict, List

import numpy as np
import pytest

import doc_examples
from conftest import REPO, build_dir
from doc_examples import Example

EXAMPLES = doc_examples.all_examples()
FLAGS = doctest.ELLIPSIS | doctest.NORMALIZE_WHITESPACE


_COMMANDS: List[Path] = []


@pytest.fixture()
def root(tmp_path: Path, monkeypatch: pytest.MonkeyPatch, commands_dir: Path) -> Path:
    """A stand-in for the checkout's root: a link to each of its entries."""
    where = tmp_path / "checkout"
    where.mkdir()
    for entry in REPO.iterdir():
        if entry.name not in (".git", "build-python"):
            (where / entry.name).symlink_to(entry)
    monkeypatch.chdir(where)
    _COMMANDS[:] = [commands_dir]
    return where


@pytest.fixture(scope="session")
def commands_dir(tmp_path_factory: pytest.TempPathFactory) -> Path:
    """`python` as this interpreter, for the examples' commands."""
    where = tmp_path_factory.mktemp("bin")
    # A script, not a link: a link would not find the environment's packages.
    (where / "python").write_text(f'#!/bin/sh\nexec "{sys.executable}" "$@"\n')
    (where / "python").chmod(0o755)
    return where


def _environment() -> Dict[str, str]:
    # The build's tool first on PATH, as `dravin` for the examples.
    env = dict(os.environ)
    env["PATH"] = os.pathsep.join([str(_COMMANDS[0]), str(build_dir() / "tools"),
                                   env.get("PATH", "")])
    env["MPLBACKEND"] = "Agg"
    env["PROJ_NETWORK"] = "OFF"
    return env


def _run(argv: List[str], example: Example, cwd: Path, **kw) -> subprocess.CompletedProcess:
    run = subprocess.run(argv, cwd=cwd, env=_environment(), capture_output=True, text=True,
                         timeout=600, **kw)
    assert run.returncode == 0, (
        f"{example.where}: {argv[-1] if len(argv) > 1 else argv} exited {run.returncode}\n"
        f"stdout:\n{run.stdout}\nstderr:\n{run.stderr}")
    return run


def test_the_finder_takes_tagged_blocks_only(tmp_path):
    sample = "text\n```python\n>>> 1 + 1\n2\n```\n```\nnot run\n```\n  ```sh\n  echo a \\\n  b\n  ```\n"
    page = tmp_path / "sample.md"
    page.write_text(sample)
    found = doc_examples.examples(page, tmp_path)
    assert [(e.line, e.language, e.text) for e in found] == [
        (2, "python", ">>> 1 + 1\n2\n"), (9, "sh", "echo a \\\nb\n")]
    kinds = {(e.page, "session" if e.is_session else e.language) for e in EXAMPLES}
    assert {("README.md", "c"), ("docs/python.md", "python"), ("docs/python.md", "session"),
            ("docs/getting-grids.md", "sh"), ("docs/getting-grids.md", "console")} <= kinds


PAGES = sorted({e.page for e in EXAMPLES}, key=lambda p: (p != "README.md", p))


@pytest.mark.parametrize("page", PAGES)
def test_page_examples_run(page, root, tmp_path):
    """A page's examples in page order, as a reader goes down it: in one
    folder, the Python sessions in one namespace."""
    globs: dict = {"__name__": "__main__"}
    for e in (e for e in EXAMPLES if e.page == page):
        if e.is_session:
            globs = _session(e, globs)
        elif e.language == "python":
            script = root / "example.py"
            script.write_text(e.text)
            _run([sys.executable, str(script)], e, root)
        elif e.language == "sh":
            _run(["bash", "-e", "-u", "-o", "pipefail", "-c", e.text], e, root)
        elif e.language == "console":
            for command, expected in doc_examples.console_steps(e.text):
                run = _run(["bash", "-e", "-o", "pipefail", "-c", command], e, root)
                assert run.stdout.rstrip("\n") == expected, f"{e.where}: {command}"
        elif e.language == "c":
            _c_example(e, root, tmp_path)


def _session(e: Example, globs: dict) -> dict:
    report: List[str] = []
    runner = doctest.DocTestRunner(optionflags=FLAGS)
    test = doctest.DocTestParser().get_doctest(e.text, globs, e.where, e.page, e.line)
    runner.run(test, out=report.append, clear_globs=False)
    assert runner.failures == 0, "".join(report)
    return test.globs  # the test ran on a copy


def _c_example(example: Example, root: Path, tmp_path: Path) -> None:
    source = tmp_path / "example.c"
    source.write_text(example.text)
    includes = ["-I", str(REPO / "include")]
    if "<windows.h>" in example.text:
        # Compiled for Windows where the cross compiler is (the Windows
        # tests run such a host).
        compiler = shutil.which("i686-w64-mingw32-gcc")
        if compiler is not None:
            _run([compiler, "-std=c99", "-Wall", "-Werror", *includes, "-c", str(source),
                  "-o", str(tmp_path / "example.o")], example, root)
        return
    compiler = os.environ.get("CC") or "cc"
    if "main(" not in example.text:
        _run([compiler, "-std=c99", "-Wall", "-Werror", *includes, "-fsyntax-only", str(source)],
             example, root)
        return
    libs = [build_dir() / "src", build_dir() / "src" / "grid_api", build_dir() / "src" / "import"]
    link = [f for d in libs for f in ("-L", str(d), f"-Wl,-rpath,{d}")]
    program = tmp_path / "example"
    _run([compiler, "-std=c99", "-Wall", "-Werror", *includes, str(source), "-o", str(program),
          *link, "-lDravin", "-lDravinGrid", "-lDravinImport", "-lm"], example, root)
    _run([str(program)], example, root)


def _modules() -> List[str]:
    # Every module of the package, so that a new one is covered too.
    import dravin
    return ["dravin"] + sorted(f"dravin.{m.name}" for m in pkgutil.iter_modules(dravin.__path__))


MODULES = _modules()


@pytest.mark.parametrize("name", MODULES)
def test_docstring_examples_run(name, root):
    module = importlib.import_module(name)
    # The package's docstrings take `import dravin` and `import numpy as
    # np` as given, as numpy's do.
    import dravin
    report: List[str] = []
    runner = doctest.DocTestRunner(optionflags=FLAGS)
    tests = doctest.DocTestFinder(exclude_empty=True).find(
        module, name, globs=dict(vars(module)), extraglobs={"dravin": dravin, "np": np})
    for test in tests:
        runner.run(test, out=report.append)
    assert runner.failures == 0, "".join(report)
