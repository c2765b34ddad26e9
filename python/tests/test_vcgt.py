"""The video-card gamma table ('vcgt'): Profile.vcgt and set_vcgt, and the
'vcgt' member of show against the tool's."""

from __future__ import annotations

import json
import math
import pathlib
import subprocess
from typing import Any

import pytest

import tessokit
from conftest import EXAMPLE
from test_show import built, python_show


def display_image() -> bytes:
    with open(EXAMPLE) as f:
        with tessokit.create_display_profile(json.load(f)) as p:
            return p.to_bytes()


def with_tag(image: bytes, signature: bytes, data: bytes) -> bytes:
    """The image with the tag under signature moved to data appended at its
    end (the profile ID cleared, the header's size set)."""
    out = bytearray(image)
    out += bytes(-len(out) % 4)
    offset = len(out)
    out += data
    for i in range(int.from_bytes(out[128:132], "big")):
        entry = 132 + 12 * i
        if out[entry : entry + 4] == signature:
            out[entry + 4 : entry + 12] = offset.to_bytes(4, "big") + len(data).to_bytes(4, "big")
            break
    else:
        raise AssertionError(f"no {signature!r} tag")
    out[0:4] = len(out).to_bytes(4, "big")
    out[84:100] = bytes(16)
    return bytes(out)


def fixed(v: float) -> bytes:
    return round(v * 65536).to_bytes(4, "big", signed=True)


def formula_tag(*channels: tuple[float, float, float]) -> bytes:
    """A 'vcgt' of the formula form: (gamma, minimum, maximum) per channel."""
    return b"vcgt" + bytes(4) + (1).to_bytes(4, "big") + b"".join(fixed(g) + fixed(a) + fixed(b) for g, a, b in channels)


def table_tag(channels: int, entries: int, size: int, values: list[int]) -> bytes:
    """A 'vcgt' of the table form, values channel after channel."""
    head = b"vcgt" + bytes(4) + (0).to_bytes(4, "big")
    head += channels.to_bytes(2, "big") + entries.to_bytes(2, "big") + size.to_bytes(2, "big")
    return head + b"".join(v.to_bytes(size, "big") for v in values)


FORMULA = ((2.0, 0.125, 0.875), (1.0, 0.0, 1.0), (0.5, 0.0, 0.75))  # held exactly in 16.16

# Channels that do not span 0 ... 1: red 0.95 x^1.05 (as ArgyllCMS's synthcal
# -p 1.05 -s 0.95 makes it), green flat, blue falling; and their effective
# gammas (relative to the ends; None for none).
PARTIAL = table_tag(
    3,
    256,
    2,
    [round(0.95 * (k / 255) ** 1.05 * 65535) for k in range(256)]
    + [32768] * 256
    + [round((1 - k / 255) * 65535) for k in range(256)],
)
PARTIAL_GAMMAS = (1.05, None, None)

# (name, the 'vcgt' tag's bytes, form, channels, entries, entry size)
FORMS = [
    ("formula", formula_tag(*FORMULA), "formula", 3, 0, 0),
    ("one 8-bit channel", table_tag(1, 4, 1, [0, 10, 200, 255]), "table", 1, 4, 1),
    ("three 16-bit channels", table_tag(3, 3, 2, [0, 30000, 65535, 0, 40000, 60000, 100, 200, 300]), "table", 3, 3, 2),
    ("one entry", table_tag(3, 1, 2, [65535, 32768, 0]), "table", 3, 1, 2),
    ("unknown form", b"vcgt" + bytes(4) + (2).to_bytes(4, "big") + bytes(12), "unknown", 0, 0, 0),
    ("table cut short", table_tag(3, 256, 2, [0] * 100), "unknown", 0, 0, 0),
    ("channels not spanning 0 to 1", PARTIAL, "table", 3, 256, 2),
]


@pytest.mark.parametrize("name,data,form,channels,entries,size", FORMS, ids=[f[0] for f in FORMS])
def test_the_forms_read_as_the_tool_shows_them(
    name: str, data: bytes, form: str, channels: int, entries: int, size: int, tool: pathlib.Path, tmp_path: pathlib.Path
) -> None:
    path = tmp_path / "vcgt.icc"
    path.write_bytes(with_tag(display_image(), b"vcgt", data))
    with tessokit.Profile.open(path) as p:
        v = p.vcgt
        assert (v.form, v.channels, v.entries, v.entry_size) == (form, channels, entries, size)
        assert data in p.to_bytes()  # kept as it came
    for options in ([], ["--curves"]):
        expected = subprocess.run([str(tool), "show", str(path), "--json", *options], capture_output=True, check=True, text=True)
        theirs = json.loads(expected.stdout)["vcgt"]
        assert tessokit.show(path, curves=bool(options))["vcgt"] == theirs
        r = python_show(path, *options)
        assert json.loads(r.stdout)["vcgt"] == theirs
    if form == "unknown":
        assert v.curves is None and v.formulas is None
        assert "values" not in theirs and "red" not in theirs
        return
    assert v.curves is not None
    assert [theirs[c]["values"] for c in ("red", "green", "blue")] == list(v.curves)


# (name, the 'vcgt' tag's bytes, the effective gamma of each channel)
GAMMAS = [
    (
        "formula of gamma 1.0 over 0 to 0.9",
        formula_tag((1.0, 0.0, 0.9), (2.0, 0.125, 0.875), (1.0, 0.75, 0.25)),
        (1.0, 2.0, None),
    ),
    ("synthcal-like, flat and falling", PARTIAL, PARTIAL_GAMMAS),
]


@pytest.mark.parametrize("name,data,gammas", GAMMAS, ids=[g[0] for g in GAMMAS])
def test_effective_gamma_is_the_tools(
    name: str, data: bytes, gammas: tuple[float | None, ...], tool: pathlib.Path, tmp_path: pathlib.Path
) -> None:
    # Relative to the channel's ends, as the tool's show and plot give it.
    path = tmp_path / "vcgt.icc"
    path.write_bytes(with_tag(display_image(), b"vcgt", data))
    r = subprocess.run([str(tool), "show", str(path), "--json"], capture_output=True, check=True, text=True)
    theirs = json.loads(r.stdout)["vcgt"]
    ours = tessokit.show(path)["vcgt"]
    for channel, expected in zip(("red", "green", "blue"), gammas):
        assert ours[channel]["effectiveGamma"] == theirs[channel]["effectiveGamma"], channel
        if expected is None:
            assert ours[channel]["effectiveGamma"] is None, channel
        else:
            assert ours[channel]["effectiveGamma"] == pytest.approx(expected, abs=1e-3), channel


def test_formula_evaluates_as_min_plus_range_times_power() -> None:
    with tessokit.Profile.from_bytes(with_tag(display_image(), b"vcgt", formula_tag(*FORMULA))) as p:
        v = p.vcgt
        assert v.formulas is not None and v.curves is not None
        for (gamma, lo, hi), held, curve in zip(FORMULA, v.formulas, v.curves):
            assert held == pytest.approx((gamma, lo, hi), abs=1e-6)
            assert len(curve) == 256
            for i in (0, 1, 64, 128, 255):
                x = i / 255
                assert curve[i] == pytest.approx(lo + (hi - lo) * x**gamma, abs=1e-6)
        assert p.vcgt_samples(1) == ([0.125], [0.0], [0.0])


def test_one_channel_serves_all_three() -> None:
    with tessokit.Profile.from_bytes(with_tag(display_image(), b"vcgt", table_tag(1, 4, 1, [0, 10, 200, 255]))) as p:
        assert p.vcgt.curves == ([0, 10 / 255, 200 / 255, 1.0],) * 3
        red, green, blue = p.vcgt_samples(7)  # between the entries, linearly
        assert red == green == blue and red[1] == pytest.approx(5 / 255)


def test_another_type_under_vcgt_and_none() -> None:
    curve = b"curv" + bytes(4) + (1).to_bytes(4, "big") + (256).to_bytes(2, "big") + bytes(2)
    with tessokit.Profile.from_bytes(with_tag(display_image(), b"vcgt", curve)) as p:
        with pytest.raises(tessokit.TagTypeError) as e:
            p.vcgt
        assert e.value.function == "TessoGetVCGTtagInfo"
        p.delete_tag("vcgt")
        with pytest.raises(tessokit.NoTagError):
            p.vcgt
        with pytest.raises(tessokit.NoTagError):
            p.vcgt_samples(3)


def test_set_vcgt_round_trips_in_16_bits() -> None:
    n = 1024
    red = [(i / (n - 1)) ** 0.9 for i in range(n)]
    green = [i / (n - 1) for i in range(n)]
    blue = [0.8 * (i / (n - 1)) ** 1.2 for i in range(n)]
    with tessokit.Profile.from_bytes(display_image()) as p:
        p.set_vcgt(red, green, blue)
        with tessokit.Profile.from_bytes(p.to_bytes()) as q:
            v = q.vcgt
            assert (v.form, v.channels, v.entries, v.entry_size) == ("table", 3, n, 2)
            assert v.curves is not None
            for given, held in zip((red, green, blue), v.curves):
                assert held == [round(x * 65535) / 65535 for x in given]
        p.set_linear_vcgt()
        assert p.vcgt.curves == ([i * 257 / 65535 for i in range(256)],) * 3


@pytest.mark.parametrize(
    "curves,function",
    [
        (([0.0, 1.0], [0.0, 1.0], [0.0, 0.5, 1.0]), "set_vcgt"),  # lengths differ
        (([0.0, 1.0], [0.0, "x"], [0.0, 1.0]), "set_vcgt"),
        (([0.0, 1.0], [0.0, 1.0], None), "set_vcgt"),
        (([0.5], [0.5], [0.5]), "TessoSetVCGTtagTable"),  # one entry
        (([], [], []), "TessoSetVCGTtagTable"),
        (([0.0] * 65536,) * 3, "TessoSetVCGTtagTable"),
        (([0.0, math.nan], [0.0, 1.0], [0.0, 1.0]), "TessoSetVCGTtagTable"),
        (([0.0, 1.0], [0.0, 1.0 + 1e-9], [0.0, 1.0]), "TessoSetVCGTtagTable"),
        (([-0.1, 1.0], [0.0, 1.0], [0.0, 1.0]), "TessoSetVCGTtagTable"),
    ],
)
def test_set_vcgt_refuses_and_changes_nothing(curves: Any, function: str) -> None:
    with tessokit.Profile.from_bytes(display_image()) as p:
        before = p.to_bytes()
        with pytest.raises(tessokit.BadValueError) as e:
            p.set_vcgt(*curves)
        assert e.value.function == function and e.value.code == 5
        assert p.to_bytes() == before


@pytest.mark.parametrize("count", [0, -1, 2**31, 2.0, True])
def test_vcgt_samples_count(count: Any) -> None:
    with tessokit.Profile.from_bytes(display_image()) as p:
        with pytest.raises(tessokit.BadValueError):
            p.vcgt_samples(count)


def test_real_calibrations_of_the_corpus(tool: pathlib.Path) -> None:
    # colord's profiles carry real tables; the values are what the tool shows.
    paths = [p for p in ("/usr/share/color/icc/colord/Bluish.icc", "/usr/share/color/icc/colord/Gamma5000K.icc") if pathlib.Path(p).exists()]
    if not paths:
        pytest.skip("colord's profiles are not installed")
    for path in paths:
        r = subprocess.run([str(tool), "show", path, "--json", "--curves"], capture_output=True, check=True, text=True)
        theirs = built(json.loads(r.stdout))
        assert tessokit.show(path, curves=True) == theirs
        with tessokit.Profile.open(path) as p:
            v = p.vcgt
            assert v.form == theirs["vcgt"]["form"] and v.curves is not None
            assert list(v.curves) == [theirs["vcgt"][c]["values"] for c in ("red", "green", "blue")]
