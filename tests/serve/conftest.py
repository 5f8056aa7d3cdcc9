"""Fixtures for the service's tests: simulated adapters on pseudo-terminals,
korvan-serve serving them on a free loopback port, and a small HTTP client.

The programs come from the build (KORVAN_SERVE, KORVAN_SIM); each fixture
stops what it started, and every wait has a bound."""

import http.client
import json
import os
import pathlib
import subprocess
import tempfile
import time

import pytest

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
        if "listening on http://" not in line:
            self.process.kill()
            self.process.wait()
            raise RuntimeError(f"korvan-serve did not start: {line!r} {self.logged()!r}")
        self.url = line.split("listening on ")[1].strip().rstrip("/")
        self.host, port = self.url.removeprefix("http://").rsplit(":", 1)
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


def wait_for(condition, message: str, seconds: float = 5) -> None:
    deadline = time.monotonic() + seconds
    while not condition():
        if time.monotonic() > deadline:
            raise TimeoutError(message)
        time.sleep(0.02)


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
