"""The package from several threads at once.

The library guards its registry and each profile itself (tessokit.h,
"Threads"), so the package puts no process-wide lock around its calls
(_lib.SERIALIZE_CALLS is False): calls on different profiles run in the
library at once (ctypes lets go of the interpreter lock for each call), and
calls on one profile take the library's lock of that profile. A Profile
still keeps its own sequences of calls together; the tests that share one
profile call the library on its handle directly as well, so that the
library's own lock, not the Profile's, keeps them apart."""

from __future__ import annotations

import ctypes
import json
import threading
from ctypes import byref, c_uint32

import pytest

import tessokit
from conftest import EXAMPLE
from tessokit import _lib

THREADS = 8
_L = _lib.lib


def run_all(work, count: int = THREADS) -> list[BaseException]:  # type: ignore[no-untyped-def]
    errors: list[BaseException] = []
    start = threading.Barrier(count)

    def body(n: int) -> None:
        try:
            start.wait()
            work(n)
        except BaseException as e:  # reported by the test
            errors.append(e)

    threads = [threading.Thread(target=body, args=(n,)) for n in range(count)]
    for t in threads:
        t.start()
    for t in threads:
        t.join()
    return errors


def example_image() -> bytes:
    with open(EXAMPLE) as f:
        doc = json.load(f)
    with tessokit.create_display_profile(doc) as p:
        return p.to_bytes()


def test_no_process_wide_lock() -> None:
    # What the other tests rely on: nothing in the package takes turns for
    # the library.
    assert _lib.SERIALIZE_CALLS is False
    assert type(_lib.lock).__name__ == "_NoLock"
    with tessokit.Profile.create() as a, tessokit.Profile.create() as b:
        assert a._lock is not b._lock


@pytest.mark.threads
def test_distinct_profiles_on_many_threads() -> None:
    image = example_image()

    def work(n: int) -> None:
        for i in range(200):
            with tessokit.Profile.from_bytes(image) as p:
                text = f"thread {n} pass {i}"
                p.description = text
                assert p.description == text
                curve = [(k / 15) ** (0.5 + n / 8) for k in range(16)]
                p.set_vcgt(curve, curve, curve)
                assert len(p.tags) == 12
                q = tessokit.Profile.from_bytes(p.to_bytes())
                assert q.description == text
                assert q.vcgt.curves == tuple([round(v * 65535) / 65535 for v in curve] for _ in range(3))
                del q  # collected on this thread, while the others call

    assert run_all(work) == []


@pytest.mark.threads
def test_one_profile_read_from_many_threads() -> None:
    with tessokit.Profile.open("/usr/share/color/icc/sRGB.icc") as shared:
        shared.set_vcgt(*([(k / 99) ** g for k in range(100)] for g in (0.9, 1.0, 1.1)))
        shared.to_bytes()  # the new tag's offset and size from here on
        expected = (shared.tags, shared.description, shared.to_bytes(), shared.vcgt)
        h = shared.handle
        size = len(expected[2])

        def work(n: int) -> None:
            buf = ctypes.create_string_buffer(size)
            count = c_uint32(0)
            for i in range(300):
                if n % 2:  # through the Profile
                    assert (shared.tags, shared.description, shared.to_bytes(), shared.vcgt) == expected
                else:  # on the handle, under the library's lock alone
                    assert _L.TessoGetBytes(h, buf, size) == 0 and buf.raw == expected[2]
                    assert _L.TessoGetNumTag(h, byref(count)) == 0 and count.value == len(expected[0])
                    e, values = tessokit._profile.vcgt_channel(h, i % 3, expected[3].entries)
                    assert e == 0 and expected[3].curves is not None and values == expected[3].curves[i % 3]

        assert run_all(work) == []


@pytest.mark.threads
def test_close_races_calls_on_the_same_handle() -> None:
    # A close waits for a call in progress; each call either finishes with
    # the profile's answer or finds no profile (2), never anything else.
    image = example_image()
    for _ in range(20):
        p = tessokit.Profile.from_bytes(image)
        h = p.handle
        gone = threading.Event()
        answers: list[int] = []

        def work(n: int) -> None:
            count = c_uint32(0)
            buf = ctypes.create_string_buffer(len(image))
            while True:
                closed_before = gone.is_set()
                if n % 2:
                    e = _L.TessoGetNumTag(h, byref(count))
                    assert e in (0, 2) and (e == 2 or count.value == 12)
                else:
                    e = _L.TessoGetBytes(h, buf, len(image))
                    assert e in (0, 2)
                if closed_before:
                    assert e == 2  # once the close returned, the handle is dead
                    answers.append(e)
                    return
                if n == 0 and e == 0:
                    p.close()
                    gone.set()

        assert run_all(work, 4) == []
        assert answers == [2, 2, 2, 2] and p.closed
        size = c_uint32(0)
        assert _L.TessoGetSize(h, byref(size)) == 2
