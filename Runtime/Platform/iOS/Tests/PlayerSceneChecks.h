#pragma once

// Checks of the default data's scenes on a running player: the kit's mixed
// output, and the animated child against the clip of its state.

#include "Platform/AudioKit/AudioKitTest.h"
#include "Runtime/Animation/AnimationPlayables.h"
#include "Runtime/Animation/Animator.h"
#include "Runtime/Core/Threads/Thread.h"
#include "Runtime/Objects/TimeManager.h"
#include "Runtime/Objects/Transform.h"
#include "Runtime/Player/PlayerLoop.h"
#include "Tools/DataFolder/DataFolderBuilder.h"

#include <array>
#include <cmath>
#include <gtest/gtest.h>
#include <vector>

namespace player_scene_checks
{
// Runs player frames until the kit's real-time output has mixed `frames`
// more frames (or ten seconds of frames have passed), then returns the last
// `frames` of it.
inline std::vector<float> PlayUntilMixed(FMOD::System* system, unsigned long long frames)
{
    unsigned long long mixed = 0;
    AudioKitTest::RecentOutput(system, 1, &mixed);
    const unsigned long long start = mixed;
    for (int step = 0; step < 5000 && mixed - start < frames; ++step)
    {
        PlayerLoop(true);
        Thread::Sleep(0.002);
        AudioKitTest::RecentOutput(system, 1, &mixed);
    }
    EXPECT_GE(mixed - start, frames) << "the kit's output stalled";
    return AudioKitTest::RecentOutput(system, static_cast<unsigned int>(frames));
}

inline int32_t CurrentStateHash(Animator& animator)
{
    AnimatorStateInfo info;
    animator.GetStateInfo(0, 0, info);
    return info.values[kStateInfoFullPathHash];
}

// Runs frames a little apart and checks after each that the child stands
// where the state's clip puts it at the time the frames have played since
// `played` began; a state entered in the first frame starts at its
// beginning there, so that frame's delta does not count.
inline void ExpectChildFollowsClip(Transform& child, int state, double& played, int frames, bool entered = false)
{
    for (int frame = 0; frame < frames; ++frame)
    {
        Thread::Sleep(0.01);
        PlayerLoop(true);
        if (frame > 0 || !entered)
            played += GetTimeManager().GetDeltaTime();
        const std::array<float, 3> expected =
            tools::AnimatorSceneHandPosition(state, static_cast<float>(std::fmod(played, 1.0)));
        SCOPED_TRACE(frame);
        EXPECT_NEAR(child.GetLocalPosition().x, expected[0], 1e-5f);
        EXPECT_NEAR(child.GetLocalPosition().y, expected[1], 1e-5f);
        EXPECT_NEAR(child.GetLocalPosition().z, expected[2], 1e-5f);
    }
}
inline double RootMeanSquare(const std::vector<float>& samples)
{
    double sum = 0;
    for (float s : samples)
        sum += double(s) * s;
    return samples.empty() ? 0.0 : std::sqrt(sum / double(samples.size()));
}
} // namespace player_scene_checks
