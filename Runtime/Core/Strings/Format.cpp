/*
 * Turns printf-style arguments and integers into strings by formatting into a fixed stack buffer
 * and copying the result out. FormatString only wraps its arguments for FormatStringV, while the
 * integer functions go through the smaller FormatNumber.
 */
#include "Runtime/Core/Strings/Format.h"

#include <cstdio>

namespace
{
constexpr size_t kNumberBufferSize = 255;

std::string FormatNumber(const char* format, ...) __attribute__((format(printf, 1, 2)));
std::string FormatNumber(const char* format, ...)
{
    char buffer[kNumberBufferSize];
    va_list args;
    va_start(args, format);
    std::vsnprintf(buffer, sizeof(buffer), format, args);
    va_end(args);
    return std::string(buffer);
}
} // namespace

std::string FormatStringV(const char* format, va_list args)
{
    char buffer[kFormatStringBufferSize];
    // Makes a null format give an empty string.
    buffer[0] = '\0';
    if (format != nullptr)
        std::vsnprintf(buffer, sizeof(buffer), format, args);
    return std::string(buffer);
}

std::string FormatString(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    std::string result = FormatStringV(format, args);
    va_end(args);
    return result;
}

// A result of size or more means the text was cut; args is used up by the call and needs va_end
// from the caller.
int FormatIntoBuffer(char* buffer, size_t size, const char* format, va_list args)
{
    return std::vsnprintf(buffer, size, format, args);
}

std::string IntToString(int32_t value)
{
    return FormatNumber("%i", value);
}

std::string UnsignedIntToString(uint32_t value)
{
    return FormatNumber("%u", value);
}

std::string UInt64ToString(uint64_t value)
{
    // The cast matches %llu where uint64_t is unsigned long.
    return FormatNumber("%llu", static_cast<unsigned long long>(value));
}
