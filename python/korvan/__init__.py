"""Switch the lines of a KORVAN adapter from Python: a thin layer over libkorvan.

    import korvan
    with korvan.open("serial:A600XYZ") as adapter:
        adapter.on("pin9", "kline")
        print(adapter.status())

Every call opens the adapter's port, makes its exchanges and closes it, so
other software may use the port in between; the object holds no port. Each
switching call writes a mask built from the state the adapter has just
reported and returns the state the adapter reports afterwards. Lines are
named as korvanctl names them (any letter case, K-LINE and K-LINE-TX for
kline, or a bit number). Failures raise KorvanError subclasses that carry the
library's error kind and the system's words.
"""

from __future__ import annotations

import ctypes
from dataclasses import dataclass
from typing import Dict, Iterable, List, Optional, Type

from korvan._native import LIST, encoded, lib, text

__all__ = [
    "ALL_LINES",
    "LINES",
    "Adapter",
    "AdapterInfo",
    "Ambiguous",
    "InvalidArgument",
    "KorvanError",
    "NoAnswer",
    "NotFound",
    "NotSwitchable",
    "PortError",
    "Status",
    "adapters",
    "line_bits",
    "open",
    "version",
]

#: Each line's bit in a line mask, in the order the desk shows them.
LINES: Dict[str, int] = {
    "pin15": 0x01,
    "kline": 0x02,
    "pin1": 0x08,
    "pin9": 0x04,
    "ddl-tx": 0x10,
    "ddl-clk": 0x20,
}
ALL_LINES = 0x3F
_ALIASES = {"k-line": "kline", "k-line-tx": "kline", "kline-tx": "kline"}


class KorvanError(Exception):
    """A call the library refused or could not complete.

    kind: the library's name for the error ("port", "no-answer", ...);
    code: its number; text: why, in the system's words where it gave some.
    """

    kind = "unknown"

    def __init__(self, code: int, text: str) -> None:
        self.code = code
        self.kind = text_of_kind(code)
        self.text = text
        super().__init__(f"{self.kind}: {text}" if text else self.kind)


class InvalidArgument(KorvanError, ValueError):
    """A line name, mask or selector that names nothing; nothing was sent."""


class NotFound(KorvanError):
    """No adapter, or none that the selector matches."""


class Ambiguous(KorvanError):
    """The selector matches several adapters; none was opened."""


class PortError(KorvanError):
    """The port could not be opened; text gives the system's reason."""


class NoAnswer(KorvanError):
    """The adapter did not answer, or gave no valid line state."""


class NotSwitchable(KorvanError):
    """The firmware does not switch a line asked for; nothing was written."""


class OutOfMemory(KorvanError, MemoryError):
    pass


_ERRORS: Dict[int, Type[KorvanError]] = {
    1: InvalidArgument,
    2: NotFound,
    3: Ambiguous,
    4: PortError,
    5: NoAnswer,
    6: NotSwitchable,
    7: OutOfMemory,
}


def text_of_kind(code: int) -> str:
    return text(lib.korvan_error_name(code))


def version() -> str:
    """The version of the C library in use."""
    return text(lib.korvan_version())


def line_bits(lines: Iterable[str]) -> int:
    """The mask bits of lines named as korvanctl takes them."""
    bits = 0
    for line in lines:
        word = str(line).lower()
        word = _ALIASES.get(word, word)
        if word in LINES:
            bits |= LINES[word]
        elif len(word) == 1 and word.isdigit() and (1 << int(word)) in LINES.values():
            bits |= 1 << int(word)
        else:
            raise InvalidArgument(1, f"unknown line {line!r}; lines: {', '.join(LINES)}")
    return bits


@dataclass(frozen=True)
class AdapterInfo:
    """An adapter discovery lists; nothing was sent to it."""

    variant: str  # "bridge" or "hub"
    port: str
    serial: str  # "" when the system gives none
    location: str  # the USB place, "1-2.3"; "" when unknown


@dataclass(frozen=True)
class Status:
    """What the adapter reported."""

    port: str
    firmware: int
    mask: int

    @property
    def lines(self) -> Dict[str, bool]:
        return {name: bool(self.mask & bit) for name, bit in LINES.items()}


def adapters() -> List[AdapterInfo]:
    """The adapters discovery finds, in the order it would probe them."""
    found = LIST()
    _check(None, lib.korvan_list_adapters(ctypes.byref(found)))
    try:
        return [
            AdapterInfo(
                text(lib.korvan_list_variant(found, i)),
                text(lib.korvan_list_port(found, i)),
                text(lib.korvan_list_serial(found, i)),
                text(lib.korvan_list_location(found, i)),
            )
            for i in range(lib.korvan_list_count(found))
        ]
    finally:
        lib.korvan_list_free(found)


def _check(handle, code: int) -> None:
    if code:
        reason = text(lib.korvan_error_text(handle)) if handle else ""
        raise _ERRORS.get(code, KorvanError)(code, reason)


class Adapter:
    """One adapter, identified when opened. Use with `with`, or call close()."""

    def __init__(self, handle) -> None:
        self._handle = handle
        firmware = ctypes.c_uint16()
        try:
            _check(handle, lib.korvan_identify(handle, ctypes.byref(firmware), None))
        except BaseException:
            self.close()
            raise
        self.firmware: int = firmware.value
        self.port: str = text(lib.korvan_port(handle))

    def __enter__(self) -> "Adapter":
        return self

    def __exit__(self, *exc_info: object) -> None:
        self.close()

    def __repr__(self) -> str:
        return f"<korvan.Adapter port={self.port!r} firmware=0x{self.firmware:04x}>"

    def close(self) -> None:
        """Frees the handle; no port is held, so nothing else is undone."""
        if self._handle:
            lib.korvan_close(self._handle)
            self._handle = None

    def _live(self):
        if not self._handle:
            raise ValueError("the adapter was closed")
        return self._handle

    def set_patience(self, seconds: float) -> None:
        """How long a port another program holds is tried again."""
        _check(self._live(), lib.korvan_set_patience(self._live(), max(0, round(seconds * 1000))))

    def read(self) -> int:
        """The line mask the adapter reports now."""
        mask = ctypes.c_uint8()
        _check(self._live(), lib.korvan_read_state(self._live(), ctypes.byref(mask)))
        return mask.value

    def status(self) -> Status:
        return Status(self.port, self.firmware, self.read())

    def switch(self, set_bits: int = 0, clear_bits: int = 0) -> int:
        """Sets and clears bits in one write; returns the mask reported after it."""
        after = ctypes.c_uint8()
        _check(self._live(), lib.korvan_switch(self._live(), set_bits, clear_bits, ctypes.byref(after)))
        return after.value

    def on(self, *lines: str) -> int:
        """Connects the lines named, in one write; returns the mask reported after it."""
        return self.switch(set_bits=line_bits(lines))

    def off(self, *lines: str) -> int:
        """Opens the lines named, in one write; returns the mask reported after it."""
        return self.switch(clear_bits=line_bits(lines))

    def set(self, mask: int) -> int:
        """Writes the six lines' whole mask, 0x00-0x3F (bits 6 and 7 go back as the
        adapter reported them); returns the mask reported after it."""
        if not isinstance(mask, int) or not 0 <= mask <= 0xFF:
            raise InvalidArgument(1, f"not a mask from 0x00 to 0xFF: {mask!r}")
        after = ctypes.c_uint8()
        _check(self._live(), lib.korvan_set_mask(self._live(), mask, ctypes.byref(after)))
        return after.value


def open(adapter: Optional[str] = None, *, port: Optional[str] = None) -> Adapter:  # noqa: A001 - the module's verb
    """Identifies the adapter and returns it.

    adapter: a selector, "serial:NUMBER", "usb:PLACE" or a port among the
    adapters discovery finds; None for the first one found. port: instead,
    one port to try whether or not the system lists it (the simulated
    adapter). Raises NotFound, Ambiguous, PortError or NoAnswer.
    """
    if adapter is not None and port is not None:
        raise InvalidArgument(1, "give an adapter selector or a port, not both")
    if port is not None:
        handle = lib.korvan_open_port(encoded(port))
    else:
        handle = lib.korvan_open(encoded(adapter) if adapter is not None else None)
    if not handle:
        raise OutOfMemory(7, "no handle")
    return Adapter(handle)
