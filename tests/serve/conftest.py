"""Fixtures for the service's tests: simulated adapters on pseudo-terminals,
korvan-serve serving them on a free loopback port, and a small HTTP client.

The programs come from the build (KORVAN_SERVE, KORVAN_SIM); each fixture
stops what it started, and every wait has a bound."""

import http.client
import json
import os
import pathlib
import shutil
import subprocess
import tempfile

import pytest
from waiting import wait_for

SERVE = os.environ["KORVAN_SERVE"]
SIM = os.environ["KORVAN_SIM"]


class SimulatedAdapter:
    def __init__(self, folder: pathlib.Path, name: str, *options: str):
        self.port = str(folder / name)
        self.log = folder / f"{name}.log"
        self.process = subprocess.Popen(
            [SIM, "--link", self.port, "--log", str(self.log), *options],
            stdout=subprocess.DEVNULL,
        )
        wait_for(lambda: os.path.islink(self.port), "the simulated adapter did not start")

    def frames(self) -> list[str]:
        """The frames the adapter received, as hex text ("5e 01 03")."""
        if not self.log.exists():
            return []
        return [" ".join(line.split()[2:]) for line in self.log.read_text().splitlines()]

    def stop(self) -> None:
        self.process.terminate()
        self.process.wait(timeout=10)


class Service:
    """korvan-serve on a free loopback port, with the address it printed."""

    def __init__(self, *options: str):
        # Its log goes to a file: a pipe nobody reads would stop the service once full.
        self.log = tempfile.NamedTemporaryFile(prefix="korvan-serve-", suffix=".log")
        self.process = subprocess.Popen(
            [SERVE, "--listen", "127.0.0.1:0", *options],
            stdout=subprocess.PIPE,
            stderr=self.log,
            text=True,
        )
        line = self.process.stdout.readline()
        if "listening on http://" not in line and "listening on https://" not in line:
            self.process.kill()
            self.process.wait()
            raise RuntimeError(f"korvan-serve did not start: {line!r} {self.logged()!r}")
        self.url = line.split("listening on ")[1].strip().rstrip("/")
        self.host, port = self.url.split("://", 1)[1].rsplit(":", 1)
        self.port = int(port)

    def connection(self, timeout: float = 10) -> http.client.HTTPConnection:
        return http.client.HTTPConnection(self.host, self.port, timeout=timeout)

    def request(self, method: str, path: str, body=None, headers=None, token=None):
        """(status, headers, JSON body or text) of one request on a new connection."""
        headers = dict(headers or {})
        if token:
            headers["Authorization"] = f"Bearer {token}"
        data = None
        if body is not None:
            data = body if isinstance(body, (bytes, str)) else json.dumps(body)
            headers.setdefault("Content-Type", "application/json")
        connection = self.connection()
        try:
            connection.request(method, path, body=data, headers=headers)
            response = connection.getresponse()
            payload = response.read()
            if response.getheader("Content-Type", "").startswith("application/json"):
                payload = json.loads(payload)
            return response.status, response.headers, payload
        finally:
            connection.close()

    def logged(self) -> str:
        """What the service has written on stderr so far."""
        return pathlib.Path(self.log.name).read_text(errors="replace")

    def stop(self) -> None:
        self.process.terminate()
        self.process.wait(timeout=10)
        self.log.close()


@pytest.fixture
def adapters(tmp_path):
    """A simulated adapter with all lines (firmware 0x2000) and an old one that switches pin 15 only."""
    started = {
        "full": SimulatedAdapter(tmp_path, "full", "--firmware", "0x2000"),
        "old": SimulatedAdapter(tmp_path, "old", "--firmware", "0x0105"),
    }
    yield started
    for adapter in started.values():
        adapter.stop()


@pytest.fixture
def service(adapters):
    """korvan-serve serving both simulated adapters, as ids port-full and port-old."""
    started = Service("--adapter", adapters["full"].port, "--adapter", adapters["old"].port)
    yield started
    started.stop()


# Chromium that asks nothing of the network but the service: no updates,
# no sync, no metrics, no safe-browsing lists, no first-run pages. The
# sandbox is off because it cannot start as root nor in many containers; the
# browser loads nothing but the service's own page on the loopback address.
CHROMIUM_FLAGS = [
    "--headless=new",
    "--no-sandbox",
    "--disable-gpu",
    "--disable-dev-shm-usage",
    "--disable-background-networking",
    "--disable-component-update",
    "--disable-sync",
    "--disable-default-apps",
    "--disable-extensions",
    "--disable-breakpad",
    "--disable-client-side-phishing-detection",
    "--disable-domain-reliability",
    "--disable-features=Translate,OptimizationHints,MediaRouter,AutofillServerCommunication",
    "--metrics-recording-only",
    "--no-first-run",
    "--no-default-browser-check",
    "--no-pings",
    "--password-store=basic",
    "--safebrowsing-disable-auto-update",
]


def _chromium_parts():
    """(selenium's webdriver module, chromium, chromedriver), or a skip naming the package."""
    try:
        from selenium import webdriver
    except ImportError:
        pytest.skip("selenium is missing: apt-get install python3-selenium")
    chromium = shutil.which("chromium") or shutil.which("chromium-browser")
    if not chromium:
        pytest.skip("chromium is missing: apt-get install chromium")
    driver = shutil.which("chromedriver") or shutil.which("/usr/bin/chromedriver")
    if not driver:
        pytest.skip("chromedriver is missing: apt-get install chromium-driver")
    return webdriver, chromium, driver


@pytest.fixture
def open_browser(tmp_path):
    """open_browser(width=, height=, pixel_ratio=): headless Chromium with a
    fresh profile and a performance log of every request; a pixel_ratio
    emulates a phone of that width, height and density."""
    webdriver, chromium, driver = _chromium_parts()
    from selenium.webdriver.chrome.service import Service as DriverService

    opened = []

    def open_one(width: int = 1000, height: int = 700, pixel_ratio: float | None = None):
        profile = tmp_path / f"chromium-profile-{len(opened)}"
        options = webdriver.ChromeOptions()
        options.binary_location = chromium
        for flag in CHROMIUM_FLAGS:
            options.add_argument(flag)
        options.add_argument(f"--user-data-dir={profile}")
        if pixel_ratio is None:
            options.add_argument(f"--window-size={width},{height}")
        else:
            options.add_experimental_option(
                "mobileEmulation",
                {"deviceMetrics": {"width": width, "height": height, "pixelRatio": pixel_ratio, "touch": True}},
            )
        options.set_capability("goog:loggingPrefs", {"performance": "ALL", "browser": "ALL"})
        browser = webdriver.Chrome(service=DriverService(driver), options=options)
        opened.append(browser)
        return browser

    yield open_one
    for browser in opened:
        browser.quit()
