// The fight panel as the data tool writes it, drawn on the OpenGL ES device
// at 256 x 144: opened on a character of the player's map in a new game, it
// borrows both fighters onto its stage, walks them to their points and then
// shows the stakes, the numbers and the flee button; that frame matches its
// golden.
#include "Game/Autopilot/Tests/FramePlaySupport.h"
#include "Game/Characters/Character.h"
#include "Game/Core/MainGameController.h"
#include "Game/Characters/Equipment.h"
#include "Game/Tiles/Item.h"
#include "Game/Ui/CountWidget.h"
#include "Game/Ui/DialogManager.h"
#include "Game/Tiles/MapTile.h"
#include "Game/Ui/FocusHighlight.h"
#include "Game/Views/SpriteGroup.h"
#include "Game/Ui/FightPanel.h"
#include "Game/World/WorldMap.h"
#include "ScriptAPI/Core/Transform.h"
#include "UIToolkit/Graphics/Image.h"
#include "Game/Ui/StageNames.h"

#include <gtest/gtest.h>

#include <cmath>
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
            kvgame::Character* opponent = CharacterBesideThePlayer();
            ASSERT_NE(opponent, nullptr);
            kvgame::DialogManager* dialogs = m_GameController->GetDialogManager();
            auto* panel = static_cast<kvgame::FightPanel*>(dialogs->GetDialog(kvgame::DialogId::Fight));
            ASSERT_NE(panel, nullptr);
            // A piece with a range of power in the player's first slot gives
            // the player's power list one row, made from its prefab.
            kvgame::Equipment* piece = nullptr;
            for (int32_t id = 1; id < 100 && piece == nullptr; ++id)
                if (kvgame::Equipment* made = kvgame::ItemDatabase::CreateEquipment(id);
                    made != nullptr && !made->restricted && made->powerMin < made->powerMax)
                    piece = made;
            ASSERT_NE(piece, nullptr);
            me->equipment->data()[0] = piece;
            dialogs->Open(kvgame::DialogId::Fight, opponent);
            StepUntil([panel] { return panel->IsOpen() && panel->introRoutine == nullptr; }, 600, "the intro");
            EXPECT_EQ(panel->GetWalkingCount(), 0);
            ASSERT_EQ(panel->playerPowerRows->GetWidgets()->get_Count(), 1);
            kvgame::CountWidget* row = panel->playerPowerRows->GetWidgets()->get_Item(0);
            EXPECT_EQ(row->GetCount(), piece->powerMin);
            auto* marker = static_cast<kvgame::FocusHighlight*>(row->GetMarker());
            ASSERT_NE(marker, nullptr);
            EXPECT_EQ(srt::StringToUTF8(marker->GetText()), std::to_string(row->GetCount()) + names::kCountSeparator +
                                                                 std::to_string(row->GetMax()));
            EXPECT_EQ(row->get_transform()->get_parent().object(), panel->playerPowerRows->get_transform().object());
            // The list's column has laid the row out at its top.
            const KavelEngine::Vector3 rowAt = row->get_transform()->get_localPosition();
            EXPECT_LE(std::fabs(rowAt.x), 150.0f);
            EXPECT_GT(rowAt.y, 0.0f);
            EXPECT_LE(rowAt.y, 50.0f);
            EXPECT_EQ(me->get_transform()->get_parent().object(), panel->stageRoot);
            EXPECT_EQ(opponent->get_transform()->get_parent().object(), panel->stageRoot);
            // Both stand on the stage's sorting layer, above the panel's canvas
            // (their sprite groups hold their parts from the start).
            ASSERT_NE(me->GetSpriteGroup()->GetFirstRenderer(), nullptr);
            EXPECT_EQ(me->GetSpriteGroup()->GetSortingLayerID(), gamedata::kStageSortingLayerID);
            EXPECT_EQ(opponent->GetSpriteGroup()->GetSortingLayerID(), gamedata::kStageSortingLayerID);
            EXPECT_EQ(me->GetSpriteGroup()->GetSortingOrder(), 100);
            // The backdrop beside the panel has dimmed the map.
            KavelEngine::Ref<KavelEngine::GameObject> dim =
                KavelEngine::GameObject::Find(srt::StringNew(names::kStageDim));
            ASSERT_NE(dim, nullptr);
            KavelEngine::Ref<KavelEngine::UI::Image> backdrop = dim->GetComponent<KavelEngine::UI::Image>();
            ASSERT_NE(backdrop, nullptr);
            EXPECT_NEAR(backdrop->get_color().a, 0.6f, 1e-3f);
            // The stage's floor shows the opponent's map's town skin backdrop.
            ASSERT_NE(opponent->GetWorldMap()->townSkin, nullptr);
            ASSERT_NE(opponent->GetWorldMap()->townSkin->panelBackdrop, nullptr);
            KavelEngine::Ref<KavelEngine::GameObject> floor = KavelEngine::GameObject::Find(srt::StringNew("Floor"));
            ASSERT_NE(floor, nullptr);
            EXPECT_EQ(floor->GetComponent<KavelEngine::UI::Image>()->get_sprite(),
                      opponent->GetWorldMap()->townSkin->panelBackdrop);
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
