#include "Runtime/Core/Strings/UTF16String.h"

#include "Runtime/Core/Memory/MemoryMacros.h"

#include <cstring>

namespace
{
constexpr uint16_t kReplacementCharacter = 0xFFFD;

uint16_t* AllocateUnits(int32_t count)
{
    return static_cast<uint16_t*>(
        MallocWithLabel(2 * static_cast<size_t>(count), 16, kMemUTF16String, kAllocateOptionNone, "", __LINE__));
}
} // namespace

int32_t ConvertUTF8ToUTF16(const char* utf8, int32_t byteLength, uint16_t* output)
{
    const unsigned char* p = reinterpret_cast<const unsigned char*>(utf8);
    const unsigned char* const end = p + byteLength;
    int32_t written = 0;
    while (p < end)
    {
        const unsigned char lead = *p;
        uint32_t codePoint;
        int trail;
        uint32_t minimum;
        if (lead < 0x80)
        {
            output[written++] = lead;
            ++p;
            continue;
        }
        if ((lead & 0xE0) == 0xC0)
        {
            codePoint = lead & 0x1F;
            trail = 1;
            minimum = 0x80;
        }
        else if ((lead & 0xF0) == 0xE0)
        {
            codePoint = lead & 0x0F;
            trail = 2;
            minimum = 0x800;
        }
        else if ((lead & 0xF8) == 0xF0)
        {
            codePoint = lead & 0x07;
            trail = 3;
            minimum = 0x10000;
        }
        else
        {
            output[written++] = kReplacementCharacter;
            ++p;
            continue;
        }
        int taken = 0;
        while (taken < trail && p + 1 + taken < end && (p[1 + taken] & 0xC0) == 0x80)
        {
            codePoint = (codePoint << 6) | (p[1 + taken] & 0x3F);
            ++taken;
        }
        if (taken < trail || codePoint < minimum || codePoint > 0x10FFFF ||
            (codePoint >= 0xD800 && codePoint <= 0xDFFF))
        {
            // One replacement per malformed sequence keeps the output within byteLength units.
            output[written++] = kReplacementCharacter;
            p += 1 + taken;
            continue;
        }
        p += 1 + trail;
        if (codePoint >= 0x10000)
        {
            codePoint -= 0x10000;
            output[written++] = static_cast<uint16_t>(0xD800 + (codePoint >> 10));
            output[written++] = static_cast<uint16_t>(0xDC00 + (codePoint & 0x3FF));
        }
        else
        {
            output[written++] = static_cast<uint16_t>(codePoint);
        }
    }
    return written;
}

UTF16String::UTF16String(const char* utf8)
{
    const size_t byteLength = utf8 ? std::strlen(utf8) : 0;
    if (byteLength == 0)
        return;
    m_Text = AllocateUnits(static_cast<int32_t>(byteLength));
    if (m_Text == nullptr)
        return;
    m_Owns = true;
    m_Length = ConvertUTF8ToUTF16(utf8, static_cast<int32_t>(byteLength), m_Text);
}

UTF16String::UTF16String(const UTF16String& other)
{
    CopyFrom(other.m_Text, other.m_Length);
}

UTF16String& UTF16String::operator=(const UTF16String& other)
{
    if (this != &other)
    {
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
