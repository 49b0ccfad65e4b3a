/*
 * Checks the quests that follow the player's progress over maps: visiting, reaching, building and
 * unlocking. The fixture makes a world of four one-tile maps and hands it to the controller. A
 * visit quest is told of each entry by a call, while the other three subscribe to events of the
 * map given to SetMap. Those must drop the old subscription when the map changes, which the tests
 * check by counting handlers as well as by raising events on the map left behind.
 */
#include "Game/Core/MainGameController.h"
#include "Game/Quests/MapQuests.h"
#include "Game/Tests/TileFakes.h"
#include "Game/Tiles/MapTile.h"
#include "Game/World/WorldMap.h"
#include "ScriptAPI/Core/NewObject.h"

#include <gtest/gtest.h>

#include <vector>

using kvgame::BuildQuest;
using kvgame::MapTile;
using kvgame::ReachMapQuest;
using kvgame::VisitMapsQuest;
using kvgame::WorldMap;
using kvgame::WorldMapManager;

namespace
{
class MapQuestTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(game_test::StartTileTestEngine());
        m_Controller = game_test::StartCharacterGame(30);
        ASSERT_NE(m_Controller, nullptr);
        // Starts from an empty set of terms, so no texts from another test are found.
        game_test::UseTerms({});
        m_World.Build(1, 1);
        m_Manager = game_test::NewGameObject<WorldMapManager>();
        m_Manager->maps = srt::Array<WorldMap*>::New(4);
        for (intptr_t i = 0; i < 4; ++i)
            (*m_Manager->maps)[i] = NewMap();
        // The world is handed over only when its map list is filled, as a quest finds a map's
        // index there.
        m_Controller->currentWorld = m_Manager;
    }
    void TearDown() override { kvgame::MainGameController::s_Instance = nullptr; }

    // Makes a map that belongs to no world until a caller stores it, which the visit test uses for
    // a map the quest must ignore.
    WorldMap* NewMap()
    {
        auto* map = game_test::NewGameObject<WorldMap>();
        map->width = 1;
        map->height = 1;
        map->tiles = srt::Array<MapTile*>::New(1);
        m_World.Place(map, {});
        return map;
    }
    WorldMap* Map(int32_t i) { return (*m_Manager->maps)[i]; }
    // Goes through PlaceTile rather than writing into the array, because that is what tells
    // onTilePlaced's handlers about the tile.
    MapTile* Placed(WorldMap* map, int32_t kind)
    {
        auto* tile = game_test::NewAlive<MapTile>();
        tile->kind = kind;
        m_World.Place(tile, {});
        map->PlaceTile(tile, 0, 0, false);
        return tile;
    }
    // A delegate with a single handler has no invocation list, so a missing list means 1, while a
    // null delegate means that nobody is subscribed.
    int32_t Subscriptions(srt::MulticastDelegate* event)
    {
        if (event == nullptr)
            return 0;
        return event->_invocationList != nullptr ? event->_invocationList->Length() : 1;
    }

    kvgame::MainGameController* m_Controller = nullptr;
    game_test::TestWorld m_World;
    WorldMapManager* m_Manager = nullptr;
};
} // namespace

TEST_F(MapQuestTest, AVisitQuestCountsEachMapOnceAndCompletesAtItsTarget)
{
    auto* quest = game_test::NewAsset<VisitMapsQuest>();
    quest->SetTargetCount(3);
    quest->OnMapEntered(Map(0));
    quest->OnMapEntered(Map(0));
    EXPECT_EQ(quest->visitedCount, 1);
    quest->OnMapEntered(Map(2));
    EXPECT_FALSE(quest->IsCompleted());
    EXPECT_NE(srt::StringToUTF8(quest->GetDescription()).find("2/3"), std::string::npos);
    quest->OnMapEntered(NewMap()); // no map of the world
    quest->OnMapEntered(nullptr);
    EXPECT_FALSE(quest->IsCompleted());
    // The third distinct map reaches the target of 3; the repeat, the foreign map and the null
    // before it added nothing.
    quest->OnMapEntered(Map(1));
    EXPECT_TRUE(quest->IsCompleted());
}

// A save's list may be shorter than the world: the fourth map counts nothing.
TEST_F(MapQuestTest, AVisitQuestsRecordIsItsEntriesAndAShortListIgnoresLaterMaps)
{
    auto* quest = game_test::NewAsset<VisitMapsQuest>();
    quest->SetTargetCount(3);
    quest->OnMapEntered(Map(0));
    quest->OnMapEntered(Map(2));
    const std::vector<uint8_t> bytes = game_test::Written([&](srt::BinaryWriter* w) { quest->Save(w); });
    ASSERT_GE(bytes.size(), 4u);
    // The record ends with the entry count 3 and one flag per map in world order: 1, 0, 1 for maps
    // 0 and 2 visited and map 1 not.
    EXPECT_EQ(std::vector<uint8_t>(bytes.end() - 4, bytes.end()), (std::vector<uint8_t>{3, 1, 0, 1}));
    auto* loaded = game_test::NewAsset<VisitMapsQuest>();
    game_test::ReadFrom(bytes, [&](srt::BinaryReader* r) { loaded->Load(r, 7); });
    EXPECT_EQ(loaded->visitedCount, 2);
    EXPECT_EQ(loaded->GetTargetCount(), 3);
    EXPECT_FALSE(loaded->visited->get_Item(1));
    // Map 3 lies past the three loaded entries, so entering it must neither count nor fail.
    loaded->OnMapEntered(Map(3));
    EXPECT_EQ(loaded->visitedCount, 2);
    loaded->OnMapEntered(Map(1));
    EXPECT_TRUE(loaded->IsCompleted());
}

TEST_F(MapQuestTest, AReachQuestCompletesOnlyWhenItsCurrentMapStarts)
{
    auto* quest = game_test::NewAsset<ReachMapQuest>();
    quest->SetMap(Map(0));
    // Setting the same map again must not subscribe twice.
    quest->SetMap(Map(0));
    EXPECT_EQ(Subscriptions(Map(0)->Started), 1);
    quest->SetMap(Map(1));
    EXPECT_EQ(Subscriptions(Map(0)->Started), 0);
    // The quest has moved on to map 1, so the start of map 0 must pass it by.
    Map(0)->SetStarted(true);
    EXPECT_FALSE(quest->IsCompleted());
    quest->SetMap(nullptr);
    EXPECT_EQ(Subscriptions(Map(1)->Started), 0);
    Map(1)->SetStarted(true);
    EXPECT_FALSE(quest->IsCompleted());
    quest->SetMap(Map(2));
    Map(2)->SetStarted(true);
    EXPECT_TRUE(quest->IsCompleted());
}

TEST_F(MapQuestTest, ABuildQuestCompletesOnItsKindOnItsCurrentMap)
{
    const struct
    {
        int32_t target, built;
        bool completes;
    } cases[] = {{31, 31, true}, {12, 31, false}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.target);
        auto* quest = game_test::NewAsset<BuildQuest>();
        quest->targetKind = c.target;
        // The map is set before the tile is placed, so that the quest is listening when the event
        // is raised.
        quest->SetMap(Map(0));
        (void)Placed(Map(0), c.built);
        EXPECT_EQ(quest->IsCompleted(), c.completes);
        // Detaches the quest, so that the next case, which builds on the same map, does not reach
        // it.
        quest->SetMap(nullptr);
    }
    auto* quest = game_test::NewAsset<BuildQuest>();
    quest->targetKind = 31;
    quest->SetMap(Map(1));
    quest->SetMap(Map(1));
    EXPECT_EQ(Subscriptions(Map(1)->onTilePlaced), 1);
    quest->SetMap(Map(2));
    (void)Placed(Map(1), 31);
    EXPECT_FALSE(quest->IsCompleted());
    (void)Placed(Map(2), 31);
    EXPECT_TRUE(quest->IsCompleted());
}

TEST_F(MapQuestTest, AnUnlockQuestCountsItsKindsLocationsOfItsCurrentMap)
{
    auto* quest = game_test::NewAsset<kvgame::UnlockLocationsQuest>();
    quest->tileKind = 52;
    // With zero locations, zero unlocked already equals the total.
    quest->SetMap(Map(0)); // no location of the kind: done at once
    EXPECT_TRUE(quest->IsCompleted());

    // Two maps of two locations each, one of them open already.
    std::vector<kvgame::LocationSprites*> looks;
    for (int32_t m : {1, 2})
    {
        // The map is widened and given a new array first, as the fixture's maps have room for one
        // tile only.
        Map(m)->width = 2;
        Map(m)->tiles = srt::Array<MapTile*>::New(2);
        for (int32_t x = 0; x < 2; ++x)
        {
            auto* tile = game_test::NewAlive<MapTile>();
            tile->kind = 52;
            m_World.Place(tile, {});
            Map(m)->PlaceTile(tile, x, 0, false);
            auto* sprites = game_test::NewAlive<kvgame::LocationSprites>();
            sprites->unlocked = x == 0;
            // The quest looks for the sprites as a component of the tile, and the fake answers
            // from this table.
            game_test::g_Engine.componentOf[tile] = sprites;
            // Indices 0 and 1 belong to map 1, 2 and 3 to map 2. The even ones start unlocked, so
            // looks[1] and looks[3] are the ones left to open.
            looks.push_back(sprites);
        }
    }
    auto* unlock = game_test::NewAsset<kvgame::UnlockLocationsQuest>();
    unlock->tileKind = 52;
    unlock->SetMap(Map(1));
    // The open location is counted when the map is set, without any event.
    EXPECT_EQ(unlock->unlockedCount, 1);
    EXPECT_EQ(unlock->totalCount, 2);
    unlock->SetMap(Map(1)); // the same map: nothing changes
    EXPECT_EQ(Subscriptions(looks[1]->unlockedEvent), 1);
    unlock->SetMap(Map(2));
    EXPECT_EQ(Subscriptions(looks[1]->unlockedEvent), 0);
    looks[1]->SetUnlocked(true); // the old map's location no longer counts
    // The 1 is now map 2's own open location, so the count was rebuilt on the change and not
    // carried over.
    EXPECT_EQ(unlock->unlockedCount, 1);
    EXPECT_FALSE(unlock->IsCompleted());
    looks[3]->SetUnlocked(true);
    EXPECT_TRUE(unlock->IsCompleted());
}
