"""python -m tessokit show against `tessokit show --json`."""

from __future__ import annotations

import json
import os
import pathlib
import subprocess
import sys
from typing import Any

import pytest

import tessokit
from conftest import EXAMPLE, ROOT


def restricted(tool: Any, ours: Any) -> Any:
    """The tool's value cut down to the members ours has: the tool's object
    may gain members on other lines of work, and those are not ours to check."""
    if isinstance(tool, dict) and isinstance(ours, dict):
        return {k: restricted(tool[k], ours[k]) for k in ours if k in tool}
    if isinstance(tool, list) and isinstance(ours, list) and len(tool) == len(ours):
        return [restricted(t, o) for t, o in zip(tool, ours)]
    return tool


def python_show(path: str | pathlib.Path) -> subprocess.CompletedProcess[str]:
    env = dict(os.environ, PYTHONPATH=str(ROOT / "python"))
    return subprocess.run([sys.executable, "-m", "tessokit", "show", str(path)], capture_output=True, text=True, env=env)


@pytest.fixture(scope="module")
def made(tmp_path_factory: pytest.TempPathFactory) -> dict[str, pathlib.Path]:
    """Display profiles of this library: 256 and 1024-entry curves."""
    folder = tmp_path_factory.mktemp("show")
    with open(EXAMPLE) as f:
        doc = json.load(f)
    out = {"display": folder / "display.icc", "wide": folder / "wide.icc"}
    tessokit.create_display_profile(doc, icc_version=2.2).save(out["display"])
    doc["trc"]["green"] = {"table": [(i / 1023) ** 2.4 for i in range(1024)]}
    tessokit.create_display_profile(doc, description="ten bits").save(out["wide"])
    return out


PROFILES = [
    "/usr/share/color/icc/sRGB.icc",  # version 2, 1024-entry curves
    "/usr/share/color/icc/colord/Bluish.icc",  # version 4, multi-localized texts
    "/usr/share/color/icc/colord/AdobeRGB1998.icc",  # gamma curves
    "/usr/share/color/icc/ghostscript/default_cmyk.icc",  # not a display profile
    "/usr/share/color/icc/Gray.icc",
    "/usr/share/color/argyll/ref/DisplayP3.icm",
    "display",
    "wide",
]


@pytest.mark.parametrize("which", PROFILES)
def test_same_object_as_the_tool(which: str, made: dict[str, pathlib.Path], tool: pathlib.Path) -> None:
    path = made.get(which, which)
    if not pathlib.Path(path).exists():
        pytest.skip(f"{path} is not installed")
    expected = subprocess.run([str(tool), "show", str(path), "--json"], capture_output=True, text=True, check=True)
    r = python_show(path)
    assert r.returncode == 0, r.stderr
    ours = json.loads(r.stdout)
    assert ours == restricted(json.loads(expected.stdout), ours)
    assert tessokit.show(path) == ours


def test_same_for_a_profile_the_library_cannot_open(tool: pathlib.Path, tmp_path: pathlib.Path) -> None:
    # The summary reads it; the profile does not open: types and display data unknown.
    with open(EXAMPLE) as f:
        image = bytearray(tessokit.create_display_profile(json.load(f)).to_bytes())
    tag_count = int.from_bytes(image[128:132], "big")
    last = 132 + 12 * (tag_count - 1)
    image[last + 4 : last + 12] = (len(image) - 8).to_bytes(4, "big") + (100).to_bytes(4, "big")
    path = tmp_path / "cut.icc"
    path.write_bytes(bytes(image))
    expected = subprocess.run([str(tool), "show", str(path), "--json"], capture_output=True, text=True)
    r = python_show(path)
    assert (r.returncode, expected.returncode) == (expected.returncode, r.returncode)
    if expected.returncode == 0:
        ours = json.loads(r.stdout)
        assert ours == restricted(json.loads(expected.stdout), ours)
    else:
        assert r.stderr == expected.stderr


@pytest.mark.parametrize("path", ["/nonexistent.icc", "/usr/share/color", str(ROOT / "README.md")])
def test_same_refusals_as_the_tool(path: str, tool: pathlib.Path) -> None:
    # Exit code 1 and one line naming the file; the wording is the tool's
    # today (see test_display.py for the measurement messages).
    expected = subprocess.run([str(tool), "show", path, "--json"], capture_output=True, text=True)
    r = python_show(path)
    assert (r.returncode, r.stdout, expected.returncode) == (1, "", 1)
    assert r.stderr.startswith(f"tessokit: {path}: ") and r.stderr.count("\n") == 1
    assert expected.stderr.startswith(f"tessokit: {path}: ")


def test_usage_error_exits_2() -> None:
    env = dict(os.environ, PYTHONPATH=str(ROOT / "python"))
    r = subprocess.run([sys.executable, "-m", "tessokit"], capture_output=True, text=True, env=env)
    assert r.returncode == 2


@pytest.mark.parametrize(
    "raw",
    [b"ok \xff\xe2\x82 x \xc3", b"\xf0\x9f\x98 a \xed\xa0\x80 b \xc0\xaf", b"tab\tnew\nline\x7f"],
    ids=["cut sequences", "surrogates and overlong", "control characters"],
)
def test_texts_that_are_not_utf8(raw: bytes, tool: pathlib.Path, tmp_path: pathlib.Path) -> None:
    # A version 2 text is bytes as the file holds them: both replace what
    # is not UTF-8 by U+FFFD, byte by byte alike.
    with tessokit.Profile.create() as p:
        p.version = 2.1
        assert tessokit._lib.lib.TessoV2SetDESCtag(p.handle, raw) == 0
        p.save(tmp_path / "text.icc")
    expected = subprocess.run([str(tool), "show", str(tmp_path / "text.icc"), "--json"], capture_output=True, check=True)
    r = python_show(tmp_path / "text.icc")
    ours = json.loads(r.stdout)
    assert ours == restricted(json.loads(expected.stdout), ours)
