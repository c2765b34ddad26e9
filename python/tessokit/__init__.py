"""TessoKit for Python: ICC display profiles through libtessokit.so.1.

The package calls the library's C interface through ctypes. The library is
found by its SONAME (after ``cmake --install``, or with LD_LIBRARY_PATH), or
at the path in the environment variable TESSOKIT_LIBRARY.
"""

from __future__ import annotations

from . import _errors
from ._errors import (
    BadValueError,
    BufferTooSmallError,
    FileError,
    IndexOutOfRangeError,
    LibraryNotFoundError,
    MeasurementError,
    NoProfileError,
    NoTagError,
    OperationFailedError,
    TagTypeError,
    TessoError,
)
from ._lib import lib as _library
from ._profile import Profile, Summary, SummaryTag, Tag, Vcgt, sig_to_str, str_to_sig, summary

__version__ = "1.3.0"


def library_version() -> tuple[int, int, int, int]:
    """The loaded library's version, one number per byte (1, 3, 0, 1)."""
    v = int(_library.TessoLibVersion())
    return (v >> 24 & 0xFF, v >> 16 & 0xFF, v >> 8 & 0xFF, v & 0xFF)


TYPE_CHECKING = False
if TYPE_CHECKING:
    from typing import Any, Mapping

    from ._profile import PathLike
    from ._profiling import (
        Calibration,
        FitReport,
        Patch,
        Readings,
        Stats,
        VerifiedPatch,
        Verification,
        fit_display_profile,
        fit_display_profile_with_report,
    )

# Readings, calibrations, the fit and verification (tessokit._profiling),
# imported on first use: most scripts only read profiles.
_PROFILING = (
    "Readings",
    "Patch",
    "Calibration",
    "Verification",
    "VerifiedPatch",
    "Stats",
    "FitReport",
    "fit_display_profile",
    "fit_display_profile_with_report",
)


def __getattr__(name: str) -> Any:
    if name in _PROFILING:
        from . import _profiling

        value = getattr(_profiling, name)
        globals()[name] = value
        return value
    raise AttributeError(f"module 'tessokit' has no attribute {name!r}")


def create_display_profile(
    measurements: Mapping[str, Any] | str | bytes,
    icc_version: float = 4.2,
    description: str | None = None,
    copyright: str | None = None,
    *,
    black_in_primaries: bool = False,
    black_in_curves: bool = False,
    calibration: Any = None,
    no_calibration: bool = False,
) -> Profile:
    """A display profile from a measurement document (a mapping or its JSON
    text), made and checked by the library; see
    ``tessokit._display.create_display_profile`` (imported on first use)."""
    from ._display import create_display_profile as _create

    return _create(
        measurements,
        icc_version,
        description,
        copyright,
        black_in_primaries=black_in_primaries,
        black_in_curves=black_in_curves,
        calibration=calibration,
        no_calibration=no_calibration,
    )


def load_measurements(text: str | bytes) -> Any:
    """A measurement document from JSON text, checked whole by the library
    as ``tessokit create`` has a file checked: a member given twice in one
    object, nesting deeper than 64 levels, NaN, Infinity and any value the
    library refuses raise :class:`MeasurementError` naming the place. Pass
    the result to :func:`create_display_profile`."""
    from ._measurements import load

    return load(text)


def show(path: PathLike, curves: bool = False) -> dict[str, Any]:
    """The object ``tessokit show --json`` prints for a profile file ("-":
    standard input); ``"opened": False`` marks a profile the library cannot
    open whole. With curves, as ``--json --curves``: the 'vcgt' values
    too; "gamut" holds the library's gamut figures (TessoGetGamut). A file
    the tool cannot show raises :class:`OperationFailedError` with the
    tool's message (a :class:`FileError`, also an ``OSError``, when the
    system refused the file: ``FileNotFoundError`` for a missing one); it
    raises nothing else."""
    from ._show import show as _show

    return _show(path, curves)


__all__ = [
    "Profile",
    "Tag",
    "Summary",
    "SummaryTag",
    "Vcgt",
    "summary",
    "create_display_profile",
    "fit_display_profile",
    "fit_display_profile_with_report",
    "FitReport",
    "Readings",
    "Patch",
    "Calibration",
    "Verification",
    "VerifiedPatch",
    "Stats",
    "load_measurements",
    "show",
    "library_version",
    "sig_to_str",
    "str_to_sig",
]
__all__ += _errors.__all__
