#pragma once

#include "Platform/ScriptRuntime/Corlib.h"

// Text in the invariant culture: case mapping, comparison and searching of
// strings, composite formatting, number texts and parsing, and StringBuilder.
namespace srt
{
// Simple (one unit to one unit) invariant case mapping; surrogates map to themselves.
char16_t ToUpperInvariant(char16_t c);
char16_t ToLowerInvariant(char16_t c);
} // namespace srt
