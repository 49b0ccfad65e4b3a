#pragma once

#include <cstdint>
#include <string_view>

namespace tools
{

// The fixed table of common type-tree names and their offsets, which stored
// trees refer to with bit 31 set. Kept here as the file format lists it.
struct CommonName
{
    uint32_t offset;
    const char* text;
};

constexpr int kCommonNameCount = 99;
extern const CommonName kCommonNames[kCommonNameCount];

// The offset of a common name, or -1 when the text is not one.
int32_t FindCommonNameOffset(std::string_view text);

} // namespace tools
