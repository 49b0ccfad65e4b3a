/*
 * Checks the language code table and the lookups built on it: names to codes, full names with a
 * bracketed code, web service codes, and the menu list. The first test pins the make-up of the
 * table by counting its rows, so adding or changing a row usually means updating those numbers.
 * The others go through LanguageCodes with sample text, and the last one feeds menu entries back
 * through the path reader to show that the two agree.
 */
#include "Game/Localization/LanguageCodes.h"
#include "Game/Localization/Tests/LocalizationTestEngine.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <set>
#include <string>
#include <vector>

using kvgame::kLanguageCodeRows;
using kvgame::LanguageCodes;
using l10n_test::Text;
using l10n_test::Utf8;

namespace
{
class LanguageCodesTest : public ::testing::Test
{
protected:
    void SetUp() override { ASSERT_TRUE(l10n_test::StartLocalizationTestEngine()); }
};

std::vector<std::string> Entries(kvgame::CodeList* list)
{
    std::vector<std::string> out;
    for (int32_t i = 0; i < list->get_Count(); ++i)
        out.push_back(Utf8(list->get_Item(i)));
    return out;
}
} // namespace

TEST_F(LanguageCodesTest, TheTableHasItsShape)
{
    std::map<std::string, int> codeRows;
    for (const auto& row : kLanguageCodeRows)
        ++codeRows[row.code];
    int withoutWebCode = 0;
    int ownWebCode = 0;
    int foreignWebCode = 0;
    std::map<std::string, int> variantsOf;
    std::map<std::string, int> ownWebCodeRows;
    // Each row falls into one of four groups: no web code, its own code, the code of another row,
    // or a code no row has. The expected totals 76, 4, 83 and 4 add up to 167 rows.
    for (const auto& row : kLanguageCodeRows)
    {
        if (row.webServiceCode == nullptr)
            ++withoutWebCode;
        else if (std::string(row.webServiceCode) == row.code)
        {
            ++ownWebCode;
            ++ownWebCodeRows[row.code];
        }
        else if (codeRows.count(row.webServiceCode) != 0)
            ++variantsOf[row.webServiceCode];
        else
            ++foreignWebCode;
    }
    EXPECT_EQ(withoutWebCode, 76);
    EXPECT_EQ(ownWebCode, 4);
    // The four rows counted above share just two codes, so some code is on more than one row.
    EXPECT_EQ(ownWebCodeRows.size(), 2u);
    EXPECT_EQ(foreignWebCode, 4);
    std::vector<int> groups;
    int variants = 0;
    for (const auto& [base, n] : variantsOf)
    {
        groups.push_back(n);
        variants += n;
    }
    // Sorting through reverse iterators puts the largest group first, so the comparison does not
    // depend on which base has which size. The sizes must add up to the 83 variants.
    std::sort(groups.rbegin(), groups.rend());
    EXPECT_EQ(variants, 83);
    EXPECT_EQ(groups, (std::vector<int>{19, 16, 13, 6, 5, 3, 3, 2, 2, 2, 2, 2, 2, 1, 1, 1, 1, 1, 1}));
    int shared = 0;
    // Counts codes found on exactly two rows. A code on three rows would not be counted here.
    for (const auto& [code, n] : codeRows)
        shared += n == 2 ? 1 : 0;
    EXPECT_EQ(shared, 3);
    // A code shared by several rows is listed once, hence the number of distinct codes and not of
    // rows.
    EXPECT_EQ(LanguageCodes::GetAllCodes()->get_Count(), static_cast<int32_t>(codeRows.size()));
}

TEST_F(LanguageCodesTest, NamesMatchByTheirWords)
{
    struct Case
    {
        const char* query;
        const char* code;
        const char* name;
    };
    // Matching ignores case and word order: "Canada English" finds "English (Canada)". Without a
    // match both the code and the name are empty.
    const Case cases[] = {
        {"english", "en", "English"},
        {"Canada English", "en-CA", "English (Canada)"},
        {"canada", "en-CA", "English (Canada)"}, // the first row in table order
        {"Spanish Spain", "es-ES", "Spanish (Spain)"},
        {"Chinese Chinese", "", ""},                       // a repeated word needs two occurrences
        {"arabic arab", "ar-SA", "Arabic (Saudi Arabia)"}, // the first row holding "arab" twice
        {"", "", ""},
        {"Elvish", "", ""},
    };
    for (const Case& c : cases)
    {
        EXPECT_EQ(Utf8(LanguageCodes::GetLanguageCode(Text(c.query))), c.code) << c.query;
        EXPECT_EQ(Utf8(LanguageCodes::FindLanguageName(Text(c.query))), c.name) << c.query;
    }
}

TEST_F(LanguageCodesTest, FullNamesAndWebCodes)
{
    // The code is left out when it is the one the name already stands for, ignoring case.
    // Otherwise it is appended in brackets.
    EXPECT_EQ(Utf8(LanguageCodes::GetFullName(Text("English"), Text("EN"))), "English");
    EXPECT_EQ(Utf8(LanguageCodes::GetFullName(Text("English"), Text("en-GB"))), "English [en-GB]");
    EXPECT_EQ(Utf8(LanguageCodes::GetFullName(Text("Klingon"), Text("tlh"))), "Klingon [tlh]");
    srt::String* name = nullptr;
    srt::String* code = nullptr;
    LanguageCodes::SplitFullName(Text("English [en-GB]"), &name, &code);
    EXPECT_EQ(Utf8(name), "English");
    EXPECT_EQ(Utf8(code), "en-GB");
    // With no bracketed code the whole text stays the name and the code is looked up from it.
    LanguageCodes::SplitFullName(Text("German (Austria)"), &name, &code);
    EXPECT_EQ(Utf8(name), "German (Austria)");
    EXPECT_EQ(Utf8(code), "de-AT");
    // The variables still hold the Austrian values, so this also shows that empty input overwrites
    // both results.
    LanguageCodes::SplitFullName(Text(""), &name, &code);
    EXPECT_EQ(Utf8(name) + Utf8(code), "");

    EXPECT_EQ(Utf8(LanguageCodes::GetWebServiceCode(Text("es-MX"))), "es");
    EXPECT_EQ(Utf8(LanguageCodes::GetWebServiceCode(Text("he"))), "iw");
    EXPECT_EQ(Utf8(LanguageCodes::GetWebServiceCode(Text("fr"))), "fr");
    // A code without a known replacement comes back unchanged.
    EXPECT_EQ(Utf8(LanguageCodes::GetWebServiceCode(Text("xx-YY"))), "xx-YY");

    EXPECT_EQ(Utf8(LanguageCodes::TitleCase(Text("new game"))), "New Game");
    // UpperFirst also lowers the rest of the text, while TitleCase raises the start of each word.
    EXPECT_EQ(Utf8(LanguageCodes::UpperFirst(Text("nEW gAME"))), "New game");
    EXPECT_EQ(Utf8(LanguageCodes::UpperFirst(Text(""))), "");
}

TEST_F(LanguageCodesTest, MenuListNestsABaseNameAndItsPathReadsBack)
{
    // The first argument filters by name and the second names codes to leave out, so Liechtenstein
    // is missing from the result. German has regional variants, so its plain entry moves into a
    // submenu of its own name, followed by the separator "German/".
    const std::vector<std::string> german = Entries(LanguageCodes::GetMenuList(Text("German"), Text("[de-LI]")));
    EXPECT_EQ(german, (std::vector<std::string>{"German/German [de]", "German/", "German (Austria) [de-AT]",
                                                "German (Germany) [de-DE]", "German (Luxembourg) [de-LU]",
                                                "German (Switzerland) [de-CH]"}));
    EXPECT_EQ(Utf8(LanguageCodes::GetNameFromMenuPath(Text("German/German [de]"))), "German");
    EXPECT_EQ(Utf8(LanguageCodes::GetNameFromMenuPath(Text("German (Austria) [de-AT]"))), "German (Austria)");
    // A path whose two parts differ is joined as base and region, while "German/German" collapses
    // to "German".
    EXPECT_EQ(Utf8(LanguageCodes::GetNameFromMenuPath(Text("German/Austria"))), "German (Austria)");
    // Every entry of the whole list but the separators names a row of the table.
    std::set<std::string> rowNames;
    for (const auto& row : kLanguageCodeRows)
        rowNames.insert(row.name);
    int separators = 0;
    for (const std::string& entry : Entries(LanguageCodes::GetMenuList(Text(""), Text(""))))
    {
        // Separators end in a slash and name no language, so they are counted instead of looked
        // up.
        if (entry.back() == '/')
            ++separators;
        else
            EXPECT_EQ(rowNames.count(Utf8(LanguageCodes::GetNameFromMenuPath(Text(entry)))), 1u) << entry;
    }
    EXPECT_GE(separators, 19);
}
