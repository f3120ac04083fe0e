"""The fan setting of a chassis with a Stellaris management controller, and fans named as halvekmon names them."""

import enum
from typing import Union

from qxhalvek.constants import Status
from qxhalvek.errors import InvalidArgument


class FanSetting(enum.IntEnum):
    """How the chassis management controller drives a fan (the value of Attribute.FAN_SETTING)."""

    AUTO = 0  # regulated from the chassis temperatures
    SETPOINT = 1  # at its speed setpoint (Session.set_fan_setpoint)
    FULL = 2  # at full speed


# A fan is given by its number as halvekmon's table shows it (from 1), or by its name.
Fan = Union[int, str]
Setting = Union[FanSetting, int, str]

_CHOICES = ", ".join(f"{setting.name.lower()} ({setting.value})" for setting in FanSetting)


def fan_setting(setting: Setting) -> FanSetting:
    """The FanSetting a member, its value or its name (letter case aside, as halvekmon takes it) stands for.

    Raises InvalidArgument for a value or name without meaning, TypeError for another type.
    """
    if isinstance(setting, str):
        try:
            return FanSetting[setting.upper()]
        except KeyError:
            pass
    elif isinstance(setting, int) and not isinstance(setting, bool):
        try:
            return FanSetting(setting)
        except ValueError:
            pass
    else:
        raise TypeError(f"a fan setting must be a FanSetting, an int or a str, not {type(setting).__name__}")
    raise InvalidArgument(Status.ERROR_INVALID_ARGUMENT, f"fan setting {setting!r} has no meaning; one of {_CHOICES}")
