"""The vendor libraries that the qxhalvek library loads at run time, loaded here by the same names.

The package loads them itself for two things: to list the configured parts
through the PXI configuration library, and to name the library an open
lacked when the qxhalvek library can only say that one is missing.
"""

import ctypes
import sys
from typing import Dict, List, Optional, Tuple

from qxhalvek import _library
from qxhalvek.constants import OpenOption, Status
from qxhalvek.errors import LibraryMissing

CONFIGURATION = "qxpxicfgapi.dll"
SMBUS = "qxsmbus.dll"
CMC = "qxcmcapi.dll"
FINDER = "qxcmmu.dll"

# Each vendor library by its Windows name, in words.
LIBRARIES: Dict[str, str] = {
    CONFIGURATION: "the PXI configuration library",
    SMBUS: "the SMBus library",
    CMC: "the chassis management controller library",
    FINDER: "the monitor module finder library",
}

# The configuration library's component kinds (see configuration.PartKind),
# and the libraries an open of a part of that kind goes through besides the
# configuration library. A chassis is read through the SMBus library or the
# chassis management controller library, as its description says.
KIND_CHASSIS = 2
KIND_CONTROLLER = 20
KIND_PERIPHERAL_MODULE = 512
_LIBRARIES_OF_KIND: Dict[int, Tuple[str, ...]] = {
    KIND_CONTROLLER: (SMBUS,),
    KIND_CHASSIS: (SMBUS, CMC),
    KIND_PERIPHERAL_MODULE: (FINDER,),
}

LOCAL_CONTROLLER = "LOCALHOST"


def system_name(windows_name: str) -> str:
    """The file the qxhalvek library loads for a vendor library: on POSIX, .so in place of .dll."""
    if sys.platform == "win32":
        return windows_name
    return windows_name[: -len(".dll")] + ".so"


def load(windows_name: str) -> ctypes.CDLL:
    """The vendor library, found as the qxhalvek library finds it.

    Raises LibraryMissing naming the library, why it did not load and where it was looked for.
    """
    name = system_name(windows_name)
    try:
        return _library.load_by_search(name)
    except OSError as error:
        where = _library.search_places()
        raise LibraryMissing(detail=f"{LIBRARIES[windows_name]} {name} cannot be loaded ({error}); looked for {where}",
                             tried=[f"{name}, {where}: {error}"], library=name) from None


def needed_by_open(resource: str, options: int, configured_kind: Optional[int]) -> List[str]:
    """The vendor libraries an open of the resource may go through, first the configuration library."""
    needed = [CONFIGURATION]
    if resource.upper() == LOCAL_CONTROLLER:
        configured_kind = KIND_CONTROLLER
    needed += _LIBRARIES_OF_KIND.get(configured_kind or 0, ())
    if options & OpenOption.ALLOW_NETWORK and CMC not in needed:
        needed.append(CMC)  # a name no other device type takes is tried as a network address
    return needed


def missing_for_open(resource: str, options: int, configured_kind: Optional[int]) -> Optional[LibraryMissing]:
    """The error naming every vendor library the open may need that cannot be loaded; None when all load."""
    missing = []
    for windows_name in needed_by_open(resource, options, configured_kind):
        try:
            load(windows_name)
        except LibraryMissing as error:
            missing.append(error)
    if not missing:
        return None
    return LibraryMissing(Status.ERROR_INVALID_PARAMETER,
                          f"opening {resource!r}: " + "; ".join(error.detail or "" for error in missing),
                          tried=[place for error in missing for place in error.tried], library=missing[0].library)
