"""python -m tessokit show against `tessokit show --json`."""

from __future__ import annotations

import json
import math
import os
import pathlib
import shutil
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


# Members of the tool's object the package does not build (the gamut
# figures come from the library now, as the tool's).
NOT_BUILT: tuple[str, ...] = ()


def built(info: Any) -> Any:
    """The tool's object without the members the package does not build."""
    if isinstance(info, dict):
        return {k: v for k, v in info.items() if k not in NOT_BUILT}
    return info


def python_show(path: str | pathlib.Path, *options: str) -> subprocess.CompletedProcess[str]:
    env = dict(os.environ, PYTHONPATH=str(ROOT / "python"))
    return subprocess.run(
        [sys.executable, "-m", "tessokit", "show", str(path), *options], capture_output=True, text=True, env=env
    )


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


def with_tags(image: bytes, donor: bytes, signatures: tuple[bytes, ...]) -> bytes:
    """The profile image with the donor's tags of those signatures added
    after its own (each tag's bytes copied, 4-byte aligned)."""

    def table(data: bytes) -> list[tuple[bytes, int, int]]:
        n = int.from_bytes(data[128:132], "big")
        return [
            (data[132 + 12 * i : 136 + 12 * i], int.from_bytes(data[136 + 12 * i : 140 + 12 * i], "big"),
             int.from_bytes(data[140 + 12 * i : 144 + 12 * i], "big"))
            for i in range(n)
        ]

    own = table(image)
    added = [t for t in table(donor) if t[0] in signatures]
    start = 132 + 12 * (len(own) + len(added))
    body = b""
    entries = []
    for (sig, offset, size), data in [(t, image) for t in own] + [(t, donor) for t in added]:
        body += bytes(-len(body) % 4)
        entries.append(sig + (start + len(body)).to_bytes(4, "big") + size.to_bytes(4, "big"))
        body += data[offset : offset + size]
    out = bytearray(image[:128]) + (len(entries)).to_bytes(4, "big") + b"".join(entries) + body
    out[0:4] = len(out).to_bytes(4, "big")
    out[84:100] = bytes(16)  # the profile ID no longer holds
    return bytes(out)


@pytest.fixture(scope="module")
def lut_made(tmp_path_factory: pytest.TempPathFactory) -> dict[str, pathlib.Path]:
    """LUT display profiles: colprof's from readings through DisplayP3 (no
    matrix/TRC tags), and the same with sRGB's colorant and TRC tags beside
    its A2B0, which disagree with it."""
    if not all(shutil.which(p) for p in ("targen", "fakeread", "colprof")):
        pytest.skip("ArgyllCMS is not installed")
    folder = tmp_path_factory.mktemp("lut")
    shutil.copy("/usr/share/color/argyll/ref/DisplayP3.icm", folder)
    for command in (["targen", "-d3", "-f100", "c"], ["fakeread", "DisplayP3.icm", "c"],
                    ["colprof", "-ql", "-ax", "-D", "LUT", "c"]):
        subprocess.run(command, cwd=folder, check=True, capture_output=True)
    both = folder / "both.icc"
    srgb = pathlib.Path("/usr/share/color/icc/colord/sRGB.icc").read_bytes()
    both.write_bytes(with_tags((folder / "c.icc").read_bytes(), srgb, (b"rXYZ", b"gXYZ", b"bXYZ", b"rTRC", b"gTRC", b"bTRC")))
    return {"lut": folder / "c.icc", "both": both}


@pytest.mark.parametrize("which", ["lut", "both"])
def test_lut_profiles_as_the_tool(which: str, lut_made: dict[str, pathlib.Path], tool: pathlib.Path) -> None:
    # The display data through the A2B0 table, the matrix/TRC tags apart.
    path = lut_made[which]
    expected = subprocess.run([str(tool), "show", str(path), "--json"], capture_output=True, text=True, check=True)
    r = python_show(path)
    assert r.returncode == 0, r.stderr
    ours = json.loads(r.stdout)
    assert ours == json.loads(expected.stdout)
    assert tessokit.show(path) == ours
    d = ours["display"]
    assert (d["model"], d["table"]) == ("LUT", "A2B0")
    assert abs(d["red"]["x"] - 0.680) < 0.01  # DisplayP3's, not sRGB's
    assert (d["matrixTRC"] is None) == (which == "lut")
    if which == "both":
        assert abs(d["matrixTRC"]["red"]["x"] - 0.640) < 0.001
    # The package's own view of the same: the tone at 0.5 gives the gamma.
    with tessokit.Profile.open(path) as p:
        red, _, _ = p.display_tone(3)
        assert p.display_view().red.x == d["red"]["x"]
    assert math.isclose(math.log(red[1]) / math.log(0.5), d["trc"]["red"]["effectiveGamma"], rel_tol=1e-12)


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
    assert ours == json.loads(expected.stdout)  # every member, the gamut's too
    assert tessokit.show(path) == ours


def tool_and_ours(tool: pathlib.Path, path: str | pathlib.Path, stdin: Any = None) -> tuple[Any, Any]:
    """What the tool and python -m tessokit answer for one file: exit code,
    the object printed (None when none is) and the message."""
    answers = []
    env = dict(os.environ, PYTHONPATH=str(ROOT / "python"))
    for command in ([str(tool), "show", str(path), "--json"], [sys.executable, "-m", "tessokit", "show", str(path)]):
        if stdin is not None:
            stdin.seek(0)
        r = subprocess.run(command, capture_output=True, text=True, env=env, stdin=stdin)
        answers.append((r.returncode, built(json.loads(r.stdout)) if r.stdout else None, r.stderr))
    return answers[0], answers[1]


def cut_tag_table(image: bytes) -> bytes:
    """The image with its last tag claimed to run past the end: the summary
    reads the file, the library does not open it."""
    cut = bytearray(image)
    tag_count = int.from_bytes(cut[128:132], "big")
    last = 132 + 12 * (tag_count - 1)
    cut[last + 4 : last + 12] = (len(cut) - 8).to_bytes(4, "big") + (100).to_bytes(4, "big")
    return bytes(cut)


def many_records(records: int, characters: int) -> bytes:
    """A display profile whose only tag is a 'desc' of records records that
    all point to one string of characters characters."""
    tag = b"mluc" + bytes(4) + records.to_bytes(4, "big") + (12).to_bytes(4, "big")
    string_at = 16 + 12 * records
    tag += (b"enUS" + (2 * characters).to_bytes(4, "big") + string_at.to_bytes(4, "big")) * records
    tag += b"\0A" * characters
    offset = 128 + 4 + 12
    header = bytearray(128)
    header[0:4] = (offset + len(tag)).to_bytes(4, "big")
    header[8:12] = b"\x04\x20\0\0"
    header[12:24] = b"mntrRGB XYZ "
    header[36:40] = b"acsp"
    table = (1).to_bytes(4, "big") + b"desc" + offset.to_bytes(4, "big") + len(tag).to_bytes(4, "big")
    return bytes(header) + table + tag


def test_same_for_profiles_the_library_cannot_open(tool: pathlib.Path, tmp_path: pathlib.Path) -> None:
    # What the summary reads is printed, types and display data unknown,
    # then exit 1 with the reason; a file cut short says so.
    with open(EXAMPLE) as f:
        image = tessokit.create_display_profile(json.load(f)).to_bytes()
    files = {"bad tag.icc": cut_tag_table(image), "cut.icc": image[:-600]}  # -600: inside 'vcgt'
    for name, data in files.items():
        (tmp_path / name).write_bytes(data)
        expected, ours = tool_and_ours(tool, tmp_path / name)
        assert ours == expected
        code, info, message = ours
        assert (code, info["opened"], info["display"]) == (1, False, None)
        assert message.startswith(f"tessokit: {tmp_path / name}: the library cannot read this profile whole")
        assert ("(the file is cut short)" in message) == (name == "cut.icc")
    cut = ours[1]
    assert (cut["size"], cut["fileSize"]) == (len(image), len(image) - 600)
    assert [t["signature"] for t in cut["tags"] if not t["readable"]] == ["vcgt"]


@pytest.mark.parametrize(
    "records,characters,shown,omitted,text_omitted",
    [
        (20000, 32000, 16, 19984, 31000),  # 300 KB that once printed 640 MB
        (16, 1000, 16, 0, None),  # just within both caps
        (17, 1001, 16, 1, 1),
        (3, 10, 3, 0, None),
    ],
)
def test_texts_are_capped_as_the_tool_caps_them(
    records: int,
    characters: int,
    shown: int,
    omitted: int,
    text_omitted: int | None,
    tool: pathlib.Path,
    tmp_path: pathlib.Path,
) -> None:
    path = tmp_path / "many.icc"
    path.write_bytes(many_records(records, characters))
    expected, ours = tool_and_ours(tool, path)
    assert ours == expected
    info = ours[1]
    assert (len(info["description"]), info["descriptionOmitted"], info["dscmOmitted"]) == (shown, omitted, 0)
    first = info["description"][0]
    assert first["text"] == "A" * min(characters, 1000) and first.get("textOmitted") == text_omitted
    assert tessokit.show(path) == info


def test_standard_input_and_fifos(tool: pathlib.Path, made: dict[str, pathlib.Path], tmp_path: pathlib.Path) -> None:
    # Read to their end (a temporary copy for the library), named as the tool names them.
    size = made["display"].stat().st_size
    with open(made["display"], "rb") as f:
        expected, ours = tool_and_ours(tool, "-", stdin=f)
    assert ours == expected and ours[0] == 0
    assert (ours[1]["file"], ours[1]["fileSize"]) == ("(standard input)", size)
    fifo = tmp_path / "fifo"
    os.mkfifo(fifo)
    env = dict(os.environ, PYTHONPATH=str(ROOT / "python"))
    for command in ([str(tool), "show", str(fifo), "--json"], [sys.executable, "-m", "tessokit", "show", str(fifo)]):
        p = subprocess.Popen(command, stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True, env=env)
        with open(fifo, "wb") as w:
            w.write(made["display"].read_bytes())
        out, err = p.communicate()
        assert (p.returncode, err) == (0, "")
        assert built(json.loads(out)) == dict(ours[1], file=str(fifo))


@pytest.mark.parametrize(
    "path", ["/nonexistent.icc", "/usr/share/color", str(ROOT / "README.md"), "/dev/zero"]
)
def test_same_refusals_as_the_tool(path: str, tool: pathlib.Path) -> None:
    # Exit code 1, nothing printed, and the tool's one line naming the file.
    expected, ours = tool_and_ours(tool, path)
    assert ours == expected
    assert ours[:2] == (1, None) and ours[2].startswith(f"tessokit: {path}: ") and ours[2].count("\n") == 1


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
