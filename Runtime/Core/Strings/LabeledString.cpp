#include "Runtime/Core/Strings/LabeledString.h"

#include "Runtime/Core/Memory/MemoryMacros.h"
#include "Runtime/Core/Strings/Format.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>

LabeledString::LabeledString(MemLabelId label)
    : m_Data(m_Inline), m_Size(0), m_Capacity(kInlineCapacity), m_Label(label)
{
    m_Inline[0] = '\0';
}

LabeledString::LabeledString(const char* text, MemLabelId label) : LabeledString(label)
{
    assign(text, text ? std::strlen(text) : 0);
}

LabeledString::LabeledString(const LabeledString& other) : LabeledString(other.m_Label)
{
    assign(other.m_Data, other.m_Size);
}

LabeledString::LabeledString(LabeledString&& other) noexcept : LabeledString(other.m_Label)
{
    *this = std::move(other);
}

LabeledString::~LabeledString()
{
    FreeHeap();
}

LabeledString& LabeledString::operator=(const LabeledString& other)
{
    if (this != &other)
        assign(other.m_Data, other.m_Size);
    return *this;
}

LabeledString& LabeledString::operator=(LabeledString&& other) noexcept
{
    if (this == &other)
        return *this;
    if (other.IsInline() || other.m_Label != m_Label)
    {
        // A heap text may only change hands when both sides free it with the same label.
        assign(other.m_Data, other.m_Size);
        return *this;
    }
    FreeHeap();
    m_Data = other.m_Data;
    m_Size = other.m_Size;
    m_Capacity = other.m_Capacity;
    other.m_Data = other.m_Inline;
    other.m_Size = 0;
    other.m_Capacity = kInlineCapacity;
    other.m_Inline[0] = '\0';
    return *this;
}

LabeledString& LabeledString::operator=(const char* text)
{
    assign(text, text ? std::strlen(text) : 0);
    return *this;
}

void LabeledString::assign(const char* text, size_t length)
{
    if (text == nullptr)
        length = 0;
    if (length > m_Capacity)
    {
        char* heap = static_cast<char*>(MallocWithLabel(length + 1, 16, m_Label, kAllocateOptionNone, "", __LINE__));
        if (heap == nullptr)
        {
            // Out of memory was reported by the allocator; keep a valid, empty text.
            FreeHeap();
            m_Size = 0;
            m_Data[0] = '\0';
            return;
        }
        // The source may lie in our own buffer: copy before freeing it.
        std::memcpy(heap, text, length);
        FreeHeap();
        m_Data = heap;
        m_Capacity = length;
    }
    else if (length != 0)
    {
        std::memmove(m_Data, text, length);
    }
    m_Size = length;
    m_Data[length] = '\0';
}

void LabeledString::FreeHeap()
{
    if (!IsInline())
        FreeWithLabel(m_Data, m_Label);
    m_Data = m_Inline;
    m_Capacity = kInlineCapacity;
}

LabeledString FormatLabeledString(const char* format, ...)
{
    char buffer[kFormatStringBufferSize];
    buffer[0] = '\0';
    va_list args;
    va_start(args, format);
    std::vsnprintf(buffer, sizeof(buffer), format, args);
    va_end(args);
    return LabeledString(buffer, kMemTempAlloc);
}
