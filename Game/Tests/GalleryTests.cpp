/*
 * Drives the generation gallery and its entries through fake engine objects and checks what they
 * show, play and post. The fixture starts a dialog game, lays out a gallery with its page roots
 * and page label, and wakes it; Entry then builds the slots a test needs, each on a game object of
 * its own. The gallery gets its entries from g_Engine.children, so a test sets that just before
 * Toggle or AnnounceUnlocks and clears it right after. The two default entries are statics of the
 * gallery, which is why they are cleared on both sides of a test.
 */
#include "Game/Core/MainGameController.h"
#include "Game/Core/SceneNames.h"
#include "Game/Marriage/GenerationGallery.h"
#include "Game/Tests/GoalFakes.h"
#include "Game/Tests/TileFakes.h"
#include "Game/Tests/UiFakes.h"
#include "Game/Tiles/TilePrefabCache.h"
#include "Game/Views/PanelAnimator.h"
#include "Platform/ScriptRuntime/Text.h"
#include "ScriptAPI/Core/GameObject.h"
#include "ScriptAPI/Events/EventAction.h"
#include "UIToolkit/Controls/Toggles.h"
#include "UIToolkit/Graphics/Image.h"
#include "UIToolkit/Graphics/Text.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using game_test::g_Engine;
using KavelEngine::UI::Image;
using KavelEngine::UI::Text;
using kvgame::GalleryEntry;
using kvgame::GenerationGallery;

namespace
{
// Counts the clicks that reach GalleryRecorder::OnClick. The fixture does not reset it, so a test
// sets it to 0 before it counts.
int g_DefaultClicks = 0;
struct GalleryRecorder : srt::Object
{
    KV_CLASS(GalleryRecorder);
    static void OnClick() { ++g_DefaultClicks; }
};
} // namespace

// The registered name is the one the default button's listener is looked up by, with 0 parameters.
void GalleryRecorder::RegisterClass(srt::ClassBuilder<GalleryRecorder>& c)
{
    c.method<&GalleryRecorder::OnClick>("OnClick");
}

namespace
{
const srt::ImageRegistration kGalleryTestImage[] = {
    [](srt::ImageBuilder& image) { image.add<GalleryRecorder>("GameTest", "GalleryRecorder"); },
};
// The comma expression declares the image during static initialization, ahead of the game start in
// SetUp.
const bool g_GalleryTestImage = (srt::DeclareImage("GalleryTests.dll", kGalleryTestImage, 1), true);

// A missing label and a label without a string both read as empty, so a test fails on a comparison
// instead of on a null pointer.
std::string GalleryText(Text* text)
{
    return text != nullptr && text->get_text() != nullptr ? srt::StringToUTF8(text->get_text()) : "";
}

class GalleryTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(g_GalleryTestImage);
        m_Controller = game_test::StartDialogGame(true);
        ASSERT_NE(m_Controller, nullptr);
        m_Toasts = m_Controller->toastPanel;
        g_Engine.ownTransforms = true;
        // A button left here by an earlier test would count as the present default and keep this
        // test's default entry out.
        GenerationGallery::defaultEntry0 = nullptr;
        GenerationGallery::defaultEntry1 = nullptr;
        game_test::UseTerms({{kvgame::names::kGalleryPageTerm, "{0} of {1}"},
                             {kvgame::names::kGalleryUnlockedTerm, "{0} is open"},
                             {"Tiles/Farm", "Farm"}});
        m_Gallery = game_test::NewGameObject<GenerationGallery>();
        m_Animator = game_test::NewGameObject<kvgame::PanelAnimator>();
        m_GalleryObject = game_test::NewObjectWith({m_Gallery, m_Animator});
        m_Label = game_test::NewGameObject<Text>();
        // GameObject.Find answers this object for the label's name. It is registered before Awake
        // runs, as are the page roots.
        g_Engine.found[kvgame::names::kGalleryPageLabel] = game_test::NewObjectWith({m_Label});
        m_Gallery->page0Root = game_test::NewObjectWith({});
        m_Gallery->page1Root = game_test::NewObjectWith({});
        m_Gallery->Awake();
    }
    // These statics outlive the fixture, and the next test must not meet a controller or button of
    // this one.
    void TearDown() override
    {
        GenerationGallery::defaultEntry0 = nullptr;
        GenerationGallery::defaultEntry1 = nullptr;
        kvgame::MainGameController::s_Instance = nullptr;
    }
    // A page-0 entry for a place of generation `required`, or an empty slot.
    GalleryEntry* Entry(int32_t required, bool empty = false, bool isDefault = false)
    {
        auto* entry = game_test::NewGameObject<GalleryEntry>();
        // Set before Awake, which is where a default entry offers its button to the gallery.
        entry->isDefault = isDefault;
        auto* own = game_test::NewGameObject<Image>();
        auto* button = game_test::NewGameObject<KavelEngine::UI::Button>();
        button->ctor();
        game_test::NewObjectWith({entry, own, button});
        // Each call overwrites this and m_PlaceSprite, so after several entries both belong to the
        // last one built.
        m_LastButton = button;
        auto* icon = game_test::NewGameObject<Image>();
        auto* label = game_test::NewGameObject<Text>();
        entry->lockedSprite = game_test::NewNamedSprite("locked");
        if (!empty)
        {
            auto* tile = game_test::NewGameObject<game_test::RecordingTile>();
            tile->nameTerm = srt::StringNew("Tiles/Farm");
            auto* settings = game_test::NewGameObject<kvgame::TileSettings>();
            settings->value = 3;
            // The requirement travels in flag: with 3 here the entry opens at generation 3 and its
            // label reads 3 until then. An empty slot gets no prefab at all.
            settings->flag = required;
            auto* renderer = game_test::NewAlive<KavelEngine::SpriteRenderer>();
            entry->placePrefab = game_test::NewObjectWith({tile, settings, renderer});
            m_PlaceSprite = game_test::NewNamedSprite("farm");
            g_Engine.rendererSprites[renderer] = m_PlaceSprite;
        }
        // Asked for images, the fake answers own first and icon second. The check after Awake
        // therefore shows that the entry does not take its own background for the icon.
        g_Engine.inChildren[entry->get_gameObject().object()] = {own, icon, label};
        entry->Awake();
        EXPECT_EQ(entry->icon, icon);
        EXPECT_EQ(entry->generationLabel, label);
        return entry;
    }
    // Builds the script array that the component search hands out unfiltered when the searched
    // object has no child list of its own.
    static srt::ArrayBase* NewEntries(std::vector<GalleryEntry*> entries)
    {
        auto* array = srt::Array<kvapi::Ref<GalleryEntry>>::New(static_cast<int32_t>(entries.size()));
        for (size_t i = 0; i < entries.size(); ++i)
            array->data()[i] = entries[i];
        return array;
    }

    kvgame::MainGameController* m_Controller = nullptr;
    kvgame::ToastPanel* m_Toasts = nullptr;
    GenerationGallery* m_Gallery = nullptr;
    kvgame::PanelAnimator* m_Animator = nullptr;
    KavelEngine::GameObject* m_GalleryObject = nullptr;
    Text* m_Label = nullptr;
    KavelEngine::Sprite* m_PlaceSprite = nullptr;
    KavelEngine::UI::Button* m_LastButton = nullptr;
};
} // namespace

// An entry unlocks at a generation equal to its requirement; before, it
// shows the locked sprite and the generation it waits for.
TEST_F(GalleryTest, AnEntryUnlocksAtTheGenerationOfItsRequirement)
{
    GalleryEntry* entry = Entry(3);
    // One entry goes through all three generations, so the step from 2 to 3 also shows that
    // Refresh undoes the locked look.
    for (const auto& [generation, unlocked] : std::vector<std::pair<int32_t, bool>>{{2, false}, {3, true}, {4, true}})
    {
        m_Controller->generation = generation;
        entry->Refresh();
        EXPECT_EQ(entry->icon->get_sprite(), unlocked ? m_PlaceSprite : entry->lockedSprite) << generation;
        EXPECT_EQ(entry->generationLabel->get_enabled(), !unlocked) << generation;
        if (!unlocked)
            EXPECT_EQ(GalleryText(entry->generationLabel), "3");
    }
}

TEST_F(GalleryTest, AnEmptySlotCannotBeClickedIsTransparentAndShowsNoIcon)
{
    // Refresh is not called here; what is checked comes from the Awake that Entry runs on a slot
    // without a prefab.
    GalleryEntry* entry = Entry(0, true);
    auto* button = static_cast<KavelEngine::UI::Button*>(entry->GetComponent<KavelEngine::UI::Button>().object());
    EXPECT_FALSE(button->IsInteractable());
    EXPECT_FALSE(button->get_enabled());
    EXPECT_FLOAT_EQ(entry->GetComponent<Image>()->get_color().a, 0.0f);
    EXPECT_FALSE(entry->icon->get_enabled());
    EXPECT_FALSE(entry->generationLabel->get_enabled());
    // A click on an empty slot must return without touching the absent place, and the slot has no
    // sprite to offer.
    entry->OnClick();
    EXPECT_EQ(entry->GetSprite(), nullptr);
}

// Page 0: the label formatted with 22 and 22, the active entries refreshed
// and the default entry clicked with clip 30; toggling twice closes again.
TEST_F(GalleryTest, PageZeroRefreshesItsActiveEntriesAndClicksTheDefaultOne)
{
    GalleryEntry* entry = Entry(5);
    // Raised after the entry woke, so the place sprite expected below depends on the refresh that
    // Toggle performs.
    m_Controller->generation = 5;
    // Visibility is compared with this starting state, since Toggle flips it: the first call must
    // change it and the second restore it.
    const bool hidden = m_Animator->IsVisible();
    g_Engine.children = NewEntries({entry});
    m_Gallery->Toggle(0);
    g_Engine.children = nullptr;
    // The fake records the flag of the latest component search; false means that only active
    // children were asked for.
    EXPECT_FALSE(g_Engine.childrenIncludedInactive);
    EXPECT_EQ(GalleryText(m_Label), "22 of 22");
    EXPECT_EQ(entry->icon->get_sprite(), m_PlaceSprite);
    EXPECT_NE(m_Animator->IsVisible(), hidden);
    EXPECT_TRUE(game_test::PlayedClips().empty()); // no default entry

    g_DefaultClicks = 0;
    auto* defaultButton = game_test::NewGameObject<KavelEngine::UI::Button>();
    defaultButton->ctor();
    GenerationGallery::defaultEntry0 = defaultButton;
    // The listener is a static method, hence the null target.
    defaultButton->get_onClick()->AddListener(static_cast<KavelEngine::EventAction<>*>(
        srt::DelegateNew(srt::ClassOf<KavelEngine::EventAction<>>(), nullptr,
                         srt::ClassGetMethodByName(srt::ClassOf<GalleryRecorder>(), "OnClick", 0))));
    // This second toggle hides the panel and still clicks the default entry, once.
    m_Gallery->Toggle(0);
    EXPECT_EQ(m_Animator->IsVisible(), hidden);
    EXPECT_EQ(g_DefaultClicks, 1);
    EXPECT_EQ(game_test::PlayedClips(), std::vector<int>{30});
    m_Gallery->Close();
    EXPECT_EQ(m_Gallery->GetPage(), 0);
}

// A default entry's button becomes page 0's default unless a living one is
// there already; the default of an earlier scene, destroyed with it, counts
// as none, so a new game's gallery gets its own.
TEST_F(GalleryTest, ADefaultEntryTakesThePlaceOfADestroyedDefaultOnly)
{
    Entry(1, false, true);
    KavelEngine::UI::Button* first = m_LastButton;
    EXPECT_EQ(GenerationGallery::defaultEntry0, first);
    Entry(1, false, true);
    EXPECT_EQ(GenerationGallery::defaultEntry0, first);
    // A wrapper with a null native pointer is how a destroyed object looks: the reference itself
    // is not null, so a plain pointer test would still take it for a living button.
    GenerationGallery::defaultEntry0 = scriptapi_test::NewWrapper<KavelEngine::UI::Button>(nullptr);
    Entry(1, false, true);
    EXPECT_EQ(GenerationGallery::defaultEntry0, m_LastButton);
}

// Only generations 2 to 10 announce, and only the places they unlock.
TEST_F(GalleryTest, UnlocksAreAnnouncedForGenerationsTwoToTenOnly)
{
    GalleryEntry* now = Entry(4);
    GalleryEntry* later = Entry(5);
    GalleryEntry* empty = Entry(0, true);
    // At 4 only the first entry posts; at 5 only the second, as the first was already open; 6
    // matches neither requirement.
    for (const auto& [generation, toasts] :
         std::vector<std::pair<int32_t, size_t>>{{1, 0}, {4, 1}, {5, 1}, {6, 0}, {11, 0}})
    {
        m_Controller->generation = generation;
        game_test::InstallToastPanel();
        m_Toasts = game_test::InstallToastPanel();
        m_Controller->toastPanel = m_Toasts;
        g_Engine.children = NewEntries({now, later, empty});
        m_Gallery->AnnounceUnlocks();
        g_Engine.children = nullptr;
        const std::vector<game_test::PostedToast> posted = game_test::PostedToasts(m_Toasts);
        ASSERT_EQ(posted.size(), toasts) << generation;
        if (toasts == 1)
        {
            EXPECT_EQ(posted[0].title, "Farm");
            EXPECT_EQ(posted[0].text, "Farm is open");
            // Each entry has its own sprite object, so this also tells which of the two posted.
            EXPECT_EQ(posted[0].icon, (generation == 4 ? now : later)->GetSprite());
            // The comparison above would hold for two null sprites as well, so null is ruled out
            // here.
            EXPECT_NE(posted[0].icon, nullptr);
            EXPECT_FALSE(posted[0].highlight);
        }
    }
}
