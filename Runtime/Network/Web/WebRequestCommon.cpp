#include "Runtime/Network/Web/WebRequestCommon.h"

#include <cstring>

namespace
{
const char* const kWebErrorTexts[] = {
    "Unknown Error",
    "Backend Initialization Error",
    "Unsupported Protocol",
    "Malformed URL",
    "Cannot resolve proxy",
    "Cannot resolve destination host",
    "Cannot connect to destination host",
    "Access denied",
    "Generic/unknown HTTP error",
    "Unable to write data",
    "Unable to read data",
    "Out of memory",
    "Request timeout",
    "Error during HTTP POST transmission",
    "Unable to complete SSL connection",
    "Request aborted",
    "Redirect limit exceeded",
    "Received no data in response",
    "Destination host does not support SSL",
    "Failed to transmit data",
    "Failed to receive data",
    "Destination host has an erroneous SSL certificate",
    "Unable to load SSL Cipher for verification",
    "SSL CA certificate error",
    "Unrecognized content-encoding",
    "Login failed",
    "SSL shutdown failed",
    "Redirect limit is invalid",
    "Encountered invalid redirect (missing Location header?)",
    "Cannot modify request at this time",
    "Header name contains invalid characters",
    "Header value contains invalid characters",
    "Cannot override system-specified headers",
    "Request already transmitted",
    "Invalid HTTP Method",
    "Not implemented",
    "No Internet Connection",
};
constexpr int32_t kWebErrorTextCount = int32_t(sizeof(kWebErrorTexts) / sizeof(kWebErrorTexts[0]));
static_assert(kWebErrorTextCount == 37);

const char* const kSystemSpecifiedHeaders[] = {
    "Accept-Charset", "Accept-Encoding", "Access-Control-Request-Headers", "Access-Control-Request-Method",
    "Connection",     "Content-Length",  "Date",                           "DNT",
    "Expect",         "Host",            "Keep-Alive",                     "Origin",
    "Referer",        "TE",              "Trailer",                        "Transfer-Encoding",
    "Upgrade",        "User-Agent",      "Via",                            "X-Kavel-Version",
};

// 'A' to 'Z' as 'a' to 'z', every other byte as itself.
struct HeaderFoldTable
{
    unsigned char bytes[256];
    constexpr HeaderFoldTable() : bytes()
    {
        for (int i = 0; i < 256; ++i)
            bytes[i] = static_cast<unsigned char>(i >= 'A' && i <= 'Z' ? i - 'A' + 'a' : i);
    }
};
constexpr HeaderFoldTable kHeaderFold;

unsigned char HeaderFoldByte(unsigned char c)
{
    return kHeaderFold.bytes[c];
}

bool HeaderIsLineBreak(char c)
{
    return c == '\r' || c == '\n';
}

bool HeaderIsWhiteSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}
} // namespace

const char* GetWebErrorString(WebRequestErrorCode code)
{
    if (code < 2 || code >= 2 + kWebErrorTextCount)
        return nullptr;
    return kWebErrorTexts[code - 2];
}

bool HeaderNameLess::operator()(const std::string& a, const std::string& b) const
{
    const size_t n = a.size() < b.size() ? a.size() : b.size();
    const auto* x = reinterpret_cast<const unsigned char*>(a.data());
    const auto* y = reinterpret_cast<const unsigned char*>(b.data());
    size_t i = 0;
    // Names mostly share their spelling: equal words need no folding.
    for (; i + 8 <= n; i += 8)
    {
        uint64_t wx;
        uint64_t wy;
        std::memcpy(&wx, x + i, 8);
        std::memcpy(&wy, y + i, 8);
        if (wx != wy)
            break;
    }
    for (; i < n; ++i)
    {
        if (x[i] == y[i])
            continue;
        const unsigned char fx = HeaderFoldByte(x[i]);
        const unsigned char fy = HeaderFoldByte(y[i]);
        if (fx != fy)
            return fx < fy;
    }
    return a.size() < b.size();
}

bool HeaderHelper::IsValidHeaderName(const std::string& name)
{
    static const char kSeparators[] = "()<>@,;:\\\"/[]?={}";
    for (const char c : name)
    {
        const unsigned char byte = static_cast<unsigned char>(c);
        if (byte < 0x21 || byte > 0x7E || std::memchr(kSeparators, c, sizeof(kSeparators) - 1) != nullptr)
            return false;
    }
    return true;
}

namespace
{
// Taken as signed, every byte above 0x7F is below 0x20 too.
bool IsHeaderControlByte(char c)
{
    return static_cast<signed char>(c) < 0x20 || c == 0x7F;
}
} // namespace

bool HeaderHelper::IsValidHeaderValue(const std::string& value, bool commentsAllowed)
{
    bool inQuotes = false;
    int32_t depth = 0;
    const size_t n = value.size();
    for (size_t i = 0; i < n; ++i)
    {
        const char c = value[i];
        if (c == '"')
        {
            inQuotes = !inQuotes;
            continue;
        }
        if (c == '\\')
        {
            if (!inQuotes)
                return false;
            // The escaped byte is checked as any other: an escaped CR or LF
            // would end the request's header line and start one of the value's.
            ++i;
            if (i < n && IsHeaderControlByte(value[i]))
                return false;
            continue;
        }
        if (c == '\r')
        {
            // Only a folded line: CR LF and then a space or a tab.
            if (i + 2 >= n || value[i + 1] != '\n' || (value[i + 2] != ' ' && value[i + 2] != '\t'))
                return false;
            i += 2;
            continue;
        }
        if (!inQuotes && c == '(')
        {
            if (!commentsAllowed)
                return false;
            ++depth;
            continue;
        }
        if (!inQuotes && c == ')')
        {
            if (depth == 0)
                return false;
            --depth;
            continue;
        }
        if (IsHeaderControlByte(c))
            return false;
    }
    return !inQuotes && depth == 0;
}

bool HeaderHelper::IsSystemSpecifiedHeader(const std::string& name)
{
    for (const char* system : kSystemSpecifiedHeaders)
        if (name == system)
            return true;
    return false;
}

WebRequestErrorCode HeaderHelper::SetHeader(const std::string& name, const std::string& value)
{
    if (name.empty() || !IsValidHeaderName(name))
        return kWebErrorHeaderNameContainsInvalidCharacters;
    if (!IsValidHeaderValue(value, false))
        return kWebErrorHeaderValueContainsInvalidCharacters;
    if (IsSystemSpecifiedHeader(name))
        return kWebErrorCannotOverrideSystemHeaders;
    SetHeaderUnchecked(name, value);
    return kWebErrorOK;
}

void HeaderHelper::SetHeaderUnchecked(const std::string& name, const std::string& value)
{
    StoreHeader(std::string(name), std::string(value));
}

void HeaderHelper::StoreHeader(std::string&& name, std::string&& value)
{
    auto it = m_Headers.lower_bound(name);
    if (it != m_Headers.end() && !m_Headers.key_comp()(name, it->first))
        it->second = std::move(value);
    else
        m_Headers.emplace_hint(it, std::move(name), std::move(value));
}

std::optional<std::string> HeaderHelper::GetHeader(const std::string& name) const
{
    auto it = m_Headers.find(name);
    if (it == m_Headers.end())
        return std::nullopt;
    return it->second;
}

std::vector<std::string> HeaderHelper::GetHeaderNames() const
{
    std::vector<std::string> names;
    names.reserve(m_Headers.size());
    for (const auto& entry : m_Headers)
        names.push_back(entry.first);
    return names;
}

std::string HeaderHelper::ToString() const
{
    std::string text;
    for (const auto& [name, value] : m_Headers)
    {
        text += name;
        text += ": ";
        text += value;
        text += "\r\n";
    }
    return text;
}

void HeaderHelper::ParseHeaders(const char* text)
{
    if (text == nullptr)
        return;
    const size_t n = std::strlen(text);
    size_t pos = 0;
    while (pos < n && HeaderIsWhiteSpace(text[pos]))
        ++pos;
    if (pos == n)
        return;

    pos = 0;
    while (pos < n)
    {
        // A line break before the colon drops the line.
        size_t lineStart = pos;
        size_t colon = lineStart;
        while (colon < n && text[colon] != ':')
        {
            if (HeaderIsLineBreak(text[colon]))
                lineStart = colon;
            ++colon;
        }
        if (colon == n)
            return;
        while (lineStart < colon && HeaderIsLineBreak(text[lineStart]))
            ++lineStart;
        size_t lineEnd = colon + 1;
        while (lineEnd < n && !HeaderIsLineBreak(text[lineEnd]))
            ++lineEnd;
        size_t valueStart = colon + 1;
        while (valueStart < lineEnd && HeaderIsWhiteSpace(text[valueStart]))
            ++valueStart;
        StoreHeader(std::string(text + lineStart, colon - lineStart),
                    std::string(text + valueStart, lineEnd - valueStart));
        pos = lineEnd;
        while (pos < n && HeaderIsLineBreak(text[pos]))
            ++pos;
    }
}
