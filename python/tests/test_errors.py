"""Every failure raises the TessoError subclass of its result code, naming
the export that returned it."""

from __future__ import annotations

import builtins
import ctypes
import os
import pathlib
import pickle
import subprocess
import sys
from typing import Any, Callable

import pytest

import tessokit
from tessokit import _errors, _lib
from tessokit._errors import error_for
from conftest import ROOT

CLASSES = {
    1: tessokit.OperationFailedError,
    2: tessokit.NoProfileError,
    3: tessokit.NoTagError,
    4: tessokit.TagTypeError,
    5: tessokit.BadValueError,
    6: tessokit.IndexOutOfRangeError,
    8: tessokit.BufferTooSmallError,
}


def test_one_class_per_code() -> None:
    for code, cls in CLASSES.items():
        e = error_for(code, "TessoSomething")
        assert type(e) is cls and e.code == code and e.function == "TessoSomething"
        assert isinstance(e, tessokit.TessoError)
        assert "TessoSomething" in str(e)
    unknown = error_for(7, "TessoSomething")
    assert type(unknown) is tessokit.TessoError and unknown.code == 7


def test_names_do_not_shadow_built_ins() -> None:
    for name in tessokit.__all__:
        assert not hasattr(builtins, name), name


def test_errors_pickle() -> None:
    e = pickle.loads(pickle.dumps(error_for(3, "TessoGetTagTypeByTagSig")))
    assert type(e) is tessokit.NoTagError and e.code == 3 and e.function == "TessoGetTagTypeByTagSig"
    with pytest.raises(FileNotFoundError) as missing:
        tessokit.Profile.open("/nonexistent/x.icc")
    f = pickle.loads(pickle.dumps(missing.value))
    assert type(f) is type(missing.value) and str(f) == str(missing.value)
    assert (f.errno, f.filename, f.function, f.code) == (missing.value.errno, "/nonexistent/x.icc", "Profile.open", 1)


def closed() -> tessokit.Profile:
    p = tessokit.Profile.create()
    p.close()
    return p


def with_tag_of_type_xyz_under(sig: str) -> tessokit.Profile:
    """A profile whose tag `sig` is of the XYZ type: a 'wtpt' renamed."""
    p = tessokit.Profile.create()
    _lib.lib.TessoSetWTPTtagD50(p.handle)
    image = bytearray(p.to_bytes())
    p.close()
    at = image.index(b"wtpt", 128)
    image[at : at + 4] = sig.encode()
    return tessokit.Profile.from_bytes(bytes(image))


def set_attr(obj: object, name: str, value: Any) -> Callable[[], None]:
    return lambda: setattr(obj, name, value)


# (what, the call, the exception, the function it names)
PATHS: list[tuple[str, Callable[[], object], type[tessokit.TessoError], str]] = [
    ("bytes that are no profile", lambda: tessokit.Profile.from_bytes(b"not a profile"), tessokit.OperationFailedError, "TessoCreateWithBytes"),
    ("no bytes", lambda: tessokit.Profile.from_bytes(b""), tessokit.OperationFailedError, "TessoCreateWithBytes"),
    ("a file that is not there", lambda: tessokit.Profile.open("/nonexistent/x.icc"), _errors.MissingFileError, "Profile.open"),
    ("a folder", lambda: tessokit.Profile.open("/usr/share/color"), _errors.IsAFolderError, "Profile.open"),
    ("a summary of no file", lambda: tessokit.summary("/nonexistent/x.icc"), _errors.MissingFileError, "TessoSummaryCreate"),
    ("a summary of no profile", lambda: tessokit.summary(ROOT / "README.md"), tessokit.OperationFailedError, "TessoSummaryCreate"),
    ("saving into no folder", lambda: tessokit.Profile.create().save("/nonexistent/x.icc"), tessokit.OperationFailedError, "TessoSave"),
    ("a NUL in a path", lambda: tessokit.Profile.create().save("a\0b"), tessokit.BadValueError, "TessoSave"),
    ("taking over no handle", lambda: tessokit.Profile(999_999), tessokit.NoProfileError, "TessoGetBytes"),
    ("a closed profile's version", lambda: closed().version, tessokit.NoProfileError, "TessoGetVersion"),
    ("a closed profile's tags", lambda: closed().tags, tessokit.NoProfileError, "TessoGetNumTag"),
    ("a closed profile's bytes", lambda: closed().to_bytes(), tessokit.NoProfileError, "TessoGetBytes"),
    ("a closed profile's class", lambda: closed().device_class, tessokit.NoProfileError, "TessoGetProfClass"),
    ("saving a closed profile", lambda: closed().save("/tmp/never.icc"), tessokit.NoProfileError, "TessoSave"),
    ("no description", lambda: tessokit.Profile.create().description, tessokit.NoTagError, "TessoGetTagTypeByTagSig"),
    ("no copyright", lambda: tessokit.Profile.create().copyright, tessokit.NoTagError, "TessoGetTagTypeByTagSig"),
    ("no such tag", lambda: tessokit.Profile.create().tag_type("rTRC"), tessokit.NoTagError, "TessoGetTagTypeByTagSig"),
    ("a description of the XYZ type", lambda: with_tag_of_type_xyz_under("desc").description, tessokit.TagTypeError, "TessoV2GetDESCtagSized"),
    ("a copyright of the XYZ type", lambda: with_tag_of_type_xyz_under("cprt").copyright, tessokit.TagTypeError, "TessoV2GetCPRTtagSized"),
    ("version 3", set_attr(tessokit.Profile.create(), "version", 3.0), tessokit.BadValueError, "TessoSetVersion"),
    ("version NaN", set_attr(tessokit.Profile.create(), "version", float("nan")), tessokit.BadValueError, "TessoSetVersion"),
    ("a signature of five characters", set_attr(tessokit.Profile.create(), "pcs", "XYZ12"), tessokit.BadValueError, "pcs"),
    ("a negative intent", set_attr(tessokit.Profile.create(), "rendering_intent", -1), tessokit.BadValueError, "rendering_intent"),
    ("a NUL in a text", set_attr(tessokit.Profile.create(), "description", "a\0b"), tessokit.BadValueError, "description"),
]


@pytest.mark.parametrize("what,call,cls,function", PATHS, ids=[p[0] for p in PATHS])
def test_error_paths(what: str, call: Callable[[], object], cls: type[tessokit.TessoError], function: str) -> None:
    with pytest.raises(cls) as e:
        call()
    assert type(e.value) is cls
    assert e.value.function == function
    assert e.value.code == cls.code


# (what, the call, the classes the exception is of, what its message says)
MESSAGES: list[tuple[str, Callable[[], object], tuple[type[BaseException], ...], list[str]]] = [
    ("open: no file", lambda: tessokit.Profile.open("/nonexistent/x.icc"), (FileNotFoundError,), ["/nonexistent/x.icc: No such file"]),
    ("summary: no file", lambda: tessokit.summary("/nonexistent/x.icc"), (FileNotFoundError,), ["/nonexistent/x.icc: No such file"]),
    ("show: no file", lambda: tessokit.show("/nonexistent/x.icc"), (FileNotFoundError,), ["/nonexistent/x.icc: cannot open the file: no such file"]),
    ("open: a folder", lambda: tessokit.Profile.open("/usr/share/color"), (IsADirectoryError,), ["/usr/share/color: Is a directory"]),
    ("summary: a folder", lambda: tessokit.summary("/usr/share/color"), (IsADirectoryError,), ["/usr/share/color: Is a directory"]),
    ("show: a folder", lambda: tessokit.show("/usr/share/color"), (IsADirectoryError,), ["/usr/share/color: is a folder, not a file"]),
    ("open: no profile", lambda: tessokit.Profile.open(ROOT / "README.md"), (tessokit.OperationFailedError,), [f"{ROOT / 'README.md'}: not an ICC profile"]),
    ("summary: no profile", lambda: tessokit.summary(ROOT / "README.md"), (tessokit.OperationFailedError,), [f"{ROOT / 'README.md'}: not an ICC profile"]),
    ("show: no profile", lambda: tessokit.show(ROOT / "README.md"), (tessokit.OperationFailedError,), [f"{ROOT / 'README.md'}: not an ICC profile"]),
    ("bytes that are no profile", lambda: tessokit.Profile.from_bytes(b"not a profile"), (tessokit.OperationFailedError,), ["not an ICC profile"]),
    ("the type of no tag", lambda: tessokit.Profile.create().tag_type("A2B0"), (tessokit.NoTagError,), ["no 'A2B0' tag"]),
    ("no description", lambda: tessokit.Profile.create().description, (tessokit.NoTagError,), ["no 'desc' tag"]),
    ("no vcgt", lambda: tessokit.Profile.create().vcgt, (tessokit.NoTagError,), ["no 'vcgt' tag"]),
    ("a description of the XYZ type", lambda: with_tag_of_type_xyz_under("desc").description, (tessokit.TagTypeError,), ["the 'desc' tag has another type ('XYZ ')"]),
]


@pytest.mark.parametrize("what,call,classes,says", MESSAGES, ids=[m[0] for m in MESSAGES])
def test_messages_name_the_file_or_tag_and_the_reason(
    what: str, call: Callable[[], object], classes: tuple[type[BaseException], ...], says: list[str]
) -> None:
    with pytest.raises(tessokit.TessoError) as e:
        call()
    assert isinstance(e.value, classes)
    for text in says:
        assert text in str(e.value)
    if isinstance(e.value, OSError):
        assert isinstance(e.value, tessokit.FileError) and e.value.errno and e.value.filename
        assert "not an ICC profile" not in str(e.value)


def test_library_codes_reach_their_classes() -> None:
    # Codes 6 and 8 come from exports the package does not wrap; each maps
    # through the same function as every other result.
    L = _lib.lib
    with tessokit.Profile.create() as p:
        params = (ctypes.c_double * 1)(2.2)
        assert L.TessoSetRedTRCtagParam(p.handle, 0, params) == 0
        value = ctypes.c_double(0.0)
        e = L.TessoGetRedTRCtagParam(p.handle, 5, None, ctypes.byref(value))
        assert type(error_for(e, "TessoGetRedTRCtagParam")) is tessokit.IndexOutOfRangeError
        short = ctypes.create_string_buffer(8)
        e = L.TessoGetBytes(p.handle, short, 8)
        assert type(error_for(e, "TessoGetBytes")) is tessokit.BufferTooSmallError


def run_python(code: str, **env: str) -> subprocess.CompletedProcess[str]:
    environment = dict(os.environ, PYTHONPATH=str(ROOT / "python"), **env)
    return subprocess.run([sys.executable, "-c", code], capture_output=True, text=True, env=environment)


def test_missing_library_is_an_import_error() -> None:
    r = run_python(
        "import tessokit", TESSOKIT_LIBRARY="/nonexistent/libtessokit.so.1"
    )
    assert r.returncode != 0
    assert "tessokit._errors.LibraryNotFoundError" in r.stderr and "TESSOKIT_LIBRARY=/nonexistent/libtessokit.so.1" in r.stderr
    check = (
        "try:\n import tessokit\nexcept ImportError as e:\n"
        " print(type(e).__name__, e)\nelse:\n print('found')\n"
    )
    r = run_python(check, TESSOKIT_LIBRARY="", LD_LIBRARY_PATH="")
    if r.stdout.startswith("found"):
        pytest.skip("libtessokit.so.1 is installed where the loader finds it")
    assert r.stdout.startswith("LibraryNotFoundError") and "libtessokit.so.1" in r.stdout and "TESSOKIT_LIBRARY" in r.stdout


def test_the_build_tree_library_is_found_by_the_loader_search() -> None:
    library = pathlib.Path(os.environ["TESSOKIT_LIBRARY"])
    r = run_python("import tessokit; print(tessokit.library_version())", TESSOKIT_LIBRARY="", LD_LIBRARY_PATH=str(library.parent))
    assert r.returncode == 0, r.stderr
    assert r.stdout.startswith("(1, 3")
