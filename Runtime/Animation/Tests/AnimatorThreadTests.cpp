/*
 * Runs 64 Animators for 100 frames with the job system and the animation module in place, and
 * schedules a skinning job behind one Animator's fence in each frame. Hand positions judge the
 * Animators that write transforms, and a skin matrix judges the one that does not.
 */
#include "Runtime/Animation/AnimationModule.h"
#include "Runtime/Animation/Tests/AnimatorTestSupport.h"
#include "Runtime/Core/Jobs/JobSystem.h"
#include "Runtime/Core/Math/Matrix4x4.h"
#include "Runtime/Core/Modules/ModuleInterfaces.h"

#include <gtest/gtest.h>

#include <cmath>

namespace animation_test
{
namespace
{

class AnimatorThreadTest : public AnimatorTest
{
protected:
    void SetUp() override
    {
        CreateJobSystem();
        AnimatorTest::SetUp();
        CreateAnimationModule();
    }
    // Undoes SetUp in reverse. The avatar is deleted only after the base fixture is torn down,
    // since an Animator refers to it until then, and the job system goes last.
    void TearDown() override
    {
        DestroyAnimationModule();
        AnimatorTest::TearDown();
        if (m_Avatar != nullptr)
            kinetra::DeleteAvatarConstant(m_Avatar, m_Skeleton.allocator);
        DestroyJobSystem();
    }

    TestSkeleton m_Skeleton{{"Hips"}};
    kinetra::AvatarConstant* m_Avatar = nullptr;
};

// 64 Animators evaluate and write in job groups, two of them nested, while a
// skinning job reads an optimised Animator's pose after its fence.
TEST_F(AnimatorThreadTest, SixtyFourAnimatorsWithNestedOnesPlayInJobsBesideASkinningJob)
{
    std::vector<Animator*> animators;
    for (int i = 0; i < 62; ++i)
        animators.push_back(MakeAnimator(Animator::kCullNone, Animator::kUpdateNormal, false, nullptr,
                                         ("Actor" + std::to_string(i)).c_str()));
    Animator* outer = animators[0];
    animators.push_back(
        MakeAnimator(Animator::kCullNone, Animator::kUpdateNormal, false, &outer->GetGameObject(), "Inner"));
    Animator* skinned = MakeAnimator(Animator::kCullNone, Animator::kUpdateNormal, false, nullptr, "Skinned");
    m_Avatar = kinetra::NewAvatarConstant(m_Skeleton.skeleton, nullptr, nullptr, nullptr, nullptr, -1, kinetra::xform(),
                                          m_Skeleton.allocator);
    skinned->SetHasTransformHierarchy(false);
    skinned->SetAvatarConstant(m_Avatar);
    animators.push_back(skinned);
    ASSERT_EQ(animators.size(), 64u);

    const uint16_t bones[] = {1};
    Matrix4x4f matrices[1];
    SkinMatrixJobData job = SkinJobOf(skinned, bones, 1, matrices);
    double played = 0;
    for (int frame = 0; frame < 100; ++frame)
    {
        // A step of 1/64 is exact in binary, so the sum gathers no rounding error: 100 such steps
        // make 1.5625, which puts the hands at 0.5625.
        Frame(1.0 / 64);
        played += m_Time->GetDeltaTime();
        JobFence skin;
        ScheduleJobDepends(skin, GetIAnimation()->GetSkinMatricesFunction(), &job,
                           GetIAnimation()->GetSkinningFence(*skinned), 0);
        // Waiting here keeps the job from reading the pose while the next frame evaluates it, and
        // finishes the matrix before it is checked.
        SyncFence(skin);
    }
    for (Animator* animator : animators)
    {
        // Without a transform hierarchy this one has no hand movement to compare.
        if (animator == skinned)
            continue;
        EXPECT_NEAR(Hand(animator).GetLocalPosition().x, std::fmod(played, 1.0), 1e-4f)
            << animator->GetGameObject().GetName();
    }
    EXPECT_NEAR(matrices[0].m_Data[0], 1.0f, 1e-5f);
}

} // namespace
} // namespace animation_test
