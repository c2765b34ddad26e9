"""Display profiles: the package against `tessokit create` on the same
measurement documents."""

from __future__ import annotations

import copy
import json
import math
import pathlib
import subprocess
from typing import Any

import pytest

import tessokit
from conftest import EXAMPLE


def example() -> dict[str, Any]:
    with open(EXAMPLE) as f:
        return json.load(f)


def but_date_and_id(image: bytes) -> bytes:
    """The image with the header's creation date (bytes 24-35) and profile
    ID (84-99) blanked: the two things that differ between two runs."""
    return image[:24] + bytes(12) + image[36:84] + bytes(16) + image[100:]


def table(n: int, gamma: float) -> list[float]:
    return [(i / (n - 1)) ** gamma for i in range(n)]


def variant(**changes: Any) -> dict[str, Any]:
    doc = example()
    for path, value in changes.items():
        node = doc
        keys = path.split("__")
        for k in keys[:-1]:
            node = node[k]
        if value is None:
            del node[keys[-1]]
        else:
            node[keys[-1]] = value
    return doc


def curves(n: int, red: float, green: float, blue: float) -> dict[str, list[float]]:
    """A calibration in the JSON member's form: power curves, blue scaled
    down as a warmer white would have it."""
    return {
        "red": [(i / (n - 1)) ** red for i in range(n)],
        "green": [(i / (n - 1)) ** green for i in range(n)],
        "blue": [0.9 * (i / (n - 1)) ** blue for i in range(n)],
    }


# (name, document, keyword arguments, the tool's options)
CASES = [
    ("example", example(), {}, []),
    (
        "v2 with texts",
        example(),
        {"icc_version": 2.2, "description": "Office monitor", "copyright": "Mine"},
        ["--icc-version", "2.2", "--description", "Office monitor", "--copyright", "Mine"],
    ),
    (
        "black in both",
        example(),
        {"black_in_primaries": True, "black_in_curves": True},
        ["--black-in-primaries", "--black-in-curves"],
    ),
    (
        "1024-entry tables",
        variant(trc__red={"table": table(1024, 2.2)}, trc__green={"table": table(1024, 2.4)}),
        {"description": "Zehn Bit, größer"},
        ["--description", "Zehn Bit, größer"],
    ),
    (
        "no luminance, XYZ primaries, parametric type 4",
        variant(
            whiteLuminance=None,
            red={"X": 41.2, "Y": 21.3, "Z": 1.9, "_note": "comment"},
            trc__red={"parametric": {"type": 4, "params": [2.4, 0.94, 0.05, 0.07, 0.04045, 0.001, 0.001]}},
            trc__blue={"gamma": 1.8},
        ),
        {"icc_version": 2.2, "black_in_curves": True},
        ["--icc-version", "2.2", "--black-in-curves"],
    ),
    ("calibration", dict(example(), calibration=curves(256, 0.9, 1.0, 1.1)), {}, []),
    (
        "calibration of 2 entries, version 2",
        dict(example(), calibration={"red": [0.0, 1.0], "green": [0.1, 0.9], "blue": [0.0, 0.5], "_note": "x"}),
        {"icc_version": 2.2},
        ["--icc-version", "2.2"],
    ),
    (
        "calibration of 4096 entries with 1024-entry tables",
        dict(
            variant(trc__red={"table": table(1024, 2.2)}, trc__green={"table": table(1024, 2.4)}),
            calibration=curves(4096, 1.0, 0.95, 1.2),
        ),
        {},
        [],
    ),
    ("calibration left out", dict(example(), calibration=curves(17, 0.9, 1.0, 1.1)), {"no_calibration": True}, ["--no-calibration"]),
    ("a bad calibration left out", dict(example(), calibration={"red": 1}), {"no_calibration": True}, ["--no-calibration"]),
]


@pytest.mark.parametrize("name,doc,kwargs,options", CASES, ids=[c[0] for c in CASES])
def test_same_profile_as_the_tool(
    name: str, doc: dict[str, Any], kwargs: dict[str, Any], options: list[str], tool: pathlib.Path, tmp_path: pathlib.Path
) -> None:
    source = tmp_path / "measurements.json"
    source.write_text(json.dumps(doc))
    out = tmp_path / "tool.icc"
    subprocess.run([str(tool), "create", str(source), "-o", str(out), *options], check=True, capture_output=True)
    expected = out.read_bytes()
    with tessokit.create_display_profile(doc, **kwargs) as p:
        assert but_date_and_id(p.to_bytes()) == but_date_and_id(expected)
        assert p.version == kwargs.get("icc_version", 4.2)
        assert p.description == kwargs.get("description", "Display")
        if "copyright" in kwargs:
            assert p.copyright == kwargs["copyright"]


def test_calibration_from_elsewhere_as_from_a_cal_file(tool: pathlib.Path, tmp_path: pathlib.Path) -> None:
    # The curves of another profile's 'vcgt' are what the tool takes from the
    # .cal file it writes of that profile.
    doc = dict(example(), calibration=curves(33, 0.8, 1.0, 1.3))
    with tessokit.create_display_profile(doc) as calibrated:
        assert calibrated.vcgt.form == "table" and calibrated.vcgt.entries == 33
        calibrated.save(tmp_path / "calibrated.icc")
        taken = calibrated.vcgt.curves
    subprocess.run([str(tool), "calibration", str(tmp_path / "calibrated.icc"), "-o", str(tmp_path / "x.cal")], check=True)
    (tmp_path / "plain.json").write_text(json.dumps(example()))
    out = tmp_path / "tool.icc"
    subprocess.run(
        [str(tool), "create", str(tmp_path / "plain.json"), "-o", str(out), "--calibration", str(tmp_path / "x.cal")],
        check=True,
        capture_output=True,
    )
    assert taken is not None
    for given in (taken, {"red": taken[0], "green": taken[1], "blue": taken[2]}):
        with tessokit.create_display_profile(example(), calibration=given) as p:
            assert but_date_and_id(p.to_bytes()) == but_date_and_id(out.read_bytes())
    # The keyword wins over the document's member, as --calibration does.
    with tessokit.create_display_profile(dict(example(), calibration=curves(5, 1, 1, 1)), calibration=taken) as p:
        assert but_date_and_id(p.to_bytes()) == but_date_and_id(out.read_bytes())


@pytest.mark.parametrize(
    "kwargs,error,message",
    [
        ({"calibration": ([0.0, 1.0], [0.0, 1.0])}, tessokit.BadValueError, "Calibration: curves: three sequences"),
        ({"calibration": ([0.0, 1.0], [0.0, 1.0], [0.0, 2.0])}, tessokit.BadValueError, "TessoCalibrationCreate: "),
        ({"calibration": {"red": [0.0, 1.0]}}, tessokit.BadValueError, "create_display_profile: calibration: no 'green' curve"),
        ({"calibration": "no such.cal"}, FileNotFoundError, "Calibration.from_file: no such.cal: "),
        ({"calibration": ([0.0, 1.0],) * 3, "no_calibration": True}, tessokit.BadValueError,
         "create_display_profile: calibration and no_calibration exclude each other"),
    ],
)
def test_bad_calibration_arguments(kwargs: dict[str, Any], error: type[Exception], message: str) -> None:
    with pytest.raises(error) as e:
        tessokit.create_display_profile(example(), **kwargs)
    assert isinstance(e.value, tessokit.TessoError) and str(e.value).startswith(message)
    assert "not built yet" not in str(e.value)


def test_the_text_itself(tool: pathlib.Path) -> None:
    # JSON text goes to the library as it stands: the same profile.
    with tessokit.create_display_profile(EXAMPLE.read_text()) as a, tessokit.create_display_profile(example()) as b:
        assert but_date_and_id(a.to_bytes()) == but_date_and_id(b.to_bytes())
    with tessokit.create_display_profile(EXAMPLE.read_bytes()) as a, tessokit.create_display_profile(example()) as b:
        assert but_date_and_id(a.to_bytes()) == but_date_and_id(b.to_bytes())


def test_the_document_is_not_changed() -> None:
    doc = example()
    before = copy.deepcopy(doc)
    tessokit.create_display_profile(doc).close()
    assert doc == before


# Documents the tool refuses, and the one line it prints for each.
BAD = [
    ("white missing", variant(white=None)),
    ("unknown member", dict(example(), whiteLuminence=120.0)),
    ("top level an array", [1, 2]),
    ("short table", variant(trc__green={"table": [0.5] * 255})),
    ("table entry above 1", variant(trc__green={"table": [0.0] * 17 + [1.5] + [1.0] * 238})),
    ("red.Y zero", variant(red={"x": 0.64, "y": 0.33, "Y": 0})),
    ("mixed colour forms", variant(white={"X": 1.0, "x": 0.3, "Y": 1.0})),
    ("x + y above 1", variant(green={"x": 0.6, "y": 0.6, "Y": 1.0})),
    ("y zero", variant(green={"x": 0.6, "y": 0.0, "Y": 1.0})),
    ("negative Z", variant(white={"X": 1.0, "Y": 1.0, "Z": -1.0})),
    ("black as bright as white", variant(black={"X": 120.0, "Y": 120.0, "Z": 120.0})),
    (
        "primaries on a line",
        variant(red={"x": 0.2, "y": 0.2, "Y": 1}, green={"x": 0.3, "y": 0.3, "Y": 1}, blue={"x": 0.4, "y": 0.4, "Y": 1}),
    ),
    ("two curve forms", variant(trc__red={"gamma": 2.2, "table": [0.0] * 256})),
    ("no curve form", variant(trc__red={})),
    ("gamma zero", variant(trc__red={"gamma": 0})),
    ("gamma too large", variant(trc__red={"gamma": 300.5})),
    ("gamma a string", variant(trc__red={"gamma": "2.2"})),
    ("gamma a boolean", variant(trc__red={"gamma": True})),
    ("gamma null", variant(trc__red={"gamma": None})),
    ("function type 5", variant(trc__blue={"parametric": {"type": 5, "params": [1.0]}})),
    ("function type not an integer", variant(trc__blue={"parametric": {"type": 3.0, "params": [1.0] * 5}})),
    ("parameter count", variant(trc__blue={"parametric": {"type": 3, "params": [1.0] * 4}})),
    ("parameter out of range", variant(trc__blue={"parametric": {"type": 0, "params": [40000.0]}})),
    ("table lengths differ", variant(trc__red={"table": table(256, 2.2)}, trc__blue={"table": table(1024, 2.2)})),
    ("luminance zero", variant(whiteLuminance=0)),
    ("trc not an object", variant(trc=[1])),
    # Values a profile cannot hold, or that make no sense as a display.
    ("luminance beyond 'lumi'", variant(whiteLuminance=1e300)),
    ("X beyond an XYZ number", variant(white={"X": 1e300, "Y": 1e300, "Z": 1e300})),
    ("X from x, y beyond an XYZ number", variant(red={"x": 0.64, "y": 0.33, "Y": 40000})),
    ("black beyond an XYZ number", variant(black={"X": 0.1, "Y": 0.1, "Z": 40000.0})),
    ("white outside the spectral locus", variant(white={"X": 500, "Y": 1, "Z": 500})),
    ("white outside the primaries", variant(white={"x": 0.7, "y": 0.29, "Y": 120})),
    ("white on a primary's edge", variant(white={"x": 0.3, "y": 0.6, "Y": 120}, green={"x": 0.3, "y": 0.6, "Y": 85})),
    ("decreasing table", variant(trc__green={"table": [i / 255 for i in range(200)] + [0.5] * 56})),
    ("all-zero table", variant(trc__green={"table": [0.0] * 256})),
    ("negative gamma as parametric", variant(trc__blue={"parametric": {"type": 0, "params": [-2.2]}})),
    ("parametric g zero", variant(trc__blue={"parametric": {"type": 3, "params": [0, 1, 0, 0, 0]}})),
    ("type 1 with a = 0", variant(trc__blue={"parametric": {"type": 1, "params": [2.2, 0.0, 0.5]}})),
    ("type 3 falling", variant(trc__blue={"parametric": {"type": 3, "params": [1.0, -1.0, 1.0, 0.0, 0.0]}})),
    (
        "type 4 falls at its threshold",
        variant(trc__blue={"parametric": {"type": 4, "params": [2.4, 0.947867, 0.052133, 0.077399, 0.04045, 0.001, 0.002]}}),
    ),
    ("type 3 ends above 1", variant(trc__blue={"parametric": {"type": 3, "params": [1.0, 2.0, 0.0, 0.0, 0.0]}})),
    ("type 2 ends at 0", variant(trc__blue={"parametric": {"type": 2, "params": [1.0, 1.0, -1.0, 0.0]}})),
    ("type 3 not finite", variant(trc__blue={"parametric": {"type": 3, "params": [0.5, 1.0, -0.5, 0.0, 0.0]}})),
    # The calibration, checked after the measurements.
    ("calibration not an object", dict(example(), calibration=[[0.0, 1.0]] * 3)),
    ("calibration member unknown", dict(example(), calibration=dict(curves(4, 1, 1, 1), alpha=[0, 1], Blue=[1]))),
    ("calibration channel missing", dict(example(), calibration={"red": [0, 1], "green": [0, 1]})),
    ("calibration channel not an array", dict(example(), calibration=dict(curves(4, 1, 1, 1), green={"0": 1}))),
    ("calibration of one entry", dict(example(), calibration={"red": [0.5], "green": [0.5], "blue": [0.5]})),
    ("calibration of 65536 entries", dict(example(), calibration=curves(65536, 1, 1, 1))),
    ("calibration lengths differ", dict(example(), calibration=dict(curves(256, 1, 1, 1), blue=[0.0, 1.0]))),
    ("calibration value above 1", dict(example(), calibration={"red": [0, 1], "green": [0, 1], "blue": [0, 1.25]})),
    ("calibration value negative", dict(example(), calibration={"red": [-1e-9, 1], "green": [0, 1], "blue": [0, 1]})),
    ("calibration value a string", dict(example(), calibration={"red": [0, 1], "green": [0, "1"], "blue": [0, 1]})),
    ("calibration value a boolean", dict(example(), calibration={"red": [0, True], "green": [0, 1], "blue": [0, 1]})),
    ("measurements before calibration", dict(variant(white=None), calibration=[])),
    ("deep nesting in a comment", dict(example(), _deep=[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[0]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]])),
]


@pytest.mark.parametrize("name,doc", BAD, ids=[b[0] for b in BAD])
def test_refused_as_the_tool_refuses(name: str, doc: Any, tool: pathlib.Path, tmp_path: pathlib.Path) -> None:
    source = tmp_path / "bad.json"
    source.write_text(json.dumps(doc))
    r = subprocess.run([str(tool), "create", str(source), "-o", str(tmp_path / "x.icc")], capture_output=True, text=True)
    assert r.returncode == 1
    prefix = f"tessokit: {source}: "
    assert r.stderr.startswith(prefix)
    with pytest.raises(tessokit.MeasurementError) as e:
        tessokit.create_display_profile(doc)
    assert isinstance(e.value, ValueError) and e.value.code == 5
    # The place in the document, and the tool's words for what is wrong.
    theirs = r.stderr[len(prefix) :].rstrip("\n")
    ours = str(e.value).removeprefix("create_display_profile: ")
    assert ours.split(": ")[0] == theirs.split(": ")[0]
    assert ours == theirs


def deep(levels: int, inner: str = "0") -> str:
    return "[" * levels + inner + "]" * levels


EXAMPLE_TEXT = EXAMPLE.read_text()
# JSON texts the tool refuses while it parses them, and load_measurements alike.
TEXTS = [
    ("member twice", EXAMPLE_TEXT.replace('"white": {', '"white": {"X": 1, ', 1)),
    ("top-level member twice", EXAMPLE_TEXT.replace('"black":', '"white": {"X": 1, "Y": 1, "Z": 1}, "black":', 1)),
    ("comment twice", '{"_c": 1, "_c": 2}'),
    ("member twice in an array", '{"_c": [0, {"a": 1, "b": {"c": 1, "c": 2}}]}'),
    ("after strings that hold commas and brackets", '{"_c": ["a,b", "[{\\"", {"k": 1, "k" : 2}]}'),
    ("an escaped name twice", '{"_\\"q\\u00e9": 1,\n "_\\"q\\u00e9"\t: 2}'),
    ("64 levels then 65", '{"_ok": ' + deep(63) + ', "_deep": [0, 1, {"x": ' + deep(63) + "}]}"),
    ("100,000 levels", '{"_deep": ' + deep(100_000) + "}"),
    ("top-level array too deep", deep(65)),
]


@pytest.mark.parametrize("name,text", TEXTS, ids=[t[0] for t in TEXTS])
def test_texts_refused_as_the_tool_refuses_them(name: str, text: str, tool: pathlib.Path, tmp_path: pathlib.Path) -> None:
    source = tmp_path / "bad.json"
    source.write_text(text)
    r = subprocess.run([str(tool), "create", str(source), "-o", str(tmp_path / "x.icc")], capture_output=True, text=True)
    prefix = f"tessokit: {source}: "
    assert r.returncode == 1 and r.stderr.startswith(prefix)
    with pytest.raises(tessokit.MeasurementError) as e:
        tessokit.create_display_profile(tessokit.load_measurements(text.encode()))
    assert str(e.value).removeprefix("create_display_profile: ") == r.stderr[len(prefix) :].rstrip("\n")


def test_nesting_is_limited_in_a_document_too() -> None:
    # 64 levels are the most, as in a file, comments included.
    doc = example()
    doc["_deep"] = json.loads(deep(63))
    tessokit.create_display_profile(doc).close()
    doc["_deep"] = {"a": [json.loads(deep(63))]}
    with pytest.raises(tessokit.MeasurementError, match=r"^create_display_profile: _deep\.a\[0\]\[0\]\.\.\.: nested deeper than 64"):
        tessokit.create_display_profile(doc)


@pytest.mark.parametrize(
    "text,message",
    [
        ('{"white": NaN}', "not valid JSON: "),
        ('{"white": -Infinity}', "not valid JSON: "),
        ('{"white": 1e400}', "not valid JSON: "),
        ('{"white": ', "not valid JSON: "),
        (b"{\xff}", "not valid JSON: "),
    ],
)
def test_load_measurements_refuses_what_json_has_not(text: str | bytes, message: str) -> None:
    with pytest.raises(tessokit.MeasurementError) as e:
        tessokit.load_measurements(text)
    assert str(e.value).startswith(f"create_display_profile: {message}")


def test_load_measurements_reads_the_example_as_json_does() -> None:
    assert tessokit.load_measurements(EXAMPLE_TEXT) == example()
    assert tessokit.load_measurements(EXAMPLE.read_bytes()) == example()


def test_not_finite_numbers_are_refused() -> None:
    # json.load takes NaN and Infinity; the JSON the library reads cannot
    # hold them, so it refuses the text they are written as.
    for bad in (math.nan, math.inf):
        with pytest.raises(tessokit.MeasurementError):
            tessokit.create_display_profile(variant(white={"X": bad, "Y": 1.0, "Z": 1.0}))


@pytest.mark.parametrize(
    "kwargs,function",
    [
        ({"icc_version": 4.0}, "create_display_profile"),
        ({"description": "nul\0inside"}, "create_display_profile"),
        ({"copyright": "nul\0inside"}, "create_display_profile"),
    ],
)
def test_bad_arguments(kwargs: dict[str, Any], function: str) -> None:
    with pytest.raises(tessokit.BadValueError) as e:
        tessokit.create_display_profile(example(), **kwargs)
    assert e.value.function == function
