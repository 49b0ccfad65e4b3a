/*
 * Checks how the current language is chosen, changed, stored and announced. Sources made with
 * NewSource supply the languages, and g_World supplies the stored preference and the system
 * language. The first read of the current language makes the start-up choice, so whatever should
 * influence it has to be set up earlier. Later changes go through the LocalizationCore setters,
 * and the tests compare the resulting language, the preference writes and the order of the
 * recorded events.
 */
#include "Game/Localization/LocalizationCore.h"
#include "Game/Localization/LocalizationNames.h"
#include "Game/Localization/LocalizedComponent.h"
#include "Game/Localization/Tests/LocalizationTestEngine.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using kvgame::LanguageSource;
using kvgame::LocalizationCore;
using l10n_test::g_World;
using l10n_test::NewSource;
using l10n_test::Text;
using l10n_test::Utf8;

namespace
{
class LanguageSelectionTest : public ::testing::Test
{
protected:
    void SetUp() override { ASSERT_TRUE(l10n_test::StartLocalizationTestEngine()); }

    static std::string PreferenceKey() { return Utf8(kvgame::LocString(kvlocalization::kLanguagePreferenceKey)); }
    // Not a passive read: while no language is chosen, asking for it runs the start-up choice.
    static std::string Current() { return Utf8(LocalizationCore::GetCurrentLanguage()); }
    static std::string CurrentCode() { return Utf8(LocalizationCore::GetCurrentLanguageCode()); }
};

// System-language codes of the engine's table.
constexpr int32_t kSystemGerman = 15;
// The engine's name for this language differs from the one the source uses, so this value
// exercises the rename.
constexpr int32_t kSystemChineseSimplified = 40;
constexpr int32_t kSystemUnknown = 42;
} // namespace

TEST_F(LanguageSelectionTest, StartUpTakesTheStoredNameThenTheSystemLanguageThenTheFirstSource)
{
    const struct
    {
        const char* what;
        const char* stored; // null: nothing stored
        int32_t system;
        const char* chosen;
    } cases[] = {
        {"stored and supported", "german", kSystemUnknown, "German"},
        {"stored wins over a supported system language", "Arabic", kSystemGerman, "Arabic"},
        {"stored unsupported, system supported", "Klingon", kSystemGerman, "German"},
        {"system through the rename", nullptr, kSystemChineseSimplified, "Chinese (Simplified)"},
        {"nothing matches: the first source's first language", nullptr, kSystemUnknown, "English"},
    };
    for (const auto& c : cases)
    {
        // The chosen language and the call counters outlive a single read, so each case needs a
        // fresh engine.
        ASSERT_TRUE(l10n_test::StartLocalizationTestEngine());
        NewSource({{"English", "en"}, {"German", "de"}}, {});
        // The second source shows that a stored or system language is searched for beyond the
        // first source, while the final fallback stays with the first one.
        NewSource({{"Arabic", "ar"}, {"Chinese (Simplified)", "zh-CN"}}, {});
        if (c.stored != nullptr)
            g_World.stringPrefs[PreferenceKey()] = c.stored;
        g_World.systemLanguage = c.system;
        // This read triggers the choice, so the preference and the system language must be in
        // place above it.
        EXPECT_EQ(Current(), c.chosen) << c.what;
        if (c.stored == nullptr)
            EXPECT_EQ(g_World.setStringCalls, 0) << c.what; // only a choice is stored
        EXPECT_EQ(g_World.saves, 0) << c.what;
    }
}

TEST_F(LanguageSelectionTest, NoLanguageAnywhereLeavesTheLanguageEmptyAndTriesAgain)
{
    // An empty result is not final: once a source with a language exists, the next read chooses
    // again.
    EXPECT_EQ(Current(), "");
    NewSource({{"English", "en"}}, {});
    EXPECT_EQ(Current(), "English");
}

TEST_F(LanguageSelectionTest, OnlyAnExplicitChoiceIsStored)
{
    NewSource({{"English", "en"}, {"English (UK)", "en-GB"}, {"German", "de"}}, {});
    EXPECT_EQ(Current(), "English");
    EXPECT_EQ(g_World.setStringCalls, 0);
    // The name is matched without regard to case, and the source's spelling "German" is what
    // becomes current and is stored.
    LocalizationCore::SetCurrentLanguage(Text("GERMAN"));
    EXPECT_EQ(Current(), "German");
    EXPECT_EQ(CurrentCode(), "de");
    EXPECT_EQ(g_World.setStringCalls, 1);
    EXPECT_EQ(g_World.stringPrefs[PreferenceKey()], "German");
    // Setting the preference and saving it are counted separately, and even an explicit choice
    // does not force a save.
    EXPECT_EQ(g_World.saves, 0);
    // An unsupported name is ignored completely: the language stays and the count of writes
    // remains 1.
    LocalizationCore::SetCurrentLanguage(Text("Klingon"));
    EXPECT_EQ(Current(), "German");
    EXPECT_EQ(g_World.setStringCalls, 1);
    LocalizationCore::SetCurrentLanguageCode(Text("en-GB"));
    EXPECT_EQ(Current(), "English (UK)");
    LocalizationCore::SetCurrentLanguageCode(Text("xx"));
    EXPECT_EQ(Current(), "English (UK)");
}

TEST_F(LanguageSelectionTest, AWordOverlapMatchStoresTheSourcesSpelling)
{
    NewSource({{"German", "de"}, {"English (UK)", "en-GB"}}, {});
    EXPECT_EQ(Current(), "German");
    // No language is called exactly "English", so the overlap with "English (UK)" decides, and the
    // full name is stored instead of the text asked for.
    LocalizationCore::SetCurrentLanguage(Text("English"));
    EXPECT_EQ(Current(), "English (UK)");
    EXPECT_EQ(g_World.stringPrefs[PreferenceKey()], "English (UK)");
    EXPECT_EQ(Utf8(LocalizationCore::GetSupportedLanguage(Text("English"))), "English (UK)");
    EXPECT_EQ(Utf8(LocalizationCore::GetSupportedLanguage(Text("english"))), ""); // words keep their case
    EXPECT_EQ(Utf8(LocalizationCore::GetLanguageFromCode(Text("DE"))), "German");
    // The second argument allows a match by word overlap. With false, "English" does not count as
    // "English (UK)".
    EXPECT_TRUE(LocalizationCore::HasLanguage(Text("English"), true, false));
    EXPECT_FALSE(LocalizationCore::HasLanguage(Text("English"), false, false));
}

// The order of a change: the components, the handlers, then the cache.
TEST_F(LanguageSelectionTest, AChangeLocalizesTheComponentsThenRaisesOnLocalizeThenCleansTheCache)
{
    NewSource({{"English", "en"}, {"German", "de"}}, {{"Greeting", {"Hello", "Hallo"}}});
    KavelEngine::GameObject* holder = l10n_test::NewGameObject("Label");
    auto* component = l10n_test::AddScript<kvgame::LocalizedComponent>(holder);
    KavelEngine::GameObject* child = l10n_test::NewGameObject("Greeting");
    l10n_test::SetParent(child, holder);
    component->primaryTerm = Text("Greeting");
    // The selector serves here as a target for the callback. What the test looks at is the message
    // name recorded in g_World.events.
    auto* receiver = l10n_test::AddScript<kvgame::LanguageSelector>(l10n_test::NewGameObject("Receiver"));
    component->callback->target = receiver;
    component->callback->methodName = Text("OnTranslated");
    LocalizationCore::AddOnLocalize(static_cast<kvgame::LocalizeHandler*>(l10n_test::NewLocalizeListener()));

    // The start-up choice counts as a change, so this first read already runs the full sequence.
    EXPECT_EQ(Current(), "English");
    EXPECT_EQ(g_World.events, (std::vector<std::string>{"message:OnTranslated", "onLocalize", "unload"}));
    g_World.events.clear();
    // The third argument asks for the choice to be stored, the fourth forces a pass even when the
    // language stays the same.
    LocalizationCore::SetLanguageAndCode(Text("English"), Text("en"), false, false); // unchanged: nothing
    EXPECT_TRUE(g_World.events.empty());
    LocalizationCore::SetLanguageAndCode(Text("English"), Text("en"), false, true); // forced
    EXPECT_EQ(g_World.events, (std::vector<std::string>{"message:OnTranslated", "onLocalize", "unload"}));

    // A forced pass reaches a disabled component; an unforced one does not.
    g_World.disabled[component] = true;
    g_World.events.clear();
    // The language does change here, so the handlers and the cache clean still run; just the
    // component's message is missing.
    LocalizationCore::SetLanguageAndCode(Text("German"), Text("de"), false, false);
    EXPECT_EQ(g_World.events, (std::vector<std::string>{"onLocalize", "unload"}));
    g_World.events.clear();
    // German is already current, so this pass happens purely because it is forced, and the
    // component catches up with the change it missed.
    LocalizationCore::SetLanguageAndCode(Text("German"), Text("de"), false, true);
    EXPECT_EQ(g_World.events, (std::vector<std::string>{"message:OnTranslated", "onLocalize", "unload"}));
    EXPECT_EQ(Utf8(component->lastLocalizedLanguage), "German");
}

TEST_F(LanguageSelectionTest, RegionsAreReadAndSetInBothSpellings)
{
    // A region is written either after a slash or in parentheses. In "Odd) x (" the closing
    // parenthesis comes before the opening one, so the name has no region.
    NewSource({{"Base/Region1", "b-R1"},
               {"Base/Region2", "b-R2"},
               {"Base (Region1)", "c"},
               {"Base (Region2)", "c-R2"},
               {"Odd) x (", "o"},
               {"Odd) x ((Region2)", "o2"}},
              {});
    LocalizationCore::UpdateSources();
    const struct
    {
        const char* current;
        const char* region;
        // An existing region is replaced in its own spelling. With none, the region is appended in
        // parentheses: "Odd) x (" plus "(Region2)" gives "Odd) x ((Region2)".
        const char* after; // the language once "Region2" is set
    } cases[] = {
        {"Base/Region1", "Region1", "Base/Region2"},
        {"Base (Region1)", "Region1", "Base (Region2)"},
        {"Odd) x (", "", "Odd) x ((Region2)"},
    };
    for (const auto& c : cases)
    {
        // The code "?" belongs to no language in the source, which shows that the region is read
        // from the name.
        LocalizationCore::SetLanguageAndCode(Text(c.current), Text("?"), false, false);
        EXPECT_EQ(Utf8(LocalizationCore::GetCurrentRegion()), c.region) << c.current;
        LocalizationCore::SetCurrentRegion(Text("Region2"));
        EXPECT_EQ(Current(), c.after) << c.current;
    }
}

TEST_F(LanguageSelectionTest, RegionCodesAreReadAndJoined)
{
    NewSource({{"English", "en"}, {"English (UK)", "en-GB"}, {"English (US)", "en-US"}}, {});
    EXPECT_EQ(CurrentCode(), "en");
    EXPECT_EQ(Utf8(LocalizationCore::GetCurrentRegionCode()), "");
    // The region is joined to the language part with a hyphen: "en" and "GB" give "en-GB".
    LocalizationCore::SetCurrentRegionCode(Text("GB"));
    EXPECT_EQ(CurrentCode(), "en-GB");
    EXPECT_EQ(Utf8(LocalizationCore::GetCurrentRegionCode()), "GB");
    // The old region is replaced, not extended: "en-GB" becomes "en-US", which selects "English
    // (US)".
    LocalizationCore::SetCurrentRegionCode(Text("US"));
    EXPECT_EQ(Current(), "English (US)");
}

// A refused preference write raises before anything changed.
TEST_F(LanguageSelectionTest, ARefusedPreferenceWriteRaisesAndKeepsTheLanguage)
{
    NewSource({{"English", "en"}, {"German", "de"}}, {});
    // The start-up choice has to be made before writes are refused, and its events are cleared
    // below so that anything recorded later comes from the failed change.
    EXPECT_EQ(Current(), "English");
    g_World.refusePrefs = true;
    g_World.events.clear();
    // Passing true for the third argument makes the call write the preference. That write comes
    // before the language is switched, so the exception leaves English current and no component or
    // handler is told.
    const std::string raised =
        scriptapi_test::RaisedBy([] { LocalizationCore::SetLanguageAndCode(Text("German"), Text("de"), true, false); });
    EXPECT_NE(raised.find("PreferencesWriteException"), std::string::npos) << raised;
    EXPECT_EQ(Current(), "English");
    EXPECT_TRUE(g_World.events.empty());
}

TEST_F(LanguageSelectionTest, ASelectorAppliesOnlyASupportedLanguage)
{
    NewSource({{"English", "en"}, {"German", "de"}}, {});
    auto* selector = l10n_test::AddScript<kvgame::LanguageSelector>(l10n_test::NewGameObject("Button"));
    selector->languageName = Text("Klingon");
    selector->Apply();
    // Nothing was selected before Apply, so English comes from the start-up choice and not from
    // the selector.
    EXPECT_EQ(Current(), "English");
    selector->languageName = Text("German");
    // A click has the same effect as Apply.
    selector->OnClick();
    EXPECT_EQ(Current(), "German");
    kvgame::LocalizedComponent::SetLanguage(Text("English"));
    EXPECT_EQ(Current(), "English");
}
