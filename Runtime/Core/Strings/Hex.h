#pragma once

#include "Runtime/Core/Utilities/Hash128.h"

#include <cstddef>
#include <cstdint>
#include <string>

// Lower-case hexadecimal, two digits per byte, high nibble first; writes
// 2 x count characters and no NUL.
void BytesToHex(const void* bytes, size_t count, char* output);
std::string BytesToHexString(const void* bytes, size_t count);
// Reads 2 x count characters, two per byte, high nibble first. Digits are
// '0'-'9', 'A'-'Z' (value c - 55) and 'a'-'z' (value c - 87).
void HexToBytes(const char* text, size_t count, void* output);

// 32 lower-case digits, the bytes in memory order.
std::string Hash128ToString(const Hash128& hash);
// The four words stored in order, then printed as above.
std::string Hash128WordsToString(uint32_t word0, uint32_t word1, uint32_t word2, uint32_t word3);

// 16 fresh random bytes.
void NewUUID(uint8_t (&uuid)[16]);
// Each word as 8 lower-case digits, most significant first; writes 32 characters, no NUL.
void UUIDToHex(const uint32_t (&words)[4], char* output);
// The bytes read as four little-endian words, printed by UUIDToHex. Within each
// group of four bytes the digits come out in reverse byte order; stored texts
// depend on that.
std::string UUIDToString(const uint8_t (&uuid)[16]);
