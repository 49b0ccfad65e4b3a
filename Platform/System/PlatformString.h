#pragma once

#include <memory>
#include <string>

namespace sys
{
// The platform's string object: always valid UTF-8. Made only through
// PlatformString::FromUTF8, which refuses bytes that are not UTF-8, as the
// platform's string constructor answers nil for them.
class PlatformString
{
public:
    static std::shared_ptr<const PlatformString> FromUTF8(const char* bytes, size_t size);
    static std::shared_ptr<const PlatformString> FromUTF8(const std::string& text)
    {
        return FromUTF8(text.data(), text.size());
    }
    static std::shared_ptr<const PlatformString> Empty();

    const std::string& UTF8() const { return m_Text; }
    bool IsEmpty() const { return m_Text.empty(); }

    explicit PlatformString(std::string text) : m_Text(std::move(text)) {}

private:
    std::string m_Text;
};
using PlatformStringRef = std::shared_ptr<const PlatformString>;
} // namespace sys
