"""python -m tessokit: the tool's show, create, verify and calibration
subcommands, with its options, output and exit codes (0 success, 1 bad
input or a failed operation, 2 usage), through the package."""

from __future__ import annotations

import argparse
import json
import os
import stat
import sys

TYPE_CHECKING = False
if TYPE_CHECKING:
    from typing import Any, NoReturn

from ._errors import TessoError
from ._show import input_name, not_whole, show

_USAGE = 2
_MAX_INPUT = 16 << 20


def _line(message: str) -> str:
    """One line, whatever a file's name holds."""
    return "".join("?" if ord(c) < 0x20 or c == "\x7f" else c for c in message)


def _fail(message: str, code: int = 1) -> int:
    print(f"tessokit: {_line(message)}", file=sys.stderr)
    return code


def _reason(e: OSError) -> str:
    s = os.strerror(e.errno) if e.errno else str(e)
    return s[0].lower() + s[1:] if s[:1].isupper() and not s[1:2].isupper() else s


class _Refused(Exception):
    """An input or output the command cannot use: the message to print."""


def _message(e: TessoError) -> str:
    """The library's (or the package's) text, without the function's name."""
    return str(e).removeprefix(f"{e.function}: ")


def _read(path: str, limit: int = _MAX_INPUT) -> bytes:
    """A whole input ("-": standard input), at most limit bytes."""
    name = input_name(path)
    try:
        if path == "-":
            data = sys.stdin.buffer.read(limit + 1)
        else:
            if os.path.isdir(path):
                raise _Refused(f"{name}: is a folder, not a file")
            with open(path, "rb") as f:
                data = f.read(limit + 1)
    except OSError as e:
        raise _Refused(f"{name}: cannot open the file: {_reason(e)}") from None
    if len(data) > limit:
        raise _Refused(f"{name}: larger than the {limit >> 20} MiB an input may hold")
    return data


def _quiet_output(path: str) -> bool:
    """Standard output, a pipe or a device: the bytes only, no report."""
    if path == "-":
        return True
    try:
        st = os.stat(path)
    except OSError:
        return False
    return not stat.S_ISREG(st.st_mode)


def _stat(path: str, stream: int) -> os.stat_result | None:
    try:
        return os.fstat(stream) if path == "-" else os.stat(path)
    except OSError:
        return None


def _check_output(output: str, inputs: list[tuple[str | None, str]]) -> None:
    """Refuses an output that is one of the inputs (a regular file)."""
    out = _stat(output, 1)
    if out is None or not stat.S_ISREG(out.st_mode):
        return
    for path, what in inputs:
        st = None if path is None else _stat(path, 0)
        if st is not None and (st.st_dev, st.st_ino) == (out.st_dev, out.st_ino):
            name = "(standard output)" if output == "-" else output
            raise _Refused(f"{name}: is the {what} itself; give another output")


def _warn(name: str) -> None:
    from ._profiling import last_warnings

    for w in last_warnings():
        _fail(f"{name}: warning: {w}")


def _write_output(output: str, data: bytes) -> None:
    if output == "-":
        sys.stdout.flush()
        sys.stdout.buffer.write(data)
        sys.stdout.buffer.flush()
        return
    from ._profiling import write_file

    try:
        write_file(output, data)
    except TessoError as e:
        raise _Refused(_message(e)) from None


# ---- The subcommands ----


def _show(args: Any) -> int:
    try:
        info = show(args.profile, args.curves)
    except TessoError as e:  # the tool's message, after the package's "show: "
        return _fail(_message(e))
    sys.stdout.write(json.dumps(info, indent=2, ensure_ascii=False) + "\n")
    sys.stdout.flush()
    # What the summary could read is shown; a profile the library cannot
    # read whole is still a failure.
    failure = not_whole(info)
    return _fail(failure) if failure is not None else 0


def _grid(text: str) -> int:
    """--grid's value: 5 ... 33 grid points, as the tool takes it."""
    import argparse

    try:
        n = int(text)
    except ValueError:
        raise argparse.ArgumentTypeError(f"{text!r} is not a whole number") from None
    if not 5 <= n <= 33:
        raise argparse.ArgumentTypeError(f"value {n} not in range 5 to 33")
    return n


def _fit_json(report: Any) -> dict[str, Any]:
    """The fit's report as the tool's `create --json` prints it."""
    return {
        "displayModel": report.display_model,
        "gridPoints": report.grid_points,
        "patches": report.patches,
        "matrixMeanDeltaE2000": report.matrix_mean,
        "lutMeanDeltaE2000": report.lut_mean,
        "heldOutMatrixDeltaE2000": report.held_out_matrix,
        "heldOutLutDeltaE2000": report.held_out_lut,
        "noiseDeltaE2000": report.noise,
        "reason": report.reason,
    }


def _create(args: Any) -> int:
    from ._profiling import (
        PROFILE_BLACK_IN_CURVES,
        PROFILE_BLACK_IN_PRIMARIES,
        PROFILE_NO_CALIBRATION,
        Calibration,
        Readings,
        create_from_document,
        fit_display_profile_with_report,
        is_cgats_text,
    )

    version = float(args.icc_version)
    if version == 2.2 and not (args.description.isascii() and (args.copyright or "").isascii()):
        return _fail("with --icc-version 2.2, --description and --copyright take ASCII text only", _USAGE)
    if args.input == "-" and args.calibration == "-":
        return _fail(
            "standard input is read once: give - for the measurement file or for the calibration file, not both", _USAGE
        )
    if args.json and args.output == "-":
        return _fail("--json prints what was made on standard output: write the profile to a file", _USAGE)
    name = input_name(args.input)
    _check_output(args.output, [(args.input, "measurement file"), (args.calibration, "calibration file")])
    report = None
    text = _read(args.input)
    calibration = None
    if args.calibration is not None:
        cal_text = _read(args.calibration)
        try:
            calibration = Calibration.from_text(cal_text)
        except TessoError as e:
            return _fail(f"{input_name(args.calibration)}: {_message(e)}")
    try:
        if not is_cgats_text(text, args.input):
            for given, option in ((args.table_size, "--table-size"), (args.model, "--model"), (args.grid, "--grid")):
                if given is not None:
                    return _fail(f"{name}: {option} is for a .ti3 file; a JSON file describes its display model", _USAGE)
            flags = (
                (PROFILE_BLACK_IN_PRIMARIES if args.black_in_primaries else 0)
                | (PROFILE_BLACK_IN_CURVES if args.black_in_curves else 0)
                | (PROFILE_NO_CALIBRATION if args.no_calibration else 0)
            )
            profile = create_from_document(text, version, args.description, args.copyright, flags, calibration)
            _warn(name)
        else:
            readings = Readings.from_text(text)
            _warn(name)
            with readings:
                profile, report = fit_display_profile_with_report(
                    readings,
                    version,
                    args.description,
                    args.copyright,
                    table_size=args.table_size or 256,
                    black=True if args.black_in_curves is None else args.black_in_curves,
                    calibration=calibration,
                    no_calibration=args.no_calibration,
                    display_model=args.model,
                    grid_points=args.grid or 0,
                )
            _warn(name)
    except TessoError as e:
        return _fail(f"{name}: {_message(e)}")
    finally:
        if calibration is not None:
            calibration.close()
    with profile:
        quiet = _quiet_output(args.output)
        try:
            if args.output == "-":
                _write_output("-", profile.to_bytes())
            else:
                profile.save(args.output)
        except TessoError:
            return _fail(f"{args.output}: cannot write the profile")
        if not quiet:
            size = len(profile.to_bytes())
            if args.json:
                import json

                out = {
                    "output": args.output,
                    "iccVersion": round(profile.version, 1),
                    "bytes": size,
                    "fit": None if report is None else _fit_json(report),
                }
                print(json.dumps(out, indent=2, ensure_ascii=False))
                return 0
            if report is not None and args.model is not None:
                print(f"Display model: {report.reason}")
            print(f"Wrote {args.output} (ICC version {profile.version:.1f}, {size} bytes)")
    return 0


def _open_profile(path: str, library_reason: bool) -> Any:
    """The profile of a file ("-": standard input); refused with the
    library's reason, or as the tool's older commands say it."""
    from ._profile import Profile

    name = input_name(path)
    data = _read(path, 0xFFFFFFFF if path != "-" else _MAX_INPUT)
    try:
        return Profile.from_bytes(data)
    except TessoError as e:
        reason = _message(e) if library_reason else "not an ICC profile (or a damaged one)"
        raise _Refused(f"{name}: {reason}") from None


def _verify(args: Any) -> int:
    from ._profiling import Readings, profile_model

    if args.chart == "-" and args.profile == "-":
        return _fail("standard input is read once: give - for the chart or for the profile, not both", _USAGE)
    chart, profile_name = input_name(args.chart), input_name(args.profile)
    text = _read(args.chart)
    try:
        readings = Readings.from_text(text)
    except TessoError as e:
        _warn(chart)
        return _fail(f"{chart}: {_message(e)}")
    _warn(chart)
    with readings, _open_profile(args.profile, True) as profile:
        try:
            v = profile.verify(readings, args.method)
        except TessoError as e:
            return _fail(f"{profile_name}: {_message(e)}")
        model, table = profile_model(profile)
    worst = v.worst(10)
    place = "line" if v.from_cgats else "index"
    intent = f"{v.method} colorimetric"
    if args.json:

        def patch(p: Any) -> dict[str, Any]:
            return {
                place: p.place,
                "rgb": [c * 100.0 for c in p.rgb],
                "measuredLab": list(p.measured_lab),
                "profileLab": list(p.predicted_lab),
                "deltaE2000": p.delta_e2000,
                "deltaE76": p.delta_e76,
            }

        out: dict[str, Any] = {
            "chart": chart,
            "profile": profile_name,
            "patches": len(v),
            "method": v.method,
            "intent": intent,
            "model": model,
            "table": table,
            "deltaE2000": v.delta_e2000._asdict(),
            "deltaE76": v.delta_e76._asdict(),
            "worst": [patch(p) for p in worst],
            "allPatches": [patch(p) for p in v.patches],  # "patches" is their count
        }
        print(json.dumps(out, indent=2, ensure_ascii=False))
        return 0
    a, b = v.delta_e2000, v.delta_e76
    lines = [
        f"Chart    {chart} ({len(v)} patches)",
        f"Profile  {profile_name} ({intent}, device to PCS{f' through its {table} table' if table else ''})",
        "",
        "           mean   median      p95      max",
        f"dE2000  {a.mean:7.3f}  {a.median:7.3f}  {a.p95:7.3f}  {a.max:7.3f}",
        f"dE76    {b.mean:7.3f}  {b.median:7.3f}  {b.p95:7.3f}  {b.max:7.3f}",
        "",
        "Worst patches",
        f"  {place:<10} {'RGB':<24} {'measured Lab':<26} {'profile Lab':<26} {'dE2000':>7} {'dE76':>7}",
    ]
    for p in worst:
        dev = "%.2f %.2f %.2f" % tuple(c * 100.0 for c in p.rgb)
        m = "%.2f %.2f %.2f" % p.measured_lab
        q = "%.2f %.2f %.2f" % p.predicted_lab
        lines.append(f"  {p.place:<10} {dev:<24} {m:<26} {q:<26} {p.delta_e2000:7.3f} {p.delta_e76:7.3f}")
    print("\n".join(lines))
    return 0


def _calibration(args: Any) -> int:
    from ._profiling import Calibration

    name = input_name(args.profile)
    _check_output(args.output, [(args.profile, "profile")])
    with _open_profile(args.profile, False) as profile:
        try:
            cal = Calibration.from_profile(profile)
        except TessoError as e:
            return _fail(f"{name}: {_message(e)}")
    with cal:
        try:
            text = cal._text()
            entries = cal.entries
        except TessoError as e:
            return _fail(f"{name}: {_message(e)}")
        quiet = _quiet_output(args.output)
        _write_output(args.output, text)
    if not quiet:
        print(f"Wrote {args.output} ({entries} entries per channel)")
    return 0


# ---- Arguments ----


class _Parser(argparse.ArgumentParser):
    """Usage errors as the tool reports them: a message and exit code 2."""

    def error(self, message: str) -> NoReturn:
        self.print_usage(sys.stderr)
        _fail(message)
        raise SystemExit(_USAGE)


def _output(value: str) -> str:
    if not value:
        raise argparse.ArgumentTypeError("an empty path names no file")
    return value


def _parser() -> argparse.ArgumentParser:
    parser = _Parser(
        prog="python -m tessokit",
        description="Makes and inspects ICC display profiles.",
        epilog="Exit codes: 0 success, 1 bad input or a failed operation, 2 usage.",
    )
    commands = parser.add_subparsers(dest="command", required=True, parser_class=_Parser)

    p = commands.add_parser("show", help="what a profile holds, as one JSON object (as tessokit show --json)")
    p.add_argument("profile", help='the ICC profile to show ("-" for standard input)')
    p.add_argument("--json", action="store_true", help="accepted for the tool's sake; the output is always JSON")
    p.add_argument("--curves", action="store_true", help="the values of the 'vcgt' curves too (the output is JSON)")

    c = commands.add_parser("create", help="makes a display profile from a measurement file")
    c.add_argument("input", metavar="MEASUREMENTS", help="JSON, or a CGATS .ti3 as ArgyllCMS's dispread writes (- for standard input)")
    c.add_argument("-o", "--output", required=True, type=_output, help="the profile to write (replaced; - for standard output)")
    c.add_argument("--icc-version", choices=("2.2", "4.2"), default="4.2", help="ICC version of the profile")
    c.add_argument("--description", default="Display", help="the profile description ('desc')")
    c.add_argument("--copyright", default=None, help="the copyright text ('cprt'); default: the library's")
    for name, text in (
        ("black-in-primaries", "take the light the other channels emit at zero drive out of each primary (JSON)"),
        ("black-in-curves", "lift the tone curves so that zero drive gives the measured black (default: off for JSON, on for a .ti3)"),
    ):
        dest = name.replace("-", "_")
        c.add_argument(f"--{name}", dest=dest, action="append_const", const=True, help=text)
        c.add_argument(f"--no-{name}", dest=dest, action="append_const", const=False, help=f"the opposite of --{name}")
    c.add_argument("--table-size", type=int, choices=(256, 1024), default=None, help="entries of each tone curve made from a .ti3 (default 256)")
    cal = c.add_mutually_exclusive_group()
    cal.add_argument("--calibration", default=None, help="take the 'vcgt' from this ArgyllCMS .cal file")
    cal.add_argument("--no-calibration", action="store_true", help="write a linear 'vcgt'")
    c.add_argument("--model", choices=("matrix", "lut", "auto"), default=None,
                   help="the display model fitted to a .ti3: matrix, lut or auto (default: matrix)")
    c.add_argument("--grid", type=_grid, default=None, help="grid points per axis of a LUT profile's tables (5 to 33)")
    c.add_argument("--json", action="store_true", help="print what was made (the display model and its figures) as JSON")

    v = commands.add_parser("verify", help="how well a profile predicts a chart's measurements")
    v.add_argument("chart", metavar="CHART", help="a CGATS .ti3, or a JSON patch list (- for standard input)")
    v.add_argument("profile", metavar="PROFILE", help="the ICC profile to check (- for standard input)")
    v.add_argument("--json", action="store_true", help="print JSON instead of text")
    v.add_argument("--method", choices=("relative", "absolute"), default="relative",
                   help="relative colorimetric (the readings' own white, adapted to D50) or absolute (as ArgyllCMS profcheck)")

    k = commands.add_parser("calibration", help="writes a profile's 'vcgt' as an ArgyllCMS .cal file")
    k.add_argument("profile", metavar="PROFILE", help="the ICC profile (- for standard input)")
    k.add_argument("-o", "--output", required=True, type=_output, help="the .cal file to write (replaced; - for standard output)")
    return parser


def _switch(values: list[bool] | None, name: str) -> bool | None:
    """A switch given as --name and --no-name: None when neither is given."""
    if not values:
        return None
    if len(set(values)) > 1:
        raise _Refused(f"--{name} and --no-{name} say the opposite; give one of them")
    return values[0]


def main(argv: list[str] | None = None) -> int:
    args = _parser().parse_args(argv)
    try:
        if args.command == "show":
            return _show(args)
        if args.command == "create":
            try:
                args.black_in_primaries = _switch(args.black_in_primaries, "black-in-primaries")
                args.black_in_curves = _switch(args.black_in_curves, "black-in-curves")
            except _Refused as e:
                return _fail(str(e), _USAGE)
            return _create(args)
        if args.command == "verify":
            return _verify(args)
        return _calibration(args)
    except _Refused as e:
        return _fail(str(e))


if __name__ == "__main__":
    sys.exit(main())
