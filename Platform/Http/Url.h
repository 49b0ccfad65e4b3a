#pragma once

#include <optional>
#include <string>

namespace http
{
// The user and password a URL carries, and the URL rebuilt without them as
// scheme "://" host [":" port] path ["?" query] ["#" fragment].
struct UrlCredentials
{
    std::string url;
    std::optional<std::string> user;
    std::optional<std::string> password;
};
// Empty optional when the text is no URL that can be taken apart.
std::optional<UrlCredentials> ExtractUserPassFromUrl(const std::string& url);

// The scheme in lower case; empty when the text is no URL.
std::string UrlScheme(const std::string& url);
// The host (IPv6 addresses in brackets); empty when there is none.
std::string UrlHost(const std::string& url);
// A reference (absolute, or relative to base) as an absolute URL; empty when
// it cannot be resolved.
std::string ResolveUrl(const std::string& base, const std::string& reference);
} // namespace http
