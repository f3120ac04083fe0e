"""The names of the package against the public header, and the one version number."""

import importlib.util
import re
import sys

import pytest

import qxhalvek
from models import SOURCE_DIR

PACKAGE_DIR = SOURCE_DIR / "bindings" / "python"
HEADER = SOURCE_DIR / "include" / "qxhalvek.h"


def load_generator():
    location = importlib.util.spec_from_file_location("generate_constants", PACKAGE_DIR / "generate_constants.py")
    module = importlib.util.module_from_spec(location)
    sys.modules["generate_constants"] = module
    location.loader.exec_module(module)
    return module


generator = load_generator()
PROJECT_VERSION = generator.read_project_version((SOURCE_DIR / "CMakeLists.txt").read_text(encoding="utf-8"))


def test_the_checked_in_constants_are_what_the_header_gives():
    checked_in = (PACKAGE_DIR / "src" / "qxhalvek" / "constants.py").read_text(encoding="utf-8")
    assert checked_in == generator.generate(HEADER.read_text(encoding="utf-8"), PROJECT_VERSION), (
        "constants.py is out of date: run bindings/python/generate_constants.py")


def test_every_value_name_of_the_header_is_in_an_enum():
    text = HEADER.read_text(encoding="utf-8")
    names = set(re.findall(r"#define\s+QXHALVEK_((?:ATTR|OPEN|DEVICE_TYPE|RAIL|SENSOR)_\w+)\s+\S", text))
    enums = {"ATTR_": qxhalvek.Attribute, "OPEN_": qxhalvek.OpenOption, "DEVICE_TYPE_": qxhalvek.DeviceType,
             "RAIL_": qxhalvek.RailKind, "SENSOR_": qxhalvek.SensorLocation}
    found = {prefix + member.name for prefix, enum in enums.items() for member in enum}
    assert names == found


SAMPLE = r'''
#define QXHALVEK_ATTR_FAN_SPEED 0x6001u /* U32 per fan, rpm */
#define QXHALVEK_OPEN_ALLOW_NETWORK 0x80u
#define QXHALVEK_STATUS_LIST(X) \
  X(QXHALVEK_SUCCESS,                0,      "success") \
  X(QXHALVEK_ERROR_UNKNOWN_SESSION,  -25003, "unknown session") \
  X(QXHALVEK_WARNING_OPERATION_PENDING, 52011, "a \"quoted\" text")
#define QXHALVEK_STATUS_ENUMERATOR(name, value, text) name = (value),
'''


def test_the_generator_takes_codes_names_and_texts_from_the_status_table():
    namespace = {}
    exec(generator.generate(SAMPLE, "1.2.3"), namespace)  # noqa: S102 - the generated module
    status = namespace["Status"]
    assert [(m.name, m.value) for m in status] == [
        ("SUCCESS", 0), ("ERROR_UNKNOWN_SESSION", -25003), ("WARNING_OPERATION_PENDING", 52011)]
    assert namespace["STATUS_TEXTS"][-25003] == "unknown session"
    assert namespace["STATUS_TEXTS"][52011] == 'a "quoted" text'
    assert namespace["Attribute"].FAN_SPEED == 0x6001


@pytest.mark.parametrize("header, complaint", [
    ("#define QXHALVEK_FROB_LEVEL 3u\n" + SAMPLE, "QXHALVEK_FROB_LEVEL is a value of no known group"),
    ("#define QXHALVEK_ATTR_ODD (1 << 2)\n" + SAMPLE, "QXHALVEK_ATTR_ODD is not a number"),
    (SAMPLE.replace('"unknown session")', "unknown session)"), "not an X(name, value, \"text\") entry"),
    ("#define QXHALVEK_ATTR_MODEL 0x1000u\n", "names no status code"),
])
def test_the_generator_refuses_a_header_it_does_not_understand(header, complaint):
    with pytest.raises(generator.HeaderError, match=re.escape(complaint)):
        generator.generate(header, "1.2.3")


def test_one_version_number_for_the_project_the_package_and_the_library():
    cmake = re.search(r"project\(qxhalvek VERSION (\S+)", (SOURCE_DIR / "CMakeLists.txt").read_text()).group(1)
    assert 'dynamic = ["version"]' in (PACKAGE_DIR / "pyproject.toml").read_text(), "pyproject states a version"
    assert cmake == qxhalvek.constants.VERSION == qxhalvek.__version__ == qxhalvek.version()


def test_the_generator_refuses_a_project_without_a_version():
    with pytest.raises(generator.HeaderError, match="no project"):
        generator.read_project_version("project(qxhalvek LANGUAGES C CXX)\n")
