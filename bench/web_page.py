"""One source through the web page in headless Chromium, RUNS times: prints for each run the
seconds from choosing the file to the page's "ok" and to its documents saved by the browser, the
page's kernel, the documents' bytes and how far the browser's memory (the resident memory of all
its processes, the Worker's included) grew over what it held before the file was chosen, at its
peak until the documents were saved.

Run: python3 web_page.py SITE_DIR SOURCE RUNS [KERNEL]
"""
import os
import pathlib
import sys
import tempfile
import threading
import time

from selenium.webdriver.common.by import By

sys.path.insert(0, str(pathlib.Path(__file__).resolve().parent.parent / "tests" / "web"))
from browser import chromium, serve  # noqa: E402


def tree(pid):
    """The process and all its descendants."""
    found, todo = [], [pid]
    while todo:
        p = todo.pop()
        found.append(p)
        for task in pathlib.Path(f"/proc/{p}/task").glob("*"):
            try:
                todo += [int(c) for c in (task / "children").read_text().split()]
            except OSError:
                pass
    return found


PAGE_KIB = os.sysconf("SC_PAGE_SIZE") // 1024


def resident_kib(pids):
    total = 0
    for p in pids:
        try:
            total += int(pathlib.Path(f"/proc/{p}/statm").read_text().split()[1]) * PAGE_KIB
        except OSError:
            pass
    return total


class Peak:
    """The largest resident memory of the browser, sampled every 20 ms while it runs. Walking
    the process tree reads a file per thread, which would take the run's CPU on a small
    machine: the tree is walked again only every half second."""

    def __init__(self, pid):
        self.pid, self.peak, self.stop = pid, 0, threading.Event()
        self.thread = threading.Thread(target=self.sample, daemon=True)
        self.thread.start()

    def sample(self):
        walked = 0
        while not self.stop.is_set():
            if time.monotonic() - walked > 0.5:
                pids, walked = tree(self.pid), time.monotonic()
            self.peak = max(self.peak, resident_kib(pids))
            time.sleep(0.02)

    def end(self):
        self.stop.set()
        self.thread.join()
        return self.peak


def main():
    site, source, runs = pathlib.Path(sys.argv[1]), pathlib.Path(sys.argv[2]).resolve(), int(sys.argv[3])
    query = "?kernel=" + sys.argv[4] if len(sys.argv) > 4 else ""
    server = serve(site)
    with tempfile.TemporaryDirectory() as scratch:
        driver = chromium(scratch)
        try:
            address = "http://127.0.0.1:%d/index.html%s" % (server.server_address[1], query)
            browser = driver.service.process.pid
            for run in range(runs):
                # The page keeps each document for its link: a fresh page for each run, and a
                # fresh directory for its downloads.
                downloads = pathlib.Path(scratch) / str(run)
                downloads.mkdir()
                driver.get(address)
                driver.execute_cdp_cmd("Browser.setDownloadBehavior",
                                       {"behavior": "allow", "downloadPath": str(downloads)})
                body = driver.find_element(By.TAG_NAME, "body")
                while not body.get_attribute("data-kernel"):
                    time.sleep(0.05)
                time.sleep(1)
                before = resident_kib(tree(browser))
                peak = Peak(browser)
                start = time.monotonic()
                driver.find_element(By.ID, "file").send_keys(str(source))
                while body.get_attribute("data-busy") != "":
                    time.sleep(0.01)
                seconds = time.monotonic() - start
                status = driver.find_element(By.ID, "status").text
                while not any(downloads.iterdir()) or any(
                        f.suffix == ".crdownload" or f.name.startswith(".")
                        for f in downloads.iterdir()):
                    time.sleep(0.01)
                saved = time.monotonic() - start
                growth = peak.end() - before
                written = sum(f.stat().st_size for f in downloads.iterdir())
                print("%.3f s, %s, saved at %.3f s, kernel %s, documents %d bytes, "
                      "memory growth %.1f MiB" % (seconds, status, saved,
                                                  body.get_attribute("data-kernel"), written,
                                                  growth / 1024), flush=True)
        finally:
            driver.quit()
            server.shutdown()


if __name__ == "__main__":
    main()
