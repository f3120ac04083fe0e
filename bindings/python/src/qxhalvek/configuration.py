"""The parts configured in the PXI system, as the vendor's PXI configuration library lists them.

The qxhalvek library has no listing of its own, so the package asks the
configuration library itself, as halvekmon does: the chassis, then the
peripheral modules (chassis monitor modules among them), then the
controllers, each in the library's order, by resource name.
"""

import ctypes
import enum
from typing import Any, Callable, List, NamedTuple, NoReturn, Optional, Sequence, Tuple

from qxhalvek import _vendor
from qxhalvek._library import TEXT_ENCODING
from qxhalvek.errors import LibraryMissing, QxHalvekError


class PartKind(enum.IntEnum):
    """What a configured part is, by the configuration library's component kind."""

    CHASSIS = _vendor.KIND_CHASSIS
    PERIPHERAL_MODULE = _vendor.KIND_PERIPHERAL_MODULE
    CONTROLLER = _vendor.KIND_CONTROLLER


class ConfiguredPart(NamedTuple):
    """A configured part: the resource name that opens it, and its kind."""

    resource: str
    kind: PartKind


# The order of the listing: halvekmon's.
_LISTED_KINDS = (PartKind.CHASSIS, PartKind.PERIPHERAL_MODULE, PartKind.CONTROLLER)

_BUFFER_TOO_SMALL = -313032  # the needed count or size was written back
_RESOURCE_NAME = 274  # the component's resource name, a string
# A buffer too small is asked again with the count or size the library
# last reported; a library that keeps asking is given up on after this many
# rounds.
_MOST_ROUNDS = 8
_FIRST_COUNT = 16
_FIRST_SIZE = 256


class _StoredStatus(ctypes.Structure):
    """The library's status of its last failure."""

    _fields_ = [("code", ctypes.c_int32), ("component", ctypes.c_char * 32), ("file", ctypes.c_char * 32),
                ("line", ctypes.c_uint32)]


_u32, _u64 = ctypes.c_uint32, ctypes.c_uint64
# The entry points the listing calls, with their arguments; each returns an
# int32 status, 0 for success.
_PROTOTYPES = (
    ("QxPxiCfgApi_Initialize", (ctypes.POINTER(_u64),)),
    ("QxPxiCfgApi_Finalize", (_u64,)),
    ("QxPxiCfgApi_GetComponentList", (_u64, _u32, ctypes.POINTER(_u64), ctypes.POINTER(_u32))),
    ("QxPxiCfgApi_GetAttribute", (_u64, _u64, _u32, ctypes.c_void_p, ctypes.POINTER(_u32))),
    ("QxPxiCfgApi_GetLastStatus", (_u64, ctypes.POINTER(_StoredStatus))),
    ("QxPxiCfgApi_ClearStatus", (_u64,)),
)


def _library_text() -> str:
    return f"{_vendor.LIBRARIES[_vendor.CONFIGURATION]} {_vendor.system_name(_vendor.CONFIGURATION)}"


def _entry_points(library: ctypes.CDLL) -> List[Callable[..., int]]:
    functions = []
    for name, argtypes in _PROTOTYPES:
        try:
            function = getattr(library, name)
        except AttributeError:
            raise LibraryMissing(detail=f"{_library_text()} lacks {name}",
                                 library=_vendor.system_name(_vendor.CONFIGURATION)) from None
        function.argtypes = list(argtypes)
        function.restype = ctypes.c_int32
        functions.append(function)
    return functions


class _ConfigurationSession:
    """One session of the configuration library, for one listing."""

    def __init__(self) -> None:
        (self._initialize, self._finalize, self._get_component_list, self._get_attribute, self._get_last_status,
         self._clear_status) = _entry_points(_vendor.load(_vendor.CONFIGURATION))
        self._session = ctypes.c_uint64(0)

    def __enter__(self) -> "_ConfigurationSession":
        result = self._initialize(ctypes.byref(self._session))
        if result != 0:
            self._fail(result, "did not start")
        return self

    def __exit__(self, *_: Any) -> None:
        self._finalize(self._session)

    def _fail(self, result: int, what: str) -> NoReturn:
        """Raises the code the library stored for its last failure, or the call's result when it stored none."""
        stored = _StoredStatus()
        if self._get_last_status(self._session, ctypes.byref(stored)) == 0 and stored.code != 0:
            result = stored.code
        self._clear_status(self._session)
        raise QxHalvekError(result, f"{_library_text()} {what}")

    def _fill(self, first: int, make: Callable[[int], Any], call: Callable[[Any, Any], int], fails: str,
              grows: str) -> Tuple[Any, int]:
        """(buffer, count filled) of a call that says how big its buffer must be: a buffer too small
        is made again with the count or size the library last reported."""
        size = first
        for _ in range(_MOST_ROUNDS):
            buffer = make(size)
            written = ctypes.c_uint32(size)
            result = call(buffer, ctypes.byref(written))
            if result == _BUFFER_TOO_SMALL:
                self._clear_status(self._session)
                size = written.value
                continue
            if result != 0:
                self._fail(result, fails)
            return buffer, min(written.value, size)
        raise QxHalvekError(_BUFFER_TOO_SMALL, f"{_library_text()} keeps asking for a bigger {grows}")

    def components(self, kind: PartKind) -> Sequence[int]:
        handles, count = self._fill(
            _FIRST_COUNT, lambda count: (ctypes.c_uint64 * max(count, 1))(),
            lambda handles, count: self._get_component_list(self._session, kind, handles, count),
            f"cannot list the configured parts of kind {kind.name}", "list")
        return handles[:count]  # type: ignore[no-any-return]

    def resource_name(self, component: int) -> str:
        buffer, size = self._fill(
            _FIRST_SIZE, ctypes.create_string_buffer,
            lambda buffer, size: self._get_attribute(self._session, component, _RESOURCE_NAME, buffer, size),
            f"cannot read the resource name of component 0x{component:X}", "buffer")
        return buffer.raw[:size].split(b"\0", 1)[0].decode(TEXT_ENCODING, "replace")  # type: ignore[no-any-return]


def parts() -> List[ConfiguredPart]:
    """Every configured part with its kind: the chassis, the peripheral modules, then the controllers.

    A part without a resource name is left out. A part listed is not always monitored: opening it
    says whether it is (UnknownResource when not).

    Raises:
        LibraryMissing: the PXI configuration library cannot be loaded, or lacks an entry point.
        QxHalvekError: the library failed, with its own code.
    """
    listed = []
    with _ConfigurationSession() as library:
        for kind in _LISTED_KINDS:
            for component in library.components(kind):
                name = library.resource_name(component)
                if name:
                    listed.append(ConfiguredPart(name, kind))
    return listed


def configured_kind(resource: str) -> Optional[int]:
    """The kind of the configured part of that name (letter case aside), 0 for none; None when unknown."""
    try:
        listed = parts()
    except QxHalvekError:
        return None
    wanted = resource.upper()
    return next((int(part.kind) for part in listed if part.resource.upper() == wanted), 0)
