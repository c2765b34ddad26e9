"""The measurement document of docs/measurements.md, checked and turned into
the library's measurement records, as `tessokit create` does."""

from __future__ import annotations

import math
TYPE_CHECKING = False
if TYPE_CHECKING:
    from typing import Any, Iterable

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
        c.table = [t.at(i).between(0.0, 1.0) for i in range(count)]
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
    return c


def _chromaticity_area(a: tuple[float, float, float], b: tuple[float, float, float], c: tuple[float, float, float]) -> float:
    """The signed area spanned by three chromaticities (0 on one line)."""

    def xy(v: tuple[float, float, float]) -> tuple[float, float]:
        s = v[0] + v[1] + v[2]
        return (v[0] / s, v[1] / s)

    p, q, r = xy(a), xy(b), xy(c)
    return 0.5 * ((q[0] - p[0]) * (r[1] - p[1]) - (r[0] - p[0]) * (q[1] - p[1]))


def parse(document: Any) -> Measurements:
    """Checks a measurement document (a dict as json.load gives it)."""
    root = _Node(document, "")
    root.expect_object(("whiteLuminance", "white", "black", "red", "green", "blue", "trc"))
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
