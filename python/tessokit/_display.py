"""Display profiles from measurement documents, made by the library
(TessoCreateProfileFromDocument), as `tessokit create` makes them."""

from __future__ import annotations

TYPE_CHECKING = False
if TYPE_CHECKING:
    from typing import Any, Mapping, Sequence, Union

    # Calibration curves: the JSON member's form, (red, green, blue), or a
    # Calibration.
    CalibrationCurves = Union[Mapping[str, Sequence[float]], Sequence[Sequence[float]], Any]

from ._errors import BadValueError
from ._profile import Profile
from ._profiling import PROFILE_BLACK_IN_CURVES, PROFILE_BLACK_IN_PRIMARIES, PROFILE_NO_CALIBRATION, create_from_document


def create_display_profile(
    measurements: Mapping[str, Any] | str | bytes,
    icc_version: float = 4.2,
    description: str | None = None,
    copyright: str | None = None,
    *,
    black_in_primaries: bool = False,
    black_in_curves: bool = False,
    calibration: CalibrationCurves | None = None,
    no_calibration: bool = False,
) -> Profile:
    """A display profile from a measurement document in the JSON form of
    docs/measurements.md: a mapping (``json.load`` of such a file works as
    it is) or the JSON text itself.

    The same profile, byte for byte but for the date and the profile ID, as
    ``tessokit create`` makes from the same file with the same options:
    version 4.2 (or 2.2), the description "Display" unless given, the
    library's copyright unless given. ``black_in_primaries`` and
    ``black_in_curves`` are the tool's ``--black-in-primaries`` and
    ``--black-in-curves``. The library checks the document; one it refuses
    raises :class:`MeasurementError` with its message, which names the
    place (e.g. "trc.green.table: 255 entries, expected 256 or 1024").

    The video-card gamma table ('vcgt') holds the document's
    ``calibration`` member; ``calibration`` gives the curves instead (in
    the member's form, as the three sequences red, green, blue, as a
    :class:`Calibration`, or the path of an ArgyllCMS .cal file), as the
    tool's ``--calibration FILE.cal``; ``no_calibration`` writes a linear
    table, as ``--no-calibration``.
    """
    if calibration is not None and no_calibration:
        raise BadValueError("create_display_profile", "calibration and no_calibration exclude each other")
    flags = (
        (PROFILE_BLACK_IN_PRIMARIES if black_in_primaries else 0)
        | (PROFILE_BLACK_IN_CURVES if black_in_curves else 0)
        | (PROFILE_NO_CALIBRATION if no_calibration else 0)
    )
    return create_from_document(measurements, icc_version, description, copyright, flags, calibration)
