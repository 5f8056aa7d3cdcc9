#!/usr/bin/env python3
"""Python's on()/off() against the same switching through the C API.

Both run against one simulated adapter, in rounds that alternate which side
goes first so that a change in the machine's load falls on both alike; each
round times COUNT calls (pin1 on, pin1 off, ...) after the adapter was
identified, process start-up excluded. The ratio of the medians over the
rounds is what the Python layer (ctypes and the package's own checks) adds
to a call of the library; the last line is `py_vs_c_api: <ratio>`.

Usage: py_vs_c_api.py LIBRARY KORVAN_SIM C_API_CYCLES PYTHON_PACKAGE_DIR [ROUNDS [COUNT]]
"""

import os
import statistics
import subprocess
import sys
import tempfile
import time

from simulated_port import simulated_port


def main() -> int:
    library, sim, c_cycles, package_dir = sys.argv[1:5]
    rounds = int(sys.argv[5]) if len(sys.argv) > 5 else 21
    count = int(sys.argv[6]) if len(sys.argv) > 6 else 200
    os.environ["KORVAN_LIBRARY"] = library
    sys.path.insert(0, package_dir)
    import korvan

    with tempfile.TemporaryDirectory() as work, simulated_port(sim, work) as link:
        adapter = korvan.open(port=str(link))

        def python_round() -> float:
            start = time.perf_counter()
            for i in range(count):
                if i % 2:
                    adapter.off("pin1")
                else:
                    adapter.on("pin1")
            return (time.perf_counter() - start) * 1e6 / count

        def c_round() -> float:
            out = subprocess.run([c_cycles, str(link), str(count)], check=True, capture_output=True, text=True)
            return float(out.stdout)

        py_times, c_times = [], []
        for r in range(rounds):
            first, second = (python_round, c_round) if r % 2 else (c_round, python_round)
            for side in (first, second):
                (py_times if side is python_round else c_times).append(side())
        adapter.close()

    py_median, c_median = statistics.median(py_times), statistics.median(c_times)
    print(f"python_on_off_us: {py_median:.1f}")
    print(f"c_api_switch_us: {c_median:.1f}")
    print(f"py_vs_c_api: {py_median / c_median:.2f}")
    return 0


if __name__ == "__main__":
    sys.exit(main())
