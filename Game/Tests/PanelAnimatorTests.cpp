/*
 * Checks where a panel hides beyond the screen edge and how it slides between that place and its
 * shown one. Start derives both positions from the fake transform, rect and camera bounds, so a
 * test calls Place and sets the start flags before it. An animated request records a routine in
 * g_Feedback, and Frame moves the fake clock and steps that routine. Events arrive in
 * g_PanelEvents: a show is reported as soon as it is requested, an animated hide only once its
 * slide has ended.
 */
#include "Game/Core/SceneNames.h"
#include "Game/Tests/FeedbackFakes.h"
#include "Game/Views/PanelAnimator.h"
#include "Platform/ScriptRuntime/Enumerator.h"
#include "ScriptAPI/Rendering/Camera.h"

#include <gtest/gtest.h>

#include <vector>

using game_test::g_Engine;
using game_test::g_Feedback;
using KavelEngine::Vector3;
using kvgame::PanelAnimator;

namespace
{
// Global because the listener method is static and has no object to record into; SetUp empties it.
std::vector<bool> g_PanelEvents;

// A registered script class, needed because the handler delegate is built from a method found by
// name in the class's metadata.
struct PanelListener : srt::Object
{
    KV_CLASS(PanelListener);
    static void OnVisibility(bool visible) { g_PanelEvents.push_back(visible); }
};
} // namespace

void PanelListener::RegisterClass(srt::ClassBuilder<PanelListener>& c)
{
    // SetUp looks the method up by this string and one parameter, so the name and the signature
    // must change together with that lookup.
    c.method<&PanelListener::OnVisibility>("OnVisibility");
}

namespace
{
const srt::ImageRegistration kPanelTestImage[] = {
    [](srt::ImageBuilder& image) { image.add<PanelListener>("GameTest", "PanelListener"); },
};
// The comma expression runs DeclareImage during static initialization, so the listener class is
// declared before a fixture starts the engine. SetUp reads the flag.
const bool g_PanelTestImage = (srt::DeclareImage("PanelAnimatorTests.dll", kPanelTestImage, 1), true);

class PanelAnimatorTest : public ::testing::Test
{
protected:
    // Two tests also call this in mid-test to begin again with a new panel and no recorded events.
    void SetUp() override
    {
        ASSERT_TRUE(g_PanelTestImage);
        ASSERT_TRUE(game_test::StartFeedbackTestEngine());
        g_PanelEvents.clear();
        m_Place = game_test::FakeTransform{};
        m_Panel = game_test::NewGameObject<PanelAnimator>();
        // The wrapper points at m_Place, so a position set through the transform can be read there
        // directly. This is why m_Place is reset by assignment and stays at the same address.
        auto* rect = scriptapi_test::NewWrapper<KavelEngine::RectTransform>(&m_Place);
        g_Engine.transforms[m_Panel] = rect;
        g_Engine.componentOf[m_Panel] = rect;
        m_Rect = rect;
        m_Camera = game_test::NewAlive<KavelEngine::Camera>();
        g_Engine.mainCamera = m_Camera;
        // The delegate has a null target because OnVisibility is static.
        m_Panel->AddVisibilityChangedHandler(static_cast<kvgame::VisibilityChangedHandler*>(
            srt::DelegateNew(srt::ClassOf<kvgame::VisibilityChangedHandler>(), nullptr,
                             srt::ClassGetMethodByName(srt::ClassOf<PanelListener>(), "OnVisibility", 1))));
    }

    // The panel at (x, y) with its rect's corners relative to it, on a
    // screen from min to max.
    void Place(float x, float y, KavelEngine::Rect rect, Vector3 min, Vector3 max,
               KavelEngine::Object* camera = nullptr)
    {
        // The rect is x, y, width and height: at x = 5, a rect from -1 with width 2 spans 4 to 6.
        // Without a camera argument the bounds belong to the main camera.
        m_Place.position = Vector3{x, y, 0.0f};
        g_Feedback.rects[m_Rect] = rect;
        g_Feedback.screens[camera != nullptr ? camera : m_Camera] = {min, max};
    }
    // The latest slide, run by one frame of `seconds`.
    bool Frame(float seconds)
    {
        // The clock moves before the step, so the routine sees the new time. At least one routine
        // must have been recorded, since back() on an empty vector is undefined.
        g_Engine.time += seconds;
        return static_cast<srt::ScriptIterator*>(g_Feedback.routines.back())->MoveNext();
    }
    // An object without an entry counts as active. Testing count first also keeps operator[] from
    // adding a false entry.
    bool Active() { return g_Engine.active.count(m_Panel) == 0 || g_Engine.active[m_Panel]; }

    game_test::FakeTransform m_Place;
    PanelAnimator* m_Panel = nullptr;
    KavelEngine::RectTransform* m_Rect = nullptr;
    KavelEngine::Camera* m_Camera = nullptr;
};

TEST_F(PanelAnimatorTest, HiddenPositionsLieJustBeyondTheirEdge)
{
    // The hidden position is the shown one plus the distance from the panel's far edge to the
    // screen edge: side 0 gives 5 + (-9 - 6) = -10, side 1 gives 2 + (5 - 1) = 6. A value outside
    // 0 to 3, such as 7, leaves the hidden position equal to the shown one.
    const struct
    {
        int32_t side;
        float hiddenX, hiddenY;
    } cases[] = {
        // The rect spans x 4..6, y 1..3 around (5, 2); the screen x -9..9, y -5..5.
        {0, -10.0f, 2.0f}, // right edge 6 onto the left edge -9
        {1, 5.0f, 6.0f},   // bottom edge 1 onto the top edge 5
        {2, 10.0f, 2.0f},  // left edge 4 onto the right edge 9
        {3, 5.0f, -6.0f},  // top edge 3 onto the bottom edge -5
        {7, 5.0f, 2.0f},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.side);
        SetUp();
        Place(5.0f, 2.0f, KavelEngine::Rect{-1.0f, -1.0f, 2.0f, 2.0f}, Vector3{-9.0f, -5.0f, 0.0f},
              Vector3{9.0f, 5.0f, 0.0f});
        m_Panel->side = c.side;
        m_Panel->startVisible = true;
        m_Panel->Start();
        EXPECT_EQ(m_Panel->shownPosition.x, 5.0f);
        EXPECT_EQ(m_Panel->hiddenPosition.x, c.hiddenX);
        EXPECT_EQ(m_Panel->hiddenPosition.y, c.hiddenY);
    }
}

TEST_F(PanelAnimatorTest, TheNamedCameraComesBeforeTheMainCamera)
{
    auto* named = game_test::NewAlive<KavelEngine::GameObject>();
    auto* camera = game_test::NewAlive<KavelEngine::Camera>();
    g_Engine.found[kvgame::names::kPanelCamera] = named;
    g_Engine.componentOf[named] = camera;
    // The main camera gets a much wider screen than the named one, so the result tells which was
    // used: 101 from the main camera, 10 from the named one.
    Place(0.0f, 0.0f, KavelEngine::Rect{-1.0f, -1.0f, 2.0f, 2.0f}, Vector3{-100.0f, -5.0f, 0.0f},
          Vector3{100.0f, 5.0f, 0.0f});
    Place(0.0f, 0.0f, KavelEngine::Rect{-1.0f, -1.0f, 2.0f, 2.0f}, Vector3{-9.0f, -5.0f, 0.0f},
          Vector3{9.0f, 5.0f, 0.0f}, camera);
    m_Panel->startVisible = true;
    m_Panel->Start();
    EXPECT_EQ(m_Panel->hiddenPosition.x, 10.0f); // side 2: -1 - 9 from 0
}

TEST_F(PanelAnimatorTest, ASlideTakesThreeTenthsOfASecondAndRaisesItsEvents)
{
    Place(0.0f, 0.0f, KavelEngine::Rect{-1.0f, -1.0f, 2.0f, 2.0f}, Vector3{-9.0f, -5.0f, 0.0f},
          Vector3{9.0f, 5.0f, 0.0f});
    m_Panel->startVisible = true;
    m_Panel->Start(); // shown at 0, hidden at 10
    m_Panel->SetVisible(false);
    // IsVisible gives the requested state, not what is on screen; the panel has not moved yet.
    EXPECT_FALSE(m_Panel->IsVisible());
    EXPECT_TRUE(g_PanelEvents.empty());
    // The first step only starts the slide, so a frame of no length is used to keep the later
    // times exact.
    ASSERT_TRUE(Frame(0.0f));
    EXPECT_EQ(m_Place.position.x, 0.0f); // not moved in the starting frame
    // Nine frames of 1/60 s are 0.15 s, half the slide, which puts the panel halfway from 0 to 10.
    for (int frame = 0; frame < 9; ++frame)
        ASSERT_TRUE(Frame(1.0f / 60.0f));
    EXPECT_NEAR(m_Place.position.x, 5.0f, 1e-3f);
    // Summed frame times miss 0.3 by a rounding error; the margin keeps the loop from running one
    // frame too many.
    while (g_Engine.time < 0.3f - 1e-4f)
        ASSERT_TRUE(Frame(1.0f / 60.0f));
    // At 0.3 s the panel is at the target (to rounding of the frame clock);
    // the slide ends there within a frame.
    EXPECT_NEAR(m_Place.position.x, 10.0f, 1e-3f);
    EXPECT_TRUE(g_PanelEvents.empty());
    int extraFrames = 0;
    while (Frame(1.0f / 60.0f))
        ++extraFrames;
    EXPECT_LE(extraFrames, 1);
    EXPECT_EQ(m_Place.position.x, 10.0f);
    EXPECT_FALSE(Active());
    EXPECT_EQ(g_PanelEvents, (std::vector<bool>{false}));
    // Activation and the event come with the request itself, before a frame of the new slide has
    // run.
    m_Panel->SetVisible(true);
    EXPECT_TRUE(Active());
    EXPECT_EQ(g_PanelEvents, (std::vector<bool>{false, true}));
}

// A transform that cannot hold the target exactly (a scaled canvas rounds
// what is set) still ends the slide once its time is up.
TEST_F(PanelAnimatorTest, ASlideEndsOnTimeWhereTheTargetCannotBeHeldExactly)
{
    Place(0.0f, 0.0f, KavelEngine::Rect{-1.0f, -1.0f, 2.0f, 2.0f}, Vector3{-9.0f, -5.0f, 0.0f},
          Vector3{9.0f, 5.0f, 0.0f});
    m_Panel->startVisible = true;
    m_Panel->Start(); // shown at 0, hidden at 10
    m_Panel->SetVisible(false);
    bool running = Frame(0.0f);
    int frames = 0;
    // The cap makes a slide that never ends fail the test instead of hanging it.
    while (running && frames < 60)
    {
        // What the transform holds is a hair off what was set.
        m_Place.position.x += 1e-4f;
        running = Frame(1.0f / 60.0f);
        ++frames;
    }
    EXPECT_FALSE(running) << "the slide never ended";
    // 0.3 s are 18 frames, and two more are allowed for rounding.
    EXPECT_LE(frames, 20);
    EXPECT_FALSE(Active());
    EXPECT_EQ(g_PanelEvents, (std::vector<bool>{false}));
}

TEST_F(PanelAnimatorTest, AnInterruptedHideRaisesNothing)
{
    Place(0.0f, 0.0f, KavelEngine::Rect{-1.0f, -1.0f, 2.0f, 2.0f}, Vector3{-9.0f, -5.0f, 0.0f},
          Vector3{9.0f, 5.0f, 0.0f});
    m_Panel->startVisible = true;
    m_Panel->Start();
    m_Panel->SetVisible(false);
    ASSERT_TRUE(Frame(0.0f));
    // A third of the way through the hide, so its end has not been reached.
    ASSERT_TRUE(Frame(0.1f));
    m_Panel->SetVisible(true);
    // The show request stops the running hide, whose final step would have deactivated the panel
    // and reported false.
    EXPECT_EQ(g_Feedback.stopped.size(), 1u);
    EXPECT_EQ(g_PanelEvents, (std::vector<bool>{true}));
}

TEST_F(PanelAnimatorTest, HidingAnInactivePanelMovesItAtOnceSilently)
{
    Place(0.0f, 0.0f, KavelEngine::Rect{-1.0f, -1.0f, 2.0f, 2.0f}, Vector3{-9.0f, -5.0f, 0.0f},
          Vector3{9.0f, 5.0f, 0.0f});
    m_Panel->startVisible = true;
    m_Panel->Start();
    g_Engine.active[m_Panel] = false;
    // With the object inactive there is no slide to wait for: the result is null, and the panel is
    // at its hidden position when the call returns.
    EXPECT_EQ(m_Panel->SetVisibleAnimated(false, true), nullptr);
    EXPECT_EQ(m_Place.position.x, 10.0f);
    EXPECT_FALSE(Active());
    EXPECT_TRUE(g_PanelEvents.empty());
    EXPECT_TRUE(g_Feedback.routines.empty());
}

TEST_F(PanelAnimatorTest, ARequestForTheRequestedStateChangesNothing)
{
    Place(0.0f, 0.0f, KavelEngine::Rect{-1.0f, -1.0f, 2.0f, 2.0f}, Vector3{-9.0f, -5.0f, 0.0f},
          Vector3{9.0f, 5.0f, 0.0f});
    m_Panel->startVisible = true;
    m_Panel->Start();
    KavelEngine::Coroutine* hiding = m_Panel->SetVisibleAnimated(false, true);
    ASSERT_NE(hiding, nullptr);
    // Repeating a request during its slide returns the coroutine already running, so a caller can
    // still wait on it.
    EXPECT_EQ(m_Panel->SetVisibleAnimated(false, true), hiding);
    EXPECT_EQ(g_Feedback.routines.size(), 1u);
    // Shown, but deactivated by other code: a show request stays ignored.
    SetUp();
    Place(0.0f, 0.0f, KavelEngine::Rect{-1.0f, -1.0f, 2.0f, 2.0f}, Vector3{-9.0f, -5.0f, 0.0f},
          Vector3{9.0f, 5.0f, 0.0f});
    m_Panel->startVisible = true;
    m_Panel->Start();
    g_Engine.active[m_Panel] = false;
    // The request is compared with the last requested state, not with the object's active flag.
    // That state is still shown, so the panel is not activated again.
    m_Panel->SetVisible(true);
    EXPECT_FALSE(Active());
    EXPECT_TRUE(g_PanelEvents.empty());
}

TEST_F(PanelAnimatorTest, StartingHiddenThenSlidingIn)
{
    Place(0.0f, 0.0f, KavelEngine::Rect{-1.0f, -1.0f, 2.0f, 2.0f}, Vector3{-9.0f, -5.0f, 0.0f},
          Vector3{9.0f, 5.0f, 0.0f});
    m_Panel->startVisible = false;
    m_Panel->slideInOnStart = true;
    m_Panel->Start();
    // Start places the panel at its hidden position and then requests the show. The slide is
    // recorded but not stepped, so the position is still 10 while the state, the active flag and
    // the event already say shown.
    EXPECT_EQ(m_Place.position.x, 10.0f);
    EXPECT_TRUE(m_Panel->IsVisible());
    EXPECT_TRUE(Active());
    EXPECT_EQ(g_PanelEvents, (std::vector<bool>{true}));
    ASSERT_EQ(g_Feedback.routines.size(), 1u);
}
} // namespace
