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
};
} // namespace

TEST_F(FightGoldenPlay, TheFightPanelAfterItsIntroMatchesItsGolden)
{
    ExpectInFreshProcess(
        [this]
        {
            PlayerOnGLES player;
            ASSERT_NO_FATAL_FAILURE(StartGameSceneOnGLES(player, kFightWidth, kFightHeight, "2024-05-14", "168"));
            kvgame::Character* me = m_GameController->GetPlayerCharacter();
            ASSERT_NE(me, nullptr);
            kvgame::WorldMap* map = me->GetWorldMap();
            ASSERT_NE(map, nullptr);
            kvgame::Character* opponent = nullptr;
            for (int32_t i = 0; i < map->GetCharacters()->get_Count() && opponent == nullptr; ++i)
                if (kvgame::Character* c = map->GetCharacters()->get_Item(i); c != me)
                    opponent = c;
            ASSERT_NE(opponent, nullptr);
            kvgame::DialogManager* dialogs = m_GameController->GetDialogManager();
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
            StopGameSceneOnGLES(player);
        },
        [this] { TearDown(); });
}
