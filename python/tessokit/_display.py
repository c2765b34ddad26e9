"""Display profiles from measurements, through the same exports as
`tessokit create`."""

from __future__ import annotations

from ctypes import byref, c_int32
TYPE_CHECKING = False
if TYPE_CHECKING:
    from typing import Any, Mapping, Sequence, Union

    # Calibration curves: the JSON member's form, or (red, green, blue).
    CalibrationCurves = Union[Mapping[str, Sequence[float]], Sequence[Sequence[float]]]

from . import _lib
from ._errors import BadValueError, OperationFailedError, error_for
from ._measurements import calibration as document_calibration
from ._measurements import check_calibration, parse, to_record
from ._profile import Profile, c_text, write_vcgt_table

_L = _lib.lib

_VERSIONS = {2.2: 0x02020000, 4.2: 0x04020000}
_DEFAULT_DESCRIPTION = "Display"


def create_display_profile(
    measurements: Mapping[str, Any],
    icc_version: float = 4.2,
    description: str | None = None,
    copyright: str | None = None,
    *,
    black_in_primaries: bool = False,
    black_in_curves: bool = False,
    calibration: CalibrationCurves | None = None,
    no_calibration: bool = False,
) -> Profile:
    """A display profile from a measurement document, in the JSON form of
    docs/measurements.md (``json.load`` of such a file works as it is).

    The same profile, byte for byte but for the date and the profile ID, as
    ``tessokit create`` makes from the same file with the same options:
    version 4.2 (or 2.2), the description "Display" unless given, the
    library's copyright unless given. ``black_in_primaries`` and
    ``black_in_curves`` are the tool's ``--black-in-primaries`` and
    ``--black-in-curves``. A document the tool refuses raises
    :class:`MeasurementError` with the tool's message.

    The video-card gamma table ('vcgt') holds the document's
    ``calibration`` member; ``calibration`` gives the curves instead (in
    the member's form, or as the three sequences red, green, blue, for
    example ``other_profile.vcgt.curves``), checked by the same rules, as
    the tool's ``--calibration FILE.cal``; ``no_calibration`` writes a
    linear table, as ``--no-calibration``.
    """
    version = _VERSIONS.get(icc_version)
    if version is None:
        raise BadValueError("create_display_profile", f"icc_version {icc_version!r}: expected 2.2 or 4.2")
    desc = c_text(_DEFAULT_DESCRIPTION if description is None else description, "create_display_profile")
    cprt = None if copyright is None else c_text(copyright, "create_display_profile")
    if calibration is not None and no_calibration:
        raise BadValueError("create_display_profile", "calibration and no_calibration exclude each other")
    m = parse(measurements)
    curves_given = None
    if no_calibration:
        pass
    elif calibration is None:
        curves_given = document_calibration(measurements)
    elif isinstance(calibration, (str, bytes)) or hasattr(calibration, "__fspath__"):
        raise BadValueError(
            "create_display_profile",
            "calibration: curves, not a file name (the package reads no .cal file; see Profile.vcgt)",
        )
    elif isinstance(calibration, dict) or hasattr(calibration, "keys"):
        curves_given = check_calibration(dict(calibration))
    else:
        try:
            red, green, blue = calibration
        except (TypeError, ValueError):
            raise BadValueError(
                "create_display_profile", "calibration: expected {red, green, blue} arrays or three sequences"
            ) from None
        curves_given = check_calibration({"red": red, "green": green, "blue": blue})
    primaries = 1 if black_in_primaries else 0
    curves = 1 if black_in_curves else 0

    if m.table_length() != 1024:
        record = to_record(m, wide=False)
        with _lib.lock:
            h = _L.TessoExtCreateDisplayProfile(version, desc, cprt, record, primaries, curves)
        if not h:
            raise OperationFailedError(
                "TessoExtCreateDisplayProfile", "the library could not build the profile from these measurements"
            )
        return _calibrated(Profile._issued(h), curves_given)

    # 1024-entry tables: the steps of the one-call builder with the 10-bit record.
    record = to_record(m, wide=True)
    h = c_int32(0)
    with _lib.lock:
        e = _L.TessoCreate(byref(h))
        if e:
            raise error_for(e, "TessoCreate")
        hv = h.value
        profile = Profile._issued(hv)
        steps = (
            ("TessoExtSetDesc", lambda: _L.TessoExtSetDesc(hv, version, desc, cprt)),
            ("TessoExtSetHeader", lambda: _L.TessoExtSetHeader(hv)),
            ("TessoExtSetDisplayData10bit", lambda: _lib.TessoExtSetDisplayData10bit(hv, record, primaries, curves)),
            ("TessoSetVCGTTagLiner", lambda: _L.TessoSetVCGTTagLiner(hv)),
        )
        for name, step in steps:
            e = int(step())  # type: ignore[no-untyped-call]
            if e:
                profile.close()
                raise error_for(e, name)
    return _calibrated(profile, curves_given)


def _calibrated(profile: Profile, curves: Sequence[Sequence[float]] | None) -> Profile:
    """The profile with its 'vcgt' replaced by the calibration's table, as
    the tool writes it after building; closed when the library refuses."""
    if curves is not None:
        try:
            write_vcgt_table(profile, curves[0], curves[1], curves[2])
        except BaseException:
            profile.close()
            raise
    return profile
