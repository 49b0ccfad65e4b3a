/*
 * Runs a toast panel frame by frame and checks the order, timing, look and dropping of its toasts.
 * Show hands a toast to the panel's queue, and a routine takes out one at a time, fills the
 * labels, slides the banner in, holds it and slides it out. SetUp builds the banner's parts before
 * Awake, because Awake finds them, and then puts the animator into its hidden position. The two
 * waiting helpers run the frames and return the time used, which the tests compare with the
 * panel's slide and display times.
 */
#include "Game/Core/SceneNames.h"
#include "Game/Tests/UiFakes.h"
#include "Game/Views/PanelAnimator.h"
#include "Game/Views/ToastPanel.h"
#include "ScriptAPI/Core/GameObject.h"
#include "ScriptAPI/Rendering/Renderer.h"
#include "UIToolkit/Graphics/Image.h"
#include "UIToolkit/Graphics/Text.h"

#include <gtest/gtest.h>

#include <string>

using game_test::g_Engine;
using game_test::g_Feedback;
using game_test::g_Ui;
using game_test::S;
using KavelEngine::Color;
using KavelEngine::UI::Image;
using KavelEngine::UI::Text;
using kvgame::PanelAnimator;
using kvgame::ToastPanel;

namespace
{
// Seconds per frame. Times measured in the tests are multiples of this step, hence the tolerances
// given in frames.
constexpr float kFrame = 0.05f;

std::string Of(Text* label)
{
    return srt::StringToUTF8(label->get_text());
}

class ToastPanelTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(game_test::StartUiTestEngine());
        m_Panel = game_test::NewGameObject<ToastPanel>();
        m_Animator = game_test::NewGameObject<PanelAnimator>();
        m_Background = game_test::NewGameObject<Image>();
        // Four different values, so that the colour put back after a highlighted toast can be
        // recognised.
        m_Background->set_color(Color{0.2f, 0.3f, 0.4f, 0.9f});
        m_Banner = game_test::NewObjectWith({m_Panel, m_Animator, m_Background});
        m_Title = Part<Text>(kvgame::names::kToastTitle);
        m_Text = Part<Text>(kvgame::names::kToastText);
        m_Icon = Part<Image>(kvgame::names::kToastIcon);
        m_Caption = game_test::NewGameObject<Text>();
        // The caption is found below the icon's object, not directly below the banner.
        g_Engine.inChildren[m_Icon->get_gameObject().object()] = {m_Caption};
        m_Highlight = Part<Image>(kvgame::names::kToastHighlight);
        m_Bounce = game_test::NewProbe(1);
        // The bounce is found by its type name on the highlight image. The probe has number 1, so
        // playing it logs "1.Play".
        g_Feedback.named[{m_Highlight, kvgame::names::kScaleBounceType}] = m_Bounce;
        m_Panel->Awake();
        // Hidden above the screen, as the animator's start leaves it.
        m_Animator->shownPosition = KavelEngine::Vector2{0.0f, 0.0f};
        m_Animator->hiddenPosition = KavelEngine::Vector2{0.0f, 10.0f};
        (void)m_Animator->SetVisibleAnimated(false, false);
    }

    template <class T> T* Part(const char* name) { return game_test::NewChild<T>(m_Panel, name); }
    bool BannerActive() { return g_Engine.active.count(m_Banner) == 0 || g_Engine.active[m_Banner]; }
    // Frames until the banner shows `title` fully slid in; the seconds taken.
    float UntilShown(const char* title)
    {
        // Title, visibility and position must all match, because the title alone may be left over
        // from the toast before. The loop gives up after about 20 s, and callers that need to
        // notice this compare the returned time.
        float seconds = 0.0f;
        while (seconds < 20.0f && !(Of(m_Title) == title && m_Animator->IsVisible() &&
                                    m_Animator->get_transform()->get_position().y == 0.0f))
        {
            game_test::RunFrame(kFrame);
            seconds += kFrame;
        }
        return seconds;
    }
    // Ends when the animator turns invisible, which is at the start of the slide out. The slide
    // itself is counted in the next UntilShown.
    float UntilHiding()
    {
        float seconds = 0.0f;
        while (seconds < 20.0f && m_Animator->IsVisible())
        {
            game_test::RunFrame(kFrame);
            seconds += kFrame;
        }
        return seconds;
    }

    ToastPanel* m_Panel = nullptr;
    PanelAnimator* m_Animator = nullptr;
    Image* m_Background = nullptr;
    KavelEngine::GameObject* m_Banner = nullptr;
    Text* m_Title = nullptr;
    Text* m_Text = nullptr;
    Image* m_Icon = nullptr;
    Text* m_Caption = nullptr;
    Image* m_Highlight = nullptr;
    game_test::UiProbe* m_Bounce = nullptr;
};

TEST_F(ToastPanelTest, WakeUpFindsTheBannerPartsAndKeepsTheBackgroundColour)
{
    EXPECT_EQ(m_Panel->GetAnimator(), m_Animator);
    EXPECT_EQ(m_Panel->titleLabel.object(), m_Title);
    EXPECT_EQ(m_Panel->textLabel.object(), m_Text);
    EXPECT_EQ(m_Panel->iconImage.object(), m_Icon);
    EXPECT_EQ(m_Panel->captionLabel.object(), m_Caption);
    EXPECT_EQ(m_Panel->highlightImage.object(), m_Highlight);
    EXPECT_EQ(m_Panel->background.object(), m_Background);
    EXPECT_EQ(m_Panel->normalColor.b, 0.4f);
    EXPECT_EQ(m_Panel->displaySeconds, 2.5f);
    EXPECT_EQ(m_Panel->highlightColor.r, 0.0f);
    EXPECT_EQ(m_Panel->highlightColor.g, 1.0f);
}

// The first toast leaves the queue at once, so two of the three are waiting when the routines have
// settled.
TEST_F(ToastPanelTest, ThreeToastsInOneFrameShowOneAfterAnother)
{
    m_Panel->Show(S("A"), S("first"), nullptr, S(""), false);
    m_Panel->Show(S("B"), S("second"), nullptr, S(""), false);
    m_Panel->Show(S("C"), S("third"), nullptr, S(""), false);
    game_test::SettleRoutines();
    EXPECT_EQ(m_Panel->queue->get_Count(), 2);
    EXPECT_LE(UntilShown("A"), 0.3f + kFrame);
    for (const char* next : {"B", "C"})
    {
        // Fully shown for 2.5 s, then 0.3 s sliding out before the next starts.
        const float shown = UntilHiding();
        // One and a half frames of tolerance allow 2.425 s to 2.575 s.
        EXPECT_NEAR(shown, 2.5f, kFrame * 1.5f);
        // The old title must stay while the banner slides out. The next toast is filled in only
        // afterwards.
        EXPECT_NE(Of(m_Title), next);
        // Two slides of 0.3 s, each ending a frame after it arrives.
        const float untilNext = UntilShown(next);
        // The allowed range is 0.575 s to 0.8 s: two slides, with up to four extra frames for the
        // steps between them.
        EXPECT_GE(untilNext, 0.6f - kFrame / 2.0f) << next;
        EXPECT_LE(untilNext, 0.6f + kFrame * 4.0f) << next;
    }
    EXPECT_EQ(m_Panel->queue->get_Count(), 0);
    UntilHiding();
    // Ten frames are 0.5 s, enough for the last slide of 0.3 s and for the routine to end and
    // switch the banner off.
    game_test::RunFrames(kFrame, 10);
    EXPECT_EQ(m_Panel->runningRoutine, nullptr);
    EXPECT_FALSE(BannerActive());
}

// Each case after the first differs from the toast on screen in exactly one of the five values,
// which is enough for it to be queued.
TEST_F(ToastPanelTest, OnlyTheToastOnScreenIsComparedWithANewOne)
{
    KavelEngine::Sprite* icon = game_test::NewAlive<KavelEngine::Sprite>();
    m_Panel->Show(S("A"), S("text"), icon, S("3"), true);
    UntilShown("A");
    const struct
    {
        const char *title, *text;
        bool sameIcon;
        const char* caption;
        bool highlight;
        int queued;
    } cases[] = {
        {"A", "text", true, "3", true, 0},  // all five equal: dropped
        {"B", "text", true, "3", true, 1},  {"A", "other", true, "3", true, 1},
        {"A", "text", false, "3", true, 1}, {"A", "text", true, "4", true, 1},
        {"A", "text", true, "3", false, 1},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(std::string(c.title) + c.text + c.caption);
        // Emptied each time, so the count is 0 or 1 for this case alone. No frame runs in the
        // loop, so A stays on screen throughout.
        m_Panel->queue->Clear();
        m_Panel->Show(S(c.title), S(c.text), c.sameIcon ? icon : nullptr, S(c.caption), c.highlight);
        EXPECT_EQ(m_Panel->queue->get_Count(), c.queued);
    }
}

// The last toast equals the one on screen and is dropped, which is why the count stays at 1
// although a different toast is waiting.
TEST_F(ToastPanelTest, ANullTextEqualsOnlyNull)
{
    m_Panel->Show(S("A"), S(""), nullptr, S(""), false);
    UntilShown("A");
    // The empty caption on screen is not the null caption of a new toast.
    m_Panel->Show(S("A"), S(""), nullptr, nullptr, false);
    EXPECT_EQ(m_Panel->queue->get_Count(), 1);
    m_Panel->Show(S("A"), S(""), nullptr, S(""), false);
    EXPECT_EQ(m_Panel->queue->get_Count(), 1);
}

TEST_F(ToastPanelTest, EqualToastsWaitingAreBothShown)
{
    m_Panel->Show(S("A"), S(""), nullptr, S(""), false);
    m_Panel->Show(S("B"), S(""), nullptr, S(""), false);
    m_Panel->Show(S("B"), S(""), nullptr, S(""), false);
    // A is already taken out, and both B toasts wait: neither is compared with the other.
    EXPECT_EQ(m_Panel->queue->get_Count(), 2);
    UntilShown("A");
    UntilHiding();
    UntilShown("B");
    UntilHiding();
    // The banner is hidden but its title still reads B, so the wait below depends on visibility
    // and position to detect the second one.
    EXPECT_FALSE(m_Animator->IsVisible());
    EXPECT_LT(UntilShown("B"), 1.0f); // the second B follows
}

// A sets everything and B nothing, so the second half shows that no part of A is left on the
// banner.
TEST_F(ToastPanelTest, IconCaptionAndHighlightFollowEachToast)
{
    KavelEngine::Sprite* icon = game_test::NewAlive<KavelEngine::Sprite>();
    m_Panel->Show(S("A"), S("x"), icon, S("12"), true);
    m_Panel->Show(S("B"), S("y"), nullptr, S(""), false);
    UntilShown("A");
    EXPECT_TRUE(m_Icon->get_enabled());
    EXPECT_EQ(m_Icon->get_sprite(), icon);
    EXPECT_EQ(Of(m_Caption), "12");
    EXPECT_TRUE(m_Highlight->get_enabled());
    EXPECT_EQ(g_Ui.calls, (std::vector<std::string>{"1.Play"}));
    const Color tinted = m_Background->get_color();
    EXPECT_EQ(tinted.r, 0.0f);
    EXPECT_EQ(tinted.g, 1.0f);
    EXPECT_EQ(tinted.b, 1.0f);
    EXPECT_EQ(tinted.a, 1.0f);
    UntilHiding();
    UntilShown("B");
    EXPECT_FALSE(m_Icon->get_enabled());
    EXPECT_EQ(Of(m_Caption), "");
    EXPECT_FALSE(m_Highlight->get_enabled());
    // Still the single call made for A: a toast without highlight does not play the bounce.
    EXPECT_EQ(g_Ui.calls.size(), 1u);
    const Color restored = m_Background->get_color();
    // The background returns to the colour that Awake read from the image.
    EXPECT_EQ(restored.r, 0.2f);
    EXPECT_EQ(restored.b, 0.4f);
    EXPECT_EQ(restored.a, 0.9f);
}

// Under an inactive parent the toast is taken from the queue but no routine starts, so it is gone
// for good. The next toast, shown once the parent is active, must appear in the usual time, which
// proves that the panel is not left blocked.
TEST_F(ToastPanelTest, AToastWhoseTurnComesUnderAnInactiveParentIsLost)
{
    g_Feedback.underInactiveParent.push_back(m_Banner);
    m_Panel->Show(S("Lost"), S(""), nullptr, S(""), false);
    EXPECT_EQ(m_Panel->queue->get_Count(), 0);
    EXPECT_EQ(m_Panel->runningRoutine, nullptr);
    g_Feedback.underInactiveParent.clear();
    m_Panel->Show(S("Next"), S(""), nullptr, S(""), false);
    EXPECT_LE(UntilShown("Next"), 0.3f + kFrame);
}
} // namespace
