/*
 * Takes URLs apart and resolves references with libcurl's URL parser. Parse turns text into an
 * owning handle and Part copies one component out of it; the credential, host and resolve
 * functions build on these two and answer with an empty result when parsing fails. The scheme
 * lookup is a plain character scan that doesn't use libcurl.
 */
#include "Platform/Http/Url.h"

#include <curl/curl.h>

#include <cctype>
#include <memory>

namespace http
{
namespace
{
struct UrlHandleDeleter
{
    void operator()(CURLU* handle) const { curl_url_cleanup(handle); }
};
using UrlHandle = std::unique_ptr<CURLU, UrlHandleDeleter>;

// Lets URLs parse whose scheme libcurl can't transfer; without it curl_url_set refuses them.
constexpr unsigned kParseFlags = CURLU_NON_SUPPORT_SCHEME;

UrlHandle Parse(const std::string& url)
{
    UrlHandle handle(curl_url());
    if (handle == nullptr || curl_url_set(handle.get(), CURLUPART_URL, url.c_str(), kParseFlags) != CURLUE_OK)
        return nullptr;
    return handle;
}

std::optional<std::string> Part(CURLU* handle, CURLUPart part, unsigned flags = 0)
{
    char* text = nullptr;
    if (curl_url_get(handle, part, &text, flags) != CURLUE_OK || text == nullptr)
        return std::nullopt;
    std::string result(text);
    // The text is libcurl's memory, so it is copied first and then given back through curl_free.
    curl_free(text);
    return result;
}
} // namespace

std::optional<UrlCredentials> ExtractUserPassFromUrl(const std::string& url)
{
    UrlHandle handle = Parse(url);
    if (handle == nullptr)
        return std::nullopt;
    UrlCredentials result;
    // Only the credentials are percent-decoded ("a%40b" becomes "a@b"). The parts below stay as
    // libcurl holds them, so an escaped delimiter in the path can't turn into a real one in the
    // rebuilt URL.
    result.user = Part(handle.get(), CURLUPART_USER, CURLU_URLDECODE);
    result.password = Part(handle.get(), CURLUPART_PASSWORD, CURLU_URLDECODE);
    const auto scheme = Part(handle.get(), CURLUPART_SCHEME);
    const auto host = Part(handle.get(), CURLUPART_HOST);
    if (!scheme || !host)
        return std::nullopt;
    std::string rebuilt = *scheme + "://" + *host;
    if (const auto port = Part(handle.get(), CURLUPART_PORT))
        rebuilt += ":" + *port;
    rebuilt += Part(handle.get(), CURLUPART_PATH).value_or("");
    if (const auto query = Part(handle.get(), CURLUPART_QUERY))
        rebuilt += "?" + *query;
    if (const auto fragment = Part(handle.get(), CURLUPART_FRAGMENT))
        rebuilt += "#" + *fragment;
    result.url = std::move(rebuilt);
    return result;
}

std::string UrlScheme(const std::string& url)
{
    // The scheme alone, so that URLs without a host (file:///...) answer too.
    size_t i = 0;
    while (i < url.size() && (std::isalnum(static_cast<unsigned char>(url[i])) || url[i] == '+' || url[i] == '-' ||
                              url[i] == '.'))
        ++i;
    if (i == 0 || i >= url.size() || url[i] != ':' || !std::isalpha(static_cast<unsigned char>(url[0])))
        return std::string();
    std::string scheme = url.substr(0, i);
    for (char& c : scheme)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return scheme;
}

std::string UrlHost(const std::string& url)
{
    UrlHandle handle = Parse(url);
    return handle != nullptr ? Part(handle.get(), CURLUPART_HOST).value_or("") : std::string();
}

std::string ResolveUrl(const std::string& base, const std::string& reference)
{
    UrlHandle handle = Parse(base);
    if (handle == nullptr ||
        curl_url_set(handle.get(), CURLUPART_URL, reference.c_str(), kParseFlags) != CURLUE_OK)
        return std::string();
    return Part(handle.get(), CURLUPART_URL).value_or("");
}
} // namespace http
