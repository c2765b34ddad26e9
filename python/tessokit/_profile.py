"""Profiles, summaries and display profiles over the library's handles."""

from __future__ import annotations

import ctypes
import operator
import os
import stat
from _weakref import ref as _weak_ref  # weakref's own, without importing weakref
from ctypes import byref, c_double, c_int32, c_uint16, c_uint32, c_void_p
from collections import namedtuple

TYPE_CHECKING = False  # typing is not imported at run time: it costs a third of the import
if TYPE_CHECKING:
    from typing import Any, NamedTuple, Sequence, TypeVar, Union

    PathLike = Union[str, bytes, os.PathLike[str], os.PathLike[bytes]]
    _Self = TypeVar("_Self", bound="Handled")

from . import _lib
from ._errors import BadValueError, OperationFailedError, TessoError, error_for, file_error
from ._records import SummaryTagInfo

_L = _lib.lib
_F = _lib.fast
_lock = _lib.lock
_tuple_new = tuple.__new__

# One text buffer kept for the readers, which are told its size (the
# library's Sized text readers); a text that does not fit gets a buffer of
# its own size, kept as the shared one up to _SCRATCH_MAX.
_SCRATCH_MAX = 1 << 20
_scratch = ctypes.create_string_buffer(1 << 12)
_scratch_lock = _lib.new_lock()


def _read_sized(reader: Any, args: tuple[object, ...]) -> tuple[int, bytes]:
    """Calls a Sized text reader as reader(*args, buffer, &size): its code
    and, on success, the text's bytes."""
    global _scratch
    size = c_uint32(0)
    shared = _scratch_lock.acquire(False)  # another thread's read may hold it
    try:
        buf = _scratch if shared else ctypes.create_string_buffer(1 << 12)
        size.value = len(buf)
        e = int(reader(*args, buf, byref(size)))
        if e == 8:  # too little room: size says how much the text needs
            buf = ctypes.create_string_buffer(size.value)
            if shared and size.value <= _SCRATCH_MAX:
                _scratch = buf
            e = int(reader(*args, buf, byref(size)))
        return e, (buf.value if e == 0 else b"")
    finally:
        if shared:
            _scratch_lock.release()

# The largest image the library takes in one call (its length is 32-bit).
_MAX_IMAGE = 0xFFFFFFFF

_SIG_MLUC = 0x6D6C7563  # 'mluc'
_SIG_DESC = 0x64657363  # 'desc'
_SIG_CPRT = 0x63707274  # 'cprt'
_SIG_VCGT = 0x76636774  # 'vcgt'
_EN = 0x656E  # "en"
_US = 0x5553  # "US"


if TYPE_CHECKING:

    class Tag(NamedTuple):
        signature: str
        type: str
        offset: int
        size: int

    class SummaryTag(NamedTuple):
        signature: str
        offset: int
        size: int

    class Vcgt(NamedTuple):
        form: str
        channels: int
        entries: int
        entry_size: int
        curves: tuple[list[float], list[float], list[float]] | None
        formulas: tuple[tuple[float, float, float], tuple[float, float, float], tuple[float, float, float]] | None

else:
    Tag = namedtuple("Tag", "signature type offset size", module="tessokit")
    SummaryTag = namedtuple("SummaryTag", "signature offset size", module="tessokit")
    Vcgt = namedtuple("Vcgt", "form channels entries entry_size curves formulas", module="tessokit")
Tag.__doc__ = """One entry of a profile's tag table: signature and type (4-character
str), offset and size. Offset and size are those of the source (or of the
last save or ``to_bytes``); a tag attached since then reports 0 and 0."""
SummaryTag.__doc__ = """One entry of the tag table of a profile file, as the summary reads it."""
Vcgt.__doc__ = """A profile's video-card gamma table ('vcgt'): ``form`` "table",
"formula" or "unknown" (content kept and saved as it came, never
evaluated); ``channels`` (1 or 3 for a table, 3 for a formula),
``entries`` and ``entry_size`` (bytes, 1 or 2) of a table (0 for a
formula); ``curves``, the red, green and blue outputs 0 ... 1 at evenly
spaced inputs (a table's own entries, a formula or a one-entry table at
256 inputs), None for the unknown form; ``formulas``, per channel
``(gamma, minimum, maximum)`` of a formula, else None."""

VCGT_FORMS = ("table", "formula", "unknown")
# Inputs at which a formula, or a table of one entry, is sampled.
VCGT_SAMPLES = 256
_VCGT_MAX_ENTRIES = 65535


def vcgt_sample_count(form: int, entries: int) -> int:
    """Samples of each channel: a table at its entries, anything else at 256."""
    return entries if form == 0 and entries >= 2 else VCGT_SAMPLES


def vcgt_channel(handle: int, channel: int, count: int) -> tuple[int, list[float]]:
    """A channel of the handle's 'vcgt' at count inputs: the code and the values."""
    values = (c_double * count)()
    e = int(_L.TessoGetVCGTtagChannel(handle, channel, count, values))
    return e, list(values)


def write_vcgt_table(profile: Profile, red: Any, green: Any, blue: Any) -> None:
    """Replaces the profile's 'vcgt' by a table of the three curves."""
    curves = []
    for name, curve in (("red", red), ("green", green), ("blue", blue)):
        try:
            values = [float(v) for v in curve]
        except (TypeError, ValueError) as e:
            raise BadValueError("set_vcgt", f"{name}: a sequence of numbers 0 to 1 ({e})") from None
        curves.append(values)
    n = len(curves[0])
    if any(len(c) != n for c in curves):
        raise BadValueError(
            "set_vcgt", f"red, green, blue have {', '.join(str(len(c)) for c in curves)} entries; they need one length"
        )
    arrays = [(c_double * max(n, 1))(*c) for c in curves]
    # The library checks the count; one past its most stands for any larger.
    count = min(n, _VCGT_MAX_ENTRIES + 1)
    with profile._lock:
        _check_tag(_L.TessoSetVCGTtagTable(profile._handle, count, *arrays), "TessoSetVCGTtagTable", _SIG_VCGT)


_SIG_TEXTS: dict[int, str] = {}
_SIG_TEXTS_MAX = 4096  # a file may hold any signatures: the cache stays small


def sig_to_str(sig: int) -> str:
    """A signature as its four characters ('mntr' for 0x6D6E7472); every
    byte is one character (Latin-1), so the text always has four."""
    text = _SIG_TEXTS.get(sig)
    if text is None:
        text = sig.to_bytes(4, "big").decode("latin-1")
        if len(_SIG_TEXTS) < _SIG_TEXTS_MAX:
            _SIG_TEXTS[sig] = text
    return text


def str_to_sig(text: str, what: str = "signature") -> int:
    """Four characters (a shorter text is padded with spaces) as a signature."""
    if not isinstance(text, str):
        raise BadValueError(what, f"a signature is a str of up to 4 characters, not {type(text).__name__}")
    try:
        raw = text.encode("latin-1")
    except UnicodeEncodeError:
        raise BadValueError(what, f"{text!r} has a character outside Latin-1") from None
    if len(raw) > 4:
        raise BadValueError(what, f"{text!r} is longer than 4 characters")
    return int.from_bytes(raw.ljust(4, b" "), "big")


def _code_to_str(code: int) -> str:
    return code.to_bytes(2, "big").decode("latin-1")


def c_text(text: str, what: str) -> bytes:
    """A text as the NUL-terminated UTF-8 bytes the library takes."""
    if not isinstance(text, str):
        raise BadValueError(what, f"must be a str, not {type(text).__name__}")
    if "\0" in text:
        raise BadValueError(what, "a text cannot hold a NUL character")
    return text.encode("utf-8", "surrogateescape")


def c_path(path: PathLike, what: str) -> bytes:
    raw = os.fsencode(path)
    if b"\0" in raw:
        raise BadValueError(what, "a path cannot hold a NUL character")
    return raw


def _check(code: int, function: str) -> None:
    if code:
        raise error_for(code, function)


def tag_error(code: int, function: str, sig: int, holds: str | None = None) -> TessoError:
    """The exception for a code an export gave for the tag under sig: a
    missing tag or one of another type (and, given, the type it holds) is
    named in the message."""
    message = None
    if code == 3:
        message = f"no {sig_to_str(sig)!r} tag"
    elif code == 4:
        message = f"the {sig_to_str(sig)!r} tag has another type" + (f" ({holds!r})" if holds else "")
    return error_for(code, function, message)


def _check_tag(code: int, function: str, sig: int) -> None:
    if code:
        raise tag_error(code, function, sig)


# Why the library refuses an image; it says no more than that (code 1).
NOT_A_PROFILE = "not an ICC profile (or a damaged one)"


def _name(path: object) -> str:
    """How a path is named in messages."""
    return os.fsdecode(path) if isinstance(path, (str, bytes, os.PathLike)) else repr(path)


def _read_bounded(f: Any) -> bytes:
    """The bytes of an open profile file: a regular file's as many as its
    size; a pipe's or a device's no more than the profile's header claims
    (so /dev/zero or an endless pipe cannot fill the memory)."""
    st = os.fstat(f.fileno())
    if stat.S_ISREG(st.st_mode):
        return bytes(f.read(min(st.st_size, _MAX_IMAGE + 1)))
    head = f.read(128)
    claimed = int.from_bytes(head[:4], "big") if len(head) >= 4 else 0
    chunks = [head]
    left = claimed - len(head)
    while left > 0:
        chunk = f.read(min(left, 1 << 20))
        if not chunk:
            break
        chunks.append(chunk)
        left -= len(chunk)
    return b"".join(chunks)


# Which Profile owns each handle (a weak reference to it): one object per
# handle, so no two close one profile, nor one another's after a handle
# comes back from TessoAllClose. Re-entrant: a profile collected while its
# thread holds the lock closes through it.
_owners: dict[int, Any] = {}
_owners_lock = _lib.new_rlock()


def _handle_value(handle: object) -> int:
    """A handle as the library takes it: an int within 32 signed bits (a
    larger one would be cut to another profile's handle on its way)."""
    if isinstance(handle, bool):
        raise BadValueError("Profile", f"a handle is an int, not {handle!r}")
    try:
        h = operator.index(handle)  # type: ignore[arg-type]
    except TypeError:
        raise BadValueError("Profile", f"a handle is an int, not {type(handle).__name__}") from None
    if not -0x80000000 <= h <= 0x7FFFFFFF:
        raise BadValueError("Profile", f"handle {h} is outside the 32-bit signed range of the library's handles")
    return h


class Handled:
    """An object over one of the library's handles (a profile, readings, a
    calibration): released by :meth:`close`, on leaving a ``with`` block,
    or when the object is collected. Subclasses hold ``_handle`` and say
    how a handle is released (``_close``)."""

    __slots__ = ()
    _handle: int

    @property
    def handle(self) -> int:
        """The library's handle (0 once closed)."""
        return self._handle

    @property
    def closed(self) -> bool:
        return self._handle == 0

    def close(self) -> None:
        """Closes the handle; closing a closed object does nothing."""
        h, self._handle = self._handle, 0  # type: ignore[misc]  # the subclass's slot
        if h:
            self._close(h)

    def _close(self, h: int) -> None:
        raise NotImplementedError

    def __enter__(self: _Self) -> _Self:
        return self

    def __exit__(self, *exc: object) -> None:
        self.close()

    def __del__(self) -> None:
        h = getattr(self, "_handle", 0)
        if h:
            self._handle = 0  # type: ignore[misc]  # the subclass's slot
            try:
                self._close(h)
            except Exception:  # interpreter shutdown: the module may be gone
                pass


class Profile(Handled):
    """An ICC profile held by the library under a handle.

    Make one with :meth:`open`, :meth:`from_bytes`, :meth:`create` or
    :func:`create_display_profile`. A profile is a context manager: its
    handle is closed on leaving the ``with`` block, by :meth:`close`, or
    when the object is collected. A closed profile raises
    :class:`NoProfileError` on every use.
    """

    __slots__ = ("_handle", "_image_hint", "_lock", "_owner", "__weakref__")

    def __init__(self, handle: int, text_room: int | None = None) -> None:
        """Takes over an open handle of the library (closed by this object).

        The handle must be a signed 32-bit int naming an open profile that
        no other :class:`Profile` owns (else BadValueError, or
        NoProfileError for a handle the library does not know). The
        profile is written once, which checks it. ``text_room`` is accepted
        for older callers and ignored: texts are read with a buffer whose
        size the library is told."""
        if text_room is not None:
            import warnings  # only then: the import costs a tenth of the package's

            warnings.warn("Profile(handle, text_room): text_room is ignored", DeprecationWarning, stacklevel=2)
        self._handle = 0
        self._adopt(_handle_value(handle), issued=False)
        try:
            self.to_bytes()  # checks that the handle names an open profile
        except TessoError:
            self._disown()  # not taken over: the caller keeps the handle
            raise

    @classmethod
    def _issued(cls, handle: int, image_hint: int = 0) -> Profile:
        """A profile for a handle the library has just issued to the package."""
        profile = cls.__new__(cls)
        profile._handle = 0
        profile._adopt(handle, issued=True)
        profile._image_hint = image_hint
        return profile

    def _adopt(self, handle: int, issued: bool) -> None:
        """Registers this object as the one owner of the handle. A handle
        the library has just issued may still be listed for a profile
        closed under it by TessoAllClose: that stale object is let go."""
        # A profile's own calls take turns (under the package's one lock
        # while that serialises every call).
        self._lock = _lock if _lib.SERIALIZE_CALLS else _lib.new_rlock()
        self._image_hint = 0
        owner = self._owner = _weak_ref(self)
        with _owners_lock:
            old = _owners.get(handle)
            if old is not None:
                stale = old()
                if not issued:
                    raise BadValueError("Profile", f"handle {handle} is already owned by another Profile")
                if stale is not None:
                    stale._handle = 0
            _owners[handle] = owner
            self._handle = handle

    def _disown(self) -> None:
        """Forgets the handle without closing it."""
        h, self._handle = self._handle, 0
        with _owners_lock:
            if _owners.get(h) is self._owner:
                del _owners[h]

    # ---- Lifetime ----

    @classmethod
    def open(cls, path: PathLike) -> Profile:
        """Opens an ICC profile file. The file is read (a pipe or a device
        no further than the size its header claims) and its bytes handed to
        the library (``TessoCreateWithBytes``)."""
        try:
            with open(path, "rb") as f:
                data = _read_bounded(f)
        except OSError as e:
            raise file_error("Profile.open", f"{_name(path)}: {e.strerror or e}", e, _name(path)) from e
        return cls._from_image(data, f"{_name(path)}: ")

    @classmethod
    def from_bytes(cls, data: bytes | bytearray | memoryview) -> Profile:
        """A profile read from an image in memory (the bytes are not kept)."""
        return cls._from_image(data if isinstance(data, bytes) else bytes(data), "")

    @classmethod
    def _from_image(cls, raw: bytes, where: str) -> Profile:
        """A profile from an image; where heads the messages (a file's name)."""
        if len(raw) > _MAX_IMAGE:
            raise OperationFailedError("TessoCreateWithBytes", f"{where}the image is larger than 4 GiB - 1 bytes")
        h = c_int32(0)
        with _lock:
            e = _L.TessoCreateWithBytes(raw, len(raw), byref(h))
            if e:
                # The library's reason ("not an ICC profile: no 'acsp' signature at byte 36").
                said = _L.TessoGetLastErrorMessage()
                reason = said.decode("utf-8", "replace") if said else NOT_A_PROFILE if e == 1 else None
                if h.value:
                    _L.TessoClose(h.value)  # a handle is issued even for bytes that are no profile
                raise error_for(e, "TessoCreateWithBytes", None if reason is None else f"{where}{reason}")
            return cls._issued(h.value, len(raw))

    @classmethod
    def create(cls) -> Profile:
        """A new, empty profile with a default header and no tags."""
        h = c_int32(0)
        with _lock:
            _check(_L.TessoCreate(byref(h)), "TessoCreate")
            return cls._issued(h.value)

    def _close(self, h: int) -> None:
        """Closes h if this object still owns it (a profile let go as stale
        leaves it to its new owner); only then does h leave the owners, so
        no one takes it over while it closes."""
        with _owners_lock:
            mine = _owners.get(h) is self._owner
        if mine:
            with self._lock:
                _L.TessoClose(h)
            with _owners_lock:
                if _owners.get(h) is self._owner:
                    del _owners[h]

    def __repr__(self) -> str:
        if not self._handle:
            return "<tessokit.Profile closed>"
        return f"<tessokit.Profile handle {self._handle}>"

    # ---- Writing ----

    def save(self, path: PathLike) -> None:
        """Writes the profile to a file; an existing file is replaced only
        once the whole profile was written."""
        raw = c_path(path, "TessoSave")
        with self._lock:
            _check(_L.TessoSave(self._handle, raw), "TessoSave")

    def to_bytes(self) -> bytes:
        """The profile as the library writes it."""
        size = c_uint32(0)
        with self._lock:
            h = self._handle
            # A first guess from the last image; a short buffer makes the
            # library report the length needed.
            length = max(1 << 16, self._image_hint + 4096)
            while True:
                buf = ctypes.create_string_buffer(length)
                e = _L.TessoGetBytes(h, buf, length)
                if e == 8 and length < _MAX_IMAGE:
                    _check(_L.TessoGetSize(h, byref(size)), "TessoGetSize")
                    length = size.value if size.value > length else min(2 * length, _MAX_IMAGE)
                    continue
                _check(e, "TessoGetBytes")
                break
            _check(_L.TessoGetSize(h, byref(size)), "TessoGetSize")
            written = min(size.value, length)  # never past the buffer
            self._image_hint = written
            return ctypes.string_at(buf, written)

    # ---- Header ----

    def _get_u32(self, getter: Any, name: str) -> int:
        v = c_uint32(0)
        with self._lock:
            _check(getter(self._handle, byref(v)), name)
        return v.value

    def _set_u32(self, setter: Any, name: str, value: int) -> None:
        with self._lock:
            _check(setter(self._handle, value), name)

    @property
    def version(self) -> float:
        """The ICC version as a float (4.2, 2.1, ...); settable to 2.0, 2.1,
        2.2, 4.0 or 4.2 (no tag is converted)."""
        v = c_double(0.0)
        with self._lock:
            _check(_L.TessoGetVersion(self._handle, byref(v)), "TessoGetVersion")
        return round(v.value, 2)  # the library rounds to single precision

    @version.setter
    def version(self, value: float) -> None:
        with self._lock:
            _check(_L.TessoSetVersion(self._handle, float(value)), "TessoSetVersion")

    @property
    def device_class(self) -> str:
        """The profile class signature ('mntr', 'prtr', ...)."""
        return sig_to_str(self._get_u32(_L.TessoGetProfClass, "TessoGetProfClass"))

    @device_class.setter
    def device_class(self, value: str) -> None:
        self._set_u32(_L.TessoSetProfClass, "TessoSetProfClass", str_to_sig(value, "device_class"))

    @property
    def colour_space(self) -> str:
        """The colour space of the data ('RGB ', 'GRAY', ...)."""
        return sig_to_str(self._get_u32(_L.TessoGetColorSpace, "TessoGetColorSpace"))

    @colour_space.setter
    def colour_space(self, value: str) -> None:
        self._set_u32(_L.TessoSetColorSpace, "TessoSetColorSpace", str_to_sig(value, "colour_space"))

    @property
    def pcs(self) -> str:
        """The profile connection space ('XYZ ' or 'Lab ')."""
        return sig_to_str(self._get_u32(_L.TessoGetPCS, "TessoGetPCS"))

    @pcs.setter
    def pcs(self, value: str) -> None:
        self._set_u32(_L.TessoSetPCS, "TessoSetPCS", str_to_sig(value, "pcs"))

    @property
    def rendering_intent(self) -> int:
        """The rendering intent: 0 perceptual, 1 media-relative colorimetric,
        2 saturation, 3 ICC-absolute colorimetric (an int, not a signature)."""
        return self._get_u32(_L.TessoGetRenderingIntent, "TessoGetRenderingIntent")

    @rendering_intent.setter
    def rendering_intent(self, value: int) -> None:
        if not 0 <= int(value) <= 0xFFFFFFFF:
            raise BadValueError("rendering_intent", f"{value} is not a 32-bit unsigned number")
        self._set_u32(_L.TessoSetRenderingIntent, "TessoSetRenderingIntent", int(value))

    @property
    def manufacturer(self) -> str:
        return sig_to_str(self._get_u32(_L.TessoGetManufacturer, "TessoGetManufacturer"))

    @manufacturer.setter
    def manufacturer(self, value: str) -> None:
        self._set_u32(_L.TessoSetManufacturer, "TessoSetManufacturer", str_to_sig(value, "manufacturer"))

    @property
    def model(self) -> str:
        return sig_to_str(self._get_u32(_L.TessoGetModel, "TessoGetModel"))

    @model.setter
    def model(self, value: str) -> None:
        self._set_u32(_L.TessoSetModel, "TessoSetModel", str_to_sig(value, "model"))

    @property
    def creator(self) -> str:
        return sig_to_str(self._get_u32(_L.TessoGetCreator, "TessoGetCreator"))

    @creator.setter
    def creator(self, value: str) -> None:
        self._set_u32(_L.TessoSetCreator, "TessoSetCreator", str_to_sig(value, "creator"))

    # ---- Tags ----

    @property
    def tags(self) -> list[Tag]:
        """The tag table in file order (then tags in order of attachment)."""
        n = c_uint32(0)
        sig, typ, off, size = c_uint32(0), c_uint32(0), c_uint32(0), c_uint32(0)
        psig, ptyp, poff, psize = byref(sig), byref(typ), byref(off), byref(size)
        get = _F.TessoGetTagInfo
        tags: list[Tag] = []
        append = tags.append
        with self._lock:
            h = self._handle
            _check(_F.TessoGetNumTag(h, byref(n)), "TessoGetNumTag")
            for i in range(n.value):
                e = get(h, i, psig, ptyp, poff, psize)
                if e:
                    raise error_for(e, "TessoGetTagInfo")
                append(_tuple_new(Tag, (sig_to_str(sig.value), sig_to_str(typ.value), off.value, size.value)))
        return tags

    def tag_type(self, signature: str) -> str:
        """The type of the tag under a signature (NoTagError when absent)."""
        t = c_uint32(0)
        sig = str_to_sig(signature)
        with self._lock:
            _check_tag(_L.TessoGetTagTypeByTagSig(self._handle, sig, byref(t)), "TessoGetTagTypeByTagSig", sig)
        return sig_to_str(t.value)

    def delete_tag(self, signature: str) -> None:
        """Removes the tag under a signature; an absent one is not an error."""
        sig = str_to_sig(signature)
        with self._lock:
            _check_tag(_L.TessoDeleteTag(self._handle, sig), "TessoDeleteTag", sig)

    def __contains__(self, signature: str) -> bool:
        t = c_uint32(0)
        sig = str_to_sig(signature)
        with self._lock:
            e = _L.TessoGetTagTypeByTagSig(self._handle, sig, byref(t))
        if e == 3:
            return False
        _check_tag(e, "TessoGetTagTypeByTagSig", sig)
        return True

    # ---- Texts ----

    def _read_text(self, sig: int, v2: str, v4_by_lang: str, v4_by_index: str) -> str:
        """The text of a version 2 tag, or the English (US), else the first,
        record of a multi-localized one, through the Sized readers named."""
        t = c_uint32(0)
        with self._lock:
            h = self._handle
            _check_tag(_F.TessoGetTagTypeByTagSig(h, sig, byref(t)), "TessoGetTagTypeByTagSig", sig)
            if t.value != _SIG_MLUC:
                e, raw = _read_sized(getattr(_F, v2), (h,))
                if e:
                    raise tag_error(e, v2, sig, sig_to_str(t.value))
            else:
                e, raw = _read_sized(getattr(_F, v4_by_lang), (h, _EN, _US))
                if e == 3:  # no English (US) record: the first one
                    e, raw = _read_sized(getattr(_F, v4_by_index), (h, 0, None, None))
                    if e == 3:
                        raise error_for(e, v4_by_index, f"the {sig_to_str(sig)!r} tag holds no text")
                    _check_tag(e, v4_by_index, sig)
                _check_tag(e, v4_by_lang, sig)
        return raw.decode("utf-8", "replace")

    def _write_text(self, sig: int, text: str, v2: str, v4: str, what: str) -> None:
        raw = c_text(text, what)
        with self._lock:
            h = self._handle
            t = c_uint32(0)
            e = _L.TessoGetTagTypeByTagSig(h, sig, byref(t))
            if e == 3:  # none yet: the form of the profile's version
                v = c_double(0.0)
                _check(_L.TessoGetVersion(h, byref(v)), "TessoGetVersion")
                localized = v.value >= 4.0
            else:
                _check_tag(e, "TessoGetTagTypeByTagSig", sig)
                localized = t.value == _SIG_MLUC
            if localized:
                _check_tag(getattr(_L, v4)(h, _EN, _US, raw), v4, sig)
            else:
                _check_tag(getattr(_L, v2)(h, raw), v2, sig)

    @property
    def description(self) -> str:
        """The profile description ('desc'): the text of a version 2 tag, or
        of a multi-localized tag the English (US) record, else the first.
        Setting it writes the tag's own form (the version's form for a new
        tag); a multi-localized tag gets its English (US) record."""
        return self._read_text(
            _SIG_DESC, "TessoV2GetDESCtagSized", "TessoV4GetDESCtagByLangSized", "TessoV4GetDESCtagByIndexSized"
        )

    @description.setter
    def description(self, text: str) -> None:
        self._write_text(_SIG_DESC, text, "TessoV2SetDESCtag", "TessoV4SetDESCtag", "description")

    @property
    def copyright(self) -> str:
        """The copyright ('cprt'), read and written as :attr:`description`."""
        return self._read_text(
            _SIG_CPRT, "TessoV2GetCPRTtagSized", "TessoV4GetCPRTtagByLangSized", "TessoV4GetCPRTtagByIndexSized"
        )

    @copyright.setter
    def copyright(self, text: str) -> None:
        self._write_text(_SIG_CPRT, text, "TessoV2SetCPRTtag", "TessoV4SetCPRTtag", "copyright")


    # ---- Video-card gamma table ----

    @property
    def vcgt(self) -> Vcgt:
        """The video-card gamma table ('vcgt') as a :class:`Vcgt`: its form
        and counts, and the curves sampled as ``tessokit show --json
        --curves`` gives them. NoTagError without a 'vcgt' tag, TagTypeError
        when the tag under 'vcgt' has another type."""
        form, channels, entries, size = c_int32(0), c_uint32(0), c_uint32(0), c_uint32(0)
        with self._lock:
            h = self._handle
            _check_tag(
                _L.TessoGetVCGTtagInfo(h, byref(form), byref(channels), byref(entries), byref(size)),
                "TessoGetVCGTtagInfo",
                _SIG_VCGT,
            )
            name = VCGT_FORMS[form.value] if 0 <= form.value < len(VCGT_FORMS) else "unknown"
            if name == "unknown":
                return Vcgt(name, channels.value, entries.value, size.value, None, None)
            n = vcgt_sample_count(form.value, entries.value)
            curves = []
            for channel in range(3):
                e, values = vcgt_channel(h, channel, n)
                _check_tag(e, "TessoGetVCGTtagChannel", _SIG_VCGT)
                curves.append(values)
            formulas = None
            if name == "formula":
                found = []
                gamma, lo, hi = c_double(0.0), c_double(0.0), c_double(0.0)
                for channel in range(3):
                    _check_tag(
                        _L.TessoGetVCGTtagFormula(h, channel, byref(gamma), byref(lo), byref(hi)),
                        "TessoGetVCGTtagFormula",
                        _SIG_VCGT,
                    )
                    found.append((gamma.value, lo.value, hi.value))
                formulas = (found[0], found[1], found[2])
        return Vcgt(name, channels.value, entries.value, size.value, (curves[0], curves[1], curves[2]), formulas)

    def vcgt_samples(self, count: int) -> tuple[list[float], list[float], list[float]]:
        """The 'vcgt' curves at count (at least 1) evenly spaced inputs 0 ... 1:
        a table by linear interpolation, a formula evaluated and clamped to
        0 ... 1. TagTypeError for the unknown form."""
        if not isinstance(count, int) or isinstance(count, bool) or not 1 <= count <= 0x7FFFFFFF:
            raise BadValueError("vcgt_samples", f"count {count!r}: expected an int of at least 1")
        curves = []
        with self._lock:
            for channel in range(3):
                e, values = vcgt_channel(self._handle, channel, count)
                _check_tag(e, "TessoGetVCGTtagChannel", _SIG_VCGT)
                curves.append(values)
        return (curves[0], curves[1], curves[2])

    def set_vcgt(self, red: Sequence[float], green: Sequence[float], blue: Sequence[float]) -> None:
        """Replaces the 'vcgt' by a table of three 16-bit channels: value i
        of each curve (0 ... 1) is the output at input i / (n - 1), n 2 to
        65535 and one for all three. Anything else raises BadValueError and
        changes nothing."""
        write_vcgt_table(self, red, green, blue)

    # ---- Profiling ----

    def verify(self, readings: Any, method: str = "relative") -> Any:
        """How well the profile predicts the readings (a
        :class:`Readings`): a :class:`Verification` with the CIEDE2000 and
        CIE76 statistics, the method ("relative": the readings relative to
        their own white, adapted to D50, against the device-to-PCS
        prediction; "absolute": as ArgyllCMS profcheck), the white and
        every patch."""
        from ._profiling import verify

        return verify(self, readings, method)

    def gamut(self) -> dict[str, Any]:
        """The gamut volume and its coverage of sRGB, Adobe RGB, DCI-P3 and
        Rec. 2020, as the "gamut" member of ``tessokit show --json``."""
        from ._profiling import gamut

        return gamut(self)

    def display_view(self) -> Any:
        """The white, primaries, black and effective gammas through the model
        colour management uses (a LUT profile's A2B table, else the
        matrix/TRC tags): a ``TessoDisplayView`` record."""
        from ._profiling import display_view

        return display_view(self)

    def display_tone(self, count: int = 256) -> tuple[list[float], list[float], list[float]]:
        """Each channel's tone through the same model at count evenly spaced
        drives 0 ... 1: its Y over its Y at full drive (red, green, blue)."""
        from ._profiling import display_tone

        return display_tone(self, count)

    def calibration(self) -> Any:
        """The 'vcgt' as a :class:`Calibration` (NoTagError without one)."""
        from ._profiling import Calibration

        return Calibration.from_profile(self)

    def write_calibration(self, path: PathLike) -> None:
        """Writes the 'vcgt' as an ArgyllCMS .cal file (as ``tessokit
        calibration``)."""
        with self.calibration() as c:
            c.write_cal(path)

    def set_linear_vcgt(self) -> None:
        """Replaces the 'vcgt' by the linear table (three channels of 256
        entries), as a display profile made without a calibration has."""
        with self._lock:
            _check_tag(_L.TessoSetVCGTTagLiner(self._handle), "TessoSetVCGTTagLiner", _SIG_VCGT)


# ---- Summary ----


class Summary:
    """What :func:`summary` reads from a profile file without opening it.

    - ``header``: a dict of the header fields (see the package README);
    - ``tags``: the tag table, a list of :class:`SummaryTag` in file order;
    - ``v2_description``: the text of a version 2 description, else None;
    - ``v4_descriptions``: the records of a multi-localized description,
      ``(language, country, text)`` each ("en", "US", "Display");
    - ``dscm``: the records of the 'dscm' tag, in the same form.
    """

    __slots__ = ("header", "tags", "v2_description", "v4_descriptions", "dscm")

    def __init__(
        self,
        header: dict[str, Any],
        tags: list[SummaryTag],
        v2_description: str | None,
        v4_descriptions: list[tuple[str, str, str]],
        dscm: list[tuple[str, str, str]],
    ) -> None:
        self.header = header
        self.tags = tags
        self.v2_description = v2_description
        self.v4_descriptions = v4_descriptions
        self.dscm = dscm

    def __repr__(self) -> str:
        return (
            f"Summary(header={self.header!r}, tags={self.tags!r}, v2_description={self.v2_description!r}, "
            f"v4_descriptions={self.v4_descriptions!r}, dscm={self.dscm!r})"
        )


def summary_records(s: c_void_p, count: Any, get: Any, strict: str | None = None) -> list[tuple[int, int, bytes]]:
    """The localized records of an open summary as (language, country,
    UTF-8 bytes). A record whose text cannot be read raises the error of
    the export named by strict, or is skipped without it (as the tool's
    `show` skips it)."""
    records: list[tuple[int, int, bytes]] = []
    language, country, size = c_uint16(0), c_uint16(0), c_uint32(0)
    for i in range(count(s)):
        size.value = 0
        e = get(s, i, byref(language), byref(country), None, byref(size))
        if not e and size.value:
            buf = ctypes.create_string_buffer(size.value)
            e = get(s, i, byref(language), byref(country), buf, byref(size))
            if not e:
                records.append((language.value, country.value, buf.value))
                continue
        if strict:
            raise error_for(e or 1, strict)
    return records


def header_dict(hd: Any) -> dict[str, Any]:
    t = hd.dateTime
    return {
        "size": hd.size,
        "cmm_id": sig_to_str(hd.cmmId),
        "version": hd.version,
        "device_class": sig_to_str(hd.deviceClass),
        "colour_space": sig_to_str(hd.colorSpace),
        "pcs": sig_to_str(hd.pcs),
        "date_time": (t.year, t.month, t.day, t.hours, t.minutes, t.seconds),
        "magic": sig_to_str(hd.magic),
        "platform": sig_to_str(hd.platform),
        "flags": hd.flags,
        "manufacturer": sig_to_str(hd.manufacturer),
        "model": sig_to_str(hd.model),
        "attributes": (hd.attributes[0] << 32) | hd.attributes[1],
        "rendering_intent": hd.renderingIntent,
        "illuminant": (hd.illuminant[0], hd.illuminant[1], hd.illuminant[2]),
        "creator": sig_to_str(hd.creator),
        "profile_id": bytes(hd.profileID),
        "reserved": bytes(hd.reserved),
    }


class OpenSummary:
    """A library summary for the length of a ``with`` block."""

    __slots__ = ("ptr", "path")

    def __init__(self, path: PathLike) -> None:
        self.path = path
        self.ptr = c_void_p(None)

    def __enter__(self) -> c_void_p:
        raw = c_path(self.path, "TessoSummaryCreate")
        e = _L.TessoSummaryCreate(raw, byref(self.ptr))
        if e:
            # The library tells no reason: a file it cannot open is told
            # apart from one that holds no profile.
            name = os.fsdecode(raw)
            try:
                with open(raw, "rb"):
                    pass
            except OSError as why:
                raise file_error("TessoSummaryCreate", f"{name}: {why.strerror or why}", why, name) from None
            raise error_for(e, "TessoSummaryCreate", f"{name}: {NOT_A_PROFILE}")
        return self.ptr

    def __exit__(self, *exc: object) -> None:
        if self.ptr:
            _L.TessoSummaryRelease(self.ptr)
            self.ptr = c_void_p(None)


def summary(path: PathLike) -> Summary:
    """Reads the header, the tag table and the descriptions of a profile
    file with the library's light reader (no profile is opened)."""
    with OpenSummary(path) as s:
        hd = _L.TessoSummaryGetHeader(s)
        count = c_uint32(0)
        _check(_L.TessoSummaryGetTagInfo(s, None, byref(count)), "TessoSummaryGetTagInfo")
        entries = (SummaryTagInfo * max(count.value, 1))()
        if count.value:
            _check(_L.TessoSummaryGetTagInfo(s, entries, byref(count)), "TessoSummaryGetTagInfo")
        tags = [SummaryTag(sig_to_str(e.signature), e.offset, e.size) for e in entries[: count.value]]
        v2 = _L.TessoSummaryGetV2Desc(s)

        def texts(records: list[tuple[int, int, bytes]]) -> list[tuple[str, str, str]]:
            return [(_code_to_str(la), _code_to_str(co), t.decode("utf-8", "replace")) for la, co, t in records]

        v4 = texts(summary_records(s, _L.TessoSummaryGetV4DescNum, _L.TessoSummaryGetV4DescByIndex, "TessoSummaryGetV4DescByIndex"))
        dscm = texts(summary_records(s, _L.TessoSummaryGetDscmNum, _L.TessoSummaryGetDscmByIndex, "TessoSummaryGetDscmByIndex"))
        return Summary(header_dict(hd), tags, None if v2 is None else v2.decode("utf-8", "replace"), v4, dscm)


__all__ = [
    "Profile",
    "Tag",
    "Summary",
    "SummaryTag",
    "Vcgt",
    "summary",
    "sig_to_str",
    "str_to_sig",
]
