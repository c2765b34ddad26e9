"""Loading libtessokit.so.1 and the prototypes of the exports the package
calls. Only these are declared, so importing the package stays cheap."""

from __future__ import annotations

import ctypes
import os
import _thread  # the lock alone, without the cost of importing threading
from ctypes import POINTER, c_char_p, c_double, c_int, c_int32, c_uint16, c_uint32, c_void_p

from ._errors import LibraryNotFoundError
from ._records import (
    DateTime,
    DisplayData,
    DisplayData10bit,
    DisplayView,
    FitReportRecord,
    Gamut,
    ProfileOptions,
    SummaryHeader,
    SummaryTagInfo,
    Trc,
    Trc10bit,
    VerifyPatch,
    VerifySummary,
)

TYPE_CHECKING = False
if TYPE_CHECKING:
    from typing import Any, ContextManager

SONAME = "libtessokit.so.1"
ENV_VARIABLE = "TESSOKIT_LIBRARY"

# The library guards its own registry and profiles: calls on different
# profiles run at once, calls on one profile take turns (tessokit.h,
# "Threads"). So no call here needs a process-wide lock; each Profile keeps
# its own sequences of calls together. SERIALIZE_CALLS = True would put every
# call under one lock (an RLock: a profile collected while its thread holds
# it closes without waiting for itself).
SERIALIZE_CALLS = False


class _NoLock:
    """A stand-in for the lock when calls need not be serialised."""

    def __enter__(self) -> None:
        return None

    def __exit__(self, *exc: object) -> None:
        return None


lock: ContextManager[Any] = _thread.RLock() if SERIALIZE_CALLS else _NoLock()  # type: ignore[attr-defined]
new_lock = _thread.allocate_lock
new_rlock = _thread.RLock  # type: ignore[attr-defined]


def _install_hint() -> str | None:
    """The library path written by `cmake --install` next to the package,
    when the package was installed that way."""
    try:
        from ._install import LIBRARY  # type: ignore[import]
    except ImportError:
        return None
    return str(LIBRARY)


def _load() -> ctypes.CDLL:
    explicit = os.environ.get(ENV_VARIABLE)
    if explicit:
        try:
            return ctypes.CDLL(explicit)
        except OSError as e:
            raise LibraryNotFoundError(
                f"cannot load the TessoKit library from {ENV_VARIABLE}={explicit}: {e}", name=explicit
            ) from e
    tried = [f"{SONAME} through the loader's search (LD_LIBRARY_PATH, the ld.so cache, the system folders)"]
    try:
        return ctypes.CDLL(SONAME)
    except OSError as first:
        reason = first
    hint = _install_hint()
    if hint:
        tried.append(hint)
        try:
            return ctypes.CDLL(hint)
        except OSError as e:
            reason = e
    ld_path = os.environ.get("LD_LIBRARY_PATH", "")
    raise LibraryNotFoundError(
        f"cannot load the TessoKit library: tried {'; '.join(tried)} "
        f"(LD_LIBRARY_PATH={ld_path!r}); install it (cmake --install), or set "
        f"LD_LIBRARY_PATH to its folder or {ENV_VARIABLE} to its path ({reason})",
        name=SONAME,
    ) from reason


lib = _load()

_u32p = POINTER(c_uint32)
_i32p = POINTER(c_int32)
_u16p = POINTER(c_uint16)
_dp = POINTER(c_double)
_intp = POINTER(c_int)

# (name, result type, argument types). Every export returns a TessoError
# (int32) unless it says otherwise.
_PROTOTYPES: tuple[tuple[str, object, list[object]], ...] = (
    ("TessoLibVersion", c_uint32, []),
    ("TessoCreate", c_int32, [_i32p]),
    ("TessoOpen", c_int32, [c_char_p, _i32p]),
    ("TessoCreateWithBytes", c_int32, [c_char_p, c_uint32, _i32p]),
    ("TessoSave", c_int32, [c_int32, c_char_p]),
    ("TessoGetBytes", c_int32, [c_int32, c_void_p, c_uint32]),
    ("TessoGetSize", c_int32, [c_int32, _u32p]),
    ("TessoClose", c_int32, [c_int32]),
    # header
    ("TessoGetProfClass", c_int32, [c_int32, _u32p]),
    ("TessoGetColorSpace", c_int32, [c_int32, _u32p]),
    ("TessoGetPCS", c_int32, [c_int32, _u32p]),
    ("TessoGetRenderingIntent", c_int32, [c_int32, _u32p]),
    ("TessoGetManufacturer", c_int32, [c_int32, _u32p]),
    ("TessoGetModel", c_int32, [c_int32, _u32p]),
    ("TessoGetCreator", c_int32, [c_int32, _u32p]),
    ("TessoSetProfClass", c_int32, [c_int32, c_uint32]),
    ("TessoSetColorSpace", c_int32, [c_int32, c_uint32]),
    ("TessoSetPCS", c_int32, [c_int32, c_uint32]),
    ("TessoSetRenderingIntent", c_int32, [c_int32, c_uint32]),
    ("TessoSetManufacturer", c_int32, [c_int32, c_uint32]),
    ("TessoSetModel", c_int32, [c_int32, c_uint32]),
    ("TessoSetCreator", c_int32, [c_int32, c_uint32]),
    ("TessoGetVersion", c_int32, [c_int32, _dp]),
    ("TessoSetVersion", c_int32, [c_int32, c_double]),
    ("TessoGetDateTime", c_int32, [c_int32, POINTER(DateTime)]),
    # tag directory and signature text
    ("TessoGetNumTag", c_int32, [c_int32, _u32p]),
    ("TessoGetTagInfo", c_int32, [c_int32, c_int32, _u32p, _u32p, _u32p, _u32p]),
    ("TessoGetTagTypeByTagIndex", c_int32, [c_int32, c_int32, _u32p]),
    ("TessoGetTagTypeByTagSig", c_int32, [c_int32, c_uint32, _u32p]),
    ("TessoDeleteTag", c_int32, [c_int32, c_uint32]),
    ("TessoUINT16ToStr", c_char_p, [c_uint16, c_char_p]),
    ("TessoSigToStr", c_char_p, [c_uint32, c_char_p]),
    ("TessoGetTagTypeStr", c_char_p, [c_uint32, c_char_p]),
    ("TessoGetTagSigStr", c_char_p, [c_uint32, c_char_p]),
    # text tags
    ("TessoV2SetDESCtag", c_int32, [c_int32, c_char_p]),
    ("TessoV2SetCPRTtag", c_int32, [c_int32, c_char_p]),
    ("TessoV4GetNumDESCtag", c_int32, [c_int32, _u32p]),
    ("TessoV4GetNumCPRTtag", c_int32, [c_int32, _u32p]),
    ("TessoV4SetDESCtag", c_int32, [c_int32, c_int, c_int, c_char_p]),
    ("TessoV4SetCPRTtag", c_int32, [c_int32, c_int, c_int, c_char_p]),
    # the readers told the room in the caller's buffer
    ("TessoV2GetDESCtagSized", c_int32, [c_int32, c_char_p, _u32p]),
    ("TessoV2GetCPRTtagSized", c_int32, [c_int32, c_char_p, _u32p]),
    ("TessoV4GetDESCtagByIndexSized", c_int32, [c_int32, c_uint32, _u16p, _u16p, c_char_p, _u32p]),
    ("TessoV4GetCPRTtagByIndexSized", c_int32, [c_int32, c_uint32, _u16p, _u16p, c_char_p, _u32p]),
    ("TessoV4GetDESCtagByLangSized", c_int32, [c_int32, c_int, c_int, c_char_p, _u32p]),
    ("TessoV4GetCPRTtagByLangSized", c_int32, [c_int32, c_int, c_int, c_char_p, _u32p]),
    # tone curves (for the display data of `show`)
    ("TessoGetRedTRCtagInfo", c_int32, [c_int32, _u32p, _u32p]),
    ("TessoGetGreenTRCtagInfo", c_int32, [c_int32, _u32p, _u32p]),
    ("TessoGetBlueTRCtagInfo", c_int32, [c_int32, _u32p, _u32p]),
    # display-profile builder
    ("TessoExtCreateDisplayProfile", c_int32, [c_uint32, c_char_p, c_char_p, DisplayData, c_int32, c_int32]),
    ("TessoExtSetDesc", c_int32, [c_int32, c_uint32, c_char_p, c_char_p]),
    ("TessoExtSetHeader", c_int32, [c_int32]),
    ("TessoSetVCGTTagLiner", c_int32, [c_int32]),
    # video-card gamma table
    ("TessoGetVCGTtagInfo", c_int32, [c_int32, _i32p, _u32p, _u32p, _u32p]),
    ("TessoGetVCGTtagChannel", c_int32, [c_int32, c_int32, c_int32, _dp]),
    ("TessoGetVCGTtagFormula", c_int32, [c_int32, c_int32, _dp, _dp, _dp]),
    ("TessoGetVCGTtagChannelFigures", c_int32, [c_int32, c_int32, _dp, _dp, _dp, _dp, _dp]),
    ("TessoSetVCGTtagTable", c_int32, [c_int32, c_int32, _dp, _dp, _dp]),
    ("TessoExtGetDisplayData", c_int32, [c_int32, POINTER(DisplayData)]),
    ("TessoExtGetDisplayData10bit", c_int32, [c_int32, POINTER(DisplayData10bit)]),
    # summary
    ("TessoSummaryCreate", c_int32, [c_char_p, POINTER(c_void_p)]),
    ("TessoSummaryRelease", None, [c_void_p]),
    ("TessoSummaryGetHeader", SummaryHeader, [c_void_p]),
    ("TessoSummaryGetTagInfo", c_int32, [c_void_p, POINTER(SummaryTagInfo), _u32p]),
    ("TessoSummaryGetV2Desc", c_char_p, [c_void_p]),
    ("TessoSummaryGetV4DescNum", c_int32, [c_void_p]),
    ("TessoSummaryGetV4DescByIndex", c_int32, [c_void_p, c_uint32, _u16p, _u16p, c_char_p, _u32p]),
    ("TessoSummaryGetDscmNum", c_int32, [c_void_p]),
    ("TessoSummaryGetDscmByIndex", c_int32, [c_void_p, c_uint32, _u16p, _u16p, c_char_p, _u32p]),
    # profiling: readings, calibrations, fits, verification, gamut
    ("TessoGetLastErrorMessage", c_char_p, []),
    ("TessoGetLastWarnings", c_char_p, []),
    ("TessoGetMeasurementTextKind", c_int32, [c_char_p, c_uint32, c_char_p, _i32p]),
    ("TessoReadingsCreate", c_int32, [c_uint32, _dp, _dp, POINTER(c_char_p), c_uint32, c_double, _i32p]),
    ("TessoReadingsFromText", c_int32, [c_char_p, c_uint32, _i32p]),
    ("TessoReadingsGetInfo", c_int32, [c_int32, _u32p, _dp, _i32p]),
    ("TessoReadingsGetPatches", c_int32, [c_int32, c_uint32, c_uint32, _dp, _dp, _u32p]),
    ("TessoReadingsGetPatchId", c_int32, [c_int32, c_uint32, c_char_p, _u32p]),
    ("TessoReadingsGetCalibration", c_int32, [c_int32, _i32p]),
    ("TessoCalibrationCreate", c_int32, [c_uint32, _dp, _dp, _dp, _i32p]),
    ("TessoCalibrationFromText", c_int32, [c_char_p, c_uint32, _i32p]),
    ("TessoCalibrationFromProfile", c_int32, [c_int32, _i32p]),
    ("TessoCalibrationGetEntries", c_int32, [c_int32, _u32p]),
    ("TessoCalibrationGetCurves", c_int32, [c_int32, _dp, _dp, _dp]),
    ("TessoCalibrationGetText", c_int32, [c_int32, c_char_p, _u32p]),
    ("TessoSetVCGTtagFromCalibration", c_int32, [c_int32, c_int32]),
    ("TessoCreateProfileFromDocument", c_int32, [c_char_p, c_uint32, POINTER(ProfileOptions), _i32p]),
    ("TessoFitDisplayProfile", c_int32, [c_int32, POINTER(ProfileOptions), _i32p]),
    ("TessoFitDisplayProfileWithReport", c_int32, [c_int32, POINTER(ProfileOptions), POINTER(FitReportRecord), _i32p]),
    ("TessoVerify", c_int32, [c_int32, c_int32, c_int32, POINTER(VerifySummary), POINTER(VerifyPatch), c_uint32]),
    ("TessoGetGamut", c_int32, [c_int32, POINTER(Gamut)]),
    ("TessoGetGamutMethod", c_char_p, []),
    ("TessoGetDeviceCorners", c_int32, [c_int32, _dp]),
    ("TessoGetDisplayView", c_int32, [c_int32, POINTER(DisplayView)]),
    ("TessoGetDisplayTone", c_int32, [c_int32, c_uint32, _dp, _dp, _dp]),
    ("TessoExtEvaluateTRC", c_int32, [POINTER(Trc), c_double, _dp, _dp]),
    ("TessoExtEvaluateTRC10bit", c_int32, [POINTER(Trc10bit), c_double, _dp, _dp]),
    ("TessoWriteFile", c_int32, [c_char_p, c_char_p, c_uint32]),
)

for _name, _restype, _argtypes in _PROTOTYPES:
    _f = getattr(lib, _name)
    _f.restype = _restype
    _f.argtypes = _argtypes

# The same library without argument conversion, for the readers called
# once per tag or per text: argtypes checks cost three times the call. Only
# calls whose arguments are all small ints (handles, indexes, the package's
# own signatures) and ctypes pointers or buffers go through it.
fast = ctypes.CDLL(lib._name, handle=lib._handle)

# The 10-bit setter of whole records has C++ linkage (tessokit.h): it is
# exported under its Itanium-mangled name.
TessoExtSetDisplayData10bit = getattr(
    lib, "_Z27TessoExtSetDisplayData10biti24TessoExtDisplayData10bit28TessoExtBlackLevelReflectionS0_"
)
TessoExtSetDisplayData10bit.restype = c_int32
TessoExtSetDisplayData10bit.argtypes = [c_int32, DisplayData10bit, c_int32, c_int32]

__all__ = ["lib", "fast", "lock", "SONAME", "ENV_VARIABLE", "SERIALIZE_CALLS", "TessoExtSetDisplayData10bit", "Trc"]
