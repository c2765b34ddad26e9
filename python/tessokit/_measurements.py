"""The measurement document of docs/measurements.md, checked and turned into
the library's measurement records, as `tessokit create` does."""

from __future__ import annotations

import bisect
import json
import math
import re
TYPE_CHECKING = False
if TYPE_CHECKING:
    from typing import Any, Iterable, Iterator

from ._errors import MeasurementError
from ._records import TRC_GAMMA, TRC_PARAMETRIC, TRC_TABLE, Colour, DisplayData, DisplayData10bit

# What a profile can hold: a one-entry 'curv' stores its gamma as u8Fixed8,
# a 'para' its parameters as s15Fixed16.
_MAX_GAMMA = 65535.0 / 256.0
_MIN_FIXED = -32768.0
_MAX_FIXED = 32767.0 + 65535.0 / 65536.0
# The parameters of each parametricCurveType function type.
_PARAM_COUNT = (1, 3, 4, 5, 7)
_FUNCTION = "create_display_profile"


def _num(v: float) -> str:
    return "%.10g" % v


def _kind(v: Any) -> str:
    if isinstance(v, dict):
        return "an object"
    if isinstance(v, (list, tuple)):
        return "an array"
    if isinstance(v, str):
        return "a string"
    if isinstance(v, bool):
        return "a boolean"
    if v is None:
        return "null"
    if _is_number(v):
        return "a number"
    return f"a {type(v).__name__}"


def _is_number(v: Any) -> bool:
    return isinstance(v, (int, float)) and not isinstance(v, bool)


class _Node:
    """A value of the document and the path that leads to it."""

    __slots__ = ("value", "path")

    def __init__(self, value: Any, path: str) -> None:
        self.value = value
        self.path = path

    def fail(self, what: str) -> MeasurementError:
        return MeasurementError(_FUNCTION, f"{self.path or '(top level)'}: {what}")

    def child(self, name: str) -> str:
        return f"{self.path}.{name}" if self.path else name

    def has(self, name: str) -> bool:
        return name in self.value

    def member(self, name: str) -> _Node:
        if name not in self.value:
            raise MeasurementError(_FUNCTION, f"{self.child(name)}: missing")
        return _Node(self.value[name], self.child(name))

    def at(self, i: int) -> _Node:
        return _Node(self.value[i], f"{self.path}[{i}]")

    def expect_object(self, names: Iterable[str]) -> None:
        """An object whose members are among names; members whose names
        start with '_' are comments."""
        names = tuple(names)
        if not isinstance(self.value, dict):
            raise self.fail(f"must be an object, not {_kind(self.value)}")
        for key in sorted(self.value, key=lambda k: str(k).encode("utf-8", "surrogateescape")):
            if not isinstance(key, str):
                raise self.fail(f"member names must be strings, not {_kind(key)}")
            if key.startswith("_") or key in names:
                continue
            raise MeasurementError(_FUNCTION, f"{self.child(key)}: unknown member (expected {', '.join(names)})")

    def expect_array(self) -> None:
        if not isinstance(self.value, (list, tuple)):
            raise self.fail(f"must be an array, not {_kind(self.value)}")

    def number(self) -> float:
        if not _is_number(self.value):
            raise self.fail(f"must be a number, not {_kind(self.value)}")
        try:
            v = float(self.value)
        except OverflowError:
            raise self.fail("must be a finite number") from None
        if not math.isfinite(v):
            raise self.fail("must be a finite number")
        return v

    def between(self, lo: float, hi: float) -> float:
        v = self.number()
        if not (lo <= v <= hi):
            raise self.fail(f"{_num(v)} is outside {_num(lo)} to {_num(hi)}")
        return v


class _Curve:
    __slots__ = ("kind", "gamma", "table", "function_type", "params")

    def __init__(self) -> None:
        self.kind = TRC_GAMMA
        self.gamma = 1.0
        self.table: list[float] = []
        self.function_type = 0
        self.params = [0.0] * 7


class Measurements:
    """A checked measurement document (tristimulus values in its own scale)."""

    __slots__ = ("white_luminance", "white", "black", "red", "green", "blue", "curves")

    def __init__(self) -> None:
        self.white_luminance = 0.0
        self.white = self.black = self.red = self.green = self.blue = (0.0, 0.0, 0.0)
        self.curves: list[_Curve] = []

    def table_length(self) -> int:
        """The length of the tables among the curves (0 when none is one)."""
        for c in self.curves:
            if c.kind == TRC_TABLE:
                return len(c.table)
        return 0


def _colour(n: _Node, black: bool) -> tuple[float, float, float]:
    """{"X","Y","Z"} or {"x","y","Y"}; a white or primary needs Y > 0, the
    black may be 0."""
    n.expect_object(("X", "Y", "Z", "x", "y"))
    chromaticity = n.has("x") or n.has("y")
    if chromaticity and (n.has("X") or n.has("Z")):
        raise n.fail("mixes the {X, Y, Z} and {x, y, Y} forms; give one of them")
    lum = n.member("Y")
    Y = lum.number()
    if (Y < 0.0) if black else (Y <= 0.0):
        raise lum.fail("must not be negative" if black else "must be above 0")
    if chromaticity:
        x = n.member("x").between(0.0, 1.0)
        ny = n.member("y")
        y = ny.between(0.0, 1.0)
        if y <= 0.0:
            raise ny.fail("must be above 0")
        if x + y > 1.0:
            raise n.fail(f"x + y is {_num(x + y)}, above 1")
        return (x * Y / y, Y, (1.0 - x - y) * Y / y)
    values = []
    for name in ("X", "Z"):
        m = n.member(name)
        v = m.number()
        if v < 0.0:
            raise m.fail("must not be negative")
        values.append(v)
    return (values[0], Y, values[1])


def pow_c(x: float, y: float) -> float:
    """C's pow: NaN or infinity where Python raises."""
    try:
        return math.pow(x, y)
    except ValueError:
        return math.nan
    except OverflowError:
        return math.inf


def div_c(a: float, b: float) -> float:
    """IEEE division, as C divides."""
    if b == 0.0:
        if a == 0.0 or math.isnan(a):
            return math.nan
        return math.copysign(math.inf, a) * math.copysign(1.0, b)
    return a / b


def _threshold(kind: int, p: list[float]) -> float:
    """Where a parametric function changes from its lower to its upper part
    (types 1 to 4); none for type 0."""
    if kind in (1, 2):
        return div_c(-p[2], p[1])
    if kind in (3, 4):
        return p[4]
    return -math.inf


def _above(kind: int, p: list[float], x: float) -> float:
    g, a, b, c, _, e, _ = p
    y = pow_c(x, g) if kind == 0 else pow_c(a * x + b, g)
    return y + c if kind == 2 else y + e if kind == 4 else y


def _below(kind: int, p: list[float], x: float) -> float:
    c, f = p[3], p[6]
    return (0.0, 0.0, c, c * x, c * x + f)[kind]


def parametric(kind: int, p: list[float], x: float) -> float:
    """The ICC parametricCurveType function of the type at x."""
    return _above(kind, p, x) if x >= _threshold(kind, p) else _below(kind, p, x)


# Inputs at which a parametric curve is checked, besides its threshold.
_PARAMETRIC_SAMPLES = 4096


def _check_parametric(curve: _Node, params: _Node, c: _Curve) -> None:
    """A parametric curve a profile can use: an exponent above 0 (as a
    gamma), a rising power part for types 1 and 2, and over 0 ... 1 finite,
    never falling (its threshold included), ending between 0 and 1 at x = 1."""
    kind, p = c.function_type, c.params
    if not p[0] > 0.0:
        raise params.at(0).fail(f"the exponent g is {_num(p[0])}; it must be above 0, as a gamma")
    if kind in (1, 2) and p[1] == 0.0:
        raise params.at(1).fail("a is 0, so the curve never rises")
    t = _threshold(kind, p)
    xs = [i / _PARAMETRIC_SAMPLES for i in range(_PARAMETRIC_SAMPLES + 1)]
    if 0.0 < t < 1.0:
        xs.insert(bisect.bisect_right(xs, t), t)
    last = 0.0
    for i, x in enumerate(xs):
        y = parametric(kind, p, x)
        if not math.isfinite(y):
            raise curve.fail(f"has no finite value at x = {_num(x)}")
        # Just below the threshold the curve has its lower part's value.
        before = _below(kind, p, t) if x == t and i else last
        if i and y < before:
            raise curve.fail(
                f"falls from {_num(before)} to {_num(y)} at x = {_num(x)}; a tone curve does not fall"
            )
        last = y
    if not 0.0 <= last <= 1.0:
        raise curve.fail(f"ends at {_num(last)} at x = 1; a tone curve ends between 0 and 1")
    if not last > 0.0:
        raise curve.fail("ends at 0 at x = 1; a tone curve rises above 0")


def _curve(n: _Node) -> _Curve:
    n.expect_object(("gamma", "table", "parametric"))
    forms = int(n.has("gamma")) + int(n.has("table")) + int(n.has("parametric"))
    if forms == 0:
        raise n.fail("needs one of gamma, table or parametric")
    if forms > 1:
        raise n.fail("has more than one of gamma, table and parametric")
    c = _Curve()
    if n.has("gamma"):
        g = n.member("gamma")
        c.kind = TRC_GAMMA
        c.gamma = g.number()
        if not (0.0 < c.gamma <= _MAX_GAMMA):
            raise g.fail(f"{_num(c.gamma)} is outside what a profile holds (above 0, at most {_num(_MAX_GAMMA)})")
    elif n.has("table"):
        t = n.member("table")
        t.expect_array()
        count = len(t.value)
        if count not in (256, 1024):
            raise t.fail(f"{count} entries, expected 256 or 1024")
        c.kind = TRC_TABLE
        for i in range(count):
            v = t.at(i).between(0.0, 1.0)
            if c.table and v < c.table[-1]:
                raise t.at(i).fail(
                    f"{_num(v)} is below the entry before it ({_num(c.table[-1])}); a tone curve does not fall"
                )
            c.table.append(v)
        if c.table[-1] <= 0.0:
            raise t.fail("every entry is 0; a tone curve rises above 0")
    else:
        p = n.member("parametric")
        p.expect_object(("type", "params"))
        ft = p.member("type")
        if not isinstance(ft.value, int) or isinstance(ft.value, bool) or not 0 <= ft.value <= 4:
            raise ft.fail("must be an integer 0 to 4")
        c.kind = TRC_PARAMETRIC
        c.function_type = ft.value
        params = p.member("params")
        params.expect_array()
        want = _PARAM_COUNT[c.function_type]
        if len(params.value) != want:
            raise params.fail(f"{len(params.value)} values, function type {c.function_type} takes {want}")
        for i in range(want):
            c.params[i] = params.at(i).between(_MIN_FIXED, _MAX_FIXED)
        _check_parametric(p, params, c)
    return c


def _chromaticity_area(a: tuple[float, float, float], b: tuple[float, float, float], c: tuple[float, float, float]) -> float:
    """The signed area spanned by three chromaticities (0 on one line)."""

    def xy(v: tuple[float, float, float]) -> tuple[float, float]:
        s = v[0] + v[1] + v[2]
        return (v[0] / s, v[1] / s)

    p, q, r = xy(a), xy(b), xy(c)
    return 0.5 * ((q[0] - p[0]) * (r[1] - p[1]) - (r[0] - p[0]) * (q[1] - p[1]))


# The CIE 1931 spectral locus (2° observer): x, y of monochromatic light
# from 380 to 700 nm; the line from its last point back to its first (the
# purples) closes it.
_SPECTRAL_LOCUS = (
    (0.1741, 0.0050), (0.1738, 0.0049), (0.1733, 0.0048), (0.1726, 0.0048), (0.1714, 0.0051),  # 380-420
    (0.1689, 0.0069), (0.1644, 0.0109), (0.1566, 0.0177), (0.1440, 0.0297), (0.1241, 0.0578),  # 430-470
    (0.1096, 0.0868), (0.0913, 0.1327), (0.0687, 0.2007), (0.0454, 0.2950), (0.0235, 0.4127),  # 475-495
    (0.0082, 0.5384), (0.0039, 0.6548), (0.0139, 0.7502), (0.0389, 0.8120), (0.0743, 0.8338),  # 500-520
    (0.1142, 0.8262), (0.1547, 0.8059), (0.1929, 0.7816), (0.2296, 0.7543), (0.2658, 0.7243),  # 525-545
    (0.3016, 0.6923), (0.3373, 0.6589), (0.3731, 0.6245), (0.4087, 0.5896), (0.4441, 0.5547),  # 550-570
    (0.4788, 0.5202), (0.5125, 0.4866), (0.5448, 0.4544), (0.5752, 0.4242), (0.6029, 0.3965),  # 575-595
    (0.6270, 0.3725), (0.6658, 0.3340), (0.6915, 0.3083), (0.7079, 0.2920), (0.7190, 0.2809),  # 600-640
    (0.7260, 0.2740), (0.7300, 0.2700), (0.7334, 0.2666), (0.7347, 0.2653),  # 650-700
)


def _xy(v: tuple[float, float, float]) -> tuple[float, float]:
    s = v[0] + v[1] + v[2]
    return (v[0] / s, v[1] / s)


def _side(a: tuple[float, float], b: tuple[float, float], p: tuple[float, float]) -> float:
    """Which side of the line from a to b the point p lies on: > 0 left."""
    return (b[0] - a[0]) * (p[1] - a[1]) - (b[1] - a[1]) * (p[0] - a[0])


def _inside_spectral_locus(p: tuple[float, float]) -> bool:
    """Crossings of a ray towards +x (the locus is one closed polygon)."""
    inside = False
    j = len(_SPECTRAL_LOCUS) - 1
    for i, a in enumerate(_SPECTRAL_LOCUS):
        b = _SPECTRAL_LOCUS[j]
        if (a[1] > p[1]) != (b[1] > p[1]) and p[0] < (b[0] - a[0]) * (p[1] - a[1]) / (b[1] - a[1]) + a[0]:
            inside = not inside
        j = i
    return inside


def _xy_text(p: tuple[float, float]) -> str:
    return "x %.4f, y %.4f" % p


def _check_colours(m: Measurements) -> None:
    """What the profile's XYZ numbers and 'lumi' can hold, the white inside
    the spectral locus and inside the triangle of the primaries."""
    if m.white_luminance > _MAX_FIXED:
        raise MeasurementError(
            _FUNCTION,
            f"whiteLuminance: {_num(m.white_luminance)} cd/m² is more than a profile's 'lumi' holds ({_num(_MAX_FIXED)})",
        )
    colours = (("white", m.white), ("black", m.black), ("red", m.red), ("green", m.green), ("blue", m.blue))
    for place, colour in colours:
        for name, v in zip("XYZ", colour):
            if not abs(v) <= _MAX_FIXED:
                raise MeasurementError(
                    _FUNCTION,
                    f"{place}: {name} is {_num(v)}, more than a profile's XYZ numbers hold ({_num(_MAX_FIXED)})",
                )
    w = _xy(m.white)
    if not _inside_spectral_locus(w):
        raise MeasurementError(
            _FUNCTION, f"white: {_xy_text(w)} lies outside the spectral locus; no light has that colour"
        )
    r, g, b = _xy(m.red), _xy(m.green), _xy(m.blue)
    s1, s2, s3 = _side(r, g, w), _side(g, b, w), _side(b, r, w)
    if not ((s1 > 0 and s2 > 0 and s3 > 0) or (s1 < 0 and s2 < 0 and s3 < 0)):
        raise MeasurementError(
            _FUNCTION,
            f"white: {_xy_text(w)} lies outside the triangle of the primaries (red {_xy_text(r)}; "
            f"green {_xy_text(g)}; blue {_xy_text(b)}), which no mix of them reaches",
        )


# The deepest nesting of arrays and objects a document may have (the
# format itself needs 4).
MAX_DEPTH = 64


class _Frame:
    """An array or object being read: where in it the reader is, and the
    member names it has given so far."""

    __slots__ = ("array", "index", "key", "keys")

    def __init__(self, array: bool) -> None:
        self.array = array
        self.index = 0
        self.key = ""
        self.keys: set[str] = set()


def _path(frames: list[_Frame], levels: int | None = None) -> str:
    """The path to the value being read, as the messages name it; of a deep
    one the first levels only."""
    path = ""
    for n, f in enumerate(frames):
        if n == levels:
            return path + "..."
        if f.array:
            path += f"[{f.index}]"
        elif f.key or n:
            path += ("." if path else "") + f.key
    return path or "(top level)"


def _too_deep(frames: list[_Frame]) -> MeasurementError:
    return MeasurementError(_FUNCTION, f"{_path(frames, 4)}: nested deeper than {MAX_DEPTH} levels")


def _check_depth(document: Any) -> None:
    """Refuses a document nested deeper than MAX_DEPTH, ignored members
    included, naming the first place in document order."""
    if not isinstance(document, (dict, list, tuple)):
        return
    frames = [_Frame(not isinstance(document, dict))]
    members: list[Iterator[tuple[Any, Any]]] = [iter(_items(document))]
    while members:
        item = next(members[-1], None)
        if item is None:
            members.pop()
            frames.pop()
            continue
        f = frames[-1]
        if f.array:
            f.index = item[0]
        else:
            f.key = str(item[0])
        value = item[1]
        if isinstance(value, (dict, list, tuple)):
            if len(frames) >= MAX_DEPTH:
                raise _too_deep(frames)
            if not isinstance(value, dict) and not any(issubclass(t, _CONTAINERS) for t in set(map(type, value))):
                continue  # an array of plain values, passed over at once
            frames.append(_Frame(not isinstance(value, dict)))
            members.append(iter(_items(value)))


_CONTAINERS = (dict, list, tuple)


def _items(container: Any) -> Iterable[tuple[Any, Any]]:
    return container.items() if isinstance(container, dict) else enumerate(container)


# The tokens of JSON text that give its structure: strings (member names
# among them), brackets and colons, and the runs between them (of numbers,
# literals, commas and white space).
_TOKEN = re.compile(r'"(?:[^"\\]|\\.)*"|[\[\]{}:]|[^"\[\]{}:]+', re.S)


def _check_text(text: str) -> None:
    """Refuses JSON text that gives one member of an object twice, or that
    nests deeper than MAX_DEPTH, naming the first such place in the text."""
    frames: list[_Frame] = []
    string: str | None = None
    for token in _TOKEN.finditer(text):
        t = token.group()
        c = t[0]
        if c == '"':
            string = t
        elif c in "[{":
            if len(frames) >= MAX_DEPTH:
                raise _too_deep(frames)
            frames.append(_Frame(c == "["))
            string = None
        elif c in "]}":
            if not frames:
                return
            frames.pop()
            string = None
        elif c == ":":
            if frames and not frames[-1].array and string is not None:  # a member name
                f = frames[-1]
                try:
                    f.key = json.loads(string)
                except ValueError:  # not JSON after all: the parser says what is wrong
                    return
                if f.key in f.keys:
                    raise MeasurementError(_FUNCTION, f"{_path(frames)}: given twice")
                f.keys.add(f.key)
            string = None
        elif "," in t:  # a run between tokens: its commas part the values
            if frames and frames[-1].array:
                frames[-1].index += t.count(",")
            string = None


def _not_a_constant(name: str) -> Any:
    raise ValueError(f"{name} is not a JSON number")


def _finite_number(text: str) -> float:
    v = float(text)
    if not math.isfinite(v):
        raise ValueError(f"number overflow parsing '{text}'")
    return v


def load(text: str | bytes) -> Any:
    """A measurement document from JSON text, read as `tessokit create` reads
    a file: a member given twice in one object and nesting deeper than
    MAX_DEPTH are refused (so no reader's choice decides which value
    counts), and so are NaN and Infinity, which JSON does not have."""
    try:
        source = text.decode("utf-8") if isinstance(text, (bytes, bytearray)) else text
        document = json.loads(source, parse_constant=_not_a_constant, parse_float=_finite_number)
    except RecursionError:
        _check_text(source)
        raise MeasurementError(_FUNCTION, f"(top level): nested deeper than {MAX_DEPTH} levels") from None
    except ValueError as e:  # a syntax error or text that is not UTF-8
        raise MeasurementError(_FUNCTION, f"not valid JSON: {e}") from None
    _check_text(source)
    return document


def parse(document: Any) -> Measurements:
    """Checks a measurement document (a dict as json.load gives it)."""
    _check_depth(document)
    root = _Node(document, "")
    root.expect_object(("whiteLuminance", "white", "black", "red", "green", "blue", "trc", "calibration"))
    m = Measurements()
    if root.has("whiteLuminance"):
        lum = root.member("whiteLuminance")
        m.white_luminance = lum.number()
        if m.white_luminance <= 0.0:
            raise lum.fail("must be above 0 (leave it out when the luminance is not known)")
    m.white = _colour(root.member("white"), False)
    m.black = _colour(root.member("black"), True)
    m.red = _colour(root.member("red"), False)
    m.green = _colour(root.member("green"), False)
    m.blue = _colour(root.member("blue"), False)
    if m.black[1] >= m.white[1]:
        raise root.member("black").member("Y").fail(f"{_num(m.black[1])} is not below white.Y ({_num(m.white[1])})")
    if abs(_chromaticity_area(m.red, m.green, m.blue)) < 1e-6:
        raise MeasurementError(_FUNCTION, "red, green, blue: the primaries lie on one line of the chromaticity diagram")
    _check_colours(m)
    trc = root.member("trc")
    trc.expect_object(("red", "green", "blue"))
    channels = ("red", "green", "blue")
    m.curves = [_curve(trc.member(ch)) for ch in channels]
    first = -1
    for i, c in enumerate(m.curves):
        if c.kind != TRC_TABLE:
            continue
        if first < 0:
            first = i
        elif len(c.table) != len(m.curves[first].table):
            raise trc.member(channels[i]).member("table").fail(
                f"{len(c.table)} entries, but trc.{channels[first]}.table has {len(m.curves[first].table)}"
                " (all tables of a file need one length)"
            )
    return m


# Entries per channel a calibration may have (what a 'vcgt' table holds).
CALIBRATION_MIN_ENTRIES = 2
CALIBRATION_MAX_ENTRIES = 65535
_CALIBRATION_CHANNELS = ("red", "green", "blue")


def _cal_num(v: float) -> str:
    return "%.8g" % v


def calibration(document: Any) -> tuple[list[float], list[float], list[float]] | None:
    """The optional "calibration" member of a checked measurement document:
    the red, green and blue curves, outputs 0 ... 1 at the inputs
    i / (n - 1); None without one. Checked as `tessokit create` checks it,
    after the measurements."""
    if not isinstance(document, dict) or "calibration" not in document:
        return None
    return check_calibration(document["calibration"])


def check_calibration(cal: Any, where: str = "calibration") -> tuple[list[float], list[float], list[float]]:
    """Calibration curves in the form of the JSON member: an object with
    the arrays red, green and blue of one length (2 ... 65535 numbers, each
    in 0 ... 1); members whose names start with '_' are comments."""
    if not isinstance(cal, dict):
        raise MeasurementError(_FUNCTION, f"{where}: must be an object with the arrays red, green and blue")
    for key in sorted(cal, key=lambda k: str(k).encode("utf-8", "surrogateescape")):
        if not (key in _CALIBRATION_CHANNELS or (isinstance(key, str) and key.startswith("_"))):
            raise MeasurementError(_FUNCTION, f"{where}.{key}: unknown member (expected red, green, blue)")
    curves: list[list[float]] = []
    for name in _CALIBRATION_CHANNELS:
        path = f"{where}.{name}"
        if name not in cal:
            raise MeasurementError(_FUNCTION, f"{path}: missing")
        values = cal[name]
        if not isinstance(values, (list, tuple)):
            raise MeasurementError(_FUNCTION, f"{path}: must be an array of numbers")
        n = len(values)
        if not CALIBRATION_MIN_ENTRIES <= n <= CALIBRATION_MAX_ENTRIES:
            raise MeasurementError(_FUNCTION, f"{path}: {n} entries, expected 2 to 65535")
        if curves and n != len(curves[0]):
            raise MeasurementError(
                _FUNCTION,
                f"{path}: {n} entries, but {where}.red has {len(curves[0])} (the three curves need one length)",
            )
        curve: list[float] = []
        for i, v in enumerate(values):
            if not _is_number(v):
                raise MeasurementError(_FUNCTION, f"{path}[{i}]: must be a number")
            try:
                d = float(v)
            except OverflowError:
                d = math.copysign(math.inf, v)
            if not 0.0 <= d <= 1.0:
                raise MeasurementError(_FUNCTION, f"{path}[{i}]: {_cal_num(d)} is outside 0 to 1")
            curve.append(d)
        curves.append(curve)
    return (curves[0], curves[1], curves[2])


def _set_colour(c: Colour, v: tuple[float, float, float]) -> None:
    c.X, c.Y, c.Z = v


def to_record(m: Measurements, wide: bool) -> DisplayData | DisplayData10bit:
    """The library's record of the measurements (all other fields zero):
    ``DisplayData``, or ``DisplayData10bit`` for 1024-entry tables."""
    d: DisplayData | DisplayData10bit = DisplayData10bit() if wide else DisplayData()
    d.whiteLuminance = m.white_luminance
    _set_colour(d.white, m.white)
    _set_colour(d.black, m.black)
    _set_colour(d.red, m.red)
    _set_colour(d.green, m.green)
    _set_colour(d.blue, m.blue)
    for curve, t in zip(m.curves, (d.redTRC, d.greenTRC, d.blueTRC)):
        t.type = curve.kind
        if curve.kind == TRC_GAMMA:
            t.gamma = curve.gamma
        elif curve.kind == TRC_TABLE:
            n = min(len(curve.table), len(t.table))
            t.table[:n] = curve.table[:n]
        else:
            t.function_type = curve.function_type
            t.params = curve.params
    return d
