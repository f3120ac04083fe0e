#!/usr/bin/python3
"""The table that scripts/bench ends with: one row per measure, its goal,
the measured value (median and spread of the repetitions) and the verdict.

Reads the JSON files that the benchmark programs wrote with
--benchmark_out (one per program, repetitions interleaved at random) and
the plain figures that scripts/bench measured beside them (figures.json).
Usage: ratio_table.py RESULTS_FOLDER
"""

import json
import os
import re
import statistics
import sys


def load_runs(folder):
    """Every repetition of every benchmark, by name: a list of runs."""
    runs = {}
    for name in sorted(os.listdir(folder)):
        if not name.endswith(".json") or name == "figures.json":
            continue
        with open(os.path.join(folder, name), encoding="utf-8") as stream:
            data = json.load(stream)
        for run in data.get("benchmarks", []):
            if run.get("run_type") != "iteration" or run.get("error_occurred"):
                continue
            runs.setdefault(run["run_name"], []).append(run)
    for name in runs:
        runs[name].sort(key=lambda run: run.get("repetition_index", 0))
    return runs


def seconds(run):
    scale = {"ns": 1e-9, "us": 1e-6, "ms": 1e-3, "s": 1.0}[run.get("time_unit", "ns")]
    return run["real_time"] * scale


def metric(run, name):
    if name == "time":
        return seconds(run)
    return run[name]


class Table:
    def __init__(self, runs, figures):
        self.runs = runs
        self.figures = figures
        self.rows = []

    def series(self, name, what="time", per=1.0):
        return [metric(run, what) / per for run in self.runs.get(name, [])]

    def add(self, measure, goal, values, kind, unit=""):
        """kind: ("<=", limit), (">=", limit), ("==", value), or None for a figure without a goal."""
        if not values:
            self.rows.append((measure, goal, "not measured", "—"))
            return
        median = statistics.median(values)
        if len(values) > 1:
            shown = f"{median:.3g}{unit} ({min(values):.3g}–{max(values):.3g}, n={len(values)})"
        else:
            shown = f"{median:.3g}{unit}"
        if kind is None:
            self.rows.append((measure, goal, shown, "—"))
            return
        operator, limit = kind
        met = {"<=": median <= limit, ">=": median >= limit, "==": median == limit}[operator]
        self.rows.append((measure, goal, shown, "met" if met else "**not met**"))

    def ratio(self, measure, goal, numerator, denominator, kind, what="time", per=(1.0, 1.0)):
        top = self.series(numerator, what, per[0])
        bottom = self.series(denominator, what, per[1])
        count = min(len(top), len(bottom))
        values = [top[i] / bottom[i] for i in range(count) if bottom[i] != 0]
        self.add(measure, goal, values, kind, "×")

    def note(self, measure, goal, text, verdict="—"):
        self.rows.append((measure, goal, text, verdict))

    def print(self):
        header = ("Measure", "Goal", "Measured: median (min–max, repetitions)", "Verdict")
        print("| " + " | ".join(header) + " |")
        print("|" + "|".join("---" for _ in header) + "|")
        for row in self.rows:
            print("| " + " | ".join(row) + " |")


def device_rows(table):
    """Per device class: a reading through the exported function against the
    stand-in's own call(s) for the same reading."""
    names = sorted({name.split("/", 1)[1] for name in table.runs if name.startswith("ApiReading/")})
    for reading in names:
        table.ratio(f"Reading through the C API vs the direct stand-in call: {reading}", "≤ 1.05×",
                    f"ApiReading/{reading}", f"DirectReading/{reading}", ("<=", 1.05))


def thread_rows(table):
    for program, label in (("ExportedGetter", "device operation of about 2.8 µs"),
                           ("ExportedGetterCheap", "device operation of about 100 ns")):
        many = [name for name in table.runs if name.startswith(program + "/") and not name.endswith("threads:1")]
        if not many:
            table.note(f"Threads on one session vs 1 ({label})", "≥ 6×", "not measured")
            continue
        threads = max(int(name.rsplit(":", 1)[1]) for name in many)
        single = f"{program}/real_time/threads:1"
        direct = table.series(program.replace("ExportedGetter", "DirectDeviceCall") + "/real_time/threads:1")
        cost = f", {statistics.median(direct) * 1e9:.0f} ns per operation" if direct else ""
        table.ratio(f"{threads} threads on one session vs 1 ({label}{cost})", f"≥ {0.75 * threads:g}×",
                    f"{program}/real_time/threads:{threads}", single, (">=", 0.75 * threads), what="items_per_second")
        # The same operation called on the device directly, without the
        # exported function and its session lookup: what the machine itself
        # allows at that moment.
        direct_name = program.replace("ExportedGetter", "DirectDeviceCall")
        table.ratio(f"{threads} threads vs 1, the device called directly ({label})", "(the machine's own scaling)",
                    f"{direct_name}/real_time/threads:{threads}", f"{direct_name}/real_time/threads:1", None,
                    what="items_per_second")


def database_rows(table, figures):
    table.ratio("INI parse of a 1.6 KB description vs inih (speed)", "≥ 1.5×",
                "ParseDescriptionWithInih", "ParseDescription", (">=", 1.5))
    table.ratio("INI parse of a 1 MB description-like file vs inih (throughput)", "≥ 1.5×",
                "ParseWithLibraryParser", "ParseWithInih", (">=", 1.5), what="MB")
    table.ratio("First open that scans 2,000 descriptions (1–3 KB) vs open/read/close of the same files", "≤ 2.5×",
                "ScanFolderCold/2000", "ReadFilesDirect/2000", ("<=", 2.5))
    for files in (2000, 20000):
        table.ratio(f"Scan per file: {files:,} files vs 200 (linear: the same per file)", "≤ 1.5×",
                    f"ScanFolderCold/{files}", "ScanFolderCold/200", ("<=", 1.5), per=(files, 200))
    calls = figures.get("cached_lookup_system_calls")
    table.add("Cached description lookup: system calls per lookup", "1",
              [calls] if calls is not None else [], ("<=", 1.0))
    table.add("Cached description lookup: time", "(for information)",
              [value * 1e6 for value in table.series("CachedLookup")], None, " µs")
    deep = table.series("LoadDeepTree/2097152")
    small = table.series("LoadDeepTree/40960")
    if deep and small:
        big_bytes = table.runs["LoadDeepTree/2097152"][0]["bytes"]
        small_bytes = table.runs["LoadDeepTree/40960"][0]["bytes"]
        table.ratio("Deep component tree: cost per byte of a 2 MB file vs a 40 KB one", "≤ 3×",
                    "LoadDeepTree/2097152", "LoadDeepTree/40960", ("<=", 3.0), per=(big_bytes, small_bytes))
    else:
        table.note("Deep component tree: cost per byte of a 2 MB file vs a 40 KB one", "≤ 3×", "not measured")


def session_rows(table):
    runs = [run for name, group in table.runs.items() if name.startswith("SessionsOnManyChassis") for run in group]
    heap = [run["heap_MB"] for run in runs if "heap_MB" in run]
    sessions = runs[0].get("sessions", 1000) if runs else 1000
    table.add(f"{int(sessions):,} sessions on {int(sessions):,} chassis: heap in use", "≤ 10 MB", heap, ("<=", 10.0),
              " MB")


def history_rows(table):
    kib = [run["history_bytes"] / 1024 for run in table.runs.get("HistoryOfTenChassis", []) if "history_bytes" in run]
    table.add("Status page history, controller and 10 chassis, one hour: memory", "≤ 1024 KiB", kib,
              ("<=", 1024.0), " KiB")


def exporter_rows(table):
    """The exporter scraped over a kept-alive connection (exporter_scrapes.py):
    against node-exporter on the demo system, and at 100 Cypress chassis
    against the demo."""
    demo, node, hundred = ("ExporterScrape/" + name for name in ("halvekmon_demo", "node_exporter",
                                                                 "halvekmon_100_cypress"))

    def series(name):
        return f"{int(table.runs[name][0]['series']):,} series" if name in table.runs else "not measured"

    table.ratio(f"Exporter vs node-exporter: CPU per series per scrape (demo, {series(demo)} vs {series(node)})",
                "≤ 1.0×", demo, node, ("<=", 1.0), what="cpu_per_series")
    table.ratio("Exporter vs node-exporter: median scrape latency (demo)", "≤ 1.0×", demo, node, ("<=", 1.0))
    table.ratio(f"Exporter CPU per series: 100 Cypress chassis ({series(hundred)}) vs the demo", "≤ 1.2×", hundred,
                demo, ("<=", 1.2), what="cpu_per_series")
    labels = ((demo, "halvekmon, demo"), (node, "node-exporter"), (hundred, "halvekmon, 100 Cypress chassis"))
    for name, label in labels:
        runs = table.runs.get(name)
        if not runs:
            table.note(f"Scrape of {label}", "(for information)", "not measured")
            continue

        median = {what: statistics.median(run[what] for run in runs)
                  for what in ("cpu_per_scrape", "cpu_per_series", "real_time", "read_calls_per_scrape",
                               "bytes_read_per_scrape")}
        table.note(f"Scrape of {label}", "(for information)",
                   f"CPU {median['cpu_per_scrape'] * 1e3:.3g} ms, {median['cpu_per_series'] * 1e6:.3g} µs per series; "
                   f"latency {median['real_time']:.3g} ms; {median['read_calls_per_scrape']:.3g} read calls, "
                   f"{median['bytes_read_per_scrape'] / 1e3:.3g} KB read; {runs[0]['bytes'] / 1e3:.3g} KB answer "
                   f"(n={len(runs)})")


def churn_rows(table):
    """Reads beside threads that open and close other sessions (the session
    table's locking): each churning case against the same case without
    churners, time per read."""
    churn = sorted(name for name in table.runs if "Churn" in name and "churners:0" not in name)
    if not churn:
        table.note("Reads beside open/close churn vs without", "(for information)",
                   "not measured (no churn benchmark built)")
        return
    for name in churn:
        quiet = re.sub(r"churners:\d+", "churners:0", name)
        if quiet != name and quiet in table.runs:
            case = re.sub(r"/(min_time:[^/]*|real_time)", "", name)  # the run's settings are no part of the case
            table.ratio(f"Reads beside open/close churn vs without ({case})", "(for information)", name, quiet, None)
        else:
            table.add(f"Reads beside open/close churn ({name})", "(for information)",
                      [value * 1e6 for value in table.series(name)], None, " µs")


def python_rows(table):
    """The Python package's Session.get_d64 against the C call of the same reading (python_reading.py)."""
    readings = sorted(name.split("/", 1)[1] for name in table.runs if name.startswith("PythonGetD64/"))
    if not readings:
        table.note("Python Session.get_d64 vs the C call", "≤ 1.3×", "not measured")
    for reading in readings:
        table.ratio(f"Python Session.get_d64 vs the C call: {reading}", "≤ 1.3×", f"PythonGetD64/{reading}",
                    f"CGetD64/{reading}", ("<=", 1.3))


def main():
    folder = sys.argv[1]
    figures = {}
    figures_path = os.path.join(folder, "figures.json")
    if os.path.exists(figures_path):
        with open(figures_path, encoding="utf-8") as stream:
            figures = json.load(stream)
    table = Table(load_runs(folder), figures)
    device_rows(table)
    session_rows(table)
    history_rows(table)
    thread_rows(table)
    database_rows(table, figures)
    exporter_rows(table)
    churn_rows(table)
    python_rows(table)
    table.print()


if __name__ == "__main__":
    main()
