/*
 * Checks string comparison, prefix tests, character search, casing and character categories on
 * strings built from UTF-8. There is no fixture here, so each test has to start the runtime itself
 * before it creates a string.
 */
#include "Platform/ScriptRuntime/Runtime.h"
#include "Platform/ScriptRuntime/Tests/TestImage.h"
#include "Platform/ScriptRuntime/Text.h"

#include <gtest/gtest.h>

#include <string>

namespace
{
srt::String* CultureText(const char* utf8)
{
    return srt::StringNew(utf8);
}
} // namespace

// Culture-sensitive comparisons follow the root collation; ordinal ones stay ordinal.
TEST(CultureText, CompareAndPrefixTestsOfTheInvariantCulture)
{
    ASSERT_TRUE(test::StartTestRuntime());
    using srt::StringComparison;
    EXPECT_LT(srt::StringOps::Compare(CultureText("a"), CultureText("B"), StringComparison::InvariantCulture), 0);
    // By code unit 'B' (0x42) comes before 'a' (0x61), the reverse of the alphabetical order
    // expected above.
    EXPECT_GT(srt::StringOps::Compare(CultureText("a"), CultureText("B"), StringComparison::Ordinal), 0);
    EXPECT_EQ(srt::StringOps::Compare(CultureText("b"), CultureText("B"), StringComparison::CurrentCultureIgnoreCase),
              0);
    EXPECT_TRUE(
        srt::Str(CultureText("Default/x"))->StartsWith(CultureText("Default"), StringComparison::CurrentCulture));
    EXPECT_FALSE(srt::Str(CultureText("De"))->StartsWith(CultureText("Default"), StringComparison::CurrentCulture));
}

TEST(CultureText, IndexOfAnyTitleCaseAndCategories)
{
    ASSERT_TRUE(test::StartTestRuntime());
    srt::Array<char16_t>* set = srt::Array<char16_t>::New(2);
    set->data()[0] = u'/';
    set->data()[1] = u'(';
    // The result is the first position holding any member of the set: the slash at 1, not the
    // bracket at 3.
    EXPECT_EQ(srt::Str(CultureText("a/b(c/"))->IndexOfAny(set), 1);
    EXPECT_EQ(srt::Str(CultureText("abc"))->IndexOfAny(set), -1);
    // Letters after the first are lowered, and the double space and the tab survive unchanged.
    EXPECT_EQ(srt::StringToUTF8(srt::ToTitleCaseInvariant(CultureText("hELLO  wide\tworld"))), "Hello  Wide\tWorld");
    EXPECT_EQ(srt::GetUnicodeCategory(u'A'), 0);
    EXPECT_EQ(srt::GetUnicodeCategory(u'('), 20);
    EXPECT_EQ(srt::ToUpperInvariant(u'\u00E9'), u'\u00C9');
}
