"""Fixtures: the suite's grid files, and the C library's getMas / getGPS
to hold the package's answers to."""
from __future__ import annotations

import ctypes
import os
import threading
from pathlib import Path

import numpy as np
import pytest

import grids

REPO = Path(__file__).resolve().parents[2]
DEMO_GRID = REPO / "data" / "demo.grid"


def build_dir() -> Path:
    """The CMake build the suite is held to: DRAVIN_BUILD, or the build
    DRAVIN_LIBRARY (its src/libDravin.so) lies in."""
    if os.environ.get("DRAVIN_BUILD"):
        return Path(os.environ["DRAVIN_BUILD"]).resolve()
    library = os.environ.get("DRAVIN_LIBRARY")
    if not library:
        pytest.fail("set DRAVIN_LIBRARY to a built libDravin.so (bash .ci/run-tests.sh python does)")
    return Path(library).resolve().parents[1]


def tool_path() -> Path:
    """The build's dravin tool (DRAVIN_TOOL names another): the package
    carries none, so the tests that compare with the tool run that one."""
    if os.environ.get("DRAVIN_TOOL"):
        return Path(os.environ["DRAVIN_TOOL"])
    tool = build_dir() / "tools" / "dravin"
    if not tool.is_file():
        pytest.fail(f"no dravin tool at {tool} (build the build stage first, or set DRAVIN_TOOL)")
    return tool


@pytest.fixture(scope="session")
def grid_dir(tmp_path_factory: pytest.TempPathFactory) -> Path:
    folder = tmp_path_factory.mktemp("grids")
    for layout in grids.LAYOUTS:
        grids.write_grid(folder, layout)
    return folder


@pytest.fixture(scope="session", params=[layout.name for layout in grids.LAYOUTS] + ["demo"])
def grid_path(request: pytest.FixtureRequest, grid_dir: Path) -> Path:
    return DEMO_GRID if request.param == "demo" else grid_dir / f"{request.param}.grid"


class GeoPoint(ctypes.Structure):
    _fields_ = [("x", ctypes.c_double), ("y", ctypes.c_double)]


class ExportsLibrary:
    """libDravin.so's three exports: one process grid, one point a call."""

    def __init__(self, path: str) -> None:
        self.lib = ctypes.CDLL(path)
        self.lib.LoadFile.argtypes = [ctypes.c_char_p]
        self.lib.LoadFile.restype = ctypes.c_int
        for name in ("getMas", "getGPS"):
            fn = getattr(self.lib, name)
            fn.argtypes = [ctypes.c_double, ctypes.c_double]
            fn.restype = GeoPoint
        self.lock = threading.Lock()

    def convert(self, grid: Path, name: str, x: np.ndarray, y: np.ndarray):
        fn = getattr(self.lib, name)
        with self.lock:
            assert self.lib.LoadFile(os.fsencode(grid)) == 1
            points = [fn(float(b), float(a)) for a, b in zip(x.ravel(), y.ravel())]
        return (np.array([p.x for p in points]).reshape(x.shape),
                np.array([p.y for p in points]).reshape(x.shape))


@pytest.fixture(scope="session")
def exports() -> ExportsLibrary:
    path = os.environ.get("DRAVIN_LIBRARY")
    if not path:
        pytest.fail("set DRAVIN_LIBRARY to a built libDravin.so (bash .ci/run-tests.sh python does)")
    return ExportsLibrary(path)


def same_bits(a, b) -> bool:
    a = np.asarray(a, dtype=np.float64)
    b = np.asarray(b, dtype=np.float64)
    return a.shape == b.shape and np.array_equal(a.view(np.uint64), b.view(np.uint64))
