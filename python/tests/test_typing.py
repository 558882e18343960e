"""The package's type hints, checked with mypy: the package itself, and
what a caller's code sees through the overloads."""
from __future__ import annotations

import re
from pathlib import Path

import pytest

PACKAGE = Path(__file__).resolve().parents[1] / "dravin"

CALLER = '''
import numpy as np
import dravin

grid = dravin.Grid("data/demo.grid")
a, b = grid.to_mas(11.3, 51.2)
reveal_type(a)
c, d = grid.to_mas([11.3, 12.1], np.array([51.2, 52.0]))
reveal_type(c)
e, f = grid.to_gps(np.zeros(3), 51.2, exact=True, outside="nan")
reveal_type(e)
reveal_type(grid.contains(11.3, 51.2))
reveal_type(grid.contains([11.3], [51.2]))
reveal_type(grid.defined_area)
grid.to_mas(11.3, 51.2, outside="drop")
grid.to_gps(11.3, 51.2, exact="no")
'''


def _mypy(*args: str):
    api = pytest.importorskip("mypy.api", reason="mypy (Debian's mypy) is not installed")
    return api.run(["--no-incremental", "--ignore-missing-imports", "--show-error-codes", *args])


def test_package_type_checks():
    out, err, status = _mypy(str(PACKAGE))
    assert status == 0, out + err


def test_callers_see_floats_for_numbers_and_arrays_for_arrays(tmp_path, monkeypatch):
    caller = tmp_path / "caller.py"
    caller.write_text(CALLER)
    monkeypatch.setenv("MYPYPATH", str(PACKAGE.parent))
    out, err, _ = _mypy(str(caller))
    revealed = re.findall(r'Revealed type is "(.*)"', out)
    float64 = "numpy.ndarray[Any, numpy.dtype[numpy.floating[numpy._typing._64Bit]]]"
    assert revealed[:5] == [
        "builtins.float", float64, float64, "builtins.bool",
        "numpy.ndarray[Any, numpy.dtype[numpy.bool_]]",
    ], out
    assert revealed[5].startswith("Union[") and "dravin.grid.Bounds" in revealed[5] and \
        revealed[5].endswith(", None]"), out
    # A wrong keyword's value is caught before the code runs.
    errors = [line for line in out.splitlines() if ": error:" in line]
    assert len(errors) == 2 and all("call-overload" in line for line in errors), out
