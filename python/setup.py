"""Builds the grid library, the importer's library and the dravin tool from this repository's C++
sources with CMake and puts them into the package."""
import os
import shutil
import subprocess
import sys
from pathlib import Path

from setuptools import Extension, setup
from setuptools.command.build_ext import build_ext
from setuptools.command.build_py import build_py
from setuptools.dist import Distribution

HERE = Path(__file__).resolve().parent


def source_dir() -> Path:
    root = Path(os.environ.get("DRAVIN_SOURCE_DIR", HERE.parent)).resolve()
    if not (root / "include" / "dravin_grid.h").is_file():
        raise SystemExit(
            f"dravin: no Dravin sources at {root} (the package builds from the "
            "repository it sits in; set DRAVIN_SOURCE_DIR to the repository)"
        )
    return root


def real_file(build: Path, pattern: str) -> Path:
    found = sorted(p for p in build.rglob(pattern) if p.is_file() and not p.is_symlink())
    if not found:
        raise SystemExit(f"dravin: the CMake build made no {pattern} in {build}")
    return found[0]


def library_name(name: str) -> str:
    # The names CMake gives a shared library, which the package looks for.
    if sys.platform.startswith("win") or sys.platform == "cygwin":
        return f"{name}.dll"
    return f"lib{name}.dylib" if sys.platform == "darwin" else f"lib{name}.so"


def library_pattern(name: str) -> str:
    # The real file behind the versioned links (libDravinGrid.so.1.0.0).
    file = library_name(name)
    return file + "*" if file.endswith(".so") else file.replace(".dylib", "*.dylib")


def tool_name() -> str:
    return "dravin.exe" if sys.platform.startswith("win") else "dravin"


class BuildPyWithLibrary(build_py):
    def run(self) -> None:
        super().run()
        build_temp = Path(self.get_finalized_command("build").build_temp).resolve()
        cmake_dir = build_temp / "cmake"
        source = source_dir()
        cache = cmake_dir / "CMakeCache.txt"
        # A build left from a repository at another place can't be reused.
        if cache.is_file() and f"CMAKE_HOME_DIRECTORY:INTERNAL={source}\n" not in cache.read_text():
            shutil.rmtree(cmake_dir)
        jobs = str(min(8, os.cpu_count() or 1))
        subprocess.check_call([
            "cmake", "-S", str(source), "-B", str(cmake_dir),
            "-DCMAKE_BUILD_TYPE=Release",
            "-DDRAVIN_BUILD_TESTS=OFF", "-DDRAVIN_BUILD_EXAMPLES=OFF",
            "-DDRAVIN_BUILD_BENCHMARKS=OFF", "-DDRAVIN_BUILD_TOOLS=ON",
        ])
        subprocess.check_call(["cmake", "--build", str(cmake_dir), "-j", jobs])
        package = Path(self.build_lib) / "dravin"
        for folder, pattern, name in (
            ("_lib", library_pattern("DravinGrid"), library_name("DravinGrid")),
            ("_lib", library_pattern("DravinImport"), library_name("DravinImport")),
            ("_bin", tool_name(), tool_name()),
        ):
            target = package / folder / name
            target.parent.mkdir(parents=True, exist_ok=True)
            source = real_file(cmake_dir / ("tools" if folder == "_bin" else "."), pattern)
            shutil.copy2(source, target)


class BuildExtWithHeader(build_ext):
    # The extension calls the grid library through its public header.
    def build_extensions(self) -> None:
        for ext in self.extensions:
            ext.include_dirs.append(str(source_dir() / "include"))
        super().build_extensions()


# dravin._native: the conversions without ctypes, on the plain C API.
NATIVE = Extension("dravin._native", ["dravin/_native.c"],
                   extra_compile_args=["-std=c99", "-Wall", "-Wextra"])


class BinaryDistribution(Distribution):
    # The wheel carries a shared library, so it is tagged for this platform.
    def has_ext_modules(self) -> bool:
        return True


setup(cmdclass={"build_py": BuildPyWithLibrary, "build_ext": BuildExtWithHeader},
      ext_modules=[NATIVE], distclass=BinaryDistribution)
