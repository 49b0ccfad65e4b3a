/*
 * Checks a language source: its list of languages, its rows of terms, and the index that finds a
 * row by its key. The arrays of a row run parallel to the language list, so adding or removing a
 * language has to change every row in step. Lookups go through the index, which is why tests that
 * edit the term list or the case option directly rebuild it before searching. Further tests cover
 * the normalising and splitting of term keys, categories, equality, assets and hierarchy paths.
 */
#include "Game/Localization/LanguageSource.h"
#include "Game/Localization/LocalizationCore.h"
#include "Game/Localization/LocalizationNames.h"
#include "Game/Localization/Tests/LocalizationTestEngine.h"
#include "ScriptAPI/Core/NewObject.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using kvgame::LanguageSource;
using kvgame::TermData;
using l10n_test::NewSource;
using l10n_test::Text;
using l10n_test::Utf8;

namespace
{
class LanguageSourceTest : public ::testing::Test
{
protected:
    void SetUp() override { ASSERT_TRUE(l10n_test::StartLocalizationTestEngine()); }
};

// Two overloads, since translations are kept in arrays while names and categories come back as
// lists.
std::vector<std::string> SourceStrings(srt::Array<srt::String*>* array)
{
    std::vector<std::string> out;
    for (int32_t i = 0; i < array->Length(); ++i)
        out.push_back(Utf8(array->data()[i]));
    return out;
}
std::vector<std::string> SourceStrings(kvgame::StringList* list)
{
    std::vector<std::string> out;
    for (int32_t i = 0; i < list->get_Count(); ++i)
        out.push_back(Utf8(list->get_Item(i)));
    return out;
}
// The category's name is asked for instead of written out, so the expected values follow it if it
// changes.
std::string EmptyCategoryText()
{
    return Utf8(LanguageSource::EmptyCategory());
}
} // namespace

TEST_F(LanguageSourceTest, LanguageNamesMatchExactlyThenByWordOverlap)
{
    LanguageSource* source =
        NewSource({{"German", "de"}, {"English (Canada)", "en-CA"}, {"English (UK)", "en-GB"}}, {});
    EXPECT_EQ(source->GetLanguageIndex(Text("german"), false), 0);
    // Without word overlap a partial name is no match, and the index is -1.
    EXPECT_EQ(source->GetLanguageIndex(Text("English"), false), -1);
    EXPECT_EQ(source->GetLanguageIndex(Text("English"), true), 1); // both score 2: the first wins
    EXPECT_EQ(LanguageSource::WordOverlapScore(Text("English (Canada)"), Text("English")), 2);
    EXPECT_EQ(LanguageSource::WordOverlapScore(Text("English (UK)"), Text("English")), 2);
    EXPECT_EQ(LanguageSource::WordOverlapScore(Text("French"), Text("English")), 0);
    EXPECT_EQ(LanguageSource::WordOverlapScore(Text(""), Text("English")), 0);
    // A score of 0 is not accepted as a weak match, so no language is returned even with overlap
    // allowed.
    EXPECT_EQ(source->GetLanguageIndex(Text("French"), true), -1);
    EXPECT_EQ(source->GetLanguageIndexFromCode(Text("EN-gb")), 2);
    EXPECT_EQ(source->GetLanguageIndexFromCode(Text("fr")), -1);
    EXPECT_EQ(Utf8(LanguageSource::GetLanguageWithoutRegion(Text("English (Canada)"))), "English");
    // The region is stripped and case ignored, so both names come down to the same "English".
    EXPECT_TRUE(LanguageSource::AreTheSameLanguage(Text("english (UK)"), Text("English (Canada)")));
}

TEST_F(LanguageSourceTest, TermKeysNormaliseAndSplitIntoCategories)
{
    const std::string empty = EmptyCategoryText();
    const struct
    {
        std::string in;
        // Normalising trims the ends, turns backslashes into slashes and drops the empty category
        // as a prefix. Standing alone, that category's name is kept, as nothing would be left.
        std::string out;
    } normalised[] = {{"  Menu\\Start ", "Menu/Start"}, {empty + "/Start", "Start"}, {empty, empty}};
    for (const auto& n : normalised)
        EXPECT_EQ(Utf8(LanguageSource::NormalizeTerm(Text(n.in))), n.out) << n.in;

    const struct
    {
        const char* term;
        bool onlyMain;
        std::string category;
        std::string key;
    } splits[] = {{"A/B/C", true, "A", "B/C"}, {"A/B/C", false, "A/B", "C"}, {"Solo", true, empty, "Solo"}};
    // With onlyMain the key is split at the first slash, otherwise at the last: "A/B/C" gives "A"
    // and "B/C", or "A/B" and "C". Without a slash the empty category is returned.
    for (const auto& s : splits)
    {
        srt::String* key = nullptr;
        srt::String* category = nullptr;
        LanguageSource::SplitFullTerm(Text(s.term), s.onlyMain, &key, &category);
        EXPECT_EQ(Utf8(category), s.category) << s.term << s.onlyMain;
        EXPECT_EQ(Utf8(key), s.key) << s.term << s.onlyMain;
        // The single getters have to agree with SplitFullTerm for the same input.
        EXPECT_EQ(Utf8(LanguageSource::GetCategoryFromFullTerm(Text(s.term), s.onlyMain)), s.category);
        EXPECT_EQ(Utf8(LanguageSource::GetKeyFromFullTerm(Text(s.term), s.onlyMain)), s.key);
    }
}

TEST_F(LanguageSourceTest, CategoryMismatchFindsOnlyAnUnambiguousKey)
{
    LanguageSource* source = NewSource({{"English", "en"}}, {{"Menu/Start", {"Go"}}});
    // With true, a bare key may match a term in some category, provided exactly one term has that
    // key.
    EXPECT_NE(source->GetTermData(Text("Start"), true), nullptr);
    EXPECT_EQ(source->GetTermData(Text("Start"), false), nullptr);
    // A second "Start" makes the bare key ambiguous, so the lookup returns null instead of picking
    // one of the two.
    source->AddTerm(Text("Hud/Start"));
    EXPECT_EQ(source->GetTermData(Text("Start"), true), nullptr);
    EXPECT_EQ(source->GetTermData(Text(""), true), nullptr);
    TermData* row = source->GetTermData(Text("Menu/Start"), false);
    ASSERT_NE(row, nullptr);
    // IsTerm judges a single row, so the ambiguity that defeats GetTermData plays no part here.
    EXPECT_TRUE(row->IsTerm(Text("Start"), true));
    EXPECT_FALSE(row->IsTerm(Text("Start"), false));
}

TEST_F(LanguageSourceTest, CaseInsensitiveSourcesIgnoreCaseInTheIndex)
{
    for (bool ignoreCase : {true, false})
    {
        LanguageSource* source = NewSource({{"English", "en"}}, {{"Menu/Start", {"Go"}}});
        source->caseInsensitiveTerms = ignoreCase;
        // The option affects how keys are compared in the index, so the index is rebuilt after it
        // changes.
        source->RebuildIndex(true);
        EXPECT_EQ(source->GetTermData(Text("menu/start"), false) != nullptr, ignoreCase);
        EXPECT_NE(source->GetTermData(Text("Menu/Start"), false), nullptr);
    }
}

TEST_F(LanguageSourceTest, TheLaterOfTwoRowsWithOneKeyIsIndexed)
{
    LanguageSource* source = NewSource({{"English", "en"}}, {});
    // The rows go straight into the list because AddTerm would return the existing row instead of
    // adding a duplicate.
    for (const char* text : {"first", "second"})
    {
        auto* row = kvapi::NewObject<TermData>();
        row->ctor();
        row->term = Text("Dup");
        row->texts = kvapi::NewArray<srt::String*>(1);
        row->texts->data()[0] = Text(text);
        source->terms->Add(row);
    }
    // Rebuilding indexes the rows added by hand. Both stay in the list, but the later one takes
    // over the key, so the first can no longer be looked up by it.
    source->RebuildIndex(true);
    EXPECT_EQ(source->terms->get_Count(), 2);
    EXPECT_EQ(Utf8(source->GetTermData(Text("Dup"), false)->GetTranslation(0)), "second");
}

TEST_F(LanguageSourceTest, AddTermFirstAddsTheDefaultLanguageAndReturnsAnExistingRow)
{
    // With no languages a new row would have no slot for a translation, so AddTerm first adds
    // English and the row gets one text.
    LanguageSource* source = NewSource({}, {});
    TermData* row = source->AddTerm(Text(" Menu\\Play "));
    ASSERT_EQ(source->languages->get_Count(), 1);
    EXPECT_EQ(Utf8(source->languages->get_Item(0)->name), "English");
    EXPECT_EQ(Utf8(source->languages->get_Item(0)->code), "en");
    EXPECT_EQ(Utf8(row->term), "Menu/Play");
    EXPECT_EQ(row->texts->Length(), 1);
    // The same pointer is expected, not an equal copy: the key was stored in normalised form and
    // is found again.
    EXPECT_EQ(source->AddTerm(Text("Menu/Play")), row);
    EXPECT_EQ(source->terms->get_Count(), 1);
    // The term has to leave both the list and the index, or the lookup below would still return
    // the removed row.
    source->RemoveTerm(Text("Menu/Play"));
    EXPECT_EQ(source->terms->get_Count(), 0);
    EXPECT_EQ(source->GetTermData(Text("Menu/Play"), false), nullptr);
}

TEST_F(LanguageSourceTest, LanguagesAreAddedAndRemovedAcrossEveryRow)
{
    LanguageSource* source = NewSource({{"English", "en"}, {"German", "de"}, {"Arabic", "ar"}},
                                       {{"A", {"a-en", "a-de", "a-ar"}}, {"B", {"b-en", "b-de", "b-ar"}}});
    TermData* a = source->GetTermData(Text("A"), false);
    // Arabic sits at index 2. Distinct values there and at index 0 show whether the later slots
    // move down correctly.
    a->touchTexts->data()[2] = Text("a-ar-touch");
    a->flags->data()[0] = 1;
    a->flags->data()[2] = 3;
    // Removing index 1 moves Arabic from 2 to 1 in the texts, touch texts and flags alike: flags
    // 1, 0, 3 become 1, 3.
    source->RemoveLanguage(Text("German"));
    EXPECT_EQ(SourceStrings(source->GetLanguageNames()), (std::vector<std::string>{"English", "Arabic"}));
    EXPECT_EQ(SourceStrings(a->texts), (std::vector<std::string>{"a-en", "a-ar"}));
    EXPECT_EQ(SourceStrings(a->touchTexts), (std::vector<std::string>{"", "a-ar-touch"}));
    EXPECT_EQ(a->flags->data()[0], 1);
    EXPECT_EQ(a->flags->data()[1], 3);
    // With true as the second argument a flag of 3 counts as auto-translated and a flag of 1 does
    // not, so the bit worth 2 decides.
    EXPECT_TRUE(a->IsAutoTranslated(1, true));
    EXPECT_FALSE(a->IsAutoTranslated(0, true));
    EXPECT_EQ(SourceStrings(source->GetTermData(Text("B"), false)->texts), (std::vector<std::string>{"b-en", "b-ar"}));

    source->AddLanguage(Text("french"), Text("fr"));
    // The name decides whether a language is known, so the different code neither adds an entry
    // nor matters here.
    source->AddLanguage(Text("English"), Text("xx")); // known: nothing
    EXPECT_EQ(source->languages->get_Count(), 3);
    // Adding French extends the existing rows too, from two slots to three.
    EXPECT_EQ(a->texts->Length(), 3);
    EXPECT_EQ(a->flags->Length(), 3);
}

TEST_F(LanguageSourceTest, ValidateGrowsTheArraysToTheLongestAndTouchTextsWin)
{
    auto* row = kvapi::NewObject<TermData>();
    row->ctor();
    // The arrays start with lengths 1, 3 and 0. Validate brings them to 3, filling new texts with
    // empty strings and new flags with 0.
    row->texts = kvapi::NewArray<srt::String*>(1);
    row->texts->data()[0] = Text("plain");
    row->touchTexts = kvapi::NewArray<srt::String*>(3);
    for (int i = 0; i < 3; ++i)
        row->touchTexts->data()[i] = Text(i == 2 ? "touch" : "");
    row->flags = kvapi::NewArray<uint8_t>(0);
    row->Validate();
    EXPECT_EQ(SourceStrings(row->texts), (std::vector<std::string>{"plain", "", ""}));
    EXPECT_EQ(row->flags->Length(), 3);
    EXPECT_EQ(row->flags->data()[2], 0);
    // An empty touch text does not hide the plain one: slot 0 gives "plain", while slot 2 has a
    // touch text and gives that.
    EXPECT_EQ(Utf8(row->GetTranslation(0)), "plain");
    EXPECT_EQ(Utf8(row->GetTranslation(2)), "touch");
    // A touch text counts here when the same slot also has a plain text. Slot 2 has just the touch
    // text, so the result is false until "other" is stored there.
    EXPECT_FALSE(row->HasTouchValues());
    row->texts->data()[2] = Text("other");
    EXPECT_TRUE(row->HasTouchValues());
}

// A damaged source whose rows are shorter than its language list reads the
// missing translations as empty instead of failing every lookup.
TEST_F(LanguageSourceTest, ARowShorterThanTheLanguageListReadsAsEmpty)
{
    auto* row = kvapi::NewObject<TermData>();
    row->ctor();
    // Validate is not called, so the arrays keep one slot and indexes 2 and -1 both lie outside
    // them.
    row->texts = kvapi::NewArray<srt::String*>(1);
    row->texts->data()[0] = Text("only");
    row->touchTexts = kvapi::NewArray<srt::String*>(1);
    row->touchTexts->data()[0] = Text("");
    EXPECT_EQ(Utf8(row->GetTranslation(0)), "only");
    EXPECT_EQ(Utf8(row->GetTranslation(2)), "");
    EXPECT_EQ(Utf8(row->GetTranslation(-1)), "");
}

TEST_F(LanguageSourceTest, KindsCategoriesAndEquality)
{
    EXPECT_EQ(LanguageSource::GetTermKind(Text("sprite")), kvgame::TermKind::Sprite);
    // An unknown kind name falls back to Text, while known names match without regard to case.
    EXPECT_EQ(LanguageSource::GetTermKind(Text("Nonsense")), kvgame::TermKind::Text);

    // Categories differing in case stay separate, and "plain", which has no slash, falls under the
    // empty category.
    LanguageSource* source = NewSource({{"English", "en"}}, {{"b/x", {}}, {"B/y", {}}, {"a/z", {}}, {"plain", {}}});
    // Root collation: letters before case, so "a" < "b" < "B" < the empty category's name.
    EXPECT_EQ(SourceStrings(source->GetCategories(false, nullptr)),
              (std::vector<std::string>{"a", "b", "B", EmptyCategoryText()}));

    // The terms are in reverse order and the language name differs in case; neither affects
    // equality, but one extra term does.
    LanguageSource* same = NewSource({{"english", "en"}}, {{"plain", {}}, {"a/z", {}}, {"B/y", {}}, {"b/x", {}}});
    EXPECT_TRUE(source->IsEqualTo(same));
    same->AddTerm(Text("more"));
    EXPECT_FALSE(source->IsEqualTo(same));
    EXPECT_EQ(SourceStrings(source->GetTermsList()).size(), 4u);
}

TEST_F(LanguageSourceTest, AssetsAreFoundByName)
{
    LanguageSource* source = NewSource({{"English", "en"}}, {});
    KavelEngine::GameObject* icon = l10n_test::NewGameObject("Icon");
    EXPECT_FALSE(source->HasAsset(icon));
    // A null is added first to show that the searches after it still find the icon.
    source->AddAsset(nullptr);
    source->AddAsset(icon);
    EXPECT_TRUE(source->HasAsset(icon));
    EXPECT_EQ(source->FindAsset(Text("Icon")).object(), icon);
    // Asset names are compared with case, unlike language names.
    EXPECT_EQ(source->FindAsset(Text("icon")), nullptr);
}

TEST_F(LanguageSourceTest, HierarchyPathsJoinTheAncestorsNames)
{
    KavelEngine::GameObject* root = l10n_test::NewGameObject("Root");
    KavelEngine::GameObject* child = l10n_test::NewGameObject("Child");
    l10n_test::SetParent(child, root);
    // The path starts from the object the component sits on and runs from the topmost ancestor
    // down.
    auto* source = l10n_test::AddScript<LanguageSource>(child);
    EXPECT_EQ(Utf8(LanguageSource::GetHierarchyPath(source)), "Root/Child");
}
