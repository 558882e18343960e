"""Builds the grid library and the importer's library from this repository's C++ sources with CMake,
puts them into the package, and compiles the package's one extension module, dravin._native, against
their public headers and the libraries themselves."""
import os
import shutil
import subprocess
import sys
from pathlib import Path

from setuptools import Extension, setup
from setuptools.command.build_ext import build_ext
from setuptools.dist import Distribution

HERE = Path(__file__).resolve().parent
# The CMake targets of the two libraries, and their names.
LIBRARIES = {"dravin_grid": "DravinGrid", "dravin_import_library": "DravinImport"}


def source_dir() -> Path:
    root = Path(os.environ.get("DRAVIN_SOURCE_DIR", HERE.parent)).resolve()
    if not (root / "include" / "dravin_grid.h").is_file():
        raise SystemExit(
            f"dravin: no Dravin sources at {root} (the package builds from the "
            "repository it sits in; set DRAVIN_SOURCE_DIR to the repository)"
        )
    return root


def linker_name(name: str) -> str:
    # The name the linker takes a shared library by (CMake's link to the
    # versioned file, or the import library on Windows).
    if sys.platform.startswith("win") or sys.platform == "cygwin":
        return f"{name}.lib"
    return f"lib{name}.dylib" if sys.platform == "darwin" else f"lib{name}.so"


def runtime_file(build: Path, name: str) -> tuple:
    """(the library's real file, the name the loader looks for)."""
    if sys.platform.startswith("win") or sys.platform == "cygwin":
        found = sorted(build.rglob(f"{name}.dll"))
        if not found:
            raise SystemExit(f"dravin: the CMake build made no {name}.dll in {build}")
        return found[0], found[0].name
    found = sorted(p for p in build.rglob(linker_name(name)) if p.is_symlink())
    if not found:
        raise SystemExit(f"dravin: the CMake build made no {linker_name(name)} in {build}")
    # CMake's link goes to the file named by the library's soname (install
    # name on macOS), the name the extension records.
    return found[0].resolve(), os.readlink(found[0])


class BuildExtWithLibraries(build_ext):
    def build_extensions(self) -> None:
        source = source_dir()
        cmake_dir = Path(self.build_temp).resolve() / "cmake"
        cache = cmake_dir / "CMakeCache.txt"
        # A build left from a repository at another place can't be reused.
        if cache.is_file() and f"CMAKE_HOME_DIRECTORY:INTERNAL={source}\n" not in cache.read_text():
            shutil.rmtree(cmake_dir)
        jobs = str(min(8, os.cpu_count() or 1))
        subprocess.check_call([
            "cmake", "-S", str(source), "-B", str(cmake_dir),
            "-DCMAKE_BUILD_TYPE=Release",
            "-DDRAVIN_BUILD_TESTS=OFF", "-DDRAVIN_BUILD_EXAMPLES=OFF",
            "-DDRAVIN_BUILD_BENCHMARKS=OFF", "-DDRAVIN_BUILD_TOOLS=OFF",
        ])
        subprocess.check_call(["cmake", "--build", str(cmake_dir), "-j", jobs, "--target", *LIBRARIES])
        package = Path(self.build_lib) / "dravin" / "_lib"
        package.mkdir(parents=True, exist_ok=True)
        folders = set()
        for name in LIBRARIES.values():
            real, loaded_as = runtime_file(cmake_dir, name)
            shutil.copy2(real, package / loaded_as)
            folders.add(str(next(cmake_dir.rglob(linker_name(name))).parent))
        for ext in self.extensions:
            ext.include_dirs.append(str(source / "include"))
            ext.library_dirs.extend(sorted(folders))
            ext.libraries.extend(LIBRARIES.values())
            # The libraries beside the module, in the package.
            if sys.platform == "darwin":
                ext.extra_link_args.append("-Wl,-rpath,@loader_path/_lib")
            elif not sys.platform.startswith("win"):
                ext.extra_link_args.append("-Wl,-rpath,$ORIGIN/_lib")
        super().build_extensions()


# dravin._native: every call of the two libraries, on Python's plain C API.
NATIVE = Extension("dravin._native",
                   ["src/module.c", "src/grid_calls.c", "src/fast_convert.c", "src/import_calls.c"],
                   depends=["src/native.h"],
                   extra_compile_args=["-std=c99", "-Wall", "-Wextra", "-Werror", "-ffp-contract=off"])


class BinaryDistribution(Distribution):
    # The wheel carries shared libraries, so it is tagged for this platform.
    def has_ext_modules(self) -> bool:
        return True


setup(cmdclass={"build_ext": BuildExtWithLibraries}, ext_modules=[NATIVE], distclass=BinaryDistribution)
