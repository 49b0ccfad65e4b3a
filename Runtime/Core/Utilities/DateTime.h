#pragma once

#include <cstdint>

// The modification date of file-system entries: the 48-bit seconds since 1970
// split into a high 16-bit and a low 32-bit part, and a fraction.
struct DateTime
{
    uint16_t highSeconds = 0;
    uint16_t fraction = 0;
    uint32_t lowSeconds = 0;

    void Clear() { *this = DateTime(); }
};
static_assert(sizeof(DateTime) == 8);

inline DateTime DateTimeFromUnixTime(int64_t seconds)
{
    DateTime date;
    date.highSeconds = static_cast<uint16_t>((static_cast<uint64_t>(seconds) >> 32) & 0xFFFF);
    date.fraction = 0;
    date.lowSeconds = static_cast<uint32_t>(static_cast<uint64_t>(seconds) & 0xFFFFFFFFu);
    return date;
}
