"""A session of the library on one part of a PXI system."""

import ctypes
import threading
from types import TracebackType
from typing import Iterator, Optional, Type, Union

from qxhalvek import _calls, _library
from qxhalvek.constants import Attribute, DeviceType, Status
from qxhalvek.errors import QxHalvekError, error_for, open_error_for
from qxhalvek.identity import Identity
from qxhalvek.readings import NOT_OFFERED, NumberKind, NumberRead, Reading, TextRead, as_enum, read_readings

Resource = Union[str, bytes]


def _attribute_text(attribute: int, index: Optional[int]) -> str:
    try:
        name = Attribute(attribute).name
    except ValueError:
        name = f"attribute 0x{attribute:04X}"
    return name if index is None else f"{name}[{index}]"


class Session:
    """A session on one part: the controller ("LOCALHOST" or its name), a chassis, a monitor module
    or a network address.

    Opening the same resource with the same options again, in this process, shares the library's
    session; each Session is closed on its own. Use it as a context manager, or call close(),
    which may be called any number of times. After close, attribute calls fail with
    QxHalvekError (unknown session).

    A Session may be used from several threads at once.

    Raises:
        UnknownResource: no device type takes the name, or its monitoring is not enabled.
        QxHalvekError: the open failed for another reason (a vendor library missing, ...).
        LibraryMissing: the qxhalvek library itself cannot be loaded.
    """

    def __init__(self, resource: Resource, options: int = 0) -> None:
        self._lock = threading.Lock()
        self._handle = 0
        self._resource = resource if isinstance(resource, str) else _calls.decode(resource)
        self._options = _calls.unsigned(options, _calls.U32_MAX, "options")
        self._handle = self._open(_calls.encode(resource, "resource name"))

    def _open(self, name: bytes) -> int:
        library = _library.load()
        handle = ctypes.c_uint32(0)
        if self._options == 0:
            code = library.QxHalvek_OpenSession(name, ctypes.byref(handle))
        else:
            code = library.QxHalvek_OpenSession_Advanced(name, self._options, ctypes.byref(handle))
        detail = f"opening {self._resource!r}"
        if code < 0:
            raise open_error_for(code, detail)
        if handle.value == 0:
            raise QxHalvekError(Status.ERROR_GENERAL_FAILURE, detail + ": the library gave no session handle")
        return _calls.check(code, handle.value, detail, stacklevel=3)

    # ---- Life --------------------------------------------------------------

    @property
    def resource(self) -> str:
        """The resource name, as it was opened."""
        return self._resource

    @property
    def options(self) -> int:
        """The open options (OpenOption bits)."""
        return self._options

    @property
    def handle(self) -> int:
        """The library's session handle; 0 once closed."""
        return self._handle

    @property
    def closed(self) -> bool:
        return self._handle == 0

    def close(self) -> None:
        """Closes the session. Closing again does nothing."""
        with self._lock:
            handle, self._handle = self._handle, 0
        if handle:
            _library.load().QxHalvek_CloseSession(handle)

    def __enter__(self) -> "Session":
        return self

    def __exit__(self, kind: Optional[Type[BaseException]], error: Optional[BaseException],
                 traceback: Optional[TracebackType]) -> None:
        self.close()

    def __repr__(self) -> str:
        state = "closed" if self.closed else f"handle {self._handle}"
        return f"Session({self._resource!r}, options=0x{self._options:X}, {state})"

    # ---- Typed getters and setters -------------------------------------------

    def _arguments(self, attribute: int, index: Optional[int]) -> "tuple[int, Optional[int], str]":
        attribute = _calls.unsigned(attribute, _calls.U32_MAX, "attribute")
        if index is not None:
            index = _calls.unsigned(index, _calls.U32_MAX, "index")
        return attribute, index, f"{_attribute_text(attribute, index)} of {self._resource!r}"

    def _get(self, kind: str, attribute: int, index: Optional[int]) -> Union[int, float]:
        attribute, index, detail = self._arguments(attribute, index)
        code, value = _calls.get_number(kind, self._handle, attribute, index)
        return _calls.check(code, value, detail, stacklevel=3)

    def get_u32(self, attribute: int, index: Optional[int] = None) -> int:
        """An unsigned 32-bit attribute. Without an index the library's plain getter is called (index 0)."""
        return int(self._get("u32", attribute, index))

    def get_u64(self, attribute: int, index: Optional[int] = None) -> int:
        """An unsigned 64-bit attribute."""
        return int(self._get("u64", attribute, index))

    def get_d64(self, attribute: int, index: Optional[int] = None) -> float:
        """A floating-point attribute."""
        return float(self._get("d64", attribute, index))

    def get_str(self, attribute: int, index: Optional[int] = None) -> str:
        """A string attribute of any length: a buffer too small is asked again with the size needed."""
        attribute, index, detail = self._arguments(attribute, index)
        code, text = _calls.get_text(self._handle, attribute, index)
        return _calls.check(code, text or "", detail, stacklevel=2)

    def _set_arguments(self, attribute: int, index: Optional[int]) -> "tuple[int, int, str]":
        """The setters' arguments: they have only the indexed form, index 0 when none is given."""
        written = 0 if index is None else index
        attribute, _, detail = self._arguments(attribute, written)
        return attribute, written, "setting " + detail

    def _set(self, kind: str, attribute: int, value: Union[int, float], index: Optional[int]) -> None:
        attribute, written, detail = self._set_arguments(attribute, index)
        number_kind = _calls.NUMBER_KINDS[kind]
        if number_kind.limit is None:
            value = _calls.real(value, "value")
        else:
            value = _calls.unsigned(value, number_kind.limit, "value")
        code = _calls.set_number(kind, self._handle, attribute, written, value)
        _calls.check(code, None, detail, stacklevel=3)

    def set_u32(self, attribute: int, value: int, index: Optional[int] = None) -> None:
        """Writes an unsigned 32-bit attribute (index 0 when none is given)."""
        self._set("u32", attribute, value, index)

    def set_u64(self, attribute: int, value: int, index: Optional[int] = None) -> None:
        """Writes an unsigned 64-bit attribute."""
        self._set("u64", attribute, value, index)

    def set_d64(self, attribute: int, value: float, index: Optional[int] = None) -> None:
        """Writes a floating-point attribute."""
        self._set("d64", attribute, value, index)

    def set_str(self, attribute: int, value: Union[str, bytes], index: Optional[int] = None) -> None:
        """Writes a string attribute."""
        attribute, written, detail = self._set_arguments(attribute, index)
        code = _calls.set_text(self._handle, attribute, written, _calls.encode(value, "value"))
        _calls.check(code, None, detail, stacklevel=2)

    # ---- Readings and identity -------------------------------------------------

    def read_number(self, kind: NumberKind, attribute: int, index: Optional[int] = None) -> NumberRead:
        """(code, value) of a "u32", "u64" or "d64" attribute, without raising for the code.

        The value is None when the code is an error; a warning still goes through warnings.
        """
        if kind not in _calls.NUMBER_KINDS:
            raise ValueError(f"kind must be one of {', '.join(_calls.NUMBER_KINDS)}, not {kind!r}")
        attribute, index, detail = self._arguments(attribute, index)
        code, value = _calls.get_number(kind, self._handle, attribute, index)
        if code > 0:
            _calls.check(code, None, detail, stacklevel=4)
        return code, (value if code >= 0 else None)

    def read_text(self, attribute: int, index: Optional[int] = None) -> TextRead:
        """(code, text) of a string attribute, without raising for the code (text None for an error)."""
        attribute, index, detail = self._arguments(attribute, index)
        code, value = _calls.get_text(self._handle, attribute, index)
        if code > 0:
            _calls.check(code, None, detail, stacklevel=4)
        return code, value

    def readings(self) -> Iterator[Reading]:
        """Yields one reading per rail, temperature sensor and fan (for the controller: its temperature).

        A value that cannot be read gives a reading with value None, status "unreadable" and the
        code that kept it from being read. A group whose item count cannot be read raises.
        """
        return read_readings(self)

    def _offered_text(self, attribute: int) -> Optional[str]:
        code, text = self.read_text(attribute)
        if code in NOT_OFFERED:
            return None
        if code < 0:
            raise error_for(code, f"{_attribute_text(attribute, None)} of {self._resource!r}")
        return text

    def identity(self) -> Identity:
        """Model, device type, identification strings and names; None for what the part does not offer."""
        code, device_type = self.read_number("u32", Attribute.DEVICE_TYPE)
        if code < 0 and code not in NOT_OFFERED:
            raise error_for(code, f"DEVICE_TYPE of {self._resource!r}")
        return Identity(
            resource=self._resource,
            model=self._offered_text(Attribute.MODEL),
            device_type=as_enum(device_type, DeviceType),
            id_strings=(self._offered_text(Attribute.CMC_ID_STRING_1), self._offered_text(Attribute.CMC_ID_STRING_2),
                        self._offered_text(Attribute.CMC_ID_STRING_3)),
            computer_name=self._offered_text(Attribute.COMPUTER_NAME),
            os_name=self._offered_text(Attribute.OS_NAME))
