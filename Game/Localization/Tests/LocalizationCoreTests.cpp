/*
 * Checks how terms are looked up once sources are registered: each test builds sources in the fake
 * engine, hands them to LocalizationCore or leaves them to be found, and compares what TermLookup,
 * LocalizationManager and LocalizationCore answer. The fixture gives every test a fresh g_World
 * and reset localization state, so sources and the chosen language do not carry over. Tests about
 * cost or lifetime read g_World afterwards, for example its logs, its destroyed list or its search
 * counter, to see what the code asked of the engine.
 */
#include "Game/Localization/LocalizationCore.h"
#include "Game/Localization/LocalizationNames.h"
#include "Game/Localization/RtlTextFixer.h"
#include "Game/Localization/Tests/LocalizationTestEngine.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

using kvgame::LanguageSource;
using kvgame::LocalizationCore;
using kvgame::LocalizationManager;
using kvgame::TermLookup;
using l10n_test::g_World;
using l10n_test::NewSource;
using l10n_test::Text;
using l10n_test::Text16;
using l10n_test::Units;
using l10n_test::Utf8;

namespace
{
class LocalizationCoreTest : public ::testing::Test
{
protected:
    // A fatal failure here keeps gtest from running the test body, so no test works on an engine
    // that did not start.
    void SetUp() override { ASSERT_TRUE(l10n_test::StartLocalizationTestEngine()); }

    // Passes the same two flags every time, so tests differ only in the language they choose.
    static void Choose(const char* name, const char* code)
    {
        LocalizationCore::SetLanguageAndCode(Text(name), Text(code), false, true);
    }
};
} // namespace

TEST_F(LocalizationCoreTest, TheFirstRegisteredSourceThatKnowsATermAnswers)
{
    // The first source holds the term with an empty text and the second holds a real one. The
    // empty answer must win, because the search goes by whether the key exists, not by whether the
    // text is filled.
    LanguageSource* first = NewSource({{"English", "en"}}, {{"Menu/Start", {""}}}, "First");
    LanguageSource* second =
        NewSource({{"English", "en"}}, {{"Menu/Start", {"Start"}}, {"Menu/Quit", {"Quit"}}}, "Second");
    LocalizationCore::AddSource(first);
    LocalizationCore::AddSource(second);
    Choose("English", "en");
    EXPECT_EQ(Utf8(TermLookup::Get(Text("Menu/Start"))), "");
    EXPECT_EQ(Utf8(TermLookup::Get(Text("Menu/Quit"))), "Quit");
    // Get gives the empty text both for an empty term and for a missing one; only the result of
    // TryGetTermTranslation tells the two apart.
    srt::String* text = nullptr;
    EXPECT_TRUE(LocalizationCore::TryGetTermTranslation(Text("Menu/Start"), &text, false, 0));
    EXPECT_FALSE(LocalizationCore::TryGetTermTranslation(Text("Menu/Missing"), &text, false, 0));
    // A missing term is the empty text, not its key, and is not logged.
    EXPECT_EQ(Utf8(TermLookup::Get(Text("Menu/Missing"))), "");
    // Utf8 would give "<null>" for a null string, so this also proves that a null key yields a
    // real empty string.
    EXPECT_EQ(Utf8(TermLookup::Get(nullptr)), "");
    EXPECT_TRUE(g_World.logs.empty());
    EXPECT_EQ(LocalizationCore::GetSourceContaining(Text("Menu/Quit"), false), second);
    // With the flag set, an unknown term falls back to the first source; without it the answer is
    // null.
    EXPECT_EQ(LocalizationCore::GetSourceContaining(Text("Nope"), true), first);
    EXPECT_EQ(LocalizationCore::GetSourceContaining(Text("Nope"), false), nullptr);
    // Three rows were added, but Menu/Start is in both sources and counts once.
    EXPECT_EQ(LocalizationCore::GetTermsList()->get_Count(), 2);
}

// Game code looks terms up unshaped; the shaping is asked for explicitly and
// only happens in a right-to-left language.
TEST_F(LocalizationCoreTest, OnlyAnExplicitRequestShapesAndOnlyRightToLeft)
{
    const std::u16string stored = u"\u0628\u0628 12";
    LanguageSource* source = NewSource({{"English", "en"}, {"Arabic", "ar"}}, {{"Word", {"word", ""}}});
    // Index 1 is Arabic: texts run parallel to the languages in the order given to NewSource.
    source->GetTermData(Text("Word"), false)->texts->data()[1] = Text16(stored);
    LocalizationCore::AddSource(source);
    Choose("Arabic", "ar");
    ASSERT_TRUE(LocalizationCore::s_IsRightToLeft);
    EXPECT_EQ(Units(TermLookup::Get(Text("Word"))), stored);
    EXPECT_EQ(Units(LocalizationManager::translate(Text("Word"), 0)), stored);
    // The expected value comes from RtlTextFixer itself, so this proves that shaping is applied,
    // not what the shapes are. The width 0 means no wrapping.
    EXPECT_EQ(Units(LocalizationManager::translate(Text("Word"), 1, 0)),
              Units(kvgame::RtlTextFixer::Fix(Text16(stored))));
    // At width 5, "aa bb" just fits and "cc" must go to the next line. Latin words keep their
    // order, so only the breaks show in the result.
    source->AddTerm(Text("Wrap"))->texts->data()[1] = Text("aa bb cc dd ee");
    EXPECT_EQ(Utf8(LocalizationManager::translate(Text("Wrap"), 1, 5)), "aa bb\ncc dd\nee");
    EXPECT_EQ(Utf8(TermLookup::Get(Text("Wrap"))), "aa bb cc dd ee");
    Choose("English", "en");
    EXPECT_FALSE(LocalizationCore::s_IsRightToLeft);
    // The same request for shaping that changed the Arabic text must leave the English one as
    // stored.
    EXPECT_EQ(Utf8(LocalizationManager::translate(Text("Word"), 1, 0)), "word");
    EXPECT_EQ(Utf8(LocalizationCore::FixRtlIfNeeded(Text("f(x)"), 0)), "f(x)");
}

TEST_F(LocalizationCoreTest, WrappedShapingFixesEveryLineAlone)
{
    // ApplyRtlFix joins its lines with \n, while WrapLines below joins them with \r\n.
    EXPECT_EQ(Utf8(LocalizationCore::ApplyRtlFix(Text("aa bb cc dd ee"), 5)), "aa bb\ncc dd\nee");
    // A word longer than the width stays whole on its own line: "abcdefgh" has 8 characters at
    // width 5. Runs of spaces shrink to one and spaces at the ends go.
    const struct
    {
        const char* in;
        int32_t length;
        const char* out;
    } wraps[] = {
        {"aa bb cc dd ee", 5, "aa bb\r\ncc dd\r\nee"},
        {"abcdefgh ij", 5, "abcdefgh\r\nij"},
        {"  one   two  ", 20, "one two"},
        {"", 5, ""},
    };
    for (const auto& w : wraps)
        EXPECT_EQ(Utf8(LocalizationCore::WrapLines(Text(w.in), w.length)), w.out) << w.in;
    // Each line reads right to left on its own: beh beh / beh.
    EXPECT_EQ(Units(LocalizationCore::ApplyRtlFix(Text16(u"\u0628\u0628 \u0628"), 2)), u"\uFE90\uFE91\n\u0628");
}

TEST_F(LocalizationCoreTest, RightToLeftCodesAreExact)
{
    // Case and stray spaces count, so "AR" and "ar " are refused, while the regional "ar-EG" is
    // accepted.
    const struct
    {
        const char* code;
        bool rtl;
    } codes[] = {{"ar", true}, {"AR", false}, {"ar-EG", true}, {"he", true},  {"fa", true},
                 {"dv", true}, {"en", false}, {"", false},     {"ar ", false}};
    for (const auto& c : codes)
        EXPECT_EQ(LocalizationCore::IsRightToLeftCode(Text(c.code)), c.rtl) << c.code;
    // Pins the size of the table, so a code added or lost has to be changed here too.
    EXPECT_EQ(LocalizationCore::s_RightToLeftCodes->Length(), 20);
}

// A kept source that comes again with the next scene steps aside.
TEST_F(LocalizationCoreTest, AKeptSourcesCopyDestroysItselfOnWaking)
{
    LanguageSource* kept = NewSource({{"English", "en"}}, {{"A", {"a"}}}, "Kept");
    // Called by hand, because the fake engine runs a script's constructor but not its Awake.
    kept->Awake();
    ASSERT_EQ(LocalizationCore::s_Sources->get_Count(), 1);
    EXPECT_EQ(g_World.keptAcrossLoads.size(), 1u);
    LanguageSource* copy = NewSource({{"English", "en"}}, {{"A", {"a"}}}, "Kept");
    copy->Awake();
    EXPECT_EQ(LocalizationCore::s_Sources->get_Count(), 1);
    EXPECT_EQ(LocalizationCore::s_Sources->get_Item(0), kept);
    // The fake Destroy only records the object, so the copy's pointer can still be compared here.
    ASSERT_EQ(g_World.destroyed.size(), 1u);
    EXPECT_EQ(g_World.destroyed[0], copy);
    // A source that is not kept joins without the check, and outside play nothing is kept.
    g_World.isPlaying = false;
    LanguageSource* scene = NewSource({{"English", "en"}}, {{"A", {"a"}}}, "Scene");
    scene->keepAcrossScenes = false;
    scene->Awake();
    EXPECT_EQ(LocalizationCore::s_Sources->get_Count(), 2);
    EXPECT_EQ(g_World.keptAcrossLoads.size(), 1u);
}

TEST_F(LocalizationCoreTest, UpdateSourcesDropsTheDestroyedAndFindsTheGlobalAndTheInactive)
{
    // The dead sources stand at both ends of the list with the live one between them, so removal
    // has to cope with index shifts on either side.
    LanguageSource* gone1 = NewSource({{"English", "en"}}, {}, "Gone1");
    LanguageSource* live = NewSource({{"English", "en"}}, {}, "Live");
    LanguageSource* gone2 = NewSource({{"English", "en"}}, {}, "Gone2");
    for (LanguageSource* s : {gone1, live, gone2})
        LocalizationCore::AddSource(s);
    // Kill only clears the native pointer. The entries stay in s_Sources until UpdateSources
    // notices them.
    l10n_test::Kill(gone1);
    l10n_test::Kill(gone2);
    // The global source lives in a prefab loaded by name; another source is inactive.
    g_World.inMemory.clear();
    KavelEngine::GameObject* prefab = l10n_test::NewGameObject("Languages");
    auto* global = l10n_test::AddScript<LanguageSource>(prefab);
    LanguageSource* inactive = NewSource({{"German", "de"}}, {}, "Inactive");
    g_World.inactiveInHierarchy[g_World.gameObjectOf[inactive]] = true;
    // The list is prefab, global, inactive's object, inactive; turning it by two puts inactive
    // ahead of global. Global must still come out at index 1, which shows that its lookup by name
    // precedes the general search.
    std::rotate(g_World.inMemory.begin(), g_World.inMemory.begin() + 2, g_World.inMemory.end()); // inactive first
    g_World.resources[Utf8(kvgame::LocString(kvlocalization::kGlobalSourceName))] = prefab;

    EXPECT_TRUE(LocalizationCore::UpdateSources());
    ASSERT_EQ(LocalizationCore::s_Sources->get_Count(), 3);
    EXPECT_EQ(LocalizationCore::s_Sources->get_Item(0), live);
    EXPECT_EQ(LocalizationCore::s_Sources->get_Item(1), global);
    EXPECT_EQ(LocalizationCore::s_Sources->get_Item(2), inactive);
    EXPECT_TRUE(LocalizationCore::IsGlobalSource(Text("Languages")));
    EXPECT_FALSE(LocalizationCore::IsGlobalSource(Text("languages")));
    // Plain loads are recorded by their bare path, so this counts exactly one load of the prefab.
    EXPECT_EQ(std::count(g_World.loads.begin(), g_World.loads.end(), "Languages"), 1);
}

// Once a language is chosen a lookup is one emptiness test away from the sources.
TEST_F(LocalizationCoreTest, ALookupAfterTheChoiceFindsNoSourcesAgain)
{
    // Not passed to AddSource: the first lookup has to find it among the objects in memory.
    NewSource({{"English", "en"}}, {{"A", {"a"}}});
    EXPECT_EQ(Utf8(TermLookup::Get(Text("A"))), "a"); // the first use chooses
    const int searches = g_World.findAllCalls;
    // Without at least one counted search, the equality below would prove nothing.
    EXPECT_GE(searches, 1);
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(Utf8(TermLookup::Get(Text("A"))), "a");
    EXPECT_EQ(g_World.findAllCalls, searches);
}

TEST_F(LocalizationCoreTest, QueriesOverAllSources)
{
    // "German" and "german" differ only in case and must both be listed, in the order the sources
    // were added.
    LocalizationCore::AddSource(NewSource({{"English", "en"}, {"German", "de"}}, {{"b/x", {}}}));
    LocalizationCore::AddSource(NewSource({{"german", "de"}, {"Arabic", "ar"}}, {{"a/y", {}}}));
    std::vector<std::string> languages;
    kvgame::StringList* all = LocalizationCore::GetAllLanguages();
    for (int32_t i = 0; i < all->get_Count(); ++i)
        languages.push_back(Utf8(all->get_Item(i)));
    EXPECT_EQ(languages, (std::vector<std::string>{"English", "German", "german", "Arabic"}));
    kvgame::StringList* categories = LocalizationCore::GetCategories();
    ASSERT_EQ(categories->get_Count(), 2);
    // "b/x" was registered first, yet "a" leads, so the categories come out sorted.
    EXPECT_EQ(Utf8(categories->get_Item(0)), "a");
    EXPECT_NE(LocalizationCore::GetTermData(Text("a/y")), nullptr);
    EXPECT_FALSE(Utf8(LocalizationCore::GetVersion()).empty());
}

// A destroyed source answers from what it holds until the next update drops it.
TEST_F(LocalizationCoreTest, ADestroyedSourceAnswersUntilTheNextUpdate)
{
    LanguageSource* source = NewSource({{"English", "en"}}, {{"A", {"a"}}});
    LocalizationCore::AddSource(source);
    LocalizationCore::AddSource(source); // once only
    ASSERT_EQ(LocalizationCore::s_Sources->get_Count(), 1);
    Choose("English", "en");
    l10n_test::Kill(source);
    EXPECT_EQ(Utf8(TermLookup::Get(Text("A"))), "a");
    // False because no source is left. The dead object is still in g_World.inMemory, so the search
    // returns it and it must be refused there as well.
    EXPECT_FALSE(LocalizationCore::UpdateSources());
    EXPECT_EQ(Utf8(TermLookup::Get(Text("A"))), "");
    LocalizationCore::RemoveSource(source); // no longer there: nothing
    EXPECT_EQ(LocalizationCore::s_Sources->get_Count(), 0);
}
