"""Readings, calibrations, fitted profiles, verification and gamut figures:
the library's profiling exports, each object over one of its handles.

The library checks every value and makes every figure; this module hands
it the caller's data and turns its answers into Python objects."""

from __future__ import annotations

import ctypes
import math
import os
from collections import namedtuple
from ctypes import byref, c_char_p, c_double, c_int32, c_uint32

TYPE_CHECKING = False
if TYPE_CHECKING:
    from typing import Any, Iterable, Mapping, NamedTuple, Sequence, TypeVar, Union

    from ._profile import PathLike

    # A calibration: one of this module's, or the curves (red, green, blue).
    _H = TypeVar("_H", bound="_Handle")
    CalibrationLike = Union["Calibration", Sequence[Sequence[float]], Mapping[str, Sequence[float]], Any]

from . import _lib
from ._errors import BadValueError, MeasurementError, OperationFailedError, TessoError, error_for, file_error
from ._profile import Handled, Profile, _read_sized, c_path, c_text, str_to_sig
from ._records import GAMUT_REFERENCES, DisplayView, FitReportRecord, Gamut, ProfileOptions, VerifyPatch, VerifySummary

_L = _lib.lib

# The most a measurement or calibration file may hold (the library's limit
# on text too).
MAX_TEXT_BYTES = 16 << 20

# Flags of TessoReadingsCreate and TessoProfileOptions (tessokit.h).
READINGS_RGB_PERCENT = 0x1
READINGS_XYZ_ABSOLUTE = 0x2
PROFILE_BLACK_IN_PRIMARIES = 0x1
PROFILE_BLACK_IN_CURVES = 0x2
PROFILE_NO_BLACK = 0x4
PROFILE_NO_CALIBRATION = 0x8

_VERSIONS = {2.2: 0x02020000, 4.2: 0x04020000}
# TessoProfileOptions.displayModel (TESSO_DISPLAY_MODEL_...).
_DISPLAY_MODELS = {None: 0, "matrix": 1, "lut": 2, "auto": 3}
_DISPLAY_MODEL_NAMES = {1: "matrix", 2: "lut"}
_METHODS = {"relative": 0, "absolute": 1}
_METHOD_NAMES = {v: k for k, v in _METHODS.items()}
_BAD_VALUE = 5


def last_message() -> str:
    """The library's message of the calling thread's last failed call."""
    raw: bytes | None = _L.TessoGetLastErrorMessage()
    return raw.decode("utf-8", "replace") if raw else ""


def last_warnings() -> list[str]:
    """What the thread's last call noticed and accepted, one text a warning."""
    raw: bytes | None = _L.TessoGetLastWarnings()
    return raw.decode("utf-8", "replace").splitlines() if raw else []


def failure(code: int, function: str, where: str = "", measurement: bool = False) -> TessoError:
    """The exception for a failed profiling call, its text the library's
    message (after where, e.g. a file's name). With measurement, a refused
    value (TessoErrorBadValue) is a MeasurementError: the message names its
    place in the caller's document or readings."""
    message = last_message() or None
    if where and message:
        message = f"{where}: {message}"
    if measurement and code == _BAD_VALUE:
        return MeasurementError(function, message)
    return error_for(code, function, message)


def read_text_file(path: PathLike, function: str) -> bytes:
    """The bytes of a measurement or calibration file, at most MAX_TEXT_BYTES
    (a longer file is refused without reading on; a pipe is read to there)."""
    name = os.fsdecode(path)
    try:
        with open(path, "rb") as f:
            data = f.read(MAX_TEXT_BYTES + 1)
    except OSError as e:
        raise file_error(function, f"{name}: {e.strerror or e}", e, name) from e
    if len(data) > MAX_TEXT_BYTES:
        raise OperationFailedError(function, f"{name}: larger than the {MAX_TEXT_BYTES >> 20} MiB an input may hold")
    return data


def _text_bytes(text: str | bytes | bytearray | memoryview, function: str) -> bytes:
    raw = text.encode("utf-8", "surrogateescape") if isinstance(text, str) else bytes(text)
    if len(raw) > 0xFFFFFFFF:
        raise OperationFailedError(function, "the text is longer than 4 GiB - 1 bytes")
    return raw


class _Handle(Handled):
    """An object of the library's registry (readings or a calibration)."""

    __slots__ = ("_handle", "__weakref__")

    def __init__(self) -> None:
        self._handle = 0

    @classmethod
    def _issued(cls, handle: int) -> Any:
        obj = cls.__new__(cls)
        obj._handle = handle
        return obj

    # The export that reads the object from text (text, length, out).
    _READER = ""

    @classmethod
    def from_text(cls: type[_H], text: str | bytes) -> _H:
        """A new object from text held in memory (see the class)."""
        function = f"{cls.__name__}.from_text"
        return cls._from_text(_text_bytes(text, function), "", function)

    @classmethod
    def from_file(cls: type[_H], path: PathLike) -> _H:
        """A new object from a file of at most 16 MiB (see the class);
        messages name the file."""
        function = f"{cls.__name__}.from_file"
        return cls._from_text(read_text_file(path, function), os.fsdecode(path), function)

    @classmethod
    def _from_text(cls: type[_H], raw: bytes, where: str, function: str) -> _H:
        h = c_int32(0)
        e = getattr(_L, cls._READER)(raw, len(raw), byref(h))
        if e:
            raise failure(e, function, where, measurement=True)
        return cls._issued(h.value)  # type: ignore[no-any-return]

    def _close(self, h: int) -> None:
        _L.TessoClose(h)

    def __repr__(self) -> str:
        name = type(self).__name__
        return f"<tessokit.{name} closed>" if not self._handle else f"<tessokit.{name} handle {self._handle}>"


# ---- Calibrations ----


class Calibration(_Handle):
    """The three curves a video card's gamma table holds, output v[i] at
    input i / (entries - 1), each 0 ... 1.

    ``Calibration((red, green, blue))`` makes one from three sequences of
    one length; :meth:`from_file` and :meth:`from_text` read an ArgyllCMS
    .cal file, :meth:`from_profile` a profile's 'vcgt'."""

    __slots__ = ()
    _READER = "TessoCalibrationFromText"

    def __init__(self, curves: Sequence[Sequence[float]]) -> None:
        super().__init__()
        try:
            red, green, blue = ([float(v) for v in c] for c in curves)
        except (TypeError, ValueError) as err:
            raise BadValueError("Calibration", f"curves: three sequences of numbers (red, green, blue) ({err})") from None
        n = len(red)
        if len(green) != n or len(blue) != n:
            raise BadValueError("Calibration", f"red, green, blue have {n}, {len(green)}, {len(blue)} entries; they need one length")
        arrays = [(c_double * max(n, 1))(*c) for c in (red, green, blue)]
        h = c_int32(0)
        e = _L.TessoCalibrationCreate(min(n, 0xFFFFFFFF), *arrays, byref(h))
        if e:
            raise failure(e, "TessoCalibrationCreate")
        self._handle = h.value

    @classmethod
    def from_profile(cls, profile: Profile) -> Calibration:
        """The calibration a profile's 'vcgt' holds (NoTagError without one)."""
        h = c_int32(0)
        with profile._lock:
            e = _L.TessoCalibrationFromProfile(profile.handle, byref(h))
        if e:
            raise failure(e, "TessoCalibrationFromProfile")
        return cls._issued(h.value)  # type: ignore[no-any-return]

    @property
    def entries(self) -> int:
        """Entries per channel."""
        n = c_uint32(0)
        e = _L.TessoCalibrationGetEntries(self._handle, byref(n))
        if e:
            raise failure(e, "TessoCalibrationGetEntries")
        return int(n.value)

    @property
    def curves(self) -> tuple[list[float], list[float], list[float]]:
        """The red, green and blue curves."""
        n = self.entries
        arrays = [(c_double * n)() for _ in range(3)]
        e = _L.TessoCalibrationGetCurves(self._handle, *arrays)
        if e:
            raise failure(e, "TessoCalibrationGetCurves")
        return (list(arrays[0]), list(arrays[1]), list(arrays[2]))

    def to_text(self) -> str:
        """The calibration as the text of an ArgyllCMS .cal file (dated now)."""
        return self._text().decode("utf-8", "replace")

    def _text(self) -> bytes:
        e, raw = _read_sized(_L.TessoCalibrationGetText, (self._handle,))
        if e:
            raise failure(e, "TessoCalibrationGetText")
        return raw

    def write_cal(self, path: PathLike) -> None:
        """Writes the calibration as an ArgyllCMS .cal file: an existing
        file is replaced only once the new one is whole."""
        write_file(path, self._text())

    def apply_to(self, profile: Profile) -> None:
        """Replaces the profile's 'vcgt' by this calibration's table."""
        with profile._lock:
            e = _L.TessoSetVCGTtagFromCalibration(profile.handle, self._handle)
        if e:
            raise failure(e, "TessoSetVCGTtagFromCalibration")


TEXT_JSON = 1
TEXT_CGATS = 2


def is_cgats_text(text: bytes, name: PathLike | None = None) -> bool:
    """Whether a measurement file is CGATS (a chart to fit) rather than JSON
    (a document to build from), as the library tells it: by its content,
    else by its name."""
    kind = c_int32(0)
    code = _lib.lib.TessoGetMeasurementTextKind(text, len(text), None if name is None else c_path(name, "name"), byref(kind))
    if code:
        raise failure(code, "is_cgats_text")
    return kind.value == TEXT_CGATS


def write_file(path: PathLike, data: bytes) -> None:
    """data written to path as the library writes files (TessoWriteFile)."""
    raw = c_path(path, "TessoWriteFile")
    e = _L.TessoWriteFile(raw, data, len(data))
    if e:
        raise failure(e, "TessoWriteFile", os.fsdecode(path))


def _calibration_of(value: Any, function: str) -> tuple[Calibration, bool]:
    """A Calibration for an argument: the object itself, or one made of the
    curves (owned, to close after use: the flag)."""
    if isinstance(value, Calibration):
        return value, False
    if isinstance(value, (str, bytes)) or hasattr(value, "__fspath__"):
        return Calibration.from_file(value), True
    if isinstance(value, Profile):
        return Calibration.from_profile(value), True
    if hasattr(value, "keys"):  # the document's form: {"red": [...], ...}
        try:
            value = (value["red"], value["green"], value["blue"])
        except KeyError as e:
            raise BadValueError(function, f"calibration: no {e.args[0]!r} curve") from None
    return Calibration(value), True


# ---- Readings ----

if TYPE_CHECKING:

    class Patch(NamedTuple):
        rgb: tuple[float, float, float]
        xyz: tuple[float, float, float]
        id: str
        place: int

else:
    Patch = namedtuple("Patch", "rgb xyz id place", module="tessokit")
Patch.__doc__ = """One measured patch: device values 0 ... 1, XYZ as stored (a .ti3's
scale: white Y = 100), its id ("" for none) and its place (a CGATS line,
or an index from 0)."""


def _triple(v: Any, what: str) -> tuple[float, float, float]:
    try:
        a, b, c = (float(x) for x in v)
    except (TypeError, ValueError):
        raise BadValueError("Readings", f"{what}: three numbers, not {v!r}") from None
    return (a, b, c)


class Readings(_Handle):
    """A set of measured patches of a display.

    ``Readings(patches)`` takes an iterable of ``(rgb, xyz)`` pairs or of
    dicts with "rgb", "xyz" and an optional "id"; device values 0 ... 1
    (``rgb_percent``: 0 ... 100, as a .ti3), XYZ relative (white Y 1 or
    100) or, with ``xyz_absolute``, in cd/m²; ``white_luminance`` the
    white's luminance in cd/m² for relative XYZ (0 unknown).
    :meth:`from_file` and :meth:`from_text` read an ArgyllCMS .ti3 or a JSON
    patch list. Values the library refuses raise :class:`MeasurementError`."""

    __slots__ = ()
    _READER = "TessoReadingsFromText"

    def __init__(
        self,
        patches: Iterable[Any],
        *,
        rgb_percent: bool = False,
        xyz_absolute: bool = False,
        white_luminance: float = 0.0,
    ) -> None:
        super().__init__()
        rgb: list[float] = []
        xyz: list[float] = []
        ids: list[bytes | None] = []
        for i, p in enumerate(patches):
            if isinstance(p, dict) or hasattr(p, "keys"):
                try:
                    r, x = p["rgb"], p["xyz"]
                except KeyError as err:
                    raise BadValueError("Readings", f"patch {i}: no {err.args[0]!r}") from None
                pid = p.get("id")
                ids.append(None if pid is None else c_text(str(pid), "Readings"))
            else:
                try:
                    r, x = p
                except (TypeError, ValueError):
                    raise BadValueError("Readings", f"patch {i}: an (rgb, xyz) pair or a dict, not {p!r}") from None
                ids.append(None)
            rgb.extend(_triple(r, f"patch {i}: rgb"))
            xyz.extend(_triple(x, f"patch {i}: xyz"))
        n = len(ids)
        flags = (READINGS_RGB_PERCENT if rgb_percent else 0) | (READINGS_XYZ_ABSOLUTE if xyz_absolute else 0)
        id_array = (c_char_p * n)(*ids) if any(v is not None for v in ids) else None
        h = c_int32(0)
        e = _L.TessoReadingsCreate(
            min(n, 0xFFFFFFFF),
            (c_double * max(len(rgb), 1))(*rgb),
            (c_double * max(len(xyz), 1))(*xyz),
            id_array,
            flags,
            float(white_luminance),
            byref(h),
        )
        if e:
            raise failure(e, "Readings", measurement=True)
        self._handle = h.value

    def _info(self) -> tuple[int, float, bool]:
        count, lum, cgats = c_uint32(0), c_double(0.0), c_int32(0)
        e = _L.TessoReadingsGetInfo(self._handle, byref(count), byref(lum), byref(cgats))
        if e:
            raise failure(e, "TessoReadingsGetInfo")
        return int(count.value), float(lum.value), bool(cgats.value)

    def __len__(self) -> int:
        return self._info()[0]

    @property
    def white_luminance(self) -> float:
        """The white's luminance in cd/m² (0.0 unknown)."""
        return self._info()[1]

    @property
    def from_cgats(self) -> bool:
        """Read from CGATS text: the patches' places are lines (else indices)."""
        return self._info()[2]

    @property
    def patches(self) -> list[Patch]:
        """Every patch, in order."""
        n = len(self)
        rgb, xyz, places = (c_double * (3 * n))(), (c_double * (3 * n))(), (c_uint32 * n)()
        if n:
            e = _L.TessoReadingsGetPatches(self._handle, 0, n, rgb, xyz, places)
            if e:
                raise failure(e, "TessoReadingsGetPatches")
        out = []
        for i in range(n):
            e, raw = _read_sized(_L.TessoReadingsGetPatchId, (self._handle, i))
            if e:
                raise failure(e, "TessoReadingsGetPatchId")
            out.append(
                Patch(
                    (rgb[3 * i], rgb[3 * i + 1], rgb[3 * i + 2]),
                    (xyz[3 * i], xyz[3 * i + 1], xyz[3 * i + 2]),
                    raw.decode("utf-8", "replace"),
                    int(places[i]),
                )
            )
        return out

    @property
    def calibration(self) -> Calibration | None:
        """The calibration the readings were measured through (a .ti3's CAL
        table), or None."""
        h = c_int32(0)
        e = _L.TessoReadingsGetCalibration(self._handle, byref(h))
        if e:
            raise failure(e, "TessoReadingsGetCalibration")
        return Calibration._issued(h.value) if h.value else None


# ---- Making profiles ----


def _signature(value: str | int | None, what: str) -> int:
    if value is None:
        return 0
    if isinstance(value, int) and not isinstance(value, bool):
        if not 0 <= value <= 0xFFFFFFFF:
            raise BadValueError(what, f"{value} does not fit 32 bits")
        return value
    return str_to_sig(value, what)  # type: ignore[arg-type]


def profile_options(
    function: str,
    icc_version: float,
    description: str | None,
    copyright: str | None,
    flags: int,
    table_size: int = 0,
    calibration: int = 0,
    manufacturer: str | int | None = None,
    model: str | int | None = None,
    display_model: str | None = None,
    grid_points: int = 0,
) -> tuple[ProfileOptions, tuple[bytes | None, bytes | None]]:
    """The library's options record (and the texts it points to, to keep alive)."""
    version = _VERSIONS.get(icc_version)
    if version is None:
        raise BadValueError(function, f"icc_version {icc_version!r}: expected 2.2 or 4.2")
    desc = None if description is None else c_text(description, function)
    cprt = None if copyright is None else c_text(copyright, function)
    o = ProfileOptions()
    o.size = ctypes.sizeof(ProfileOptions)
    o.version = version
    o.description = desc
    o.copyright = cprt
    o.manufacturer = _signature(manufacturer, function)
    o.model = _signature(model, function)
    o.tableSize = table_size
    o.flags = flags
    o.calibration = calibration
    kind = _DISPLAY_MODELS.get(display_model)
    if kind is None:
        raise BadValueError(function, f"display_model {display_model!r}: expected 'matrix', 'lut', 'auto' or None")
    if isinstance(grid_points, bool) or not isinstance(grid_points, int) or not 0 <= grid_points <= 0xFFFFFFFF:
        raise BadValueError(function, f"grid_points {grid_points!r}: a whole number (0 for the chart's choice)")
    o.displayModel = kind
    o.gridPoints = grid_points
    return o, (desc, cprt)


if TYPE_CHECKING:

    class FitReport(NamedTuple):
        display_model: str
        grid_points: int | None
        patches: int
        matrix_mean: float | None
        lut_mean: float | None
        held_out_matrix: float | None
        held_out_lut: float | None
        noise: float | None
        reason: str

else:
    FitReport = namedtuple(
        "FitReport",
        "display_model grid_points patches matrix_mean lut_mean held_out_matrix held_out_lut noise reason",
        module="tessokit",
    )
FitReport.__doc__ = """What a fit made and why: ``display_model`` ("matrix" or "lut"), the
LUT's ``grid_points`` per axis (None for a matrix profile), the patches
fitted, the mean CIEDE2000 of each model over them and over held-out
patches (None where not computed), the readings' ``noise`` as the fit
measured it, and the ``reason`` in one sentence."""


def _figure(v: float) -> float | None:
    return None if v < 0 or not math.isfinite(v) else v


def fit_display_profile_with_report(
    readings: Readings,
    icc_version: float = 4.2,
    description: str | None = None,
    copyright: str | None = None,
    *,
    table_size: int = 256,
    black: bool = True,
    calibration: CalibrationLike | None = None,
    no_calibration: bool = False,
    manufacturer: str | int | None = None,
    model: str | int | None = None,
    display_model: str | None = None,
    grid_points: int = 0,
) -> tuple[Profile, FitReport]:
    """:func:`fit_display_profile`, and what it made and why (a :class:`FitReport`)."""
    function = "fit_display_profile"
    if not isinstance(readings, Readings):
        raise BadValueError(function, f"readings: a Readings, not {type(readings).__name__}")
    if calibration is not None and no_calibration:
        raise BadValueError(function, "calibration and no_calibration exclude each other")
    cal, owned = (None, False) if calibration is None else _calibration_of(calibration, function)
    try:
        flags = (0 if black else PROFILE_NO_BLACK) | (PROFILE_NO_CALIBRATION if no_calibration else 0)
        options, keep = profile_options(
            function, icc_version, description, copyright, flags, table_size,
            cal.handle if cal is not None else 0, manufacturer, model, display_model, grid_points,
        )
        record = FitReportRecord()
        record.size = ctypes.sizeof(FitReportRecord)
        h = c_int32(0)
        e = _L.TessoFitDisplayProfileWithReport(readings.handle, byref(options), byref(record), byref(h))
        del keep
        if e:
            raise failure(e, "TessoFitDisplayProfile", measurement=True)
        report = FitReport(
            _DISPLAY_MODEL_NAMES.get(record.displayModel, str(record.displayModel)),
            record.gridPoints or None,
            record.patches,
            _figure(record.matrixMean),
            _figure(record.lutMean),
            _figure(record.heldOutMatrix),
            _figure(record.heldOutLut),
            _figure(record.noise),
            record.reason.decode("utf-8", "replace"),
        )
        return Profile._issued(h.value), report
    finally:
        if owned and cal is not None:
            cal.close()


def fit_display_profile(
    readings: Readings,
    icc_version: float = 4.2,
    description: str | None = None,
    copyright: str | None = None,
    *,
    table_size: int = 256,
    black: bool = True,
    calibration: CalibrationLike | None = None,
    no_calibration: bool = False,
    manufacturer: str | int | None = None,
    model: str | int | None = None,
    display_model: str | None = None,
    grid_points: int = 0,
) -> Profile:
    """A display profile fitted to the readings, as ``tessokit create`` makes
    it from a .ti3: shaper curves of ``table_size`` entries (256 or 1024)
    and the matrix of the primaries, with the black and its colour (``black
    = False``: zero drive gives no light, as ``--no-black-in-curves``). The
    'vcgt' holds the readings' own calibration, or ``calibration`` (a
    :class:`Calibration`, three curves, a .cal file's path or a profile),
    or with ``no_calibration`` a linear table. ``display_model``: "matrix"
    (shaper curves and the matrix only), "lut" (A2B0 and B2A0-2 tables too,
    for a panel whose channels do not add up; ``grid_points`` per axis, 0
    for the chart's choice) or "auto" (the one that predicts held-out
    patches better; None, the default, is "matrix");
    :func:`fit_display_profile_with_report` also says which and why."""
    profile, _ = fit_display_profile_with_report(
        readings, icc_version, description, copyright, table_size=table_size, black=black,
        calibration=calibration, no_calibration=no_calibration, manufacturer=manufacturer, model=model,
        display_model=display_model, grid_points=grid_points,
    )
    return profile


def create_from_document(
    document: Mapping[str, Any] | str | bytes,
    icc_version: float,
    description: str | None,
    copyright: str | None,
    flags: int,
    calibration: CalibrationLike | None,
    function: str = "create_display_profile",
) -> Profile:
    """A profile from a measurement document (a mapping, or its JSON text),
    every value checked by the library."""
    if isinstance(document, (str, bytes, bytearray, memoryview)):
        text = _text_bytes(document, function)
    else:
        import json  # only then: its import costs a sixth of the package's

        try:
            text = json.dumps(document, ensure_ascii=False).encode("utf-8", "surrogateescape")
        except (TypeError, ValueError) as err:
            raise MeasurementError(function, f"not a JSON document: {err}") from None
    cal, owned = (None, False) if calibration is None else _calibration_of(calibration, function)
    try:
        options, keep = profile_options(
            function, icc_version, description, copyright, flags, 0, cal.handle if cal is not None else 0
        )
        if len(text) > 0xFFFFFFFF:
            raise OperationFailedError(function, "the document is longer than 4 GiB - 1 bytes")
        h = c_int32(0)
        e = _L.TessoCreateProfileFromDocument(text, len(text), byref(options), byref(h))
        del keep
        if e:
            raise failure(e, function, measurement=True)
        return Profile._issued(h.value)
    finally:
        if owned and cal is not None:
            cal.close()


# ---- Verification ----

if TYPE_CHECKING:

    class Stats(NamedTuple):
        mean: float
        median: float
        p95: float
        max: float

    class VerifiedPatch(NamedTuple):
        index: int  # type: ignore[assignment]
        place: int
        rgb: tuple[float, float, float]
        measured_lab: tuple[float, float, float]
        predicted_lab: tuple[float, float, float]
        delta_e2000: float
        delta_e76: float

else:
    Stats = namedtuple("Stats", "mean median p95 max", module="tessokit")
    VerifiedPatch = namedtuple(
        "VerifiedPatch", "index place rgb measured_lab predicted_lab delta_e2000 delta_e76", module="tessokit"
    )
Stats.__doc__ = """Mean, median, 95th percentile (nearest rank) and maximum of a colour difference."""
VerifiedPatch.__doc__ = """One patch through the profile: its index in the readings, its place
(a CGATS line or an index), device values 0 ... 1, the measured and the
predicted CIELAB (D50), and the two colour differences."""


class Verification:
    """How well a profile predicts readings (:meth:`Profile.verify`):
    ``delta_e2000`` and ``delta_e76`` (:class:`Stats`), ``method``
    ("relative" or "absolute"), ``white`` (XYZ of the reference white, in
    the readings' scale), ``patches`` (every :class:`VerifiedPatch`, in
    the readings' order) and ``from_cgats`` (places are lines)."""

    __slots__ = ("method", "white", "delta_e2000", "delta_e76", "patches", "from_cgats")

    def __init__(
        self,
        method: str,
        white: tuple[float, float, float],
        delta_e2000: Stats,
        delta_e76: Stats,
        patches: list[VerifiedPatch],
        from_cgats: bool,
    ) -> None:
        self.method = method
        self.white = white
        self.delta_e2000 = delta_e2000
        self.delta_e76 = delta_e76
        self.patches = patches
        self.from_cgats = from_cgats

    def __len__(self) -> int:
        return len(self.patches)

    def worst(self, count: int = 10) -> list[VerifiedPatch]:
        """The count patches of the largest CIEDE2000, ties in the readings' order."""
        return sorted(self.patches, key=lambda p: -p.delta_e2000)[:count]

    def __repr__(self) -> str:
        return f"<tessokit.Verification {self.method}, {len(self.patches)} patches, dE2000 mean {self.delta_e2000.mean:.3f}>"


def _stats(s: Any) -> Stats:
    return Stats(s.mean, s.median, s.p95, s.max)


def _t3(a: Any) -> tuple[float, float, float]:
    return (a[0], a[1], a[2])


def verify(profile: Profile, readings: Readings, method: str = "relative") -> Verification:
    if not isinstance(readings, Readings):
        raise BadValueError("Profile.verify", f"readings: a Readings, not {type(readings).__name__}")
    m = _METHODS.get(method)
    if m is None:
        raise BadValueError("Profile.verify", f"method {method!r}: expected 'relative' or 'absolute'")
    count, _, cgats = readings._info()
    summary = VerifySummary()
    rows = (VerifyPatch * max(count, 1))()
    with profile._lock:
        e = _L.TessoVerify(profile.handle, readings.handle, m, byref(summary), rows, count)
    if e:
        raise failure(e, "TessoVerify")
    n = min(summary.patches, count)
    patches = [
        VerifiedPatch(
            r.index, r.place, _t3(r.rgb), _t3(r.measuredLab), _t3(r.predictedLab), r.deltaE2000, r.deltaE76
        )
        for r in rows[:n]
    ]
    return Verification(
        _METHOD_NAMES.get(summary.method, str(summary.method)),
        _t3(summary.white),
        _stats(summary.deltaE2000),
        _stats(summary.deltaE76),
        patches,
        cgats,
    )


# ---- Gamut ----


def _number(v: float) -> float | None:
    return v if math.isfinite(v) else None


def gamut_method() -> str:
    raw: bytes | None = _L.TessoGetGamutMethod()
    return raw.decode("utf-8", "replace") if raw else ""


def gamut(profile: Profile) -> dict[str, Any]:
    """The gamut figures, as the "gamut" member of ``tessokit show --json``."""
    g = Gamut()
    with profile._lock:
        e = _L.TessoGetGamut(profile.handle, byref(g))
    if e:
        raise failure(e, "TessoGetGamut")
    coverage = []
    for i in range(GAMUT_REFERENCES):
        c = g.coverage[i]
        coverage.append(
            {
                "reference": c.reference.decode("utf-8", "replace"),
                "name": c.name.decode("utf-8", "replace"),
                "referenceVolume": _number(c.referenceVolume),
                "covered": _number(c.covered),
                "xyAreaRatio": _number(c.xyAreaRatio),
                "xyCovered": _number(c.xyCovered),
            }
        )
    return {
        "model": "matrix/TRC" if g.matrix else "LUT",
        "method": gamut_method(),
        "volume": _number(g.volume),
        "coverage": coverage,
    }


def device_corners(profile: Profile) -> tuple[tuple[float, float, float], ...]:
    """XYZ (D50, relative, white Y 1) of device red, green, blue and white."""
    xyz = (c_double * 12)()
    with profile._lock:
        e = _L.TessoGetDeviceCorners(profile.handle, xyz)
    if e:
        raise failure(e, "TessoGetDeviceCorners")
    return tuple((xyz[3 * i], xyz[3 * i + 1], xyz[3 * i + 2]) for i in range(4))



# ---- A display profile as colour management takes it ----


def display_view(profile: Profile) -> DisplayView:
    """``TessoGetDisplayView``: the white, primaries, black and effective
    gammas of an RGB display profile through the model colour management
    uses (its A2B table when it has one, else its matrix/TRC tags)."""
    v = DisplayView()
    v.size = ctypes.sizeof(v)
    with profile._lock:
        e = _L.TessoGetDisplayView(profile.handle, byref(v))
    if e:
        raise failure(e, "TessoGetDisplayView")
    return v


def display_tone(profile: Profile, count: int = 256) -> tuple[list[float], list[float], list[float]]:
    """``TessoGetDisplayTone``: each channel's tone through the same model at
    count evenly spaced drives 0 ... 1 (red, green, blue)."""
    curves = [(c_double * count)() for _ in range(3)]
    with profile._lock:
        e = _L.TessoGetDisplayTone(profile.handle, count, *curves)
    if e:
        raise failure(e, "TessoGetDisplayTone")
    return list(curves[0]), list(curves[1]), list(curves[2])


def profile_model(profile: Profile) -> tuple[str | None, str | None]:
    """The model colour management takes the profile through, as `tessokit
    verify` labels it: ("LUT", its table) or ("matrix/TRC", None); (None,
    None) when the library cannot tell (not an RGB display profile)."""
    try:
        v = display_view(profile)
    except TessoError:
        return None, None
    if v.displayModel == 2:  # TESSO_DISPLAY_MODEL_LUT
        buf = ctypes.create_string_buffer(5)
        return "LUT", (_L.TessoSigToStr(v.table, buf) or b"").decode("ascii", "replace").rstrip(" ")
    return "matrix/TRC", None
