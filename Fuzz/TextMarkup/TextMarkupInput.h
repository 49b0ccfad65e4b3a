#pragma once

// The input of the markup fuzz target: a header, then the text as UTF-16
// little-endian units.
//   byte 0: bit 0 the dynamic font, bit 1 rich text, bit 2 pixel snap,
//           bit 3 lines kept out of bounds, bit 4 alignment by geometry
//   byte 1: tab size in spaces (0 included)
//   byte 2: alignment
//   bytes 3-4: font size (signed), bytes 5-6: wrap width, bytes 7-8: height
//   limit (0: none)
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace text_markup_fuzz
{
constexpr size_t kHeaderSize = 9;

inline std::vector<uint8_t> MakeInput(uint8_t flags, uint8_t tabSize, uint8_t alignment, int16_t fontSize,
                                      uint16_t wrapWidth, uint16_t heightLimit, const std::u16string& text)
{
    std::vector<uint8_t> bytes{flags,
                               tabSize,
                               alignment,
                               static_cast<uint8_t>(fontSize & 0xff),
                               static_cast<uint8_t>((fontSize >> 8) & 0xff),
                               static_cast<uint8_t>(wrapWidth & 0xff),
                               static_cast<uint8_t>(wrapWidth >> 8),
                               static_cast<uint8_t>(heightLimit & 0xff),
                               static_cast<uint8_t>(heightLimit >> 8)};
    for (char16_t c : text)
    {
        bytes.push_back(static_cast<uint8_t>(c & 0xff));
        bytes.push_back(static_cast<uint8_t>(c >> 8));
    }
    return bytes;
}
} // namespace text_markup_fuzz
