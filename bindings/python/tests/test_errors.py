"""Every status code as an exception or a warning, from models that produce it."""

import pickle
import warnings

import pytest

import qxhalvek
from qxhalvek import (Attribute, InvalidArgument, NotSupported, OpenOption, QxHalvekError, QxHalvekWarning, Status,
                      UnknownResource)

NETWORK = ("192.168.10.42", OpenOption.ALLOW_NETWORK)


def raised_by(call):
    with pytest.raises(QxHalvekError) as raised:
        call()
    return raised.value


# (what, resource, call on the open session, exception class, code)
ATTRIBUTE_ERRORS = [
    ("attribute the part lacks", ("PXI3Slot9", 0), lambda s: s.get_u32(Attribute.FAN_SETPOINT_PERCENT, 0),
     NotSupported, Status.ERROR_ATTRIBUTE_NOT_SUPPORTED),
    ("value type the part lacks", NETWORK, lambda s: s.get_u64(Attribute.MODEL), NotSupported,
     Status.ERROR_NOT_SUPPORTED),
    ("controller attribute of a chassis", ("PXIChassis1", 0), lambda s: s.get_u32(Attribute.PROCESSOR_COUNT),
     NotSupported, Status.ERROR_ATTRIBUTE_NOT_SUPPORTED),
    ("index beyond the sensors", NETWORK, lambda s: s.get_d64(Attribute.SENSOR_TEMPERATURE, 3), InvalidArgument,
     Status.ERROR_INVALID_ARGUMENT),
    ("fan setpoint above 100 percent", NETWORK, lambda s: s.set_u32(Attribute.FAN_SETPOINT_PERCENT, 101, 0),
     InvalidArgument, Status.ERROR_INVALID_ARGUMENT),
    ("setpoint of a fan beyond the fans", NETWORK, lambda s: s.set_u32(Attribute.FAN_SETPOINT_PERCENT, 50, 7),
     InvalidArgument, Status.ERROR_INVALID_ARGUMENT),
    ("text the part does not write", NETWORK, lambda s: s.set_str(Attribute.FAN_NAME, "Fan A", 0), NotSupported,
     Status.ERROR_ATTRIBUTE_NOT_SUPPORTED),
    ("value type the part does not write", NETWORK, lambda s: s.set_u64(Attribute.FAN_SETTING, 1), NotSupported,
     Status.ERROR_NOT_SUPPORTED),
]


@pytest.mark.parametrize("resource, call, kind, code", [c[1:] for c in ATTRIBUTE_ERRORS],
                         ids=[c[0] for c in ATTRIBUTE_ERRORS])
def test_attribute_errors_raise_the_class_callers_handle(steady, resource, call, kind, code):
    with qxhalvek.open(*resource) as part:
        error = raised_by(lambda: call(part))
    assert type(error) is kind
    assert error.code == code
    assert error.name == "QXHALVEK_" + Status(code).name
    assert error.text and error.text == qxhalvek.STATUS_TEXTS[code]
    assert f"({int(code)})" in str(error) and part.resource in str(error)


# Names that no device type takes: not configured at all, configured but not
# monitored, and a path-like name where network chassis are allowed.
@pytest.mark.parametrize("resource, options, code", [
    ("NoSuchPart", 0, Status.ERROR_ATTRIBUTE_NOT_SUPPORTED),
    ("PXIChassis3", 0, Status.ERROR_ATTRIBUTE_NOT_SUPPORTED),
    ("rack/7", OpenOption.ALLOW_NETWORK, Status.ERROR_INVALID_ARGUMENT),
])
def test_a_resource_no_device_type_takes_is_unknown(steady, resource, options, code):
    error = raised_by(lambda: qxhalvek.open(resource, options))
    assert type(error) is UnknownResource and error.code == code
    assert repr(resource) in str(error)


def test_a_vendor_code_passes_through_without_a_name(system, steady):
    steady["cmc"][0]["attributes"]["0x40100002"][1] = {"error": -319003}
    system.use(steady)
    with qxhalvek.open(*NETWORK) as chassis:
        error = raised_by(lambda: chassis.get_d64(Attribute.SENSOR_TEMPERATURE, 1))
    assert type(error) is QxHalvekError
    assert (error.code, error.name, error.text) == (-319003, None, "error reported by a vendor library")


def test_an_open_that_fails_in_a_vendor_library_is_no_unknown_resource(steady):
    error = raised_by(lambda: qxhalvek.open("10.99.99.99", OpenOption.ALLOW_NETWORK))  # nobody answers there
    assert type(error) is QxHalvekError and error.code == -319006


# Every use of a closed session but close() itself.
CLOSED_SESSION_CALLS = [
    ("get_str", lambda s: s.get_str(Attribute.MODEL), "MODEL of 'PXI3Slot9'"),
    ("get_u32", lambda s: s.get_u32(Attribute.FAN_SPEED, 1), "FAN_SPEED[1] of 'PXI3Slot9'"),
    ("get_d64", lambda s: s.get_d64(Attribute.SENSOR_TEMPERATURE), "SENSOR_TEMPERATURE of 'PXI3Slot9'"),
    ("set_u32", lambda s: s.set_u32(Attribute.FAN_SETTING, 1, 0), "setting FAN_SETTING[0] of 'PXI3Slot9'"),
    ("readings", lambda s: s.readings(), "'PXI3Slot9'"),
    ("identity", lambda s: s.identity(), "'PXI3Slot9'"),
]


@pytest.mark.parametrize("call, what", [c[1:] for c in CLOSED_SESSION_CALLS], ids=[c[0] for c in CLOSED_SESSION_CALLS])
def test_a_closed_session_raises_a_value_error_that_is_an_unknown_session(steady, call, what):
    part = qxhalvek.open("PXI3Slot9")
    part.close()
    with pytest.raises(qxhalvek.SessionClosed) as raised:
        call(part)
    error = raised.value
    assert isinstance(error, ValueError) and isinstance(error, QxHalvekError)
    assert (error.code, error.name, error.text) == (-25003, "QXHALVEK_ERROR_UNKNOWN_SESSION", "unknown session")
    assert str(error) == f"unknown session (-25003): {what}: the session is closed"
    part.close()


# Arguments the C interface cannot carry are refused before any call.
@pytest.mark.parametrize("call", [
    lambda s: s.get_u32(Attribute.SENSOR_COUNT, -1),
    lambda s: s.get_u32(Attribute.SENSOR_COUNT, 2 ** 32),
    lambda s: s.get_u32(-5),
    lambda s: s.set_u32(Attribute.FAN_SETPOINT_PERCENT, 2 ** 32, 0),
    lambda s: s.set_u64(Attribute.FAN_SETPOINT_PERCENT, -1, 0),
    lambda s: s.set_str(Attribute.FAN_NAME, "fan\0one", 0),
], ids=["negative index", "index beyond 32 bits", "negative attribute", "u32 beyond 32 bits", "negative u64",
        "NUL in a text"])
def test_arguments_out_of_range_are_invalid(steady, call):
    with qxhalvek.open(*NETWORK) as chassis:
        with pytest.raises(InvalidArgument) as raised:
            call(chassis)
    assert isinstance(raised.value, ValueError) and raised.value.code == Status.ERROR_INVALID_ARGUMENT


def test_arguments_of_the_wrong_type_are_type_errors(steady):
    with qxhalvek.open(*NETWORK) as chassis:
        for call in (lambda: chassis.get_u32("0x5000"), lambda: chassis.set_d64(Attribute.FAN_SETTING, "1.0"),
                     lambda: chassis.get_d64(Attribute.SENSOR_TEMPERATURE, 1.0), lambda: chassis.get_u32(True),
                     lambda: chassis.get_d64(Attribute.SENSOR_TEMPERATURE, False),
                     lambda: chassis.read_number("d64", float(Attribute.SENSOR_TEMPERATURE))):
            with pytest.raises(TypeError):
                call()
    with pytest.raises(InvalidArgument):
        qxhalvek.open("PXI\0Chassis2")


@pytest.mark.parametrize("resource", [12345, None, ["PXIChassis2"], bytearray(b"PXIChassis2")])
def test_a_resource_that_is_no_text_is_a_type_error(steady, resource):
    with pytest.raises(TypeError, match="resource name must be str or bytes"):
        qxhalvek.open(resource)


def test_errors_survive_pickling_for_process_pools(steady):
    with qxhalvek.open(*NETWORK) as chassis:
        error = raised_by(lambda: chassis.get_d64(Attribute.SENSOR_TEMPERATURE, 9))
    copy = pickle.loads(pickle.dumps(error))
    assert (type(copy), copy.code, copy.detail, str(copy)) == (type(error), error.code, error.detail, str(error))


# ---- Warnings ------------------------------------------------------------------

def with_warning_on_intake(system, steady, code=4711):
    steady["faults"] = {"QxCmcApi_GetAttributeD64": [{"result": code, "attribute": "0x40100002", "index": 0}]}
    system.use(steady)


def test_a_positive_code_warns_and_the_value_is_still_returned(system, steady):
    with_warning_on_intake(system, steady)
    with qxhalvek.open(*NETWORK) as chassis:
        with pytest.warns(QxHalvekWarning) as caught:
            value = chassis.get_d64(Attribute.SENSOR_TEMPERATURE, 0)
        assert isinstance(value, float)
        assert chassis.get_d64(Attribute.SENSOR_TEMPERATURE, 1) == 38.0  # no warning there
    warning, = caught
    assert (warning.message.code, warning.message.name) == (4711, None)
    assert warning.message.text == "warning reported by a vendor library"
    assert warning.filename == __file__  # points at the caller's line


def test_a_warning_with_a_header_name_carries_it(system, steady):
    with_warning_on_intake(system, steady, Status.WARNING_OPERATION_PENDING)
    with qxhalvek.open(*NETWORK) as chassis, pytest.warns(QxHalvekWarning) as caught:
        chassis.get_d64(Attribute.SENSOR_TEMPERATURE, 0)
    assert caught[0].message.name == "QXHALVEK_WARNING_OPERATION_PENDING"


def test_readings_keep_a_warning_code_and_judge_the_value(system, steady):
    with_warning_on_intake(system, steady)
    with qxhalvek.open(*NETWORK) as chassis, pytest.warns(QxHalvekWarning):
        intake = next(r for r in chassis.readings() if r.name == "Intake")
    assert intake.code == 4711 and intake.value is not None
    assert intake.status is qxhalvek.ReadingStatus.OK


def test_warnings_can_be_made_errors_with_the_warnings_filter(system, steady):
    with_warning_on_intake(system, steady)
    with qxhalvek.open(*NETWORK) as chassis, warnings.catch_warnings():
        warnings.simplefilter("error", QxHalvekWarning)
        with pytest.raises(QxHalvekWarning):
            chassis.get_d64(Attribute.SENSOR_TEMPERATURE, 0)


def test_reads_without_raising_give_the_code_beside_the_value(steady):
    with qxhalvek.open(*NETWORK) as chassis:
        assert chassis.read_number("d64", Attribute.SENSOR_TEMPERATURE, 1) == (0, 38.0)
        assert chassis.read_number("u64", Attribute.MODEL) == (Status.ERROR_NOT_SUPPORTED, None)
        assert chassis.read_number("d64", Attribute.SENSOR_TEMPERATURE, 7) == (Status.ERROR_INVALID_ARGUMENT, None)
        assert chassis.read_text(Attribute.MODEL) == (0, "PXIe-1095")
        assert chassis.read_text(Attribute.COMPUTER_NAME) == (Status.ERROR_ATTRIBUTE_NOT_SUPPORTED, None)
        with pytest.raises(ValueError):
            chassis.read_number("i8", Attribute.SENSOR_TEMPERATURE)
