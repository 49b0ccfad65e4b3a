#include "Runtime/Animation/Tests/ControllerPlayableTestSupport.h"
#include "Runtime/Core/Jobs/JobSystem.h"

#include <gtest/gtest.h>

namespace animation_test
{
namespace
{

class ControllerPlayableThreadTest : public ControllerPlayableTest
{
protected:
    struct Jobs
    {
        const ControllerPlayableThreadTest* test;
        AnimatorControllerPlayable* playables[8];
        EvaluationOutput* outputs[8];
    };

    static void EvaluateJob(void* userData, uint32_t index)
    {
        Jobs& jobs = *static_cast<Jobs*>(userData);
        jobs.test->Evaluate(jobs.playables[index], *jobs.outputs[index]);
    }
};

// Eight Animators' controller nodes over one shared controller: the state
// machines and the preparation on the main thread, the evaluations as one
// job group; each job touches only its node's tree, its output and temporary
// memory.
TEST_F(ControllerPlayableThreadTest, EightControllerGraphsEvaluateInOneJobGroup)
{
    AnimatorController* controller = MakeController();
    Jobs jobs{this, {}, {}};
    for (int i = 0; i < 8; ++i)
    {
        jobs.playables[i] = Play(controller);
        jobs.outputs[i] = &Output();
    }
    CreateJobSystem();
    for (int frame = 0; frame < 6; ++frame)
    {
        for (int i = 0; i < 8; ++i)
        {
            if (frame == 2 && i % 2 == 0)
                jobs.playables[i]->SetTrigger(kJump);
            Prepare(jobs.playables[i], 0.05f);
        }
        JobFence fence;
        ScheduleJobForEach(fence, &EvaluateJob, &jobs, 8, nullptr, kJobKickImmediate);
        SyncFence(fence);
        for (int i = 0; i < 8; ++i)
            jobs.playables[i]->FinishFrame();
    }
    DestroyJobSystem();
    for (int i = 0; i < 8; ++i)
    {
        float driven = 0;
        EXPECT_EQ(jobs.playables[i]->GetFloat(kCurveDriven, driven), kParameterDone);
        EXPECT_FLOAT_EQ(driven, 0.75f) << i;
        AnimatorStateInfo info;
        ASSERT_TRUE(jobs.playables[i]->GetStateInfo(0, 0, info));
        EXPECT_EQ(info.values[kStateInfoNameHash], i % 2 == 0 ? 20 : 10) << i;
    }
}

} // namespace
} // namespace animation_test
