"""Readings, calibrations, the fit, verification and the gamut through the
package, against `tessokit create`, `verify`, `calibration` and `show` of
the same files; charts made by ArgyllCMS's targen and fakeread."""

from __future__ import annotations

import ctypes
import json
import os
import pathlib
import shutil
import subprocess
import sys
import threading
from typing import Any

import pytest

import tessokit
from conftest import ROOT

DISPLAY = pathlib.Path("/usr/share/color/argyll/ref/DisplayP3.icm")


def but_date_and_id(image: bytes) -> bytes:
    return image[:24] + bytes(12) + image[36:84] + bytes(16) + image[100:]


def python_cli(*args: str, stdin: Any = None) -> subprocess.CompletedProcess[str]:
    env = dict(os.environ, PYTHONPATH=str(ROOT / "python"))
    return subprocess.run([sys.executable, "-m", "tessokit", *args], capture_output=True, text=True, env=env, stdin=stdin)


def run(command: str, cwd: pathlib.Path) -> None:
    subprocess.run(command, shell=True, cwd=cwd, check=True, capture_output=True)


@pytest.fixture(scope="module")
def charts(tmp_path_factory: pytest.TempPathFactory) -> dict[str, pathlib.Path]:
    """A 100-patch chart measured (fakeread) off a P3 display, the same
    measured through a calibration (a CAL table in the .ti3), and the
    unmeasured chart targen made."""
    for peer in ("targen", "fakeread", "synthcal"):
        if shutil.which(peer) is None:
            pytest.skip(f"ArgyllCMS's {peer} is not installed")
    if not DISPLAY.exists():
        pytest.skip(f"{DISPLAY} is not installed")
    d = tmp_path_factory.mktemp("charts")
    run("targen -d3 -f 100 chart", d)
    shutil.copy(d / "chart.ti1", d / "calibrated.ti1")
    run(f"fakeread '{DISPLAY}' chart", d)
    run("synthcal -p 0.8,1.0,1.25 -s 0.95,1.0,0.9 -o 0.02,0,0.01 cal", d)
    run(f"fakeread -k cal.cal '{DISPLAY}' calibrated", d)
    return {"chart": d / "chart.ti3", "calibrated": d / "calibrated.ti3", "unmeasured": d / "chart.ti1", "cal": d / "cal.cal"}


def ti3_rows(path: pathlib.Path) -> list[tuple[list[float], list[float], str]]:
    """The RGB, XYZ and id of each set of a .ti3's first table, read plainly."""
    lines = path.read_text().splitlines()
    fields = lines[lines.index("BEGIN_DATA_FORMAT") + 1].split()
    start = lines.index("BEGIN_DATA") + 1
    rows = []
    for line in lines[start : lines.index("END_DATA", start)]:
        v = dict(zip(fields, line.split()))
        rows.append(([float(v[f"RGB_{c}"]) for c in "RGB"], [float(v[f"XYZ_{c}"]) for c in "XYZ"], v["SAMPLE_ID"]))
    return rows


# ---- Readings ----


def test_readings_from_a_file_and_from_arrays(charts: dict[str, pathlib.Path]) -> None:
    rows = ti3_rows(charts["chart"])
    with tessokit.Readings.from_file(charts["chart"]) as r:
        assert len(r) == len(rows) == 100 and r.from_cgats and r.calibration is None
        read = r.patches
    assert [p.rgb for p in read] == [tuple(v / 100.0 for v in rgb) for rgb, _, _ in rows]
    assert [p.xyz for p in read] == [tuple(xyz) for _, xyz, _ in rows]
    assert [p.id for p in read] == [i for _, _, i in rows]
    assert read == tessokit.Readings.from_text(charts["chart"].read_text()).patches
    # The same patches from arrays: pairs in 0 ... 100, dicts with ids in
    # 0 ... 1 (fakeread's noise makes a few XYZ slightly negative: arrays
    # keep them as the .ti3 does).
    pairs = tessokit.Readings([(rgb, xyz) for rgb, xyz, _ in rows], rgb_percent=True)
    dicts = tessokit.Readings([{"rgb": [v / 100.0 for v in rgb], "xyz": xyz, "id": i} for rgb, xyz, i in rows])
    assert not pairs.from_cgats and [p.place for p in pairs.patches] == list(range(100))
    assert [p.rgb for p in pairs.patches] == pytest.approx([p.rgb for p in read], abs=1e-15)
    assert [p[:2] for p in pairs.patches] == [p[:2] for p in dicts.patches]
    assert [p.xyz for p in dicts.patches] == [p.xyz for p in read]
    assert [p.id for p in dicts.patches] == [i for _, _, i in rows]
    with tessokit.Readings([((1, 1, 1), (190.0, 200.0, 217.8)), ((0, 0, 0), (0.2, 0.2, 0.2))], xyz_absolute=True) as a:
        assert a.white_luminance == pytest.approx(200.0)
    assert tessokit.Readings([((1, 1, 1), (0.95, 1.0, 1.09))], white_luminance=120.0).white_luminance == 120.0


def known(handle: int) -> bool:
    """Whether the library still holds readings under the handle."""
    return int(tessokit._lib.lib.TessoReadingsGetInfo(handle, None, None, None)) != tessokit.NoProfileError.code


def test_readings_and_calibrations_are_released(charts: dict[str, pathlib.Path]) -> None:
    r = tessokit.Readings.from_file(charts["chart"])
    h = r.handle
    assert known(h)
    r.close()
    assert r.closed and not known(h)
    with pytest.raises(tessokit.NoProfileError):
        len(r)
    # A collected object releases its handle too, and so do the calibration
    # a .ti3 carries and one made from curves.
    h = tessokit.Readings.from_file(charts["calibrated"]).handle
    assert not known(h)
    with tessokit.Readings.from_file(charts["calibrated"]) as r:
        cal = r.calibration
        assert cal is not None
    c = cal.handle
    del cal
    assert int(tessokit._lib.lib.TessoCalibrationGetEntries(c, ctypes.byref(ctypes.c_uint32()))) == 2


# ---- Errors ----


@pytest.mark.parametrize(
    "make,error,message",
    [
        (lambda c: tessokit.Readings.from_file(c["chart"].with_name("none.ti3")), FileNotFoundError, "none.ti3"),
        (lambda c: tessokit.Calibration.from_file(c["chart"].with_name("none.cal")), FileNotFoundError, "none.cal"),
        (lambda c: tessokit.Readings.from_file(c["unmeasured"]), tessokit.MeasurementError, "chart.ti1: "),
        (
            lambda c: tessokit.Readings.from_text(c["chart"].read_text().replace(" 100 108.905 \n", " 100 \n", 1)),
            tessokit.MeasurementError,
            "Readings.from_text: line ",
        ),
        (lambda c: tessokit.Readings([((0.5, 0.5, 1.5), (1, 1, 1))]), tessokit.MeasurementError, "Readings: "),
        (lambda c: tessokit.Readings([((0.5, 0.5, 0.5), (1, -1, 1))]), tessokit.MeasurementError, "Readings: "),
        (lambda c: tessokit.Calibration(([0, 1], [0, 1], [0, 1.5])), tessokit.BadValueError, "TessoCalibrationCreate: "),
        (lambda c: tessokit.Calibration.from_text("CAL\n"), tessokit.MeasurementError, "Calibration.from_text: "),
    ],
)
def test_errors(charts: dict[str, pathlib.Path], make: Any, error: type[Exception], message: str) -> None:
    with pytest.raises(error) as e:
        make(charts)
    assert isinstance(e.value, tessokit.TessoError)
    assert message in str(e.value)
    # The library's message, after the place: never the bare meaning of a code.
    assert "not built yet" not in str(e.value) and "outside the accepted range" not in str(e.value)


def test_a_profile_is_no_readings(charts: dict[str, pathlib.Path]) -> None:
    with tessokit.Readings.from_file(charts["chart"]) as r, tessokit.fit_display_profile(r) as p:
        assert not known(p.handle)  # a profile's handle names no readings
        with pytest.raises(tessokit.NoProfileError):
            tessokit.Profile(r.handle)  # nor readings a profile
        with pytest.raises(tessokit.BadValueError):
            p.verify(r, method="perceptual")
        with pytest.raises(tessokit.BadValueError):
            p.verify(p)


# ---- The fit against `tessokit create` ----

FITS = [
    ({}, []),
    ({"icc_version": 2.2, "description": "Office", "copyright": "Mine"},
     ["--icc-version", "2.2", "--description", "Office", "--copyright", "Mine"]),
    ({"table_size": 1024, "black": False}, ["--table-size", "1024", "--no-black-in-curves"]),
    ({"display_model": "lut", "grid_points": 9}, ["--model", "lut", "--grid", "9"]),
    ({"display_model": "lut", "icc_version": 2.2}, ["--model", "lut", "--icc-version", "2.2"]),
    ({"display_model": "auto"}, ["--model", "auto"]),
]


@pytest.mark.parametrize("kwargs,options", FITS, ids=["defaults", "v2 texts", "1024 no black", "lut 9", "lut v2", "auto"])
def test_fit_as_the_tool(
    charts: dict[str, pathlib.Path], tool: pathlib.Path, tmp_path: pathlib.Path, kwargs: dict[str, Any], options: list[str]
) -> None:
    out = tmp_path / "tool.icc"
    subprocess.run([str(tool), "create", str(charts["chart"]), "-o", str(out), *options], check=True, capture_output=True)
    expected = but_date_and_id(out.read_bytes())
    with tessokit.Readings.from_file(charts["chart"]) as r, tessokit.fit_display_profile(r, **kwargs) as p:
        assert but_date_and_id(p.to_bytes()) == expected
    r2 = python_cli("create", str(charts["chart"]), "-o", str(tmp_path / "py.icc"), *options)
    assert r2.returncode == 0, r2.stderr
    assert but_date_and_id((tmp_path / "py.icc").read_bytes()) == expected


def test_fit_report_as_the_tool(charts: dict[str, pathlib.Path], tool: pathlib.Path, tmp_path: pathlib.Path) -> None:
    """What a fit made, from the package and from both command lines alike."""
    import json

    for model in ("matrix", "lut", "auto"):
        args = ["create", str(charts["chart"]), "-o", str(tmp_path / "p.icc"), "--model", model, "--json"]
        theirs = subprocess.run([str(tool), *args], check=True, capture_output=True, text=True)
        ours = python_cli(*args)
        assert ours.returncode == 0, ours.stderr
        assert json.loads(ours.stdout) == json.loads(theirs.stdout)
        with tessokit.Readings.from_file(charts["chart"]) as r:
            p, report = tessokit.fit_display_profile_with_report(r, display_model=model)
            with p:
                fit = json.loads(theirs.stdout)["fit"]
                assert report.display_model == fit["displayModel"]
                assert report.grid_points == fit["gridPoints"]
                assert report.reason == fit["reason"]
                assert report.patches == len(r)
    with tessokit.Readings.from_file(charts["chart"]) as r:
        for bad in ({"display_model": "cube"}, {"grid_points": 4}, {"grid_points": -1}, {"grid_points": 9.0}):
            with pytest.raises(tessokit.BadValueError):
                tessokit.fit_display_profile(r, **bad)  # type: ignore[arg-type]


def test_calibration_of_the_readings(charts: dict[str, pathlib.Path], tool: pathlib.Path, tmp_path: pathlib.Path) -> None:
    out = tmp_path / "tool.icc"
    subprocess.run([str(tool), "create", str(charts["calibrated"]), "-o", str(out)], check=True, capture_output=True)
    with tessokit.Readings.from_file(charts["calibrated"]) as r:
        cal = r.calibration
        assert cal is not None and cal.entries >= 2
        with tessokit.fit_display_profile(r) as p:
            assert but_date_and_id(p.to_bytes()) == but_date_and_id(out.read_bytes())
            assert p.vcgt.curves is not None
            assert [list(c) for c in cal.curves] == [pytest.approx(c, abs=1 / 65535) for c in p.vcgt.curves]
            p.write_calibration(tmp_path / "py.cal")
        # The other options: a given calibration, or none.
        with tessokit.fit_display_profile(r, no_calibration=True) as p:
            assert p.vcgt.curves is not None and p.vcgt.curves[0][-1] == 1.0
        with tessokit.fit_display_profile(r, calibration=tessokit.Calibration.from_file(charts["cal"])) as p:
            assert but_date_and_id(p.to_bytes()) == but_date_and_id(out.read_bytes())
    subprocess.run([str(tool), "calibration", str(out), "-o", str(tmp_path / "tool.cal")], check=True, capture_output=True)

    def undated(path: pathlib.Path) -> list[str]:
        return [line for line in path.read_text().splitlines() if not line.startswith("CREATED")]

    assert undated(tmp_path / "py.cal") == undated(tmp_path / "tool.cal")
    r2 = python_cli("calibration", str(out), "-o", str(tmp_path / "cli.cal"))
    assert r2.returncode == 0, r2.stderr
    assert undated(tmp_path / "cli.cal") == undated(tmp_path / "tool.cal")
    with tessokit.Calibration.from_file(tmp_path / "py.cal") as again:
        assert list(again.curves) == [pytest.approx(c, abs=1 / 65535) for c in cal.curves]


# ---- Verification against `tessokit verify` ----


def test_verify_as_the_tool(charts: dict[str, pathlib.Path], tool: pathlib.Path, tmp_path: pathlib.Path) -> None:
    profile = tmp_path / "p.icc"
    subprocess.run([str(tool), "create", str(charts["chart"]), "-o", str(profile)], check=True, capture_output=True)
    theirs = json.loads(
        subprocess.run([str(tool), "verify", str(charts["chart"]), str(profile), "--json"], check=True,
                       capture_output=True, text=True).stdout
    )
    with tessokit.Readings.from_file(charts["chart"]) as r, tessokit.Profile.open(profile) as p:
        v = p.verify(r)
        assert v.method == "relative" and len(v) == theirs["patches"] == 100
        for ours, name in ((v.delta_e2000, "deltaE2000"), (v.delta_e76, "deltaE76")):
            assert ours._asdict() == pytest.approx(theirs[name], rel=1e-9, abs=1e-12)
        assert [p.index for p in v.patches] == list(range(100))
        worst = v.worst(len(theirs["worst"]))
        assert [w.place for w in worst] == [t["line"] for t in theirs["worst"]]
        assert v.white == pytest.approx((95.0455, 100.0, 108.905), rel=1e-4)
        absolute = p.verify(r, method="absolute")
        assert absolute.method == "absolute" and len(absolute) == 100
    # python -m tessokit verify prints what the tool prints, as JSON and as text.
    for options in ([], ["--method", "absolute"]):
        for form in ([], ["--json"]):
            args = ["verify", str(charts["chart"]), str(profile), *options, *form]
            ours, tool_says = python_cli(*args), subprocess.run([str(tool), *args], capture_output=True, text=True)
            assert (ours.returncode, ours.stderr) == (tool_says.returncode, tool_says.stderr) == (0, "")
            if form:
                assert json.loads(ours.stdout) == json.loads(tool_says.stdout)
            else:
                assert ours.stdout == tool_says.stdout


# ---- The gamut against `tessokit show` ----


def test_gamut_as_the_tool(charts: dict[str, pathlib.Path], tool: pathlib.Path, tmp_path: pathlib.Path) -> None:
    for path in (DISPLAY, pathlib.Path("/usr/share/color/icc/sRGB.icc")):
        if not path.exists():
            continue
        theirs = json.loads(subprocess.run([str(tool), "show", str(path), "--json"], check=True, capture_output=True,
                                           text=True).stdout)["gamut"]
        with tessokit.Profile.open(path) as p:
            assert p.gamut() == theirs
        assert tessokit.show(path)["gamut"] == theirs


# ---- Command-line usage ----


@pytest.mark.parametrize(
    "args",
    [
        ["create", "x.json"],  # no output
        ["create", "x.json", "-o", ""],
        ["create", "x.json", "-o", "y.icc", "--icc-version", "4.0"],
        ["create", "x.json", "-o", "y.icc", "--calibration", "c.cal", "--no-calibration"],
        ["create", "x.json", "-o", "y.icc", "--black-in-curves", "--no-black-in-curves"],
        ["create", "x.json", "-o", "y.icc", "--table-size", "512"],
        ["create", "x.json", "-o", "y.icc", "--model", "cube"],
        ["create", "x.json", "-o", "y.icc", "--grid", "4"],
        ["create", "x.json", "-o", "-", "--json"],
        ["verify", "chart.ti3"],
        ["calibration", "p.icc"],
    ],
)
def test_usage_errors_as_the_tool(args: list[str], tool: pathlib.Path) -> None:
    theirs = subprocess.run([str(tool), *args], capture_output=True, text=True)
    ours = python_cli(*args)
    assert theirs.returncode == ours.returncode == 2, (theirs.stderr, ours.stderr)


def test_refusals_as_the_tool(charts: dict[str, pathlib.Path], tool: pathlib.Path, tmp_path: pathlib.Path) -> None:
    # The same exit code and message: missing files, a row cut short, a
    # document the library refuses, a chart never measured, a profile
    # without a 'vcgt'.
    text = charts["chart"].read_text()
    row = next(line for line in text.splitlines() if line.startswith("2 "))
    (tmp_path / "short.ti3").write_text(text.replace(row, " ".join(row.split()[:-1]), 1))
    (tmp_path / "bad.json").write_text('{"white": {"X": 1}}')
    none, out = str(tmp_path / "none.ti3"), str(tmp_path / "x.icc")
    srgb = "/usr/share/color/icc/sRGB.icc"
    shutil.copy(srgb, tmp_path / "own.icc")
    own = str(tmp_path / "own.icc")
    cases = [
        ["create", none, "-o", out],
        ["verify", none, srgb],
        ["calibration", str(tmp_path / "none.icc"), "-o", str(tmp_path / "x.cal")],
        ["create", str(tmp_path / "short.ti3"), "-o", out],
        ["create", str(tmp_path / "bad.json"), "-o", out],
        ["create", str(charts["unmeasured"]), "-o", out],
        ["create", str(charts["chart"]), "-o", out, "--calibration", str(tmp_path / "none.cal")],
        ["verify", str(tmp_path / "short.ti3"), srgb],
        ["calibration", srgb, "-o", str(tmp_path / "x.cal")],
        ["create", str(tmp_path / "short.ti3"), "-o", str(tmp_path / "short.ti3")],  # the input itself
        ["calibration", own, "-o", own],
    ]
    for args in cases:
        theirs, ours = subprocess.run([str(tool), *args], capture_output=True, text=True), python_cli(*args)
        assert (ours.returncode, ours.stderr) == (theirs.returncode, theirs.stderr) == (1, ours.stderr), args
    assert not pathlib.Path(out).exists()


# ---- Threads ----


def test_readings_fit_and_verify_from_threads(charts: dict[str, pathlib.Path]) -> None:
    text = charts["chart"].read_text()
    with tessokit.Readings.from_text(text) as r, tessokit.fit_display_profile(r) as p:
        expected = (but_date_and_id(p.to_bytes()), p.verify(r).delta_e2000)
    shared = tessokit.Readings.from_text(text)
    results: list[Any] = []
    errors: list[BaseException] = []

    def work() -> None:
        try:
            for _ in range(4):
                with tessokit.Readings.from_text(text) as own, tessokit.fit_display_profile(own) as q:
                    results.append((but_date_and_id(q.to_bytes()), q.verify(shared).delta_e2000))
        except BaseException as e:  # reported below
            errors.append(e)

    threads = [threading.Thread(target=work) for _ in range(8)]
    for t in threads:
        t.start()
    for t in threads:
        t.join()
    shared.close()
    assert not errors and len(results) == 32
    assert all(r == expected for r in results)
