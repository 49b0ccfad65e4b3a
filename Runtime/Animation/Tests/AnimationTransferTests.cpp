/*
 * Checks how animation clips and animator controllers move through the serialization paths: plain,
 * byte-swapped and converting reads, writes, pointer remapping and cloning. A typical test builds
 * small source data, has the data tool turn it into stored bytes, reads those into a new object
 * and then inspects its fields or writes it out again. Comparing written bytes stands in for
 * comparing fields one by one. The read helpers return false for a good read, hence the many
 * ASSERT_FALSE calls.
 */
#include "Runtime/Animation/AnimatorController.h"
#include "Runtime/Animation/Tests/ClipTestSupport.h"
#include "Runtime/Animation/Tests/ControllerTestSupport.h"
#include "Runtime/Objects/ObjectCloning.h"
#include "Runtime/Serialization/ConvertingBinaryReader.h"
#include "Runtime/Serialization/PointerRemapTransfer.h"

#include <gtest/gtest.h>

#include <cstring>

using namespace animation_test;
namespace ad = tools::animation;

namespace
{
using AnimationTransferTest = ClipTest;

// Copies with memcpy because the offset need not be aligned for a uint32_t. The word comes out in
// host byte order, and the caller must make sure that four bytes exist at the offset, as nothing
// is checked here.
uint32_t WordAt(const std::vector<uint8_t>& bytes, size_t at)
{
    uint32_t word = 0;
    std::memcpy(&word, bytes.data() + at, 4);
    return word;
}

// Logs the ids in the order the transfer asks for them and answers with a shifted id, so a test
// can see both the visiting order and whether the answer was stored back: 11 becomes 1011.
class ControllerRemapRecorder : public GenerateIDFunctor
{
public:
    InstanceID GenerateInstanceID(InstanceID id, uint32_t) override
    {
        seen.push_back(id);
        return id + 1000;
    }
    std::vector<InstanceID> seen;
};
} // namespace

TEST_F(AnimationTransferTest, DataOfEitherByteOrderReadsIntoEqualObjects)
{
    for (bool compressed : {false, true})
    {
        const ad::ClipData data = SmallClipData(compressed);
        std::vector<std::vector<uint8_t>> written;
        // Kind 0 reads the data as written, kind 1 reads it with its bytes in the other order, and
        // kind 2 reads the unswapped data through the converting path. The three objects are then
        // written the same way, so a field that one path misreads shows up as a byte difference.
        for (int kind = 0; kind < 3; ++kind)
        {
            AnimationClip* clip = NewClip("Walk");
            const tools::BuiltObject stored = ad::WriteAnimationClip(data, kind == 1);
            if (kind == 2)
                ASSERT_FALSE(ReadClip(*clip, stored));
            else
                ASSERT_FALSE(ReadStreamObject(*clip, stored.data, kind == 1));
            ASSERT_NE(clip->GetMuscleClip(), nullptr) << kind;
            EXPECT_EQ(clip->m_ClipBindingConstant.genericBindings[1].classID, 95) << kind;
            EXPECT_EQ(clip->m_RotationCurves.size(), 1u);
            written.push_back(WriteStreamObject(*clip));
        }
        EXPECT_EQ(written[0], written[1]) << compressed;
        EXPECT_EQ(written[0], written[2]) << compressed;
        // What the clip writes is what the data tool wrote.
        if (!compressed)
            EXPECT_EQ(written[0], ad::WriteAnimationClip(data, false).data);
    }
    const ad::ControllerData data = SmallControllerData({11, 12});
    std::vector<std::vector<uint8_t>> written;
    for (int kind = 0; kind < 3; ++kind)
    {
        AnimatorController* controller = NewTestController("Small");
        const tools::BuiltObject stored = ad::WriteAnimatorController(data, kind == 1);
        if (kind == 2)
            ASSERT_FALSE(ReadAgainstStoredTree(
                stored, 0, [&](ConvertingBinaryReader& reader) { controller->TransferReadConverting(reader); },
                kMemAnimation));
        else
            ASSERT_FALSE(ReadStreamObject(*controller, stored.data, kind == 1));
        // The fields are checked before the write, because three paths that went wrong in the same
        // way would still give equal bytes.
        const kinetra::ControllerConstant* constant = controller->GetControllerConstant();
        ASSERT_NE(constant, nullptr);
        // 3F 80 00 00 in the big-endian data.
        EXPECT_EQ(constant->m_StateMachineArray[0]->m_StateConstantArray[0]->m_Speed, 1.0f);
        EXPECT_EQ(controller->GetAnimationClips().at(1).m_InstanceID, 12);
        written.push_back(WriteStreamObject(*controller));
    }
    EXPECT_EQ(written[0], written[1]);
    EXPECT_EQ(written[0], written[2]);
    EXPECT_EQ(written[0], ad::WriteAnimatorController(data, false).data);
}

TEST_F(AnimationTransferTest, WritingAControllerWithoutConstantWritesAndKeepsADefaultOne)
{
    AnimatorController* controller = NewTestController("Ctrl");
    // A recognizable size shows that creating the default constant during the write leaves the
    // stored value alone: 777 must come out again as the third word.
    controller->GetFields().m_ControllerSize = 777;
    const std::vector<uint8_t> bytes = WriteStreamObject(*controller);
    ASSERT_NE(controller->GetControllerConstant(), nullptr);
    // Name: count 4, "Ctrl"; then the size as stored and the constant.
    const std::vector<uint32_t> expected = {4,   0x6C727443, 777,
                                            0,   0, // layers, state machines
                                            0,      // m_Values
                                            0,   0, 0, 0, 0, 0, // the six default lists
                                            0,   0, 0, 0, 0,    // names, clips, ranges, indices, behaviours
                                            1}; // multi-threaded, padded
    // The list holds 18 words, so 72 bytes are expected. "Ctrl" fills exactly one word and needs
    // no padding; its bytes 43 74 72 6C read as 0x6C727443 on a little-endian host.
    ASSERT_EQ(bytes.size(), expected.size() * 4);
    for (size_t i = 0; i < expected.size(); ++i)
        EXPECT_EQ(WordAt(bytes, i * 4), expected[i]) << i;
    const kinetra::ControllerConstant& constant = *controller->GetControllerConstant();
    EXPECT_FALSE(constant.m_Values.IsNull());
    EXPECT_FALSE(constant.m_DefaultValues.IsNull());
    // An empty blob array: count 0, no storage.
    EXPECT_EQ(constant.m_DefaultValues->m_BoolValues.m_Data.GetOffset(), 0);
    // The second write finds the constant that the first one left behind, and must give the same
    // bytes as when it had to be made.
    EXPECT_EQ(WriteStreamObject(*controller), bytes);
}

TEST_F(AnimationTransferTest, AFreshReadLaysTheConstantOutInStreamOrder)
{
    for (uint32_t size : {0u, 64u * 1024u})
    {
        ad::ControllerData data = SmallControllerData({11});
        data.controllerSize = size;
        AnimatorController* controller = NewTestController("Small");
        ASSERT_FALSE(ReadStreamObject(*controller, ad::WriteAnimatorController(data).data, false));
        const kinetra::memory::ChainedAllocator& allocator = controller->GetFields().m_Allocator;
        ASSERT_NE(allocator.GetHead(), nullptr);
        // Without a size the nodes take the ordinary blocks.
        EXPECT_EQ(allocator.GetHead()->capacity, size == 0 ? allocator.GetBlockSize() : size);
        // A single block is what makes the address comparison below meaningful, since separate
        // blocks could lie in any order in memory.
        EXPECT_EQ(allocator.GetHead()->next, nullptr);
        const kinetra::ControllerConstant& c = *controller->GetControllerConstant();
        const kinetra::StateMachineConstant& machine = *c.m_StateMachineArray[0];
        // Parents come before their children, and an array's storage before the nodes its elements
        // point to. Allocating a node earlier or later than its place in the stream would break
        // the rising addresses.
        const void* order[] = {&c,
                               c.m_LayerArray.data(),
                               c.m_LayerArray[0].Get(),
                               c.m_StateMachineArray.data(),
                               &machine,
                               machine.m_StateConstantArray.data(),
                               machine.m_StateConstantArray[0].Get(),
                               machine.m_StateConstantArray[1].Get(),
                               machine.m_SelectorStateConstantArray[0].Get(),
                               c.m_Values.Get(),
                               c.m_DefaultValues.Get()};
        for (size_t i = 1; i < std::size(order); ++i)
            EXPECT_LT(order[i - 1], order[i]) << i;
    }
}

TEST_F(AnimationTransferTest, StaticVectorsKeepWhatTheStoredCountLeavesOut)
{
    ad::ClipData data = SmallClipData();
    // The first read fills both arrays to the end, with values that the second, shorter read does
    // not use, so any slot can be traced to the read that set it.
    data.constant.deltaPose.dof.assign(52, 7.0f);
    data.constant.indexArray.assign(155, 1);
    AnimationClip* clip = NewClip("Walk");
    ASSERT_FALSE(ReadStreamObject(*clip, ad::WriteAnimationClip(data).data, false));
    ASSERT_NE(clip->GetMuscleClip(), nullptr);
    // The fourth float of a vector slot is never transferred.
    clip->GetMuscleClip()->m_AverageSpeed.w = 42;
    // This read goes into the same clip. With 3 stored floats, slots 0 to 2 become 1 while slots 3
    // to 51 keep their 7; with 2 stored indices, slots 0 and 1 become 0 and slots 2 to 154 keep
    // their 1.
    data.constant.deltaPose.dof.assign(3, 1.0f);
    data.constant.indexArray.assign(2, 0);
    ASSERT_FALSE(ReadStreamObject(*clip, ad::WriteAnimationClip(data).data, false));
    const kinetra::ClipMuscleConstant& constant = *clip->GetMuscleClip();
    EXPECT_EQ(constant.m_DeltaPose.m_DoFArray[2], 1.0f);
    EXPECT_EQ(constant.m_DeltaPose.m_DoFArray[3], 7.0f);
    EXPECT_EQ(constant.m_IndexArray[1], 0);
    EXPECT_EQ(constant.m_IndexArray[154], 1);
    EXPECT_EQ(constant.m_AverageSpeed.w, 42.0f);
    EXPECT_EQ(constant.m_AverageSpeed.z, 3.0f);

    // Written at full capacity: reading the write back into a fresh clip
    // gives the full arrays, and the bytes match a store of the full data.
    AnimationClip* copy = NewClip("Walk");
    ASSERT_FALSE(ReadStreamObject(*copy, WriteStreamObject(*clip), false));
    EXPECT_EQ(copy->GetMuscleClip()->m_DeltaPose.m_DoFArray[51], 7.0f);
    EXPECT_EQ(copy->GetMuscleClip()->m_IndexArray[154], 1);
    // The 42 set by hand in w cannot make these differ, as that float is not part of the stream.
    EXPECT_EQ(WriteStreamObject(*copy), WriteStreamObject(*clip));
}

TEST_F(AnimationTransferTest, AStaticVectorCountAboveTheCapacityKeepsTheStreamInStep)
{
    ad::ClipData data = SmallClipData();
    // The array has 155 slots, so 5 of the 160 stored values have no place. They must still be
    // consumed, or whatever follows would be read from the wrong offset; the event name checked at
    // the end would reveal that.
    data.constant.indexArray.assign(160, 1);
    AnimationClip* clip = NewClip("Walk");
    ASSERT_FALSE(ReadStreamObject(*clip, ad::WriteAnimationClip(data).data, false));
    ASSERT_NE(clip->GetMuscleClip(), nullptr);
    EXPECT_EQ(clip->GetMuscleClip()->m_IndexArray[154], 1);
    EXPECT_EQ(clip->m_Events.at(0).functionName, "OnStep");
}

TEST_F(AnimationTransferTest, AStoredCountBeyondTheDataReadsAsNothing)
{
    ad::ControllerData data = SmallControllerData({11});
    std::vector<uint8_t> bytes = ad::WriteAnimatorController(data).data;
    // The layer count follows the name (4 + 8 bytes) and the size.
    ASSERT_EQ(WordAt(bytes, 16), 1u);
    // Over a billion layers, far more than the remaining bytes could hold, so the count has to be
    // refused before storage is sized from it.
    const uint32_t huge = 0x40000000;
    std::memcpy(bytes.data() + 16, &huge, 4);
    for (bool swapped : {false, true})
    {
        std::vector<uint8_t> input = bytes;
        if (swapped)
            std::swap(input[16], input[19]), std::swap(input[17], input[18]);
        AnimatorController* controller = NewTestController("Small");
        EXPECT_TRUE(ReadStreamObject(*controller, swapped ? input : bytes, swapped));
        // The field is read directly, and two outcomes are accepted: no constant at all, or one
        // whose layer array stayed empty.
        const kinetra::ControllerConstant* constant = controller->GetFields().m_Controller;
        if (constant != nullptr)
            EXPECT_EQ(constant->m_LayerArray.size(), 0u);
    }
}

TEST_F(AnimationTransferTest, AStoredSizeReservesNoMoreThanTheDataCouldHold)
{
    ad::ControllerData data = SmallControllerData({11});
    // Just under 4 GiB, so honouring this number as a reservation would be plain to see in the
    // block capacities.
    data.controllerSize = 0xFFFFFF00u;
    // A damaged constant is dropped; writing the controller then makes a
    // default one without reserving the stored size.
    data.stateMachines[0].defaultState = 9;
    AnimatorController* controller = NewTestController("Small");
    ASSERT_FALSE(ReadStreamObject(*controller, ad::WriteAnimatorController(data).data, false));
    // The read itself succeeds although the constant is rejected: a default state of 9 lies
    // outside the machine's states, which costs the constant but not the rest of the controller.
    ASSERT_EQ(controller->GetControllerConstant(), nullptr);
    const std::vector<uint8_t> bytes = WriteStreamObject(*controller);
    // The size sits at byte 12, after the name's count (4 bytes) and its padded text (8 bytes),
    // and is written back unchanged.
    EXPECT_EQ(WordAt(bytes, 12), 0xFFFFFF00u);
    ASSERT_NE(controller->GetControllerConstant(), nullptr);
    // Walks the whole chain, because a large reservation could sit in a later block than the head.
    // The limit is 1 MiB per block.
    for (const auto* block = controller->GetFields().m_Allocator.GetHead(); block != nullptr; block = block->next)
        EXPECT_LT(block->capacity, 1u << 20);
}

TEST_F(AnimationTransferTest, ReferencesWithoutFileLocalIDsTravelAsInstanceIDs)
{
    ad::ControllerData data = SmallControllerData({11});
    data.behaviours = {{21, 0}};
    AnimatorController* controller = NewTestController("Small");
    ASSERT_FALSE(ReadStreamObject(*controller, ad::WriteAnimatorController(data).data, false));
    const std::vector<uint8_t> bytes = WriteStreamObject(*controller);
    // The behaviour list ends the data before the flag: count, id, zero path id.
    const size_t end = bytes.size() - 4;
    EXPECT_EQ(WordAt(bytes, end - 16), 1u);
    EXPECT_EQ(WordAt(bytes, end - 12), 21u);
    EXPECT_EQ(WordAt(bytes, end - 8), 0u);
    EXPECT_EQ(WordAt(bytes, end - 4), 0u);
    EXPECT_EQ(controller->GetStateMachineBehaviours().at(0).m_InstanceID, 21);
}

TEST_F(AnimationTransferTest, TheRemapVisitsTheClipsThenTheBehaviours)
{
    ad::ControllerData data = SmallControllerData({11, 12});
    data.behaviours = {{21, 0}, {22, 0}};
    AnimatorController* controller = NewTestController("Small");
    ASSERT_FALSE(ReadStreamObject(*controller, ad::WriteAnimatorController(data).data, false));
    ControllerRemapRecorder functor;
    PointerRemapTransfer remap(0, true);
    remap.SetGenerateIDFunctor(&functor);
    controller->TransferRemapPointers(remap);
    // The order matters as much as the ids: a caller pairing the answers with references by
    // position depends on clips coming first, each list in its stored order.
    EXPECT_EQ(functor.seen, (std::vector<InstanceID>{11, 12, 21, 22}));
    EXPECT_EQ(controller->GetAnimationClips()[0].m_InstanceID, 1011);
    EXPECT_EQ(controller->GetStateMachineBehaviours()[1].m_InstanceID, 1022);
}

TEST_F(AnimationTransferTest, ClonesCarryTheSameConstantsAndCurves)
{
    AnimationClip* clip = NewClip("Walk");
    ASSERT_FALSE(ReadStreamObject(*clip, ad::WriteAnimationClip(SmallClipData(true)).data, false));
    ASSERT_EQ(clip->m_RotationCurves.size(), 1u);
    AnimationClip* clipClone = static_cast<AnimationClip*>(CloneObject(*clip));
    ASSERT_NE(clipClone, nullptr);
    ASSERT_EQ(clipClone->m_RotationCurves.size(), 1u);
    ASSERT_EQ(clipClone->m_RotationCurves[0].curve.GetKeyCount(), 2);
    // The source data was compressed, so the key is compared within a tolerance instead of
    // exactly.
    EXPECT_NEAR(clipClone->m_RotationCurves[0].curve.GetKey(1).value.y, 0.6f, 0.01f);
    EXPECT_EQ(clipClone->m_RotationCurves[0].path, "Hips");
    ASSERT_NE(clipClone->GetMuscleClip(), nullptr);
    // Equal content at a different address: the clone holds its own constant, so changing or
    // destroying one clip leaves the other's intact.
    EXPECT_NE(clipClone->GetMuscleClip(), clip->GetMuscleClip());

    AnimatorController* controller = NewTestController("Small");
    ASSERT_FALSE(
        ReadStreamObject(*controller, ad::WriteAnimatorController(SmallControllerData({11, 12})).data, false));
    AnimatorController* controllerClone = static_cast<AnimatorController*>(CloneObject(*controller));
    ASSERT_NE(controllerClone, nullptr);
    ASSERT_NE(controllerClone->GetControllerConstant(), nullptr);
    EXPECT_NE(controllerClone->GetControllerConstant(), controller->GetControllerConstant());
    // The name is part of the written bytes, so it is made equal first; otherwise the comparison
    // could fail on the name alone.
    controllerClone->SetName(controller->GetName());
    EXPECT_EQ(WriteStreamObject(*controllerClone), WriteStreamObject(*controller));
    // Looks up an id through the clone itself, to show that its name table works and does not
    // merely serialize alike.
    EXPECT_EQ(controllerClone->LookupName(55), "Speed");
}
