"""The exporter's status page in a real browser: Debian's Chromium, headless,
driven through its DevTools protocol. The page is read after its script ran,
follows a fan that stops without a reload, says when the exporter no longer
answers, and is whole without JavaScript too."""

import base64
import copy
import io
import json
import os
import re
import shutil
import signal
import subprocess
import tempfile
import urllib.request

import demo_system
import jsonschema
import pytest
import websocket
from PIL import Image

HALVEKMON = os.environ["QXHALVEK_HALVEKMON"]
SCHEMA = os.environ["QXHALVEK_STATUS_SCHEMA"]
DEMO_DIR = os.environ["QXHALVEK_DEMO_DIR"]
BOUND = 60.0


def chromium_path():
    configured = os.environ.get("QXHALVEK_CHROMIUM")
    return configured or shutil.which("chromium") or shutil.which("chromium-browser")


def wait_for(what, condition, bound=BOUND):
    return demo_system.wait_for(what, condition, bound)


def get(url):
    with urllib.request.urlopen(url, timeout=10) as response:
        return response.read()


class Exporter:
    def __init__(self, folder):
        self.model_path = os.path.join(folder, "system.json")
        self.model = demo_system.demo_model(DEMO_DIR)
        demo_system.write_model(self.model_path, self.model)
        self.registry = os.path.join(folder, "registry.reg")
        demo_system.write_demo_registry(DEMO_DIR, self.registry)
        self.log = os.path.join(folder, "exporter.log")
        environment = dict(os.environ, QXHALVEK_REGISTRY=self.registry, QXSIM_SYSTEM=self.model_path)
        self.process = subprocess.Popen([HALVEKMON, "--listen", "127.0.0.1:0", "--interval", "1"],
                                        env=environment, stdout=subprocess.DEVNULL, stderr=open(self.log, "w"))

        self.url = f"http://127.0.0.1:{demo_system.serving_port(self.log, BOUND)}/"

    def change(self, change):
        model = copy.deepcopy(self.model)
        change(model)
        demo_system.write_model(self.model_path, model)

    def stop(self):
        if self.process.poll() is None:
            self.process.send_signal(signal.SIGTERM)
            self.process.wait(timeout=30)


class Browser:
    """Headless Chromium with one page, spoken to over the DevTools protocol."""

    def __init__(self, folder):
        port = demo_system.free_port()
        arguments = [chromium_path(), "--headless", "--disable-gpu", "--disable-quic", "--no-first-run",
                     "--disable-background-networking", "--disable-component-update", "--disable-sync",
                     f"--user-data-dir={folder}/profile", f"--remote-debugging-port={port}",
                     "--window-size=1200,900", "about:blank"]
        # Chromium's own sandbox refuses to start as root; users are not root.
        if hasattr(os, "geteuid") and os.geteuid() == 0:
            arguments.insert(1, "--no-sandbox")
        self.process = subprocess.Popen(arguments, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)

        def page_socket():
            try:
                targets = json.loads(get(f"http://127.0.0.1:{port}/json"))
            except OSError:
                return None
            pages = [t for t in targets if t.get("type") == "page"]
            return pages and pages[0]["webSocketDebuggerUrl"]

        self.socket = websocket.create_connection(wait_for("Chromium's DevTools", page_socket), timeout=30)
        self.next_id = 0

    def call(self, method, **params):
        self.next_id += 1
        self.socket.send(json.dumps({"id": self.next_id, "method": method, "params": params}))
        while True:
            message = json.loads(self.socket.recv())
            if message.get("id") == self.next_id:
                if "error" in message:
                    raise RuntimeError(f"{method}: {message['error']}")
                return message.get("result", {})

    def evaluate(self, expression):
        result = self.call("Runtime.evaluate", expression=expression, returnByValue=True)
        return result["result"].get("value")

    def open(self, url):
        self.call("Page.enable")
        self.call("Page.navigate", url=url)
        wait_for("the page loaded", lambda: self.evaluate("document.readyState") == "complete")

    def screenshot(self):
        return base64.b64decode(self.call("Page.captureScreenshot", format="png")["data"])

    def stop(self):
        self.socket.close()
        self.process.terminate()
        self.process.wait(timeout=30)


@pytest.fixture
def folder():
    with tempfile.TemporaryDirectory() as path:
        yield path


@pytest.fixture
def exporter(folder):
    exporter = Exporter(folder)
    yield exporter
    exporter.stop()


@pytest.fixture
def browser(folder):
    if not chromium_path():
        pytest.fail("no chromium on PATH (scripts/install-deps brings Debian's)")
    browser = Browser(folder)
    yield browser
    browser.stop()


STATUS_OF = """(function (resource, reading) {
  const row = document.querySelector(`section[data-resource="${resource}"] tr[data-reading="${reading}"]`);
  return row && {value: row.children[1].textContent, status: row.children[3].textContent};
})"""


def test_the_page_shows_every_part_and_reading_as_the_json_does(exporter, browser):
    browser.open(exporter.url)
    # The script has refreshed the page at least once.
    updated = browser.evaluate("document.getElementById('updated').textContent")
    wait_for("the script's refresh", lambda: browser.evaluate("document.getElementById('updated').textContent") != updated)
    status = json.loads(get(exporter.url + "status.json"))
    shown = browser.evaluate("[...document.querySelectorAll('section.part')].map(s => s.dataset.resource)")
    assert shown == [part["resource"] for part in status["parts"]]
    chassis = next(part for part in status["parts"] if part["resource"] == "PXIChassis1")
    rail = next(reading for reading in chassis["readings"] if reading["name"] == "Volt 3")
    row = browser.evaluate(STATUS_OF + "('PXIChassis1', 'Volt 3')")
    assert row["status"] == rail["status"] == "high"
    assert row["value"].endswith(" V")
    assert browser.evaluate("document.getElementById('overall').textContent") == "CRITICAL"
    assert "PXIChassis1 Volt 3 high" in browser.evaluate("document.getElementById('problems').textContent")
    assert browser.evaluate("document.querySelectorAll('svg.chart polyline').length") > 0
    picture = Image.open(io.BytesIO(browser.screenshot())).convert("L")
    low, high = picture.getextrema()
    assert high - low > 100, "the screenshot is blank"
    assert len(browser.evaluate("document.body.innerText")) > 200


def test_a_fan_that_stops_shows_failed_without_a_reload(exporter, browser):
    browser.open(exporter.url)
    browser.evaluate("window.notReloaded = true")
    exporter.change(lambda model: model["cmc"][0]["attributes"]["0x20100202"].__setitem__(1, 0))
    wait_for("Fan 2 shown stopped",
             lambda: (browser.evaluate(STATUS_OF + "('PXIChassis2', 'Fan 2')") or {}).get("status") == "fan stopped")
    assert browser.evaluate("window.notReloaded") is True
    assert browser.evaluate("document.getElementById('overall').textContent") == "CRITICAL"
    assert "PXIChassis2 Fan 2 fan stopped" in browser.evaluate("document.getElementById('problems').textContent")


def test_the_page_says_when_the_exporter_no_longer_answers(exporter, browser):
    browser.open(exporter.url)
    exporter.stop()
    wait_for("the page saying the exporter is gone",
             lambda: "no longer answers" in browser.evaluate("document.getElementById('stale').textContent"))
    assert browser.evaluate("getComputedStyle(document.getElementById('stale')).display") != "none"


def test_without_javascript_the_server_writes_the_whole_table(exporter):
    page = get(exporter.url).decode("utf-8")
    status = json.loads(get(exporter.url + "status.json"))
    for part in status["parts"]:
        assert f'data-resource="{part["resource"]}"' in page
        for reading in part["readings"]:
            # Every processor's load is one row, as in halvekmon's table.
            shown = "processor load" if reading["group"] == "load" and reading["name"] != "total" else reading["name"]
            assert f'data-reading="{shown}"' in page, shown
    assert "PXIChassis1 Volt 3 high" in page, "the page does not lead with the reading out of its limits"
    # Nothing from elsewhere: no file, font or script of another address.
    assert not re.search(r'(src|href)="(https?:)?//|@import|url\(', page), "the page loads something from elsewhere"


def test_status_json_follows_its_schema_and_carries_the_last_hour(exporter):
    schema = json.load(open(SCHEMA, encoding="utf-8"))
    # Two readings at least (the exporter reads every second on its own), so
    # that there is a history to check.
    wait_for("a second sample", lambda: any(
        len(reading["history"]) >= 2 or reading["history"] and reading["history"][-1][0] > reading["history"][0][0]
        for part in json.loads(get(exporter.url + "status.json"))["parts"] for reading in part["readings"]))
    status = json.loads(get(exporter.url + "status.json"))
    jsonschema.validate(status, schema)
    chassis = next(part for part in status["parts"] if part["resource"] == "PXIChassis1")
    rail = next(reading for reading in chassis["readings"] if reading["name"] == "Volt 3")
    assert rail["history"][-1][2] == 2, "the rail above its limit is a sample of severity 2"
