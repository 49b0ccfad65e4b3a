// The fight panel as the data tool writes it, drawn on the OpenGL ES device
// at 256 x 144: opened on a character of the player's map in a new game, it
// borrows both fighters onto its stage, walks them to their points and then
// shows the stakes, the numbers and the flee button; that frame matches its
// golden.
#include "Game/Autopilot/Tests/FramePlaySupport.h"
#include "Game/Characters/Character.h"
#include "Game/Core/MainGameController.h"
#include "Game/Ui/DialogManager.h"
#include "Game/Ui/FightPanel.h"
#include "Game/World/WorldMap.h"
#include "Runtime/Assets/LoadOperations.h"
#include "Runtime/Assets/SceneManagement.h"
#include "Runtime/Objects/RuntimeSceneManager.h"
#include "ScriptAPI/Core/Transform.h"
#include "UIToolkit/Graphics/Image.h"
#include "Game/Ui/StageNames.h"

#include <gtest/gtest.h>

#include <string>

namespace
{
namespace names = kvgame::names;

constexpr int kFightWidth = 256;
constexpr int kFightHeight = 144;
constexpr char kFightGoldenName[] = "FightAfterIntro";

class FightGoldenPlay : public FramePlay
{
protected:
    // The player on the game's data at 256 x 144, then the game scene up to
    // the player's first turn, from a fixed seed and date.
    void StartFightPlay(PlayerOnGLES& player)
    {
        const std::string screen = std::to_string(kFightWidth) + "x" + std::to_string(kFightHeight);
        const char* const arguments[] = {"kavel",      "-kavel-screen",      screen.c_str(), "-kavel-date",
                                         "2024-05-14", "-kavel-random-seed", "168"};
        sys::DriverOptions options;
        std::string error;
        ASSERT_TRUE(sys::ParseDriverOptions(7, arguments, options, error)) << error;
        m_Data = m_Bundle + "/Data";
        ASSERT_TRUE(MakeGameData(m_Data));
        sys::Device::Current().Configure(options.device);
        ApplyShellOptions(options);
        PlayFrames() = 0;
        TimeManager::SetRealtimeFunction(&PlayClock);
        InstallIOSPlatformLayer();
        SetApplicationRootFolder(m_Root);
        InstallScreenManagerIPhone();
        ASSERT_NO_FATAL_FAILURE(player.Start(m_Data, m_Bundle, true));
        KavelOrientationChanged(kFightWidth, kFightHeight, 1);
        Step();
        LoadSceneOperation* load = LoadSceneForScripts("", names::kGameSceneIndex, false, true);
        ASSERT_NE(load, nullptr);
        StepUntil(
            []
            {
                const RuntimeScene* scene = GetRuntimeSceneManager().GetActiveScene();
                return scene != nullptr && scene->GetBuildIndex() == names::kGameSceneIndex;
            },
            60, "the game scene");
        load->Release();
        m_Controller = kvgame::MainGameController::GetInstance();
        ASSERT_NE(m_Controller, nullptr);
        StepUntil([this] { return m_Controller->GetPhase() == kvgame::GamePhasePlayerTurn; }, 1200,
                  "the player's first turn");
    }

    kvgame::MainGameController* m_Controller = nullptr;
};
} // namespace

TEST_F(FightGoldenPlay, TheFightPanelAfterItsIntroMatchesItsGolden)
{
    ExpectInFreshProcess(
        [this]
        {
            PlayerOnGLES player;
            ASSERT_NO_FATAL_FAILURE(StartFightPlay(player));
            kvgame::Character* me = m_Controller->GetPlayerCharacter();
            ASSERT_NE(me, nullptr);
            kvgame::WorldMap* map = me->GetWorldMap();
            ASSERT_NE(map, nullptr);
            kvgame::Character* opponent = nullptr;
            for (int32_t i = 0; i < map->GetCharacters()->get_Count() && opponent == nullptr; ++i)
                if (kvgame::Character* c = map->GetCharacters()->get_Item(i); c != me)
                    opponent = c;
            ASSERT_NE(opponent, nullptr);
            kvgame::DialogManager* dialogs = m_Controller->GetDialogManager();
            auto* panel = static_cast<kvgame::FightPanel*>(dialogs->GetDialog(kvgame::DialogId::Fight));
            ASSERT_NE(panel, nullptr);
            dialogs->Open(kvgame::DialogId::Fight, opponent);
            StepUntil([panel] { return panel->IsOpen() && panel->introRoutine == nullptr; }, 600, "the intro");
            EXPECT_EQ(panel->GetWalkingCount(), 0);
            EXPECT_EQ(me->get_transform()->get_parent().object(), panel->stageRoot);
            EXPECT_EQ(opponent->get_transform()->get_parent().object(), panel->stageRoot);
            // The backdrop beside the panel has dimmed the map.
            KavelEngine::Ref<KavelEngine::GameObject> dim =
                KavelEngine::GameObject::Find(srt::StringNew(names::kStageDim));
            ASSERT_NE(dim, nullptr);
            KavelEngine::Ref<KavelEngine::UI::Image> backdrop = dim->GetComponent<KavelEngine::UI::Image>();
            ASSERT_NE(backdrop, nullptr);
            EXPECT_NEAR(backdrop->get_color().a, 0.6f, 1e-3f);
            // The labels' and the verdict's bounces settle.
            for (int f = 0; f < 60; ++f)
                Step();
            EXPECT_TRUE(gfxtest::MatchesGoldenIn(KAVEL_GAME_GOLDEN_FOLDER, ReadFrame(kFightWidth, kFightHeight),
                                                 kFightGoldenName));
            // Fled, the panel closes and both go back to the map.
            panel->Flee();
            StepUntil([dialogs] { return !dialogs->IsOpen(); }, 1200, "the flee's close");
            EXPECT_NE(me->get_transform()->get_parent().object(), panel->stageRoot);
            EXPECT_NE(opponent->get_transform()->get_parent().object(), panel->stageRoot);
            StopOnGLES(player);
        },
        [this] { TearDown(); });
}
