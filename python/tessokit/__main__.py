"""python -m tessokit show PROFILE.icc: what `tessokit show --json` prints."""

from __future__ import annotations

import argparse
import json
import sys

from ._errors import TessoError
from ._show import not_whole, show


def _line(message: str) -> str:
    """One line, whatever a file's name holds."""
    return "".join("?" if ord(c) < 0x20 or c == "\x7f" else c for c in message)


def main(argv: list[str] | None = None) -> int:
    parser = argparse.ArgumentParser(prog="python -m tessokit", description="TessoKit from Python.")
    commands = parser.add_subparsers(dest="command", required=True)
    p = commands.add_parser("show", help="what a profile holds, as one JSON object (as tessokit show --json)")
    p.add_argument("profile", help='an ICC profile file; "-" reads standard input')
    p.add_argument("--json", action="store_true", help="accepted for the tool's sake; the output is always JSON")
    p.add_argument("--curves", action="store_true", help="the values of the 'vcgt' curves too")
    args = parser.parse_args(argv)
    try:
        info = show(args.profile, args.curves)
    except TessoError as e:  # the tool's message, after the package's "show: "
        print(f"tessokit: {_line(str(e).removeprefix(f'{e.function}: '))}", file=sys.stderr)
        return 1
    sys.stdout.write(json.dumps(info, indent=2, ensure_ascii=False) + "\n")
    sys.stdout.flush()
    # What the summary could read is shown; a profile the library cannot
    # read whole is still a failure.
    failure = not_whole(info)
    if failure is not None:
        print(f"tessokit: {_line(failure)}", file=sys.stderr)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
