#!/usr/bin/env python3
"""What the pytest plugin's marker costs a test, on the simulated adapter.

Two pytest runs of COUNT tests each, alternating over ROUNDS: one whose
tests carry @pytest.mark.korvan_lines(on="pin9") (the adapter's turn taken,
the lines read, switched, read and put back, the turn given back), one whose
tests take the korvan_adapter fixture alone (the turn taken and given back,
nothing switched), and one of plain tests. The difference of the medians over
COUNT is the cost per test; pytest's own start-up and the one identification
of the session fall on every run alike. The floor is the goal of 2 ms per
marked test; the last line is `pytest_marker_overhead_vs_goal: <ratio>`.

Usage: pytest_marker_overhead.py LIBRARY KORVAN_SIM PYTHON_PACKAGE_DIR [ROUNDS [COUNT]]
"""

import os
import statistics
import subprocess
import sys
import tempfile
import time
from pathlib import Path

from simulated_port import simulated_port

GOAL_MS = 2.0

TESTS = {
    "marked": 'import pytest\n\n@pytest.mark.parametrize("n", range({count}))\n'
    '@pytest.mark.korvan_lines(on="pin9")\ndef test_marked(korvan_adapter, n):\n    pass\n',
    "fixture": 'import pytest\n\n@pytest.mark.parametrize("n", range({count}))\n'
    "def test_fixture(korvan_adapter, n):\n    pass\n",
    "plain": 'import pytest\n\n@pytest.mark.parametrize("n", range({count}))\ndef test_plain(n):\n    pass\n',
}


def python_with_pytest() -> str:
    """This Python when it has pytest, else Debian's (another python3, such as
    a pyenv one, may come first in PATH without it)."""
    for candidate in (sys.executable, "/usr/bin/python3"):
        if subprocess.run([candidate, "-c", "import pytest"], capture_output=True).returncode == 0:
            return candidate
    raise SystemExit("no python3 with pytest (apt-get install python3-pytest)")


def main() -> int:
    library, sim, package_dir = (os.path.abspath(argument) for argument in sys.argv[1:4])
    rounds = int(sys.argv[4]) if len(sys.argv) > 4 else 7
    count = int(sys.argv[5]) if len(sys.argv) > 5 else 300
    environment = {**os.environ, "KORVAN_LIBRARY": library, "PYTHONPATH": package_dir, "PYTHONDONTWRITEBYTECODE": "1"}
    python = python_with_pytest()
    with tempfile.TemporaryDirectory() as work, simulated_port(sim, work) as link:
        for name, text in TESTS.items():
            Path(work, f"test_{name}.py").write_text(text.format(count=count))

        def run(name: str) -> float:
            command = [python, "-m", "pytest", "-q", "-p", "no:cacheprovider", "-p", "no:xdist"]
            command += ["-p", "korvan.pytest_plugin", "--korvan-port", str(link), f"test_{name}.py"]
            start = time.perf_counter()
            done = subprocess.run(command, cwd=work, env=environment, capture_output=True, text=True)
            if done.returncode:
                raise SystemExit(f"pytest failed on test_{name}.py:\n{done.stdout}{done.stderr}")
            return time.perf_counter() - start

        times: dict = {name: [] for name in TESTS}
        for r in range(rounds):
            order = list(TESTS) if r % 2 else list(reversed(TESTS))
            for name in order:
                times[name].append(run(name))

    plain = statistics.median(times["plain"])
    marker_ms = (statistics.median(times["marked"]) - plain) * 1000 / count
    fixture_ms = (statistics.median(times["fixture"]) - plain) * 1000 / count
    print(f"pytest_fixture_per_test_ms: {fixture_ms:.2f}")
    print(f"pytest_marker_per_test_ms: {marker_ms:.2f}")
    print(f"pytest_marker_overhead_vs_goal: {marker_ms / GOAL_MS:.2f}")
    return 0


if __name__ == "__main__":
    sys.exit(main())
