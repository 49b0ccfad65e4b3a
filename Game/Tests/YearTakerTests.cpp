/*
 * Drives a year taker through its turn, its setup and its dismissal on a small fake map and checks
 * what reaches the player, the engine's records and the turn-ended event. A script class
 * registered here logs the turn's end, so it is seen through a real delegate. Routines are stepped
 * by hand. The log, the recorded animator calls and the controller's static instance outlive a
 * test, so the fixture resets them.
 */
#include "Game/Characters/Character.h"
#include "Game/Characters/Equipment.h"
#include "Game/Core/MainGameController.h"
#include "Game/Core/SceneNames.h"
#include "Game/Items/Lifespan.h"
#include "Game/Tests/CharacterFakes.h"
#include "Game/Tests/GoalFakes.h"
#include "Game/Tiles/Item.h"
#include "Game/World/YearTaker.h"
#include "Platform/ScriptRuntime/Enumerator.h"
#include "Platform/ScriptRuntime/Text.h"
#include "ScriptAPI/Core/NewObject.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using game_test::g_Characters;
using game_test::g_Engine;
using kvgame::YearTaker;

namespace
{
std::vector<std::string> g_TakerLog;
struct TakerTurnListener : srt::Object
{
    KV_CLASS(TakerTurnListener);
    static void OnTurnEnded(srt::Object*) { g_TakerLog.push_back("turn ends"); }
};
} // namespace

// SetUp finds this method by its name and an argument count of 1, so a rename or a changed
// signature here has to be repeated there.
void TakerTurnListener::RegisterClass(srt::ClassBuilder<TakerTurnListener>& c)
{
    c.method<&TakerTurnListener::OnTurnEnded>("OnTurnEnded");
}

namespace
{
const srt::ImageRegistration kTakerTestImage[] = {
    [](srt::ImageBuilder& image) { image.add<TakerTurnListener>("GameTest", "TakerTurnListener"); },
};
// The comma expression declares the image during static initialization, before a test can ask for
// the listener's class.
const bool g_TakerTestImageDeclared = (srt::DeclareImage("YearTakerTests.dll", kTakerTestImage, 1), true);

// A year taker and the player on a 3 x 3 map; the taker's turn ends are logged.
class YearTakerTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(g_TakerTestImageDeclared);
        g_TakerLog.clear();
        m_Controller = game_test::StartCharacterGame(30);
        ASSERT_NE(m_Controller, nullptr);
        game_test::InstallSoundPlayer();
        m_World.Build(3, 3);
        m_Player = game_test::NewCharacter<kvgame::PlayerCharacter>(m_World, m_World.Tile(0, 0), 40);
        m_Player->animator = game_test::NewAlive<KavelEngine::Component>();
        m_Player->SetStatBonus(kvapi::NewObject<kvgame::StatBonus>());
        m_Controller->player = m_Player;
        m_Taker = game_test::NewCharacter<YearTaker>(m_World, m_World.Tile(1, 1));
        m_Taker->takerAnimator = game_test::NewAlive<KavelEngine::Component>();
        // The delegate's target is null because OnTurnEnded is static; that is also why the log is
        // a global and not a member.
        m_Taker->AddTurnEndedHandler(static_cast<kvgame::TurnEndedHandler*>(srt::DelegateNew(
            srt::ClassOf<kvgame::TurnEndedHandler>(), nullptr,
            srt::ClassGetMethodByName(srt::ClassOf<TakerTurnListener>(), "OnTurnEnded", 1))));
        // Cleared last, so that animator calls made while the characters are built do not count as
        // the turn's.
        g_Characters.animatorCalls.clear();
    }
    void TearDown() override { kvgame::MainGameController::s_Instance = nullptr; }
    void Run(srt::Object* routine)
    {
        auto* steps = static_cast<srt::ScriptIterator*>(routine);
        // At most 100 steps, so a routine that does not finish fails the expectations instead of
        // hanging the run.
        for (int i = 0; i < 100 && steps->MoveNext(); ++i)
        {
        }
    }

    kvgame::MainGameController* m_Controller = nullptr;
    game_test::TestWorld m_World;
    kvgame::Character* m_Player = nullptr;
    YearTaker* m_Taker = nullptr;
};
} // namespace

// The player loses the taker's fourth stat in years unless protected; the
// turn ends either way, and at once without a player.
TEST_F(YearTakerTest, TheTurnTakesTheFourthStatInYearsUnlessThePlayerIsProtected)
{
    // The third case has an attack of 0 and no protection: no years go, yet clip 45 and both
    // triggers are still expected. The protected case keeps an attack of 7, so its 0 comes from
    // attackProof alone.
    const struct
    {
        bool protectedPlayer;
        bool player;
        int32_t taken;
    } cases[] = {{false, true, 7}, {true, true, 0}, {false, true, 0}, {false, false, 0}};
    for (const auto& c : cases)
    {
        SetUp();
        m_Taker->attack = c.protectedPlayer ? 7 : c.taken;
        m_Player->GetStatBonus()->attackProof = c.protectedPlayer;
        if (!c.player)
            m_Controller->player = nullptr;
        const int32_t before = m_Player->GetLifespan()->GetTotalYears();
        Run(m_Taker->TurnRoutine());
        EXPECT_EQ(m_Player->GetLifespan()->GetTotalYears(), before - c.taken);
        EXPECT_EQ(g_TakerLog, (std::vector<std::string>{"turn ends"}));
        const bool acts = c.player && !c.protectedPlayer;
        EXPECT_EQ(game_test::PlayedClips(), acts ? std::vector<int>{45} : std::vector<int>{});
        const std::vector<std::string> triggers = {"trigger take", "trigger finish"};
        EXPECT_EQ(g_Characters.animatorCalls, acts ? triggers : std::vector<std::string>());
    }
}

TEST_F(YearTakerTest, SetupNamesItGivesPiece72AndKeepsItOutOfTheSpawnCount)
{
    static const std::string names = R"(<names>
  <list1><n>Plain</n></list1><list2><n>Her</n></list2><list3><n>Three</n></list3>
  <list4><n>Boss</n></list4><list5><n>Five</n></list5></names>)";
    g_Engine.resources[kvgame::names::kNameListsPath] = game_test::NewTextAsset(names);
    game_test::UseTerms({{"Characters/YearTaker", "Year Taker"}});
    // Set to true first, so the false read at the end has to come from Initialize.
    m_Taker->SetMonster(true);
    m_Taker->Initialize();
    EXPECT_EQ(srt::StringToUTF8(m_Taker->GetName()), "Year Taker");
    EXPECT_TRUE(m_Taker->HasEquipment(72));
    EXPECT_FALSE(m_Taker->IsMonster());
}

// Dismissing leaves the year's event, so a later year does not reach it.
TEST_F(YearTakerTest, DismissingLeavesTheYearsEventAndRemovesTheTaker)
{
    // The same delegate is stored on the taker and added to the controller's event, as Dismiss has
    // to take off exactly this one; the last count would show a handler left behind.
    m_Taker->destroyHandler = static_cast<kvgame::YearChangedHandler*>(srt::DelegateNew(
        srt::ClassOf<kvgame::YearChangedHandler>(), m_Taker,
        srt::ClassGetMethodByName(srt::ClassOf<kvgame::Character>(), "DestroyOnYearChange", 1)));
    m_Controller->AddYearChangedHandler(m_Taker->destroyHandler);
    g_Engine.destroyed.clear();
    m_Taker->Dismiss();
    EXPECT_EQ(g_Engine.destroyed.size(), 1u);
    m_Controller->SetYear(200);
    EXPECT_EQ(g_Engine.destroyed.size(), 1u);
}
