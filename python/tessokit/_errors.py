"""The exceptions of the package: one class per result code of the library."""

from __future__ import annotations

__all__ = [
    "TessoError",
    "OperationFailedError",
    "NoProfileError",
    "NoTagError",
    "TagTypeError",
    "BadValueError",
    "IndexOutOfRangeError",
    "BufferTooSmallError",
    "FileError",
    "MeasurementError",
    "LibraryNotFoundError",
]

# What each result code means, for messages.
_MEANINGS: dict[int, str] = {
    1: "the operation failed",
    2: "no such profile",
    3: "a tag is missing",
    4: "a tag has another type",
    5: "a value outside the accepted range",
    6: "an index out of range",
    8: "a buffer too small",
}


class TessoError(Exception):
    """A call into the library failed.

    ``code`` is the library's result code (an int), ``function`` the name of
    the exported function that returned it (or of the package's own function
    when the package refused an argument before calling the library).
    """

    code: int = 0

    def __init__(self, function: str, message: str | None = None, code: int | None = None) -> None:
        if code is not None:
            self.code = code
        self.function = function
        meaning = _MEANINGS.get(self.code, f"error {self.code}")
        text = f"{function}: {meaning}" if message is None else f"{function}: {message}"
        super().__init__(text)

    def __reduce__(self) -> tuple[object, ...]:  # keeps code and function through pickling
        return (_rebuild, (type(self), self.function, str(self), self.code))


def _rebuild(cls: type[TessoError], function: str, text: str, code: int) -> TessoError:
    error = cls.__new__(cls)
    error.function = function
    error.code = code
    Exception.__init__(error, text)
    return error


class OperationFailedError(TessoError):
    """Code 1: a null argument, unreadable input, or an operation that failed."""

    code = 1


class NoProfileError(TessoError):
    """Code 2: no open profile under the handle (e.g. a closed profile)."""

    code = 2


class NoTagError(TessoError):
    """Code 3: the profile has no such tag (or a tag index is out of range)."""

    code = 3


class TagTypeError(TessoError):
    """Code 4: the tag has another type than the one read."""

    code = 4


class BadValueError(TessoError):
    """Code 5: an argument outside the accepted values."""

    code = 5


class IndexOutOfRangeError(TessoError):
    """Code 6: an element index out of range."""

    code = 6


class BufferTooSmallError(TessoError):
    """Code 8: a buffer too small (the package sizes its buffers, so this
    means the library and the package disagree on a size)."""

    code = 8


class FileError(OperationFailedError, OSError):
    """Code 1 for a file that cannot be read: also an ``OSError`` with the
    system's ``errno``, ``strerror`` and ``filename``, and of the subclass
    Python gives that error (a missing file is a ``FileNotFoundError``, a
    folder an ``IsADirectoryError``, a file nobody may read a
    ``PermissionError``)."""

    def __str__(self) -> str:  # the package's message, not OSError's "[Errno 2] ..."
        return BaseException.__str__(self)

    def __reduce__(self) -> tuple[object, ...]:  # errno, strerror and filename too
        return (*super().__reduce__(), {"errno": self.errno, "strerror": self.strerror, "filename": self.filename})


class MissingFileError(FileError, FileNotFoundError):
    """A file that is not there."""


class FileAccessError(FileError, PermissionError):
    """A file the process may not read."""


class IsAFolderError(FileError, IsADirectoryError):
    """A folder where a file was expected."""


class NotAFolderError(FileError, NotADirectoryError):
    """A path through something that is not a folder."""


_FILE_ERRORS: tuple[tuple[type[OSError], type[FileError]], ...] = (
    (FileNotFoundError, MissingFileError),
    (PermissionError, FileAccessError),
    (IsADirectoryError, IsAFolderError),
    (NotADirectoryError, NotAFolderError),
)


def file_error(function: str, message: str, error: OSError, filename: str | None = None) -> FileError:
    """The FileError for a system error, of the same OSError subclass as
    error, carrying its errno, strerror and filename."""
    cls = next((ours for theirs, ours in _FILE_ERRORS if isinstance(error, theirs)), FileError)
    e = cls(function, message)
    e.errno, e.strerror = error.errno, error.strerror
    e.filename = error.filename if error.filename is not None else filename
    return e


class MeasurementError(BadValueError, ValueError):
    """A measurement dictionary that ``create_display_profile`` refuses; the
    message names the place in the document, as ``tessokit create`` does."""


class LibraryNotFoundError(ImportError):
    """``libtessokit.so.1`` could not be loaded; the message says where the
    package looked."""


_BY_CODE: dict[int, type[TessoError]] = {
    cls.code: cls
    for cls in (
        OperationFailedError,
        NoProfileError,
        NoTagError,
        TagTypeError,
        BadValueError,
        IndexOutOfRangeError,
        BufferTooSmallError,
    )
}


def error_for(code: int, function: str, message: str | None = None) -> TessoError:
    """The exception for a result code; an unknown code gives a plain
    ``TessoError`` that carries it."""
    cls = _BY_CODE.get(code)
    if cls is None:
        return TessoError(function, message, code=code)
    return cls(function, message)
