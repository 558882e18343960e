"""Every ctypes copy of a C struct has the C struct's size and each field's
offset and size, as a C compiler sees them through the public headers.  The
package keeps none (its compiled module includes the headers); the tests'
GeoPoint, for calling libDravin.so's exports, is the one left."""
from __future__ import annotations

import ctypes
import importlib
import inspect
import os
import pkgutil
import subprocess
from pathlib import Path
from typing import Dict, List, Type

from conftest import REPO

# Each mirror and the C struct it copies.
C_NAMES = {
    "conftest.GeoPoint": "GeoPoint",
}
HEADERS = ["dravin.h", "dravin_grid.h", "dravin_import.h"]


def _mirrors() -> Dict[str, Type[ctypes.Structure]]:
    import dravin
    found = {}
    modules = ["dravin"] + [f"dravin.{m.name}" for m in pkgutil.iter_modules(dravin.__path__)] + ["conftest"]
    for name in modules:
        module = importlib.import_module(name)
        for value in vars(module).values():
            if (inspect.isclass(value) and issubclass(value, ctypes.Structure)
                    and value.__module__ == name):
                found[f"{name}.{value.__qualname__}"] = value
    return found


def _layouts(mirrors: Dict[str, Type[ctypes.Structure]], tmp_path: Path) -> List[str]:
    # A program that prints, for each struct, the lines the mirror would.
    lines = ["#include <stddef.h>", "#include <stdio.h>"]
    lines += [f'#include "{h}"' for h in HEADERS]
    lines.append("int main(void)\n{")
    for key, mirror in mirrors.items():
        c = C_NAMES[key]
        lines.append(f'    printf("{c} size %zu\\n", sizeof({c}));')
        for field, _ in mirror._fields_:
            lines.append(f'    printf("{c}.{field} offset %zu size %zu\\n", '
                         f"offsetof({c}, {field}), sizeof((({c} *)0)->{field}));")
    lines.append("    return 0;\n}")
    source = tmp_path / "layout.c"
    source.write_text("\n".join(lines) + "\n")
    program = tmp_path / "layout"
    compiler = os.environ.get("CC") or "cc"
    build = subprocess.run([compiler, "-std=c99", "-Wall", "-Werror", "-I", str(REPO / "include"),
                            str(source), "-o", str(program)], capture_output=True, text=True)
    assert build.returncode == 0, build.stderr
    return subprocess.run([str(program)], capture_output=True, text=True, check=True).stdout.splitlines()


def _expected(mirrors: Dict[str, Type[ctypes.Structure]]) -> List[str]:
    lines = []
    for key, mirror in mirrors.items():
        c = C_NAMES[key]
        lines.append(f"{c} size {ctypes.sizeof(mirror)}")
        for field, _ in mirror._fields_:
            d = getattr(mirror, field)
            lines.append(f"{c}.{field} offset {d.offset} size {d.size}")
    return lines


def test_every_mirror_is_held_to_its_c_struct():
    # A new mirror must be named here, or it would go unchecked.
    assert sorted(_mirrors()) == sorted(C_NAMES)


def test_mirrors_have_the_c_sizes_and_offsets(tmp_path: Path):
    # The import report once lacked its last field: every import wrote 8
    # bytes past the Python buffer.
    mirrors = _mirrors()
    assert _layouts(mirrors, tmp_path) == _expected(mirrors)
