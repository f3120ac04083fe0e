"""qxhalvek: hardware-health monitoring of PXI and PXI Express systems, from Python.

A thin binding of the qxhalvek C library through ctypes::

    import qxhalvek

    with qxhalvek.open("PXIChassis1") as chassis:
        for reading in chassis.readings():
            print(reading.name, reading.value, reading.unit, reading.status.value)

The library is found through the QXHALVEK_LIBRARY environment variable (a
path), else ctypes.util.find_library("qxhalvek"), else its plain name
(libqxhalvek.so.3, qxhalvek.dll). The package keeps no state of its own
beyond the loaded library, and may be used from several threads.
"""

from typing import Union

from qxhalvek import _calls
from qxhalvek.constants import STATUS_TEXTS, VERSION, Attribute, DeviceType, OpenOption, RailKind, SensorLocation, Status
from qxhalvek.configuration import ConfiguredPart, PartKind, parts
from qxhalvek.errors import (InvalidArgument, LibraryMissing, NotSupported, QxHalvekError, QxHalvekWarning,
                             SessionClosed, UnknownResource, describe_status, status_name, status_text)
from qxhalvek.fans import FanSetting
from qxhalvek.identity import Identity
from qxhalvek.readings import (FanReading, RailReading, Reading, ReadingKind, ReadingStatus, TemperatureReading,
                               judge_against_limits, judge_fan)
from qxhalvek.session import Session

__version__ = VERSION

__all__ = [
    "Attribute", "ConfiguredPart", "DeviceType", "FanReading", "FanSetting", "Identity", "InvalidArgument",
    "LibraryMissing", "NotSupported", "OpenOption", "PartKind", "QxHalvekError", "QxHalvekWarning", "RailKind",
    "RailReading", "Reading", "ReadingKind", "ReadingStatus", "STATUS_TEXTS", "SensorLocation", "Session",
    "SessionClosed", "Status", "TemperatureReading", "UnknownResource", "describe_status", "judge_against_limits",
    "judge_fan", "parts", "status_name", "status_text", "version",
]  # not open: a star import would hide the built-in open


def version() -> str:
    """The library's version string ("3.2.1"); needs no session."""
    code, text = _calls.get_text(0, Attribute.LIBRARY_VERSION, None)
    return _calls.check(code, text or "", "reading the library version", stacklevel=2)


def open(resource: Union[str, bytes], options: int = 0) -> Session:  # noqa: A001 - the package's verb
    """Opens a session on a part: the same as Session(resource, options)."""
    return Session(resource, options)
