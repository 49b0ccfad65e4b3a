#pragma once

#include "Platform/ScriptRuntime/Exception.h"

#include <cstdint>
#include <string>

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
// The count byte of a list that is saved entry by entry. A longer list
// would write a wrapped count before all its entries and the file would
// read back misaligned, so the save fails instead.
inline uint8_t ByteCount(int32_t count, const char* what)
{
    if (count < 0 || count > 255)
    {
        const std::string text = std::string("Too many entries to save in ") + what + ": " + std::to_string(count);
        srt::RaiseInvalidOperation(text.c_str());
    }
    return static_cast<uint8_t>(count);
}
} // namespace kvgame
