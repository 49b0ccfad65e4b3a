#pragma once

#include <cstddef>
#include <cstdint>

// The one UTF-8/UTF-16 conversion of the engine, the script runtime and the
// system layer.
namespace unicode
{
// UTF-8 to UTF-16. Each maximal malformed subpart (a byte that starts no
// sequence, or the longest prefix of a well-formed sequence that is cut off
// or followed by a byte that cannot continue it) becomes one U+FFFD, so the
// output never has more units than the input has bytes: `out` holds at least
// `size` units. Returns the units written.
size_t Utf8ToUtf16(const char* utf8, size_t size, char16_t* out);
size_t Utf8ToUtf16(const char* utf8, size_t size, uint16_t* out);

// UTF-16 to UTF-8: a surrogate pair gives one 4-byte sequence, a lone
// surrogate a 3-byte one. `out` holds at least 3 * length bytes. Returns the
// bytes written.
size_t Utf16ToUtf8(const char16_t* utf16, size_t length, char* out);

// True when the bytes are well-formed UTF-8 (no overlong forms, surrogates or
// values above U+10FFFF).
bool IsValidUtf8(const char* utf8, size_t size);
} // namespace unicode
