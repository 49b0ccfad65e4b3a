#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

// The outcome of every step of a web request: 0 no error, 1 served without a
// transfer (success), 2 to 38 errors with fixed texts.
using WebRequestErrorCode = int32_t;

enum : WebRequestErrorCode
{
    kWebErrorOK = 0,
    kWebErrorOKCached = 1,
    kWebErrorUnknown = 2,
    kWebErrorCannotResolveHost = 7,
    kWebErrorCannotConnectToHost = 8,
    kWebErrorAborted = 17,
    kWebErrorRedirectLimitExceeded = 18,
    kWebErrorRedirectLimitInvalid = 29,
    kWebErrorInvalidRedirect = 30,
    kWebErrorCannotModifyRequest = 31,
    kWebErrorHeaderNameContainsInvalidCharacters = 32,
    kWebErrorHeaderValueContainsInvalidCharacters = 33,
    kWebErrorCannotOverrideSystemHeaders = 34,
    kWebErrorAlreadySent = 35,
    kWebErrorNoInternetConnection = 38,
};

// The code's text, or null outside 2 to 38.
const char* GetWebErrorString(WebRequestErrorCode code);

// Header names compare without regard to the letter case of 'A' to 'Z'; other
// bytes compare as unsigned bytes.
struct HeaderNameLess
{
    bool operator()(const std::string& a, const std::string& b) const;
};

// The validated, case-insensitive header map of requests and responses.
class HeaderHelper
{
public:
    using Map = std::map<std::string, std::string, HeaderNameLess>;

    // 32 bad name, 33 bad value, 34 a system-specified name, else stores and 0.
    WebRequestErrorCode SetHeader(const std::string& name, const std::string& value);
    // Replaces the value of a name that matches ignoring case (keeping its
    // stored spelling) or adds the entry.
    void SetHeaderUnchecked(const std::string& name, const std::string& value);
    std::optional<std::string> GetHeader(const std::string& name) const;
    std::vector<std::string> GetHeaderNames() const;
    // "name: value\r\n" per entry, in map order.
    std::string ToString() const;
    // Adds the "name: value" lines of a NUL-terminated text.
    void ParseHeaders(const char* text);
    void ParseHeaders(const std::string& text) { ParseHeaders(text.c_str()); }

    static bool IsValidHeaderName(const std::string& name);
    static bool IsValidHeaderValue(const std::string& value, bool commentsAllowed);
    static bool IsSystemSpecifiedHeader(const std::string& name);

    const Map& GetHeaders() const { return m_Headers; }
    size_t GetCount() const { return m_Headers.size(); }
    bool IsEmpty() const { return m_Headers.empty(); }
    void Clear() { m_Headers.clear(); }

private:
    // One lookup: the entry's place, then a replace or an insert there.
    void StoreHeader(std::string&& name, std::string&& value);

    Map m_Headers;
};

// The record of one HTTP response: its status (or the platform's error code
// after a failure), its headers, and the request URL where a download keeps it.
class StatusHelper
{
public:
    virtual ~StatusHelper() = default;
    StatusHelper() = default;
    StatusHelper(const StatusHelper&) = default;
    StatusHelper& operator=(const StatusHelper&) = default;
    StatusHelper(StatusHelper&&) = default;
    StatusHelper& operator=(StatusHelper&&) = default;

    virtual int64_t GetStatusCode() const { return m_StatusCode; }
    virtual WebRequestErrorCode SetStatusCode(int64_t code)
    {
        m_StatusCode = code;
        return kWebErrorOK;
    }
    virtual bool IsErrorStatus() const { return m_StatusCode >= 400; }
    // Redirects and the interim 100 and 101 are not final.
    virtual bool IsFinalStatus() const
    {
        return !IsRedirectStatus() && m_StatusCode != 100 && m_StatusCode != 101;
    }
    virtual bool IsRedirectStatus() const
    {
        return m_StatusCode >= 300 && m_StatusCode <= 307 && m_StatusCode != 304 && m_StatusCode != 306;
    }

    HeaderHelper& GetResponseHeaders() { return m_ResponseHeaders; }
    const HeaderHelper& GetResponseHeaders() const { return m_ResponseHeaders; }
    std::string& GetUrl() { return m_Url; }
    const std::string& GetUrl() const { return m_Url; }

private:
    int64_t m_StatusCode = 0;
    HeaderHelper m_ResponseHeaders;
    std::string m_Url;
};
