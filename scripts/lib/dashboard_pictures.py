#!/usr/bin/env python3
"""The manual's pictures of the dashboard, taken by headless Chromium: a bench of eight
virtual printers mid-run (one missing), a station after some passes, and several benches
on one screen.

dashboard_pictures.py DL SIM DOCS   (scripts/screenshots.sh --dashboard runs it with
Debian's python3, where python3-selenium is)
"""

import os
import sys
import time

from selenium import webdriver
from selenium.webdriver.chrome.service import Service

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "tests", "e2e", "dashboard"))
from bench_harness import Bench, Screen, firmware_image  # noqa: E402

LABELS = ["A1-left", "A2", "A3", "A4-right", "B1-left", "B2", "B3", "B4-right"]


def shoot(url, path, size):
    # Through the WebDriver: a page that holds an event stream open never lets
    # `chromium --screenshot` decide that it has loaded.
    options = webdriver.ChromeOptions()
    for arg in ["--headless=new", "--no-sandbox", "--disable-gpu", "--hide-scrollbars", "--window-size=" + size]:
        options.add_argument(arg)
    options.binary_location = "/usr/bin/chromium"
    driver = webdriver.Chrome(options=options, service=Service(executable_path="/usr/bin/chromedriver"))
    try:
        driver.get(url)
        time.sleep(1.5)
        driver.save_screenshot(path)
    finally:
        driver.quit()
    print("wrote " + path)


def bench_mid_run(dl, sim, docs):
    bench = Bench(dl, sim)
    try:
        image = bench.write_file("printer-v2.bin", firmware_image(384 * 1024))
        printers = bench.write_printers(LABELS)
        # Seven printers at 115200 baud, at different points; B3 is not plugged in.
        for n in range(1, 9):
            if n != 7:
                bench.start_sim(["link-%d" % n], "--baud", str(115200 if n % 2 else 230400))
        url = bench.start_dl(["--printers", printers, "firmware", image])
        time.sleep(6)
        shoot(url, os.path.join(docs, "dashboard-bench.png"), "1366,768")
        shoot(url, os.path.join(docs, "dashboard-phone.png"), "412,900")
        bench.run.send_signal(2)
        bench.run.wait(30)
    finally:
        bench.close()


def station_counts(dl, sim, docs):
    bench = Bench(dl, sim)
    try:
        image = bench.write_file("printer-v2.bin", firmware_image(4 * 1024))
        printers = bench.write_printers(LABELS)
        url = bench.start_dl(["--printers", printers, "--station", "firmware", image])
        # Each socket sees a printer come and go a few times; one is still at it.
        for round_ in range(3):
            sims = [bench.start_sim(["link-%d" % n], "--jobs", "1")[0] for n in range(1, 9) if n <= 8 - 2 * round_]
            for proc in sims:
                proc.wait(30)
            time.sleep(0.5)
        bench.start_sim(["link-1"], "--baud", "19200")
        time.sleep(1.5)
        shoot(url, os.path.join(docs, "dashboard-station.png"), "1366,768")
        bench.stop_dl()
    finally:
        bench.close()


def benches_side_by_side(dl, sim, docs):
    line, station = Bench(dl, sim), Bench(dl, sim)
    screen = None
    try:
        image = line.write_file("printer-v2.bin", firmware_image(256 * 1024))
        printers = line.write_printers(["L1", "L2", "L3", "L4"])
        for n in range(1, 5):
            line.start_sim(["link-%d" % n], "--baud", str(115200 if n % 2 else 230400))
        line_url = line.start_dl(["--printers", printers, "firmware", image])
        printers = station.write_printers(["S1", "S2", "S3", "S4"])
        station_url = station.start_dl(["--printers", printers, "--station", "firmware",
                                        station.write_file("labels-v7.bin", firmware_image(4 * 1024))])
        for n in (1, 2, 3):
            station.start_sim(["link-%d" % n], "--jobs", "1")[0].wait(30)
        # The third bench was switched off.
        screen = Screen(dl, [line_url, station_url, "http://127.0.0.1:1/"], line.work)
        time.sleep(3)
        shoot(screen.url, os.path.join(docs, "dashboard-benches.png"), "1366,768")
        line.run.send_signal(2)
        line.run.wait(30)
        station.stop_dl()
    finally:
        if screen:
            screen.close()
        line.close()
        station.close()


def main():
    dl, sim, docs = sys.argv[1:4]
    bench_mid_run(dl, sim, docs)
    station_counts(dl, sim, docs)
    benches_side_by_side(dl, sim, docs)


if __name__ == "__main__":
    main()
