"""The C library, loaded with ctypes on first use, and its calls' signatures.

The same files serve every system and every Python 3 version: nothing here
is compiled. The library is looked for, in this order: the file
KORVAN_LIBRARY names (a build that is not installed); the one beside this
package (a wheel carries it there); the one the system's loader finds (the
Debian package libkorvan1, or korvan.dll on the DLL path). Nothing is loaded
at import, so importing the package, or pytest loading its plugin, never
fails for want of the library.
"""

from __future__ import annotations

import ctypes
import os
import sys
import threading
from pathlib import Path
from typing import Optional

from korvan._errors import LibraryNotFound

ABI_MAJOR = 1
LIBRARY_FILE = "korvan.dll" if sys.platform == "win32" else f"libkorvan.so.{ABI_MAJOR}"


class _Handle(ctypes.Structure):
    pass


class _List(ctypes.Structure):
    pass


HANDLE = ctypes.POINTER(_Handle)
LIST = ctypes.POINTER(_List)

_SIGNATURES = {
    "korvan_version": (ctypes.c_char_p, []),
    "korvan_error_name": (ctypes.c_char_p, [ctypes.c_int]),
    "korvan_line_name": (ctypes.c_char_p, [ctypes.c_size_t]),
    "korvan_line_bit": (ctypes.c_uint8, [ctypes.c_char_p]),
    "korvan_lines_offered": (ctypes.c_uint8, [ctypes.c_uint16]),
    "korvan_list_adapters": (ctypes.c_int, [ctypes.POINTER(LIST)]),
    "korvan_list_count": (ctypes.c_size_t, [LIST]),
    "korvan_list_variant": (ctypes.c_char_p, [LIST, ctypes.c_size_t]),
    "korvan_list_port": (ctypes.c_char_p, [LIST, ctypes.c_size_t]),
    "korvan_list_serial": (ctypes.c_char_p, [LIST, ctypes.c_size_t]),
    "korvan_list_location": (ctypes.c_char_p, [LIST, ctypes.c_size_t]),
    "korvan_list_free": (None, [LIST]),
    "korvan_open": (HANDLE, [ctypes.c_char_p]),
    "korvan_open_port": (HANDLE, [ctypes.c_char_p]),
    "korvan_close": (None, [HANDLE]),
    "korvan_set_patience": (ctypes.c_int, [HANDLE, ctypes.c_uint]),
    "korvan_reserve": (ctypes.c_int, [HANDLE]),
    "korvan_release": (ctypes.c_int, [HANDLE]),
    "korvan_identify": (ctypes.c_int, [HANDLE, ctypes.POINTER(ctypes.c_uint16), ctypes.POINTER(ctypes.c_uint8)]),
    "korvan_firmware": (ctypes.c_uint16, [HANDLE]),
    "korvan_port": (ctypes.c_char_p, [HANDLE]),
    "korvan_read_state": (ctypes.c_int, [HANDLE, ctypes.POINTER(ctypes.c_uint8)]),
    "korvan_switch": (ctypes.c_int, [HANDLE, ctypes.c_uint8, ctypes.c_uint8, ctypes.POINTER(ctypes.c_uint8)]),
    "korvan_set_mask": (ctypes.c_int, [HANDLE, ctypes.c_uint8, ctypes.POINTER(ctypes.c_uint8)]),
    "korvan_error_text": (ctypes.c_char_p, [HANDLE]),
    "korvan_error_number": (ctypes.c_int, [HANDLE]),
}

_lock = threading.Lock()
_loaded: Optional[ctypes.CDLL] = None


def _candidates() -> list[str]:
    explicit = os.environ.get("KORVAN_LIBRARY")
    if explicit:
        return [explicit]
    beside = Path(__file__).resolve().parent / LIBRARY_FILE
    return [str(beside), LIBRARY_FILE] if beside.exists() else [LIBRARY_FILE]


def _hint() -> str:
    if os.environ.get("KORVAN_LIBRARY"):
        return "KORVAN_LIBRARY names a file that is not the library; unset it or name libkorvan's file"
    if sys.platform == "win32":
        return "install the wheel korvan-<version>-py3-none-win_amd64.whl, which carries korvan.dll"
    return (
        "install the Debian package libkorvan1 (or the Linux wheel, which carries the library), "
        "or set KORVAN_LIBRARY to a build's build/src/lib/libkorvan.so.1"
    )


def _load() -> ctypes.CDLL:
    reasons = []
    for candidate in _candidates():
        try:
            loaded = ctypes.CDLL(candidate)
        except OSError as error:
            reasons.append(str(error))
            continue
        try:
            for name, (result, arguments) in _SIGNATURES.items():
                function = getattr(loaded, name)
                function.restype = result
                function.argtypes = arguments
        except AttributeError as error:
            reasons.append(f"{candidate} is too old for this package ({error})")
            continue
        return loaded
    raise LibraryNotFound(f"cannot load libkorvan: {'; '.join(reasons)}. To fix: {_hint()}")


def lib() -> ctypes.CDLL:
    """The library, loaded on the first call."""
    global _loaded
    if _loaded is not None:
        return _loaded
    with _lock:
        if _loaded is None:
            _loaded = _load()
        return _loaded


def text(value: Optional[bytes]) -> str:
    """A text the library returned; a port name may hold any byte."""
    return (value or b"").decode("utf-8", errors="surrogateescape")


def encoded(value: str) -> bytes:
    return value.encode("utf-8", errors="surrogateescape")
