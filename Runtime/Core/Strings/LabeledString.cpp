/*
 * Keeps a text in one of three states, told apart by two fields: inline when m_Data points at
 * m_Inline, owned when it points elsewhere with a non-zero m_Capacity, and borrowed when it points
 * elsewhere with capacity 0. Constructors start inline and empty, then go through Assign or move
 * assignment. Edits go through Replace and Resize, which get room from Reallocate, and that in
 * turn falls back on MoveToNewStorage. Capacities count characters without the terminator, and an
 * owned block has room for more than 7.
 */
#include "Runtime/Core/Strings/LabeledString.h"

#include "Runtime/Core/Memory/MemoryMacros.h"
#include "Runtime/Core/Strings/Format.h"

#include <algorithm>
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
    Assign(text, text ? std::strlen(text) : 0);
}

// Copying a borrowed text gives this string characters of its own, so the copy does not depend on
// the lender.
LabeledString::LabeledString(const LabeledString& other) : LabeledString(other.m_Label)
{
    Assign(other.m_Data, other.m_Size);
}

// Taking the other string's label first makes the label test in the move assignment pass, so a
// heap or borrowed pointer is taken over and only an inline text is copied.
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
        Assign(other.m_Data, other.m_Size);
    return *this;
}

LabeledString& LabeledString::operator=(LabeledString&& other) noexcept
{
    if (this == &other)
        return *this;
    if (other.IsInline() || other.m_Label != m_Label)
    {
        // A heap text may only change hands when both sides free it with the same label.
        Assign(other.m_Data, other.m_Size);
        return *this;
    }
    FreeHeap();
    m_Data = other.m_Data;
    m_Size = other.m_Size;
    m_Capacity = other.m_Capacity;
    // The source goes back to an empty inline text; otherwise both destructors would free the same
    // block. A borrowed text moves the same way, its capacity of 0 carrying the state along.
    other.m_Data = other.m_Inline;
    other.m_Size = 0;
    other.m_Capacity = kInlineCapacity;
    other.m_Inline[0] = '\0';
    return *this;
}

LabeledString& LabeledString::operator=(const char* text)
{
    Assign(text, text ? std::strlen(text) : 0);
    return *this;
}

namespace
{
char* AllocateText(size_t capacity, MemLabelId label)
{
    // The extra byte holds the terminator, so a capacity of 20 asks for 21 bytes.
    return static_cast<char*>(MallocWithLabel(capacity + 1, 16, label, kAllocateOptionNone, "", __LINE__));
}
} // namespace

void LabeledString::Assign(const char* text, size_t length)
{
    if (text == nullptr)
        length = 0;
    if (length != 0 && text >= m_Data && text < m_Data + m_Size)
    {
        // Our own characters: never read past their end.
        length = std::min(length, static_cast<size_t>(m_Data + m_Size - text));
        if (!IsBorrowed())
        {
            std::memmove(m_Data, text, length);
            m_Size = length;
            m_Data[length] = '\0';
            return;
        }
        // Borrowed characters are not ours to move: copy them below.
    }
    // Existing storage is reused whenever the text fits, so a heap block is kept even when the new
    // text would fit inline.
    if (length <= UsableCapacity() && !IsBorrowed())
    {
        if (length != 0)
            std::memmove(m_Data, text, length);
        m_Size = length;
        m_Data[length] = '\0';
        return;
    }
    char* storage = length <= kInlineCapacity ? m_Inline : AllocateText(length, m_Label);
    if (storage == nullptr)
    {
        // Out of memory was reported by the allocator; keep a valid, empty text.
        FreeHeap();
        m_Size = 0;
        m_Data[0] = '\0';
        return;
    }
    std::memcpy(storage, text, length);
    storage[length] = '\0';
    // The old block is freed only after the copy. IsOwned looks at the old m_Data and m_Capacity,
    // so this must also come before they are overwritten.
    if (IsOwned())
        FreeWithLabel(m_Data, m_Label);
    m_Data = storage;
    m_Capacity = storage == m_Inline ? kInlineCapacity : length;
    m_Size = length;
}

void LabeledString::Borrow(const char* text, size_t length)
{
    // Our own storage cannot be borrowed: it is freed below.
    if (text == nullptr || length == 0 || (text >= m_Data && text <= m_Data + UsableCapacity()))
    {
        // A range inside a text that is already borrowed also ends up here and is copied.
        Assign(text, length);
        return;
    }
    FreeHeap();
    m_Data = const_cast<char*>(text);
    m_Size = length;
    // Capacity 0 with a pointer outside m_Inline is what marks the text as borrowed, and so keeps
    // FreeHeap from freeing it.
    m_Capacity = 0;
}

bool LabeledString::MoveToNewStorage(size_t capacity)
{
    // Cutting happens here: 12 characters moved to a capacity of 9 keep the first 9.
    const size_t keep = std::min(m_Size, capacity);
    char* storage = capacity <= kInlineCapacity ? m_Inline : AllocateText(capacity, m_Label);
    if (storage == nullptr)
        return false;
    if (storage != m_Data)
        std::memmove(storage, m_Data, keep);
    storage[keep] = '\0';
    if (IsOwned())
        FreeWithLabel(m_Data, m_Label);
    m_Data = storage;
    m_Size = keep;
    m_Capacity = storage == m_Inline ? kInlineCapacity : capacity;
    return true;
}

void LabeledString::Reallocate(size_t capacity)
{
    // An inline text already has room for 7, so asking for 3 changes nothing and does not cut it.
    if (IsInline() && capacity <= kInlineCapacity)
        return;
    if (IsOwned() && capacity > kInlineCapacity)
    {
        char* block = static_cast<char*>(
            ReallocWithLabel(m_Data, capacity + 1, 16, m_Label, kAllocateOptionNone, "", __LINE__));
        // On failure the fields stay as they were, which Resize detects by looking at the capacity
        // again.
        if (block == nullptr)
            return;
        m_Data = block;
        m_Capacity = capacity;
        if (m_Size > capacity)
        {
            m_Size = capacity;
            m_Data[m_Size] = '\0';
        }
        return;
    }
    // Handles the changes of state: inline to heap, heap back to inline, and borrowed to either.
    MoveToNewStorage(capacity);
}

void LabeledString::Resize(size_t size, bool grow)
{
    // Writing the terminator must not touch borrowed characters.
    if (IsBorrowed())
        Reallocate(m_Size);
    const size_t capacity = UsableCapacity();
    if (size > capacity)
    {
        // With grow set, going from the inline 7 to size 8 asks for 14, while size 20 asks for
        // exactly 20. Without it the request is the exact size.
        Reallocate(grow && size < 2 * capacity ? 2 * capacity : size);
        if (UsableCapacity() < size)
            return; // out of memory, reported by the allocator
    }
    m_Size = size;
    m_Data[size] = '\0';
}

void LabeledString::Replace(size_t position, size_t count, const char* text, size_t length)
{
    if (position > m_Size)
        return;
    if (text == nullptr)
        length = 0;
    if (length != 0 && text >= m_Data && text <= m_Data + m_Size)
    {
        // The tail moves under our own characters: replace with a copy.
        LabeledString copy(kMemTempAlloc);
        // The copy lies in other storage, so the nested call does not take this branch again. The
        // length is cut at the end of our text.
        copy.Assign(text, std::min(length, static_cast<size_t>(m_Data + m_Size - text)));
        Replace(position, count, copy.c_str(), copy.size());
        return;
    }
    if (IsBorrowed())
        Reallocate(m_Size);
    count = std::min(count, m_Size - position);
    const size_t tail = m_Size - position - count;
    const size_t newSize = m_Size + length - count;
    if (length < count)
    {
        // When shrinking, the tail moves before Resize, whose terminator would otherwise overwrite
        // it. Replacing 3 characters at 1 of "abcdef" with "X" moves "ef" to 2, sets size 4 and
        // gives "aXef".
        std::memmove(m_Data + position + length, m_Data + position + count, tail);
        Resize(newSize, true);
    }
    else if (length > count)
    {
        Resize(newSize, true);
        // The size is unchanged when Resize ran out of memory; the text is then left as it was.
        if (m_Size != newSize)
            return;
        std::memmove(m_Data + position + length, m_Data + position + count, tail);
    }
    if (length != 0)
        std::memcpy(m_Data + position, text, length);
}

void LabeledString::FreeHeap()
{
    if (IsOwned())
        FreeWithLabel(m_Data, m_Label);
    // Size and inline characters are not reset here, so a caller that goes on using the string
    // must set them.
    m_Data = m_Inline;
    m_Capacity = kInlineCapacity;
}

namespace
{
LabeledString FormatTempV(const char* format, va_list args) __attribute__((format(printf, 1, 0)));
LabeledString FormatTempV(const char* format, va_list args)
{
    char buffer[kFormatStringBufferSize];
    // Leaves an empty text should formatting fail before writing anything. Output too long for the
    // buffer is cut to one character less than its size.
    buffer[0] = '\0';
    std::vsnprintf(buffer, sizeof(buffer), format, args);
    return LabeledString(buffer, kMemTempAlloc);
}
} // namespace

LabeledString LabeledString::FormatTemp(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    LabeledString result = FormatTempV(format, args);
    va_end(args);
    return result;
}

LabeledString FormatLabeledString(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    LabeledString result = FormatTempV(format, args);
    va_end(args);
    return result;
}
