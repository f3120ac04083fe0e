"""What a part says about itself: model, device type, identification strings and names."""

from dataclasses import dataclass
from typing import Optional, Tuple, Union

from qxhalvek.constants import DeviceType


@dataclass(frozen=True)
class Identity:
    """The identity of an open part. An attribute the part does not offer is None.

    Attributes:
        resource: the resource name the session was opened with.
        model: the model of the controller or chassis.
        device_type: DeviceType (an int when the header names no such type).
        id_strings: a chassis's three management controller identification strings.
        computer_name, os_name: the controller's computer and operating-system names.
    """

    resource: str
    model: Optional[str]
    device_type: Optional[Union[DeviceType, int]]
    id_strings: Tuple[Optional[str], Optional[str], Optional[str]]
    computer_name: Optional[str]
    os_name: Optional[str]
