#include "Runtime/Core/Tests/LogCapture.h"
#include "Runtime/Core/Utilities/Version.h"

#include <gtest/gtest.h>

TEST(Version, ParseVersion)
{
    struct Case
    {
        const char* text;
        Version expected;
        const char* error; // expected log text, or null
    };
    const Case cases[] = {
        {"5.4.1f1", {5, 4, 1, 2, 1}, nullptr},
        {"5", {5, 0, 0, 2, 0}, nullptr},
        {"", {0, 0, 0, 2, 0}, nullptr},
        {"5.0.0a1", {5, 0, 0, 0, 1}, nullptr},
        {"2017.1.3P12", {2017, 1, 3, 3, 12}, nullptr},
        {"5.4.1x7", {5, 4, 1, 4, 0}, nullptr},
        {"5.4.1f1-extra", {5, 4, 1, 2, 1}, nullptr},
        {"5.4", {5, 4, 0, 2, 0}, nullptr},
        {"5,4", {5, 0, 0, 0, 0}, "Invalid version provided - separator (.) or end of string expected, got ,"},
        {"5.4.1q1",
         {5, 4, 1, 0, 0},
         "Invalid version provided - release type(a|b|f|p|x) or end of string expected, got q"},
        {"v5", {0, 0, 0, 0, 0}, "Invalid version provided - number digit(0 - 9) or end of string expected, got v"},
        {"5..1", {5, 0, 0, 0, 0}, "Invalid version provided - number digit(0 - 9) or end of string expected, got ."},
    };
    for (const Case& c : cases)
    {
        LogCapture capture;
        Version v;
        v.major = 99;
        ParseVersion(v, c.text);
        EXPECT_EQ(v.major, c.expected.major) << c.text;
        EXPECT_EQ(v.minor, c.expected.minor) << c.text;
        EXPECT_EQ(v.revision, c.expected.revision) << c.text;
        EXPECT_EQ(v.releaseType, c.expected.releaseType) << c.text;
        EXPECT_EQ(v.releaseNumber, c.expected.releaseNumber) << c.text;
        if (c.error)
            EXPECT_TRUE(capture.Contains(c.error, kConsoleError)) << c.text;
        else
            EXPECT_TRUE(capture.lines().empty()) << c.text;
    }
}

TEST(Version, VersionLessComparesFieldsInOrder)
{
    auto parse = [](const char* text)
    {
        Version v;
        ParseVersion(v, text);
        return v;
    };
    struct Case
    {
        const char* a;
        const char* b;
        bool less;
    };
    const Case cases[] = {
        {"5.0.0a1", "5.0.0b1", true},  {"5.4.1f1", "5.4.1p1", true}, {"5.4.1f1", "5.4.1f1", false},
        {"5.4.1f2", "5.4.1f1", false}, {"4.9.9p9", "5.0.0a1", true}, {"5.10.0f1", "5.9.0f1", false},
        {"5.4.1x", "5.4.1p9", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(VersionLess(parse(c.a), parse(c.b)), c.less) << c.a << " < " << c.b;
    // Signed fields.
    Version negative;
    negative.major = -1;
    EXPECT_TRUE(VersionLess(negative, Version()));
}
