// The tutorial's first step as the data tool writes it, drawn on the OpenGL
// ES device at 256 x 144: the welcome answered, the pointer stands on the
// cell right of the player and the walking message shows; the frame matches
// its golden.
#include "Game/Autopilot/Tests/FramePlaySupport.h"
#include "Game/Core/DebugOptions.h"
#include "Game/Localization/LocalizationCore.h"
#include "Game/Menus/MessageBox.h"
#include "Game/Tutorial/Tutorial.h"
#include "Game/Ui/FocusHighlight.h"
#include "Game/World/WorldMap.h"
#include "ScriptAPI/Core/GameObject.h"
#include "ScriptAPI/Core/Transform.h"
#include "ScriptAPI/Rendering/Camera.h"
#include "TestSupport/FreshProcess.h"
#include "UIToolkit/Controls/Toggles.h"

#include <gtest/gtest.h>

#include <string>

namespace
{
// Plays the tutorial's opening in a small frame and checks it twice, first by the game's state and
// then by its pixels. The switch is set while the scene starts, the welcome is awaited and
// answered, and the walking message marks the step under test. Titles are compared as looked-up
// terms. The pointer's target is checked before the animations run out, its screen position and
// the golden only afterwards.
constexpr int kTutorialWidth = 256;
constexpr int kTutorialHeight = 144;
constexpr char kStepOneGoldenName[] = "TutorialFirstStep";

class TutorialGoldenPlay : public FramePlay
{
};

// Empty while no box shows, so a wait can poll it from the first frame without touching the box's
// instance.
std::string ShownTitle()
{
    return kvgame::MessageBox::IsShowing()
               ? srt::StringToUTF8(kvgame::MessageBox::s_Instance->titleLabel->get_text())
               : std::string();
}
// Goes through the game's own term lookup, so the expected title follows the localized text
// instead of a copy kept here.
std::string TermText(const char* term)
{
    return srt::StringToUTF8(kvgame::TermLookup::Get(srt::StringNew(term)));
}
} // namespace

TEST_F(TutorialGoldenPlay, TheFirstStepPointsAtTheCellRightOfThePlayerAndMatchesTheGolden)
{
    ExpectInFreshProcess(
        [this]
        {
            PlayerOnGLES player;
            ASSERT_NO_FATAL_FAILURE(StartGameSceneOnGLES(player, kTutorialWidth, kTutorialHeight, "2024-05-14", "175",
                                                         []
                                                         {
                                                             kvgame::DebugOptions* options =
                                                                 kvgame::DebugOptions::GetInstance();
                                                             ASSERT_NE(options, nullptr);
                                                             // The tutorial world and chapter one used below
                                                             // depend on this switch, so it is set in the
                                                             // start-up callback and not after the scene has
                                                             // started.
                                                             options->tutorialActive = true;
                                                         }));
            auto* world = static_cast<kvgame::TutorialMapManager*>(m_GameController->tutorialWorld);
            ASSERT_NE(world, nullptr);
            kvgame::WorldMap* first = world->GetMaps()->data()[0];
            KavelEngine::Ref<kvgame::TutorialChapterOne> one = first->GetComponent<kvgame::TutorialChapterOne>();
            ASSERT_NE(one, nullptr);
            ASSERT_TRUE(StepUntil([] { return ShownTitle() == TermText("Tutorial/One/M0Title"); }, 600,
                                  "the welcome"));
            for (int f = 0; f < 30; ++f)
                Step();
            // Invokes the first button's click event directly, so no touch position takes part.
            // The wait above has made sure that the box exists.
            kvgame::MessageBox::s_Instance->buttons->data()[0]->get_onClick()->Invoke();
            ASSERT_TRUE(StepUntil([] { return ShownTitle() == TermText("Tutorial/One/M1Title"); }, 600,
                                  "the walking message"));
            kvgame::Character* me = m_GameController->GetPlayerCharacter();
            // Right is x + 1 in the same row: a player on cell 1,5 gets cell 2,5.
            kvgame::MapTile* right = first->GetTile(me->GetGridPosition().x + 1, me->GetGridPosition().y);
            ASSERT_NE(right, nullptr);
            // The tile the game waits for and the tile the pointer follows are held separately, so
            // each is compared with the same cell.
            EXPECT_EQ(m_GameController->GetAwaitedTile(), right);
            EXPECT_TRUE(one->highlight->get_gameObject()->get_activeSelf());
            EXPECT_EQ(one->highlight->followTarget.object(), right->get_transform().object());
            // The pointer has grown and the message has faded in. On the
            // screen the pointer stands where the map's camera shows the cell.
            for (int f = 0; f < 90; ++f)
                Step();
            // The cell is a world position and the pointer may be drawn by another camera, so both
            // are brought to screen pixels before they are compared.
            const KavelEngine::Vector3 cell =
                KavelEngine::Camera::get_main()->WorldToScreenPoint(right->get_transform()->get_position());
            const KavelEngine::Vector3 at = one->highlight->get_transform()->get_position();
            KavelEngine::Camera* hud = one->highlight->GetUiCamera();
            // Without a UI camera the pointer's position is taken as screen pixels already.
            const KavelEngine::Vector3 pointer = hud != nullptr ? hud->WorldToScreenPoint(at) : at;
            // One pixel of play on either axis, in a frame 256 pixels wide.
            EXPECT_NEAR(pointer.x, cell.x, 1.0f);
            EXPECT_NEAR(pointer.y, cell.y, 1.0f);
            // Read only after the 90 settling frames; an earlier frame would catch the pointer and
            // the message half animated.
            EXPECT_TRUE(gfxtest::MatchesGoldenIn(KAVEL_GAME_GOLDEN_FOLDER, ReadFrame(kTutorialWidth, kTutorialHeight),
                                                 kStepOneGoldenName));
            // Comes last because reading the frame needs the running device.
            StopGameSceneOnGLES(player);
        },
        [this] { TearDown(); });
}
