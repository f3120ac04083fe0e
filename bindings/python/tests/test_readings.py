"""Readings and their status against the demo system with its readings standing still."""

import json
import os
import subprocess
from typing import Any, Callable, Dict, List

import pytest

import qxhalvek
from models import halvekmon
from qxhalvek import (FanReading, OpenOption, RailReading, ReadingKind, ReadingStatus, SensorLocation,
                      TemperatureReading)

OK, LOW, HIGH = ReadingStatus.OK, ReadingStatus.LOW, ReadingStatus.HIGH
RAIL, TEMPERATURE, FAN = ReadingKind.RAIL, ReadingKind.TEMPERATURE, ReadingKind.FAN

# (kind, name, value, lower, upper, status) of every reading of each part. The
# Cypress-managed chassis reads its values through register counts, hence
# the tolerance below and fan speeds a count apart from the model's; its +5 V
# rail stands above its upper limit.
EXPECTED = {
    "PXI0::CTRL": [(TEMPERATURE, "Controller", 47.0, None, None, OK)],
    "PXIChassis1": [
        (RAIL, "Volt 1", 12.04, 11.4, 12.6, OK), (RAIL, "Volt 2", -11.96, -12.6, -11.4, OK),
        (RAIL, "Volt 3", 5.29, 4.75, 5.25, HIGH), (RAIL, "Volt 4", 3.31, 3.135, 3.465, OK),
        (TEMPERATURE, "Temp 1", 30.5, 0.0, 50.0, OK), (TEMPERATURE, "Temp 2", 36.0, 0.0, 50.0, OK),
        (TEMPERATURE, "Temp 3", 40.0, 0.0, 55.0, OK),
        (FAN, "Fan 1", 2599, None, None, OK), (FAN, "Fan 2", 2450, None, None, OK),
        (FAN, "Fan 3", 2519, None, None, OK)],
    "PXIChassis2": [
        (RAIL, "+12V", 12.02, 11.4, 12.6, OK), (RAIL, "-12V", -12.03, -12.6, -11.4, OK),
        (RAIL, "+5V", 5.01, 4.75, 5.25, OK), (RAIL, "+3.3V", 3.29, 3.135, 3.465, OK),
        (TEMPERATURE, "Intake", 27.5, 0.0, 45.0, OK), (TEMPERATURE, "Exhaust", 38.0, 0.0, 55.0, OK),
        (TEMPERATURE, "Power Supply", 41.0, 0.0, 60.0, OK),
        (FAN, "Fan 1", 2200, None, None, OK), (FAN, "Fan 2", 2150, None, None, OK),
        (FAN, "Fan 3", 2250, None, None, OK)],
    "PXI3Slot9": [
        (RAIL, "12V Backplane", 12.01, 11.4, 12.6, OK), (RAIL, "-12V Backplane", -11.98, -12.6, -11.4, OK),
        (RAIL, "5V Backplane", 4.99, 4.75, 5.25, OK), (RAIL, "3.3V Backplane", 3.3, 3.135, 3.465, OK),
        (TEMPERATURE, "Temp 1", 29.0, 0.0, 50.0, OK), (TEMPERATURE, "Temp 2", 34.0, 0.0, 50.0, OK),
        (FAN, "Fan 1", 1650, None, None, OK), (FAN, "Fan 2", 1720, None, None, OK)],
}


def approx(value):
    return None if value is None else pytest.approx(value, abs=0.011)


def read(resource: str, options: int = 0) -> List[qxhalvek.Reading]:
    with qxhalvek.open(resource, options) as part:
        return list(part.readings())


@pytest.mark.parametrize("resource", sorted(EXPECTED))
def test_every_reading_of_each_part_with_its_limits_and_status(steady, resource):
    got = [(r.kind, r.name, r.value, r.lower, r.upper, r.status) for r in read(resource)]
    wanted = [(kind, name, approx(value), approx(lower), approx(upper), status)
              for kind, name, value, lower, upper, status in EXPECTED[resource]]
    assert got == wanted
    assert [r.index for r in read(resource) if r.kind is RAIL] == list(range(sum(1 for r in got if r[0] is RAIL)))


def test_each_kind_has_its_own_fields_and_unit(steady):
    readings = read("192.168.10.42", OpenOption.ALLOW_NETWORK)
    rail, = [r for r in readings if r.name == "-12V"]
    assert isinstance(rail, RailReading) and rail.unit == "volts" and rail.nominal == -12.0
    exhaust, = [r for r in readings if r.name == "Exhaust"]
    assert isinstance(exhaust, TemperatureReading) and exhaust.unit == "celsius"
    assert exhaust.location is SensorLocation.EXHAUST
    fan, = [r for r in readings if r.name == "Fan 3"]
    assert isinstance(fan, FanReading) and fan.unit == "rpm" and isinstance(fan.value, int)
    assert fan.fan_status == 1 and fan.setting is qxhalvek.FanSetting.AUTO
    assert all(r.code == 0 for r in readings)
    module_fan = read("PXI3Slot9")[-1]
    assert module_fan.setpoint_percent is None  # a monitor module has no setpoint


# Changes to the steady model, and the reading of the network chassis
# ("192.168.10.42", the Stellaris CMC) or the monitor module ("PXI3Slot9")
# that shows the effect.
def cmc(model: Dict[str, Any]) -> Dict[str, Any]:
    return model["cmc"][0]["attributes"]


def finder(model: Dict[str, Any]) -> Dict[str, Any]:
    return model["finder"][0]["attributes"]


def exhaust_unreadable(model): cmc(model)["0x40100002"][1] = {"error": -319003}
def exhaust_too_hot(model): cmc(model)["0x40100002"][1] = 85.0
def intake_too_cold(model): cmc(model)["0x40100002"][0] = -3.0
def upper_threshold_unreadable(model): cmc(model)["0x40100005"][1] = {"error": -319003}; exhaust_too_hot(model)
def rail_low(model): finder(model)["0xF001044C"][0] = 11.0
def rail_limits_reversed(model):
    finder(model)["0xF0010460"], finder(model)["0xF001046A"] = finder(model)["0xF001046A"], finder(model)["0xF0010460"]
def rail_high_with_limits_reversed(model): rail_limits_reversed(model); finder(model)["0xF001044C"][0] = 12.7
def fan_failed(model): finder(model)["0xF001051E"][1] = 0
def fan_failed_and_unreadable(model): fan_failed(model); finder(model)["0xF0010514"][1] = {"error": -319003}
def fan_unreadable(model): finder(model)["0xF0010514"][1] = {"error": -319003}
def fan_stopped(model): cmc(model)["0x20100202"][0] = 0
def rail_on_its_limit(model): finder(model)["0xF001044C"][0] = 12.6


NETWORK, MODULE = ("192.168.10.42", OpenOption.ALLOW_NETWORK), ("PXI3Slot9", 0)

STATUS_CASES = [
    ("exhaust unreadable", exhaust_unreadable, NETWORK, "Exhaust", ReadingStatus.UNREADABLE),
    ("exhaust too hot", exhaust_too_hot, NETWORK, "Exhaust", HIGH),
    ("intake too cold", intake_too_cold, NETWORK, "Intake", LOW),
    ("an unreadable threshold warns", upper_threshold_unreadable, NETWORK, "Exhaust",
     ReadingStatus.LIMIT_UNREADABLE),
    ("rail low", rail_low, MODULE, "12V Backplane", LOW),
    ("rail on its limit", rail_on_its_limit, MODULE, "12V Backplane", OK),
    ("limits in reverse order", rail_limits_reversed, MODULE, "12V Backplane", OK),
    ("high against reversed limits", rail_high_with_limits_reversed, MODULE, "12V Backplane", HIGH),
    ("fan failed", fan_failed, MODULE, "Fan 2", ReadingStatus.FAN_FAILED),
    ("a failed flag outranks an unreadable speed", fan_failed_and_unreadable, MODULE, "Fan 2",
     ReadingStatus.FAN_FAILED),
    ("fan speed unreadable", fan_unreadable, MODULE, "Fan 2", ReadingStatus.UNREADABLE),
    ("fan stopped", fan_stopped, NETWORK, "Fan 1", ReadingStatus.FAN_STOPPED),
]


@pytest.mark.parametrize("change, part, name, status", [c[1:] for c in STATUS_CASES], ids=[c[0] for c in STATUS_CASES])
def test_status_follows_the_monitors_rules(system, steady, change: Callable, part, name, status):
    change(steady)
    system.use(steady)
    reading, = [r for r in read(*part) if r.name == name]
    assert reading.status is status


def test_an_unreadable_value_keeps_its_code_and_its_limits(system, steady):
    exhaust_unreadable(steady)
    system.use(steady)
    exhaust, = [r for r in read(*NETWORK) if r.name == "Exhaust"]
    assert exhaust.value is None and exhaust.code == -319003
    assert (exhaust.lower, exhaust.upper) == (0.0, 55.0)


def test_a_group_without_a_count_raises_after_the_groups_before_it(system, steady):
    cmc(steady)["0x20000200"] = {"error": -319005}
    system.use(steady)
    seen = []
    with qxhalvek.open(*NETWORK) as chassis, pytest.raises(qxhalvek.QxHalvekError) as raised:
        for reading in chassis.readings():
            seen.append(reading.kind)
    assert raised.value.code == -319005
    assert set(seen) == {RAIL, TEMPERATURE}


def test_unnamed_items_are_named_by_kind_and_number(system, steady):
    cmc(steady)["0x10100001"] = ["Intake", "", "Power Supply"]
    system.use(steady)
    assert [r.name for r in read(*NETWORK) if r.kind is TEMPERATURE] == ["Intake", "temperature 2", "Power Supply"]


# In halvekmon's order: the parts named, then those reached over the network.
AGREEMENT_PARTS = [("LOCALHOST", 0), ("PXIChassis1", 0), MODULE, NETWORK]


def halvekmon_statuses(model_path) -> List[tuple]:
    arguments = [halvekmon(), "--format", "json", "LOCALHOST", "PXIChassis1", MODULE[0], "--network", NETWORK[0]]
    run = subprocess.run(arguments, capture_output=True, text=True, timeout=120,
                         env=dict(os.environ, QXSIM_SYSTEM=str(model_path)))
    parts = json.loads(run.stdout)["parts"]
    return [(part["resource"], reading["group"], reading["name"], reading["status"])
            for part in parts for reading in part["readings"] if reading["group"] in ("rail", "temperature", "fan")]


@pytest.mark.parametrize("change", [lambda model: None] + [c[1] for c in STATUS_CASES],
                         ids=["steady"] + [c[0] for c in STATUS_CASES])
def test_halvekmon_gives_every_reading_the_same_status(system, steady, change):
    change(steady)
    path = system.use(steady)
    ours = []
    for resource, options in AGREEMENT_PARTS:
        ours += [(resource, r.kind.value, r.name, r.status.value) for r in read(resource, options)]
    assert ours == halvekmon_statuses(path)
