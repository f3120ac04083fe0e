"""Opening each part of the demo system, its identity, sharing of sessions and closing."""

import ctypes
import gc

import pytest

import qxhalvek
from qxhalvek import Attribute, DeviceType, OpenOption, Status, _library

# Every part of the demo system that is monitored, with what it says it is.
DEMO_PARTS = [
    ("PXI0::CTRL", 0, "PXIe-7710", DeviceType.PXIE_CONTROLLER),
    ("LOCALHOST", 0, "PXIe-7710", DeviceType.PXIE_CONTROLLER),
    ("PXIChassis1", 0, "PXIe-1092", DeviceType.PXIE_CHASSIS),
    ("PXIChassis2", 0, "PXIe-1095", DeviceType.PXIE_CHASSIS),
    ("192.168.10.42", OpenOption.ALLOW_NETWORK, "PXIe-1095", DeviceType.PXIE_CHASSIS),
    ("PXI3Slot9", 0, "PXI-1045", DeviceType.MONITOR_MODULE),
]


@pytest.mark.parametrize("resource, options, model, device_type", DEMO_PARTS, ids=[p[0] for p in DEMO_PARTS])
def test_each_demo_part_opens_and_names_itself(steady, resource, options, model, device_type):
    with qxhalvek.open(resource, options) as part:
        identity = part.identity()
        assert identity.resource == resource
        assert identity.model == model
        assert identity.device_type is device_type
        assert part.get_str(Attribute.MODEL) == model
        assert part.get_u32(Attribute.DEVICE_TYPE) == device_type


def test_identity_gives_none_for_what_a_part_does_not_offer(steady):
    with qxhalvek.Session("PXIChassis2") as chassis:
        identity = chassis.identity()
    assert identity.id_strings == ("PXIe-1095", "SN 1095-0107", "CMC firmware 2.4.1")
    assert (identity.computer_name, identity.os_name) == (None, None)
    with qxhalvek.Session("LOCALHOST") as controller:
        identity = controller.identity()
    assert identity.id_strings == (None, None, None)
    assert identity.computer_name and identity.os_name


def test_the_version_needs_no_session(steady):
    assert qxhalvek.version() == qxhalvek.__version__


def test_opens_of_one_resource_share_the_library_session_and_close_one_by_one(steady):
    first = qxhalvek.open("pxichassis2")
    second = qxhalvek.open("PXIChassis2")
    try:
        assert first.handle == second.handle
        first.close()
        assert first.closed and not second.closed
        assert second.get_u32(Attribute.SENSOR_COUNT) == 3
    finally:
        second.close()
    with pytest.raises(qxhalvek.QxHalvekError) as raised:
        second.get_u32(Attribute.SENSOR_COUNT)
    assert raised.value.code == Status.ERROR_UNKNOWN_SESSION


def test_other_options_give_a_session_of_their_own(steady):
    skipping = OpenOption.SKIP_MONITORING_OPTION
    with qxhalvek.open("PXIChassis2") as plain, qxhalvek.open("PXIChassis2", skipping) as other:
        assert plain.handle != other.handle
        assert other.options == OpenOption.SKIP_MONITORING_OPTION


def test_close_may_be_called_again_and_leaves_other_sessions_alone(steady):
    with qxhalvek.open("PXI3Slot9") as module:
        part = qxhalvek.open("PXI3Slot9")
        part.close()
        part.close()
        assert module.get_u32(Attribute.FAN_COUNT) == 2
    assert module.closed
    module.close()


def library_answer(handle: int) -> int:
    """What the library itself answers for a session handle: the code of a device type read."""
    value = ctypes.c_uint32()
    return _library.load().QxHalvek_GetAttributeU32(handle, Attribute.DEVICE_TYPE, ctypes.byref(value))


@pytest.mark.parametrize("resource", ["LOCALHOST", "PXIChassis2"])
def test_a_session_dropped_without_close_is_closed_in_the_library(steady, resource):
    keeper = qxhalvek.open(resource)  # the library's session stays while one Session holds it
    dropped = qxhalvek.open(resource)
    handle = dropped.handle
    del dropped
    gc.collect()
    keeper.close()
    assert library_answer(handle) == Status.ERROR_UNKNOWN_SESSION


def test_a_session_closes_when_its_block_fails(steady):
    with pytest.raises(RuntimeError):
        with qxhalvek.open("PXIChassis1") as chassis:
            raise RuntimeError("the test sequence failed")
    assert chassis.closed and chassis.handle == 0


def test_fan_settings_are_written_and_read_back(steady):
    with qxhalvek.open("PXIChassis2") as chassis:
        before = chassis.get_u32(Attribute.FAN_SETPOINT_PERCENT, 2)
        try:
            chassis.set_u32(Attribute.FAN_SETPOINT_PERCENT, 80, 2)
            assert chassis.get_u32(Attribute.FAN_SETPOINT_PERCENT, 2) == 80
            assert chassis.get_u32(Attribute.FAN_SETPOINT_PERCENT, 1) == before
        finally:
            chassis.set_u32(Attribute.FAN_SETPOINT_PERCENT, before, 2)


def test_a_star_import_leaves_the_built_in_open_alone():
    namespace = {}
    exec("from qxhalvek import *", namespace)  # noqa: S102
    assert "open" not in namespace and "Session" in namespace
