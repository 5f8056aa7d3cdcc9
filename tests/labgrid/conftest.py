"""Fixtures for the labgrid tests: a simulated adapter on a pseudo-terminal,
korvan-serve with a token serving it on a free loopback port, and labgrid
environments written from YAML text.

The programs come from the build (KORVAN_SIM, KORVAN_SERVE); each fixture
stops what it started, and every wait has a bound."""

import json
import os
import pathlib
import subprocess
import urllib.error
import urllib.request

import pytest
from labgrid import Environment

import korvan
from waiting import wait_for

SIM = os.environ["KORVAN_SIM"]
SERVE = os.environ["KORVAN_SERVE"]
TOKEN = "labgrid-test-token-0123456789"


@pytest.fixture
def sim(tmp_path):
    """The port of a simulated adapter (firmware 0x2000) with every line open."""
    port = str(tmp_path / "korvan")
    process = subprocess.Popen([SIM, "--link", port, "--firmware", "0x2000"], stdout=subprocess.DEVNULL)
    try:
        wait_for(lambda: os.path.islink(port), "the simulated adapter did not start")
        yield port
    finally:
        process.terminate()
        process.wait(timeout=10)


@pytest.fixture
def adapter(sim):
    """The simulated adapter opened directly, to see what labgrid switched."""
    with korvan.open(port=sim) as opened:
        yield opened


class Service:
    """korvan-serve with a token on a free loopback port, serving one adapter."""

    def __init__(self, folder: pathlib.Path, port: str):
        self.token_file = folder / "token"
        self.token_file.write_text(TOKEN + "\n")
        self.token_file.chmod(0o600)  # korvan-serve refuses a token others may read
        self.log = open(folder / "korvan-serve.log", "w")  # a pipe nobody reads would stop it once full
        self.port = port
        self.start("127.0.0.1:0")
        self.adapter = self.request("GET", "/api/v1/adapters")[1][0]["id"]

    def start(self, listen: str) -> None:
        self.process = subprocess.Popen(
            [SERVE, "--listen", listen, "--token-file", str(self.token_file), "--adapter", self.port],
            stdout=subprocess.PIPE,
            stderr=self.log,
            text=True,
        )
        line = self.process.stdout.readline()
        if "listening on " not in line:
            self.stop()
            raise RuntimeError(f"korvan-serve did not start: {line!r}")
        self.url = line.split("listening on ")[1].strip().rstrip("/")

    def restart(self) -> None:
        """A new korvan-serve on the same address, which knows no lease of the old one."""
        self.process.terminate()
        self.process.wait(timeout=10)
        self.start(self.url.split("://", 1)[1])

    def request(self, method: str, path: str, body=None, lease=None):
        """(status, JSON body) of one request, as another client with the token."""
        headers = {"Authorization": f"Bearer {TOKEN}", "Content-Type": "application/json"}
        if lease:
            headers["Korvan-Lease"] = lease
        data = json.dumps(body).encode() if body is not None else None
        request = urllib.request.Request(self.url + path, data=data, headers=headers, method=method)
        try:
            with urllib.request.urlopen(request, timeout=10) as answer:
                return answer.status, json.loads(answer.read())
        except urllib.error.HTTPError as error:
            return error.code, json.loads(error.read())

    def state(self) -> dict:
        return self.request("GET", f"/api/v1/adapters/{self.adapter}")[1]

    def stop(self) -> None:
        self.process.terminate()
        self.process.wait(timeout=10)
        self.log.close()


@pytest.fixture
def service(tmp_path, sim):
    started = Service(tmp_path, sim)
    yield started
    started.stop()


@pytest.fixture
def environment(tmp_path):
    """environment(YAML) -> a labgrid Environment read from that text; cleaned up after the test."""
    made = []

    def make(text: str) -> Environment:
        config = tmp_path / f"env-{len(made)}.yaml"
        config.write_text(text)
        made.append(Environment(config_file=str(config)))
        return made[-1]

    yield make
    for env in made:
        env.cleanup()
