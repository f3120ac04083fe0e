"""Errors and warnings: every status code of the library as a Python exception or warning.

A negative code raises QxHalvekError, or the subclass that names the case a
caller handles; a positive code is a QxHalvekWarning, issued through the
warnings module while the call still returns its value.
"""

from typing import Any, Dict, Optional, Sequence, Tuple, Type

from qxhalvek.constants import STATUS_TEXTS, Status

# Codes outside the header's table come from a vendor library, which the
# library passes through unchanged.
_VENDOR_ERROR_TEXT = "error reported by a vendor library"
_VENDOR_WARNING_TEXT = "warning reported by a vendor library"


def status_name(code: int) -> Optional[str]:
    """The header's name of a status code ("QXHALVEK_ERROR_UNKNOWN_SESSION"), or None for a vendor code."""
    try:
        return "QXHALVEK_" + Status(code).name
    except ValueError:
        return None


def status_text(code: int) -> str:
    """The short English text of a status code, from the header's table.

    Codes the table does not hold come from a vendor library and get a generic
    text, as halvekmon shows them.
    """
    text = STATUS_TEXTS.get(code)
    if text is not None:
        return text
    return _VENDOR_ERROR_TEXT if code < 0 else _VENDOR_WARNING_TEXT


def describe_status(code: int) -> str:
    """ "text (code)", the form halvekmon's messages use."""
    return f"{status_text(code)} ({code})"


class _Coded:
    """The code, the header's name and the text of one status."""

    code: int
    name: Optional[str]
    text: str
    detail: Optional[str]

    def _set_status(self, code: int, detail: Optional[str]) -> str:
        self.code = int(code)
        self.name = status_name(code)
        self.text = status_text(code)
        self.detail = detail
        message = describe_status(code)
        return f"{message}: {detail}" if detail else message


class QxHalvekError(_Coded, Exception):
    """A call of the library failed with a negative status code.

    Attributes:
        code: the status code, an int (a member of Status where the header names it).
        name: the header's name of the code, e.g. "QXHALVEK_ERROR_UNKNOWN_SESSION";
            None for a code passed through from a vendor library.
        text: the short English text of the code.
        detail: what the package adds: the call, the resource, or None.
    """

    def __init__(self, code: int, detail: Optional[str] = None) -> None:
        super().__init__(self._set_status(code, detail))

    def __reduce__(self) -> Tuple[Any, ...]:
        return (type(self), (self.code, self.detail))


class NotSupported(QxHalvekError):
    """The part does not offer this attribute, or not with this value type."""


class InvalidArgument(QxHalvekError, ValueError):
    """An argument the library or the package refuses: an index beyond the items, a value out of range."""


class UnknownResource(QxHalvekError):
    """No device type took the resource name: no such part, or a part whose monitoring is not enabled."""


class SessionClosed(QxHalvekError, ValueError):
    """The session was closed: a call on it is a mistake of the caller's, as on a closed file."""

    def __init__(self, code: int = Status.ERROR_UNKNOWN_SESSION, detail: Optional[str] = None) -> None:
        super().__init__(code, detail)


class LibraryMissing(QxHalvekError):
    """A library could not be loaded: the qxhalvek library itself, or a vendor library it needs.

    Attributes:
        library: the library's name ("qxhalvek", "qxpxicfgapi.so", ...).
        tried: every place that was tried, each with the reason it failed.
    """

    def __init__(self, code: int = Status.ERROR_INVALID_PARAMETER, detail: Optional[str] = None,
                 tried: Sequence[str] = (), library: str = "qxhalvek") -> None:
        self.tried = tuple(tried)
        self.library = library
        super().__init__(code, detail)

    def __reduce__(self) -> Tuple[Any, ...]:
        return (type(self), (self.code, self.detail, self.tried, self.library))


class QxHalvekWarning(_Coded, UserWarning):
    """A call of the library succeeded with a positive status code; its value was still returned."""

    def __init__(self, code: int, detail: Optional[str] = None) -> None:
        super().__init__(self._set_status(code, detail))


# The subclass for each code whose case callers handle.
_ERROR_CLASSES: Dict[int, Type[QxHalvekError]] = {
    Status.ERROR_ATTRIBUTE_NOT_SUPPORTED: NotSupported,
    Status.ERROR_NOT_SUPPORTED: NotSupported,
    Status.ERROR_INVALID_ARGUMENT: InvalidArgument,
}

# What an open answers when no device type takes the name. With no network
# chassis allowed, the last chassis type refuses a name that is no configured
# part with "not supported"; a configured part that is not monitored gives the
# same code.
_UNCLAIMED_OPEN_CODES = frozenset(
    {Status.ERROR_ATTRIBUTE_NOT_SUPPORTED, Status.ERROR_NOT_THIS_DEVICE_TYPE, Status.ERROR_INVALID_ARGUMENT})


def error_for(code: int, detail: Optional[str] = None) -> QxHalvekError:
    """The exception for a negative status code of an attribute call."""
    return _ERROR_CLASSES.get(code, QxHalvekError)(code, detail)


def open_error_for(code: int, detail: Optional[str] = None) -> QxHalvekError:
    """The exception for a negative status code of an open."""
    if code in _UNCLAIMED_OPEN_CODES:
        return UnknownResource(code, detail)
    return error_for(code, detail)
