"""The page served from a local directory and headless Chromium on it, with every request that
is not to that server sent to a dead proxy: what the page test and its benchmark share."""
import functools
import http.server
import threading

from selenium import webdriver


class QuietHandler(http.server.SimpleHTTPRequestHandler):
    def log_message(self, *args):
        pass


def serve(directory):
    """A server of `directory` on a free port of 127.0.0.1, in a thread of its own."""
    handler = functools.partial(QuietHandler, directory=str(directory))
    server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), handler)
    threading.Thread(target=server.serve_forever, daemon=True).start()
    return server


def chromium(downloads):
    """Headless Chromium that saves downloads in `downloads` without asking."""
    options = webdriver.ChromeOptions()
    # As root (CI) only without the sandbox; a container's small /dev/shm is not used.
    for argument in ("--headless=new", "--no-sandbox", "--disable-dev-shm-usage",
                     "--window-size=1000,1000",
                     # Loopback alone bypasses a proxy: every other request goes to a port
                     # where nothing listens.
                     "--proxy-server=127.0.0.1:9"):
        options.add_argument(argument)
    options.add_experimental_option("prefs", {
        "download.default_directory": str(downloads),
        "download.prompt_for_download": False,
        "profile.default_content_setting_values.automatic_downloads": 1,
    })
    options.set_capability("goog:loggingPrefs", {"performance": "ALL", "browser": "ALL"})
    return webdriver.Chrome(options=options)
