"""pytest plugin: the `korvan` fixture and the `korvan_lines` marker.

Registered through the "pytest11" entry point of the installed package, so a
bench's tests need no conftest.py. The adapter is chosen by
--korvan-adapter SELECTOR (or KORVAN_ADAPTER), or --korvan-port PORT (or
KORVAN_PORT) for one port the system does not list; neither takes the first
adapter found.

    @pytest.mark.korvan_lines(on=["pin9"], off=["kline"])
    def test_ecu_answers(korvan):
        ...

The marker sets its lines before the test and, after it, passed or failed,
puts back to where they were before the marker exactly the lines that the
marker or the test changed, in one write built from the state the adapter
reports then; a line that nobody in the test changed is not written.
"""

from __future__ import annotations

import os
from typing import Iterator

import pytest

import korvan as korvan_api


def pytest_addoption(parser: pytest.Parser) -> None:
    group = parser.getgroup("korvan", "KORVAN adapter")
    group.addoption(
        "--korvan-adapter",
        default=os.environ.get("KORVAN_ADAPTER"),
        metavar="SELECTOR",
        help="the adapter for the korvan fixture: serial:NUMBER, usb:PLACE or a port (env KORVAN_ADAPTER)",
    )
    group.addoption(
        "--korvan-port",
        default=os.environ.get("KORVAN_PORT"),
        metavar="PORT",
        help="instead, one port to try whether or not the system lists it (env KORVAN_PORT)",
    )


def pytest_configure(config: pytest.Config) -> None:
    config.addinivalue_line(
        "markers",
        "korvan_lines(on=(), off=()): connect and open these lines before the test; "
        "afterwards put back the lines the test changed",
    )


@pytest.fixture
def korvan(request: pytest.FixtureRequest) -> Iterator[korvan_api.Adapter]:
    """The adapter chosen by --korvan-adapter or --korvan-port, identified."""
    selector = request.config.getoption("korvan_adapter")
    port = request.config.getoption("korvan_port")
    if selector and port:
        raise pytest.UsageError("give --korvan-adapter or --korvan-port, not both")
    with korvan_api.open(selector, port=port) as adapter:
        yield adapter


@pytest.fixture(autouse=True)
def _korvan_lines(request: pytest.FixtureRequest) -> Iterator[None]:
    marker = request.node.get_closest_marker("korvan_lines")
    if marker is None:
        yield
        return
    unknown = set(marker.kwargs) - {"on", "off"}
    if marker.args or unknown:
        raise pytest.UsageError("korvan_lines takes on=[...] and off=[...] only")
    on_bits = korvan_api.line_bits(marker.kwargs.get("on", ()))
    off_bits = korvan_api.line_bits(marker.kwargs.get("off", ()))
    adapter: korvan_api.Adapter = request.getfixturevalue("korvan")
    before = adapter.read()
    set_up = adapter.switch(on_bits, off_bits)
    try:
        yield
    finally:
        after = adapter.read()
        changed = (before ^ set_up) | (set_up ^ after)
        if changed:
            adapter.switch(before & changed & korvan_api.ALL_LINES, ~before & changed & korvan_api.ALL_LINES)
