#pragma once

#include <cstdint>

// A UTF-16 text, either owned (allocated with label UTF16String and freed by
// the destructor) or borrowed from a managed string of the script runtime.
class UTF16String
{
public:
    UTF16String() = default;
    // From UTF-8 by the lenient conversion; empty input gives no buffer. A
    // malformed text gives the empty text, a code point above U+FFFF one U+FFFD.
    explicit UTF16String(const char* utf8);
    UTF16String(const UTF16String& other);
    UTF16String& operator=(const UTF16String& other);
    ~UTF16String();

    // Frees an owned text, then borrows the characters of a managed string
    // (its character pointer and length); null or empty gives the empty text.
    void AssignManaged(const uint16_t* characters, int32_t length);

    const uint16_t* text() const { return m_Text; }
    int32_t length() const { return m_Length; }
    bool owns() const { return m_Owns; }

private:
    void Free();
    void CopyFrom(const uint16_t* characters, int32_t length);

    uint16_t* m_Text = nullptr;
    int32_t m_Length = 0;
    bool m_Owns = false;
};
