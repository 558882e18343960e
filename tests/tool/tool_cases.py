#!/usr/bin/env python3
"""Runs the built `dravin` tool on small inputs and checks what it writes and
its exit status.  One table of cases per group; CTest runs each group.

    tool_cases.py DRAVIN DATA_DIR WORK_DIR GROUP

The expected numbers come from outside the tool: the demo grid's own table
of samples (data/demo_table.csv) and grid files written here byte by byte.
"""

import math
import os
import random
import re
import shlex
import struct
import subprocess
import sys

DRAVIN, DATA_DIR, WORK_DIR, GROUP = sys.argv[1:5]
DEMO_GRID = os.path.join(DATA_DIR, "demo.grid")
DEMO_TABLE = os.path.join(DATA_DIR, "demo_table.csv")
# A cross build's tool runs through its emulator (QEMU, Wine).
TOOL = shlex.split(os.environ.get("DRAVIN_TOOL_EMULATOR", "")) + [DRAVIN]
# Under an emulator (Wine, QEMU) the checks of this process's own resources
# (memory, file permissions, a shell pipeline) do not apply.
NATIVE = not os.environ.get("DRAVIN_TOOL_EMULATOR")

failures = []


def run(args, stdin=b"", cwd=None):
    """Runs dravin with args; returns (status, stdout bytes, stderr text)."""
    p = subprocess.run(TOOL + args, input=stdin, stdout=subprocess.PIPE,
                       stderr=subprocess.PIPE, timeout=120, cwd=cwd)
    return p.returncode, p.stdout, p.stderr.decode("utf-8", "replace")


def check(name, condition, detail=""):
    if not condition:
        failures.append(f"{name}: {detail}")


def work(name):
    return os.path.join(WORK_DIR, name)


def write(name, data):
    path = work(name)
    with open(path, "wb") as f:
        f.write(data if isinstance(data, bytes) else data.encode())
    return path


def demo_samples():
    """{(x, y): (shifted_x, shifted_y)} from the demo grid's table."""
    samples = {}
    with open(DEMO_TABLE) as f:
        next(f)
        for line in f:
            x, y, sx, sy = map(float, line.split(","))
            samples[(x, y)] = (sx, sy)
    return samples


def numbers(line):
    """The first two columns of an output line as floats, and the rest."""
    m = re.match(rb"(\S+) (\S+)(.*)$", line, re.S)
    return float(m.group(1)), float(m.group(2)), m.group(3)


def close(a, b, tol):
    return abs(a[0] - b[0]) <= tol and abs(a[1] - b[1]) <= tol


# ---- convert -----------------------------------------------------------------

def convert_cases():
    demo = demo_samples()
    g = ["convert", "-g", DEMO_GRID]
    # Samples inside the accepted range: getMas there gives the table's
    # shifted coordinates.
    a, b = (10.25, 50.5), (13.75, 52.75)
    ma, mb = demo[a], demo[b]

    # Comments, blank lines, extra columns and CR LF endings pass through.
    status, out, err = run(g, b"# a comment\n\n \t\n10.25 50.5 id7\tmore  cols\n"
                              b"  13.75\t52.75\r\n# last, no newline")
    lines = out.split(b"\n")
    check("passthrough status", status == 0 and err == "", (status, err))
    check("passthrough comments and blanks", lines[:3] == [b"# a comment", b"", b" \t"]
          and lines[5] == b"# last, no newline" and len(lines) == 6, lines)
    x, y, rest = numbers(lines[3])
    check("passthrough first point", close((x, y), ma, 1e-9) and rest == b" id7\tmore  cols",
          lines[3])
    m = re.fullmatch(rb"  (\S+)\t(\S+)\r", lines[4])
    check("passthrough upper corner of the range, its blanks and tab kept",
          m and close((float(m[1]), float(m[2])), mb, 1e-9), lines[4])

    # Bad lines in place, a message each with its line number, the run goes
    # on, exit status 1; the marker can be chosen.
    bad = b"10.25 50.5\n10.5\nabc 50.5\n10.5 5O.5 x\n13.75 52.75\n"
    for marker, args in (("*", []), ("BAD!", ["-e", "BAD!"])):
        status, out, err = run(g + args, bad)
        lines = out.split(b"\n")
        m = marker.encode()
        check(f"bad lines ({marker}) status", status == 1, status)
        check(f"bad lines ({marker}) in place",
              lines[1:4] == [m + b" 10.5", m + b" abc 50.5", m + b" 10.5 5O.5 x"]
              and len(lines) == 6 and lines[5] == b"", lines)
        check(f"bad lines ({marker}) good ones converted",
              close(numbers(lines[0])[:2], ma, 1e-9) and close(numbers(lines[4])[:2], mb, 1e-9),
              lines)
        check(f"bad lines ({marker}) messages",
              re.search(r"standard input:2: too few columns", err)
              and re.search(r"standard input:3: x is not a number", err)
              and re.search(r"standard input:4: y is not a number", err)
              and len(err.splitlines()) == 3, err)

    # Files by name, '-' for standard input; line numbers per file.
    f1 = write("points1.txt", "10.25 50.5\n")
    f2 = write("points2.txt", "nonsense\n")
    status, out, err = run(g + [f1, "-", f2], b"20 40\n")
    check("several files", status == 1 and out.count(b"\n") == 3
          and out.endswith(b"\n20 40\n* nonsense\n")
          and re.search(r"points2\.txt:1: too few columns", err), (status, out, err))

    # Outside the grid: unchanged by default, marked with --outside.  The
    # range ends at the last subdivision start: 13.75 is in, the next
    # double is out.
    edge = b"20.10 +040.200 keep\n13.75 50\n13.750000000000002 50\n10.25 49.99999999\n"
    status, out, err = run(g, edge)
    lines = out.split(b"\n")
    check("outside passes through", status == 0 and lines[0] == b"20.1 40.2 keep"
          and lines[2] == b"13.750000000000002 50" and lines[3] == b"10.25 49.99999999"
          and numbers(lines[1])[0] > 13.75, lines)
    status, out, err = run(g + ["--outside"], edge)
    lines = out.split(b"\n")
    check("--outside marks", status == 1 and lines[0] == b"* 20.10 +040.200 keep"
          and lines[2] == b"* 13.750000000000002 50" and lines[3] == b"* 10.25 49.99999999"
          and not lines[1].startswith(b"*"), lines)
    check("--outside messages", re.search(r":1: outside the grid", err)
          and re.search(r":3: outside the grid", err) and re.search(r":4: outside the grid", err)
          and ":2:" not in err, err)

    # Each direction tests the point it looks up: the input for getMas and
    # getGPS, the GPS point found for the exact inverse.  Beyond the upper x
    # end the Mas point is its own GPS point there.
    for args in ([], ["-I"], ["-I", "--exact"]):
        status, out, err = run(g + args + ["--outside"], b"20 40 keep\n13.7512 51\n")
        check(f"--outside {args}", status == 1 and out == b"* 20 40 keep\n* 13.7512 51\n", out)

    # Decimals: fixed with -d N, shortest round trip by default.
    for args, pattern in ((["-d", "3"], rb"\d+\.\d{3} \d+\.\d{3}"),
                          (["-d", "0"], rb"\d+ \d+"),
                          ([], rb"\d+\.\d+ \d+\.\d+")):
        status, out, err = run(g + args + ["10.25", "50.5"])
        line = out.rstrip(b"\n")
        check(f"decimals {args}", status == 0 and re.fullmatch(pattern, line)
              and close(numbers(line)[:2], ma, 0.5 * 10 ** -int(args[1]) if args else 1e-9), line)
    status, out, err = run(g + ["-d", "2", "20.1", "40"])
    check("decimals outside", out == b"20.10 40.00\n", out)

    # Mas to GPS.  getGPS (--one-lookup) takes the offset at the Mas point
    # itself, so it misses the sample by the change of the offset; the
    # exact inverse, -I's own, returns a point whose getMas is the input
    # within 1e-12 degrees.
    mas = f"{ma[0]!r} {ma[1]!r}\n".encode()
    status, out, err = run(g + ["-I", "--one-lookup"], mas)
    one = numbers(out.rstrip(b"\n"))[:2]
    check("inverse one lookup", status == 0 and close(one, a, 1e-5) and not close(one, a, 1e-9),
          out)
    status, out, err = run(g + ["-I", "--exact"], mas)
    gps = out.rstrip(b"\n")
    check("exact inverse status", status == 0 and close(numbers(gps)[:2], a, 1e-9), (status, out))
    status, out, err = run(g, gps + b"\n")
    check("exact inverse round trip", close(numbers(out.rstrip(b"\n"))[:2], ma, 1e-12), out)
    status, out, err = run(g + ["-I"], mas)
    check("-I alone is the exact inverse", status == 0 and out.rstrip(b"\n") == gps, (out, gps))
    for bad, why in ((["-I", "--exact", "--one-lookup"], "give one"), (["--one-lookup"], "goes with -I")):
        status, out, err = run(g + bad, mas)
        check(f"{bad} refused", status == 2 and why in err, (status, err))
    # Just inside the lower x edge in Mas terms: the GPS point would lie
    # west of the grid, where there is no offset, so no point inside maps
    # to it.  It passes through as a point outside, counted, or is marked
    # with --outside.
    status, out, err = run(g + ["-I", "--exact"], b"10.0000001 51 id\n")
    check("exact inverse whose preimage is outside", status == 0 and out == b"10.0000001 51 id\n"
          and "1 point outside the grid passed through unchanged" in err, (status, out, err))
    status, out, err = run(g + ["-I", "--exact", "--outside"], b"10.0000001 51 id\n")
    check("exact inverse whose preimage is outside, marked", status == 1 and out == b"* 10.0000001 51 id\n"
          and "standard input:1: outside the grid" in err, (status, out, err))
    # Beyond the upper edges in Mas terms, with the GPS point inside: the
    # iteration steps onto the grid instead of passing the point through.
    status, out, err = run(g + ["-I", "--exact", "-d", "12", "13.750206213526", "52.698956972905"])
    found = numbers(out.rstrip(b"\n"))[:2]
    check("exact inverse from beyond the edge", status == 0 and close(found, (13.749, 52.7), 1e-9) and err == "",
          (status, out, err))

    # Offsets of a fifth of a degree that turn over from sample to sample:
    # the iteration never settles, and each such line is failed with the
    # inverse's own reason.
    s, x0, x1, y0, y1 = 4, 0, 3, 0, 3
    samples = []
    for r in range((y1 - y0) * s + 2):
        for c in range((x1 - x0) * s if r <= (y1 - y0) * s else 1):
            x, y = x0 + c / s, y0 + r / s
            d = 0.2 if (c + r) % 2 else -0.2
            samples.append((x, y, x + d, y - d))
    src = write("wild.csv", "".join("%r,%r,%r,%r\n" % p for p in samples))
    status, out, err = run(["make", "-S", "4", src, work("wild.grid")])
    check("make wild grid", status == 0, (status, out, err))
    rng = random.Random(3)
    points = "".join("%r %r\n" % (rng.uniform(0.5, 2.5), rng.uniform(0.5, 2.5)) for _ in range(200)).encode()
    status, out, err = run(["convert", "-g", work("wild.grid"), "-I", "--exact"], points)
    failed = [line for line in out.splitlines() if line.startswith(b"* ")]
    check("exact inverse that does not converge: the reason", status == 1 and failed
          and re.search(r"standard input:\d+: exact inverse did not converge: the residual stays "
                        r"above 1e-9 degrees", err) is not None, (status, len(failed), err[:300]))

    # Big input: blocks of a megabyte join without losing or splitting a
    # line, and line numbers run on across them; the last line has no
    # newline.
    rng = random.Random(4)
    rows = [f"{10 + rng.random() * 3.7:.6f} {50 + rng.random() * 2.7:.6f} r{i}"
            for i in range(70000)]
    rows[65000] = "r65000"
    status, out, err = run(g + ["-d", "9"], "\n".join(rows).encode())
    lines = out.split(b"\n")
    check("big input", status == 1 and len(lines) == len(rows) and lines[65000] == b"* r65000"
          and all(line.endswith(b" r%d" % i) and line.count(b" ") == 2
                  for i, line in enumerate(lines) if i != 65000), (status, len(lines), err[:200]))
    check("big input line number", err == "dravin convert: standard input:65001: too few columns\n",
          err[:200])

    # Loading the grid fails with the file and the library's reason, and the
    # system's when the file can't be opened.
    short = write("short.grid", open(DEMO_GRID, "rb").read()[:5000])
    for grid, reason in ((work("missing.grid"), r": No such file or directory"),
                         (short, "file shorter than its records")):
        status, out, err = run(["convert", "-g", grid], b"10 50\n")
        check(f"grid refused: {reason}", status == 2 and out == b""
              and re.search(re.escape(grid) + r".*" + reason, err), (status, err))

    # Arguments it can't take.
    for args in (["convert"], g + ["-d", "18"], g + ["-d"], g + ["--exact"], g + ["--bogus"],
                 ["convert", "-g"]):
        status, out, err = run(args, b"10 50\n")
        check(f"usage {args[3:]}", status == 2 and out == b"" and err != "", (status, out, err))
    # Each usage error is one line naming the command once, and what went wrong.
    for args, message in ((["convert"], "no grid given"),
                          (g + ["--bogus"], "unknown option --bogus"),
                          (g + ["-x"], "unknown option -x"),
                          (g + ["--outside=yes"], "--outside takes no value"),
                          (["convert", "--grid"], "--grid needs a value"),
                          (g + ["-Ie"], "-e needs a value"),
                          (g + ["-d", "x"], "-d needs a number of decimals")):
        status, out, err = run(args, b"10 50\n")
        check(f"usage message {args[3:]}", status == 2 and err.startswith("dravin convert: " + message)
              and err.count("convert:") == 1 and err.count("\n") == 1, err)

    # The forms of an option and its value: separate, attached, after '=',
    # flags grouped with a value option last; '--' ends the options.
    status, reference, err = run(g + ["-I", "-d", "3", "10.25", "50.5"])
    check("option forms reference", status == 0 and re.fullmatch(rb"\d+\.\d{3} \d+\.\d{3}\n", reference),
          reference)
    for args in (["-g", DEMO_GRID, "-I", "-d3"], ["-g" + DEMO_GRID, "--inverse", "--decimals=3"],
                 ["--grid=" + DEMO_GRID, "-Id3"], ["-Id", "3", "--grid", DEMO_GRID]):
        status, out, err = run(["convert"] + args + ["10.25", "50.5"])
        check(f"option forms {args}", status == 0 and out == reference, (status, out, err))
    write("-points.txt", "10.25 50.5\n")
    status, out, err = run(["convert", "-I", "-d", "3", "-g", DEMO_GRID, "--", "-points.txt"],
                           cwd=WORK_DIR)
    check("-- ends the options", status == 0 and out == reference, (status, out, err))

    # A write error (a full disk) is reported, exit status 2.
    if os.path.exists("/dev/full"):
        with open("/dev/full", "wb") as full:
            p = subprocess.run(TOOL + g, input=b"10.25 50.5\n", stdout=full,
                               stderr=subprocess.PIPE, timeout=60)
        check("write error", p.returncode == 2 and b"cannot write standard output" in p.stderr,
              (p.returncode, p.stderr))


# ---- points outside the grid, formats, messages -------------------------------

def outside_cases():
    """Points outside the grid pass through, and one closing line counts them."""
    g = ["convert", "-g", DEMO_GRID]
    inside, outside = b"10.5 50.5 a\n", b"51.2 11.3 b\n"
    note = re.compile(r"dravin convert: (\d+) points? outside the grid passed through unchanged, "
                      r"the first at (.+?)(; no point was inside, and the first would be with x and y swapped: "
                      r"is the latitude first\? \(--latlon reads it so\))?\n$")
    f = write("mixed.txt", b"# head\n" + inside + outside + inside + outside)
    cases = [
        # args, stdin, count, place, swapped hint
        (["51.2", "11.3"], b"", 1, "command line:1", True),
        ([f], b"", 2, f + ":3", False),
        ([], b"\n" + outside + outside, 2, "standard input:2", True),
        (["-I"], outside, 1, "standard input:1", True),
        (["-I", "--exact"], b"10.5 50.5\n20 40\n", 1, "standard input:2", False),
    ]
    for args, stdin, count, place, swapped in cases:
        status, out, err = run(g + args, stdin)
        m = note.match(err)
        check(f"outside note {args}", status == 0 and m and int(m[1]) == count and m[2] == place
              and bool(m[3]) == swapped, (status, err))
    # Passed through unchanged in value.
    status, out, err = run(g + ["51.2", "11.3"])
    check("outside unchanged", out == b"51.2 11.3\n", out)
    # -q silences the note; --outside marks them instead, exit status 1.
    status, out, err = run(g + ["-q", f])
    check("outside -q", status == 0 and err == "", (status, err))
    status, out, err = run(g + ["--outside", f])
    check("outside --outside", status == 1 and "passed through" not in err
          and err.count("outside the grid") == 2, (status, err))


def format_cases():
    demo = demo_samples()
    g = ["convert", "-g", DEMO_GRID]
    a, b = (10.25, 50.5), (13.75, 52.75)
    ma, mb = demo[a], demo[b]

    # CSV as spreadsheets write it: ';' with decimal commas, quoted numbers;
    # each line comes back in its own form, only the numbers converted.
    status, out, err = run(g + ["10.6", "50.6"])
    cx, cy = out.split()
    cx, cy = cx.decode(), cy.decode()
    dx, dy = cx.replace(".", ","), cy.replace(".", ",")
    spreadsheet = [
        (["-c", "2,3"], "id;lon;lat\n1;10,6;50,6\n", f"id;lon;lat\n1;{dx};{dy}\n"),
        (["-c", "2,3"], '1;"10,6";"50,6";x\r\n', f'1;"{dx}";"{dy}";x\r\n'),
        ([], "10.6;50.6;x\n", f"{cx};{cy};x\n"),
        ([], '"10.6","50.6","a, b"\n', f'"{cx}","{cy}","a, b"\n'),
        (["-c", "2,3"], '"a; b";10,6;50,6\n', f'"a; b";{dx};{dy}\n'),
    ]
    for args, text, want in spreadsheet:
        status, out, err = run(g + ["--csv"] + args, text.encode())
        check(f"spreadsheet csv {text!r}", status == 0 and out == want.encode(), (status, out, want, err))
    status, out, err = run(g + ["--csv"], b'"10.6,50.6\n')
    check("an unclosed quote is a failed line", status == 1 and out.startswith(b"* "), (status, out, err))

    def points(out, sep):
        """Each output line's first two columns split at sep, and the rest."""
        got = []
        for line in out.splitlines():
            x, y, *rest = line.split(sep, 2)
            got.append(((float(x), float(y)), rest[0] if rest else b""))
        return got

    # Lone CR line ends: every point converted, the CRs kept.
    status, out, err = run(g, b"10.25 50.5\r13.75 52.75 id\r")
    parts = out.split(b"\r")
    check("CR line ends", status == 0 and len(parts) == 3 and parts[2] == b""
          and close(numbers(parts[0])[:2], ma, 1e-9) and close(numbers(parts[1])[:2], mb, 1e-9)
          and parts[1].endswith(b" id"), out)

    # A byte order mark: kept at the start, the first line converted.
    status, out, err = run(g, b"\xef\xbb\xbf10.25 50.5\n")
    check("byte order mark", status == 0 and out.startswith(b"\xef\xbb\xbf")
          and close(numbers(out[3:].rstrip(b"\n"))[:2], ma, 1e-9), (status, out, err))

    # Commas: found per file from its first line with a point, written back
    # with commas; blanks around a column are allowed.
    comma = write("comma.csv", b"# from a spreadsheet\n10.25,50.5,name,more\n 13.75 , 52.75\n")
    blank = write("blank.txt", b"10.25 50.5 x,y\n")
    status, out, err = run(g + [comma, blank])
    lines = out.split(b"\n")
    check("commas detected", status == 0 and lines[0] == b"# from a spreadsheet"
          and points(lines[1], b",")[0][1] == b"name,more" and close(points(lines[1], b",")[0][0], ma, 1e-9)
          and close(points(lines[2], b",")[0][0], mb, 1e-9)
          and close(numbers(lines[3])[:2], ma, 1e-9) and lines[3].endswith(b" x,y"), (status, out, err))
    # Chosen: --csv reads commas, --whitespace blanks (a comma then hints).
    status, out, err = run(g + ["--csv"], b"10.25,50.5\n")
    check("--csv", status == 0 and close(points(out, b",")[0][0], ma, 1e-9), out)
    status, out, err = run(g + ["--whitespace"], b"10.25,50.5\n")
    check("--whitespace", status == 1 and out == b"* 10.25,50.5\n" and "try --csv" in err, (out, err))
    # A header: -s N passes the first N lines of each file through; without
    # it the header is a failed line that says so.
    text = b"lon,lat,name\n10.25,50.5,a\n"
    status, out, err = run(g + ["-s", "1"], text)
    check("-s 1 keeps the header", status == 0 and out.startswith(b"lon,lat,name\n")
          and close(points(out.split(b"\n")[1], b",")[0][0], ma, 1e-9), (status, out, err))
    # Without -s a file's first line with no number where x and y go is a
    # header, passed through; one with digits there is a failed line.
    for stdin in (text, b"# names\n" + text, b"\n lon , lat\n10.25,50.5,a\n"):
        status, out, err = run(g, stdin)
        lines = out.split(b"\n")
        check(f"a header without -s {stdin[:12]}", status == 0 and err == ""
              and out.startswith(stdin[:stdin.index(b"10.25")])
              and close(points(lines[-2], b",")[0][0], ma, 1e-9), (status, out, err))
    for stdin in (b"lon,lat\nx,y\n10.25,50.5\n", b"10.25N,50.5E\n10.25,50.5\n"):
        status, out, err = run(g, stdin)
        check(f"not a header {stdin[:12]}", status == 1 and "standard input:" in err
              and out.count(b"* ") == 1, (status, out, err))
    status, out, err = run(g + ["-s", "2"], b"10.25 50.5\n10.25 50.5\n10.25 50.5\n")
    check("-s passes points through too", out.startswith(b"10.25 50.5\n10.25 50.5\n")
          and close(numbers(out.split(b"\n")[2])[:2], ma, 1e-9), out)

    # Clear messages: out of range is not "not a number"; a single point
    # takes exactly two numbers.
    status, out, err = run(g, b"1e400 50\n10 -1e999\n")
    check("out of range", status == 1 and "standard input:1: x is out of range" in err
          and "standard input:2: y is out of range" in err, err)
    status, out, err = run(g + ["1e400", "50"])
    check("out of range point", status == 1 and out == b"* 1e400 50\n" and "x is out of range" in err, err)
    for args, message in ((["11.3", "51.2", "7"], "too many operands"), (["11.3"], "a point needs two numbers")):
        status, out, err = run(g + args)
        check(f"point operands {args}", status == 2 and out == b"" and message in err
              and "cannot open" not in err and err.count("\n") == 1, (status, err))

    # -o FILE: written beside it and put in place once whole; '-' is
    # standard output.  A run that can't read its input leaves the file
    # there as it was.
    target = write("converted.txt", "previous\n")
    status, out, err = run(g + ["-d", "9", "-o", target, "10.25", "50.5"])
    check("-o FILE", status == 0 and out == b"" and close(numbers(open(target, "rb").read().rstrip())[:2], ma, 1e-9),
          (status, out, err))
    status, out, err = run(g + ["-o", "-", "10.25", "50.5"])
    check("-o -", status == 0 and close(numbers(out.rstrip())[:2], ma, 1e-9), out)
    write("converted.txt", "previous\n")
    status, out, err = run(g + ["-o", target, "-", work("no_such_input.txt")], b"10.25 50.5\n")
    check("-o kept on a failed run", status == 2 and open(target, "rb").read() == b"previous\n"
          and "No such file or directory" in err, (status, err))

    # A grid that can't be read names the system's reason.
    locked = write("locked.grid", open(DEMO_GRID, "rb").read())
    os.chmod(locked, 0)
    as_nobody = None
    if os.geteuid() == 0:  # root reads any file: run as nobody
        as_nobody = lambda: (os.setgid(65534), os.setuid(65534))
    if NATIVE:
        p = subprocess.run(TOOL + ["convert", "-g", locked, "10", "50"], capture_output=True,
                           preexec_fn=as_nobody, timeout=60)
        check("grid permission denied", p.returncode == 2
              and b"cannot open " + locked.encode() + b": Permission denied" in p.stderr, (p.returncode, p.stderr))
    os.chmod(locked, 0o644)


# ---- streaming -------------------------------------------------------------------

def stream_cases():
    # A slow producer, a line every 100 ms: each line comes out within
    # 200 ms of going in.  The first line, which waits for the tool to
    # start and load its grid, is not timed.
    import threading
    import time
    p = subprocess.Popen(TOOL + ["convert", "-g", DEMO_GRID], stdin=subprocess.PIPE,
                         stdout=subprocess.PIPE, bufsize=0)
    arrived = []
    reader = threading.Thread(target=lambda: [arrived.append(time.monotonic())
                                              for _ in iter(p.stdout.readline, b"")])
    reader.start()
    sent = []
    p.stdin.write(b"10.05 50.5\n")
    for _ in range(300):
        if arrived:
            break
        time.sleep(0.05)
    for i in range(10):
        sent.append(time.monotonic())
        p.stdin.write(b"10.%d 50.5\n" % i)
        time.sleep(0.1)
    p.stdin.close()
    reader.join(timeout=30)
    p.wait(timeout=30)
    delays = [round(1000 * (t - s)) for s, t in zip(sent, arrived[1:])]
    check("slow producer", len(arrived) == 11 and max(delays) < 200, delays)

    # A CR that ends one read and the LF that starts the next make one CR LF
    # line end, not two.
    p = subprocess.Popen(TOOL + ["convert", "-g", DEMO_GRID, "-d", "3"], stdin=subprocess.PIPE,
                         stdout=subprocess.PIPE, bufsize=0)
    p.stdin.write(b"10.5 50.5\r")
    time.sleep(0.3)
    p.stdin.write(b"\n10.5 50.5 b\r\n")
    out, _ = p.communicate(timeout=30)
    check("CR LF across reads", out.count(b"\r\n") == 2 and out.count(b"\r") == 2
          and out.split(b"\r\n")[1].endswith(b" b"), out)

    # A line longer than 1 MiB is a failed line, skipped; the lines around
    # it convert and keep their numbers.
    long_line = b"10.5 50.5 " + b"x" * (1 << 20) + b"\n"
    status, out, err = run(["convert", "-g", DEMO_GRID, "-d", "3"], b"10.5 50.5\n" + long_line + b"bad\n10.5 50.5\n")
    lines = out.split(b"\n")
    check("long line", status == 1 and len(lines) == 5 and lines[1] == b"*" and lines[2] == b"* bad"
          and lines[0] == lines[3] and b"." in lines[0], (status, lines[:4]))
    check("long line messages", "standard input:2: line longer than 1 MiB, skipped" in err
          and "standard input:3: too few columns" in err, err)
    # A line just under the cap converts.
    status, out, err = run(["convert", "-g", DEMO_GRID, "-d", "3"], b"10.5 50.5 " + b"y" * ((1 << 20) - 20) + b"\n")
    check("line under the cap", status == 0 and numbers(out)[0] != 10.5
          and out.endswith(b" " + b"y" * ((1 << 20) - 20) + b"\n"), (status, err))

    # An endless line keeps memory flat: the tool on /dev/zero for two
    # seconds stays well under 64 MB.
    if NATIVE and os.path.exists("/dev/zero") and hasattr(os, "wait4"):
        import time
        p = subprocess.Popen([DRAVIN, "convert", "-g", DEMO_GRID, "/dev/zero"], stdout=subprocess.DEVNULL,
                             stderr=subprocess.DEVNULL)
        time.sleep(2)
        p.kill()
        _, _, usage = os.wait4(p.pid, 0)
        p.returncode = -9
        check("endless line, memory", usage.ru_maxrss < 64 * 1024, usage.ru_maxrss)


# ---- info --------------------------------------------------------------------

def header(s, count, x0, x1, y0, y1, fill=b"\0"):
    return struct.pack(">iqiiii", s, count, x0, x1, y0, y1) + fill * 100


def edit_header(grid, **fields):
    s, count, x0, x1, y0, y1 = struct.unpack(">iqiiii", grid[:28])
    v = dict(s=s, count=count, x0=x0, x1=x1, y0=y0, y1=y1)
    v.update(fields)
    return header(v["s"], v["count"], v["x0"], v["x1"], v["y0"], v["y1"]) + grid[128:]


def edit_record_x(grid, index, x):
    at = 128 + 24 * index
    return grid[:at] + struct.pack(">f", x) + grid[at + 4:]


def edit_record_shift_x(grid, index, shifted_x):
    at = 128 + 24 * index + 8
    return grid[:at] + struct.pack(">d", shifted_x) + grid[at + 8:]


def scaled_float32(x):
    """A float32 in degrees as the loader holds it: x * 1e6 rounded to float32."""
    f = struct.unpack(">f", struct.pack(">f", x))[0]
    return struct.unpack(">f", struct.pack(">f", f * 1e6))[0]


def info_cases():
    demo = open(DEMO_GRID, "rb").read()

    status, out, err = run(["info", DEMO_GRID])
    text = out.decode()
    check("info good status", status == 0 and text.endswith("\nok\n") and err == "", (status, err))
    for expected in ("subdivisions per degree (S): 4", "record count: 209",
                     "x bounds: 10 .. 14 degrees", "y bounds: 50 .. 53 degrees", "rowStride: 16",
                     "rows: 12, columns: 16",
                     "records needed: 192 without the extra row, 209 with it",
                     "file size: 5144 bytes", "size the records need: 5144 bytes\n",
                     "subdivision starts (grid units): 0 250000 500000 750000\n",
                     "accepted x range: 10 .. 13.75 degrees",
                     "accepted y range: 50 .. 52.75 degrees",
                     "largest departure 0 grid units\n"):
        check(f"info good shows {expected!r}", expected in text, text)
    # Offsets: from the table, in degrees and metres (x at 51.5 degrees).
    offsets = [(sx - x, sy - y) for (x, y), (sx, sy) in demo_samples().items()]
    lo, hi = min(o[0] for o in offsets), max(o[0] for o in offsets)
    m = re.search(r"x offsets: (\S+) \.\. (\S+) degrees \((\S+) \.\. (\S+) m\)", text)
    metres = 6371000 * math.pi / 180 * math.cos(math.radians(51.5))
    check("info x offsets", m and abs(float(m[1]) - lo) < 1e-15 and abs(float(m[2]) - hi) < 1e-15
          and abs(float(m[3]) - lo * metres) < 1e-3 and abs(float(m[4]) - hi * metres) < 1e-3, text)

    # Filler in the header and bytes after the records change nothing.
    path = write("filled.grid", header(4, 209, 10, 14, 50, 53, b"\xa5") + demo[128:] + b"junk")
    status, out, err = run(["info", path])
    check("info filler and trailing bytes", status == 0 and b"100 not zero" in out
          and b"(4 bytes after the last record, not read)" in out and out.endswith(b"\nok\n"), out)

    # A record off the lattice: the departure in grid units as the loader
    # holds the position.
    moved = 11.001
    path = write("off_lattice.grid", edit_record_x(demo, 20, moved))
    status, out, err = run(["info", path])
    expected = scaled_float32(moved) - 11e6
    m = re.search(rb"largest departure (\S+) grid units \(record 20, x\)", out)
    check("info off the lattice", status == 3 and m and float(m[1]) == expected, out)

    # S = 1 on one degree: the range ends at 2^-53 above zero, found at once.
    records = b"".join(struct.pack(">ffdd", x, y, x + 1e-5, y + 1e-5) for x, y in ((0, 0), (0, 1), (1, 1)))
    status, out, err = run(["info", write("one_degree.grid", header(1, 3, 0, 1, 0, 1) + records)])
    check("info one degree S=1", status == 0 and b"accepted x range: 0 .. 1.1102230246251565e-16 degrees" in out
          and b"accepted y range: 0 .. 1.1102230246251565e-16 degrees" in out, (status, out, err))

    # Grids that load but look damaged: a warning line each, the closing
    # line and exit status 3.  A flipped bit in xMin moves every sample off
    # the lattice; so does a sample moved by 0.3 degrees; an offset of 2
    # degrees is beyond the default bound, which --max-shift raises.
    suspicious = [
        ("xmin_bit.grid", edit_header(demo, x0=10 ^ 1), [], ["144 samples off the 1/4-degree lattice",
                                                          "the first is record 0"]),
        ("moved.grid", edit_record_x(demo, 20, 11.3), [], ["1 sample off the 1/4-degree lattice",
                                                        "the first is record 20"]),
        ("two_degrees.grid", edit_record_shift_x(demo, 20, 13.0), [], ["x offsets reach 2 degrees"]),
        ("two_degrees.grid", edit_record_shift_x(demo, 20, 13.0), ["--max-shift", "3"], None),
    ]
    for name, data, args, warnings in suspicious:
        status, out, err = run(["info"] + args + [write(name, data)])
        lines = out.decode().splitlines()
        got = [line for line in lines if line.startswith("warning: ")]
        if warnings is None:
            check(f"info {name} {args}", status == 0 and lines[-1] == "ok" and got == [], (status, lines[-3:]))
            continue
        check(f"info warns of {name}", status == 3 and lines[-1] == "loads, with warnings"
              and len(got) == 1 and all(w in got[0] for w in warnings),
              (status, lines[-3:], err))
        # They load all the same.
        status, out, err = run(["convert", "-g", work(name), "10.5", "50.5"])
        check(f"convert loads {name}", status == 0, (status, err))

    # An offset whose weighted sum overflows is refused by the library.
    path = write("huge_offset.grid", edit_record_shift_x(demo, 20, 1e300))
    status, out, err = run(["info", path])
    check("info refuses a huge offset", status == 1
          and out.endswith(b"refused: record 20: offset too large to interpolate\n"), (status, out[-200:]))
    status, out, err = run(["convert", "-g", path, "10.5", "50.5"])
    check("convert refuses a huge offset", status == 2 and "offset too large to interpolate" in err, err)

    # A file that can't be opened is trouble (2), with the system's reason;
    # nothing on standard output.
    status, out, err = run(["info", work("missing.grid")])
    check("info on a missing file", status == 2 and out == b""
          and err == f"dravin info: cannot open {work('missing.grid')}: No such file or directory\n", (status, out, err))

    # Each kind of file the library refuses: exit status 1 and every reason.
    os.makedirs(work("a_directory"), exist_ok=True)
    nan = edit_record_x(demo, 5, float("nan"))
    refused = [
        ("header_cut.grid", demo[:100], ["file ends inside the header"]),
        ("s_zero.grid", edit_header(demo, s=0), ["subdivisions per degree not positive"]),
        ("s_zero_x_empty.grid", edit_header(demo, s=0, x1=10),
         ["subdivisions per degree not positive", "x bounds empty (xMax <= xMin)"]),
        ("count_below_s.grid", edit_header(demo, count=3),
         ["record count negative or below the subdivisions per degree",
          "record count below the samples the bounds declare"]),
        ("y_empty.grid", edit_header(demo, y1=49), ["y bounds empty (yMax <= yMin)"]),
        ("huge.grid", edit_header(demo, x0=-2000000000, x1=2000000000),
         ["grid too large for 32-bit sample indices"]),
        ("count_below_bounds.grid", edit_header(demo, count=191),
         ["record count below the samples the bounds declare"]),
        ("cut.grid", demo[:5000], ["file shorter than its records"]),
        ("nan.grid", nan, ["record 5 is not finite in grid units"]),
        ("starts_flat.grid", edit_record_x(demo, 1, 10.0),
         ["record 1: subdivision starts do not increase"]),
        ("start_far.grid", edit_record_x(demo, 0, 3000.0),
         ["record 0: x outside the range of subdivision starts"]),
    ]
    for name, data, reasons in refused:
        path = write(name, data) if data is not None else name
        status, out, err = run(["info", path])
        got = [line[len("refused: "):] for line in out.decode().splitlines()
               if line.startswith("refused: ")]
        check(f"info refuses {os.path.basename(name)}", status == 1 and got == reasons
              and not out.endswith(b"ok\n"), (status, got, err))
        # The tool's reasons are the library's, and a grid that does not
        # load is told in the same words by every command that loads one:
        # the first reason, with its record.
        for args in (["convert", "-g", path, "10", "50"], ["export", "--ntv2", path, work("refused.gsb")]):
            status, out, err = run(args)
            check(f"{args[0]} refuses {os.path.basename(name)}", status == 2 and out == b""
                  and err == f"dravin {args[0]}: cannot load grid {path}: {reasons[0]}\n", (status, err))

    # One rule for a file that can't be read, in every command: a
    # directory or a missing file, exit status 2 and the system's reason.
    os.makedirs(work("a_directory"), exist_ok=True)
    table = write("table.csv", open(DEMO_TABLE).read())
    for bad, reason in ((work("a_directory"), "cannot read {}: Is a directory"),
                        (work("missing.grid"), "cannot open {}: No such file or directory")):
        for args in (["convert", "-g", bad, "10", "50"], ["convert", "-g", DEMO_GRID, bad], ["info", bad],
                     ["make", "-S", "4", bad, work("made.grid")], ["import", bad, work("imported.grid")],
                     ["export", "--ntv2", bad, work("exported.gsb")]):
            status, out, err = run(args)
            check(f"unreadable {os.path.basename(bad)}: {args[0]}", status == 2 and out == b""
                  and err == f"dravin {args[0]}: {reason.format(bad)}\n", (args, status, err))

    # A source the importer reads, given where a grid goes, is named as one
    # (its mark as far into the file as NTv1's, at byte 96).
    for name, head, kind in (("source.gsb", b"NUM_OREC" + b"\0" * 200, "NTv2"),
                             ("source.tif", b"II*\0" + b"\0" * 200, "GeoTIFF"),
                             ("big.tif", b"MM\0+" + b"\0" * 200, "GeoTIFF"),
                             ("source.las", b" " * 56 + b"NADGRD" + b"\0" * 200, "NADCON"),
                             ("source.dat", b"HEADER".ljust(96) + b"W GRID" + b"\0" * 200, "NTv1"),
                             ("source.ct2", b"CTABLE V2.0" + b"\0" * 200, "CTable2")):
        path = write(name, head)
        for args in (["convert", "-g", path, "10", "50"], ["info", path], ["export", "--ntv2", path, work("x.gsb")]):
            status, out, err = run(args)
            check(f"{name} given to {args[0]}", status == 2 and out == b""
                  and err == f"dravin {args[0]}: {path} is a source grid in {kind} format: make a grid of it with "
                  "dravin import\n",
                  (status, out, err))

    for args in (["info"], ["info", DEMO_GRID, DEMO_GRID], ["info", "-x", DEMO_GRID]):
        status, out, err = run(args)
        check(f"info usage {args[1:]}", status == 2 and err != "", (status, err))


# ---- make --------------------------------------------------------------------

def make_cases():
    demo = open(DEMO_GRID, "rb").read()
    table = open(DEMO_TABLE).read().splitlines()
    head, rows = table[0], table[1:]

    # Any order, a header line, blank and comment lines: the demo grid's
    # bytes again.
    shuffled = rows[:]
    random.Random(1).shuffle(shuffled)
    src = write("shuffled.csv", "\n".join([head, "# comment", ""] + shuffled) + "\n")
    status, out, err = run(["make", "-S", "4", src, work("shuffled.grid")])
    made = open(work("shuffled.grid"), "rb").read() if status == 0 else b""
    check("make shuffled demo table", status == 0 and made == demo, (status, err))

    # A small grid left of and below zero degrees with S = 2 and the extra
    # row, written here as a table: it loads, and converting its samples
    # gives back the table's shifted coordinates.
    s, x0, x1, y0, y1 = 2, -2, 1, -1, 1
    samples = []
    for r in range((y1 - y0) * s + 2):
        for c in range((x1 - x0) * s if r <= (y1 - y0) * s else 1):
            x, y = x0 + c / s, y0 + r / s
            samples.append((x, y, x + 1e-4 * (1 + x * x) - 2e-5 * y, y - 3e-4 + 1e-5 * x * y))
    random.Random(2).shuffle(samples)
    src = write("small.csv", "".join("%r,%r,%r,%r\n" % p for p in samples))
    status, out, err = run(["make", "-S", "2", src, work("small.grid")])
    check("make small table", status == 0 and b"with the extra row" in out, (status, out, err))
    status, out, err = run(["info", work("small.grid")])
    check("made grid passes info", status == 0 and b"record count: 31\n" in out
          and b"x bounds: -2 .. 1" in out and b"y bounds: -1 .. 1" in out, out)
    inside = [p for p in samples if p[0] <= x1 - 1 / s and p[1] <= y1 - 1 / s]
    status, out, err = run(["convert", "-g", work("small.grid")],
                           "".join("%r %r\n" % p[:2] for p in inside).encode())
    got = [numbers(line)[:2] for line in out.splitlines()]
    check("made grid reproduces its samples", status == 0 and len(got) == len(inside)
          and all(close(g, p[2:], 1e-12) for g, p in zip(got, inside)), (status, err))

    # Tables that make no grid: exit status 1, the first fault named, no
    # file written.
    bad = [
        ("missing.csv", [head] + rows[:17] + rows[18:],
         r"missing\.csv: missing sample x=10\.25 y=50\.25 "),
        ("duplicate.csv", [head] + rows + [rows[28]],
         r"duplicate\.csv:211: duplicate sample x=13 y=50\.25 \(first on line 30\)"),
        ("off_lattice.csv", [head] + rows[:5] + ["10.1,50,10.1,50"] + rows[5:],
         r"off_lattice\.csv:7: sample not on the 1/4-degree lattice"),
        ("short_line.csv", [head, rows[0], "10.25,50,10.3"] + rows[2:],
         r"short_line\.csv:3: expected four numbers"),
        ("text_line.csv", [head] + rows[:9] + ["10.25,50,x,50"] + rows[9:],
         r"text_line\.csv:11: expected four numbers"),
    ]
    for name, lines, message in bad:
        src = write(name, "\n".join(lines) + "\n")
        out_path = work(name + ".grid")
        if os.path.exists(out_path):
            os.remove(out_path)
        status, out, err = run(["make", "-S", "4", src, out_path])
        check(f"make refuses {name}", status == 1 and re.search(message, err)
              and not os.path.exists(out_path), (status, err))

    # Shifts beyond --max-shift (default 1 degree) and positions off the
    # lattice by more than float32 rounding (here 0.4 grid units at x = 0,
    # S = 2) make no grid.
    at_zero = next(i for i, p in enumerate(samples) if p[0] == 0.0)
    moved = samples[:]
    moved[at_zero] = (4e-7,) + samples[at_zero][1:]
    sample = rows[20].split(",")
    shifted = lambda dx: ",".join(sample[:2] + [repr(float(sample[0]) + dx), sample[3]])
    absurd = [
        ("huge_shift.csv", [head] + rows[:20] + [shifted(1e300)] + rows[21:], [], "4",
         r"huge_shift\.csv:22: shift of 1e\+300 degrees beyond --max-shift 1"),
        ("two_degrees.csv", [head] + rows[:20] + [shifted(2)] + rows[21:], [], "4",
         r"two_degrees\.csv:22: shift of 2 degrees beyond --max-shift 1"),
        ("two_degrees.csv", [head] + rows[:20] + [shifted(2)] + rows[21:], ["--max-shift", "2.5"], "4", None),
        ("near_zero.csv", ["%r,%r,%r,%r" % p for p in moved], [], "2",
         r"near_zero\.csv:%d: sample not on the 1/2-degree lattice" % (at_zero + 1)),
    ]
    for name, lines, args, s_arg, message in absurd:
        src = write(name, "\n".join(lines) + "\n")
        out_path = work(name + ".grid")
        if os.path.exists(out_path):
            os.remove(out_path)
        status, out, err = run(["make", "-S", s_arg] + args + [src, out_path])
        if message is None:
            check(f"make takes {name} {args}", status == 0 and os.path.exists(out_path), (status, err))
        else:
            check(f"make refuses {name}", status == 1 and re.search(message, err)
                  and not os.path.exists(out_path), (status, err))

    # Samples on the Earth only: a table up to the pole (its extra row at
    # 90) makes a grid; one past the pole or past 360 degrees of longitude
    # makes none.
    def lattice_table(s, x0, x1, y0, y1):
        lines = []
        for r in range((y1 - y0) * s + 2):
            for c in range((x1 - x0) * s if r <= (y1 - y0) * s else 1):
                x, y = x0 + c / s, y0 + r / s
                lines.append("%r,%r,%r,%r" % (x, y, x + 1e-4, y - 1e-4))
        return lines
    for name, bounds, message in (
            ("to_the_pole.csv", (10, 12, 88, 90), None),
            ("past_the_pole.csv", (10, 12, 89, 91), r"past_the_pole\.csv: samples at latitudes 89 to 91 degrees "
                                                    r"reach past a pole \(90\)"),
            ("past_the_south_pole.csv", (10, 12, -91, -89), r"latitudes -91 to -89 degrees reach past a pole"),
            ("past_360.csv", (359, 362, 10, 12), r"past_360\.csv: samples at longitudes 359 to 361\.5 degrees "
                                                 r"reach past 360 either way")):
        src = write(name, "\n".join(lattice_table(2, *bounds)) + "\n")
        out_path = work(name + ".grid")
        if os.path.exists(out_path):
            os.remove(out_path)
        status, out, err = run(["make", "-S", "2", src, out_path])
        if message is None:
            check(f"make takes {name}", status == 0 and os.path.exists(out_path), (status, err))
        else:
            check(f"make refuses {name}", status == 1 and re.search(message, err)
                  and not os.path.exists(out_path), (status, err))

    # Lone CR line ends, a byte order mark: the demo grid's bytes again.
    for name, text in (("cr.csv", "\r".join(table) + "\r"), ("bom.csv", "\ufeff" + "\r\n".join(table))):
        status, out, err = run(["make", "-S", "4", write(name, text), work(name + ".grid")])
        made = open(work(name + ".grid"), "rb").read() if status == 0 else b""
        check(f"make reads {name}", status == 0 and made == demo, (status, err))

    # '-' is standard input for the table and standard output for the grid;
    # what was made is then noted on standard error.
    status, out, err = run(["make", "-S", "4", "-", "-"], stdin=open(DEMO_TABLE, "rb").read())
    check("make - -", status == 0 and out == demo
          and err == "standard output: S=4, x 10..14, y 50..53, 209 records with the extra row\n", (status, err))
    status, out, err = run(["export", "--ntv2", DEMO_GRID, "-"])
    run(["export", "--ntv2", DEMO_GRID, work("demo.gsb")])
    check("export to -", status == 0 and out == open(work("demo.gsb"), "rb").read() and len(out) > 1000,
          (status, len(out), err))

    # The same file as input and output is refused and left as it was.
    table_copy = write("own.csv", open(DEMO_TABLE).read())
    grid_copy = write("own.grid", demo)
    for args, path, before in ((["make", "-S", "4", table_copy, table_copy], table_copy, open(DEMO_TABLE, "rb").read()),
                               (["export", "--ntv2", grid_copy, grid_copy], grid_copy, demo),
                               (["convert", "-g", DEMO_GRID, "-o", table_copy, table_copy], table_copy,
                                open(DEMO_TABLE, "rb").read())):
        status, out, err = run(args)
        check(f"{args[0]} refuses its input as output", status == 2 and "is both" in err
              and open(path, "rb").read() == before, (status, err))

    for args in (["make", DEMO_TABLE, work("x.grid")], ["make", "-S", "0", DEMO_TABLE, work("x.grid")],
                 ["make", "-S", "4", DEMO_TABLE], ["make", "-S", "4", work("none.csv"), work("x.grid")]):
        status, out, err = run(args)
        check(f"make usage {args[1:3]}", status == 2 and err != "", (status, err))
    if os.path.exists("/dev/full"):
        status, out, err = run(["make", "-S", "4", DEMO_TABLE, "/dev/full"])
        check("make write error", status == 2 and "cannot write /dev/full" in err
              and os.path.exists("/dev/full"), (status, err))


# ---- help --------------------------------------------------------------------

def project_version():
    """The version in the top-level CMakeLists.txt's project() call."""
    with open(os.path.join(DATA_DIR, os.pardir, "CMakeLists.txt")) as f:
        return re.search(r"project\(\w+ VERSION ([\d.]+)", f.read())[1]


def help_cases():
    status, out, err = run(["--help"])
    check("dravin --help", status == 0 and all(c in out for c in (b"convert", b"info", b"make")),
          out)
    for args in (["--version"], ["-V"]):
        status, out, err = run(args)
        check(f"dravin {args[0]}", status == 0 and out == f"dravin {project_version()}\n".encode()
              and err == "", (status, out, err))
    for command in ("convert", "info", "make", "export"):
        status, out, err = run([command, "--help"])
        check(f"{command} --help", status == 0 and out.startswith(b"usage: dravin " + command.encode()),
              out)
    for args in ([], ["frobnicate"]):
        status, out, err = run(args)
        check(f"no such command {args}", status == 2 and err != "", (status, err))
    # dravin help COMMAND is COMMAND --help.
    for command in ("convert", "info", "make", "export"):
        status, out, err = run(["help", command])
        check(f"help {command}", status == 0 and out == run([command, "--help"])[1], (status, err))
    status, out, err = run(["help", "frobnicate"])
    check("help of no such command", status == 2 and "unknown command" in err, (status, err))

    # The README's set-up command (examples/demo.sh), its conversions with
    # this tool: each block says what it is, and the point outside the grid
    # is noted on standard error.
    if not NATIVE:
        return
    root = os.path.join(DATA_DIR, os.pardir)
    readme = open(os.path.join(root, "README.md")).read()
    check("README runs examples/demo.sh", "\n    bash examples/demo.sh" in readme, "")
    p = subprocess.run(["sh", "examples/demo.sh"], cwd=root, env=dict(os.environ, DRAVIN=DRAVIN),
                       capture_output=True, timeout=60)
    out = p.stdout.decode()
    check("set-up command labels", p.returncode == 0 and re.search(r"GPS -> Mas.*\n#.*\n10\.5", out)
          and re.search(r"\n.*GPS -> Mas -> GPS.*\n#.*\n10\.5", out), out)
    check("set-up command notes the outside point",
          p.stderr.decode().count("outside the grid passed through unchanged") == 2
          and "sample_points.txt:5" in p.stderr.decode(), p.stderr)


# ---- the edges: defined area, separators, columns, signs -------------------------

def tag_bytes(west, south, east, north, source=b"OLD", target=b"NEW", gps_is_target=False):
    """The defined-area tag of an imported grid, header bytes 28 to 127."""
    return (b"DRVA" + bytes([1, 1 if gps_is_target else 0, 0, 0])
            + struct.pack(">4d", west, south, east, north)
            + source.ljust(30, b"\0") + target.ljust(30, b"\0"))


def edges_cases():
    demo = demo_samples()
    grid = open(DEMO_GRID, "rb").read()
    # The demo grid (frame 10..14 x 50..53) with a source extent of
    # 11..13 x 50.5..52 in its header, as dravin import writes it.
    tagged = write("tagged.grid", grid[:28] + tag_bytes(11, 50.5, 13, 52) + grid[128:])
    t = ["convert", "-g", tagged]
    ma = demo[(11.5, 51.0)]
    margin = b"10.5 51 a\n"      # in the frame, outside the source
    mas_of_margin = b"%r %r b\n" % demo[(10.5, 51.0)]

    # Outside the defined area a point passes through unchanged in every
    # direction, and the closing line says so; --outside marks it.
    for args in ([], ["-I"], ["-I", "--exact"]):
        stdin = margin if not args else mas_of_margin
        status, out, err = run(t + args, stdin)
        check(f"margin passes through {args}", status == 0 and out == stdin
              and re.fullmatch(r"dravin convert: 1 point outside the grid's defined area \(its source's extent, "
                               r"lon 11\.\.13, lat 50\.5\.\.52\) passed through unchanged, the first at "
                               r"standard input:1\n", err), (status, out, err))
        status, out, err = run(t + args + ["--outside"], stdin)
        check(f"margin marked {args}", status == 1 and out == b"* " + stdin
              and "standard input:1: outside the grid's defined area" in err, (status, out, err))
    # Inside it converts; on an edge too, and within 1e-7 degrees of one.
    for point in (b"11.5 51", b"13 52", b"11 50.5", b"13.00000005 51", b"10.99999995 50.49999995"):
        status, out, err = run(t + ["--outside"], point + b"\n")
        check(f"inside the area {point}", status == 0 and err == "" and out != point + b"\n", (status, out, err))
    status, out, err = run(t + ["--outside", "13.0000002", "51"])
    check("beyond the edge tolerance", status == 1 and out == b"* 13.0000002 51\n", (status, out, err))
    status, out, err = run(t, b"11.5 51\n")
    check("inside the area, the value", status == 0 and close(numbers(out.rstrip(b"\n"))[:2], ma, 1e-9), out)

    # The closing line hints at swapped columns only when swapping would
    # put the first point inside.
    for stdin, hint in ((b"51.2 11.3\n", True), (b"60 60\n", False), (b"51.2 11.3\n11.3 51.2\n", False)):
        status, out, err = run(["convert", "-g", DEMO_GRID], stdin)
        check(f"swapped hint {stdin!r}", status == 0 and ("--latlon reads it so" in err) == hint, err)
    status, out, err = run(["convert", "-g", DEMO_GRID, "--latlon"], b"11.3 51.2\n")
    check("swapped hint with --latlon given", status == 0 and "are the columns -c or --latlon name the right ones?"
          in err, err)

    # A negative zero passing through keeps its sign, as text and with -d.
    for args, want in (([], b"-0 -0 z\n"), (["-d", "2"], b"-0.00 -0.00 z\n")):
        status, out, err = run(["convert", "-g", DEMO_GRID] + args, b"-0 -0 z\n")
        check(f"-0 keeps its sign {args}", status == 0 and out == want, out)

    # Every byte but the two numbers is kept: tabs, runs of blanks, blanks
    # around commas.
    for line, pattern in ((b"10.25\t50.5\tid\n", rb"(\S+)\t(\S+)\tid\n"),
                          (b"  10.25   50.5  id\n", rb"  (\S+)   (\S+)  id\n"),
                          (b"10.25 ,\t50.5 ,id\n", rb"([^ ,]+) ,\t([^ ,]+) ,id\n")):
        status, out, err = run(["convert", "-g", DEMO_GRID], line)
        m = re.fullmatch(pattern, out)
        check(f"separators kept {line!r}", status == 0 and m
              and close((float(m[1]), float(m[2])), demo[(10.25, 50.5)], 1e-9), out)

    # Columns: -c X,Y from 1, --latlon for latitude first; the converted
    # values go back into their own columns.
    mx, my = demo[(10.25, 50.5)]
    for args, stdin, pattern in ((["-c", "2,3"], b"id,lon,lat\n7,10.25,50.5\n", rb"id,lon,lat\n7,(\S+),(\S+)\n"),
                                 (["-c", "3,2"], b"a 50.5 10.25 b\n", rb"a (\S+) (\S+) b\n"),
                                 (["--latlon"], b"50.5 10.25\n", rb"(\S+) (\S+)\n"),
                                 (["--latlon"], b"50.5,10.25,x\n", rb"(\S+),(\S+),x\n")):
        status, out, err = run(["convert", "-g", DEMO_GRID] + args, stdin)
        m = re.fullmatch(pattern, out)
        got = None
        if m:
            a, b = float(m[1]), float(m[2])
            got = (a, b) if args == ["-c", "2,3"] else (b, a)
        check(f"columns {args} {stdin!r}", status == 0 and got and close(got, (mx, my), 1e-9), (status, out, err))
    for args in (["-c", "1"], ["-c", "1,1"], ["-c", "0,2"], ["-c", "2,x"], ["-c", "1,2", "--latlon"]):
        status, out, err = run(["convert", "-g", DEMO_GRID] + args, b"10.25 50.5\n")
        check(f"columns refused {args}", status == 2 and out == b"" and err.count("\n") == 1, (status, err))
    status, out, err = run(["convert", "-g", DEMO_GRID, "-c", "2,3"], b"7 10.25\n")
    check("columns: too few", status == 1 and "too few columns" in err, err)

    # A grid whose frame crosses the antimeridian (the demo moved to
    # 178..182): -179.5 stands for 180.5, and comes back west of 180.
    rows = ["x,y,shifted_x,shifted_y"] + [f"{x + 168!r},{y!r},{sx + 168!r},{sy!r}"
                                          for (x, y), (sx, sy) in sorted(demo.items())]
    table = write("wrapped.csv", "\n".join(rows) + "\n")
    wrapped = work("wrapped.grid")
    status, out, err = run(["make", "-S", "4", table, wrapped])
    check("wrapped grid made", status == 0, err)
    sx, sy = demo[(12.5, 51.0)]
    for args, stdin in (([], b"-179.5 51\n"), (["-I", "--exact"], b"%r %r\n" % (sx + 168 - 360, sy))):
        status, out, err = run(["convert", "-g", wrapped, "--outside"] + args, stdin)
        want = (sx + 168 - 360, sy) if not args else (12.5 + 168 - 360, 51.0)
        check(f"antimeridian {args}", status == 0 and close(numbers(out.rstrip(b"\n"))[:2], want, 1e-9),
              (status, out, err))

    # -s means skip in convert only; where it meant subdivisions it is
    # refused with a message, never read as something else.
    for args in (["make", "-s", "4", DEMO_TABLE, work("s.grid")], ["import", "-s", "4", "x.gsb", work("s.grid")]):
        status, out, err = run(args)
        check(f"old -s in {args[0]}", status == 2 and "-s is no longer the subdivisions: write -S S" in err
              and not os.path.exists(work("s.grid")), (status, err))


GROUPS = {"convert": convert_cases, "outside": outside_cases, "format": format_cases, "stream": stream_cases,
          "info": info_cases, "make": make_cases, "help": help_cases,
          "edges": edges_cases}

os.makedirs(WORK_DIR, exist_ok=True)
GROUPS[GROUP]()
for f in failures:
    print("FAILED", f)
print(f"{GROUP}: {len(failures)} failed")
sys.exit(1 if failures else 0)
