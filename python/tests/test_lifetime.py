"""Handles are closed: by `with`, by close(), and when a profile is collected."""

from __future__ import annotations

import ctypes
import gc
import json

import pytest

import tessokit
from tessokit import _lib
from conftest import EXAMPLE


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


def test_a_failed_display_profile_leaves_no_handle(monkeypatch: pytest.MonkeyPatch) -> None:
    with open(EXAMPLE) as f:
        doc = json.load(f)
    # 1024-entry tables go step by step; a step the library refuses must
    # close the half-built profile.
    doc["trc"] = {ch: {"table": [i / 1023 for i in range(1024)]} for ch in ("red", "green", "blue")}
    monkeypatch.setattr(_lib, "TessoExtSetDisplayData10bit", lambda *args: 5)
    before = tessokit.Profile.create()
    with pytest.raises(tessokit.BadValueError) as e:
        tessokit.create_display_profile(doc)
    assert e.value.function == "TessoExtSetDisplayData10bit"
    after = tessokit.Profile.create()
    assert after.handle == before.handle + 2
    assert not is_open(before.handle + 1)
