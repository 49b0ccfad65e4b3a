#pragma once

// Managed strings and byte arrays from and to plain C++ text in the
// script-side tests. Test code only.

#include "Platform/ScriptRuntime/Runtime.h"

#include <cstring>
#include <string>

namespace script_text
{
inline srt::String* S(const char* utf8)
{
    return srt::StringNew(utf8);
}
// "<null>" for null.
inline std::string U(srt::String* s)
{
    return s == nullptr ? "<null>" : srt::StringToUTF8(s);
}
inline srt::Array<uint8_t>* Bytes(const std::string& bytes)
{
    auto* array = srt::Array<uint8_t>::New(static_cast<intptr_t>(bytes.size()));
    if (!bytes.empty())
        std::memcpy(array->data(), bytes.data(), bytes.size());
    return array;
}
// "<null>" for null.
inline std::string Raw(srt::Array<uint8_t>* bytes)
{
    return bytes == nullptr ? "<null>" : std::string(reinterpret_cast<const char*>(bytes->data()), bytes->Length());
}
} // namespace script_text
