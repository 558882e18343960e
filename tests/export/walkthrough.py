#!/usr/bin/python3
"""Runs the walkthrough of docs/export.md as a reader would: every ```sh
block, in order, as one bash script in an empty folder, with the built
dravin first on PATH.  Then the GeoPackage ogr2ogr wrote must hold each
town of the input shifted as `dravin convert` shifts it, within 1e-9
degrees.

    walkthrough.py DRAVIN DOC WORK_DIR
"""

import os
import re
import shutil
import subprocess
import sys

from osgeo import ogr

ogr.UseExceptions()

DRAVIN, DOC, WORK = sys.argv[1:4]
LIMIT = 1e-9

shutil.rmtree(WORK, ignore_errors=True)
os.makedirs(WORK)
blocks = re.findall(r"^```sh\n(.*?)^```", open(DOC).read(), flags=re.S | re.M)
if not blocks:
    sys.exit(f"{DOC}: no sh blocks")
script = "set -euo pipefail\n" + "\n".join(blocks)
env = dict(os.environ, PATH=os.path.dirname(os.path.abspath(DRAVIN)) + os.pathsep + os.environ["PATH"],
           PROJ_NETWORK="OFF")
p = subprocess.run(["bash", "-c", script], cwd=WORK, env=env, capture_output=True, text=True, timeout=300)
print(p.stdout, end="")
if p.returncode != 0:
    sys.exit(f"the walkthrough stopped with status {p.returncode}:\n{p.stderr}")


def layer_points(path):
    ds = ogr.Open(path)
    layer = ds.GetLayer(0)
    points = {}
    for feature in layer:
        g = feature.GetGeometryRef()
        points[feature.GetField("name")] = (g.GetX(), g.GetY())
    return points


towns = layer_points(os.path.join(WORK, "towns.gpkg"))
shifted = layer_points(os.path.join(WORK, "shifted.gpkg"))
names = sorted(towns)
text = "".join(f"{towns[n][0]!r} {towns[n][1]!r}\n" for n in names)
out = subprocess.run([DRAVIN, "convert", "-g", os.path.join(WORK, "ntf.grid"), "-d", "12"], input=text,
                     capture_output=True, text=True, check=True).stdout
expected = dict(zip(names, (tuple(map(float, line.split()[:2])) for line in out.splitlines())))
worst = max(max(abs(shifted[n][0] - expected[n][0]), abs(shifted[n][1] - expected[n][1])) for n in names)
print(f"{len(names)} towns; ogr2ogr against dravin convert: largest difference {worst:.2e} degrees")
if len(names) < 5 or set(shifted) != set(towns) or worst > LIMIT:
    sys.exit("FAIL")
