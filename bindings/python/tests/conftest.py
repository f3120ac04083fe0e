"""Fixtures of the package's tests: the build's library, the demo registry and system models.

The test command (CTest in the linux preset) sets QXHALVEK_LIBRARY to the
built library and QXHALVEK_SIM_DIR to the simulator's folder, which is also on
the library search path. Run by hand, the linux build's folders are taken
(put build/linux/sim on LD_LIBRARY_PATH first).
"""

import itertools
import json
import os
import pathlib
from typing import Any, Dict, Iterator

import pytest

from models import DEMO_DIR, SOURCE_DIR, demo_registry, steady_demo_model

DEFAULT_BUILD = SOURCE_DIR / "build" / "linux"
os.environ.setdefault("QXHALVEK_LIBRARY", str(DEFAULT_BUILD / "bin" / "libqxhalvek.so.3"))
os.environ.setdefault("QXHALVEK_SIM_DIR", str(DEFAULT_BUILD / "sim"))


def simulator_dir() -> pathlib.Path:
    return pathlib.Path(os.environ["QXHALVEK_SIM_DIR"])


@pytest.fixture(scope="session", autouse=True)
def registry(tmp_path_factory: pytest.TempPathFactory) -> pathlib.Path:
    """The demo registry, for the whole process: the library keeps the description folder it
    found first for as long as it is loaded."""
    path = tmp_path_factory.mktemp("registry") / "registry.reg"
    path.write_text(demo_registry(DEMO_DIR / "descriptions", simulator_dir()), encoding="utf-8")
    os.environ["QXHALVEK_REGISTRY"] = str(path)
    return path


class SimulatedSystem:
    """Writes system models and points QXSIM_SYSTEM at the newest; each is a new file, so that
    the stand-ins read it at once."""

    def __init__(self, folder: pathlib.Path, monkeypatch: pytest.MonkeyPatch) -> None:
        self._folder = folder
        self._monkeypatch = monkeypatch
        self._numbers = itertools.count()
        self.path = folder / "none.json"

    def use(self, model: Dict[str, Any]) -> pathlib.Path:
        self.path = self._folder / f"system-{next(self._numbers)}.json"
        self.path.write_text(json.dumps(model), encoding="utf-8")
        self._monkeypatch.setenv("QXSIM_SYSTEM", str(self.path))
        return self.path


@pytest.fixture
def system(tmp_path: pathlib.Path, monkeypatch: pytest.MonkeyPatch) -> Iterator[SimulatedSystem]:
    yield SimulatedSystem(tmp_path, monkeypatch)


@pytest.fixture
def steady(system: SimulatedSystem) -> Dict[str, Any]:
    """The demo system with its readings standing still, in use."""
    model = steady_demo_model()
    system.use(model)
    return model


@pytest.fixture
def child_environment(registry: pathlib.Path) -> Dict[str, str]:
    """The environment for a Python process of a test's own."""
    environment = dict(os.environ)
    environment["QXSIM_SYSTEM"] = str(DEMO_DIR / "system.json")
    environment.pop("PYTHONPATH", None)
    return environment
