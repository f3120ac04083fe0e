"""Typed calls of the library's attribute functions, each giving the status code and the value.

Nothing here raises for a status code: the caller decides (see check). Only
arguments that the C interface cannot carry are refused, before any call.
"""

import ctypes
import warnings
from typing import Any, Callable, Dict, NamedTuple, Optional, Tuple, TypeVar, Union

from qxhalvek import _library
from qxhalvek.constants import Status
from qxhalvek.errors import InvalidArgument, QxHalvekWarning, error_for

U32_MAX = 0xFFFFFFFF
U64_MAX = 0xFFFFFFFFFFFFFFFF

# Most texts fit the first buffer; a longer one is asked again with the size
# the library names, a few times at most in case it keeps growing.
_FIRST_BUFFER_SIZE = 256
_TEXT_ATTEMPTS = 4

Number = Union[int, float]
T = TypeVar("T")


class _NumberKind(NamedTuple):
    ctype: type
    indexed_get: str
    plain_get: str
    indexed_set: str
    limit: Optional[int]  # largest value an integer kind carries


NUMBER_KINDS: Dict[str, _NumberKind] = {
    "u32": _NumberKind(ctypes.c_uint32, "QxHalvek_GetIndexedAttributeU32", "QxHalvek_GetAttributeU32",
                       "QxHalvek_SetIndexedAttributeU32", U32_MAX),
    "u64": _NumberKind(ctypes.c_uint64, "QxHalvek_GetIndexedAttributeU64", "QxHalvek_GetAttributeU64",
                       "QxHalvek_SetIndexedAttributeU64", U64_MAX),
    "d64": _NumberKind(ctypes.c_double, "QxHalvek_GetIndexedAttributeD64", "QxHalvek_GetAttributeD64",
                       "QxHalvek_SetIndexedAttributeD64", None),
}


def unsigned(value: object, limit: int, what: str) -> int:
    """value as an unsigned integer of the C interface; InvalidArgument when it does not fit."""
    if isinstance(value, bool) or not isinstance(value, int):
        raise TypeError(f"{what} must be an int, not {type(value).__name__}")
    if not 0 <= value <= limit:
        raise InvalidArgument(Status.ERROR_INVALID_ARGUMENT, f"{what} {value} is outside 0..{limit}")
    return int(value)


def real(value: object, what: str) -> float:
    if isinstance(value, bool) or not isinstance(value, (int, float)):
        raise TypeError(f"{what} must be a float, not {type(value).__name__}")
    return float(value)


def encode(text: Union[str, bytes], what: str) -> bytes:
    """text as the library's 8-bit, NUL-terminated form; InvalidArgument when it has none."""
    if isinstance(text, str):
        try:
            data = text.encode(_library.TEXT_ENCODING)
        except UnicodeError as error:
            raise InvalidArgument(Status.ERROR_INVALID_ARGUMENT, f"{what} cannot be encoded: {error}") from None
    elif isinstance(text, bytes):
        data = text
    else:
        raise TypeError(f"{what} must be str or bytes, not {type(text).__name__}")
    if b"\0" in data:
        raise InvalidArgument(Status.ERROR_INVALID_ARGUMENT, f"{what} holds a NUL character")
    return data


def decode(data: bytes) -> str:
    return data.decode(_library.TEXT_ENCODING, "replace")


class Getter(NamedTuple):
    """A numeric getter of the loaded library: the value's C type and the plain and indexed functions."""

    ctype: Any
    plain: Callable[..., int]
    indexed: Callable[..., int]


_getters: Optional[Dict[str, Getter]] = None


def getters() -> Dict[str, Getter]:
    """The numeric getters by kind ("u32", "u64", "d64"), looked up in the library once."""
    global _getters
    if _getters is None:
        library = _library.load()
        _getters = {name: Getter(kind.ctype, getattr(library, kind.plain_get), getattr(library, kind.indexed_get))
                    for name, kind in NUMBER_KINDS.items()}
    return _getters


def get_text(handle: int, attribute: int, index: Optional[int]) -> Tuple[int, Optional[str]]:
    """(code, text) of the string getter, asking again with the size the library names when too small."""
    library = _library.load()
    size = _FIRST_BUFFER_SIZE
    for _ in range(_TEXT_ATTEMPTS):
        buffer = ctypes.create_string_buffer(size)
        needed = ctypes.c_uint32(size)
        if index is None:
            code = library.QxHalvek_GetAttributeSTR(handle, attribute, buffer, ctypes.byref(needed))
        else:
            code = library.QxHalvek_GetIndexedAttributeSTR(handle, attribute, index, buffer, ctypes.byref(needed))
        if code == Status.ERROR_BUFFER_TOO_SMALL and needed.value > size:
            size = needed.value
            continue
        break
    if code < 0:
        return code, None
    return code, decode(buffer.value)


def set_number(kind: str, handle: int, attribute: int, index: int, value: Number) -> int:
    number_kind = NUMBER_KINDS[kind]
    return int(getattr(_library.load(), number_kind.indexed_set)(handle, attribute, index, value))


def set_text(handle: int, attribute: int, index: int, value: bytes) -> int:
    return int(_library.load().QxHalvek_SetIndexedAttributeSTR(handle, attribute, index, value))


def check(code: int, value: T, detail: str, stacklevel: int) -> T:
    """value, after raising for a negative code or warning for a positive one."""
    if code < 0:
        raise error_for(code, detail)
    if code > 0:
        warnings.warn(QxHalvekWarning(code, detail), stacklevel=stacklevel + 1)
    return value
