/*
 * Checks the views built around a town: the goods panel, the type entry with its tile images, the
 * default button of a gallery page, and the town's marker. One fixture wires a panel, a town and
 * the town's type out of fake engine objects. The tests then change plain fields on the type, town
 * or countdown, call the one method that redraws, and read the result back from images, texts and
 * the engine's records. The type is shared: the panel reaches it through the town or, in type
 * mode, directly. Static state such as the prefab cache, the default button and the controller
 * instance outlives a test, so the tests that touch it put it back.
 */
#include "Game/Characters/Character.h"
#include "Game/Characters/Equipment.h"
#include "ScriptAPI/Core/NewObject.h"
#include "Game/Core/MainGameController.h"
#include "Game/Core/SceneNames.h"
#include "Game/Items/YearCountdown.h"
#include "Game/Tests/TileFakes.h"
#include "Game/Tests/UiFakes.h"
#include "Game/Tiles/Item.h"
#include "Game/Tiles/TilePrefabCache.h"
#include "Game/Ui/FocusHighlight.h"
#include "Game/Ui/LootPresenter.h"
#include "Game/Ui/ScaleBounce.h"
#include "Game/Ui/TooltipSource.h"
#include "Game/Views/TownViews.h"
#include "Game/World/TownTile.h"
#include "Platform/ScriptRuntime/Text.h"
#include "ScriptAPI/Core/GameObject.h"
#include "ScriptAPI/Tests/CoreTestSupport.h"
#include "ScriptAPI/UI/RectTransform.h"
#include "UIToolkit/Graphics/Image.h"
#include "UIToolkit/Graphics/Text.h"

#include "Game/Marriage/GenerationGallery.h"
#include "UIToolkit/Controls/Toggles.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

using game_test::g_Engine;
using KavelEngine::UI::Image;
using KavelEngine::UI::Text;
using kvgame::TownGoodsPanel;

namespace
{
// Folds a null string into "", so a text that was never set and one that was emptied compare the
// same.
std::string GoodsText(srt::String* text)
{
    return text != nullptr ? srt::StringToUTF8(text) : "";
}

// GoogleTest builds a new fixture for each test, so the pointers and m_Tips start afresh. The type
// has no goods array until a test calls Goods, and the panel has no town until SetTown.
class TownViewsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(game_test::StartTileTestEngine());
        ASSERT_TRUE(game_test::StartUiTestEngine());
        // With this on, objects do not share the single g_Engine.transform. The marker set-up test
        // turns it off because it needs one rect transform for everything.
        g_Engine.ownTransforms = true;
        // Each piece's icon of its own, so that a shown image names its id.
        game_test::InstallItemPrototypes([](std::vector<kvgame::Item*>& items) {
            // Only equipment gets a named icon, because Shown looks sprites up by equipment id and
            // needs a different one for each piece.
            for (kvgame::Item* item : items)
                if (srt::ClassIsSubclassOf(item->klass, srt::ClassOf<kvgame::Equipment>()))
                    item->iconSprite = game_test::NewNamedSprite("icon " + std::to_string(item->id));
        });
        // Only pieces 07 and 12 have terms here, so exact tip texts are compared for those two
        // alone. The {0} in the pattern is where the years go.
        game_test::UseTerms({{kvgame::names::kGoodsRewardPatternTerm, "every {0} years"},
                             {kvgame::names::kGoodsNoRewardTerm, "nothing"},
                             {"Items/Piece07", "Axe"},
                             {"Items/Piece07Text", "Cuts"},
                             {"Items/Piece12", "Shield"},
                             {"Items/Piece12Text", "Blocks"}});
        m_Panel = game_test::NewGameObject<TownGoodsPanel>();
        game_test::NewObjectWith({m_Panel});
        m_Panel->goodsImages = srt::Array<Image*>::New(4);
        for (int32_t i = 0; i < 4; ++i)
        {
            auto* image = game_test::NewGameObject<Image>();
            auto* tip = game_test::NewGameObject<kvgame::TooltipSource>();
            // The panel is handed the images but not the tips, so it has to find each tip through
            // the image's object. m_Tips keeps the same index as goodsImages, which Shown relies
            // on.
            game_test::NewObjectWith({image, tip});
            m_Panel->goodsImages->data()[i] = image;
            m_Tips.push_back(tip);
        }
        m_Reward = game_test::NewGameObject<kvgame::FocusHighlight>();
        m_RewardTip = game_test::NewGameObject<kvgame::TooltipSource>();
        // The reward's tip is likewise reachable only through the object it shares with the reward
        // view.
        game_test::NewObjectWith({m_Reward, m_RewardTip});
        m_Reward->iconImage = game_test::NewGameObject<Image>();
        m_Reward->label = game_test::NewGameObject<Text>();
        m_Reward->labelOutline = game_test::NewGameObject<Image>();
        m_Panel->rewardView = m_Reward;
        m_Panel->rewardText = game_test::NewGameObject<Text>();
        m_Type = game_test::NewAsset<kvgame::TownType>();
        m_Town = game_test::NewAlive<kvgame::TownTile>();
        m_Town->townType = m_Type;
    }
    // Replaces the type's goods. A negative id becomes a null entry, and an empty list gives an
    // array of length zero rather than null. The panel shows the change only after SetTown or
    // Refresh.
    void Goods(std::vector<int32_t> ids)
    {
        m_Type->goods = srt::Array<kvgame::Equipment*>::New(static_cast<int32_t>(ids.size()));
        for (size_t i = 0; i < ids.size(); ++i)
            m_Type->goods->data()[i] = ids[i] >= 0 ? game_test::NewEquipment(ids[i]) : nullptr;
    }
    // The shown images' sprites as equipment ids (-1 hidden).
    std::vector<int32_t> Shown()
    {
        std::vector<int32_t> shown;
        for (int32_t i = 0; i < 4; ++i)
        {
            Image* image = m_Panel->goodsImages->data()[i];
            // An object missing from the map was never switched on or off and counts as shown.
            // Only an explicit false means hidden.
            const auto active = g_Engine.active.find(image->get_gameObject().object());
            if (active != g_Engine.active.end() && !active->second)
            {
                // Hiding alone is not enough: a hidden image must also have lost its sprite and
                // tip, so nothing stale from an earlier round is left behind.
                EXPECT_EQ(image->get_sprite(), nullptr);
                EXPECT_EQ(GoodsText(m_Tips[i]->text), "");
                shown.push_back(-1);
                continue;
            }
            // Turns the sprite back into an id by trying 0 to 99, so goods used with Shown need
            // ids below 100. The null check keeps an empty image from matching a candidate without
            // an icon. An active image that matches nothing also yields -1.
            int32_t id = -1;
            for (int32_t candidate = 0; candidate < 100 && id < 0; ++candidate)
                if (image->get_sprite() != nullptr && image->get_sprite() == kvgame::ItemDatabase::GetEquipmentIcon(candidate))
                    id = candidate;
            shown.push_back(id);
        }
        return shown;
    }

    TownGoodsPanel* m_Panel = nullptr;
    std::vector<kvgame::TooltipSource*> m_Tips;
    kvgame::FocusHighlight* m_Reward = nullptr;
    kvgame::TooltipSource* m_RewardTip = nullptr;
    kvgame::TownType* m_Type = nullptr;
    kvgame::TownTile* m_Town = nullptr;
};
} // namespace

// Distinct ids ascending, at most four; empty goods entries are skipped;
// each image's tip is opening, name, separator and description.
TEST_F(TownViewsTest, TheGoodsShowTheirDistinctIdsAscendingWithTheirTips)
{
    struct Case
    {
        std::vector<int32_t> goods;
        std::vector<int32_t> shown;
    };
    // In the first case the second 40 is dropped, leaving three ids and a hidden fourth image. The
    // second case has five distinct ids and loses 30, the largest, which shows that the cut to
    // four comes after the sorting: cutting first would have lost the 7.
    for (const Case& c : std::vector<Case>{{{40, 7, 40, 12}, {7, 12, 40, -1}},
                                           {{30, 9, 20, 12, 7}, {7, 9, 12, 20}},
                                           {{-1, 12, -1}, {12, -1, -1, -1}},
                                           {{}, {-1, -1, -1, -1}}})
    {
        Goods(c.goods);
        // Makes each round a change from no town to m_Town, so the result does not depend on how
        // SetTown treats a town it already holds.
        m_Panel->town = nullptr;
        m_Panel->SetTown(m_Town);
        EXPECT_EQ(Shown(), c.shown);
    }
    // The town stays the same, so Refresh alone must read the new goods. They are given as 12, 7,
    // yet tip 0 belongs to piece 7 because the images follow the sorted order.
    Goods({12, 7});
    m_Panel->Refresh();
    EXPECT_EQ(GoodsText(m_Tips[0]->text),
              std::string(kvgame::names::kGoodsTipOpening) + "Axe" + kvgame::names::kGoodsTipSeparator + "Cuts");
    EXPECT_EQ(GoodsText(m_Tips[1]->text),
              std::string(kvgame::names::kGoodsTipOpening) + "Shield" + kvgame::names::kGoodsTipSeparator + "Blocks");
}

// Town mode: no countdown empties the line; a countdown shows its item and
// years, or the no-reward text without an item.
TEST_F(TownViewsTest, TheRewardLineFollowsTheTownsCountdown)
{
    Goods({});
    m_Panel->SetTown(m_Town);
    EXPECT_EQ(GoodsText(m_Panel->rewardText->get_text()), "");
    EXPECT_EQ(m_Reward->GetSprite(), nullptr);

    auto* countdown = game_test::NewGameObject<kvgame::YearCountdown>();
    // The years are set but the item is not, so the no-reward text below shows that the item
    // decides which text is used.
    countdown->years = 7;
    m_Town->rewardCountdown = countdown;
    m_Panel->Refresh();
    EXPECT_EQ(GoodsText(m_Panel->rewardText->get_text()), "nothing");
    kvgame::Loot* gold = game_test::NewLoot(5, 300);
    countdown->item = gold;
    m_Panel->Refresh();
    EXPECT_EQ(GoodsText(m_Panel->rewardText->get_text()), "every 7 years");
    EXPECT_EQ(m_Reward->GetSprite(), gold->GetSprite());
}

// Type mode shows the type's first reward entry itself, given the type's amount.
TEST_F(TownViewsTest, AShownTypeShowsItsOwnFirstRewardEntryWithTheTypesAmount)
{
    Goods({7});
    kvgame::Loot* first = game_test::NewLoot(1, 5);
    m_Type->rewardItems = srt::Array<kvgame::Item*>::New(2);
    // The loot starts with amount 5 and must end with 250. Checking the same object afterwards
    // proves that the panel writes into the type's entry instead of into a copy.
    m_Type->rewardItems->data()[0] = first;
    m_Type->rewardItems->data()[1] = game_test::NewLoot(5, 9);
    m_Type->rewardAmount = 250;
    m_Type->countdownYears = 4;
    // No town is set in this test, so the goods, the reward and the 4 years can only come from
    // shownType.
    m_Panel->typeMode = true;
    m_Panel->shownType = m_Type;
    m_Panel->Refresh();
    EXPECT_EQ(first->GetAmount(), 250);
    EXPECT_EQ(GoodsText(m_Panel->rewardText->get_text()), "every 4 years");
    EXPECT_NE(GoodsText(m_RewardTip->text), "");
    EXPECT_EQ(Shown(), (std::vector<int32_t>{7, -1, -1, -1}));
}

// Only ones at the very end go: Piece11 loses both, Piece21 loses one and keeps its 2, and Piece07
// is unchanged. An empty name leaves the bare category. Names that differ only in their trailing
// ones therefore share a key.
TEST_F(TownViewsTest, TermKeysDropEveryTrailingOneBeforeTheCategoryIsPut)
{
    for (const auto& [name, key] : std::vector<std::pair<std::string, std::string>>{
             {"Piece07", "Items/Piece07"}, {"Piece11", "Items/Piece"}, {"Piece21", "Items/Piece2"}, {"", "Items/"}})
        EXPECT_EQ(GoodsText(TownGoodsPanel::TermKeyOf(srt::StringNew(name.c_str()))), key) << name;
}

// Tile kinds [0, 44]: only the second image shows, with the kind's sprite.
TEST_F(TownViewsTest, AnEntryShowsTheTileKindsOfItsTypeThatAreNotZero)
{
    // The cache is static, so it is emptied before and after to keep sprites from passing between
    // tests.
    kvgame::TilePrefabCache::Clear();
    auto* entry = game_test::NewGameObject<kvgame::TownTypeEntry>();
    game_test::NewObjectWith({entry});
    entry->townType = m_Type;
    m_Type->shownTileKinds = srt::Array<int32_t>::New(2);
    // Element 0 keeps the zero a new array starts with. Images 2 and 3 lie beyond this two-element
    // array and must be turned off too.
    m_Type->shownTileKinds->data()[1] = 44;
    entry->tileKindImages = srt::Array<Image*>::New(4);
    std::vector<Text*> parents;
    for (int32_t i = 0; i < 4; ++i)
    {
        auto* image = game_test::NewGameObject<Image>();
        game_test::NewObjectWith({image});
        // Starting with a sprite makes the later null check meaningful: the image must have been
        // cleared, not merely left alone.
        image->set_sprite(game_test::NewNamedSprite("old"));
        entry->tileKindImages->data()[i] = image;
    }
    entry->ShowDetails();
    for (int32_t i = 0; i < 4; ++i)
    {
        Image* image = entry->tileKindImages->data()[i];
        // Here the image component itself is disabled, unlike the goods images, whose whole object
        // is switched off.
        EXPECT_EQ(image->get_enabled(), i == 1) << i;
        if (i != 1)
            EXPECT_EQ(image->get_sprite(), nullptr) << i;
    }
    kvgame::TilePrefabCache::Clear();
}

// A sharing entry's button becomes page 1's default unless a living one is
// there; the default of an earlier scene, destroyed with it, counts as none.
TEST_F(TownViewsTest, ASharingEntryTakesThePlaceOfADestroyedDefaultOnly)
{
    // Each call makes a separate entry and button. registerShared has to be set before Awake,
    // since that is the call in which the entry offers its button.
    const auto entryButton = []
    {
        auto* entry = game_test::NewGameObject<kvgame::TownTypeEntry>();
        auto* button = game_test::NewGameObject<KavelEngine::UI::Button>();
        button->ctor();
        game_test::NewObjectWith({entry, button});
        entry->registerShared = true;
        entry->Awake();
        return button;
    };
    kvgame::GenerationGallery::defaultEntry1 = nullptr;
    KavelEngine::UI::Button* first = entryButton();
    EXPECT_EQ(kvgame::GenerationGallery::defaultEntry1, first);
    entryButton();
    EXPECT_EQ(kvgame::GenerationGallery::defaultEntry1, first);
    // A wrapper without a native object is how a destroyed button looks: the reference is not
    // null, but nothing living stands behind it. A plain null comparison would keep it and turn
    // the fresh button away.
    kvgame::GenerationGallery::defaultEntry1 = scriptapi_test::NewWrapper<KavelEngine::UI::Button>(nullptr);
    KavelEngine::UI::Button* fresh = entryButton();
    EXPECT_EQ(kvgame::GenerationGallery::defaultEntry1, fresh);
    kvgame::GenerationGallery::defaultEntry1 = nullptr;
}

// The town's marker: shown while the town is, labelled with the candidate
// count, at alpha 0.5 without candidates and 1 with them, and pulsing only
// while a candidate is within reach (here: free marriage, as no player is set).
TEST_F(TownViewsTest, TheTownsMarkerCountsItsCandidatesAndPulsesOnlyWhenOneIsWithinReach)
{
    auto* pulse = game_test::NewGameObject<kvgame::ScaleBounce>();
    game_test::NewObjectWith({pulse});
    pulse->Awake();
    m_Reward->bounce = pulse;
    // Blue is checked again after the update, which shows that the marker changes the icon's alpha
    // and leaves its colour as it was.
    m_Reward->iconImage->set_color(KavelEngine::Color{0.2f, 0.4f, 0.6f, 1.0f});
    m_Town->marker = m_Reward;
    m_Town->candidates = kvapi::NewObject<srt::List<kvgame::Character*>>();
    m_Town->candidates->ctor();

    const auto alpha = [this] { return m_Reward->GetIconColor().a; };
    m_Town->UpdateMarker();
    EXPECT_EQ(GoodsText(m_Reward->GetText()), "0");
    EXPECT_FLOAT_EQ(alpha(), 0.5f);
    EXPECT_FLOAT_EQ(m_Reward->GetIconColor().b, 0.6f);
    EXPECT_FALSE(pulse->IsLooping());

    // Two candidates nobody can pay for: full alpha, no pulse.
    for (int i = 0; i < 2; ++i)
        m_Town->candidates->Add(game_test::NewGameObject<kvgame::Character>());
    m_Town->UpdateMarker();
    EXPECT_EQ(GoodsText(m_Reward->GetText()), "2");
    EXPECT_FLOAT_EQ(alpha(), 1.0f);
    EXPECT_FALSE(pulse->IsLooping());

    // Confirms that no loop was started so far, so the routine found after the next update comes
    // from free marriage being switched on.
    EXPECT_EQ(pulse->loopRoutine, nullptr);
    m_Town->freeMarriage = true;
    m_Town->UpdateMarker();
    // The routine is checked instead of IsLooping, because the looping flag is set by the loop
    // itself once it runs. The test sets that flag by hand below so that the next update has a
    // pulse to stop.
    EXPECT_NE(pulse->loopRoutine, nullptr) << "the pulse's loop starts";
    pulse->looping = true; // as the started loop sets it
    m_Town->candidates->Clear();
    m_Town->UpdateMarker();
    EXPECT_FALSE(pulse->IsLooping()) << "free marriage needs a candidate";

    // A hidden town hides its marker.
    g_Engine.active[m_Town->get_gameObject().object()] = false;
    m_Town->UpdateMarker();
    EXPECT_FALSE(g_Engine.active[m_Reward->get_gameObject().object()]);
}

// The marker lies on the marker layer, not under the town: it goes with the town.
TEST_F(TownViewsTest, ADestroyedTownTakesItsMarkerWithIt)
{
    m_Town->marker = m_Reward;
    m_Town->OnDestroy();
    const auto& destroyed = g_Engine.destroyed;
    // The engine records destroyed objects in their binding form, so the marker's object is
    // converted before the search. It is the whole game object that must be listed, not just the
    // marker component.
    EXPECT_NE(std::find(destroyed.begin(), destroyed.end(), kvapi::ToBinding(m_Reward->get_gameObject().object())),
              destroyed.end());
}

// The town's set-up makes its marker from the prefab once, on the marker
// layer; a second set-up keeps it. Without a layer (no game running) it
// makes none.
TEST_F(TownViewsTest, TheTownsSetUpMakesOneMarkerFromItsPrefab)
{
    auto* prefab = game_test::NewAlive<KavelEngine::GameObject>();
    // Lets a component lookup on the prefab find m_Reward, the marker that is to be copied.
    g_Engine.components[prefab] = {m_Reward};
    m_Town->markerPrefab = prefab;
    m_Town->RandomizeSprite();
    EXPECT_EQ(m_Town->marker, nullptr) << "no marker layer";
    EXPECT_TRUE(g_Engine.clones.empty());

    // The layer's icons need rect transforms: every object here has this one.
    game_test::FakeTransform place;
    auto* rect = scriptapi_test::NewWrapper<KavelEngine::RectTransform>(&place);
    game_test::KeepForTest(rect);
    // Kept for restoring at the end: rect wraps the local place, which is gone once the test
    // returns, so the engine must not go on pointing at it.
    KavelEngine::Transform* plain = g_Engine.transform;
    g_Engine.ownTransforms = false;
    g_Engine.transform = rect;
    auto* controller = game_test::NewGameObject<kvgame::MainGameController>();
    kvgame::MainGameController::s_Instance = controller;
    // The presenter supplies the marker layer that was lacking in the first set-up.
    controller->worldLootPresenter = game_test::NewGameObject<kvgame::LootPresenter>();
    m_Town->RandomizeSprite();
    // Reset before the assertions, since a failing ASSERT_NE leaves the test at once and would
    // otherwise leave this controller behind for later tests.
    kvgame::MainGameController::s_Instance = nullptr;
    ASSERT_NE(m_Town->marker, nullptr);
    EXPECT_NE(m_Town->marker, m_Reward) << "a copy of the prefab's marker";
    EXPECT_TRUE(srt::ObjectIsInstanceOf(m_Town->marker, srt::ClassOf<kvgame::FocusHighlight>()));
    KavelEngine::Behaviour* first = m_Town->marker;
    const size_t clones = g_Engine.clones.size();
    m_Town->RandomizeSprite();
    EXPECT_EQ(m_Town->marker, first);
    EXPECT_EQ(g_Engine.clones.size(), clones);
    g_Engine.transform = plain;
}
