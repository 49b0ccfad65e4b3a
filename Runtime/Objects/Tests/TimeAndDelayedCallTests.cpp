/*
 * Tests the time manager, the delayed calls and the player pause on a clock that moves only when a
 * test moves it. TimeTest installs that clock, registers the classes and puts both managers in
 * their context slots. Callbacks, clean-ups and pause followers write to one shared log, which
 * TakeRan returns and empties, so a test compares the exact order of effects. Frame advances the
 * time manager alone; delayed calls run only when a test calls Update on their manager with a mask
 * of passes. The manager keeps pointers to the tests' Call objects, so these must outlive their
 * entries.
 */
#include "Runtime/Core/Callbacks/GlobalCallbacks.h"
#include "Runtime/Core/Tests/LogCapture.h"
#include "Runtime/Objects/DelayedCallManager.h"
#include "Runtime/Objects/ManagerContext.h"
#include "Runtime/Objects/PlayerPause.h"
#include "Runtime/Objects/Tests/ObjectTestSupport.h"
#include "Runtime/Objects/Tests/TransferTestSupport.h"
#include "Runtime/Objects/TimeManager.h"

#include <cmath>
#include <cstring>
#include <deque>
#include <functional>
#include <limits>
#include <string>
#include <utility>
#include <vector>

namespace
{
// The real time in seconds, set by the tests. It is shared by the whole file, so SetUp puts it
// back to 100 for each test.
double g_Now = 0.0;
double FakeClock()
{
    return g_Now;
}

std::vector<std::string>& Ran()
{
    static std::vector<std::string> ran;
    return ran;
}

// The user data of a test call: a name, the result its callback gives and a
// hook run inside it.
struct Call
{
    // The default result 1 means the call is finished and its cleanup follows. A result of 0 in a
    // normal pass leaves the cleanup out.
    explicit Call(std::string n, int32_t r = 1, std::function<void()> h = {})
        : name(std::move(n)), result(r), hook(std::move(h))
    {
    }

    std::string name;
    int32_t result;
    std::function<void()> hook;
};

int32_t RunCall(Object*, void* userData)
{
    Call& call = *static_cast<Call*>(userData);
    // The name is logged before the hook runs, so whatever the hook logs comes after it.
    Ran().push_back(call.name);
    if (call.hook)
        call.hook();
    return call.result;
}

// Behaves like RunCall but has another address, which lets a test check that calls are matched by
// their function.
int32_t OtherCall(Object* target, void* userData)
{
    return RunCall(target, userData);
}

void CleanupCall(void* userData)
{
    Ran().push_back("cleanup " + static_cast<Call*>(userData)->name);
}

bool NameIs(void* userData, void* name)
{
    return static_cast<Call*>(userData)->name == *static_cast<std::string*>(name);
}

// The time and delayed-call managers in their context slots, on a clock the
// test sets, and an object to be the target of calls.
class TimeTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        g_Now = 100.0;
        Ran().clear();
        // The clock is set before the managers are produced, so they never see the real one.
        TimeManager::SetRealtimeFunction(&FakeClock);
        for (auto [id, function] : std::initializer_list<std::pair<int32_t, ClassCallbackFunction>>{
                 {EditorExtension::kClassID, &EditorExtension::RegisterClass},
                 {TimeManager::kClassID, &TimeManager::RegisterClass},
                 {DelayedCallManager::kClassID, &DelayedCallManager::RegisterClass}})
            RegisterClassCallbacks(id, function, nullptr, nullptr, nullptr);
        Object::RegisterAllClasses();
        time = static_cast<TimeManager*>(Object::Produce(TimeManager::kClassID));
        calls = static_cast<DelayedCallManager*>(Object::Produce(DelayedCallManager::kClassID));
        SetManagerInContext(ManagerContext::kTimeManager, time);
        SetManagerInContext(ManagerContext::kDelayedCallManager, calls);
        target = Object::Produce(EditorExtension::kClassID);
    }
    void TearDown() override
    {
        DestroySingleObject(target);
        DestroySingleObject(calls);
        DestroySingleObject(time);
        Object::CleanupAllClasses();
        // The clock function is not part of an object and would otherwise stay in place for later
        // tests.
        TimeManager::SetRealtimeFunction(nullptr);
    }

    static std::vector<std::string> TakeRan()
    {
        std::vector<std::string> ran = Ran();
        Ran().clear();
        return ran;
    }
    void Schedule(Call& call, int32_t mode, float delay = 0.0f, float repeatRate = 0.0f)
    {
        // The address of call is the user data, so a call still pending at the end of a test has
        // to be cleared while call exists. The tests that leave one do this with ClearAll.
        calls->CallDelayed(&RunCall, target->GetInstanceID(), &call, &CleanupCall, mode, delay, repeatRate);
    }
    // Frame update, then fixed steps until none is due; the steps taken.
    int32_t Frame()
    {
        time->Update();
        int32_t steps = 0;
        while (time->StepFixedTime())
            ++steps;
        return steps;
    }

    RuntimeForTest m_Runtime;
    TimeManager* time = nullptr;
    DelayedCallManager* calls = nullptr;
    Object* target = nullptr;
};

// --- Time manager ---------------------------------------------------------------

TEST_F(TimeTest, SettingsAreResetAndMadeConsistent)
{
    time->ResetToDefaults();
    EXPECT_FLOAT_EQ(time->GetFixedDeltaTime(), 0.02f);
    EXPECT_EQ(time->GetTimeScale(), 1.0f);
    EXPECT_EQ(time->GetMaximumDeltaTime(), 0.33333334f);

    struct Case
    {
        float fixed, maximum, scale;
        float expectedFixed, expectedMaximum, expectedScale;
    };
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // The fixed step is held between 0.0001 and 10, and the maximum step is then raised to at
    // least the fixed one. The order shows in the third case: 20 becomes 10, and the maximum of 1
    // follows to 10. The scale is cut at 100, and a scale that is not a number becomes 1.
    const Case cases[] = {
        {0.0f, 0.33333334f, 1.0f, 0.0001f, 0.33333334f, 1.0f},
        {0.02f, 0.01f, 1.0f, 0.02f, 0.02f, 1.0f},
        {20.0f, 1.0f, 1.0f, 10.0f, 10.0f, 1.0f},
        {nan, nan, nan, 0.0001f, 0.0001f, 1.0f},
        {0.05f, 0.2f, 250.0f, 0.05f, 0.2f, 100.0f},
    };
    for (const Case& c : cases)
    {
        // Settings arrive through a read, as from the global managers file.
        const StoredBytes stored(
            [&](BinaryStreamWriter& writer)
            {
                // The plain reader goes by position, so the order has to be fixed step, maximum
                // step, scale, while the name "v" plays no part.
                float values[] = {c.fixed, c.maximum, c.scale};
                for (float& v : values)
                    writer.Transfer(v, "v");
            });
        ReadObject(*time, stored);
        time->CheckConsistency();
        time->AwakeAfterLoad(1);
        EXPECT_EQ(time->GetFixedDeltaTime(), c.expectedFixed) << c.fixed;
        EXPECT_EQ(time->GetMaximumDeltaTime(), c.expectedMaximum) << c.maximum;
        EXPECT_EQ(time->GetTimeScale(), c.expectedScale) << c.scale;
    }
}

TEST_F(TimeTest, TheSerializedFormIsThreeNamedFloats)
{
    const std::unique_ptr<TypeTree> tree = BuildObjectTree(*time);
    TypeTreeIterator root = tree->Root();
    EXPECT_STREQ(root.Type(), "TimeManager");
    std::vector<std::string> names;
    for (TypeTreeIterator child = root.Children(); child; child = child.Next())
    {
        names.push_back(child.Name());
        EXPECT_STREQ(child.Type(), "float");
        EXPECT_EQ(child->m_ByteSize, 4);
        EXPECT_EQ(child->m_MetaFlag, 2048u);
    }
    EXPECT_EQ(names, (std::vector<std::string>{"Fixed Timestep", "Maximum Allowed Timestep", "m_TimeScale"}));

    // Moves the scale away from its default of 1, so that the last float shows the current value
    // is written.
    time->SetTimeScale(0.5f);
    const std::vector<uint8_t> bytes = StoreObject(*time).Bytes();
    ASSERT_EQ(bytes.size(), 12u);
    float values[3];
    std::memcpy(values, bytes.data(), sizeof(values));
    EXPECT_EQ(values[0], 0.02f);
    EXPECT_EQ(values[1], 0.33333334f);
    EXPECT_EQ(values[2], 0.5f);
}

TEST_F(TimeTest, TimeScaleAcceptsZeroToHundred)
{
    LogCapture log;
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const struct
    {
        // Both ends of the range are accepted. A refused value leaves the scale as it was, which
        // is the 2 set before each try, and logs an error.
        float value;
        bool accepted;
    } cases[] = {{0.0f, true}, {100.0f, true}, {0.25f, true}, {100.5f, false}, {-0.1f, false}, {nan, false}};
    for (const auto& c : cases)
    {
        time->SetTimeScale(2.0f);
        // Emptied after the scale is set to 2, so only the value under test can have logged
        // something.
        log.clear();
        time->SetTimeScale(c.value);
        EXPECT_EQ(time->GetTimeScale(), c.accepted ? c.value : 2.0f) << c.value;
        EXPECT_EQ(log.Contains("Time.timeScale is out of range. Needs to be between 0 and 100.", kConsoleError),
                  !c.accepted)
            << c.value;
    }
}

TEST_F(TimeTest, FramesAdvanceByRealTimeWithinTheirLimits)
{
    // After a reset the first frame counts but does not advance; the first
    // fixed step runs at time 0. The next frame takes the default step.
    EXPECT_EQ(Frame(), 1);
    EXPECT_EQ(time->GetFrameCount(), 1);
    EXPECT_EQ(time->GetCurTime(), 0.0);
    EXPECT_EQ(Frame(), 1);
    EXPECT_EQ(time->GetCurTime(), static_cast<double>(0.02f));

    // A 2 s frame is cut to the maximum step, with 16 fixed steps.
    g_Now += 2.0;
    // Time goes from 0.02 to about 0.3533. The last fixed step was at 0.02 and the next ones run
    // from 0.04 to 0.34, that is 2 to 17 times 0.02, which makes 16.
    EXPECT_EQ(Frame(), 16);
    // Adds the float steps widened to double, because the comparison below is exact and the double
    // 0.02 is another number.
    const double afterLongFrame = static_cast<double>(0.02f) + static_cast<double>(1.0f / 3.0f);
    EXPECT_EQ(time->GetCurTime(), afterLongFrame);
    EXPECT_EQ(time->GetFixedTime(), 17 * static_cast<double>(0.02f));
    // The unscaled values are not cut to the maximum step.
    EXPECT_EQ(time->GetUnscaledTime(), 2.0);
    EXPECT_EQ(time->GetUnscaledDeltaTime(), 2.0);

    // The long frame left no backlog: the next one advances by its own length.
    g_Now += 0.05;
    Frame();
    EXPECT_NEAR(time->GetDeltaTime(), 0.05f, 1e-6f);
    // Uses the difference of the clock readings and not a literal 0.05, since g_Now - 102 is
    // rounded and the comparison is exact.
    EXPECT_EQ(time->GetCurTime(), g_Now - 100.0 - 2.0 + afterLongFrame);

    // Updates closer than 10 us advance the least step, times the scale.
    time->SetTimeScale(2.0f);
    const double before = time->GetFrameTime();
    g_Now += 1e-6;
    Frame();
    // The least step of 1e-5 s times the scale of 2; the real microsecond is not used.
    EXPECT_NEAR(time->GetFrameTime() - before, 2e-5, 1e-12);

    // The scale applies to the real step.
    g_Now += 0.1;
    const double beforeScaled = time->GetFrameTime();
    Frame();
    EXPECT_NEAR(time->GetFrameTime() - beforeScaled, 0.2, 1e-9);

    // Scale 0 stands still and runs no fixed step.
    time->SetTimeScale(0.0f);
    g_Now += 0.1;
    const double frozen = time->GetFrameTime();
    EXPECT_EQ(Frame(), 0);
    EXPECT_EQ(time->GetFrameTime(), frozen);
    EXPECT_EQ(time->GetCurTime(), frozen);
}

TEST_F(TimeTest, ALevelLoadHoldsOneFrameThenTakesTheDefaultStep)
{
    time->SetTimeScale(0.5f);
    Frame();
    Frame();
    g_Now += 0.3;
    Frame();
    const double loadedAt = time->GetFrameTime();
    time->DidLoadLevel();
    EXPECT_EQ(time->GetTimeSinceLevelLoad(), 0.0);

    g_Now += 0.25;
    Frame();
    // The first frame after the load doesn't move, although a quarter of a second has passed.
    EXPECT_EQ(time->GetFrameTime(), loadedAt);
    g_Now += 0.25;
    Frame();
    // The second frame takes the default step of 0.02 times the scale of 0.5, again whatever the
    // clock says. Only the third follows the clock: 0.1 times 0.5 gives 0.05.
    EXPECT_NEAR(time->GetFrameTime() - loadedAt, 0.01, 1e-9);
    EXPECT_NEAR(time->GetTimeSinceLevelLoad(), 0.01, 1e-9);
    g_Now += 0.1;
    Frame();
    EXPECT_NEAR(time->GetDeltaTime(), 0.05f, 1e-6f);
}

// --- Delayed calls ---------------------------------------------------------------

TEST_F(TimeTest, AFirstStartCallRunsInTheNextPassOfAnyMask)
{
    for (int32_t mask : {1, 2, 4})
    {
        // Declared before first because the hook of first schedules it.
        Call second{"second"};
        // Mode 0x07 contains the bits 1, 2 and 4, so each mask in the loop fits. The delay of -10
        // makes the call due at once, yet a call scheduled inside a pass waits for the next one,
        // even with the same mask.
        Call first{"first", 1, [&] { Schedule(second, 0x07, -10.0f); }};
        Schedule(first, 0x07, -10.0f);
        calls->Update(mask);
        EXPECT_EQ(TakeRan(), (std::vector<std::string>{"first", "cleanup first"})) << mask;
        calls->Update(mask);
        EXPECT_EQ(TakeRan(), (std::vector<std::string>{"second", "cleanup second"})) << mask;
        EXPECT_EQ(calls->GetCallCount(), 0u);
    }
}

TEST_F(TimeTest, CallsRunInTimeOrderWhereTheirModeAllows)
{
    Call afterUpdate{"afterUpdate"}, both{"both"}, afterUpdate2{"afterUpdate2"}, later{"later"};
    // Scheduled first but due a second later. Game time stands still in this test, so it is the
    // one call left at the end.
    Schedule(later, 0x03, 1.0f);
    Schedule(afterUpdate, 0x02);
    Schedule(both, 0x03);
    Schedule(afterUpdate2, 0x02);
    calls->Update(4);
    EXPECT_TRUE(TakeRan().empty());
    // Mode 0x03 fits mask 1 as well as mask 2. "both" runs here and is gone when the pass for mask
    // 2 comes, which then runs the other two in the order they were scheduled.
    calls->Update(1);
    EXPECT_EQ(TakeRan(), (std::vector<std::string>{"both", "cleanup both"}));
    calls->Update(2);
    EXPECT_EQ(TakeRan(),
              (std::vector<std::string>{"afterUpdate", "cleanup afterUpdate", "afterUpdate2", "cleanup afterUpdate2"}));
    EXPECT_EQ(calls->GetCallCount(), 1u);
    calls->ClearAll();
}

TEST_F(TimeTest, ResultsAndGoneTargetsDecideTheCleanup)
{
    Call finished{"finished", 1}, unfinished{"unfinished", 0}, orphan{"orphan"};
    Schedule(finished, 0x02);
    Schedule(unfinished, 0x02);
    Object* other = Object::Produce(EditorExtension::kClassID);
    calls->CallDelayed(&RunCall, other->GetInstanceID(), &orphan, &CleanupCall, 0x02, 0.0f, 0.0f);
    // The target is gone before the pass, so "orphan" is not called, but its cleanup still runs.
    // "unfinished" returns 0 and is the one without a cleanup.
    DestroySingleObject(other);
    calls->Update(2);
    EXPECT_EQ(TakeRan(), (std::vector<std::string>{"finished", "cleanup finished", "unfinished", "cleanup orphan"}));
}

TEST_F(TimeTest, CancellingTheNextCallDuringAPassGoesOnAfterIt)
{
    Call b{"b"}, c{"c"};
    // The cancelled call is cleaned up inside the hook, so "cleanup b" is logged before "cleanup
    // a". The pass must then go on with c although the entry that came next has been removed.
    Call a{"a", 1, [&] { calls->CancelCallDelayed(target->GetInstanceID(), &RunCall, &NameIs, &b.name); }};
    Schedule(a, 0x02);
    Schedule(b, 0x02);
    Schedule(c, 0x02);
    calls->Update(2);
    EXPECT_EQ(TakeRan(), (std::vector<std::string>{"a", "cleanup b", "cleanup a", "c", "cleanup c"}));
}

TEST_F(TimeTest, CancelAndQueryMatchTargetFunctionAndPredicate)
{
    Call a{"a"}, b{"b"}, c{"c"};
    Schedule(a, 0x02, 5.0f);
    Schedule(b, 0x02, 5.0f);
    // The same target with another function: cancelling RunCall must leave this call alone.
    calls->CallDelayed(&OtherCall, target->GetInstanceID(), &c, &CleanupCall, 0x02, 5.0f, 0.0f);
    const InstanceID id = target->GetInstanceID();
    std::string nameB = "b", nameX = "x";
    EXPECT_TRUE(calls->HasDelayedCall(id, &RunCall));
    EXPECT_TRUE(calls->HasDelayedCall(id, &RunCall, &NameIs, &nameB));
    EXPECT_FALSE(calls->HasDelayedCall(id, &RunCall, &NameIs, &nameX));
    // An id for which nothing was scheduled; no call may match it.
    EXPECT_FALSE(calls->HasDelayedCall(id + 2, &RunCall));

    calls->CancelCallDelayed(id + 2, &RunCall);
    calls->CancelCallDelayed(id, &RunCall, &NameIs, &nameX);
    EXPECT_TRUE(TakeRan().empty());
    calls->CancelCallDelayed(id, &RunCall, &NameIs, &nameB);
    EXPECT_EQ(TakeRan(), std::vector<std::string>{"cleanup b"});
    // Takes the calls of either function in one go: a by RunCall and c by OtherCall.
    calls->CancelCallDelayedEither(id, &RunCall, &OtherCall);
    EXPECT_EQ(TakeRan(), (std::vector<std::string>{"cleanup a", "cleanup c"}));
    EXPECT_EQ(calls->GetCallCount(), 0u);
}

TEST_F(TimeTest, RepeatingCallsRunOncePerPass)
{
    Frame();
    Frame();
    Call repeating{"repeating"};
    // Scheduled at 0.02, so it is due at 0.12 and then each 0.1 s. The frame below reaches 0.32,
    // where more than one run is overdue; a pass still makes only one, and the second pass makes
    // another.
    Schedule(repeating, 0x03, 0.1f, 0.1f);
    g_Now += 0.3;
    Frame();
    EXPECT_GT(time->GetCurTime(), 0.3);
    calls->Update(2);
    calls->Update(2);
    EXPECT_EQ(TakeRan(), (std::vector<std::string>{"repeating", "repeating"}));

    // A per-frame poll: not in the scheduling frame, then once per frame.
    calls->CancelCallDelayed(target->GetInstanceID(), &RunCall);
    // Drops the cleanup that the cancel has just logged.
    TakeRan();
    Call poll{"poll"};
    // Bit 0x02 names the pass and the added 0x08 keeps the call out of the frame it was scheduled
    // in. With a repeat rate of -1 it runs once per frame, even when two passes of the same mask
    // follow each other.
    Schedule(poll, 0x0A, 0.0f, -1.0f);
    calls->Update(2);
    EXPECT_TRUE(TakeRan().empty());
    for (int frame = 0; frame < 2; ++frame)
    {
        Frame();
        calls->Update(2);
        calls->Update(2);
        EXPECT_EQ(TakeRan(), std::vector<std::string>{"poll"});
    }
    EXPECT_EQ(calls->GetCallCount(), 1u);
    calls->ClearAll();
}

// A coroutine's wait of whole seconds ends exactly on a frame of a 60 Hz
// clock. The due time and the frame time reach that instant by different
// sums, so they may differ in their last bits, and how depends on the game
// time: the wait must still end on that frame, whenever it starts. Waits
// that do not tie (0.2f lies above 12 frames) keep their frame.
TEST_F(TimeTest, AWaitThatEndsOnAFrameEndsOnItWhateverTheGameTimeItStartsAt)
{
    const struct
    {
        float seconds;
        // 1 and 3 s are exact floats and end on frames 60 and 180. 0.2f and 0.05f are slightly
        // larger than 12 and 3 frames of 1/60 s, so those waits end one frame later, on 13 and 4.
        int32_t frames;
    } waits[] = {{1.0f, 60}, {3.0f, 180}, {0.2f, 13}, {0.05f, 4}};
    // Game times of about 0 and 1e5 s (reached by a fast clock), each with
    // a clock of the same size and with a smaller one.
    const struct
    {
        double clockAtReset;
        double gameTime;
    } starts[] = {{0.0, 0.0}, {0.0, 1e5}, {1e5, 0.0}, {0.0, 12345.678}};
    constexpr int32_t kStartFrames = 400;
    for (const auto& start : starts)
        for (const auto& wait : waits)
        {
            g_Now = start.clockAtReset;
            // Has to follow the change of g_Now, so that time starts anew from this clock reading.
            // The two frames after it use up the frame that stands still and the one with the
            // default step.
            time->ResetTime();
            Frame();
            Frame();
            if (start.gameTime > 0.0)
            {
                time->SetTimeScale(100.0f);
                while (time->GetFrameTime() < start.gameTime)
                {
                    g_Now += 1.0;
                    // Only Update, without fixed steps: 1e5 s of game time at 0.02 s each would be
                    // five million of them.
                    time->Update();
                }
                // Back to 1, so that a frame of the clock is a frame of game time again.
                time->SetTimeScale(1.0f);
            }
            // The frames of a display at 60 Hz, counted from here.
            const double clockBase = g_Now;
            // A deque because the manager holds the address of each call: adding at the end of a
            // deque leaves its elements where they are, while a growing vector would move them.
            std::deque<Call> waiting;
            // A wait that never ends keeps its -1 and is counted as wrong below.
            std::vector<int32_t> tookFrames(kStartFrames, -1);
            // The last wait starts in frame 400 and needs wait.frames more; two further frames let
            // a late one still end and be counted.
            for (int32_t frame = 1; frame <= kStartFrames + wait.frames + 2; ++frame)
            {
                // Multiplied from the base and not added up, so rounding errors don't pile up from
                // frame to frame.
                g_Now = clockBase + frame * (1.0 / 60.0);
                time->Update();
                calls->Update(kRunAfterUpdate);
                if (frame <= kStartFrames)
                {
                    const int32_t started = frame;
                    // Reads frame by reference when the wait ends, but keeps started by value, so
                    // the difference is the number of frames the wait took.
                    waiting.emplace_back("wait", 1, [&tookFrames, &frame, started]
                                         { tookFrames[started - 1] = frame - started; });
                    Schedule(waiting.back(), kRunAfterUpdate | kNotBeforeNextFrame, wait.seconds);
                }
            }
            int32_t off = 0;
            for (int32_t took : tookFrames)
                off += took != wait.frames ? 1 : 0;
            EXPECT_EQ(off, 0) << "a wait of " << wait.seconds << " s from game time " << start.gameTime
                              << " with the clock reset at " << start.clockAtReset;
            // No entry may be left, since waiting is destroyed at the end of this round.
            EXPECT_EQ(calls->GetCallCount(), 0u);
            Ran().clear();
        }
}

TEST_F(TimeTest, ClearAllRunsCleanupCallsOfLiveTargetsAndEveryCleanup)
{
    Object* other = Object::Produce(EditorExtension::kClassID);
    Call onGone{"onGone"}, skipped{"skipped"}, last{"last"};
    // Returns 0, and its cleanup runs all the same: in ClearAll the result doesn't matter, unlike
    // in a normal pass. Its hook also cancels the next entry while the list is being walked.
    Call destroy{"destroy", 0,
                 [&] { calls->CancelCallDelayed(target->GetInstanceID(), &RunCall, &NameIs, &skipped.name); }};
    Call plain{"plain"};
    // The delays from 1 to 5 set the order of the walk. 0x43 is 0x03 plus 0x40, the bit that has a
    // call run during ClearAll. "plain" lacks it and is only cleaned up, and so is "onGone", whose
    // target no longer exists.
    Schedule(destroy, 0x43, 1.0f);
    Schedule(skipped, 0x43, 2.0f);
    Schedule(plain, 0x03, 3.0f);
    calls->CallDelayed(&RunCall, other->GetInstanceID(), &onGone, &CleanupCall, 0x43, 4.0f, 0.0f);
    Schedule(last, 0x43, 5.0f);
    DestroySingleObject(other);
    calls->ClearAll();
    EXPECT_EQ(TakeRan(), (std::vector<std::string>{"destroy", "cleanup skipped", "cleanup destroy", "cleanup plain",
                                                   "cleanup onGone", "last", "cleanup last"}));
    EXPECT_EQ(calls->GetCallCount(), 0u);
}

// A call scheduled from a clean-up callback lands before the walk's
// position (an earlier time) or after it; either way it is visited and its
// cleanup runs exactly once.
TEST_F(TimeTest, ClearAllCleansUpCallsScheduledDuringTheClear)
{
    for (const float lateTime : {-5.0f, 1.0f, 9.0f})
    {
        Call late{"late"};
        // first is due at 2, so the new call lands before it with -5 and 1 and behind it with 9.
        // Mode 0x03 has no 0x40 bit, so late is cleaned up without being run.
        Call first{"first", 0, [&] { Schedule(late, 0x03, lateTime); }};
        Schedule(first, 0x43, 2.0f);
        calls->ClearAll();
        EXPECT_EQ(TakeRan(), (std::vector<std::string>{"first", "cleanup first", "cleanup late"})) << lateTime;
        EXPECT_EQ(calls->GetCallCount(), 0u);
    }
}

// The object-model passes of one player-loop frame, in their order.
void PlayerLoopFrame(TimeManager& time, DelayedCallManager& calls, std::vector<std::string>& passes)
{
    time.Update();
    // The time is updated first, and this pass comes before the fixed steps, so a call made here
    // runs ahead of them.
    calls.Update(kRunAtFrameStart);
    while (time.StepFixedTime())
    {
        passes.push_back("fixed step");
        calls.Update(kRunAfterFixedStep);
    }
    passes.push_back("update");
    calls.Update(kRunAfterUpdate);
    passes.push_back("late update");
    // The same mask a second time: a call that ran after the update is gone by now, and one
    // scheduled since then gets its chance in the same frame.
    calls.Update(kRunAfterUpdate);
}

TEST_F(TimeTest, ThePlayerLoopRunsEachCallAtItsPointOfTheFrame)
{
    std::vector<std::string> passes;
    Call atStart{"start"}, afterFixed{"after fixed"}, afterUpdate{"after update"};
    auto record = [&](Call& call) { call.hook = [&passes, &call] { passes.push_back(call.name); }; };
    for (Call* call : {&atStart, &afterFixed, &afterUpdate})
        record(*call);
    // Scheduled in the reverse of the expected order, so the result can come only from the masks
    // of the passes.
    Schedule(afterUpdate, kRunAfterUpdate);
    Schedule(afterFixed, kRunAfterFixedStep);
    Schedule(atStart, kRunAtFrameStart);
    PlayerLoopFrame(*time, *calls, passes);
    // The first frame after a reset takes one fixed step. Nothing follows "late update", because
    // the after-update call already ran in the earlier pass.
    EXPECT_EQ(passes, (std::vector<std::string>{"start", "fixed step", "after fixed", "update", "after update",
                                                "late update"}));
}
} // namespace

// --- Player pause ---------------------------------------------------------------

namespace
{
void PauseAudio(bool paused)
{
    Ran().push_back(paused ? "audio paused" : "audio resumed");
}
void ClearScreenFlag()
{
    Ran().push_back("screen flag cleared");
}
void OnPlayerPause(bool background)
{
    Ran().push_back(background ? "callback true" : "callback false");
}

TEST_F(TimeTest, PauseRequestsChangeTheStateAndTellItsFollowers)
{
    EXPECT_EQ(GetTargetFrameRate(), -1);
    EXPECT_EQ(GetPlatformSurfaceRecord(), GetPlatformSurfaceRecord());
    PlayerPauseHooks hooks;
    hooks.pauseAudio = &PauseAudio;
    hooks.clearScreenManagerFlag = &ClearScreenFlag;
    SetPlayerPauseHooks(hooks);
    // The callback list is global and outlives the test, so the function is taken out again at the
    // end.
    GlobalCallbacks::Get().playerPause.Register(&OnPlayerPause);

    // Before the global managers are loaded nothing changes.
    SetPlayerPause(kPlayerPausedInBackground, true);
    EXPECT_EQ(GetPlayerPause(), kPlayerRunning);
    EXPECT_TRUE(TakeRan().empty());
    // A plain object is enough: for pause requests to take effect, this test only needs something
    // in the build settings slot.
    Object* buildSettings = Object::Produce(EditorExtension::kClassID);
    SetManagerInContext(ManagerContext::kBuildSettings, buildSettings);

    struct Step
    {
        PlayerPause state;
        bool notify;
        PlayerPause expected;
        std::vector<std::string> effects;
    };
    // The steps build on each other. From the background state a request for kPlayerPaused changes
    // nothing, and neither does a repeated state. The callback comes with going to the background
    // and with resuming under notify. A plain pause only stops the audio, even with notify set.
    const Step steps[] = {
        {kPlayerPausedInBackground,
         true,
         kPlayerPausedInBackground,
         {"audio paused", "screen flag cleared", "callback true"}},
        {kPlayerPaused, true, kPlayerPausedInBackground, {}},
        {kPlayerPausedInBackground, true, kPlayerPausedInBackground, {}},
        {kPlayerRunning, true, kPlayerRunning, {"audio resumed", "callback false"}},
        {kPlayerPaused, true, kPlayerPaused, {"audio paused"}},
        {kPlayerRunning, false, kPlayerRunning, {"audio resumed"}},
    };
    for (const Step& step : steps)
    {
        SetPlayerPause(step.state, step.notify);
        EXPECT_EQ(GetPlayerPause(), step.expected) << step.state;
        EXPECT_EQ(TakeRan(), step.effects) << step.state;
    }

    // Without followers the state still changes.
    SetPlayerPauseHooks(PlayerPauseHooks());
    SetPlayerPause(kPlayerPaused, false);
    EXPECT_EQ(GetPlayerPause(), kPlayerPaused);
    GlobalCallbacks::Get().playerPause.Unregister(&OnPlayerPause);
    SetManagerInContext(ManagerContext::kBuildSettings, nullptr);
    DestroySingleObject(buildSettings);
}

TEST_F(TimeTest, TheFrameAfterAPauseChangeTakesTheDefaultStep)
{
    Object* buildSettings = Object::Produce(EditorExtension::kClassID);
    // Without an object in this slot the pause requests below would be ignored.
    SetManagerInContext(ManagerContext::kBuildSettings, buildSettings);
    Frame();
    Frame();
    g_Now += 0.1;
    Frame();
    SetPlayerPause(kPlayerPausedInBackground, true);
    // Paused for an hour: the next frame does not count it.
    g_Now += 3600.0;
    const double before = time->GetFrameTime();
    SetPlayerPause(kPlayerRunning, true);
    Frame();
    // The frame takes the default 0.02 s. Had the hour counted, the step would have been cut to
    // the maximum of a third of a second.
    EXPECT_NEAR(time->GetFrameTime() - before, 0.02, 1e-6);
    SetManagerInContext(ManagerContext::kBuildSettings, nullptr);
    DestroySingleObject(buildSettings);
}
} // namespace
