// Result codes, response records and the header set.
#include "Runtime/Network/Web/WebRequestCommon.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{
// Pins both ends of the range that has texts: 2 and 38 answer a string, while the neighbours 1 and
// 39, like 0 and -1, answer a null pointer. A caller that prints the text has to check for null
// first.
TEST(WebRequestErrorCodeTest, TextsCoverTwoToThirtyEightOnly)
{
    struct Case
    {
        int32_t code;
        const char* text;
    };
    const Case cases[] = {{2, "Unknown Error"},
                          {18, "Redirect limit exceeded"},
                          {30, "Encountered invalid redirect (missing Location header?)"},
                          {38, "No Internet Connection"},
                          {0, nullptr},
                          {1, nullptr},
                          {39, nullptr},
                          {-1, nullptr}};
    for (const Case& c : cases)
    {
        const char* text = GetWebErrorString(c.code);
        if (c.text == nullptr)
            EXPECT_EQ(text, nullptr) << c.code;
        else
            EXPECT_STREQ(text, c.text) << c.code;
    }
}

// The table fixes three ranges. 100 and 101 are neither final nor redirects. Within 3xx, 304, 306,
// 308 and 399 are final instead of being followed. Errors begin at 400, so a transport failure
// such as -1009 counts as final but not as an error status.
TEST(StatusHelperTest, FinalAndRedirectStatuses)
{
    struct Case
    {
        int64_t status;
        bool final;
        bool redirect;
        bool error;
    };
    const Case cases[] = {{0, true, false, false},     {-1009, true, false, false}, {100, false, false, false},
                          {101, false, false, false},  {200, true, false, false},   {300, false, true, false},
                          {301, false, true, false},   {302, false, true, false},   {303, false, true, false},
                          {304, true, false, false},   {305, false, true, false},   {306, true, false, false},
                          {307, false, true, false},   {308, true, false, false},   {399, true, false, false},
                          {400, true, false, true},    {404, true, false, true}};
    for (const Case& c : cases)
    {
        StatusHelper record;
        EXPECT_EQ(record.SetStatusCode(c.status), 0);
        EXPECT_EQ(record.IsFinalStatus(), c.final) << c.status;
        EXPECT_EQ(record.IsRedirectStatus(), c.redirect) << c.status;
        EXPECT_EQ(record.IsErrorStatus(), c.error) << c.status;
    }
}

// The second SetHeader finds the stored entry without regard to case and replaces its value alone,
// so one entry remains, spelled content-type and holding image/png.
TEST(HeaderHelperTest, NamesMatchIgnoringCaseAndKeepTheFirstSpelling)
{
    HeaderHelper headers;
    EXPECT_EQ(headers.SetHeader("content-type", "text/plain"), 0);
    EXPECT_EQ(headers.SetHeader("Content-Type", "image/png"), 0);
    ASSERT_EQ(headers.GetHeaderNames(), std::vector<std::string>{"content-type"});
    EXPECT_EQ(headers.GetHeader("CONTENT-TYPE"), "image/png");
    // A prefix of a stored name is no match, and a miss answers an empty optional instead of an
    // empty string.
    EXPECT_FALSE(headers.GetHeader("Content"));
}

// The codes tell the refusals apart: 32 for the name, 33 for the value, 34 for a name the system
// keeps to itself.
TEST(HeaderHelperTest, SetHeaderRefusesBadNamesValuesAndSystemNames)
{
    struct Case
    {
        std::string name;
        std::string value;
        int32_t code;
    };
    // A CR LF passes only as a fold, with a space or tab after it: "a\r\n b" is stored, but
    // "a\r\nb" and a trailing "a\r\n" are not. Parentheses and backslash escapes need surrounding
    // quotes. The explicit length 5 keeps the zero byte inside the "nul" value; without it the
    // string would end there.
    const Case cases[] = {
        {"content-length", "5", 0},
        {"Content-Length", "5", 34},
        {"User-Agent", "x", 34},
        {"X-Kavel-Version", "1", 34},
        {"Host", "h", 34},
        {"", "x", 32},
        {"A B", "x", 32},
        {"A:B", "x", 32},
        {std::string("A\x7F"), "x", 32},
        {std::string("A\xC3\xA9"), "x", 32},
        {"A(B", "x", 32},
        {"X-Bad", "a\nb", 33},
        {"X-Bad", "a\r\nb", 33},
        {"X-Bad", "a\rb", 33},
        {"X-Bad", "a\r\n", 33},
        {"X-Folded", "a\r\n b", 0},
        {"X-Folded", "a\r\n\tb", 0},
        {"X-Bad", "caf\xC3\xA9", 33},
        {"X-Bad", "tab\there", 33},
        {"X-Bad", std::string("nul\0x", 5), 33},
        {"X-Quoted", "\"say \\\"hi\\\"\"", 0},
        // An escaped line break would still break the request's lines.
        {"X-Bad", "\"say \\\nX-Injected: 1\"", 33},
        {"X-Bad", "\"say \\\r\nX-Injected: 1\"", 33},
        {"X-Bad", "\"del \\\x7F\"", 33},
        {"X-Bad", "back\\slash", 33},
        {"X-Bad", "\"open", 33},
        {"X-Bad", "(comment)", 33},
        {"X-Bad", "close)", 33},
        {"X-Quoted", "\"(not a comment)\"", 0},
        {"X-Empty", "", 0},
        // The system list is compared exactly, so a different case passes.
        {"user-agent", "x", 0},
        {"Authorization", "Bearer abc", 0},
    };
    for (const Case& c : cases)
    {
        // A shared set would break the check below: content-length is stored by the first row, and
        // the lookup for the refused Content-Length would find it, since lookups ignore case.
        HeaderHelper headers;
        EXPECT_EQ(headers.SetHeader(c.name, c.value), c.code) << "'" << c.name << "': '" << c.value << "'";
        EXPECT_EQ(headers.GetHeader(c.name).has_value(), c.code == 0) << c.name;
    }
}

// The second argument allows comments, which may nest but must balance: "a (b" leaves one open and
// ")" closes none. With false even a balanced comment is refused, as SetHeader does with
// "(comment)".
TEST(HeaderHelperTest, CommentsAreValidOnlyWhereAllowed)
{
    EXPECT_TRUE(HeaderHelper::IsValidHeaderValue("a (b (c)) d", true));
    EXPECT_FALSE(HeaderHelper::IsValidHeaderValue("a (b", true));
    EXPECT_FALSE(HeaderHelper::IsValidHeaderValue(")", true));
    EXPECT_FALSE(HeaderHelper::IsValidHeaderValue("a (b)", false));
    // The separators are refused in names only.
    EXPECT_TRUE(HeaderHelper::IsValidHeaderName(""));
    // The empty name just above passes because this check looks at characters; SetHeader answers
    // 32 for it all the same.
    EXPECT_TRUE(HeaderHelper::IsValidHeaderName("X-Custom_Name.1~"));
    // The character follows a valid "A", so a refusal can come from nothing else.
    for (const char c : std::string("()<>@,;:\\\"/[]?={} \t"))
        EXPECT_FALSE(HeaderHelper::IsValidHeaderName(std::string("A") + c)) << c;
}

TEST(HeaderHelperTest, ToStringListsEntriesInCaseInsensitiveOrder)
{
    HeaderHelper headers;
    // Status is an ordinary entry with no special place: it is parsed first but listed after
    // Content-Type. The output ends its lines with CR LF although the input used a bare line feed.
    headers.ParseHeaders("Status: HTTP/1.1 200 OK\nContent-Type: text/plain\n");
    EXPECT_EQ(headers.ToString(), "Content-Type: text/plain\r\nStatus: HTTP/1.1 200 OK\r\n");
    HeaderHelper order;
    // The unchecked setter is needed because '[' is not valid in a name. "a-b" precedes "ab" since
    // '-' (0x2D) is below 'b'.
    for (const char* name : {"b", "A", "a-b", "ab", "[", "_"})
        order.SetHeaderUnchecked(name, "v");
    // '[' (0x5B) and '_' (0x5F) sort before the folded letters; a prefix first.
    EXPECT_EQ(order.GetHeaderNames(), (std::vector<std::string>{"[", "_", "A", "a-b", "ab", "b"}));
    EXPECT_EQ(HeaderHelper().ToString(), "");
}

// Lines without a colon are skipped and parsing goes on. The name ends at the first colon, so "A:
// x: y" gives "x: y", and a space before the colon stays in the name. Blanks are dropped before
// the value but kept after it, and a repeated name takes the later value.
TEST(HeaderHelperTest, ParseHeadersTable)
{
    struct Case
    {
        const char* text;
        std::string expected; // ToString of the result
    };
    const Case cases[] = {
        {"", ""},
        {" \t\r\n\v\f", ""},
        {"A: 1\nnot a header\nB: 2\n", "A: 1\r\nB: 2\r\n"},
        {"A: 1\nB: 2\nlast line", "A: 1\r\nB: 2\r\n"},
        {"A:    padded   \n", "A: padded   \r\n"},
        {"A:\t \nB: x", "A: \r\nB: x\r\n"},
        {"A: 1\r\nA: 2\r\n", "A: 2\r\n"},
        {"a: 1\nA: 2\n", "a: 2\r\n"},
        {"\r\n\r\nA: 1", "A: 1\r\n"},
        {"Key : v\n", "Key : v\r\n"},
        {"A: x: y\n", "A: x: y\r\n"},
        {"no colon at all", ""},
    };
    for (const Case& c : cases)
    {
        HeaderHelper headers;
        headers.ParseHeaders(c.text);
        EXPECT_EQ(headers.ToString(), c.expected) << "'" << c.text << "'";
    }
}
} // namespace
