#pragma once

#include <cstdint>

namespace kvgame
{
// The save records keep counts, indices and kinds in one byte and years and
// amounts in 16 bits: the value's low bits, sign-extended when read back.
inline uint8_t CutToByte(int32_t value)
{
    return static_cast<uint8_t>(static_cast<uint32_t>(value) & 0xFFu);
}
inline int16_t CutToInt16(int32_t value)
{
    return static_cast<int16_t>(static_cast<uint16_t>(static_cast<uint32_t>(value) & 0xFFFFu));
}
} // namespace kvgame
