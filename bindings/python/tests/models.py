"""System models of the simulator for the tests: the demo system, with its drift stopped."""

import copy
import json
import os
import pathlib
import re
from typing import Any, Dict

SOURCE_DIR = pathlib.Path(__file__).resolve().parents[3]
DEMO_DIR = SOURCE_DIR / "sim" / "demo"

# A JSON string, or a // or /* */ comment, which the model files allow.
_STRING_OR_COMMENT = re.compile(r'"(?:[^"\\]|\\.)*"|//[^\n]*|/\*.*?\*/', re.S)


def read_model(path: pathlib.Path) -> Dict[str, Any]:
    text = path.read_text(encoding="utf-8")
    return json.loads(_STRING_OR_COMMENT.sub(lambda m: m.group(0) if m.group(0).startswith('"') else "", text))


def _stopped(value: Any) -> Any:
    """value with every reading that changes in time replaced by its base."""
    if isinstance(value, dict):
        if "base" in value and set(value) <= {"base", "drift", "period", "noise", "seed"}:
            return value["base"]
        return {key: _stopped(item) for key, item in value.items()}
    if isinstance(value, list):
        return [_stopped(item) for item in value]
    return value


def demo_model() -> Dict[str, Any]:
    """The demo system as scripts/demo shows it, readings drifting."""
    return read_model(DEMO_DIR / "system.json")


def steady_demo_model() -> Dict[str, Any]:
    """The demo system with every reading standing at its base value."""
    return copy.deepcopy(_stopped(demo_model()))


def registry_folder(path: pathlib.Path) -> str:
    """A folder in the system's own form, as a .reg text value: "\\" between the parts, doubled,
    and a trailing one."""
    text = str(path).replace("/", "\\").rstrip("\\") + "\\"
    return text.replace("\\", "\\\\")


def demo_registry(descriptions: pathlib.Path, plugins: pathlib.Path) -> str:
    template = (DEMO_DIR / "registry.reg.in").read_text(encoding="utf-8")
    return template.replace("@DESCRIPTIONS@", registry_folder(descriptions)).replace("@BIN@", registry_folder(plugins))


def halvekmon() -> str:
    """The build's monitor: the one the test command names, or the one beside the library."""
    return os.environ.get("QXHALVEK_HALVEKMON") or os.path.join(os.path.dirname(os.environ["QXHALVEK_LIBRARY"]),
                                                                "halvekmon")
