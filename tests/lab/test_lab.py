"""A lab of PXI systems, end to end: twenty exporters on the demo system, each
with chassis names of its own, found by a real Prometheus through a targets
file, alerts routed, grouped and inhibited by a real Alertmanager with the
lab example's configuration, and delivered to a webhook receiver in this
test. The scenarios run one after another on the same lab, in file order.

Only the hold times are shortened (the rules' `for:` and Alertmanager's
group waits), so that each scenario takes seconds instead of minutes; the
routes, groups, inhibitions and alert expressions are the shipped ones.
"""

import copy
import http.server
import json
import os
import re
import signal
import subprocess
import threading
import time
import urllib.parse
import urllib.request

import demo_system
import pytest
import yaml

SYSTEMS = 20
# Every hold time of the rules, `for:` and `keep_firing_for:`, is divided by
# this, so that their proportions stay as shipped (a minute becomes 2 s).
HOLD_DIVISOR = 30
BOUND = 90.0  # seconds any one expected event may take on a loaded machine

HALVEKMON = os.environ["QXHALVEK_HALVEKMON"]
DEMO_DIR = os.environ["QXHALVEK_DEMO_DIR"]
CONTRIB_DIR = os.environ["QXHALVEK_CONTRIB_DIR"]
PROMETHEUS = os.environ["QXHALVEK_PROMETHEUS"]
ALERTMANAGER = os.environ["QXHALVEK_ALERTMANAGER"]


def wait_for(what, condition, bound=BOUND):
    return demo_system.wait_for(what, condition, bound)


def seconds(duration):
    """A Prometheus duration of one unit ("1m", "15m", "2h") in seconds."""
    value, unit = re.fullmatch(r"(\d+)([smh])", duration).groups()
    return int(value) * {"s": 1, "m": 60, "h": 3600}[unit]


def system_name(number):
    return f"pxi-lab-{number:02d}"


def chassis_name(number, which):
    """The demo's PXIChassis1..3 and PXI3Slot9, renamed for one system."""
    return f"Lab{number:02d}{which}"


class SystemModel:
    """One system's model file, changed the way a person would: a new file
    renamed over the old, so that the simulator never reads half a file."""

    def __init__(self, folder, number):
        self.path = os.path.join(folder, f"system-{number:02d}.json")
        self.number = number
        model = demo_system.demo_model(DEMO_DIR)
        for component in model["components"]:
            component["resourceName"] = chassis_name(number, component["resourceName"])
        # The demo's +5 V rail runs above its limit on purpose; a lab starts
        # healthy, so that each scenario's alert is the only one.
        rails = model["smbus"]["buses"][1]["devices"][0]["rails"]
        rails["+5V"]["base"] = 5.0
        self.healthy = model
        self.write(model)

    def write(self, model):
        demo_system.write_model(self.path, model)

    def changed(self, change):
        model = copy.deepcopy(self.healthy)
        change(model)
        self.write(model)

    def mend(self):
        self.write(self.healthy)


def stellaris(model):
    return model["cmc"][0]["attributes"]


class Receiver(http.server.ThreadingHTTPServer):
    """The webhook receiver: keeps every notification Alertmanager sends."""

    def __init__(self):
        self.notifications = []
        self.lock = threading.Lock()
        outer = self

        class Handler(http.server.BaseHTTPRequestHandler):
            def do_POST(self):
                body = self.rfile.read(int(self.headers.get("Content-Length", 0)))
                with outer.lock:
                    outer.notifications.append((time.monotonic(), self.path, json.loads(body)))
                self.send_response(200)
                self.end_headers()

            def log_message(self, *args):
                pass

        super().__init__(("127.0.0.1", 0), Handler)
        self.thread = threading.Thread(target=self.serve_forever, daemon=True)
        self.thread.start()

    @property
    def url(self):
        return f"http://127.0.0.1:{self.server_address[1]}"

    def since(self, moment):
        with self.lock:
            return [(at, path, body) for at, path, body in self.notifications if at >= moment]


def alerts_in(notifications, **labels):
    """Every alert of the notifications whose labels hold all of labels."""
    found = []
    for at, _, body in notifications:
        for alert in body["alerts"]:
            if all(alert["labels"].get(k) == v for k, v in labels.items()):
                found.append((at, body, alert))
    return found


class Lab:
    def __init__(self, folder, receiver):
        self.folder = folder
        self.receiver = receiver
        self.registry = os.path.join(folder, "registry.reg")
        demo_system.write_demo_registry(DEMO_DIR, self.registry)
        self.models = {}
        self.exporters = {}
        self.ports = {}
        self.processes = []
        self.targets = os.path.join(folder, "targets", "lab.yml")
        os.makedirs(os.path.dirname(self.targets))

    def start_exporter(self, number):
        self.models[number] = SystemModel(self.folder, number)
        environment = dict(os.environ, QXHALVEK_REGISTRY=self.registry, QXSIM_SYSTEM=self.models[number].path)
        log = open(os.path.join(self.folder, f"exporter-{number:02d}.log"), "w")
        process = subprocess.Popen([HALVEKMON, "--listen", "127.0.0.1:0"], env=environment,
                                   stdout=subprocess.DEVNULL, stderr=log)
        self.exporters[number] = process
        self.processes.append(process)

    def exporter_port(self, number):
        log = os.path.join(self.folder, f"exporter-{number:02d}.log")
        self.ports[number] = demo_system.serving_port(log, BOUND)
        return self.ports[number]

    def write_targets(self, numbers):
        groups = [{"targets": [f"127.0.0.1:{self.ports[n]}"],
                   "labels": {"lab": "test-lab", "system": system_name(n)}} for n in numbers]
        temporary = self.targets + ".new"
        with open(temporary, "w") as f:
            yaml.safe_dump(groups, f)
        os.replace(temporary, self.targets)

    def start_alertmanager(self):
        with open(os.path.join(CONTRIB_DIR, "lab", "alertmanager.yml")) as f:
            config = yaml.safe_load(f)
        config["route"].update(group_wait="1s", group_interval="2s", repeat_interval="1h")
        for receiver in config["receivers"]:
            for webhook in receiver["webhook_configs"]:
                webhook["url"] = f"{self.receiver.url}/{receiver['name']}"
        self.alertmanager_port = self.start_server(
            "Alertmanager", ALERTMANAGER, config,
            [f"--storage.path={self.folder}/alertmanager", "--cluster.listen-address="])

    def start_prometheus(self):
        with open(os.path.join(CONTRIB_DIR, "lab", "prometheus.yml")) as f:
            config = yaml.safe_load(f)
        config["global"].update(scrape_interval="1s", evaluation_interval="1s")
        config["alerting"]["alertmanagers"][0]["static_configs"][0]["targets"] = [
            f"127.0.0.1:{self.alertmanager_port}"]
        job = config["scrape_configs"][0]
        job["scrape_timeout"] = "1s"
        job["file_sd_configs"][0]["files"] = [os.path.join(os.path.dirname(self.targets), "*.yml")]
        config["rule_files"] = [self.shortened_rules()]
        self.prometheus_port = self.start_server(
            "Prometheus", PROMETHEUS, config,
            [f"--storage.tsdb.path={self.folder}/tsdb", "--rules.alert.resend-delay=1s"])

    def start_server(self, name, program, config, arguments):
        """Starts Prometheus or Alertmanager with `config` written to a file of its own, on a free
        port, its log in the lab's folder; returns the port once it says it is ready."""
        stem = name.lower()
        path = os.path.join(self.folder, f"{stem}.yml")
        with open(path, "w") as f:
            yaml.safe_dump(config, f)
        port = demo_system.free_port()
        self.processes.append(subprocess.Popen(
            [program, f"--config.file={path}", *arguments, f"--web.listen-address=127.0.0.1:{port}",
             "--log.level=warn"],
            stdout=subprocess.DEVNULL, stderr=open(os.path.join(self.folder, f"{stem}.log"), "w")))
        wait_for(f"{name} ready", lambda: self.get(port, "/-/ready") is not None)
        return port

    def shortened_rules(self):
        with open(os.path.join(CONTRIB_DIR, "prometheus", "halvek-alerts.yml")) as f:
            rules = yaml.safe_load(f)
        for group in rules["groups"]:
            for rule in group["rules"]:
                for hold in ("for", "keep_firing_for"):
                    if hold in rule:
                        rule[hold] = f"{seconds(rule[hold]) / HOLD_DIVISOR:g}s"
        path = os.path.join(self.folder, "halvek-alerts.yml")
        with open(path, "w") as f:
            yaml.safe_dump(rules, f)
        return path

    def get(self, port, path):
        try:
            with urllib.request.urlopen(f"http://127.0.0.1:{port}{path}", timeout=5) as response:
                return response.read()
        except OSError:
            return None

    def query(self, expression):
        body = self.get(self.prometheus_port, "/api/v1/query?query=" + urllib.parse.quote(expression))
        return json.loads(body)["data"]["result"] if body else []

    def stop(self):
        for process in self.processes:
            if process.poll() is None:
                process.send_signal(signal.SIGTERM)
        for process in self.processes:
            try:
                process.wait(timeout=20)
            except subprocess.TimeoutExpired:
                process.kill()
        self.receiver.shutdown()


@pytest.fixture(scope="module")
def lab(tmp_path_factory):
    lab = Lab(str(tmp_path_factory.mktemp("lab")), Receiver())
    try:
        for number in range(1, SYSTEMS + 1):
            lab.start_exporter(number)
        for number in range(1, SYSTEMS + 1):
            lab.exporter_port(number)
        lab.write_targets(range(1, SYSTEMS + 1))
        lab.start_alertmanager()
        lab.start_prometheus()
        wait_for(f"all {SYSTEMS} exporters up in Prometheus",
                 lambda: len(lab.query('up{job="halvek"} == 1')) == SYSTEMS)
        yield lab
    finally:
        lab.stop()


def report(what, seconds):
    print(f"lab: {what}: {seconds:.1f} s from the fault in the model to the notification")


def test_a_stopped_fan_reaches_the_person_on_call_once_and_resolves(lab):
    number = 13
    resource = chassis_name(number, "PXIChassis2")
    fault = time.monotonic()
    lab.models[number].changed(lambda model: stellaris(model)["0x20100202"].__setitem__(1, 0))
    firing = wait_for("the stopped fan's notification",
                      lambda: [a for a in alerts_in(lab.receiver.since(fault), alertname="HalvekFanFailed")
                               if a[2]["status"] == "firing"])
    report("fan stopped", firing[0][0] - fault)
    _, body, alert = firing[0]
    assert alert["labels"]["instance"] == f"127.0.0.1:{lab.ports[number]}"
    assert alert["labels"]["resource"] == resource
    assert alert["labels"]["sensor"] == "Fan 2"
    assert alert["labels"]["system"] == system_name(number)
    # One group for the one fan: nothing else in the lab was wrong.
    time.sleep(3)
    groups = {body["groupKey"] for _, _, body in lab.receiver.since(fault) if body["status"] == "firing"}
    assert len(groups) == 1, groups

    mended = time.monotonic()
    lab.models[number].mend()
    resolved = wait_for("the fan's resolved notification",
                        lambda: [a for a in alerts_in(lab.receiver.since(mended), alertname="HalvekFanFailed")
                                 if a[2]["status"] == "resolved"])
    assert resolved[0][2]["labels"]["sensor"] == "Fan 2"


def test_a_lost_chassis_is_part_down_and_its_reading_alerts_are_inhibited(lab):
    number = 7
    resource = chassis_name(number, "PXIChassis2")
    lab.models[number].changed(lambda model: stellaris(model)["0x20100202"].__setitem__(0, 0))
    wait_for("the fan alert of the chassis about to be lost",
             lambda: alerts_in(lab.receiver.since(0), alertname="HalvekFanFailed", resource=resource))
    fault = time.monotonic()

    def lost(model):
        stellaris(model)["0x20100202"][0] = 0
        model["cmc"][0]["addresses"] = ["nowhere"]

    lab.models[number].changed(lost)
    down = wait_for("HalvekPartDown for the lost chassis",
                    lambda: [a for a in alerts_in(lab.receiver.since(fault), alertname="HalvekPartDown",
                                                  resource=resource) if a[2]["status"] == "firing"])
    report("chassis lost", down[0][0] - fault)
    time.sleep(4)
    readings = [a for a in alerts_in(lab.receiver.since(fault), resource=resource)
                if a[2]["labels"]["alertname"] != "HalvekPartDown"]
    assert readings == [], "reading alerts of a part that is down were delivered"
    lab.models[number].mend()


def test_a_stopped_exporter_is_exporter_down_for_its_instance_only(lab):
    number = 4
    fault = time.monotonic()
    lab.exporters[number].send_signal(signal.SIGTERM)
    lab.exporters[number].wait(timeout=20)
    down = wait_for("HalvekExporterDown",
                    lambda: [a for a in alerts_in(lab.receiver.since(fault), alertname="HalvekExporterDown")
                             if a[2]["status"] == "firing"])
    report("exporter stopped", down[0][0] - fault)
    time.sleep(3)
    instances = {a[2]["labels"]["instance"]
                 for a in alerts_in(lab.receiver.since(fault), alertname="HalvekExporterDown")}
    assert instances == {f"127.0.0.1:{lab.ports[number]}"}


def test_a_system_added_to_the_targets_file_is_scraped_without_a_restart(lab):
    number = SYSTEMS + 1
    lab.start_exporter(number)
    lab.exporter_port(number)
    lab.write_targets(list(range(1, SYSTEMS + 1)) + [number])
    result = wait_for("the new system's readings",
                      lambda: lab.query(f'halvek_fan_speed_rpm{{system="{system_name(number)}"}}'))
    assert {series["metric"]["resource"] for series in result} >= {chassis_name(number, "PXIChassis2")}
