/*
 * Drives ItemPickup through its collect routine, its place in a visit's turn queue and its bounce.
 * The fixture starts a fake engine and a game controller, builds a 3 x 3 map and places a tile
 * with a sprite on it. Script handlers, looked up by name, count the collected and clicked events
 * in two globals. The tests put pickups on that tile, step the routine by hand and then read the
 * player's gold, the tile's pickup list and the fake engine's record of renderer switches.
 */
#include "Game/Characters/Character.h"
#include "Game/Characters/Equipment.h"
#include "Game/Core/MainGameController.h"
#include "Game/Items/ItemPickup.h"
#include "Game/Items/YearCountdown.h"
#include "Game/Tests/FeedbackFakes.h"
#include "Game/Tests/UiFakes.h"
#include "Game/Ui/ScaleBounce.h"
#include "Game/Tests/TileFakes.h"
#include "Game/Tiles/Item.h"
#include "Game/Tiles/MapTile.h"
#include "Platform/ScriptRuntime/Exception.h"

#include <gtest/gtest.h>

#include <deque>
#include <vector>

using game_test::g_Engine;
using kvgame::Character;
using kvgame::ItemDatabase;
using kvgame::ItemPickup;
using kvgame::LootPack;
using kvgame::MapTile;

namespace
{
// SetUp zeroes this count but not g_Clicked, which the visit test clears itself before it adds its
// handlers.
int g_Collected = 0;
int g_Clicked = 0;

// The handlers are static because the delegates are made with a null target; the totals therefore
// live in globals and not in an instance.
struct PickupListener : srt::Object
{
    KV_CLASS(PickupListener);
    static void OnCollected(ItemPickup*) { ++g_Collected; }
    static void OnClicked() { ++g_Clicked; }
};
} // namespace

void PickupListener::RegisterClass(srt::ClassBuilder<PickupListener>& c)
{
    // These strings are the names ClassGetMethodByName is given below, together with the argument
    // counts 1 and 0, so a rename or a new parameter must be made in both places.
    c.method<&PickupListener::OnCollected>("OnCollected");
    c.method<&PickupListener::OnClicked>("OnClicked");
}

namespace
{
const srt::ImageRegistration kPickupTestImage[] = {
    [](srt::ImageBuilder& image) { image.add<PickupListener>("GameTest", "PickupListener"); },
};
// The comma operator makes the value true whatever DeclareImage returns. The call runs with the
// file's static initialisation, ahead of the engine start in SetUp.
const bool g_PickupTestImage = (srt::DeclareImage("ItemPickupTests.dll", kPickupTestImage, 1), true);

class ItemPickupTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(g_PickupTestImage);
        ASSERT_TRUE(game_test::StartTileTestEngine());
        m_Controller = game_test::StartCharacterGame(10);
        ASSERT_NE(m_Controller, nullptr);
        m_World.Build(3, 3);
        m_Player = game_test::NewCharacter<kvgame::PlayerCharacter>(m_World, nullptr);
        m_Controller->player = m_Player;
        m_Tile = game_test::NewAlive<MapTile>();
        m_Tile->spriteRenderer = game_test::NewSpriteRenderer(m_Parts.emplace_back());
        KavelEngine::Transform* place = m_World.Place(m_Tile, KavelEngine::Vector3{});
        g_Engine.componentOf[place] = m_Tile;
        g_Collected = 0;
    }
    // The controller is a static, so without this the next test would begin with the one from this
    // test.
    void TearDown() override { kvgame::MainGameController::s_Instance = nullptr; }

    // Makes a pickup that already reports to OnCollected. With onTile false it is still placed in
    // the world but joins no tile's pickup list, which is the case the off-tile test needs.
    ItemPickup* NewPickup(kvgame::Item* item, bool onTile = true)
    {
        auto* pickup = game_test::NewAlive<ItemPickup>();
        pickup->spriteRenderer = game_test::NewSpriteRenderer(m_Parts.emplace_back());
        pickup->item = item;
        m_World.Place(pickup, KavelEngine::Vector3{});
        pickup->AddCollectedHandler(static_cast<kvgame::PickupHandler*>(
            srt::DelegateNew(srt::ClassOf<kvgame::PickupHandler>(), nullptr,
                             srt::ClassGetMethodByName(srt::ClassOf<PickupListener>(), "OnCollected", 1))));
        if (onTile)
            m_Tile->AddPickup(pickup);
        return pickup;
    }
    // Runs the collect routine to its end; the number of waits.
    static int Run(ItemPickup* pickup)
    {
        auto* routine = static_cast<srt::ScriptIterator*>(static_cast<srt::Object*>(pickup->CollectRoutine()));
        int waits = 0;
        // A true MoveNext is one wait and the final false is not counted, so 0 means the routine
        // ran to its end without pausing. No time passes between the steps.
        while (routine->MoveNext())
            ++waits;
        return waits;
    }
    // Fills slots 0 and 1 with ids 60 and 61 and slots 2 and 3 with ids 12 and 13 (10 + slot). Id
    // 12 is therefore already carried when the tests offer another one.
    void FillSlots()
    {
        for (int32_t slot = 0; slot < 4; ++slot)
            m_Player->equipment->data()[slot] = ItemDatabase::CreateEquipment(slot < 2 ? 60 + slot : 10 + slot);
    }
    std::vector<kvgame::Item*> TileItems()
    {
        std::vector<kvgame::Item*> items;
        for (int32_t i = 0; i < m_Tile->GetPickups()->get_Count(); ++i)
            items.push_back(m_Tile->GetPickups()->get_Item(i)->GetItem());
        return items;
    }

    kvgame::MainGameController* m_Controller = nullptr;
    game_test::TestWorld m_World;
    Character* m_Player = nullptr;
    MapTile* m_Tile = nullptr;
    // A deque leaves its elements where they are when it grows at the end, so the parts handed to
    // earlier sprite renderers keep their addresses; a vector could move them.
    std::deque<game_test::FakeSpritePart> m_Parts;
};

// The player's visit of a tile takes its loot and packs, as a tap on each
// would (their listeners hear the tap), in the tile's order; equipment waits
// for the player's choice on the pickup panel.
TEST_F(ItemPickupTest, AVisitTakesTheLootAndPacksAndLeavesTheEquipment)
{
    ItemPickup* gold = NewPickup(ItemDatabase::CreateLoot(5, 40));
    // The equipment lies between the two pickups that are taken, so the queue must skip it and
    // still keep the order of the others.
    ItemPickup* piece = NewPickup(ItemDatabase::CreateEquipment(12));
    ItemPickup* pack = NewPickup(ItemDatabase::CreateLootPack(2));
    g_Clicked = 0;
    for (ItemPickup* pickup : {gold, piece, pack})
        pickup->AddClickedHandler(static_cast<kvgame::PickupClickedHandler*>(
            srt::DelegateNew(srt::ClassOf<kvgame::PickupClickedHandler>(), nullptr,
                             srt::ClassGetMethodByName(srt::ClassOf<PickupListener>(), "OnClicked", 0))));
    // In the world turn queued turns wait for the encounter's own call.
    m_Controller->phase = kvgame::GamePhaseWorldTurn;
    m_Controller->QueueVisitedPickups(m_Tile);
    EXPECT_EQ(g_Clicked, 2);
    ASSERT_GT(m_Controller->turnQueues->get_Count(), 0);
    auto* queued = m_Controller->turnQueues->get_Item(0);
    ASSERT_EQ(queued->get_Count(), 2);
    EXPECT_EQ(queued->Dequeue(), static_cast<srt::Object*>(gold));
    EXPECT_EQ(queued->Dequeue(), static_cast<srt::Object*>(pack));
}

TEST_F(ItemPickupTest, APickupOffATileEndsAtOnce)
{
    ItemPickup* pickup = NewPickup(ItemDatabase::CreateLoot(5, 40), false);
    EXPECT_EQ(Run(pickup), 0);
    // The collected event comes even though nothing was taken: the 40 gold is not paid.
    EXPECT_EQ(g_Collected, 1);
    EXPECT_EQ(m_Player->GetGold(), 0);
}

TEST_F(ItemPickupTest, AnEquipmentWithoutRoomStaysVisible)
{
    FillSlots();
    ItemPickup* pickup = NewPickup(ItemDatabase::CreateEquipment(12));
    EXPECT_EQ(Run(pickup), 0);
    EXPECT_EQ(g_Collected, 1);
    EXPECT_EQ(m_Tile->GetPickups()->get_Count(), 1);
    // No entry at all means the routine never touched the renderer's enabled flag, which is
    // stricter than finding it switched on.
    EXPECT_EQ(game_test::g_Engine.rendererEnabled.count(pickup->spriteRenderer), 0u);
}

TEST_F(ItemPickupTest, APackHandsWhatFitsAndLeavesTheRestOnTheTile)
{
    FillSlots();
    LootPack* pack = ItemDatabase::CreateLootPack(2);
    kvgame::Item* piece = ItemDatabase::CreateEquipment(12);
    // The piece that cannot fit stands between two purses, so the gold of 10 + 20 = 30 shows that
    // a refused item does not stop the ones after it.
    for (kvgame::Item* item : {static_cast<kvgame::Item*>(ItemDatabase::CreateLoot(5, 10)), piece,
                               static_cast<kvgame::Item*>(ItemDatabase::CreateLoot(5, 20))})
        pack->GetContents()->Add(item);
    ItemPickup* pickup = NewPickup(pack);
    EXPECT_EQ(Run(pickup), 2);
    EXPECT_EQ(m_Player->GetGold(), 30);
    // Compares pointers: the one pickup left holds the very piece from the pack, and the pack's
    // own pickup is gone.
    EXPECT_EQ(TileItems(), (std::vector<kvgame::Item*>{piece}));
    EXPECT_EQ(g_Collected, 1);
    // at() throws when there is no entry, so the renderer must have been switched off explicitly.
    EXPECT_FALSE(game_test::g_Engine.rendererEnabled.at(pickup->spriteRenderer));
}

TEST_F(ItemPickupTest, APurseGetsThePackBonusTruncated)
{
    struct Case
    {
        int32_t type, amount, received;
    };
    // With a bonus of 0.1, a type 1 pack turns 37 into 40.7, which is cut to 40; an amount of 0
    // stays 0, and a type 2 pack pays the plain 37.
    for (const Case& c : {Case{1, 37, 40}, Case{1, 0, 0}, Case{2, 37, 37}})
    {
        // The cases share one player, so gold left from the case before would add to the next sum.
        m_Player->gold = 0;
        m_Player->GetStatBonus()->scoreLootBonus = 0.1f;
        LootPack* pack = ItemDatabase::CreateLootPack(c.type);
        // Drops whatever the pack was created with, so the single purse added next accounts for
        // the whole payment.
        pack->GetContents()->Clear();
        pack->GetContents()->Add(ItemDatabase::CreateLoot(5, c.amount));
        Run(NewPickup(pack));
        EXPECT_EQ(m_Player->GetGold(), c.received) << c.type << " " << c.amount;
    }
}

TEST_F(ItemPickupTest, AnEmptyPackIsRemovedAndTheRoutineCannotBeReset)
{
    // The pack is used as created: type 2 starts without contents.
    LootPack* pack = ItemDatabase::CreateLootPack(2);
    ItemPickup* pickup = NewPickup(pack);
    EXPECT_EQ(Run(pickup), 0);
    EXPECT_EQ(m_Tile->GetPickups()->get_Count(), 0);
    EXPECT_EQ(g_Collected, 1);
    auto* routine = static_cast<srt::ScriptIterator*>(static_cast<srt::Object*>(pickup->CollectRoutine()));
    bool raised = false;
    try
    {
        routine->Reset();
    }
    catch (const srt::ScriptException& error)
    {
        // Checks the script class inside the C++ exception. Another script error leaves raised
        // false, and so does a Reset that returns normally.
        raised = srt::ObjectIsInstanceOf(error.Get(), srt::ClassOf<srt::NotSupportedException>());
    }
    EXPECT_TRUE(raised);
}
} // namespace

// The pickup finds its bounce on waking and plays it; a pickup without one,
// or with another behaviour there, plays nothing.
TEST_F(ItemPickupTest, APickupPlaysTheScaleBounceOfItsObject)
{
    ItemPickup* pickup = NewPickup(ItemDatabase::CreateLoot(5, 40));
    // Started routines are counted against this number, so any recorded earlier do not matter.
    const size_t before = game_test::g_Feedback.routines.size();
    pickup->PlayBounce();
    EXPECT_EQ(game_test::g_Feedback.routines.size(), before);
    pickup->SetBounce(game_test::NewGameObject<kvgame::LootCountdown>());
    pickup->PlayBounce();
    EXPECT_EQ(game_test::g_Feedback.routines.size(), before);
    auto* bounce = game_test::NewGameObject<kvgame::ScaleBounce>();
    // Awake can find the bounce only once both share an object. It also replaces the LootCountdown
    // set by hand above.
    game_test::NewObjectWith({pickup, bounce});
    pickup->Awake();
    EXPECT_EQ(pickup->GetBounce(), bounce);
    pickup->PlayBounce();
    EXPECT_EQ(game_test::g_Feedback.routines.size(), before + 1);
}
