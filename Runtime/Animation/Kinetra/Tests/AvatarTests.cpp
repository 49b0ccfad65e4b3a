/*
 * Checks how avatar records are created, what they start with and who frees them. A constant is
 * made first, and the input, output and workspace are sized from it: a skeleton or human that is
 * absent leaves the matching poses null. Source skeletons and poses live in a chained allocator,
 * while the records come from a counting heap, so a live count of 0 at the end shows that the
 * records were released without touching the caller's data.
 */
#include "Runtime/Animation/Kinetra/Avatar.h"
#include "Runtime/Animation/Kinetra/Tests/Support/SkeletonBuilders.h"

#include <cstring>
#include <gtest/gtest.h>

using namespace kinetra;
using namespace kinetra_test;

namespace
{
// A default transform, compared by bytes so that unused fourth components have to match as well.
const xform kIdentity{};
} // namespace

TEST(AvatarRecords, TheGenericAvatarHasNothingButTheIdentityRootMotion)
{
    CountingAllocator heap;
    AvatarConstant* constant = NewGenericAvatarConstant(heap);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(constant) % 16, 0u);
    EXPECT_TRUE(constant->m_AvatarSkeleton.IsNull());
    EXPECT_TRUE(constant->m_AvatarSkeletonPose.IsNull());
    EXPECT_TRUE(constant->m_DefaultPose.IsNull());
    EXPECT_TRUE(constant->m_Human.IsNull());
    EXPECT_TRUE(constant->m_HumanToAvatarIndex.IsNull());
    EXPECT_TRUE(constant->m_AvatarToHumanIndex.IsNull());
    EXPECT_TRUE(constant->m_RootMotionSkeleton.IsNull());
    EXPECT_TRUE(constant->m_RootMotionToAvatarIndex.IsNull());
    EXPECT_EQ(constant->m_HumanToAvatarCount, 0u);
    EXPECT_EQ(constant->m_AvatarToHumanCount, 0u);
    EXPECT_EQ(constant->m_RootMotionToAvatarCount, 0u);
    // Values are combined with a bitwise or, which is 0 only when all of them are 0.
    EXPECT_EQ(constant->m_Reserved[0] | constant->m_Reserved[1] | constant->m_Reserved2, 0u);
    EXPECT_EQ(constant->m_RootMotionNode, -1);
    EXPECT_EQ(std::memcmp(&constant->m_RootMotionX, &kIdentity, sizeof(xform)), 0);

    AvatarInput* input = NewAvatarInput(constant, heap);
    EXPECT_EQ(input->m_DeltaTime, 0.0f);
    EXPECT_EQ(input->m_TargetIndex, -1);
    EXPECT_EQ(input->m_TargetTime, 1.0f);
    EXPECT_EQ(input->m_PivotWeight, 1.0f);
    EXPECT_EQ(input->m_StabilizeFeet | input->m_KeepHumanPose | input->m_LinearVelocityBlending, 0);

    AvatarOutput* output = NewAvatarOutput(*constant, heap);
    for (SkeletonPose* pose : output->m_HumanSkeletonPose)
        EXPECT_EQ(pose, nullptr);
    EXPECT_EQ(output->m_ComputeHints | output->m_RunIK | output->m_PoseOutputPending, 0);
    EXPECT_EQ(std::memcmp(&output->m_RootX, &kIdentity, sizeof(xform)), 0);

    // Without a skeleton there is nothing to pose, so the hierarchy choice makes no difference
    // here.
    for (const bool hierarchy : {false, true})
    {
        AvatarWorkspace* workspace = NewAvatarWorkspace(*constant, hierarchy, heap);
        EXPECT_EQ(workspace->m_SkeletonPose, nullptr);
        EXPECT_EQ(workspace->m_SkeletonMatrixPose, nullptr);
        EXPECT_EQ(workspace->m_HumanPose, nullptr);
        DeleteAvatarWorkspace(workspace, heap);
    }
    DeleteAvatarOutput(output, heap);
    DeleteAvatarInput(input, heap);
    // Deleted last, since the input, output and workspaces were made from it.
    DeleteAvatarConstant(constant, heap);
    EXPECT_EQ(heap.live, 0);
}

TEST(AvatarRecords, HumanMapsTakeTheFirstAvatarNodeAndTheLastHumanNode)
{
    memory::ChainedAllocator blocks;
    SkeletonSpec avatarSpec = ChainSkeletonSpec(5);
    // Id 2 appears twice here and twice in the human skeleton, which makes the two maps resolve
    // duplicates; id 9 below has no avatar node at all.
    avatarSpec.ids = {1, 2, 3, 2, 4};
    SkeletonSpec humanSpec = ChainSkeletonSpec(4);
    humanSpec.ids = {2, 9, 4, 2};
    const Skeleton* avatar = BuildSkeleton(avatarSpec, blocks);
    const Skeleton* humanSkeleton = BuildSkeleton(humanSpec, blocks);
    const HumanDescription* human = BuildHumanDescription(humanSkeleton, blocks);
    const SkeletonPose* pose = BuildSkeletonPose(std::vector<xform>(5), blocks);

    CountingAllocator heap;
    xform rootMotion;
    rootMotion.t = float3{0, 1, 0, 0};
    // The same five-node pose serves as both the avatar pose and the default pose, and no root
    // motion skeleton is given, so that map must come out empty.
    AvatarConstant* constant = NewAvatarConstant(avatar, pose, pose, human, nullptr, 2, rootMotion, heap);
    EXPECT_EQ(constant->m_AvatarSkeleton.Get(), avatar);
    EXPECT_EQ(constant->m_Human.Get(), human);
    EXPECT_EQ(constant->m_RootMotionX.t.y, 1.0f);
    ASSERT_EQ(constant->m_HumanToAvatarCount, 4u);
    // Human nodes 0 and 3 both carry id 2 and both find avatar node 1, the first with that id, not
    // node 3. Id 9 gives -1, and id 4 is avatar node 4.
    const int32_t humanToAvatar[4] = {1, -1, 4, 1};
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(constant->m_HumanToAvatarIndex[size_t(i)], humanToAvatar[i]) << i;
    ASSERT_EQ(constant->m_AvatarToHumanCount, 5u);
    // This is the map above turned round, with later human nodes overwriting earlier ones: avatar
    // node 1 was reached from human nodes 0 and 3 and keeps 3. Avatar node 3 also has id 2 but no
    // human node chose it, so it holds -1.
    const int32_t avatarToHuman[5] = {-1, 3, -1, -1, 2};
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(constant->m_AvatarToHumanIndex[size_t(i)], avatarToHuman[i]) << i;
    EXPECT_EQ(constant->m_RootMotionToAvatarCount, 0u);

    AvatarOutput* output = NewAvatarOutput(*constant, heap);
    for (SkeletonPose* p : output->m_HumanSkeletonPose)
    {
        ASSERT_NE(p, nullptr);
        // Sized by the human skeleton's 4 nodes, whereas the workspace poses below follow the
        // avatar's 5.
        EXPECT_EQ(p->m_Count, 4u);
    }
    AvatarWorkspace* flat = NewAvatarWorkspace(*constant, false, heap);
    ASSERT_NE(flat->m_SkeletonPose, nullptr);
    EXPECT_EQ(flat->m_SkeletonMatrixPose->m_Count, 5u);
    ASSERT_NE(flat->m_HumanPose, nullptr);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(flat->m_SecondHumanPose) % 16, 0u);
    // Goals start with a valid identity rotation, not with zeroed memory.
    EXPECT_EQ(flat->m_HumanPose->m_GoalArray[1].m_X.q.w, 1.0f);
    AvatarWorkspace* hierarchy = NewAvatarWorkspace(*constant, true, heap);
    EXPECT_NE(hierarchy->m_SkeletonPose, nullptr);
    // Matrices are kept only for the flat layout; with a transform hierarchy the workspace has
    // just the skeleton pose.
    EXPECT_EQ(hierarchy->m_SkeletonMatrixPose, nullptr);

    memory::ChainedAllocator valueBlocks;
    BindAvatarWorkspace(*hierarchy, true, BuildValueConstant({kFloatType, kQuaternionType}, valueBlocks), heap);
    ASSERT_NE(hierarchy->m_Motion, nullptr);
    EXPECT_EQ(hierarchy->m_Values->m_QuaternionValues.size(), 1u);
    DeleteAvatarWorkspace(flat, heap);
    DeleteAvatarWorkspace(hierarchy, heap);
    DeleteAvatarOutput(output, heap);
    // Frees the constant and its index maps. The skeletons, poses and human description it refers
    // to remain in blocks.
    DeleteAvatarConstant(constant, heap);
    EXPECT_EQ(heap.live, 0);
    // The caller's records are untouched.
    EXPECT_EQ(avatar->m_NodeCount, 5u);
}

TEST(AvatarRecords, AGenericRootMotionNodeMapsItsChainToTheAvatar)
{
    memory::ChainedAllocator blocks;
    SkeletonSpec avatarSpec = ChainSkeletonSpec(4);
    avatarSpec.ids = {5, 6, 7, 8};
    SkeletonSpec chainSpec = ChainSkeletonSpec(3);
    chainSpec.ids = {5, 7, 42};
    const Skeleton* avatar = BuildSkeleton(avatarSpec, blocks);
    const Skeleton* chain = BuildSkeleton(chainSpec, blocks);
    CountingAllocator heap;
    // No human and no poses, just the avatar skeleton and a separate root motion chain. Ids 5, 7
    // and 42 are looked up among 5, 6, 7 and 8, which gives 0, 2 and -1.
    AvatarConstant* constant = NewAvatarConstant(avatar, nullptr, nullptr, nullptr, chain, 2, xform{}, heap);
    ASSERT_EQ(constant->m_RootMotionToAvatarCount, 3u);
    EXPECT_EQ(constant->m_RootMotionToAvatarIndex[0], 0);
    EXPECT_EQ(constant->m_RootMotionToAvatarIndex[1], 2);
    EXPECT_EQ(constant->m_RootMotionToAvatarIndex[2], -1);
    EXPECT_TRUE(constant->m_AvatarToHumanIndex.IsNull());
    AvatarWorkspace* workspace = NewAvatarWorkspace(*constant, true, heap);
    // The human avatar above gets a skeleton pose in the same hierarchy mode; this one, with
    // neither human nor poses, does not.
    EXPECT_EQ(workspace->m_SkeletonPose, nullptr);
    DeleteAvatarWorkspace(workspace, heap);
    DeleteAvatarConstant(constant, heap);
    EXPECT_EQ(heap.live, 0);
}

TEST(AvatarRecords, AnAnimatorWithoutAvatarRunsOnAGenericOneItOwns)
{
    CountingAllocator heap;
    AvatarRecords records = SetUpAvatarRecords(nullptr, false, heap);
    ASSERT_NE(records.m_Constant, nullptr);
    // This flag decides whether ReleaseAvatarRecords frees the constant too.
    EXPECT_TRUE(records.m_OwnsConstant);
    EXPECT_EQ(records.m_Constant->m_RootMotionNode, -1);
    EXPECT_NE(records.m_Memory, nullptr);
    EXPECT_EQ(records.m_Input->m_TargetIndex, -1);
    EXPECT_EQ(records.m_Workspace->m_SkeletonPose, nullptr);
    ReleaseAvatarRecords(records, heap);
    EXPECT_EQ(records.m_Constant, nullptr);
    EXPECT_EQ(heap.live, 0);

    AvatarConstant* shared = NewGenericAvatarConstant(heap);
    AvatarRecords borrowed = SetUpAvatarRecords(shared, true, heap);
    EXPECT_FALSE(borrowed.m_OwnsConstant);
    ReleaseAvatarRecords(borrowed, heap);
    // The one live allocation is the shared constant. A borrowed constant survives the release and
    // must be deleted by whoever made it.
    EXPECT_EQ(heap.live, 1);
    DeleteAvatarConstant(shared, heap);
    EXPECT_EQ(heap.live, 0);
}
