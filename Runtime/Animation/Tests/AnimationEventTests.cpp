/*
 * Checks which events a time range picks from a clip and which game objects receive them.
 * ClipWithEvents writes a clip to data and reads it back through the converting reader, so the
 * events under test are ones that were loaded. Fired then collects the times that
 * ForEachEventInRange passes to its callback. The second test drives FireAnimationEvent and
 * FireAnimationEvents with real components and looks at what they leave in the event.
 */
#include "Runtime/Animation/AnimationEvents.h"
#include "Runtime/Animation/Tests/ClipTestSupport.h"

#include <cmath>
#include <limits>

namespace animation_test
{
namespace
{
using namespace tools::animation;

// A clip of the given length with events at the times; looping when asked.
AnimationClip* ClipWithEvents(float length, bool loop, const std::vector<float>& times)
{
    AnimationClip* clip =
        static_cast<AnimationClip*>(Object::Produce(AnimationClip::kClassID, 0, kMemBaseObject, kCreateObjectDefault));
    ClipData data;
    data.muscleClipSize = 2048;
    data.constant.stopTime = length;
    data.constant.loopTime = loop;
    data.constant.loopBlend = loop;
    for (float t : times)
        data.events.push_back({t, "OnEvent", "", {0, 0}, 0, 0, 0});
    ReadAgainstStoredTree(
        WriteAnimationClip(data), 0, [&](ConvertingBinaryReader& reader) { clip->TransferReadConverting(reader); },
        kMemAnimation);
    return clip;
}

std::vector<float> Fired(AnimationClip& clip, bool reverse, float start, float end)
{
    // The lambda captures nothing and reaches the vector through the context pointer. Times are
    // appended as the calls come, so the result also records the firing order.
    std::vector<float> fired;
    ForEachEventInRange(
        clip, reverse, start, end,
        [](AnimationEvent& e, void* context) { static_cast<std::vector<float>*>(context)->push_back(e.time); }, &fired);
    return fired;
}

TEST_F(ClipTest, RangesChooseTheEventsTheyCrossOncePerLap)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct Case
    {
        const char* name;
        float length;
        bool loop;
        std::vector<float> events;
        bool reverse;
        float start, end;
        std::vector<float> fired;
    };
    // In the lap case the range 0.9 to 2.1 on a length of 1 meets 0.95 in the first lap, then 0.5
    // and 0.95 in the second; the last 0.1 holds no event. Walked backward, the same range yields
    // nothing, although 1.5 lies inside it.
    const Case cases[] = {
        {"forward excludes start, includes end", 1, false, {0.2f, 0.5f}, false, 0.2f, 0.5f, {0.5f}},
        {"backward includes end, excludes start", 1, false, {0.2f, 0.5f}, false, 0.5f, 0.2f, {0.2f}},
        {"empty range", 1, false, {0.5f}, false, 0.5f, 0.5f, {}},
        {"forward with reverse flag", 1, false, {0.5f}, true, 0.0f, 1.0f, {}},
        {"looping laps", 1, true, {0.5f, 0.95f}, false, 0.9f, 2.1f, {0.95f, 0.5f, 0.95f}},
        {"not looping past the end", 1, false, {0.5f, 0.95f}, false, 0.9f, 2.1f, {0.95f}},
        {"looping inside one lap", 1, true, {0.5f}, false, 0.0f, 0.75f, {0.5f}},
        {"backward walks last to first", 2, false, {0.2f, 0.5f, 1.5f}, false, 1.8f, 0.1f, {1.5f, 0.5f, 0.2f}},
        {"backward over laps fires the first lap only", 1, true, {0.5f}, false, 2.1f, 0.9f, {}},
        {"looping with zero length is one lap", 0, true, {0.5f}, false, 0.0f, 3.0f, {0.5f}},
        {"looping with length not a number is one lap", nan, true, {0.5f}, false, 0.0f, 3.0f, {0.5f}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        AnimationClip* clip = ClipWithEvents(c.length, c.loop, c.events);
        EXPECT_EQ(Fired(*clip, c.reverse, c.start, c.end), c.fired);
    }
}

TEST_F(ClipTest, EventsReachOnlyActiveGameObjectsAndLeaveNoTransients)
{
    AnimationClip* clip = ClipWithEvents(1, false, {0.5f});
    GameObject* active = MakeGameObject("Active", {MotionUser::kClassID});
    GameObject* inactive = MakeGameObject("Inactive", {MotionUser::kClassID}, false);
    Component& animatorOfActive = *active->QueryComponentExactClassID(MotionUser::kClassID);
    Component& animatorOfInactive = *inactive->QueryComponentExactClassID(MotionUser::kClassID);
    AnimatorStateInfo state;
    AnimatorClipInfo info{clip->GetInstanceID(), 1.0f};
    // A reference into the clip, so the checks below see the very event that both firing functions
    // work on.
    AnimationEvent& event = clip->m_Events[0];
    EXPECT_FALSE(FireAnimationEvent(event, animatorOfInactive, nullptr, &state, &info));
    EXPECT_TRUE(FireAnimationEvent(event, animatorOfActive, nullptr, &state, &info));
    // The state and clip info are locals of this test; a pointer kept in the clip's event would
    // outlive them.
    EXPECT_EQ(event.animatorStateInfo, nullptr);
    EXPECT_EQ(event.animatorClipInfo, nullptr);
    // The range 0 to 1 contains 0.5, so the event is fired again by way of the clip.
    FireAnimationEvents(*clip, animatorOfActive, &state, &info, false, 0.0f, 1.0f);
    EXPECT_EQ(event.animatorStateInfo, nullptr);
}

} // namespace
} // namespace animation_test
