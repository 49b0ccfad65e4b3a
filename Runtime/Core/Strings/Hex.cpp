/*
 * Converts between raw bytes and hex text, and creates and prints 16-byte ids. The byte functions
 * write the high digit first and go in memory order, while the UUID functions go through 32-bit
 * words and so print each group of four bytes reversed. Output buffers belong to the caller and
 * get no terminating NUL from BytesToHex or UUIDToHex.
 */
#include "Runtime/Core/Strings/Hex.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <sys/random.h>

namespace
{
constexpr char kHexDigits[] = "0123456789abcdef";

// Expects a hex digit, as nothing is checked: 'A' is 65 - 55 = 10 and 'a' is 97 - 87 = 10.
inline uint8_t HexDigitValue(char c)
{
    if (c >= '0' && c <= '9')
        return static_cast<uint8_t>(c - '0');
    if (c >= 'A' && c <= 'Z')
        return static_cast<uint8_t>(c - 55);
    return static_cast<uint8_t>(c - 87);
}
} // namespace

void BytesToHex(const void* bytes, size_t count, char* output)
{
    const uint8_t* p = static_cast<const uint8_t*>(bytes);
    for (size_t i = 0; i < count; ++i)
    {
        output[2 * i] = kHexDigits[p[i] >> 4];
        output[2 * i + 1] = kHexDigits[p[i] & 0x0F];
    }
}

std::string BytesToHexString(const void* bytes, size_t count)
{
    std::string result(2 * count, '\0');
    BytesToHex(bytes, count, result.data());
    return result;
}

// The count is in output bytes, so 2 * count characters are read; "3f" gives (3 << 4) + 15 = 63.
void HexToBytes(const char* text, size_t count, void* output)
{
    uint8_t* out = static_cast<uint8_t*>(output);
    for (size_t i = 0; i < count; ++i)
        out[i] = static_cast<uint8_t>((HexDigitValue(text[2 * i]) << 4) + HexDigitValue(text[2 * i + 1]));
}

std::string Hash128ToString(const Hash128& hash)
{
    char text[33];
    // Each call writes two digits and a NUL that the next call overwrites; the last NUL needs the
    // 33rd char.
    for (int i = 0; i < 16; ++i)
        std::snprintf(text + 2 * i, 3, "%02hhx", hash.bytes[i]);
    return std::string(text, 32);
}

std::string Hash128WordsToString(uint32_t word0, uint32_t word1, uint32_t word2, uint32_t word3)
{
    Hash128 hash;
    hash.u32[0] = word0;
    hash.u32[1] = word1;
    hash.u32[2] = word2;
    hash.u32[3] = word3;
    return Hash128ToString(hash);
}

void NewUUID(uint8_t (&uuid)[16])
{
    size_t filled = 0;
    while (filled < sizeof(uuid))
    {
        // May deliver fewer bytes than asked or be interrupted by a signal, so the loop asks again
        // for the rest.
        const ssize_t got = getrandom(uuid + filled, sizeof(uuid) - filled, 0);
        if (got > 0)
            filled += static_cast<size_t>(got);
        else if (got < 0 && errno != EINTR)
        {
            // No kernel random source: fall back rather than hand out a predictable zero id.
            for (; filled < sizeof(uuid); ++filled)
                uuid[filled] = static_cast<uint8_t>(std::rand());
        }
    }
}

void UUIDToHex(const uint32_t (&words)[4], char* output)
{
    for (int w = 0; w < 4; ++w)
    {
        // Takes the most significant nibble first: the shift runs from 28 down to 0, so 0x01020304
        // prints as "01020304".
        for (int nibble = 0; nibble < 8; ++nibble)
            output[w * 8 + nibble] = kHexDigits[(words[w] >> (28 - 4 * nibble)) & 0x0F];
    }
}

std::string UUIDToString(const uint8_t (&uuid)[16])
{
    uint32_t words[4];
    for (int w = 0; w < 4; ++w)
    {
        // The first byte becomes the lowest, whatever the machine's byte order: bytes 01 02 03 04
        // form 0x04030201 and print as "04030201".
        words[w] = static_cast<uint32_t>(uuid[4 * w]) | static_cast<uint32_t>(uuid[4 * w + 1]) << 8 |
                   static_cast<uint32_t>(uuid[4 * w + 2]) << 16 | static_cast<uint32_t>(uuid[4 * w + 3]) << 24;
    }
    char text[32];
    UUIDToHex(words, text);
    return std::string(text, 32);
}
