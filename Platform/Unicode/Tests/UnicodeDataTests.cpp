/*
 * Pins the category lookup, the simple case mapping and the root collation to fixed expected
 * values. The first two take single UTF-16 units, so a surrogate half is passed alone, while the
 * collation checks take short strings. An order is tested by its sign and equality by zero, which
 * is all a caller may rely on.
 */
#include "Platform/Unicode/UnicodeData.h"

#include <gtest/gtest.h>

#include <string>

using unicode::GeneralCategory;

TEST(UnicodeData, CategoriesOfCodeUnits)
{
    const struct
    {
        char16_t c;
        GeneralCategory category;
    } cases[] = {
        {u'A', GeneralCategory::UppercaseLetter},
        {u'z', GeneralCategory::LowercaseLetter},
        {u'5', GeneralCategory::DecimalDigitNumber},
        {u'\u0661', GeneralCategory::DecimalDigitNumber},
        {u'(', GeneralCategory::OpenPunctuation},
        {u'-', GeneralCategory::DashPunctuation},
        {u'+', GeneralCategory::MathSymbol},
        {u'$', GeneralCategory::CurrencySymbol},
        {u' ', GeneralCategory::SpaceSeparator},
        {u'\n', GeneralCategory::Control},
        {u'\u0628', GeneralCategory::OtherLetter},
        {u'\u064E', GeneralCategory::NonSpacingMark},
        {u'\u0640', GeneralCategory::ModifierLetter},
        {static_cast<char16_t>(0xD83D), GeneralCategory::Surrogate},
        {u'\uFFFF', GeneralCategory::OtherNotAssigned},
        {u'\uE000', GeneralCategory::PrivateUse},
    };
    // The unit is streamed as an integer, so a failure on a control character or a lone surrogate
    // still names it readably.
    for (const auto& c : cases)
        EXPECT_EQ(unicode::CategoryOf(c.c), c.category) << static_cast<int>(c.c);
}

TEST(UnicodeData, SimpleCaseMappingCoversUnicode)
{
    EXPECT_EQ(unicode::SimpleUpper(u'\u00E9'), u'\u00C9');
    EXPECT_EQ(unicode::SimpleUpper(u'\u03B1'), u'\u0391');
    EXPECT_EQ(unicode::SimpleLower(u'\u0416'), u'\u0436');
    EXPECT_EQ(unicode::SimpleUpper(u'\u00DF'), u'\u00DF'); // no one-unit upper case
    // Half of a pair has no case of its own and must come back unchanged.
    EXPECT_EQ(unicode::SimpleUpper(static_cast<char16_t>(0xD83D)), static_cast<char16_t>(0xD83D));
    EXPECT_EQ(unicode::SimpleUpper(u'\u0628'), u'\u0628');
}

TEST(UnicodeData, RootCollationOrdersLettersBeforeCase)
{
    // The strings are held by value, so their data stays alive for the whole call.
    const auto compare = [](std::u16string a, std::u16string b, bool ignoreCase)
    { return unicode::CompareRoot(a.data(), a.size(), b.data(), b.size(), ignoreCase); };
    EXPECT_LT(compare(u"a", u"B", false), 0); // ordinally 'B' < 'a'
    EXPECT_LT(compare(u"b", u"B", false), 0);
    EXPECT_EQ(compare(u"b", u"B", true), 0);
    EXPECT_LT(compare(u"co-op", u"coop", false), 0);
    EXPECT_EQ(compare(u"", u"", false), 0);
    const auto startsWith = [](std::u16string text, std::u16string prefix)
    { return unicode::StartsWithRoot(text.data(), text.size(), prefix.data(), prefix.size(), false); };
    EXPECT_TRUE(startsWith(u"Default/Start", u"Default"));
    // The text is shorter than the prefix, and none of its own prefixes, from empty up to
    // "Defaul", collates equal to it.
    EXPECT_FALSE(startsWith(u"Defaul", u"Default"));
    EXPECT_TRUE(startsWith(u"anything", u""));
    // Without ignoreCase a difference in case alone is enough to refuse the prefix.
    EXPECT_FALSE(startsWith(u"default/x", u"Default"));
}
