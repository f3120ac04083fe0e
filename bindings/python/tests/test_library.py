"""Finding and loading the library, and its fifteen functions."""

import ctypes.util
import os
import re
import subprocess
import sys

import pytest

from models import SOURCE_DIR
from qxhalvek import _library, constants

HEADER = SOURCE_DIR / "include" / "qxhalvek.h"
PROBE = """
import qxhalvek
try:
    qxhalvek.version()
except qxhalvek.LibraryMissing as error:
    print(error.code)
    print(*error.tried, sep="\\n")
    print(error)
    raise SystemExit(3)
"""


def run_probe(environment):
    return subprocess.run([sys.executable, "-c", PROBE], env=environment, capture_output=True, text=True, timeout=60,
                          cwd=SOURCE_DIR / "bindings" / "python" / "src")


def header_functions():
    """Name and parameter count of each function the header declares."""
    text = HEADER.read_text(encoding="utf-8")
    return {name: len(parameters.split(","))
            for name, parameters in re.findall(r"QXHALVEK_CALL\s+(QxHalvek_\w+)\(([^)]*)\)", text)}


def test_every_function_of_the_header_has_its_prototype():
    functions = header_functions()
    assert len(functions) == 15
    assert {name: len(types) for name, types in _library.PROTOTYPES} == functions
    library = _library.load()
    for name, _ in _library.PROTOTYPES:
        assert getattr(library, name).restype is ctypes.c_int32


def test_a_library_named_by_the_variable_that_is_missing_is_named_in_the_error(child_environment, tmp_path):
    missing = tmp_path / "libqxhalvek.so.3"
    child_environment["QXHALVEK_LIBRARY"] = str(missing)
    run = run_probe(child_environment)
    assert run.returncode == 3, run.stderr
    code, tried, message = run.stdout.splitlines()[0], run.stdout.splitlines()[1:-1], run.stdout.splitlines()[-1]
    assert int(code) < 0
    assert len(tried) == 1 and tried[0].startswith(f"QXHALVEK_LIBRARY={missing}: ")
    assert str(missing) in message


def test_without_the_variable_every_place_is_tried_and_named(child_environment):
    del child_environment["QXHALVEK_LIBRARY"]
    child_environment["LD_LIBRARY_PATH"] = ""
    if subprocess.run([sys.executable, "-c", "import ctypes.util; print(ctypes.util.find_library('qxhalvek'))"],
                      env=child_environment, capture_output=True, text=True).stdout.strip() != "None":
        pytest.skip("this machine has a qxhalvek library installed")
    run = run_probe(child_environment)
    assert run.returncode == 3, run.stderr
    tried = run.stdout.splitlines()[1:-1]
    assert tried[0] == 'ctypes.util.find_library("qxhalvek") = None: found nothing'
    assert tried[1].startswith("libqxhalvek.so.3, by the dynamic loader's search: LD_LIBRARY_PATH (not set)")
    assert len(tried) == 2


def test_a_library_without_the_functions_is_refused(child_environment):
    # A library of the simulator: it loads, but it is not ours.
    standin = os.path.join(os.environ["QXHALVEK_SIM_DIR"], "qxpxicfgapi.so")
    child_environment["QXHALVEK_LIBRARY"] = standin
    run = run_probe(child_environment)
    assert run.returncode == 3, run.stderr
    assert "not the qxhalvek library" in run.stdout and "QxHalvek_OpenSession" in run.stdout


def test_the_library_is_found_by_its_plain_name_on_the_search_path(child_environment):
    library = child_environment.pop("QXHALVEK_LIBRARY")
    child_environment["LD_LIBRARY_PATH"] = os.pathsep.join(
        filter(None, [os.path.dirname(library), child_environment.get("LD_LIBRARY_PATH")]))
    run = subprocess.run([sys.executable, "-c", "import qxhalvek; print(qxhalvek.version())"], env=child_environment,
                         capture_output=True, text=True, timeout=60, cwd=SOURCE_DIR / "bindings" / "python" / "src")
    assert (run.returncode, run.stdout) == (0, constants.VERSION + "\n"), run.stderr
