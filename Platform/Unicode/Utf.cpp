/*
 * Converts between UTF-8 and UTF-16 and checks UTF-8 for well-formedness. One decoder handles a
 * single sequence and reports malformed input together with the number of bytes to skip; the
 * conversion turns such a report into U+FFFD, while the validity check stops at it, so the two
 * cannot disagree on what is malformed. Nothing is allocated, and the caller provides output
 * buffers of the worst-case size.
 */
#include "Platform/Unicode/Utf.h"

#include <cstring>

namespace unicode
{
namespace
{
constexpr uint32_t kReplacement = 0xFFFD;
// Lies outside the Unicode range, so a U+FFFD that is really present in the input (EF BF BD) is
// not mistaken for an error.
constexpr uint32_t kMalformed = 0xFFFFFFFF;

// Decodes the sequence at p (p < end) into codePoint and returns its length;
// for a malformed one, codePoint is kMalformed and the length is that of the
// maximal malformed subpart (at least 1).
size_t DecodeOne(const unsigned char* p, const unsigned char* end, uint32_t& codePoint)
{
    const unsigned char lead = p[0];
    if (lead < 0x80)
    {
        codePoint = lead;
        return 1;
    }
    // The well-formed ranges: the second byte's range depends on the lead,
    // which excludes overlong forms, surrogates and values above U+10FFFF.
    size_t length;
    // These limits apply to the second byte only; the loop below widens them again for the later
    // ones.
    unsigned char low = 0x80, high = 0xBF;
    if (lead >= 0xC2 && lead <= 0xDF)
        length = 2;
    else if (lead >= 0xE0 && lead <= 0xEF)
    {
        length = 3;
        if (lead == 0xE0)
            low = 0xA0;
        else if (lead == 0xED)
            high = 0x9F;
    }
    else if (lead >= 0xF0 && lead <= 0xF4)
    {
        length = 4;
        if (lead == 0xF0)
            low = 0x90;
        else if (lead == 0xF4)
            high = 0x8F;
    }
    else
    {
        codePoint = kMalformed;
        return 1;
    }
    // The mask keeps the lead byte's payload: 0x1F for two bytes, 0x0F for three and 0x07 for
    // four.
    uint32_t value = lead & (0x7F >> length);
    for (size_t k = 1; k < length; ++k)
    {
        // The length is tested before p[k] is read. Returning k leaves the offending byte
        // unconsumed, so in E2 82 'z' two bytes are skipped and 'z' is decoded next.
        if (k >= static_cast<size_t>(end - p) || p[k] < low || p[k] > high)
        {
            codePoint = kMalformed;
            return k;
        }
        // Each continuation byte adds six bits: E2 82 AC goes from 0x2 to 0x82 to 0x20AC.
        value = (value << 6) | (p[k] & 0x3F);
        low = 0x80;
        high = 0xBF;
    }
    codePoint = value;
    return length;
}

template <typename Unit> size_t Decode(const char* utf8, size_t size, Unit* out)
{
    const auto* p = reinterpret_cast<const unsigned char*>(utf8);
    const unsigned char* const end = p + size;
    size_t written = 0;
    while (p < end)
    {
        // ASCII runs, eight bytes at a time.
        while (end - p >= 8)
        {
            uint64_t word;
            // Copying the bytes avoids an unaligned read through a uint64_t pointer.
            std::memcpy(&word, p, 8);
            // A set top bit in any of the eight bytes means the block is not all ASCII. The test
            // does not depend on byte order, and the block is then decoded one sequence at a time.
            if ((word & 0x8080808080808080ull) != 0)
                break;
            for (int k = 0; k < 8; ++k)
                out[written + k] = p[k];
            p += 8;
            written += 8;
        }
        // The fast loop may have consumed the last byte, and DecodeOne needs at least one to read.
        if (p == end)
            break;
        uint32_t codePoint;
        p += DecodeOne(p, end, codePoint);
        if (codePoint == kMalformed)
            codePoint = kReplacement;
        if (codePoint >= 0x10000)
        {
            // Four input bytes become two units here, so the bound of one unit per byte still
            // holds.
            codePoint -= 0x10000;
            out[written++] = static_cast<Unit>(0xD800 + (codePoint >> 10));
            out[written++] = static_cast<Unit>(0xDC00 + (codePoint & 0x3FF));
        }
        else
            out[written++] = static_cast<Unit>(codePoint);
    }
    return written;
}
} // namespace

size_t Utf8ToUtf16(const char* utf8, size_t size, char16_t* out)
{
    return Decode(utf8, size, out);
}

size_t Utf8ToUtf16(const char* utf8, size_t size, uint16_t* out)
{
    return Decode(utf8, size, out);
}

size_t Utf16ToUtf8(const char16_t* utf16, size_t length, char* out)
{
    auto* o = reinterpret_cast<unsigned char*>(out);
    size_t w = 0;
    for (size_t i = 0; i < length; ++i)
    {
        uint32_t c = utf16[i];
        // The bound on i + 1 is tested before the next unit is read, so a high surrogate at the
        // end counts as lone.
        if (c >= 0xD800 && c <= 0xDBFF && i + 1 < length && utf16[i + 1] >= 0xDC00 && utf16[i + 1] <= 0xDFFF)
        {
            // D83D DE00 gives 0x10000 + 0xF400 + 0x200 = 0x1F600.
            c = 0x10000 + ((c - 0xD800) << 10) + (utf16[i + 1] - 0xDC00);
            // The low half is used up too; otherwise it would be written again as a lone
            // surrogate.
            ++i;
        }
        if (c < 0x80)
            o[w++] = static_cast<unsigned char>(c);
        else if (c < 0x800)
        {
            o[w++] = static_cast<unsigned char>(0xC0 | (c >> 6));
            o[w++] = static_cast<unsigned char>(0x80 | (c & 0x3F));
        }
        else if (c < 0x10000) // lone surrogates too: three bytes
        {
            // The lone surrogate D83D comes out as ED A0 BD.
            o[w++] = static_cast<unsigned char>(0xE0 | (c >> 12));
            o[w++] = static_cast<unsigned char>(0x80 | ((c >> 6) & 0x3F));
            o[w++] = static_cast<unsigned char>(0x80 | (c & 0x3F));
        }
        else
        {
            o[w++] = static_cast<unsigned char>(0xF0 | (c >> 18));
            o[w++] = static_cast<unsigned char>(0x80 | ((c >> 12) & 0x3F));
            o[w++] = static_cast<unsigned char>(0x80 | ((c >> 6) & 0x3F));
            o[w++] = static_cast<unsigned char>(0x80 | (c & 0x3F));
        }
    }
    return w;
}

// Stops at the first malformed sequence; empty input is valid.
bool IsValidUtf8(const char* utf8, size_t size)
{
    const auto* p = reinterpret_cast<const unsigned char*>(utf8);
    const unsigned char* const end = p + size;
    while (p < end)
    {
        uint32_t codePoint;
        p += DecodeOne(p, end, codePoint);
        if (codePoint == kMalformed)
            return false;
    }
    return true;
}
} // namespace unicode
