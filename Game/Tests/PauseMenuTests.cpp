/*
 * Drives a pause menu through opening, closing and leaving its scene, and compares what reached a
 * fake engine: fader calls, clips, the time scale and scene loads. The fixture wires the menu to a
 * controller, two fake panel animators, two buttons and an event system, and adds a listener that
 * notes visibility changes in a global vector. A test then calls the menu and advances frames by
 * hand, because the closing fade runs as a routine. The recordings are globals, so SetUp has to
 * clear them before a test body starts.
 */
#include "Game/Core/DebugOptions.h"
#include "Game/Core/MainGameController.h"
#include "Game/Core/SceneNames.h"
#include "Game/Menus/PauseMenu.h"
#include "Game/Tests/GoalFakes.h"
#include "Game/Tests/UiFakes.h"
#include "Game/Views/PanelAnimator.h"
#include "ScriptAPI/Core/GameObject.h"
#include "UIToolkit/Controls/Toggles.h"
#include "UIToolkit/EventSystem/EventSystem.h"

#include <gtest/gtest.h>

using game_test::g_Engine;
using game_test::g_Ui;
using kvgame::PauseMenu;

namespace
{
// A global rather than a member, because the delegate is bound to a static method without a
// target, so the handler has no instance to write to.
std::vector<bool> g_PauseVisibility;

struct PauseListener : srt::Object
{
    KV_CLASS(PauseListener);
    static void OnVisible(bool visible) { g_PauseVisibility.push_back(visible); }
};
} // namespace

void PauseListener::RegisterClass(srt::ClassBuilder<PauseListener>& c)
{
    c.method<&PauseListener::OnVisible>("OnVisible");
}

namespace
{
const srt::ImageRegistration kPauseTestImage[] = {
    [](srt::ImageBuilder& image) { image.add<PauseListener>("GameTest", "PauseListener"); },
};
// The comma expression declares the image during static initialisation and leaves the flag true;
// the class lookup for the listener in SetUp depends on it. The 1 is the number of entries in the
// array above.
const bool g_PauseTestImage = (srt::DeclareImage("PauseMenuTests.dll", kPauseTestImage, 1), true);

class PauseMenuTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(g_PauseTestImage);
        ASSERT_TRUE(game_test::StartUiTestEngine());
        m_Controller = game_test::StartCharacterGame(10);
        ASSERT_TRUE(game_test::StartUiTestEngine());
        game_test::InstallSoundPlayer();
        g_PauseVisibility.clear();
        m_Menu = game_test::NewGameObject<PauseMenu>();
        m_Fader = game_test::NewProbeOf<game_test::FakeFader>(1);
        m_Bounce = game_test::NewProbeOf<game_test::FakeBounce>(2);
        m_Object = game_test::NewObjectWith({m_Menu});
        // Has to be filled before Awake: the first test expects the menu to have picked up the
        // first entry as its fader. The probes' numbers 1 and 2 prefix their recorded calls, as in
        // "1.SetAlpha(1)".
        g_Engine.inChildren[m_Object] = {m_Fader, m_Bounce};
        m_Menu->Awake();
        m_Buttons[0] = game_test::NewGameObject<KavelEngine::UI::Button>();
        m_Buttons[1] = game_test::NewGameObject<KavelEngine::UI::Button>();
        m_Menu->buttons = srt::Array<KavelEngine::UI::Selectable*>::New(2);
        for (int i = 0; i < 2; ++i)
        {
            game_test::NewObjectWith({m_Buttons[i]});
            m_Menu->buttons->data()[i] = m_Buttons[i];
        }
        // Added after Awake, so hiding the menu at wake-up leaves no entry and the first one a
        // test sees is its own.
        m_Menu->AddVisibilityChangedHandler(static_cast<kvgame::VisibilityChangedHandler*>(
            srt::DelegateNew(srt::ClassOf<kvgame::VisibilityChangedHandler>(), nullptr,
                             srt::ClassGetMethodByName(srt::ClassOf<PauseListener>(), "OnVisible", 1))));
        m_Events = game_test::NewGameObject<KavelEngine::EventSystems::EventSystem>();
        KavelEngine::EventSystems::EventSystem::set_current(m_Events);
        g_Ui.calls.clear();
    }
    void TearDown() override
    {
        // Both are statics that outlive the fixture; left set, they would lead a later test to
        // this one's objects.
        KavelEngine::EventSystems::EventSystem::set_current(nullptr);
        kvgame::MainGameController::s_Instance = nullptr;
    }

    kvgame::MainGameController* m_Controller = nullptr;
    PauseMenu* m_Menu = nullptr;
    game_test::UiProbe* m_Fader = nullptr;
    game_test::UiProbe* m_Bounce = nullptr;
    KavelEngine::GameObject* m_Object = nullptr;
    KavelEngine::UI::Button* m_Buttons[2] = {};
    KavelEngine::EventSystems::EventSystem* m_Events = nullptr;
};

TEST_F(PauseMenuTest, OpeningStopsTimeOnceShowsAtOnceAndClosingFadesOutBeforeHiding)
{
    EXPECT_EQ(m_Menu->fader, m_Fader);
    EXPECT_FALSE(m_Menu->IsOpen()); // hidden at wake-up
    // Three opens in a row have to act as one. If a repeated open saved the time scale again it
    // would store 0, and closing would leave the game stopped.
    m_Menu->Open();
    m_Menu->Open();
    m_Menu->SetOpen(true);
    EXPECT_TRUE(m_Menu->IsOpen());
    EXPECT_EQ(g_PauseVisibility, std::vector<bool>{true});
    EXPECT_EQ(game_test::PlayedClips(), std::vector<int>{1});
    EXPECT_EQ(g_Ui.timeScale, 0.0f);
    EXPECT_EQ(m_Menu->savedTimeScale, 1.0f);
    EXPECT_EQ(m_Events->get_currentSelectedGameObject().object(), m_Buttons[1]->get_gameObject().object());
    EXPECT_EQ(g_Ui.calls, std::vector<std::string>{"1.SetAlpha(1)"});

    g_Ui.calls.clear();
    m_Menu->Toggle();
    // Time resumes as soon as the fade starts, while the menu is still up.
    EXPECT_EQ(g_Ui.timeScale, 1.0f);
    game_test::SettleRoutines();
    EXPECT_EQ(g_Ui.calls, std::vector<std::string>{"1.Fade(1,0.25)"});
    EXPECT_TRUE(m_Menu->IsOpen());
    // The fade lasts 0.25: after 0.2 the menu is still open, after 0.2 + 0.1 = 0.3 the end has
    // passed and it hides.
    game_test::RunFrame(0.2f);
    EXPECT_TRUE(m_Menu->IsOpen());
    game_test::RunFrame(0.1f);
    EXPECT_FALSE(m_Menu->IsOpen());
    EXPECT_EQ(g_PauseVisibility, (std::vector<bool>{true, false}));
}

TEST_F(PauseMenuTest, InModeTwoTimeRunsOnAndTheOpeningFadesWithABounce)
{
    // In this phase opening neither stops nor saves the time: the saved scale stays 1 while the
    // running one is 0.5. Closing must therefore not restore the saved value, or the game would
    // speed up.
    m_Controller->phase = 2;
    g_Ui.timeScale = 0.5f;
    m_Menu->Open();
    EXPECT_EQ(g_Ui.timeScale, 0.5f);
    EXPECT_EQ(m_Menu->savedTimeScale, 1.0f);
    EXPECT_EQ(g_Ui.calls, (std::vector<std::string>{"1.Fade(0,0.25)", "2.Play"}));
    m_Menu->Close();
    EXPECT_EQ(g_Ui.timeScale, 0.5f);
}

TEST_F(PauseMenuTest, TheWayOutLoadsThePreviousSceneOnceAndKeepsTheMenuUp)
{
    auto* options = game_test::NewGameObject<kvgame::DebugOptions>();
    options->tutorialActive = true;
    kvgame::DebugOptions::SetInstance(options);
    // From build index 1 the previous scene is 1 - 1 = 0; the second exit call adds no further
    // load.
    g_Engine.activeBuildIndex = 1;
    m_Menu->Open();
    m_Menu->ExitToPreviousScene();
    m_Menu->ExitToPreviousScene();
    EXPECT_FALSE(options->tutorialActive);
    EXPECT_EQ(g_Engine.sceneLoads, (std::vector<std::pair<int32_t, bool>>{{0, false}}));
    // Once the exit has begun, closing has no effect: five frames of 0.1 are twice the length of
    // the fade, and the menu is still open with time stopped.
    m_Menu->Close();
    game_test::RunFrames(0.1f, 5);
    EXPECT_TRUE(m_Menu->IsOpen());
    EXPECT_EQ(g_Ui.timeScale, 0.0f);
    // The scene goes while paused: the next one runs at the saved speed.
    m_Menu->OnDestroy();
    EXPECT_EQ(g_Ui.timeScale, 1.0f);
    kvgame::DebugOptions::SetInstance(nullptr);
}
} // namespace
