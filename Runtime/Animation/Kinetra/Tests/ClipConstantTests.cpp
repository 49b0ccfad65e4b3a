/*
 * Checks how a ClipMuscleConstant is built, described in a type tree and read from stored data.
 * StoredClip turns a ClipConstantData into bytes with their own tree, and ReadClipInto reads these
 * through a ChainedAllocator into a ReadClip that the tests inspect. The runtime's type tree is
 * also compared with the one the data tools write. The constant lives in the test's allocator,
 * which therefore has to outlast every look at it.
 */
#include "Runtime/Animation/Kinetra/Tests/KinetraTestSupport.h"
#include "Runtime/Core/Tests/LogCapture.h"
#include "Runtime/Serialization/TypeTreeBuilder.h"

#include <gtest/gtest.h>

#include <memory>

using kinetra::ClipMuscleConstant;
using kinetra::memory::ChainedAllocator;
using tools::animation::ClipConstantData;
using namespace kinetra_test;

namespace
{
// Compares exactly, without a tolerance. A transform that is merely zeroed fails, since q.w and
// the three scale components have to be 1.
bool IsIdentity(const kinetra::xform& x)
{
    return x.t.x == 0 && x.t.y == 0 && x.t.z == 0 && x.q.x == 0 && x.q.y == 0 && x.q.z == 0 && x.q.w == 1 &&
           x.s.x == 1 && x.s.y == 1 && x.s.z == 1;
}

// Looks at direct children only and returns the first one with the name. Without a match the
// iterator is null, so callers can also test that a field is absent.
TypeTreeIterator Child(TypeTreeIterator node, const char* name)
{
    for (TypeTreeIterator c = node.Children(); !c.IsNull(); c = c.Next())
        if (std::string(c.Name()) == name)
            return c;
    return TypeTreeIterator();
}

// Opens a Base root first, because BuildMuscleClipTypeTree adds the size and the constant below
// the node that is open. The tests therefore start at the root's children.
void BuildClipTree(TypeTree& tree)
{
    TypeTreeBuilder builder(0, tree, nullptr, 0);
    builder.BeginTransfer("Base", "AnimationClip", nullptr, 0);
    uint32_t size = 0;
    kinetra::BuildMuscleClipTypeTree(builder, size);
    builder.EndTransfer();
}

// A clip with data in every section.
ClipConstantData FullClip()
{
    ClipConstantData c;
    c.streamedData = {1, 2, 3, 4};
    // The counts have to agree with the data: 2 streamed, 3 dense and 2 constant curves make the 7
    // bindings below, and 2 frames of 3 dense curves need 6 samples.
    c.streamedCurveCount = 2;
    c.denseFrameCount = 2;
    c.denseCurveCount = 3;
    c.denseSampleRate = 30;
    c.denseBeginTime = 0.5f;
    c.denseSamples = {1, 2, 3, 4, 5, 6};
    c.constants = {7, 8};
    for (uint32_t i = 0; i < 7; ++i)
        c.binding.push_back({100 + i, 200 + i, 1, i});
    c.startTime = 0.25f;
    c.stopTime = 2;
    c.averageSpeed = {1, 2, 3};
    c.startX.t = {4, 5, 6};
    // Goal 3 and index 154 are the last of 4 and 155 elements, so a read that stops short or is
    // shifted loses them.
    c.deltaPose.dof[51] = 0.75f;
    c.deltaPose.goals[3].hintT = {9, 8, 7};
    c.deltaPose.right.dof[19] = 0.5f;
    c.indexArray[0] = 3;
    c.indexArray[154] = 6;
    c.valueDeltas = {{1, 2}, {3, 4}};
    c.referencePose = {0.5f, 1.5f};
    c.mirror = true;
    c.heightFromFeet = true;
    // A new constant has true here, so a false after reading can only come from the stored data.
    c.keepOriginalPositionY = false;
    return c;
}

} // namespace

TEST(ClipConstant, NewConstantHasTheNewValues)
{
    auto c = std::make_unique<ClipMuscleConstant>();
    EXPECT_EQ(c->m_StopTime, 1.0f);
    EXPECT_EQ(c->m_StartTime, 0.0f);
    EXPECT_TRUE(c->m_KeepOriginalPositionY);
    EXPECT_FALSE(c->m_LoopTime);
    for (int32_t index : c->m_IndexArray.m_Data)
        EXPECT_EQ(index, -1);
    EXPECT_TRUE(c->m_Clip.IsNull());
    EXPECT_TRUE(c->m_ValueArrayDelta.empty() && c->m_ValueArrayDelta.m_Data.IsNull());
    EXPECT_TRUE(IsIdentity(c->m_StartX) && IsIdentity(c->m_LeftFootStartX) && IsIdentity(c->m_RightFootStartX));
    const kinetra::HumanPose& pose = c->m_DeltaPose;
    EXPECT_TRUE(IsIdentity(pose.m_RootX) && IsIdentity(pose.m_LeftHandPose.m_GrabX) &&
                IsIdentity(pose.m_RightHandPose.m_GrabX));
    for (const kinetra::HumanGoal& goal : pose.m_GoalArray.m_Data)
    {
        EXPECT_TRUE(IsIdentity(goal.m_X));
        EXPECT_EQ(goal.m_WeightT, 0.0f);
    }
    for (float dof : pose.m_DoFArray.m_Data)
        EXPECT_EQ(dof, 0.0f);
    EXPECT_EQ(kinetra::ValueConstant().m_Type, 10u);
}

TEST(ClipConstant, TypeTreeDescribesTheStoredLayout)
{
    TypeTree tree;
    BuildClipTree(tree);
    // Siblings stand in stream order: the size has to come before the constant so that a reader
    // can reserve memory for it in time.
    TypeTreeIterator size = tree.Root().Children();
    ASSERT_FALSE(size.IsNull());
    EXPECT_STREQ(size.Name(), "m_MuscleClipSize");
    EXPECT_STREQ(size.Type(), "unsigned int");
    EXPECT_EQ(size->m_ByteSize, 4);
    TypeTreeIterator clip = size.Next();
    EXPECT_STREQ(clip.Name(), "m_MuscleClip");
    EXPECT_STREQ(clip.Type(), "ClipMuscleConstant");
    EXPECT_EQ(clip->m_Version, 2);
    EXPECT_TRUE(clip.Next().IsNull());

    const TypeTreeIterator clipData = Child(clip, "m_Clip");
    EXPECT_STREQ(clipData.Type(), "OffsetPtr");
    EXPECT_STREQ(clipData.Children().Name(), "data");
    EXPECT_STREQ(clipData.Children().Type(), "Clip");
    EXPECT_TRUE(clipData.Children().Next().IsNull());
    EXPECT_STREQ(Child(clip, "m_ValueArrayDelta").Type(), "vector");
    EXPECT_STREQ(Child(clip, "m_IndexArray").Type(), "staticvector");
    EXPECT_STREQ(Child(Child(clip, "m_DeltaPose"), "m_GoalArray").Type(), "staticvector");
    // A float3 stores three floats.
    const TypeTreeIterator speed = Child(clip, "m_AverageSpeed");
    EXPECT_STREQ(speed.Type(), "float3");
    EXPECT_EQ(speed->m_ByteSize, 12);
    EXPECT_TRUE(Child(speed, "w").IsNull());

    // One alignment, after m_HeightFromFeet; every other node of the constant
    // carries no flag.
    for (uint32_t i = clip.GetIndex() + 1; i < tree.GetNodeCount(); ++i)
    {
        // Going on by index reaches the constant's nodes at every depth: descendants follow their
        // parent, and the constant was just shown to be the last child of the root.
        TypeTreeIterator node(&tree, i);
        const uint32_t expected = std::string(node.Name()) == "m_HeightFromFeet" ? kMetaAlignAfter : 0u;
        EXPECT_EQ(node->m_MetaFlag, expected) << node.Name();
    }
    // The constant does not align itself but contains a node that does, which this flag records.
    // That is why the loop starts one node later.
    EXPECT_EQ(clip->m_MetaFlag, static_cast<uint32_t>(kMetaChildAligns));

    // The data tools, written from the layout alone, describe the same tree.
    TypeTree written;
    ToTypeTree(StoredClip(ClipConstantData{}).tree, written);
    EXPECT_EQ(DescribeTree(written.Root().Children()), DescribeTree(tree.Root().Children()));
}

// The checks have a function of their own because a failing ASSERT returns only from the function
// it is in. A failure in one byte order still lets the other run.
static void ExpectFullClip(bool bigEndian);

TEST(ClipConstant, ConvertingReadFillsEveryPartFromTheClipsAllocator)
{
    for (bool bigEndian : {false, true})
        ExpectFullClip(bigEndian);
}

static void ExpectFullClip(bool bigEndian)
{
    SCOPED_TRACE(bigEndian ? "big-endian" : "little-endian");
    ChainedAllocator allocator;
    ReadClip r;
    // The swap flag is set just when the bytes were stored big-endian, so both rounds have to end
    // in the same values. 1234 is the stored size, which has to come back in r.size.
    ReadClipInto(StoredClip(FullClip(), 1234, bigEndian), allocator, r, bigEndian ? kTransferSwapEndianness : 0u);
    ASSERT_NE(r.constant, nullptr);
    EXPECT_FALSE(r.corrupted);
    EXPECT_EQ(r.size, 1234u);
    const ClipMuscleConstant& c = *r.constant;
    EXPECT_EQ(reinterpret_cast<uintptr_t>(&c) % 16, 0u);
    EXPECT_EQ(c.m_StartTime, 0.25f);
    EXPECT_EQ(c.m_StopTime, 2.0f);
    EXPECT_EQ(c.m_AverageSpeed.x, 1.0f);
    EXPECT_EQ(c.m_AverageSpeed.z, 3.0f);
    // The spare float of the slot is not in the stream.
    EXPECT_EQ(c.m_AverageSpeed.w, 0.0f);
    EXPECT_EQ(c.m_StartX.t.y, 5.0f);
    EXPECT_EQ(c.m_DeltaPose.m_DoFArray[51], 0.75f);
    EXPECT_EQ(c.m_DeltaPose.m_GoalArray[3].m_HintT.x, 9.0f);
    EXPECT_EQ(c.m_DeltaPose.m_RightHandPose.m_DoFArray[19], 0.5f);
    EXPECT_EQ(c.m_IndexArray[0], 3);
    EXPECT_EQ(c.m_IndexArray[1], -1);
    EXPECT_EQ(c.m_IndexArray[154], 6);
    ASSERT_EQ(c.m_ValueArrayDelta.size(), 2u);
    EXPECT_EQ(c.m_ValueArrayDelta[1].m_Stop, 4.0f);
    ASSERT_EQ(c.m_ValueArrayReferencePose.size(), 2u);
    EXPECT_EQ(c.m_ValueArrayReferencePose[1], 1.5f);
    EXPECT_TRUE(c.m_Mirror);
    EXPECT_TRUE(c.m_HeightFromFeet);
    EXPECT_FALSE(c.m_KeepOriginalPositionY);

    ASSERT_FALSE(c.m_Clip.IsNull());
    const kinetra::Clip& clip = *c.m_Clip;
    EXPECT_EQ(reinterpret_cast<uintptr_t>(&clip) % 8, 0u);
    ASSERT_EQ(clip.m_StreamedClip.data.size(), 4u);
    EXPECT_EQ(clip.m_StreamedClip.data[3], 4u);
    EXPECT_EQ(clip.m_DenseClip.m_FrameCount, 2);
    EXPECT_EQ(clip.m_DenseClip.m_SampleRate, 30.0f);
    ASSERT_EQ(clip.m_DenseClip.m_SampleArray.size(), 6u);
    EXPECT_EQ(clip.m_DenseClip.m_SampleArray[5], 6.0f);
    ASSERT_FALSE(clip.m_Binding.IsNull());
    ASSERT_EQ(clip.m_Binding->m_ValueArray.size(), 7u);
    EXPECT_EQ(clip.m_Binding->m_ValueArray[6].m_ID, 106u);
    EXPECT_EQ(clip.m_Binding->m_ValueArray[6].m_Index, 6u);

    // The curve index space runs streamed, dense, then constant curves.
    EXPECT_EQ(kinetra::ClipCurveCount(clip), 7u);
    // Two streamed and three dense curves take the indexes 0 to 4, so the constants start at 5.
    // Index 4 is still dense and 7 is one past the end; both give null.
    ASSERT_NE(kinetra::ConstantCurveValue(clip, 5), nullptr);
    EXPECT_EQ(*kinetra::ConstantCurveValue(clip, 5), 7.0f);
    EXPECT_EQ(*kinetra::ConstantCurveValue(clip, 6), 8.0f);
    EXPECT_EQ(kinetra::ConstantCurveValue(clip, 4), nullptr);
    EXPECT_EQ(kinetra::ConstantCurveValue(clip, 7), nullptr);
}

// Covers stored counts above the capacity (5 goals for 4, 200 indexes for 155) and below it (3 and
// 10). Surplus elements are dropped, and elements that were not stored keep the values of a new
// constant.
TEST(ClipConstant, StaticVectorsReadUpToTheirCapacity)
{
    struct Case
    {
        size_t goals;
        size_t indexes;
    };
    for (const Case& k : {Case{5, 200}, Case{3, 10}})
    {
        ClipConstantData stored;
        stored.deltaPose.goals.assign(k.goals, tools::animation::Goal{});
        for (size_t i = 0; i < k.goals; ++i)
            stored.deltaPose.goals[i].weightT = static_cast<float>(i + 1);
        stored.indexArray.assign(k.indexes, 4);
        stored.stopTime = 3; // a field after both
        ChainedAllocator allocator;
        ReadClip r;
        ReadClipInto(StoredClip(stored), allocator, r);
        ASSERT_NE(r.constant, nullptr);
        const auto& goals = r.constant->m_DeltaPose.m_GoalArray;
        for (size_t i = 0; i < 4; ++i)
        {
            if (i < k.goals)
                EXPECT_EQ(goals[i].m_WeightT, static_cast<float>(i + 1));
            else
            {
                EXPECT_EQ(goals[i].m_WeightT, 0.0f);
                EXPECT_TRUE(IsIdentity(goals[i].m_X));
            }
        }
        for (size_t i = 0; i < 155; ++i)
            EXPECT_EQ(r.constant->m_IndexArray[i], i < k.indexes ? 4 : -1) << i;
        // Right only if the surplus was skipped in the stream: with 200 stored indexes, 45 have to
        // be passed over before the stop time. Such a surplus does not count as corruption.
        EXPECT_EQ(r.constant->m_StopTime, 3.0f);
        EXPECT_FALSE(r.corrupted);
    }
}

// Version 1 data ignores its stored loop time and uses the loop blend instead; version 2 keeps the
// two apart. The flags differ in each case, as equal ones could not show which was used.
TEST(ClipConstant, VersionOneTakesLoopTimeFromLoopBlend)
{
    struct Case
    {
        int16_t version;
        bool loopTime, loopBlend, expected;
    };
    for (const Case& k : {Case{1, false, true, true}, Case{1, true, false, false}, Case{2, false, true, false},
                          Case{2, true, false, true}})
    {
        ClipConstantData stored;
        stored.version = k.version;
        stored.loopTime = k.loopTime;
        stored.loopBlend = k.loopBlend;
        ChainedAllocator allocator;
        ReadClip r;
        ReadClipInto(StoredClip(stored), allocator, r);
        ASSERT_NE(r.constant, nullptr);
        EXPECT_EQ(r.constant->m_LoopTime, k.expected) << k.version << k.loopTime << k.loopBlend;
        EXPECT_EQ(r.constant->m_LoopBlend, k.loopBlend);
    }
}

// The clip and its binding exist here although they hold nothing, unlike in a new constant, where
// m_Clip is null. The arrays inside have no data, so their size has to be checked before use.
TEST(ClipConstant, EmptyArraysAreNull)
{
    ChainedAllocator allocator;
    ReadClip r;
    ReadClipInto(StoredClip(ClipConstantData{}), allocator, r);
    ASSERT_NE(r.constant, nullptr);
    EXPECT_EQ(r.constant->m_ValueArrayReferencePose.size(), 0u);
    EXPECT_TRUE(r.constant->m_ValueArrayReferencePose.m_Data.IsNull());
    EXPECT_TRUE(r.constant->m_Clip->m_ConstantClip.data.m_Data.IsNull());
    EXPECT_TRUE(r.constant->m_Clip->m_Binding->m_ValueArray.m_Data.IsNull());
}

// A second read into the same constant keeps the clip and its binding but takes new memory for the
// arrays. Pointers to array data must not be kept across a read, while the old clip pointer sees
// the new contents.
TEST(ClipConstant, ReadingAgainReusesTheConstantAndItsClip)
{
    ChainedAllocator allocator;
    ReadClip r;
    const tools::BuiltObject stored = StoredClip(FullClip());
    ReadClipInto(stored, allocator, r);
    ASSERT_NE(r.constant, nullptr);
    ClipMuscleConstant* constant = r.constant;
    const kinetra::Clip* clip = r.constant->m_Clip.Get();
    const float* samples = clip->m_DenseClip.m_SampleArray.data();
    const kinetra::ValueArrayConstant* binding = clip->m_Binding.Get();
    const kinetra::ValueDelta* deltas = constant->m_ValueArrayDelta.data();

    ReadClipInto(stored, allocator, r);
    EXPECT_EQ(r.constant, constant);
    EXPECT_EQ(r.constant->m_Clip.Get(), clip);
    EXPECT_EQ(clip->m_Binding.Get(), binding);
    EXPECT_NE(clip->m_DenseClip.m_SampleArray.data(), samples);
    EXPECT_NE(r.constant->m_ValueArrayDelta.data(), deltas);
    EXPECT_EQ(clip->m_DenseClip.m_SampleArray[5], 6.0f);
}

TEST(ClipConstant, TheStoredSizePutsTheWholeConstantInOneBlock)
{
    ClipConstantData stored = FullClip();
    // 3000 floats take 12000 bytes. Without a stored size the constant spreads over several
    // blocks, while one block of 20000 bytes holds all of it, with the constant at its start.
    stored.denseSamples.assign(3000, 1.0f);
    for (uint32_t size : {0u, 20000u})
    {
        ChainedAllocator allocator;
        ReadClip r;
        ReadClipInto(StoredClip(stored, size), allocator, r);
        ASSERT_NE(r.constant, nullptr);
        size_t blocks = 0;
        for (const ChainedAllocator::Block* b = allocator.GetHead(); b != nullptr; b = b->next)
            ++blocks;
        if (size == 0)
            EXPECT_GT(blocks, 1u);
        else
        {
            EXPECT_EQ(blocks, 1u);
            EXPECT_EQ(allocator.GetHead()->capacity, 20000u);
            EXPECT_EQ(static_cast<const void*>(r.constant), allocator.GetHead()->data);
        }
    }
}

TEST(ClipConstant, WithoutMemoryTheClipStaysWithoutConstant)
{
    // Plays a heap that is used up. It is declared before the allocator that points to it, and so
    // is destroyed after it.
    class NoMemory : public kinetra::memory::Allocator
    {
    public:
        void* Allocate(size_t, size_t) override { return nullptr; }
        void Deallocate(void*) override {}
    } none;
    ChainedAllocator allocator(4096, &none);
    ReadClip r;
    ReadClipInto(StoredClip(FullClip()), allocator, r);
    EXPECT_EQ(r.constant, nullptr);
    EXPECT_EQ(allocator.GetHead(), nullptr);
}

// Damaged data: counts beyond the bytes left read as empty and mark the data
// as corrupted, a cut stream reads what it holds, a re-typed field is left.
TEST(ClipConstant, DamagedDataNeverOverreads)
{
    ClipConstantData stored = FullClip();
    tools::BuiltObject object = StoredClip(stored);
    {
        // The reference pose's count: find its bytes (count 2, then 0.5, 1.5).
        tools::BuiltObject damaged = object;
        // The floats are little-endian: 0x3f000000 is 0.5 and 0x3fc00000 is 1.5. Searching for the
        // bytes spares the test a fixed offset that would break with the layout.
        const uint8_t pattern[] = {2, 0, 0, 0, 0, 0, 0, 0x3f, 0, 0, 0xc0, 0x3f};
        auto at = std::search(damaged.data.begin(), damaged.data.end(), std::begin(pattern), std::end(pattern));
        ASSERT_NE(at, damaged.data.end());
        // The count becomes 0x0fffffff, about 268 million floats or 1 GB, far more than the bytes
        // that follow. The array has to end up empty, not partly filled.
        at[0] = 0xff;
        at[1] = 0xff;
        at[2] = 0xff;
        at[3] = 0x0f;
        LogCapture log;
        ChainedAllocator allocator;
        ReadClip r;
        ReadClipInto(damaged, allocator, r);
        ASSERT_NE(r.constant, nullptr);
        EXPECT_TRUE(r.corrupted);
        EXPECT_EQ(r.constant->m_ValueArrayReferencePose.size(), 0u);
        EXPECT_TRUE(r.constant->m_ValueArrayReferencePose.m_Data.IsNull());
        EXPECT_EQ(log.Count("corrupted"), 1);
        // The other arrays are untouched by it.
        EXPECT_EQ(r.constant->m_ValueArrayDelta.size(), 2u);
    }
    // The cuts fall inside the 4-byte size at the start, after a third of the data, and 5 bytes
    // before the end. Only the flag is checked, since what gets filled depends on the cut.
    for (size_t cut : {size_t{3}, object.data.size() / 3, object.data.size() - 5})
    {
        tools::BuiltObject truncated = object;
        truncated.data.resize(cut);
        LogCapture log;
        ChainedAllocator allocator;
        ReadClip r;
        ReadClipInto(truncated, allocator, r);
        EXPECT_TRUE(r.corrupted) << cut;
    }
    {
        // m_ValueArrayReferencePose stored as a plain int: not read.
        tools::FieldWriter w(74, "AnimationClip", 6);
        w.UInt("m_MuscleClipSize", 0);
        // The name matches but the stored type does not, so the int has to be passed over for
        // m_StopTime behind it to read as 4.
        w.Begin("ClipMuscleConstant", "m_MuscleClip", 0, 2).Int("m_ValueArrayReferencePose", 5).Float("m_StopTime", 4);
        w.End();
        ChainedAllocator allocator;
        ReadClip r;
        ReadClipInto(w.Finish(), allocator, r);
        ASSERT_NE(r.constant, nullptr);
        EXPECT_TRUE(r.constant->m_ValueArrayReferencePose.m_Data.IsNull());
        EXPECT_EQ(r.constant->m_StopTime, 4.0f);
        // Absent parts keep their new values.
        EXPECT_TRUE(r.constant->m_Clip.IsNull());
        EXPECT_TRUE(r.constant->m_KeepOriginalPositionY);
    }
}
