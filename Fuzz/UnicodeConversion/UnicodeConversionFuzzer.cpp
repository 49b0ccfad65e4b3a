// Input: any bytes, taken once as UTF-8 text and once as little-endian
// 16-bit units.
#include "Platform/Unicode/Utf.h"
#include "Runtime/Core/Strings/UnicodeConversion.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>

namespace
{
// Heap blocks of exactly the asked size, so that a write past the room shows.
template <class T> std::unique_ptr<T[]> Exactly(size_t count)
{
    // A count of zero still allocates one element. The elements start uninitialised.
    return std::unique_ptr<T[]>(new T[count == 0 ? 1 : count]);
}

// In valid UTF-8 only the lead byte of a four-byte sequence is 0xF0 or more, so this answer means
// something only once the text is known to be valid.
bool HasFourByteSequence(const uint8_t* data, size_t size)
{
    for (size_t i = 0; i < size; ++i)
        if (data[i] >= 0xF0)
            return true;
    return false;
}

void CheckUtf8(const uint8_t* data, size_t size)
{
    const char* text = reinterpret_cast<const char*>(data);
    auto units = Exactly<char16_t>(size);
    // The count starts above zero so that a conversion that fails without resetting it is caught
    // below.
    size_t unitCount = 12345;
    const bool converted = ConvertUtf8ToUtf16(text, size, units.get(), unitCount);
    // One unit per byte is room enough: sequences of one to three bytes give one unit, and four
    // bytes give two.
    if (unitCount > size || (!converted && unitCount != 0))
        std::abort();
    if (!unicode::IsValidUtf8(text, size))
        return;
    if (!converted)
        std::abort();
    auto bytes = Exactly<char>(4 * unitCount);
    size_t byteCount = 0;
    if (!ConvertUtf16ToUtf8(units.get(), unitCount, bytes.get(), byteCount) || byteCount > 3 * unitCount)
        std::abort();
    // Text with a four-byte sequence is held only to the length bound; other text must come back
    // byte for byte.
    if (!HasFourByteSequence(data, size) && (byteCount != size || std::memcmp(bytes.get(), text, size) != 0))
        std::abort();
}

void CheckUtf16(const uint8_t* data, size_t size)
{
    // An odd last byte is dropped: 5 bytes give 2 units.
    const size_t count = size / 2;
    auto units = Exactly<char16_t>(count);
    bool surrogates = false;
    for (size_t i = 0; i < count; ++i)
    {
        units[i] = static_cast<char16_t>(data[2 * i] | (data[2 * i + 1] << 8));
        surrogates |= units[i] >= 0xD800 && units[i] <= 0xDFFF;
    }
    auto bytes = Exactly<char>(4 * count);
    size_t byteCount = 12345;
    // Conversion must succeed for lone surrogates too, with one to three bytes per unit on
    // average.
    if (!ConvertUtf16ToUtf8(units.get(), count, bytes.get(), byteCount) || byteCount > 3 * count ||
        byteCount < count)
        std::abort();
    if (surrogates)
        return;
    auto back = Exactly<char16_t>(byteCount);
    size_t backCount = 0;
    if (!ConvertUtf8ToUtf16(bytes.get(), byteCount, back.get(), backCount) || backCount != count ||
        std::memcmp(back.get(), units.get(), count * sizeof(char16_t)) != 0)
        std::abort();
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    CheckUtf8(data, size);
    CheckUtf16(data, size);
    return 0;
}
