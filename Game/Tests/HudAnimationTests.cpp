/*
 * Exercises the HUD's animated behaviours (bounce, fade, flash, bound views, focus marker) and a
 * few small ones against a fake engine. A fixture starts the engine, puts the behaviour under test
 * on an object, prepares what Awake will look for and calls the engine's messages by hand.
 * Animations run as coroutines: a test starts one, calls SettleRoutines for the part that needs no
 * time, then advances with frames of a chosen length and reads the result from the objects or the
 * fakes' tables. Those tables (g_Engine, g_Feedback, g_Hud, g_Characters) are shared state, so
 * starts and logs are counted as differences from a value taken just before.
 */
#include "Game/Characters/Character.h"
#include "Game/Core/DebugOptions.h"
#include "Game/Core/SceneNames.h"
#include "Game/Core/SmallBehaviours.h"
#include "Game/Tests/CharacterFakes.h"
#include "Game/Tests/HudFakes.h"
#include "Game/Ui/BoundView.h"
#include "Game/Ui/FocusHighlight.h"
#include "Game/Ui/ScaleBounce.h"
#include "Game/Ui/ScoreRankView.h"
#include "Game/Ui/ScreenFader.h"
#include "Game/Ui/ScrollbarStepper.h"
#include "Game/Ui/SpriteFlasher.h"
#include "Game/Util/AspectViewport.h"
#include "Platform/ScriptRuntime/Text.h"
#include "ScriptAPI/Core/GameObject.h"
#include "ScriptAPI/Rendering/Camera.h"
#include "ScriptAPI/Rendering/Renderer.h"
#include "ScriptAPI/UI/RectTransform.h"
#include "UIToolkit/Controls/ValueControls.h"
#include "UIToolkit/Graphics/Image.h"
#include "UIToolkit/Graphics/Text.h"

#include <gtest/gtest.h>

#include <limits>

#include <algorithm>
#include <climits>
#include <deque>

using game_test::g_Characters;
using game_test::g_Engine;
using game_test::g_Feedback;
using game_test::g_Hud;
using KavelEngine::Color;
using KavelEngine::Vector2;
using KavelEngine::Vector3;
using KavelEngine::UI::Image;
using KavelEngine::UI::Text;

namespace
{
// Exact quarters of a second, so that the halves of a bounce end on a frame.
constexpr float kQuarter = 0.125f;

// Reads the transform and not the bounce's fields, so a test sees the scale that would be drawn.
Vector3 ScaleOf(KavelEngine::Component* component)
{
    return component->get_transform()->get_localScale();
}

// A base scale of 2 instead of 1 tells a peak relative to the base (2 x 1.2 = 2.4) from an
// absolute one (1.2). It is set before Awake, so the bounce wakes with that scale in place.
class ScaleBounceTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // A fatal failure in SetUp keeps the test body from running, so no test goes on with null
        // members.
        ASSERT_TRUE(game_test::StartHudTestEngine());
        m_Bounce = game_test::NewGameObject<kvgame::ScaleBounce>();
        game_test::NewObjectWith({m_Bounce});
        m_Bounce->get_transform()->set_localScale(Vector3{2.0f, 2.0f, 2.0f});
        m_Bounce->Awake();
    }
    // The list grows with each start, so tests take the size before an action and look at the
    // difference.
    size_t Started() { return g_Feedback.routines.size(); }
    kvgame::ScaleBounce* m_Bounce = nullptr;
};

// Up to 1.2 x base in 0.5 s, back in another 0.5 s; the top and the end are exact.
TEST_F(ScaleBounceTest, ABounceRisesToThePeakAndEndsExactlyAtTheBase)
{
    KavelEngine::Coroutine* handle = m_Bounce->Play();
    ASSERT_NE(handle, nullptr);
    game_test::SettleRoutines();
    float last = 2.0f;
    // Four frames of 0.125 s make up the 0.5 s rise. The strict comparison asks for movement in
    // every one of them, the first included.
    for (int frame = 1; frame <= 4; ++frame)
    {
        game_test::RunFrame(kQuarter);
        EXPECT_GT(ScaleOf(m_Bounce).x, last);
        last = ScaleOf(m_Bounce).x;
    }
    // An exact comparison on purpose: the bounce has to land on the peak itself, not on an
    // interpolated value near it. The product is written as in the code's own terms, base times
    // factor, so both sides round alike.
    EXPECT_EQ(ScaleOf(m_Bounce).x, 2.0f * 1.2f);
    for (int frame = 1; frame <= 4; ++frame)
        game_test::RunFrame(kQuarter);
    EXPECT_EQ(ScaleOf(m_Bounce).x, 2.0f);
    EXPECT_EQ(ScaleOf(m_Bounce).z, 2.0f);
    // The routine is over in the same frame that brings the scale back, with no extra frame to
    // wait for.
    EXPECT_TRUE(game_test::RoutineEnded(handle));
}

TEST_F(ScaleBounceTest, PlayRestartsABounceAndStartsNothingWhileLooping)
{
    KavelEngine::Coroutine* first = m_Bounce->Play();
    game_test::SettleRoutines();
    // Three frames are 0.375 s, short of the 0.5 s peak, so the first bounce is still rising when
    // Play is called again.
    game_test::RunFrames(kQuarter, 3);
    KavelEngine::Coroutine* second = m_Bounce->Play();
    EXPECT_NE(second, first);
    // Checked before anything settles: Play itself ends the running bounce, so two of them cannot
    // write the scale in the same frame.
    EXPECT_TRUE(game_test::RoutineEnded(first));
    game_test::SettleRoutines();
    game_test::RunFrame(kQuarter);
    // 2.2 is halfway between the base 2 and the peak 2.4. Had the first bounce gone on, this frame
    // would be its fourth and the scale would be 2.4.
    EXPECT_LT(ScaleOf(m_Bounce).x, 2.2f); // from about the base again

    KavelEngine::Coroutine* loop = m_Bounce->PlayLoop();
    game_test::SettleRoutines();
    EXPECT_TRUE(m_Bounce->IsLooping());
    const size_t before = Started();
    // During a loop Play hands back the handle of the last single bounce, and PlayLoop the handle
    // of the loop that runs. The unchanged count shows that neither call started a routine.
    EXPECT_EQ(m_Bounce->Play(), second);
    EXPECT_EQ(m_Bounce->PlayLoop(), loop);
    EXPECT_EQ(Started(), before);
    // A stopped loop gives way to a new one at once.
    m_Bounce->StopLoop();
    // Nothing settles and no frame runs between StopLoop and this call, so PlayLoop has to replace
    // the stopped loop itself instead of waiting for it to run out.
    KavelEngine::Coroutine* again = m_Bounce->PlayLoop();
    EXPECT_NE(again, loop);
    EXPECT_TRUE(game_test::RoutineEnded(loop));
}

TEST_F(ScaleBounceTest, APeakOfOneEndsAtOnce)
{
    // With a factor of 1 the peak is 2 x 1 = 2, the base itself. There is no distance to cover, so
    // the routine ends while settling, before any frame.
    m_Bounce->peakScale = 1.0f;
    KavelEngine::Coroutine* handle = m_Bounce->Play();
    game_test::SettleRoutines();
    EXPECT_TRUE(game_test::RoutineEnded(handle));
    EXPECT_EQ(ScaleOf(m_Bounce).x, 2.0f);
}

// Back on, the scale is (1, 1, 1) whatever the base, and a loop goes on.
TEST_F(ScaleBounceTest, ReactivationResetsTheScaleAndResumesTheLoop)
{
    (void)m_Bounce->PlayLoop();
    game_test::SettleRoutines();
    game_test::RunFrames(kQuarter, 2);
    // Disabling clears both handles, yet enabling starts the loop again. The wish to loop
    // therefore has to be kept apart from loopRoutine, or it would be lost here.
    m_Bounce->OnDisable();
    EXPECT_EQ(m_Bounce->bounceRoutine, nullptr);
    EXPECT_EQ(m_Bounce->loopRoutine, nullptr);
    const size_t before = Started();
    m_Bounce->OnEnable();
    EXPECT_EQ(ScaleOf(m_Bounce).x, 1.0f);
    EXPECT_NE(m_Bounce->loopRoutine, nullptr);
    // Exactly one start: the loop comes back, but no single bounce is added to it.
    EXPECT_EQ(Started(), before + 1);
    // Inactive in the hierarchy nothing starts.
    m_Bounce->OnDisable();
    // Lists the object as lying under an inactive parent. Play then returns null, so a caller that
    // waits on the handle has to allow for that.
    g_Feedback.underInactiveParent.push_back(kvapi::ToBinding(m_Bounce->get_gameObject().object()));
    EXPECT_EQ(m_Bounce->Play(), nullptr);
}

// Image and fader share one object before Awake, because by the end of SetUp the fill sprite has
// been made and given to the image, which the first test reads.
class ScreenFaderTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(game_test::StartHudTestEngine());
        m_Fader = game_test::NewGameObject<kvgame::ScreenFader>();
        m_Image = game_test::NewGameObject<Image>();
        game_test::NewObjectWith({m_Fader, m_Image});
        m_Fader->Awake();
    }
    kvgame::ScreenFader* m_Fader = nullptr;
    Image* m_Image = nullptr;
};

TEST_F(ScreenFaderTest, TheFillIsOneWhitePixelAtItsCorner)
{
    // The assertion also guards the index in the next line, which would read past the end if no
    // sprite had been made.
    ASSERT_EQ(g_Hud.spritesMade.size(), 1u);
    const auto& made = g_Hud.spritesMade[0];
    EXPECT_EQ(made.texture, kvapi::ToBinding(g_Hud.whiteTexture));
    EXPECT_EQ(made.rect.width, 1.0f);
    EXPECT_EQ(made.rect.height, 1.0f);
    EXPECT_EQ(made.rect.x, 0.0f);
    EXPECT_EQ(made.pivot.x, 0.0f);
    EXPECT_EQ(made.pivot.y, 0.0f);
    EXPECT_EQ(made.pixelsPerUnit, 100.0f);
    EXPECT_NE(m_Image->get_sprite(), nullptr);
}

// Without an image nothing waits on the fader.
TEST_F(ScreenFaderTest, AFaderWithoutAnImageEndsItsFadesAtOnce)
{
    auto* bare = game_test::NewGameObject<kvgame::ScreenFader>();
    game_test::NewObjectWith({bare});
    bare->Awake();
    // GetColor reports the target although there is no image to read from, so the fader keeps a
    // colour of its own. The fade was asked to last 1 s but is over without a frame, which lets a
    // sequence that waits on it go on.
    bare->SetColor(Color{1.0f, 1.0f, 1.0f, 1.0f});
    KavelEngine::Coroutine* fade = bare->FadeTo(Color{1.0f, 1.0f, 1.0f, 0.0f}, 1.0f);
    game_test::SettleRoutines();
    EXPECT_TRUE(game_test::RoutineEnded(fade));
    EXPECT_EQ(bare->GetColor().a, 0.0f);
}

// Alpha rises linearly; the fade ends in the first frame at or after 4 s.
TEST_F(ScreenFaderTest, AFadeMovesLinearlyAndEndsAtItsTarget)
{
    m_Fader->SetColor(Color{1.0f, 1.0f, 1.0f, 0.0f});
    KavelEngine::Coroutine* fade = m_Fader->FadeTo(Color{1.0f, 1.0f, 1.0f, 1.0f}, 4.0f);
    game_test::SettleRoutines();
    // Each frame adds 0.5 / 4 = 0.125 to the alpha. Seven frames reach 0.875 with the fade still
    // running; the eighth, after the loop, reaches 4 s and must give exactly 1.
    for (int frame = 1; frame < 8; ++frame)
    {
        game_test::RunFrame(0.5f);
        EXPECT_FLOAT_EQ(m_Fader->GetColor().a, 0.125f * static_cast<float>(frame));
        EXPECT_FALSE(game_test::RoutineEnded(fade));
    }
    game_test::RunFrame(0.5f);
    EXPECT_EQ(m_Fader->GetColor().a, 1.0f);
    // The colour is due at 4 s, but the end of the routine is only asked for one frame later.
    game_test::RunFrame(0.5f);
    EXPECT_TRUE(game_test::RoutineEnded(fade));

    // A white flash that clears over a second.
    KavelEngine::Coroutine* flash = m_Fader->FadeTo(Color{1.0f, 1.0f, 1.0f, 0.0f}, 1.0f);
    game_test::SettleRoutines();
    // Two frames cover the second of the fade, and the third lets the routine end.
    game_test::RunFrames(0.5f, 3);
    EXPECT_EQ(m_Fader->GetColor().a, 0.0f);
    EXPECT_TRUE(game_test::RoutineEnded(flash));
}

TEST_F(ScreenFaderTest, FadesEndAtOnceOnTheirColourAndContinueFromTheCurrentOne)
{
    const Color shown{0.2f, 0.4f, 0.6f, 1.0f};
    m_Fader->SetColor(shown);
    // The target is the colour already shown, so the 3 s are not waited out: the routine ends
    // while settling.
    KavelEngine::Coroutine* none = m_Fader->FadeTo(shown, 3.0f);
    game_test::SettleRoutines();
    EXPECT_TRUE(game_test::RoutineEnded(none));

    KavelEngine::Coroutine* first = m_Fader->FadeTo(Color{0.2f, 0.4f, 0.6f, 0.0f}, 1.0f);
    game_test::SettleRoutines();
    game_test::RunFrame(0.5f);
    // The first fade is halfway, at alpha 0.5, and ends inside this call. The second starts from
    // there: 0.5 s later the alpha is 0.5 + 0.5 x 0.5 = 0.75. Starting from the first fade's
    // origin would give 1, from its target 0.5.
    KavelEngine::Coroutine* second = m_Fader->FadeTo(Color{0.2f, 0.4f, 0.6f, 1.0f}, 1.0f);
    EXPECT_TRUE(game_test::RoutineEnded(first));
    game_test::SettleRoutines();
    game_test::RunFrame(0.5f);
    EXPECT_FLOAT_EQ(m_Fader->GetColor().a, 0.75f);
    EXPECT_FALSE(game_test::RoutineEnded(second));

    // Duration 0: the target one frame after the start.
    KavelEngine::Coroutine* cut = m_Fader->FadeTo(Color{0.0f, 0.0f, 0.0f, 1.0f}, 0.0f);
    game_test::SettleRoutines();
    // Settling alone does not move the colour: red is still the 0.2 of the earlier fades. The
    // frame that follows brings the target, whatever its length.
    EXPECT_NE(m_Fader->GetColor().r, 0.0f);
    game_test::RunFrame(0.1f);
    EXPECT_EQ(m_Fader->GetColor().r, 0.0f);
    game_test::RunFrame(0.1f);
    EXPECT_TRUE(game_test::RoutineEnded(cut));
}

// A flasher over two images of its children.
class SpriteFlasherTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(game_test::StartHudTestEngine());
        m_Flasher = game_test::NewGameObject<kvgame::SpriteFlasher>();
        m_Object = game_test::NewObjectWith({m_Flasher});
        m_A = game_test::NewGameObject<Image>();
        m_B = game_test::NewGameObject<Image>();
        // The two images get different colours, and one a lower alpha, so a restore that mixed
        // them up would show. They are set before Awake because RestoreColors goes back to the
        // colours of that moment.
        m_A->set_color(Color{0.1f, 0.2f, 0.3f, 1.0f});
        m_B->set_color(Color{0.5f, 0.5f, 0.5f, 0.5f});
        // The images sit on objects of their own, so the flasher finds them as children only
        // through this entry. It has to be there before Awake.
        g_Engine.inChildren[kvapi::ToBinding(m_Object)] = {m_A, m_B};
        m_Flasher->Awake();
    }
    kvgame::SpriteFlasher* m_Flasher = nullptr;
    KavelEngine::GameObject* m_Object = nullptr;
    Image* m_A = nullptr;
    Image* m_B = nullptr;
};

TEST_F(SpriteFlasherTest, FlashingLastsUntilStopEvenWhileTheLastStepRuns)
{
    m_Flasher->Flash(0.5f, Color{1.0f, 0.0f, 0.0f, 1.0f}, Color{0.0f, 0.0f, 1.0f, 1.0f}, -1.0f);
    game_test::SettleRoutines();
    EXPECT_TRUE(m_Flasher->IsFlashing());
    // After 0.75 s the first step of 0.5 s is over and the second is halfway, so the stop below
    // falls in the middle of a step.
    game_test::RunFrames(0.25f, 3);
    EXPECT_TRUE(m_Flasher->IsFlashing());
    // IsFlashing follows the request and not the routine: it turns false here while the loop still
    // has steps to run. The white set now is therefore painted over in the next frames.
    m_Flasher->StopFlash();
    EXPECT_FALSE(m_Flasher->IsFlashing());
    // Green tells white from the flash, since neither red nor blue has any green in it.
    EXPECT_EQ(m_A->get_color().g, 1.0f); // white at once
    // The forgotten loop finishes its step, then b to a, then ends on a.
    game_test::RunFrames(0.25f, 8);
    EXPECT_EQ(m_A->get_color().r, 1.0f);
    EXPECT_EQ(m_A->get_color().b, 0.0f);
}

TEST_F(SpriteFlasherTest, FadesActivateOnlyToFadeIn)
{
    g_Engine.active[kvapi::ToBinding(m_Object)] = false;
    const size_t before = g_Feedback.routines.size();
    // With true the call is a fade-out, and an inactive object has nothing to fade: no routine
    // starts and the object stays inactive. With false it is a fade-in, which activates the object
    // first.
    m_Flasher->Fade(true, 1.0f);
    EXPECT_EQ(g_Feedback.routines.size(), before);
    EXPECT_FALSE(g_Engine.active[kvapi::ToBinding(m_Object)]);
    m_Flasher->Fade(false, 1.0f);
    EXPECT_TRUE(g_Engine.active[kvapi::ToBinding(m_Object)]);
    game_test::SettleRoutines();
    EXPECT_EQ(m_A->get_color().a, 0.0f);
    // Only the alpha was set to 0; red keeps the value the image had when it woke.
    EXPECT_EQ(m_A->get_color().r, 0.1f);
    game_test::RunFrames(0.5f, 3);
    // This image woke with alpha 0.5 and still ends at 1: a fade-in goes to full alpha, not back
    // to the alpha from before.
    EXPECT_EQ(m_B->get_color().a, 1.0f);
}

TEST_F(SpriteFlasherTest, TheAlphaOverrideHoldsAndRestoreGivesBackTheWakeUpColours)
{
    // An override of 0.5 fixes the alpha for the whole transition. A negative one means none, so
    // the alpha runs from 0.2 to 1 and is 0.5 x (0.2 + 1) = 0.6 halfway.
    const struct
    {
        float override, midAlpha;
    } cases[] = {{0.5f, 0.5f}, {-1.0f, 0.5f * (0.2f + 1.0f)}};
    for (const auto& c : cases)
    {
        (void)m_Flasher->StartCoroutine(static_cast<srt::Object*>(
            m_Flasher->ColorTransition(1.0f, Color{0.0f, 0.0f, 0.0f, 0.2f}, Color{1.0f, 1.0f, 1.0f, 1.0f}, c.override)));
        game_test::SettleRoutines();
        game_test::RunFrame(0.5f);
        // Red goes from 0 to 1 and is 0.5 at half time in both cases: the override touches the
        // alpha alone.
        EXPECT_FLOAT_EQ(m_A->get_color().r, 0.5f);
        EXPECT_FLOAT_EQ(m_A->get_color().a, c.midAlpha);
        // Lets this transition finish, so that it does not write to the same images as the one of
        // the next case.
        game_test::RunFrames(0.5f, 2);
    }
    m_Flasher->RestoreColors();
    EXPECT_FLOAT_EQ(m_A->get_color().b, 0.3f);
    EXPECT_FLOAT_EQ(m_B->get_color().a, 0.5f);
}

// White, then each colour and back: magenta, yellow, green, cyan.
TEST_F(SpriteFlasherTest, TheRainbowGoesThroughItsColoursInOrder)
{
    m_Flasher->Rainbow(0.5f, -1.0f);
    game_test::SettleRoutines();
    // The yellow is not a pure (1, 1, 0): its green is 235/255 and its blue 4/255.
    const Color expected[] = {{1.0f, 0.0f, 1.0f, 1.0f},
                              {1.0f, 0.92156863f, 0.015686275f, 1.0f},
                              {0.0f, 1.0f, 0.0f, 1.0f},
                              {0.0f, 1.0f, 1.0f, 1.0f}};
    // One colour takes four frames of 0.5 s: the colour shows after the first, white after the
    // third, and the fourth leads up to the next colour. Changing the number of frames in the body
    // would shift every later colour.
    for (const Color& colour : expected)
    {
        game_test::RunFrame(0.5f);
        EXPECT_FLOAT_EQ(m_A->get_color().r, colour.r);
        EXPECT_FLOAT_EQ(m_A->get_color().g, colour.g);
        EXPECT_FLOAT_EQ(m_A->get_color().b, colour.b);
        game_test::RunFrames(0.5f, 2);
        EXPECT_EQ(m_A->get_color().g, 1.0f); // white again
        game_test::RunFrame(0.5f);
    }
}

// A view of whole numbers that records what it shows.
struct CountView : kvgame::BoundViewOf<int32_t>
{
    KV_CLASS(CountView);
    // The fields have no initialisers. A test expects updates to be 0 in a new view, so objects of
    // this type have to come from the runtime's allocation, which the fixture uses.
    int32_t shown;
    int32_t updates;
    // The count is kept beside the value, so a test can tell an update with an equal value from no
    // update.
    void UpdateView_impl(int32_t value)
    {
        shown = value;
        ++updates;
    }
};

// A watchable model that counts its subscribers.
struct CountModel : srt::Object
{
    KV_CLASS(CountModel);
    kvgame::PropertyChangedHandler* changed;
    int32_t adds;
    // Combine returns the joined delegate instead of changing its argument, so the result has to
    // be stored. adds only goes up, which makes a second subscription visible even if it were
    // removed again.
    void AddPropertyChangedHandler(kvgame::PropertyChangedHandler* handler)
    {
        ++adds;
        changed = static_cast<kvgame::PropertyChangedHandler*>(srt::Delegate::Combine(changed, handler));
    }
    void RemovePropertyChangedHandler(kvgame::PropertyChangedHandler* handler)
    {
        changed = static_cast<kvgame::PropertyChangedHandler*>(srt::Delegate::Remove(changed, handler));
    }
    // Stands for a property setter: tells the subscribers the name and the boxed value. The chain
    // is null when nobody is subscribed, hence the check; Remove brings it back to null with the
    // last handler.
    void Raise(const char* name, srt::Object* value)
    {
        if (changed != nullptr)
            changed->Invoke(srt::StringNew(name), value);
    }
};
} // namespace

void CountView::RegisterClass(srt::ClassBuilder<CountView>& c)
{
    c.extends<kvgame::BoundViewOf<int32_t>>();
    c.field<&CountView::shown>("shown");
    c.field<&CountView::updates>("updates");
    // The runtime knows the override as UpdateView, not by its C++ name.
    c.virtual_method<&CountView::UpdateView_impl>("UpdateView");
}
void CountModel::RegisterClass(srt::ClassBuilder<CountModel>& c)
{
    // In C++ the model derives from srt::Object alone, so this entry is what makes it an
    // IPropertyChangedSource that a view can accept. The methods below are registered under the
    // names they have there.
    c.implements<kvgame::IPropertyChangedSource>();
    c.field<&CountModel::changed>("changed");
    c.field<&CountModel::adds>("adds");
    c.method<&CountModel::AddPropertyChangedHandler>("AddPropertyChangedHandler");
    c.method<&CountModel::RemovePropertyChangedHandler>("RemovePropertyChangedHandler");
}

namespace
{
const srt::ImageRegistration kBoundViewTestImage[] = {
    [](srt::ImageBuilder& image)
    {
        image.add<CountView>("GameTest", "CountView");
        image.add<CountModel>("GameTest", "CountModel");
    },
};
// The comma expression calls DeclareImage during static initialisation and yields true, so both
// types are declared before a fixture starts the engine. The 1 is the length of the array above
// and has to grow with it.
const bool g_BoundViewTestImage = (srt::DeclareImage("BoundViewTests.dll", kBoundViewTestImage, 1), true);

// A view of "Score" with a bounce, and a flash target with its own flasher
// and bounce.
class BoundViewTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(g_BoundViewTestImage);
        ASSERT_TRUE(game_test::StartHudTestEngine());
        m_View = game_test::NewGameObject<CountView>();
        // Neither this bounce nor the target's is woken: the tests here look at whether a routine
        // starts, not at the scale.
        m_Bounce = game_test::NewGameObject<kvgame::ScaleBounce>();
        game_test::NewObjectWith({m_View, m_Bounce});
        m_View->propertyName = srt::StringNew("Score");
        m_View->Awake();
        m_TargetFlasher = game_test::NewGameObject<kvgame::SpriteFlasher>();
        m_TargetBounce = game_test::NewGameObject<kvgame::ScaleBounce>();
        auto* targetImage = game_test::NewGameObject<Image>();
        KavelEngine::GameObject* target = game_test::NewObjectWith({targetImage, m_TargetFlasher, m_TargetBounce});
        g_Engine.inChildren[kvapi::ToBinding(target)] = {targetImage};
        m_TargetFlasher->Awake();
        // Set after the view's Awake, so the view cannot rely on having looked up the target's
        // flasher and bounce while waking.
        m_View->flashTarget = targetImage;
        g_Engine.activeBehaviours.insert(kvapi::ToBinding(m_View));
        m_Model = kvapi::NewObject<CountModel>();
    }
    size_t Started() { return g_Feedback.routines.size(); }
    CountView* m_View = nullptr;
    kvgame::ScaleBounce* m_Bounce = nullptr;
    kvgame::SpriteFlasher* m_TargetFlasher = nullptr;
    kvgame::ScaleBounce* m_TargetBounce = nullptr;
    CountModel* m_Model = nullptr;
};

TEST_F(BoundViewTest, TheSameSourceSubscribesOnceAndNullUnsubscribes)
{
    m_View->SetSource(m_Model);
    m_View->SetSource(m_Model);
    EXPECT_EQ(m_Model->adds, 1);
    m_Model->Raise("Score", srt::Box(int32_t{7}));
    // One update for one raise: setting the source did not push a value by itself, and the
    // repeated SetSource did not add a second handler.
    EXPECT_EQ(m_View->updates, 1);
    m_View->SetSource(nullptr);
    EXPECT_EQ(m_View->GetSource(), nullptr);
    // A null chain proves that the view took off the very handler it had added. The raise that
    // follows reaches nobody, so the view goes on showing 7.
    EXPECT_EQ(m_Model->changed, nullptr);
    m_Model->Raise("Score", srt::Box(int32_t{8}));
    EXPECT_EQ(m_View->shown, 7);
}

// An update bounces the view and flashes the target, once while it flashes.
TEST_F(BoundViewTest, UpdatesBounceAndFlashButOnlyTheirOwnPropertyAndType)
{
    m_View->SetSource(m_Model);
    const size_t before = Started();
    m_Model->Raise("Gold", srt::Box(int32_t{5}));
    EXPECT_EQ(m_View->updates, 0);
    EXPECT_EQ(Started(), before);
    m_Model->Raise("Score", srt::Box(int32_t{5}));
    EXPECT_EQ(m_View->shown, 5);
    // The view's bounce, the target's bounce and the target's flash.
    EXPECT_EQ(Started(), before + 3);
    // The handle at index before is the first routine started by the update, so the view's own
    // bounce comes ahead of the target's effects.
    EXPECT_EQ(m_Bounce->bounceRoutine, g_Feedback.handles[before]);
    EXPECT_NE(m_TargetBounce->bounceRoutine, nullptr);
    // Still flashing: the value and the bounce, no new flash.
    m_TargetFlasher->Flash(1.0f, Color{1.0f, 0.0f, 0.0f, 1.0f}, Color{1.0f, 1.0f, 1.0f, 1.0f}, -1.0f);
    const size_t flashing = Started();
    m_Model->Raise("Score", srt::Box(int32_t{6}));
    EXPECT_EQ(m_View->shown, 6);
    // One start where the earlier update had three: during a flash the target gets neither a
    // second flash nor another bounce.
    EXPECT_EQ(Started(), flashing + 1);
    // A value of another type is logged and changes nothing.
    const int errors = g_Engine.LogsOfType(0);
    // The name matches this time, so only the type can stop the update: a boxed float where the
    // view expects an int32_t. It has to be noticed before the value is unboxed.
    m_Model->Raise("Score", srt::Box(1.5f));
    EXPECT_EQ(m_View->shown, 6);
    EXPECT_EQ(g_Engine.LogsOfType(0), errors + 1);
}

TEST_F(BoundViewTest, TheSwitcherWrapsBothWaysAndAnEmptyOneActivatesNothing)
{
    auto* switcher = game_test::NewGameObject<kvgame::ObjectSwitcher>();
    auto* objects = srt::Array<KavelEngine::GameObject*>::New(3);
    for (intptr_t i = 0; i < 3; ++i)
        (*objects)[i] = game_test::NewAlive<KavelEngine::GameObject>();
    switcher->objects = objects;
    switcher->Start();
    // Gives the index of the one active object, -1 if none is active and 99 if there are several,
    // so a switch that forgets to deactivate the old object fails the comparison.
    const auto activeOne = [&]
    {
        int found = -1;
        for (intptr_t i = 0; i < 3; ++i)
            if (g_Engine.active[kvapi::ToBinding((*objects)[i])])
                found = found == -1 ? static_cast<int>(i) : 99;
        return found;
    };
    EXPECT_EQ(activeOne(), 0);
    // From 0 back to the last index, 3 - 1 = 2; Next then goes from 2 round to 0.
    switcher->Previous();
    EXPECT_EQ(switcher->index, 2);
    EXPECT_EQ(activeOne(), 2);
    switcher->Next();
    EXPECT_EQ(activeOne(), 0);
    switcher->objects = srt::Array<KavelEngine::GameObject*>::New(0);
    switcher->index = 0;
    switcher->Next();
    EXPECT_EQ(switcher->index, 0);
    // Going back wraps to the length less one, and for an empty array that is 0 - 1 = -1. The
    // index is then no valid subscript, so nothing may be read from the array with it.
    switcher->Previous();
    EXPECT_EQ(switcher->index, -1);
}

// The gender arrives as its enumeration; past the sprites there is none.
TEST_F(BoundViewTest, TheGenderIconFollowsTheCharacterAndBounces)
{
    auto* icon = game_test::NewGameObject<kvgame::GenderIconView>();
    auto* image = game_test::NewGameObject<Image>();
    auto* bounce = game_test::NewGameObject<kvgame::ScaleBounce>();
    game_test::NewObjectWith({icon, image, bounce});
    icon->propertyName = srt::StringNew(kvgame::names::kGenderProperty);
    // With a single sprite, gender 0 has an icon and gender 1 is the first value past the end.
    icon->iconSprites = srt::Array<KavelEngine::Sprite*>::New(1);
    (*icon->iconSprites)[0] = game_test::NewAlive<KavelEngine::Sprite>();
    icon->Awake();
    game_test::TestWorld world;
    world.Build(2, 2);
    auto* character = game_test::NewCharacter<kvgame::Character>(world, world.Tile(0, 0));
    icon->SetSource(character);
    character->SetGender(0);
    character->SetGender(1);
    EXPECT_EQ(image->get_sprite(), nullptr);
    // The bounce belongs to the update and not to the sprite: it has run although no icon is
    // shown.
    EXPECT_NE(bounce->bounceRoutine, nullptr);
    character->SetGender(0);
    EXPECT_EQ(image->get_sprite(), (*icon->iconSprites)[0]);
}

// The score panel: its parts under their names, four rank sprites.
class ScoreRankViewTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(game_test::StartHudTestEngine());
        // The instance is static and outlives a test, so it is cleared here; otherwise the view
        // could see options left by another test.
        kvgame::DebugOptions::s_Instance = nullptr;
        m_View = game_test::NewGameObject<kvgame::ScoreRankView>();
        game_test::NewObjectWith({m_View});
        // The view finds its parts by these names, so they are added before Awake at the end of
        // SetUp.
        m_Rank = game_test::NewChild<Image>(m_View, kvgame::names::kScoreRankImage);
        m_Score = game_test::NewChild<Text>(m_View, kvgame::names::kScoreValue);
        m_Best = game_test::NewChild<Text>(m_View, kvgame::names::kBestValue);
        m_BestBounce = game_test::NewGameObject<kvgame::ScaleBounce>();
        // NewChild has already made the object for the text, so the bounce is attached by hand, in
        // both directions: from the object to its components and from the component to its owner.
        g_Engine.components[kvapi::ToBinding(m_Best->get_gameObject().object())].push_back(m_BestBounce);
        g_Engine.ownerOf[m_BestBounce] = kvapi::ToBinding(m_Best->get_gameObject().object());
        m_View->rankSprites = srt::Array<KavelEngine::Sprite*>::New(4);
        for (intptr_t i = 0; i < 4; ++i)
            (*m_View->rankSprites)[i] = game_test::NewAlive<KavelEngine::Sprite>();
        m_View->Awake();
    }
    std::string Shown(Text* text) { return srt::StringToUTF8(text->get_text()); }
    kvgame::ScoreRankView* m_View = nullptr;
    Image* m_Rank = nullptr;
    Text* m_Score = nullptr;
    Text* m_Best = nullptr;
    kvgame::ScaleBounce* m_BestBounce = nullptr;
};

TEST_F(ScoreRankViewTest, RanksFollowTheThresholdsAndClampToTheSprites)
{
    // The pairs sit on both sides of each threshold, such as 999 and 1000, to catch a comparison
    // that is off by one.
    const struct
    {
        int32_t score, rank;
    } cases[] = {{999, 0},  {1000, 1},  {2999, 1},  {3000, 2},  {4999, 2},  {5000, 3},
                 {9999, 3}, {10000, 4}, {14999, 4}, {15000, 5}, {19999, 5}, {20000, 6}};
    for (const auto& c : cases)
    {
        EXPECT_EQ(kvgame::ScoreRankView::RankOf(c.score), c.rank) << c.score;
        m_View->UpdateView(c.score);
        // RankOf itself is not clamped and goes up to 6; only the choice of the sprite is. With
        // four sprites a score of 10000 has rank 4 but shows sprite 3.
        EXPECT_EQ(m_Rank->get_sprite(), (*m_View->rankSprites)[std::min(c.rank, 3)]) << c.score;
    }
}

// The first update sets the best, also for 0; a lower score leaves it.
TEST_F(ScoreRankViewTest, TheBestOnlyRisesAndBouncesWhenItDoes)
{
    // The lowest int32_t means that there is no best yet. Any ordinary score is above it, so even
    // a first 0 counts as a new best; starting from 0 it would not.
    EXPECT_EQ(m_View->GetBest(), INT32_MIN);
    m_View->UpdateView(0);
    EXPECT_EQ(Shown(m_Best), "0");
    EXPECT_NE(m_BestBounce->bounceRoutine, nullptr);
    m_View->UpdateView(3200);
    EXPECT_EQ(Shown(m_Best), "3200");
    KavelEngine::Coroutine* bounced = m_BestBounce->bounceRoutine;
    m_View->UpdateView(1200);
    EXPECT_EQ(Shown(m_Score), "1200");
    EXPECT_EQ(Shown(m_Best), "3200");
    // The same handle as before: the lower score did not restart the bounce.
    EXPECT_EQ(m_BestBounce->bounceRoutine, bounced);
    // The rank belongs to the current score: 1200 gives rank 1, while the best of 3200 would give
    // 2.
    EXPECT_EQ(m_Rank->get_sprite(), (*m_View->rankSprites)[1]);
    m_View->SetBest(5000);
    EXPECT_EQ(Shown(m_Best), "5000");
}

TEST_F(ScoreRankViewTest, TheTutorialHidesTheBestScore)
{
    auto* group = game_test::NewGameObject<Image>();
    game_test::NewObjectWith({group});
    // The group joins the panel after the view's Awake, so RefreshTutorialState has to cope with a
    // part that was not there at that time.
    game_test::AddChild(m_View, kvgame::names::kBestGroup, group);
    auto* options = game_test::NewGameObject<kvgame::DebugOptions>();
    options->Awake();
    options->tutorialActive = true;
    m_View->RefreshTutorialState();
    EXPECT_FALSE(g_Engine.active[kvapi::ToBinding(group->get_gameObject().object())]);
    options->tutorialActive = false;
    m_View->RefreshTutorialState();
    EXPECT_TRUE(g_Engine.active[kvapi::ToBinding(group->get_gameObject().object())]);
    // Clears the static instance again, so later tests do not run with this test's options.
    kvgame::DebugOptions::s_Instance = nullptr;
}

// A marker on the UI layer over targets in the world (layer 0) and on the HUD.
class FocusHighlightTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(game_test::StartHudTestEngine());
        m_Marker = game_test::NewGameObject<kvgame::FocusHighlight>();
        m_Icon = game_test::NewGameObject<Image>();
        m_Bounce = game_test::NewGameObject<kvgame::ScaleBounce>();
        // The marker's rect transform works on m_Place, so a test can read or set the marker's
        // position there directly.
        m_Rect = scriptapi_test::NewWrapper<KavelEngine::RectTransform>(&m_Place);
        KavelEngine::GameObject* object = game_test::NewObjectWith({m_Marker, m_Icon, m_Bounce});
        g_Engine.transforms[kvapi::ToBinding(object)] = m_Rect;
        g_Hud.layers[kvapi::ToBinding(object)] = 5;
        m_Label = game_test::NewGameObject<Text>();
        m_Outline = game_test::NewGameObject<kvgame::ScaleBounce>(); // any behaviour stands in
        game_test::NewObjectWith({m_Label});
        g_Engine.inChildren[kvapi::ToBinding(object)] = {m_Label};
        g_Feedback.named[{kvapi::ToBinding(m_Label), kvgame::names::kOutlineType}] = m_Outline;
        m_Main = game_test::NewAlive<KavelEngine::Camera>();
        g_Engine.mainCamera = m_Main;
        // The maps differ in scale, 100 for the main camera and 10 for the UI camera, so a
        // conversion that used one camera twice would give the world point back unchanged and be
        // noticed.
        g_Hud.screenMaps[m_Main] = {100.0f, Vector2{0.0f, 0.0f}};
        m_Marker->Awake();
        m_Ui = game_test::NewAlive<KavelEngine::Camera>();
        g_Hud.screenMaps[m_Ui] = {10.0f, Vector2{0.0f, 0.0f}};
        m_Marker->SetUiCamera(m_Ui);
        m_Marker->referenceResolution = Vector2{1280.0f, 720.0f};
        m_HudTarget = Target(Vector3{2.0f, 3.0f, 0.0f}, 5);
    }
    // Makes a target whose position lives in m_Targets, so a test can move it later through
    // back(). The owner entry leads from the transform to the object, whose layer decides whether
    // the point is used as it is or converted through the cameras.
    KavelEngine::Transform* Target(Vector3 at, int32_t layer)
    {
        auto* holder = game_test::NewGameObject<Image>();
        KavelEngine::GameObject* object = game_test::NewObjectWith({holder});
        g_Hud.layers[kvapi::ToBinding(object)] = layer;
        m_Targets.emplace_back();
        m_Targets.back().position = at;
        KavelEngine::Transform* transform = game_test::NewTransform(m_Targets.back());
        g_Engine.transforms[kvapi::ToBinding(object)] = transform;
        g_Engine.ownerOf[transform] = kvapi::ToBinding(object);
        return transform;
    }
    Vector2 Size() { return g_Hud.sizeDeltas[kvapi::ToBinding(m_Rect)]; }
    Vector3 At() { return m_Place.position; }

    kvgame::FocusHighlight* m_Marker = nullptr;
    Image* m_Icon = nullptr;
    kvgame::ScaleBounce* m_Bounce = nullptr;
    Text* m_Label = nullptr;
    kvgame::ScaleBounce* m_Outline = nullptr;
    game_test::FakeTransform m_Place;
    KavelEngine::RectTransform* m_Rect = nullptr;
    KavelEngine::Camera* m_Main = nullptr;
    KavelEngine::Camera* m_Ui = nullptr;
    // A deque, because the transforms keep using their elements: emplace_back leaves references to
    // existing elements valid, while a vector could move them when it grows.
    std::deque<game_test::FakeTransform> m_Targets;
    KavelEngine::Transform* m_HudTarget = nullptr;
};

// Grow and shrink at one target: 0 to full to 0 and the offset out and back,
// a quarter second each; a zero size grows at once.
TEST_F(FocusHighlightTest, GrowingAndShrinkingTakeAQuarterSecondEach)
{
    m_Marker->SetSize(0.0f, 0.0f);
    KavelEngine::Coroutine* none = m_Marker->GrowIn(m_HudTarget);
    game_test::SettleRoutines();
    EXPECT_TRUE(game_test::RoutineEnded(none));
    // The full size is the fraction of the reference resolution: 0.1 x 1280 = 128 wide and 0.2 x
    // 720 = 144 high. Halfway, after 0.125 s, the width is 64 and the offset 0.125 of its 0.25.
    m_Marker->sizeFraction = Vector2{0.1f, 0.2f};
    KavelEngine::Coroutine* grow = m_Marker->GrowIn(m_HudTarget);
    game_test::SettleRoutines();
    EXPECT_EQ(Size().x, 0.0f);
    EXPECT_EQ(At().y, 3.0f);
    game_test::RunFrame(0.125f);
    EXPECT_FLOAT_EQ(Size().x, 64.0f);
    EXPECT_FLOAT_EQ(At().y, 3.125f);
    game_test::RunFrame(0.125f);
    EXPECT_FLOAT_EQ(Size().y, 144.0f);
    EXPECT_FLOAT_EQ(At().y, 3.25f);
    game_test::RunFrame(0.125f);
    EXPECT_TRUE(game_test::RoutineEnded(grow));
    KavelEngine::Coroutine* shrink = m_Marker->ShrinkOut(m_HudTarget);
    game_test::SettleRoutines();
    EXPECT_FLOAT_EQ(At().y, 3.25f);
    game_test::RunFrames(0.125f, 2);
    EXPECT_EQ(Size().x, 0.0f);
    EXPECT_EQ(At().y, 3.0f);
    game_test::RunFrame(0.125f);
    EXPECT_TRUE(game_test::RoutineEnded(shrink));
}

// The flight keeps the offset it reached, so the shrink starts there.
TEST_F(FocusHighlightTest, AFlightStoresItsOffsetForTheShrink)
{
    m_Place.position = Vector3{0.0f, 0.0f, 0.0f};
    // The last two arguments are the offset from the target, so the flight to (2, 3) ends at (2,
    // 3.5).
    KavelEngine::Coroutine* move = m_Marker->MoveTo(m_HudTarget, 0.0f, 0.5f);
    game_test::SettleRoutines();
    EXPECT_EQ(At().x, 0.0f);
    game_test::RunFrames(0.125f, 2);
    EXPECT_EQ(At().x, 2.0f);
    EXPECT_EQ(At().y, 3.5f);
    EXPECT_TRUE(game_test::RoutineEnded(move));
    EXPECT_EQ(m_Marker->offset.y, 0.5f);
    (void)m_Marker->ShrinkOut(m_HudTarget);
    game_test::SettleRoutines();
    // 3.5 and not 3.25: the shrink begins at the stored offset of 0.5, so the marker does not jump
    // when one movement follows the other.
    EXPECT_EQ(At().y, 3.5f);
    // At the destination already: ends at once.
    KavelEngine::Coroutine* still = m_Marker->MoveTo(m_HudTarget, 0.0f, 0.5f);
    // Written right before settling, so the first step of the flight finds the marker at its
    // destination whatever the shrink has done to the position.
    m_Place.position = Vector3{2.0f, 3.5f, 0.0f};
    game_test::SettleRoutines();
    EXPECT_TRUE(game_test::RoutineEnded(still));
}

// A place the marker cannot take (a HUD of no size puts its widgets at no
// number) still ends the flight after its quarter second.
TEST_F(FocusHighlightTest, AFlightToAPlaceItCannotTakeEndsOnTime)
{
    // Comparisons with NaN are false, apart from !=, so a test for having arrived would not
    // succeed here. The flight can end by its elapsed time alone: still running at 0.125 s, over
    // by 0.375 s.
    const float nan = std::numeric_limits<float>::quiet_NaN();
    KavelEngine::Transform* nowhere = Target(Vector3{nan, nan, 0.0f}, 5);
    KavelEngine::Coroutine* move = m_Marker->MoveTo(nowhere, 0.0f, 0.5f);
    game_test::SettleRoutines();
    game_test::RunFrame(0.125f);
    EXPECT_FALSE(game_test::RoutineEnded(move));
    game_test::RunFrames(0.125f, 2);
    EXPECT_TRUE(game_test::RoutineEnded(move));
    m_Place.position = Vector3{0.0f, 0.0f, 0.0f}; // the marker's place is the next test's too
}

// A world target passes through the main camera to the screen and back
// through the UI camera: (1, 2) is (100, 200) on screen, (10, 20) on the HUD.
TEST_F(FocusHighlightTest, ATargetOnAnotherLayerIsReachedAtTheConvertedPoint)
{
    KavelEngine::Transform* world = Target(Vector3{1.0f, 2.0f, 0.0f}, 0);
    KavelEngine::Coroutine* move = m_Marker->MoveTo(world, 0.0f, 0.0f);
    game_test::SettleRoutines();
    game_test::RunFrames(0.125f, 3);
    EXPECT_TRUE(game_test::RoutineEnded(move));
    EXPECT_FLOAT_EQ(At().x, 10.0f);
    EXPECT_FLOAT_EQ(At().y, 20.0f);
    // Following it too.
    m_Marker->offset = Vector2{0.0f, 0.0f};
    (void)m_Marker->FollowTarget(world);
    // Moved after FollowTarget was called and still followed: the position is read as the routine
    // runs. (3, 1) becomes (300, 100) on the screen and (30, 10) on the HUD.
    m_Targets.back().position = Vector3{3.0f, 1.0f, 0.0f};
    game_test::SettleRoutines();
    EXPECT_FLOAT_EQ(At().x, 30.0f);
    EXPECT_FLOAT_EQ(At().y, 10.0f);
}

TEST_F(FocusHighlightTest, FollowingResumesOnEnableAndWaitsForActivation)
{
    KavelEngine::GameObject* object = m_Marker->get_gameObject().object();
    const size_t before = g_Feedback.routines.size();
    m_Marker->OnEnable();
    EXPECT_EQ(g_Feedback.routines.size(), before); // never followed: nothing
    g_Engine.active[kvapi::ToBinding(object)] = false;
    // An inactive marker cannot run a routine, so the handle is null, but the target is
    // remembered. That is what OnEnable picks up below.
    EXPECT_EQ(m_Marker->FollowTarget(m_HudTarget), nullptr);
    EXPECT_EQ(m_Marker->followTarget.object(), m_HudTarget);
    g_Engine.active[kvapi::ToBinding(object)] = true;
    m_Marker->OnEnable();
    game_test::SettleRoutines();
    EXPECT_FLOAT_EQ(At().x, 2.0f);
    // The target's height of 3 plus the offset of 0.25 that the marker has when nothing else was
    // set.
    EXPECT_FLOAT_EQ(At().y, 3.25f);
}

// Years of life show brown without the outline; other loot white with it.
TEST_F(FocusHighlightTest, ShowItemColoursTheLootLabelByKind)
{
    m_Marker->ShowItem(game_test::NewLoot(2, 12));
    EXPECT_EQ(srt::StringToUTF8(m_Marker->GetText()), "12");
    EXPECT_FLOAT_EQ(m_Marker->GetTextColor().r, 115.0f / 255.0f);
    EXPECT_FLOAT_EQ(m_Marker->GetTextColor().g, 0.18039216f);
    EXPECT_FLOAT_EQ(m_Marker->GetTextColor().b, 0.050980393f);
    EXPECT_FALSE(m_Marker->IsOutlineEnabled());
    // Shown after the brown item, so the white and the outline have to be set again each time;
    // leaving them alone would keep the former item's look.
    m_Marker->ShowItem(game_test::NewLoot(5, 300));
    EXPECT_EQ(srt::StringToUTF8(m_Marker->GetText()), "300");
    EXPECT_EQ(m_Marker->GetTextColor().b, 1.0f);
    EXPECT_TRUE(m_Marker->IsOutlineEnabled());
}

class SmallBehaviourTest : public ::testing::Test
{
protected:
    void SetUp() override { ASSERT_TRUE(game_test::StartHudTestEngine()); }
};

// The scrollbar's own clamp and steps apply; a step at the end raises nothing.
TEST_F(SmallBehaviourTest, TheStepperMovesTheScrollbarByItsRules)
{
    auto* stepper = game_test::NewGameObject<kvgame::ScrollbarStepper>();
    auto* bar = game_test::NewGameObject<KavelEngine::UI::Scrollbar>();
    stepper->scrollbar = bar;
    // Without steps the sum is just clamped: 0.95 + 0.1 gives 1 and 0.1 - 0.2 gives 0. Five steps
    // allow 0, 0.25, 0.5, 0.75 and 1, so 0.3 moved by 0.25 lands on 0.5.
    const struct
    {
        int32_t steps;
        float start, step, after;
    } cases[] = {{0, 0.95f, 0.1f, 1.0f}, {0, 0.1f, -0.2f, 0.0f}, {0, 1.0f, 0.1f, 1.0f}, {5, 0.3f, 0.25f, 0.5f}};
    for (const auto& c : cases)
    {
        bar->set_numberOfSteps(c.steps);
        bar->set_value(c.start);
        stepper->Step(c.step);
        EXPECT_FLOAT_EQ(bar->get_value(), c.after) << c.start << " + " << c.step;
    }
    stepper->ResetValue();
    EXPECT_EQ(bar->get_value(), 0.0f);
}

TEST_F(SmallBehaviourTest, EscapeQuitsOnlyInTheFrameItGoesDown)
{
    auto* quit = game_test::NewGameObject<kvgame::QuitOnEscape>();
    // The key is held but did not go down in this frame, so a held key does not ask to quit again
    // and again.
    g_Hud.keysHeld = {27};
    quit->Update();
    EXPECT_EQ(g_Hud.quits, 0);
    g_Characters.keysDown = {27};
    quit->Update();
    EXPECT_EQ(g_Hud.quits, 1);
    // Quit works without any key, for callers other than Update.
    quit->Quit();
    EXPECT_EQ(g_Hud.quits, 2);
}

// The largest centred 16:9 area, set once.
TEST_F(SmallBehaviourTest, TheViewportKeepsSixteenByNine)
{
    // 1600 wide needs 900 of 1200 in height: 0.75, with (1 - 0.75) / 2 = 0.125 left below. 1000
    // high needs 1777.8 of 2000 in width: 0.8889, with 0.0556 on the left.
    const struct
    {
        int32_t width, height;
        float x, y, w, h;
    } cases[] = {{1600, 900, 0.0f, 0.0f, 1.0f, 1.0f},
                 {1600, 1200, 0.0f, 0.125f, 1.0f, 0.75f},
                 {2000, 1000, 0.0555556f, 0.0f, 0.8888889f, 1.0f}};
    for (const auto& c : cases)
    {
        auto* viewport = game_test::NewGameObject<kvgame::AspectViewport>();
        auto* camera = game_test::NewAlive<KavelEngine::Camera>();
        game_test::NewObjectWith({viewport, camera});
        // The screen size has to be in place before Start, which computes the area from it.
        g_Hud.width = c.width;
        g_Hud.height = c.height;
        viewport->Start();
        const KavelEngine::Rect rect = g_Hud.cameraRects[kvapi::ToBinding(camera)];
        EXPECT_NEAR(rect.x, c.x, 1e-5f);
        EXPECT_NEAR(rect.y, c.y, 1e-5f);
        EXPECT_NEAR(rect.width, c.w, 1e-5f);
        EXPECT_NEAR(rect.height, c.h, 1e-5f);
        // A later change of the screen leaves the camera's area as Start set it.
        g_Hud.width = 800;
        EXPECT_NEAR(g_Hud.cameraRects[kvapi::ToBinding(camera)].width, c.w, 1e-5f);
    }
}
} // namespace
