/*
 * Checks where a tooltip box is placed and when it opens and closes. Each test starts with a box
 * that has gone through Awake and a source on an object of its own; the source is never handed the
 * box, so it has to reach it through Tooltip's static state. Input is faked by writing to g_Hud
 * and then calling Update or running frames, and the result is read back as visibility and label
 * text.
 */
#include "Game/Tests/HudFakes.h"
#include "Game/Tests/TileFakes.h"
#include "Game/Ui/TooltipSource.h"
#include "Platform/ScriptRuntime/Text.h"
#include "ScriptAPI/Core/GameObject.h"
#include "UIToolkit/Graphics/Text.h"

#include <gtest/gtest.h>

using game_test::g_Engine;
using game_test::g_Hud;
using KavelEngine::Vector2;
using kvgame::Tooltip;
using kvgame::TooltipSource;

namespace
{
class TooltipTest : public ::testing::Test
{
protected:
    // The instance is cleared before Awake because a box that finds another one registered removes
    // itself. The label is entered as a child before Awake too, so that a child lookup made there
    // can find it.
    void SetUp() override
    {
        ASSERT_TRUE(game_test::StartTileTestEngine());
        ASSERT_TRUE(game_test::StartHudTestEngine());
        game_test::UseTerms({{"Tips/Sword", "A sharp sword"}});
        Tooltip::instance = nullptr;
        g_Engine.ownTransforms = true;
        m_Box = game_test::NewGameObject<Tooltip>();
        m_BoxObject = game_test::NewObjectWith({m_Box});
        m_Label = game_test::NewGameObject<KavelEngine::UI::Text>();
        g_Engine.inChildren[m_BoxObject] = {m_Label};
        m_Box->Awake();
        ASSERT_EQ(Tooltip::instance, m_Box);
        m_Source = game_test::NewGameObject<TooltipSource>();
        game_test::NewObjectWith({m_Source});
    }
    void TearDown() override
    {
        // These are static or global and outlive the fixture, so a box or touch left here would
        // reach the next test.
        Tooltip::instance = nullptr;
        g_Engine.platform = 1;
        g_Hud.touches.clear();
    }
    bool Shown() { return Tooltip::IsVisible(); }
    // A label without a text reads as an empty string, so null never reaches the conversion.
    std::string Label() { return m_Label->get_text() != nullptr ? srt::StringToUTF8(m_Label->get_text()) : ""; }

    Tooltip* m_Box = nullptr;
    KavelEngine::GameObject* m_BoxObject = nullptr;
    KavelEngine::UI::Text* m_Label = nullptr;
    TooltipSource* m_Source = nullptr;
};
} // namespace

// A view centred at (0, 0) of orthographic size 5 and aspect 2 (20 x 10
// units) and a 4 x 2 box.
TEST_F(TooltipTest, TheBoxSitsAboveTheObjectInsideTheViewOrBesideIt)
{
    struct Case
    {
        Vector2 source;
        float sideOffset;
        Vector2 centre;
        const char* why;
    };
    // Half the box is 2 x 1, so its centre must stay within x -8..8 and y -4..4. Above means 1.5
    // higher: y 0 gives 1.5. From y 4 that would be 5.5, past 4, so the box goes beside, 2.5 to
    // the left; from x -8 the left would be -10.5, so it takes the right.
    for (const Case& c : {Case{{0.0f, 0.0f}, 0.0f, {0.0f, 1.5f}, "fits above"},
                          Case{{9.0f, 1.0f}, 0.0f, {8.0f, 2.5f}, "above, shifted left"},
                          Case{{-9.0f, 1.0f}, 0.0f, {-8.0f, 2.5f}, "above, shifted right"},
                          Case{{0.0f, 4.0f}, 0.0f, {-2.5f, 4.0f}, "beside, on the left"},
                          Case{{-8.0f, 4.0f}, 0.0f, {-5.0f, 4.0f}, "beside, on the right"},
                          Case{{0.0f, 4.5f}, 0.0f, {-2.5f, 4.0f}, "beside, moved down"},
                          Case{{0.0f, -4.5f}, 0.1f, {-0.5f, -4.0f}, "side offset, moved up and shifted"}})
    {
        const Vector2 at = Tooltip::Place(Vector2{4.0f, 2.0f}, c.source, Vector2{0.0f, 0.0f}, Vector2{20.0f, 10.0f},
                                          c.sideOffset);
        EXPECT_NEAR(at.x, c.centre.x, 1e-4f) << c.why;
        EXPECT_NEAR(at.y, c.centre.y, 1e-4f) << c.why;
    }
}

TEST_F(TooltipTest, ASecondBoxRemovesItsOwnBehaviourAndTheFirstKeepsWorking)
{
    auto* second = game_test::NewGameObject<Tooltip>();
    game_test::NewObjectWith({second});
    const size_t destroyed = g_Engine.destroyed.size();
    second->Awake();
    ASSERT_EQ(g_Engine.destroyed.size(), destroyed + 1);
    // Only the component goes; the game object it sits on is not destroyed.
    EXPECT_EQ(g_Engine.destroyed.back(), second);
    EXPECT_EQ(Tooltip::instance, m_Box);
    m_Source->text = game_test::S("hello");
    m_Source->ShowTooltip();
    EXPECT_TRUE(Shown());
    EXPECT_EQ(Label(), "hello");
}

// An empty or missing text never opens the box; a term is looked up; any
// click or first touch hides a shown box.
TEST_F(TooltipTest, EmptyTextsNeverOpenAndAnyNewClickOrTouchHides)
{
    for (srt::String* text : {static_cast<srt::String*>(nullptr), game_test::S("")})
    {
        m_Source->text = text;
        m_Source->ShowTooltip();
        EXPECT_FALSE(Shown());
    }
    m_Source->text = game_test::S("Tips/Sword");
    m_Source->localize = true;
    m_Source->ShowTooltip();
    EXPECT_TRUE(Shown());
    EXPECT_EQ(Label(), "A sharp sword");
    m_Box->Update();
    EXPECT_TRUE(Shown());
    g_Hud.buttonsDown[0] = true;
    m_Box->Update();
    EXPECT_FALSE(Shown());
    // Without this the button press would still count at the next Update and hide the box before
    // the touch is tried.
    game_test::ClearInputEdges();
    m_Source->ShowTooltip();
    // The second value decides: a touch with 1 leaves the box open, while the same touch with 0
    // counts as new and hides it.
    g_Hud.touches = {{Vector2{1.0f, 1.0f}, 1}};
    m_Box->Update();
    EXPECT_TRUE(Shown());
    g_Hud.touches = {{Vector2{1.0f, 1.0f}, 0}};
    m_Box->Update();
    EXPECT_FALSE(Shown());
}

// Desktop: enter shows and exit hides. Mobile: a tap shorter than 0.1 s
// shows nothing; a hold shows the box until the finger lifts.
TEST_F(TooltipTest, HoverShowsOnDesktopAndAHoldShowsOnMobile)
{
    m_Source->text = game_test::S("tip");
    m_Source->OnPointerEnter(nullptr);
    EXPECT_TRUE(Shown());
    m_Source->OnPointerExit(nullptr);
    EXPECT_FALSE(Shown());

    g_Hud.touches = {{Vector2{0.0f, 0.0f}, 0}};
    m_Source->OnPointerDown(nullptr);
    game_test::SettleRoutines();
    game_test::RunFrame(0.05f);
    // The finger lifts after 0.05 s. The frames that follow bring the total to 0.25 s, so a box
    // that was merely late would show up too.
    g_Hud.touches.clear();
    game_test::RunFrame(0.05f);
    game_test::RunFrames(0.05f, 3);
    EXPECT_FALSE(Shown());

    g_Hud.touches = {{Vector2{0.0f, 0.0f}, 2}};
    m_Source->OnPointerDown(nullptr);
    game_test::SettleRoutines();
    game_test::RunFrame(0.05f);
    EXPECT_FALSE(Shown());
    // 0.05 + 0.06 = 0.11 s, just past the 0.1 s a hold needs.
    game_test::RunFrame(0.06f);
    EXPECT_TRUE(Shown());
    game_test::RunFrames(0.1f, 5);
    EXPECT_TRUE(Shown());
    g_Hud.touches.clear();
    game_test::RunFrame(0.05f);
    EXPECT_FALSE(Shown());
}
