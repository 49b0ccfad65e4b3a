/*
 * Drives a MarriageScreen in a small fake world and checks how it picks candidates, holds
 * weddings, deals the prize board, pays rewards and places its layout points. The fixture builds
 * controller, player, town and screen, then hooks the screen's four events to static methods that
 * append words to g_ScreenEvents, so a test can compare what was raised and in which order. Active
 * flags, preferences, transforms and the time scale live in the game_test globals: tests set them
 * before a call and read them after it. The screen's sequences are coroutines that a test moves on
 * with SettleRoutines and RunFrame. Singletons and preferences are shared by the whole process,
 * which is why several tests put them back at their end.
 */
#include "Game/Characters/Character.h"
#include "Game/Characters/PlayerCharacter.h"
#include "Game/Core/MainGameController.h"
#include "Game/Menus/AchievementTracker.h"
#include "Game/Core/SceneNames.h"
#include "Game/Marriage/MarriageScreen.h"
#include "Game/Marriage/PrizeBoard.h"
#include "Game/Ui/ChestViews.h"
#include "Game/Views/NameGenerator.h"
#include "Game/Views/PanelAnimator.h"
#include "Game/Menus/MessageBox.h"
#include "ScriptAPI/UI/RectTransform.h"
#include "Game/Tests/TileFakes.h"
#include "Game/Tests/UiFakes.h"
#include "Game/Tiles/Item.h"
#include "Game/Tiles/TilePrefabCache.h"
#include "Game/Ui/FocusHighlight.h"
#include "Game/Ui/ScaleBounce.h"
#include "Game/World/TownTile.h"
#include "Platform/ScriptRuntime/Text.h"
#include "ScriptAPI/Core/GameObject.h"
#include "UIToolkit/Graphics/Image.h"
#include "UIToolkit/Graphics/Text.h"

#include <gtest/gtest.h>

#include <cmath>
#include <deque>
#include <set>
#include <string>
#include <vector>

using game_test::g_Characters;
using game_test::g_Engine;
using game_test::g_Ui;
using KavelEngine::UI::Image;
using KavelEngine::UI::Text;
using kvgame::Character;
using kvgame::MarriageScreen;

namespace
{
// Sits outside the fixture because the handlers are static and have no test object to reach. SetUp
// empties it, so no test sees the events of the one before.
std::vector<std::string> g_ScreenEvents;

// The methods are static and take no arguments, so that ScreenHandler can bind them with a null
// target. A new one must also be listed in RegisterClass below, since binding goes by name.
struct ScreenRecorder : srt::Object
{
    KV_CLASS(ScreenRecorder);
    static void OnWedding() { g_ScreenEvents.push_back("wedding"); }
    static void OnBoard() { g_ScreenEvents.push_back("board"); }
    static void OnAnnounced() { g_ScreenEvents.push_back("announced"); }
    static void OnLeaving() { g_ScreenEvents.push_back("leaving"); }
};
} // namespace

// The message box's icon set: which icon was asked for last.
int32_t g_IconAsked = -1;
// The prize-board test puts one of these in MessageBox::s_IconSet. Get returns null after noting
// the index, so the test learns which icon was wanted without owning a sprite. Setting g_IconAsked
// to -1 before the call tells "nothing asked" apart from a real index.
struct IconSetRecorder : KavelEngine::MonoBehaviour
{
    KV_CLASS(IconSetRecorder);
    srt::Object* Get(int32_t index)
    {
        g_IconAsked = index;
        return nullptr;
    }
};

void IconSetRecorder::RegisterClass(srt::ClassBuilder<IconSetRecorder>& c)
{
    c.extends<KavelEngine::MonoBehaviour>();
    c.method<&IconSetRecorder::Get>("Get");
}

// The strings are what ScreenHandler looks up. Renaming a method here without changing the tests'
// strings would leave the lookup without a match, although the C++ code still compiles.
void ScreenRecorder::RegisterClass(srt::ClassBuilder<ScreenRecorder>& c)
{
    c.method<&ScreenRecorder::OnWedding>("OnWedding");
    c.method<&ScreenRecorder::OnBoard>("OnBoard");
    c.method<&ScreenRecorder::OnAnnounced>("OnAnnounced");
    c.method<&ScreenRecorder::OnLeaving>("OnLeaving");
}

namespace
{
// One registration function adds both classes. The count given to DeclareImage below is that of
// the functions in this array, not of the classes, so a third class added inside the lambda leaves
// it at 1.
const srt::ImageRegistration kScreenTestImage[] = {
    [](srt::ImageBuilder& image)
    {
        image.add<ScreenRecorder>("GameTest", "ScreenRecorder");
        image.add<IconSetRecorder>("GameTest", "IconSetRecorder");
    },
};
// The comma operator runs DeclareImage for its effect and yields true, so the image is declared
// while this file's statics are initialised, ahead of the first test. The array above it is
// defined first and is therefore ready by then. SetUp reads the flag.
const bool g_ScreenTestImage = (srt::DeclareImage("MarriageScreenTests.dll", kScreenTestImage, 1), true);

// Binds a registered method by name. The null target fits static methods, and the 0 is the
// parameter count the lookup has to match, so a method with an argument cannot be bound here.
kvgame::PanelEventHandler* ScreenHandler(const char* name)
{
    return static_cast<kvgame::PanelEventHandler*>(
        srt::DelegateNew(srt::ClassOf<kvgame::PanelEventHandler>(), nullptr,
                         srt::ClassGetMethodByName(srt::ClassOf<ScreenRecorder>(), name, 0)));
}

// Null reads as an empty string, so a label that was never set and one that was cleared compare
// alike, and a failed check prints text instead of crashing.
std::string ScreenText(srt::String* text)
{
    return text != nullptr ? srt::StringToUTF8(text) : "";
}

// Gives each test a 4 x 4 world with the player on tile (1, 1), a town whose candidate list is
// empty, and a started screen with two badges and three framed slots.
class MarriageScreenTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(g_ScreenTestImage);
        m_Controller = game_test::StartDialogGame(false);
        // A failed ASSERT in SetUp makes the test framework skip the test body, so no test goes on
        // with a null controller.
        ASSERT_NE(m_Controller, nullptr);
        g_Engine.ownTransforms = true;
        game_test::UseTerms({{"Marriage/Unused", "-"}});
        m_World.Build(4, 4);
        m_Player = game_test::NewCharacter<kvgame::PlayerCharacter>(m_World, m_World.Tile(1, 1));
        m_Player->animator = game_test::NewAlive<KavelEngine::Component>();
        m_Controller->player = m_Player;
        m_Town = game_test::NewAlive<kvgame::TownTile>();
        m_Town->townType = game_test::NewAsset<kvgame::TownType>();
        // Allocation and construction are two steps here: the list gets its ctor call before
        // anything is added to it.
        m_Town->candidates = kvapi::NewObject<srt::List<Character*>>();
        m_Town->candidates->ctor();
        g_ScreenEvents.clear();

        m_Screen = game_test::NewGameObject<MarriageScreen>();
        game_test::NewObjectWith({m_Screen});
        // Awake comes before Start, and the player is set between them. The simple partner points
        // further down are written after Start on purpose: a Start that sets the screen up works
        // them out from the layout, as the layout test shows, and would replace them.
        m_Screen->Awake();
        m_Screen->player = m_Player;
        m_Screen->Start();
        m_Screen->town = m_Town;
        m_Screen->priceBadge = Badge();
        m_Screen->ownBadge = Badge();
        for (int32_t i = 0; i < 3; ++i)
        {
            // Gives the slots the points (0, 1), (1, 1) and (2, 1), so they differ from one
            // another without any layout behind them.
            m_Screen->partnerPoints->data()[i] = KavelEngine::Vector2{static_cast<float>(i), 1.0f};
            m_Screen->slotFrames->data()[i] = game_test::NewGameObject<Image>();
        }
        // Hooked up last, so whatever waking and starting the screen may raise is not in the
        // record when a test begins.
        m_Screen->AddWeddingStartedHandler(ScreenHandler("OnWedding"));
        m_Screen->AddPrizeBoardShownHandler(ScreenHandler("OnBoard"));
        m_Screen->AddGenerationAnnouncedHandler(ScreenHandler("OnAnnounced"));
        m_Screen->AddLeavingHandler(ScreenHandler("OnLeaving"));
    }
    // These statics outlive the fixture. The time scale goes back to 1 because a generation reward
    // stops the clock, and a test that fails halfway would otherwise hand a stopped world to the
    // next one.
    void TearDown() override
    {
        kvgame::MainGameController::s_Instance = nullptr;
        kvgame::TilePrefabCache::Clear();
        KavelEngine::Time::set_timeScale(1.0f);
    }
    // Sets the badge's parts by hand. NewObjectWith gives the badge a game object, which Shown
    // needs in order to look up whether it is active.
    kvgame::FocusHighlight* Badge()
    {
        auto* badge = game_test::NewGameObject<kvgame::FocusHighlight>();
        game_test::NewObjectWith({badge});
        badge->iconImage = game_test::NewGameObject<Image>();
        badge->label = game_test::NewGameObject<Text>();
        badge->labelOutline = game_test::NewGameObject<Image>();
        return badge;
    }
    // Appends to the town's list, so the first call fills slot 0 and the second slot 1. The rank
    // matters to the weddings that are carried through: rank 5 brings a wedding score of 2,000,
    // rank 1 brings none.
    Character* AddCandidate(kvgame::Item* price, int32_t rank = 2)
    {
        Character* candidate = game_test::NewCharacter<Character>(m_World, nullptr);
        candidate->SetPrice(price);
        candidate->SetRank(rank);
        m_Town->candidates->Add(candidate);
        return candidate;
    }
    // The map has entries for objects whose state was set. An object without an entry counts as
    // shown, in line with a new game object starting out active.
    bool Shown(KavelEngine::Component* component)
    {
        const auto found = g_Engine.active.find(component->get_gameObject().object());
        return found == g_Engine.active.end() || found->second;
    }

    // The fixture deletes none of the objects behind these pointers; TearDown just drops static
    // references.
    kvgame::MainGameController* m_Controller = nullptr;
    game_test::TestWorld m_World;
    kvgame::PlayerCharacter* m_Player = nullptr;
    kvgame::TownTile* m_Town = nullptr;
    MarriageScreen* m_Screen = nullptr;
};
} // namespace

// With one candidate only slot 0 and the goods answer; the first tap on a
// candidate selects it and walks, the second starts the wedding.
TEST_F(MarriageScreenTest, ACandidateIsChosenWithASecondTapAndMissingSlotsAreIgnored)
{
    AddCandidate(game_test::NewLoot(1, 100));
    // Set by hand because this test does not run the show that works out what the player can pay.
    m_Screen->canAfford->data()[0] = true;
    // Slot 1 has no candidate behind it, so the tap is dropped and the selection stays at -1, the
    // value for nothing selected.
    m_Screen->Select(1);
    EXPECT_EQ(m_Screen->GetSelectedSlot(), -1);
    // Index 3 lies past the candidate slots 0 to 2. It needs no candidate and is accepted although
    // the town has just one.
    m_Screen->Select(3);
    EXPECT_EQ(m_Screen->GetSelectedSlot(), 3);
    m_Screen->Select(0);
    EXPECT_EQ(m_Screen->GetSelectedSlot(), 0);
    EXPECT_NE(m_Screen->walkRoutine, nullptr);
    EXPECT_TRUE(g_ScreenEvents.empty());
    // Same slot again: this is the tap that confirms. The event comes out of a routine, so the
    // routines have to settle before the record is read.
    m_Screen->Select(0);
    game_test::SettleRoutines();
    EXPECT_EQ(g_ScreenEvents, std::vector<std::string>{"wedding"});
    EXPECT_FALSE(m_Screen->IsInputEnabled());

    // Without input nothing is chosen.
    m_Screen->Select(3);
    // Slot 3 was accepted earlier in this test, so the unchanged 0 comes from the input being off
    // and not from the slot.
    EXPECT_EQ(m_Screen->GetSelectedSlot(), 0);
}

// A score price shows both amounts; an equipment price the player lacks
// hides the own badge; free marriage shows the kind-31 sprite only.
TEST_F(MarriageScreenTest, TheBadgesShowThePriceAndWhatThePlayerHasOfIt)
{
    m_Player->SetScore(1400);
    // The first price is a score of 900 and the player holds 1,400, so the two badges must show
    // different numbers and a mix-up would be seen. The second price is a piece of equipment the
    // player does not wear.
    AddCandidate(game_test::NewLoot(1, 900));
    AddCandidate(game_test::NewEquipment(12));
    m_Screen->Select(0);
    EXPECT_EQ(ScreenText(m_Screen->priceBadge->GetText()), "900");
    EXPECT_EQ(ScreenText(m_Screen->ownBadge->GetText()), "1400");
    EXPECT_TRUE(Shown(m_Screen->priceBadge));
    EXPECT_TRUE(Shown(m_Screen->ownBadge));

    // Equipment has no amount to print. The price badge showed "900" a moment ago, so the empty
    // text proves that the old label is cleared.
    m_Screen->Select(1);
    EXPECT_TRUE(Shown(m_Screen->priceBadge));
    EXPECT_FALSE(Shown(m_Screen->ownBadge));
    EXPECT_EQ(ScreenText(m_Screen->priceBadge->GetText()), "");

    // Selecting slot 0 again under free marriage has to undo both states left by slot 1: the price
    // badge goes and the own badge comes back, now as a sprite.
    m_Town->SetFreeMarriage(true);
    m_Screen->Select(0);
    EXPECT_FALSE(Shown(m_Screen->priceBadge));
    EXPECT_TRUE(Shown(m_Screen->ownBadge));
    EXPECT_EQ(m_Screen->ownBadge->GetSprite(), kvgame::TilePrefabCache::GetSprite(31));
}

// The engine's start after a first show (which set the screen up) keeps
// what the show worked out.
TEST_F(MarriageScreenTest, AStartAfterTheScreenWasSetUpKeepsWhatThePlayerCanAfford)
{
    // A new bool array starts out false, so a true in slot 1 is a mark that a second set-up would
    // lose.
    m_Screen->canAfford->data()[1] = true;
    srt::Array<bool>* affordable = m_Screen->canAfford;
    m_Screen->Start();
    // Checks the array object as well as its content: a repeated set-up could either allocate a
    // new array or clear the old one.
    EXPECT_EQ(m_Screen->canAfford, affordable);
    EXPECT_TRUE(m_Screen->canAfford->data()[1]);
}

// Leaving always says so, and acts only with input and while ready.
TEST_F(MarriageScreenTest, LeavingIsAnnouncedAlwaysAndStartsOnlyWithInputAndReady)
{
    // Rows are {input, ready, walks}. The second and third each take away one condition, so
    // neither can stand in for the other.
    for (const auto& [input, ready, walks] :
         std::vector<std::tuple<bool, bool, bool>>{{true, true, true}, {false, true, false}, {true, false, false}})
    {
        g_ScreenEvents.clear();
        // Without this the routine started by the first row would still be there and look like a
        // walk of the later rows.
        m_Screen->walkRoutine = nullptr;
        m_Screen->SetInputEnabled(input);
        m_Screen->SetReady(ready);
        m_Screen->Leave();
        EXPECT_EQ(g_ScreenEvents, std::vector<std::string>{"leaving"});
        // A failure prints the row as two digits, so "01" means input off and ready on.
        EXPECT_EQ(m_Screen->walkRoutine != nullptr, walks) << input << ready;
    }
}

// The handlers of the sequences' events go; those of leaving stay.
TEST_F(MarriageScreenTest, ResettingTheHandlersKeepsOnlyThoseOfLeaving)
{
    m_Screen->ResetHandlers();
    EXPECT_EQ(m_Screen->weddingStarted, nullptr);
    EXPECT_EQ(m_Screen->prizeBoardShown, nullptr);
    EXPECT_EQ(m_Screen->generationAnnounced, nullptr);
    // This handler was added in SetUp and not again since, so one "leaving" shows that it outlived
    // the reset.
    m_Screen->Leave();
    EXPECT_EQ(g_ScreenEvents, std::vector<std::string>{"leaving"});
}

// A candidate the player cannot afford turns away: trigger C, half a second,
// and nothing else changes.
TEST_F(MarriageScreenTest, AnUnaffordableCandidateTurnsThePlayerAway)
{
    Character* candidate = AddCandidate(game_test::NewLoot(1, 5000));
    // The flag decides, not the price: StartWedding is expected to go by canAfford, which the test
    // sets to match a price of 5,000.
    m_Screen->canAfford->data()[0] = false;
    // Written directly instead of through Select, so that no walk towards the slot runs beside the
    // routine under test.
    m_Screen->selectedSlot = 0;
    m_Screen->StartWedding();
    game_test::SettleRoutines();
    // The two frames lie on either side of the half second: at 0.4 s the routine still runs, at
    // 0.6 s it has ended. Neither is close enough to 0.5 for float rounding to matter.
    game_test::RunFrame(0.4f);
    EXPECT_FALSE(game_test::RoutineEnded(m_Screen->walkRoutine));
    game_test::RunFrame(0.2f);
    EXPECT_TRUE(game_test::RoutineEnded(m_Screen->walkRoutine));
    EXPECT_TRUE(m_Screen->IsInputEnabled());
    EXPECT_EQ(m_Screen->spouse, nullptr);
    EXPECT_EQ(m_Town->candidates->get_Count(), 1);
    EXPECT_EQ(m_Town->candidates->get_Item(0), candidate);
    // Searches the recorded animator calls for the word "trigger", so it proves that some trigger
    // was sent without tying the test to its name.
    bool turned = false;
    for (const std::string& call : g_Characters.animatorCalls)
        turned = turned || call.find("trigger") != std::string::npos;
    EXPECT_TRUE(turned);
}

// A score on a limit belongs to the higher band. The pairs test both sides of a limit where they
// can: 999 gives clip 0 and 1,000 gives clip 1; 2,999 gives 1 and 3,000 gives 2; 9,999 gives 3 and
// 10,000 gives 4.
TEST_F(MarriageScreenTest, WeddingSoundsFollowTheScoreBands)
{
    for (const auto& [score, clip] : std::vector<std::pair<int32_t, int32_t>>{
             {0, 0}, {999, 0}, {1000, 1}, {2999, 1}, {3000, 2}, {5000, 3}, {9999, 3}, {10000, 4}})
        EXPECT_EQ(MarriageScreen::WeddingClipFor(score), clip) << score;
}

// Picks: 5 in a practice game, else 6 + heir bonus + a tenth of the years
// left above 15.
TEST_F(MarriageScreenTest, PicksAndOrdinalsFollowTheirRules)
{
    // With 34 years and no bonus, (34 - 15) / 10 is 1.9, cut to 1, which makes 6 + 1 = 7 picks.
    // Ten years lie below 15 and take nothing away: 6 + 2 = 8. The practice row has 34 years and a
    // bonus of 3, and both are ignored.
    for (const auto& [years, bonus, practice, picks] : std::vector<std::tuple<int32_t, int32_t, bool, int32_t>>{
             {10, 2, false, 8}, {25, 2, false, 9}, {34, 0, false, 7}, {15, 0, false, 6}, {34, 3, true, 5}})
        EXPECT_EQ(MarriageScreen::PicksFor(years, bonus, practice), picks) << years;
    using kvgame::names::kOrdinalSuffixes;
    // The last digit picks the suffix, while 0, 11, 12 and 13 have whole texts of their own. That
    // exception goes by the number itself and not by its last two digits, so 111 is expected with
    // the same suffix as 1, 21 and 101.
    for (const auto& [generation, text] : std::vector<std::pair<int32_t, std::string>>{
             {0, kvgame::names::kOrdinalZero},
             {1, std::string("1") + kOrdinalSuffixes[0]},
             {2, std::string("2") + kOrdinalSuffixes[1]},
             {3, std::string("3") + kOrdinalSuffixes[2]},
             {4, std::string("4") + kOrdinalSuffixes[3]},
             {11, kvgame::names::kOrdinalEleven},
             {12, kvgame::names::kOrdinalTwelve},
             {13, kvgame::names::kOrdinalThirteen},
             {21, std::string("21") + kOrdinalSuffixes[0]},
             {22, std::string("22") + kOrdinalSuffixes[1]},
             {101, std::string("101") + kOrdinalSuffixes[0]},
             {111, std::string("111") + kOrdinalSuffixes[0]}})
        EXPECT_EQ(ScreenText(MarriageScreen::OrdinalOf(generation)), text) << generation;
}

// Heirlooms 74 and 65 pay power, years and gold; the generation reward is
// clamped to 5,000 and pauses the world until its message closes.
TEST_F(MarriageScreenTest, HeirloomsAndTheGenerationRewardPayTheirAmounts)
{
    const int32_t power = m_Player->GetPower();
    const int32_t years = m_Player->GetLifespan()->GetTotalYears();
    const int32_t gold = m_Player->GetGold();
    // Without an heirloom the answer is false. The later sums start from the values read above, so
    // they also show that this first call paid nothing.
    EXPECT_FALSE(m_Screen->GiveHeirloomBonuses());
    // Both heirlooms are worn at once, and the checks cover their joint pay: 80 power, 80 years
    // and 8,000 gold.
    m_Player->GetEquipment()->data()[0] = game_test::NewEquipment(74);
    m_Player->GetEquipment()->data()[2] = game_test::NewEquipment(65);
    EXPECT_TRUE(m_Screen->GiveHeirloomBonuses());
    EXPECT_EQ(m_Player->GetPower(), power + 80);
    EXPECT_EQ(m_Player->GetLifespan()->GetTotalYears(), years + 80);
    EXPECT_EQ(m_Player->GetGold(), gold + 8000);

    // A box that shows already, so the reward's message waits in its queue.
    auto* box = game_test::NewGameObject<kvgame::MessageBox>();
    box->queue = kvapi::NewObject<kvgame::MessageBoxQueue>();
    box->queue->ctor();
    box->panel = game_test::NewAlive<KavelEngine::RectTransform>();
    box->anchorMinNoButtons = KavelEngine::Vector2{5.0f, 5.0f};
    g_Engine.active[box] = true;
    kvgame::MessageBox::s_Instance = box;
    // The reward is 100 for each generation up to the cap: 10 pays 1,000, 50 reaches 5,000
    // exactly, and 60 would make 6,000 but is held at 5,000.
    for (const auto& [generation, reward] : std::vector<std::pair<int32_t, int32_t>>{{10, 1000}, {50, 5000}, {60, 5000}})
    {
        m_Controller->generation = generation;
        const int32_t score = m_Player->GetScore();
        m_Screen->GiveGenerationReward();
        EXPECT_FLOAT_EQ(g_Ui.timeScale, 0.0f);
        EXPECT_EQ(m_Player->GetScore(), score + reward) << generation;
        // Called by hand because the queued message is never closed here. It has to bring the time
        // scale back to 1, or the 0 found in the next round would be left over from this one.
        MarriageScreen::OnRewardMessageClosed();
        EXPECT_FLOAT_EQ(g_Ui.timeScale, 1.0f);
    }
    // Three rewards posted one message each, and none could leave the queue while the box counts
    // as showing.
    EXPECT_EQ(box->queue->get_Count(), 3);
    // TearDown does not touch this static, so each test that sets it has to clear it.
    kvgame::MessageBox::s_Instance = nullptr;
}

// The game-service prompt needs each of: a mobile platform, not shown yet
// on this screen, generation 4 or more, a score of 2,000 or more, the
// preference not 0 and a tracker.
TEST_F(MarriageScreenTest, TheServicePromptIsDueOnlyWhenEveryConditionHolds)
{
    auto* tracker = game_test::NewGameObject<kvgame::AchievementTracker>();
    struct Case
    {
        // The rows below are filled by position, so a new field or a changed order here means
        // going through all of them.
        int platform;
        bool shown;
        int32_t generation, score, preference;
        bool hasTracker, due;
    };
    // The first row sits exactly on both limits, generation 4 and score 2,000, and is due. The
    // next five spoil one condition each. A preference of -3 is still due, since 0 alone turns the
    // prompt off. The last row is well above both limits and fails for want of a tracker.
    for (const Case& c : {Case{8, false, 4, 2000, 1, true, true}, Case{1, false, 4, 2000, 1, true, false},
                          Case{8, true, 4, 2000, 1, true, false}, Case{8, false, 3, 2000, 1, true, false},
                          Case{8, false, 4, 1999, 1, true, false}, Case{8, false, 4, 2000, 0, true, false},
                          Case{8, false, 4, 2000, -3, true, true}, Case{8, false, 9, 5000, 1, false, false}})
    {
        g_Engine.platform = c.platform;
        m_Screen->servicePromptShown = c.shown;
        m_Controller->generation = c.generation;
        m_Player->SetScore(c.score);
        g_Engine.intPrefs[kvgame::names::kServicePromptPref] = c.preference;
        kvgame::AchievementTracker::SetInstance(c.hasTracker ? tracker : nullptr);
        EXPECT_EQ(m_Screen->ServicePromptDue(), c.due)
            << c.platform << " " << c.shown << " " << c.generation << " " << c.score << " " << c.preference << " "
            << c.hasTracker;
    }
    // The platform, the tracker and the preferences are process-wide, so they are set back here
    // for the tests that follow.
    g_Engine.platform = 1;
    kvgame::AchievementTracker::SetInstance(nullptr);
    g_Engine.intPrefs.clear();
}

TEST_F(MarriageScreenTest, TheServicePromptsThirdButtonStopsItForGood)
{
    g_Engine.intPrefs.clear();
    MarriageScreen::OnServicePromptButton(1);
    // Looks at the whole map, because reading the entry with [] would create it with the value 0,
    // the very value that stops the prompt.
    EXPECT_TRUE(g_Engine.intPrefs.empty());
    // Buttons count from 0, so index 2 is the third.
    MarriageScreen::OnServicePromptButton(2);
    EXPECT_EQ(g_Engine.intPrefs[kvgame::names::kServicePromptPref], 0);
}

// An affordable candidate becomes the spouse: input off, the town's bonus
// paid as score at once and a level-5 spouse's wedding score of 2,000 a
// second later.
TEST_F(MarriageScreenTest, AWeddingPaysTheTownsBonusAndTheSpousesWeddingScore)
{
    {
        const int32_t rank = 5;
        const int32_t score = 2000;
        m_Town->SetWeddingBonus(300);
        // The price never decides here, since canAfford is set by hand below. The rank does: it
        // selects the 2,000 checked at the end.
        Character* candidate = AddCandidate(game_test::NewLoot(1, 10), rank);
        m_Screen->canAfford->data()[0] = true;
        m_Screen->selectedSlot = 0;
        const int32_t before = m_Player->GetScore();
        m_Screen->StartWedding();
        // Runs the routine up to its first wait. By then the spouse is set and out of the town's
        // list, the event is raised and the town's 300 is paid.
        game_test::SettleRoutines();
        EXPECT_FALSE(m_Screen->IsInputEnabled());
        EXPECT_EQ(m_Screen->spouse, candidate);
        EXPECT_EQ(m_Town->candidates->get_Count(), 0);
        EXPECT_EQ(m_Player->GetScore(), before + 300);
        EXPECT_EQ(g_ScreenEvents, std::vector<std::string>{"wedding"});
        // The second payment comes after one second: the score goes from before + 300 to before +
        // 2,300. Checking it in two steps shows that the spouse's share was not paid together with
        // the town's.
        game_test::RunFrame(1.0f);
        EXPECT_EQ(m_Player->GetScore(), before + 300 + score);
    }
}

// The end of the wedding deals the board for the parent copy and the spouse,
// takes the parent copy's last two pieces, sets the picks, shows the board
// with the cards an earlier wedding turned face down again and asks for the
// heir's name; the board's closing starts the new generation once.
TEST_F(MarriageScreenTest, ThePrizeBoardIsDealtShownAndItsClosingStartsTheNewGenerationOnce)
{
    auto* board = game_test::NewGameObject<kvgame::PrizeBoard>();
    game_test::NewObjectWith({board});
    board->cards = srt::Array<kvgame::ChestButton*>::New(kvgame::PrizeBoard::kCardCount);
    for (int32_t i = 0; i < kvgame::PrizeBoard::kCardCount; ++i)
        board->cards->data()[i] = game_test::NewGameObject<kvgame::ChestButton>();
    board->specialQueue = kvapi::NewObject<srt::Queue<kvgame::Equipment*>>();
    // The wrapper made below keeps a pointer to this local, so it has to live as long as the panel
    // is used, which is to the end of the test.
    game_test::FakeTransform place;
    auto* panel = game_test::NewGameObject<kvgame::PanelAnimator>();
    auto* rect = scriptapi_test::NewWrapper<KavelEngine::RectTransform>(&place);
    // The same rectangle is entered as the panel's transform and as its component, so either way
    // of asking gives one object.
    g_Engine.transforms[panel] = rect;
    g_Engine.componentOf[panel] = rect;
    board->panel = panel;
    m_Screen->prizeBoard = board;

    auto* box = game_test::NewGameObject<kvgame::MessageBox>();
    box->queue = kvapi::NewObject<kvgame::MessageBoxQueue>();
    box->queue->ctor();
    box->panel = game_test::NewAlive<KavelEngine::RectTransform>();
    box->anchorMinNoButtons = KavelEngine::Vector2{5.0f, 5.0f};
    g_Engine.active[box] = true;
    kvgame::MessageBox::s_Instance = box;

    // The name box offers a generated name.
    static const std::string kLists = "<names><list1><n>A</n></list1><list2><n>B</n></list2><list3><n>C</n></list3>"
                                      "<list4><n>D</n></list4><list5><n>E</n></list5></names>";
    // Reset before the new name list is put in place and again at the end, so that names do not
    // travel between this test and others.
    kvgame::NameGenerator::Reset();
    g_Engine.resources[kvgame::names::kNameListsPath] = game_test::NewTextAsset(kLists);
    m_Town->SetHeirBonus(2);
    Character* parent = game_test::NewCharacter<Character>(m_World, nullptr, 34);
    // The dealing takes these two pieces away. They are filled here so that the null checks
    // afterwards show a change.
    parent->GetEquipment()->data()[2] = game_test::NewEquipment(12);
    parent->GetEquipment()->data()[3] = game_test::NewEquipment(13);
    m_Screen->parentCopy = parent;
    m_Screen->spouse = game_test::NewCharacter<Character>(m_World, nullptr);
    // The name box shows its field, with icon 6 for a heir of gender 1.
    auto* icons = game_test::NewGameObject<IconSetRecorder>();
    kvgame::MessageBox::s_IconSet = icons;
    auto* nameField = game_test::NewProbeOf<game_test::FakeNameField>(7);
    box->nameInput = nameField;
    // Starts inactive, so finding the field active later is the work of ShowPrizeBoard.
    g_Engine.active[nameField] = false;
    m_Player->SetGender(1);
    g_IconAsked = -1;
    // An earlier wedding turned over half of the cards.
    for (int32_t i = 0; i < kvgame::PrizeBoard::kCardCount; i += 2)
    {
        // Every second card starts opened and without input while the others stay fresh, so the
        // loop after the show covers both kinds.
        board->cards->data()[i]->isOpened = true;
        board->cards->data()[i]->SetInteractable(false);
    }
    m_Screen->ShowPrizeBoard();
    // 6 basic picks, the heir bonus of 2 set above, and 1 for the years left above 15.
    EXPECT_EQ(board->GetPicksLeft(), 9);
    for (int32_t i = 0; i < kvgame::PrizeBoard::kCardCount; ++i)
    {
        EXPECT_FALSE(board->cards->data()[i]->IsOpened()) << "card " << i;
        EXPECT_TRUE(board->cards->data()[i]->IsInteractable()) << "card " << i;
    }
    EXPECT_EQ(parent->GetEquipment()->data()[2], nullptr);
    EXPECT_EQ(parent->GetEquipment()->data()[3], nullptr);
    EXPECT_NE(board->cards->data()[0]->GetItem(), nullptr);
    EXPECT_TRUE(panel->IsVisible());
    EXPECT_EQ(box->queue->get_Count(), 1);
    EXPECT_EQ(g_ScreenEvents, std::vector<std::string>{"board"});
    EXPECT_EQ(g_IconAsked, 6);
    EXPECT_TRUE(g_Engine.active[nameField]);

    m_Screen->walkRoutine = nullptr;
    // True means the panel came into view. Only its hiding may start the new generation, so no
    // routine may appear.
    m_Screen->OnPrizeBoardVisibilityChanged(true);
    EXPECT_EQ(m_Screen->walkRoutine, nullptr);
    // The panel says it was hidden, twice: the screen listens only once.
    ASSERT_NE(panel->VisibilityChanged, nullptr);
    // Raised through the panel's own delegate instead of calling the handler, which also proves
    // that ShowPrizeBoard attached it.
    panel->VisibilityChanged->Invoke(false);
    KavelEngine::Coroutine* started = m_Screen->walkRoutine;
    EXPECT_NE(started, nullptr);
    // A delegate whose last handler is removed becomes null, so a second hide has nobody left to
    // call.
    EXPECT_EQ(panel->VisibilityChanged, nullptr);

    // Any other gender: icon 5.
    m_Player->SetGender(0);
    m_Screen->ShowPrizeBoard();
    EXPECT_EQ(g_IconAsked, 5);
    kvgame::MessageBox::s_IconSet = nullptr;
    kvgame::MessageBox::s_Instance = nullptr;
    kvgame::NameGenerator::Reset();
}

// Generation 5 pays 500 and shows no notice; generation 6 shows the one-time
// notice once and stores that it was seen; a practice game pays nothing.
TEST_F(MarriageScreenTest, ANewGenerationGetsItsRewardOrTheOneTimeNotice)
{
    auto* box = game_test::NewGameObject<kvgame::MessageBox>();
    box->queue = kvapi::NewObject<kvgame::MessageBoxQueue>();
    box->queue->ctor();
    box->panel = game_test::NewAlive<KavelEngine::RectTransform>();
    box->anchorMinNoButtons = KavelEngine::Vector2{5.0f, 5.0f};
    g_Engine.active[box] = true;
    kvgame::MessageBox::s_Instance = box;
    g_Engine.intPrefs.clear();
    struct Case
    {
        int32_t generation;
        bool practice;
        bool notice;
        int32_t reward;
    };
    // The order of the rows matters because they share the stored preferences: the first
    // generation 6 shows the notice and records it, the second finds the record and shows nothing.
    // The practice row uses generation 10, which outside practice pays 1,000.
    for (const Case& c : {Case{4, false, false, 0}, Case{5, false, false, 500}, Case{6, false, true, 0},
                          Case{6, false, false, 0}, Case{10, true, false, 0}})
    {
        m_Controller->generation = c.generation;
        const int32_t score = m_Player->GetScore();
        const int32_t queued = box->queue->get_Count();
        EXPECT_EQ(m_Screen->ShowGenerationMessage(c.generation, c.practice), c.notice) << c.generation;
        EXPECT_EQ(m_Player->GetScore(), score + c.reward) << c.generation;
        // A reward and a notice post one message each, so the queue grows by one for either and
        // stays as it was for neither. Nothing leaves it, as the box counts as showing.
        EXPECT_EQ(box->queue->get_Count(), queued + (c.notice || c.reward > 0 ? 1 : 0)) << c.generation;
        // A reward stops the clock and its message is not closed here, so the clock is restarted
        // by hand for the next row.
        KavelEngine::Time::set_timeScale(1.0f);
    }
    EXPECT_EQ(g_Engine.intPrefs[kvgame::names::kGenerationNoticePref], 0);
    kvgame::MessageBox::s_Instance = nullptr;
}

// The layout in the stage's space (its root at (1, 1)): a slot rectangle at
// (2, 3) of 1 x 0.5 centred on it gives the partner point (-0.5, 1.2) from
// its first corner and the slot point an eighth of its height below its
// centre; the stand is its rectangle's first corner; the exit point lies one
// unit left of the picture at the entrance height.
TEST_F(MarriageScreenTest, TheLayoutPointsFollowTheRectanglesOfTheScreen)
{
    game_test::FakeTransform rootPlace;
    rootPlace.position = KavelEngine::Vector3{1.0f, 1.0f, 0.0f};
    KavelEngine::Transform* root = game_test::NewTransform(rootPlace);
    m_Screen->stageRoot = root;
    // The wrappers keep pointers to these elements. A deque leaves existing elements in place when
    // one is added at its end, where a growing vector would move them and leave the pointers
    // dangling.
    std::deque<game_test::FakeTransform> places;
    // Sets up one named rectangle: its position goes into places, its box, relative to that
    // position, into the rects table, and the object under its name below the root so that the
    // screen can find it.
    auto rect = [&](const char* name, KavelEngine::Vector3 at, KavelEngine::Rect box)
    {
        places.push_back({});
        places.back().position = at;
        auto* r = scriptapi_test::NewWrapper<KavelEngine::RectTransform>(&places.back());
        game_test::g_Feedback.rects[r] = box;
        g_Engine.childNamed[{root, name}] = r;
    };
    // The first corner lies at (4 - 1, 2 - 1) = (3, 1). Less the root's (1, 1) this is the stand
    // point (2, 0) checked below.
    rect(kvgame::names::kMarriageStand, {4.0f, 2.0f, 0.0f}, KavelEngine::Rect{-1.0f, -1.0f, 2.0f, 2.0f});
    // The first corner is (1.5, 2.75). Adding (-0.5, 1.2) and taking off the root gives the
    // partner point (0, 2.95). The centre (2, 3) less the root is (1, 2), and an eighth of the
    // height 0.5 is 0.0625, so the slot point is (1, 1.9375).
    rect(kvgame::names::kMarriageSlots[1], {2.0f, 3.0f, 0.0f}, KavelEngine::Rect{-0.5f, -0.25f, 1.0f, 0.5f});
    game_test::FakeTransform picturePlace;
    picturePlace.localPosition = KavelEngine::Vector3{6.0f, 0.0f, 0.0f};
    m_Screen->townPicture = game_test::NewGameObject<Image>();
    g_Engine.transforms[m_Screen->townPicture] = game_test::NewTransform(picturePlace);
    // The qualified name reaches the field of StagePanel, not the screen's standPoint checked
    // below. Its y of 0.5 is the entrance height that returns in the exit point.
    m_Screen->StagePanel::standPoint = KavelEngine::Vector2{-3.0f, 0.5f};
    m_Screen->slotPoints = nullptr; // set up again on this layout
    m_Screen->Start();
    // Compares with a small tolerance, since sums such as 2.75 + 1.2 - 1 are not exact in float.
    auto near = [](KavelEngine::Vector2 a, float x, float y) { return std::abs(a.x - x) < 1e-4f && std::abs(a.y - y) < 1e-4f; };
    EXPECT_TRUE(near(m_Screen->standPoint, 2.0f, 0.0f)) << m_Screen->standPoint.x << " " << m_Screen->standPoint.y;
    const KavelEngine::Vector2 partner = m_Screen->partnerPoints->data()[1];
    EXPECT_TRUE(near(partner, 1.5f - 0.5f - 1.0f, 2.75f + 1.2f - 1.0f)) << partner.x << " " << partner.y;
    const KavelEngine::Vector2 slot = m_Screen->slotPoints->data()[1];
    EXPECT_TRUE(near(slot, 1.0f, 2.0f - 0.0625f)) << slot.x << " " << slot.y;
    // The picture stands at local x = 6, one unit less is 5, and the height is the 0.5 set above.
    EXPECT_TRUE(near(m_Screen->exitPoint, 5.0f, 0.5f)) << m_Screen->exitPoint.x << " " << m_Screen->exitPoint.y;
}

// The wedding of an affordable level-1 candidate, run frame by frame up to
// the fade: no wedding score, then over half a second the curtain and the
// scene group fold to nothing together, are put back to full height once
// hidden, and the town picture bounces once with its clip.
TEST_F(MarriageScreenTest, TheWeddingsFadeFoldsTheSceneInHalfASecondAndBouncesThePictureOnce)
{
    game_test::FakeTransform stagePlace;
    m_Screen->stageRoot = game_test::NewTransform(stagePlace);
    Character* candidate = AddCandidate(game_test::NewLoot(1, 10), 1);
    m_Screen->canAfford->data()[0] = true;
    m_Screen->selectedSlot = 0;
    const int32_t score = m_Player->GetScore();
    game_test::FakeTransform curtainPlace, groupPlace;
    m_Screen->curtain = game_test::NewTransform(curtainPlace);
    m_Screen->sceneGroup = game_test::NewTransform(groupPlace);
    auto* bounce = game_test::NewGameObject<kvgame::ScaleBounce>();
    // Starts without a routine, so the first one counted is one the wedding started.
    bounce->bounceRoutine = nullptr;
    m_Screen->pictureBounce = bounce;
    // Holds the distinct bounce routines seen so far. One routine seen in many frames counts once,
    // while a second bounce would add another entry.
    std::set<KavelEngine::Coroutine*> played;
    // A part without a recorded scale counts as full height, so the wait loop below can begin
    // before anything has been scaled.
    auto scaleOf = [](KavelEngine::Transform* part)
    {
        const auto found = game_test::g_Characters.localScales.find(part);
        return found != game_test::g_Characters.localScales.end() ? found->second.y : 1.0f;
    };
    // Notes the current routine when asked and returns how many different ones were seen, so it
    // has to be called along the way and not just at the end.
    auto bounces = [&]
    {
        if (bounce->bounceRoutine != nullptr)
            played.insert(bounce->bounceRoutine);
        return static_cast<int>(played.size());
    };
    g_Ui.calls.clear();
    m_Screen->StartWedding();
    game_test::SettleRoutines();
    EXPECT_EQ(m_Screen->spouse, candidate);
    // The waits and walks before the fade.
    for (int f = 0; f < 400 && scaleOf(m_Screen->curtain) == 1.0f; ++f)
        game_test::RunFrame(0.05f);
    EXPECT_EQ(m_Player->GetScore(), score) << "a level-1 spouse pays no wedding score";
    // The loop above gives up after 400 frames of 0.05 s, which is 20 s. This check turns a fade
    // that never starts into a clear failure instead of an endless wait.
    ASSERT_LT(scaleOf(m_Screen->curtain), 1.0f) << "the fade never began";
    EXPECT_EQ(bounces(), 0);
    // Starts at one frame and not at 0, because the frame that ended the wait above already folded
    // the curtain a little.
    float seconds = 0.05f;
    for (; seconds < 2.0f && scaleOf(m_Screen->curtain) < 1.0f; seconds += 0.05f)
    {
        EXPECT_FLOAT_EQ(scaleOf(m_Screen->sceneGroup), scaleOf(m_Screen->curtain));
        // No bounce may be seen while the height is above 0.4, and exactly one from there on.
        EXPECT_EQ(bounces(), scaleOf(m_Screen->curtain) <= 0.4f ? 1 : 0) << seconds;
        game_test::RunFrame(0.05f);
    }
    // Time is counted in whole frames of 0.05 s, so the tolerance is slightly more than one frame.
    EXPECT_NEAR(seconds, 0.5f, 0.06f);
    // The curtain's return to full height ended the loop; the scene group has to be back in that
    // same frame.
    EXPECT_EQ(scaleOf(m_Screen->sceneGroup), 1.0f);
    EXPECT_EQ(bounces(), 1);
    // Stopped by hand so that no later frame resumes the sequence once this test's locals are
    // gone.
    m_Screen->StopCoroutine(m_Screen->walkRoutine);
}
