"""dravin.import_grid: the library's import in this process, with the
tool's defaults and options."""
import subprocess
from pathlib import Path

import numpy as np
import pytest

import dravin
from conftest import tool_path

BETA = Path("/usr/share/proj/BETA2007.gsb")  # Debian's proj-data


@pytest.fixture()
def importer():
    if not BETA.exists():
        pytest.skip("proj-data's BETA2007.gsb is not installed")
    return dravin.import_grid


def test_imported_national_grid_converts_as_pyproj(importer, tmp_path):
    pyproj = pytest.importorskip("pyproj")
    out = tmp_path / "beta.grid"
    report = importer(BETA, out)
    assert report.format == "NTv2" and report.exact_lattice and report.max_error_metres < 0.001
    assert report.grid_bytes == out.stat().st_size
    grid = dravin.Grid(out)
    rng = np.random.default_rng(6)
    x, y = rng.uniform(6, 15, 2000), rng.uniform(47.5, 55, 2000)
    mx, my = grid.to_mas(x, y)
    shift = pyproj.Transformer.from_pipeline(
        "+proj=pipeline +step +proj=unitconvert +xy_in=deg +xy_out=rad"
        f" +step +proj=hgridshift +grids={BETA}"
        " +step +proj=unitconvert +xy_in=rad +xy_out=deg")
    px, py = shift.transform(x, y)
    assert np.max(np.abs(mx - px)) < 1e-8 and np.max(np.abs(my - py)) < 1e-8


def test_import_failure_raises_and_writes_nothing(importer, tmp_path):
    bad = tmp_path / "bad.gsb"
    bad.write_bytes(b"not a grid at all" * 10)
    out = tmp_path / "bad.grid"
    with pytest.raises(dravin.GridImportError) as caught:
        importer(bad, out)
    assert caught.value.refused and "neither NTv2, GeoTIFF, NADCON, NTv1 nor CTable2" in caught.value.message
    assert not out.exists()


def test_a_source_that_cannot_be_read_is_no_refusal(tmp_path):
    out = tmp_path / "out.grid"
    with pytest.raises(dravin.GridImportError) as caught:
        dravin.import_grid(tmp_path / "missing.gsb", out)
    # An I/O failure, where a forged source is a refusal (above).
    assert not caught.value.refused and "missing.gsb" in caught.value.message
    assert not out.exists()


def test_import_from_bytes_gives_the_file_import_bytes(importer, tmp_path):
    out = tmp_path / "beta.grid"
    # The file's name finds the systems' codes in PROJ's database, which
    # the bytes alone don't have: given, they make the same grid.
    from_file = importer(BETA, out)
    report = importer(BETA.read_bytes(), gps_epsg=from_file.source_epsg, mas_epsg=from_file.target_epsg)
    assert report.grid == out.read_bytes()
    grid = dravin.Grid.from_bytes(report.grid)
    assert grid.subdivisions == report.subdivisions == 30


def test_import_beyond_the_threshold_is_refused(importer, tmp_path):
    out = tmp_path / "coarse.grid"
    with pytest.raises(dravin.GridImportError) as caught:
        importer(BETA, out, subdivisions=7)
    assert caught.value.status == 4 and "allowed" in caught.value.message
    assert not out.exists()
    report = importer(BETA, out, subdivisions=7, max_error_mm=1e6)
    assert not report.exact_lattice and out.exists()


def test_command_line_import_in_process(importer, tmp_path):
    import subprocess
    import sys
    out = tmp_path / "beta.grid"
    run = subprocess.run([sys.executable, "-m", "dravin", "import", str(BETA), str(out)],
                         capture_output=True, text=True)
    assert run.returncode == 0 and "S=30" in run.stdout and out.exists()
    bad = tmp_path / "bad.gsb"
    bad.write_bytes(b"NUM_OREC" + bytes(200))
    run = subprocess.run([sys.executable, "-m", "dravin", "import", str(bad), str(tmp_path / "bad.grid")],
                         capture_output=True, text=True)
    assert run.returncode == 1 and "NTv2" in run.stderr and not (tmp_path / "bad.grid").exists()


def test_defaults_are_the_tools(importer, tmp_path):
    """Left out, every option is the library's default, as in the tool: the
    same bytes (the margin's fill among them: the taper, not the edge)."""
    by_tool = tmp_path / "tool.grid"
    subprocess.run([str(tool_path()), "import", str(BETA), str(by_tool)], check=True, capture_output=True)
    by_python = tmp_path / "python.grid"
    report = importer(BETA, by_python)
    assert by_python.read_bytes() == by_tool.read_bytes()
    assert 0 < report.hold_cells < report.margin_cells


@pytest.mark.parametrize("options, error, text", [
    # Beyond a C int: refused, not wrapped round to a small margin.
    (dict(margin=2**32 + 3), ValueError, "margin_cells is out of range"),
    (dict(margin=-2), ValueError, "margin_cells must be"),
    (dict(subdivisions=2.5), TypeError, "integer"),
    (dict(fill="spline"), ValueError, "fill is"),
    (dict(max_error_mm=0), ValueError, "max_error_metres must be positive"),
])
def test_options_out_of_range_are_refused(options, error, text, tmp_path):
    out = tmp_path / "out.grid"
    with pytest.raises(error, match=text):
        dravin.import_grid(b"NUM_OREC" + bytes(200), out, **options)
    assert not out.exists()


def _nested_ntv2(path):
    """A parent (10..14 E, 50..53 N, 0.5 degrees) and a child (11..12.5 E,
    51..52 N, 0.125 degrees) a third of an arc-second off it at its edges:
    one lattice can't hold both, the import makes a grid set."""
    import struct

    def rec(name, value, kind):
        name = name.ljust(8).encode()
        if kind == "i":
            return name + struct.pack("<ii", value, 0)
        if kind == "d":
            return name + struct.pack("<d", value)
        return name + value.ljust(8).encode()

    out = b"".join([rec("NUM_OREC", 11, "i"), rec("NUM_SREC", 11, "i"), rec("NUM_FILE", 2, "i"),
                    rec("GS_TYPE", "SECONDS", "s"), rec("VERSION", "NTv2.0", "s"), rec("SYSTEM_F", "FROM", "s"),
                    rec("SYSTEM_T", "TO", "s")] + [rec(n, 6378137.0, "d") for n in ("MAJOR_F", "MINOR_F",
                                                                                    "MAJOR_T", "MINOR_T")])
    for name, parent, west, south, step, columns, rows, extra in (("PARENT", "NONE", 10, 50, 0.5, 9, 7, 0.0),
                                                                  ("CHILD", "PARENT", 11, 51, 0.125, 13, 9, 0.3)):
        s = step * 3600
        out += b"".join([rec("SUB_NAME", name, "s"), rec("PARENT", parent, "s"), rec("CREATED", "", "s"),
                         rec("UPDATED", "", "s"), rec("S_LAT", south * 3600.0, "d"),
                         rec("N_LAT", south * 3600.0 + (rows - 1) * s, "d"),
                         rec("E_LONG", -(west * 3600.0 + (columns - 1) * s), "d"), rec("W_LONG", -west * 3600.0, "d"),
                         rec("LAT_INC", s, "d"), rec("LONG_INC", s, "d"), rec("GS_COUNT", columns * rows, "i")])
        for r in range(rows):
            for k in range(columns):
                lon, lat = west + (columns - 1 - k) * step, south + r * step
                out += struct.pack("<ffff", 1.5 + 0.1 * lon + extra, -2.0 + 0.05 * lat - extra, 0.0, 0.0)
    path.write_bytes(out + b"END     " + bytes(8))


def test_nested_subgrids_import_as_a_grid_set_that_converts_as_pyproj(tmp_path):
    pyproj = pytest.importorskip("pyproj")
    source = tmp_path / "nested.gsb"
    _nested_ntv2(source)
    report = dravin.import_grid(source.read_bytes())
    assert report.set_members == 2 and report.grid_bytes == len(report.grid)
    grid = dravin.Grid.from_bytes(report.grid)
    rng = np.random.default_rng(8)
    x, y = rng.uniform(9.5, 14.5, 4000), rng.uniform(49.5, 53.5, 4000)
    shift = pyproj.Transformer.from_pipeline(
        "+proj=pipeline +step +proj=unitconvert +xy_in=deg +xy_out=rad"
        f" +step +proj=hgridshift +grids={source}"
        " +step +proj=unitconvert +xy_in=rad +xy_out=deg")
    px, py = shift.transform(x, y, errcheck=False)
    answered = np.isfinite(px) & (np.abs(px) < 1e10)
    mx, my = grid.to_mas(x, y, threads=2)
    assert answered.sum() > 2000 and (~answered).sum() > 500
    assert np.max(np.abs(mx[answered] - px[answered])) < 1e-8
    assert np.max(np.abs(my[answered] - py[answered])) < 1e-8
    # Where PROJ refuses, the point passes through, and is not contained.
    assert np.array_equal(mx[~answered], x[~answered]) and np.array_equal(my[~answered], y[~answered])
    assert np.array_equal(grid.contains(x, y), answered)


def test_a_grid_set_names_its_systems_and_converts_by_them(tmp_path):
    """A set knows the source's systems and the codes given at import, so
    that convert's from_ and to pick its directions as on a single grid."""
    source = tmp_path / "nested.gsb"
    _nested_ntv2(source)
    report = dravin.import_grid(source.read_bytes(), gps_epsg=4314, mas_epsg=4258)
    assert report.set_members == 2
    grid = dravin.Grid.from_bytes(report.grid)
    assert (grid.gps_system, grid.mas_system, grid.gps_epsg, grid.mas_epsg) == ("FROM", "TO", 4314, 4258)
    rng = np.random.default_rng(9)
    x, y = rng.uniform(10.5, 13.5, 3000), rng.uniform(50.5, 52.5, 3000)
    mas, gps = grid.to_mas(x, y), grid.to_gps(x, y)
    for want, kwargs in [(mas, dict(from_="from")), (mas, dict(to="EPSG:4258")), (mas, dict(from_=4314)),
                         (gps, dict(from_="TO")), (gps, dict(to="EPSG:4314"))]:
        got = grid.convert(x, y, **kwargs)
        assert np.array_equal(got[0], want[0]) and np.array_equal(got[1], want[1]), kwargs
    assert not np.array_equal(mas[0], gps[0])
    with pytest.raises(ValueError, match=r"neither of the grid's systems, FROM \(EPSG:4314\).*TO \(EPSG:4258\)"):
        grid.convert(11.0, 51.0, to="WGS84")
