#!/usr/bin/python3
"""The Python package's costs against C (not a test: it prints figures).

  bench/python_bench.py [BUILD_DIR]     (default: build)

1. Import cost: `import tessokit` in a fresh interpreter, median of 25 runs.
2. Open and read every tag: for a few corpus profiles, one pass is the
   profile's bytes opened (TessoCreateWithBytes), every tag table entry read
   (TessoGetTagInfo), the description and the copyright read, and the
   profile closed. C does it through the exports directly
   (python/tests/c_helper.c, built here against the same library); Python
   through Profile.from_bytes, .tags, .description, .copyright and close().
   The interpreter's share is the number of export calls of a pass times
   the cost of one call through the package (a header getter: the lock, the
   ctypes call, the result check) less the same call from C; the figure to
   hold is (Python - interpreter share) / C <= 2.
3. The fit of a 1,000-patch chart (ArgyllCMS targen -f 1000, fakeread off
   DisplayP3.icm): `tessokit create CHART.ti3 -o OUT.icc` (the C tool, a
   process each run) against the same through Python, in a process each
   run (`python -m tessokit create`) and in one (Readings.from_file,
   fit_display_profile, to_bytes); best of 5 runs each.
"""

from __future__ import annotations

import os
import pathlib
import shutil
import statistics
import subprocess
import sys
import tempfile
import time

ROOT = pathlib.Path(__file__).resolve().parents[1]
BUILD = pathlib.Path(sys.argv[1] if len(sys.argv) > 1 else ROOT / "build").resolve()
LIBRARY = BUILD / "libtessokit.so.1"
os.environ["TESSOKIT_LIBRARY"] = str(LIBRARY)
sys.path.insert(0, str(ROOT / "python"))

PROFILES = [
    "/usr/share/color/icc/sRGB.icc",
    "/usr/share/color/icc/colord/Bluish.icc",
    "/usr/share/color/argyll/ref/DisplayP3.icm",
    "/usr/share/color/icc/ghostscript/default_cmyk.icc",
]


def import_cost(runs: int = 25) -> float:
    code = "import time; t = time.perf_counter(); import tessokit; print(time.perf_counter() - t)"
    env = dict(os.environ, PYTHONPATH=str(ROOT / "python"))
    subprocess.run([sys.executable, "-c", code], env=env, check=True, capture_output=True)  # bytecode cached
    times = [
        float(subprocess.run([sys.executable, "-c", code], env=env, check=True, capture_output=True, text=True).stdout)
        for _ in range(runs)
    ]
    return statistics.median(times)


def build_helper(folder: pathlib.Path) -> pathlib.Path:
    cc = shutil.which("cc") or shutil.which("gcc") or shutil.which("clang")
    if cc is None:
        sys.exit("no C compiler")
    out = folder / "c_helper"
    subprocess.run(
        [cc, "-std=c99", "-O2", "-I", str(ROOT / "include"), str(ROOT / "python/tests/c_helper.c"), "-o", str(out),
         str(LIBRARY), f"-Wl,-rpath,{LIBRARY.parent}"],
        check=True,
    )
    return out


def c_pass(helper: pathlib.Path, path: str, passes: int) -> float:
    runs = [float(subprocess.run([str(helper), "bench", path, str(passes)], check=True, capture_output=True,
                                 text=True).stdout.split()[0]) for _ in range(5)]
    return min(runs)


def python_pass(data: bytes, passes: int) -> float:
    import tessokit

    best = float("inf")
    for _ in range(5):
        start = time.perf_counter()
        for _ in range(passes):
            p = tessokit.Profile.from_bytes(data)
            p.tags
            try:
                p.description
            except tessokit.NoTagError:
                pass
            try:
                p.copyright
            except tessokit.NoTagError:
                pass
            p.close()
        best = min(best, (time.perf_counter() - start) / passes)
    return best


def call_cost(tessokit, passes: int = 200000) -> float:  # type: ignore[no-untyped-def]
    """One export call through the package, in seconds."""
    with tessokit.Profile.create() as p:
        start = time.perf_counter()
        for _ in range(passes):
            p.rendering_intent
        return (time.perf_counter() - start) / passes


def calls_per_pass(tessokit, data: bytes) -> int:  # type: ignore[no-untyped-def]
    """Export calls of one Python pass: open, the count, one per tag entry,
    for each text its type and its read, close."""
    with tessokit.Profile.from_bytes(data) as p:
        n = 3 + len(p.tags)
        for sig in ("desc", "cprt"):
            n += 2 if sig in p else 1
    return n


FIT_DISPLAY = "/usr/share/color/argyll/ref/DisplayP3.icm"


def best_of(runs: int, work) -> float:  # type: ignore[no-untyped-def]
    times = []
    for _ in range(runs):
        start = time.perf_counter()
        work()
        times.append(time.perf_counter() - start)
    return min(times)


def fit_case(tessokit, folder: pathlib.Path) -> None:  # type: ignore[no-untyped-def]
    """The 1,000-patch fit through the C tool and through Python."""
    tool = BUILD / "tools" / "tessokit" / "tessokit"
    if not (shutil.which("targen") and shutil.which("fakeread") and os.path.exists(FIT_DISPLAY) and tool.exists()):
        print("\n1,000-patch fit: skipped (needs ArgyllCMS targen, fakeread, DisplayP3.icm and the tool)")
        return
    subprocess.run(["targen", "-d3", "-f", "1000", "fit"], cwd=folder, check=True, capture_output=True)
    subprocess.run(["fakeread", FIT_DISPLAY, "fit"], cwd=folder, check=True, capture_output=True)
    chart = folder / "fit.ti3"
    env = dict(os.environ, PYTHONPATH=str(ROOT / "python"))

    def c_tool() -> None:
        subprocess.run([str(tool), "create", str(chart), "-o", str(folder / "c.icc")], check=True, capture_output=True)

    def py_process() -> None:
        subprocess.run([sys.executable, "-m", "tessokit", "create", str(chart), "-o", str(folder / "py.icc")],
                       check=True, capture_output=True, env=env)

    def py_in_process() -> None:
        with tessokit.Readings.from_file(chart) as r, tessokit.fit_display_profile(r) as p:
            p.to_bytes()

    try:
        py_in_process()
    except tessokit.TessoError as e:
        print(f"\n1,000-patch fit: the library refused it ({e})")
        return
    c = best_of(5, c_tool)
    pp = best_of(5, py_process)
    pi = best_of(5, py_in_process)
    print("\n1,000-patch fit (best of 5)")
    print(f"  tessokit create (C tool, a process)        {c * 1e3:8.1f} ms")
    print(f"  python -m tessokit create (a process)      {pp * 1e3:8.1f} ms  ({pp / c:.2f} x C)")
    print(f"  Readings.from_file + fit (in one process)  {pi * 1e3:8.1f} ms  ({pi / c:.2f} x C)")


def main() -> None:
    if not LIBRARY.exists():
        sys.exit(f"no {LIBRARY}: build first (cmake --build {BUILD})")
    print(f"library: {LIBRARY}\npython:  {sys.executable} {sys.version.split()[0]}\n")
    print(f"import tessokit: {import_cost() * 1e3:.1f} ms (median of 25 fresh interpreters)\n")
    import tessokit

    per_call = min(call_cost(tessokit) for _ in range(3))
    with tempfile.TemporaryDirectory() as tmp:
        folder = pathlib.Path(tmp)
        helper = build_helper(folder)
        empty_path = folder / "empty.icc"
        with tessokit.Profile.create() as empty:
            empty.save(empty_path)
        print("open + every tag entry + description + copyright + close, per pass")
        print(f"{'profile':44} {'bytes':>7} {'tags':>4} {'calls':>5} {'C us':>7} {'Py us':>7} {'Py/C':>5} {'(Py-share)/C':>12}")
        rows = [(str(empty_path.name), empty_path)] + [(p, pathlib.Path(p)) for p in PROFILES if os.path.exists(p)]
        for name, path in rows:
            data = path.read_bytes()
            with tessokit.Profile.from_bytes(data) as p:
                tags = len(p.tags)
            calls = calls_per_pass(tessokit, data)
            passes = max(200, min(20000, 20_000_000 // max(len(data), 1)))
            c = c_pass(helper, str(path), passes)
            py = python_pass(data, passes)
            share = calls * per_call
            print(f"{name:44} {len(data):7} {tags:4} {calls:5} {c * 1e6:7.2f} {py * 1e6:7.2f} {py / c:5.2f} {(py - share) / c:12.2f}")
        print(f"\none export call through the package: {per_call * 1e6:.2f} us")
        fit_case(tessokit, folder)


if __name__ == "__main__":
    main()
