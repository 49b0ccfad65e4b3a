/*
 * Tests the logic of ScreenManager that needs no real screen, through a subclass whose overrides
 * return fixed values or record what they are given. A test calls a base class method, which calls
 * back into the overrides, and then compares the recorded calls or the public request fields. Each
 * test and table row builds its own screen, so nothing recorded carries over. The last test works
 * on the process-wide instance instead and leaves it and the factory null.
 */
#include "Runtime/Player/ScreenManager.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{
// Records the calls the base class makes on its own virtual operations.
class RecordingScreen : public ScreenManager
{
public:
    // These fixed values, 640 by 480 at 75 and fullscreen, are what the tests expect wherever a
    // request leaves a field unset.
    int32_t GetWidth() const override { return 640; }
    int32_t GetHeight() const override { return 480; }
    Resolution GetNativeResolution() const override { return Resolution{640, 480, 75}; }
    bool IsFullscreen() const override { return true; }
    bool SetResolutionNow(int32_t width, int32_t height, bool fullscreen, int32_t refreshRate) override
    {
        applied.push_back(Resolution{width, height, refreshRate});
        appliedFullscreen.push_back(fullscreen);
        return true;
    }
    bool IsCursorShown() const override { return shown; }
    void ShowCursor(bool show) override
    {
        showCalls.push_back(show);
        // cursorShown belongs to the base class. It is updated here as part of showing the cursor,
        // which lets the focus test see whether SetFocus puts the old value back.
        cursorShown = show;
    }
    int32_t GetCursorLockState() const override { return lockState; }
    void SetCursorLockState(int32_t state) override { lockState = state; }
    void ReevaluateOrientations() override { ++reevaluations; }

    std::vector<Resolution> applied;
    std::vector<bool> appliedFullscreen;
    std::vector<bool> showCalls;
    // The answer of IsCursorShown, set by a test and independent of cursorShown, which ShowCursor
    // changes.
    bool shown = true;
    int32_t lockState = 0;
    int reevaluations = 0;
};
} // namespace

TEST(ScreenManager, ApplyPendingResolutionWithoutRequestDoesNothing)
{
    RecordingScreen screen;
    EXPECT_FALSE(screen.ApplyPendingResolution());
    EXPECT_TRUE(screen.applied.empty());
}

TEST(ScreenManager, ApplyPendingResolutionFillsUnsetFields)
{
    struct Case
    {
        // -1 means unset, for fullscreen too. The first row asks for width 800 alone, so height
        // 480, refresh 75 and fullscreen come from the screen. In the last row 7 counts as set but
        // is not 1, so the result is windowed although the screen is fullscreen.
        int32_t width, height, fullscreen, refresh;
        Resolution expected;
        bool expectedFullscreen;
    } cases[] = {
        {800, -1, -1, -1, {800, 480, 75}, true},
        {-1, 300, 0, -1, {640, 300, 75}, false},
        {-1, -1, 1, 30, {640, 480, 30}, true},
        {-1, -1, 7, -1, {640, 480, 75}, false}, // only 1 means fullscreen
    };
    for (const Case& c : cases)
    {
        RecordingScreen screen;
        screen.RequestResolution(c.width, c.height, c.fullscreen, c.refresh);
        EXPECT_TRUE(screen.ApplyPendingResolution());
        ASSERT_EQ(screen.applied.size(), 1u);
        EXPECT_EQ(screen.applied[0], c.expected);
        EXPECT_EQ(screen.appliedFullscreen[0], c.expectedFullscreen);
        // Applying uses the request up: all four fields return to -1, which is why the second call
        // below finds nothing to do.
        EXPECT_EQ(screen.requestedWidth, -1);
        EXPECT_EQ(screen.requestedHeight, -1);
        EXPECT_EQ(screen.requestedFullscreen, -1);
        EXPECT_EQ(screen.requestedRefreshRate, -1);
        EXPECT_FALSE(screen.ApplyPendingResolution());
    }
}

TEST(ScreenManager, RequestCurrentResolutionStaysPending)
{
    RecordingScreen screen;
    // Set before the call to show that a field already requested is kept: the width stays 100 and
    // does not become 640, while the three unset fields are filled in.
    screen.requestedWidth = 100;
    screen.RequestCurrentResolution();
    EXPECT_EQ(screen.requestedWidth, 100);
    EXPECT_EQ(screen.requestedHeight, 480);
    EXPECT_EQ(screen.requestedFullscreen, 1);
    EXPECT_EQ(screen.requestedRefreshRate, 75);
    EXPECT_TRUE(screen.applied.empty());
}

TEST(ScreenManager, EnableOrientationChangesOneBitAndReevaluates)
{
    RecordingScreen screen;
    for (int32_t bit : {kPortraitMask, kPortraitUpsideDownMask, kLandscapeLeftMask, kLandscapeRightMask})
        screen.EnableOrientation(bit, true);
    // The four masks are separate bits that add up to 15. Taking out 4 leaves 11, and the five
    // calls, four on and one off, each trigger one reevaluation.
    EXPECT_EQ(screen.GetEnabledOrientations(), 15);
    screen.EnableOrientation(4, false);
    EXPECT_EQ(screen.GetEnabledOrientations(), 11);
    EXPECT_EQ(screen.reevaluations, 5);
    EXPECT_FALSE(screen.IsOrientationEnabled(kLandscapeLeft));
    EXPECT_TRUE(screen.IsOrientationEnabled(kLandscapeRight));
    // 5 lies beyond the four orientations that have a mask, and the answer is false.
    EXPECT_FALSE(screen.IsOrientationEnabled(5));
}

TEST(ScreenManager, OrientationFromPlayerSettings)
{
    // Pairs of setting and expected orientation. The numbering is not a plain shift by one: 2
    // gives 4 and 3 gives 3. Setting 4 and values outside the range give 0.
    const std::pair<int32_t, int32_t> cases[] = {{0, 1}, {1, 2}, {2, 4}, {3, 3}, {4, 0}, {-1, 0}, {9, 0}};
    for (const auto& [setting, expected] : cases)
    {
        RecordingScreen screen;
        screen.RequestOrientationFromPlayerSettings(setting);
        EXPECT_EQ(screen.GetRequestedOrientation(), expected) << setting;
    }
}

TEST(ScreenManager, SetFocusShowsTheCursorOnlyWhenShownAndUnlocked)
{
    struct Case
    {
        bool shown;
        int32_t lock;
        // Lock state 1 keeps the cursor hidden even when it is meant to be shown; state 2 does
        // not.
        bool expectedShow;
    } cases[] = {{true, 0, true}, {true, 1, false}, {false, 0, false}, {true, 2, true}};
    for (const Case& c : cases)
    {
        RecordingScreen screen;
        screen.shown = c.shown;
        screen.lockState = c.lock;
        // Starts as false so that the restore can be seen: in the rows that expect a show, the
        // override sets it to true, and only SetFocus can have turned it back.
        screen.cursorShown = false;
        screen.SetFocus(true);
        EXPECT_TRUE(screen.HasFocus());
        ASSERT_EQ(screen.showCalls.size(), 1u);
        EXPECT_EQ(screen.showCalls[0], c.expectedShow);
        EXPECT_FALSE(screen.cursorShown); // the recorded visibility is restored
    }
}

TEST(ScreenManager, NoCursorLockAllowedUnlocks)
{
    RecordingScreen screen;
    screen.lockState = 1;
    // Allowing the lock leaves the current state alone; forbidding it resets the state to 0 at
    // once.
    screen.SetAllowCursorLock(true);
    EXPECT_EQ(screen.lockState, 1);
    screen.SetAllowCursorLock(false);
    EXPECT_EQ(screen.lockState, 0);
    EXPECT_FALSE(screen.GetAllowCursorLock());
}

TEST(ScreenManager, BaseDefaults)
{
    RecordingScreen screen;
    const ScreenManager& base = screen;
    // The subclass overrides none of the getters called here, so the results are the base class's
    // own, in part built from the overridden values.
    EXPECT_EQ(base.GetSleepTimeout(), -1);
    EXPECT_EQ(base.GetDPI(), 0.0f);
    EXPECT_FALSE(base.IsStereo());
    EXPECT_TRUE(base.GetResolutions().empty());
    EXPECT_EQ(base.GetCurrentResolution(), (Resolution{640, 480, 75}));
    EXPECT_EQ(base.GetScreenOrientation(), 1);
}

TEST(ScreenManager, ProcessInstanceComesFromTheFactory)
{
    // Without a factory, InitScreenManager leaves the instance null instead of failing.
    SetScreenManagerFactory(nullptr);
    InitScreenManager();
    EXPECT_EQ(GetScreenManagerPtr(), nullptr);
    SetScreenManagerFactory([]() -> ScreenManager* { return new RecordingScreen(); });
    InitScreenManager();
    ASSERT_NE(GetScreenManagerPtr(), nullptr);
    EXPECT_EQ(GetScreenManager().GetWidth(), 640);
    // Releases the instance the factory made with new. The factory is then reset, so a later
    // InitScreenManager in this process does not create a recording screen.
    ReleaseScreenManager();
    EXPECT_EQ(GetScreenManagerPtr(), nullptr);
    SetScreenManagerFactory(nullptr);
}
