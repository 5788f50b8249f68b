#!/usr/bin/python3
"""Ten browsers watching a station's dashboard, for bench/run.sh --dashboard-only.

dashboard_watchers.py URL --browsers N --printers M

Starts N headless Chromium browsers, each with the page open, and waits until every page
shows the M tiles waiting and the browsers have settled; then it puts them on the idle
scheduling policy and prints "ready" and the browsers' CPU seconds so far. Told "end" on
standard input (the printers have reported), it puts them back, waits until every page
shows each tile with one pass, then prints one line: "watched EVENTS... CPU", the events
each page received since "ready" and the browsers' CPU seconds at "end". It quits at the
end of standard input. Any page that misses its tiles or its events is a failure (exit
1, the reason on standard error).

A browser, not a window each: a browser keeps at most six connections to one server, and
every page holds one open for its events, so ten windows of one browser would leave the
seventh page unloaded.
"""

import argparse
import os
import signal
import sys
import time

from selenium import webdriver
from selenium.webdriver.chrome.service import Service

# Counts what the page's own EventSource receives, before the page's script runs. Every
# named event the dashboard sends is counted, and the unnamed ones (a printer's change).
COUNT_EVENTS = """
(() => {
  const Original = window.EventSource;
  window.__zeltEvents = 0;
  window.EventSource = function (url, options) {
    const source = new Original(url, options);
    for (const name of ["message", "state", "tile", "bench"]) {
      source.addEventListener(name, () => { window.__zeltEvents += 1; });
    }
    return source;
  };
  window.EventSource.prototype = Original.prototype;
})();
"""

# CPU seconds in two seconds below which the browsers count as settled: watching a waiting
# bench takes ten of them about 0.4 s.
SETTLED_CPU = 0.6

TILES = ("return [...document.querySelectorAll('.tile')].map(t => ({"
         " state: t.dataset.state || '', counts: t.querySelector('.counts').textContent }))")


def make_driver():
    options = webdriver.ChromeOptions()
    # Each page stands for a person looking at it: none is treated as a hidden
    # background page whose timers and rendering the browser would slow down.
    for arg in ["--headless=new", "--no-sandbox", "--disable-gpu", "--disable-dev-shm-usage",
                "--window-size=1366,768", "--disable-background-timer-throttling",
                "--disable-renderer-backgrounding", "--disable-backgrounding-occluded-windows"]:
        options.add_argument(arg)
    options.binary_location = "/usr/bin/chromium"
    return webdriver.Chrome(options=options, service=Service(executable_path="/usr/bin/chromedriver"))


def processes_below(roots):
    """The processes `roots` and everything below them, as {pid: user + system ticks}."""
    parents = {}
    ticks = {}
    for name in os.listdir("/proc"):
        if not name.isdigit():
            continue
        try:
            with open("/proc/%s/stat" % name) as f:
                fields = f.read().rsplit(")", 1)[1].split()
        except OSError:
            continue
        parents[int(name)] = int(fields[1])
        ticks[int(name)] = int(fields[11]) + int(fields[12])
    below = {}
    for pid, tick in ticks.items():
        walk = pid
        while walk not in roots and walk in parents and walk > 1:
            walk = parents[walk]
        if walk in roots:
            below[pid] = tick
    return below


def cpu_seconds(roots):
    """User + system CPU seconds of `roots` and everything below them."""
    return sum(processes_below(roots).values()) / os.sysconf("SC_CLK_TCK")


def set_policy(roots, policy):
    """Every thread of `roots` and below to the scheduling policy, as far as they still run.

    Chromium sets its threads' nice values itself (as root even below 0), so a nice
    given from outside does not hold; a policy does."""
    for pid in processes_below(roots):
        try:
            threads = os.listdir("/proc/%d/task" % pid)
        except OSError:
            continue
        for tid in threads:
            try:
                os.sched_setscheduler(int(tid), policy, os.sched_param(0))
            except OSError:
                pass


def wait_for(condition, timeout):
    deadline = time.time() + timeout
    while time.time() < deadline:
        if condition():
            return True
        time.sleep(0.1)
    return condition()


def fail(reason):
    print("dashboard_watchers: " + reason, file=sys.stderr)
    sys.exit(1)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("url")
    parser.add_argument("--browsers", type=int, default=10)
    parser.add_argument("--printers", type=int, required=True)
    args = parser.parse_args()
    # bench/run.sh ends this with SIGTERM when it fails: quit Chromium on the way out.
    signal.signal(signal.SIGTERM, lambda *_: sys.exit(1))

    browsers = []
    try:
        for _ in range(args.browsers):
            browsers.append(make_driver())
            browsers[-1].execute_cdp_cmd("Page.addScriptToEvaluateOnNewDocument", {"source": COUNT_EVENTS})
        for browser in browsers:
            browser.get(args.url)
        roots = {browser.service.process.pid for browser in browsers}
        cpu = lambda: cpu_seconds(roots)
        every_page = lambda condition: all(condition(browser.execute_script(TILES)) for browser in browsers)

        waiting = lambda tiles: len(tiles) == args.printers and all(t["state"] == "waiting" for t in tiles)
        if not wait_for(lambda: every_page(waiting), 60):
            fail("not every page shows %d waiting tiles" % args.printers)
        # Ten browsers just started are busy for some seconds more; the printers start
        # once they have settled to what watching a waiting bench takes.
        deadline = time.time() + 60
        while time.time() < deadline:
            was = cpu()
            time.sleep(2)
            if cpu() - was < SETTLED_CPU:
                break
        events = lambda: [browser.execute_script("return window.__zeltEvents") for browser in browsers]
        before = events()
        # On a line the browsers are other computers; here they share the cores with the
        # printers and zelt-dl, so while the printers run they get only what is left.
        set_policy(roots, os.SCHED_IDLE)
        print("ready %.2f" % cpu(), flush=True)

        if sys.stdin.readline().strip() != "end":
            fail("the run did not end")
        used = cpu()
        set_policy(roots, os.SCHED_OTHER)
        passed = lambda tiles: len(tiles) == args.printers and all(
            t["counts"] == "1 passed, 0 failed" for t in tiles)
        if not wait_for(lambda: every_page(passed), 30):
            fail("not every page shows each printer's pass")
        during = [after - was for after, was in zip(events(), before)]
        # Each printer's start and end at the least; progress comes on top.
        if min(during) < 2 * args.printers:
            fail("a page received too few events during the run: %s" % during)
        print("watched %s %.2f" % (" ".join(str(n) for n in during), used), flush=True)
        sys.stdin.read()
    finally:
        for browser in browsers:
            browser.quit()


if __name__ == "__main__":
    main()
