#!/usr/bin/python3
"""What one scrape of the exporter costs, side by side with node-exporter.

Starts `halvekmon --listen` on the demo system (through scripts/demo) and on a
generated system of the demo's controller with 100 copies of its
Cypress-managed chassis, and, when it is installed, Debian's
prometheus-node-exporter with the cpu, hwmon and thermal_zone collectors only.
Each is scraped over one kept-alive connection, in blocks of scrapes that take
turns, so that what is compared was measured side by side; a block of the
large system has fewer scrapes, about as many series as a block of the demo.
Per block: the CPU time of the exporter's process (all threads, from its CPU
clock) per scrape and per series, the median latency of its scrapes, and the
read calls and bytes its process read (/proc/PID/io) per scrape.

Writes RESULTS/exporter_scrapes.json in the form of Google Benchmark's JSON
output, one run per block (the block as the repetition), which ratio_table.py
reads beside the benchmark programs' results.
Usage: exporter_scrapes.py BUILD_FOLDER RESULTS_FOLDER [BLOCKS [SCRAPES_PER_BLOCK]]
"""

import http.client
import json
import os
import re
import shutil
import signal
import socket
import statistics
import subprocess
import sys
import tempfile
import time

SOURCE = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
NODE_EXPORTER = "prometheus-node-exporter"
NODE_COLLECTORS = ["--collector.disable-defaults", "--collector.cpu", "--collector.hwmon",
                   "--collector.thermal_zone"]
CHASSIS_COUNT = 100
WARM_UP_SCRAPES = 20
START_WAIT = 60.0  # seconds for an exporter to start answering


def without_comments(text):
    """The demo model's JSON: its comments are whole lines of their own."""
    return re.sub(r"^\s*//.*$", "", text, flags=re.MULTILINE)


def hundred_chassis_model(path):
    """The demo's controller and its system bus, with 100 copies of the demo's
    Cypress-managed chassis, each on a bus of its own."""
    with open(os.path.join(SOURCE, "sim", "demo", "system.json"), encoding="utf-8") as stream:
        demo = json.loads(without_comments(stream.read()))
    components = demo["components"]
    controller = next(part for part in components if part["kind"] == 20)
    chassis = next(part for part in components if part.get("model") == "PXIe-1092")
    buses = {bus["name"]: bus for bus in demo["smbus"]["buses"]}
    model = {"components": [controller], "smbus": {"buses": [buses["QXSMBUS::SYSTEM"]]}, "pxisa": {}}
    for number in range(1, CHASSIS_COUNT + 1):
        bus_name = f"QXSMBUS::CYPRESS{number}"
        model["components"].append(dict(chassis, handle=hex(0x10000 + number), resourceName=f"PXIChassis{number}",
                                        systemModule=bus_name))
        model["smbus"]["buses"].append(dict(buses[chassis["systemModule"]], name=bus_name))
    with open(path, "w", encoding="utf-8") as stream:
        json.dump(model, stream)


def free_port():
    with socket.socket() as probe:
        probe.bind(("127.0.0.1", 0))
        return probe.getsockname()[1]


class Exporter:
    """One exporter process that this script started, and its connection."""

    def __init__(self, name, command, environment, log_path, port=None):
        self.name = name
        self.log_path = log_path
        with open(log_path, "wb") as log:
            self.process = subprocess.Popen(command, env=environment, stdin=subprocess.DEVNULL,
                                            stdout=subprocess.DEVNULL, stderr=log)
        self.port = port if port is not None else self.port_from_log()
        self.connection = None
        self.closings = 0  # scrapes after which the exporter closed the connection
        self.series = 0
        self.size = 0
        self.wait_until_answering()

    def port_from_log(self):
        deadline = time.monotonic() + START_WAIT
        while time.monotonic() < deadline:
            self.check_running()
            with open(self.log_path, encoding="utf-8", errors="replace") as log:
                served = re.search(r"serving http://127\.0\.0\.1:(\d+)/metrics", log.read())
            if served:
                return int(served.group(1))
            time.sleep(0.1)
        raise RuntimeError(f"{self.name} did not say where it serves; see {self.log_path}")

    def check_running(self):
        if self.process.poll() is not None:
            with open(self.log_path, encoding="utf-8", errors="replace") as log:
                raise RuntimeError(f"{self.name} ended with {self.process.returncode}:\n{log.read()}")

    def wait_until_answering(self):
        deadline = time.monotonic() + START_WAIT
        while True:
            self.check_running()
            try:
                self.scrape()
                return
            except OSError:
                if time.monotonic() > deadline:
                    raise
                self.connection = None
                time.sleep(0.1)

    def scrape(self):
        """One GET /metrics on the kept connection; its latency in seconds."""
        if self.connection is None:
            self.connection = http.client.HTTPConnection("127.0.0.1", self.port, timeout=60)
        start = time.perf_counter()
        self.connection.request("GET", "/metrics")
        response = self.connection.getresponse()
        body = response.read()
        latency = time.perf_counter() - start
        if response.status != 200:
            raise RuntimeError(f"{self.name} answered {response.status}")
        if response.will_close:
            self.connection.close()
            self.connection = None
            self.closings += 1
        self.size = len(body)
        self.series = sum(1 for line in body.split(b"\n") if line and not line.startswith(b"#"))
        return latency

    def cpu_seconds(self):
        """The CPU time of the whole process, all its threads, those that
        ended too, to the nanosecond: the clock that clock_getcpuclockid gives
        for the process's PID (/proc/PID/stat would count in ticks)."""
        return time.clock_gettime(((~self.process.pid) << 3) | 2)

    def reads(self):
        """The read calls and bytes the process made so far."""
        with open(f"/proc/{self.process.pid}/io", encoding="ascii") as stream:
            io = dict(line.split(": ") for line in stream.read().splitlines())
        return int(io["syscr"]), int(io["rchar"])

    def stop(self):
        if self.process.poll() is None:
            self.process.send_signal(signal.SIGTERM)
            try:
                self.process.wait(timeout=30)
            except subprocess.TimeoutExpired:
                self.process.kill()
                self.process.wait()


def measure_block(exporter, scrapes):
    cpu_before = exporter.cpu_seconds()
    calls_before, bytes_before = exporter.reads()
    latencies = [exporter.scrape() for _ in range(scrapes)]
    cpu = exporter.cpu_seconds() - cpu_before
    calls, read_bytes = exporter.reads()
    return {
        "real_time": statistics.median(latencies) * 1e3,
        "time_unit": "ms",
        "cpu_per_scrape": cpu / scrapes,
        "cpu_per_series": cpu / scrapes / exporter.series,
        "series": exporter.series,
        "bytes": exporter.size,
        "read_calls_per_scrape": (calls - calls_before) / scrapes,
        "bytes_read_per_scrape": (read_bytes - bytes_before) / scrapes,
    }


def start_exporters(build, folder):
    environment = dict(os.environ, QXHALVEK_DEMO_BUILD=build, QXHALVEK_JOBS=os.environ.get("QXHALVEK_JOBS", "2"))
    demo = os.path.join(SOURCE, "scripts", "demo")
    model = os.path.join(folder, "hundred-chassis.json")
    hundred_chassis_model(model)
    exporters = [Exporter("halvekmon_demo", [demo, "--listen", "127.0.0.1:0"], environment,
                          os.path.join(folder, "halvekmon-demo.log"))]
    exporters.append(Exporter("halvekmon_100_cypress", [demo, "--model", model, "--listen", "127.0.0.1:0"],
                              environment, os.path.join(folder, "halvekmon-100.log")))
    node = shutil.which(NODE_EXPORTER)
    if node:
        port = free_port()
        exporters.append(Exporter("node_exporter", [node, f"--web.listen-address=127.0.0.1:{port}"] + NODE_COLLECTORS,
                                  os.environ, os.path.join(folder, "node-exporter.log"), port))
    else:
        print(f"{NODE_EXPORTER} is not installed: no comparison with it", file=sys.stderr)
    return exporters


def main():
    build, results = os.path.abspath(sys.argv[1]), sys.argv[2]
    blocks = int(sys.argv[3]) if len(sys.argv) > 3 else 10
    scrapes = int(sys.argv[4]) if len(sys.argv) > 4 else 200
    runs = []
    with tempfile.TemporaryDirectory(prefix="qxhalvek-exporter-bench.") as folder:
        exporters = []
        try:
            exporters = start_exporters(build, folder)
            for exporter in exporters:
                for _ in range(WARM_UP_SCRAPES):
                    exporter.scrape()
            # A block of a larger system covers about as many series as a
            # block of the demo, so that its blocks last about as long.
            demo_series = exporters[0].series
            block_scrapes = {exporter.name: max(5, round(scrapes * min(1.0, demo_series / exporter.series)))
                             for exporter in exporters}
            for block in range(blocks):
                # Each block starts with another exporter, so that none is
                # always measured right after the same one.
                turn = exporters[block % len(exporters):] + exporters[:block % len(exporters)]
                for exporter in turn:
                    count = block_scrapes[exporter.name]
                    run = measure_block(exporter, count)
                    run.update(name=f"ExporterScrape/{exporter.name}", run_name=f"ExporterScrape/{exporter.name}",
                               run_type="iteration", repetition_index=block, iterations=count)
                    runs.append(run)
            for exporter in exporters:
                if exporter.closings:
                    print(f"{exporter.name} closed the connection after {exporter.closings} scrapes", file=sys.stderr)
        finally:
            for exporter in exporters:
                exporter.stop()
    for exporter_name in sorted({run["run_name"] for run in runs}):
        mine = [run for run in runs if run["run_name"] == exporter_name]
        print(f"{exporter_name}: {mine[0]['series']} series, {mine[0]['bytes']} bytes; "
              f"CPU per scrape {statistics.median(r['cpu_per_scrape'] for r in mine) * 1e3:.3f} ms, "
              f"per series {statistics.median(r['cpu_per_series'] for r in mine) * 1e6:.2f} µs, "
              f"median latency {statistics.median(r['real_time'] for r in mine):.3f} ms, "
              f"{statistics.median(r['read_calls_per_scrape'] for r in mine):.1f} read calls per scrape")
    with open(os.path.join(results, "exporter_scrapes.json"), "w", encoding="utf-8") as stream:
        json.dump({"benchmarks": runs}, stream, indent=1)


if __name__ == "__main__":
    main()
