#include "Runtime/Animation/Kinetra/ClipBindingSet.h"
#include "Runtime/Animation/Kinetra/Tests/Support/SkeletonBuilders.h"
#include "Runtime/Animation/Kinetra/TransformBinding.h"
#include "Runtime/Animation/Kinetra/ValueArrayOperations.h"

#include <gtest/gtest.h>

using namespace kinetra;
using namespace kinetra_test;

namespace
{
constexpr uint32_t kNone = TransformBinding::kNotBound;

// Four positions, quaternions and scales; node i of a chain bound to slot i
// where the table says so; a default pose with t.x = 100 + i.
struct BoundChain
{
    memory::ChainedAllocator blocks;
    CountingAllocator heap;
    const Skeleton* skeleton = BuildSkeleton(ChainSkeletonSpec(6), blocks);
    ValueArrayConstant* constant = BuildValueConstant({kPositionType, kPositionType, kPositionType, kPositionType,
                                                       kQuaternionType, kQuaternionType, kQuaternionType,
                                                       kQuaternionType, kScaleType, kScaleType, kScaleType, kScaleType},
                                                      blocks);
    ValueArray* values = NewValueArray(constant, heap);
    SkeletonPose* defaults = NewSkeletonPose(*skeleton, heap);
    SkeletonPose* pose = NewSkeletonPose(*skeleton, heap);
    TransformBinding bindings[6] = {{0, 0, 0},     {1, kNone, 1}, {kNone, kNone, kNone},
                                    {2, 2, kNone}, {3, 3, 3},     {kNone, 1, kNone}};

    BoundChain()
    {
        for (uint32_t i = 0; i < 6; ++i)
        {
            defaults->m_X[i].t.x = 100.0f + float(i);
            pose->m_X[i].t.x = -1.0f;
        }
        for (uint32_t k = 0; k < 4; ++k)
        {
            values->m_PositionValues[k] = float3{float(k), 0, 0, 0};
            values->m_QuaternionValues[k] = float4{0, 0, 0.1f * float(k), 1};
            values->m_ScaleValues[k] = float3{2.0f + float(k), 1, 1, 0};
        }
    }
    ~BoundChain()
    {
        DeleteValueArray(values, heap);
        DeleteSkeletonPose(defaults, heap);
        DeleteSkeletonPose(pose, heap);
        EXPECT_EQ(heap.live, 0);
    }
};
} // namespace

TEST(TransformBindings, WholeSkeletonWritesBoundSlotsAndDefaultsAndReadsBack)
{
    BoundChain c;
    int32_t humanMap[6] = {-1, -1, -1, -1, -1, 12};
    WriteValuesToSkeletonPose(6, *c.defaults, *c.values, c.bindings, *c.pose, humanMap, 1);
    EXPECT_EQ(c.pose->m_X[0].t.x, -1.0f); // before the first node
    EXPECT_EQ(c.pose->m_X[1].t.x, 1.0f);
    EXPECT_EQ(c.pose->m_X[1].s.x, 3.0f);
    EXPECT_EQ(c.pose->m_X[1].q.z, 0.0f); // default rotation
    EXPECT_EQ(c.pose->m_X[2].t.x, 102.0f);
    EXPECT_EQ(c.pose->m_X[3].q.z, 0.2f);
    EXPECT_EQ(c.pose->m_X[5].t.x, -1.0f); // written by the human

    // Reading back: unbound components contribute nothing.
    for (uint32_t i = 0; i < 6; ++i)
        c.pose->m_X[i].t.y = 10.0f + float(i);
    ReadSkeletonPoseToValues(6, *c.pose, c.bindings, *c.values);
    EXPECT_EQ(c.values->m_PositionValues[0].y, 10.0f);
    EXPECT_EQ(c.values->m_PositionValues[1].y, 11.0f);
    EXPECT_EQ(c.values->m_PositionValues[2].y, 13.0f);
    EXPECT_EQ(c.values->m_PositionValues[3].y, 14.0f);
    EXPECT_EQ(c.values->m_QuaternionValues[1].z, 0.0f); // from node 5's pose
}

TEST(TransformBindings, ChainsRunFromBelowTheStopNodeToTheNode)
{
    const struct
    {
        int32_t a, b;
        bool written[6];
    } cases[] = {
        {3, 3, {false, false, false, false, false, false}},
        {-1, 0, {false, false, false, false, false, false}},
        {3, 0, {false, true, true, true, false, false}},
        {4, -1, {true, true, true, true, true, false}},
    };
    for (const auto& k : cases)
    {
        BoundChain c;
        const int32_t map[6] = {0, 1, 2, 3, 4, 5};
        WriteChainFromValues(*c.skeleton, *c.defaults, *c.values, c.bindings, map, *c.pose, k.a, k.b);
        for (uint32_t i = 0; i < 6; ++i)
            EXPECT_EQ(c.pose->m_X[i].t.x != -1.0f, k.written[i]) << k.a << " " << k.b << " node " << i;

        for (uint32_t i = 0; i < 6; ++i)
            c.pose->m_X[i].t.z = 50.0f + float(i);
        ReadChainToValues(*c.skeleton, *c.pose, c.bindings, map, *c.values, k.a, k.b);
        EXPECT_EQ(c.values->m_PositionValues[2].z, k.written[3] ? 53.0f : 0.0f);
        EXPECT_EQ(c.values->m_PositionValues[0].z, k.written[0] ? 50.0f : 0.0f);
    }

    // Root side first: with the values' positions laid over the pose itself
    // (position 3k is node k's translation) and node a bound to node a - 1's,
    // a root-first walk carries node 0's translation down the whole chain.
    {
        BoundChain c;
        for (uint32_t i = 0; i < 6; ++i)
        {
            c.pose->m_X[i].t.x = float(i);
            c.bindings[i] = TransformBinding{i == 0 ? kNone : 3 * (i - 1), kNone, kNone};
        }
        ValueArray view;
        view.m_PositionValues.m_Count = 18;
        view.m_PositionValues.m_Data.Set(reinterpret_cast<float3*>(c.pose->m_X.Get()));
        const int32_t map[6] = {0, 1, 2, 3, 4, 5};
        WriteChainFromValues(*c.skeleton, *c.defaults, view, c.bindings, map, *c.pose, 3, 0);
        EXPECT_EQ(c.pose->m_X[1].t.x, 0.0f);
        EXPECT_EQ(c.pose->m_X[2].t.x, 0.0f);
        EXPECT_EQ(c.pose->m_X[3].t.x, 0.0f);
        EXPECT_EQ(c.pose->m_X[4].t.x, 4.0f);
    }

    // The node map sends chain nodes to other binding and default entries.
    BoundChain c;
    const int32_t shifted[6] = {1, 2, 3, 4, 5, 0};
    WriteChainFromValues(*c.skeleton, *c.defaults, *c.values, c.bindings, shifted, *c.pose, 1, 0);
    EXPECT_EQ(c.pose->m_X[1].t.x, 102.0f); // binding 2 is unbound: default 2
}

TEST(ClipBindingSets, NewSetsStartEmptyAndDeleteReleasesEverything)
{
    CountingAllocator heap;
    ClipBindingSet* set = NewClipBindingSet(3, 4, 2, heap);
    ASSERT_NE(set->m_Clips, nullptr);
    for (uint32_t i = 0; i < 3; ++i)
    {
        const unsigned char* bytes = reinterpret_cast<const unsigned char*>(&set->m_Clips[i]);
        for (size_t k = 0; k < sizeof(ClipBindingEntry); ++k)
            EXPECT_EQ(bytes[k], 0) << i << " " << k;
    }
    EXPECT_EQ(set->m_ParameterCurveIndex[0], -1);
    EXPECT_EQ(set->m_ParameterCurveIndex[1], -1);
    EXPECT_EQ(set->m_GravityWeightIndex, -1);
    EXPECT_EQ(set->m_SecondIndex, -1);
    EXPECT_EQ(set->m_Flags, 0);
    EXPECT_EQ(set->m_BoundValues, nullptr);

    memory::ChainedAllocator blocks;
    const ValueArrayConstant* constant = BuildValueConstant({kFloatType, kPositionType}, blocks);
    set->m_Masks[1] = NewValueArrayMask(constant, heap);
    set->m_Masks[3] = NewValueArrayMask(constant, heap);
    set->m_Clips[0].m_Binding.m_FloatIndex = static_cast<int16_t*>(heap.Allocate(2, 2));
    set->m_Clips[2].m_Binding.m_PositionIndex = static_cast<int16_t*>(heap.Allocate(2, 2));
    set->m_BoundValues = NewValueArrayConstant(kFloatType, 2, heap);
    DeleteClipBindingSet(set, heap);
    DeleteClipBindingSet(nullptr, heap);
    EXPECT_EQ(heap.live, 0);

    ClipBindingSet* empty = NewClipBindingSet(0, 0, 0, heap);
    EXPECT_EQ(empty->m_Clips, nullptr);
    EXPECT_EQ(empty->m_Masks, nullptr);
    DeleteClipBindingSet(empty, heap);
    EXPECT_EQ(heap.live, 0);
}
