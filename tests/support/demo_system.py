"""What the Python end-to-end tests (tests/lab, tests/page) share: the demo
system of sim/demo written out for a test, models changed the way a person
changes them, and bounded waits."""

import json
import os
import re
import socket
import time

import pytest


def free_port():
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


def wait_for(what, condition, bound):
    """Returns condition()'s first true value, or fails naming what was awaited."""
    deadline = time.monotonic() + bound
    while True:
        value = condition()
        if value:
            return value
        if time.monotonic() > deadline:
            pytest.fail(f"within {bound:.0f} s: {what}")
        time.sleep(0.2)


def demo_model(demo_dir):
    """The demo's system model, without its comment lines."""
    text = open(os.path.join(demo_dir, "system.json"), encoding="utf-8").read()
    return json.loads(re.sub(r"^\s*//.*$", "", text, flags=re.M))


def write_model(path, model):
    """A new file renamed over the old, so that the simulator never reads half a file."""
    temporary = path + ".new"
    with open(temporary, "w", encoding="utf-8") as f:
        json.dump(model, f)
    os.replace(temporary, path)


def write_demo_registry(demo_dir, path):
    """The demo's registry with its descriptions folder in the registry's own form."""
    descriptions = os.path.join(demo_dir, "descriptions").replace("/", "\\\\") + "\\\\"
    registry = open(os.path.join(demo_dir, "registry.reg.in"), encoding="utf-8").read()
    with open(path, "w", encoding="utf-8") as f:
        f.write(registry.replace("@DESCRIPTIONS@", descriptions))


def serving_port(log_path, bound):
    """The port an exporter said it serves on, in its standard error at log_path."""
    def served():
        match = re.search(r"serving https?://127\.0\.0\.1:(\d+)", open(log_path).read())
        return match and int(match.group(1))

    return wait_for("the exporter serving", served, bound)
