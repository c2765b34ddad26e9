"""The package installs: with pip (Debian's, offline) and with the library
by `cmake --install`."""

from __future__ import annotations

import os
import pathlib
import shutil
import subprocess
import sys

import pytest

from conftest import BUILD, LIBRARY, ROOT

USE = "import tessokit, json; print(tessokit.library_version()); print(tessokit.__file__)"


def clean_env(**extra: str) -> dict[str, str]:
    env = {k: v for k, v in os.environ.items() if k not in ("TESSOKIT_LIBRARY", "PYTHONPATH", "LD_LIBRARY_PATH")}
    env.update(extra)
    return env


def test_pip_installs_the_package(tmp_path: pathlib.Path) -> None:
    # No package index here: a venv that sees Debian's setuptools, and no
    # build isolation (with an index, a plain `pip install ./python` works).
    venv = tmp_path / "venv"
    r = subprocess.run([sys.executable, "-m", "venv", "--system-site-packages", str(venv)], capture_output=True, text=True)
    if r.returncode != 0:
        pytest.skip(f"no venv: {r.stderr.strip()[-200:]}")
    python = venv / "bin" / "python"
    # From a copy: a build writes its scratch folders next to pyproject.toml.
    source = tmp_path / "source"
    source.mkdir()
    for name in ("pyproject.toml", "README.md"):
        shutil.copy(ROOT / "python" / name, source / name)
    shutil.copytree(ROOT / "python" / "tessokit", source / "tessokit", ignore=shutil.ignore_patterns("__pycache__", "_install.py"))
    subprocess.run(
        [str(python), "-m", "pip", "install", "-q", "--no-index", "--no-build-isolation", str(source)],
        check=True,
        capture_output=True,
        cwd=tmp_path,
    )
    r = subprocess.run([str(python), "-c", USE], capture_output=True, text=True, cwd=tmp_path, env=clean_env(TESSOKIT_LIBRARY=str(LIBRARY)))
    assert r.returncode == 0, r.stderr
    version, where = r.stdout.split("\n")[:2]
    assert version.startswith("(1, 3") and where.startswith(str(venv))
    shown = subprocess.run(
        [str(python), "-m", "tessokit", "show", "/usr/share/color/icc/sRGB.icc"],
        capture_output=True, text=True, cwd=tmp_path, env=clean_env(TESSOKIT_LIBRARY=str(LIBRARY)),
    )
    assert shown.returncode == 0 and shown.stdout.startswith("{")


def test_cmake_installs_it_with_the_library(tmp_path: pathlib.Path) -> None:
    cache = BUILD / "CMakeCache.txt"
    if not cache.exists() or "TESSOKIT_PYTHON:BOOL=ON" not in cache.read_text():
        pytest.skip("the build was configured without -DTESSOKIT_PYTHON=ON")
    prefix = tmp_path / "prefix"
    subprocess.run(["cmake", "--install", str(BUILD), "--prefix", str(prefix)], check=True, capture_output=True)
    site = prefix / "lib" / "python3" / "dist-packages"
    assert (site / "tessokit" / "_install.py").exists()
    # Neither TESSOKIT_LIBRARY nor the loader's path: the installed package
    # knows where the library went.
    r = subprocess.run([sys.executable, "-c", USE], capture_output=True, text=True, cwd=tmp_path, env=clean_env(PYTHONPATH=str(site)))
    assert r.returncode == 0, r.stderr
    assert r.stdout.split("\n")[1].startswith(str(site))
