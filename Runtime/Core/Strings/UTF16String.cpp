/*
 * Holds UTF-16 text with an explicit length and no terminator, where m_Owns decides whether Free
 * releases the buffer. Construction from UTF-8 and copying allocate, while AssignManaged only
 * keeps a pointer, so the characters must outlive that use.
 */
#include "Runtime/Core/Strings/UTF16String.h"

#include "Runtime/Core/Memory/MemoryMacros.h"
#include "Runtime/Core/Strings/UnicodeConversion.h"

#include <cstring>

namespace
{
uint16_t* AllocateUnits(int32_t count)
{
    return static_cast<uint16_t*>(
        MallocWithLabel(2 * static_cast<size_t>(count), 16, kMemUTF16String, kAllocateOptionNone, "", __LINE__));
}
} // namespace

UTF16String::UTF16String(const char* utf8)
{
    const size_t byteLength = utf8 ? std::strlen(utf8) : 0;
    if (byteLength == 0)
        return;
    // One unit per byte is enough, since a sequence of one or more bytes yields a single unit.
    m_Text = AllocateUnits(static_cast<int32_t>(byteLength));
    if (m_Text == nullptr)
        return;
    m_Owns = true;
    size_t units = 0;
    // The result can be ignored: malformed input sets units to 0, leaving an empty text that still
    // owns its buffer.
    ConvertUtf8ToUtf16(utf8, byteLength, m_Text, units);
    m_Length = static_cast<int32_t>(units);
}

UTF16String::UTF16String(const UTF16String& other)
{
    CopyFrom(other.m_Text, other.m_Length);
}

UTF16String& UTF16String::operator=(const UTF16String& other)
{
    if (this != &other)
    {
        // Free also clears the fields, so the text is empty if CopyFrom returns early.
        Free();
        CopyFrom(other.m_Text, other.m_Length);
    }
    return *this;
}

UTF16String::~UTF16String()
{
    Free();
}

void UTF16String::AssignManaged(const uint16_t* characters, int32_t length)
{
    Free();
    if (characters == nullptr || length <= 0)
        return;
    m_Text = const_cast<uint16_t*>(characters);
    m_Length = length;
    m_Owns = false;
}

void UTF16String::Free()
{
    if (m_Owns)
        FreeWithLabel(m_Text, kMemUTF16String);
    m_Text = nullptr;
    m_Length = 0;
    m_Owns = false;
}

void UTF16String::CopyFrom(const uint16_t* characters, int32_t length)
{
    if (characters == nullptr || length <= 0)
        return;
    m_Text = AllocateUnits(length);
    if (m_Text == nullptr)
        return;
    std::memcpy(m_Text, characters, 2 * static_cast<size_t>(length));
    m_Length = length;
    m_Owns = true;
}
