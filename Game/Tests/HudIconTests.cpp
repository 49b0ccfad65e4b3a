/*
 * Tests the icons of the HUD and the panel that lists equipment lying on a tile. HudIconTest
 * starts a fake game for each test and covers the selected look, the click and the icon set.
 * TilePickupPanelTest builds on it with a panel, its companion and three buttons, then lays
 * pickups on tiles and checks which buttons show them. Results are read from the fakes' records of
 * active flags, scales, clips and queued turns, so no rendering is involved.
 */
#include "Game/Characters/Equipment.h"
#include "Game/Core/MainGameController.h"
#include "Game/Items/ItemPickup.h"
#include "Game/Tests/GoalFakes.h"
#include "Game/Tests/HudPanelFakes.h"
#include "Game/Tiles/Item.h"
#include "Game/Ui/DialogManager.h"
#include "Game/Views/HudIcons.h"
#include "ScriptAPI/Core/GameObject.h"
#include "UIToolkit/Graphics/Image.h"

#include <gtest/gtest.h>

using game_test::g_Characters;
using game_test::g_Engine;
using KavelEngine::Color;
using KavelEngine::UI::Image;
using kvgame::ItemButton;
using kvgame::ItemDatabase;
using kvgame::ItemPickup;
using kvgame::SelectableIcon;
using kvgame::TilePickupPanel;

namespace
{
// An object whose active flag was never recorded counts as active. A true answer therefore doesn't
// prove that the code switched it on, whereas a false one proves that something switched it off.
bool ActiveOf(KavelEngine::Component* component)
{
    const auto found = g_Engine.active.find(component->get_gameObject().object());
    return found == g_Engine.active.end() || found->second;
}

class HudIconTest : public ::testing::Test
{
protected:
    void SetUp() override { ASSERT_TRUE(m_Game.Start()); }
    // The instance pointer is static, so without this the next test would start with the
    // controller of a finished game.
    void TearDown() override { kvgame::MainGameController::s_Instance = nullptr; }

    // A transform without a recorded scale reads as (1, 1, 1).
    KavelEngine::Vector3 ScaleOf(KavelEngine::Component* component)
    {
        const auto found = g_Characters.localScales.find(component->get_transform().object());
        return found != g_Characters.localScales.end() ? found->second : KavelEngine::Vector3{1.0f, 1.0f, 1.0f};
    }

    game_test::HudGame m_Game;
};

TEST_F(HudIconTest, TheSelectedLookIsWhiteAndLargerAndAnIconWithoutImageKeepsItsLook)
{
    Image* image = nullptr;
    auto* icon = m_Game.WithImage<SelectableIcon>(&image);
    icon->Awake();
    EXPECT_FALSE(icon->IsSelected());
    struct Case
    {
        bool selected;
        Color color;
        float scale;
    };
    // Selecting comes first, so the second case also proves that deselecting undoes the first
    // look: white at 0.9 goes back to half grey at 0.8. Depth scale stays 1 in both.
    for (const Case& c : {Case{true, {1.0f, 1.0f, 1.0f, 1.0f}, 0.9f}, Case{false, {0.5f, 0.5f, 0.5f, 1.0f}, 0.8f}})
    {
        icon->SetSelected(c.selected);
        EXPECT_EQ(icon->IsSelected(), c.selected);
        const Color color = image->get_color();
        EXPECT_EQ(color.r, c.color.r) << c.selected;
        EXPECT_EQ(color.g, c.color.g) << c.selected;
        EXPECT_EQ(color.a, 1.0f) << c.selected;
        EXPECT_EQ(ScaleOf(icon).x, c.scale) << c.selected;
        EXPECT_EQ(ScaleOf(icon).y, c.scale) << c.selected;
        EXPECT_EQ(ScaleOf(icon).z, 1.0f) << c.selected;
    }

    auto* bare = game_test::NewGameObject<SelectableIcon>();
    game_test::NewObjectWith({bare});
    bare->Awake();
    bare->SetSelected(true);
    EXPECT_TRUE(bare->IsSelected());
    // Looks for a missing entry instead of using ScaleOf, which would answer 1 both for an
    // untouched scale and for one set to 1.
    EXPECT_EQ(g_Characters.localScales.count(bare->get_transform().object()), 0u);
}

TEST_F(HudIconTest, AClickWithoutListenerIsSilentAndOneWithAListenerPlaysClip30First)
{
    auto* icon = m_Game.WithImage<SelectableIcon>();
    icon->Awake();
    icon->OnClick();
    // The clip list is still empty after this click, so the single 30 checked below can only come
    // from the second one.
    EXPECT_TRUE(game_test::PlayedClips().empty());

    icon->AddClickedHandler(game_test::IconRecorder());
    icon->OnClick();
    EXPECT_EQ(game_test::PlayedClips(), std::vector<int>{30});
    ASSERT_EQ(game_test::g_IconEvents.size(), 1u);
    EXPECT_EQ(game_test::g_IconEvents[0], icon);
    EXPECT_EQ(game_test::g_Feedback.shots.back().volumeScale, 1.0f);
}

TEST_F(HudIconTest, TheIconSetAnswersSevenIconsAndNoneOutside)
{
    auto* icons = game_test::NewGameObject<kvgame::IconSet>();
    KavelEngine::Sprite** fields[] = {&icons->icon0, &icons->icon1, &icons->icon2, &icons->icon3,
                                      &icons->icon4, &icons->icon5, &icons->icon6};
    // Each field gets its own sprite, so an index that answers with a neighbour's icon fails the
    // comparison.
    for (KavelEngine::Sprite** field : fields)
        *field = game_test::NewAlive<KavelEngine::Sprite>();
    for (int32_t i = 0; i < 7; ++i)
        EXPECT_EQ(icons->Get(i), *fields[i]) << i;
    // 7 and -1 are the first indices past either end of the valid range 0 to 6.
    EXPECT_EQ(icons->Get(7), nullptr);
    EXPECT_EQ(icons->Get(-1), nullptr);
}

// Adds a panel with three buttons and a focus tile. The tile starts unfocused: each test calls
// SetTile itself, before or after laying pickups.
class TilePickupPanelTest : public HudIconTest
{
protected:
    void SetUp() override
    {
        HudIconTest::SetUp();
        m_Panel = game_test::NewGameObject<TilePickupPanel>();
        m_Companion = game_test::NewGameObject<kvgame::LootTarget>();
        // The companion gets a game object of its own, apart from the panel's, because ActiveOf
        // looks up flags by game object and the tests check the two separately.
        game_test::NewObjectWith({m_Companion});
        m_Panel->companion = m_Companion;
        game_test::NewObjectWith({m_Panel});
        m_Panel->buttons = srt::Array<ItemButton*>::New(3);
        for (int32_t i = 0; i < 3; ++i)
        {
            Image* image = nullptr;
            ItemButton* button = m_Game.WithImage<ItemButton>(&image);
            button->image = image;
            m_Panel->buttons->data()[i] = button;
        }
        m_Tile = m_Game.world.Tile(1, 1);
        auto* dialogs = game_test::NewGameObject<kvgame::DialogManager>();
        m_Game.controller->dialogManager = dialogs;
    }

    // Puts an item on the given tile, or on m_Tile by default. AddPickup comes last because a
    // panel listening to that tile refreshes at once, and by then the pickup must already have its
    // item, renderer and place.
    ItemPickup* Lay(kvgame::Item* item, kvgame::MapTile* tile = nullptr)
    {
        auto* pickup = game_test::NewAlive<ItemPickup>();
        pickup->item = item;
        pickup->spriteRenderer = game_test::NewSpriteRenderer(m_Game.parts.emplace_back());
        m_Game.world.Place(pickup, KavelEngine::Vector3{});
        (tile != nullptr ? tile : m_Tile)->AddPickup(pickup);
        return pickup;
    }
    ItemButton* Button(int32_t i) { return m_Panel->buttons->data()[i]; }
    // Empties the first turn queue while reading it, so a second call returns nothing new. With no
    // queues at all, it returns an empty list instead of asking for item 0.
    std::vector<srt::Object*> Queued()
    {
        std::vector<srt::Object*> queued;
        if (m_Game.controller->turnQueues->get_Count() == 0)
            return queued;
        kvgame::TurnQueue* level0 = m_Game.controller->turnQueues->get_Item(0);
        while (level0->get_Count() > 0)
            queued.push_back(level0->Dequeue());
        return queued;
    }

    TilePickupPanel* m_Panel = nullptr;
    kvgame::LootTarget* m_Companion = nullptr;
    kvgame::MapTile* m_Tile = nullptr;
};

TEST_F(TilePickupPanelTest, OnlyEquipmentIsListedAndAtMostOneItemPerButton)
{
    kvgame::Item* first = ItemDatabase::CreateEquipment(12);
    Lay(first);
    Lay(ItemDatabase::CreateLoot(5, 30));
    kvgame::Item* third = ItemDatabase::CreateEquipment(14);
    Lay(third);
    m_Panel->SetTile(m_Tile);
    EXPECT_TRUE(ActiveOf(m_Panel));
    EXPECT_TRUE(ActiveOf(m_Companion));
    EXPECT_EQ(Button(0)->GetItem(), first);
    // The loot between the two pieces takes no button: item 14 moves up to button 1 and leaves no
    // gap.
    EXPECT_EQ(Button(1)->GetItem(), third);
    EXPECT_EQ(Button(2)->GetItem(), nullptr);
    EXPECT_TRUE(ActiveOf(Button(0)));
    EXPECT_TRUE(ActiveOf(Button(1)));
    EXPECT_FALSE(ActiveOf(Button(2)));
    EXPECT_FALSE(Button(2)->image->get_enabled());

    // A fourth piece waits until a button is free; the pickups event refreshes.
    kvgame::Item* fourth = ItemDatabase::CreateEquipment(15);
    // This piece is laid before the fourth, so it takes the last button, and the tile's equipment
    // is now 12, 14, 16, 15.
    Lay(ItemDatabase::CreateEquipment(16));
    Lay(fourth);
    EXPECT_TRUE(ActiveOf(Button(2)));
    EXPECT_NE(Button(2)->GetItem(), fourth);
    // Removing 12 leaves 14, 16, 15, which fill the three buttons in that order. No SetTile
    // follows, so the panel must have refreshed through the tile's event.
    m_Tile->RemoveItem(first);
    EXPECT_EQ(Button(0)->GetItem(), third);
    EXPECT_EQ(Button(2)->GetItem(), fourth);

    // A tile without equipment hides the panel and its companion.
    m_Panel->SetTile(m_Game.world.Tile(0, 0));
    EXPECT_FALSE(ActiveOf(m_Panel));
    EXPECT_FALSE(ActiveOf(m_Companion));
    m_Panel->SetTile(nullptr);
    EXPECT_FALSE(ActiveOf(m_Panel));
}

TEST_F(TilePickupPanelTest, TheFocusMovesItsPickupsListenerAndTheSameTileChangesNothing)
{
    m_Panel->SetTile(m_Tile);
    Lay(ItemDatabase::CreateEquipment(12));
    EXPECT_TRUE(ActiveOf(m_Panel));
    // The flag is forced off by hand while the tile still holds equipment. A refresh would switch
    // the panel on again, so its staying off shows that setting the same tile returns early.
    g_Engine.active[m_Panel->get_gameObject().object()] = false;
    m_Panel->SetTile(m_Tile);
    EXPECT_FALSE(ActiveOf(m_Panel)); // no refresh

    kvgame::MapTile* other = m_Game.world.Tile(0, 0);
    m_Panel->SetTile(other);
    EXPECT_FALSE(ActiveOf(m_Panel));
    Lay(ItemDatabase::CreateEquipment(13), m_Tile); // the old tile is no longer heard
    EXPECT_FALSE(ActiveOf(m_Panel));
    // The panel appears without another SetTile, which shows that its listener is now on the new
    // tile.
    Lay(ItemDatabase::CreateEquipment(14), other);
    EXPECT_TRUE(ActiveOf(m_Panel));
}

TEST_F(TilePickupPanelTest, APressQueuesTheShownPickupAfterMakingRoomAndAnOpenDialogBlocksIt)
{
    // The loot comes first, so the wanted pickup is second on the tile but shown on button 0.
    // Queuing by the tile's index instead of the button's would pick the wrong one.
    Lay(ItemDatabase::CreateLoot(5, 30));
    kvgame::Item* wanted = ItemDatabase::CreateEquipment(12);
    ItemPickup* pickup = Lay(wanted);
    m_Panel->SetTile(m_Tile);

    m_Game.controller->dialogManager->isOpen = true;
    // Fills entries 2 and 3, so the press has to make room first. GetSlot3 reads entry 3.
    m_Game.player->equipment->data()[2] = game_test::NewEquipment(20);
    kvgame::Equipment* third = game_test::NewEquipment(21);
    m_Game.player->equipment->data()[3] = third;
    // With the dialog open, the press must leave everything alone: nothing is queued, the slot
    // keeps its piece and the button stays visible.
    m_Panel->OnButton(0);
    EXPECT_TRUE(Queued().empty());
    EXPECT_EQ(m_Game.player->GetSlot3(), third);
    EXPECT_TRUE(ActiveOf(Button(0)));

    m_Game.controller->dialogManager->isOpen = false;
    m_Panel->OnButton(0);
    EXPECT_EQ(m_Game.player->GetSlot3(), nullptr);
    bool dropped = false;
    // Searches all pickups on the tile, so the check doesn't depend on where in the list the
    // dropped piece lands.
    for (int32_t i = 0; i < m_Tile->GetPickups()->get_Count(); ++i)
        dropped = dropped || m_Tile->GetPickups()->get_Item(i)->GetItem() == third;
    EXPECT_TRUE(dropped);
    // The earlier Queued call found nothing, so this entry comes from the second press alone.
    EXPECT_EQ(Queued(), std::vector<srt::Object*>{pickup});
    // The test has not run the queued turn, so the button disappears on the press itself and not
    // when the item is taken.
    EXPECT_FALSE(ActiveOf(Button(0)));
}
} // namespace
