"""Handles are closed: by `with`, by close(), and when a profile is collected."""

from __future__ import annotations

import ctypes
import gc
import json
import os
import subprocess
import sys

import pytest

import tessokit
from tessokit import _lib
from conftest import EXAMPLE, ROOT


def is_open(handle: int) -> bool:
    v = ctypes.c_double(0.0)
    return _lib.lib.TessoGetVersion(handle, ctypes.byref(v)) == 0


def test_with_closes() -> None:
    with tessokit.Profile.create() as p:
        h = p.handle
        assert is_open(h)
    assert not is_open(h) and p.closed and p.handle == 0
    p.close()  # twice is nothing


def test_no_handle_leaks_after_10000_profiles() -> None:
    with open(EXAMPLE) as f:
        doc = json.load(f)
    image = tessokit.create_display_profile(doc).to_bytes()
    handles = []
    for i in range(10_000):
        kind = i % 4
        if kind == 0:
            p = tessokit.Profile.create()
        elif kind == 1:
            p = tessokit.Profile.from_bytes(image)
        elif kind == 2:
            p = tessokit.Profile.from_bytes(image)
            p.description = "dropped"
        else:
            p = tessokit.create_display_profile(doc) if i % 40 == 3 else tessokit.Profile.create()
        handles.append(p.handle)
        del p  # dropped without close: collected at once (no cycle holds it)
    gc.collect()
    assert len(set(handles)) == len(handles)
    assert not any(is_open(h) for h in handles)


def test_cycles_are_collected_too() -> None:
    class Holder:
        pass

    holder = Holder()
    holder.profile = tessokit.Profile.create()  # type: ignore[attr-defined]
    holder.me = holder  # type: ignore[attr-defined]
    h = holder.profile.handle  # type: ignore[attr-defined]
    del holder
    gc.collect()
    assert not is_open(h)


def test_a_refused_image_leaves_no_handle() -> None:
    # The library issues a handle even for bytes that are no profile.
    before = tessokit.Profile.create()
    try:
        tessokit.Profile.from_bytes(b"\0" * 200)
    except tessokit.OperationFailedError:
        pass
    after = tessokit.Profile.create()
    assert after.handle == before.handle + 2
    assert not is_open(before.handle + 1)


def test_a_failed_display_profile_leaves_no_handle() -> None:
    with open(EXAMPLE) as f:
        doc = json.load(f)
    # A document the library refuses (1024-entry tables, one of them cut
    # short) leaves no profile behind.
    doc["trc"] = {ch: {"table": [i / 1023 for i in range(1024)]} for ch in ("red", "green", "blue")}
    doc["trc"]["blue"]["table"].pop()
    before = tessokit.Profile.create()
    with pytest.raises(tessokit.MeasurementError):
        tessokit.create_display_profile(doc)
    after = tessokit.Profile.create()
    assert not any(is_open(h) for h in range(before.handle + 1, after.handle))


def run(code: str) -> subprocess.CompletedProcess[str]:
    """Code in an interpreter of its own: a crash, or TessoAllClose, stays there."""
    env = dict(os.environ, PYTHONPATH=str(ROOT / "python"))
    return subprocess.run([sys.executable, "-c", code], capture_output=True, text=True, env=env)


def test_text_room_cannot_make_a_long_text_overrun_its_buffer() -> None:
    # text_room once sized the buffer the library wrote a text into.
    r = run(
        """
import ctypes, warnings, tessokit
L = tessokit._lib.lib
for set_description in (lambda h, t: L.TessoV2SetDESCtag(h, t), lambda h, t: L.TessoV4SetDESCtag(h, 0x656E, 0x5553, t)):
    h = ctypes.c_int32(0)
    assert L.TessoCreate(ctypes.byref(h)) == 0 and set_description(h.value, b"D" * 100_000) == 0
    with warnings.catch_warnings(record=True) as w:
        warnings.simplefilter("always")
        q = tessokit.Profile(h.value, text_room=8)
    print(q.tag_type("desc"), len(q.description), [x.category.__name__ for x in w])
"""
    )
    assert r.returncode == 0, r.stderr[-2000:]
    assert r.stdout.splitlines() == ["desc 100000 ['DeprecationWarning']", "mluc 100000 ['DeprecationWarning']"]


def test_handles_outside_32_bits_are_refused() -> None:
    # ctypes would cut 2**32 + h to h: another object's profile.
    with tessokit.Profile.create() as a:
        for bad in (2**32 + a.handle, a.handle - 2**32, 2**31, -(2**31) - 1, True, 1.5, "1"):
            with pytest.raises(tessokit.BadValueError) as e:
                tessokit.Profile(bad)  # type: ignore[arg-type]
            assert e.value.function == "Profile"
        gc.collect()
        assert is_open(a.handle)


def test_one_profile_object_per_handle() -> None:
    h = ctypes.c_int32(0)
    assert _lib.lib.TessoCreate(ctypes.byref(h)) == 0
    first = tessokit.Profile(h.value)
    with tessokit.Profile.create() as other:
        for taken in (h.value, other.handle):
            with pytest.raises(tessokit.BadValueError) as e:
                tessokit.Profile(taken)
            assert "already owned" in str(e.value)
        gc.collect()
        assert is_open(h.value) and is_open(other.handle)
    first.close()
    assert not is_open(h.value)
    with pytest.raises(tessokit.NoProfileError):
        tessokit.Profile(h.value)


def test_a_handle_issued_again_after_all_close_belongs_to_the_new_profile() -> None:
    r = run(
        """
import tessokit
old = tessokit.Profile.create()
tessokit._lib.lib.TessoAllClose()
new = tessokit.Profile.create()
assert new.handle == 1 and old.closed
old.close()
del old
print(new.version)
"""
    )
    assert r.returncode == 0, r.stderr[-2000:]
    assert r.stdout == "4.0\n"
