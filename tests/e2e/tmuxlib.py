"""A private tmux server for the terminal tests: lomsap runs in it at 80x25,
keys go in with send-keys and the screen comes out with capture-pane."""
import os
import shutil
import subprocess
import sys


class Server:
    def __init__(self, work):
        # Without tmux the test fails at once, saying so, not with a traceback.
        if shutil.which("tmux") is None:
            sys.exit("FAILED: tmux is not installed (tools/packages.txt lists it; "
                     "ctest -LE 'terminal|trust' leaves out the tests that need it)")
        self.socket = os.path.join(work, "tmux.sock")
        self.conf = os.path.join(work, "tmux.conf")
        # A UTF-8 terminal of our own, whatever the caller's locale and tmux.
        self.env = dict(os.environ, LANG="C.UTF-8")
        self.env.pop("LC_ALL", None)
        self.env.pop("TMUX", None)

    def __call__(self, *args, check=True):
        r = subprocess.run(["tmux", "-u", "-S", self.socket, "-f", self.conf] + list(args),
                           env=self.env, capture_output=True, text=True, timeout=20)
        if check and r.returncode != 0:
            raise RuntimeError("tmux %s: %s" % (" ".join(args), r.stderr))
        return r.stdout

    def screen(self, s):
        """The pane's 25 rows as text, each padded to 80 columns."""
        rows = [r.ljust(80) for r in self("capture-pane", "-p", "-t", s).split("\n")[:25]]
        return rows + [" " * 80] * (25 - len(rows))

    def kill(self):
        subprocess.run(["tmux", "-S", self.socket, "kill-server"], capture_output=True)


class Checks:
    """Counts checks and keeps the failed ones; report() prints the tally
    as "N passed, N failed" and ends the script with its status."""

    def __init__(self):
        self.count = 0
        self.failures = []

    def check(self, cond, what):
        self.count += 1
        if not cond:
            self.failures.append(what)
        return cond

    def report(self, title):
        for f in self.failures:
            print("FAIL: " + f)
        print("%s: %d passed, %d failed" % (title, self.count - len(self.failures), len(self.failures)))
        sys.exit(1 if self.failures else 0)
