#pragma once

#include "Runtime/Core/Memory/MemLabel.h"

#include <cstddef>
#include <string_view>

// A string whose heap text carries a memory label. Up to seven characters
// live in the object itself; a longer text is allocated with the label and
// freed with it. A string may also borrow characters it does not own: it
// reads them in place and copies them into storage of its own before any
// change.
class LabeledString
{
public:
    explicit LabeledString(MemLabelId label = kMemString);
    LabeledString(const char* text, MemLabelId label);
    LabeledString(const LabeledString& other);
    LabeledString(LabeledString&& other) noexcept;
    ~LabeledString();

    LabeledString& operator=(const LabeledString& other);
    LabeledString& operator=(LabeledString&& other) noexcept;
    LabeledString& operator=(const char* text);

    // Replaces the text; a null text counts as empty. The text may lie in
    // this string's own characters.
    void Assign(const char* text, size_t length);
    void assign(const char* text, size_t length) { Assign(text, length); }
    // Refers to text[0, length) without copying it; the caller keeps it alive,
    // unchanged and terminated at length while the string borrows it.
    void Borrow(const char* text, size_t length);
    // Replaces count characters at position (fewer when the text ends first)
    // with text[0, length). Nothing happens when position is past the end.
    void Replace(size_t position, size_t count, const char* text, size_t length);
    // Sets the size; characters added are unspecified. When the storage must
    // grow and grow is set, it at least doubles.
    void Resize(size_t size, bool grow = false);
    // Gives the string room for capacity characters; a shorter room cuts the text.
    void Reallocate(size_t capacity);

    // Formats like FormatString (10240-byte buffer) into a string labelled TempAlloc.
    static LabeledString FormatTemp(const char* format, ...) __attribute__((format(printf, 1, 2)));

    const char* c_str() const { return m_Data; }
    size_t size() const { return m_Size; }
    // 7 inline, 0 while borrowing, else the heap room.
    size_t capacity() const { return m_Capacity; }
    bool empty() const { return m_Size == 0; }
    MemLabelId label() const { return m_Label; }
    std::string_view view() const { return std::string_view(m_Data, m_Size); }
    bool IsInline() const { return m_Data == m_Inline; }
    bool IsBorrowed() const { return !IsInline() && m_Capacity == 0; }

    static constexpr size_t kInlineCapacity = 7;

private:
    bool IsOwned() const { return !IsInline() && m_Capacity != 0; }
    // Characters that fit without new storage; a borrowed text only counts its own.
    size_t UsableCapacity() const { return IsBorrowed() ? m_Size : m_Capacity; }
    // Moves the text (cut to capacity) into inline storage or a new block.
    bool MoveToNewStorage(size_t capacity);
    void FreeHeap();

    char* m_Data;
    size_t m_Size;
    size_t m_Capacity;
    MemLabelId m_Label;
    char m_Inline[kInlineCapacity + 1];
};

// The same as LabeledString::FormatTemp.
LabeledString FormatLabeledString(const char* format, ...) __attribute__((format(printf, 1, 2)));
