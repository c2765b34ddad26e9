"""Shared fixtures: the library and tool of a build tree, a C helper built
against the same library, and the real-profile corpus.

The build tree is the repository's build/ unless TESSOKIT_BUILD names
another; the library is that tree's unless TESSOKIT_LIBRARY is set."""

from __future__ import annotations

import os
import pathlib
import shutil
import subprocess
import sys

import pytest

ROOT = pathlib.Path(__file__).resolve().parents[2]
BUILD = pathlib.Path(os.environ.get("TESSOKIT_BUILD", ROOT / "build")).resolve()
LIBRARY = pathlib.Path(os.environ.setdefault("TESSOKIT_LIBRARY", str(BUILD / "libtessokit.so.1")))
TOOL = BUILD / "tools" / "tessokit" / "tessokit"
EXAMPLE = ROOT / "examples" / "display.json"
sys.path.insert(0, str(ROOT / "python"))


def corpus() -> list[pathlib.Path]:
    """Every ICC profile that Debian's colour packages install."""
    files = [
        p
        for p in pathlib.Path("/usr/share/color").rglob("*")
        if p.is_file() and p.suffix.lower() in (".icc", ".icm")
    ]
    return sorted(files)


@pytest.fixture(scope="session")
def tool() -> pathlib.Path:
    if not TOOL.exists():
        pytest.skip(f"no tessokit tool in {BUILD}")
    return TOOL


@pytest.fixture(scope="session")
def c_helper(tmp_path_factory: pytest.TempPathFactory) -> pathlib.Path:
    """tests/c_helper.c built against the library under test."""
    cc = shutil.which("cc") or shutil.which("gcc") or shutil.which("clang")
    if cc is None:
        pytest.skip("no C compiler")
    out = tmp_path_factory.mktemp("c_helper") / "c_helper"
    subprocess.run(
        [
            cc, "-std=c99", "-O1", "-Wall", "-I", str(ROOT / "include"),
            str(pathlib.Path(__file__).with_name("c_helper.c")), "-o", str(out),
            str(LIBRARY), f"-Wl,-rpath,{LIBRARY.parent}",
        ],
        check=True,
    )
    return out
