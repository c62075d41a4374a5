"""Runs lomsap in a private tmux server at 80x25 for the benchmarks."""
import os
import shutil
import subprocess
import tempfile
import time


class Lomsap:
    def __init__(self, program):
        self.program = os.path.abspath(program)
        self.work = tempfile.mkdtemp(prefix="lomsap-bench-")
        self.socket = os.path.join(self.work, "tmux.sock")
        self.conf = os.path.join(self.work, "tmux.conf")
        with open(self.conf, "w") as f:
            f.write('set -g default-terminal "tmux-256color"\nset -g status off\n')
        self.env = dict(os.environ, LANG="C.UTF-8")
        self.env.pop("LC_ALL", None)
        self.env.pop("TMUX", None)
        os.makedirs(os.path.join(self.work, "c"))
        os.makedirs(os.path.join(self.work, "start", "net"))

    def tmux(self, *args):
        return subprocess.run(["tmux", "-u", "-S", self.socket, "-f", self.conf] + list(args),
                              env=self.env, capture_output=True, text=True, timeout=20,
                              check=True).stdout

    def start(self, log=None):
        """Starts lomsap; with log, everything it sends to the terminal from
        its first byte on is recorded in that file."""
        cmd = "cd '%s/start' && exec '%s' --drive-c ../c" % (self.work, self.program)
        if log:
            # The pane waits for the recording to be in place before the
            # program starts.
            cmd = "stty -echo; read go; stty echo; " + cmd
        self.tmux("new-session", "-d", "-x", "80", "-y", "25", "-s", "b", cmd)
        if log:
            self.tmux("pipe-pane", "-o", "-t", "b", "cat >> '%s'" % log)
            time.sleep(0.2)
            self.tmux("send-keys", "-t", "b", "Enter")
        self.wait_screen(lambda rows: "Ormi Software" in rows[1])
        self.pid = int(self.tmux("display", "-p", "-t", "b", "#{pane_pid}").strip())

    def rows(self):
        return (self.tmux("capture-pane", "-p", "-t", "b").split("\n") + [""] * 25)[:25]

    def wait_screen(self, test, timeout=10):
        end = time.time() + timeout
        while not test(self.rows()):
            if time.time() > end:
                raise RuntimeError("lomsap's screen did not come")
            time.sleep(0.05)

    def keys(self, *keys):
        self.tmux("send-keys", "-t", "b", *keys)

    def stop(self):
        subprocess.run(["tmux", "-S", self.socket, "kill-server"], capture_output=True)
        shutil.rmtree(self.work, ignore_errors=True)
