#include "Game/Characters/Character.h"
#include "Game/Characters/CharacterMover.h"
#include "Game/Characters/Equipment.h"
#include "Game/Characters/PlayerCharacter.h"
#include "Game/Characters/SeekingMovers.h"
#include "Game/Core/DebugOptions.h"
#include "Game/Core/MainGameController.h"
#include "Game/Core/SceneNames.h"
#include "Game/Items/Lifespan.h"
#include "Game/Menus/MessageBox.h"
#include "Game/Tests/GoalFakes.h"
#include "Game/Tests/HudFakes.h"
#include "Game/Tests/TileFakes.h"
#include "Game/Tests/UiFakes.h"
#include "Game/Tiles/LocationSprites.h"
#include "Game/Tiles/Item.h"
#include "Game/Tiles/MapTile.h"
#include "Game/Tiles/SpecialLocations.h"
#include "Game/Tutorial/Tutorial.h"
#include "Game/Views/HudIcons.h"
#include "Game/Views/PanelAnimator.h"
#include "Game/World/MapCamera.h"
#include "Game/World/PlaceTiles.h"
#include "Game/Views/PropertyChanged.h"
#include "ScriptAPI/Core/YieldInstructions.h"
#include "ScriptAPI/Rendering/Camera.h"
#include "Game/World/TownTile.h"
#include "UIToolkit/Controls/Toggles.h"
#include "Game/Ui/DialogManager.h"
#include "Game/Ui/FightPanel.h"
#include "Game/Ui/FocusHighlight.h"
#include "Game/Ui/StagePanel.h"
#include "Game/Views/ToastPanel.h"
#include "Game/World/WorldMap.h"
#include "Platform/ScriptRuntime/Exception.h"
#include "ScriptAPI/Core/NewObject.h"
#include "ScriptAPI/UI/RectTransform.h"

#include "Game/Marriage/MarriageScreen.h"
#include "Game/Marriage/PrizeBoard.h"
#include "Game/Tiles/TileSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

using game_test::g_Characters;
using game_test::g_Engine;
using game_test::g_Ui;
using game_test::S;
using kvgame::Character;
using kvgame::GridCoord;
using kvgame::MapTile;
using kvgame::TutorialChapterOne;
using kvgame::TutorialMapManager;

namespace
{
int g_PlayerResets = 0;
std::vector<kvgame::CharacterMover*> g_Arrivals;
struct TutorialListener : srt::Object
{
    KV_CLASS(TutorialListener);
    static void OnPlayerReset() { ++g_PlayerResets; }
    static void OnArrived(kvgame::CharacterMover* mover) { g_Arrivals.push_back(mover); }
};
// A tile that records the popups it is asked to show.
struct PopupTile : MapTile
{
    KV_CLASS(PopupTile);
    static inline std::vector<std::string> s_Popups;
    void Highlight_impl(srt::String* name, int32_t count, float seconds)
    {
        s_Popups.push_back(srt::StringToUTF8(name) + " " + std::to_string(count) + " " + std::to_string(seconds));
    }
};
} // namespace

void TutorialListener::RegisterClass(srt::ClassBuilder<TutorialListener>& c)
{
    c.method<&TutorialListener::OnPlayerReset>("OnPlayerReset");
    c.method<&TutorialListener::OnArrived>("OnArrived");
}
void PopupTile::RegisterClass(srt::ClassBuilder<PopupTile>& c)
{
    c.extends<MapTile>();
    c.virtual_method<&PopupTile::Highlight_impl>("Highlight");
}

namespace
{
const srt::ImageRegistration kTutorialTestImage[] = {
    [](srt::ImageBuilder& image)
    {
        image.add<TutorialListener>("GameTest", "TutorialListener");
        image.add<PopupTile>("GameTest", "PopupTile");
    },
};
const bool g_TutorialTestImage = (srt::DeclareImage("TutorialTests.dll", kTutorialTestImage, 1), true);

template <class D> D* ListenerOf(const char* method, int32_t arguments)
{
    return static_cast<D*>(srt::DelegateNew(
        srt::ClassOf<D>(), nullptr,
        srt::ClassGetMethodByName(srt::ClassOf<TutorialListener>(), method, arguments, srt::kLookupStaticOnly)));
}

// Runs `body`, reporting a script exception by its text.
template <class F> void RunReported(F body)
{
    try
    {
        body();
    }
    catch (const srt::ScriptException& e)
    {
        ADD_FAILURE() << game_test::ExceptionText(e);
    }
}

class TutorialTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(g_TutorialTestImage);
        m_Controller = game_test::StartCharacterGame(30);
        ASSERT_NE(m_Controller, nullptr);
        ASSERT_TRUE(game_test::StartTileTestEngine());
        ASSERT_TRUE(game_test::StartUiTestEngine());
        kvgame::MainGameController::s_Instance = m_Controller;
        game_test::InstallSoundPlayer();
        game_test::UseTerms({{"Tutorial/HintTitle", "Hint"},
                             {"Tutorial/One/H1", "Walk right"},
                             {"Tutorial/One/H3", "Fight"},
                             {"Tutorial/One/H5", "Enter"},
                             {"Tutorial/One/H7", "Stay"},
                             {"Tutorial/One/M6Title", "Reward"},
                             {"Tutorial/Two/M1Title", "Arrived"},
                             {"Tutorial/Two/M8aTitle", "Enough gold"},
                             {"Tutorial/Two/M8bTitle", "Years"},
                             {"Tutorial/Two/M13Title", "Stronger"},
                             {"Tutorial/Two/M11Title", "Wear it"},
                             {"Tutorial/CompleteTitle", "Done"},
                             {"Tutorial/Two/H3", "Press the button"},
                             {kvgame::names::kTermOk, "OK"}});
        m_World.Build(6, 6);
        m_World.map->characters = kvapi::NewObject<srt::List<Character*>>();
        m_World.map->characters->ctor();
        m_Player = game_test::NewCharacter<kvgame::PlayerCharacter, kvgame::PlayerMover>(m_World, m_World.Tile(2, 2));
        m_Player->animator = game_test::NewAlive<KavelEngine::Component>();
        m_Controller->player = m_Player;
        m_Toasts = game_test::InstallToastPanel();
        m_Controller->toastPanel = m_Toasts;
        // A message box whose messages wait in its queue.
        kvgame::MessageBox::ResetForTests();
        m_Box = game_test::NewGameObject<kvgame::MessageBox>();
        m_Box->queue = kvapi::NewObject<kvgame::MessageBoxQueue>();
        m_Box->queue->ctor();
        m_Box->panel = game_test::NewAlive<KavelEngine::RectTransform>();
        m_Box->anchorMinNoButtons = KavelEngine::Vector2{5.0f, 5.0f};
        g_Engine.active[m_Box] = true;
        kvgame::MessageBox::s_Instance = m_Box;
        g_Arrivals.clear();
        g_PlayerResets = 0;
        PopupTile::s_Popups.clear();
        g_Characters.animatorCalls.clear();
    }
    void TearDown() override
    {
        kvgame::MessageBox::ResetForTests();
        kvgame::MainGameController::s_Instance = nullptr;
    }

    TutorialChapterOne* NewChapterOne()
    {
        auto* chapter = game_test::NewGameObject<TutorialChapterOne>();
        chapter->player = m_Player;
        chapter->map = m_World.map;
        chapter->fightPanel = game_test::NewGameObject<kvgame::FightPanel>();
        chapter->dwellingPanel = game_test::NewGameObject<kvgame::MarriageScreen>();
        return chapter;
    }
    std::vector<std::string> Titles()
    {
        std::vector<std::string> titles;
        for (int32_t i = 0; i < m_Box->queue->get_Count(); ++i)
            titles.push_back(srt::StringToUTF8(m_Box->queue->At(i).title));
        return titles;
    }
    std::vector<std::string> ToastTexts()
    {
        std::vector<std::string> texts;
        for (const game_test::PostedToast& toast : game_test::PostedToasts(m_Toasts))
            texts.push_back(toast.title + ": " + toast.text);
        return texts;
    }
    static std::string Text(srt::String* text) { return text != nullptr ? srt::StringToUTF8(text) : "none"; }

    kvgame::MainGameController* m_Controller = nullptr;
    game_test::TestWorld m_World;
    kvgame::PlayerCharacter* m_Player = nullptr;
    kvgame::ToastPanel* m_Toasts = nullptr;
    kvgame::MessageBox* m_Box = nullptr;
};

// ---- The tutorial world -------------------------------------------------------------------------

// Two maps at the origin: a 3 x 3 one first and a 7 x 7 one; a position
// only the larger covers gives its tile, one both cover the first map's.
TEST_F(TutorialTest, TheWorldAnswersPositionsByTheFirstMapThatHasThem)
{
    game_test::TestWorld second;
    game_test::TestWorld first;
    first.Build(3, 3);
    second.Build(7, 7);
    game_test::GiveClosedFog(first.map);
    game_test::GiveClosedFog(second.map);
    auto* world = game_test::NewGameObject<TutorialMapManager>();
    world->maps = srt::Array<kvgame::WorldMap*>::New(2);
    (*world->maps)[0] = first.map;
    (*world->maps)[1] = second.map;

    EXPECT_EQ(world->GetTileAtPosition(0.0f, 0.0f), first.Tile(1, 1));
    EXPECT_EQ(world->GetTileAtPosition(3.0f, 3.0f), second.Tile(6, 6));
    EXPECT_EQ(world->GetTileAtPosition(9.0f, 0.0f), nullptr);

    const KavelEngine::Vector3 corner{3.0f, 3.0f, 0.0f};
    EXPECT_FALSE(world->IsRevealedAtPosition(corner));
    second.map->GetFog()->SetRevealed(GridCoord{6, 6}, true);
    EXPECT_TRUE(world->IsRevealedAtPosition(corner));
    EXPECT_FALSE(world->IsRevealedAtPosition(KavelEngine::Vector3{0.0f, 0.0f, 0.0f}));
}

// Only the first map's gate is given a partner, the second map's gate.
TEST_F(TutorialTest, GenerationLinksTheFirstMapsGateToTheSecondsOnly)
{
    game_test::TestWorld second;
    second.Build(4, 4);
    auto* from = m_World.Put<game_test::TestGate>(5, 3, 7);
    auto* to = second.Put<game_test::TestGate>(0, 1, 7);
    auto* world = game_test::NewGameObject<TutorialMapManager>();
    world->generated = true; // the maps' own generation is not under test
    world->maps = srt::Array<kvgame::WorldMap*>::New(2);
    (*world->maps)[0] = m_World.map;
    (*world->maps)[1] = second.map;
    world->GenerateMaps();
    EXPECT_EQ(from->GetPartner(), to);
    EXPECT_EQ(to->GetPartner(), nullptr);
    EXPECT_EQ(world->GetStartMap(), nullptr); // a map of another class than the tutorial's
}

// The player moves to the tile under the start marker, leaving its old
// tile; a marker outside every map leaves it where it is.
TEST_F(TutorialTest, ThePlayerStartsUnderTheMarker)
{
    auto* world = game_test::NewGameObject<TutorialMapManager>();
    world->maps = srt::Array<kvgame::WorldMap*>::New(1);
    (*world->maps)[0] = m_World.map;
    KavelEngine::Transform* own = m_World.Place(world, KavelEngine::Vector3{0.0f, 0.0f, 0.0f});
    game_test::FakeTransform markerPlace{{-2.0f, 1.0f, 0.0f}, {-2.0f, 1.0f, 0.0f}};
    g_Engine.childNamed[{own, TutorialMapManager::kMarkerName}] = game_test::NewTransform(markerPlace);
    MapTile* before = m_Player->GetTile();
    world->PlacePlayerAtMarker();
    EXPECT_EQ(m_Player->GetTile(), m_World.Tile(1, 4)); // the 6 x 6 map's centre cell is (3, 3)
    EXPECT_FALSE(before->GetOccupants()->Contains(m_Player));
    EXPECT_TRUE(m_World.Tile(1, 4)->GetOccupants()->Contains(m_Player));
    markerPlace.position = {40.0f, 0.0f, 0.0f};
    world->PlacePlayerAtMarker();
    EXPECT_EQ(m_Player->GetTile(), m_World.Tile(1, 4));
}

// The tutorial world writes nothing and reads nothing.
TEST_F(TutorialTest, TheWorldSavesAndLoadsNothing)
{
    auto* world = game_test::NewGameObject<TutorialMapManager>();
    world->maps = srt::Array<kvgame::WorldMap*>::New(1);
    (*world->maps)[0] = m_World.map;
    const std::vector<uint8_t> written = game_test::Written(
        [&](srt::BinaryWriter* writer)
        {
            world->Save(writer);
            world->SaveLinks(writer);
        });
    EXPECT_TRUE(written.empty());
    int32_t maps = -1;
    game_test::ReadFrom({},
                        [&](srt::BinaryReader* reader)
                        {
                            maps = world->Load(reader, 7);
                            world->LoadLinks(reader, 7);
                        });
    EXPECT_EQ(maps, 0);
}

// A reset strips the player and starts it anew, even with every slot
// empty; while the player may not act, nothing happens.
TEST_F(TutorialTest, AResetStartsThePlayerAnewOnlyWhenThePlayerMayAct)
{
    game_test::InstallTestLooks();
    static const std::string names = "<names><list1><n>A</n></list1><list2><n>B</n></list2><list3><n>C</n></list3>"
                                     "<list4><n>D</n></list4><list5><n>E</n></list5></names>";
    g_Engine.resources[kvgame::names::kNameListsPath] = game_test::NewTextAsset(names);
    m_Player->stageAges = srt::Array<int32_t>::New(4);
    m_Player->stagePowerBonus = srt::Array<int32_t>::New(4);
    auto* world = game_test::NewGameObject<TutorialMapManager>();
    world->AddPlayerResetHandler(ListenerOf<kvgame::PlayerResetHandler>("OnPlayerReset", 0));
    for (bool mayAct : {false, true})
    {
        m_Controller->phase = mayAct ? kvgame::GamePhasePlayerTurn : kvgame::GamePhaseWorldTurn;
        m_Controller->inputLocked = true;
        m_Player->SetPower(40);
        m_Player->SetGold(700);
        m_Player->SetAttack(12);
        RunReported([&] { world->ResetPlayer(); });
        EXPECT_EQ(g_PlayerResets, mayAct ? 1 : 0);
        EXPECT_EQ(m_Player->GetPower(), mayAct ? 5 : 40);
        EXPECT_EQ(m_Player->GetGold(), mayAct ? 0 : 700);
        EXPECT_EQ(m_Player->GetAttack(), mayAct ? 5 : 12);
        EXPECT_EQ(m_Controller->inputLocked, !mayAct);
    }
}

// ---- The base of the chapters -------------------------------------------------------------------

// A tap walks unless a hint is pending, a tile is awaited and the tap is
// on another tile: then the hint shows and the player stays.
TEST_F(TutorialTest, APendingHintKeepsThePlayerOnTheAwaitedTile)
{
    auto* chapter = NewChapterOne();
    MapTile* awaited = m_World.Tile(3, 2);
    MapTile* other = m_World.Tile(1, 2);
    const struct
    {
        bool hint;
        MapTile* awaited;
        MapTile* tapped;
        bool walks;
    } cases[] = {
        {false, awaited, other, true},  {true, awaited, awaited, true}, {true, awaited, other, false},
        {true, nullptr, other, true},   {true, awaited, nullptr, true},
    };
    for (const auto& c : cases)
    {
        m_Toasts->queue->Clear();
        chapter->hint = c.hint ? srt::StringNew("Walk right") : nullptr;
        m_Controller->awaitedTile = c.awaited;
        m_Player->GetMover()->SetNextTile(c.tapped);
        chapter->OnDestinationChosen(c.tapped);
        EXPECT_EQ(m_Player->GetMover()->GetNextTile(), c.walks ? c.tapped : nullptr) << c.hint;
        EXPECT_EQ(ToastTexts(), c.walks ? std::vector<std::string>{} : std::vector<std::string>{"Hint: Walk right"});
    }
}

// A fight sends the player to a neighbouring cell as its panel closes;
// while a chapter runs, the player stays where it fought. Once the chapter
// has let go, the fight's push stands.
TEST_F(TutorialTest, WhileAChapterRunsAFightLeavesThePlayerWhereItFought)
{
    auto* fights = game_test::NewGameObject<kvgame::FightPanel>();
    auto* dialogs = game_test::NewGameObject<kvgame::DialogManager>();
    dialogs->dialogs = kvapi::NewObject<kvgame::DialogTable>();
    dialogs->dialogs->ctor();
    dialogs->dialogs->Add(2, fights);
    m_Controller->dialogManager = dialogs;
    auto* chapter = NewChapterOne();
    kvgame::CharacterMover* mover = m_Player->GetMover();
    // The push as the fight leaves it: the neighbour in the player's mover.
    const auto fightEnds = [&]
    {
        mover->SetNextTile(m_World.Tile(3, 2));
        if (fights->Closed != nullptr)
            RunReported([&] { fights->Closed->Invoke(); });
    };
    chapter->SubscribeCommon();
    fightEnds();
    EXPECT_EQ(mover->GetNextTile(), m_Player->GetTile());
    chapter->UnsubscribeCommon();
    fightEnds();
    EXPECT_NE(mover->GetNextTile(), m_Player->GetTile());
}

// Finishing with a dialog open waits for it to close before the tutorial
// completes; completing turns the tutorial off.
TEST_F(TutorialTest, FinishingWaitsForAnOpenDialogAndCompleteTurnsTheTutorialOff)
{
    auto* options = game_test::NewGameObject<kvgame::DebugOptions>();
    options->tutorialActive = true;
    kvgame::DebugOptions::SetInstance(options);
    auto* dialogs = game_test::NewGameObject<kvgame::DialogManager>();
    dialogs->isOpen = true;
    m_Controller->dialogManager = dialogs;
    m_Controller->mainWorld = game_test::NewAlive<kvgame::WorldMapManager>();
    auto* chapter = NewChapterOne();
    RunReported([&] { chapter->Finish(); });
    g_Engine.active[m_Box] = true; // the completion message waits in the queue
    EXPECT_TRUE(options->tutorialActive);
    m_Controller->generation = -1;
    RunReported([&] { dialogs->SetOpen(false); });
    EXPECT_FALSE(options->tutorialActive);
    EXPECT_EQ(m_Controller->generation, 1); // the real game began
    // Once: the handler is gone after it ran.
    options->tutorialActive = true;
    dialogs->SetOpen(true);
    dialogs->SetOpen(false);
    EXPECT_TRUE(options->tutorialActive);
    kvgame::DebugOptions::SetInstance(nullptr);
}

// ---- Chapter one --------------------------------------------------------------------------------

// Step 0 sets the scene up from the map and the dialogs and welcomes the
// player; closing the welcome points at the right tile. Without an opponent
// the chapter stops in step 0.
TEST_F(TutorialTest, ChapterOneSetsItsSceneUpAndWelcomesThePlayer)
{
    game_test::UseTerms({{"Tutorial/One/M0Title", "Welcome"},
                         {"Tutorial/One/M1Title", "Walk"},
                         {"Tutorial/One/H1", "Walk right"}});
    auto* fights = game_test::NewGameObject<kvgame::FightPanel>();
    auto* town = game_test::NewGameObject<kvgame::MarriageScreen>();
    auto* board = game_test::NewGameObject<kvgame::PrizeBoard>();
    g_Engine.inChildren[game_test::NewObjectWith({town})] = {board};
    auto* dialogs = game_test::NewGameObject<kvgame::DialogManager>();
    dialogs->dialogs = kvapi::NewObject<kvgame::DialogTable>();
    dialogs->dialogs->ctor();
    dialogs->dialogs->Add(1, town);
    dialogs->dialogs->Add(2, fights);
    m_Controller->dialogManager = dialogs;
    auto* reward = m_World.Put<kvgame::TutorialRewardLocation>(4, 2, 76);
    auto* dwelling = m_World.Put<kvgame::TownTile>(5, 3, 52);
    m_World.map->locationTiles = kvapi::NewObject<srt::List<MapTile*>>();
    m_World.map->locationTiles->ctor();
    m_World.map->locationTiles->Add(dwelling);
    auto* resident = game_test::NewCharacter<Character>(m_World, dwelling);
    dwelling->candidates = kvapi::NewObject<srt::List<Character*>>();
    dwelling->candidates->ctor();
    dwelling->candidates->Add(resident);
    m_World.map->characters->Clear(); // the roster: none but the player at first

    auto* chapter = NewChapterOne();
    chapter->fightPanel = nullptr;
    chapter->dwellingPanel = nullptr;
    m_World.map->characters->Add(m_Player);
    EXPECT_THROW(chapter->OnEnable(), srt::ScriptException); // no opponent on the map
    EXPECT_TRUE(Titles().empty());

    auto* opponent = game_test::NewCharacter<Character>(m_World, m_World.Tile(3, 2));
    m_World.map->characters->Clear();
    m_World.map->characters->Add(m_Player);
    m_World.map->characters->Add(opponent);
    m_World.map->characters->Add(resident);
    RunReported([&] { chapter->OnEnable(); });
    EXPECT_EQ(opponent->GetPower(), 5);
    EXPECT_EQ(m_Player->GetPower(), 6);
    ASSERT_NE(reward->GetRewardItem(), nullptr);
    EXPECT_EQ(reward->GetRewardItem()->id, 1);
    EXPECT_EQ(static_cast<kvgame::Loot*>(reward->GetRewardItem())->GetAmount(), 100);
    EXPECT_EQ(chapter->dwelling, dwelling);
    ASSERT_NE(resident->GetPrice(), nullptr);
    EXPECT_EQ(resident->GetPrice()->id, 5);
    EXPECT_EQ(static_cast<kvgame::Loot*>(resident->GetPrice())->GetAmount(), 300);
    EXPECT_EQ(chapter->fightPanel, fights);
    EXPECT_EQ(chapter->dwellingPanel, town);
    EXPECT_NE(fights->FleeRequested, nullptr);
    EXPECT_NE(town->leaving, nullptr);
    EXPECT_TRUE(board->GetNoGoldPrizes());
    ASSERT_EQ(Titles(), std::vector<std::string>{"Welcome"});

    m_Box->queue->Dequeue().onClose->Invoke();
    EXPECT_EQ(m_Controller->awaitedTile, m_World.Tile(3, 2));
    EXPECT_EQ(Text(chapter->hint), "Walk right");
    EXPECT_EQ(Titles(), std::vector<std::string>{"Walk"});
    EXPECT_NE(m_Player->StepFinished, nullptr);
}

// Step 6 moves on with a score change only, step 17 with a gold change only;
// the unchanged value announced again is no change.
TEST_F(TutorialTest, ChapterOneWaitsForTheRightPropertyChange)
{
    auto* chapter = NewChapterOne();
    chapter->OnThirdWalkDone(m_Player);
    m_Player->SetGold(20);
    m_Player->SetPower(9);
    m_Player->NotifyAllProperties(); // a panel announcing the unchanged score again
    EXPECT_TRUE(Titles().empty());
    m_Player->SetScore(100);
    EXPECT_EQ(Titles(), std::vector<std::string>{"Reward"});
    m_Player->SetScore(200);
    EXPECT_EQ(Titles().size(), 1u); // the step ran once

    chapter->OnFifthWalkDone(m_Player);
    m_Player->SetScore(300);
    m_Player->SetPower(10);
    m_Player->NotifyAllProperties();
    EXPECT_EQ(Text(chapter->hint), "none");
    m_Player->SetGold(40);
    EXPECT_EQ(Text(chapter->hint), "Enter");
    EXPECT_EQ(m_Controller->awaitedTile, m_World.Tile(3, 3)); // up and right of the player
}

// Selecting another tile than the right one keeps step 10 waiting.
TEST_F(TutorialTest, ChapterOneWaitsForTheRightTileToBeSelected)
{
    auto* chapter = NewChapterOne();
    chapter->hint = srt::StringNew("before");
    chapter->OnTileSelected(m_World.Tile(2, 3));
    chapter->OnTileSelected(nullptr);
    EXPECT_EQ(Text(chapter->hint), "before");
    chapter->OnTileSelected(m_World.Tile(3, 2));
    EXPECT_EQ(Text(chapter->hint), "Fight");
    EXPECT_EQ(m_Controller->awaitedTile, m_World.Tile(3, 2));
}

// Fleeing shows hint 7; from step 11 the panel refuses to flee and the
// fight is rigged for the player.
TEST_F(TutorialTest, ChapterOneRigsTheFirstFightAndTalksThePlayerOutOfFleeing)
{
    auto* chapter = NewChapterOne();
    chapter->fightPanel->canFlee = true;
    chapter->OnLeaveRequested();
    EXPECT_EQ(ToastTexts(), std::vector<std::string>{"Hint: Stay"});
    chapter->OnFightPanelShown();
    EXPECT_FALSE(chapter->fightPanel->canFlee);
    EXPECT_TRUE(chapter->fightPanel->IsFirstFightRigged());
}

// The attack stops time until its message closes; a chapter disabled
// before then starts time again.
TEST_F(TutorialTest, ChapterOneStopsTimeForTheAttackAndNeverLeavesItStopped)
{
    for (bool closed : {true, false})
    {
        auto* chapter = NewChapterOne();
        g_Ui.timeScale = 1.0f;
        chapter->OnFightAttack();
        EXPECT_EQ(g_Ui.timeScale, 0.0f);
        if (closed)
            chapter->OnAttackMessageClosed();
        else
            chapter->OnDisable();
        EXPECT_EQ(g_Ui.timeScale, 1.0f) << closed;
    }
}

// The town visit's steps follow the marriage screen's own events; the last
// step disables the chapter and nothing stays
// subscribed.
TEST_F(TutorialTest, ChapterOnesTownVisitFollowsThePanelsEventsToTheEnd)
{
    auto* chapter = NewChapterOne();
    auto* panel = game_test::NewGameObject<kvgame::MarriageScreen>();
    panel->ready = true;
    chapter->dwellingPanel = panel;
    auto* town = m_World.Put<kvgame::TownTile>(4, 4, 52);
    town->isEnterable = true;
    chapter->dwelling = town;
    panel->AddLeavingHandler(kvgame::tile_support::Handler<kvgame::PanelEventHandler>(chapter, "OnLeaveRequested", 0));
    ASSERT_NE(panel->leaving, nullptr);
    panel->leaving->Invoke();
    EXPECT_EQ(ToastTexts(), std::vector<std::string>{"Hint: Stay"});

    m_Player->SetGold(50);
    chapter->OnGoldChanged(S("Gold"), nullptr);
    ASSERT_NE(panel->Shown, nullptr);
    panel->Shown->Invoke();
    EXPECT_FALSE(panel->IsReady());
    ASSERT_NE(panel->weddingStarted, nullptr);
    ASSERT_NE(panel->prizeBoardShown, nullptr);
    panel->weddingStarted->Invoke();
    EXPECT_EQ(panel->weddingStarted, nullptr);
    EXPECT_FALSE(town->isEnterable);
    EXPECT_EQ(Text(chapter->hint), "none");
    panel->prizeBoardShown->Invoke();
    EXPECT_EQ(panel->prizeBoardShown, nullptr);
    ASSERT_NE(panel->generationAnnounced, nullptr);
    g_Ui.timeScale = 0.0f;
    panel->generationAnnounced->Invoke();
    EXPECT_EQ(panel->generationAnnounced, nullptr);
    EXPECT_EQ(g_Ui.timeScale, 1.0f);
    ASSERT_NE(panel->Closed, nullptr);
    panel->Closed->Invoke();
    EXPECT_EQ(Text(chapter->hint), "Walk right");
    ASSERT_NE(m_Player->StepStarted, nullptr);
    m_Player->StepStarted->Invoke(m_Player);
    EXPECT_EQ(g_Characters.enabled[chapter], false);
    chapter->OnDisable(); // what disabling runs
    for (kvgame::PanelEventHandler* left : {panel->leaving, panel->Shown, panel->Closed, panel->weddingStarted,
                                            panel->prizeBoardShown, panel->generationAnnounced})
        EXPECT_EQ(left, nullptr);
    EXPECT_EQ(m_Player->StepStarted, nullptr);
    EXPECT_EQ(m_Player->StepFinished, nullptr);
    EXPECT_EQ(m_Player->PropertyChanged, nullptr);
}

// ---- Seeking movers -----------------------------------------------------------------------------

// Without a target the seeker keeps its own cell and arrives at once:
// the cell is revealed, its popup shows, the hit plays with clip 46 and
// Arrived is raised.
TEST_F(TutorialTest, ASeekerWithoutTargetsArrivesWhereItStands)
{
    auto* tile = m_World.Put<PopupTile>(4, 4, 0);
    auto* seeker = game_test::NewCharacter<Character, kvgame::TileSeekerMover>(m_World, tile);
    seeker->animator = game_test::NewAlive<KavelEngine::Component>();
    auto* mover = static_cast<kvgame::TileSeekerMover*>(seeker->GetMover());
    mover->AddArrivedHandler(ListenerOf<kvgame::MoverHandler>("OnArrived", 1));
    const int32_t reveals = m_World.map->tileReveals;
    RunReported([&] { mover->PlanMove(0, true); });
    EXPECT_TRUE(GridCoord::op_Equality(mover->GetDestination(), GridCoord{4, 4}));
    EXPECT_FALSE(mover->HasDestination());
    EXPECT_EQ(m_World.map->tileReveals, reveals + 1);
    EXPECT_EQ(PopupTile::s_Popups, std::vector<std::string>{"Found 1 1.500000"});
    EXPECT_EQ(game_test::PlayedClips(), std::vector<int>{46});
    EXPECT_EQ(g_Arrivals, std::vector<kvgame::CharacterMover*>{mover});
}

// The drainer heads for a walkable cell beside a target that is no
// location, and drains there once per game year however long it stays.
TEST_F(TutorialTest, ADrainerDrainsBesideItsTargetOncePerYear)
{
    kvgame::LocationTile* locations[] = {m_World.Put<kvgame::TreasureLocation>(3, 3, 40),
                                         m_World.Put<kvgame::LocationTile>(4, 3, 41)};
    for (kvgame::LocationTile* location : locations)
    {
        location->sprites = game_test::NewGameObject<kvgame::LocationSprites>();
        location->sprites->unlocked = true;
    }
    m_World.Put<game_test::RecordingTile>(3, 4, 6); // refuses everyone
    // Left (2, 3) and down (3, 2) are open.
    auto* lifespan = game_test::NewGameObject<kvgame::Lifespan>();
    lifespan->totalYears = 50;
    g_Engine.components[m_World.Tile(3, 2)] = {m_World.Tile(3, 2), lifespan};
    auto* drainer = game_test::NewCharacter<Character, kvgame::NeighbourDrainerMover>(m_World, m_World.Tile(3, 2));
    drainer->animator = game_test::NewAlive<KavelEngine::Component>();
    drainer->statBonus = kvapi::NewObject<kvgame::StatBonus>();
    drainer->statBonus->yearsDrained = 2;
    auto* mover = static_cast<kvgame::NeighbourDrainerMover*>(drainer->GetMover());
    mover->OnCharacterInitialized();
    g_Engine.draws = {0, 1};
    g_Engine.ranges.clear();
    RunReported([&] { mover->PlanMove(0, true); });
    ASSERT_GE(g_Engine.ranges.size(), 2u);
    EXPECT_EQ(g_Engine.ranges[1], (std::pair<int32_t, int32_t>{0, 2})); // two open neighbours
    EXPECT_TRUE(GridCoord::op_Equality(mover->GetDestination(), GridCoord{3, 2}));
    EXPECT_EQ(lifespan->totalYears, 50); // not in the year it was set up
    const struct
    {
        int32_t year;
        int32_t years;
    } turns[] = {{31, 48}, {31, 48}, {32, 46}, {32, 46}, {32, 46}};
    for (const auto& turn : turns)
    {
        m_Controller->year = turn.year;
        RunReported([&] { mover->PlanMove(0, true); });
        EXPECT_EQ(lifespan->totalYears, turn.years) << turn.year;
    }
}

// ---- Chapter two --------------------------------------------------------------------------------

class TutorialChapterTwoTest : public TutorialTest
{
protected:
    kvgame::TutorialChapterTwo* NewChapterTwo()
    {
        auto* chapter = game_test::NewGameObject<kvgame::TutorialChapterTwo>();
        chapter->player = m_Player;
        chapter->map = m_World.map;
        chapter->fightPanel = game_test::NewGameObject<kvgame::FightPanel>();
        chapter->dwellingPanel = game_test::NewGameObject<kvgame::MarriageScreen>();
        return chapter;
    }
};

// Step 1 moves on only on a step that ends on the chapter's reward place,
// where it teaches building: a plain cell, another place or a town leaves
// it waiting.
TEST_F(TutorialChapterTwoTest, ArrivingCountsOnlyOnTheRewardPlace)
{
    auto* chapter = NewChapterTwo();
    m_Player->AddStepFinishedHandler(static_cast<kvgame::CharacterHandler*>(
        srt::DelegateNew(srt::ClassOf<kvgame::CharacterHandler>(), chapter,
                         srt::ClassGetMethodByName(chapter->klass, "OnArrived", 1, srt::kLookupInstanceOnly))));
    const auto finishStep = [this]
    {
        if (m_Player->StepFinished != nullptr)
            m_Player->StepFinished->Invoke(m_Player);
    };
    MapTile* elsewhere[] = {m_World.Tile(3, 3), m_World.Put<kvgame::LocationTile>(4, 3, 41),
                            m_World.Put<kvgame::SecretLocation>(5, 3, 44), m_World.Put<kvgame::TownTile>(2, 3, 52)};
    for (MapTile* tile : elsewhere)
    {
        m_Player->SetTile(tile);
        finishStep();
        EXPECT_TRUE(Titles().empty()) << tile->kind;
    }
    m_Player->SetTile(m_World.Put<kvgame::TutorialRewardLocation>(4, 4, 76));
    finishStep();
    finishStep();
    EXPECT_EQ(Titles(), std::vector<std::string>{"Arrived"}); // once: the handler went
}

// The build menu's hiding and tiles of other classes leave steps 3 and 4 waiting.
TEST_F(TutorialChapterTwoTest, TheBuildStepsIgnoreHidingAndOtherTiles)
{
    auto* chapter = NewChapterTwo();
    chapter->hint = srt::StringNew("build");
    m_Controller->awaitedTile = m_World.Tile(4, 4);
    chapter->OnBuildMenuVisibility(false);
    chapter->OnTilePlaced(m_World.Tile(1, 1));
    chapter->OnTilePlaced(nullptr);
    EXPECT_EQ(Text(chapter->hint), "build");
    EXPECT_EQ(m_Controller->awaitedTile, m_World.Tile(4, 4));
    EXPECT_TRUE(Titles().empty());
}

// The goal panel shows while gold is at most 999 and no dialog is open;
// gold of 999 keeps step 8 waiting and 1,000 moves it on once.
TEST_F(TutorialChapterTwoTest, TheGoldGoalShowsTheGoalPanelUntilAThousand)
{
    auto* chapter = NewChapterTwo();
    chapter->goalPanel = game_test::NewGameObject<kvgame::PanelAnimator>();
    auto* dialogs = game_test::NewGameObject<kvgame::DialogManager>();
    m_Controller->dialogManager = dialogs;
    chapter->OnResidentMessageClosed();
    EXPECT_TRUE(chapter->goalPanel->IsVisible());
    dialogs->SetOpen(true);
    EXPECT_FALSE(chapter->goalPanel->IsVisible());
    dialogs->SetOpen(false);
    EXPECT_TRUE(chapter->goalPanel->IsVisible());
    m_Player->SetGold(999);
    EXPECT_TRUE(Titles().empty());
    EXPECT_TRUE(chapter->goalPanel->IsVisible());
    m_Player->SetGold(1000);
    EXPECT_FALSE(chapter->goalPanel->IsVisible());
    EXPECT_EQ(Titles(), (std::vector<std::string>{"Enough gold", "Years"}));
    m_Player->SetGold(1200);
    EXPECT_EQ(Titles().size(), 2u);
    dialogs->SetOpen(true);
    dialogs->SetOpen(false);
    EXPECT_FALSE(chapter->goalPanel->IsVisible()); // gold above 999 keeps it away
}

// A power change at stage 0 keeps step 13 waiting; the first one at a
// later stage shows its message once.
TEST_F(TutorialChapterTwoTest, PowerCountsOnlyAfterTheFirstStage)
{
    auto* chapter = NewChapterTwo();
    m_Player->AddPropertyChangedHandler(static_cast<kvgame::PropertyChangedHandler*>(srt::DelegateNew(
        srt::ClassOf<kvgame::PropertyChangedHandler>(), chapter,
        srt::ClassGetMethodByName(chapter->klass, "OnPowerChanged", 2, srt::kLookupInstanceOnly))));
    m_Player->stage = 0;
    m_Player->SetPower(11);
    EXPECT_TRUE(Titles().empty());
    m_Player->stage = 1;
    m_Player->SetGold(3);
    EXPECT_TRUE(Titles().empty());
    m_Player->SetPower(12);
    m_Player->SetPower(13);
    EXPECT_EQ(Titles(), std::vector<std::string>{"Stronger"});
}

// Two years on the cutscene is queued and input locked; every fight of the
// chapter is rigged; disabling the chapter gives the home 15 residents.
TEST_F(TutorialChapterTwoTest, TheRevealComesTwoYearsOnAndTheEndFillsTheHome)
{
    auto* chapter = NewChapterTwo();
    chapter->revealCutscene = game_test::NewGameObject<kvgame::RevealCutscene>();
    chapter->targetYear = 32;
    m_Controller->AddYearChangedHandler(static_cast<kvgame::YearChangedHandler*>(
        srt::DelegateNew(srt::ClassOf<kvgame::YearChangedHandler>(), chapter,
                         srt::ClassGetMethodByName(chapter->klass, "OnYearChanged", 1, srt::kLookupInstanceOnly))));
    m_Controller->inputLocked = false;
    m_Controller->SetYear(31);
    EXPECT_FALSE(m_Controller->inputLocked);
    m_Controller->SetYear(32);
    EXPECT_TRUE(m_Controller->inputLocked);
    ASSERT_GT(m_Controller->turnQueues->get_Count(), 0);
    ASSERT_EQ(m_Controller->turnQueues->get_Item(0)->get_Count(), 1);
    EXPECT_EQ(m_Controller->turnQueues->get_Item(0)->Peek(), chapter->revealCutscene);
    EXPECT_NE(chapter->revealCutscene->turnEnded, nullptr); // the chapter waits for its end

    for (int fight = 0; fight < 2; ++fight)
    {
        chapter->fightPanel->SetFirstFightRigged(false);
        chapter->OnFightPanelShown();
        EXPECT_TRUE(chapter->fightPanel->IsFirstFightRigged()) << fight;
    }
    auto* home = game_test::NewGameObject<kvgame::HomeTile>();
    m_Controller->homeTile = home;
    chapter->OnDisable();
    EXPECT_EQ(home->residentCount, 15);
    EXPECT_EQ(chapter->revealCutscene->turnEnded, nullptr);
}

// Step 11 waits for piece 25 in slot 2: the other lower slot, another
// piece, an empty slot or another property keep it waiting; piece 25 there
// shows M11 once, with the pointer shown upright on the piece's widget, and
// closing M11 hides the pointer.
TEST_F(TutorialChapterTwoTest, TheEquipmentStepWaitsForPieceTwentyFiveInSlotTwo)
{
    auto* chapter = NewChapterTwo();
    auto* pointer = game_test::NewGameObject<kvgame::FocusHighlight>();
    game_test::NewObjectWith({pointer});
    pointer->get_gameObject()->SetActive(false);
    chapter->highlight = pointer;
    auto* widget = game_test::NewGameObject<kvgame::LootTarget>();
    chapter->equipmentTarget = widget->get_transform().object();
    m_Player->AddPropertyChangedHandler(
        kvgame::tile_support::Handler<kvgame::PropertyChangedHandler>(chapter, "OnEquipmentChanged", 2));
    const struct
    {
        const char* property;
        kvgame::Equipment* value;
    } waiting[] = {{"Slot3", game_test::NewEquipment(25)},
                   {"Slot2", game_test::NewEquipment(24)},
                   {"Slot2", nullptr},
                   {"Gold", game_test::NewEquipment(25)}};
    for (const auto& change : waiting)
    {
        RunReported([&] { m_Player->PropertyChanged->Invoke(S(change.property), change.value); });
        EXPECT_TRUE(Titles().empty()) << change.property;
        EXPECT_FALSE(pointer->get_gameObject()->get_activeSelf()) << change.property;
    }
    RunReported([&] { m_Player->PropertyChanged->Invoke(S("Slot2"), game_test::NewEquipment(25)); });
    EXPECT_EQ(Titles(), std::vector<std::string>{"Wear it"});
    EXPECT_EQ(m_Player->PropertyChanged, nullptr); // once: the handler went
    EXPECT_TRUE(pointer->get_gameObject()->get_activeSelf());
    EXPECT_EQ(pointer->followTarget.object(), chapter->equipmentTarget);
    m_Box->queue->Dequeue().onClose->Invoke();
    EXPECT_FALSE(pointer->get_gameObject()->get_activeSelf());
}

// The home's closing ends the tutorial only after its sequence finished:
// then the tutorial switch goes off, the real game begins with generation 1
// and the chapter switches itself off.
TEST_F(TutorialChapterTwoTest, TheHomesSequenceAndThenItsClosingEndTheTutorial)
{
    auto* options = game_test::NewGameObject<kvgame::DebugOptions>();
    options->tutorialActive = true;
    kvgame::DebugOptions::SetInstance(options);
    auto* dialogs = game_test::NewGameObject<kvgame::DialogManager>();
    m_Controller->dialogManager = dialogs;
    m_Controller->mainWorld = game_test::NewAlive<kvgame::WorldMapManager>();
    m_Controller->generation = 0;
    auto* chapter = NewChapterTwo();
    kvgame::MarriageScreen* panel = chapter->dwellingPanel;
    panel->AddGenerationAnnouncedHandler(
        kvgame::tile_support::Handler<kvgame::PanelEventHandler>(chapter, "OnDwellingSequenceFinished", 0));
    EXPECT_EQ(panel->Closed, nullptr); // a closing before the sequence ends nothing
    panel->generationAnnounced->Invoke();
    EXPECT_EQ(panel->generationAnnounced, nullptr);
    ASSERT_NE(panel->Closed, nullptr);
    EXPECT_TRUE(options->tutorialActive);
    // The screen's dialog is still open while its closing is told.
    dialogs->isOpen = true;
    RunReported([&] { panel->Closed->Invoke(); });
    EXPECT_EQ(panel->Closed, nullptr);
    EXPECT_EQ(g_Characters.enabled[chapter], false);
    g_Engine.active[m_Box] = true; // the completion message waits in the queue
    RunReported([&] { dialogs->SetOpen(false); });
    EXPECT_FALSE(options->tutorialActive);
    EXPECT_EQ(m_Controller->generation, 1);
    EXPECT_EQ(Titles(), std::vector<std::string>{"Done"});
    kvgame::DebugOptions::SetInstance(nullptr);
}

// The lesson watches the camera only after its 2 s wait, counts a move of
// exactly 3 units, then points at the HUD button, whose click ends it.
TEST_F(TutorialChapterTwoTest, TheCameraLessonCountsAMoveOfThreeUnitsAfterItsWait)
{
    auto* chapter = NewChapterTwo();
    auto* button = game_test::NewGameObject<KavelEngine::UI::Button>();
    auto* clicks = kvapi::NewObject<KavelEngine::UI::ButtonClickedEvent>();
    clicks->ctor();
    button->set_onClick(clicks);
    chapter->hudButton = button;
    auto* camera = game_test::NewAlive<KavelEngine::Camera>();
    game_test::FakeTransform cameraPlace{{0, 0, -10}, {0, 0, -10}};
    g_Engine.transforms[camera] = game_test::NewTransform(cameraPlace);
    g_Engine.mainCamera = camera;
    m_Controller->inputLocked = true;
    srt::Enumerator lesson = chapter->CameraLesson();
    auto* steps = static_cast<srt::ScriptIterator*>(static_cast<srt::Object*>(lesson));
    ASSERT_TRUE(steps->MoveNext()); // the wait
    cameraPlace.position = {5, 0, -10};  // a move during the wait does not count
    ASSERT_TRUE(steps->MoveNext());
    ASSERT_TRUE(steps->MoveNext());
    EXPECT_EQ(Text(chapter->hint), "none");
    cameraPlace.position = {5, 3, -10}; // exactly 3 units from where the watch began
    ASSERT_TRUE(steps->MoveNext());
    EXPECT_EQ(Text(chapter->hint), "none");
    EXPECT_FALSE(steps->MoveNext());
    EXPECT_EQ(Text(chapter->hint), "Press the button");
    EXPECT_TRUE(m_Controller->inputLocked);
    clicks->Invoke();
    EXPECT_FALSE(m_Controller->inputLocked);
    g_Engine.mainCamera = nullptr;
}

// The cutscene's turn always may run, and its end names the cutscene.
TEST_F(TutorialTest, TheRevealCutsceneEndsItsTurnWithItself)
{
    auto* cutscene = game_test::NewGameObject<kvgame::RevealCutscene>();
    EXPECT_TRUE(cutscene->HasYearsLeft());
    game_test::g_TurnEnds.clear();
    cutscene->EndTurn(); // no handler yet: nothing happens
    cutscene->AddTurnEndedHandler(game_test::TurnEndRecorder());
    cutscene->EndTurn();
    EXPECT_EQ(game_test::g_TurnEnds, std::vector<srt::Object*>{cutscene});
}

// The cutscene uncovers its tile and waits for the camera, at once when the
// camera is already there; closing its message ends the turn at once, and
// the camera still flies back to the saved view.
class TutorialRevealTest : public TutorialTest
{
protected:
    // The camera's engine side first: starting it resets the fake engine.
    void SetUp() override
    {
        ASSERT_TRUE(game_test::StartHudTestEngine());
        TutorialTest::SetUp();
    }
};

TEST_F(TutorialRevealTest, TheRevealWaitsForTheCameraAndEndsItsTurnWhenItsMessageCloses)
{
    game_test::UseTerms({{kvgame::RevealCutscene::kTitleTerm, "Look"}, {kvgame::names::kTermOk, "OK"}});
    for (bool alreadyThere : {false, true})
    {
        auto* mapCamera = game_test::NewGameObject<kvgame::MapCamera>();
        mapCamera->ctor();
        auto* camera = game_test::NewAlive<KavelEngine::Camera>();
        game_test::NewObjectWith({mapCamera, camera});
        game_test::FakeTransform place;
        place.position = alreadyThere ? KavelEngine::Vector3{1.0f, 1.0f, -50.0f} : KavelEngine::Vector3{0, 0, -50.0f};
        g_Engine.transforms[kvapi::ToBinding(mapCamera->get_gameObject().object())] = game_test::NewTransform(place);
        game_test::g_Hud.orthographicSize = 4.0f;
        mapCamera->Awake();
        mapCamera->SetPanelOffset(false);
        // Bounds around the test's map, so the tile's position is not clamped.
        mapCamera->bounds = KavelEngine::Bounds{KavelEngine::Vector3{0, 0, -50.0f}, KavelEngine::Vector3{20, 20, 0}};
        const KavelEngine::Vector2 saved = mapCamera->GetGoalPosition();
        const auto arrive = [&]
        {
            place.position = mapCamera->target;
            game_test::g_Hud.orthographicSize = mapCamera->GetZoom();
        };

        auto* cutscene = game_test::NewGameObject<kvgame::RevealCutscene>();
        cutscene->map = m_World.map;
        cutscene->hiddenTile = m_World.Tile(4, 4); // at world (1, 1)
        cutscene->mapCamera = mapCamera;
        game_test::g_TurnEnds.clear();
        cutscene->AddTurnEndedHandler(game_test::TurnEndRecorder());
        m_Box->queue->Clear();
        const int32_t reveals = m_World.map->tileReveals;
        srt::Enumerator play = cutscene->PlayRoutine();
        auto* steps = static_cast<srt::ScriptIterator*>(static_cast<srt::Object*>(play));
        ASSERT_TRUE(steps->MoveNext());
        EXPECT_EQ(m_World.map->tileReveals, reveals + 1);
        if (!alreadyThere)
        {
            for (int frame = 0; frame < 2; ++frame)
            {
                EXPECT_EQ(steps->get_Current(), nullptr);
                EXPECT_TRUE(Titles().empty());
                ASSERT_TRUE(steps->MoveNext());
            }
            arrive();
            ASSERT_TRUE(steps->MoveNext());
        }
        ASSERT_TRUE(srt::ObjectIsInstanceOf(steps->get_Current(), srt::ClassOf<KavelEngine::WaitForSeconds>()))
            << alreadyThere;
        EXPECT_FLOAT_EQ(static_cast<KavelEngine::WaitForSeconds*>(steps->get_Current())->m_Duration, 3.0f);
        ASSERT_EQ(Titles(), std::vector<std::string>{"Look"});
        // Closed before the wait is over.
        m_Box->queue->Dequeue().onClose->Invoke();
        EXPECT_EQ(game_test::g_TurnEnds, std::vector<srt::Object*>{cutscene});
        ASSERT_TRUE(steps->MoveNext()); // the way back
        EXPECT_FLOAT_EQ(mapCamera->GetGoalPosition().x, saved.x);
        EXPECT_FLOAT_EQ(mapCamera->GetGoalPosition().y, saved.y);
        arrive();
        EXPECT_FALSE(steps->MoveNext());
        EXPECT_EQ(game_test::g_TurnEnds.size(), 1u);
    }
}

// The pointer turns upside down to point at the score in step 3 and stands
// upright again from step 4.
TEST_F(TutorialRevealTest, ChapterOnesPointerTurnsForTheScoreAndBack)
{
    auto* chapter = NewChapterOne();
    auto* pointer = game_test::NewGameObject<kvgame::FocusHighlight>();
    game_test::NewObjectWith({pointer});
    pointer->get_gameObject()->SetActive(false); // nothing to follow while hidden
    chapter->highlight = pointer;
    const void* turned = kvapi::ToBinding(pointer->get_transform().object());
    const auto zTurn = [&]
    {
        const auto found = game_test::g_Hud.localRotations.find(turned);
        const KavelEngine::Quaternion q = found != game_test::g_Hud.localRotations.end()
                                              ? found->second
                                              : KavelEngine::Quaternion{0.0f, 0.0f, 0.0f, 1.0f};
        // The fake keeps Euler angles in radians in x, y and z.
        return static_cast<int>(std::lround(q.z * 180.0f / 3.14159265f));
    };
    EXPECT_EQ(zTurn(), 0);
    chapter->OnSecondWalkDone(m_Player);
    EXPECT_EQ(zTurn(), 180);
    chapter->OnScoreMessageClosed();
    EXPECT_EQ(zTurn(), 0);
}
} // namespace
