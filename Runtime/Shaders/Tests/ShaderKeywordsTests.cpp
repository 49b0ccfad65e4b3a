/*
 * Checks the registry that gives shader keywords their indices, and the 128-bit sets built on
 * those indices. Built-in names take 0 to 28 and new names follow in order of first use until the
 * limit is reached. The set tests cover the bits themselves and the conversion to and from text,
 * which adds unknown names to the registry. The registry is process-wide, so the fixture sets it
 * up and frees it around each test.
 */
#include "Runtime/Core/Tests/LogCapture.h"
#include "Runtime/Core/Tests/RuntimeStaticsScope.h"
#include "Runtime/Shaders/ShaderKeywords.h"

#include <gtest/gtest.h>

#include <string>

namespace
{
class ShaderKeywordsTest : public ::testing::Test
{
protected:
    ShaderKeywordsTest()
    {
        InitShaderKeywords();
        // Messages logged once are remembered across tests; without this an earlier refusal could
        // silence the one a test waits for.
        ClearLogMessageOnceSet();
    }
    ~ShaderKeywordsTest() override { CleanupShaderKeywords(); }
};

TEST_F(ShaderKeywordsTest, BuiltinsHaveFixedIndicesAndNewNamesFollow)
{
    EXPECT_EQ(GetOrCreateShaderKeyword("SPOT"), 0);
    EXPECT_EQ(GetOrCreateShaderKeyword("POINT"), 3);
    EXPECT_EQ(GetOrCreateShaderKeyword("_EMISSION"), 20);
    EXPECT_STREQ(GetShaderKeywordName(28), "ETC1_EXTERNAL_ALPHA");
    EXPECT_EQ(GetShaderKeywordCount(), 29);

    EXPECT_EQ(GetOrCreateShaderKeyword("MY_KEYWORD"), 29);
    EXPECT_EQ(GetOrCreateShaderKeyword("MY_KEYWORD"), 29);
    EXPECT_EQ(GetShaderKeywordCount(), 30);
    EXPECT_EQ(GetOrCreateShaderKeyword("OTHER"), 30);
    EXPECT_STREQ(GetShaderKeywordName(29), "MY_KEYWORD");
    // Indices outside the registry, on either side, give an empty string and not null.
    EXPECT_STREQ(GetShaderKeywordName(100), "");
    EXPECT_STREQ(GetShaderKeywordName(-1), "");
}

TEST_F(ShaderKeywordsTest, InstallsItselfAsTheRuntimesKeywordLookup)
{
    ASSERT_NE(GetIShaderRuntime(), nullptr);
    EXPECT_EQ(GetIShaderRuntime()->GetOrCreateShaderKeyword("FOG_EXP2"), 19);
    // Whichever call runs first creates the name and the other finds it, so the order of
    // evaluation does not matter.
    EXPECT_EQ(GetIShaderRuntime()->GetOrCreateShaderKeyword("FROM_BLOB"), GetOrCreateShaderKeyword("FROM_BLOB"));
    CleanupShaderKeywords();
    EXPECT_EQ(GetIShaderRuntime(), nullptr);
    EXPECT_EQ(GetShaderKeywordCount(), 0);
    // A name asked for without a registry creates it with the built-ins.
    EXPECT_STREQ(GetShaderKeywordName(3), "POINT");
    EXPECT_EQ(GetShaderKeywordCount(), 29);
}

TEST_F(ShaderKeywordsTest, TheHundredAndTwentyNinthNameIsRefusedAndLoggedOnce)
{
    const RuntimeStaticsScope statics; // the log-once record
    for (int i = 29; i < kMaxShaderKeywords; ++i)
        ASSERT_EQ(GetOrCreateShaderKeyword(("K" + std::to_string(i)).c_str()), i);
    LogCapture console;
    // A refused name gets the last index, 127, and so shares it with K127; the return value alone
    // does not show the refusal.
    EXPECT_EQ(GetOrCreateShaderKeyword("ONE_TOO_MANY"), 127);
    EXPECT_EQ(GetOrCreateShaderKeyword("ONE_TOO_MANY"), 127);
    EXPECT_EQ(GetShaderKeywordCount(), kMaxShaderKeywords);
    EXPECT_STREQ(GetShaderKeywordName(127), "K127");

    ASSERT_EQ(console.Count("Maximum number (128) of shader keywords exceeded, keyword ONE_TOO_MANY will be "
                            "ignored.\nYou will have to delete some shaders or make them use less keywords.\n"
                            "Keywords used in project now:"),
              1);
    // The names follow in byte order: digits' order, upper case, then '_'.
    const std::string message = console.lines()[0].text;
    // The spaces on both sides match whole names only. K100 sorts before K99 because '1' is less
    // than '9'.
    const size_t k100 = message.find(" K100 ");
    const size_t k99 = message.find(" K99 ");
    const size_t spot = message.find(" SPOT ");
    const size_t emission = message.find(" _EMISSION");
    ASSERT_NE(k100, std::string::npos);
    EXPECT_LT(k100, k99);
    EXPECT_LT(k99, spot);
    EXPECT_LT(spot, emission);
}

TEST_F(ShaderKeywordsTest, SetBitsAndCount)
{
    ShaderKeywordSet set;
    EXPECT_EQ(set.Count(), 0);
    for (int index : {0, 63, 64, 127})
        set.Enable(index);
    EXPECT_EQ(set.Count(), 4);
    // Index 63 is the top bit of the first word and 64 the lowest bit of the second, so each word
    // has its two end bits set.
    EXPECT_EQ(set.words[0], 0x8000000000000001ull);
    EXPECT_EQ(set.words[1], 0x8000000000000001ull);
    set.Disable(63);
    set.Disable(5); // not set: no change
    EXPECT_FALSE(set.IsEnabled(63));
    EXPECT_TRUE(set.IsEnabled(64));
    EXPECT_EQ(set.Count(), 3);
}

TEST_F(ShaderKeywordsTest, TextFormsRoundTrip)
{
    struct Case
    {
        const char* text;
        const char* sorted;
    };
    const Case cases[] = {
        {" FOG_EXP  SPOT ", "FOG_EXP SPOT"},
        {"", ""},
        {"   ", ""},
        {"_EMISSION SPOT lower", "SPOT _EMISSION lower"},
        {"SPOT SPOT", "SPOT"},
        {"A\tB", "A\tB"}, // only the space separates
        {"LONG LONGER LON", "LON LONG LONGER"},
    };
    for (const Case& c : cases)
    {
        ShaderKeywordSet set;
        // No name in these cases reaches index 100, so the bit can only go if parsing clears the
        // set first.
        set.Enable(100);
        ShaderKeywordSetFromString(set, c.text);
        EXPECT_FALSE(set.IsEnabled(100)) << c.text;
        // The old content must be replaced, not appended to.
        std::string text = "stale";
        ShaderKeywordSetToString(set, text);
        EXPECT_EQ(text, c.sorted) << '"' << c.text << '"';
    }

    ShaderKeywordSet set;
    ShaderKeywordSetFromString(set, " FOG_EXP  SPOT ");
    // FOG_EXP has index 18 and SPOT index 0, which makes 0x40001.
    EXPECT_EQ(set.words[0], (uint64_t(1) << 18) | 1u);
    EXPECT_EQ(set.words[1], 0u);
}

TEST_F(ShaderKeywordsTest, LongTextsAreSplitWithoutTheStackBuffer)
{
    // The name alone is 3000 characters and must come back uncut. 'Q' sorts before 'S', so the
    // sorted text equals the input.
    const std::string longName(3000, 'Q');
    ShaderKeywordSet set;
    ShaderKeywordSetFromString(set, (longName + " SPOT").c_str());
    std::string text;
    ShaderKeywordSetToString(set, text);
    EXPECT_EQ(text, longName + " SPOT");
}
} // namespace
