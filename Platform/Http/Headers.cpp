#include "Platform/Http/Headers.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>

namespace http
{
namespace
{
bool IsSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

std::string Trimmed(const char* begin, const char* end)
{
    while (begin < end && IsSpace(*begin))
        ++begin;
    while (end > begin && IsSpace(end[-1]))
        --end;
    return std::string(begin, end);
}
} // namespace

bool ResponseHeaderParser::Feed(const char* line, size_t length)
{
    const char* end = line + length;
    while (end > line && (end[-1] == '\r' || end[-1] == '\n'))
        --end;
    if (end == line)
        return true;
    std::string text(line, end);
    // A bare CR (or a line break inside one line) would split the header text
    // handed on; it counts as a space.
    std::replace(text.begin(), text.end(), '\r', ' ');
    std::replace(text.begin(), text.end(), '\n', ' ');
    if (text.compare(0, 5, "HTTP/") == 0)
    {
        m_Response.headers.clear();
        m_Reason.clear();
        m_SawStatusLine = true;
        // "HTTP/1.1 404 Not Found"; a missing or bad code reads 0.
        const size_t space = text.find(' ');
        m_Response.statusCode = 0;
        if (space != std::string::npos)
        {
            size_t p = space + 1;
            int32_t code = 0;
            int digits = 0;
            while (p < text.size() && digits < 3 && std::isdigit(static_cast<unsigned char>(text[p])))
            {
                code = code * 10 + (text[p] - '0');
                ++p;
                ++digits;
            }
            m_Response.statusCode = digits == 3 ? code : 0;
            m_Reason = Trimmed(text.data() + p, text.data() + text.size());
        }
        return false;
    }
    const size_t colon = text.find(':');
    if (colon == std::string::npos)
        return false;
    std::string name = Trimmed(text.data(), text.data() + colon);
    if (!name.empty())
        m_Response.headers.emplace_back(std::move(name), Trimmed(text.data() + colon + 1, text.data() + text.size()));
    return false;
}

const char* StatusText(int32_t status)
{
    switch (status)
    {
    case 100: return "Continue";
    case 101: return "Switching Protocols";
    case 200: return "OK";
    case 201: return "Created";
    case 202: return "Accepted";
    case 203: return "Non-Authoritative Information";
    case 204: return "No Content";
    case 205: return "Reset Content";
    case 206: return "Partial Content";
    case 300: return "Multiple Choices";
    case 301: return "Moved Permanently";
    case 302: return "Found";
    case 303: return "See Other";
    case 304: return "Not Modified";
    case 305: return "Use Proxy";
    case 307: return "Temporary Redirect";
    case 308: return "Permanent Redirect";
    case 400: return "Bad Request";
    case 401: return "Unauthorized";
    case 402: return "Payment Required";
    case 403: return "Forbidden";
    case 404: return "Not Found";
    case 405: return "Method Not Allowed";
    case 406: return "Not Acceptable";
    case 407: return "Proxy Authentication Required";
    case 408: return "Request Timeout";
    case 409: return "Conflict";
    case 410: return "Gone";
    case 411: return "Length Required";
    case 412: return "Precondition Failed";
    case 413: return "Content Too Large";
    case 414: return "URI Too Long";
    case 415: return "Unsupported Media Type";
    case 416: return "Range Not Satisfiable";
    case 417: return "Expectation Failed";
    case 429: return "Too Many Requests";
    case 500: return "Internal Server Error";
    case 501: return "Not Implemented";
    case 502: return "Bad Gateway";
    case 503: return "Service Unavailable";
    case 504: return "Gateway Timeout";
    case 505: return "HTTP Version Not Supported";
    default: break;
    }
    if (status >= 100 && status < 200)
        return "Informational";
    if (status >= 200 && status < 300)
        return "Success";
    if (status >= 300 && status < 400)
        return "Redirection";
    if (status >= 400 && status < 500)
        return "Client Error";
    if (status >= 500 && status < 600)
        return "Server Error";
    return "Unknown";
}

bool EqualsIgnoringCase(const std::string& a, const std::string& b)
{
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i])))
            return false;
    return true;
}

const std::string* FindHeader(const Response& response, const std::string& name)
{
    for (const auto& [field, value] : response.headers)
        if (EqualsIgnoringCase(field, name))
            return &value;
    return nullptr;
}
} // namespace http
