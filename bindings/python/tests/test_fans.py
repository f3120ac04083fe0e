"""Fans written as halvekmon writes them: by number from 1 or by name, with the setting as an enum."""

import pytest

import qxhalvek
from qxhalvek import Attribute, FanSetting, InvalidArgument, NotSupported, ReadingKind


def fans(part: qxhalvek.Session):
    return [(r.number, r.name, r.setpoint_percent, r.setting) for r in part.readings() if r.kind is ReadingKind.FAN]


@pytest.fixture
def fans_put_back(steady):
    """The simulator keeps fan writes for the life of the process, whatever the model: the demo's
    values are written back after the test."""
    yield
    with qxhalvek.open("PXIChassis2") as chassis:
        for index in range(3):
            chassis.set_u32(Attribute.FAN_SETTING, FanSetting.AUTO, index)
            chassis.set_u32(Attribute.FAN_SETPOINT_PERCENT, 50, index)


def test_fans_are_written_by_number_from_1_or_by_name(fans_put_back):
    with qxhalvek.open("PXIChassis2") as chassis:
        assert fans(chassis) == [(1, "Fan 1", 50, FanSetting.AUTO), (2, "Fan 2", 50, FanSetting.AUTO),
                                 (3, "Fan 3", 50, FanSetting.AUTO)]
        chassis.set_fan_setpoint(3, 80)
        chassis.set_fan_setting("fan 2", "FULL")
        chassis.set_fan_setting(1, FanSetting.SETPOINT)
        assert fans(chassis) == [(1, "Fan 1", 50, FanSetting.SETPOINT), (2, "Fan 2", 50, FanSetting.FULL),
                                 (3, "Fan 3", 80, FanSetting.AUTO)]
        assert chassis.get_fan_setting("Fan 2") is FanSetting.FULL
        # The old form, by attribute and index from 0, writes the same.
        chassis.set_u32(Attribute.FAN_SETTING, FanSetting.AUTO, 1)
        assert chassis.get_fan_setting(2) is FanSetting.AUTO


def test_a_setting_without_a_name_reads_as_its_number(fans_put_back):
    with qxhalvek.open("PXIChassis2") as chassis:
        chassis.set_u32(Attribute.FAN_SETTING, 7, 0)  # the library passes any value through
        assert chassis.get_fan_setting(1) == 7 and type(chassis.get_fan_setting(1)) is int
        assert fans(chassis)[0][3] == 7


# (what, resource, call, exception, words of the message)
REFUSED = [
    ("fan 0", "PXIChassis2", lambda c: c.set_fan_setpoint(0, 50), InvalidArgument, "numbered 1 to 3"),
    ("fan beyond the last", "PXIChassis2", lambda c: c.set_fan_setpoint(4, 50), InvalidArgument, "numbered 1 to 3"),
    ("fan name nobody has", "PXIChassis2", lambda c: c.set_fan_setting("Fan 9", "auto"), InvalidArgument,
     "'Fan 1', 'Fan 2', 'Fan 3'"),
    ("fan given as a bool", "PXIChassis2", lambda c: c.set_fan_setpoint(True, 50), TypeError, "fan number"),
    ("setting without meaning", "PXIChassis2", lambda c: c.set_fan_setting(1, 7), InvalidArgument,
     "auto (0), setpoint (1), full (2)"),
    ("setting name without meaning", "PXIChassis2", lambda c: c.set_fan_setting(1, "turbo"), InvalidArgument,
     "'turbo' has no meaning"),
    ("setting of another type", "PXIChassis2", lambda c: c.set_fan_setting(1, 1.0), TypeError, "fan setting"),
    ("setpoint above 100", "PXIChassis2", lambda c: c.set_fan_setpoint(1, 101), InvalidArgument,
     "FAN_SETPOINT_PERCENT[0]"),
    ("fans the part does not set", "PXIChassis1", lambda c: c.set_fan_setpoint(1, 50), NotSupported,
     "setting FAN_SETPOINT_PERCENT[0] of 'PXIChassis1'"),
]


@pytest.mark.parametrize("resource, call, kind, words", [c[1:] for c in REFUSED], ids=[c[0] for c in REFUSED])
def test_fan_writes_that_cannot_be_made_are_refused(steady, resource, call, kind, words):
    with qxhalvek.open(resource) as part:
        before = fans(part)
        with pytest.raises(kind) as raised:
            call(part)
        assert fans(part) == before
    assert words in str(raised.value)
