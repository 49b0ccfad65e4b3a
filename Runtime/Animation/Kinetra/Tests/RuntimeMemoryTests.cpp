/*
 * Checks how the runtime's working memory is created, copied, freed and written as binary blobs,
 * and which names start-up registers. Constants usually come from a block allocator, while memory
 * whose release is tested comes from a CountingAllocator, whose live count must return to 0. The
 * blob tests write a live record through an AlignedBlobWriter, then read it at fixed byte offsets
 * or cast an aligned copy to the record type. Field order and size are therefore part of what is
 * tested. The start-up tests run in a fresh process, so earlier registrations can't affect them.
 */
#include "Runtime/Animation/Kinetra/RuntimeMemory.h"
#include "Runtime/Animation/Kinetra/Tests/Support/KinetraBuilders.h"
#include "Runtime/Serialization/AlignedBlobWriter.h"
#include "Runtime/Serialization/FieldRenameRegistry.h"
#include "Runtime/Serialization/SwapEndianBytes.h"
#include "Runtime/Core/Tests/RuntimeStaticsScope.h"
#include "Runtime/Mono/MonoScriptCache.h"
#include "TestSupport/FreshProcess.h"

#include <cstdlib>
#include <cstring>
#include <gtest/gtest.h>
#include <memory>

using namespace kinetra;
using namespace kinetra_test;

namespace
{
// One row pairs a list of value type numbers with the array length expected for each kind. The
// rows in use show the mapping: type 1 counts as a float, 3 as an int, 4 and 9 as bools, 6 as a
// position, 7 as a quaternion and 8 as a scale.
struct KindCountCase
{
    std::vector<uint32_t> types;
    uint32_t bools, ints, floats, positions, quaternions, scales;
};

void ExpectCounts(const ValueArray& v, const KindCountCase& c)
{
    EXPECT_EQ(v.m_BoolValues.size(), c.bools);
    EXPECT_EQ(v.m_IntValues.size(), c.ints);
    EXPECT_EQ(v.m_FloatValues.size(), c.floats);
    EXPECT_EQ(v.m_PositionValues.size(), c.positions);
    EXPECT_EQ(v.m_QuaternionValues.size(), c.quaternions);
    EXPECT_EQ(v.m_ScaleValues.size(), c.scales);
    // A count of 0 always goes with a null pointer.
    EXPECT_EQ(v.m_BoolValues.m_Data.IsNull(), c.bools == 0);
    EXPECT_EQ(v.m_IntValues.m_Data.IsNull(), c.ints == 0);
    EXPECT_EQ(v.m_FloatValues.m_Data.IsNull(), c.floats == 0);
    EXPECT_EQ(v.m_PositionValues.m_Data.IsNull(), c.positions == 0);
    EXPECT_EQ(v.m_QuaternionValues.m_Data.IsNull(), c.quaternions == 0);
    EXPECT_EQ(v.m_ScaleValues.m_Data.IsNull(), c.scales == 0);
}

// A blob copied to 16-aligned memory, read as the record tree it is.
struct AlignedBlob
{
    // std::aligned_alloc wants a size that is a multiple of the alignment, so the length is
    // rounded up to 16. The extra 16 keeps the request above zero for an empty blob. A blob of 166
    // bytes asks for 176 + 16 = 192.
    explicit AlignedBlob(const dynamic_array<uint8_t>& bytes)
        : data(static_cast<uint8_t*>(std::aligned_alloc(16, (bytes.size() + 15) / 16 * 16 + 16)))
    {
        std::memcpy(data.get(), bytes.data(), bytes.size());
    }
    // The reference points into data, so it must not outlive this AlignedBlob.
    template <class T> const T& As() const { return *reinterpret_cast<const T*>(data.get()); }
    struct Free
    {
        void operator()(uint8_t* p) const { std::free(p); }
    };
    // Memory from std::aligned_alloc has to go back through std::free, so the default deleter,
    // which uses delete, would be wrong here.
    std::unique_ptr<uint8_t, Free> data;
};

// Copies the bytes out instead of casting, so the offset need not be aligned for T. The caller
// keeps at + sizeof(T) within the blob.
template <class T> T ReadAt(const dynamic_array<uint8_t>& bytes, size_t at)
{
    T v;
    std::memcpy(&v, bytes.data() + at, sizeof(T));
    return v;
}

// In each state machine the first number is the state it starts in and the second its motion set
// count: state 2 with 3 sets, then state 1 with none. Parameters are sorted by kind in the order
// given here: floats {1.5, -2}, ints {7} and bools {true, false}, as the trigger shares the bool
// array.
ControllerSpec TwoLayerController()
{
    ControllerSpec spec;
    spec.layerDefaultWeights = {1.0f, 0.25f};
    spec.stateMachines = {StateMachineSpec{2, 3, 3}, StateMachineSpec{1, 0, 2}};
    spec.parameters = {{11, kFloatType, 1.5f}, {12, kBoolType, 1}, {13, kIntType, 7}, {14, kTriggerType, 0},
                       {15, kFloatType, -2.0f}};
    return spec;
}
} // namespace

TEST(RuntimeMemory, ValueArraysCountEachKindAndStartFromTheirDefaults)
{
    memory::ChainedAllocator blocks;
    CountingAllocator allocator;
    // The empty list and the list of types that belong to no kind (2, 5, 10, 0, 77) must both give
    // empty arrays, so unknown types are skipped. Between them the last two rows make each kind
    // non-empty at least once.
    const KindCountCase cases[] = {
        {{}, 0, 0, 0, 0, 0, 0},
        {{2, 5, 10, 0, 77}, 0, 0, 0, 0, 0, 0},
        {{1, 1, 1, 9, 7, 7}, 1, 0, 3, 0, 2, 0},
        {{4, 9, 3, 6, 8, 8, 8}, 2, 1, 0, 1, 0, 3},
    };
    for (const KindCountCase& c : cases)
    {
        // The constant comes from blocks and the array from the counting allocator, so live isn't
        // disturbed by the input data.
        ValueArray* values = NewValueArray(BuildValueConstant(c.types, blocks), allocator);
        ExpectCounts(*values, c);
        // A zeroed quaternion would not be a rotation, so the default is the identity with w = 1.
        for (const float4& q : values->m_QuaternionValues)
            EXPECT_TRUE(q.x == 0 && q.y == 0 && q.z == 0 && q.w == 1);
        // Scales start at 1 in all four components, w included, while positions start at 0.
        for (const float3& s : values->m_ScaleValues)
            EXPECT_TRUE(s.x == 1 && s.y == 1 && s.z == 1 && s.w == 1);
        for (const float3& p : values->m_PositionValues)
            EXPECT_TRUE(p.x == 0 && p.w == 0);
        for (bool b : values->m_BoolValues)
            EXPECT_FALSE(b);

        ValueArrayMask* mask = NewValueArrayMask(BuildValueConstant(c.types, blocks), allocator);
        // A mask keeps no flags for bools: its bool array is empty and null even in the last row,
        // where the values hold two.
        EXPECT_EQ(mask->m_BoolValues.size(), 0u);
        EXPECT_TRUE(mask->m_BoolValues.m_Data.IsNull());
        EXPECT_EQ(mask->m_FloatValues.size(), c.floats);
        EXPECT_EQ(mask->m_QuaternionValues.size(), c.quaternions);
        for (bool flag : mask->m_ScaleValues)
            EXPECT_FALSE(flag);
        DeleteValueArrayMask(mask, allocator);
        DeleteValueArray(values, allocator);
        // Checked inside the loop, so a leak is pinned to the case that caused it.
        EXPECT_EQ(allocator.live, 0);
    }
    DeleteValueArray(nullptr, allocator);
    DeleteValueArrayMask(nullptr, allocator);
}

TEST(RuntimeMemory, CopyingChangesOnlyTheCommonPrefixOfEachKind)
{
    memory::ChainedAllocator blocks;
    // Five floats and two ints here meet three floats and one quaternion below: the floats
    // overlap, while the ints and the quaternion exist on one side alone.
    ValueArray* five = NewValueArray(BuildValueConstant({1, 1, 1, 1, 1, 3, 3}, blocks), blocks);
    ValueArray* three = NewValueArray(BuildValueConstant({1, 1, 1, 7}, blocks), blocks);
    for (uint32_t i = 0; i < 5; ++i)
        five->m_FloatValues[i] = 10.0f + i;
    five->m_IntValues[0] = 4;
    // The number copied per kind is the smaller of the two sizes, so min(5, 3) = 3 floats. For
    // quaternions it is min(0, 1) = 0, and three keeps its identity default.
    CopyValueArray(*five, *three);
    ASSERT_EQ(three->m_FloatValues.size(), 3u);
    for (uint32_t i = 0; i < 3; ++i)
        EXPECT_EQ(three->m_FloatValues[i], 10.0f + i);
    EXPECT_EQ(three->m_QuaternionValues[0].w, 1.0f);
    // The other way round only the first three of five change.
    for (uint32_t i = 0; i < 3; ++i)
        three->m_FloatValues[i] = -1;
    // The floats of five become -1, -1, -1, 13, 14. Its int 4 survives too, because three has no
    // ints to copy over it.
    CopyValueArray(*three, *five);
    EXPECT_EQ(five->m_FloatValues[2], -1.0f);
    EXPECT_EQ(five->m_FloatValues[3], 13.0f);
    EXPECT_EQ(five->m_FloatValues[4], 14.0f);
    EXPECT_EQ(five->m_IntValues[0], 4);
}

TEST(RuntimeMemory, ControllerMemoryTakesTheConstantsDefaultsAndDeletesToZero)
{
    memory::ChainedAllocator blocks;
    CountingAllocator allocator;
    ControllerConstant* constant = BuildControllerConstant(TwoLayerController(), blocks);
    ControllerMemory* memory = NewControllerMemory(*constant, allocator);
    ASSERT_EQ(memory->m_LayerCount, 2u);
    EXPECT_EQ(memory->m_LayerWeights[0], 1.0f);
    EXPECT_EQ(memory->m_LayerWeights[1], 0.25f);
    EXPECT_EQ(memory->m_FirstEval, 0u);
    EXPECT_FALSE(memory->m_InPlayback);
    const ValueArray& values = *memory->m_Values;
    ASSERT_EQ(values.m_FloatValues.size(), 2u);
    EXPECT_EQ(values.m_FloatValues[0], 1.5f);
    EXPECT_EQ(values.m_FloatValues[1], -2.0f);
    EXPECT_EQ(values.m_IntValues[0], 7);
    ASSERT_EQ(values.m_BoolValues.size(), 2u);
    EXPECT_TRUE(values.m_BoolValues[0]);
    EXPECT_FALSE(values.m_BoolValues[1]);

    ASSERT_EQ(memory->m_StateMachineCount, 2u);
    const StateMachineMemory& first = *memory->m_StateMachineMemory[0];
    EXPECT_EQ(first.m_CurrentStateIndex, 2u);
    // Both indices start at all ones while m_InTransition is false. m_NextStateIndex starts at 0
    // instead, so its value alone can't tell whether a next state has been chosen.
    EXPECT_EQ(first.m_TransitionIndex, 0xFFFFFFFFu);
    EXPECT_EQ(first.m_TransitionSourceStateIndex, 0xFFFFFFFFu);
    EXPECT_EQ(first.m_TransitionType, 1u);
    EXPECT_EQ(first.m_NextStateIndex, 0u);
    for (float f : {first.m_CurrentStatePreviousTime, first.m_NextStateDuration, first.m_ExitStateSpeedModifier,
                    first.m_TransitionStartTime, first.m_TransitionTime, first.m_TransitionDuration,
                    first.m_TransitionOffset})
        EXPECT_EQ(f, 0.0f);
    EXPECT_FALSE(first.m_InTransition || first.m_ResetPlayableGraph || first.m_ActiveGotoState);
    // The weight array exists only where there are motion sets: three weights for the first
    // machine, a null pointer for the second, whose count is 0. Readers have to go by the count
    // before they touch the array.
    ASSERT_EQ(first.m_MotionSetCount, 3u);
    ASSERT_FALSE(first.m_MotionSetAutoWeightArray.IsNull());
    EXPECT_EQ(first.m_MotionSetAutoWeightArray[2], 0.0f);
    const StateMachineMemory& second = *memory->m_StateMachineMemory[1];
    EXPECT_EQ(second.m_CurrentStateIndex, 1u);
    EXPECT_TRUE(second.m_MotionSetAutoWeightArray.IsNull());

    // One call has to free the whole tree: the record, the layer weights, the values and each
    // state machine with its own array. A piece left behind would keep live above 0.
    DeleteControllerMemory(memory, allocator);
    EXPECT_EQ(allocator.live, 0);
    DeleteControllerMemory(nullptr, allocator);
    DeleteStateMachineMemory(nullptr, allocator);
    DeleteAvatarMemory(nullptr, allocator);

    // With no layers, state machines or values the record still exists, but its pointers are null,
    // and deletion has to cope with that.
    ControllerSpec empty;
    empty.withValues = false;
    ControllerMemory* bare = NewControllerMemory(*BuildControllerConstant(empty, blocks), allocator);
    EXPECT_EQ(bare->m_StateMachineCount, 0u);
    EXPECT_TRUE(bare->m_StateMachineMemory.IsNull());
    EXPECT_TRUE(bare->m_LayerWeights.IsNull());
    EXPECT_TRUE(bare->m_Values.IsNull());
    DeleteControllerMemory(bare, allocator);
    EXPECT_EQ(allocator.live, 0);
}

TEST(RuntimeMemory, ReleasingARunTimeConstantFreesItsPointerArraysAndRecord)
{
    CountingAllocator allocator;
    // The record is put together by hand from the counting allocator, because
    // ReleaseControllerConstant returns memory to the allocator it is given. Placement new runs
    // the constructor on the raw bytes, so fields not set below have their initial values.
    ControllerConstant* constant = new (allocator.Allocate(sizeof(ControllerConstant), 8)) ControllerConstant();
    constant->m_LayerArray.m_Count = 2;
    // Two OffsetPtr entries of 8 bytes each make up the 16 bytes, in step with m_Count = 2.
    constant->m_LayerArray.m_Data.Set(static_cast<OffsetPtr<LayerConstant>*>(allocator.Allocate(16, 8)));
    ReleaseControllerConstant(constant, allocator);
    EXPECT_EQ(allocator.live, 0);
    ReleaseControllerConstant(nullptr, allocator);
}

TEST(RuntimeMemory, AvatarMemoryStartsAtIdentityAndWritesA166ByteBlob)
{
    CountingAllocator allocator;
    AvatarMemory* avatar = NewAvatarMemory(nullptr, allocator);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(avatar) % 16, 0u);
    for (const xform* x : {&avatar->m_AvatarX, &avatar->m_LeftFootX, &avatar->m_RightFootX})
    {
        EXPECT_TRUE(x->t.x == 0 && x->t.w == 0 && x->q.x == 0 && x->q.w == 1 && x->s.x == 1 && x->s.w == 1);
    }
    EXPECT_EQ(avatar->m_PivotWeight, 0.5f);
    EXPECT_TRUE(avatar->m_FirstEval);
    EXPECT_FALSE(avatar->m_SkeletonPoseOutputReady);

    // These values differ from the defaults checked above, so a blob of a freshly created avatar
    // would not pass the reads below.
    avatar->m_LeftFootX.q = float4{0.5f, 0.5f, 0.5f, 0.5f};
    avatar->m_Pivot = float3{1, 2, 3, 4};
    avatar->m_PivotWeight = 0.75f;
    avatar->m_SkeletonPoseOutputReady = true;
    for (bool swap : {false, true})
    {
        dynamic_array<uint8_t> bytes(kMemTempAlloc);
        {
            AlignedBlobWriter writer(bytes, swap ? uint32_t(kTransferSwapEndianness) : 0u, -2);
            TransferAvatarMemory(*avatar, writer);
        }
        // Three xforms of 48 bytes make 144, the pivot adds 16, the weight 4 and the two flags 1
        // each: 144 + 16 + 4 + 2 = 166.
        ASSERT_EQ(bytes.size(), 166u);
        // Swapping the value back lets one set of expected numbers serve both byte orders.
        auto readFloat = [&](size_t at) {
            float f = ReadAt<float>(bytes, at);
            if (swap)
                SwapEndianBytes(f);
            return f;
        };
        // Inside an xform t, q and s take 16 bytes each, so the left foot's q.x lies at 48 + 16 =
        // 64.
        EXPECT_EQ(readFloat(48 + 16), 0.5f);
        EXPECT_EQ(readFloat(144 + 12), 4.0f);
        EXPECT_EQ(readFloat(160), 0.75f);
        EXPECT_EQ(bytes[164], 1u);
        EXPECT_EQ(bytes[165], 1u);
        // Without swapping the blob is a plain image of the record. Comparing just 166 bytes
        // leaves out any padding after the last flag.
        if (!swap)
            EXPECT_EQ(std::memcmp(bytes.data(), avatar, 166), 0);
    }
    DeleteAvatarMemory(avatar, allocator);
    EXPECT_EQ(allocator.live, 0);
}

TEST(RuntimeMemory, AControllerBlobIsTheRecordTreeItWasWrittenFrom)
{
    memory::ChainedAllocator blocks;
    ControllerMemory* live = NewControllerMemory(*BuildControllerConstant(TwoLayerController(), blocks), blocks);
    // Changes the record and both machines away from their defaults, so the comparison below
    // covers live state and not merely what the constant supplied.
    live->m_FirstEval = 1;
    live->m_StateMachineMemory[0]->m_MotionSetAutoWeightArray[1] = 0.5f;
    live->m_StateMachineMemory[0]->m_ResetPlayableGraph = true;
    live->m_StateMachineMemory[1]->m_TransitionTime = 0.3f;
    dynamic_array<uint8_t> bytes(kMemTempAlloc);
    {
        AlignedBlobWriter writer(bytes, 0, -2);
        TransferControllerMemory(*live, writer);
    }
    // The record's 45 bytes, then its pointer array at the next 8 bytes.
    EXPECT_EQ(ReadAt<int64_t>(bytes, 8), 48 - 8);
    // The stored offset is a distance from the pointer field itself: the field at byte 8 holds 40
    // and so leads to byte 48. Such distances stay right when the whole blob is copied elsewhere,
    // which is what makes reading the copy in place possible.
    const AlignedBlob blob(bytes);
    const ControllerMemory& copy = blob.As<ControllerMemory>();
    ASSERT_EQ(copy.m_StateMachineCount, 2u);
    ASSERT_EQ(copy.m_LayerCount, 2u);
    EXPECT_EQ(copy.m_LayerWeights[1], 0.25f);
    EXPECT_EQ(copy.m_FirstEval, 1u);
    for (uint32_t i = 0; i < 2; ++i)
    {
        const StateMachineMemory& a = *live->m_StateMachineMemory[i];
        const StateMachineMemory& b = *copy.m_StateMachineMemory[i];
        // Starts at m_CurrentStateIndex, 16 bytes into the 95. The motion set count and the
        // weights are compared separately below, because the distance in an OffsetPtr may differ
        // between the live tree and the blob even when the data agrees.
        EXPECT_EQ(std::memcmp(&a.m_CurrentStateIndex, &b.m_CurrentStateIndex, 95 - 16), 0) << i;
        EXPECT_EQ(a.m_MotionSetCount, b.m_MotionSetCount);
        for (uint32_t k = 0; k < a.m_MotionSetCount; ++k)
            EXPECT_EQ(a.m_MotionSetAutoWeightArray[k], b.m_MotionSetAutoWeightArray[k]);
        EXPECT_EQ(b.m_MotionSetAutoWeightArray.IsNull(), a.m_MotionSetCount == 0);
    }
    // Depth first: the first machine's weights lie before the second machine.
    EXPECT_LT(reinterpret_cast<const uint8_t*>(copy.m_StateMachineMemory[0]->m_MotionSetAutoWeightArray.Get()),
              reinterpret_cast<const uint8_t*>(copy.m_StateMachineMemory[1].Get()));
    const ValueArray& values = *copy.m_Values;
    ASSERT_EQ(values.m_FloatValues.size(), 2u);
    EXPECT_EQ(values.m_FloatValues[0], 1.5f);
    EXPECT_EQ(values.m_IntValues[0], 7);
    EXPECT_TRUE(values.m_BoolValues[0]);
    // No parameter is a position, so that array's pointer reads back as null.
    EXPECT_TRUE(values.m_PositionValues.m_Data.IsNull());

    // A machine's blob is 95 bytes before its weight array.
    dynamic_array<uint8_t> machine(kMemTempAlloc);
    {
        AlignedBlobWriter writer(machine, 0, -2);
        TransferStateMachineMemory(*live->m_StateMachineMemory[1], writer);
    }
    // The second machine has no motion sets, so nothing follows its record and the blob isn't
    // padded to a round size.
    EXPECT_EQ(machine.size(), 95u);
    dynamic_array<uint8_t> valueBlob(kMemTempAlloc);
    {
        AlignedBlobWriter writer(valueBlob, 0, -2);
        ValueArray empty;
        TransferValueArray(empty, writer);
    }
    // Six arrays, each with a count padded to 8 bytes and an 8-byte pointer, make 6 * 16 = 96.
    // Being empty, they add no data after the record.
    EXPECT_EQ(valueBlob.size(), 96u);
}

TEST(RuntimeMemory, ControllerBlobsWriteNullValuesAsZeroAndSwapOnlyWideFields)
{
    memory::ChainedAllocator blocks;
    ControllerSpec spec;
    spec.layerDefaultWeights = {1.0f};
    spec.withValues = false;
    ControllerMemory* live = NewControllerMemory(*BuildControllerConstant(spec, blocks), blocks);
    // Four different bytes make the order visible: a swapped 0x01020304 reads back as 0x04030201.
    live->m_FirstEval = 0x01020304u;
    live->m_InPlayback = true;
    for (bool swap : {false, true})
    {
        dynamic_array<uint8_t> bytes(kMemTempAlloc);
        {
            AlignedBlobWriter writer(bytes, swap ? uint32_t(kTransferSwapEndianness) : 0u, -2);
            TransferControllerMemory(*live, writer);
        }
        // An offset of 0 means null, and it looks the same in either byte order.
        EXPECT_EQ(ReadAt<int64_t>(bytes, 32), 0) << "null m_Values";
        EXPECT_EQ(ReadAt<uint32_t>(bytes, 40), swap ? 0x04030201u : 0x01020304u);
        EXPECT_EQ(ReadAt<uint32_t>(bytes, 16), swap ? 0x01000000u : 1u);
        EXPECT_EQ(bytes[44], 1u);
        // The layer weight follows the 45 bytes at its float alignment.
        EXPECT_EQ(bytes.size(), 52u);
    }
}

TEST(RuntimeMemory, StartUpRegistersTheStateRenameAndTheBehaviourMethodNames)
{
    ExpectInFreshProcess([] {
        RuntimeStaticsScope statics;
        InitializeAnimationRuntime();
        // The lookup goes from the current name to the former ones, so the key is m_PathID and the
        // answer m_ID.
        const FieldRenameRegistry::OldNames* old = FindOldFieldNames(nullptr, "StateConstant", "m_PathID");
        ASSERT_NE(old, nullptr);
        EXPECT_EQ(old->size(), 1u);
        EXPECT_STREQ(*old->begin(), "m_ID");
        const char* const names[] = {"OnStateEnter", "OnStateMove",         "OnStateIK",         "OnStateExit",
                                     "OnStateUpdate", "OnStateMachineEnter", "OnStateMachineExit"};
        // slots[i] belongs to names[i], and the names aren't in slot order: OnStateExit is 23 and
        // OnStateUpdate 24, ahead of OnStateMove at 25.
        const int32_t slots[] = {22, 25, 26, 23, 24, 27, 28};
        for (int i = 0; i < 7; ++i)
        {
            ASSERT_NE(GetScriptMethodName(slots[i]), nullptr) << slots[i];
            EXPECT_STREQ(GetScriptMethodName(slots[i]), names[i]);
        }
    });
}

TEST(RuntimeMemory, StartUpRegistersTheFourRenamesOnce)
{
    // The rename registry lives with the runtime statics; start-up runs
    // after them, as the module's initialisation does.
    ExpectInFreshProcess([] {
        RuntimeStaticsScope statics;
        InitializeAnimationRuntime();
        // Taken after the first start-up, so that an unchanged number after the second shows the
        // repeat left the registry alone.
        const uint32_t generation = GetFieldRenameGeneration();
        InitializeAnimationRuntime();
        EXPECT_EQ(GetFieldRenameGeneration(), generation);
        struct Rename
        {
            const char* type;
            const char* now;
            const char* old;
        };
        for (const Rename& r : {Rename{"ControllerConstant", "m_LayerCount", "m_HumanLayerCount"},
                                Rename{"ControllerConstant", "m_LayerArray", "m_HumanLayerArray"},
                                Rename{"AvatarConstant", "m_AvatarSkeleton", "m_Skeleton"},
                                Rename{"AvatarConstant", "m_AvatarSkeletonPose", "m_SkeletonPose"}})
        {
            const FieldRenameRegistry::OldNames* old = FindOldFieldNames(nullptr, r.type, r.now);
            ASSERT_NE(old, nullptr) << r.now;
            EXPECT_EQ(old->size(), 1u);
            EXPECT_STREQ(*old->begin(), r.old);
        }
    });
}
