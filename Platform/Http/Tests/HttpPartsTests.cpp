#include "Platform/Http/Headers.h"
#include "Platform/Http/Url.h"

#include <gtest/gtest.h>

TEST(HttpUrl, CredentialsAreTakenOutAndTheRestKept)
{
    struct Case
    {
        const char* url;
        const char* rebuilt; // null: no URL
        const char* user;    // null: none
        const char* password;
    };
    const Case cases[] = {
        {"https://ann:s%40cret@example.com:8443/a/b?x=1&y=2#frag", "https://example.com:8443/a/b?x=1&y=2#frag", "ann",
         "s@cret"},
        {"http://ann@example.com/", "http://example.com/", "ann", nullptr},
        {"http://ann:@example.com/p", "http://example.com/p", "ann", ""},
        {"HTTP://example.com/p?q", "http://example.com/p?q", nullptr, nullptr},
        {"http://u:p@[::1]:81/", "http://[::1]:81/", "u", "p"},
        {"not a url", nullptr, nullptr, nullptr},
    };
    for (const Case& c : cases)
    {
        const auto parts = http::ExtractUserPassFromUrl(c.url);
        ASSERT_EQ(parts.has_value(), c.rebuilt != nullptr) << c.url;
        if (!parts)
            continue;
        EXPECT_EQ(parts->url, c.rebuilt);
        EXPECT_EQ(parts->user.value_or("-"), c.user ? c.user : "-") << c.url;
        EXPECT_EQ(parts->password.value_or("-"), c.password ? c.password : "-") << c.url;
    }
    EXPECT_EQ(http::UrlScheme("FILE:///tmp/x"), "file");
    EXPECT_EQ(http::UrlScheme("/no/scheme"), "");
    EXPECT_EQ(http::ResolveUrl("http://h:1/a/b?q", "../c"), "http://h:1/c");
    EXPECT_EQ(http::ResolveUrl("http://h/a", "https://other/x"), "https://other/x");
}

TEST(HttpHeaders, ParserKeepsTheLastResponseOnly)
{
    http::ResponseHeaderParser parser;
    const char* lines[] = {"HTTP/1.1 401 Unauthorized\r\n", "WWW-Authenticate: Basic realm=\"r\"\r\n", "\r\n",
                           "HTTP/1.1 200 Fine Here\r\n",    "X-A:  1 \r\n",                        "bad line\r\n",
                           ":empty name\r\n",  " \r: blank name\r\n",               "X-B:\r\n", "X-C: a\rb\r\n"};
    for (const char* line : lines)
        parser.Feed(line, strlen(line));
    EXPECT_TRUE(parser.Feed("\r\n", 2));
    EXPECT_EQ(parser.Current().statusCode, 200);
    EXPECT_EQ(parser.Reason(), "Fine Here");
    const std::vector<std::pair<std::string, std::string>> expected = {{"X-A", "1"}, {"X-B", ""}, {"X-C", "a b"}};
    EXPECT_EQ(parser.Current().headers, expected);
    ASSERT_NE(http::FindHeader(parser.Current(), "x-a"), nullptr);
    EXPECT_EQ(http::FindHeader(parser.Current(), "WWW-Authenticate"), nullptr);

    struct StatusCase
    {
        const char* line;
        int32_t status;
    };
    for (const StatusCase& c : {StatusCase{"HTTP/1.0 404", 404}, StatusCase{"HTTP/2 20", 0}, StatusCase{"HTTP/1.1 abc", 0},
                                StatusCase{"HTTP/1.1", 0}})
    {
        http::ResponseHeaderParser p;
        p.Feed(c.line, strlen(c.line));
        EXPECT_EQ(p.Current().statusCode, c.status) << c.line;
    }
    EXPECT_STREQ(http::StatusText(404), "Not Found");
    EXPECT_STREQ(http::StatusText(299), "Success");
    EXPECT_STREQ(http::StatusText(999), "Unknown");
}
