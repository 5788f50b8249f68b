"""A bench of virtual printers driven by zelt-dl with --dashboard, for the dashboard's tests.

Starts zelt-printer-sim on pseudo-terminal links, writes a printers file, starts zelt-dl
and reads the dashboard's address from its standard error. Everything runs on loopback.
"""

import os
import re
import shutil
import signal
import subprocess
import tempfile
import time


class Bench:
    def __init__(self, dl, sim):
        self.dl = dl
        self.sim = sim
        self.work = tempfile.mkdtemp(prefix="zelt-dashboard.")
        self.sims = []
        self.run = None
        self.url = None
        self.err_path = os.path.join(self.work, "dl.err")
        self.env = dict(os.environ, ZELT_CONFIG=os.path.join(self.work, "settings.ini"))

    def path(self, name):
        return os.path.join(self.work, name)

    def write_file(self, name, data):
        with open(self.path(name), "wb") as f:
            f.write(data)
        return self.path(name)

    def write_printers(self, labels):
        """A printers file: the n-th label on COMn, whose device is the link "link-n"."""
        lines = ["%s COM%d %s\n" % (label, n, self.path("link-%d" % n)) for n, label in enumerate(labels, start=1)]
        return self.write_file("printers.txt", "".join(lines).encode())

    def start_sim(self, links, *args):
        """One virtual printer process serving every link in `links`; waits until they exist."""
        out_path = self.path("sim-%d.out" % len(self.sims))
        err_path = self.path("sim-%d.err" % len(self.sims))
        command = [self.sim]
        for link in links:
            command += ["--link", self.path(link)]
        with open(out_path, "wb") as out, open(err_path, "wb") as err:
            proc = subprocess.Popen(command + list(args), stdout=out, stderr=err, env=self.env)
        self.sims.append((proc, out_path))
        deadline = time.time() + 10
        while not all(os.path.exists(self.path(link)) for link in links):
            if proc.poll() is not None or time.time() > deadline:
                with open(err_path) as err:
                    raise RuntimeError("the virtual printer did not start: " + err.read())
            time.sleep(0.02)
        return proc, out_path

    def start_dl(self, args, dashboard="127.0.0.1:0"):
        """zelt-dl with the dashboard on `dashboard`; returns once it serves."""
        with open(self.err_path, "wb") as err, open(self.path("dl.out"), "wb") as out:
            self.run = subprocess.Popen([self.dl, "--dashboard", dashboard, "--progress", "json"] + args,
                                        stdout=out, stderr=err, env=self.env)
        deadline = time.time() + 10
        while time.time() < deadline:
            found = re.search(r"^Dashboard: (http://\S+/)$", self.stderr(), re.M)
            if found:
                self.url = found.group(1)
                return self.url
            if self.run.poll() is not None:
                break
            time.sleep(0.02)
        raise RuntimeError("zelt-dl did not serve its dashboard:\n" + self.stderr())

    def stderr(self):
        with open(self.err_path, "rb") as f:
            return f.read().decode("utf-8", "replace")

    def stop_dl(self, timeout=20):
        """Ctrl-C for a station; waits for the end of the run. Returns the exit status."""
        if self.run is None:
            return None
        if self.run.poll() is None:
            self.run.send_signal(signal.SIGINT)
        try:
            return self.run.wait(timeout)
        except subprocess.TimeoutExpired:
            self.run.kill()
            raise

    def close(self):
        if self.run is not None and self.run.poll() is None:
            self.run.kill()
            self.run.wait()
        for proc, _ in self.sims:
            if proc.poll() is None:
                proc.terminate()
                try:
                    proc.wait(5)
                except subprocess.TimeoutExpired:
                    proc.kill()
        if not os.environ.get("ZELT_KEEP"):
            shutil.rmtree(self.work, ignore_errors=True)


class Screen:
    """`zelt-dl dashboard URL...`: several benches on one screen; stops with Ctrl-C."""

    def __init__(self, dl, urls, work, extra=()):
        self.err_path = os.path.join(work, "screen.err")
        with open(self.err_path, "wb") as err:
            self.proc = subprocess.Popen([dl, "dashboard"] + list(extra) + list(urls),
                                         stdout=subprocess.DEVNULL, stderr=err)
        deadline = time.time() + 10
        while time.time() < deadline:
            found = re.search(r"^Dashboard of \d+ benche?s?: (http://\S+/)$", self.stderr(), re.M)
            if found:
                self.url = found.group(1)
                return
            if self.proc.poll() is not None:
                break
            time.sleep(0.02)
        self.close()
        raise RuntimeError("zelt-dl dashboard did not serve:\n" + self.stderr())

    def stderr(self):
        with open(self.err_path, "rb") as f:
            return f.read().decode("utf-8", "replace")

    def close(self):
        """Ctrl-C; returns the exit status."""
        if self.proc.poll() is None:
            self.proc.send_signal(signal.SIGINT)
        try:
            return self.proc.wait(10)
        except subprocess.TimeoutExpired:
            self.proc.kill()
            raise


def firmware_image(size):
    # What the firmware job sends: any bytes; a pattern is enough.
    pattern = b"ZELT dashboard test image 0123456789\n"
    return (pattern * (size // len(pattern) + 1))[:size]
