"""The C library, loaded with ctypes, and the signatures of its calls.

The same files serve every system and every Python 3 version: nothing here
is compiled. KORVAN_LIBRARY names the library file to load, for a build that
is not installed; otherwise the system's loader finds the installed one
(libkorvan.so.1, or korvan.dll beside the package or on the DLL path).
"""

from __future__ import annotations

import ctypes
import os
import sys
from pathlib import Path

ABI_MAJOR = 1


class _Handle(ctypes.Structure):
    pass


class _List(ctypes.Structure):
    pass


HANDLE = ctypes.POINTER(_Handle)
LIST = ctypes.POINTER(_List)


def _load() -> ctypes.CDLL:
    explicit = os.environ.get("KORVAN_LIBRARY")
    if explicit:
        return ctypes.CDLL(explicit)
    if sys.platform == "win32":
        beside = Path(__file__).resolve().parent / "korvan.dll"
        return ctypes.CDLL(str(beside) if beside.exists() else "korvan.dll")
    return ctypes.CDLL(f"libkorvan.so.{ABI_MAJOR}")


def _declare(lib: ctypes.CDLL) -> ctypes.CDLL:
    c_int, c_char_p, c_size_t = ctypes.c_int, ctypes.c_char_p, ctypes.c_size_t
    u8p, u16p = ctypes.POINTER(ctypes.c_uint8), ctypes.POINTER(ctypes.c_uint16)
    signatures = {
        "korvan_version": (c_char_p, []),
        "korvan_error_name": (c_char_p, [c_int]),
        "korvan_list_adapters": (c_int, [ctypes.POINTER(LIST)]),
        "korvan_list_count": (c_size_t, [LIST]),
        "korvan_list_variant": (c_char_p, [LIST, c_size_t]),
        "korvan_list_port": (c_char_p, [LIST, c_size_t]),
        "korvan_list_serial": (c_char_p, [LIST, c_size_t]),
        "korvan_list_location": (c_char_p, [LIST, c_size_t]),
        "korvan_list_free": (None, [LIST]),
        "korvan_open": (HANDLE, [c_char_p]),
        "korvan_open_port": (HANDLE, [c_char_p]),
        "korvan_close": (None, [HANDLE]),
        "korvan_set_patience": (c_int, [HANDLE, ctypes.c_uint]),
        "korvan_identify": (c_int, [HANDLE, u16p, u8p]),
        "korvan_port": (c_char_p, [HANDLE]),
        "korvan_read_state": (c_int, [HANDLE, u8p]),
        "korvan_switch": (c_int, [HANDLE, ctypes.c_uint8, ctypes.c_uint8, u8p]),
        "korvan_set_mask": (c_int, [HANDLE, ctypes.c_uint8, u8p]),
        "korvan_error_text": (c_char_p, [HANDLE]),
    }
    for name, (result, arguments) in signatures.items():
        function = getattr(lib, name)
        function.restype = result
        function.argtypes = arguments
    return lib


lib = _declare(_load())


def text(value: bytes | None) -> str:
    """A text the library returned; a port name may hold any byte."""
    return (value or b"").decode("utf-8", errors="surrogateescape")


def encoded(value: str) -> bytes:
    return value.encode("utf-8", errors="surrogateescape")
