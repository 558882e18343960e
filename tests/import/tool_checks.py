"""What the importer's tool scripts share: running the tool, and checks
that are counted and reported rather than stopping at the first."""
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
