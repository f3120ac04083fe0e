"""Finding and loading the qxhalvek library, with the prototypes of its fifteen functions.

The loaded library is the package's only state: it is loaded once, on first
use, under a lock, and every session shares it.
"""

import ctypes
import ctypes.util
import os
import sys
import threading
from typing import List, Optional, Sequence, Tuple

from qxhalvek.errors import LibraryMissing

LIBRARY_VARIABLE = "QXHALVEK_LIBRARY"
_WINDOWS = sys.platform == "win32"
# The name the library has on this system, found by the loader's own search.
PLAIN_NAME = "qxhalvek.dll" if _WINDOWS else "libqxhalvek.so.3"
# The library's texts are 8-bit: the ANSI code page on Windows, UTF-8 elsewhere.
TEXT_ENCODING = "mbcs" if _WINDOWS else "utf-8"

_u32 = ctypes.c_uint32
_u64 = ctypes.c_uint64
_d64 = ctypes.c_double
_text = ctypes.c_char_p
_buffer = ctypes.c_char_p
_u32_out = ctypes.POINTER(ctypes.c_uint32)
_u64_out = ctypes.POINTER(ctypes.c_uint64)
_d64_out = ctypes.POINTER(ctypes.c_double)

# Argument types of each function; every one returns an int32 status code.
# The functions use the C calling convention, which on Windows x64 is the
# only one, so CDLL fits both systems.
PROTOTYPES: Tuple[Tuple[str, Sequence[type]], ...] = (
    ("QxHalvek_OpenSession", (_text, _u32_out)),
    ("QxHalvek_OpenSession_Advanced", (_text, _u32, _u32_out)),
    ("QxHalvek_CloseSession", (_u32,)),
    ("QxHalvek_GetAttributeD64", (_u32, _u32, _d64_out)),
    ("QxHalvek_GetAttributeU32", (_u32, _u32, _u32_out)),
    ("QxHalvek_GetAttributeU64", (_u32, _u32, _u64_out)),
    ("QxHalvek_GetAttributeSTR", (_u32, _u32, _buffer, _u32_out)),
    ("QxHalvek_GetIndexedAttributeD64", (_u32, _u32, _u32, _d64_out)),
    ("QxHalvek_GetIndexedAttributeU32", (_u32, _u32, _u32, _u32_out)),
    ("QxHalvek_GetIndexedAttributeU64", (_u32, _u32, _u32, _u64_out)),
    ("QxHalvek_GetIndexedAttributeSTR", (_u32, _u32, _u32, _buffer, _u32_out)),
    ("QxHalvek_SetIndexedAttributeD64", (_u32, _u32, _u32, _d64)),
    ("QxHalvek_SetIndexedAttributeU32", (_u32, _u32, _u32, _u32)),
    ("QxHalvek_SetIndexedAttributeU64", (_u32, _u32, _u32, _u64)),
    ("QxHalvek_SetIndexedAttributeSTR", (_u32, _u32, _u32, _text)),
)

_lock = threading.Lock()
_loaded: Optional[ctypes.CDLL] = None


def search_places() -> str:
    """Where the system looks for a library named without a folder, for messages."""
    if _WINDOWS:
        return ("by the Windows DLL search: the program's folder, the system folders, the current folder "
                "and the folders on PATH")
    path = os.environ.get("LD_LIBRARY_PATH")
    first = f"LD_LIBRARY_PATH={path}" if path else "LD_LIBRARY_PATH (not set)"
    return f"by the dynamic loader's search: {first}, then the folders of ld.so.cache and the system's library folders"


def load_by_search(name: str) -> ctypes.CDLL:
    """The library of that name (or path), found as LoadLibrary or dlopen find it; OSError when it cannot be.

    On Windows the standard search (PATH included) is asked for, as the
    qxhalvek library uses it for the vendor libraries.
    """
    return ctypes.CDLL(name, winmode=0) if _WINDOWS else ctypes.CDLL(name)


def candidates() -> List[Tuple[str, Optional[str]]]:
    """Where to look, in order: (how the place is named in an error, the name to load or None).

    QXHALVEK_LIBRARY, when set, is the one place: a library named on purpose
    is never quietly replaced by another one.
    """
    named = os.environ.get(LIBRARY_VARIABLE)
    if named:
        return [(f"{LIBRARY_VARIABLE}={named}", named)]
    found = ctypes.util.find_library("qxhalvek")
    return [(f'ctypes.util.find_library("qxhalvek") = {found}', found), (f"{PLAIN_NAME}, {search_places()}", PLAIN_NAME)]


def _declare(library: ctypes.CDLL) -> None:
    for name, argtypes in PROTOTYPES:
        function = getattr(library, name)
        function.argtypes = list(argtypes)
        function.restype = ctypes.c_int32


def _try_load(name: str) -> ctypes.CDLL:
    library = ctypes.CDLL(name)
    try:
        _declare(library)
    except AttributeError as missing:
        raise OSError(f"not the qxhalvek library: {missing}") from None
    return library


def load() -> ctypes.CDLL:
    """The loaded library, loading it on first use.

    Raises LibraryMissing, naming every place tried and why each failed.
    """
    global _loaded
    if _loaded is not None:
        return _loaded
    with _lock:
        if _loaded is None:
            tried = []
            for label, name in candidates():
                if name is None:
                    tried.append(f"{label}: found nothing")
                    continue
                try:
                    _loaded = _try_load(name)
                    break
                except OSError as error:
                    tried.append(f"{label}: {error}")
            else:
                raise LibraryMissing(detail="the qxhalvek library could not be loaded; tried "
                                     + "; ".join(tried), tried=tried)
        return _loaded
