// The bytes up to the first NUL are header lines, fed one line at a time;
// the rest is a URL whose user and password are taken out and which is
// resolved against the first part. A rebuilt URL never keeps credentials.

#include "Platform/Http/Headers.h"
#include "Platform/Http/Url.h"

#include <cstdint>
#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string input(reinterpret_cast<const char*>(data), size);
    const size_t split = input.find('\0');
    const std::string lines = input.substr(0, split);
    const std::string url = split == std::string::npos ? std::string() : input.substr(split + 1);

    http::ResponseHeaderParser parser;
    size_t start = 0;
    while (start < lines.size())
    {
        size_t end = lines.find('\n', start);
        end = end == std::string::npos ? lines.size() : end + 1;
        parser.Feed(lines.data() + start, end - start);
        start = end;
    }
    const http::Response& response = parser.Current();
    if (response.statusCode < 0 || response.statusCode > 999)
        std::abort();
    for (const auto& [name, value] : response.headers)
        if (name.empty() || name.find_first_of("\r\n") != std::string::npos ||
            value.find_first_of("\r\n") != std::string::npos)
            std::abort();
    (void)http::StatusText(response.statusCode);

    if (const auto parts = http::ExtractUserPassFromUrl(url))
    {
        const auto again = http::ExtractUserPassFromUrl(parts->url);
        if (again && (again->user || again->password))
            std::abort();
    }
    (void)http::ResolveUrl(url, lines);
    (void)http::UrlScheme(url);
    return 0;
}
