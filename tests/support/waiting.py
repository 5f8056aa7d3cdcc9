"""The one bounded wait of the Python suites: a test never waits without end."""

import time


def wait_for(condition, message: str, seconds: float = 5) -> None:
    deadline = time.monotonic() + seconds
    while not condition():
        if time.monotonic() > deadline:
            raise TimeoutError(message)
        time.sleep(0.02)
