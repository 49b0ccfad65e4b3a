#include "Classes/ShellOptions.h"
#include "Game/Autopilot/Autopilot.h"
#include "Game/Autopilot/GameRules.h"
#include "Game/Autopilot/GameStateDump.h"
#include "Game/Core/HolidayCalendar.h"
#include "Game/Localization/LocalizationCore.h"
#include "Game/Localization/LocalizationNames.h"
#include "Runtime/Platform/iOS/PlayerPrefs.h"
#include "Game/Autopilot/Tests/GamePlaySupport.h"
#include "Game/Characters/Character.h"
#include "Game/Characters/CharacterMover.h"
#include "Game/Characters/Equipment.h"
#include "Game/Core/DebugOptions.h"
#include "Game/Core/MainGameController.h"
#include "Game/Core/SceneNames.h"
#include "Game/Items/Lifespan.h"
#include "Game/Marriage/CandidatePanel.h"
#include "Game/Marriage/MarriageScreen.h"
#include "Game/Menus/MessageBox.h"
#include "Game/Quests/Quest.h"
#include "Game/Quests/QuestManager.h"
#include "Game/Saves/SaveSlots.h"
#include "Game/Tiles/Item.h"
#include "Game/Tiles/MapTile.h"
#include "Game/World/LairTile.h"
#include "Game/World/TownTile.h"
#include "Game/World/WorldMap.h"
#include "Game/Ui/DialogManager.h"
#include "Game/Ui/FightPanel.h"
#include "ScriptAPI/Core/GameObject.h"
#include "ScriptAPI/Core/Resources.h"
#include "ScriptAPI/Core/SceneManagement.h"
#include "ScriptAPI/Core/Transform.h"
#include "ScriptAPI/Platform/Time.h"
#include "TestSupport/FreshProcess.h"
#include "UIToolkit/Graphics/Text.h"
#include "Tools/GameData/SlotGoldens.h"
#include "Tools/GameData/UIContent.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <gtest/gtest.h>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace
{
namespace names = kvgame::names;

// Input reaches the engine as the shell's host posts it; the rest is kept.
struct AutopilotRecordingHost final : kvauto::AutopilotHost
{
    std::vector<std::string> lines;
    std::vector<std::string> shots;
    std::vector<int32_t> keys;
    std::vector<int32_t> touches; // their phases
    int status = -1;
    void Key(int32_t code, bool down) override
    {
        if (down)
            keys.push_back(code);
        ShellAutopilotHost().Key(code, down);
    }
    void MouseButton(int32_t, bool, double, double) override {}
    void Touch(int32_t phase, int64_t finger, double x, double y) override
    {
        touches.push_back(phase);
        ShellAutopilotHost().Touch(phase, finger, x, y);
    }
    void RequestScreenshot(const std::string& fileName) override { shots.push_back(fileName); }
    void Print(const std::string& line) override { lines.push_back(line); }
    void EndRun(int value) override { status = value; }
};

// A bound against a hang only: the menu's taps and the scene load (many
// frames on a loaded machine, as the load runs beside them) come first.
constexpr int kPlayFrameBound = 20000;

using YearSlots = std::map<int32_t, std::string>; // year -> the slot file's bytes
std::string SlotFileIn(const std::string& documents);
std::string FileText(const std::string& path);
gamedata::GameContent WithTownsOnTheStartMap();

class AutopilotPlay : public GamePlay
{
protected:
    // The game's data (or `content`) in the player, with the game's rules alone.
    bool StartWithTheGameRules(const gamedata::GameContent* content = nullptr)
    {
        StartGame(content);
        if (::testing::Test::HasFatalFailure())
            return false;
        kvauto::AutopilotRules().clear();
        kvauto::AddGameAutopilotRules();
        // Plays of one seed compare their years, so their frames must not
        // depend on the loading thread's pace.
        m_LoadsBeforeFrames = true;
        return true;
    }

    // Through the menu into the game, up to the player's first turn (the
    // scene loads on the loading thread while the frames run).
    void PlayIntoTheFirstTurn(AutopilotRecordingHost& host)
    {
        for (int counted = 0, frames = 0; counted < 6000 && frames < 6000 + kLoadingFrameCap; ++frames)
        {
            counted += StepCountingLoads([&](int frame) { kvauto::RunAutopilot(frame, 3, host); }) ? 0 : 1;
            kvgame::MainGameController* game = kvgame::MainGameController::GetInstance();
            if (ActiveBuildIndex() == names::kGameSceneIndex && game != nullptr && game->CanPlayerAct())
                return;
        }
    }

    // Steps with the game's rules before every frame until a rule ends the
    // run or `limit` frames have passed; `each`, then m_AfterEachFrame, see
    // the state after each frame.
    void PlayUntilTheEnd(AutopilotRecordingHost& host, int years, int limit, const std::function<void()>& each = {})
    {
        for (int counted = 0, frames = 0; counted < limit && frames < limit + kLoadingFrameCap && host.status < 0; ++frames)
        {
            counted += StepCountingLoads([&](int frame) { kvauto::RunAutopilot(frame, years, host); }) ? 0 : 1;
            if (each)
                each();
            if (m_AfterEachFrame)
                m_AfterEachFrame();
        }
    }

    // Checks of a test's own after each frame of a play that a fixture
    // helper runs (a long run serves more than one check).
    std::function<void()> m_AfterEachFrame;

    // Plays `years` years from seed 1 on the world with towns on the start
    // map, keeping the slot file as it stands when each year begins;
    // `eachYear` sees the game then.
    YearSlots PlayKeepingEachYearsSlot(AutopilotRecordingHost& host, int years, int limit,
                                       const std::function<void(kvgame::MainGameController*)>& eachYear = {})
    {
        YearSlots slots;
        ApplyPlayOptions({"-kavel-random-seed", "1", "-kavel-date", "2023-06-01"});
        const gamedata::GameContent content = WithTownsOnTheStartMap();
        if (!StartWithTheGameRules(&content))
            return slots;
        // A year's slot is the autosave that hands the player its first turn
        // of that year; the round before it may take frames (a reward's flight).
        int32_t year = -1;
        bool awaitingTurn = false;
        PlayUntilTheEnd(host, years, limit,
                        [&]
                        {
                            kvgame::MainGameController* game = kvgame::MainGameController::GetInstance();
                            if (ActiveBuildIndex() != names::kGameSceneIndex || game == nullptr)
                                return;
                            if (game->GetYear() != year)
                            {
                                year = game->GetYear();
                                awaitingTurn = true;
                            }
                            if (!awaitingTurn || game->GetPhase() != kvgame::GamePhasePlayerTurn)
                                return;
                            awaitingTurn = false;
                            if (const std::string slot = SlotFileIn(m_Root + "/Documents"); !slot.empty())
                                slots[year] = FileText(slot);
                            if (eachYear)
                                eachYear(game);
                        });
        return slots;
    }
};
} // namespace

// From the menu scene the autopilot starts a new game through the title
// menu's own controls, by one tap each on the play control, the first empty
// slot's entry (slot 0 in a fresh sandbox) and the new-game box's start
// button, without the tutorial; it takes the player's turns by the arrow keys, prints a line and
// asks for a frame at each of three year changes, and then ends the run with
// status 0; the player walked a tile each year and grew three years older.
TEST_F(AutopilotPlay, ANewGameFromTheMenuPlaysThreeYearsAndEndsWithStatusZero)
{
    ExpectInFreshProcess(
        [this]
        {
            if (!StartWithTheGameRules())
                return;
            AutopilotRecordingHost host;
            std::set<kvgame::MapTile*> tiles;
            int32_t startAge = -1;
            int menuFrames = 0;
            PlayUntilTheEnd(host, 3, kPlayFrameBound,
                            [&]
                            {
                                if (ActiveBuildIndex() == names::kMenuSceneIndex)
                                    ++menuFrames;
                                kvgame::MainGameController* game = kvgame::MainGameController::GetInstance();
                                if (ActiveBuildIndex() != names::kGameSceneIndex || game == nullptr ||
                                    game->GetPlayerCharacter() == nullptr)
                                    return;
                                kvgame::Character* player = game->GetPlayerCharacter();
                                if (startAge < 0)
                                    startAge = player->GetAge();
                                if (player->GetTile() != nullptr)
                                    tiles.insert(player->GetTile());
                            });
            EXPECT_EQ(host.status, 0);
            EXPECT_GE(menuFrames, kvauto::kMenuFrames - 1);
            kvgame::DebugOptions* options = kvgame::DebugOptions::GetInstance();
            ASSERT_NE(options, nullptr);
            EXPECT_EQ(options->saveSlot, 0);
            EXPECT_FALSE(options->tutorialActive);
            EXPECT_EQ(host.touches, (std::vector<int32_t>{0, 3, 0, 3, 0, 3}));
            kvgame::MainGameController* game = kvgame::MainGameController::GetInstance();
            ASSERT_NE(game, nullptr);
            kvgame::Character* player = game->GetPlayerCharacter();
            ASSERT_NE(player, nullptr);
            ASSERT_EQ(host.lines.size(), 3u);
            for (size_t i = 0; i < host.lines.size(); ++i)
                EXPECT_EQ(host.lines[i].rfind("autopilot: year " + std::to_string(i + 1) + ", generation 1, age ", 0),
                          0u)
                    << host.lines[i];
            EXPECT_EQ(host.lines.back(), kvauto::YearLine());
            EXPECT_EQ(host.shots, (std::vector<std::string>{"year-1.png", "year-2.png", "year-3.png"}));
            EXPECT_EQ(player->GetAge(), startAge + 3);
            EXPECT_GE(tiles.size(), 2u) << "the player never left its tile";
            for (int32_t key : host.keys)
                EXPECT_TRUE(key == 13 || (key >= 273 && key <= 276)) << key;
            // Nothing is pressed after the last year.
            EXPECT_EQ(game->GetYear(), 3);
            EXPECT_EQ(game->GetPhase(), kvgame::GamePhasePlayerTurn);
            // The item prototypes outlive the scene change's unused-asset collection.
            EXPECT_NE(kvgame::ItemDatabase::CreateLoot(1, 5), nullptr);
            SettleBeforeTheQuit();
            Finish();
        },
        [this] { TearDown(); });
}

// Slots already saved are passed over: with slots 0 and 1 saved, the menu
// rule's new game goes into slot 2, and the saved files stay as they were.
TEST_F(AutopilotPlay, TheMenuRulesNewGameTakesTheFirstEmptySlot)
{
    ExpectInFreshProcess(
        [this]
        {
            const std::string documents = m_Root + "/Documents";
            std::filesystem::create_directories(documents);
            const std::vector<uint8_t> saved = gamedata::GoldenSlotFile(7);
            const auto slotFile = [&documents](int slot) { return documents + "/slot" + std::to_string(slot) + ".save"; };
            for (int slot : {0, 1})
            {
                std::ofstream out(slotFile(slot), std::ios::binary | std::ios::trunc);
                out.write(reinterpret_cast<const char*>(saved.data()), static_cast<std::streamsize>(saved.size()));
            }
            if (!StartWithTheGameRules())
                return;
            AutopilotRecordingHost host;
            PlayIntoTheFirstTurn(host);
            ASSERT_EQ(ActiveBuildIndex(), names::kGameSceneIndex);
            kvgame::DebugOptions* options = kvgame::DebugOptions::GetInstance();
            ASSERT_NE(options, nullptr);
            EXPECT_EQ(options->saveSlot, 2);
            for (int slot : {0, 1})
            {
                std::ifstream in(slotFile(slot), std::ios::binary);
                const std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
                EXPECT_EQ(bytes, saved) << "slot " << slot;
            }
            SettleBeforeTheQuit();
            Finish();
        },
        [this] { TearDown(); });
}

// An open fight panel: the fighters walk to the fight points of its
// markers, its default action (Return) fights to the end and the panel
// closes; a held key goes up on the next frame.
TEST_F(AutopilotPlay, ReturnFightsAnOpenFightPanelToItsClose)
{
    ExpectInFreshProcess(
        [this]
        {
            if (!StartWithTheGameRules())
                return;
            AutopilotRecordingHost host;
            PlayIntoTheFirstTurn(host);
            kvgame::MainGameController* game = kvgame::MainGameController::GetInstance();
            ASSERT_NE(game, nullptr);
            ASSERT_TRUE(game->CanPlayerAct());
            kvgame::Character* player = game->GetPlayerCharacter();
            kvgame::Character* monster = MonsterOnTile(player->GetTile());
            ASSERT_NE(monster, nullptr);
            player->SetDefense(1000); // no strike hurts the player
            KavelEngine::Transform* parent = player->get_transform()->get_parent().object();
            monster->TakeTurn();
            kvgame::DialogManager* dialogs = game->GetDialogManager();
            ASSERT_TRUE(dialogs->IsOpen());
            auto* panel = static_cast<kvgame::FightPanel*>(dialogs->GetCurrentDialog());
            // The intro walks both to the fight points the markers give; then
            // the flee button shows (no boss).
            StepUntil([panel] { return panel->IsOpen() && panel->GetWalkingCount() == 0; }, 300, "the intro");
            Step();
            const auto at = [](kvgame::Character* c)
            {
                const KavelEngine::Vector3 p = c->get_transform()->get_localPosition();
                return std::pair<float, float>{p.x, p.y};
            };
            EXPECT_EQ(at(player), (std::pair<float, float>{panel->playerFightPoint.x, panel->playerFightPoint.y}));
            EXPECT_EQ(at(monster), (std::pair<float, float>{panel->opponentFightPoint.x, panel->opponentFightPoint.y}));
            EXPECT_LT(panel->playerFightPoint.x, panel->opponentFightPoint.x);
            ASSERT_NE(panel->fleeButton, nullptr);
            EXPECT_TRUE(panel->fleeButton->get_activeSelf());
            host.keys.clear();
            for (int i = 0; i < 1500 && dialogs->IsOpen(); ++i)
                Step([&](int frame) { kvauto::RunAutopilot(frame, 3, host); });
            EXPECT_FALSE(dialogs->IsOpen());
            // The fight button went away: the panel fought, not closed.
            ASSERT_NE(panel->fightButton, nullptr);
            EXPECT_FALSE(panel->fightButton->get_activeSelf());
            ASSERT_FALSE(host.keys.empty());
            for (int32_t key : host.keys)
                EXPECT_EQ(key, 13);
            EXPECT_EQ(player->get_transform()->get_parent().object(), parent);
            SettleBeforeTheQuit();
            Finish();
        },
        [this] { TearDown(); });
}

// A game in which no year passes: after 3,600 frames the run prints the
// phase, the open dialog and the running actor and ends with status 1.
TEST_F(AutopilotPlay, AGameWithoutAYearFor3600FramesEndsWithStatusOne)
{
    ExpectInFreshProcess(
        [this]
        {
            if (!StartWithTheGameRules())
                return;
            AutopilotRecordingHost host;
            bool held = false;
            // The bound only guards against a hang: the menu's taps and the
            // scene load (many frames on a loaded machine) come before the stall.
            PlayUntilTheEnd(host, 3, 6 * kvauto::kStallFrames,
                            [&]
                            {
                                // A mover with no way open, not even staying, holds the player at its first turn.
                                kvgame::MainGameController* game = kvgame::MainGameController::GetInstance();
                                if (!held && ActiveBuildIndex() == names::kGameSceneIndex && game != nullptr &&
                                    game->CanPlayerAct())
                                {
                                    game->GetPlayerCharacter()->GetMover()->allowedDirections->Clear();
                                    held = true;
                                }
                            });
            ASSERT_TRUE(held);
            EXPECT_EQ(host.status, 1);
            EXPECT_EQ(host.lines,
                      (std::vector<std::string>{"autopilot: no year passed in 3600 frames; phase 2, dialog none, actor none"}));
            EXPECT_TRUE(host.keys.empty());
            SettleBeforeTheQuit();
            Finish();
        },
        [this] { TearDown(); });
}

namespace
{
std::vector<int32_t> g_Answers;

struct AutopilotBoxListener : srt::Object
{
    KV_CLASS(AutopilotBoxListener);
    static void OnButton(int32_t index) { g_Answers.push_back(index); }
};
} // namespace

void AutopilotBoxListener::RegisterClass(srt::ClassBuilder<AutopilotBoxListener>& c)
{
    c.method<&AutopilotBoxListener::OnButton>("OnButton");
}

namespace
{
const srt::ImageRegistration kAutopilotBoxImage[] = {
    [](srt::ImageBuilder& image) { image.add<AutopilotBoxListener>("GameTest", "AutopilotBoxListener"); },
};
const bool g_AutopilotBoxImage = (srt::DeclareImage("AutopilotPlayTests.dll", kAutopilotBoxImage, 1), true);

// The game's content with a message box of two buttons in the game scene,
// each button's click answering with its index.
gamedata::GameContent WithMessageBox()
{
    namespace gd = gamedata;
    gd::GameContent content = gd::MakeGameContent(false);
    gd::ContentScene& game = content.scenes[1];
    const int box = static_cast<int>(game.objects.size());
    gd::ContentObject boxObject;
    boxObject.name = "Message Box";
    boxObject.behaviours.push_back({"MessageBox", {}});
    game.objects.push_back(boxObject);
    gd::AddRectObject(game, names::kMessageBackdrop, box, {0, 0}, {20, 12}, {gd::UIImage()});
    const int panel = gd::AddRectObject(game, names::kMessagePanel, box, {0, 0}, {6, 3}, {gd::UIImage()});
    gd::AddRectObject(game, names::kMessageIcon, panel, {-2.5f, 1}, {0.5f, 0.5f}, {gd::UIImage()});
    gd::AddRectObject(game, names::kMessageTitle, panel, {0, 1}, {6, 0.5f}, {gd::UIText("")});
    gd::AddRectObject(game, names::kMessageText, panel, {0, 0.4f}, {6, 0.5f}, {gd::UIText("")});
    const int row = gd::AddRectObject(game, names::kMessageButtons, panel, {0, -1}, {6, 1});
    for (int i = 0; i < 2; ++i)
    {
        const std::string name = "Answer " + std::to_string(i);
        gd::UISelectable selectable;
        selectable.targetGraphic = name;
        gd::UIListener answer;
        answer.target = "Message Box";
        answer.targetClass = "MessageBox";
        answer.method = "OnButton";
        answer.argument = gd::UIListener::kInt;
        answer.number = i;
        const int button = gd::AddRectObject(game, name, row, {-1.5f + 3.0f * static_cast<float>(i), 0}, {2, 0.8f},
                                             {gd::UIImage(), gd::UIButton(selectable, {answer})});
        gd::AddRectObject(game, "Answer Text", button, {0, 0}, {2, 0.8f}, {gd::UIText("")});
    }
    return content;
}
} // namespace

// While the message box waits for an answer, its first button is pressed
// (by its click event), before any other rule acts.
TEST_F(AutopilotPlay, AWaitingMessageBoxIsAnsweredByItsFirstButton)
{
    ASSERT_TRUE(g_AutopilotBoxImage);
    ExpectInFreshProcess(
        [this]
        {
            const gamedata::GameContent content = WithMessageBox();
            if (!StartWithTheGameRules(&content))
                return;
            AutopilotRecordingHost host;
            PlayIntoTheFirstTurn(host);
            ASSERT_NE(kvgame::MessageBox::s_Instance, nullptr);
            auto* labels = kvgame::MessageBox::Labels::New(2);
            (*labels)[0] = srt::StringNew("Yes");
            (*labels)[1] = srt::StringNew("No");
            kvgame::MessageBox::Show(srt::StringNew("Title"), srt::StringNew("Text"),
                                     static_cast<kvgame::MessageBoxButtonHandler*>(srt::DelegateNew(
                                         srt::ClassOf<kvgame::MessageBoxButtonHandler>(), nullptr,
                                         srt::ClassGetMethodByName(srt::ClassOf<AutopilotBoxListener>(), "OnButton", 1))),
                                     nullptr, labels);
            ASSERT_TRUE(kvgame::MessageBox::IsShowing());
            host.keys.clear();
            Step([&](int frame) { kvauto::RunAutopilot(frame, 3, host); });
            EXPECT_EQ(g_Answers, (std::vector<int32_t>{0}));
            EXPECT_FALSE(kvgame::MessageBox::IsShowing());
            EXPECT_TRUE(host.keys.empty()); // the player's turn waited
            SettleBeforeTheQuit();
            Finish();
        },
        [this] { TearDown(); });
}

namespace
{
// The towns of the map, nearest to the cell first.
std::vector<kvgame::TownTile*> TownsOf(kvgame::WorldMap* map)
{
    std::vector<kvgame::TownTile*> towns;
    for (int32_t x = 0; x < map->width; ++x)
        for (int32_t y = 0; y < map->height; ++y)
            if (kvgame::MapTile* tile = map->GetTile(x, y);
                tile != nullptr && srt::ObjectIsInstanceOf(tile, srt::ClassOf<kvgame::TownTile>()))
                towns.push_back(static_cast<kvgame::TownTile*>(tile));
    return towns;
}

kvgame::MarriageScreen* OpenMarriageScreen(kvgame::MainGameController* game)
{
    kvgame::DialogManager* dialogs = game->GetDialogManager();
    if (dialogs == nullptr || !dialogs->IsOpen())
        return nullptr;
    kvgame::StagePanel* open = dialogs->GetCurrentDialog();
    return open != nullptr && srt::ObjectIsInstanceOf(open, srt::ClassOf<kvgame::MarriageScreen>())
               ? static_cast<kvgame::MarriageScreen*>(open)
               : nullptr;
}
} // namespace

// A player of 30 beside a town that marries for free: the autopilot walks
// there, enters it, taps the first slot twice, lets the board
// pick, answers the name box and waits; the wedding makes the player the heir
// of the next generation, the world moves on 16 years, the screen closes
// once and the time scale is 1 again.
TEST_F(AutopilotPlay, AtThirtyThePlayerMarriesInATownAndTheGameGoesIntoTheNextGeneration)
{
    ExpectInFreshProcess(
        [this]
        {
            ApplyPlayOptions({"-kavel-random-seed", "11", "-kavel-date", "2023-06-01"});
            if (!StartWithTheGameRules())
                return;
            AutopilotRecordingHost host;
            PlayIntoTheFirstTurn(host);
            kvgame::MainGameController* game = kvgame::MainGameController::GetInstance();
            ASSERT_NE(game, nullptr);
            kvgame::Character* player = game->GetPlayerCharacter();
            ASSERT_NE(player, nullptr);
            ASSERT_NE(player->GetWorldMap(), nullptr);
            // The start map's one town is the player's home, where the
            // player starts, with its one resident: at level 1 and with free
            // marriage.
            ASSERT_EQ(TownsOf(player->GetWorldMap()),
                      (std::vector<kvgame::TownTile*>{game->GetHomeTile()}));
            kvgame::TownTile* town = game->GetHomeTile();
            ASSERT_NE(town, nullptr);
            town->SetLevel(1);
            town->SetFreeMarriage(true);
            town->RefreshCandidates(false);
            ASSERT_EQ(town->GetCandidates()->get_Count(), 1);
            kvgame::Lifespan* years = player->GetLifespan();
            ASSERT_NE(years, nullptr);
            years->SetBirthYear(game->GetYear() - kvauto::kMarriageAge);
            ASSERT_GE(player->GetAge(), kvauto::kMarriageAge);
            const int32_t generation = game->GetGeneration();

            int weddingCloses = 0;
            bool wasWedding = false;
            int32_t yearBefore = game->GetYear();
            int32_t yearAfter = -1;
            kvgame::TownTile* weddingTown = nullptr;
            std::string title;    // the screen's title with the candidate chosen
            std::string headline; // the candidate panel's
            for (int i = 0; i < 20000 && host.status < 0; ++i)
            {
                const int32_t year = game->GetYear();
                Step([&](int frame) { kvauto::RunAutopilot(frame, 100, host); });
                kvgame::MarriageScreen* screen = OpenMarriageScreen(game);
                if (screen != nullptr && screen->GetSelectedSlot() == 0 && screen->titleText != nullptr &&
                    screen->characterPanel != nullptr && screen->characterPanel->headline != nullptr)
                {
                    title = srt::StringToUTF8(screen->titleText->get_text());
                    headline = srt::StringToUTF8(screen->characterPanel->headline->get_text());
                }
                const bool wedding = screen != nullptr && screen->spouse != nullptr;
                if (wedding)
                    weddingTown = screen->town;
                if (wasWedding && screen == nullptr)
                    ++weddingCloses;
                wasWedding = wedding;
                if (yearAfter < 0 && game->GetGeneration() != generation)
                {
                    yearBefore = year;
                    yearAfter = game->GetYear();
                }
                if (yearAfter >= 0 && screen == nullptr)
                    break;
            }
            std::string seen;
            for (const std::string& line : host.lines)
                seen += "\n" + line;
            ASSERT_EQ(game->GetGeneration(), generation + 1) << "no wedding; status " << host.status << seen;
            EXPECT_EQ(yearAfter, yearBefore + 16);
            EXPECT_EQ(weddingCloses, 1);
            EXPECT_EQ(OpenMarriageScreen(game), nullptr);
            EXPECT_FALSE(kvgame::MessageBox::IsShowing());
            EXPECT_EQ(KavelEngine::Time::get_timeScale(), 1.0f);
            // The heir was born at the wedding and the world moved on since.
            EXPECT_LT(player->GetAge(), kvauto::kMarriageAge);
            EXPECT_EQ(weddingTown, town);
            ASSERT_FALSE(title.empty()) << "the candidate was never shown";
            EXPECT_EQ(title.rfind(srt::StringToUTF8(town->GetDisplayName()), 0), 0u) << title;
            EXPECT_EQ(title.back(), '1') << title; // the town's level
            EXPECT_FALSE(headline.empty());
            EXPECT_EQ(town->GetChampion(), player);
            EXPECT_NE(std::find(host.keys.begin(), host.keys.end(), 13), host.keys.end()) << "the town was not entered";
            EXPECT_EQ(host.status, -1);
            SettleBeforeTheQuit();
            Finish();
        },
        [this] { TearDown(); });
}

namespace
{
// A fault line for each slot of the character that holds a destroyed piece.
void AddDestroyedPieces(kvgame::Character* c, const std::string& where, std::vector<std::string>& faults)
{
    srt::Array<kvgame::Equipment*>* slots = kvapi::Ref<kvgame::Character>(c) != nullptr ? c->GetEquipment() : nullptr;
    for (int32_t i = 0; slots != nullptr && i < slots->Length(); ++i)
        if (kvgame::Equipment* piece = slots->data()[i]; piece != nullptr && kvapi::Ref<kvgame::Equipment>(piece) == nullptr)
            faults.push_back(where + ": " + srt::StringToUTF8(c->get_name()) + " holds a destroyed piece in slot " +
                             std::to_string(i));
}

// What must hold between two years: the quest manager's quests are alive,
// every tile's quest index is one the manager holds or none, every living lair boss stands on some tile, a
// locked lair whose spawn came has its boss, every
// living town champion is among its tile's occupants and stands on it (as its saved link needs), linked
// portals point at each other, no turn queue holds a destroyed actor, and
// no character on a tile or waiting in a town holds a destroyed piece.
// One line per fault.
std::vector<std::string> WorldFaults(kvgame::MainGameController* game)
{
    std::vector<std::string> faults;
    kvgame::QuestManager* quests = game->GetQuestManager();
    const int32_t questCount = quests != nullptr && quests->quests != nullptr ? quests->quests->get_Count() : 0;
    for (int32_t i = 0; i < questCount; ++i)
        if (kvapi::Ref<kvgame::Quest>(quests->quests->get_Item(i)) == nullptr)
            faults.push_back("quest " + std::to_string(i) + " of the manager is destroyed");
    std::set<kvgame::Character*> standing;
    std::vector<kvgame::LairTile*> lairs;
    std::vector<kvgame::TownTile*> towns;
    srt::Array<kvgame::WorldMap*>* maps = game->mainWorld != nullptr ? game->mainWorld->GetMaps() : nullptr;
    for (int32_t m = 0; maps != nullptr && m < maps->Length(); ++m)
    {
        kvgame::WorldMap* map = maps->data()[m];
        if (kvapi::Ref<kvgame::WorldMap>(map) == nullptr)
            continue;
        for (int32_t x = 0; x < map->width; ++x)
            for (int32_t y = 0; y < map->height; ++y)
            {
                kvgame::MapTile* tile = map->GetTile(x, y);
                if (kvapi::Ref<kvgame::MapTile>(tile) == nullptr)
                    continue;
                const std::string at =
                    "map " + std::to_string(m) + " (" + std::to_string(x) + ", " + std::to_string(y) + ")";
                if (quests != nullptr && tile->GetQuest() != nullptr)
                    if (const int32_t index = quests->GetQuestIndex(tile->GetQuest());
                        index != kvgame::QuestManager::kNoQuest && index >= questCount)
                        faults.push_back(at + ": quest index " + std::to_string(index));
                if (srt::List<kvgame::Character*>* occupants = tile->occupants)
                    for (int32_t i = 0; i < occupants->get_Count(); ++i)
                        standing.insert(occupants->get_Item(i));
                for (int32_t i = 0; tile->occupants != nullptr && i < tile->occupants->get_Count(); ++i)
                    AddDestroyedPieces(tile->occupants->get_Item(i), at, faults);
                if (srt::ObjectIsInstanceOf(tile, srt::ClassOf<kvgame::TownTile>()))
                    if (srt::List<kvgame::Character*>* candidates = static_cast<kvgame::TownTile*>(tile)->GetCandidates())
                        for (int32_t i = 0; i < candidates->get_Count(); ++i)
                            AddDestroyedPieces(candidates->get_Item(i), at + ", a candidate", faults);
                if (srt::ObjectIsInstanceOf(tile, srt::ClassOf<kvgame::LairTile>()))
                    lairs.push_back(static_cast<kvgame::LairTile*>(tile));
                if (srt::ObjectIsInstanceOf(tile, srt::ClassOf<kvgame::TownTile>()))
                    towns.push_back(static_cast<kvgame::TownTile*>(tile));
                if (srt::ObjectIsInstanceOf(tile, srt::ClassOf<kvgame::PortalTile>()))
                {
                    auto* portal = static_cast<kvgame::PortalTile*>(tile);
                    kvgame::PortalTile* partner = portal->GetPartner();
                    if (kvapi::Ref<kvgame::PortalTile>(partner) != nullptr && partner->GetPartner() != portal)
                        faults.push_back(at + ": its portal's partner points elsewhere");
                }
            }
    }
    for (kvgame::LairTile* lair : lairs)
        if (kvapi::Ref<kvgame::Character>(lair->boss) != nullptr && standing.count(lair->boss) == 0)
            faults.push_back("a lair's boss stands on no tile");
        else if (kvapi::Ref<kvgame::Character>(lair->boss) == nullptr && !lair->IsUnlocked() &&
                 lair->nextSpawnYear <= game->GetYear())
            faults.push_back("a locked lair made no boss at its spawn in year " + std::to_string(lair->nextSpawnYear));
    for (kvgame::TownTile* town : towns)
        if (kvgame::Character* champion = town->GetChampion();
            kvapi::Ref<kvgame::Character>(champion) != nullptr &&
            (kvapi::Ref<kvgame::MapTile>(champion->GetTile()) == nullptr ||
             !champion->GetTile()->GetOccupants()->Contains(champion)))
            faults.push_back(std::string("a town's champion is not among its tile's occupants") +
                             (champion == game->GetPlayerCharacter() ? " (the player)" : "") +
                             (champion->GetTile() == nullptr ? " (no tile)" : "") +
                             (champion->HasYearsLeft() ? "" : " (no years left)"));
        else if (kvapi::Ref<kvgame::Character>(champion) != nullptr && game->GetWorldMapManager() != nullptr)
        {
            const KavelEngine::Vector3 at = champion->get_transform()->get_position();
            if (game->GetWorldMapManager()->GetTileAtPosition(at.x, at.y) != champion->GetTile())
                faults.push_back("a town's champion stands away from its tile at " + std::to_string(at.x) + ", " +
                                 std::to_string(at.y) + (champion == game->GetPlayerCharacter() ? " (the player)" : "") +
                                 (champion->IsWalking() ? " (walking)" : ""));
        }
    if (srt::List<kvgame::TurnQueue*>* queues = game->turnQueues)
        for (int32_t q = 0; q < queues->get_Count(); ++q)
            if (kvgame::TurnQueue* queue = queues->get_Item(q); queue != nullptr && queue->_array != nullptr)
                for (int32_t i = 0; i < queue->_size; ++i)
                {
                    srt::Object* actor = queue->_array->data()[(queue->_head + i) % queue->_array->Length()];
                    if (actor != nullptr && srt::ObjectIsInstanceOf(actor, srt::ClassOf<KavelEngine::Object>()) &&
                        kvapi::Ref<KavelEngine::Object>(static_cast<KavelEngine::Object*>(actor)) == nullptr)
                        faults.push_back("turn queue " + std::to_string(q) + " holds a destroyed actor");
                }
    return faults;
}

// The game's content with towns on the start map: its layout is one of the
// town layouts instead of the single start.
gamedata::GameContent WithTownsOnTheStartMap()
{
    gamedata::GameContent content = gamedata::MakeGameContent(false);
    for (gamedata::ContentObject& o : content.scenes[1].objects)
        if (o.name == names::kStartMapName)
            for (gamedata::ContentBehaviour& b : o.behaviours)
                if (b.className == "WorldMapLayoutC")
                    b.className = "WorldMapLayoutA";
    return content;
}
} // namespace

namespace
{
// Files the fresh processes of one test share, named after the test's own
// process (each fresh process has a sandbox of its own).
std::string SharedPath(long testProcess, const std::string& what)
{
    return (std::filesystem::temp_directory_path() / ("kavel-sixty-years-" + std::to_string(testProcess) + "-" + what))
        .string();
}

std::string FileText(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Year, length and bytes of each record, one after the other.
void WriteYearSlots(const std::string& path, const YearSlots& slots)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    for (const auto& [year, bytes] : slots)
        out << year << ' ' << bytes.size() << '\n' << bytes;
}

YearSlots ReadYearSlots(const std::string& path)
{
    YearSlots slots;
    std::ifstream in(path, std::ios::binary);
    int32_t year = 0;
    size_t size = 0;
    while (in >> year >> size && in.get() == '\n')
    {
        std::string bytes(size, '\0');
        in.read(bytes.data(), static_cast<std::streamsize>(size));
        slots[year] = std::move(bytes);
    }
    return slots;
}

// The one slot file of the sandbox's Documents, or none.
std::string SlotFileIn(const std::string& documents)
{
    std::error_code ignored;
    for (const auto& entry : std::filesystem::directory_iterator(documents, ignored))
        if (const std::string name = entry.path().filename().string();
            name.rfind("slot", 0) == 0 && entry.path().extension() == ".save")
            return entry.path().string();
    return {};
}

// What sixty years of play from seed 1 (that of scripts/run) on a world
// whose start map has towns show: the player marries from age 30 and the
// game goes through at least two generation changes, each raising the
// generation by 1 and the year by 16; after every year the time scale is 1,
// the world holds together (quests, lairs, portals, turn queues) and no town
// of the player's map holds more than three candidates or a destroyed one.
struct SixtyYearsChecks
{
    int32_t generation = -1;
    int32_t year = -1;
    std::vector<std::pair<int32_t, int32_t>> changes; // generation and year steps
    int yearsChecked = 0;

    void AfterFrame()
    {
        kvgame::MainGameController* game = kvgame::MainGameController::GetInstance();
        const RuntimeScene* scene = GetRuntimeSceneManager().GetActiveScene();
        if (scene == nullptr || scene->GetBuildIndex() != names::kGameSceneIndex || game == nullptr ||
            game->GetPlayerCharacter() == nullptr)
            return;
        if (generation >= 0 && game->GetGeneration() != generation)
            changes.emplace_back(game->GetGeneration() - generation, game->GetYear() - year);
        const bool newYear = year >= 0 && game->GetYear() != year;
        generation = game->GetGeneration();
        year = game->GetYear();
        // A year may turn while a panel (a fight, the marriage
        // screen) holds the characters on its stage.
        if (!newYear || (game->GetDialogManager() != nullptr && game->GetDialogManager()->IsOpen()))
            return;
        ++yearsChecked;
        EXPECT_EQ(KavelEngine::Time::get_timeScale(), 1.0f) << "year " << year;
        for (const std::string& fault : WorldFaults(game))
            ADD_FAILURE() << "year " << year << ": " << fault;
        kvgame::WorldMap* map = game->GetPlayerCharacter()->GetWorldMap();
        if (map == nullptr)
            return;
        for (kvgame::TownTile* town : TownsOf(map))
        {
            srt::List<kvgame::Character*>* candidates = town->GetCandidates();
            if (candidates == nullptr)
                continue;
            EXPECT_LE(candidates->get_Count(), 3) << "year " << year;
            for (int32_t i = 0; i < candidates->get_Count(); ++i)
                EXPECT_NE(kvapi::Ref<kvgame::Character>(candidates->get_Item(i)), nullptr)
                    << "year " << year << ", slot " << i;
        }
    }

    void AtTheEnd(const AutopilotRecordingHost& host) const
    {
        std::string seen;
        for (const std::string& line : host.lines)
            seen += "\n" + line;
        EXPECT_EQ(host.status, 0) << seen;
        ASSERT_GE(changes.size(), 2u) << seen;
        for (const auto& [generations, years] : changes)
        {
            EXPECT_EQ(generations, 1);
            EXPECT_EQ(years, 16);
        }
        EXPECT_GE(yearsChecked, 50);
    }
};
} // namespace

// Sixty years of play go as SixtyYearsChecks says (checked in the first
// run), and two runs of them from one seed and date write byte-identical
// slot files every year (once, a scene load that took another number of
// frames moved every later timed draw, and the heirs' names parted). The
// game's dumps (generation, quests, hints, towns, lairs, gates: no names, no
// texts) after every year of forty years are the same whether the stored
// language is English (the first run's) or "Arabic", a language written
// right to left; the forty years go through a generation change. The
// checks and the dumps look only, so every run plays the same game.
TEST_F(AutopilotPlay, SixtyYearsRepeatFromTheirSeedAndFortyInArabicGiveTheSameDumps)
{
    const long test = static_cast<long>(::getpid());
    struct Run
    {
        const char* name;
        const char* language;
        int years;
    };
    const Run runs[] = {{"first", "English", 60}, {"second", "English", 60}, {"Arabic", "Arabic", 40}};
    for (const Run& run : runs)
        ExpectInFreshProcess(
            [this, run]
            {
                const std::u16string_view key = kvlocalization::kLanguagePreferenceKey; // plain ASCII
                PlayerPrefs::SetString(std::string(key.begin(), key.end()), run.language);
                kvauto::RegisterGameDumpSections();
                AutopilotRecordingHost host;
                SixtyYearsChecks checks;
                const bool first = std::string(run.name) == "first";
                if (first)
                    m_AfterEachFrame = [&checks] { checks.AfterFrame(); };
                YearSlots dumps;
                const YearSlots slots =
                    PlayKeepingEachYearsSlot(host, run.years, run.years * 1000, [&](kvgame::MainGameController* game)
                                             { dumps[game->GetYear()] = kvauto::DumpGameState(); });
                m_AfterEachFrame = {};
                if (::testing::Test::HasFatalFailure())
                    return;
                EXPECT_EQ(host.status, 0);
                EXPECT_EQ(srt::StringToUTF8(kvgame::LocalizationCore::GetCurrentLanguage()), run.language);
                EXPECT_EQ(kvgame::LocalizationCore::s_IsRightToLeft, std::string(run.language) == "Arabic");
                if (first)
                    checks.AtTheEnd(host);
                if (run.years == 60)
                {
                    EXPECT_GE(slots.size(), 50u);
                    WriteYearSlots(SharedPath(::getppid(), run.name), slots);
                }
                WriteYearSlots(SharedPath(::getppid(), std::string(run.name) + "-dumps"), dumps);
                SettleBeforeTheQuit();
                Finish();
            },
            [this] { TearDown(); });
    // The runs compared.
    ExpectInFreshProcess(
        []
        {
            // (The test's body runs again in each fresh process, so the
            // runs are compared here.)
            const YearSlots slots = ReadYearSlots(SharedPath(::getppid(), "first"));
            const YearSlots second = ReadYearSlots(SharedPath(::getppid(), "second"));
            ASSERT_GE(slots.size(), 50u);
            ASSERT_EQ(slots.size(), second.size());
            for (const auto& [year, bytes] : slots)
            {
                const auto other = second.find(year);
                ASSERT_NE(other, second.end()) << "year " << year;
                EXPECT_TRUE(other->second == bytes) << "the slots of year " << year << " differ";
            }
            // Every year of the forty in Arabic as in English.
            const YearSlots english = ReadYearSlots(SharedPath(::getppid(), "first-dumps"));
            const YearSlots arabic = ReadYearSlots(SharedPath(::getppid(), "Arabic-dumps"));
            ASSERT_GE(arabic.size(), 30u);
            EXPECT_NE(arabic.begin()->second.find("[generation]\ngeneration "), std::string::npos)
                << arabic.begin()->second.substr(0, 300);
            EXPECT_NE(arabic.begin()->second.find("[towns]\ntown "), std::string::npos);
            EXPECT_NE(arabic.begin()->second.substr(0, arabic.begin()->second.find("\n[", 1)),
                      arabic.rbegin()->second.substr(0, arabic.rbegin()->second.find("\n[", 1)))
                << "no generation change";
            std::vector<int32_t> englishYears, arabicYears;
            for (const auto& [year, dump] : english)
                if (year <= arabic.rbegin()->first)
                    englishYears.push_back(year);
            for (const auto& [year, dump] : arabic)
                arabicYears.push_back(year);
            EXPECT_EQ(englishYears, arabicYears);
            for (const auto& [year, dump] : arabic)
            {
                const auto other = english.find(year);
                ASSERT_NE(other, english.end()) << "year " << year;
                EXPECT_EQ(other->second, dump) << "year " << year;
            }
        },
        [] {});
    for (const Run& run : runs)
    {
        std::remove(SharedPath(test, run.name).c_str());
        std::remove(SharedPath(test, std::string(run.name) + "-dumps").c_str());
    }
}

// Eight years of play on a world with towns on the start map write an
// autosave each year, and the world holds together every year; no
// character holds a destroyed piece among them (the scene load's
// unused-asset pass once destroyed the pieces and loot that the world's
// start had made). Each autosave loads again in a fresh
// process without a load error (an equipped town champion's record once
// made every one of them unreadable), and saved back at once it gives the
// same bytes (a kill quest whose target was past its years once came back
// completed).
TEST_F(AutopilotPlay, EachYearsAutosaveOfAWorldWithTownsLoads)
{
    constexpr int kYears = 8;
    const long test = static_cast<long>(::getpid());
    ExpectInFreshProcess(
        [this]
        {
            AutopilotRecordingHost host;
            const YearSlots slots = PlayKeepingEachYearsSlot(host, kYears, 30000,
                                                             [](kvgame::MainGameController* game)
                                                             {
                                                                 for (const std::string& fault : WorldFaults(game))
                                                                     ADD_FAILURE() << "year " << game->GetYear()
                                                                                   << ": " << fault;
                                                             });
            if (::testing::Test::HasFatalFailure())
                return;
            EXPECT_GE(slots.size(), static_cast<size_t>(kYears));
            WriteYearSlots(SharedPath(::getppid(), "autosaves"), slots);
            SettleBeforeTheQuit();
            Finish();
        },
        [this] { TearDown(); });
    for (int pick = 0; pick < kYears; ++pick)
        ExpectInFreshProcess(
            [this, pick]
            {
                const YearSlots slots = ReadYearSlots(SharedPath(::getppid(), "autosaves"));
                ASSERT_GT(slots.size(), static_cast<size_t>(pick));
                auto slot = slots.begin();
                std::advance(slot, pick);
                ApplyPlayOptions({"-kavel-random-seed", "1", "-kavel-date", "2023-06-01"});
                const std::string documents = m_Root + "/Documents";
                std::filesystem::create_directories(documents);
                std::ofstream(documents + "/slot0.save", std::ios::binary) << slot->second;
                const gamedata::GameContent content = WithTownsOnTheStartMap();
                StartGame(&content);
                if (::testing::Test::HasFatalFailure())
                    return;
                // The load runs at the controller's start; the round it
                // begins waits for the opening fade, so the world is still
                // as the slot left it one frame on.
                LoadSceneOperation* load = LoadSceneForScripts("", names::kGameSceneIndex, false, true);
                ASSERT_NE(load, nullptr);
                StepUntil([] { return ActiveBuildIndex() == names::kGameSceneIndex; }, 600, "the game scene");
                load->Release();
                Step();
                for (const auto& entry : std::filesystem::directory_iterator(documents))
                    EXPECT_NE(entry.path().filename().string().rfind("load-error-", 0), 0u)
                        << "year " << slot->first << ": " << FileText(entry.path().string()).substr(0, 300);
                kvgame::MainGameController* controller = kvgame::MainGameController::GetInstance();
                ASSERT_NE(controller, nullptr);
                EXPECT_EQ(controller->GetYear(), slot->first);
                ASSERT_TRUE(kvgame::SaveSlots::saveSlot(controller, 0));
                const std::string back = FileText(documents + "/slot0.save");
                const auto differs = std::mismatch(back.begin(), back.end(), slot->second.begin(), slot->second.end());
                EXPECT_TRUE(back == slot->second)
                    << "year " << slot->first << ": saved back, " << back.size() << " bytes against "
                    << slot->second.size() << ", the first difference at byte " << (differs.first - back.begin());
                for (int frame = 0; frame < 30; ++frame)
                    Step();
                Finish();
            },
            [this] { TearDown(); });
    std::remove(SharedPath(test, "autosaves").c_str());
}

namespace
{
// Every town whose type has a holiday look shows it; false when no town has one.
bool TownsShowTheirHolidaySprites(kvgame::MainGameController* game, std::vector<std::string>& faults)
{
    bool seen = false;
    srt::Array<kvgame::WorldMap*>* maps = game->mainWorld != nullptr ? game->mainWorld->GetMaps() : nullptr;
    for (int32_t m = 0; maps != nullptr && m < maps->Length(); ++m)
        if (kvapi::Ref<kvgame::WorldMap>(maps->data()[m]) != nullptr)
            for (kvgame::TownTile* town : TownsOf(maps->data()[m]))
            {
                kvgame::TownType* type = town->GetTownType();
                if (kvapi::Ref<kvgame::TownType>(type) == nullptr || type->holidaySprite == nullptr ||
                    town->GetSpriteRenderer() == nullptr)
                    continue;
                seen = true;
                if (town->GetSpriteRenderer()->get_sprite().object() != type->holidaySprite)
                    faults.push_back("a town of type " + srt::StringToUTF8(type->get_name()) +
                                     " shows its everyday sprite");
            }
    return seen;
}

// Every ground cell of the player's map shows the day's ground sprite
// (`path`); false when the map has no ground cells.
bool GroundShows(kvgame::MainGameController* game, const char* path, std::vector<std::string>& faults)
{
    kvgame::WorldMap* map = game->GetPlayerCharacter()->GetWorldMap();
    kvapi::Ref<KavelEngine::Sprite> day = KavelEngine::Resources::Load<KavelEngine::Sprite>(srt::StringNew(path));
    kvapi::Ref<KavelEngine::Transform> ground =
        kvapi::Ref<kvgame::WorldMap>(map) != nullptr ? map->get_transform()->Find(srt::StringNew(names::kGroundContainer))
                                                     : nullptr;
    if (ground == nullptr || day == nullptr)
        return false;
    int32_t cells = 0;
    for (int32_t i = 0; i < ground->get_childCount(); ++i)
        if (kvapi::Ref<KavelEngine::SpriteRenderer> cell =
                ground->GetChild(i)->get_gameObject()->GetComponent<KavelEngine::SpriteRenderer>();
            cell != nullptr)
        {
            ++cells;
            if (cell->get_sprite() != day)
                faults.push_back("a ground cell does not show " + std::string(path));
        }
    return cells > 0;
}
} // namespace

// On Halloween and on Christmas Eve five years of play from seed 1 dress the
// world for the day (the ground in the day's sprite and, at Christmas, the
// towns in their holiday sprites) and two runs give the same dumps every year.
TEST_F(AutopilotPlay, FiveYearsOnEachHolidayDressTheWorldAndRepeat)
{
    const long test = static_cast<long>(::getpid());
    struct Day
    {
        const char* date;
        int32_t holiday;
        const char* ground;
    };
    for (const Day day : {Day{"2023-10-31", 4, names::kHalloweenGroundPath},
                          Day{"2023-12-24", 6, names::kChristmasGroundPath}})
    {
        for (const char* run : {"first", "second"})
            ExpectInFreshProcess(
                [this, day, run]
                {
                    ApplyPlayOptions({"-kavel-random-seed", "1", "-kavel-date", day.date});
                    const gamedata::GameContent content = WithTownsOnTheStartMap();
                    if (!StartWithTheGameRules(&content))
                        return;
                    EXPECT_EQ(kvgame::HolidayCalendar::GetCurrentHoliday(), day.holiday);
                    kvauto::RegisterGameDumpSections();
                    AutopilotRecordingHost host;
                    YearSlots dumps;
                    int32_t year = -1;
                    bool dressed = false;
                    PlayUntilTheEnd(
                        host, 5, 6000,
                        [&]
                        {
                            kvgame::MainGameController* game = kvgame::MainGameController::GetInstance();
                            if (ActiveBuildIndex() != names::kGameSceneIndex || game == nullptr ||
                                game->GetPlayerCharacter() == nullptr || game->GetYear() == year)
                                return;
                            year = game->GetYear();
                            dumps[year] = kvauto::DumpGameState();
                            std::vector<std::string> faults;
                            const bool ground = GroundShows(game, day.ground, faults);
                            dressed = (ground && (day.holiday == 4 || TownsShowTheirHolidaySprites(game, faults))) ||
                                      dressed;
                            for (const std::string& fault : faults)
                                ADD_FAILURE() << day.date << ", year " << year << ": " << fault;
                        });
                    EXPECT_EQ(host.status, 0);
                    EXPECT_TRUE(dressed) << day.date;
                    WriteYearSlots(SharedPath(::getppid(), std::string(day.date) + run), dumps);
                    SettleBeforeTheQuit();
                    Finish();
                },
                [this] { TearDown(); });
        ExpectInFreshProcess(
            [day]
            {
                const YearSlots first = ReadYearSlots(SharedPath(::getppid(), std::string(day.date) + "first"));
                const YearSlots second = ReadYearSlots(SharedPath(::getppid(), std::string(day.date) + "second"));
                ASSERT_GE(first.size(), 5u) << day.date;
                EXPECT_TRUE(first == second) << day.date;
            },
            [] {});
        for (const char* run : {"first", "second"})
            std::remove(SharedPath(test, std::string(day.date) + run).c_str());
    }
}
