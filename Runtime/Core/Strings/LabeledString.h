#pragma once

#include "Runtime/Core/Memory/MemLabel.h"

#include <cstddef>
#include <string_view>

// A string whose heap text carries a memory label. Up to seven characters
// live in the object itself; a longer text is allocated with the label and
// freed with it.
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

    // Replaces the text; a null text counts as empty.
    void assign(const char* text, size_t length);

    const char* c_str() const { return m_Data; }
    size_t size() const { return m_Size; }
    size_t capacity() const { return m_Capacity; }
    bool empty() const { return m_Size == 0; }
    MemLabelId label() const { return m_Label; }
    std::string_view view() const { return std::string_view(m_Data, m_Size); }

    static constexpr size_t kInlineCapacity = 7;

private:
    bool IsInline() const { return m_Data == m_Inline; }
    void FreeHeap();

    char* m_Data;
    size_t m_Size;
    size_t m_Capacity;
    MemLabelId m_Label;
    char m_Inline[kInlineCapacity + 1];
};

// Formats like FormatString (10240-byte buffer) into a string labelled TempAlloc.
LabeledString FormatLabeledString(const char* format, ...) __attribute__((format(printf, 1, 2)));
