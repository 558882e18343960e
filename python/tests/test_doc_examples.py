"""Every example of README.md and docs/ runs as written, from the
checkout's root (how blocks are found and run: doc_examples.py), and every
docstring example of the package runs as a doctest."""
from __future__ import annotations

import doctest
import importlib
import os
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
    (where / "python").symlink_to(sys.executable)
    return where


def _environment() -> Dict[str, str]:
    # The build's tool first on PATH, as `dravin` for the examples.
    env = dict(os.environ)
    env["PATH"] = os.pathsep.join([str(_COMMANDS[0]), str(build_dir() / "tools"),
                                   env.get("PATH", "")])
    env["MPLBACKEND"] = "Agg"
    return env


def _run(argv: List[str], example: Example, cwd: Path, **kw) -> subprocess.CompletedProcess:
    run = subprocess.run(argv, cwd=cwd, env=_environment(), capture_output=True, text=True,
                         timeout=600, **kw)
    assert run.returncode == 0, (
        f"{example.where}: {argv[-1] if len(argv) > 1 else argv} exited {run.returncode}\n"
        f"stdout:\n{run.stdout}\nstderr:\n{run.stderr}")
    return run


def _id(e: object) -> str:
    if not isinstance(e, Example):
        return str(e)
    return f"{e.where}-{'session' if e.is_session else e.language}"


def test_the_pages_have_examples_of_each_kind(tmp_path):
    # The finder itself: a page's blocks are found, tagged blocks only.
    kinds = {(e.page, "session" if e.is_session else e.language) for e in EXAMPLES}
    assert ("README.md", "c") in kinds
    assert ("docs/python.md", "session") in kinds and ("docs/python.md", "python") in kinds
    assert any(kind == "sh" for _, kind in kinds)
    sample = "text\n```python\n>>> 1 + 1\n2\n```\n```\nnot run\n```\n  ```sh\n  echo a \\\n  b\n  ```\n"
    page = tmp_path / "sample.md"
    page.write_text(sample)
    found = doc_examples.examples(page, tmp_path)
    assert [(e.line, e.language, e.text) for e in found] == [
        (2, "python", ">>> 1 + 1\n2\n"), (9, "sh", "echo a \\\nb\n")]
    assert doc_examples.commands(found[1].text) == ["echo a  b"]


SESSION_PAGES = sorted({e.page for e in EXAMPLES if e.is_session})


@pytest.mark.parametrize("page", SESSION_PAGES)
def test_python_sessions_give_the_output_shown(page, root):
    # One namespace a page, in page order, as doctest runs a text file.
    parser = doctest.DocTestParser()
    runner = doctest.DocTestRunner(optionflags=FLAGS)
    globs: dict = {"__name__": "__main__"}
    for e in (e for e in EXAMPLES if e.page == page and e.is_session):
        test = parser.get_doctest(e.text, globs, e.where, page, e.line)
        runner.run(test, out=lambda text: _failures.append(text), clear_globs=False)
        globs = test.globs  # the test ran on a copy
    failed, tried = runner.summarize(verbose=False)
    report, _failures[:] = "".join(_failures), []
    assert tried > 0
    assert failed == 0, report


_failures: List[str] = []


@pytest.mark.parametrize("example", [e for e in EXAMPLES if e.language == "python" and not e.is_session],
                         ids=_id)
def test_python_scripts_run(example, root):
    script = root / "example.py"
    script.write_text(example.text)
    _run([sys.executable, str(script)], example, root)


@pytest.mark.parametrize("example", [e for e in EXAMPLES if e.language == "sh"], ids=_id)
def test_shell_examples_run(example, root):
    for command in doc_examples.commands(example.text):
        _run(["bash", "-e", "-o", "pipefail", "-c", command], example, root)


@pytest.mark.parametrize("example", [e for e in EXAMPLES if e.language == "console"], ids=_id)
def test_console_examples_print_what_they_show(example, root):
    for command, expected in doc_examples.console_steps(example.text):
        run = _run(["bash", "-e", "-o", "pipefail", "-c", command], example, root)
        assert run.stdout.rstrip("\n") == expected, f"{example.where}: {command}"


@pytest.mark.parametrize("example", [e for e in EXAMPLES if e.language == "c"], ids=_id)
def test_c_examples_build_and_run(example, root, tmp_path):
    source = tmp_path / "example.c"
    source.write_text(example.text)
    if "<windows.h>" in example.text:
        compiler = shutil.which("i686-w64-mingw32-gcc")
        if compiler is None:
            pytest.skip("no MinGW-w64 compiler for a Windows example")
        _run([compiler, "-std=c99", "-Wall", "-Werror", "-I", str(REPO / "include"), "-c",
              str(source), "-o", str(tmp_path / "example.o")], example, root)
        return
    compiler = os.environ.get("CC") or "cc"
    includes = ["-I", str(REPO / "include")]
    if "main(" not in example.text:
        _run([compiler, "-std=c99", "-Wall", "-Werror", *includes, "-fsyntax-only", str(source)],
             example, root)
        return
    libs = [build_dir() / "src", build_dir() / "src" / "grid_api"]
    link = [f for d in libs for f in ("-L", str(d), f"-Wl,-rpath,{d}")]
    program = tmp_path / "example"
    _run([compiler, "-std=c99", "-Wall", "-Werror", *includes, str(source), "-o", str(program),
          *link, "-lDravin", "-lDravinGrid", "-lm"], example, root)
    _run([str(program)], example, root)


MODULES = ["dravin", "dravin.exceptions", "dravin.grid", "dravin.pandas", "dravin.plot",
           "dravin.dask", "dravin._arrays", "dravin._library"]


@pytest.mark.parametrize("name", MODULES)
def test_docstring_examples_run(name, root):
    module = importlib.import_module(name)
    # The package's docstrings take `import dravin` and `import numpy as
    # np` as given, as numpy's do.
    import dravin
    finder = doctest.DocTestFinder(exclude_empty=True)
    runner = doctest.DocTestRunner(optionflags=FLAGS)
    for test in finder.find(module, name, globs=dict(vars(module)),
                            extraglobs={"dravin": dravin, "np": np}):
        runner.run(test, out=lambda text: _failures.append(text))
    failed, _ = runner.summarize(verbose=False)
    report, _failures[:] = "".join(_failures), []
    assert failed == 0, report
