"""Readings of a part (rails, temperature sensors, fans) and how each stands against its limits.

The status of a reading follows halvekmon's rules, so that a script and the
monitor agree on what is "ok":

* a fan whose status flag reads 0 has failed; a fan whose speed cannot be
  read is unreadable; one turning at 0 rpm or less has stopped;
* any other reading that cannot be read is unreadable;
* a value below the lower limit is low, one above the upper limit high;
  limits may come in either order from the hardware, and the band between
  them is what is allowed;
* a value within the limits that could be read, where a limit the part has
  could not be read, is "limit unreadable"; a limit the part does not offer
  does not apply.
"""

import enum
from dataclasses import dataclass
from typing import (Any, Callable, Dict, Iterator, Literal, NamedTuple, Optional, Protocol, Tuple, Type, TypeVar,
                    Union)

from qxhalvek.constants import Attribute, DeviceType, SensorLocation, Status
from qxhalvek.errors import error_for
from qxhalvek.fans import FanSetting

# More items than any real part has: a count beyond it is bad data, and the
# readings do not loop billions of times on it.
MOST_ITEMS = 1024

# Codes that say a part does not offer an attribute at all, as opposed to
# failing to read it.
NOT_OFFERED = frozenset({Status.ERROR_ATTRIBUTE_NOT_SUPPORTED, Status.ERROR_NOT_SUPPORTED})

Number = Union[int, float]
NumberKind = Literal["u32", "u64", "d64"]
# (code, value) of one read; the value is None when the code is an error.
NumberRead = Tuple[int, Optional[Number]]
TextRead = Tuple[int, Optional[str]]


class ReadingStatus(str, enum.Enum):
    """How a reading stands; the values are halvekmon's texts."""

    OK = "ok"
    LOW = "low"
    HIGH = "high"
    FAN_STOPPED = "fan stopped"
    FAN_FAILED = "fan failed"
    UNREADABLE = "unreadable"
    LIMIT_UNREADABLE = "limit unreadable"


class ReadingKind(str, enum.Enum):
    RAIL = "rail"
    TEMPERATURE = "temperature"
    FAN = "fan"


@dataclass(frozen=True)
class Reading:
    """One reading of a part.

    Attributes:
        kind: rail, temperature or fan.
        index: the item's index within its group, from 0.
        name: the part's own name for the item ("+12V", "Intake", "Fan 1"), or
            "<kind> <index + 1>" when the part names none.
        value: volts, degrees Celsius or rpm; None when it could not be read.
        unit: "volts", "celsius" or "rpm".
        lower, upper: the limits (rails) or thresholds (temperatures) that apply; None when
            the part has or gives none.
        status: how the value stands against them.
        code: the status code of the value's read: 0, a warning, or the error that left it
            unreadable.
    """

    kind: ReadingKind
    index: int
    name: str
    value: Optional[Number]
    unit: str
    lower: Optional[float]
    upper: Optional[float]
    status: ReadingStatus
    code: int

    @property
    def number(self) -> int:
        """The item's number as halvekmon shows it, from 1 (what Session.set_fan_setpoint takes for a fan)."""
        return self.index + 1


@dataclass(frozen=True)
class RailReading(Reading):
    """A voltage rail, with its nominal voltage."""

    nominal: Optional[float]


@dataclass(frozen=True)
class TemperatureReading(Reading):
    """A temperature sensor (or the controller's temperature), with where the sensor sits."""

    location: Optional[Union[SensorLocation, int]]


@dataclass(frozen=True)
class FanReading(Reading):
    """A fan: its status flag (1 turning, 0 failed), speed setpoint in percent and setting (a FanSetting,
    or the plain int for a value without a name)."""

    fan_status: Optional[int]
    setpoint_percent: Optional[int]
    setting: Optional[Union[FanSetting, int]]


def judge_fan(speed: Optional[Number], fan_status: Optional[int]) -> ReadingStatus:
    if fan_status is not None and fan_status == 0:
        return ReadingStatus.FAN_FAILED
    if speed is None:
        return ReadingStatus.UNREADABLE
    if speed <= 0:
        return ReadingStatus.FAN_STOPPED
    return ReadingStatus.OK


def judge_against_limits(value: Optional[Number], lower: Optional[float], upper: Optional[float],
                         limit_unreadable: bool = False) -> ReadingStatus:
    """How value stands against its limits; limit_unreadable: a limit the part has could not be read."""
    if value is None:
        return ReadingStatus.UNREADABLE
    if lower is not None and upper is not None and lower > upper:
        lower, upper = upper, lower
    if lower is not None and value < lower:
        return ReadingStatus.LOW
    if upper is not None and value > upper:
        return ReadingStatus.HIGH
    # Within the limits that could be read, but not known to be within all.
    return ReadingStatus.LIMIT_UNREADABLE if limit_unreadable else ReadingStatus.OK


class PartReader(Protocol):
    """The reads that the readings need, answered by a session without raising for a code."""

    def read_number(self, kind: NumberKind, attribute: int, index: Optional[int] = None) -> NumberRead:
        """(code, value) of a "u32", "u64" or "d64" attribute."""

    def read_text(self, attribute: int, index: Optional[int] = None) -> TextRead:
        """(code, text) of a string attribute."""


def _value(read: NumberRead) -> Optional[Number]:
    return read[1] if read[0] >= 0 else None


def _name(read: TextRead, kind: ReadingKind, index: int) -> str:
    code, text = read
    return text if code >= 0 and text else f"{kind.value} {index + 1}"


def _count(reader: PartReader, attribute: Attribute) -> int:
    """The number of items of a group; 0 when the part has no such group."""
    code, count = reader.read_number("u32", attribute, None)
    if code < 0:
        if code in NOT_OFFERED:
            return 0
        raise error_for(code, f"reading {attribute.name}")
    return min(int(count or 0), MOST_ITEMS)


E = TypeVar("E", bound=enum.IntEnum)


def as_enum(value: Optional[Number], kind: Type[E]) -> Optional[Union[E, int]]:
    """value as a member of the IntEnum kind, or the plain int when the header names no such value."""
    if value is None:
        return None
    try:
        return kind(int(value))
    except ValueError:
        return int(value)


def _int(value: Optional[Number]) -> Optional[int]:
    return None if value is None else int(value)


def _rail_fields(reader: PartReader, index: int) -> Dict[str, Any]:
    return {"nominal": _value(reader.read_number("d64", Attribute.RAIL_NOMINAL, index))}


def _sensor_fields(reader: PartReader, index: int) -> Dict[str, Any]:
    location = _value(reader.read_number("u32", Attribute.SENSOR_LOCATION, index))
    return {"location": as_enum(location, SensorLocation)}


def _fan_fields(reader: PartReader, index: int) -> Dict[str, Any]:
    return {"fan_status": _int(_value(reader.read_number("u32", Attribute.FAN_STATUS, index))),
            "setpoint_percent": _int(_value(reader.read_number("u32", Attribute.FAN_SETPOINT_PERCENT, index))),
            "setting": as_enum(_value(reader.read_number("u32", Attribute.FAN_SETTING, index)), FanSetting)}


class _Group(NamedTuple):
    """The attributes of one group of items, and what its readings add."""

    kind: ReadingKind
    reading: Type[Reading]
    count_attribute: Attribute
    name: Attribute
    value: Attribute
    value_kind: NumberKind
    unit: str
    lower: Optional[Attribute]
    upper: Optional[Attribute]
    fields: Callable[[PartReader, int], Dict[str, Any]]


# A chassis's groups, in the order the readings come.
_GROUPS = (
    _Group(ReadingKind.RAIL, RailReading, Attribute.RAIL_COUNT, Attribute.RAIL_NAME, Attribute.RAIL_VOLTAGE, "d64",
           "volts", Attribute.RAIL_LOWER_LIMIT, Attribute.RAIL_UPPER_LIMIT, _rail_fields),
    _Group(ReadingKind.TEMPERATURE, TemperatureReading, Attribute.SENSOR_COUNT, Attribute.SENSOR_NAME,
           Attribute.SENSOR_TEMPERATURE, "d64", "celsius", Attribute.SENSOR_LOWER_THRESHOLD,
           Attribute.SENSOR_UPPER_THRESHOLD, _sensor_fields),
    _Group(ReadingKind.FAN, FanReading, Attribute.FAN_COUNT, Attribute.FAN_NAME, Attribute.FAN_SPEED, "u32", "rpm",
           None, None, _fan_fields),
)


def _limit(reader: PartReader, attribute: Optional[Attribute], index: int) -> Tuple[Optional[float], bool]:
    """The limit's value, and whether the part has it but it could not be read."""
    if attribute is None:
        return None, False
    read = reader.read_number("d64", attribute, index)
    return _value(read), read[0] < 0 and read[0] not in NOT_OFFERED


def _group_readings(reader: PartReader, group: _Group) -> Iterator[Reading]:
    for index in range(_count(reader, group.count_attribute)):
        read = reader.read_number(group.value_kind, group.value, index)
        value = _value(read)
        name = _name(reader.read_text(group.name, index), group.kind, index)
        lower, lower_failed = _limit(reader, group.lower, index)
        upper, upper_failed = _limit(reader, group.upper, index)
        fields = group.fields(reader, index)
        if group.kind is ReadingKind.FAN:
            status = judge_fan(value, fields["fan_status"])
        else:
            status = judge_against_limits(value, lower, upper, lower_failed or upper_failed)
        yield group.reading(kind=group.kind, index=index, name=name, value=value, unit=group.unit, lower=lower,
                            upper=upper, status=status, code=read[0], **fields)


def _controller_temperature(reader: PartReader) -> Iterator[Reading]:
    temperature = reader.read_number("d64", Attribute.CONTROLLER_TEMPERATURE, None)
    yield TemperatureReading(
        kind=ReadingKind.TEMPERATURE, index=0, name="Controller", value=_value(temperature), unit="celsius",
        lower=None, upper=None, status=judge_against_limits(_value(temperature), None, None),
        code=temperature[0], location=None)


def is_controller(reader: PartReader) -> bool:
    """True for the controller the library runs on, whatever its model says."""
    device_type = _value(reader.read_number("u32", Attribute.DEVICE_TYPE, None))
    if device_type is not None:
        return int(device_type) in (DeviceType.PXI_CONTROLLER, DeviceType.PXIE_CONTROLLER)
    # A controller whose model names neither PXI nor PXIe has no type code,
    # but it still counts its processors.
    return reader.read_number("u32", Attribute.PROCESSOR_COUNT, None)[0] >= 0


def read_readings(reader: PartReader) -> Iterator[Reading]:
    """Every reading of a part: a chassis's rails, temperatures and fans, or a controller's temperature."""
    if is_controller(reader):
        yield from _controller_temperature(reader)
        return
    for group in _GROUPS:
        yield from _group_readings(reader, group)
