#pragma once

#include <cstddef>
#include <cstdint>

// The engine's lenient conversions between UTF-8 and 16-bit text, used by the
// core 16-bit string type and by the scripting bridge's strings.

// UTF-8 to 16-bit units, sequence by sequence. A text that ends inside a
// sequence converts up to it and succeeds. A sequence that is not
// well-formed UTF-8 fails the whole call with a count of 0. Code points above
// U+FFFF become one U+FFFD each: no surrogate pairs are made. `units` has
// room for one unit per byte.
bool ConvertUtf8ToUtf16(const char* bytes, size_t byteCount, uint16_t* units, size_t& unitCount);
bool ConvertUtf8ToUtf16(const char* bytes, size_t byteCount, char16_t* units, size_t& unitCount);

// 16-bit units to UTF-8: a surrogate pair gives four bytes, any other unit
// (a lone surrogate too) its own one to three. Always succeeds. `bytes` has
// room for four bytes per unit.
bool ConvertUtf16ToUtf8(const char16_t* units, size_t unitCount, char* bytes, size_t& byteCount);
