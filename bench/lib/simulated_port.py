"""The simulated adapter the Python benchmarks switch: korvan-sim on a
pseudo-terminal behind a link in a folder of the caller's, stopped on leaving."""

import contextlib
import subprocess
import time
from pathlib import Path
from typing import Iterator


@contextlib.contextmanager
def simulated_port(sim: str, folder: str, seconds: float = 5) -> Iterator[Path]:
    link = Path(folder) / "korvan"
    simulator = subprocess.Popen([sim, "--link", str(link)], stdout=subprocess.DEVNULL)
    try:
        deadline = time.monotonic() + seconds
        while not link.is_symlink():
            if time.monotonic() > deadline:
                raise SystemExit("the simulated adapter did not start")
            time.sleep(0.02)
        yield link
    finally:
        simulator.terminate()
        simulator.wait()
