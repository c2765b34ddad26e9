"""The package from several threads at once.

THREADS: the library's registry of open profiles is process-wide and, in
this version of the library, unguarded (tessokit.h: one thread at a time),
so the package serialises its calls with one lock (_lib.SERIALIZE_CALLS).
These tests pass with that lock today. Once the library locks each profile
itself, _lib.SERIALIZE_CALLS becomes False and the same tests then run the
library's own locking from eight threads."""

from __future__ import annotations

import json
import threading

import pytest

import tessokit
from conftest import EXAMPLE

THREADS = 8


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


@pytest.mark.threads
def test_distinct_profiles_on_many_threads() -> None:
    with open(EXAMPLE) as f:
        doc = json.load(f)
    with tessokit.create_display_profile(doc) as p:
        image = p.to_bytes()

    def work(n: int) -> None:
        for i in range(200):
            with tessokit.Profile.from_bytes(image) as p:
                text = f"thread {n} pass {i}"
                p.description = text
                assert p.description == text
                assert len(p.tags) == 12
                q = tessokit.Profile.from_bytes(p.to_bytes())
                assert q.description == text
                del q  # collected on this thread, while the others call

    assert run_all(work) == []


@pytest.mark.threads
def test_one_profile_read_from_many_threads() -> None:
    with tessokit.Profile.open("/usr/share/color/icc/sRGB.icc") as shared:
        expected = (shared.tags, shared.description, shared.to_bytes())

        def work(n: int) -> None:
            for _ in range(200):
                assert (shared.tags, shared.description, shared.to_bytes()) == expected

        assert run_all(work) == []
