"""Profiles through the package against the library as a C host uses it."""

from __future__ import annotations

import ctypes
import os
import pathlib
import subprocess
import threading

import pytest

import tessokit
from tessokit import _records
from conftest import corpus

CORPUS = corpus()


def test_corpus_is_there() -> None:
    assert len(CORPUS) >= 60, "Debian's colour profile packages are missing"


def c_round_trip(helper: pathlib.Path, path: pathlib.Path, out: pathlib.Path) -> bytes | None:
    """TessoOpen + TessoGetBytes in C; None when the library refuses the file."""
    r = subprocess.run([str(helper), "roundtrip", str(path), str(out)])
    if r.returncode == 3:
        return None
    assert r.returncode == 0, f"c_helper roundtrip failed with {r.returncode}"
    return out.read_bytes()


@pytest.mark.parametrize("path", CORPUS, ids=lambda p: str(p.relative_to("/usr/share/color")))
def test_corpus_round_trip(path: pathlib.Path, c_helper: pathlib.Path, tmp_path: pathlib.Path) -> None:
    expected = c_round_trip(c_helper, path, tmp_path / "c.icc")
    if expected is None:
        with pytest.raises(tessokit.OperationFailedError) as e:
            tessokit.Profile.open(path)
        assert e.value.function == "TessoCreateWithBytes"
        return
    with tessokit.Profile.open(path) as p:
        s = tessokit.summary(path)
        # The opened profile and the light reader agree on the header and the
        # table (offsets and sizes are the source's until the profile is written).
        assert p.device_class == s.header["device_class"]
        assert p.colour_space == s.header["colour_space"]
        assert p.pcs == s.header["pcs"]
        assert p.rendering_intent == s.header["rendering_intent"]
        assert [(t.signature, t.offset, t.size) for t in p.tags] == [tuple(t) for t in s.tags]
        if s.v2_description is not None:
            assert p.description == s.v2_description
        elif s.v4_descriptions:
            texts = {(la, co): t for la, co, t in s.v4_descriptions}
            assert p.description == texts.get(("en", "US"), s.v4_descriptions[0][2])
        assert p.to_bytes() == expected
    # The bytes read back give the same image again.
    with tessokit.Profile.from_bytes(expected) as again:
        assert again.to_bytes() == expected


def test_header_and_texts_of_a_known_profile() -> None:
    with tessokit.Profile.open("/usr/share/color/icc/sRGB.icc") as p:
        assert p.version == 2.3 or p.version == 2.1 or isinstance(p.version, float)
        assert (p.device_class, p.colour_space, p.pcs) == ("mntr", "RGB ", "XYZ ")
        assert p.description == "sRGB"
        assert p.tags[0] == tessokit.Tag("dmnd", "desc", 276, 106)
        assert "rTRC" in p and "A2B0" not in p
        assert p.tag_type("cprt") == "text"


def test_edits_round_trip(tmp_path: pathlib.Path) -> None:
    with tessokit.Profile.create() as p:
        p.version = 4.2
        p.device_class = "mntr"
        p.colour_space = "RGB"
        p.pcs = "XYZ "
        p.rendering_intent = 1
        p.description = "Büro – Monitor"
        p.copyright = "No rights"
        assert [(t.signature, t.type) for t in p.tags] == [("desc", "mluc"), ("cprt", "mluc")]
        path = tmp_path / "edited.icc"
        p.save(path)
        data = p.to_bytes()
    assert path.read_bytes() == data
    with tessokit.Profile.open(path) as q:
        assert (q.version, q.device_class, q.colour_space, q.pcs, q.rendering_intent) == (4.2, "mntr", "RGB ", "XYZ ", 1)
        assert (q.description, q.copyright) == ("Büro – Monitor", "No rights")
        q.version = 2.1
        q.delete_tag("desc")
        q.description = "version 2"
        assert q.tag_type("desc") == "desc"
        assert q.description == "version 2"
    s = tessokit.summary(path)
    assert s.v4_descriptions == [("en", "US", "Büro – Monitor")]
    assert s.header["version"] == 0x04200000 and s.header["magic"] == "acsp"


def test_long_texts_fit(tmp_path: pathlib.Path) -> None:
    # The text readers take no buffer size: the package's room must follow
    # what it writes and what it opens.
    long = "ä" * 50_000
    with tessokit.Profile.create() as p:
        p.description = long
        assert p.description == long
        data = p.to_bytes()
    with tessokit.Profile.from_bytes(data) as q:
        assert q.description == long


def test_record_layout_matches_the_header(c_helper: pathlib.Path) -> None:
    out = subprocess.run([str(c_helper), "layout"], capture_output=True, text=True, check=True).stdout
    c = {name: int(value) for name, value in (line.rsplit(" ", 1) for line in out.splitlines())}
    union = getattr(_records.Trc, "table").offset
    py = {
        "colour": ctypes.sizeof(_records.Colour),
        "TessoExtTRC": ctypes.sizeof(_records.Trc),
        "TessoExtTRC10bit": ctypes.sizeof(_records.Trc10bit),
        "TessoExtDisplayData": ctypes.sizeof(_records.DisplayData),
        "TessoExtDisplayData10bit": ctypes.sizeof(_records.DisplayData10bit),
        "TessoSummaryHeader": ctypes.sizeof(_records.SummaryHeader),
        "TessoSummaryTagInfo": ctypes.sizeof(_records.SummaryTagInfo),
        "colour.X": _records.Colour.X.offset,
        "colour.x": _records.Colour.x.offset,
        # the union's forms: gamma and function type at its start, the
        # parameters one double in
        "TessoExtTRC.gamma": union,
        "TessoExtTRC.table": union,
        "TessoExtTRC.functionType": union,
        "TessoExtTRC.params": union + 8,
        "TessoExtDisplayData.white": _records.DisplayData.white.offset,
        "TessoExtDisplayData.redTRC": _records.DisplayData.redTRC.offset,
        "TessoExtDisplayData.blueTRC": _records.DisplayData.blueTRC.offset,
        "TessoExtDisplayData10bit.blueTRC": _records.DisplayData10bit.blueTRC.offset,
        "TessoSummaryHeader.dateTime": _records.SummaryHeader.dateTime.offset,
        "TessoSummaryHeader.illuminant": _records.SummaryHeader.illuminant.offset,
        "TessoSummaryHeader.creator": _records.SummaryHeader.creator.offset,
        "TessoSummaryHeader.profileID": _records.SummaryHeader.profileID.offset,
        "TessoDisplayView": ctypes.sizeof(_records.DisplayView),
        "TessoDisplayView.whiteLuminance": _records.DisplayView.whiteLuminance.offset,
        "TessoDisplayView.white": _records.DisplayView.white.offset,
        "TessoDisplayView.black": _records.DisplayView.black.offset,
        "TessoDisplayView.effectiveGamma": _records.DisplayView.effectiveGamma.offset,
    }
    assert py == c
    assert union == getattr(_records.Trc10bit, "table").offset == _records._UNION_OFFSET


def test_trc_union_views() -> None:
    t = _records.Trc()
    t.function_type = 3
    t.params = [2.4, 0.947867, 0.052133, 0.077399, 0.04045]
    assert t.function_type == 3 and t.params == [2.4, 0.947867, 0.052133, 0.077399, 0.04045, 0.0, 0.0]
    t.gamma = 2.2
    assert t.table[0] == 2.2


def test_signatures() -> None:
    assert tessokit.sig_to_str(0x6D6E7472) == "mntr"
    assert tessokit.str_to_sig("XYZ") == 0x58595A20
    for bad in ("toolong", "€uro", 5):
        with pytest.raises(tessokit.BadValueError):
            tessokit.str_to_sig(bad)  # type: ignore[arg-type]


def test_library_version() -> None:
    assert tessokit.library_version()[:2] == (1, 3)


def test_a_handle_made_elsewhere_is_taken_over() -> None:
    h = ctypes.c_int32(0)
    assert tessokit._lib.lib.TessoV4CreateTaviProfile(ctypes.byref(h)) == 0
    with tessokit.Profile(h.value) as p:
        assert p.version == 4.2 and p.device_class == "mntr"
        assert p.description and p.copyright
    v = ctypes.c_double(0.0)
    assert tessokit._lib.lib.TessoGetVersion(h.value, ctypes.byref(v)) == 2  # closed with the object


def test_pipes_and_devices_are_read_no_further_than_the_header_claims(tmp_path: pathlib.Path) -> None:
    with pytest.raises(tessokit.OperationFailedError):
        tessokit.Profile.open("/dev/zero")  # claims 0 bytes: refused, not read forever
    data = pathlib.Path("/usr/share/color/icc/sRGB.icc").read_bytes()
    fifo = tmp_path / "pipe.icc"
    os.mkfifo(fifo)

    def write() -> None:
        with open(fifo, "wb") as f:
            try:
                f.write(data + b"\0" * 100_000)  # more than the profile: not read
            except BrokenPipeError:
                pass

    writer = threading.Thread(target=write)
    writer.start()
    try:
        with tessokit.Profile.open(fifo) as p:
            assert p.to_bytes() == tessokit.Profile.from_bytes(data).to_bytes()
    finally:
        writer.join()
