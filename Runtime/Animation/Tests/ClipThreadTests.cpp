/*
 * Reads two clips on worker threads while the main thread fires the events of a third, to show
 * that reading and firing do not disturb each other. ThreadedClip describes the data, which is
 * written to stored form before the threads start. Each thread then has a clip and a result flag
 * of its own, and the main thread looks at them after joining.
 */
#include "Runtime/Animation/AnimationEvents.h"
#include "Runtime/Animation/Tests/ClipTestSupport.h"

#include <thread>

namespace animation_test
{
namespace
{
using namespace tools::animation;

// Each curve has one key at 0 and one at stop, and stop is also the length the clip reports later.
ClipData ThreadedClip(float stop, size_t curves)
{
    ClipData data;
    data.muscleClipSize = 2048;
    data.constant.stopTime = stop;
    data.constant.loopTime = true;
    for (size_t i = 0; i < curves; ++i)
        data.floatCurves.push_back({{{0.0f, 1.0f, 0, 0}, {stop, 2.0f, 0, 0}}, "m_Value", "Body", 114, {0, 0}});
    // Twenty events from 0 to 0.95 in steps of 0.05, whatever the stop time is.
    for (int i = 0; i < 20; ++i)
        data.events.push_back({0.05f * static_cast<float>(i), "OnEvent", "", {0, 0}, 0, 0, 0});
    return data;
}

TEST_F(ClipTest, ClipsReadOnTwoThreadsWhileTheMainThreadFiresEvents)
{
    const tools::BuiltObject storedA = WriteAnimationClip(ThreadedClip(1.0f, 30));
    const tools::BuiltObject storedB = WriteAnimationClip(ThreadedClip(2.0f, 40));
    // Clips are created on the main thread, so the workers do nothing but read into finished
    // objects.
    AnimationClip* a = NewClip("A");
    AnimationClip* b = NewClip("B");
    AnimationClip* fired = NewClip("Fired");
    ASSERT_FALSE(ReadClip(*fired, WriteAnimationClip(ThreadedClip(1.0f, 1))));
    GameObject* target = MakeGameObject("Target", {MotionUser::kClassID});
    Component& animator = *target->QueryComponentExactClassID(MotionUser::kClassID);

    // Both start as true, the failing value, so a read that does not report success cannot pass.
    bool corruptedA = true, corruptedB = true;
    std::thread readA([&] { corruptedA = ReadClip(*a, storedA); });
    std::thread readB([&] { corruptedB = ReadClip(*b, storedB); });
    AnimatorStateInfo state;
    AnimatorClipInfo info{fired->GetInstanceID(), 1.0f};
    // 200 steps of 0.01 run from 0 to 2, twice the length of the fired clip.
    for (int frame = 0; frame < 200; ++frame)
        FireAnimationEvents(*fired, animator, &state, &info, false, frame * 0.01f, (frame + 1) * 0.01f);
    // Joining makes the workers' writes visible here, so the plain flags and clips need no lock.
    // It must come before the checks.
    readA.join();
    readB.join();

    EXPECT_FALSE(corruptedA);
    EXPECT_FALSE(corruptedB);
    EXPECT_EQ(a->m_FloatCurves.size(), 30u);
    EXPECT_EQ(b->m_FloatCurves.size(), 40u);
    EXPECT_EQ(a->GetLength(), 1.0f);
    EXPECT_EQ(b->GetLength(), 2.0f);
    EXPECT_EQ(b->m_Events.size(), 20u);
}

} // namespace
} // namespace animation_test
