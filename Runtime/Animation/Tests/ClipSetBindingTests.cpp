/*
 * Checks how the curve bindings of several clips are merged into one ClipSetBindings. Each test
 * builds clips with MakeClip, builds a set from them, and reads back the merged slots and the
 * per-clip maps that lead from a slot to a curve index, where -1 means the clip has no curve for
 * it. Slots are shared by the whole set, whereas maps belong to one clip and keep the order in
 * which the clips were given. A built set must go back through DestroyClipSetBindings with the
 * same allocator, or the fixture's TearDown fails.
 */
#include "Runtime/Animation/ClipSetBindings.h"

#include "Runtime/Animation/Kinetra/Memory/ChainedAllocator.h"
#include "Runtime/Animation/Kinetra/NameIdentifiers.h"
#include "Runtime/Animation/Kinetra/Tests/Support/KinetraBuilders.h"
#include "Runtime/Animation/Tests/BindingTestSupport.h"

#include <cstring>

namespace animation_test
{
namespace
{

using ClipSetBindingTest = BindingTest;

TEST_F(ClipSetBindingTest, QuaternionAndEulerCurvesOfOneTransformShareAQuaternionSlot)
{
    // A quaternion takes 4 curves and Euler angles take 3. The custom type 10 + 3 asks for
    // rotation order 3.
    AnimationClip* clips[] = {MakeClip({TransformCurve(7, 2)}, 4), MakeClip({TransformCurve(7, 4, 10 + 3)}, 3)};
    ClipSetBindings* set = BuildPlayableClipSetBindings(clips, 2, allocator);
    ASSERT_EQ(set->transformCount, 1u);
    const kinetra::ClipBindingEntry* maps = set->setConstant->m_Clips;
    // The slot is common, but the map tells which form the clip delivers: clip 0 fills the
    // quaternion index and clip 1 the Euler index, and the other index stays -1.
    EXPECT_EQ(maps[0].m_Binding.m_QuaternionIndex[0], 0);
    EXPECT_EQ(maps[0].m_Binding.m_EulerIndex[0], -1);
    EXPECT_EQ(maps[1].m_Binding.m_QuaternionIndex[0], -1);
    EXPECT_EQ(maps[1].m_Binding.m_EulerIndex[0], 0);
    EXPECT_EQ(maps[1].m_Binding.m_RotationOrder[0], 3);
    EXPECT_EQ(maps[0].m_Clip, clips[0]);
    DestroyClipSetBindings(set, allocator);
}

TEST_F(ClipSetBindingTest, EulerCurvesWithAnOrderOutsideTheRuntimesNameNoCurve)
{
    // 9 and 16 lie just outside the accepted custom types 10 to 15; 0 and 255 are the ends of the
    // byte.
    for (uint8_t customType : {uint8_t(0), uint8_t(9), uint8_t(16), uint8_t(255)})
    {
        SCOPED_TRACE(customType);
        AnimationClip* clip = MakeClip({TransformCurve(7, 4, customType)}, 3);
        ClipSetBindings* set = BuildPlayableClipSetBindings(&clip, 1, allocator);
        // The binding still takes a transform slot. It is the clip's curve that is dropped, not
        // the slot.
        ASSERT_EQ(set->transformCount, 1u);
        EXPECT_EQ(set->setConstant->m_Clips[0].m_Binding.m_EulerIndex[0], -1);
        DestroyClipSetBindings(set, allocator);
    }
}

TEST_F(ClipSetBindingTest, BindingsPastTheClipsCurvesNameNoCurve)
{
    // Two curves in the clip, bindings for 1 + 3 + 4.
    AnimationClip* clip = MakeClip({FieldCurve(23, 1, 1), TransformCurve(2, 1), TransformCurve(3, 2)}, 2);
    ClipSetBindings* set = BuildPlayableClipSetBindings(&clip, 1, allocator);
    const kinetra::ClipValueBinding& map = set->setConstant->m_Clips[0].m_Binding;
    // The float takes curve 0. The position would need curves 1 to 3 but the clip ends after curve
    // 1, so it is dropped whole rather than bound in part.
    EXPECT_EQ(map.m_FloatIndex[0], 0);
    EXPECT_EQ(map.m_PositionIndex[0], -1);
    EXPECT_EQ(map.m_QuaternionIndex[0], -1);
    DestroyClipSetBindings(set, allocator);
}

TEST_F(ClipSetBindingTest, ConstantTransformCurvesFollowTheAnimatedOnesWhenEqualInEveryClip)
{
    // Path 1 position animated; path 2 scale constant and equal; path 3
    // position constant but different between the clips.
    const std::vector<GenericBinding> bindings = {TransformCurve(1, 1), TransformCurve(2, 3), TransformCurve(3, 1)};
    // Curves 0 to 2 are dense and belong to path 1, constants 3 to 5 to path 2 and constants 6 to
    // 8 to path 3.
    AnimationClip* clips[] = {MakeClip(bindings, 3, {2, 2, 2, 5, 5, 5}), MakeClip(bindings, 3, {2, 2, 2, 6, 6, 6})};
    ClipSetBindings* set = BuildPlayableClipSetBindings(clips, 2, allocator);
    ASSERT_EQ(set->transformCount, 3u);
    // Path 3 counts as animated because its constant is 5 in one clip and 6 in the other. Path 2
    // therefore moves to the end, although it was bound second.
    EXPECT_EQ(set->animatedTransformCount, 2u);
    EXPECT_EQ(set->transformBindings[0].path, 1u);
    EXPECT_EQ(set->transformBindings[1].path, 3u);
    EXPECT_EQ(set->transformBindings[2].path, 2u);
    // Three values, one for each scale component of path 2, are stored once for the whole set.
    ASSERT_EQ(set->constantValueCount, 3u);
    EXPECT_EQ(set->constantValues[0], 2.0f);
    EXPECT_EQ(set->constantValues[2], 2.0f);
    // Only the animated curves must be sampled: path 3's curve ends at 9.
    EXPECT_EQ(set->setConstant->m_Clips[0].m_CurveCount, 9u);
    DestroyClipSetBindings(set, allocator);
}

TEST_F(ClipSetBindingTest, BindingsSortAndTakeSlotsByKind)
{
    // The list is shuffled on purpose for the sort. Its six floats and four transforms ask for 6 +
    // 12 = 18 curves and the clip has 14, which does not matter here: slots come from the
    // bindings, not from the curves.
    const std::vector<GenericBinding> bindings = {
        FieldCurve(212, 0, 50, true, 23),
        FieldCurve(114, 5, 40, false, 0, 9),
        FieldCurve(114, 5, 40, false, 0, 3),
        FieldCurve(23, 2, 30),
        TransformCurve(9, 3),
        TransformCurve(4, 1),
        TransformCurve(2, 4, 10),
        TransformCurve(1, 1),
        FieldCurve(23, 1, 31),
        FieldCurve(25, 0, 60, false, 26),
        FieldCurve(25, 0, 61),
    };
    AnimationClip* clip = MakeClip(bindings, 14);
    ClipSetBindings* set = BuildPlayableClipSetBindings(&clip, 1, allocator);
    ASSERT_EQ(set->transformCount, 4u);
    // Pairs of path and attribute. The kind decides first, with position before rotation before
    // scale, and the path orders equal kinds, so path 9 comes last for its scale.
    const uint32_t transformOrder[][2] = {{1, 1}, {4, 1}, {2, 4}, {9, 3}};
    for (uint32_t i = 0; i < 4; ++i)
    {
        EXPECT_EQ(set->transformBindings[i].path, transformOrder[i][0]);
        EXPECT_EQ(set->transformBindings[i].attribute, transformOrder[i][1]);
    }
    ASSERT_EQ(set->floatCount, 6u);
    // Class comes first (23, 25, 114), then path, so 31 on path 1 precedes 30 on path 2. In class
    // 25 the plain binding 61 precedes 60, which has a custom type.
    const uint32_t floatOrder[] = {31, 30, 61, 60, 40, 40};
    for (uint32_t i = 0; i < 6; ++i)
        EXPECT_EQ(set->floatBindings[i].attribute, floatOrder[i]) << i;
    // The two bindings of attribute 40 differ just in their script, and the lower script goes
    // first although it was listed second.
    EXPECT_EQ(set->floatBindings[4].script, 3);
    ASSERT_EQ(set->objectReferenceCount, 1u);

    const kinetra::ValueArrayConstant& values = *set->setConstant->m_BoundValues;
    // 6 floats, 1 object reference and 4 transforms make 11 values, laid out in that order.
    ASSERT_EQ(values.m_ValueArray.m_Count, 11u);
    const uint32_t types[] = {1, 1, 1, 1, 1, 1, 3, 6, 6, 7, 8};
    // The index starts again at 0 for each type, so it is a position within the type and not
    // within the whole array.
    const uint32_t indices[] = {0, 1, 2, 3, 4, 5, 0, 0, 1, 0, 0};
    for (uint32_t i = 0; i < 11; ++i)
    {
        EXPECT_EQ(values.m_ValueArray[i].m_Type, types[i]) << i;
        EXPECT_EQ(values.m_ValueArray[i].m_Index, indices[i]) << i;
    }
    // Entry 7 is the first transform, after 6 floats and 1 object reference, and its ID is the
    // path of that binding.
    EXPECT_EQ(values.m_ValueArray[7].m_ID, 1u);
    EXPECT_EQ(set->setConstant->m_SecondIndex, 4);
    DestroyClipSetBindings(set, allocator);
}

TEST_F(ClipSetBindingTest, AnimatorCurvesFeedParametersGravityWeightAndHumanoidValues)
{
    const uint32_t gravity = kinetra::BuiltInNameID(kinetra::kBuiltInGravityWeight);
    // Class 95 curves are told apart by attribute. The third has custom type 8 and is a humanoid
    // value, so it takes no float slot and the float count is 2.
    const std::vector<GenericBinding> bindings = {FieldCurve(95, 0, 777), FieldCurve(95, 0, gravity),
                                                  FieldCurve(95, 0, 555, false, 8)};
    AnimationClip* clip = MakeClip(bindings, 3, {}, {{0, 20}});
    kinetra::memory::ChainedAllocator constants(kMemAnimation);
    const kinetra::ValueArrayConstant* parameters =
        kinetra_test::BuildValueConstant({kinetra::kFloatType, kinetra::kFloatType}, constants);
    // The clip animates 777 and not 123, so the first parameter gets -1 and the second a curve.
    // The index list runs parallel to the parameters.
    parameters->m_ValueArray[0].m_ID = 123;
    parameters->m_ValueArray[1].m_ID = 777;
    ClipSetBindings* set = BuildClipSetBindings(&clip, 1, 2, parameters, allocator);
    ASSERT_EQ(set->floatCount, 2u);
    const kinetra::ClipBindingSet& constant = *set->setConstant;
    EXPECT_EQ(constant.m_ParameterCurveIndex[0], -1);
    // Whether 777 or the gravity weight sorts first depends on the hash value, so the expected
    // index is read from the sorted bindings.
    EXPECT_EQ(constant.m_ParameterCurveIndex[1], set->floatBindings[0].attribute == 777 ? 0 : 1);
    EXPECT_EQ(constant.m_GravityWeightIndex, set->floatBindings[0].attribute == gravity ? 0 : 1);
    // The third argument of the build asks for 2 masks. No controller is given, so the entries
    // exist but stay null.
    EXPECT_EQ(constant.m_MaskCount, 2u);
    EXPECT_EQ(constant.m_Masks[0], nullptr);
    // The humanoid value's index entry reaches past the bound curves.
    EXPECT_EQ(constant.m_Clips[0].m_CurveCount, 21u);
    DestroyClipSetBindings(set, allocator);
}

TEST_F(ClipSetBindingTest, NullAndConstantlessClipsKeepTheirPositionsWithEmptyMaps)
{
    // This clip has a binding but no clip data, so path 1 must not produce a slot. The single
    // transform comes from the third clip.
    AnimationClip* bare = NewClip();
    bare->m_ClipBindingConstant.genericBindings.push_back(TransformCurve(1, 1));
    AnimationClip* clips[] = {nullptr, bare, MakeClip({TransformCurve(2, 1)}, 3)};
    ClipSetBindings* set = BuildPlayableClipSetBindings(clips, 3, allocator);
    ASSERT_EQ(set->setConstant->m_ClipCount, 3u);
    EXPECT_EQ(set->transformCount, 1u);
    // A clip that cannot be bound has null index arrays, not arrays filled with -1, so code that
    // reads a map has to test for null first.
    EXPECT_EQ(set->setConstant->m_Clips[0].m_Binding.m_PositionIndex, nullptr);
    EXPECT_EQ(set->setConstant->m_Clips[1].m_Clip, bare);
    EXPECT_EQ(set->setConstant->m_Clips[1].m_Binding.m_PositionIndex, nullptr);
    EXPECT_EQ(set->setConstant->m_Clips[2].m_Binding.m_PositionIndex[0], 0);
    DestroyClipSetBindings(set, allocator);
    // Without a controller there is no set at all, and nothing to destroy.
    EXPECT_EQ(BuildControllerClipSetBindings(nullptr, {}, allocator), nullptr);
}

TEST_F(ClipSetBindingTest, CollidingKeysStayDistinctAcrossGrowth)
{
    // Attribute a with path a * 65537 lands every key in bucket 0.
    std::vector<GenericBinding> bindings;
    for (uint32_t a = 10; a < 110; ++a)
        bindings.push_back(FieldCurve(23, a * 65537u, a));
    // Repeats one of the 100 bindings, so 101 bindings must still give 100 slots.
    bindings.push_back(bindings[5]);
    AnimationClip* clip = MakeClip(bindings, 101);
    ClipSetBindings* set = BuildPlayableClipSetBindings(&clip, 1, allocator);
    ASSERT_EQ(set->floatCount, 100u);
    // Path and attribute must still belong together after sorting, which shows that no key was
    // merged with another of its bucket.
    for (uint32_t i = 0; i < 100; ++i)
        EXPECT_EQ(set->floatBindings[i].attribute * 65537u, set->floatBindings[i].path);
    DestroyClipSetBindings(set, allocator);
}

TEST_F(ClipSetBindingTest, LayerMasksIncludeWhatTheSkeletonMaskWeights)
{
    kinetra::memory::ChainedAllocator constants(kMemAnimation);
    kinetra_test::ControllerSpec spec;
    spec.layerDefaultWeights = {1, 1};
    kinetra::ControllerConstant* controller = kinetra_test::BuildControllerConstant(spec, constants);
    kinetra::SkeletonMask* mask = kinetra_test::NewBuiltRecord<kinetra::SkeletonMask>(constants);
    // Path 5 has weight 1 and path 6 weight 0. Only layer 1 gets this mask, so layer 0 keeps all
    // values.
    kinetra_test::FillBuiltArray(
        mask->m_Data, {kinetra::SkeletonMaskElement{5, 1.0f}, kinetra::SkeletonMaskElement{6, 0.0f}}, constants);
    controller->m_LayerArray[1]->m_SkeletonMask.Set(mask);
    // Two positions, one float and one scale need 3 + 3 + 1 + 3 = 10 curves.
    AnimationClip* clip =
        MakeClip({TransformCurve(5, 1), TransformCurve(6, 1), FieldCurve(23, 6, 1), TransformCurve(0, 3)}, 10);
    ClipSetBindings* set =
        BuildControllerClipSetBindings(controller, {PPtr<AnimationClip>(clip), PPtr<AnimationClip>()}, allocator);
    ASSERT_NE(set, nullptr);
    const kinetra::ClipBindingSet& constant = *set->setConstant;
    // The empty clip reference still counts, so clip indices stay those of the controller's list.
    ASSERT_EQ(constant.m_ClipCount, 2u);
    const kinetra::ValueArrayMask& all = *constant.m_Masks[0];
    const kinetra::ValueArrayMask& some = *constant.m_Masks[1];
    EXPECT_TRUE(all.m_PositionValues[0] && all.m_PositionValues[1] && all.m_FloatValues[0] && all.m_ScaleValues[0]);
    EXPECT_TRUE(some.m_PositionValues[0]);
    // Path 6 is weighted 0, so its position is left out. The float on the same path stays in, as
    // the weights act on transform values.
    EXPECT_FALSE(some.m_PositionValues[1]);
    EXPECT_TRUE(some.m_FloatValues[0]);
    // Path 0 has no element in the mask and is still included.
    EXPECT_TRUE(some.m_ScaleValues[0]);
    DestroyClipSetBindings(set, allocator);
}

} // namespace
} // namespace animation_test
