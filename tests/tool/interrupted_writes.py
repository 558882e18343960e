#!/usr/bin/env python3
"""`dravin make`, `dravin export` and `dravin convert -o` interrupted part-way: a file-size limit,
a full disk, SIGKILL and SIGTERM during the write and while the input is
still being read.  Each time the file already there must stay byte for byte
as it was, and no partial file or temporary may be left beside it (but for
SIGKILL where the system has no unnamed files: see below).

    interrupted_writes.py DRAVIN WRITE_FAULTS_SO DATA_DIR WORK_DIR
"""

import os
import shutil
import signal
import subprocess
import sys
import threading
import time

DRAVIN, SHIM, DATA_DIR, WORK_DIR = sys.argv[1:5]
DEMO_GRID = os.path.join(DATA_DIR, "demo.grid")
DEMO_TABLE = os.path.join(DATA_DIR, "demo_table.csv")
OLD = b"the previous file, which must survive\n" * 3

failures = []


def check(name, condition, detail=""):
    if not condition:
        failures.append(f"{name}: {detail}")


def fresh_dir(name):
    d = os.path.join(WORK_DIR, name)
    shutil.rmtree(d, ignore_errors=True)
    os.makedirs(d)
    return d


def commands(out):
    return {"make": [DRAVIN, "make", "-S", "4", DEMO_TABLE, out],
            "export": [DRAVIN, "export", "--ntv2", DEMO_GRID, out],
            # The demo table's points, some 12 kB converted.
            "convert": [DRAVIN, "convert", "-g", DEMO_GRID, "-s", "1", "-o", out, DEMO_TABLE]}


COMMANDS = ("make", "export", "convert")


def prepare(name, command):
    """A directory holding only the previous output file."""
    d = fresh_dir(f"{name}_{command}")
    out = os.path.join(d, "out.bin")
    with open(out, "wb") as f:
        f.write(OLD)
    return d, out


def content(path):
    try:
        with open(path, "rb") as f:
            return f.read()
    except OSError as e:
        return e


def left_intact(name, d, out, allowed_extra=()):
    check(f"{name}: previous file intact", content(out) == OLD, content(out)[:40])
    extra = sorted(set(os.listdir(d)) - {"out.bin"})
    check(f"{name}: nothing left beside it", all(any(e.startswith(p) for p in allowed_extra) for e in extra)
          and (allowed_extra or not extra), extra)
    return extra


def preload_env(**faults):
    env = dict(os.environ, LD_PRELOAD=SHIM, **faults)
    # A sanitizer build wants its runtime first; the shim only wraps calls.
    env["ASAN_OPTIONS"] = os.environ.get("ASAN_OPTIONS", "") + ":verify_asan_link_order=0"
    return env


# The tool as it is: the writes succeed, a replaced file keeps its mode.
for command in COMMANDS:
    d, out = prepare("normal", command)
    os.chmod(out, 0o640)
    p = subprocess.run(commands(out)[command], capture_output=True, timeout=60)
    data = content(out)
    check(f"{command} replaces the file", p.returncode == 0 and data != OLD and len(data) > 1000,
          p.stderr)
    check(f"{command} keeps the mode", os.stat(out).st_mode & 0o777 == 0o640, oct(os.stat(out).st_mode))
    check(f"{command} leaves no temporary", os.listdir(d) == ["out.bin"], os.listdir(d))
    # Through a symbolic link: the file it names is replaced, the link stays.
    link = os.path.join(d, "link.bin")
    os.symlink("out.bin", link)
    p = subprocess.run(commands(link)[command], capture_output=True, timeout=60)
    check(f"{command} through a link", p.returncode == 0 and os.path.islink(link)
          and sorted(os.listdir(d)) == ["link.bin", "out.bin"], (p.stderr, os.listdir(d)))

# A file-size limit of 1024 bytes (ulimit -f counts 512-byte blocks in sh):
# a write error, exit status 2, not a kill by SIGXFSZ.
for command in COMMANDS:
    d, out = prepare("ulimit", command)
    p = subprocess.run(["sh", "-c", 'ulimit -f 2 && exec "$@"', "sh"] + commands(out)[command],
                       capture_output=True, timeout=60)
    check(f"{command} under ulimit -f: status and reason",
          p.returncode == 2 and b"File too large" in p.stderr, (p.returncode, p.stderr))
    left_intact(f"{command} under ulimit -f", d, out)

# A write fails, or the process is killed, after half the file was written:
# with the unnamed temporary, and with the named one a file system without
# unnamed files gets.
for no_tmpfile in (False, True):
    kind = "named temporary" if no_tmpfile else "unnamed temporary"
    faults = {"DRAVIN_FAULT_NO_TMPFILE": "1"} if no_tmpfile else {}
    for command in COMMANDS:
        for fault, status in (("enospc", 2), ("term", -signal.SIGTERM), ("kill", -signal.SIGKILL)):
            name = f"{command}, {fault} mid-write, {kind}"
            d, out = prepare(f"{fault}_{'named' if no_tmpfile else 'unnamed'}", command)
            p = subprocess.run(commands(out)[command], capture_output=True, timeout=60,
                               env=preload_env(DRAVIN_FAULT=fault, **faults))
            check(f"{name}: status", p.returncode == status, (p.returncode, p.stderr))
            if fault == "enospc":
                check(f"{name}: reason", b"cannot write " + out.encode() + b": No space left on device"
                      in p.stderr, p.stderr)
            # Nothing can remove a named temporary after SIGKILL; it is
            # hidden (".out.bin.XXXXXX") and never mistaken for the output.
            allowed = (".out.bin.",) if no_tmpfile and fault == "kill" else ()
            extra = left_intact(name, d, out, allowed)
            if allowed:
                check(f"{name}: the named temporary is what is left", len(extra) == 1, extra)


# make killed while it still reads its table from a pipe that stalls.
def stalled_make(sig):
    d, out = prepare(f"fifo_{sig}", "make")
    fifo = os.path.join(WORK_DIR, f"table_{sig}.fifo")
    if os.path.exists(fifo):
        os.remove(fifo)
    os.mkfifo(fifo)
    p = subprocess.Popen([DRAVIN, "make", "-S", "4", fifo, out], stdout=subprocess.PIPE,
                         stderr=subprocess.PIPE)
    with open(fifo, "wb") as w:
        table = open(DEMO_TABLE, "rb").read()
        w.write(table[:len(table) // 2])
        w.flush()
        time.sleep(0.3)
        p.send_signal(sig)
        p.wait(timeout=30)
    os.remove(fifo)
    check(f"make stalled, signal {sig}: status", p.returncode == -sig, p.returncode)
    left_intact(f"make stalled, signal {sig}", d, out)


for sig in (signal.SIGKILL, signal.SIGTERM):
    stalled_make(sig)

# A full disk: a tmpfs of 12 KiB, where the previous file and a filler
# leave too little room for the new one.  Needs the right to mount.
mount_point = fresh_dir("small_fs")
if subprocess.run(["mount", "-t", "tmpfs", "-o", "size=12k", "tmpfs", mount_point],
                  capture_output=True).returncode != 0:
    print("full disk: skipped (cannot mount a tmpfs here)")
else:
    try:
        for command in COMMANDS:
            for f in os.listdir(mount_point):
                os.remove(os.path.join(mount_point, f))
            out = os.path.join(mount_point, "out.bin")
            with open(out, "wb") as f:
                f.write(OLD)
            with open(os.path.join(mount_point, "filler"), "wb") as f:
                f.write(b"\0" * 8192)  # the last free pages
            p = subprocess.run(commands(out)[command], capture_output=True, timeout=60)
            check(f"{command} on a full disk: status and reason",
                  p.returncode == 2 and b"No space left on device" in p.stderr, (p.returncode, p.stderr))
            check(f"{command} on a full disk: previous file intact", content(out) == OLD)
            check(f"{command} on a full disk: nothing left", sorted(os.listdir(mount_point))
                  == ["filler", "out.bin"], os.listdir(mount_point))
    finally:
        subprocess.run(["umount", mount_point])

for f in failures:
    print("FAILED", f)
print(f"interrupted writes: {len(failures)} failed")
sys.exit(1 if failures else 0)
