// Saved games and stored settings on the player: saved games of every
// layout version, written by the data tool from the format's tables, load
// into the game scene's world; the menu scene's settings menu sets itself
// up from the progress file.
#include "Game/Autopilot/GameStateDump.h"
#include "Game/Autopilot/Tests/GamePlaySupport.h"
#include "Game/Core/GameSettings.h"
#include "Game/Core/MainGameController.h"
#include "Game/Core/SceneNames.h"
#include "Game/Menus/SettingsMenu.h"
#include "Game/Menus/SettingsNames.h"
#include "Game/Menus/TitleMenu.h"
#include "Game/Quests/HintManager.h"
#include "Game/Quests/MapQuests.h"
#include "Game/Quests/QuestManager.h"
#include "Game/Saves/SaveSlots.h"
#include "Game/Ui/LootPresenter.h"
#include "Game/Tiles/MapTile.h"
#include "Game/World/WorldLayout.h"
#include "Game/World/TownTile.h"
#include "Game/World/WorldMap.h"
#include "Runtime/Assets/LoadOperations.h"
#include "Runtime/Assets/SceneManagement.h"
#include "Runtime/Core/Tests/LogCapture.h"
#include "Runtime/Objects/RuntimeSceneManager.h"
#include "ScriptAPI/Core/GameObject.h"
#include "ScriptAPI/Core/Transform.h"
#include "ScriptAPI/Particles/ParticleSystem.h"
#include "ScriptAPI/Rendering/Renderer.h"
#include "ScriptAPI/Rendering/Texture.h"
#include "UIToolkit/Controls/Toggles.h"
#include "TestSupport/FreshProcess.h"
#include "Tools/GameData/SlotGoldens.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <iterator>
#include <string>
#include <unistd.h>
#include <vector>

namespace
{
namespace names = kvgame::names;
using gamedata::GoldenSlotFacts;

int ActiveSceneIndex()
{
    const RuntimeScene* scene = GetRuntimeSceneManager().GetActiveScene();
    return scene != nullptr ? scene->GetBuildIndex() : -1;
}

// No error or assertion was logged but the start-up's "Unable to find"
// reports and those starting with `allowed`.
void ExpectNoErrorBut(const LogCapture& log, const char* allowed)
{
    for (const LogCapture::Line& line : log.lines())
        if ((line.kind == kConsoleError || line.kind == kConsoleAssert) && line.text.rfind("Unable to find ", 0) != 0 &&
            line.text.rfind(allowed, 0) != 0)
            ADD_FAILURE() << line.text;
}

class SlotGoldenPlay : public GamePlay
{
protected:
    // The player on the tool's data from the menu into the game scene, whose
    // controller then opens the slot or a new game. False when it failed.
    bool OpenGameScene()
    {
        StartGame();
        if (::testing::Test::HasFatalFailure())
            return false;
        Step();
        LoadSceneOperation* load = LoadSceneForScripts("", names::kGameSceneIndex, false, true);
        if (load == nullptr)
        {
            ADD_FAILURE() << "the game scene does not load";
            return false;
        }
        const bool loaded =
            StepUntil([] { return ActiveSceneIndex() == names::kGameSceneIndex; }, 60, "the game scene");
        load->Release();
        return loaded;
    }

    // The golden of `version` as slot 0, the game scene opened on it, and
    // what the load restored checked against what the tool wrote.
    void LoadGolden(int version)
    {
        ExpectInFreshProcess(
            [this, version]
            {
                LogCapture log;
                const std::string documents = m_Root + "/Documents";
                std::filesystem::create_directories(documents);
                {
                    const std::vector<uint8_t> bytes = gamedata::GoldenSlotFile(version);
                    std::ofstream out(documents + "/slot0.save", std::ios::binary | std::ios::trunc);
                    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
                }
                if (!OpenGameScene())
                    return;
                Step();
                try
                {
                    ExpectRestored(version);
                }
                catch (const srt::ScriptException& e)
                {
                    ADD_FAILURE() << "the checks raised " << srt::StringToUTF8(srt::ObjectToString(e.Get()));
                }

                for (const auto& entry : std::filesystem::directory_iterator(documents))
                    EXPECT_NE(entry.path().filename().string().rfind("load-error-", 0), 0u) << entry.path();
                // The tool writes the quest log without its page prefab (it
                // refers to sprites only), so every quest shown in the log
                // reports the missing page.
                ExpectNoErrorBut(log, "No quest log page could be made");
                // The opening's music fade runs out before the player quits:
                // a routine still running at the quit is left unfreed.
                for (int frame = 0; frame < 60; ++frame)
                    Step();
                Finish();
            },
            [this] { TearDown(); });
    }

    static void ExpectRestored(int version)
    {
        kvgame::MainGameController* controller = kvgame::MainGameController::GetInstance();
        ASSERT_NE(controller, nullptr);
        EXPECT_EQ(controller->GetYear(), GoldenSlotFacts::kYear);
        EXPECT_EQ(controller->GetGeneration(), GoldenSlotFacts::kGeneration);
        EXPECT_EQ(controller->scoreCollected, GoldenSlotFacts::kScoreCollected);
        EXPECT_EQ(controller->goldCollected, GoldenSlotFacts::kGoldCollected);
        EXPECT_EQ(controller->eventCountC, GoldenSlotFacts::kEventCounts[2]);
        kvgame::WorldMapManager* world = controller->GetWorldMapManager();
        ASSERT_NE(world, nullptr);
        ASSERT_EQ(world->maps->Length(), names::kMainWorldMaps);
        for (int m = 0; m < names::kMainWorldMaps; ++m)
        {
            kvgame::WorldMap* map = (*world->maps)[m];
            EXPECT_EQ(map->level, GoldenSlotFacts::Level(m)) << m;
            EXPECT_EQ(map->IsStarted(), GoldenSlotFacts::Started(m)) << m;
            int wrong = 0;
            for (int y = 0; y < names::kMapSize; ++y)
                for (int x = 0; x < names::kMapSize; ++x)
                {
                    kvgame::MapTile* tile = map->GetTile(x, y);
                    if (tile == nullptr || tile->kind != GoldenSlotFacts::CellKind(m, x, y) ||
                        tile->get_gameObject()->get_activeSelf() != GoldenSlotFacts::CellShown(m, x, y))
                        ++wrong;
                    else if (version < 7 && x == 0 && y == 0)
                        EXPECT_EQ(srt::StringToUTF8(tile->get_gameObject()->get_name()),
                                  tile->kind == 6 ? "Golden Water" : "Golden Ground");
                }
            EXPECT_EQ(wrong, 0) << "map " << m;
            // The frame's pieces wear the saved entries of their skin's arrays.
            kvgame::MapBorder* border = map->GetBorder();
            ASSERT_NE(border, nullptr);
            kvgame::TownSkin* skin = map->townSkin;
            ASSERT_NE(skin, nullptr);
            srt::Array<KavelEngine::Sprite*>* const arrays[] = {skin->sideSprites, skin->topSprites,
                                                                 skin->bottomSprites};
            for (int side = 0; side < 4; ++side)
                for (int piece = 0; piece < GoldenSlotFacts::kBorderPieces; ++piece)
                {
                    kvapi::Ref<KavelEngine::SpriteRenderer> renderer =
                        (*border->GetSides())[side]->GetChild(piece)->GetComponent<KavelEngine::SpriteRenderer>();
                    ASSERT_NE(renderer, nullptr);
                    EXPECT_EQ(renderer->get_sprite().object(),
                              (*arrays[GoldenSlotFacts::BorderArray(side)])[GoldenSlotFacts::BorderEntry(m, piece)])
                        << m << " " << side << " " << piece;
                }
        }
        kvgame::QuestManager* quests = controller->GetQuestManager();
        ASSERT_NE(quests, nullptr);
        for (size_t i = 0; i < GoldenSlotFacts::kQuestKinds.size(); ++i)
        {
            kvgame::Quest* quest = quests->GetQuest(static_cast<int32_t>(i));
            ASSERT_NE(quest, nullptr) << i;
            EXPECT_EQ(quest->questType, GoldenSlotFacts::kQuestKinds[i]);
            EXPECT_TRUE(quest->started);
        }
        auto* bound = static_cast<kvgame::MapQuest*>(quests->GetQuest(2));
        EXPECT_EQ(bound->GetMap(), (*world->maps)[GoldenSlotFacts::kBoundQuestMap]);
        auto* visits = static_cast<kvgame::VisitMapsQuest*>(quests->GetQuest(1));
        EXPECT_EQ(visits->visitedCount, 3);
        // The world's quests by their saved indices; older files get a fresh fourth.
        ASSERT_TRUE(srt::ClassIsSubclassOf(world->klass, srt::ClassOf<kvgame::WorldLayout>()));
        auto* layout = static_cast<kvgame::WorldLayout*>(world);
        EXPECT_EQ(layout->GetQuest1(), nullptr);
        EXPECT_EQ(layout->GetQuest2(), visits);
        EXPECT_EQ(layout->GetQuest3(), nullptr);
        ASSERT_NE(layout->GetQuest4(), nullptr);
        if (version > 5)
            EXPECT_EQ(layout->GetQuest4(), quests->GetQuest(0));
        else
        {
            EXPECT_EQ(layout->GetQuest4()->questType, kvgame::WorldLayout::kFourthQuestType);
            EXPECT_EQ(quests->GetQuestIndex(layout->GetQuest4()), 3);
        }
        EXPECT_EQ(layout->GetSpecialTile(), nullptr);
        kvgame::HintManager* hints = controller->GetHintManager();
        ASSERT_NE(hints, nullptr);
        ASSERT_EQ(hints->hintSequence->Length(), static_cast<intptr_t>(GoldenSlotFacts::kHintDeck.size()));
        for (size_t i = 0; i < GoldenSlotFacts::kHintDeck.size(); ++i)
            EXPECT_EQ((*hints->hintSequence)[static_cast<intptr_t>(i)], GoldenSlotFacts::kHintDeck[i]);
        EXPECT_EQ(hints->sequencePosition, GoldenSlotFacts::kHintPosition);
    }
};
} // namespace

TEST_F(SlotGoldenPlay, AVersion3SlotLoads)
{
    LoadGolden(3);
}
TEST_F(SlotGoldenPlay, AVersion5SlotLoads)
{
    LoadGolden(5);
}
TEST_F(SlotGoldenPlay, AVersion6SlotLoads)
{
    LoadGolden(6);
}
TEST_F(SlotGoldenPlay, AVersion7SlotLoads)
{
    LoadGolden(7);
}

// Opening the menu scene opens its settings menu, which reads the unlock
// flags from the progress file: the flags are known after the first frame,
// as the file has them, and the best score with them.
TEST_F(SlotGoldenPlay, TheSettingsMenuReadsTheProgressFileWhenTheMenuOpens)
{
    ExpectInFreshProcess(
        [this]
        {
            LogCapture log;
            const std::string documents = m_Root + "/Documents";
            std::filesystem::create_directories(documents);
            {
                // Version 7, best score 12345, flags 3 and 8 set.
                const uint8_t progress[] = {7, 0, 0x39, 0x30, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0};
                std::ofstream out(documents + "/progress.save", std::ios::binary | std::ios::trunc);
                out.write(reinterpret_cast<const char*>(progress), sizeof progress);
            }
            EXPECT_EQ(kvgame::GameSettings::GetUnlockFlags(), nullptr);
            StartGame();
            if (::testing::Test::HasFatalFailure())
                return;
            Step();
            srt::Array<bool>* flags = kvgame::GameSettings::GetUnlockFlags();
            ASSERT_NE(flags, nullptr);
            ASSERT_EQ(flags->Length(), 10);
            for (int32_t i = 0; i < 10; ++i)
                EXPECT_EQ((*flags)[i], i == 3 || i == 8) << i;
            EXPECT_EQ(kvgame::SaveSlots::bestScore, 12345);
            // The menu found what the scene gives it: the camera's two base
            // effects, its ten filter choices, the background particles and
            // the Christmas texture; the unlocked choices show.
            kvgame::SettingsMenu* settings = TitleSettingsMenu();
            ASSERT_NE(settings, nullptr);
            EXPECT_TRUE(settings->initialized);
            EXPECT_NE(kvapi::Ref<KavelEngine::Behaviour>(settings->baseEffectA), nullptr);
            EXPECT_NE(kvapi::Ref<KavelEngine::Behaviour>(settings->baseEffectB), nullptr);
            EXPECT_NE(kvapi::Ref<KavelEngine::ParticleSystem>(settings->particles), nullptr);
            EXPECT_NE(kvapi::Ref<KavelEngine::Texture>(settings->christmasTexture), nullptr);
            ASSERT_NE(settings->filterToggles, nullptr);
            ASSERT_EQ(settings->filterToggles->Length(), names::kFilterCount);
            for (int32_t i = 0; i < names::kFilterCount; ++i)
                EXPECT_EQ((*settings->filterToggles)[i]->get_gameObject()->get_activeSelf(), i == 3 || i == 8) << i;
            ExpectNoErrorBut(log, "Unable to find ");
            Finish();
        },
        [this] { TearDown(); });
}

// The character factory makes every kind a saved tile can name (and the
// maps' villagers), and a tile
// saved with occupants of the factory's kinds reads its whole record back:
// each occupant is made again and reads its own record, and the byte after
// the tile's record is where the next record starts.
TEST_F(SlotGoldenPlay, SavedOccupantsOfTheFactorysKindsLoadBackWithTheirWholeRecords)
{
    ExpectInFreshProcess(
        [this]
        {
            if (!OpenGameScene())
                return;
            Step();
            try
            {
                // What the test makes goes again before the quit.
                std::vector<kvgame::Character*> madeHere;
                for (int32_t kind : {0, 1, 2, 3, 4, 5, 6, 7, 8, 9})
                {
                    kvgame::Character* made = kvgame::Character::CreateCharacter(kind, 2);
                    ASSERT_NE(made, nullptr) << kind;
                    madeHere.push_back(made);
                    EXPECT_EQ(made->GetCharacterType(), kind == 8 ? 0 : kind);
                    EXPECT_EQ(made->IsMonster(), kind >= 1 && kind <= 7) << kind;
                }
                EXPECT_EQ(kvgame::Character::CreateCharacter(12, 2), nullptr);

                kvgame::MainGameController* controller = kvgame::MainGameController::GetInstance();
                ASSERT_NE(controller, nullptr);
                kvgame::WorldMap* map = (*controller->GetWorldMapManager()->maps)[0];
                // A layout's villagers come from the appearance library too.
                ASSERT_NE(map->freeCells, nullptr);
                ASSERT_GT(map->freeCells->get_Count(), 0);
                const int32_t before = map->characters->get_Count();
                map->SpawnCharacters(2);
                ASSERT_EQ(map->characters->get_Count(), before + 2);
                EXPECT_EQ(map->characters->get_Item(before + 1)->GetCharacterType(), 9);
                // Tiles left empty by the villagers just placed.
                std::vector<kvgame::MapTile*> empty;
                for (int32_t y = 0; y < map->height && empty.size() < 2; ++y)
                    for (int32_t x = 0; x < map->width && empty.size() < 2; ++x)
                        if (kvgame::MapTile* tile = map->GetTile(x, y);
                            tile != nullptr && tile->kind == 0 && tile->GetOccupants()->get_Count() == 0 &&
                            tile->GetPickups()->get_Count() == 0)
                            empty.push_back(tile);
                ASSERT_EQ(empty.size(), 2u);
                kvgame::Character* monster = kvgame::Character::CreateCharacter(3, 4);
                kvgame::Character* person = kvgame::Character::CreateCharacter(0, 0);
                empty[0]->AddOccupant(monster, true, false);
                empty[0]->AddOccupant(person, true, false);
                const std::string path = m_Root + "/Documents/tile.record";
                std::filesystem::create_directories(m_Root + "/Documents");
                {
                    auto* stream = kvapi::NewObject<srt::FileStream>();
                    stream->ctor(srt::StringNew(path.c_str()), srt::FileMode::Create);
                    auto* writer = kvapi::NewObject<srt::BinaryWriter>();
                    writer->ctor(stream);
                    empty[0]->Save(writer);
                    writer->Write(static_cast<uint8_t>(0x5A));
                    stream->Close();
                }
                auto* stream = kvapi::NewObject<srt::FileStream>();
                stream->ctor(srt::StringNew(path.c_str()), srt::FileMode::Open);
                auto* reader = kvapi::NewObject<srt::BinaryReader>();
                reader->ctor(stream);
                empty[1]->Load(reader, 7);
                EXPECT_EQ(reader->ReadByte(), 0x5A);
                stream->Close();
                srt::List<kvgame::Character*>* loaded = empty[1]->GetOccupants();
                ASSERT_EQ(loaded->get_Count(), 2);
                EXPECT_EQ(loaded->get_Item(0)->GetCharacterType(), 3);
                EXPECT_EQ(loaded->get_Item(0)->GetPower(), monster->GetPower());
                EXPECT_EQ(loaded->get_Item(1)->GetCharacterType(), 0);
                madeHere.insert(madeHere.end(), {monster, person, loaded->get_Item(0), loaded->get_Item(1)});
                for (kvgame::Character* made : madeHere)
                    KavelEngine::Object::Destroy(made->get_gameObject().object());
            }
            catch (const srt::ScriptException& e)
            {
                ADD_FAILURE() << "raised " << srt::StringToUTF8(srt::ObjectToString(e.Get()));
            }
            // The opening's music fade runs out before the player quits.
            for (int frame = 0; frame < 60; ++frame)
                Step();
            Finish();
        },
        [this] { TearDown(); });
}

namespace
{
std::vector<uint8_t> FileBytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Files shared by the two processes of the round trip, named after the
// test's own process: a sandbox lives only as long as one fresh process,
// and a fresh process runs the test's body again under a process id of its
// own.
std::string RoundTripPath(long testProcess, const char* what)
{
    return (std::filesystem::temp_directory_path() /
            ("kavel-save-round-trip-" + std::to_string(testProcess) + "-" + what))
        .string();
}
} // namespace

// The main world's lines of a written state dump, but the player's direction
// marker and revealed quests' effects.
std::vector<std::string> WorldDumpLines(const std::string& path)
{
    std::ifstream in(path);
    const std::string world = std::string(names::kMainWorld) + "/";
    const std::string marker = std::string("/") + names::kArrowsObject + "/";
    const std::string effect = std::string(names::kQuestRevealEffectObject) + "(Clone)";
    std::vector<std::string> kept;
    for (std::string line; std::getline(in, line);)
        if (line.rfind(world, 0) == 0 && line.find(marker) == std::string::npos &&
            line.find(effect) == std::string::npos)
            kept.push_back(line);
    return kept;
}

// The controller's home: a home of the start kind among the first map's
// start tiles, their first entry in a generated map (a loaded map lists
// them in cell order). Null when there is none.
kvgame::HomeTile* ExpectHomeOnFirstMap(kvgame::MainGameController* controller, bool generated)
{
    srt::Array<kvgame::WorldMap*>* maps = controller->GetWorldMapManager()->GetMaps();
    if (maps == nullptr || maps->Length() == 0)
    {
        ADD_FAILURE() << "the world has no maps";
        return nullptr;
    }
    srt::List<kvgame::MapTile*>* starts = (*maps)[0]->GetLocationTiles();
    kvgame::HomeTile* home = controller->GetHomeTile();
    EXPECT_NE(home, nullptr);
    if (home == nullptr || starts == nullptr || starts->get_Count() == 0)
        return nullptr;
    int32_t entry = 0;
    while (entry < starts->get_Count() && starts->get_Item(entry) != static_cast<kvgame::MapTile*>(home))
        ++entry;
    EXPECT_LT(entry, starts->get_Count());
    if (generated)
    {
        EXPECT_EQ(entry, 0);
    }
    EXPECT_TRUE(srt::ObjectIsInstanceOf(home, srt::ClassOf<kvgame::HomeTile>()));
    EXPECT_EQ(home->kind, 13);
    EXPECT_EQ((*maps)[0]->GetTileAt(home->GetGridPosition()), static_cast<kvgame::MapTile*>(home));
    return home;
}

// A new game from a fixed seed plays three years, each ending in the
// round's autosave (the player lets its turns pass); a fresh process then
// loads that slot into the game scene, and saving it at once (the opening's
// fade has not yet started the next round) writes the same bytes; the
// world it loaded is the world that was saved.
TEST_F(SlotGoldenPlay, ALoadedAutosaveSavesTheSameFile)
{
    ExpectInFreshProcess(
        [this]
        {
            const std::string slotCopy = RoundTripPath(::getppid(), "slot");
            ApplyPlayOptions({"-kavel-random-seed", "11", "-kavel-date", "2024-05-14"});
            if (!OpenGameScene())
                return;
            kvgame::MainGameController* controller = nullptr;
            ASSERT_TRUE(StepUntil(
                [&controller]
                {
                    controller = kvgame::MainGameController::GetInstance();
                    return controller != nullptr && controller->GetPhase() == kvgame::GamePhasePlayerTurn;
                },
                600, "the first player turn"));
            // The new game's start tile is the controller's home.
            if (kvgame::HomeTile* home = ExpectHomeOnFirstMap(controller, true))
                std::ofstream(RoundTripPath(::getppid(), "home"))
                    << home->GetGridPosition().x << " " << home->GetGridPosition().y;
            const std::string slot = m_Root + "/Documents/slot0.save";
            // The first round ends in the first autosave.
            ASSERT_TRUE(std::filesystem::exists(slot));
            int saves = 1;
            const int32_t firstYear = controller->GetYear();
            while (saves < 3 && !::testing::Test::HasFailure())
            {
                const int32_t year = controller->GetYear();
                // The player's turn passes without a move: the world's turn follows.
                controller->BeginWorldTurn();
                StepUntil([&] { return controller->GetPhase() == kvgame::GamePhasePlayerTurn &&
                                       controller->GetYear() == year + 1; },
                          1200, "the next year's player turn");
                ++saves;
            }
            EXPECT_EQ(controller->GetYear(), firstYear + 2);
            ASSERT_TRUE(std::filesystem::exists(slot));
            std::filesystem::copy_file(slot, slotCopy, std::filesystem::copy_options::overwrite_existing);
            kvauto::RegisterSceneDumpSection();
            std::ofstream(RoundTripPath(::getppid(), "saved-dump")) << kvauto::DumpGameState();
            for (int frame = 0; frame < 60; ++frame)
                Step();
            Finish();
        },
        [this] { TearDown(); });
    ExpectInFreshProcess(
        [this]
        {
            const std::string slotCopy = RoundTripPath(::getppid(), "slot");
            LogCapture log;
            ApplyPlayOptions({"-kavel-random-seed", "11", "-kavel-date", "2024-05-14"});
            const std::string documents = m_Root + "/Documents";
            std::filesystem::create_directories(documents);
            ASSERT_TRUE(std::filesystem::exists(slotCopy));
            std::filesystem::copy_file(slotCopy, documents + "/slot0.save",
                                       std::filesystem::copy_options::overwrite_existing);
            if (!OpenGameScene())
                return;
            Step();
            kvgame::MainGameController* controller = kvgame::MainGameController::GetInstance();
            ASSERT_NE(controller, nullptr);
            // The load links the controller's home to the saved start tile again.
            if (kvgame::HomeTile* home = ExpectHomeOnFirstMap(controller, false))
            {
                int x = -1, y = -1;
                std::ifstream(RoundTripPath(::getppid(), "home")) >> x >> y;
                EXPECT_EQ(home->GetGridPosition().x, x);
                EXPECT_EQ(home->GetGridPosition().y, y);
            }
            kvauto::RegisterSceneDumpSection();
            std::ofstream(RoundTripPath(::getppid(), "loaded-dump")) << kvauto::DumpGameState();
            ASSERT_TRUE(kvgame::SaveSlots::saveSlot(controller, 0));
            EXPECT_EQ(FileBytes(documents + "/slot0.save"), FileBytes(slotCopy));
            // Each loaded town has its marker again, on the marker layer.
            int towns = 0;
            srt::Array<kvgame::WorldMap*>* maps = controller->GetWorldMapManager()->GetMaps();
            for (int32_t m = 0; maps != nullptr && m < maps->Length(); ++m)
                for (int32_t x = 0; x < (*maps)[m]->width; ++x)
                    for (int32_t y = 0; y < (*maps)[m]->height; ++y)
                        if (kvgame::MapTile* tile = (*maps)[m]->GetTile(x, y);
                            tile != nullptr && srt::ObjectIsInstanceOf(tile, srt::ClassOf<kvgame::TownTile>()))
                        {
                            ++towns;
                            KavelEngine::Behaviour* marker = static_cast<kvgame::TownTile*>(tile)->marker;
                            ASSERT_NE(kvapi::Ref<KavelEngine::Behaviour>(marker), nullptr) << x << ", " << y;
                            EXPECT_EQ(marker->get_transform()->get_parent().object(),
                                      controller->GetWorldLootPresenter()->get_transform().object());
                        }
            EXPECT_GT(towns, 0);
            for (const auto& entry : std::filesystem::directory_iterator(documents))
                EXPECT_NE(entry.path().filename().string().rfind("load-error-", 0), 0u) << entry.path();
            ExpectNoErrorBut(log, "No quest log page could be made");
            for (int frame = 0; frame < 60; ++frame)
                Step();
            Finish();
        },
        [this] { TearDown(); });
    // The saved world's maps, tiles and characters stand as they stood,
    // under the same names, places and active states. The player's
    // direction marker is drawn anew when its turn begins, and a revealed
    // quest's effect removes itself after a moment: neither is saved.
    const std::vector<std::string> saved = WorldDumpLines(RoundTripPath(::getpid(), "saved-dump"));
    const std::vector<std::string> loaded = WorldDumpLines(RoundTripPath(::getpid(), "loaded-dump"));
    EXPECT_FALSE(saved.empty());
    // Only the lines that differ, in dump order.
    std::vector<std::string> onlySaved, onlyLoaded;
    std::set_difference(saved.begin(), saved.end(), loaded.begin(), loaded.end(), std::back_inserter(onlySaved));
    std::set_difference(loaded.begin(), loaded.end(), saved.begin(), saved.end(), std::back_inserter(onlyLoaded));
    EXPECT_EQ(onlySaved, std::vector<std::string>{});
    EXPECT_EQ(onlyLoaded, std::vector<std::string>{});
    for (const char* what : {"slot", "saved-dump", "loaded-dump", "home"})
        std::remove(RoundTripPath(::getpid(), what).c_str());
}
