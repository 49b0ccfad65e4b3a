#include "Runtime/Animation/AnimationModule.h"
#include "Runtime/Animation/Tests/AnimatorTestSupport.h"
#include "Runtime/Core/Math/Matrix4x4.h"
#include "Runtime/Core/Modules/ModuleInterfaces.h"

#include <gtest/gtest.h>

namespace animation_test
{
namespace
{

// An optimised Animator (no transform hierarchy) on a skeleton of the root,
// "Hips" and "Hips/Spine", placed at (1, 2, 3).
class AnimationModuleTest : public AnimatorTest
{
protected:
    void SetUp() override
    {
        AnimatorTest::SetUp();
        CreateAnimationModule();
    }
    void TearDown() override
    {
        DestroyAnimationModule();
        if (m_Avatar != nullptr)
            kinetra::DeleteAvatarConstant(m_Avatar, m_Skeleton.allocator);
        AnimatorTest::TearDown();
    }

    Animator* MakeOptimizedAnimator()
    {
        Animator* animator = MakeAnimator();
        animator->GetGameObject().QueryTransform()->SetPosition(Vector3f(1, 2, 3));
        m_Avatar = kinetra::NewAvatarConstant(m_Skeleton.skeleton, nullptr, nullptr, nullptr, nullptr, -1,
                                              kinetra::xform(), m_Skeleton.allocator);
        animator->SetHasTransformHierarchy(false);
        animator->SetAvatarConstant(m_Avatar);
        return animator;
    }

    static float Translation(const Matrix4x4f& m, int axis) { return m.m_Data[12 + axis]; }

    TestSkeleton m_Skeleton{{"Hips", "Hips/Spine"}};
    kinetra::AvatarConstant* m_Avatar = nullptr;
};

TEST_F(AnimationModuleTest, CreatingAndDestroyingTheModuleSetsAndClearsTheInterfaceAndTheJob)
{
    ASSERT_NE(GetIAnimation(), nullptr);
    EXPECT_EQ(GetIAnimation()->GetSkinMatricesFunction(), &AnimatedPoseSkinningJob);
    EXPECT_EQ(GetAnimatedPoseSkinningHook(), &AnimatedPoseSkinningJob);
    DestroyAnimationModule();
    EXPECT_EQ(GetIAnimation(), nullptr);
    EXPECT_EQ(GetAnimatedPoseSkinningHook(), nullptr);
    CreateAnimationModule();
}

TEST_F(AnimationModuleTest, BonesMapToSkeletonNodesOrFailWithTheAvatarMessage)
{
    IAnimation& animation = *GetIAnimation();
    Animator* withHierarchy = MakeAnimator(Animator::kCullNone, Animator::kUpdateNormal, false, nullptr, "Plain");
    Animator* optimized = MakeOptimizedAnimator();
    const uint32_t hips = ZlibNameHash("Hips"), spine = ZlibNameHash("Hips/Spine"), missing = ZlibNameHash("Tail");
    struct Case
    {
        const char* name;
        Animator* animator;
        std::vector<uint32_t> hashes;
        bool result;
        std::vector<uint16_t> indices;
        bool logs;
    };
    const Case cases[] = {
        {"with transform hierarchy", withHierarchy, {hips}, false, {7}, false},
        {"all found", optimized, {spine, hips, 0}, true, {2, 1, 0}, false},
        {"no bones", optimized, {}, true, {}, false},
        {"one missing", optimized, {hips, missing, spine}, false, {1, 0xFFFF, 7}, true},
    };
    for (const Case& test : cases)
    {
        SCOPED_TRACE(test.name);
        std::vector<uint16_t> indices(test.indices.size(), 7);
        LogCollector log;
        EXPECT_EQ(animation.ResolveBoneHashes(*test.animator, test.hashes.data(),
                                              static_cast<int32_t>(test.hashes.size()), indices.data()),
                  test.result);
        EXPECT_EQ(indices, test.indices);
        const std::vector<std::string> messages = log.Messages();
        if (test.logs)
            EXPECT_EQ(messages,
                      std::vector<std::string>{
                          "The input bones do not match the skeleton of the Avatar(NULL).\nPlease check if the "
                          "Avatar is generated in optimized mode, or if the Avatar is valid for the attached "
                          "SkinnedMeshRenderer."});
        else
            EXPECT_TRUE(messages.empty());
    }
}

TEST_F(AnimationModuleTest, TheSkinningJobWritesBoneMatricesFromThePose)
{
    Animator* animator = MakeOptimizedAnimator();
    const uint16_t bones[] = {1, 2};
    Matrix4x4f bind[2];
    bind[0].SetIdentity();
    bind[1].SetIdentity();
    bind[1].m_Data[14] = 7.0f;
    struct Case
    {
        const char* name;
        bool raw;
        bool bindPoses;
        float spineZ;
    };
    // The default pose puts every node at the Animator's place: relative to
    // the root that is the identity, raw it is the root's translation.
    const Case cases[] = {
        {"relative to the root", false, false, 0.0f},
        {"with bind poses", false, true, 7.0f},
        {"raw global matrices", true, true, 3.0f},
    };
    for (bool evaluated : {false, true})
        for (const Case& test : cases)
        {
            SCOPED_TRACE(std::string(test.name) + (evaluated ? ", evaluated" : ", default pose"));
            if (evaluated && !animator->GetAvatarSetup().records.m_Memory->m_SkeletonPoseOutputReady)
                Frame(0.1);
            Matrix4x4f out[2];
            SkinMatrixJobData job;
            job.animator = animator;
            job.skeletonIndices = bones;
            job.count = 2;
            job.bindPoses = test.bindPoses ? bind : nullptr;
            job.rawGlobalMatrices = test.raw;
            job.output = out;
            LogCollector log;
            AnimatedPoseSkinningJob(&job);
            EXPECT_TRUE(log.Messages().empty());
            EXPECT_NEAR(Translation(out[1], 2), test.spineZ, 1e-5f);
            EXPECT_NEAR(Translation(out[0], 0), test.raw ? 1.0f : 0.0f, 1e-5f);
            EXPECT_EQ(out[1].m_Data[15], 1.0f);
            EXPECT_EQ(out[1].m_Data[3], 0.0f);
            EXPECT_NEAR(out[1].m_Data[0], 1.0f, 1e-5f);
        }
}

TEST_F(AnimationModuleTest, WithoutAPoseTheJobLogsAndWritesIdentitiesAndWithoutBonesNothing)
{
    Animator* animator = MakeAnimator();
    const uint16_t bones[] = {0, 0};
    Matrix4x4f out[2];
    for (Matrix4x4f& m : out)
        for (float& f : m.m_Data)
            f = 5.0f;
    SkinMatrixJobData job;
    job.animator = animator;
    job.skeletonIndices = bones;
    job.output = out;
    {
        LogCollector log;
        AnimatedPoseSkinningJob(&job);
        EXPECT_TRUE(log.Messages().empty());
        EXPECT_EQ(out[0].m_Data[0], 5.0f);
    }
    job.count = 2;
    for (int run = 0; run < 2; ++run)
    {
        LogCollector log;
        AnimatedPoseSkinningJob(&job);
        EXPECT_EQ(log.Messages(), std::vector<std::string>{"no animated pose. thread failure."});
        Matrix4x4f identity;
        identity.SetIdentity();
        for (const Matrix4x4f& m : out)
            EXPECT_TRUE(std::equal(m.m_Data, m.m_Data + 16, identity.m_Data));
    }
}

TEST_F(AnimationModuleTest, BindingsRegisterAndUnregisterThroughTheModule)
{
    IAnimation& animation = *GetIAnimation();
    PropertyBindingCache& cache = *PropertyBindingCache::Get();
    IAnimationBinding binding;
    animation.RegisterBinding(25, 27, &binding);
    EXPECT_EQ(cache.GetCustomBinding(27), &binding);
    IAnimationBinding other;
    animation.UnregisterBinding(27, &other);
    EXPECT_EQ(cache.GetCustomBinding(27), &binding);
    animation.UnregisterBinding(27, &binding);
    EXPECT_EQ(cache.GetCustomBinding(27), nullptr);
}

TEST_F(AnimationModuleTest, TheAnimatorsFenceIsWhatTheModuleHandsOut)
{
    Animator* animator = MakeAnimator();
    const JobFence fence = GetIAnimation()->GetSkinningFence(*animator);
    EXPECT_EQ(fence.group, animator->GetJobFence().group);
    EXPECT_EQ(fence.version, animator->GetJobFence().version);
    EXPECT_EQ(GetIAnimation()->GetSkinningFence(*m_Controller).group, nullptr);
}

} // namespace
} // namespace animation_test
