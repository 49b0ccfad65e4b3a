/*
 * Drives LocalizedComponent against a fake engine and checks what it does to a prefab child, to
 * strings and to object lookups. The fixture starts the engine before each test; the tests then
 * call Awake, OnEnable or OnLocalize directly, or change the language through LocalizationCore.
 * Results are read from the component and from g_World, which records clones, destroyed objects,
 * messages and events. g_World also holds switches such as disabled and isPlaying, which have to
 * be set before the pass they are meant to affect.
 */
#include "Game/Localization/LocalizationAssetCache.h"
#include "Game/Localization/LocalizationCore.h"
#include "Game/Localization/LocalizedComponent.h"
#include "Game/Localization/Tests/LocalizationTestEngine.h"
#include "ScriptAPI/Core/NewObject.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

using KavelEngine::GameObject;
using kvgame::LocalizationCore;
using kvgame::LocalizedComponent;
using kvgame::TermModifier;
using l10n_test::g_World;
using l10n_test::NewSource;
using l10n_test::Text;
using l10n_test::Utf8;

namespace
{
// The pointers stay null until a test calls MakeBanner; tests of lookups and string functions make
// their own objects instead.
class LocalizedComponentTest : public ::testing::Test
{
protected:
    void SetUp() override { ASSERT_TRUE(l10n_test::StartLocalizationTestEngine()); }

    // A banner whose child is the prefab of the current language's translation.
    void MakeBanner()
    {
        // Translations stand in the order of the languages, so Banner is FlagA in English and
        // FlagB in German. Blank is a known term with empty translations, a different case from a
        // term no source knows.
        NewSource({{"English", "en"}, {"German", "de"}}, {{"Banner", {"FlagA", "FlagB"}}, {"Blank", {"", ""}}});
        holder = l10n_test::NewGameObject("Holder");
        oldChild = l10n_test::NewGameObject("Start");
        l10n_test::SetParent(oldChild, holder);
        // None of these values is a default, so a replacement that did not take over the pose
        // would show. The rotation has length one: 0.36 + 0.64 = 1.
        l10n_test::PoseOf(oldChild).localPosition = {1, 2, 3};
        l10n_test::PoseOf(oldChild).localRotation = {0, 0.6f, 0, 0.8f};
        l10n_test::PoseOf(oldChild).localScale = {2, 2, 2};
        flagA = l10n_test::NewGameObject("FlagA");
        flagB = l10n_test::NewGameObject("FlagB");
        component = l10n_test::AddScript<LocalizedComponent>(holder);
        component->primaryTerm = Text("Banner");
        component->AddTranslatedObject(flagA);
        component->AddTranslatedObject(flagB);
    }
    // Each record pairs the copy with its original. The list must not be empty here, so assert its
    // size first.
    static GameObject* LastClone() { return static_cast<GameObject*>(const_cast<void*>(g_World.clones.back().first)); }
    // A count rather than a flag, so that destroying an object twice fails a test expecting 1.
    static int Destroyed(const void* object)
    {
        return static_cast<int>(std::count(g_World.destroyed.begin(), g_World.destroyed.end(), object));
    }

    GameObject* holder = nullptr;
    GameObject* oldChild = nullptr;
    GameObject* flagA = nullptr;
    GameObject* flagB = nullptr;
    LocalizedComponent* component = nullptr;
};
} // namespace

TEST_F(LocalizedComponentTest, APrefabChildIsReplacedInPlaceAndRemovedWithoutAPrefab)
{
    MakeBanner();
    // No language has been set, yet Awake already runs a pass and clones the English entry.
    component->Awake();
    ASSERT_EQ(g_World.clones.size(), 1u);
    EXPECT_EQ(g_World.clones[0].second, flagA);
    GameObject* copy = LastClone();
    EXPECT_EQ(component->prefabInstance, copy);
    // Parent links are kept between transforms, not game objects, hence the lookups through
    // transformOf.
    EXPECT_EQ(g_World.parentOf[g_World.transformOf[copy]], g_World.transformOf[holder]);
    const l10n_test::FakePose& pose = l10n_test::PoseOf(copy);
    EXPECT_FLOAT_EQ(pose.localPosition.y, 2);
    EXPECT_FLOAT_EQ(pose.localRotation.w, 0.8f);
    EXPECT_FLOAT_EQ(pose.localScale.x, 2);
    EXPECT_EQ(Destroyed(oldChild), 1);

    // A translation naming no object anyone holds removes the child.
    component->translatedObjects = kvapi::NewArray<KavelEngine::Ref<KavelEngine::Object>>(0);
    // German asks for FlagB, which the emptied array no longer holds. The language change alone
    // triggers the pass: nothing is cloned, but the earlier copy is destroyed.
    LocalizationCore::SetLanguageAndCode(Text("German"), Text("de"), false, false);
    EXPECT_EQ(g_World.clones.size(), 1u);
    EXPECT_EQ(Destroyed(copy), 1);
}

TEST_F(LocalizedComponentTest, PassesRunOncePerLanguageAndSkipDisabledComponentsUnlessForced)
{
    MakeBanner();
    component->Awake();
    ASSERT_EQ(g_World.clones.size(), 1u);
    component->OnLocalize(false); // same language: nothing
    EXPECT_EQ(g_World.clones.size(), 1u);
    g_World.disabled[component] = true;
    LocalizationCore::SetLanguageAndCode(Text("German"), Text("de"), false, false);
    EXPECT_EQ(g_World.clones.size(), 1u);
    g_World.disabled[component] = false;
    // The change to German passed the component by while it was disabled, so enabling it makes up
    // the missed pass and clones FlagB.
    component->OnEnable();
    ASSERT_EQ(g_World.clones.size(), 2u);
    EXPECT_EQ(g_World.clones[1].second, flagB);
    // The language is still German, so a third clone shows that forcing overrides the
    // once-per-language check as well as the inactive object.
    g_World.inactiveInHierarchy[holder] = true;
    component->OnLocalize(true); // forced: inactive or not
    EXPECT_EQ(g_World.clones.size(), 3u);
}

TEST_F(LocalizedComponentTest, EmptyTranslationsLeaveTheTargetAlone)
{
    MakeBanner();
    // Here the term is found but its translation is empty, and the old child stays. A translation
    // that names an object nobody holds removes the child instead.
    component->primaryTerm = Text("Blank");
    component->Awake();
    EXPECT_TRUE(g_World.clones.empty());
    EXPECT_EQ(Destroyed(oldChild), 0);
    // No term configured: the child's own name is the term, and no source knows it.
    ASSERT_TRUE(l10n_test::StartLocalizationTestEngine());
    // The restart calls for a second scene; MakeBanner points the fixture's fields at the new
    // objects.
    MakeBanner();
    component->primaryTerm = Text("");
    component->Awake();
    EXPECT_EQ(Utf8(component->finalTerm), "Start");
    EXPECT_TRUE(g_World.clones.empty());
    EXPECT_EQ(Utf8(component->GetMainTargetsText()), "Start");
}

TEST_F(LocalizedComponentTest, TheCallbackSeesThePassAndMayRewriteTheTranslation)
{
    MakeBanner();
    auto* receiver = l10n_test::AddScript<kvgame::LanguageSelector>(l10n_test::NewGameObject("Receiver"));
    component->callback->target = receiver;
    component->callback->methodName = Text("OnLocalizing");
    // The language is English, so without the rewrite FlagA would be cloned. Getting FlagB shows
    // that the callback runs before the object is looked up.
    g_World.rewriteMainTranslation = "FlagB";
    component->Awake();
    ASSERT_EQ(g_World.messages.size(), 1u);
    // The callback's target is a script, but the message goes to the game object that carries it.
    EXPECT_EQ(g_World.messages[0].gameObject, g_World.gameObjectOf[receiver]);
    EXPECT_EQ(g_World.messages[0].argument, component);
    EXPECT_EQ(g_World.messages[0].options, 1); // no receiver required
    ASSERT_EQ(g_World.clones.size(), 1u);
    EXPECT_EQ(g_World.clones[0].second, flagB);
    EXPECT_EQ(LocalizedComponent::s_CurrentComponent, nullptr);

    // Outside play no message is sent.
    g_World.isPlaying = false;
    g_World.messages.clear();
    // Forced because the language has not changed: an unforced call would skip the pass, and the
    // empty message list would prove nothing.
    component->OnLocalize(true);
    EXPECT_TRUE(g_World.messages.empty());
}

TEST_F(LocalizedComponentTest, ModifiersChangeTheCase)
{
    // UpperFirst lowers everything after the first letter, while Title starts anew at each word.
    // The sharp s stays as it is under Upper. Its literal is split because a hex escape would
    // otherwise swallow the following "e" as one more digit.
    const struct
    {
        TermModifier modifier;
        const char* in;
        const char* out;
    } cases[] = {
        {TermModifier::None, "hELLO", "hELLO"},
        {TermModifier::Upper, "Save", "SAVE"},
        {TermModifier::Lower, "Save", "save"},
        {TermModifier::UpperFirst, "hELLO wORLD", "Hello world"},
        {TermModifier::Title, "hello world", "Hello World"},
        {TermModifier::Title, "\xC3\xA9t\xC3\xA9 \xC3\xA0 PARIS", "\xC3\x89t\xC3\xA9 \xC3\x80 Paris"},
        {TermModifier::Upper,
         "stra\xC3\x9F"
         "e \xCE\xB1",
         "STRA\xC3\x9F"
         "E \xCE\x91"},
        {TermModifier::UpperFirst, "", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Utf8(LocalizedComponent::ApplyModifier(Text(c.in), c.modifier)), c.out) << c.in;
}

TEST_F(LocalizedComponentTest, TranslationsSplitOffABracketedObjectName)
{
    // A name counts only if its bracket opens the text and is closed, so "[open" and "x[a]" stay
    // whole. "[]" is still cut off, leaving an empty name.
    const struct
    {
        const char* in;
        const char* text;
        const char* name;
    } cases[] = {
        {"[Serif]Hello", "Hello", "Serif"},
        {"[]x", "x", ""},
        {"[", "[", ""},
        {"[open", "[open", ""},
        {"plain", "plain", ""},
        {"x[a]", "x[a]", ""},
    };
    for (const auto& c : cases)
    {
        const kvgame::SplitText split = LocalizedComponent::SplitTranslation(Text(c.in));
        EXPECT_EQ(Utf8(split.text), c.text) << c.in;
        EXPECT_EQ(Utf8(split.objectName), c.name) << c.in;
    }
}

// translatedObjects, then the sources' assets, then the cache's resources,
// then the part of the name after its last separator.
TEST_F(LocalizedComponentTest, TranslatedObjectsAreLookedUpInOrder)
{
    kvgame::LanguageSource* source = NewSource({{"English", "en"}}, {});
    LocalizationCore::AddSource(source);
    auto* component = l10n_test::AddScript<LocalizedComponent>(l10n_test::NewGameObject("Holder"));
    const srt::Class* kind = srt::ClassOf<GameObject>();
    // Two objects share one name, so the one returned tells which store was asked first.
    GameObject* own = l10n_test::NewGameObject("Shared");
    GameObject* inSource = l10n_test::NewGameObject("Shared");
    GameObject* sourceOnly = l10n_test::NewGameObject("InSource");
    GameObject* loaded = l10n_test::NewGameObject("Loaded");
    GameObject* leaf = l10n_test::NewGameObject("Leaf");
    source->AddAsset(inSource);
    source->AddAsset(sourceOnly);
    g_World.resources["Loaded"] = loaded;
    g_World.resources["Leaf"] = leaf;

    EXPECT_EQ(component->GetTranslatedObject(kind, Text("Shared")), inSource);
    component->AddTranslatedObject(own);
    EXPECT_EQ(component->GetTranslatedObject(kind, Text("Shared")), own);
    EXPECT_EQ(component->GetTranslatedObject(kind, Text("InSource")), sourceOnly);
    EXPECT_EQ(component->GetTranslatedObject(kind, Text("Loaded")), loaded);
    // GetTranslatedObject takes the name whole and finds nothing; FindTranslatedObjectByName goes
    // on to "Leaf", the part after the slash.
    EXPECT_EQ(component->GetTranslatedObject(kind, Text("Icons/Leaf")), nullptr);
    EXPECT_EQ(component->FindTranslatedObjectByName(kind, Text("Icons/Leaf")), leaf);
    EXPECT_EQ(component->FindTranslatedObjectByName(kind, Text("")), nullptr);
    // Of the wrong type: none.
    EXPECT_EQ(component->GetTranslatedObject(srt::ClassOf<KavelEngine::Transform>(), Text("Shared")), nullptr);
    EXPECT_TRUE(component->HasTranslatedObject(own));
    EXPECT_FALSE(component->HasTranslatedObject(leaf));

    // The text is passed by address because the bracketed name is cut from it. A bracketed name
    // that resolves wins over the secondary term; "Unknown" does not resolve, so "Leaf" is used.
    srt::String* main = Text("[Loaded]Hello");
    EXPECT_EQ(component->GetSecondaryTranslatedObject(kind, &main, Text("Leaf")), loaded);
    EXPECT_EQ(Utf8(main), "Hello");
    main = Text("[Unknown]Hello");
    EXPECT_EQ(component->GetSecondaryTranslatedObject(kind, &main, Text("Leaf")), leaf);
}

// Game code can add find-target steps of its own; they run after the kinds'.
TEST_F(LocalizedComponentTest, AddedFindTargetStepsRunAfterTheKinds)
{
    auto* component = l10n_test::AddScript<LocalizedComponent>(l10n_test::NewGameObject("Holder"));
    auto* step = static_cast<kvgame::FindTargetHandler*>(
        l10n_test::NewLocalizeListener(srt::ClassOf<kvgame::FindTargetHandler>()));
    component->RegisterTargetKinds();
    component->RegisterTargetKinds(); // once
    EXPECT_EQ(component->findTargetHandlers->get_Count(), 1);
    component->AddFindTargetHandler(step);
    EXPECT_FALSE(component->FindTarget()); // no child: nothing bound
    // The added step leaves this event, so it ran although the kinds had bound nothing.
    EXPECT_EQ(g_World.events, (std::vector<std::string>{"onLocalize"}));
    component->RemoveFindTargetHandler(step);
    component->FindTarget();
    // Still one event: the second FindTarget no longer reaches the removed step.
    EXPECT_EQ(g_World.events.size(), 1u);
}
