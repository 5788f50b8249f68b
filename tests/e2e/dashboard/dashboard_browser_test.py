#!/usr/bin/env python3
"""The dashboard's page in a real headless Chromium (Selenium), against virtual printers.

dashboard_browser_test.py --dl PATH --sim PATH
"""

import argparse
import re
import sys
import time
import unittest

from selenium import webdriver
from selenium.common.exceptions import NoAlertPresentException
from selenium.webdriver.chrome.service import Service
from selenium.webdriver.common.by import By

from bench_harness import Bench, Screen, firmware_image

ARGS = None
XSS_LABEL = "<img/src=x/onerror=alert(1)>"
# Out of alphabetical order: the tiles must keep the file's order.
LABELS = ["P-07", "P-02", XSS_LABEL, "P-05", "P-01", "P-08", "P-03", "missing"]


# Another site's name made to resolve to this machine, as DNS rebinding does.
OTHER_SITE = "rebound.example"


def make_driver():
    options = webdriver.ChromeOptions()
    for arg in ["--headless=new", "--no-sandbox", "--disable-gpu", "--disable-dev-shm-usage",
                "--window-size=1366,768", "--host-resolver-rules=MAP %s 127.0.0.1" % OTHER_SITE]:
        options.add_argument(arg)
    options.binary_location = "/usr/bin/chromium"
    service = Service(executable_path="/usr/bin/chromedriver")
    return webdriver.Chrome(options=options, service=service)


def wait_for(condition, timeout=15, step=0.05):
    deadline = time.time() + timeout
    while time.time() < deadline:
        value = condition()
        if value:
            return value
        time.sleep(step)
    return condition()


class DashboardBrowserTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.driver = make_driver()

    @classmethod
    def tearDownClass(cls):
        cls.driver.quit()

    def setUp(self):
        self.bench = Bench(ARGS.dl, ARGS.sim)

    def tearDown(self):
        self.bench.close()

    def tiles(self):
        return self.driver.execute_script(
            "return [...document.querySelectorAll('.tile')].map(t => ({"
            " label: t.querySelector('.label').textContent, state: t.dataset.state || '',"
            " bar: parseFloat(t.querySelector('.bar div').style.width) || 0,"
            " crc: t.querySelector('.crc').textContent, error: t.querySelector('.error').textContent,"
            " counts: t.querySelector('.counts').textContent, img: t.querySelectorAll('img').length }))")

    def assert_no_script_ran(self):
        with self.assertRaises(NoAlertPresentException):
            self.driver.switch_to.alert.text  # pylint: disable=expression-not-assigned
        self.assertEqual(self.driver.find_elements(By.CSS_SELECTOR, "main img"), [])

    def test_a_bench_of_eight(self):
        image = self.bench.write_file("fw.bin", firmware_image(64 * 1024))
        printers = self.bench.write_printers(LABELS)
        # Seven virtual printers at 230400 baud: about 2 s for the image beyond what the pseudo-
        # terminal holds; "missing" is not there.
        _, sim_out = self.bench.start_sim(["link-%d" % n for n in range(1, 8)], "--baud", "230400")
        url = self.bench.start_dl(["--printers", printers, "firmware", image])
        self.driver.get(url)

        tiles = wait_for(lambda: len(self.tiles()) == 8 and self.tiles())
        self.assertEqual([t["label"] for t in tiles], LABELS)
        self.assert_no_script_ran()

        # The bar moves: seen part-way, then full and green.
        partway = wait_for(lambda: any(0 < t["bar"] < 100 for t in self.tiles()), timeout=10)
        self.assertTrue(partway, self.tiles())
        done = wait_for(lambda: all(t["state"] in ("done", "failed") for t in self.tiles()), timeout=30)
        self.assertTrue(done, self.tiles())
        self.assertEqual(self.bench.run.wait(20), 1)  # one printer is missing

        # The CRC each tile shows is the one its virtual printer reports (once it has read
        # what the pseudo-terminals still held).
        def reports():
            with open(sim_out) as f:
                found = (re.search(r"link-(\d+).*CRC=([0-9A-F]{4}) matches", line) for line in f)
                return {int(m.group(1)): m.group(2) for m in found if m}
        reported = wait_for(lambda: len(reports()) == 7 and reports(), timeout=20)
        self.assertTrue(reported, reports())
        tiles = {t["label"]: t for t in self.tiles()}
        for n, label in enumerate(LABELS[:7], start=1):
            tile = tiles[label]
            self.assertEqual(tile["state"], "done", label)
            self.assertEqual(tile["bar"], 100, label)
            self.assertEqual(tile["crc"], "CRC " + reported[n], label)
        colour = self.driver.execute_script(
            "return getComputedStyle(document.querySelectorAll('.tile')[0].querySelector('.word')).backgroundColor")
        self.assertEqual(colour, "rgb(21, 128, 61)")

        missing = tiles["missing"]
        self.assertEqual(missing["state"], "failed")
        self.assertIn("COM8", missing["error"])
        self.assertIn(self.bench.path("link-8"), missing["error"])
        self.assertEqual(self.driver.execute_script(
            "return getComputedStyle(document.querySelectorAll('.tile')[7].querySelector('.word')).backgroundColor"),
            "rgb(185, 28, 28)")

        self.assertEqual(tiles[XSS_LABEL]["img"], 0)
        self.assert_no_script_ran()
        # The run is over and the page says so, instead of showing live tiles.
        banner = wait_for(lambda: self.driver.find_element(By.CLASS_NAME, "banner").text, timeout=10)
        self.assertIn("ended", banner)

    def test_a_station_counts_passes(self):
        image = self.bench.write_file("fw.bin", firmware_image(2 * 1024))
        printers = self.bench.write_printers(["socket-1"])
        url = self.bench.start_dl(["--printers", printers, "--station", "firmware", image])
        self.driver.get(url)
        self.assertTrue(wait_for(lambda: self.tiles() and self.tiles()[0]["state"] == "waiting"))
        for passes in (1, 2):
            proc, _ = self.bench.start_sim(["link-1"], "--jobs", "1")
            proc.wait(30)  # took its job and went away
            counted = wait_for(lambda: self.tiles()[0]["counts"] == "%d passed, 0 failed" % passes)
            self.assertTrue(counted, self.tiles())
        self.assertEqual(wait_for(lambda: self.tiles()[0]["state"] == "gone" and "gone"), "gone")
        totals = wait_for(lambda: "2 passes" in self.driver.find_element(By.CLASS_NAME, "totals").text)
        self.assertTrue(totals, self.driver.find_element(By.CLASS_NAME, "totals").text)

    def test_a_bench_that_stops_answering_is_shown_so(self):
        printers = self.bench.write_printers(["socket-1"])
        url = self.bench.start_dl(["--printers", printers, "--station", "firmware",
                                   self.bench.write_file("fw.bin", b"x" * 100)])
        self.driver.get(url)
        self.assertTrue(wait_for(lambda: len(self.tiles()) == 1))
        self.assertFalse(self.driver.find_element(By.CLASS_NAME, "banner").is_displayed())
        self.bench.run.kill()  # no goodbye: the page must notice by itself
        banner = wait_for(lambda: self.driver.find_element(By.CLASS_NAME, "banner").text, timeout=10)
        self.assertIn("not answering", banner)
        self.assertIn("stale", self.driver.find_element(By.CLASS_NAME, "bench").get_attribute("class"))

    def fetch_status(self, path):
        """What the page's own script gets for `path`: the status, or the error's name."""
        return self.driver.execute_async_script(
            "const done = arguments[arguments.length - 1];"
            "fetch(arguments[0]).then(r => done(r.status), e => done(String(e)));", path)

    def test_another_name_for_this_machine_reads_nothing(self):
        printers = self.bench.write_printers(["socket-1"])
        image = self.bench.write_file("fw.bin", b"x" * 100)
        url = self.bench.start_dl(["--printers", printers, "--station", "firmware", image])
        port = int(re.search(r":(\d+)/", url).group(1))
        # Its own addresses, without a token (loopback's default).
        for own in [url, "http://localhost:%d/" % port]:
            self.driver.get(own)
            self.assertTrue(wait_for(lambda: [t["label"] for t in self.tiles()] == ["socket-1"]), own)
            self.assertEqual(self.fetch_status("/api/state"), 200)
        # The same server under another site's name: no page, and its script reads nothing.
        self.driver.get("http://%s:%d/" % (OTHER_SITE, port))
        self.assertEqual(self.tiles(), [])
        self.assertIn("does not answer to that host name", self.driver.find_element(By.TAG_NAME, "body").text)
        for path in ["/api/state", "/api/events", "/logs/socket-1"]:
            self.assertEqual(self.fetch_status(path), 421, path)

    def test_with_a_token_under_its_own_address_only(self):
        token = "browser-test-token-7"
        printers = self.bench.write_printers(["socket-1"])
        image = self.bench.write_file("fw.bin", b"x" * 100)
        url = self.bench.start_dl(["--printers", printers, "--station", "--dashboard-token", token, "firmware", image])
        port = int(re.search(r":(\d+)/", url).group(1))
        self.driver.get("http://%s:%d/?token=%s" % (OTHER_SITE, port, token))
        self.assertEqual(self.tiles(), [])
        self.assertIsNone(self.driver.get_cookie("zelt_dashboard_%d" % port))
        self.driver.get(url + "index.html?token=" + token)
        self.assertTrue(wait_for(lambda: [t["label"] for t in self.tiles()] == ["socket-1"]))
        # The token left the address bar; the cookie is the dashboard's own.
        self.assertEqual(self.driver.current_url, url + "index.html")
        self.assertIsNotNone(self.driver.get_cookie("zelt_dashboard_%d" % port))
        self.assertEqual(self.fetch_status("/api/state"), 200)


class SeveralBenchesTest(unittest.TestCase):
    """`zelt-dl dashboard URL...`: two stations side by side, one asking for a token."""

    TOKEN = "screen-test-token-42"

    @classmethod
    def setUpClass(cls):
        cls.driver = make_driver()

    @classmethod
    def tearDownClass(cls):
        cls.driver.quit()

    def setUp(self):
        self.benches = [Bench(ARGS.dl, ARGS.sim), Bench(ARGS.dl, ARGS.sim)]
        self.screen = None

    def tearDown(self):
        if self.screen:
            self.screen.close()
        for bench in self.benches:
            bench.close()

    def start_station(self, bench, label, extra=()):
        printers = bench.write_printers([label])
        return bench.start_dl(list(extra) + ["--printers", printers, "--station", "firmware",
                                             bench.write_file("fw.bin", firmware_image(2048))])

    def views(self):
        return self.driver.execute_script(
            "return [...document.querySelectorAll('.bench')].map(b => ({"
            " name: b.querySelector('.name').textContent, stale: b.classList.contains('stale'),"
            " banner: b.querySelector('.banner').textContent,"
            " labels: [...b.querySelectorAll('.tile .label')].map(l => l.textContent),"
            " counts: [...b.querySelectorAll('.tile .counts')].map(c => c.textContent) }))")

    def test_benches_side_by_side_and_one_that_stops(self):
        left, right = self.benches
        left_url = self.start_station(left, "left-1")
        right_url = self.start_station(right, "right-1", ["--dashboard-token", self.TOKEN])
        self.screen = Screen(ARGS.dl, [left_url, right_url + "?token=" + self.TOKEN], left.work)
        names = [re.search(r"//(\S+)/", url).group(1) for url in (left_url, right_url)]
        self.driver.get(self.screen.url)

        seen = wait_for(lambda: [v["labels"] for v in self.views()] == [["left-1"], ["right-1"]] and self.views())
        self.assertTrue(seen, self.views())
        self.assertEqual([v["name"] for v in seen], names)
        self.assertEqual([v["stale"] for v in seen], [False, False])
        # The right bench's token stays with the screen's server.
        self.assertNotIn(self.TOKEN, self.driver.page_source)

        # Live: a printer taking its job on the right bench is counted there.
        proc, _ = right.start_sim(["link-1"], "--jobs", "1")
        proc.wait(30)
        counted = wait_for(lambda: self.views()[1]["counts"] == ["1 passed, 0 failed"])
        self.assertTrue(counted, self.views())

        # The left bench goes away without a word: shown as not answering, the right one live.
        left.run.kill()
        left.run.wait()
        stale = wait_for(lambda: self.views()[0]["stale"] and self.views(), timeout=12)
        self.assertTrue(stale, self.views())
        self.assertIn("not answering", stale[0]["banner"])
        self.assertFalse(stale[1]["stale"], stale)
        self.assertEqual(self.views()[1]["counts"], ["1 passed, 0 failed"])
        self.assertEqual(self.screen.close(), 0)


def main():
    global ARGS
    parser = argparse.ArgumentParser()
    parser.add_argument("--dl", required=True)
    parser.add_argument("--sim", required=True)
    ARGS, rest = parser.parse_known_args()
    unittest.main(argv=[sys.argv[0]] + rest, verbosity=2)


if __name__ == "__main__":
    main()
