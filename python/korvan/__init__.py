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
kline, or a bit number); the names and bits come from the library's own
table. Failures raise korvan.Error subclasses that carry the library's error
kind and the system's words.

Programs that use one adapter from several processes take turns: each call
waits for a turn another process holds, within the adapter's patience, and
`with adapter.reserved():` keeps the turn for a sequence of calls.
"""

from __future__ import annotations

import ctypes
import math
import os
import weakref
from contextlib import contextmanager
from dataclasses import dataclass
from typing import Any, Dict, Iterable, Iterator, List, Optional, Union

from korvan._errors import (
    ERRORS,
    Ambiguous,
    Error,
    InvalidArgument,
    KorvanError,
    LibraryNotFound,
    NoAnswer,
    NotFound,
    NotSwitchable,
    OutOfMemory,
    PortError,
)
from korvan._native import LIST, encoded, lib, text

__version__ = "0.1.0"

__all__ = [
    "ALL_LINES",
    "LINES",
    "Adapter",
    "AdapterInfo",
    "Ambiguous",
    "Error",
    "InvalidArgument",
    "KorvanError",
    "LibraryNotFound",
    "NoAnswer",
    "NotFound",
    "NotSwitchable",
    "OutOfMemory",
    "PortError",
    "Status",
    "__version__",
    "adapters",
    "line_bits",
    "lines_offered",
    "open",
    "version",
]

#: The six lines' bits together; bits 0x40 and 0x80 are the adapter's own.
ALL_LINES = 0x3F
_MAX_PATIENCE_MS = 0xFFFFFFFF

Lines = Union[str, Iterable[Union[str, int]]]


def __getattr__(name: str) -> Any:
    # LINES comes from the library's table, which is loaded on first use.
    if name == "LINES":
        return _lines()
    raise AttributeError(f"module 'korvan' has no attribute {name!r}")


_line_table: Optional[Dict[str, int]] = None


def _lines() -> Dict[str, int]:
    """Each line's bit in a line mask, in the order the desk shows them."""
    global _line_table
    if _line_table is None:
        table: Dict[str, int] = {}
        index = 0
        while (name := lib().korvan_line_name(index)) is not None:
            table[text(name)] = lib().korvan_line_bit(name)
            index += 1
        _line_table = table
    return dict(_line_table)


def version() -> str:
    """The version of the C library in use."""
    return text(lib().korvan_version())


def line_bits(lines: Lines) -> int:
    """The mask bits of lines named as korvanctl takes them; a string is one line."""
    if isinstance(lines, (str, bytes)) or not isinstance(lines, Iterable):
        lines = [lines]  # type: ignore[list-item]
    bits = 0
    for line in lines:
        if isinstance(line, bool) or not isinstance(line, (str, int)):
            raise InvalidArgument(1, f"not a line name: {line!r}")
        word = str(line)
        bit = _bits_by_word.get(word)
        if bit is None:
            bit = lib().korvan_line_bit(encoded(word))
            if not bit:
                raise InvalidArgument(1, f"unknown line {line!r}; lines: {', '.join(_lines())}")
            _bits_by_word[word] = bit
        bits |= bit
    return bits


# The library's answers for the words met so far; a bench names few lines often.
_bits_by_word: Dict[str, int] = {}


def lines_offered(firmware: int) -> int:
    """The line bits a firmware word switches."""
    return int(lib().korvan_lines_offered(_checked_int(firmware, 0xFFFF, "firmware word")))


def _milliseconds(seconds: object) -> int:
    if isinstance(seconds, bool) or not isinstance(seconds, (int, float)) or not math.isfinite(seconds):
        raise InvalidArgument(1, f"not a number of seconds: {seconds!r}")
    milliseconds = round(seconds * 1000)
    if not 0 <= milliseconds <= _MAX_PATIENCE_MS:
        raise InvalidArgument(1, f"patience outside 0 to {_MAX_PATIENCE_MS // 1000} seconds: {seconds!r}")
    return milliseconds


def _checked_int(value: object, largest: int, what: str) -> int:
    if isinstance(value, bool) or not isinstance(value, int) or not 0 <= value <= largest:
        raise InvalidArgument(1, f"not a {what} from 0x00 to 0x{largest:02X}: {value!r}")
    return value


@dataclass(frozen=True)
class AdapterInfo:
    """An adapter discovery lists; nothing was sent to it."""

    variant: str  # "bridge" or "hub"
    port: str
    serial: str  # "" when the system gives none
    location: str  # the USB place, "1-2.3"; "" when unknown


@dataclass(frozen=True)
class Status:
    """What the adapter reported, and what its firmware offers."""

    port: str
    firmware: int
    mask: int
    offered: int  # the line bits this firmware switches

    @property
    def generation(self) -> int:
        """The model generation: the firmware word's top four bits."""
        return self.firmware >> 12

    @property
    def lines(self) -> Dict[str, bool]:
        return {name: bool(self.mask & bit) for name, bit in _lines().items()}

    def __repr__(self) -> str:
        return (
            f"Status(port={self.port!r}, firmware=0x{self.firmware:04X}, generation={self.generation}, "
            f"mask=0x{self.mask:02X}, offered=0x{self.offered:02X})"
        )


def adapters() -> List[AdapterInfo]:
    """The adapters discovery finds, in the order it would probe them."""
    native = lib()
    found = LIST()
    _check(None, native.korvan_list_adapters(ctypes.byref(found)))
    try:
        return [
            AdapterInfo(
                text(native.korvan_list_variant(found, i)),
                text(native.korvan_list_port(found, i)),
                text(native.korvan_list_serial(found, i)),
                text(native.korvan_list_location(found, i)),
            )
            for i in range(native.korvan_list_count(found))
        ]
    finally:
        native.korvan_list_free(found)


def _check(handle: Any, code: int) -> None:
    if code:
        native = lib()
        reason = text(native.korvan_error_text(handle)) if handle else ""
        number = native.korvan_error_number(handle) if handle else 0
        raise ERRORS.get(code, Error)(code, reason, number)


class Adapter:
    """One adapter, identified when opened. Use with `with`, or call close();
    an Adapter dropped unclosed frees its handle when collected."""

    def __init__(self, handle: Any, patience: Optional[float] = None) -> None:
        self._handle = handle
        self._finalizer = weakref.finalize(self, lib().korvan_close, handle)
        try:
            if patience is not None:
                self.set_patience(patience)
            _check(handle, lib().korvan_identify(handle, None, None))
        except BaseException:
            self.close()
            raise

    @property
    def firmware(self) -> int:
        """The firmware word, as the library last found it (0 once it lost the adapter)."""
        return int(lib().korvan_firmware(self._live()))

    @property
    def port(self) -> str:
        """The port, as the library last found it ("" once it lost the adapter)."""
        return text(lib().korvan_port(self._live()))

    @property
    def closed(self) -> bool:
        return not self._finalizer.alive

    def __enter__(self) -> "Adapter":
        return self

    def __exit__(self, *exc_info: object) -> None:
        self.close()

    def __repr__(self) -> str:
        if self.closed:
            return "<korvan.Adapter closed>"
        return f"<korvan.Adapter port={self.port!r} firmware=0x{self.firmware:04X}>"

    def close(self) -> None:
        """Frees the handle and its reservations; no port is held, so nothing else is undone."""
        self._finalizer()

    def _live(self) -> Any:
        if not self._finalizer.alive:
            raise ValueError("the adapter was closed")
        return self._handle

    def set_patience(self, seconds: float) -> None:
        """How long a port another program holds, or the adapter's turn, is waited for."""
        _check(self._live(), lib().korvan_set_patience(self._live(), _milliseconds(seconds)))

    def reserve(self) -> None:
        """Keeps the adapter's turn for this process until release() or close()."""
        _check(self._live(), lib().korvan_reserve(self._live()))

    def release(self) -> None:
        _check(self._live(), lib().korvan_release(self._live()))

    @contextmanager
    def reserved(self) -> Iterator["Adapter"]:
        """The adapter's turn for the calls in the block: other processes' calls wait."""
        self.reserve()
        try:
            yield self
        finally:
            if not self.closed:
                self.release()

    def read(self) -> int:
        """The line mask the adapter reports now."""
        mask = ctypes.c_uint8()
        _check(self._live(), lib().korvan_read_state(self._live(), ctypes.byref(mask)))
        return mask.value

    def status(self) -> Status:
        mask = self.read()
        firmware = self.firmware
        return Status(self.port, firmware, mask, int(lib().korvan_lines_offered(firmware)))

    def switch(self, set_bits: int = 0, clear_bits: int = 0) -> int:
        """Sets and clears bits in one write; returns the mask reported after it."""
        set_bits = _checked_int(set_bits, ALL_LINES, "line mask")
        clear_bits = _checked_int(clear_bits, ALL_LINES, "line mask")
        after = ctypes.c_uint8()
        _check(self._live(), lib().korvan_switch(self._live(), set_bits, clear_bits, ctypes.byref(after)))
        return after.value

    def on(self, *lines: Union[str, int]) -> int:
        """Connects the lines named, in one write; returns the mask reported after it."""
        return self.switch(set_bits=line_bits(lines))

    def off(self, *lines: Union[str, int]) -> int:
        """Opens the lines named, in one write; returns the mask reported after it."""
        return self.switch(clear_bits=line_bits(lines))

    def set(self, mask: int) -> int:
        """Writes the six lines' whole mask, 0x00-0x3F (bits 6 and 7 go back as the
        adapter reported them); returns the mask reported after it."""
        mask = _checked_int(mask, 0xFF, "mask")
        after = ctypes.c_uint8()
        _check(self._live(), lib().korvan_set_mask(self._live(), mask, ctypes.byref(after)))
        return after.value


def open(  # noqa: A001 - the module's verb
    adapter: Optional[str] = None,
    *,
    port: Union[str, "os.PathLike[str]", None] = None,
    patience: Optional[float] = None,
) -> Adapter:
    """Identifies the adapter and returns it.

    adapter: a selector, "serial:NUMBER", "usb:PLACE" or a port among the
    adapters discovery finds; None for the first one found. port: instead,
    one port (a str or any os.PathLike) to try whether or not the system
    lists it (the simulated adapter). patience: seconds to wait for a busy
    port or another process's turn, from identification on (set_patience).
    Raises NotFound, Ambiguous, PortError or NoAnswer.
    """
    if adapter is not None and port is not None:
        raise InvalidArgument(1, "give an adapter selector or a port, not both")
    if adapter is not None and not isinstance(adapter, str):
        raise InvalidArgument(1, f"not an adapter selector: {adapter!r}")
    if patience is not None:
        _milliseconds(patience)
    native = lib()
    if port is not None:
        try:
            path = os.fspath(port)
        except TypeError:
            raise InvalidArgument(1, f"not a port: {port!r}") from None
        handle = native.korvan_open_port(path if isinstance(path, bytes) else encoded(path))
    else:
        handle = native.korvan_open(encoded(adapter) if adapter is not None else None)
    if not handle:
        raise OutOfMemory(7, "no handle")
    return Adapter(handle, patience)

