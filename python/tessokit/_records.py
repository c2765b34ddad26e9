"""ctypes mirrors of the records of tessokit.h, in the header's layout.

The tone-curve records hold a union (a gamma, a table, or a function type
and its parameters). ctypes cannot pass a union inside a record by value, so
the union is declared here as its largest member, the table of doubles, and
the other two forms are views of its first bytes: the gamma is ``table[0]``,
the function type the first 4 bytes of the union, the parameters
``table[1:8]``.
"""

from __future__ import annotations

import ctypes

__all__ = [
    "Colour",
    "Trc",
    "Trc10bit",
    "DisplayData",
    "DisplayData10bit",
    "DateTime",
    "SummaryHeader",
    "SummaryTagInfo",
    "ProfileOptions",
    "VerifyStats",
    "VerifySummary",
    "VerifyPatch",
    "GamutCoverage",
    "Gamut",
    "TRC_GAMMA",
    "TRC_TABLE",
    "TRC_PARAMETRIC",
]

TRC_GAMMA = 1
TRC_TABLE = 2
TRC_PARAMETRIC = 3


class Colour(ctypes.Structure):
    """``colour``: the library reads X, Y, Z and writes X, Y, Z, x, y."""

    _fields_ = [
        ("reserved1", ctypes.c_double * 7),
        ("X", ctypes.c_double),
        ("Y", ctypes.c_double),
        ("Z", ctypes.c_double),
        ("x", ctypes.c_double),
        ("y", ctypes.c_double),
        ("reserved2", ctypes.c_double * 6),
    ]


# Where the union starts in both tone-curve records (after the int32 type,
# aligned to a double); the record layout test checks it against C.
_UNION_OFFSET = 8


class _TrcBase(ctypes.Structure):
    """Accessors of the union's three forms (see the module's text)."""

    table: ctypes.Array[ctypes.c_double]
    type: int

    @property
    def gamma(self) -> float:
        return self.table[0]

    @gamma.setter
    def gamma(self, value: float) -> None:
        self.table[0] = value

    @property
    def function_type(self) -> int:
        return ctypes.c_int32.from_buffer(self, _UNION_OFFSET).value

    @function_type.setter
    def function_type(self, value: int) -> None:
        ctypes.c_int32.from_buffer(self, _UNION_OFFSET).value = value

    @property
    def params(self) -> list[float]:
        return list(self.table[1:8])

    @params.setter
    def params(self, values: list[float]) -> None:
        for i in range(7):
            self.table[1 + i] = values[i] if i < len(values) else 0.0


class Trc(_TrcBase):
    """``TessoExtTRC``: one channel's curve, 256-entry table form."""

    _fields_ = [("type", ctypes.c_int32), ("table", ctypes.c_double * 256)]


class Trc10bit(_TrcBase):
    """``TessoExtTRC10bit``: the same with a 1024-entry table."""

    _fields_ = [("type", ctypes.c_int32), ("table", ctypes.c_double * 1024)]


class DisplayData(ctypes.Structure):
    """``TessoExtDisplayData``."""

    _fields_ = [
        ("whiteLuminance", ctypes.c_double),
        ("white", Colour),
        ("black", Colour),
        ("red", Colour),
        ("green", Colour),
        ("blue", Colour),
        ("redTRC", Trc),
        ("greenTRC", Trc),
        ("blueTRC", Trc),
    ]


class DisplayData10bit(ctypes.Structure):
    """``TessoExtDisplayData10bit``."""

    _fields_ = [
        ("whiteLuminance", ctypes.c_double),
        ("white", Colour),
        ("black", Colour),
        ("red", Colour),
        ("green", Colour),
        ("blue", Colour),
        ("redTRC", Trc10bit),
        ("greenTRC", Trc10bit),
        ("blueTRC", Trc10bit),
    ]


class DateTime(ctypes.Structure):
    """``TessoDateTime``."""

    _fields_ = [
        ("year", ctypes.c_uint16),
        ("month", ctypes.c_uint16),
        ("day", ctypes.c_uint16),
        ("hours", ctypes.c_uint16),
        ("minutes", ctypes.c_uint16),
        ("seconds", ctypes.c_uint16),
    ]


class SummaryHeader(ctypes.Structure):
    """``TessoSummaryHeader``: the 128-byte ICC header in host order."""

    _fields_ = [
        ("size", ctypes.c_uint32),
        ("cmmId", ctypes.c_uint32),
        ("version", ctypes.c_uint32),
        ("deviceClass", ctypes.c_uint32),
        ("colorSpace", ctypes.c_uint32),
        ("pcs", ctypes.c_uint32),
        ("dateTime", DateTime),
        ("magic", ctypes.c_uint32),
        ("platform", ctypes.c_uint32),
        ("flags", ctypes.c_uint32),
        ("manufacturer", ctypes.c_uint32),
        ("model", ctypes.c_uint32),
        ("attributes", ctypes.c_uint32 * 2),
        ("renderingIntent", ctypes.c_uint32),
        ("illuminant", ctypes.c_double * 3),
        ("creator", ctypes.c_uint32),
        ("profileID", ctypes.c_uint8 * 16),
        ("reserved", ctypes.c_uint8 * 28),
    ]


class SummaryTagInfo(ctypes.Structure):
    """``TessoSummaryTagInfo``."""

    _fields_ = [
        ("signature", ctypes.c_uint32),
        ("offset", ctypes.c_uint32),
        ("size", ctypes.c_uint32),
    ]


class ProfileOptions(ctypes.Structure):
    """``TessoProfileOptions``: how a profile is made (0 for a default)."""

    _fields_ = [
        ("size", ctypes.c_uint32),
        ("version", ctypes.c_uint32),
        ("description", ctypes.c_char_p),
        ("copyright", ctypes.c_char_p),
        ("manufacturer", ctypes.c_uint32),
        ("model", ctypes.c_uint32),
        ("tableSize", ctypes.c_uint32),
        ("flags", ctypes.c_uint32),
        ("calibration", ctypes.c_int32),
        ("displayModel", ctypes.c_uint32),
        ("gridPoints", ctypes.c_uint32),
    ]


class FitReportRecord(ctypes.Structure):
    """``TessoFitReport``: what a fit made and why."""

    _fields_ = [
        ("size", ctypes.c_uint32),
        ("displayModel", ctypes.c_uint32),
        ("gridPoints", ctypes.c_uint32),
        ("patches", ctypes.c_uint32),
        ("matrixMean", ctypes.c_double),
        ("lutMean", ctypes.c_double),
        ("heldOutMatrix", ctypes.c_double),
        ("heldOutLut", ctypes.c_double),
        ("noise", ctypes.c_double),
        ("reason", ctypes.c_char * 256),
    ]


class VerifyStats(ctypes.Structure):
    """``TessoVerifyStats``."""

    _fields_ = [("mean", ctypes.c_double), ("median", ctypes.c_double), ("p95", ctypes.c_double), ("max", ctypes.c_double)]


class VerifySummary(ctypes.Structure):
    """``TessoVerifySummary``."""

    _fields_ = [
        ("patches", ctypes.c_uint32),
        ("method", ctypes.c_int32),
        ("white", ctypes.c_double * 3),
        ("deltaE2000", VerifyStats),
        ("deltaE76", VerifyStats),
    ]


class VerifyPatch(ctypes.Structure):
    """``TessoVerifyPatch``."""

    _fields_ = [
        ("index", ctypes.c_uint32),
        ("place", ctypes.c_uint32),
        ("rgb", ctypes.c_double * 3),
        ("measuredLab", ctypes.c_double * 3),
        ("predictedLab", ctypes.c_double * 3),
        ("deltaE2000", ctypes.c_double),
        ("deltaE76", ctypes.c_double),
    ]


class GamutCoverage(ctypes.Structure):
    """``TessoGamutCoverage``."""

    _fields_ = [
        ("reference", ctypes.c_char * 16),
        ("name", ctypes.c_char * 32),
        ("referenceVolume", ctypes.c_double),
        ("covered", ctypes.c_double),
        ("xyAreaRatio", ctypes.c_double),
        ("xyCovered", ctypes.c_double),
    ]


# Entries of TessoGamut.coverage (TESSO_GAMUT_REFERENCES).
GAMUT_REFERENCES = 4


class Gamut(ctypes.Structure):
    """``TessoGamut``."""

    _fields_ = [
        ("matrix", ctypes.c_int32),
        ("volume", ctypes.c_double),
        ("coverage", GamutCoverage * GAMUT_REFERENCES),
    ]


class DisplayView(ctypes.Structure):
    """``TessoDisplayView``: a display profile as colour management takes it."""

    _fields_ = [
        ("size", ctypes.c_uint32),
        ("displayModel", ctypes.c_uint32),
        ("table", ctypes.c_uint32),
        ("matrixTags", ctypes.c_int32),
        ("whiteLuminance", ctypes.c_double),
        ("white", Colour),
        ("red", Colour),
        ("green", Colour),
        ("blue", Colour),
        ("black", Colour),
        ("effectiveGamma", ctypes.c_double * 3),
    ]
