"""The string protocol: texts of any length, and texts in and out of the library's 8-bit form."""

import pytest

import qxhalvek
from qxhalvek import Attribute, OpenOption

NETWORK = ("192.168.10.42", OpenOption.ALLOW_NETWORK)


# Lengths around the package's first buffer of 256 bytes, and far beyond it.
@pytest.mark.parametrize("length", [0, 1, 255, 256, 257, 5000, 70000])
def test_a_name_of_any_length_arrives_whole(system, steady, length):
    name = "".join(chr(ord("A") + i % 26) for i in range(length))
    steady["cmc"][0]["attributes"]["0x10100001"][1] = name
    system.use(steady)
    with qxhalvek.open(*NETWORK) as chassis:
        assert chassis.get_str(Attribute.SENSOR_NAME, 1) == name
        assert [r.name for r in chassis.readings()][5] == (name or "temperature 2")


def test_text_beyond_ascii_is_utf8_both_ways(system, steady):
    steady["cmc"][0]["attributes"]["0x10100001"][0] = "Zuluft ÄÖÜ °C ☃"
    system.use(steady)
    with qxhalvek.open(*NETWORK) as chassis:
        assert chassis.get_str(Attribute.SENSOR_NAME, 0) == "Zuluft ÄÖÜ °C ☃"


def test_resource_names_as_bytes_or_text_open_the_same_part(steady):
    with qxhalvek.open(b"PXIChassis2") as by_bytes, qxhalvek.open("PXIChassis2") as by_text:
        assert by_bytes.handle == by_text.handle
        assert by_bytes.resource == "PXIChassis2"


def test_plain_and_indexed_getters_agree_on_index_zero(steady):
    with qxhalvek.open(*NETWORK) as chassis:
        assert chassis.get_str(Attribute.SENSOR_NAME) == chassis.get_str(Attribute.SENSOR_NAME, 0) == "Intake"
        assert chassis.get_d64(Attribute.SENSOR_TEMPERATURE) == chassis.get_d64(Attribute.SENSOR_TEMPERATURE, 0)
