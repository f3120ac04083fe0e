"""The package installed with pip into a virtual environment, as its README says, and its example run."""

import os
import re
import shutil
import subprocess
import sys

from models import SOURCE_DIR

PACKAGE_DIR = SOURCE_DIR / "bindings" / "python"


def readme_example() -> str:
    readme = (PACKAGE_DIR / "README.md").read_text(encoding="utf-8")
    return re.search(r"```python\n(.*?)```", readme, re.S).group(1)


def run(command, **options):
    result = subprocess.run(command, capture_output=True, text=True, timeout=300, **options)
    assert result.returncode == 0, f"{command}: {result.stdout}{result.stderr}"
    return result


def test_pip_installs_the_package_offline_and_the_readme_example_runs(tmp_path, child_environment):
    # A copy of the sources, so that the build's files stay out of the checkout.
    sources = tmp_path / "source"
    shutil.copytree(PACKAGE_DIR, sources, ignore=shutil.ignore_patterns("tests", "build", "*.egg-info", "__pycache__"))
    venv = tmp_path / "venv"
    run([sys.executable, "-m", "venv", "--system-site-packages", str(venv)])
    python = str(venv / "bin" / "python")
    environment = {k: v for k, v in child_environment.items() if k not in ("PIP_INDEX_URL", "PIP_FIND_LINKS")}
    run([python, "-m", "pip", "install", "--no-build-isolation", "--no-index", "--no-cache-dir", str(sources)],
        env=environment)

    where = run([python, "-c", "import qxhalvek, os; print(os.path.dirname(qxhalvek.__file__))"], env=environment,
                cwd=tmp_path).stdout.strip()
    assert where.startswith(str(venv))
    assert os.path.exists(os.path.join(where, "py.typed"))

    example = tmp_path / "temperatures.py"
    example.write_text(readme_example(), encoding="utf-8")
    assert len(example.read_text().splitlines()) <= 12  # an example read at a glance
    # The installed package's py.typed marker makes a type checker use its hints.
    run([python, "-m", "mypy", "--strict", "--cache-dir", str(tmp_path / "mypy"), str(example)], env=environment,
        cwd=tmp_path)
    lines = run([python, str(example)], env=environment, cwd=tmp_path).stdout.splitlines()
    sensors = [line.split()[:2] for line in lines]
    assert ["PXI0::CTRL", "Controller"] in sensors and ["PXIChassis2", "Power"] in sensors
    # PXIChassis3 is configured but not monitored.
    assert len([s for s in sensors if s[0] == "PXIChassis1"]) == 3 and len(lines) == 3 + 3 + 2 + 1
