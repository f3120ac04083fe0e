"""The configured parts, listed through the PXI configuration library, and the vendor libraries an open lacks."""

import json
import os
import pathlib
import subprocess
import sys

import pytest

import qxhalvek
from models import SOURCE_DIR, halvekmon
from qxhalvek import ConfiguredPart, PartKind, QxHalvekError

CHASSIS, MODULE, CONTROLLER = PartKind.CHASSIS, PartKind.PERIPHERAL_MODULE, PartKind.CONTROLLER
DEMO_PARTS = [("PXIChassis1", CHASSIS), ("PXIChassis2", CHASSIS), ("PXIChassis3", CHASSIS), ("PXI3Slot9", MODULE),
              ("PXI0::CTRL", CONTROLLER)]


def test_the_demo_systems_parts_with_their_kinds(steady):
    listed = qxhalvek.parts()
    assert listed == [ConfiguredPart(*part) for part in DEMO_PARTS]
    assert all(type(part.kind) is PartKind for part in listed)


def test_halvekmon_lists_the_same_parts(system, steady):
    run = subprocess.run([halvekmon(), "--format", "json"], capture_output=True, text=True, timeout=120,
                         env=dict(os.environ, QXSIM_SYSTEM=str(system.path)))
    shown = [part["resource"] for part in json.loads(run.stdout)["parts"]]
    # halvekmon shows the controller as LOCALHOST, first.
    assert shown == ["LOCALHOST"] + [part.resource for part in qxhalvek.parts() if part.kind is not CONTROLLER]


def components(model):
    return model["components"]


def chassis_named(number, name):
    return {"handle": f"0x{0x9000 + number:X}", "kind": 2, "vendor": "Quovix", "model": "PXIe-1095",
            "resourceName": name, "monitorable": 1}


def long_name(model): components(model)[1]["resourceName"] = "C" * 300
def unnamed_module(model): components(model)[4]["resourceName"] = ""
def no_components(model): model["components"] = []
def many_chassis(model): components(model)[1:1] = [chassis_named(n, f"Rack{n}") for n in range(20)]
def short_buffers(model):
    model["faults"] = {"QxPxiCfgApi_GetComponentList": [{"result": -313032, "times": 3}],
                       "QxPxiCfgApi_GetAttribute": [{"result": -313032, "times": 3}]}


LISTINGS = [
    ("a name longer than the first buffer", long_name,
     [("C" * 300, CHASSIS)] + DEMO_PARTS[1:]),
    ("a part without a name is left out", unnamed_module, DEMO_PARTS[:3] + DEMO_PARTS[4:]),
    ("nothing configured", no_components, []),
    ("more parts than the first list holds", many_chassis,
     [(f"Rack{n}", CHASSIS) for n in range(20)] + DEMO_PARTS),
    ("buffers too small, three rounds each", short_buffers, DEMO_PARTS),
]


@pytest.mark.parametrize("change, expected", [c[1:] for c in LISTINGS], ids=[c[0] for c in LISTINGS])
def test_listings(system, steady, change, expected):
    change(steady)
    system.use(steady)
    assert qxhalvek.parts() == [ConfiguredPart(*part) for part in expected]


STATUS = {"component": "cfg", "file": "f.c", "line": 7}
# (what, faults, code raised, words of the message)
FAILURES = [
    ("the library does not start", {"QxPxiCfgApi_Initialize": {"result": -1074}}, -1074, "did not start"),
    ("the list fails, the library's stored code wins",
     {"QxPxiCfgApi_GetComponentList": {"result": -1, "kind": 512, "status": dict(STATUS, code=-1075)}}, -1075,
     "cannot list the configured parts of kind PERIPHERAL_MODULE"),
    ("a name fails with no stored code: the result",
     {"QxPxiCfgApi_GetAttribute": {"result": -1076, "component": "0x3000", "status": dict(STATUS, code=0)}}, -1076,
     "cannot read the resource name of component 0x3000"),
    ("a list that never fits", {"QxPxiCfgApi_GetComponentList": {"result": -313032}}, -313032,
     "keeps asking for a bigger list"),
    ("a name that never fits", {"QxPxiCfgApi_GetAttribute": {"result": -313032}}, -313032,
     "keeps asking for a bigger buffer"),
]


@pytest.mark.parametrize("faults, code, words", [c[1:] for c in FAILURES], ids=[c[0] for c in FAILURES])
def test_a_failing_listing_raises_the_librarys_code(system, steady, faults, code, words):
    steady["faults"] = faults
    system.use(steady)
    with pytest.raises(QxHalvekError) as raised:
        qxhalvek.parts()
    assert raised.value.code == code
    assert "the PXI configuration library" in str(raised.value) and words in str(raised.value)


def test_after_a_failure_the_next_listing_starts_clean(system, steady):
    steady["faults"] = {"QxPxiCfgApi_GetAttribute": {"result": -1076, "times": 1}}
    system.use(steady)
    with pytest.raises(QxHalvekError):
        qxhalvek.parts()
    assert qxhalvek.parts() == [ConfiguredPart(*part) for part in DEMO_PARTS]
    with qxhalvek.open("PXIChassis2") as chassis:  # and the library's own opens as well
        assert chassis.get_u32(qxhalvek.Attribute.SENSOR_COUNT) == 3


# ---- Libraries missing, in a process of their own (the loader reads its path at start) --------

PROBE = """
import sys, qxhalvek
try:
    qxhalvek.open(sys.argv[1], int(sys.argv[2])).close() if sys.argv[1] else qxhalvek.parts()
except qxhalvek.LibraryMissing as error:
    print(error.code, error.library, *error.tried, sep="\\n")
    print(error)
    raise SystemExit(3)
"""


def run_probe(environment, library_folder: pathlib.Path, resource="", options=0):
    environment["LD_LIBRARY_PATH"] = str(library_folder)
    return subprocess.run([sys.executable, "-c", PROBE, resource, str(options)], env=environment,
                          capture_output=True, text=True, timeout=60, cwd=SOURCE_DIR / "bindings" / "python" / "src")


def simulator_without(folder: pathlib.Path, library: str) -> pathlib.Path:
    """A folder with every stand-in but one."""
    for standin in pathlib.Path(os.environ["QXHALVEK_SIM_DIR"]).glob("*.so"):
        if standin.name != library:
            (folder / standin.name).symlink_to(standin)
    return folder


def test_without_the_configuration_library_the_listing_names_it_and_the_search(child_environment, tmp_path):
    run = run_probe(child_environment, simulator_without(tmp_path, "qxpxicfgapi.so"))
    assert run.returncode == 3, run.stderr
    code, library, *_, message = run.stdout.splitlines()
    assert (int(code), library) == (-52005, "qxpxicfgapi.so")
    assert message.startswith("invalid parameter, or a library or entry point missing (-52005): "
                              "the PXI configuration library qxpxicfgapi.so cannot be loaded (")
    assert f"looked for by the dynamic loader's search: LD_LIBRARY_PATH={tmp_path}, then" in message


def test_a_configuration_library_without_an_entry_point_is_named(child_environment):
    variant = pathlib.Path(os.environ["QXHALVEK_SIM_DIR"]) / "variants" / "cfgapi-no-clearstatus"
    run = run_probe(child_environment, variant)
    assert run.returncode == 3, run.stderr
    assert run.stdout.splitlines()[-1].endswith(
        "the PXI configuration library qxpxicfgapi.so lacks QxPxiCfgApi_ClearStatus")


NETWORK = qxhalvek.OpenOption.ALLOW_NETWORK
# (the stand-in left out, the part opened, its open options)
OPENS_WITHOUT = [
    ("qxpxicfgapi.so", "LOCALHOST", 0),
    ("qxpxicfgapi.so", "PXIChassis2", 0),
    ("qxsmbus.so", "LOCALHOST", 0),
    ("qxsmbus.so", "PXIChassis1", 0),
    ("qxcmcapi.so", "192.168.10.42", NETWORK),
    ("qxcmmu.so", "PXI3Slot9", 0),
]


@pytest.mark.parametrize("library, resource, options", OPENS_WITHOUT, ids=[f"{c[1]} without {c[0]}" for c in OPENS_WITHOUT])
def test_an_open_that_lacks_a_vendor_library_names_it(child_environment, tmp_path, library, resource, options):
    run = run_probe(child_environment, simulator_without(tmp_path, library), resource, options)
    assert run.returncode == 3, run.stderr
    code, named, *tried, message = run.stdout.splitlines()
    assert (int(code), named) == (-52005, library)
    assert tried == [f"{library}, by the dynamic loader's search: LD_LIBRARY_PATH={tmp_path}, then the folders of "
                     f"ld.so.cache and the system's library folders: {library}: cannot open shared object file: "
                     "No such file or directory"]
    assert message.startswith(f"invalid parameter, or a library or entry point missing (-52005): opening {resource!r}: ")
    assert f"{library} cannot be loaded" in message
