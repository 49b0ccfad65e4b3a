/*
 * Checks what the main controller keeps and restores: its saved record, the loot totals, the
 * camera zoom, the road by which a game starts, the autosave and the home tile. The fixture wakes
 * one controller with its quest and hint managers, and two helpers pass its state through a
 * temporary file, out by WriteState and back by ReadState. Effects outside the controller are read
 * from the shared fake engine, which records year events, scene loads, camera sizes and which
 * objects are active. Several tests run a table of cases on that one controller, so each pass
 * resets whatever the previous one could have left.
 */
#include "Game/Core/DebugOptions.h"
#include "Game/Core/MainGameController.h"
#include "Game/Core/SceneNames.h"
#include "Game/Quests/QuestManager.h"
#include "Game/Saves/SaveSlots.h"
#include "Game/Tests/GameTestEngine.h"
#include "Game/Core/GameSettings.h"
#include "Game/Tests/TileFakes.h"
#include "Game/Tests/UiFakes.h"
#include "Game/Tiles/Item.h"
#include "Game/World/TownTile.h"
#include "Game/World/WorldMap.h"
#include "Platform/ScriptRuntime/IO.h"
#include "ScriptAPI/Core/NewObject.h"
#include "ScriptAPI/Rendering/Camera.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

using game_test::g_Engine;
using kvgame::DebugOptions;
using kvgame::MainGameController;

namespace
{
// One controller per test, with the options object and the managers its record needs. The
// controller and the options are also reachable through static instances, which outlive a test, so
// both set-up and tear-down clear them.
class ControllerStateTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(game_test::StartGameTestEngine());
        MainGameController::s_Instance = nullptr;
        // Cleared before the new options object wakes, so that it does not meet an instance left
        // by an earlier test.
        DebugOptions::s_Instance = nullptr;
        m_Options = game_test::NewGameObject<DebugOptions>();
        m_Options->Awake();
        m_Controller = game_test::NewGameObject<MainGameController>();
        m_Controller->currentWorld = game_test::NewAlive<kvgame::WorldMapManager>();
        // The controller's record continues with the quests and the hints, so both managers must
        // exist and be awake before a test writes or reads state.
        m_Controller->questManager = game_test::NewGameObject<kvgame::QuestManager>();
        m_Controller->questManager->Awake();
        m_Controller->hintManager = game_test::NewGameObject<kvgame::HintManager>();
        m_Controller->hintManager->Awake();
        // The process id keeps test processes that run side by side from overwriting each other's
        // file. Within one process the tests share the path, and tear-down removes the file.
        m_Path = ::testing::TempDir() + "controller-state-" + std::to_string(::getpid()) + ".bin";
    }
    void TearDown() override
    {
        MainGameController::s_Instance = nullptr;
        DebugOptions::s_Instance = nullptr;
        std::remove(m_Path.c_str());
    }

    // Returns the bytes WriteState produces, by way of a real file. Create mode starts the file
    // afresh, so a shorter record carries no tail of an earlier one.
    std::vector<uint8_t> Written()
    {
        auto* stream = kvapi::NewObject<srt::FileStream>();
        stream->ctor(srt::StringNew(m_Path.c_str()), srt::FileMode::Create);
        auto* writer = kvapi::NewObject<srt::BinaryWriter>();
        writer->ctor(stream);
        m_Controller->WriteState(writer);
        // Closed before the file is opened again below, so that bytes still held in the stream's
        // buffer are not missed.
        stream->Close();
        std::ifstream file(m_Path, std::ios::binary);
        return std::vector<uint8_t>(std::istreambuf_iterator<char>(file), {});
    }
    // Reads the bytes back; false when the read raised.
    bool Read(const std::vector<uint8_t>& bytes)
    {
        {
            // The inner block ends the output stream's life, which flushes and closes the file
            // before the script stream opens it.
            std::ofstream file(m_Path, std::ios::binary);
            file.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
        }
        auto* stream = kvapi::NewObject<srt::FileStream>();
        stream->ctor(srt::StringNew(m_Path.c_str()), srt::FileMode::Open);
        auto* reader = kvapi::NewObject<srt::BinaryReader>();
        reader->ctor(stream);
        bool read = true;
        try
        {
            // The second argument is the record's version. Callers therefore supply bytes in the
            // version 1 layout, which is shorter than what Written returns.
            m_Controller->ReadState(reader, 1);
        }
        catch (...)
        {
            // Whatever the read throws becomes a plain false, and control still reaches the Close
            // below.
            read = false;
        }
        stream->Close();
        return read;
    }

    DebugOptions* m_Options = nullptr;
    MainGameController* m_Controller = nullptr;
    std::string m_Path;
};
} // namespace

// The year in 16 bits, little-endian, and the generation's low byte, before
// the quests' and the hints' records.
TEST_F(ControllerStateTest, WriteStateStoresTheYearIn16BitsAndTheGenerationInOneByte)
{
    const struct
    {
        int32_t year, generation;
        // 312 is 0x0138, stored as 38 01. 300 is 0x012C, of which the generation keeps just 2C.
        // The tutorial's -1 becomes FF in every byte.
        std::vector<uint8_t> bytes;
    } cases[] = {{312, 300, {0x38, 0x01, 0x2C}}, {7, 1, {0x07, 0x00, 0x01}}, {-1, -1, {0xFF, 0xFF, 0xFF}}};
    for (const auto& c : cases)
    {
        m_Controller->year = c.year;
        m_Controller->generation = c.generation;
        const std::vector<uint8_t> written = Written();
        // Stops the test here on a short record, since the range taken below would otherwise run
        // past the end.
        ASSERT_GE(written.size(), 3u);
        EXPECT_EQ(std::vector<uint8_t>(written.begin(), written.begin() + 3), c.bytes) << c.year;
    }
}

// A whole read raises the year event and clears the load-failed note; a
// read cut short leaves the note standing.
TEST_F(ControllerStateTest, ReadStateClearsLoadFailedOnlyAfterAWholeRead)
{
    m_Controller->AddYearChangedHandler(static_cast<kvgame::YearChangedHandler*>(
        game_test::NewListener(srt::ClassOf<kvgame::YearChangedHandler>(), "OnYearChanged")));
    m_Options->loadFailed = true;
    // Two bytes hold the year alone, so the read runs out at the generation.
    EXPECT_FALSE(Read({0x38, 0x01}));
    EXPECT_TRUE(m_Options->loadFailed);

    // Year and event list are reset after the broken read, so the values checked below can come
    // from the second read alone.
    m_Controller->year = 0;
    g_Engine.years.clear();
    EXPECT_TRUE(Read({0x38, 0x01, 0x2C, 0x00})); // no quests; version 1 has no hint record
    EXPECT_FALSE(m_Options->loadFailed);
    EXPECT_EQ(m_Controller->year, 312);
    // 0x2C is 44: a generation of 300 comes back from its single byte as 300 - 256.
    EXPECT_EQ(m_Controller->generation, 44);
    EXPECT_EQ(g_Engine.years, (std::vector<int32_t>{312}));
}

// The expected figures are running totals, as the controller is not reset between cases. Kind 1
// adds to the score and kind 5 to the gold, while kind 3 changes neither. A negative amount is
// subtracted: 200 gold and then -50 leave 150.
TEST_F(ControllerStateTest, CountLootCountsScoreAndGoldOnly)
{
    const struct
    {
        int32_t kind, amount;
        int32_t score, gold;
    } cases[] = {{1, 30, 30, 0}, {5, 200, 30, 200}, {3, 9, 30, 200}, {5, -50, 30, 150}, {1, 5, 35, 150}};
    for (const auto& c : cases)
    {
        auto* loot = game_test::NewAlive<kvgame::Loot>();
        loot->id = c.kind;
        loot->amount = c.amount;
        m_Controller->CountLoot(loot);
        EXPECT_EQ(m_Controller->scoreCollected, c.score) << c.kind;
        EXPECT_EQ(m_Controller->goldCollected, c.gold) << c.kind;
    }
    // A missing loot is accepted and leaves the score at 35.
    m_Controller->CountLoot(nullptr);
    EXPECT_EQ(m_Controller->scoreCollected, 35);
}

// Without a stored zoom the camera gets 2.7; a stored one is used.
TEST_F(ControllerStateTest, AwakeSetsTheCameraZoomFromTheSettings)
{
    g_Engine.mainCamera = game_test::NewAlive<KavelEngine::Camera>();
    m_Controller->Awake();
    g_Engine.floatPrefs[kvgame::names::kPrefZoom] = 4.0f;
    // The second controller has to wake as if it were the first, so the instance set by the one
    // above is dropped.
    MainGameController::s_Instance = nullptr;
    game_test::NewGameObject<MainGameController>()->Awake();
    // One entry per wake, in order: the default first, then the stored value.
    EXPECT_EQ(g_Engine.orthographicSizes, (std::vector<float>{2.7f, 4.0f}));
}

// Exactly one road into the game: the tutorial's world with generation -1,
// or, without a slot file, a new game in the main world with generation 1.
TEST_F(ControllerStateTest, StartEntersByTheTutorialOrANewGame)
{
    const struct
    {
        bool tutorial;
        int32_t generation;
    } roads[] = {{true, -1}, {false, 1}};
    for (const auto& road : roads)
    {
        // Both roads run on the same controller, so the engine's records and the controller's
        // world, phase, year and listeners are put back before each start.
        g_Engine.active.clear();
        g_Engine.years.clear();
        auto* mainWorld = game_test::NewAlive<kvgame::WorldMapManager>();
        auto* tutorialWorld = game_test::NewAlive<kvgame::WorldMapManager>();
        m_Controller->mainWorld = mainWorld;
        m_Controller->tutorialWorld = tutorialWorld;
        m_Controller->currentWorld = nullptr;
        m_Controller->phase = kvgame::GamePhaseNone;
        m_Controller->year = 4;
        // Without this the first road's listener would stay subscribed, and the second start would
        // record its year twice.
        m_Controller->yearChanged = nullptr;
        m_Controller->AddYearChangedHandler(static_cast<kvgame::YearChangedHandler*>(
            game_test::NewListener(srt::ClassOf<kvgame::YearChangedHandler>(), "OnYearChanged")));
        m_Options->tutorialActive = road.tutorial;
        // Each world's particles follow the setting, off in the tutorial's road, on in the other.
        kvgame::GameSettings::SetParticlesOn(!road.tutorial);
        KavelEngine::GameObject* particles[2] = {};
        game_test::FakeTransform places[4];
        for (int32_t w = 0; w < 2; ++w)
        {
            // The first two places belong to the worlds and the last two to their clouds. Each
            // cloud is then registered as its world's child under the particles' name.
            g_Engine.transforms[w == 0 ? static_cast<void*>(mainWorld) : tutorialWorld] =
                game_test::NewTransform(places[w]);
            auto* cloud = game_test::NewAlive<kvgame::FogParticleFader>();
            g_Engine.transforms[cloud] = game_test::NewTransform(places[2 + w]);
            particles[w] = game_test::NewObjectWith({cloud});
            game_test::AddChild(w == 0 ? static_cast<KavelEngine::Component*>(mainWorld) : tutorialWorld,
                                kvgame::names::kWorldParticles, cloud);
        }
        m_Controller->Start();
        for (KavelEngine::GameObject* cloud : particles)
        {
            // Requires that the start set the cloud's state at all. Both worlds' clouds are
            // checked, including that of the world not played.
            ASSERT_EQ(g_Engine.active.count(kvapi::ToBinding(cloud)), 1u) << road.tutorial;
            EXPECT_EQ(g_Engine.active.at(kvapi::ToBinding(cloud)), !road.tutorial) << road.tutorial;
        }
        kvgame::WorldMapManager* played = road.tutorial ? tutorialWorld : mainWorld;
        kvgame::WorldMapManager* other = road.tutorial ? mainWorld : tutorialWorld;
        EXPECT_EQ(m_Controller->generation, road.generation) << road.tutorial;
        EXPECT_EQ(m_Controller->currentWorld, played);
        EXPECT_TRUE(g_Engine.active.at(played));
        EXPECT_FALSE(g_Engine.active.at(other));
        // The start announces the current year once and does not advance it.
        EXPECT_EQ(g_Engine.years, (std::vector<int32_t>{4}));
        // The opening's first round ran empty and handed over to the player.
        EXPECT_EQ(m_Controller->phase, kvgame::GamePhasePlayerTurn);
        EXPECT_TRUE(g_Engine.sceneLoads.empty());
    }
}

// The autosave writes the slot outside the tutorial only; the player's turn
// follows unless the game is over.
TEST_F(ControllerStateTest, SaveAndResumeSavesOutsideTheTutorialAndKeepsGameOver)
{
    const struct
    {
        bool tutorial;
        int32_t phase;
        bool saved;
        int32_t after;
    } cases[] = {
        {false, kvgame::GamePhaseRoundStart, true, kvgame::GamePhasePlayerTurn},
        {true, kvgame::GamePhaseRoundStart, false, kvgame::GamePhasePlayerTurn},
        {false, kvgame::GamePhaseGameOver, true, kvgame::GamePhaseGameOver},
        {true, kvgame::GamePhaseGameOver, false, kvgame::GamePhaseGameOver},
    };
    // The slot's record names the player.
    ASSERT_TRUE(game_test::StartTileTestEngine());
    game_test::TestWorld world;
    world.Build(1, 1);
    m_Controller->player = game_test::NewCharacter<kvgame::PlayerCharacter>(world, nullptr, 30);
    m_Options->saveSlot = 7;
    for (const auto& c : cases)
    {
        // The file from the previous case must go first: case one saves, and its slot would make
        // the tutorial case after it look saved too.
        kvgame::SaveSlots::deleteSlot(7);
        m_Options->tutorialActive = c.tutorial;
        m_Controller->phase = c.phase;
        m_Controller->SaveAndResume();
        EXPECT_EQ(kvgame::SaveSlots::SlotExists(7), c.saved) << c.tutorial << " " << c.phase;
        EXPECT_EQ(m_Controller->phase, c.after) << c.tutorial << " " << c.phase;
    }
    // Tear-down removes the state file but not the slot, so the test deletes its own.
    kvgame::SaveSlots::deleteSlot(7);
}

// A slot file that exists but does not read notes the failure and returns
// to the scene before the game's.
TEST_F(ControllerStateTest, AFailedSlotLoadReturnsToTheMenuWithTheNote)
{
    m_Options->saveSlot = 8;
    {
        std::ofstream file(srt::StringToUTF8(kvgame::SaveSlots::slotPath(8)), std::ios::binary);
        file << "not a slot";
    }
    ASSERT_TRUE(kvgame::SaveSlots::SlotExists(8));
    m_Controller->mainWorld = m_Controller->currentWorld;
    // The menu is found by position: with scene 3 active, the expected load is 3 - 1 = 2.
    g_Engine.activeBuildIndex = 3;
    m_Controller->Start();
    EXPECT_TRUE(m_Options->loadFailed);
    EXPECT_EQ(g_Engine.sceneLoads, (std::vector<std::pair<int32_t, bool>>{{2, false}}));
    kvgame::SaveSlots::deleteSlot(8);
}

// The home tile comes back with a read: the first home among the start
// tiles of the scene's first map (a read lists them in cell order, so
// another location may come first), otherwise none.
TEST_F(ControllerStateTest, ReadStateFindsTheHomeAmongTheFirstMapsStartTiles)
{
    // With {false, true, true} the result is entry 1: the plain town is passed over and the later
    // home ignored. An empty list gives no home.
    const struct
    {
        std::vector<bool> homes; // per start tile: a home, or a plain town
        int expected;            // the entry that becomes the home; -1 none
    } cases[] = {{{true}, 0}, {{false}, -1}, {{false, true}, 1}, {{false, true, true}, 1}, {{}, -1}};
    for (const auto& c : cases)
    {
        auto* map = game_test::NewGameObject<kvgame::WorldMap>();
        map->locationTiles = kvapi::NewObject<srt::List<kvgame::MapTile*>>();
        map->locationTiles->ctor();
        std::vector<kvgame::MapTile*> starts;
        for (bool home : c.homes)
        {
            starts.push_back(home ? static_cast<kvgame::MapTile*>(game_test::NewAlive<kvgame::HomeTile>())
                                  : game_test::NewAlive<kvgame::TownTile>());
            map->locationTiles->Add(starts.back());
        }
        // The map is the sole object in the scene, so it is the first map the read can find.
        g_Engine.sceneObjects = {map};
        // Cleared so that a home found in the previous case cannot remain where none is expected.
        m_Controller->homeTile = nullptr;
        // Year 1, generation 1 and no quests: the shortest record that reads to its end.
        ASSERT_TRUE(Read({0x01, 0x00, 0x01, 0x00}));
        EXPECT_EQ(m_Controller->GetHomeTile(), c.expected >= 0 ? starts[static_cast<size_t>(c.expected)] : nullptr)
            << c.homes.size() << " " << c.expected;
    }
}
