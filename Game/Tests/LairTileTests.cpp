/*
 * Exercises a lair's life: setup, relocking, breeding a boss or roamers, travel to its partner,
 * and saving. The fixture puts two partnered lairs on a small map and swaps the character factory
 * for one that logs what it makes. Tests usually set a spawn year, call Update with a year and
 * inspect that log; scripted random values steer the equipment draws. The log and the world
 * pointer are globals, so SetUp must run before a lair spawns.
 */
#include "Game/Characters/Character.h"
#include "Game/Characters/CharacterMover.h"
#include "Game/Characters/Equipment.h"
#include "Game/Core/MainGameController.h"
#include "Game/Quests/Quest.h"
#include "Game/Tests/CharacterFakes.h"
#include "Game/Tests/GoalFakes.h"
#include "Game/Tests/TileFakes.h"
#include "Game/Quests/MapQuests.h"
#include "Game/Tiles/Item.h"
#include "Game/Tiles/LocationSprites.h"
#include "Game/World/LairTile.h"
#include "ScriptAPI/Core/NewObject.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using game_test::g_Engine;
using kvgame::Character;
using kvgame::LairTile;
using kvgame::MainGameController;

namespace kvgame
{
// Declared by hand, so a change to its parameters must be repeated here or the test will not link.
std::vector<int32_t> LairEquipmentPool(int32_t race, bool bossFlagged);
}

namespace
{
// The characters the factory made: (kind, level) and the character.
struct LairMadeCharacter
{
    int32_t kind;
    int32_t level;
    Character* character;
};
// Filled by MakeLairCharacter and cleared in SetUp; its size is how the tests tell whether a lair
// spawned.
std::vector<LairMadeCharacter> g_LairMade;
// The factory receives just a kind and a level, so the current fixture's world has to reach it
// through a global.
game_test::TestWorld* g_LairWorld = nullptr;

// Stands in for the game's factory. The character is made without a tile, so finding it on the
// lair later shows that the lair placed it. The DestinationMover makes the tests' casts of
// GetMover valid, and the power of 10 is the base for the boss's sum.
Character* MakeLairCharacter(int32_t kind, int32_t level)
{
    auto* made = game_test::NewCharacter<Character, kvgame::DestinationMover>(*g_LairWorld, nullptr);
    made->SetCharacterType(kind);
    made->power = 10;
    g_LairMade.push_back({kind, level, made});
    return made;
}

// A 6 x 6 map of level 2 with a lair in its middle and its partner in a
// corner, both locked; the year is 30.
class LairTileTest : public ::testing::Test
{
protected:
    // Some tests call this again for each case, so it rebuilds the map, the lairs and the log
    // instead of relying on a new fixture.
    void SetUp() override
    {
        ASSERT_TRUE(game_test::StartTileTestEngine());
        m_Controller = game_test::StartCharacterGame(30);
        ASSERT_NE(m_Controller, nullptr);
        m_World.Build(6, 6);
        m_World.map->level = 2;
        m_World.map->spawnLimit = 6;
        g_LairWorld = &m_World;
        g_LairMade.clear();
        Character::s_Factory = &MakeLairCharacter;
        m_Lair = NewLair(2, 2);
        m_Partner = NewLair(5, 5);
        m_Lair->SetPartner(m_Partner);
        m_Partner->SetPartner(m_Lair);
        // Fixed values that the expected numbers build on: with an interval of 5, a spawn in 250
        // sets the next one to 255.
        m_Lair->spawnInterval = 5;
        m_Lair->monsterKind = 4;
        m_Lair->levelOffset = 6;
        // Loading links turns a saved position back into a tile, and this world answers such
        // lookups with the test map.
        auto* world = game_test::NewGameObject<game_test::GoalWorld>();
        world->lookupMap = m_World.map;
        m_Controller->currentWorld = world;
    }
    void TearDown() override
    {
        // The factory is static and outlives the fixture. Left in place, MakeLairCharacter would
        // go on using g_LairWorld after that world is destroyed.
        Character::s_Factory = &Character::MakeFactoryCharacter;
        MainGameController::s_Instance = nullptr;
    }
    // The sprites are attached before Awake because they hold the lock state that the lair
    // reports.
    LairTile* NewLair(int32_t x, int32_t y)
    {
        auto* lair = m_World.Put<LairTile>(x, y, 8);
        lair->sprites = game_test::NewGameObject<kvgame::LocationSprites>();
        lair->sprites->owner = lair;
        lair->Awake();
        return lair;
    }
    // Opens a lair without a boss's death by setting the three things such a death changes: the
    // sprites' flag, isEnterable and the year.
    void Unlock(LairTile* lair, int32_t year)
    {
        lair->sprites->SetUnlocked(true);
        lair->isEnterable = true;
        lair->unlockYear = year;
    }

    MainGameController* m_Controller = nullptr;
    game_test::TestWorld m_World;
    LairTile* m_Lair = nullptr;
    LairTile* m_Partner = nullptr;
};
} // namespace

TEST_F(LairTileTest, SetupTakesTheMapsLevelAndSpawnsNextYear)
{
    // Setup must replace the fixture's values: level 4 turns the offset of 6 into 16, and the town
    // skin turns kind 4 into 3. The year is 30, so the first spawn is due in 31.
    m_World.map->level = 4;
    m_World.map->townSkin = game_test::NewAlive<kvgame::TownSkin>();
    m_World.map->townSkin->residentKind = 3;
    m_Lair->Setup();
    EXPECT_EQ(m_Lair->GetLevelOffset(), 16);
    EXPECT_EQ(m_Lair->nextSpawnYear, 31);
    EXPECT_EQ(m_Lair->GetMonsterKind(), 3);
    EXPECT_FALSE(m_Lair->isEnterable);
}

// More than a hundred years after the unlock the lair locks; with a quest
// the quest opens again with its reward and the lair spawns at once.
TEST_F(LairTileTest, AnUnlockedLairRelocksAfterAHundredYears)
{
    // Unlocked in 50, the lair is exactly 100 years old in 150 and stays open; in 151 it is 101
    // and locks. The forced case locks after 10 years and spawns even without a quest.
    const struct
    {
        int32_t year;
        bool quest;
        bool force;
        bool locked;
        size_t made;
    } cases[] = {
        {150, false, false, false, 0}, {151, false, false, true, 0}, {151, true, false, true, 1},
        {60, false, true, true, 1},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.year);
        SetUp();
        Unlock(m_Lair, 50);
        // Later than the years in the table, so a character that appears comes from the relocking
        // or the force flag and not from the regular schedule.
        m_Lair->nextSpawnYear = 500;
        kvgame::Quest* quest = nullptr;
        if (c.quest)
        {
            quest = game_test::NewAsset<kvgame::PlainQuest>();
            ASSERT_NE(quest, nullptr);
            // The reward and the pending amount differ on purpose: ending at 300 shows that the
            // pending reward was filled again from rewardScore, not left at 20.
            quest->rewardScore = 300;
            quest->SetPendingReward(20);
            quest->SetCompleted(true);
            m_Lair->SetQuest(quest);
        }
        m_Lair->Update(c.year, c.force);
        EXPECT_EQ(!m_Lair->IsUnlocked(), c.locked);
        EXPECT_EQ(m_Lair->isEnterable, !c.locked);
        EXPECT_EQ(g_LairMade.size(), c.made);
        if (quest != nullptr)
        {
            EXPECT_FALSE(quest->completed);
            EXPECT_EQ(quest->pendingReward, 300);
        }
    }
}

TEST_F(LairTileTest, ALairWithoutABossBreedsOneThatUnlocksItByDying)
{
    m_Lair->nextSpawnYear = 250;
    m_Lair->Update(250, false);
    ASSERT_EQ(g_LairMade.size(), 1u);
    EXPECT_EQ(g_LairMade[0].kind, 4);
    // Level 6 + 6 = 12. The power checked below is the factory's 10 plus 30, so 40.
    EXPECT_EQ(g_LairMade[0].level, 6 + 2 * 3);
    Character* boss = m_Lair->GetBoss();
    ASSERT_EQ(boss, g_LairMade[0].character);
    EXPECT_TRUE(boss->isBoss);
    EXPECT_EQ(boss->GetPower(), 10 + 15 * 2);
    EXPECT_EQ(boss->GetTile(), m_Lair);
    auto* heading = static_cast<kvgame::DestinationMover*>(boss->GetMover());
    EXPECT_TRUE(heading->HasDestination());
    // The destination is the lair's own position, so the boss is bound to its home tile.
    EXPECT_EQ(heading->GetDestination().x, 2);
    EXPECT_EQ(heading->GetDestination().y, 2);
    // The special piece may land in either of the first two slots, so the test takes whichever is
    // filled, looking at slot 0 first.
    kvgame::Equipment* special = boss->GetSlot0() != nullptr ? boss->GetSlot0() : boss->GetSlot1();
    ASSERT_NE(special, nullptr);
    EXPECT_EQ(special->category, 3);
    EXPECT_EQ(special->level, 1);
    EXPECT_EQ(m_Lair->nextSpawnYear, 255);

    // Its death unlocks the lair and, when the partner is open too, stamps both.
    Unlock(m_Partner, 10);
    m_Controller->year = 260;
    // Raises the event instead of calling OnBossDied, which also proves that the lair subscribed
    // to its boss.
    boss->Died->Invoke(boss);
    EXPECT_TRUE(m_Lair->IsUnlocked());
    EXPECT_TRUE(m_Lair->isEnterable);
    EXPECT_EQ(m_Lair->unlockYear, 260);
    // The partner was opened with year 10, so 260 can only come from the shared stamp.
    EXPECT_EQ(m_Partner->unlockYear, 260);
    EXPECT_EQ(m_Lair->GetBoss(), nullptr);
    // A death on an open lair changes nothing.
    m_Controller->year = 270;
    // Called directly, with the year moved on to 270, so a wrong second stamp would show as 270.
    m_Lair->OnBossDied(boss);
    EXPECT_EQ(m_Lair->unlockYear, 260);
}

TEST_F(LairTileTest, ALairWithABossSpawnsRoamersBelowTheLimitOnly)
{
    m_Lair->Update(31, false); // the boss
    // The tile that the kind 1 roamer is expected to seek; its x of 4 is checked at the end of the
    // loop.
    m_World.Put<game_test::RecordingTile>(4, 1, 17);
    const struct
    {
        int32_t kind;
        int32_t count;
        std::vector<float> values;
        bool made;
        int32_t equipment; // 0: none expected
        // The map's limit is 6, so a count of 6 blocks the spawn and 5 allows it. For kind 3 a
        // draw of 0.1 hands out piece 90 and 0.2 does not.
        bool seeks;
    } cases[] = {
        {4, 6, {}, false, 0, false},
        {1, 5, {}, true, 0, true},
        {3, 0, {0.1f}, true, 90, false},
        {3, 0, {0.2f}, true, 0, false},
    };
    int32_t year = 40;
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.kind);
        g_LairMade.clear();
        // Written to the field because SetMonsterKind forgets the boss, and a lair without one
        // would breed a boss here instead of a roamer.
        m_Lair->monsterKind = c.kind;
        m_World.map->monsterCount = c.count;
        g_Engine.values = c.values;
        g_Engine.values.push_back(0.9f); // no pool draw
        m_Lair->nextSpawnYear = year;
        m_Lair->Update(year, false);
        // The next spawn moves on even when the limit stopped this one, so a full map does not
        // leave the lair due.
        EXPECT_EQ(m_Lair->nextSpawnYear, year + 5);
        ASSERT_EQ(g_LairMade.size(), c.made ? 1u : 0u);
        // Advanced before the continue, so the blocked case also moves the year past the spawn it
        // has just scheduled.
        year += 10;
        if (!c.made)
            continue;
        Character* roamer = g_LairMade[0].character;
        EXPECT_FALSE(roamer->isBoss);
        EXPECT_EQ(roamer->GetTile(), m_Lair);
        EXPECT_EQ(roamer->HasEquipment(90), c.equipment == 90);
        auto* heading = static_cast<kvgame::DestinationMover*>(roamer->GetMover());
        EXPECT_EQ(heading->HasDestination(), c.seeks);
        if (c.seeks)
            EXPECT_EQ(heading->GetDestination().x, 4);
    }
}

TEST_F(LairTileTest, EachRaceHasItsEquipmentPoolAndABossItsOwnEntries)
{
    using kvgame::LairEquipmentPool;
    // The vectors are compared with their order and repeats, so an id listed twice, such as 45,
    // must stay listed twice.
    EXPECT_EQ(LairEquipmentPool(3, true), (std::vector<int32_t>{45, 45, 16, 29, 32, 8, 8, 5}));
    EXPECT_EQ(LairEquipmentPool(3, false), (std::vector<int32_t>{45, 45, 54, 54, 8, 8, 8, 5}));
    EXPECT_EQ(LairEquipmentPool(5, true), (std::vector<int32_t>{45, 21, 17, 18}));
    EXPECT_EQ(LairEquipmentPool(4, true), (std::vector<int32_t>{50, 54, 54, 54, 54, 54}));
    EXPECT_TRUE(LairEquipmentPool(8, true).empty());
    // Race 2 draws once for its own pieces before the pool's draw.
    const struct
    {
        float draw;
        int32_t piece; // 0: none
    } cases[] = {{0.2f, 82}, {0.3f, 91}, {0.6f, 0}};
    // One draw picks between the two pieces: 0.2 gives 82, 0.3 gives 91 and 0.6 gives neither.
    for (const auto& c : cases)
    {
        SetUp();
        m_Lair->monsterKind = 2;
        // Three values are queued: the first for the race's own pieces and two of 0.9 for the
        // pool. An empty queue afterwards shows that they were used up.
        g_Engine.values = {c.draw, 0.9f, 0.9f};
        m_Lair->Update(31, false);
        ASSERT_EQ(g_LairMade.size(), 1u);
        Character* boss = g_LairMade[0].character;
        EXPECT_EQ(boss->HasEquipment(82), c.piece == 82) << c.draw;
        EXPECT_EQ(boss->HasEquipment(91), c.piece == 91) << c.draw;
        EXPECT_TRUE(g_Engine.values.empty()) << "a boss draws twice from its pool";
    }
}

TEST_F(LairTileTest, EnteringAnOpenLairTakesThePlayerToItsPartner)
{
    // The player starts as an occupant of the lair, so the last check proves that entering removed
    // it there as well as adding it to the partner.
    auto* player = game_test::NewCharacter<kvgame::PlayerCharacter>(m_World, m_Lair);
    m_Controller->player = player;
    // The map's count keeps running, so only the difference made by Enter is compared.
    const int32_t before = m_World.map->tileReveals;
    m_Lair->Enter();
    EXPECT_EQ(m_World.map->tileReveals - before, 9);
    EXPECT_EQ(player->GetTile(), m_Partner);
    EXPECT_TRUE(m_Partner->GetOccupants()->Contains(player));
    EXPECT_FALSE(m_Lair->GetOccupants()->Contains(player));
}

// The records: the state as int16s and a byte; the partner by position and
// the boss by its tile and place among the occupants.
TEST_F(LairTileTest, TheRecordsBringBackTheStatePartnerAndBoss)
{
    // 70000 - 65536 = 4464 is what comes back after loading.
    m_Lair->nextSpawnYear = 70000; // cut to 16 bits
    m_Lair->unlockYear = -3;
    const std::vector<uint8_t> state = game_test::Written([&](srt::BinaryWriter* w) { m_Lair->Save(w); });
    // Calls the base class's version directly to measure its share, so the test does not depend on
    // that size. The 7 bytes on top are three int16s and one byte.
    const std::vector<uint8_t> base = game_test::Written([&](srt::BinaryWriter* w) { m_Lair->MapTile::Save_impl(w); });
    ASSERT_EQ(state.size(), base.size() + 7);
    LairTile* copy = NewLair(0, 5);
    // Opened with year 1 so that the loaded -3 is seen to replace it. The copy stays enterable
    // because its own sprites are unlocked, although the saved lair was locked.
    Unlock(copy, 1);
    game_test::ReadFrom(state, [&](srt::BinaryReader* r) { copy->Load(r, 7); });
    EXPECT_EQ(copy->nextSpawnYear, static_cast<int16_t>(70000));
    EXPECT_EQ(copy->unlockYear, -3);
    EXPECT_EQ(copy->GetMonsterKind(), 4);
    EXPECT_EQ(copy->GetLevelOffset(), 6);
    EXPECT_TRUE(copy->isEnterable); // as its sprites say

    m_Lair->nextSpawnYear = 31;
    m_Lair->Update(31, false);
    Character* boss = m_Lair->GetBoss();
    ASSERT_NE(boss, nullptr);
    const std::vector<uint8_t> links = game_test::Written([&](srt::BinaryWriter* w) { m_Lair->SaveLinks(w); });
    m_Lair->SetMonsterKind(4); // forgets the boss
    // Partner and boss are both gone before loading, so what the checks find must come from the
    // record.
    m_Lair->SetPartner(nullptr);
    game_test::ReadFrom(links, [&](srt::BinaryReader* r) { m_Lair->LoadLinks(r, 7); });
    EXPECT_EQ(m_Lair->GetPartner(), m_Partner);
    EXPECT_EQ(m_Lair->GetBoss(), boss);
    // Loading must also listen to the boss again; otherwise its death would leave the lair locked.
    boss->Died->Invoke(boss);
    EXPECT_TRUE(m_Lair->IsUnlocked());

    // A partner position on another kind of tile gives none; a boss index
    // past the occupants ends the load.
    m_World.Put<game_test::RecordingTile>(5, 5, 0);
    // The record ends with the boss's index, so changing the last byte is enough to point past the
    // occupants.
    std::vector<uint8_t> cut = links;
    cut.back() = 7;
    EXPECT_THROW(game_test::ReadFrom(cut, [&](srt::BinaryReader* r) { m_Lair->LoadLinks(r, 7); }),
                 srt::ScriptException);
    // The partner is already null although the load ended with an exception at the boss.
    EXPECT_EQ(m_Lair->GetPartner(), nullptr);
}

// A released lair leaves the year's event.
TEST_F(LairTileTest, ADestroyedLairNoLongerHearsTheYear)
{
    // The spawn years differ so that 31 concerns just the destroyed lair. In 32 that lair would
    // still be overdue, so a single new character means that the partner alone answered.
    m_Lair->nextSpawnYear = 31;
    m_Partner->nextSpawnYear = 32;
    m_Lair->OnDestroy();
    // SetYear raises the year's event, unlike the plain writes to the year field in the boss test.
    m_Controller->SetYear(31);
    EXPECT_TRUE(g_LairMade.empty());
    m_Controller->SetYear(32);
    EXPECT_EQ(g_LairMade.size(), 1u);
}
