"""Measurement documents (docs/measurements.md) read from JSON text: the
library checks the text whole, as `tessokit create` has it checked."""

from __future__ import annotations

import json

TYPE_CHECKING = False
if TYPE_CHECKING:
    from typing import Any

_FUNCTION = "create_display_profile"


def load(text: str | bytes) -> Any:
    """A measurement document from JSON text, as a dict. The library checks
    the text first (TessoCreateProfileFromDocument): a member given twice,
    nesting deeper than 64 levels, NaN, Infinity and every value it refuses
    raise :class:`MeasurementError` naming the place."""
    from ._profiling import create_from_document

    raw = text.encode("utf-8", "surrogateescape") if isinstance(text, str) else bytes(text)
    create_from_document(raw, 4.2, None, None, 0, None, _FUNCTION).close()
    return json.loads(raw)
