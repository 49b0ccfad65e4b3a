/*
 * Builds shared immutable strings, answering null for a null pointer or for bytes that fail UTF-8
 * validation, so callers test the result first.
 */
#include "Platform/System/PlatformString.h"

#include "Platform/Unicode/Utf.h"

namespace sys
{
std::shared_ptr<const PlatformString> PlatformString::FromUTF8(const char* bytes, size_t size)
{
    if (bytes == nullptr || !unicode::IsValidUtf8(bytes, size))
        return nullptr;
    return std::make_shared<const PlatformString>(std::string(bytes, size));
}

std::shared_ptr<const PlatformString> PlatformString::Empty()
{
    return std::make_shared<const PlatformString>(std::string());
}
} // namespace sys
