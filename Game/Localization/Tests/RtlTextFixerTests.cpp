#include "Game/Localization/RtlTextFixer.h"
#include "Game/Localization/Tests/LocalizationTestEngine.h"

#include <gtest/gtest.h>

#include <string>

using kvgame::RtlTextFixer;
using l10n_test::Text16;
using l10n_test::Units;

namespace
{
class RtlFixerTest : public ::testing::Test
{
protected:
    void SetUp() override { ASSERT_TRUE(l10n_test::StartLocalizationTestEngine()); }
};

std::u16string FixOf(const std::u16string& text)
{
    return Units(RtlTextFixer::Fix(Text16(text)));
}
std::u16string FixWith(const std::u16string& text, bool diacritics, bool digits)
{
    return Units(RtlTextFixer::FixWithOptions(Text16(text), diacritics, digits));
}
} // namespace

// The fixer's own vectors: shaping, ligatures, runs kept in reading order.
TEST_F(RtlFixerTest, FixShapesArabicAndKeepsLatinRuns)
{
    const struct
    {
        const char* what;
        std::u16string in;
        std::u16string out;
    } cases[] = {
        {"empty", u"", u""},
        {"latin and digits", u"Hello 123", u"Hello \u0661\u0662\u0663"},
        {"seen lam alef meem", u"\u0633\u0644\u0627\u0645", u"\u0645\uFEFC\uFEB3"},
        {"lam alef", u"\u0644\u0627", u"\uFEFB"},
        {"lone lam", u"\u0644", u"\u0644"},
        {"beh beh", u"\u0628\u0628", u"\uFE90\uFE91"},
        {"brackets mirrored", u"f(x)", u"f)x("},
        {"three lines", u"a\n\nb", u"a\n\nb"},
        {"line separator", u"a\r\nb", u"a\nb"},
        // Keheh, farsi yeh and tatweel are outside the table.
        {"outside the table", u"\u06A9\u06CC\u0640", u"\u0640\u06CC\u06A9"},
        // A surrogate pair inside a Latin run keeps its order.
        {"surrogate pair", u"a\U0001F600b", u"a\U0001F600b"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(FixOf(c.in), c.out) << c.what;
}

// beh, 'A', beh, beh: the beh before 'A' stands alone (no medial or initial
// form joins it to 'A'), the one after 'A' starts a word.
TEST_F(RtlFixerTest, ALetterBeforeCapitalAIsNotMedial)
{
    const std::u16string out = FixOf(u"\u0628\u0628A\u0628\u0628");
    // Reversed: [beh final][beh initial] A [beh final-before-A][beh initial].
    ASSERT_EQ(out.size(), 5u);
    EXPECT_NE(out[3], u'\uFE92'); // the beh before 'A' is not medial
    EXPECT_EQ(out[3], u'\uFE90');
    EXPECT_EQ(out[2], u'A');
}

TEST_F(RtlFixerTest, TheTableHoldsExactlyTheFortyLetters)
{
    kvgame::ArabicLetterTable* table = kvgame::ArabicLetterTable::GetInstance();
    EXPECT_EQ(table->mappings->get_Count(), 40);
    EXPECT_EQ(table, kvgame::ArabicLetterTable::GetInstance());
    const struct
    {
        int32_t letter;
        int32_t form;
    } rows[] = {{0x0621, 0xFE80}, {0x063A, 0xFECD}, {0x0641, 0xFED1}, {0x064A, 0xFEF1},
                {0x067E, 0xFB56}, {0x0686, 0xFB7A}, {0x0698, 0xFB8A}, {0x06AF, 0xFB92},
                {0x06A9, 0x06A9}, {0x06CC, 0x06CC}, {0x0640, 0x0640}, {0x063B, 0x063B}};
    for (const auto& r : rows)
        EXPECT_EQ(table->Convert(r.letter), r.form) << std::hex << r.letter;
}

// With diacritics shown each one stands before its letter after the
// reordering; every call sets both options anew.
TEST_F(RtlFixerTest, OptionsAreSetByEveryCall)
{
    EXPECT_EQ(FixWith(u"\u0628\u064E\u0628", true, false), u"\uFE90\u064E\uFE91");
    EXPECT_EQ(FixWith(u"\u0628\u064E\u0628", false, false), u"\uFE90\uFE91");
    EXPECT_EQ(FixWith(u"x 12", false, false), u"x 12");
    EXPECT_FALSE(RtlTextFixer::useArabicIndicDigits);
    EXPECT_EQ(FixOf(u"x 12"), u"x \u0661\u0662");
    EXPECT_TRUE(RtlTextFixer::useArabicIndicDigits);
    EXPECT_FALSE(RtlTextFixer::showDiacritics);
}

// A diacritic ahead of every letter has no letter to stand by: it is
// dropped, and no unwritten slot (U+0000) reaches the text.
TEST_F(RtlFixerTest, ALeadingDiacriticIsDroppedWithoutAnEmptySlot)
{
    const std::u16string out = FixWith(u"\u064E\u0628\u0628", true, false);
    EXPECT_EQ(out, u"\uFE90\uFE91");
    EXPECT_EQ(out.find(u'\0'), std::u16string::npos);
}

TEST_F(RtlFixerTest, RemoveDiacriticsRecordsEachWithItsInputIndex)
{
    kvgame::DiacriticList* locations = nullptr;
    srt::String* letters = RtlTextFixer::RemoveDiacritics(Text16(u"\u0628\u064B\u0628\u0651\u0653"), &locations);
    EXPECT_EQ(Units(letters), u"\u0628\u0628");
    ASSERT_EQ(locations->get_Count(), 3);
    EXPECT_EQ(locations->get_Item(0).diacritic, u'\u064B');
    EXPECT_EQ(locations->get_Item(0).position, 1);
    EXPECT_EQ(locations->get_Item(2).position, 4);
}
