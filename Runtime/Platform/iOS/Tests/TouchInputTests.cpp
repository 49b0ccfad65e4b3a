/*
 * Drives touch input from platform events to what the game reads. ProcessTouchEvents collects
 * touches, UpdateTouches publishes them as one frame, and the tests read them back through
 * GetTouch, the input manager's mouse state and the GUI event queue. Order matters: events come
 * first, then one update, and a further update without events moves the touches on a frame. The
 * touch table, screen state and OS flags are global, so the fixture sets and resets them around
 * each test. Acceleration samples and language tags are checked at the end.
 */
#include "Classes/KavelAppController.h"
#include "Platform/System/View.h"
#include "Runtime/Core/Tests/LogCapture.h"
#include "Runtime/Input/GUIEventManager.h"
#include "Runtime/Platform/iOS/PlatformHelpers.h"
#include "Runtime/Platform/iOS/ScreenManagerIPhone.h"
#include "Runtime/Platform/iOS/Tests/FakeEngine.h"
#include "Runtime/Platform/iOS/Tests/InputManagerInContext.h"
#include "Runtime/Platform/iOS/TouchInput.h"
#include "TestSupport/FreshProcess.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <cstddef>
#include <string>
#include <vector>

// Pins the byte layout of Touch. Adding, resizing or moving a field ahead of these stops the build
// here, before code that reads the struct by offset gets the wrong values.
static_assert(offsetof(Touch, rawPosition) == 12 && offsetof(Touch, deltaTime) == 28 && offsetof(Touch, phase) == 36 &&
              offsetof(Touch, pressure) == 44 && offsetof(Touch, azimuthAngle) == 64);

namespace
{
// The screen is 1334 x 750 pixels and the view 667 x 375 points, so one point is two pixels. A
// touch at (100, 100) from the top left is published at x = 200 and y = 750 - 200 = 550 from the
// bottom.
class TouchInputTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ResetIOSScreenState();
        UpdateScreenSizeAndOrientation(1334, 750, 3);
        osVersion80Plus = osVersion90Plus = true;
        InitializeTouches();
    }
    void TearDown() override
    {
        ShutdownTouches();
        osVersion80Plus = osVersion90Plus = false;
        ResetIOSScreenState();
    }

    // The previous position equals the current one, so a touch made here has no movement of its
    // own. Tests that want a delta set previousX or previousY afterwards.
    sys::Touch Make(int64_t id, sys::TouchPhase phase, double x = 100, double y = 100, double time = 0.0)
    {
        sys::Touch touch;
        touch.id = id;
        touch.phase = phase;
        touch.x = touch.previousX = x;
        touch.y = touch.previousY = y;
        touch.timestamp = time;
        touch.view = &view;
        return touch;
    }
    // One event about these touches, with them as the event's touches too.
    void Event(const std::vector<sys::Touch>& touches) { ProcessTouchEvents(touches, touches); }
    std::vector<Touch> Published()
    {
        std::vector<Touch> touches(GetTouchCount());
        for (uint32_t i = 0; i < touches.size(); ++i)
            GetTouch(i, touches[i]);
        return touches;
    }
    // Lists the published phases in slot order: 0 began, 1 moved, 2 stationary, 3 ended, 4
    // canceled.
    std::vector<int32_t> Phases()
    {
        std::vector<int32_t> phases;
        for (const Touch& touch : Published())
            phases.push_back(touch.phase);
        return phases;
    }
    // Popping empties the queue, so a second call returns just the events sent since the first.
    std::vector<InputEvent> TakeEvents()
    {
        std::vector<InputEvent> events;
        InputEvent event;
        while (GetGUIEventManager().PopEvent(event))
            events.push_back(event);
        return events;
    }
    // The player loop's end of frame.
    void EndFrame()
    {
        input->InputEndFrame();
        GetGUIEventManager().Clear();
    }

    // Has to be declared before `input`, whose initializer reads it; members are initialized in
    // declaration order.
    InputManagerInContext m_Input;
    InputManager* input = m_Input.input;
    sys::View view{sys::Rect{0, 0, 667, 375}};
};
} // namespace

TEST_F(TouchInputTest, PositionsAreScreenPixelsFromTheBottomLeft)
{
    sys::Touch touch = Make(1, sys::kTouchBegan, 0, 0);
    touch.majorRadius = 4.5;
    touch.tapCount = 2;
    Event({touch});
    touch = Make(1, sys::kTouchMoved, 667, 375);
    touch.previousX = 0;
    touch.previousY = 0;
    touch.majorRadius = 4.5;
    Event({touch});
    UpdateTouches();
    const std::vector<Touch> touches = Published();
    ASSERT_EQ(touches.size(), 1u);
    // 667 * 2 = 1334 across. The y axis flips: 375 points down is 750 pixels, and 750 - 750 = 0.
    // The raw position keeps points from the top left.
    EXPECT_EQ(touches[0].position[0], 1334.0f);
    EXPECT_EQ(touches[0].position[1], 0.0f);
    EXPECT_EQ(touches[0].rawPosition[0], 667.0f);
    EXPECT_EQ(touches[0].rawPosition[1], 375.0f);
    EXPECT_EQ(touches[0].deltaPosition[0], 1334.0f);
    // Moving down the screen lowers y: from 750 at the top to 0 at the bottom.
    EXPECT_EQ(touches[0].deltaPosition[1], -750.0f);
    EXPECT_EQ(touches[0].phase, 0); // moved after began in one frame stays began
    EXPECT_EQ(touches[0].radius, 4.5f);
    EXPECT_EQ(touches[0].tapCount, 1);
    EXPECT_EQ(touches[0].pressure, 1.0f);

    Touch out{};
    out.fingerId = 77;
    // Index 1 is past the single touch. The call returns false and leaves the output alone, which
    // the marker 77 shows.
    EXPECT_FALSE(GetTouch(1, out));
    EXPECT_EQ(out.fingerId, 77);
}

TEST_F(TouchInputTest, TouchThatBeganAndEndedBetweenUpdatesShowsBothPhases)
{
    Event({Make(5, sys::kTouchBegan, 10, 10, 1.0)});
    Event({Make(5, sys::kTouchEnded, 20, 10, 1.5)});
    UpdateTouches();
    ASSERT_EQ(Phases(), std::vector<int32_t>{0});
    // The end is held back for a frame so that code polling once a frame still sees the touch
    // begin, but its time already counts: 1.5 - 1.0.
    EXPECT_FLOAT_EQ(Published()[0].deltaTime, 0.5f);
    UpdateTouches();
    ASSERT_EQ(Phases(), std::vector<int32_t>{3});
    EXPECT_EQ(Published()[0].deltaPosition[0], 0.0f);
    // The finger id is the slot, here the first one, and not the platform's id 5.
    EXPECT_EQ(Published()[0].fingerId, 0);
    // An ended touch is published for one frame, then its slot is free.
    UpdateTouches();
    EXPECT_EQ(GetTouchCount(), 0u);
}

TEST_F(TouchInputTest, PhasesMergeWithinAFrame)
{
    struct Case
    {
        std::vector<sys::TouchPhase> secondFrame;
        int32_t expected;
    } cases[] = {
        {{sys::kTouchMoved, sys::kTouchStationary}, 1},
        {{sys::kTouchStationary, sys::kTouchMoved}, 1},
        {{sys::kTouchMoved, sys::kTouchEnded}, 3},
        {{sys::kTouchStationary, sys::kTouchCancelled}, 4},
        {{}, 2},
    };
    for (const Case& c : cases)
    {
        // Empties the table, so id 1 is a new touch in each case. The began phase is published on
        // its own first, or it would take part in the merge.
        InitializeTouches();
        Event({Make(1, sys::kTouchBegan)});
        UpdateTouches();
        for (sys::TouchPhase phase : c.secondFrame)
            Event({Make(1, phase, 120, 100)});
        UpdateTouches();
        EXPECT_EQ(Phases(), std::vector<int32_t>{c.expected});
    }
}

TEST_F(TouchInputTest, AStationaryTouchHasNoDelta)
{
    Event({Make(1, sys::kTouchBegan)});
    UpdateTouches();
    sys::Touch moved = Make(1, sys::kTouchMoved, 200, 100);
    moved.previousX = 100;
    Event({moved});
    UpdateTouches();
    // (200 - 100) points * 2 = 200 pixels.
    EXPECT_EQ(Published()[0].deltaPosition[0], 200.0f);
    // No event arrived, so the delta must drop to 0; repeating the last one would make a resting
    // finger keep moving.
    UpdateTouches();
    EXPECT_EQ(Phases(), std::vector<int32_t>{2});
    EXPECT_EQ(Published()[0].deltaPosition[0], 0.0f);
}

TEST_F(TouchInputTest, The129thTouchFindsNoSlot)
{
    LogCapture log;
    std::vector<sys::Touch> touches;
    // The table has 128 slots, with finger ids 0 to 127. The extra touch is dropped with one log
    // line and the others are published as usual.
    for (int64_t id = 0; id < 129; ++id)
        touches.push_back(Make(id + 1000, sys::kTouchBegan));
    Event(touches);
    UpdateTouches();
    const std::vector<Touch> published = Published();
    ASSERT_EQ(published.size(), 128u);
    EXPECT_EQ(published.back().fingerId, 127);
    ASSERT_EQ(log.lines().size(), 1u);
    EXPECT_EQ(log.lines()[0].text, "Out of free touches!\n \n(Filename:  Line: 157)\n\n");
}

TEST_F(TouchInputTest, ATouchMissingFromTheEventIsCanceled)
{
    LogCapture log;
    Event({Make(1, sys::kTouchBegan), Make(2, sys::kTouchBegan)});
    UpdateTouches();
    // The second list is the event's full set of touches. Touch 1 is not in it, so its end was
    // missed and it is canceled; otherwise it would hold its slot for good.
    ProcessTouchEvents({Make(2, sys::kTouchMoved)}, {Make(2, sys::kTouchMoved)});
    UpdateTouches();
    EXPECT_EQ(Phases(), (std::vector<int32_t>{4, 1}));
    ASSERT_EQ(log.lines().size(), 1u);
    EXPECT_EQ(log.lines()[0].text, "Stale touch detected!\n \n(Filename:  Line: 397)\n\n");
    // The canceled touch is gone after its one frame, and touch 2, without news, turns stationary.
    UpdateTouches();
    EXPECT_EQ(Phases(), std::vector<int32_t>{2});
}

TEST_F(TouchInputTest, ViewTouchModes)
{
    sys::View other{sys::Rect{0, 0, 10, 10}};
    // A later mode replaces the earlier one. 0 ignores the view's touches, 1 locates them in the
    // main view and 2 in the view's own coordinates.
    SetViewTouchMode(&other, 0);
    SetViewTouchMode(&other, 1);
    EXPECT_TRUE(IsMainViewTouchView(&other));
    EXPECT_FALSE(IsIgnoredTouchView(&other));
    SetViewTouchMode(&other, 2);
    EXPECT_FALSE(IsMainViewTouchView(&other));
    SetViewTouchMode(&other, 0);
    EXPECT_TRUE(IsIgnoredTouchView(&other));

    sys::Touch ignored = Make(1, sys::kTouchBegan);
    ignored.view = &other;
    Event({ignored});
    UpdateTouches();
    EXPECT_EQ(GetTouchCount(), 0u);
    ClearViewTouchMode(&other);
    EXPECT_FALSE(IsIgnoredTouchView(&other));
}

TEST_F(TouchInputTest, TouchesOnMainViewTouchViewsAreLocatedInTheMainView)
{
    Fake() = FakeEngine();
    Fake().Install();
    GetKavelShellInterface().createKavelView = [](KavelAppController&)
    { return std::make_unique<sys::View>(sys::Rect{0, 0, 667, 375}); };
    // The application finds its delegate by class name, so the class is registered before Create.
    sys::RegisterDelegateClass("KavelAppController", &KavelAppController::Create);
    ASSERT_NE(sys::Application::Create("KavelAppController", {"kavel-player"}), nullptr);
    GetAppController()->DidFinishLaunching(sys::PlistValue());
    sys::View* main = GetAppMainView();
    ASSERT_NE(main, nullptr);
    // Set again because the launch may have changed the size that the expected positions rest on.
    UpdateScreenSizeAndOrientation(1334, 750, 3);

    sys::View banner{sys::Rect{100, 300, 50, 50}};
    main->AddSubview(&banner);
    SetViewTouchMode(&banner, 1);
    sys::Touch touch = Make(1, sys::kTouchBegan, 110, 310);
    touch.view = &banner;
    Event({touch});
    // The first touch keeps its main-view position although the mode changes before UpdateTouches,
    // so the mode is applied when the event is processed.
    SetViewTouchMode(&banner, 2);
    touch = Make(2, sys::kTouchBegan, 110, 310);
    touch.view = &banner;
    Event({touch});
    UpdateTouches();
    const std::vector<Touch> touches = Published();
    ASSERT_EQ(touches.size(), 2u);
    EXPECT_EQ(touches[0].rawPosition[0], 110.0f);
    EXPECT_EQ(touches[0].position[0], 220.0f);
    // The banner starts at x = 100, so 110 - 100 = 10.
    EXPECT_EQ(touches[1].rawPosition[0], 10.0f); // the banner's own coordinates
    ClearViewTouchMode(&banner);
    sys::Application::Destroy();
}

TEST_F(TouchInputTest, MouseFollowsTheTouches)
{
    // The switch governs the simulated button keys alone. Pointer position and GUI events are the
    // same in both passes.
    for (bool simulate : {true, false})
    {
        InitializeTouches();
        input->SetSimulateMouseWithTouches(simulate);
        Event({Make(1, sys::kTouchBegan, 100, 100), Make(2, sys::kTouchBegan, 200, 100)});
        UpdateTouches();
        EXPECT_EQ(input->GetKey(323), simulate);
        EXPECT_EQ(input->GetKey(324), simulate);
        // The pointer is the mean of the touches: (200 + 400) / 2 = 300.
        EXPECT_FLOAT_EQ(input->GetMousePosition().x, 300.0f);
        EXPECT_FLOAT_EQ(input->GetMousePosition().y, 550.0f);
        std::vector<InputEvent> events = TakeEvents();
        ASSERT_EQ(events.size(), 3u); // the move from (0, 0), then downs for buttons 0 and 1
        EXPECT_EQ(events[0].type, 2);
        EXPECT_EQ(events[1].type, 0);
        EXPECT_EQ(events[1].GetButton(), 0);
        EXPECT_EQ(events[2].type, 0);
        EXPECT_EQ(events[2].GetButton(), 1);
        EXPECT_FLOAT_EQ(events[2].mousePosition[1], 200.0f); // from the top
        EXPECT_EQ(events[2].GetClickCount(), 1);
        EndFrame();

        // The new touch is the only change, but the full list has to name the resting two as well,
        // or they would be canceled as stale.
        ProcessTouchEvents({Make(3, sys::kTouchBegan, 300, 100)},
                           {Make(1, sys::kTouchStationary), Make(2, sys::kTouchStationary), Make(3, sys::kTouchBegan)});
        UpdateTouches();
        EXPECT_EQ(input->GetKey(325), simulate);
        events = TakeEvents();
        ASSERT_EQ(events.size(), 1u);
        EXPECT_EQ(events[0].type, 3); // a drag, no third button event
        EXPECT_EQ(events[0].GetButton(), 1);
        EndFrame();

        Event({Make(1, sys::kTouchEnded, 100, 100), Make(2, sys::kTouchEnded, 200, 100),
               Make(3, sys::kTouchEnded, 300, 100)});
        UpdateTouches();
        EXPECT_FALSE(input->GetKey(323));
        events = TakeEvents();
        // Each of the two GUI buttons gives a pair of events, the second placed at FLT_MAX, beyond
        // any screen position. The third touch again adds none.
        ASSERT_EQ(events.size(), 4u);
        EXPECT_EQ(events[0].type, 1);
        EXPECT_EQ(events[0].GetButton(), 0);
        EXPECT_EQ(events[1].type, 1);
        EXPECT_EQ(events[1].mousePosition[0], FLT_MAX);
        EXPECT_EQ(events[1].mousePosition[1], FLT_MAX);
        EXPECT_EQ(events[1].GetButton(), 0);
        EXPECT_EQ(events[2].GetButton(), 1);
        EXPECT_EQ(events[3].mousePosition[0], FLT_MAX);
        EndFrame();
    }
    input->SetSimulateMouseWithTouches(true);
}

TEST_F(TouchInputTest, AverageDividesByEveryPublishedTouch)
{
    sys::Touch indirect = Make(1, sys::kTouchBegan, 300, 100);
    indirect.type = sys::kTouchIndirect;
    Event({Make(2, sys::kTouchBegan, 100, 100), indirect});
    UpdateTouches();
    EXPECT_EQ(GetActiveTouchCount(), 1u);
    // The indirect touch adds nothing to the sum but still counts in the divisor: 200 / 2 = 100.
    // It presses no button either.
    EXPECT_FLOAT_EQ(input->GetMousePosition().x, 100.0f);
    EXPECT_FALSE(input->GetKey(324));
}

TEST_F(TouchInputTest, AccelerationEventsOfOneFrame)
{
    // The last timestamp lives for the process; the first sample ever has no delta.
    ExpectInFreshProcess(
        []
        {
            for (int i = 0; i < 121; ++i)
                AddAccelerationEvent(static_cast<float>(i), 0.0f, 0.0f, 10.0 + i * 0.5);
            std::vector<AccelerationEvent> events = GetAccelerationEvents();
            // The list keeps the first 120 samples of a frame, and the 121st is left out. The
            // current acceleration still takes it, hence 120 below.
            ASSERT_EQ(events.size(), 120u);
            EXPECT_EQ(events[0].deltaTime, 0.0f);
            EXPECT_EQ(events[1].deltaTime, 0.5f);
            float current[3];
            GetCurrentAcceleration(current);
            EXPECT_EQ(current[0], 120.0f);

            UpdateTouches();
            AddAccelerationEvent(1.0f, 2.0f, 3.0f, 100.0);
            events = GetAccelerationEvents();
            ASSERT_EQ(events.size(), 1u);
            // The left-out sample's time, 10 + 120 * 0.5 = 70, still counts as the last timestamp.
            // UpdateTouches emptied the list but kept that time.
            EXPECT_FLOAT_EQ(events[0].deltaTime, 100.0f - 70.0f);
            ClearAccelerationEvents();
            EXPECT_TRUE(GetAccelerationEvents().empty());
            GetCurrentAcceleration(current);
            EXPECT_EQ(current[2], 0.0f);
        },
        [this] { TearDown(); });
}

TEST(SystemLanguage, TagsMapToCodes)
{
    // An unknown tag, an empty one and null share the code 42. Chinese has three codes, so script
    // and region count there.
    const std::pair<const char*, int32_t> cases[] = {
        {"pt-BR", 28}, {"zh-Hans", 40}, {"zh-HK", 41}, {"zh-Hant-TW", 6}, {"iw", 17},
        {"en", 10},    {"x", 42},       {"", 42},      {nullptr, 42},
    };
    for (const auto& [tag, code] : cases)
        EXPECT_EQ(SystemLanguageFromTag(tag), code) << (tag != nullptr ? tag : "null");
    EXPECT_EQ(GetSystemLanguage(), 10); // the simulated device prefers "en"
    std::vector<std::string> fonts;
    // The list has no count; a null pointer ends it.
    for (const char* const* name = GetSystemFallbackFonts(); *name != nullptr; ++name)
        fonts.push_back(*name);
    ASSERT_EQ(fonts.size(), 15u);
    EXPECT_EQ(fonts.front(), "Hiragino Kaku Gothic ProN");
    EXPECT_EQ(fonts.back(), ".LastResort");
}
