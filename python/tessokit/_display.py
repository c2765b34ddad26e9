"""Display profiles from measurements, through the same exports as
`tessokit create`."""

from __future__ import annotations

from ctypes import byref, c_int32
TYPE_CHECKING = False
if TYPE_CHECKING:
    from typing import Any, Mapping

from . import _lib
from ._errors import BadValueError, OperationFailedError, error_for
from ._measurements import parse, to_record
from ._profile import Profile, c_text

_L = _lib.lib

_VERSIONS = {2.2: 0x02020000, 4.2: 0x04020000}
_DEFAULT_DESCRIPTION = "Display"
# Room for the texts of a display profile besides the caller's: the default
# copyright and the library's own.
_TEXT_ROOM = 256


def create_display_profile(
    measurements: Mapping[str, Any],
    icc_version: float = 4.2,
    description: str | None = None,
    copyright: str | None = None,
    *,
    black_in_primaries: bool = False,
    black_in_curves: bool = False,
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
    """
    version = _VERSIONS.get(icc_version)
    if version is None:
        raise BadValueError("create_display_profile", f"icc_version {icc_version!r}: expected 2.2 or 4.2")
    desc = c_text(_DEFAULT_DESCRIPTION if description is None else description, "create_display_profile")
    cprt = None if copyright is None else c_text(copyright, "create_display_profile")
    m = parse(measurements)
    primaries = 1 if black_in_primaries else 0
    curves = 1 if black_in_curves else 0
    room = 3 * max(len(desc), len(cprt or b"")) + _TEXT_ROOM

    if m.table_length() != 1024:
        record = to_record(m, wide=False)
        with _lib.lock:
            h = _L.TessoExtCreateDisplayProfile(version, desc, cprt, record, primaries, curves)
        if not h:
            raise OperationFailedError(
                "TessoExtCreateDisplayProfile", "the library could not build the profile from these measurements"
            )
        return Profile(h, room)

    # 1024-entry tables: the steps of the one-call builder with the 10-bit record.
    record = to_record(m, wide=True)
    h = c_int32(0)
    with _lib.lock:
        e = _L.TessoCreate(byref(h))
        if e:
            raise error_for(e, "TessoCreate")
        hv = h.value
        profile = Profile(hv, room)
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
    return profile
