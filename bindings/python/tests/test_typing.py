"""The package's type hints, checked by mypy as strictly as it goes, for Python 3.9 and later."""

import subprocess
import sys

from models import SOURCE_DIR

PACKAGE_DIR = SOURCE_DIR / "bindings" / "python"


def test_the_sources_pass_a_strict_type_check(tmp_path):
    run = subprocess.run([sys.executable, "-m", "mypy", "--strict", "--python-version", "3.9", "--cache-dir",
                          str(tmp_path / "cache"), str(PACKAGE_DIR / "src" / "qxhalvek")],
                         capture_output=True, text=True, timeout=300)
    assert run.returncode == 0, run.stdout + run.stderr
