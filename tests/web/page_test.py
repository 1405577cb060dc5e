"""The web page in headless Chromium, served from a local directory with every other request
sent to a dead proxy: sources chosen with the file button, dropped on the zone and pasted give
their documents as downloads, byte for byte under b64pdf-cli's names; a file without a document
shows the core's message; a 200 MB source completes while the page answers and its progress
bar moves. Leaves a screenshot of the page after a file was dropped.

Run: python3 page_test.py SITE_DIR FIXTURES_DIR SCREENSHOT.png
"""
import base64
import hashlib
import pathlib
import re
import sys
import tempfile
import time
import unittest

from selenium.webdriver.common.by import By

import fixtures
from browser import chromium, serve

SITE, FIXTURES, SCREENSHOT = (pathlib.Path(a).resolve() for a in sys.argv[1:4])
STAMP = r"_\d\d_\d\d_\d\d_\d{3}_"


def sha256(path):
    digest = hashlib.sha256()
    with open(path, "rb") as f:
        for block in iter(lambda: f.read(1 << 20), b""):
            digest.update(block)
    return digest.hexdigest()


class PageTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.server = serve(SITE)
        cls.origin = "http://127.0.0.1:%d" % cls.server.server_address[1]
        cls.scratch = tempfile.TemporaryDirectory()
        cls.downloads = pathlib.Path(cls.scratch.name) / "downloads"
        cls.downloads.mkdir()
        cls.driver = chromium(cls.downloads)
        cls.driver.get(cls.origin + "/index.html")
        kernel = cls.wait(
            lambda: cls.driver.find_element(By.TAG_NAME, "body").get_attribute("data-kernel"))
        assert kernel == "simd128", kernel

    @classmethod
    def tearDownClass(cls):
        cls.driver.quit()
        cls.server.shutdown()
        cls.scratch.cleanup()

    @staticmethod
    def wait(condition, seconds=60):
        end = time.monotonic() + seconds
        while time.monotonic() < end:
            result = condition()
            if result:
                return result
            time.sleep(0.05)
        raise AssertionError("timed out waiting for the page")

    def status(self):
        return self.driver.find_element(By.ID, "status").text

    def finish(self, seconds=120):
        """Waits for the page to have handled every file given; returns its status text."""
        body = self.driver.find_element(By.TAG_NAME, "body")
        self.wait(lambda: body.get_attribute("data-busy") == "", seconds)
        return self.status()

    def new_downloads(self, before, count):
        def done():
            # Chromium writes a download under a hidden or a .crdownload name first.
            files = [p for p in self.downloads.iterdir() if p.name not in before]
            if any(p.suffix == ".crdownload" or p.name.startswith(".") for p in files) \
                    or len(files) < count:
                return None
            return sorted(files, key=lambda p: p.stat().st_mtime)
        return self.wait(done, 600)

    def choose(self, path):
        self.driver.find_element(By.ID, "file").send_keys(str(path))

    def drop(self, path):
        # A real drop cannot be driven: an input of the test's own takes the file, and a drop
        # event carries its files to the zone.
        self.driver.execute_script(
            "const i = document.createElement('input'); i.type = 'file'; i.id = 'test-drop';"
            "i.hidden = true; document.body.append(i);")
        self.driver.find_element(By.ID, "test-drop").send_keys(str(path))
        self.driver.execute_script(
            "const i = document.getElementById('test-drop'); const t = new DataTransfer();"
            "t.items.add(i.files[0]); i.remove();"
            "document.getElementById('drop').dispatchEvent("
            "new DragEvent('drop', {dataTransfer: t, bubbles: true, cancelable: true}));")

    def paste(self, text):
        area = self.driver.find_element(By.ID, "paste")
        area.clear()
        self.driver.execute_script("arguments[0].value = arguments[1];", area, text)
        self.driver.find_element(By.ID, "paste-go").click()

    def extract(self, give, source, expected):
        """Gives the source; checks the documents downloaded against [(name pattern, file)]."""
        before = {p.name for p in self.downloads.iterdir()}
        give(source)
        self.assertEqual(self.finish(), "ok", source)
        got = self.new_downloads(before, len(expected))
        self.assertEqual(len(got), len(expected), source)
        for path, (pattern, document) in zip(got, expected):
            self.assertRegex(path.name, pattern)
            self.assertEqual(path.read_bytes(), pathlib.Path(document).read_bytes(), path.name)

    def test_sources_give_their_documents(self):
        for name in fixtures.SOURCES:
            stem = name.split(".")[0]
            with self.subTest(name):
                self.extract(self.choose, FIXTURES / name,
                             [(f"^{stem}{STAMP}\\.pdf$", FIXTURES / (name + ".pdf"))])

    def test_options_and_paste(self):
        two = FIXTURES / "two.eml"
        first, second = FIXTURES / "two.eml.pdf", FIXTURES / "two.eml.2.pdf"
        self.driver.find_element(By.ID, "all").click()
        try:
            self.extract(self.choose, two,
                         [(f"^two{STAMP}\\.pdf$", first), (f"^two{STAMP}2\\.pdf$", second)])
            self.driver.find_element(By.ID, "names").click()
            self.extract(self.choose, two, [("^first\\.pdf$", first), ("^second\\.pdf$", second)])
        finally:
            for box in ("all", "names"):
                element = self.driver.find_element(By.ID, box)
                if element.is_selected():
                    element.click()
        scan = FIXTURES / "scan.eml.pdf"
        self.extract(self.paste, base64.b64encode(scan.read_bytes()).decode(),
                     [(f"^pasted{STAMP}\\.pdf$", scan)])

    def test_dropped_file_and_screenshot(self):
        self.extract(self.drop, FIXTURES / "scan.eml",
                     [(f"^scan{STAMP}\\.pdf$", FIXTURES / "scan.eml.pdf")])
        items = self.driver.find_elements(By.CSS_SELECTOR, "#documents li")
        self.assertRegex(items[-1].text, r"^scan" + STAMP + r"\.pdf 2\.1 kB, from scan\.eml$")
        SCREENSHOT.parent.mkdir(parents=True, exist_ok=True)
        self.driver.save_screenshot(str(SCREENSHOT))

    def test_document_downloads_again_from_its_link(self):
        # The link in the list gives the document whole once more, after its first download.
        self.extract(self.choose, FIXTURES / "large.eml",
                     [(f"^large{STAMP}\\.pdf$", FIXTURES / "large.eml.pdf")])
        before = {p.name for p in self.downloads.iterdir()}
        # Clicked from a script: a pointer's click would move where the keyboard starts from.
        self.driver.execute_script(
            "[...document.querySelectorAll('#documents li a')].pop().click();")
        (again,) = self.new_downloads(before, 1)
        self.assertEqual(again.read_bytes(), (FIXTURES / "large.eml.pdf").read_bytes())

    def test_file_without_document(self):
        before = {p.name for p in self.downloads.iterdir()}
        self.choose(FIXTURES / "none.txt")
        self.assertEqual(self.finish(), 'No PDF document found in "none.txt"')
        self.assertEqual({p.name for p in self.downloads.iterdir()}, before)

    def test_large_source_while_page_answers(self):
        document = fixtures.document("large", 150 * 1024 * 1024 // 256)
        source = pathlib.Path(self.scratch.name) / "large.eml"
        source.write_bytes(fixtures.mail([("large.pdf", document)]))
        self.assertGreater(source.stat().st_size, 200 * 1000 * 1000)
        expected = pathlib.Path(self.scratch.name) / "large.pdf"
        expected.write_bytes(document)
        del document
        before = {p.name for p in self.downloads.iterdir()}
        self.choose(source)
        body = self.driver.find_element(By.TAG_NAME, "body")
        seen, slowest = [], 0.0
        while body.get_attribute("data-busy") != "":
            start = time.monotonic()
            seen.append(self.driver.execute_script(
                "return document.getElementById('progress').value;"))
            slowest = max(slowest, time.monotonic() - start)
            time.sleep(0.1)
        self.assertEqual(self.status(), "ok")
        moved = sorted(set(v for v in seen if 0 < v < source.stat().st_size))
        self.assertGreaterEqual(len(moved), 3, "the progress bar moved: %r" % seen)
        self.assertEqual(seen, sorted(seen[:-1]) + seen[-1:], "progress goes forward")
        self.assertLess(slowest, 1.0, "the page answered while the Worker read")
        (got,) = self.new_downloads(before, 1)
        self.assertRegex(got.name, f"^large{STAMP}\\.pdf$")
        self.assertEqual(sha256(got), sha256(expected))
        got.unlink()

    def test_labels_and_keyboard(self):
        # Every control is named by a label, and the drop zone is reached with the keyboard.
        unnamed = self.driver.execute_script(
            "return [...document.querySelectorAll('input, textarea, progress, button')]"
            ".filter(e => e.tagName === 'BUTTON' ? !e.textContent.trim() : !e.labels.length)"
            ".map(e => e.id);")
        self.assertEqual(unnamed, [])
        body = self.driver.find_element(By.TAG_NAME, "body")
        self.driver.execute_script("document.activeElement.blur();")
        body.send_keys("\t")
        self.assertEqual(self.driver.switch_to.active_element.get_attribute("id"), "drop")

    def test_page_opened_from_disk(self):
        # file:// too: the Worker comes from a Blob URL and the module from inside engine.js.
        self.driver.get(SITE.as_uri() + "/index.html")
        try:
            self.assertEqual(self.wait(lambda: self.driver.find_element(
                By.TAG_NAME, "body").get_attribute("data-kernel")), "simd128")
            self.extract(self.choose, FIXTURES / "answer.json",
                         [(f"^answer{STAMP}\\.pdf$", FIXTURES / "answer.json.pdf")])
        finally:
            self.driver.get(self.origin + "/index.html")
            self.wait(lambda: self.driver.find_element(
                By.TAG_NAME, "body").get_attribute("data-kernel"))

    def test_zz_no_request_left_the_page(self):
        # Last (by name): every request of the page, its Worker included, went to its own server
        # (or to its files on disk).
        urls = []
        for entry in self.driver.get_log("performance"):
            found = re.search(r'"url":"([^"]*)"', entry["message"])
            if '"Network.requestWillBeSent"' in entry["message"] and found:
                urls.append(found.group(1))
        self.assertTrue(urls)
        foreign = [u for u in urls
                   if not u.startswith((self.origin + "/", SITE.as_uri() + "/", "blob:", "data:"))]
        self.assertEqual(foreign, [])


if __name__ == "__main__":
    unittest.main(argv=sys.argv[:1], verbosity=2)
