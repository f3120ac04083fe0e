#!/usr/bin/python3
"""The Python package's Session.get_d64 against the C call of the same reading.

Each repetition times the reading through the package, in this process, and
through the exported function from C (bench_device_readings' ApiReading of
the same reading, one repetition of that program); the two alternate in
random order, so that each pair was measured side by side. The results go to
RESULTS_FOLDER/python_reading.json in Google Benchmark's form, as
PythonGetD64/<reading> and CGetD64/<reading>, for ratio_table.py.

Usage: python_reading.py BUILD_FOLDER RESULTS_FOLDER REPETITIONS
"""

import json
import os
import pathlib
import random
import subprocess
import sys
import tempfile
import time

SOURCE = pathlib.Path(__file__).resolve().parents[1]
sys.path[:0] = [str(SOURCE / "bindings" / "python" / "src"), str(SOURCE / "bindings" / "python" / "tests")]

# (the reading's name in bench_device_readings, the part, the attribute's name)
READINGS = [("Stellaris temperature", "PXIChassis2", "SENSOR_TEMPERATURE")]
MIN_SECONDS = 0.5  # as long as a Google Benchmark repetition runs at least
# For a second after loading its model the simulator looks at the model file
# on every call (sim/README.md); both sides are timed after that, as a caller
# that keeps running sees them (bench_device_readings waits as long).
MODEL_SETTLES = 1.2


def python_nanoseconds(session, attribute):
    """Nanoseconds per get_d64 of the attribute at index 0, over at least MIN_SECONDS."""
    get_d64 = session.get_d64
    count = 1000
    while True:
        start = time.perf_counter_ns()
        for _ in range(count):
            get_d64(attribute, 0)
        elapsed = time.perf_counter_ns() - start
        if elapsed >= MIN_SECONDS * 1e9:
            return elapsed / count, count
        count = int(count * max(2.0, 1.2 * MIN_SECONDS * 1e9 / max(elapsed, 1)))


def c_nanoseconds(build, reading):
    """Nanoseconds per exported call of the same reading, from one repetition of the C benchmark."""
    run = subprocess.run([str(build / "bin" / "bench_device_readings"), f"--benchmark_filter=^ApiReading/{reading}$",
                          "--benchmark_repetitions=1", "--benchmark_format=json"],
                         capture_output=True, text=True, check=True)
    result, = [r for r in json.loads(run.stdout)["benchmarks"] if r.get("run_type") == "iteration"]
    scale = {"ns": 1.0, "us": 1e3, "ms": 1e6, "s": 1e9}[result.get("time_unit", "ns")]
    return result["real_time"] * scale, result["iterations"]


def run(name, repetition, nanoseconds, iterations):
    return {"name": name, "run_name": name, "run_type": "iteration", "repetition_index": repetition,
            "iterations": iterations, "real_time": nanoseconds, "cpu_time": nanoseconds, "time_unit": "ns"}


def main():
    build, results, repetitions = pathlib.Path(sys.argv[1]).resolve(), pathlib.Path(sys.argv[2]), int(sys.argv[3])
    simulator = str(build / "sim")
    if simulator not in os.environ.get("LD_LIBRARY_PATH", "").split(os.pathsep):
        # The loader reads its path when the process starts.
        path = os.pathsep.join(filter(None, [simulator, os.environ.get("LD_LIBRARY_PATH")]))
        os.execve(sys.executable, [sys.executable] + sys.argv, dict(os.environ, LD_LIBRARY_PATH=path))

    from models import DEMO_DIR, demo_registry
    folder = tempfile.TemporaryDirectory()
    registry = pathlib.Path(folder.name) / "registry.reg"
    registry.write_text(demo_registry(DEMO_DIR / "descriptions", pathlib.Path(simulator)), encoding="utf-8")
    os.environ.update(QXHALVEK_LIBRARY=str(build / "bin" / "libqxhalvek.so.3"), QXHALVEK_REGISTRY=str(registry),
                      QXSIM_SYSTEM=str(DEMO_DIR / "system.json"))
    import qxhalvek

    runs = []
    for reading, resource, attribute_name in READINGS:
        attribute = qxhalvek.Attribute[attribute_name]
        with qxhalvek.open(resource) as session:
            session.get_d64(attribute, 0)
            time.sleep(MODEL_SETTLES)
            for repetition in range(repetitions):
                sides = [("PythonGetD64", lambda: python_nanoseconds(session, attribute)),
                         ("CGetD64", lambda: c_nanoseconds(build, reading))]
                random.shuffle(sides)
                for side, measure in sides:
                    runs.append(run(f"{side}/{reading}", repetition, *measure()))
                    print(f"{runs[-1]['name']:40} {runs[-1]['real_time']:8.0f} ns", flush=True)
    with open(results / "python_reading.json", "w", encoding="utf-8") as stream:
        json.dump({"benchmarks": runs}, stream, indent=1)


if __name__ == "__main__":
    main()
