#!/usr/bin/env python3
"""korvan-serve makes no system call that its unit's SystemCallFilter= refuses.

A refused call fails with EPERM only where the unit runs under systemd, so
nothing else would show it before a bench does. The program runs under
strace against the simulated adapter and serves what a bench asks of it: the
list (discovery reads /sys), an adapter's state, a switch, a lease taken,
a switch refused under it, the event stream, the lease given back, the page;
then SIGTERM ends it. Every call it made must be one the unit's filter
lets through, as systemd-analyze expands its groups.

Usage: service_syscalls_test.py KORVAN_SERVE KORVAN_SIM UNIT_FILE
Skips (77) where strace or systemd-analyze is missing or tracing is not
allowed.
"""
import json
import os
import re
import shutil
import signal
import subprocess
import sys
import tempfile
import time
import urllib.error
import urllib.request

SKIP = 77


def skip(reason):
    print(f"SKIPPED: {reason}")
    sys.exit(SKIP)


def filter_members(name, seen):
    """The system calls a name of the filter stands for: a group, recursively, or the call itself."""
    if not name.startswith("@"):
        return {name}
    if name in seen:
        return set()
    seen.add(name)
    listing = subprocess.run(["systemd-analyze", "syscall-filter", name], capture_output=True, text=True,
                             check=True).stdout
    calls = set()
    for line in listing.splitlines()[1:]:
        word = line.strip()
        if word and not word.startswith("#") and " " not in word:
            calls |= filter_members(word, seen)
    return calls


def unit_filter(unit):
    """(allowed, refused) from the unit's SystemCallFilter= lines, the first one an allow list."""
    allowed, refused = None, set()
    with open(unit, encoding="utf-8") as text:
        for line in text:
            match = re.match(r"SystemCallFilter=(~?)(.*)", line.strip())
            if not match:
                continue
            names = set()
            for name in match.group(2).split():
                names |= filter_members(name, set())
            if match.group(1):
                refused |= names
            elif allowed is None:
                allowed = names
            else:
                allowed |= names
    return allowed, refused


def request(base, path, method="GET", body=None, headers=None):
    data = None if body is None else json.dumps(body).encode()
    headers = dict(headers or {})
    if data is not None:
        headers["Content-Type"] = "application/json"
    try:
        with urllib.request.urlopen(urllib.request.Request(base + path, data, headers, method=method),
                                    timeout=10) as answer:
            return answer.status, answer.read()
    except urllib.error.HTTPError as error:
        return error.code, error.read()


def main():
    serve, sim, unit = sys.argv[1:4]
    if not shutil.which("strace"):
        skip("strace is not installed (apt-get install strace)")
    if not shutil.which("systemd-analyze"):
        skip("systemd-analyze is not installed (apt-get install systemd)")
    if subprocess.run(["strace", "-o", os.devnull, "true"], capture_output=True).returncode != 0:
        skip("strace cannot trace here (ptrace is not allowed)")
    allowed, refused = unit_filter(unit)
    if not allowed:
        print(f"FAILED: {unit} has no SystemCallFilter= allow list")
        return 1

    with tempfile.TemporaryDirectory() as work:
        port = os.path.join(work, "adapter")
        trace = os.path.join(work, "trace")
        simulator = subprocess.Popen([sim, "--link", port], stdout=subprocess.DEVNULL)
        tracer = None
        try:
            for _ in range(100):
                if os.path.exists(port):
                    break
                time.sleep(0.05)
            tracer = subprocess.Popen(["strace", "-f", "-qq", "-o", trace, serve, "--listen", "127.0.0.1:0",
                                       "--adapter", port], stdout=subprocess.PIPE, text=True)
            listening = tracer.stdout.readline()
            address = re.search(r"http://[^/]+", listening)
            if not address:
                print(f"FAILED: korvan-serve did not say where it listens: {listening!r}")
                return 1
            base = address.group(0)

            status, listed = request(base, "/api/v1/adapters")
            assert status == 200, (status, listed)
            adapter = f"/api/v1/adapters/{json.loads(listed)[0]['id']}"
            for path, method, body, headers, expected in [
                (adapter, "GET", None, None, 200),
                (adapter + "/lines", "POST", {"on": ["kline"], "off": ["pin15"]}, None, 200),
                (adapter + "/lease", "POST", {"holder": "bench", "seconds": 60}, None, 200),
            ]:
                status, answer = request(base, path, method, body, headers)
                assert status == expected, (path, method, status, answer)
            lease = json.loads(answer)["lease"]
            status, answer = request(base, adapter + "/lines", "POST", {"off": ["kline"]})
            assert status == 423, (status, answer)
            with urllib.request.urlopen(base + "/api/v1/events", timeout=10) as events:
                events.readline()
            status, answer = request(base, adapter + "/lease", "DELETE", headers={"Korvan-Lease": lease})
            assert status == 200, (status, answer)
            status, _ = request(base, "/")
            assert status == 200, status

            # strace's own child is the service; SIGTERM is how systemd stops it.
            with open(f"/proc/{tracer.pid}/task/{tracer.pid}/children", encoding="ascii") as children:
                os.kill(int(children.read().split()[0]), signal.SIGTERM)
            tracer.wait(timeout=10)
        finally:
            if tracer and tracer.poll() is None:
                tracer.kill()
            simulator.terminate()
            simulator.wait()

        made = set()
        with open(trace, encoding="utf-8", errors="replace") as lines:
            for line in lines:
                match = re.match(r"\d+\s+([a-z_0-9]+)\(", line)
                if match:
                    made.add(match.group(1))

    outside = sorted(call for call in made if call not in allowed or call in refused)
    if outside:
        print(f"FAILED: korvan-serve makes system calls the unit's filter refuses: {' '.join(outside)}")
        return 1
    print(f"ok: the {len(made)} system calls korvan-serve made are all let through by the unit's filter")
    return 0


if __name__ == "__main__":
    sys.exit(main())
