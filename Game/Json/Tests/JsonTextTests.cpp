/*
 * Pins down what the JSON reader accepts, what it refuses and what the writer produces. Trees are
 * compared through their outlines, so a table of inputs needs nothing but strings. The writer
 * tests feed written text back into the reader, which ties both directions together.
 */
#include "Game/Json/JsonNode.h"
#include "Game/Json/Tests/JsonTestSupport.h"

#include <gtest/gtest.h>

#include <string>

using namespace kvjson;
using json_test::Outline;
using json_test::RaisedBy;
using json_test::Text;
using json_test::Utf8;

namespace
{
class JsonTextTest : public ::testing::Test
{
protected:
    // A fatal assertion here makes the framework skip the test body, so no test touches script
    // strings without a runtime.
    void SetUp() override { ASSERT_TRUE(json_test::StartJsonRuntime()); }
};

std::string ParsedOutline(const std::string& text)
{
    return Outline(Json::Parse(Text(text)));
}
// The depth counts the opening brackets: Nested(2) is "[[]]".
std::string Nested(int depth)
{
    return std::string(static_cast<size_t>(depth), '[') + std::string(static_cast<size_t>(depth), ']');
}
} // namespace

TEST_F(JsonTextTest, ParsesTheForgivingGrammar)
{
    struct Case
    {
        const char* text;
        const char* outline;
    };
    const Case cases[] = {
        {"", "<null>"},
        {"1, \"a\": 2", "<null>"},
        {R"({"a": 1, "b": "x y", "c": [true, null]})", "{a=1,b=x y,c=[true,null]}"},
        {R"({"e": ""})", "{}"},
        {R"({"a": 1])", "{a=1}"},
        {R"(["\u0041", "\u00e9"])", "[A,\xC3\xA9]"},
        {R"({" k ": 1, " j ": 2})", "{ k =1,j=2}"}, // ended by ',' keeps its spaces, by '}' is trimmed
        {"[t r u e]", "[true]"},
        {R"({1, "a": 2})", "{a=2}"},   // a value without a key is dropped
        {R"({[1], "a": 2})", "{a=2}"}, // a container with an empty key is not attached
        {R"({"o": {"x": [1, 2]}, "p": 3})", "{o={x=[1,2]},p=3}"},
        {"[1][2]", "[2]"}, // the later container is the result
        {R"({"a": "1:2,3{4}[5]"})", "{a=1:2,3{4}[5]}"},
        {"[\"a\r\nb\"]", "[ab]"}, // line breaks vanish, also inside quotes
        {R"(["a\"b\\c\/d"])", "[a\"b\\c/d]"},
        {R"([\x1])", "[1]"}, // outside quotes an escaped character is dropped
        {"[[1]", "[[1]]"},   // containers left open are no error
    };
    for (const Case& c : cases)
        EXPECT_EQ(ParsedOutline(c.text), c.outline) << c.text;

    // "[1][2]": the second array is also attached to the first.
    JsonNode* later = Json::Parse(Text("[1][2]"));
    ASSERT_NE(later, nullptr);
    EXPECT_EQ(Utf8(later->GetItem(0)->GetValue()), "2");
}

TEST_F(JsonTextTest, RefusesBrokenText)
{
    struct Case
    {
        const char* text;
        const char* message; // a part of the message
    };
    const Case cases[] = {
        {"{}}", "too many closing brackets"},
        {"]", "too many closing brackets"},
        {R"({"a": "b})", "quotation marks"},
        {"[\"ab\\", "escape"},
        {R"(["\u004"])", "escape"},
        {R"(["\u00G1"])", "escape"},
        {R"("a": 1, {})", "outside every object"},
    };
    for (const Case& c : cases)
    {
        const json_test::Raised raised = RaisedBy([&] { Json::Parse(Text(c.text)); });
        EXPECT_EQ(raised.className, "Exception") << c.text;
        EXPECT_NE(raised.message.find(c.message), std::string::npos) << c.text << ": " << raised.message;
    }
    // Depth 512 is the last one accepted: an empty class name means nothing was raised, and one
    // more bracket must raise an error whose message names the limit.
    EXPECT_EQ(RaisedBy([] { Json::Parse(Text(Nested(512))); }).className, "");
    const json_test::Raised deep = RaisedBy([] { Json::Parse(Text(Nested(513))); });
    EXPECT_NE(deep.message.find("512"), std::string::npos) << deep.message;
}

TEST_F(JsonTextTest, WrittenTextParsesBackToTheSameTree)
{
    const char* sources[] = {
        R"({"a": 1, "b": "x y", "c": [true, null]})",
        R"({"o": {"x": [1, [2, {"y": "z"}]], "e": {}}, "l": [], "q": "say \"hi\"\t\\"})",
        R"([{"k": "v"}, ["w"]])",
    };
    for (const char* source : sources)
    {
        JsonNode* tree = Json::Parse(Text(source));
        // Both written forms must parse back to this outline, so layout may differ while keys,
        // order and value texts may not. An outline does not tell 1 from "1"; the exact comparison
        // after the loop covers the quotes.
        const std::string outline = Outline(tree);
        const std::string compact = Utf8(tree->ToString());
        const std::string indented = Utf8(tree->ToString(Text("")));
        EXPECT_EQ(ParsedOutline(compact), outline) << compact;
        EXPECT_EQ(ParsedOutline(indented), outline) << indented;
        EXPECT_NE(indented.find('\n'), std::string::npos);
    }
    // Scalars are always written as strings.
    EXPECT_EQ(Utf8(Json::Parse(Text(R"({"a": 1, "c": [true]})"))->ToString()), R"({"a":"1","c":["true"]})");
    // The indented form of nested containers.
    EXPECT_EQ(Utf8(Json::Parse(Text(R"({"a": [1], "b": {}})"))->ToString(Text(""))),
              "{\n  \"a\" : [\n    \"1\"\n  ],\n  \"b\" : {\n  }\n}");
    // A tree built deeper in code than the parser accepts still writes.
    JsonNode* root = Json::Parse(Text("[]"));
    JsonNode* at = root;
    // Taking item 0 of an empty array and using it as an array builds one level per pass, so
    // 100000 passes plus the root make 100001 arrays. Each is written as two brackets, hence
    // 200002 characters; a writer that recursed once per level could exhaust the stack here.
    for (int i = 0; i < 100000; ++i)
        at = at->GetItem(0)->AsArray();
    EXPECT_EQ(Utf8(root->ToString()).size(), 2u * 100001u);
}

TEST_F(JsonTextTest, EscapeRoundTripsTheEscapedCharacters)
{
    // The first seven units gain a backslash, while the control character 1, the accented letter
    // and the slash must come out unchanged.
    const std::u16string raw = u"\\\"\n\r\t\b\f\x01\u00e9/";
    srt::String* escaped = JsonNode::Escape(srt::StringFromUTF16(raw.data(), raw.size()));
    EXPECT_EQ(Utf8(escaped), "\\\\\\\"\\n\\r\\t\\b\\f\x01\xC3\xA9/");
    // The escaped text goes inside quotes, so the reader has to undo exactly what Escape did.
    JsonNode* back = Json::Parse(Text("[\"" + Utf8(escaped) + "\"]"));
    ASSERT_NE(back, nullptr);
    srt::String* text = back->GetItem(0)->GetValue();
    EXPECT_EQ(std::u16string(text->chars(), static_cast<size_t>(text->length)), raw);
}
