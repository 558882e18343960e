"""What the importer's tool scripts share: running the tool, and checks
that are counted and reported rather than stopping at the first."""
import os
import subprocess


class Checks:
    def __init__(self):
        self.failures = 0

    def check(self, name, ok, detail=""):
        if not ok:
            self.failures += 1
            print(f"FAIL {name}: {detail}")

    def finish(self, what):
        print(f"{what}: {self.failures} failed")
        return 1 if self.failures else 0


def run(args, stdin=b""):
    p = subprocess.run(args, input=stdin, capture_output=True)
    return p.returncode, p.stdout.decode(), p.stderr.decode()


def cct(grid, points, inverse=False):
    """PROJ's hgridshift of each (lon, lat), forward or inverse; None where
    it refuses."""
    text = "".join(f"{x!r} {y!r} 0 0\n" for x, y in points).encode()
    args = ["cct", "-d", "12"] + (["-I"] if inverse else []) + ["+proj=hgridshift", f"+grids={grid}"]
    p = subprocess.run(args, input=text, capture_output=True, env=dict(os.environ, PROJ_NETWORK="OFF"))
    out = []
    lines = p.stdout.decode().splitlines()
    i = 0
    for _ in points:
        line = lines[i]
        i += 1
        if line.startswith("#"):
            i += 1  # the reason's line
            out.append(None)
        else:
            x, y = map(float, line.split()[:2])
            out.append((x, y))
    return out


def lon_diff(a, b):
    """|a - b| for longitudes, 360 degrees apart being the same place:
    PROJ brings its answers into -180..180, the tool keeps the input's side."""
    d = abs(a - b) % 360.0
    return min(d, 360.0 - d)
