/*
 * Checks how quests are made from numbered assets, saved, loaded and completed, using a small fake
 * game with four maps. The fixture installs one asset per quest code and clears the shared unlock
 * record, and its byte helpers send quests through the factory's own save and load. Kill quests
 * are followed further: their target's death event completes them, and a second, late record links
 * them to the target again once it can be found in the world. The achievement tests install a
 * recording tracker as the global instance, which the teardown resets along with the game
 * controller.
 */
#include "Game/Characters/Character.h"
#include "Game/Core/MainGameController.h"
#include "Game/Core/SceneNames.h"
#include "Game/Menus/AchievementTracker.h"
#include "Game/Quests/QuestFactory.h"
#include "Game/Quests/QuestKinds.h"
#include "Game/Tests/GoalFakes.h"
#include "Game/World/MapTypes.h"
#include "Game/World/WorldLayout.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using game_test::g_Engine;
using kvgame::KillQuest;
using kvgame::Quest;
using kvgame::QuestFactory;

using game_test::g_Unlocked;
using game_test::RecordingTracker;

namespace
{
class QuestFactoryTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Four maps give the valid map indexes 0 to 3, which the tests of bad entries and of the
        // boss checklist rely on.
        ASSERT_TRUE(m_Game.Start(4));
        // The assets carry a reward score of 50, the base of the reward sums below. The returned
        // list is indexed by quest code, so m_Assets[8] is the asset of code 8.
        m_Assets = game_test::InstallQuestAssets(50);
        g_Unlocked.clear();
    }
    // Both instances are static and would otherwise carry over into the next test, pointing at
    // objects of a finished game.
    void TearDown() override
    {
        kvgame::MainGameController::s_Instance = nullptr;
        kvgame::AchievementTracker::s_Instance = nullptr;
    }

    std::vector<uint8_t> Saved(Quest* quest)
    {
        return game_test::Written([&](srt::BinaryWriter* w) { QuestFactory::SaveQuest(quest, w); });
    }
    // An exception from the factory passes out through this helper, which the tests of bad entries
    // depend on. A null result therefore means that the load finished and found no quest.
    Quest* Loaded(const std::vector<uint8_t>& bytes)
    {
        Quest* quest = nullptr;
        game_test::ReadFrom(bytes, [&](srt::BinaryReader* r) { quest = QuestFactory::LoadQuest(r, 7); });
        return quest;
    }
    // Places the character on the tile with the given number of years. Passing 0 gives one that is
    // out of years from the start.
    kvgame::Character* NewTarget(kvgame::MapTile* tile, int32_t years = 10)
    {
        return game_test::NewCharacter<kvgame::Character>(m_Game.grid, tile, years);
    }
    RecordingTracker* NewTracker()
    {
        auto* tracker = game_test::NewGameObject<RecordingTracker>();
        kvgame::AchievementTracker::s_Instance = tracker;
        return tracker;
    }

    game_test::GoalGame m_Game;
    std::vector<Quest*> m_Assets;
};
} // namespace

TEST_F(QuestFactoryTest, EachCodeMakesACopyOfItsClassAndOnlyTheMapBoundCodesTakeTheMap)
{
    struct Case
    {
        int32_t type;
        const srt::Class* expected;
        bool mapBound;
    };
    // One row per code, from 1 to 18. Several codes share a class: 2, 3 and 4 are all build
    // quests, and code 9 is a delivery like code 1. The class alone therefore doesn't identify a
    // quest's code.
    const Case cases[] = {
        {1, srt::ClassOf<kvgame::DeliverQuest>(), false},
        {2, srt::ClassOf<kvgame::BuildQuest>(), true},
        {3, srt::ClassOf<kvgame::BuildQuest>(), true},
        {4, srt::ClassOf<kvgame::BuildQuest>(), true},
        {5, srt::ClassOf<kvgame::UnlockLocationsQuest>(), true},
        {6, srt::ClassOf<kvgame::UnlockLocationsQuest>(), true},
        {7, srt::ClassOf<kvgame::UnlockLocationsQuest>(), true},
        {8, srt::ClassOf<Quest>(), false},
        {9, srt::ClassOf<kvgame::DeliverQuest>(), false},
        {10, srt::ClassOf<kvgame::ReachMapQuest>(), true},
        {11, srt::ClassOf<Quest>(), false},
        {12, srt::ClassOf<kvgame::UnlockLocationsQuest>(), true},
        {13, srt::ClassOf<kvgame::UnlockLocationsQuest>(), true},
        {14, srt::ClassOf<kvgame::KillAllBossesQuest>(), false},
        {15, srt::ClassOf<KillQuest>(), false},
        {16, srt::ClassOf<kvgame::UnlockLocationsQuest>(), true},
        {17, srt::ClassOf<kvgame::VisitMapsQuest>(), false},
        {18, srt::ClassOf<Quest>(), false},
    };
    kvgame::WorldMap* map = m_Game.Map(1);
    for (const Case& c : cases)
    {
        Quest* quest = QuestFactory::Create(c.type, map);
        ASSERT_NE(quest, nullptr) << c.type;
        EXPECT_EQ(quest->klass, c.expected) << c.type;
        // The result has to be a copy. Progress written to the asset itself would show up in later
        // quests made from the same code.
        EXPECT_NE(quest, m_Assets[c.type]) << c.type;
        // A scene load's unused-asset pass leaves the copy alone.
        EXPECT_EQ(g_Engine.hideFlags[kvapi::ToBinding(quest)] &
                      static_cast<int32_t>(KavelEngine::HideFlags::DontUnloadUnusedAsset),
                  static_cast<int32_t>(KavelEngine::HideFlags::DontUnloadUnusedAsset))
            << c.type;
        EXPECT_EQ(QuestFactory::IsMapBound(c.type), c.mapBound) << c.type;
        // The cast to MapQuest is valid only for the map-bound classes, so the flag has to be
        // tested first.
        if (c.mapBound)
            EXPECT_EQ(static_cast<kvgame::MapQuest*>(quest)->GetMap(), map) << c.type;
    }
    // 0 and 19 lie just outside the codes 1 to 18. They are answered with false, and creating 19
    // gives null instead of an exception.
    EXPECT_FALSE(QuestFactory::IsMapBound(0));
    EXPECT_FALSE(QuestFactory::IsMapBound(19));
    EXPECT_EQ(QuestFactory::Create(19, map), nullptr);
}

TEST_F(QuestFactoryTest, CopiesAreIndependentAndAnAssetOfTheWrongClassCountsAsMissing)
{
    // Two copies of one asset, of which only the first is completed. Neither its sibling nor the
    // asset may change with it.
    Quest* a = QuestFactory::CreateQuestType8();
    Quest* b = QuestFactory::CreateQuestType8();
    a->SetCompleted(true);
    EXPECT_TRUE(a->IsCompleted());
    EXPECT_FALSE(b->IsCompleted());
    EXPECT_FALSE(m_Assets[8]->IsCompleted());

    g_Engine.resources[QuestFactory::AssetPath(1)] = m_Assets[8]; // a generic quest where a delivery belongs
    EXPECT_EQ(QuestFactory::CreateQuestType1(), nullptr);
    // The mismatch is reported with exactly one line at this log level, and the caller gets null
    // as it does for an absent asset.
    EXPECT_EQ(game_test::LogsOf(0).size(), 1u);
    // Code 10 is removed altogether here, the other way for an asset to count as missing.
    g_Engine.resources.erase(QuestFactory::AssetPath(10));
    EXPECT_EQ(QuestFactory::CreateQuestType10(m_Game.Map(0)), nullptr);
}

TEST_F(QuestFactoryTest, TheDiscoverQuestIsStartedAndReadUntilItsRecordOverwritesBoth)
{
    // A fresh copy of this code begins started and without news. The bytes below hold the opposite
    // of both, so values left over from creation would be noticed.
    Quest* made = QuestFactory::CreateQuestType10(m_Game.Map(0));
    EXPECT_TRUE(made->IsStarted());
    EXPECT_FALSE(made->IsUpdated());
    // Code 10, map 1, then not started, not completed, updated, title number 0.
    Quest* loaded = Loaded({10, 1, 0, 0, 1, 0});
    ASSERT_NE(loaded, nullptr);
    EXPECT_FALSE(loaded->IsStarted());
    EXPECT_TRUE(loaded->IsUpdated());
    EXPECT_EQ(static_cast<kvgame::MapQuest*>(loaded)->GetMap(), m_Game.Map(1));
}

TEST_F(QuestFactoryTest, AKillQuestAddsTheBonusAndAThousandPerLevel)
{
    // The asset's 50, the bonus of 1000 and one level at 1000 make 2050.
    KillQuest* quest = QuestFactory::CreateKillQuest(nullptr, 1, 1000);
    EXPECT_EQ(quest->rewardScore, 2050);
    // The sum is written to the copy only. If it reached the asset, the next quest would start
    // from 2050 instead of 50.
    EXPECT_EQ(m_Assets[15]->rewardScore, 50);
    // Here 50 plus the bonus of 500 plus two levels at 1000 make 2550, which also shows that the
    // first quest left no trace.
    EXPECT_EQ(QuestFactory::CreateKillQuest(nullptr, 2, 500)->rewardScore, 2550);
}

TEST_F(QuestFactoryTest, AnEntryIsTheCodeTheMapIndexForMapQuestsThenTheQuestsRecord)
{
    // Map 2 supplies the second byte of the entry. The fields are then set directly, so that the
    // record holds values other than zero.
    Quest* quest = QuestFactory::CreateQuestType5(m_Game.Map(2));
    quest->started = true;
    quest->titleNumber = 3;
    // A map without its locations: the clear quest is done at once.
    EXPECT_EQ(Saved(quest), (std::vector<uint8_t>{5, 2, 1, 1, 1, 3}));
    // Code 8 takes no map, so its entry has no map byte: the code is followed at once by the four
    // bytes of the record, five bytes in all against six for a map quest.
    EXPECT_EQ(Saved(QuestFactory::CreateQuestType8()), (std::vector<uint8_t>{8, 0, 0, 0, 0}));

    // The round trip goes through the same bytes. The quest code, the map and the title number all
    // have to come back from them.
    Quest* back = Loaded(Saved(quest));
    EXPECT_EQ(back->questType, 5);
    EXPECT_EQ(static_cast<kvgame::MapQuest*>(back)->GetMap(), m_Game.Map(2));
    EXPECT_EQ(back->titleNumber, 3);
}

TEST_F(QuestFactoryTest, NoQuestIsSavedAsZeroWithAWarningAndReadBackAsNoneWithOneLine)
{
    // The single zero byte stands for no quest, which is why 0 can't be used as a quest code.
    EXPECT_EQ(Saved(nullptr), std::vector<uint8_t>{0});
    EXPECT_EQ(game_test::LogsOf(2).size(), 1u);
    // The save above has already logged a warning, so the load's own line is counted from this
    // point.
    const size_t before = g_Engine.logs.size();
    EXPECT_EQ(Loaded({0, 7, 7}), nullptr); // nothing after the code is read
    EXPECT_EQ(g_Engine.logs.size(), before + 1);
}

TEST_F(QuestFactoryTest, BadEntriesFailTheLoad)
{
    // A plain try block is used because the exception's text is examined: it must name the unknown
    // code. FAIL reports the case where nothing was thrown.
    try
    {
        Loaded({19, 0, 0, 0, 0});
        FAIL() << "code 19 was read";
    }
    catch (const srt::ScriptException& e)
    {
        EXPECT_NE(game_test::ExceptionText(e).find("19"), std::string::npos);
    }
    EXPECT_THROW(Loaded({5, 4, 0, 0, 0, 0}), srt::ScriptException);    // past the four maps
    EXPECT_THROW(Loaded({5, 0xFF, 0, 0, 0, 0}), srt::ScriptException); // -1: not registered
    // After code 8 the record needs four bytes and only two follow, so the reader runs out in the
    // middle of the record.
    EXPECT_THROW(Loaded({8, 0, 0}), srt::ScriptException);             // the record is cut short
    g_Engine.resources.erase(QuestFactory::AssetPath(8));
    EXPECT_THROW(Loaded({8, 0, 0, 0, 0}), srt::ScriptException); // the asset is missing
}

TEST_F(QuestFactoryTest, AMapQuestOffTheRegisteredMapsFailsItsSaveInsteadOfWritingMinusOne)
{
    // A map the game's world doesn't list, so there is no index to save for it. It gets a size of
    // one tile and a matching array so that the quest can be made for it.
    kvgame::WorldMap* stray = game_test::NewGameObject<kvgame::WorldMap>();
    stray->width = 1;
    stray->height = 1;
    stray->tiles = srt::Array<kvgame::MapTile*>::New(1);
    Quest* quest = QuestFactory::CreateQuestType2(stray);
    EXPECT_THROW(Saved(quest), srt::ScriptException);
    // A quest without a map can be created, but it fails its save in the same way as one on an
    // unlisted map.
    EXPECT_THROW(Saved(QuestFactory::CreateQuestType3(nullptr)), srt::ScriptException);
}

TEST_F(QuestFactoryTest, ATargetAlreadyOutOfYearsCompletesTheQuestInsideSetTarget)
{
    // The quest starts without a target, so completion can only come from SetTarget. No death
    // event is raised here.
    KillQuest* quest = QuestFactory::CreateKillQuest(nullptr, 0, 0);
    quest->SetTarget(NewTarget(m_Game.grid.Tile(0, 0), 0));
    EXPECT_TRUE(quest->IsCompleted());
}

TEST_F(QuestFactoryTest, AReplacedTargetsDeathChangesNothing)
{
    // The two targets stand on different tiles, and only the second is still the quest's target
    // when the events are raised.
    kvgame::Character* first = NewTarget(m_Game.grid.Tile(0, 0));
    kvgame::Character* second = NewTarget(m_Game.grid.Tile(1, 0));
    KillQuest* quest = QuestFactory::CreateKillQuest(first, 0, 0);
    quest->SetTarget(second);
    // The event can be null once the quest has let go of this target, as a delegate without
    // handlers is a null pointer. It is invoked only when something still listens.
    if (first->Died != nullptr)
        first->Died->Invoke(first);
    EXPECT_FALSE(quest->IsCompleted());
    // Invoked without a null check: the quest has to be subscribed to its current target.
    second->Died->Invoke(second);
    EXPECT_TRUE(quest->IsCompleted());
}

// The world's boss checklist hears of the map of each tracked death; the
// achievement counters count it, apart on the outer map, then check.
TEST_F(QuestFactoryTest, TrackedKillsCheckTheirMapAndCountByTheKindOfMap)
{
    // The tracker has to be the global instance before any death is raised, since it is where the
    // counts of the tracked kills are read from.
    RecordingTracker* tracker = NewTracker();
    auto* outer = game_test::NewGameObject<kvgame::OuterMap>();
    (*m_Game.world->maps)[2] = outer;
    // The tile has to name the outer map as well as the list above. The third death happens on
    // this tile and must be matched to entry 2 of the world's maps.
    m_Game.grid.Tile(2, 0)->worldMap = outer;
    auto* layout = game_test::NewGameObject<kvgame::WorldLayout>();
    layout->maps = m_Game.world->maps;
    layout->quest1 = QuestFactory::CreateQuestType17(); // a checklist of another kind: not told
    auto* bosses = static_cast<kvgame::KillAllBossesQuest*>(QuestFactory::CreateQuestType14());
    layout->quest3 = bosses;
    // With a target count of 4 the boss checklist has one flag for each of the four maps, which is
    // the length the expected rows have.
    for (auto* checklist :
         {static_cast<kvgame::VisitMapsQuest*>(layout->quest1), static_cast<kvgame::VisitMapsQuest*>(bosses)})
        checklist->SetTargetCount(4);
    m_Game.controller->currentWorld = layout;

    // The rows are cumulative, as tracker, checklist and unlock record are not reset between them.
    // The second row leaves counterA at 1 and the unlocks at 6. The third death, on the outer map,
    // raises counterB only, and the check that follows adds 6 and 7, giving 6, 6, 7.
    const struct
    {
        int32_t x;
        bool tracked;
        int32_t counterA, counterB;
        std::vector<bool> checked;
        std::vector<int32_t> unlocked;
    } deaths[] = {
        {0, false, 0, 0, {false, false, false, false}, {}},
        {0, true, 1, 0, {true, false, false, false}, {6}},
        {2, true, 1, 1, {true, false, true, false}, {6, 6, 7}},
    };
    for (const auto& d : deaths)
    {
        // Column 0 lies on an ordinary map and column 2 on the outer one. A new target and a new
        // quest are made for each row, so each death completes a quest of its own.
        kvgame::Character* target = NewTarget(m_Game.grid.Tile(d.x, 0));
        // Sets what the first row differs in: there the quest still completes, but neither the
        // counters nor the checklist hear of the death.
        target->SetMonster(d.tracked);
        KillQuest* quest = QuestFactory::CreateKillQuest(target, 0, 0);
        target->Died->Invoke(target);
        EXPECT_TRUE(quest->IsCompleted());
        EXPECT_EQ(tracker->counterA, d.counterA) << d.x << d.tracked;
        EXPECT_EQ(tracker->counterB, d.counterB) << d.x << d.tracked;
        std::vector<bool> checked;
        for (int32_t i = 0; i < bosses->visited->get_Count(); ++i)
            checked.push_back(bosses->visited->get_Item(i));
        EXPECT_EQ(checked, d.checked) << d.x << d.tracked;
        EXPECT_EQ(g_Unlocked, d.unlocked) << d.x << d.tracked;
    }
    // The other checklist sits in the same layout during all three deaths and has to stay at zero.
    EXPECT_EQ(static_cast<kvgame::VisitMapsQuest*>(layout->quest1)->visitedCount, 0);
}

TEST_F(QuestFactoryTest, TheKillQuestSavesItsRewardAndFindsItsTargetAgainByPlace)
{
    // Two characters share this tile and the target is the second, so its place among the
    // occupants is 1. With a lone occupant the index would be 0 and a lost index would go
    // unnoticed.
    kvgame::MapTile* tile = m_Game.grid.Tile(1, 2);
    NewTarget(tile);
    kvgame::Character* target = NewTarget(tile);
    KillQuest* quest = QuestFactory::CreateKillQuest(target, 1, 0);
    const std::vector<uint8_t> record = game_test::Written([&](srt::BinaryWriter* w) { quest->Save(w); });
    // The asset's 50 and one level at 1000 make 1050, which is 0x041A and is written low byte
    // first. The four zeros before it are the common record of a quest that is not started,
    // completed or updated and has no title number.
    EXPECT_EQ(record, (std::vector<uint8_t>{0, 0, 0, 0, 0x1A, 0x04})); // 1050 as int16

    // The link to the target is kept out of the main record. It begins with 1 when there is a
    // target and ends with the occupant's index on the tile.
    const std::vector<uint8_t> late = game_test::Written([&](srt::BinaryWriter* w) { quest->SaveLate(w); });
    ASSERT_EQ(late.size(), 10u);
    EXPECT_EQ(late[0], 1);
    EXPECT_EQ(late[9], 1); // the second occupant

    // Made with level 0 and no bonus, this quest starts at a reward of 50 and has no target, so
    // both values checked below must come from the bytes.
    KillQuest* back = QuestFactory::CreateKillQuest(nullptr, 0, 0);
    game_test::ReadFrom(record, [&](srt::BinaryReader* r) { back->Load(r, 7); });
    EXPECT_EQ(back->rewardScore, 1050);
    game_test::ReadFrom(late, [&](srt::BinaryReader* r) { back->LoadLate(r, 7); });
    EXPECT_EQ(back->GetTarget(), target);

    // The tile still exists but holds only two occupants. The load accepts such a link and clears
    // the target that the previous load had set.
    std::vector<uint8_t> past = late;
    past[9] = 7; // no such occupant
    game_test::ReadFrom(past, [&](srt::BinaryReader* r) { back->LoadLate(r, 7); });
    EXPECT_EQ(back->GetTarget(), nullptr);
    EXPECT_EQ(game_test::Written([&](srt::BinaryWriter* w) { back->SaveLate(w); }), std::vector<uint8_t>{0});
}

// A dead target stays in the world, off its tile, until the year's end; a
// save then holds no link for it, as the load could never find it again, so
// a loaded game saves back the same bytes.
TEST_F(QuestFactoryTest, ATargetOffItsTileIsSavedAsNoTargetAndSavesBackTheSame)
{
    kvgame::MapTile* tile = m_Game.grid.Tile(1, 2);
    kvgame::Character* target = NewTarget(tile);
    KillQuest* quest = QuestFactory::CreateKillQuest(target, 0, 0);
    // The target leaves its tile before its death is raised. The quest completes all the same, but
    // the target no longer has an occupant index that could be written.
    tile->RemoveOccupant(target);
    target->Died->Invoke(target);
    ASSERT_TRUE(quest->IsCompleted());
    const std::vector<uint8_t> late = game_test::Written([&](srt::BinaryWriter* w) { quest->SaveLate(w); });
    EXPECT_EQ(late, std::vector<uint8_t>{0});

    // The quest that takes in the single zero byte has to write the same byte again.
    KillQuest* back = QuestFactory::CreateKillQuest(nullptr, 0, 0);
    game_test::ReadFrom(late, [&](srt::BinaryReader* r) { back->LoadLate(r, 7); });
    EXPECT_EQ(back->GetTarget(), nullptr);
    EXPECT_EQ(game_test::Written([&](srt::BinaryWriter* w) { back->SaveLate(w); }), late);
}

// A target past its years that has not died (one the fog keeps from its
// year changes) was saved with its quest open: the load finds it again and
// leaves the quest open until the target's death.
TEST_F(QuestFactoryTest, ALoadedTargetPastItsYearsKeepsTheSavedOpenQuest)
{
    // The target gets two years, so moving the year on by five puts it past its lifespan.
    kvgame::Character* target = NewTarget(m_Game.grid.Tile(1, 2), 2);
    KillQuest* quest = QuestFactory::CreateKillQuest(target, 0, 0);
    // The field is written directly, so no year change is announced and the target doesn't die.
    // This leaves it out of years with its quest still open.
    m_Game.controller->year += 5; // unheard by the target's lifespan
    ASSERT_TRUE(target->IsOutOfYears());
    ASSERT_FALSE(quest->IsCompleted());
    const std::vector<uint8_t> record = game_test::Written([&](srt::BinaryWriter* w) { quest->Save(w); });
    const std::vector<uint8_t> late = game_test::Written([&](srt::BinaryWriter* w) { quest->SaveLate(w); });

    KillQuest* back = QuestFactory::CreateKillQuest(nullptr, 0, 0);
    game_test::ReadFrom(record, [&](srt::BinaryReader* r) { back->Load(r, 7); });
    // The record has been read first, so the quest's saved state is in place when the target is
    // attached. Unlike SetTarget on such a character, this step must not complete the quest or
    // mark it as news.
    game_test::ReadFrom(late, [&](srt::BinaryReader* r) { back->LoadLate(r, 7); });
    EXPECT_EQ(back->GetTarget(), target);
    EXPECT_FALSE(back->IsCompleted());
    EXPECT_FALSE(back->IsUpdated());
    // The late load also has to subscribe to the target's death, or the loaded quest could never
    // be finished.
    target->Died->Invoke(target);
    EXPECT_TRUE(back->IsCompleted());
}

// The data tool names each code's class; the factory takes the same ones.
TEST_F(QuestFactoryTest, TheToolsClassNamesAreTheFactorysClasses)
{
    // The loop runs from 1 up to and including kLastType. Index 0 is skipped because it is the
    // code for no quest. Adding a code means extending both name tables as well.
    for (int32_t type = 1; type <= QuestFactory::kLastType; ++type)
    {
        Quest* quest = QuestFactory::Create(type, m_Game.Map(0));
        ASSERT_NE(quest, nullptr) << type;
        EXPECT_EQ(srt::ClassGetFullName(quest->klass), kvgame::names::kQuestClassNames[type]) << type;
        EXPECT_EQ(std::string(QuestFactory::AssetPath(type)), kvgame::names::kQuestAssetPaths[type]) << type;
    }
}

TEST_F(QuestFactoryTest, TheSpecialPlaceAndTheMapChecklistCountTowardsTheirAchievements)
{
    RecordingTracker* tracker = NewTracker();
    auto* build = static_cast<kvgame::BuildQuest*>(QuestFactory::CreateQuestType2(m_Game.Map(1)));
    // The quest's wanted kind and the tile's kind are set to the same value, so the one tile
    // placed below is enough to complete it.
    build->targetKind = kvgame::BuildQuest::kSpecialPlaceKind;
    auto* tile = game_test::NewAlive<kvgame::MapTile>();
    tile->kind = kvgame::BuildQuest::kSpecialPlaceKind;
    build->OnTilePlaced(tile);
    EXPECT_TRUE(build->IsCompleted());
    EXPECT_EQ(tracker->GetSpecialCompletions(), 1);
    EXPECT_EQ(g_Unlocked, std::vector<int32_t>{5});

    auto* checklist = static_cast<kvgame::VisitMapsQuest*>(QuestFactory::CreateQuestType17());
    // The title term is set on this checklist only. The one of code 14 at the end has none set
    // here, and its completion leaves the tracker alone.
    checklist->titleTerm = srt::StringNew(kvgame::names::kMapChecklistTitleTerm);
    checklist->SetTargetCount(2);
    // Starting at 5 tells the two effects apart: a newly checked map adds one and gives 6, while
    // the completion sets the value to the 2 entries instead of adding to reach 7.
    tracker->SetQuestProgress(5);
    checklist->OnMapEntered(m_Game.Map(0));
    EXPECT_EQ(tracker->GetQuestProgress(), 6);
    checklist->OnMapEntered(m_Game.Map(0)); // already checked
    EXPECT_EQ(tracker->GetQuestProgress(), 6);
    checklist->OnMapEntered(m_Game.Map(1));
    EXPECT_TRUE(checklist->IsCompleted());
    EXPECT_EQ(tracker->GetQuestProgress(), 2); // the completion sets the count of entries

    // This checklist completes with a single map. The tracker still reads 2 afterwards, so neither
    // its entry nor its completion was counted.
    auto* other = static_cast<kvgame::VisitMapsQuest*>(QuestFactory::CreateQuestType14());
    other->SetTargetCount(1);
    other->OnMapEntered(m_Game.Map(0));
    EXPECT_TRUE(other->IsCompleted());
    EXPECT_EQ(tracker->GetQuestProgress(), 2);
}
