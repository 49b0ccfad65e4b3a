/*
 * Converts between UTF-8 and UTF-16, writing into buffers the caller provides. Both UTF-8
 * overloads share one template that measures, checks and decodes a sequence at a time, and writes
 * one unit for each.
 */
#include "Runtime/Core/Strings/UnicodeConversion.h"

#include "Platform/Unicode/Utf.h"

namespace
{
constexpr uint16_t kReplacement = 0xFFFD;

// The length the lead byte announces, by the classic table (up to six).
size_t AnnouncedLength(unsigned char lead)
{
    // Stray continuation bytes, 0x80 to 0xBF, also get length 1; IsWellFormed then rejects them.
    if (lead < 0xC0)
        return 1;
    if (lead < 0xE0)
        return 2;
    if (lead < 0xF0)
        return 3;
    if (lead < 0xF8)
        return 4;
    if (lead < 0xFC)
        return 5;
    return 6;
}

// Whether the complete sequence of that length at p is well-formed UTF-8.
bool IsWellFormed(const unsigned char* p, size_t length)
{
    const unsigned char lead = p[0];
    if (length > 4)
        return false;
    // 0xC0 and 0xC1 could only start overlong forms, and leads above 0xF4 exceed U+10FFFF.
    if (lead >= 0x80 && (lead < 0xC2 || lead > 0xF4))
        return false;
    for (size_t i = 1; i < length; ++i)
        if (p[i] < 0x80 || p[i] > 0xBF)
            return false;
    if (length >= 2)
    {
        const unsigned char second = p[1];
        // Rejects overlong forms after 0xE0 and 0xF0, surrogates after 0xED, and values above
        // U+10FFFF after 0xF4.
        if ((lead == 0xE0 && second < 0xA0) || (lead == 0xED && second >= 0xA0) || (lead == 0xF0 && second < 0x90) ||
            (lead == 0xF4 && second >= 0x90))
            return false;
    }
    return true;
}

uint32_t Decode(const unsigned char* p, size_t length)
{
    static constexpr unsigned char kLeadMask[] = {0, 0x7F, 0x1F, 0x0F, 0x07};
    // The mask is indexed by length, which must be 1 to 4. E2 82 AC gives 2, then 0x82, then
    // 0x20AC.
    uint32_t codePoint = p[0] & kLeadMask[length];
    for (size_t i = 1; i < length; ++i)
        codePoint = (codePoint << 6) | (p[i] & 0x3Fu);
    return codePoint;
}

template <class Unit> bool Utf8ToUnits(const char* bytes, size_t byteCount, Unit* units, size_t& unitCount)
{
    const auto* p = reinterpret_cast<const unsigned char*>(bytes);
    size_t read = 0;
    size_t written = 0;
    while (read < byteCount)
    {
        const size_t length = AnnouncedLength(p[read]);
        // A sequence cut off by the end of the input is dropped, and the call still succeeds with
        // the units before it.
        if (length > byteCount - read)
            break;
        if (!IsWellFormed(p + read, length))
        {
            // Units already written stay in the buffer, but the count of 0 tells the caller to
            // disregard them.
            unitCount = 0;
            return false;
        }
        const uint32_t codePoint = Decode(p + read, length);
        // Surrogate pairs are not produced: U+1F600 becomes a single U+FFFD.
        const bool single = codePoint <= 0xFFFF && (codePoint < 0xD800 || codePoint > 0xDFFF);
        units[written++] = static_cast<Unit>(single ? codePoint : kReplacement);
        read += length;
    }
    unitCount = written;
    return true;
}
} // namespace

bool ConvertUtf8ToUtf16(const char* bytes, size_t byteCount, uint16_t* units, size_t& unitCount)
{
    return Utf8ToUnits(bytes, byteCount, units, unitCount);
}

bool ConvertUtf8ToUtf16(const char* bytes, size_t byteCount, char16_t* units, size_t& unitCount)
{
    return Utf8ToUnits(bytes, byteCount, units, unitCount);
}

bool ConvertUtf16ToUtf8(const char16_t* units, size_t unitCount, char* bytes, size_t& byteCount)
{
    byteCount = unicode::Utf16ToUtf8(units, unitCount, bytes);
    return true;
}
