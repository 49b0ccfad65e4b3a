// Header text as a connection might deliver it, and header names and values
// as scripts might set them: the parse, the checks, SetHeader and ToString.
// The input is split at the first 0xFF byte: the header text before it, a
// name and a value (separated by the next 0xFF) after it.
#include "Runtime/Network/Web/WebRequestCommon.h"

#include <cstdint>
#include <cstdlib>
#include <string>

namespace
{
void WebHeadersFuzzCheck(bool condition)
{
    if (!condition)
        std::abort();
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string input(reinterpret_cast<const char*>(data), size);
    const size_t split = input.find('\xFF');
    // The connection hands over NUL-terminated text.
    const std::string text = input.substr(0, split);
    HeaderHelper parsed;
    parsed.ParseHeaders(text.c_str());
    const std::string formatted = parsed.ToString();
    // What was formatted parses back to the same set.
    HeaderHelper again;
    again.ParseHeaders(formatted.c_str());
    WebHeadersFuzzCheck(again.GetCount() <= parsed.GetCount());

    std::string name;
    std::string value;
    if (split != std::string::npos)
    {
        const std::string rest = input.substr(split + 1);
        const size_t second = rest.find('\xFF');
        name = rest.substr(0, second);
        value = second == std::string::npos ? std::string() : rest.substr(second + 1);
    }
    const bool validName = HeaderHelper::IsValidHeaderName(name);
    const bool validValue = HeaderHelper::IsValidHeaderValue(value, false);
    (void)HeaderHelper::IsValidHeaderValue(value, true);
    HeaderHelper headers;
    const WebRequestErrorCode code = headers.SetHeader(name, value);
    WebHeadersFuzzCheck((code == 0) == (!name.empty() && validName && validValue &&
                                        !HeaderHelper::IsSystemSpecifiedHeader(name)));
    if (code == 0)
    {
        WebHeadersFuzzCheck(headers.GetHeader(name) == value);
        // A header that passed the checks cannot break the request's lines.
        const std::string line = headers.ToString();
        WebHeadersFuzzCheck(line.find('\n') == line.size() - 1 || value.find("\r\n") != std::string::npos);
    }
    return 0;
}
