"""A session of the library on one part of a PXI system."""

import ctypes
import warnings
import weakref
from types import TracebackType
from typing import Iterator, Optional, Tuple, Type, Union

from qxhalvek import _calls, _library, _vendor, configuration
from qxhalvek.constants import Attribute, DeviceType, Status
from qxhalvek.errors import QxHalvekError, QxHalvekWarning, SessionClosed, error_for, open_error_for
from qxhalvek.fans import Fan, FanSetting, Setting, fan_setting
from qxhalvek.identity import Identity
from qxhalvek.readings import NOT_OFFERED, NumberKind, NumberRead, Reading, TextRead, as_enum, read_readings

Resource = Union[str, bytes]
Number = Union[int, float]

U32_MAX = _calls.U32_MAX
# Types whose range check is all the checking an attribute or index needs;
# any other value goes through the full check (bool, other int subclasses,
# wrong types) before the call.
_PLAIN_INTEGERS = frozenset({int, Attribute})


def _attribute_text(attribute: int, index: Optional[int]) -> str:
    try:
        name = Attribute(attribute).name
    except ValueError:
        name = f"attribute 0x{attribute:04X}"
    return name if index is None else f"{name}[{index}]"


def _carried(attribute: object, index: object) -> Tuple[int, Optional[int]]:
    """attribute and index as the C interface carries them; TypeError or InvalidArgument when they cannot be."""
    checked_index = None if index is None else _calls.unsigned(index, U32_MAX, "index")
    return _calls.unsigned(attribute, U32_MAX, "attribute"), checked_index


class Session:
    """A session on one part: the controller ("LOCALHOST" or its name), a chassis, a monitor module
    or a network address.

    Opening the same resource with the same options again, in this process, shares the library's
    session; each Session is closed on its own. Use it as a context manager, or call close(),
    which may be called any number of times; a Session dropped without either is closed when it
    is garbage collected (or at the latest when the interpreter exits). After close, attribute
    calls raise SessionClosed, a ValueError.

    A Session may be used from several threads at once.

    Raises:
        UnknownResource: no device type takes the name, or its monitoring is not enabled.
        LibraryMissing: the qxhalvek library, or a vendor library the open needs, cannot be loaded.
        QxHalvekError: the open failed for another reason.
        TypeError: the resource is neither str nor bytes.
    """

    def __init__(self, resource: Resource, options: int = 0) -> None:
        self._handle = 0
        self._closer: Optional[weakref.finalize] = None
        name = _calls.encode(resource, "resource name")
        self._resource = resource if isinstance(resource, str) else _calls.decode(name)
        self._options = _calls.unsigned(options, U32_MAX, "options")
        self._getters = _calls.getters()
        self._open(name)

    def _open(self, name: bytes) -> None:
        library = _library.load()
        handle = ctypes.c_uint32(0)
        if self._options == 0:
            code = library.QxHalvek_OpenSession(name, ctypes.byref(handle))
        else:
            code = library.QxHalvek_OpenSession_Advanced(name, self._options, ctypes.byref(handle))
        detail = f"opening {self._resource!r}"
        if code < 0:
            raise self._open_error(code, detail)
        if handle.value == 0:
            raise QxHalvekError(Status.ERROR_GENERAL_FAILURE, detail + ": the library gave no session handle")
        # From here on the library holds a session for this object: it is
        # closed with the object, also when a warning made an error below
        # ends this open.
        self._handle = handle.value
        self._closer = weakref.finalize(self, library.QxHalvek_CloseSession, handle.value)
        _calls.check(code, None, detail, stacklevel=3)

    def _open_error(self, code: int, detail: str) -> QxHalvekError:
        if code == Status.ERROR_INVALID_PARAMETER:
            # The library says only that a library or an entry point is
            # missing: name the library when one of those the open may need
            # cannot be loaded. The part's kind says which those are.
            local = self._resource.upper() == _vendor.LOCAL_CONTROLLER
            kind = None if local else configuration.configured_kind(self._resource)
            missing = _vendor.missing_for_open(self._resource, self._options, kind)
            if missing is not None:
                return missing
        return open_error_for(code, detail)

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
        self._handle = 0
        if self._closer is not None:
            self._closer()  # closes the library's session once, whichever thread comes first

    def __enter__(self) -> "Session":
        return self

    def __exit__(self, kind: Optional[Type[BaseException]], error: Optional[BaseException],
                 traceback: Optional[TracebackType]) -> None:
        self.close()

    def __repr__(self) -> str:
        state = "closed" if self.closed else f"handle {self._handle}"
        return f"Session({self._resource!r}, options=0x{self._options:X}, {state})"

    # ---- Failures --------------------------------------------------------------
    # The texts of a failure are built only once a call has failed: a
    # reading that succeeds costs the call and its checks alone.

    def _detail(self, attribute: int, index: Optional[int]) -> str:
        return f"{_attribute_text(attribute, index)} of {self._resource!r}"

    def _error(self, code: int, detail: str) -> QxHalvekError:
        if code == Status.ERROR_UNKNOWN_SESSION and self._handle == 0:
            return SessionClosed(code, detail + ": the session is closed")
        return error_for(code, detail)

    def _outcome(self, code: int, value: Number, attribute: int, index: Optional[int], stacklevel: int,
                 doing: str = "") -> Number:
        """value after a call that gave a code other than 0: raises for an error, warns for a warning."""
        if code < 0:
            raise self._error(code, doing + self._detail(attribute, index))
        warnings.warn(QxHalvekWarning(code, doing + self._detail(attribute, index)), stacklevel=stacklevel + 1)
        return value

    # ---- Typed getters and setters -------------------------------------------

    def _get(self, kind: str, attribute: int, index: Optional[int]) -> Number:
        if not (type(attribute) in _PLAIN_INTEGERS and 0 <= attribute <= U32_MAX
                and (index is None or (type(index) is int and 0 <= index <= U32_MAX))):
            attribute, index = _carried(attribute, index)
        getter = self._getters[kind]
        value = getter.ctype()
        if index is None:
            code = getter.plain(self._handle, attribute, ctypes.byref(value))
        else:
            code = getter.indexed(self._handle, attribute, index, ctypes.byref(value))
        if code:
            return self._outcome(code, value.value, attribute, index, stacklevel=3)
        return value.value  # type: ignore[no-any-return]

    def get_u32(self, attribute: int, index: Optional[int] = None) -> int:
        """An unsigned 32-bit attribute. Without an index the library's plain getter is called (index 0)."""
        return self._get("u32", attribute, index)  # type: ignore[return-value]

    def get_u64(self, attribute: int, index: Optional[int] = None) -> int:
        """An unsigned 64-bit attribute."""
        return self._get("u64", attribute, index)  # type: ignore[return-value]

    def get_d64(self, attribute: int, index: Optional[int] = None) -> float:
        """A floating-point attribute."""
        return self._get("d64", attribute, index)

    def get_str(self, attribute: int, index: Optional[int] = None) -> str:
        """A string attribute of any length: a buffer too small is asked again with the size needed."""
        attribute, index = _carried(attribute, index)
        code, text = _calls.get_text(self._handle, attribute, index)
        if code:
            self._outcome(code, 0, attribute, index, stacklevel=2)
        return text or ""

    def _set(self, kind: str, attribute: int, value: Number, index: Optional[int], stacklevel: int) -> None:
        """The setters have only the indexed form: index 0 when none is given."""
        attribute, written = _carried(attribute, 0 if index is None else index)
        assert written is not None
        number_kind = _calls.NUMBER_KINDS[kind]
        if number_kind.limit is None:
            value = _calls.real(value, "value")
        else:
            value = _calls.unsigned(value, number_kind.limit, "value")
        code = _calls.set_number(kind, self._handle, attribute, written, value)
        if code:
            self._outcome(code, 0, attribute, written, stacklevel + 1, doing="setting ")

    def set_u32(self, attribute: int, value: int, index: Optional[int] = None) -> None:
        """Writes an unsigned 32-bit attribute (index 0 when none is given)."""
        self._set("u32", attribute, value, index, stacklevel=2)

    def set_u64(self, attribute: int, value: int, index: Optional[int] = None) -> None:
        """Writes an unsigned 64-bit attribute."""
        self._set("u64", attribute, value, index, stacklevel=2)

    def set_d64(self, attribute: int, value: float, index: Optional[int] = None) -> None:
        """Writes a floating-point attribute."""
        self._set("d64", attribute, value, index, stacklevel=2)

    def set_str(self, attribute: int, value: Union[str, bytes], index: Optional[int] = None) -> None:
        """Writes a string attribute."""
        attribute, written = _carried(attribute, 0 if index is None else index)
        assert written is not None
        code = _calls.set_text(self._handle, attribute, written, _calls.encode(value, "value"))
        if code:
            self._outcome(code, 0, attribute, written, stacklevel=2, doing="setting ")

    # ---- Fans ------------------------------------------------------------------

    def fan_index(self, fan: Fan) -> int:
        """The index (from 0) of a fan given as halvekmon gives it: its number from 1, or its name
        (letter case aside).

        Raises InvalidArgument for a fan the part does not have.
        """
        count = self.get_u32(Attribute.FAN_COUNT)
        if isinstance(fan, str):
            names = [self.get_str(Attribute.FAN_NAME, index) for index in range(count)]
            wanted = fan.casefold()
            for index, name in enumerate(names):
                if name.casefold() == wanted:
                    return index
            raise self._no_such_fan(fan, f"its fans are {', '.join(map(repr, names))}" if names else "it has no fans")
        number = _calls.unsigned(fan, U32_MAX, "fan number")
        if not 1 <= number <= count:
            raise self._no_such_fan(fan, f"its fans are numbered 1 to {count}" if count else "it has no fans")
        return number - 1

    def _no_such_fan(self, fan: Fan, what: str) -> QxHalvekError:
        return error_for(Status.ERROR_INVALID_ARGUMENT, f"{self._resource!r} has no fan {fan!r}: {what}")

    def set_fan_setpoint(self, fan: Fan, percent: int) -> None:
        """Writes a fan's speed setpoint, 0 to 100 percent; fan: its number from 1, or its name.

        The fan runs at its setpoint while its setting is FanSetting.SETPOINT. Only a chassis with a
        Stellaris management controller has settable fans; another part raises NotSupported.
        """
        self._set("u32", Attribute.FAN_SETPOINT_PERCENT, percent, self.fan_index(fan), stacklevel=2)

    def set_fan_setting(self, fan: Fan, setting: Setting) -> None:
        """Writes how a fan is driven: a FanSetting, its value or its name ("auto", "setpoint", "full")."""
        chosen = fan_setting(setting)
        self._set("u32", Attribute.FAN_SETTING, int(chosen), self.fan_index(fan), stacklevel=2)

    def get_fan_setting(self, fan: Fan) -> Union[FanSetting, int]:
        """How a fan is driven: a FanSetting, or the plain int for a value without a name."""
        setting = as_enum(self.get_u32(Attribute.FAN_SETTING, self.fan_index(fan)), FanSetting)
        assert setting is not None
        return setting

    # ---- Readings and identity -------------------------------------------------

    def read_number(self, kind: NumberKind, attribute: int, index: Optional[int] = None) -> NumberRead:
        """(code, value) of a "u32", "u64" or "d64" attribute, without raising for the code.

        The value is None when the code is an error; a warning still goes through warnings.
        """
        getter = self._getters.get(kind)
        if getter is None:
            raise ValueError(f"kind must be one of {', '.join(_calls.NUMBER_KINDS)}, not {kind!r}")
        attribute, index = _carried(attribute, index)
        value = getter.ctype()
        if index is None:
            code = getter.plain(self._handle, attribute, ctypes.byref(value))
        else:
            code = getter.indexed(self._handle, attribute, index, ctypes.byref(value))
        if code > 0:
            self._outcome(code, 0, attribute, index, stacklevel=4)
        return code, (value.value if code >= 0 else None)

    def read_text(self, attribute: int, index: Optional[int] = None) -> TextRead:
        """(code, text) of a string attribute, without raising for the code (text None for an error)."""
        attribute, index = _carried(attribute, index)
        code, value = _calls.get_text(self._handle, attribute, index)
        if code > 0:
            self._outcome(code, 0, attribute, index, stacklevel=4)
        return code, value

    def _check_open(self) -> None:
        if self._handle == 0:
            raise SessionClosed(detail=f"{self._resource!r}: the session is closed")

    def readings(self) -> Iterator[Reading]:
        """Yields one reading per rail, temperature sensor and fan (for the controller: its temperature).

        A value that cannot be read gives a reading with value None, status "unreadable" and the
        code that kept it from being read. A group whose item count cannot be read raises.
        """
        self._check_open()
        return read_readings(self)

    def _offered_text(self, attribute: int) -> Optional[str]:
        code, text = self.read_text(attribute)
        if code in NOT_OFFERED:
            return None
        if code < 0:
            raise self._error(code, self._detail(attribute, None))
        return text

    def identity(self) -> Identity:
        """Model, device type, identification strings and names; None for what the part does not offer."""
        self._check_open()
        code, device_type = self.read_number("u32", Attribute.DEVICE_TYPE)
        if code < 0 and code not in NOT_OFFERED:
            raise self._error(code, self._detail(Attribute.DEVICE_TYPE, None))
        return Identity(
            resource=self._resource,
            model=self._offered_text(Attribute.MODEL),
            device_type=as_enum(device_type, DeviceType),
            id_strings=(self._offered_text(Attribute.CMC_ID_STRING_1), self._offered_text(Attribute.CMC_ID_STRING_2),
                        self._offered_text(Attribute.CMC_ID_STRING_3)),
            computer_name=self._offered_text(Attribute.COMPUTER_NAME),
            os_name=self._offered_text(Attribute.OS_NAME))
