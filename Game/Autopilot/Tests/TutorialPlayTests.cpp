// The tutorial on the written data: with the tutorial switch on, the game
// scene enters the tutorial world, lays out its two hand-made maps, links
// their gates, puts the player at the start marker and starts chapter one.
#include "Game/Autopilot/Tests/GamePlaySupport.h"
#include "Game/Characters/Character.h"
#include "Game/Characters/GrowingCharacter.h"
#include "Game/Characters/PlayerCharacter.h"
#include "Game/Core/DebugOptions.h"
#include "Game/Core/MainGameController.h"
#include "Game/Core/SceneNames.h"
#include "Game/Items/Lifespan.h"
#include "Game/Localization/LocalizationCore.h"
#include "Game/Marriage/MarriageScreen.h"
#include "Game/Marriage/PrizeBoard.h"
#include "Game/Menus/MessageBox.h"
#include "Game/Ui/DialogManager.h"
#include "Game/Ui/FightPanel.h"
#include "Game/Ui/StagePanel.h"
#include "Game/Views/HudIcons.h"
#include "Game/Views/MapCursor.h"
#include "Game/Views/PanelAnimator.h"
#include "Game/Views/ToastPanel.h"
#include "Game/Ui/LootPresenter.h"
#include "Game/Ui/FocusHighlight.h"
#include "Game/Ui/HudParts.h"
#include "Game/World/MapCamera.h"
#include "ScriptAPI/Math/Quaternion.h"
#include "ScriptAPI/Platform/Time.h"
#include "UIToolkit/Controls/Toggles.h"
#include "Game/Saves/SaveSlots.h"
#include "Game/Tiles/EconomyTiles.h"
#include "Game/Tiles/LocationSprites.h"
#include "Game/Tiles/MapTile.h"
#include "Game/Tutorial/Tutorial.h"
#include "Game/Util/GenericHelpers.h"
#include "Game/Tiles/Item.h"
#include "Game/World/PlaceTiles.h"
#include "Game/World/TownTile.h"
#include "Game/World/WorldMap.h"
#include "Runtime/Assets/LoadOperations.h"
#include "Runtime/Assets/SceneManagement.h"
#include "Runtime/Core/Tests/LogCapture.h"
#include "Runtime/Objects/RuntimeSceneManager.h"
#include "ScriptAPI/Core/GameObject.h"
#include "ScriptAPI/Core/Transform.h"
#include "TestSupport/FreshProcess.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <cstdio>
#include <string>
#include <vector>

namespace
{
namespace names = kvgame::names;

// No error or assertion was logged but the start-up's "Unable to find" reports.
void ExpectNoErrorButTheStartUp(const LogCapture& log)
{
    for (const LogCapture::Line& line : log.lines())
        if ((line.kind == kConsoleError || line.kind == kConsoleAssert) && line.text.rfind("Unable to find ", 0) != 0)
            ADD_FAILURE() << line.text;
}

class TutorialPlay : public GamePlay
{
public:
    // The messages as a player reads them: each new title is kept, and a
    // message that has shown 20 frames is answered with its first button.
    struct MessageReader
    {
        std::vector<std::string> titles;
        bool showing = false;
        int shownAt = 0;
        // True while a message shows; `whileShown` sees each frame's title
        // before the answer.
        bool Read(int frame, const std::function<void(const std::string&)>& whileShown = {})
        {
            if (!kvgame::MessageBox::IsShowing())
            {
                showing = false;
                return false;
            }
            const std::string title = srt::StringToUTF8(kvgame::MessageBox::s_Instance->titleLabel->get_text());
            if (!showing || titles.empty() || title != titles.back())
            {
                titles.push_back(title);
                shownAt = frame;
            }
            showing = true;
            if (whileShown)
                whileShown(title);
            if (frame - shownAt >= 20)
            {
                showing = false;
                kvgame::MessageBox::s_Instance->buttons->data()[0]->get_onClick()->Invoke();
            }
            return true;
        }
    };
protected:
    // A press of an arrow key.
    void Key(int code)
    {
        Script(std::to_string(m_Frame + 1) + " key-down " + std::to_string(code) + "\n" +
               std::to_string(m_Frame + 2) + " key-up " + std::to_string(code) + "\n");
    }

    // The game's data with the tutorial switch on, up to the game scene.
    void EnterTutorial()
    {
        ASSERT_NO_FATAL_FAILURE(LoadTheTutorialScene());
        Step();
    }
};

TEST_F(TutorialPlay, TheTutorialSwitchEntersTheTutorialWorldAndStartsChapterOne)
{
    ExpectInFreshProcess(
        [this]
        {
            LogCapture log;
            ASSERT_NO_FATAL_FAILURE(EnterTutorial());
            ExpectNoErrorButTheStartUp(log);
            kvgame::MainGameController* controller = kvgame::MainGameController::GetInstance();
            ASSERT_NE(controller, nullptr);
            ASSERT_NE(controller->tutorialWorld, nullptr);
            ASSERT_TRUE(srt::ClassIsSubclassOf(controller->tutorialWorld->klass,
                                               srt::ClassOf<kvgame::TutorialMapManager>()));
            auto* world = static_cast<kvgame::TutorialMapManager*>(controller->tutorialWorld);
            EXPECT_EQ(controller->GetWorldMapManager(), world);
            EXPECT_EQ(controller->GetGeneration(), -1);
            EXPECT_TRUE(world->generated);
            ASSERT_NE(world->GetMaps(), nullptr);
            ASSERT_EQ(world->GetMaps()->Length(), 2);
            kvgame::WorldMap* first = world->GetMaps()->data()[0];
            kvgame::WorldMap* second = world->GetMaps()->data()[1];
            EXPECT_EQ(world->GetStartMap(), first);
            // The scenery object is on once the world is laid out.
            ASSERT_NE(world->worldObject, nullptr);
            EXPECT_TRUE(world->worldObject->get_activeSelf());
            // The hand-placed tiles stand in their cells; each map's first
            // location is its town.
            kvgame::GateTile* out = kvgame::GetFirstTileOfType<kvgame::GateTile>(first);
            kvgame::GateTile* in = kvgame::GetFirstTileOfType<kvgame::GateTile>(second);
            ASSERT_NE(out, nullptr);
            ASSERT_NE(in, nullptr);
            EXPECT_EQ(out->GetPartner(), in);
            EXPECT_TRUE(kvgame::GridCoord::op_Equality(out->GetGridPosition(), kvgame::GridCoord{8, 3}));
            for (kvgame::WorldMap* map : {first, second})
            {
                ASSERT_GT(map->GetLocationTiles()->get_Count(), 0);
                EXPECT_TRUE(srt::ObjectIsInstanceOf(map->GetLocationTiles()->get_Item(0), srt::ClassOf<kvgame::TownTile>()));
            }
            // The opening hands the player its turn and the start map's
            // start puts the player at the marker and enables chapter one;
            // chapter two waits on its map.
            StepUntil([controller] { return controller->GetPhase() == kvgame::GamePhasePlayerTurn; }, 1200,
                      "the player's first turn");
            kvgame::Character* player = controller->GetPlayerCharacter();
            ASSERT_NE(player, nullptr);
            EXPECT_EQ(player->GetWorldMap(), first);
            EXPECT_TRUE(kvgame::GridCoord::op_Equality(player->GetGridPosition(), kvgame::GridCoord{1, 5}));
            KavelEngine::Ref<kvgame::TutorialChapterOne> one = first->GetComponent<kvgame::TutorialChapterOne>();
            KavelEngine::Ref<kvgame::TutorialChapterTwo> two = second->GetComponent<kvgame::TutorialChapterTwo>();
            ASSERT_NE(one, nullptr);
            ASSERT_NE(two, nullptr);
            EXPECT_TRUE(one->get_enabled());
            EXPECT_FALSE(two->get_enabled());
            // Both woke with their objects: their maps, the world and a
            // hidden copy of the pointer each.
            for (kvgame::Tutorial* chapter : {static_cast<kvgame::Tutorial*>(one.object()),
                                              static_cast<kvgame::Tutorial*>(two.object())})
            {
                EXPECT_EQ(chapter->mapManager, world);
                ASSERT_NE(chapter->highlight, nullptr);
                EXPECT_NE(chapter->highlight, chapter->highlightPrefab);
            }
            EXPECT_EQ(one->map, first);
            EXPECT_EQ(two->map, second);
            // Chapter two's goal panel waits hidden on the HUD.
            ASSERT_NE(two->goalPanel, nullptr);
            EXPECT_FALSE(two->goalPanel->IsVisible());
            EXPECT_EQ(srt::StringToUTF8(two->goalPanel->get_transform()->get_parent()->get_gameObject()->get_name()),
                      names::kHud);
            // Chapter one's first step on the written data: the player faces
            // right with power 6 against the opponent's 5, the reward place
            // holds 100 points of score and the town is the chapter's
            // dwelling; the fight panel is dialog 2.
            EXPECT_EQ(player->GetPower(), 6);
            kvgame::Character* opponent = nullptr;
            for (int32_t i = 0; i < first->GetCharacters()->get_Count() && opponent == nullptr; ++i)
                if (kvgame::Character* c = first->GetCharacters()->get_Item(i);
                    c != nullptr && !srt::ObjectIsInstanceOf(c, srt::ClassOf<kvgame::PlayerCharacter>()))
                    opponent = c;
            ASSERT_NE(opponent, nullptr);
            EXPECT_EQ(opponent->GetPower(), 5);
            EXPECT_TRUE(kvgame::GridCoord::op_Equality(opponent->GetGridPosition(), kvgame::GridCoord{6, 5}))
                << opponent->GetGridPosition().x << "," << opponent->GetGridPosition().y;
            auto* reward = kvgame::GetFirstTileOfType<kvgame::RewardLocation>(first);
            ASSERT_NE(reward, nullptr);
            ASSERT_NE(reward->GetRewardItem(), nullptr);
            EXPECT_EQ(reward->GetRewardItem()->id, 1);
            EXPECT_EQ(static_cast<kvgame::Loot*>(reward->GetRewardItem())->GetAmount(), 100);
            EXPECT_EQ(one->dwelling, first->GetLocationTiles()->get_Item(0));
            // The town has a resident, who asks 300 gold and stays the
            // town's; the second map's home has its one resident too.
            ASSERT_GT(one->dwelling->GetCandidates()->get_Count(), 0);
            kvgame::Character* resident = one->dwelling->GetCandidates()->get_Item(0);
            ASSERT_NE(resident, nullptr);
            EXPECT_FALSE(first->GetCharacters()->Contains(resident));
            ASSERT_NE(resident->GetPrice(), nullptr);
            EXPECT_EQ(resident->GetPrice()->id, 5);
            EXPECT_EQ(static_cast<kvgame::Loot*>(resident->GetPrice())->GetAmount(), 300);
            auto* home = static_cast<kvgame::TownTile*>(second->GetLocationTiles()->get_Item(0));
            EXPECT_TRUE(srt::ObjectIsInstanceOf(home, srt::ClassOf<kvgame::HomeTile>()));
            EXPECT_EQ(home->GetCandidates()->get_Count(), 1);
            // The home takes the type of its own name, a copy whose people
            // carry nothing.
            ASSERT_NE(home->GetTownType(), nullptr);
            EXPECT_EQ(srt::StringToUTF8(home->GetTownType()->nameTerm), "TownType/Home");
            ASSERT_NE(home->GetTownType()->goods, nullptr);
            EXPECT_EQ(home->GetTownType()->goods->Length(), 0);
            EXPECT_NE(one->fightPanel, nullptr);
            // The marriage screen is the chapter's dwelling panel, and its
            // prize board deals no gold prizes in the tutorial.
            ASSERT_NE(one->dwellingPanel, nullptr);
            KavelEngine::Ref<kvgame::PrizeBoard> board =
                one->dwellingPanel->GetComponentInChildren<kvgame::PrizeBoard>(true);
            ASSERT_NE(board, nullptr);
            EXPECT_TRUE(board->GetNoGoldPrizes());
            // A save made in the tutorial writes no world.
            EXPECT_TRUE(kvgame::SaveSlots::saveSlot(controller, 5));
            for (int frame = 0; frame < 60; ++frame)
                Step();
            // Chapter two, enabled on its map, finds the HUD button it
            // teaches: the first icon of the map cursor, the player's.
            two->set_enabled(true);
            ASSERT_NE(two->hudButton, nullptr);
            EXPECT_EQ(srt::StringToUTF8(two->hudButton->get_gameObject()->get_name()), names::kPlayerIconObject);
            EXPECT_EQ(controller->GetGeneration(), 0);
            two->set_enabled(false);
            Finish();
        },
        [this] { TearDown(); });
}
} // namespace

namespace
{
std::string TermText(const std::string& term)
{
    return srt::StringToUTF8(kvgame::TermLookup::Get(srt::StringNew(term.c_str())));
}

// Chapter one on the written data, played as a player plays it: every
// message answered by its button, the walks by the arrow keys towards the
// tile the tutorial waits for. The player starts afresh at its first turn
// (a new life; power, gold and attack of the reset); the chain shows its
// messages in order, keeps the player on its path with the hint, turns the
// pointer for the score message and upright after it, and brings the
// player to the reward place, where the pointer hides.
TEST_F(TutorialPlay, ChapterOneLeadsThePlayerAlongItsPath)
{
    ExpectInFreshProcess(
        [this]
        {
            ASSERT_NO_FATAL_FAILURE(EnterTutorial());
            kvgame::MainGameController* controller = kvgame::MainGameController::GetInstance();
            ASSERT_NE(controller, nullptr);
            auto* world = static_cast<kvgame::TutorialMapManager*>(controller->tutorialWorld);
            ASSERT_NE(world, nullptr);
            kvgame::WorldMap* first = world->GetMaps()->data()[0];
            KavelEngine::Ref<kvgame::TutorialChapterOne> one = first->GetComponent<kvgame::TutorialChapterOne>();
            ASSERT_NE(one, nullptr);
            kvgame::Character* player = controller->GetPlayerCharacter();
            ASSERT_TRUE(StepUntil([one] { return one->get_enabled(); }, 1200, "chapter one"));
            ASSERT_TRUE(StepUntil([controller] { return controller->CanPlayerAct(); }, 120, "the first turn"));
            Step();
            // The reset of the first turn: a growing player's life and the
            // reset's values; the pointer now belongs to the HUD's presenter.
            EXPECT_EQ(player->GetLifespan()->GetYearsLeft(), 70);
            EXPECT_EQ(player->GetPower(), 5);
            EXPECT_EQ(player->GetGold(), 0);
            ASSERT_NE(one->highlight, nullptr);
            EXPECT_EQ(one->highlight->get_transform()->get_parent().object(),
                      controller->GetLootPresenter()->get_transform().object());

            MessageReader messages;
            int nextAct = 0;
            bool hintTried = false;
            float rotationDuringScore = -1.0f;
            const kvgame::GridCoord reward =
                kvgame::GetFirstTileOfType<kvgame::RewardLocation>(first)->GetGridPosition();
            for (int frame = 0; frame < 3000; ++frame)
            {
                Step();
                // On the reward place: the walk of this test ends.
                if (kvgame::GridCoord::op_Equality(player->GetGridPosition(), reward))
                    break;
                const auto duringScore = [&](const std::string& title)
                {
                    if (title == TermText("Tutorial/One/M3Title"))
                        rotationDuringScore = std::abs(one->highlight->get_transform()->get_rotation().z);
                };
                if (messages.Read(m_Frame, duringScore))
                    continue;
                const kvgame::GridCoord at = player->GetGridPosition();
                if (m_Frame < nextAct || !controller->CanPlayerAct())
                    continue;
                nextAct = m_Frame + 20;
                kvgame::MapTile* awaited = controller->GetAwaitedTile();
                if (awaited == nullptr)
                    continue;
                // Once, a step off the path: the hint comes as a toast and
                // the player stays.
                if (!hintTried && one->hint != nullptr)
                {
                    hintTried = true;
                    Key(273);
                    for (int f = 0; f < 30; ++f)
                        Step();
                    EXPECT_TRUE(kvgame::GridCoord::op_Equality(player->GetGridPosition(), at));
                    EXPECT_EQ(srt::StringToUTF8(controller->GetToastPanel()->textLabel->get_text()),
                              TermText("Tutorial/One/H1"));
                    continue;
                }
                const kvgame::GridCoord to = awaited->GetGridPosition();
                if (to.x == at.x + 1 && to.y == at.y)
                    Key(275);
            }
            EXPECT_TRUE(hintTried);
            const std::vector<std::string> expected = {
                TermText("Tutorial/One/M0Title"), TermText("Tutorial/One/M1Title"),
                TermText("Tutorial/One/M2Title"), TermText("Tutorial/One/M3Title")};
            EXPECT_EQ(messages.titles, expected);
            // Half a turn about z, then upright.
            EXPECT_NEAR(rotationDuringScore, 1.0f, 1e-5f);
            EXPECT_NEAR(one->highlight->get_transform()->get_rotation().w, 1.0f, 1e-5f);
            EXPECT_TRUE(kvgame::GridCoord::op_Equality(player->GetGridPosition(), reward));
            // Step 5: the pointer hides while the place, locked before a
            // player of power 5, has its turn and gives its 100 points;
            // step 6 answers the score with M6.
            const int32_t scoreBefore = player->GetScore();
            ASSERT_TRUE(StepUntil([] { return kvgame::MessageBox::IsShowing(); }, 600, "the reward message"));
            EXPECT_FALSE(one->highlight->get_gameObject()->get_activeSelf());
            EXPECT_EQ(player->GetScore(), scoreBefore + 100);
            EXPECT_EQ(srt::StringToUTF8(kvgame::MessageBox::s_Instance->titleLabel->get_text()),
                      TermText("Tutorial/One/M6Title"));
            EXPECT_TRUE(one->get_enabled());
            SettleBeforeTheQuit();
            Finish();
        },
        [this] { TearDown(); });
}
} // namespace

namespace
{
// A button's click, as a press of it.
void Press(KavelEngine::GameObject* object)
{
    ASSERT_NE(object, nullptr);
    KavelEngine::Ref<KavelEngine::UI::Button> button = object->GetComponent<KavelEngine::UI::Button>();
    ASSERT_NE(button, nullptr);
    button->get_onClick()->Invoke();
}

bool IsTitle(const std::string& title, std::initializer_list<const char*> terms)
{
    for (const char* term : terms)
        if (title == TermText(term))
            return true;
    return false;
}

// Chapter one on the written data from the welcome through the rigged first
// fight: the walks by the arrow keys, the tile selection on the map cursor
// (which a long press makes), the fight panel's buttons and the messages'
// buttons. The messages come in order; a try to flee shows H7 and the panel
// stays; the attack message holds the game's time, its closing starts it
// again; the player wins and walks on to the right, where the pointer shows,
// and on into the town, whose gold the visit takes.
TEST_F(TutorialPlay, ChapterOneLeadsThePlayerThroughTheRiggedFight)
{
    ExpectInFreshProcess(
        [this]
        {
            ASSERT_NO_FATAL_FAILURE(EnterTutorial());
            kvgame::MainGameController* controller = kvgame::MainGameController::GetInstance();
            auto* world = static_cast<kvgame::TutorialMapManager*>(controller->tutorialWorld);
            kvgame::WorldMap* first = world->GetMaps()->data()[0];
            KavelEngine::Ref<kvgame::TutorialChapterOne> one = first->GetComponent<kvgame::TutorialChapterOne>();
            kvgame::Character* player = controller->GetPlayerCharacter();
            ASSERT_TRUE(StepUntil([one] { return one->get_enabled(); }, 1200, "chapter one"));
            ASSERT_TRUE(StepUntil([controller] { return controller->CanPlayerAct(); }, 120, "the first turn"));
            kvgame::FightPanel* fight = one->fightPanel;
            ASSERT_NE(fight, nullptr);
            MessageReader messages;
            std::vector<std::string>& titles = messages.titles;
            int nextAct = 0;
            bool selected = false;
            bool fleeTried = false;
            bool fought = false;
            float scaleDuringAttack = -1.0f;
            for (int frame = 0; frame < 4000; ++frame)
            {
                Step();
                const auto duringAttack = [&](const std::string& title)
                {
                    if (IsTitle(title, {"Tutorial/One/M13Title"}))
                        scaleDuringAttack = KavelEngine::Time::get_timeScale();
                };
                if (messages.Read(m_Frame, duringAttack))
                    continue;
                if (m_Frame < nextAct)
                    continue;
                if (fight->IsOpen())
                {
                    nextAct = m_Frame + 30;
                    if (!fleeTried)
                    {
                        // The shown panel hides the tutorial's world.
                        ASSERT_NE(world->worldObject, nullptr);
                        EXPECT_FALSE(world->worldObject->get_activeSelf());
                        // From step 11 on the panel refuses to flee; the
                        // chapter answers with its hint.
                        fleeTried = true;
                        Press(fight->fleeButton);
                        for (int f = 0; f < 5; ++f)
                            Step();
                        EXPECT_TRUE(fight->IsOpen());
                        EXPECT_EQ(srt::StringToUTF8(controller->GetToastPanel()->textLabel->get_text()),
                                  TermText("Tutorial/One/H7"));
                    }
                    else if (fight->GetFightButton()->get_activeInHierarchy())
                    {
                        fought = true;
                        Press(fight->GetFightButton());
                    }
                    continue;
                }
                if (!controller->CanPlayerAct())
                    continue;
                nextAct = m_Frame + 20;
                const kvgame::GridCoord at = player->GetGridPosition();
                // Past the fight, one step on to the right: the end of this walk.
                if (fought && at.x == 7)
                    break;
                kvgame::MapTile* awaited = controller->GetAwaitedTile();
                if (awaited == nullptr)
                    continue;
                const kvgame::GridCoord to = awaited->GetGridPosition();
                if (!selected && to.x == at.x + 1 && to.y == at.y + 1 && !titles.empty() &&
                    IsTitle(titles.back(), {"Tutorial/One/M9Title", "Tutorial/One/M9MobileTitle"}))
                {
                    selected = true;
                    kvgame::MapCursor* cursor = controller->GetMapCursor();
                    // Another tile first: the chapter keeps waiting.
                    cursor->SelectTile(first->GetTile(at.x, at.y + 1));
                    for (int f = 0; f < 5; ++f)
                        Step();
                    EXPECT_EQ(controller->GetAwaitedTile(), awaited);
                    cursor->SelectTile(first->GetTile(at.x + 1, at.y));
                    continue;
                }
                if (to.x == at.x + 1 && to.y == at.y)
                    Key(275);
            }
            std::vector<std::string> expected;
            for (const char* m : {"M0", "M1", "M2", "M3", "M6", "M8", "M9", "M10", "M11", "M13"})
                expected.push_back(TermText(std::string("Tutorial/One/") + m + "Title"));
            if (titles.size() > 6 && titles[6] == TermText("Tutorial/One/M9MobileTitle"))
                expected[6] = titles[6];
            EXPECT_EQ(titles, expected);
            EXPECT_TRUE(fleeTried);
            EXPECT_TRUE(fought);
            EXPECT_EQ(scaleDuringAttack, 0.0f);
            EXPECT_EQ(KavelEngine::Time::get_timeScale(), 1.0f);
            // Won: the fight's score came on top of the reward place's 100.
            EXPECT_GT(player->GetScore(), 100);
            EXPECT_TRUE(kvgame::GridCoord::op_Equality(player->GetGridPosition(), kvgame::GridCoord{7, 5}));
            EXPECT_FALSE(fight->IsOpen());
            EXPECT_TRUE(world->worldObject->get_activeSelf()) << "the closed panel left the tutorial's world hidden";
            // Step 16: the pointer shows, and the chapter awaits the next
            // cell to the right, below the town.
            EXPECT_TRUE(one->highlight->get_gameObject()->get_activeSelf());
            ASSERT_NE(controller->GetAwaitedTile(), nullptr);
            EXPECT_EQ(controller->GetAwaitedTile(), one->dwelling);
            EXPECT_TRUE(kvgame::GridCoord::op_Equality(one->dwelling->GetGridPosition(), kvgame::GridCoord{8, 5}));
            EXPECT_TRUE(one->get_enabled());

            // Step 17: the visit of the town takes the gold its countdown put
            // down at the chapter's start, and the chapter moves on to the
            // enter button. The tutorial's town makes no champion to fight.
            const int32_t goldBefore = player->GetGold();
            ASSERT_EQ(one->dwelling->GetPickups()->get_Count(), 1);
            bool atTown = false;
            for (int frame = 0; frame < 3000 && !atTown; ++frame)
            {
                Step();
                if (messages.Read(m_Frame) || m_Frame < nextAct)
                    continue;
                nextAct = m_Frame + 20;
                if (fight->IsOpen())
                {
                    if (fight->GetFightButton()->get_activeInHierarchy())
                        Press(fight->GetFightButton());
                    continue;
                }
                atTown = controller->CanPlayerAct() && player->GetTile() == one->dwelling;
                // A step towards the town whenever the player can act short of
                // it: a key that comes before the player can act is lost.
                if (!atTown && controller->CanPlayerAct())
                {
                    const kvgame::GridCoord at = player->GetGridPosition();
                    const kvgame::GridCoord town = one->dwelling->GetGridPosition();
                    Key(at.x < town.x ? 275 : at.x > town.x ? 276 : at.y < town.y ? 273 : 274);
                }
            }
            ASSERT_TRUE(atTown) << "at " << player->GetGridPosition().x << "," << player->GetGridPosition().y
                                << " phase " << controller->GetPhase() << " fight " << fight->IsOpen() << " dialog "
                                << controller->GetDialogManager()->IsOpen() << " titles " << titles.size() << " "
                                << titles.back() << " years " << player->GetLifespan()->GetYearsLeft();
            EXPECT_EQ(player->GetGold(), goldBefore + 300);
            EXPECT_EQ(one->dwelling->GetPickups()->get_Count(), 0);
            // No champion of the town's own: the player may have become it.
            EXPECT_TRUE(one->dwelling->GetChampion() == nullptr || one->dwelling->GetChampion() == player);
            ASSERT_NE(one->hint, nullptr);
            EXPECT_EQ(srt::StringToUTF8(one->hint), TermText("Tutorial/One/H5"));
            EXPECT_TRUE(one->get_enabled());
            SettleBeforeTheQuit();
            Finish();
        },
        [this] { TearDown(); });
}
} // namespace

namespace
{
// What a player does in a frame of the tutorial: a message is read and
// answered, a fight is fought, a town's first resident is married and the
// prize board is picked for, the enter button is pressed on the town the
// chapter points at, and otherwise the player steps towards the tile the
// chapter waits for (chapter one's tile selection comes as the cursor's).
struct TutorialPlayer
{
    kvgame::MainGameController* controller;
    TutorialPlay::MessageReader messages;
    int nextAct = 0;
    bool selected = false;
    bool autoPicked = false;
    int enterPresses = 0;
    int weddingTaps = 0;
    // Where the player heads while the chapter awaits no tile.
    kvgame::MapTile* goal = nullptr;
    // Off once the chapter that set the awaited tile has ended: a tile it
    // left awaited means nothing then.
    bool followAwaited = true;

    // True when it acted or waited on something; false when nothing was to do.
    // `enter`: the town whose enter button the player is to press, walking
    // there first.
    bool Act(int frame, kvgame::TownTile* enter, const std::function<void(const std::string&)>& whileShown,
             const std::function<void(int)>& key)
    {
        if (messages.Read(frame, whileShown) || frame < nextAct)
            return true;
        nextAct = frame + 20;
        kvgame::FightPanel* fight = static_cast<kvgame::FightPanel*>(controller->GetDialogManager()->GetDialog(kvgame::DialogId::Fight));
        if (fight != nullptr && fight->IsOpen())
        {
            if (fight->GetFightButton()->get_activeInHierarchy())
                Press(fight->GetFightButton());
            return true;
        }
        auto* screen = static_cast<kvgame::MarriageScreen*>(controller->GetDialogManager()->GetDialog(kvgame::DialogId::Marriage));
        if (screen != nullptr && screen->IsOpen())
        {
            kvgame::PrizeBoard* board = screen->prizeBoard;
            if (board != nullptr && board->GetPanel() != nullptr && board->GetPanel()->IsVisible())
            {
                if (!autoPicked && board->GetPicksLeft() > 0)
                {
                    autoPicked = true;
                    board->AutoPick();
                }
            }
            else if (screen->IsInputEnabled() && screen->GetWalkingCount() == 0 && weddingTaps < 2)
            {
                // The first tap walks to the resident, the second weds.
                ++weddingTaps;
                screen->Select(0);
            }
            return true;
        }
        if (!controller->CanPlayerAct())
            return true;
        kvgame::Character* player = controller->GetPlayerCharacter();
        const kvgame::GridCoord at = player->GetGridPosition();
        kvgame::MapTile* awaited = followAwaited ? controller->GetAwaitedTile() : nullptr;
        if (enter != nullptr)
        {
            if (player->GetTile() == enter)
            {
                if (controller->GetEnterButton()->IsVisible())
                {
                    ++enterPresses;
                    weddingTaps = 0;
                    autoPicked = false;
                    Press(controller->GetEnterButton()->get_gameObject().object());
                }
                return true;
            }
            awaited = enter;
        }
        if (awaited == nullptr)
            awaited = goal;
        if (awaited == nullptr)
            return false;
        const kvgame::GridCoord to = awaited->GetGridPosition();
        // At a goal the player walks on and comes back, so the years pass.
        if (awaited == goal && to.x == at.x && to.y == at.y)
        {
            for (int32_t d = 1; d <= 4; ++d)
                if (player->GetMover()->CanMove(d))
                {
                    key(d == 1 ? 276 : d == 2 ? 273 : d == 3 ? 275 : 274);
                    return true;
                }
            return false;
        }
        if (!selected && to.x == at.x + 1 && to.y == at.y + 1 && !messages.titles.empty() &&
            IsTitle(messages.titles.back(), {"Tutorial/One/M9Title", "Tutorial/One/M9MobileTitle"}))
        {
            selected = true;
            controller->GetMapCursor()->SelectTile(player->GetWorldMap()->GetTile(at.x + 1, at.y));
            return true;
        }
        if (to.x == at.x && to.y == at.y)
            return false;
        return StepTowards(player, to, key);
    }

    // An arrow key towards a cell, by a way the player's mover takes.
    static bool StepTowards(kvgame::Character* player, kvgame::GridCoord to, const std::function<void(int)>& key)
    {
        const kvgame::GridCoord at = player->GetGridPosition();
        // Directions 1 left, 2 up, 3 right, 4 down and their arrow keys.
        const struct
        {
            bool closer;
            int32_t direction;
            int code;
        } ways[] = {{to.x < at.x, 1, 276}, {to.y > at.y, 2, 273}, {to.x > at.x, 3, 275}, {to.y < at.y, 4, 274}};
        for (const auto& way : ways)
            if (way.closer && player->GetMover()->CanMove(way.direction))
            {
                key(way.code);
                return true;
            }
        return false;
    }
};

// The whole of chapter one on the written data, from the welcome to its
// last step, played as a player plays it: the messages come in order, the
// town's screen shows M18 with the pointer on its resident, the wedding
// offers the prize board (no gold on it, the pointer above it), the board
// is picked for and the new generation is announced; the screen closes,
// the next step switches the chapter off with the pointer hidden and the
// game's time running. The gate then leads on to chapter two, whose reward
// place pays its gold and is the build site: its build menu comes with the
// pointer on the option, and the place built there moves the chapter on to
// the home's resident and its price; two years later the reveal and the
// camera lesson come, and the HUD button's click ends the lesson. The piece
// of the item place is taken and pointed at, the gold for the home's price
// is saved up under the goal panel, and the wedding at the home ends the
// tutorial: the real game starts with generation 1 in the main world.
TEST_F(TutorialPlay, TheWholeTutorialPlaysToTheFirstTurnOfTheNewGame)
{
    ExpectInFreshProcess(
        [this]
        {
            ASSERT_NO_FATAL_FAILURE(EnterTutorial());
            kvgame::MainGameController* controller = kvgame::MainGameController::GetInstance();
            auto* world = static_cast<kvgame::TutorialMapManager*>(controller->tutorialWorld);
            kvgame::WorldMap* first = world->GetMaps()->data()[0];
            KavelEngine::Ref<kvgame::TutorialChapterOne> one = first->GetComponent<kvgame::TutorialChapterOne>();
            ASSERT_TRUE(StepUntil([one] { return one->get_enabled(); }, 1200, "chapter one"));
            ASSERT_TRUE(StepUntil([controller] { return controller->CanPlayerAct(); }, 120, "the first turn"));
            kvgame::Character* player = controller->GetPlayerCharacter();
            kvgame::MarriageScreen* screen = one->dwellingPanel;
            ASSERT_NE(screen, nullptr);
            kvgame::Character* resident = one->dwelling->GetCandidates()->get_Item(0);
            const int32_t generationBefore = controller->GetGeneration();
            TutorialPlayer me{controller};
            me.goal = kvgame::GetFirstTileOfType<kvgame::GateTile>(first);
            bool residentPointed = false;
            bool boardPointed = false;
            bool boardWithoutGold = false;
            int frames = 0;
            const auto whileShown = [&](const std::string& title)
            {
                if (title == TermText("Tutorial/One/M18Title"))
                    residentPointed = one->highlight->followTarget.object() == resident->get_transform().object() &&
                                      !screen->IsReady();
                if (title == TermText("Tutorial/One/M20Title"))
                {
                    boardPointed = one->highlight->get_gameObject()->get_activeSelf() &&
                                   one->highlight->followTarget.object() == screen->GetPrizeBoardTransform() &&
                                   one->highlight->offset.y == 3.0f;
                    boardWithoutGold = screen->prizeBoard->GetNoGoldPrizes();
                }
            };
            for (; frames < 20000 && one->get_enabled(); ++frames)
            {
                Step();
                // The player walks to the town whose enter button the
                // chapter points at.
                const bool toEnter = one->hint != nullptr && srt::StringToUTF8(one->hint) == TermText("Tutorial/One/H5");
                (void)me.Act(m_Frame, toEnter ? one->dwelling : nullptr, whileShown, [this](int code) { Key(code); });
            }
            ASSERT_FALSE(one->get_enabled())
                << "titles " << me.messages.titles.size() << " last " << me.messages.titles.back() << " at "
                << player->GetGridPosition().x << "," << player->GetGridPosition().y << " awaited "
                << (controller->GetAwaitedTile() != nullptr ? controller->GetAwaitedTile()->GetGridPosition().x : -1)
                << "," << (controller->GetAwaitedTile() != nullptr ? controller->GetAwaitedTile()->GetGridPosition().y : -1)
                << " phase " << controller->GetPhase() << " can act " << controller->CanPlayerAct() << " screen "
                << screen->IsOpen() << " hint " << (one->hint != nullptr ? srt::StringToUTF8(one->hint) : "");
            std::printf("chapter one: %d frames\n", frames);
            std::vector<std::string> tutorialTitles;
            for (const std::string& title : me.messages.titles)
                if (IsTitle(title, {"Tutorial/One/M0Title", "Tutorial/One/M1Title",
                                                               "Tutorial/One/M2Title", "Tutorial/One/M3Title",
                                                               "Tutorial/One/M6Title", "Tutorial/One/M8Title",
                                                               "Tutorial/One/M9Title", "Tutorial/One/M9MobileTitle",
                                                               "Tutorial/One/M10Title", "Tutorial/One/M11Title",
                                                               "Tutorial/One/M13Title", "Tutorial/One/M18Title",
                                                               "Tutorial/One/M20Title"}))
                    tutorialTitles.push_back(title);
            std::vector<std::string> expected;
            for (const char* m : {"M0", "M1", "M2", "M3", "M6", "M8", "M9", "M10", "M11", "M13", "M18", "M20"})
                expected.push_back(TermText(std::string("Tutorial/One/") + m + "Title"));
            if (tutorialTitles.size() > 6 && tutorialTitles[6] == TermText("Tutorial/One/M9MobileTitle"))
                expected[6] = tutorialTitles[6];
            EXPECT_EQ(tutorialTitles, expected);
            EXPECT_EQ(me.enterPresses, 1);
            EXPECT_TRUE(residentPointed);
            EXPECT_TRUE(boardPointed);
            EXPECT_TRUE(boardWithoutGold);
            // The wedding made the player the heir of the next generation,
            // and the town is done for the chapter.
            EXPECT_EQ(controller->GetGeneration(), generationBefore + 1);
            EXPECT_FALSE(one->dwelling->isEnterable);
            EXPECT_FALSE(screen->IsOpen());
            // The last step: the pointer hidden, upright and without offset,
            // the time running, the chapter's hint no longer answered.
            EXPECT_FALSE(one->highlight->get_gameObject()->get_activeSelf());
            EXPECT_EQ(one->highlight->offset.y, 0.0f);
            EXPECT_EQ(KavelEngine::Time::get_timeScale(), 1.0f);
            EXPECT_EQ(player->GetWorldMap(), first);

            // Chapter two: the gate takes the player to the second map,
            // whose start enables the chapter.
            kvgame::WorldMap* second = world->GetMaps()->data()[1];
            KavelEngine::Ref<kvgame::TutorialChapterTwo> two = second->GetComponent<kvgame::TutorialChapterTwo>();
            ASSERT_NE(two, nullptr);
            // A frame of chapter two: its goal panel shows only while the
            // player's gold is at most 999 and no dialog is open.
            bool goalShown = false;
            const auto StepTwo = [&]
            {
                Step();
                if (!two->goalPanel->IsVisible())
                    return;
                goalShown = true;
                EXPECT_LE(player->GetGold(), 999) << "frame " << m_Frame;
                EXPECT_FALSE(controller->GetDialogManager()->IsOpen()) << "frame " << m_Frame;
            };
            me.goal = kvgame::GetFirstTileOfType<kvgame::GateTile>(first);
            me.followAwaited = false;
            for (int f = 0; f < 3000 && !two->get_enabled(); ++f)
            {
                StepTwo();
                (void)me.Act(m_Frame, nullptr, {}, [this](int code) { Key(code); });
            }
            ASSERT_TRUE(two->get_enabled()) << "at " << player->GetGridPosition().x << "," << player->GetGridPosition().y
                                            << " on the second map " << (player->GetWorldMap() == second)
                                            << " can act " << controller->CanPlayerAct();
            EXPECT_EQ(player->GetWorldMap(), second);
            EXPECT_EQ(player->GetTile(), kvgame::GetFirstTileOfType<kvgame::GateTile>(second));
            // The player was reset before this map began: the chapter's
            // pointer joins the HUD's presenter all the same.
            EXPECT_EQ(two->highlight->get_transform()->get_parent().object(),
                      controller->GetLootPresenter()->get_transform().object());
            EXPECT_EQ(controller->GetGeneration(), 0);
            EXPECT_EQ(two->dwelling, second->GetLocationTiles()->get_Item(0));
            // Its first step waits for the player on a location: the reward
            // place, which pays the chapter's 100 gold; the arrival message
            // comes, then the hint and the cell up and to the right.
            auto* place = kvgame::GetFirstTileOfType<kvgame::TutorialRewardLocation>(second);
            ASSERT_NE(place, nullptr);
            me.goal = place;
            me.messages.titles.clear();
            const int32_t goldBefore = player->GetGold();
            for (int f = 0; f < 6000 && two->hint == nullptr; ++f)
            {
                StepTwo();
                (void)me.Act(m_Frame, nullptr, {}, [this](int code) { Key(code); });
            }
            ASSERT_NE(two->hint, nullptr);
            EXPECT_EQ(srt::StringToUTF8(two->hint), TermText("Tutorial/Two/H1"));
            EXPECT_EQ(player->GetTile(), place);
            ASSERT_FALSE(me.messages.titles.empty());
            EXPECT_EQ(me.messages.titles.back(), TermText("Tutorial/Two/M1Title"));
            const kvgame::GridCoord at = player->GetGridPosition();
            EXPECT_EQ(controller->GetAwaitedTile(), second->GetTile(at.x + 1, at.y + 1));
            // The place's turn comes after the step and its gold flies in.
            for (int f = 0; f < 1200 && player->GetGold() == goldBefore; ++f)
            {
                StepTwo();
                (void)me.messages.Read(m_Frame);
            }
            EXPECT_EQ(player->GetGold(), goldBefore + 100);

            // Steps 2 and 3: the player stays on the place, a build site; its
            // build menu slides in and the pointer points at the first option.
            kvgame::BuildMenu* menu = controller->GetBuildMenu();
            ASSERT_NE(menu, nullptr);
            ASSERT_NE(menu->GetPanel(), nullptr);
            for (int f = 0; f < 1200 && !menu->GetPanel()->IsVisible(); ++f)
            {
                StepTwo();
                (void)me.messages.Read(m_Frame);
            }
            ASSERT_TRUE(menu->GetPanel()->IsVisible()) << "can act " << controller->CanPlayerAct();
            Step();
            ASSERT_EQ(menu->container->get_childCount(), 1);
            auto* option = static_cast<kvgame::BuildOption*>(
                menu->container->GetChild(0)->GetComponent<kvgame::BuildOption>().object());
            ASSERT_NE(option, nullptr);
            EXPECT_FALSE(option->IsLocked());
            EXPECT_EQ(option->GetCost(), 200);
            EXPECT_TRUE(two->highlight->get_gameObject()->get_activeSelf());
            EXPECT_EQ(two->highlight->followTarget.object(), option->get_transform().object());

            // Step 4: the option builds a place of the built class on the
            // player's cell, paid with the place's gold; the chapter lets the
            // pointer go, prices the home's resident at 1,000 gold and says so.
            const int32_t goldBeforeBuild = player->GetGold();
            const int32_t builtKind = option->GetKind();
            me.messages.titles.clear();
            Key(49);
            for (int f = 0; f < 600 && player->GetTile() == place; ++f)
            {
                StepTwo();
                (void)me.messages.Read(m_Frame);
            }
            kvgame::MapTile* built = player->GetTile();
            ASSERT_NE(built, place);
            ASSERT_NE(built, nullptr);
            EXPECT_TRUE(srt::ObjectIsInstanceOf(built, srt::ClassOf<kvgame::LocationTile>()));
            EXPECT_EQ(built->kind, builtKind);
            EXPECT_EQ(second->GetTile(at.x, at.y), built);
            EXPECT_EQ(player->GetGold(), goldBeforeBuild - 200);
            EXPECT_EQ(two->hint, nullptr);
            EXPECT_FALSE(two->highlight->get_gameObject()->get_activeSelf());
            EXPECT_EQ(two->targetYear, controller->GetYear() + 2);
            kvgame::Character* homeResident = two->dwelling->GetCandidates()->get_Item(0);
            ASSERT_NE(homeResident, nullptr);
            ASSERT_NE(homeResident->GetPrice(), nullptr);
            ASSERT_TRUE(srt::ObjectIsInstanceOf(homeResident->GetPrice(), srt::ClassOf<kvgame::Loot>()));
            EXPECT_EQ(static_cast<kvgame::Loot*>(homeResident->GetPrice())->GetAmount(), 1000);
            for (int f = 0; f < 600 && me.messages.titles.size() < 2; ++f)
            {
                StepTwo();
                (void)me.messages.Read(m_Frame);
            }
            const std::vector<std::string> fourth = {TermText("Tutorial/Two/M4aTitle"), TermText("Tutorial/Two/M4bTitle")};
            EXPECT_EQ(me.messages.titles, fourth);

            // Steps 5, 7, 6 and 9: the player walks off and back while the
            // years pass; two years on, the reveal runs and the camera
            // lesson's message comes; the walks move the camera, and the
            // lesson points at the HUD button with the input locked.
            me.goal = built;
            const int32_t revealYear = two->targetYear;
            const auto hintIs = [&two](const char* term)
            {
                return two->hint != nullptr && (srt::StringToUTF8(two->hint) == TermText(term) ||
                                                srt::StringToUTF8(two->hint) == TermText(std::string(term) + "Mobile"));
            };
            for (int f = 0; f < 6000 && !hintIs("Tutorial/Two/H3"); ++f)
            {
                StepTwo();
                (void)me.Act(m_Frame, nullptr, {}, [this](int code) { Key(code); });
            }
            ASSERT_TRUE(hintIs("Tutorial/Two/H3"))
                << "year " << controller->GetYear() << " of " << revealYear << " at " << player->GetGridPosition().x
                << "," << player->GetGridPosition().y << " can act " << controller->CanPlayerAct() << " phase "
                << controller->GetPhase();
            EXPECT_GE(controller->GetYear(), revealYear);
            const auto seen = [&me](const char* term)
            {
                return std::find(me.messages.titles.begin(), me.messages.titles.end(), TermText(term)) !=
                       me.messages.titles.end();
            };
            EXPECT_TRUE(seen("Tutorial/RevealTitle"));
            EXPECT_TRUE(seen("Tutorial/Two/M6Title"));
            EXPECT_EQ(me.messages.titles.back(), TermText("Tutorial/Two/M9Title"));
            ASSERT_NE(two->hudButton, nullptr);
            EXPECT_EQ(two->highlight->followTarget.object(), two->hudButton->get_transform().object());
            EXPECT_TRUE(controller->inputLocked);

            // Step 10: the HUD button's click ends the lesson and gives the
            // input back.
            Press(two->hudButton->get_gameObject().object());
            Step();
            EXPECT_FALSE(controller->inputLocked);
            EXPECT_FALSE(two->highlight->get_gameObject()->get_activeSelf());
            EXPECT_EQ(controller->GetAwaitedTile(), nullptr);

            // Steps 11 and 12: the item place beside the built place owns
            // equipment 25 and shows it on its pickup; on the place the HUD's
            // pickup panel offers it, and its button takes it. The piece goes
            // into slot 2; the pointer shows, upright, on the piece's HUD
            // widget while M11 shows the equipment icon, and hides once M11
            // is closed.
            auto* itemPlace = kvgame::GetFirstTileOfType<kvgame::ItemLinkTile>(second);
            ASSERT_NE(itemPlace, nullptr);
            EXPECT_TRUE(kvgame::GridCoord::op_Equality(itemPlace->GetGridPosition(), kvgame::GridCoord{5, 3}));
            ASSERT_NE(itemPlace->GetLinkedItem(), nullptr);
            EXPECT_EQ(itemPlace->GetLinkedItem()->id, 25);
            EXPECT_EQ(kvgame::ItemLinkTile::TileOf(itemPlace->GetLinkedItem()), itemPlace);
            EXPECT_EQ(player->GetEquipment()->data()[2], nullptr);
            ASSERT_NE(itemPlace->sprites, nullptr);
            EXPECT_FALSE(itemPlace->sprites->IsUnlocked());
            kvgame::TilePickupPanel* pickups = controller->GetMapCursor()->tilePickupPanel;
            ASSERT_NE(pickups, nullptr);
            me.goal = itemPlace;
            bool pressed = false;
            for (int f = 0; f < 3000 && !pressed; ++f)
            {
                StepTwo();
                if (player->GetTile() == itemPlace && controller->CanPlayerAct() &&
                    pickups->get_gameObject()->get_activeSelf())
                {
                    EXPECT_EQ(pickups->GetTile(), itemPlace);
                    Press(pickups->buttons->data()[0]->get_gameObject().object());
                    pressed = true;
                }
                else
                    (void)me.Act(m_Frame, nullptr, {}, [this](int code) { Key(code); });
            }
            ASSERT_TRUE(pressed) << "at " << player->GetGridPosition().x << "," << player->GetGridPosition().y;
            const std::string m11 = TermText("Tutorial/Two/M11Title");
            bool m11Checked = false;
            const auto duringM11 = [&](const std::string& title)
            {
                if (title != m11 || m11Checked)
                    return;
                m11Checked = true;
                kvgame::Equipment* piece = player->GetEquipment()->data()[2];
                ASSERT_NE(piece, nullptr);
                EXPECT_EQ(piece->id, 25);
                EXPECT_EQ(piece, itemPlace->GetLinkedItem());
                EXPECT_TRUE(two->highlight->get_gameObject()->get_activeSelf());
                ASSERT_NE(two->equipmentTarget, nullptr);
                // The widget of the first of the two lower slots, where the
                // piece went.
                KavelEngine::Component* widget = controller->GetMapCursor()->equipmentTargets->data()[0];
                ASSERT_NE(widget, nullptr);
                EXPECT_EQ(two->equipmentTarget, widget->get_transform().object());
                EXPECT_EQ(two->highlight->followTarget.object(), two->equipmentTarget);
                EXPECT_EQ(two->highlight->get_transform()->get_localScale().y, 1.0f);
                // The message shows the piece's own picture.
                EXPECT_EQ(kvgame::MessageBox::s_Instance->current.icon, two->equipmentIcon);
                EXPECT_EQ(two->equipmentIcon, piece->sprite);
            };
            for (int f = 0; f < 1200 && !(m11Checked && !kvgame::MessageBox::IsShowing()); ++f)
            {
                StepTwo();
                (void)me.messages.Read(m_Frame, duringM11);
            }
            ASSERT_TRUE(m11Checked);
            EXPECT_FALSE(two->highlight->get_gameObject()->get_activeSelf());
            // Taken, the piece has left the place, which now shows open.
            EXPECT_EQ(kvgame::ItemLinkTile::TileOf(player->GetEquipment()->data()[2]), nullptr);
            EXPECT_TRUE(itemPlace->sprites->IsUnlocked());

            // Steps 5 and 8: the build left the player short of the home's
            // price, so the goal panel showed; the gold the home's countdown
            // puts down is collected until the price is in hand, which M8a
            // and M8b answer, and the panel goes.
            kvgame::TownTile* home = two->dwelling;
            EXPECT_TRUE(srt::ObjectIsInstanceOf(home, srt::ClassOf<kvgame::HomeTile>()));
            EXPECT_TRUE(goalShown);
            me.goal = home;
            for (int f = 0; f < 12000 && player->GetGold() < 1000; ++f)
            {
                StepTwo();
                (void)me.Act(m_Frame, nullptr, {}, [this](int code) { Key(code); });
            }
            ASSERT_GE(player->GetGold(), 1000);

            // Steps 14 and 15: the player walks to the home and enters it;
            // the wedding with its resident ends in the next generation's
            // announcement, and the screen's closing ends the tutorial: the
            // complete message comes and the real game starts.
            me.enterPresses = 0;
            me.goal = nullptr;
            bool announced = false;
            bool completeShown = false;
            const std::string complete = TermText(kvgame::Tutorial::kCompleteTitleTerm);
            const auto duringEnd = [&](const std::string& title)
            {
                if (title != complete || completeShown)
                    return;
                completeShown = true;
                // The tutorial has ended before the new game's first turn.
                EXPECT_FALSE(kvgame::DebugOptions::GetInstance()->tutorialActive);
                EXPECT_FALSE(two->highlight->get_gameObject()->get_activeSelf());
                EXPECT_EQ(srt::StringToUTF8(kvgame::MessageBox::s_Instance->messageLabel->get_text()),
                          TermText(kvgame::Tutorial::kCompleteTextTerm));
            };
            int endFrames = 0;
            for (; endFrames < 20000 && two->get_enabled(); ++endFrames)
            {
                StepTwo();
                announced = announced || (screen->IsOpen() && controller->GetGeneration() == 1);
                (void)me.Act(m_Frame, home, duringEnd, [this](int code) { Key(code); });
            }
            ASSERT_FALSE(two->get_enabled()) << "at " << player->GetGridPosition().x << "," << player->GetGridPosition().y
                                             << " screen " << screen->IsOpen() << " gold " << player->GetGold();
            EXPECT_EQ(me.enterPresses, 1);
            EXPECT_TRUE(announced) << "the wedding at the home announced no new generation";
            EXPECT_FALSE(screen->IsOpen());

            // The real game's first turn: generation 1 in the main world,
            // the player on its first map and the tutorial world left behind.
            for (int f = 0; f < 3000 && !(completeShown && controller->CanPlayerAct()); ++f)
            {
                Step();
                (void)me.messages.Read(m_Frame, duringEnd);
            }
            ASSERT_TRUE(completeShown);
            ASSERT_TRUE(controller->CanPlayerAct()) << "phase " << controller->GetPhase();
            EXPECT_EQ(controller->GetGeneration(), 1);
            ASSERT_NE(controller->mainWorld, nullptr);
            EXPECT_EQ(controller->GetWorldMapManager(), controller->mainWorld);
            EXPECT_FALSE(world->get_gameObject()->get_activeSelf());
            kvgame::WorldMap* firstMainMap = controller->mainWorld->GetMaps()->data()[0];
            EXPECT_TRUE(controller->mainWorld->generated);
            EXPECT_EQ(player->GetWorldMap(), firstMainMap);
            ASSERT_NE(player->GetTile(), nullptr);
            EXPECT_EQ(player->GetTile()->GetWorldMap(), firstMainMap);
            EXPECT_FALSE(kvgame::DebugOptions::GetInstance()->tutorialActive);
            EXPECT_EQ(controller->GetAwaitedTile(), nullptr);
            EXPECT_FALSE(controller->inputLocked);
            EXPECT_EQ(KavelEngine::Time::get_timeScale(), 1.0f);
            EXPECT_FALSE(two->goalPanel->IsVisible());
            // The tutorial's home is not the game's: the main world's home
            // waits with 15 residents for its next roll.
            EXPECT_NE(controller->GetHomeTile(), static_cast<kvgame::TownTile*>(home));
            ASSERT_NE(controller->GetHomeTile(), nullptr);
            EXPECT_EQ(controller->GetHomeTile()->residentCount, 15);

            // Chapter two's messages, in their order: M8a and M8b answer the
            // home's price being in hand, M13 the player's first growth, each
            // once.
            std::vector<std::string> chapterTwo;
            for (const std::string& title : me.messages.titles)
                if (IsTitle(title, {"Tutorial/Two/M1Title", "Tutorial/Two/M4aTitle", "Tutorial/Two/M4bTitle",
                                    "Tutorial/RevealTitle", "Tutorial/Two/M6Title", "Tutorial/Two/M8aTitle",
                                    "Tutorial/Two/M8bTitle", "Tutorial/Two/M9Title", "Tutorial/Two/M11Title",
                                    "Tutorial/Two/M13Title", "Tutorial/CompleteTitle"}))
                    chapterTwo.push_back(title);
            const auto position = [&chapterTwo](const char* term)
            {
                const auto found = std::find(chapterTwo.begin(), chapterTwo.end(), TermText(term));
                EXPECT_EQ(std::count(chapterTwo.begin(), chapterTwo.end(), TermText(term)), 1) << term;
                return found - chapterTwo.begin();
            };
            const std::vector<const char*> ordered = {"Tutorial/Two/M4aTitle", "Tutorial/Two/M4bTitle",
                                                      "Tutorial/RevealTitle",  "Tutorial/Two/M6Title",
                                                      "Tutorial/Two/M9Title",  "Tutorial/Two/M11Title",
                                                      "Tutorial/CompleteTitle"};
            for (size_t i = 1; i < ordered.size(); ++i)
                EXPECT_LT(position(ordered[i - 1]), position(ordered[i])) << ordered[i - 1] << " / " << ordered[i];
            EXPECT_EQ(position("Tutorial/Two/M8aTitle") + 1, position("Tutorial/Two/M8bTitle"));
            EXPECT_LT(position("Tutorial/Two/M13Title"), position("Tutorial/CompleteTitle"));
            EXPECT_EQ(chapterTwo.back(), complete);
            std::printf("the whole tutorial: %d frames; the goal panel %s\n", m_Frame,
                        goalShown ? "showed" : "never showed");
            SettleBeforeTheQuit();
            Finish();
        },
        [this] { TearDown(); });
}
} // namespace
