// The tutorial's second chapter on the written data, where its player could
// be left with no way on: the chapter lets the player step only onto the
// tile it awaits, aimed from the player's cell, and while it teaches
// building it keeps the player on the place it arrived at. A fight that
// sends the player to a neighbouring cell, or an arrival on a place where
// nothing can be built, would leave the chapter waiting for good.
#include "Game/Autopilot/Tests/GamePlaySupport.h"
#include "Game/Characters/Character.h"
#include "Game/Characters/CharacterMover.h"
#include "Game/Core/DebugOptions.h"
#include "Game/Core/MainGameController.h"
#include "Game/Core/SceneNames.h"
#include "Game/Localization/LocalizationCore.h"
#include "Game/Menus/MessageBox.h"
#include "Game/Tiles/MapTile.h"
#include "Game/Tiles/SpecialLocations.h"
#include "Game/Tiles/TileSupport.h"
#include "Game/Tutorial/Tutorial.h"
#include "Game/Ui/DialogManager.h"
#include "Game/Ui/FightPanel.h"
#include "Game/Ui/FocusHighlight.h"
#include "Game/Ui/HudParts.h"
#include "Game/Ui/LootPresenter.h"
#include "Game/Util/GenericHelpers.h"
#include "Game/Views/PanelAnimator.h"
#include "Game/World/PlaceTiles.h"
#include "Game/World/TownTile.h"
#include "Game/World/WorldMap.h"
#include "Runtime/Assets/LoadOperations.h"
#include "Runtime/Assets/SceneManagement.h"
#include "ScriptAPI/Core/GameObject.h"
#include "TestSupport/FreshProcess.h"
#include "UIToolkit/Controls/Toggles.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

// A namespace of its own: the suite's files are compiled in batches.
namespace stranding_play
{
namespace names = kvgame::names;
using kvgame::GridCoord;

std::string TermText(const std::string& term)
{
    return srt::StringToUTF8(kvgame::TermLookup::Get(srt::StringNew(term.c_str())));
}

std::string Cell(GridCoord c)
{
    return "(" + std::to_string(c.x) + ", " + std::to_string(c.y) + ")";
}

class TutorialStrandingPlay : public GamePlay
{
protected:
    kvgame::MainGameController* m_Controller = nullptr;
    kvgame::Character* m_Player = nullptr;
    kvgame::WorldMap* m_First = nullptr;
    kvgame::WorldMap* m_Second = nullptr;
    kvgame::TutorialChapterOne* m_One = nullptr;
    kvgame::TutorialChapterTwo* m_Two = nullptr;
    // The messages' titles, in the order they came, and when the one showing came.
    std::vector<std::string> m_Titles;
    int m_ShownAt = -1;

    void Key(int code)
    {
        Script(std::to_string(m_Frame + 1) + " key-down " + std::to_string(code) + "\n" + std::to_string(m_Frame + 2) +
               " key-up " + std::to_string(code) + "\n");
    }

    // A frame in which a player reads the message that shows and answers it
    // with its first button after a third of a second.
    void Play()
    {
        Step();
        if (!kvgame::MessageBox::IsShowing())
        {
            m_ShownAt = -1;
            return;
        }
        if (m_ShownAt < 0)
        {
            m_ShownAt = m_Frame;
            m_Titles.push_back(srt::StringToUTF8(kvgame::MessageBox::s_Instance->titleLabel->get_text()));
        }
        if (m_Frame - m_ShownAt >= 20)
        {
            m_ShownAt = -1;
            kvgame::MessageBox::s_Instance->buttons->data()[0]->get_onClick()->Invoke();
        }
    }

    bool PlayUntil(const std::function<bool()>& holds, int limit)
    {
        for (int frame = 0; frame < limit && !holds(); ++frame)
            Play();
        return holds();
    }

    bool CanAct() { return m_Controller->CanPlayerAct() && !kvgame::MessageBox::IsShowing(); }

    // One step by arrow key onto a neighbouring cell, then the player's
    // next turn; false when the player did not get there.
    bool StepTo(GridCoord to)
    {
        if (!PlayUntil([this] { return CanAct(); }, 1200))
            return false;
        const GridCoord at = m_Player->GetGridPosition();
        const int code = to.x < at.x ? 276 : to.y > at.y ? 273 : to.x > at.x ? 275 : 274;
        Key(code);
        return PlayUntil([this, to] { return CanAct() && GridCoord::op_Equality(m_Player->GetGridPosition(), to); },
                         1200);
    }

    void Walk(const std::vector<GridCoord>& cells)
    {
        for (const GridCoord& to : cells)
            ASSERT_TRUE(StepTo(to)) << "no step from " << Cell(m_Player->GetGridPosition()) << " to " << Cell(to)
                                    << "; phase " << m_Controller->GetPhase() << ", awaited "
                                    << (m_Controller->GetAwaitedTile() != nullptr
                                            ? Cell(m_Controller->GetAwaitedTile()->GetGridPosition())
                                            : "none");
    }

    // The tutorial on the written data, as the other tutorial plays enter
    // it (one seed, one date, loads of fixed frames), up to the player's
    // first turn with chapter one's welcome showing.
    void EnterTutorial()
    {
        ASSERT_NO_FATAL_FAILURE(LoadTheTutorialScene());
        m_Controller = kvgame::MainGameController::GetInstance();
        ASSERT_NE(m_Controller, nullptr);
        auto* world = static_cast<kvgame::TutorialMapManager*>(m_Controller->tutorialWorld);
        ASSERT_NE(world, nullptr);
        kvgame::WorldMap* first = world->GetMaps()->data()[0];
        m_Second = world->GetMaps()->data()[1];
        KavelEngine::Ref<kvgame::TutorialChapterOne> one = first->GetComponent<kvgame::TutorialChapterOne>();
        ASSERT_NE(one, nullptr);
        m_Two = m_Second->GetComponent<kvgame::TutorialChapterTwo>().object();
        ASSERT_NE(m_Two, nullptr);
        ASSERT_TRUE(StepUntil([one] { return one->get_enabled(); }, 1200, "chapter one"));
        ASSERT_TRUE(StepUntil([this] { return m_Controller->CanPlayerAct(); }, 120, "the first turn"));
        Step();
        m_One = one.object();
        m_First = first;
        m_Player = m_Controller->GetPlayerCharacter();
    }

    // Then up to chapter two's start: chapter one is left at its welcome
    // (its message and awaited tile go with it), and the player walks below
    // the first map's reward place and opponent to the gate, which leads to
    // the second map, whose start enables chapter two.
    void EnterChapterTwo()
    {
        ASSERT_NO_FATAL_FAILURE(EnterTutorial());
        kvgame::TutorialChapterOne* one = m_One;
        kvgame::WorldMap* first = m_First;
        kvgame::MessageBox::RemoveHiddenHandler(
            kvgame::tile_support::Handler<kvgame::MessageBoxCloseHandler>(one, "OnWelcomeClosed", 0));
        kvgame::MessageBox::Hide();
        one->set_enabled(false);
        m_Controller->SetAwaitedTile(nullptr);
        ASSERT_TRUE(GridCoord::op_Equality(m_Player->GetGridPosition(), GridCoord{1, 5}));
        ASSERT_TRUE(GridCoord::op_Equality(kvgame::GetFirstTileOfType<kvgame::GateTile>(first)->GetGridPosition(),
                                           GridCoord{8, 3}));
        ASSERT_NO_FATAL_FAILURE(Walk({{1, 4}, {1, 3}, {2, 3}, {3, 3}, {4, 3}, {5, 3}, {6, 3}, {7, 3}}));
        Key(275);
        ASSERT_TRUE(PlayUntil([this] { return m_Two->get_enabled() && CanAct(); }, 2400))
            << "at " << Cell(m_Player->GetGridPosition()) << " on the second map "
            << (m_Player->GetWorldMap() == m_Second);
        ASSERT_EQ(m_Player->GetWorldMap(), m_Second);
        ASSERT_TRUE(GridCoord::op_Equality(m_Player->GetGridPosition(), GridCoord{1, 5}));
        m_Titles.clear();
    }

    // A monster put on `tile` takes a turn and fights the player, both of
    // power 0, so the fight ends in a tie whoever rigs it: both fighters are
    // sent to a neighbouring cell. It returns once the fighters' walks are over.
    void FightATie(kvgame::MapTile* tile)
    {
        kvgame::Character* monster = MonsterOnTile(tile);
        ASSERT_NE(monster, nullptr);
        kvgame::FightPanel* fight = Fight();
        ASSERT_NE(fight, nullptr);
        monster->SetPower(0);
        m_Player->SetPower(0);
        m_Controller->EnqueueTurn(monster, 0);
        ASSERT_TRUE(PlayUntil([this] { return FightButtonShown(); }, 600)) << "no fight";
        PressFight();
        ASSERT_TRUE(PlayUntil([this] { return !m_Controller->GetDialogManager()->IsOpen() && CanAct(); }, 1200))
            << "the fight goes on";
        // The fighters' walks from the fight's cell take a third of a second.
        EXPECT_TRUE(PlayUntil([monster] { return !monster->IsWalking(); }, 60));
        for (int frame = 0; frame < 30; ++frame)
            Play();
        EXPECT_NE(monster->GetTile(), tile) << "the tie sent no one away";
    }

    kvgame::FightPanel* Fight()
    {
        return static_cast<kvgame::FightPanel*>(m_Controller->GetDialogManager()->GetDialog(kvgame::DialogId::Fight));
    }
    // The fight panel is open (its buttons work) and offers its fight button.
    bool FightButtonShown() { return Fight()->IsOpen() && Fight()->GetFightButton()->get_activeInHierarchy(); }
    void PressFight() { Fight()->GetFightButton()->GetComponent<KavelEngine::UI::Button>()->get_onClick()->Invoke(); }

    kvgame::TutorialRewardLocation* Place()
    {
        return kvgame::GetFirstTileOfType<kvgame::TutorialRewardLocation>(m_Second);
    }
    bool MenuShown()
    {
        kvgame::BuildMenu* menu = m_Controller->GetBuildMenu();
        return menu != nullptr && menu->GetPanel() != nullptr && menu->GetPanel()->IsVisible();
    }
    bool Seen(const char* term)
    {
        for (const std::string& title : m_Titles)
            if (title == TermText(term))
                return true;
        return false;
    }

    // Step 1 on the reward place: the arrival message, then the hint and
    // the cell up and to the right, which keeps the player where it can
    // build, and the place's build menu.
    void ExpectArrivalOnThePlace()
    {
        ASSERT_TRUE(PlayUntil([this] { return m_Two->hint != nullptr && CanAct(); }, 1200)) << "no arrival";
        EXPECT_TRUE(Seen("Tutorial/Two/M1Title"));
        EXPECT_EQ(srt::StringToUTF8(m_Two->hint), TermText("Tutorial/Two/H1"));
        const GridCoord at = m_Player->GetGridPosition();
        EXPECT_EQ(m_Controller->GetAwaitedTile(), m_Second->GetTile(at.x + 1, at.y + 1));
        EXPECT_TRUE(PlayUntil([this] { return MenuShown(); }, 600)) << "no build menu at " << Cell(at);
        // Step 3: the pointer shows on the HUD, where the loot presenter
        // holds it (off every canvas its start fails, and it draws nowhere).
        for (int frame = 0; frame < 5; ++frame)
            Play();
        EXPECT_TRUE(m_Two->highlight->get_gameObject()->get_activeSelf());
        EXPECT_EQ(m_Two->highlight->get_transform()->get_parent().object(),
                  m_Controller->GetLootPresenter()->get_transform().object());
    }

    // Key 1 builds the menu's first option on the place, and step 4 lets
    // the player go: the hint and the pointer go, and its messages come.
    void ExpectTheBuildMovesOn()
    {
        kvgame::MapTile* place = Place();
        // The gold chapter one would have left the player (these plays
        // leave that chapter early) pays for the option.
        kvgame::BuildMenu* menu = m_Controller->GetBuildMenu();
        ASSERT_GT(menu->container->get_childCount(), 0);
        auto* option = static_cast<kvgame::BuildOption*>(
            menu->container->GetChild(0)->GetComponent<kvgame::BuildOption>().object());
        ASSERT_NE(option, nullptr);
        if (m_Player->GetGold() < option->GetCost())
            m_Player->SetGold(option->GetCost());
        Key(49);
        EXPECT_TRUE(PlayUntil([this] { return m_Two->hint == nullptr; }, 600))
            << "the chapter still waits for the build, the player at " << Cell(m_Player->GetGridPosition());
        EXPECT_NE(m_Second->GetTile(4, 3), place);
        EXPECT_TRUE(PlayUntil([this] { return Seen("Tutorial/Two/M4bTitle"); }, 600));
    }
};

// Chapter two's first step waits for the player on its reward place, the
// build site where the chapter keeps the player while it teaches building.
// Walks onto the map's other places first, the home (the map's first
// location) and the hidden place the reveal uncovers later, where nothing
// can be built, leave the chapter waiting, and the player walks on to the
// reward place.
TEST_F(TutorialStrandingPlay, ArrivingAtOtherPlacesFirstLeavesChapterTwoWaitingForItsPlace)
{
    ExpectInFreshProcess(
        [this]
        {
            ASSERT_NO_FATAL_FAILURE(EnterChapterTwo());
            kvgame::MapTile* home = m_Second->GetLocationTiles()->get_Item(0);
            ASSERT_TRUE(srt::ObjectIsInstanceOf(home, srt::ClassOf<kvgame::HomeTile>()));
            kvgame::MapTile* hidden = m_Second->GetTile(7, 7);
            ASSERT_TRUE(srt::ObjectIsInstanceOf(hidden, srt::ClassOf<kvgame::SecretLocation>()));
            const struct
            {
                kvgame::MapTile* place;
                std::vector<GridCoord> way;
            } others[] = {
                {home, {{1, 4}, {1, 3}, {1, 2}, {2, 2}, {3, 2}, {4, 2}, {5, 2}, {6, 2}}},
                {hidden, {{7, 2}, {7, 3}, {7, 4}, {7, 5}, {7, 6}, {7, 7}}},
            };
            for (const auto& other : others)
            {
                ASSERT_NO_FATAL_FAILURE(Walk(other.way));
                ASSERT_EQ(m_Player->GetTile(), other.place);
                for (int frame = 0; frame < 60; ++frame)
                    Play();
                EXPECT_FALSE(Seen("Tutorial/Two/M1Title")) << Cell(other.place->GetGridPosition());
                EXPECT_EQ(m_Two->hint, nullptr) << Cell(other.place->GetGridPosition());
                EXPECT_EQ(m_Controller->GetAwaitedTile(), nullptr) << Cell(other.place->GetGridPosition());
            }
            ASSERT_NO_FATAL_FAILURE(Walk({{6, 7}, {5, 7}, {4, 7}, {4, 6}, {4, 5}, {4, 4}}));
            Key(274);
            ASSERT_NO_FATAL_FAILURE(ExpectArrivalOnThePlace());
            EXPECT_EQ(m_Player->GetTile(), Place());
            ExpectTheBuildMovesOn();
            SettleBeforeTheQuit();
            Finish();
        },
        [this] { TearDown(); });
}

// A fight on the place while the chapter keeps the player there to build:
// a tie (both fighters of power 0, the chapter's rigging cannot win it)
// sends both fighters to a neighbouring cell. The player stays on the
// place, the awaited cell stays where it was, the build menu comes back
// and the build moves the chapter on.
TEST_F(TutorialStrandingPlay, AFightsTieOnTheBuildSiteLeavesThePlayerThereToBuild)
{
    ExpectInFreshProcess(
        [this]
        {
            ASSERT_NO_FATAL_FAILURE(EnterChapterTwo());
            ASSERT_NO_FATAL_FAILURE(Walk({{1, 4}, {1, 3}, {2, 3}, {3, 3}}));
            Key(275);
            ASSERT_NO_FATAL_FAILURE(ExpectArrivalOnThePlace());
            kvgame::MapTile* place = Place();
            ASSERT_EQ(m_Player->GetTile(), place);
            kvgame::MapTile* awaited = m_Controller->GetAwaitedTile();

            ASSERT_NO_FATAL_FAILURE(FightATie(m_Second->GetTile(2, 7)));
            // The player stands on the place.
            EXPECT_EQ(m_Player->GetTile(), place) << "sent to " << Cell(m_Player->GetGridPosition());
            EXPECT_EQ(m_Player->GetMover()->GetNextTile(), place);
            EXPECT_EQ(m_Controller->GetAwaitedTile(), awaited);
            EXPECT_EQ(srt::StringToUTF8(m_Two->hint), TermText("Tutorial/Two/H1"));
            EXPECT_TRUE(PlayUntil([this] { return MenuShown(); }, 600)) << "no build menu";
            ExpectTheBuildMovesOn();
            SettleBeforeTheQuit();
            Finish();
        },
        [this] { TearDown(); });
}

// Chapter one past its rigged fight: the player stands right of the fight's
// cell and the chapter awaits the town, the next cell on, for its gold. A
// second fight there, a tie, would send the player beside the path, from
// where the town is no step away and every other step is refused. The
// player stays, steps onto the town, and its gold moves the chapter on to
// the enter button.
TEST_F(TutorialStrandingPlay, AFightBesideTheTownLeavesChapterOnesPlayerOnItsPath)
{
    ExpectInFreshProcess(
        [this]
        {
            ASSERT_NO_FATAL_FAILURE(EnterTutorial());
            // Chapter one as a player plays it, up to step 16: the walks
            // towards the awaited cell on the right, the right tile selected
            // for step 9, the rigged fight fought.
            bool selected = false;
            bool fought = false;
            int nextAct = 0;
            const GridCoord besideTown{7, 5};
            const auto onTheWayToTown = [&]
            {
                return fought && CanAct() && GridCoord::op_Equality(m_Player->GetGridPosition(), besideTown) &&
                       m_Controller->GetAwaitedTile() == m_One->dwelling;
            };
            for (int frame = 0; frame < 6000 && !onTheWayToTown(); ++frame)
            {
                Play();
                if (m_Frame < nextAct)
                    continue;
                if (FightButtonShown())
                {
                    fought = true;
                    PressFight();
                    nextAct = m_Frame + 30;
                    continue;
                }
                kvgame::MapTile* awaited = m_Controller->GetAwaitedTile();
                if (!CanAct() || awaited == nullptr)
                    continue;
                nextAct = m_Frame + 20;
                const GridCoord at = m_Player->GetGridPosition();
                const GridCoord to = awaited->GetGridPosition();
                if (!selected && to.x == at.x + 1 && to.y == at.y + 1)
                {
                    selected = true;
                    m_Controller->GetMapCursor()->SelectTile(m_First->GetTile(at.x + 1, at.y));
                }
                else if (to.x == at.x + 1 && to.y == at.y)
                    Key(275);
            }
            ASSERT_TRUE(onTheWayToTown()) << "at " << Cell(m_Player->GetGridPosition()) << ", fought " << fought;
            ASSERT_TRUE(GridCoord::op_Equality(m_One->dwelling->GetGridPosition(), GridCoord{8, 5}));
            ASSERT_NO_FATAL_FAILURE(FightATie(m_First->GetTile(2, 8)));
            EXPECT_TRUE(GridCoord::op_Equality(m_Player->GetGridPosition(), besideTown))
                << "sent to " << Cell(m_Player->GetGridPosition());
            EXPECT_EQ(m_Controller->GetAwaitedTile(), m_One->dwelling);
            ASSERT_NO_FATAL_FAILURE(Walk({{8, 5}}));
            EXPECT_TRUE(PlayUntil(
                [this]
                { return m_One->hint != nullptr && srt::StringToUTF8(m_One->hint) == TermText("Tutorial/One/H5"); },
                1200))
                << "the chapter still waits for the town's gold";
            EXPECT_TRUE(m_One->get_enabled());
            SettleBeforeTheQuit();
            Finish();
        },
        [this] { TearDown(); });
}
} // namespace stranding_play
