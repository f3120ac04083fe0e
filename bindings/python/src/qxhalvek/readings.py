"""Readings of a part (rails, temperature sensors, fans) and how each stands against its limits.

The status of a reading follows halvekmon's rules, so that a script and the
monitor agree on what is "ok":

* a fan whose status flag reads 0 has failed; a fan whose speed cannot be
  read is unreadable; one turning at 0 rpm or less has stopped;
* any other reading that cannot be read is unreadable;
* a value below the lower limit is low, one above the upper limit high. A
  limit that cannot be read does not apply; limits may come in either order
  from the hardware, and the band between them is what is allowed.
"""

import enum
from dataclasses import dataclass
from typing import Iterator, Literal, Optional, Protocol, Tuple, Union

from qxhalvek.constants import Attribute, DeviceType, SensorLocation, Status
from qxhalvek.errors import error_for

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
    """A fan: its status flag (1 turning, 0 failed), speed setpoint in percent and raw setting."""

    fan_status: Optional[int]
    setpoint_percent: Optional[int]
    setting: Optional[int]


def judge_fan(speed: Optional[Number], fan_status: Optional[int]) -> ReadingStatus:
    if fan_status is not None and fan_status == 0:
        return ReadingStatus.FAN_FAILED
    if speed is None:
        return ReadingStatus.UNREADABLE
    if speed <= 0:
        return ReadingStatus.FAN_STOPPED
    return ReadingStatus.OK


def judge_against_limits(value: Optional[Number], lower: Optional[float], upper: Optional[float]) -> ReadingStatus:
    if value is None:
        return ReadingStatus.UNREADABLE
    if lower is not None and upper is not None and lower > upper:
        lower, upper = upper, lower
    if lower is not None and value < lower:
        return ReadingStatus.LOW
    if upper is not None and value > upper:
        return ReadingStatus.HIGH
    return ReadingStatus.OK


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


def as_enum(value: Optional[Number], kind: type) -> Optional[Union[enum.IntEnum, int]]:
    """value as a member of the IntEnum kind, or the plain int when the header names no such value."""
    if value is None:
        return None
    try:
        return kind(int(value))
    except ValueError:
        return int(value)


def _rails(reader: PartReader) -> Iterator[Reading]:
    for index in range(_count(reader, Attribute.RAIL_COUNT)):
        voltage = reader.read_number("d64", Attribute.RAIL_VOLTAGE, index)
        lower = _value(reader.read_number("d64", Attribute.RAIL_LOWER_LIMIT, index))
        upper = _value(reader.read_number("d64", Attribute.RAIL_UPPER_LIMIT, index))
        yield RailReading(
            kind=ReadingKind.RAIL, index=index, name=_name(reader.read_text(Attribute.RAIL_NAME, index), ReadingKind.RAIL, index),
            value=_value(voltage), unit="volts", lower=lower, upper=upper,
            status=judge_against_limits(_value(voltage), lower, upper), code=voltage[0],
            nominal=_value(reader.read_number("d64", Attribute.RAIL_NOMINAL, index)))


def _temperatures(reader: PartReader) -> Iterator[Reading]:
    for index in range(_count(reader, Attribute.SENSOR_COUNT)):
        temperature = reader.read_number("d64", Attribute.SENSOR_TEMPERATURE, index)
        lower = _value(reader.read_number("d64", Attribute.SENSOR_LOWER_THRESHOLD, index))
        upper = _value(reader.read_number("d64", Attribute.SENSOR_UPPER_THRESHOLD, index))
        kind = ReadingKind.TEMPERATURE
        yield TemperatureReading(
            kind=kind, index=index, name=_name(reader.read_text(Attribute.SENSOR_NAME, index), kind, index),
            value=_value(temperature), unit="celsius", lower=lower, upper=upper,
            status=judge_against_limits(_value(temperature), lower, upper), code=temperature[0],
            location=as_enum(_value(reader.read_number("u32", Attribute.SENSOR_LOCATION, index)), SensorLocation))


def _fans(reader: PartReader) -> Iterator[Reading]:
    for index in range(_count(reader, Attribute.FAN_COUNT)):
        speed = reader.read_number("u32", Attribute.FAN_SPEED, index)
        fan_status = _value(reader.read_number("u32", Attribute.FAN_STATUS, index))
        yield FanReading(
            kind=ReadingKind.FAN, index=index, name=_name(reader.read_text(Attribute.FAN_NAME, index), ReadingKind.FAN, index),
            value=_value(speed), unit="rpm", lower=None, upper=None,
            status=judge_fan(_value(speed), None if fan_status is None else int(fan_status)), code=speed[0],
            fan_status=None if fan_status is None else int(fan_status),
            setpoint_percent=_int(_value(reader.read_number("u32", Attribute.FAN_SETPOINT_PERCENT, index))),
            setting=_int(_value(reader.read_number("u32", Attribute.FAN_SETTING, index))))


def _int(value: Optional[Number]) -> Optional[int]:
    return None if value is None else int(value)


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
    yield from _rails(reader)
    yield from _temperatures(reader)
    yield from _fans(reader)
