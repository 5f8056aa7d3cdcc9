"""pytest plugin: the `korvan_adapter` fixture and the `korvan_lines` marker.

Registered through the "pytest11" entry point of the installed package, so a
bench's tests need no conftest.py. It is inert until asked: loading it adds
options and the marker's name, nothing else; the library is loaded when a
test uses the fixture or the marker. The adapter is chosen by
--korvan-adapter SELECTOR (or KORVAN_ADAPTER), or --korvan-port PORT (or
KORVAN_PORT) for one port the system does not list; neither takes the first
adapter found.

    @pytest.mark.korvan_lines(on=["pin9"], off="kline")
    def test_ecu_answers(korvan_adapter):
        ...

The fixture (also named `korvan`, for older tests) holds the adapter's turn
from set-up to restore, so tests in parallel workers (pytest -n 4) or in
another job on the same bench take turns and never see each other's lines.
The marker sets its lines before the test and, after it, passed or failed,
puts back to where they were before the marker exactly the lines that the
marker or the test changed, in one write built from the state the adapter
reports then, through the plugin's own handle (whatever the test did with
the one it was given); a line that nobody in the test changed is not
written.
"""

from __future__ import annotations

import errno
import os
from typing import TYPE_CHECKING, Iterator, Optional

import pytest

if TYPE_CHECKING:
    import korvan as api

HELP_TURNS = (
    "Tests that use the adapter take turns with other processes using it "
    "(parallel workers, other jobs): each holds the adapter from set-up to restore."
)


def pytest_addoption(parser: pytest.Parser) -> None:
    group = parser.getgroup("korvan", "KORVAN adapter. " + HELP_TURNS)
    group.addoption(
        "--korvan-adapter",
        default=os.environ.get("KORVAN_ADAPTER"),
        metavar="SELECTOR",
        help="the adapter for the korvan_adapter fixture: serial:NUMBER, usb:PLACE or a port (env KORVAN_ADAPTER)",
    )
    group.addoption(
        "--korvan-port",
        default=os.environ.get("KORVAN_PORT"),
        metavar="PORT",
        help="instead, one port to try whether or not the system lists it (env KORVAN_PORT)",
    )
    group.addoption(
        "--korvan-patience",
        default=60.0,
        type=float,
        metavar="SECONDS",
        help="how long a test waits for its turn on the adapter (default 60)",
    )
    group.addoption(
        "--korvan-skip-missing",
        action="store_true",
        help="skip the tests that use the adapter when none is found, instead of failing them",
    )
    group.addoption(
        "--korvan-restore",
        action="store_true",
        help="at the end of the session, put every line back as the session found it",
    )


def pytest_configure(config: pytest.Config) -> None:
    config.addinivalue_line(
        "markers",
        "korvan_lines(on=(), off=()): connect and open these lines (a name or a list of names) "
        "before the test; afterwards put back the lines the test changed. " + HELP_TURNS,
    )
    if config.getoption("korvan_adapter") and config.getoption("korvan_port"):
        raise pytest.UsageError("give --korvan-adapter or --korvan-port, not both")
    patience = config.getoption("korvan_patience")
    if not 0 <= patience <= 4_000_000:
        raise pytest.UsageError(f"--korvan-patience takes 0 to 4000000 seconds, not {patience}")
    config.stash[_SESSION] = _Session(config)


def pytest_collection_modifyitems(items: list[pytest.Item]) -> None:
    # A marked test gets the fixture even when it does not name it.
    for item in items:
        if item.get_closest_marker("korvan_lines") is not None:
            names = getattr(item, "fixturenames", None)
            if names is not None and "korvan_adapter" not in names and "korvan" not in names:
                names.append("korvan_adapter")


def pytest_sessionfinish(session: pytest.Session) -> None:
    state = session.config.stash.get(_SESSION, None)
    if state is not None:
        state.finish()


class _Session:
    """The plugin's own handle, opened on first use, and the lines' state then."""

    def __init__(self, config: pytest.Config) -> None:
        self.config = config
        self.own: Optional[api.Adapter] = None
        self.given: Optional[api.Adapter] = None
        self.first_mask: Optional[int] = None

    def _open(self) -> api.Adapter:
        import korvan as api

        selector = self.config.getoption("korvan_adapter")
        port = self.config.getoption("korvan_port")
        try:
            return api.open(selector or None, port=port or None, patience=self.config.getoption("korvan_patience"))
        except (api.NotFound, api.LibraryNotFound, api.PortError) as error:
            missing = not isinstance(error, api.PortError) or error.errno == errno.ENOENT
            if missing and self.config.getoption("korvan_skip_missing"):
                pytest.skip(f"no KORVAN adapter ({error})")
            raise

    def adapter(self) -> api.Adapter:
        if self.own is None:
            self.own = self._open()
        return self.own

    def given_adapter(self) -> api.Adapter:
        """The test's handle: a fresh one if a test closed the last."""
        if self.given is None or self.given.closed:
            self.given = self._open()
        return self.given

    def finish(self) -> None:
        if self.own is None:
            return
        try:
            if self.config.getoption("korvan_restore") and self.first_mask is not None:
                with self.own.reserved():
                    self.own.set(self.first_mask)
        finally:
            self.own.close()
            if self.given is not None:
                self.given.close()


_SESSION = pytest.StashKey[_Session]()


def _marker_bits(request: pytest.FixtureRequest) -> tuple[int, int, bool]:
    import korvan as api

    marker = request.node.get_closest_marker("korvan_lines")
    if marker is None:
        return 0, 0, False
    unknown = set(marker.kwargs) - {"on", "off"}
    if marker.args or unknown:
        raise pytest.UsageError("korvan_lines takes on=... and off=... only")
    return api.line_bits(marker.kwargs.get("on", ())), api.line_bits(marker.kwargs.get("off", ())), True


@pytest.fixture
def korvan_adapter(request: pytest.FixtureRequest) -> Iterator[api.Adapter]:
    """The adapter chosen by --korvan-adapter or --korvan-port, identified,
    held for this test alone, its marked lines set and put back."""
    import korvan as api

    on_bits, off_bits, marked = _marker_bits(request)
    session = request.config.stash[_SESSION]
    own = session.adapter()
    given = session.given_adapter()
    with own.reserved():
        if not marked and session.first_mask is not None:
            yield given  # nothing to set or put back: no exchange but the test's own
            return
        before = own.read()
        if session.first_mask is None:
            session.first_mask = before
        set_up = own.switch(on_bits, off_bits) if marked else before
        try:
            yield given
        finally:
            if marked:
                after = own.read()
                changed = (before ^ set_up) | (set_up ^ after)
                if changed & api.ALL_LINES:
                    lines = changed & api.ALL_LINES
                    own.switch(before & lines, ~before & lines)


@pytest.fixture(name="korvan")
def _korvan_under_its_first_name(korvan_adapter: api.Adapter) -> api.Adapter:
    """The same adapter as korvan_adapter, under its first name."""
    return korvan_adapter


