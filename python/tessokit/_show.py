"""What `tessokit show --json` prints about a profile, as a dict.

The members are built in the tool's order by the functions of ``MEMBERS``;
a member the tool gains is one more function there."""

from __future__ import annotations

import contextlib
import ctypes
import errno
import itertools
import math
import os
import re
import stat
import sys
import tempfile
from ctypes import byref, c_uint16, c_uint32, c_void_p
TYPE_CHECKING = False
if TYPE_CHECKING:
    from typing import Any, Callable, Iterator

from . import _lib
from ._errors import _MEANINGS, OperationFailedError, TessoError, file_error
from ._profile import NOT_A_PROFILE, VCGT_FORMS, OpenSummary, Profile, vcgt_channel, vcgt_sample_count

if TYPE_CHECKING:
    from ._profile import PathLike
from ._profiling import gamut, last_message
from ._records import TRC_GAMMA, TRC_TABLE, DisplayData, DisplayData10bit, DisplayView, SummaryHeader, SummaryTagInfo

_L = _lib.lib

_CLASS_NAMES = {
    0x73636E72: "input device",  # 'scnr'
    0x6D6E7472: "display device",  # 'mntr'
    0x70727472: "output device",  # 'prtr'
    0x6C696E6B: "device link",  # 'link'
    0x73706163: "colour space",  # 'spac'
    0x61627374: "abstract",  # 'abst'
    0x6E6D636C: "named colour",  # 'nmcl'
}
_INTENT_NAMES = ("perceptual", "media-relative colorimetric", "saturation", "ICC-absolute colorimetric")
# What each result code means, as the tool prints it.
_ERROR_TEXTS = {0: "no error", **_MEANINGS}
_PARAM_COUNT = (1, 3, 4, 5, 7)
_SIG_CURV = 0x63757276


class _Refused(Exception):
    """A file `show` cannot read: the tool's reason, and the system's error
    behind it when there is one."""

    def __init__(self, reason: str, error: OSError | None = None) -> None:
        super().__init__(reason)
        self.error = error


def _text(raw: bytes) -> str:
    return raw.decode("utf-8", "replace")


def sig_text(sig: int) -> str:
    """The library's text of a signature, trailing spaces dropped."""
    buf = ctypes.create_string_buffer(5)
    return _text(_L.TessoSigToStr(sig, buf)).rstrip(" ")


def _sig_json(sig: int) -> str | None:
    return sig_text(sig) if sig else None


def _code(code: int) -> str:
    buf = ctypes.create_string_buffer(3)
    return _text(_L.TessoUINT16ToStr(code, buf))


# What show prints of a profile's texts stays within a fixed multiple of
# the file, however many records share one long string: the first records
# of each list, the first characters of each text, and how many more.
MAX_RECORDS = 16
MAX_CHARACTERS = 1000
# The bytes inside a UTF-8 character, and where one begins.
_CONTINUATION = bytes(range(0x80, 0xC0))
_CHARACTER_START = re.compile(b"[^\x80-\xbf]")


def _text_record(language: str | None, country: str | None, raw: bytes) -> dict[str, Any]:
    """A text record, its text cut to MAX_CHARACTERS UTF-8 characters with
    "textOmitted" saying how many were left out."""
    characters = len(raw.translate(None, _CONTINUATION))
    cut = len(raw)
    if characters > MAX_CHARACTERS:
        cut = next(itertools.islice(_CHARACTER_START.finditer(raw), MAX_CHARACTERS, None)).start()
    r: dict[str, Any] = {"language": language, "country": country, "text": _text(raw[:cut])}
    if characters > MAX_CHARACTERS:
        r["textOmitted"] = characters - MAX_CHARACTERS
    return r


def _records(s: c_void_p, count: Any, get: Any) -> tuple[list[dict[str, Any]], int]:
    """The first MAX_RECORDS readable records of a localized list, and how
    many records were not looked at."""
    records: list[dict[str, Any]] = []
    language, country, size = c_uint16(0), c_uint16(0), c_uint32(0)
    n = int(count(s))
    i = 0
    while i < n and len(records) < MAX_RECORDS:
        size.value = 0
        if get(s, i, byref(language), byref(country), None, byref(size)) == 0 and size.value:
            buf = ctypes.create_string_buffer(size.value)
            if get(s, i, byref(language), byref(country), buf, byref(size)) == 0:
                records.append(_text_record(_code(language.value), _code(country.value), buf.value))
        i += 1
    return records, n - i


# ---- Display data ----


def _effective_gamma(t: Any, wide: bool) -> float | None:
    """The library's effective gamma of a tone-curve record (None when it
    has none, or the record's form is unknown)."""
    g = ctypes.c_double(math.nan)
    evaluate = _L.TessoExtEvaluateTRC10bit if wide else _L.TessoExtEvaluateTRC
    if evaluate(byref(t), 0.5, None, byref(g)):
        return None
    return g.value if math.isfinite(g.value) else None


def _colour(c: Any, with_xyz: bool) -> dict[str, float]:
    j: dict[str, float] = {"X": c.X, "Y": c.Y, "Z": c.Z} if with_xyz else {}
    j["x"] = c.x
    j["y"] = c.y
    return j


_TRC_INFO = ("TessoGetRedTRCtagInfo", "TessoGetGreenTRCtagInfo", "TessoGetBlueTRCtagInfo")
_CHANNELS = ("red", "green", "blue")


_DISPLAY_MODEL_LUT = 2  # TESSO_DISPLAY_MODEL_LUT
_PCS_XYZ = 0x58595A20


def _display_data(profile: Profile, header: SummaryHeader) -> dict[str, Any] | None:
    """The display data of an RGB display profile; None for any other
    profile, {"error": ...} when a display profile's data cannot be read. A
    LUT profile's comes through its table; a matrix/TRC profile's from its
    tags."""
    if header.deviceClass != 0x6D6E7472 or header.colorSpace != 0x52474220:
        return None  # not 'mntr', 'RGB '
    v = DisplayView()
    v.size = ctypes.sizeof(v)
    with profile._lock:
        e = _L.TessoGetDisplayView(profile.handle, byref(v))
    if e == 0 and v.displayModel == _DISPLAY_MODEL_LUT:
        return _lut_display_data(profile, v, header)
    if header.pcs != _PCS_XYZ:
        return None  # a matrix/TRC profile's PCS is 'XYZ '
    return _matrix_display_data(profile)


def _lut_display_data(profile: Profile, v: DisplayView, header: SummaryHeader) -> dict[str, Any]:
    """A LUT profile's display data as colour management takes it, through
    the table the library names; what its matrix/TRC tags say beside it
    (not used by colour management) under "matrixTRC"."""
    table = sig_text(v.table)
    return {
        "model": "LUT",
        "table": table,
        "whiteLuminance": v.whiteLuminance if v.whiteLuminance > 0.0 else None,
        "white": _colour(v.white, True),
        "red": _colour(v.red, False),
        "green": _colour(v.green, False),
        "blue": _colour(v.blue, False),
        "black": _colour(v.black, True),
        "trc": {
            name: {
                "kind": "lut",
                "table": table,
                "effectiveGamma": v.effectiveGamma[i] if math.isfinite(v.effectiveGamma[i]) else None,
            }
            for i, name in enumerate(_CHANNELS)
        },
        "matrixTRC": _matrix_display_data(profile) if v.matrixTags and header.pcs == _PCS_XYZ else None,
    }


def _matrix_display_data(profile: Profile) -> dict[str, Any]:
    """The display data of the matrix/TRC tags of a profile with an XYZ PCS."""
    h = profile.handle
    entries = [0, 0, 0]
    count, kind = c_uint32(0), c_uint32(0)
    with profile._lock:
        for i, name in enumerate(_TRC_INFO):
            if getattr(_L, name)(h, byref(count), byref(kind)) == 0 and kind.value == _SIG_CURV:
                entries[i] = count.value
        wide = any(n > 256 for n in entries)
        data: Any = DisplayData10bit() if wide else DisplayData()
        read = _L.TessoExtGetDisplayData10bit if wide else _L.TessoExtGetDisplayData
        e = read(h, byref(data))
    if e == 3:
        return {"error": "a colorant, tone curve or white point tag is missing"}
    if e == 1:
        return {"error": "a tone curve has a form the library does not read back"}
    if e:
        return {"error": _ERROR_TEXTS.get(e, f"error {e}")}
    j: dict[str, Any] = {
        "whiteLuminance": data.whiteLuminance if data.whiteLuminance > 0.0 else None,
        "white": _colour(data.white, True),
        "red": _colour(data.red, False),
        "green": _colour(data.green, False),
        "blue": _colour(data.blue, False),
    }
    curves: dict[str, Any] = {}
    for i, t in enumerate((data.redTRC, data.greenTRC, data.blueTRC)):
        c: dict[str, Any] = {}
        if t.type == TRC_GAMMA:
            c["kind"] = "gamma"
            c["gamma"] = t.gamma
        elif t.type == TRC_TABLE:
            c["kind"] = "table"
            c["entries"] = entries[i]
        else:
            c["kind"] = "parametric"
            ft = t.function_type
            c["functionType"] = ft
            c["params"] = t.params[: _PARAM_COUNT[ft] if 0 <= ft <= 4 else 7]
        c["effectiveGamma"] = _effective_gamma(t, wide)
        curves[_CHANNELS[i]] = c
    j["trc"] = curves
    return j


# ---- The members ----


class _Context:
    """What the members are made from: the summary, the size of the file it
    was read from, and the profile opened by the library (None when it
    cannot open the file)."""

    def __init__(
        self, name: str, s: c_void_p, file_size: int, profile: Profile | None, curves: bool = False, open_error: str = ""
    ) -> None:
        self.name = name
        self.open_error = open_error
        self.curves = curves
        self.summary = s
        self.header: SummaryHeader = _L.TessoSummaryGetHeader(s)
        self.file_size = file_size
        self.profile = profile
        # The version 2 text as one record without language, then the
        # records of a multi-localized description.
        self.description: list[dict[str, Any]] = []
        v2 = _L.TessoSummaryGetV2Desc(s)
        if v2 is not None:
            self.description.append(_text_record(None, None, v2))
        v4, self.description_omitted = _records(s, _L.TessoSummaryGetV4DescNum, _L.TessoSummaryGetV4DescByIndex)
        self.description += v4
        self.dscm, self.dscm_omitted = _records(s, _L.TessoSummaryGetDscmNum, _L.TessoSummaryGetDscmByIndex)


def _header(c: _Context) -> Any:
    hd = c.header
    v = hd.version
    t = hd.dateTime
    return {
        "class": _sig_json(hd.deviceClass),
        "className": _CLASS_NAMES.get(hd.deviceClass, "unknown class"),
        "colourSpace": _sig_json(hd.colorSpace),
        "pcs": _sig_json(hd.pcs),
        "version": f"{v >> 24}.{(v >> 20) & 0xF}.{(v >> 16) & 0xF}",
        "created": f"{t.year:04d}-{t.month:02d}-{t.day:02d} {t.hours:02d}:{t.minutes:02d}:{t.seconds:02d}",
        "creator": _sig_json(hd.creator),
        "manufacturer": _sig_json(hd.manufacturer),
        "model": _sig_json(hd.model),
        "renderingIntent": _INTENT_NAMES[hd.renderingIntent] if hd.renderingIntent < 4 else "unknown",
    }


def _tags(c: _Context) -> Any:
    """The summary's tag table, with each tag's type from the opened profile
    (the same entries in the same order); without it, types are unknown."""
    count = c_uint32(0)
    _L.TessoSummaryGetTagInfo(c.summary, None, byref(count))
    entries = (SummaryTagInfo * max(count.value, 1))()
    n = count.value
    if n and _L.TessoSummaryGetTagInfo(c.summary, entries, byref(count)) != 0:
        n = 0
    types: list[int | None] = [None] * n
    if c.profile is not None:
        opened = c_uint32(0)
        h = c.profile.handle
        with c.profile._lock:
            if _L.TessoGetNumTag(h, byref(opened)) == 0 and opened.value == n:
                t = c_uint32(0)
                for i in range(n):
                    if _L.TessoGetTagTypeByTagIndex(h, i, byref(t)) == 0:
                        types[i] = t.value
    name, type_name = ctypes.create_string_buffer(34), ctypes.create_string_buffer(30)
    tags = []
    for i in range(n):
        e, kind = entries[i], types[i]
        tags.append(
            {
                "signature": sig_text(e.signature),
                "name": _text(_L.TessoGetTagSigStr(e.signature, name)),
                "type": None if kind is None else sig_text(kind),
                "typeName": None if kind is None else _text(_L.TessoGetTagTypeStr(kind, type_name)),
                "offset": e.offset,
                "size": e.size,
                "readable": e.offset + e.size <= c.file_size,
            }
        )
    return tags


def _display(c: _Context) -> Any:
    return None if c.profile is None else _display_data(c.profile, c.header)


def _vcgt(c: _Context) -> Any:
    """The 'vcgt': None without one; its form, counts and per channel range
    and effective gamma (and with curves the values)."""
    if c.profile is None:
        return None
    form, channels, entries, size = ctypes.c_int32(0), c_uint32(0), c_uint32(0), c_uint32(0)
    with c.profile._lock:
        h = c.profile.handle
        e = _L.TessoGetVCGTtagInfo(h, byref(form), byref(channels), byref(entries), byref(size))
        if e == 3:
            return None
        if e:
            return {"form": "unknown", "error": "the 'vcgt' tag is not of the 'vcgt' type"}
        name = VCGT_FORMS[form.value] if 0 <= form.value < len(VCGT_FORMS) else "unknown"
        j: dict[str, Any] = {"form": name, "channels": channels.value}
        if name == "table":
            j["entries"] = entries.value
            j["entrySize"] = size.value
        if name == "unknown":
            return j
        n = vcgt_sample_count(form.value, entries.value)
        gamma, lo, hi = ctypes.c_double(0.0), ctypes.c_double(0.0), ctypes.c_double(0.0)
        least, most, effective = ctypes.c_double(0.0), ctypes.c_double(0.0), ctypes.c_double(0.0)
        for channel in range(3):
            if _L.TessoGetVCGTtagChannelFigures(h, channel, None, None, byref(least), byref(most), byref(effective)):
                continue
            values: list[float] = []
            if c.curves:
                e, values = vcgt_channel(h, channel, n)
                if e:
                    continue
            ch: dict[str, Any] = {}
            if name == "formula":
                _L.TessoGetVCGTtagFormula(h, channel, byref(gamma), byref(lo), byref(hi))
                ch["formula"] = {"gamma": gamma.value, "min": lo.value, "max": hi.value}
            ch["min"] = least.value
            ch["max"] = most.value
            # NaN for a channel without one (flat or falling).
            ch["effectiveGamma"] = None if math.isnan(effective.value) else effective.value
            if c.curves:
                ch["values"] = values
            j[_CHANNELS[channel]] = ch
    return j


def _gamut(c: _Context) -> Any:
    """The gamut figures of an RGB display profile (None for any other);
    {"error": ...} with the library's reason when it has none."""
    hd = c.header
    if hd.deviceClass != 0x6D6E7472 or hd.colorSpace != 0x52474220:
        return None  # not 'mntr', 'RGB '
    if c.profile is None:
        return {"error": f"the library cannot open the profile: {c.open_error}"}
    try:
        return gamut(c.profile)
    except TessoError as e:
        return {"error": str(e).removeprefix(f"{e.function}: ")}


# The members of the tool's JSON object, in its order.
MEMBERS: tuple[tuple[str, Callable[[_Context], Any]], ...] = (
    ("file", lambda c: c.name),
    ("size", lambda c: c.header.size),
    ("fileSize", lambda c: c.file_size),
    ("header", _header),
    ("description", lambda c: c.description),
    ("descriptionOmitted", lambda c: c.description_omitted),
    ("dscmOmitted", lambda c: c.dscm_omitted),
    ("dscm", lambda c: c.dscm),
    ("opened", lambda c: c.profile is not None),
    ("tags", _tags),
    ("display", _display),
    ("vcgt", _vcgt),
    ("gamut", _gamut),
)


def _finite(v: Any) -> Any:
    """JSON has no NaN or infinity: the tool writes them as null."""
    if isinstance(v, float):
        return v if math.isfinite(v) else None
    if isinstance(v, dict):
        return {k: _finite(x) for k, x in v.items()}
    if isinstance(v, list):
        return [_finite(x) for x in v]
    return v


# The most a profile read from a pipe or a device may hold.
MAX_INPUT_BYTES = 16 << 20


def _reason(e: OSError) -> str:
    """The system's reason for a failed call, lower case as the tool says it."""
    s = os.strerror(e.errno) if e.errno else str(e)
    if s[:1].isupper() and not s[1:2].isupper():
        s = s[0].lower() + s[1:]
    return s


def _read_input(path: PathLike) -> bytes:
    """The whole of a file that is not a regular one ("-": standard input),
    read to its end, not by a size it claims, and at most MAX_INPUT_BYTES
    (an endless input such as /dev/zero stops there)."""
    try:
        fd = sys.stdin.fileno() if path == "-" else os.open(path, os.O_RDONLY | os.O_CLOEXEC)
    except OSError as e:
        raise _Refused(f"cannot open the file: {_reason(e)}", e) from None
    try:
        if stat.S_ISDIR(os.fstat(fd).st_mode):
            raise _Refused("is a folder, not a file", IsADirectoryError(errno.EISDIR, os.strerror(errno.EISDIR)))
        chunks: list[bytes] = []
        total = 0
        while True:
            try:
                chunk = os.read(fd, 64 << 10)
            except OSError as e:
                raise _Refused(f"cannot read the file: {_reason(e)}", e) from None
            if not chunk:
                return b"".join(chunks)
            total += len(chunk)
            if total > MAX_INPUT_BYTES:
                raise _Refused(f"holds more than the {MAX_INPUT_BYTES >> 20} MiB an input may hold")
            chunks.append(chunk)
    finally:
        if path != "-":
            os.close(fd)


@contextlib.contextmanager
def _readable_path(path: PathLike) -> Iterator[tuple[str, int]]:
    """A path the summary and the library can read, and its size: the one
    given for a regular file; for standard input, a pipe or a device, a
    temporary copy of what it holds, removed afterwards."""
    if path != "-":
        try:
            st = os.stat(path)
        except OSError:
            st = None
        if st is not None and stat.S_ISREG(st.st_mode):
            try:
                with open(path, "rb"):
                    pass
            except OSError as e:
                raise _Refused(f"cannot open the file: {_reason(e)}", e) from None
            yield os.fsdecode(path), st.st_size
            return
    data = _read_input(path)
    fd, temp = tempfile.mkstemp(prefix="tessokit-show-")
    try:
        try:
            with os.fdopen(fd, "wb") as f:
                f.write(data)
        except OSError as e:
            raise _Refused(f"cannot make a temporary copy: {_reason(e)}", e) from None
        yield temp, len(data)
    finally:
        os.remove(temp)


def show(path: PathLike, curves: bool = False) -> dict[str, Any]:
    """The object that `tessokit show --json PATH` prints, as a dict ("-"
    reads standard input); with curves, as ``--json --curves`` prints it
    (the 'vcgt' channels' values too). A file it cannot read raises
    OperationFailedError (function "show") with the tool's message, a
    FileError (an OSError: FileNotFoundError for a missing file) when the
    system refused it. A profile the summary reads but the library cannot
    open whole gives "opened": false (the tool then exits 1, see
    :func:`not_whole`)."""
    name = input_name(path)
    try:
        with _readable_path(path) as (readable, size):
            try:
                opened = OpenSummary(readable)
                s = opened.__enter__()
            except TessoError:
                raise _Refused(NOT_A_PROFILE) from None
            try:
                open_error = ""
                try:
                    profile: Profile | None = Profile.open(readable)
                except TessoError:
                    profile = None
                    open_error = last_message()
                try:
                    context = _Context(name, s, size, profile, curves, open_error)
                    info: dict[str, Any] = _finite({member: build(context) for member, build in MEMBERS})
                    return info
                finally:
                    if profile is not None:
                        profile.close()
            finally:
                opened.__exit__(None, None, None)
    except _Refused as e:
        message = f"{name}: {e}"
        if e.error is not None:
            raise file_error("show", message, e.error, name) from None
        raise OperationFailedError("show", message) from None


def input_name(path: PathLike) -> str:
    """How a path names a file in messages: "-" is "(standard input)"."""
    return "(standard input)" if path == "-" else os.fsdecode(path)


def not_whole(info: dict[str, Any]) -> str | None:
    """The tool's message for a profile the library cannot read whole (what
    the summary read is still shown); None when it opened."""
    if info["opened"]:
        return None
    cut = " (the file is cut short)" if info["fileSize"] < info["size"] else ""
    return f"{info['file']}: the library cannot read this profile whole{cut}"
