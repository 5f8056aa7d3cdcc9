"""The package's exceptions: one base, and each kind also the built-in
exception a Python program would catch for it."""

from __future__ import annotations

import os
from typing import Optional

KIND_NAMES = {
    1: "invalid-argument",
    2: "not-found",
    3: "ambiguous",
    4: "port",
    5: "no-answer",
    6: "not-switchable",
    7: "out-of-memory",
}


class Error(Exception):
    """A call the library refused or could not complete.

    kind: the library's name for the error ("port", "no-answer", ...);
    code: its number; text: why, in the system's words where it gave some.
    """

    kind = "unknown"
    code = 0

    def __init__(self, code: int, text: str, errno: Optional[int] = None) -> None:
        del errno  # only the kinds that are OSErrors keep it
        self.code = code
        self.kind = KIND_NAMES.get(code, "unknown")
        self.text = text
        self.message = f"{self.kind}: {text}" if text else self.kind
        super().__init__(self.message)

    def __str__(self) -> str:
        return self.message


#: The name the first releases gave the base.
KorvanError = Error


class InvalidArgument(Error, ValueError):
    """A line name, mask, patience or selector that names nothing; nothing was sent."""


class NotFound(Error):
    """No adapter, or none that the selector matches."""


class Ambiguous(Error):
    """The selector matches several adapters; none was opened."""


class _SystemError(Error, OSError):
    """A kind that is also an OSError: errno is the system's reason, where it gave one."""

    def __init__(self, code: int, text: str, errno: Optional[int] = None) -> None:
        super().__init__(code, text)
        if errno:
            self.errno = errno
            self.strerror = text or os.strerror(errno)


class PortError(_SystemError):
    """The port could not be opened, or the adapter is another program's turn;
    errno is the system's reason where it gave one (ENOENT, EACCES, EBUSY...)."""


class NoAnswer(_SystemError, TimeoutError):
    """The adapter did not answer, or gave no valid line state."""


class NotSwitchable(Error):
    """The firmware does not switch a line asked for; nothing was written."""


class OutOfMemory(Error, MemoryError):
    """The library ran out of memory."""


class LibraryNotFound(Error, OSError):
    """libkorvan could not be loaded; the message says what to install or set."""

    def __init__(self, text: str) -> None:
        super().__init__(0, text)
        self.kind = "library"
        self.message = text


ERRORS = {
    1: InvalidArgument,
    2: NotFound,
    3: Ambiguous,
    4: PortError,
    5: NoAnswer,
    6: NotSwitchable,
    7: OutOfMemory,
}
