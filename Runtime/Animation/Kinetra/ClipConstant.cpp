/*
 * Moves the clip constant between stored data and blob memory, and checks a loaded one before it
 * is sampled. Each record has one Transfer template that names its fields in stored order, and
 * nested records are reached through the Transfer of the record that holds them. The blob entry
 * points wrap this with the size field and the allocator that supplies the memory. Curves share
 * one index space across the sections, in the order streamed, dense, constant, and both the
 * lookups and the validation depend on it.
 */
#include "Runtime/Animation/Kinetra/ClipConstant.h"

#include "Runtime/Animation/Kinetra/Memory/BlobTransfer.h"
#include "Runtime/Animation/Kinetra/Memory/ChainedAllocator.h"

#include <cstring>

namespace kinetra
{

ClipMuscleConstant::ClipMuscleConstant()
{
    // 0 would name the first curve, so an unused entry has to be -1, the one negative value that
    // validation accepts.
    for (int32_t& index : m_IndexArray.m_Data)
        index = -1;
}

// In this and the following Transfer methods the order of the calls is the order of the stored
// data, so moving a line changes the format.
template <class TransferFunction> void ValueConstant::Transfer(TransferFunction& transfer)
{
    transfer.Transfer(m_ID, "m_ID");
    transfer.Transfer(m_TypeID, "m_TypeID");
    transfer.Transfer(m_Type, "m_Type");
    transfer.Transfer(m_Index, "m_Index");
}

template <class TransferFunction> void ValueArrayConstant::Transfer(TransferFunction& transfer)
{
    transfer.Transfer(m_ValueArray, "m_ValueArray");
}

template <class TransferFunction> void ValueDelta::Transfer(TransferFunction& transfer)
{
    transfer.Transfer(m_Start, "m_Start");
    transfer.Transfer(m_Stop, "m_Stop");
}

template <class TransferFunction> void HumanGoal::Transfer(TransferFunction& transfer)
{
    transfer.Transfer(m_X, "m_X");
    transfer.Transfer(m_WeightT, "m_WeightT");
    transfer.Transfer(m_WeightR, "m_WeightR");
    transfer.Transfer(m_HintT, "m_HintT");
    transfer.Transfer(m_HintWeightT, "m_HintWeightT");
}

template <class TransferFunction> void HandPose::Transfer(TransferFunction& transfer)
{
    transfer.Transfer(m_GrabX, "m_GrabX");
    transfer.Transfer(m_DoFArray, "m_DoFArray");
    transfer.Transfer(m_Override, "m_Override");
    transfer.Transfer(m_CloseOpen, "m_CloseOpen");
    transfer.Transfer(m_InOut, "m_InOut");
    transfer.Transfer(m_Grab, "m_Grab");
}

template <class TransferFunction> void HumanPose::Transfer(TransferFunction& transfer)
{
    transfer.Transfer(m_RootX, "m_RootX");
    transfer.Transfer(m_LookAtPosition, "m_LookAtPosition");
    transfer.Transfer(m_LookAtWeight, "m_LookAtWeight");
    transfer.Transfer(m_GoalArray, "m_GoalArray");
    transfer.Transfer(m_LeftHandPose, "m_LeftHandPose");
    transfer.Transfer(m_RightHandPose, "m_RightHandPose");
    transfer.Transfer(m_DoFArray, "m_DoFArray");
    transfer.Transfer(m_TDoFArray, "m_TDoFArray");
}

template <class TransferFunction> void StreamedClip::Transfer(TransferFunction& transfer)
{
    transfer.Transfer(data, "data");
    transfer.Transfer(curveCount, "curveCount");
}

template <class TransferFunction> void DenseClip::Transfer(TransferFunction& transfer)
{
    transfer.Transfer(m_FrameCount, "m_FrameCount");
    transfer.Transfer(m_CurveCount, "m_CurveCount");
    transfer.Transfer(m_SampleRate, "m_SampleRate");
    transfer.Transfer(m_BeginTime, "m_BeginTime");
    transfer.Transfer(m_SampleArray, "m_SampleArray");
}

template <class TransferFunction> void ConstantClip::Transfer(TransferFunction& transfer)
{
    transfer.Transfer(data, "data");
}

template <class TransferFunction> void Clip::Transfer(TransferFunction& transfer)
{
    transfer.Transfer(m_StreamedClip, "m_StreamedClip");
    transfer.Transfer(m_DenseClip, "m_DenseClip");
    transfer.Transfer(m_ConstantClip, "m_ConstantClip");
    transfer.Transfer(m_Binding, "m_Binding");
}

template <class TransferFunction> void ClipMuscleConstant::Transfer(TransferFunction& transfer)
{
    transfer.SetVersion(kVersion);
    transfer.Transfer(m_DeltaPose, "m_DeltaPose");
    transfer.Transfer(m_StartX, "m_StartX");
    transfer.Transfer(m_LeftFootStartX, "m_LeftFootStartX");
    transfer.Transfer(m_RightFootStartX, "m_RightFootStartX");
    transfer.Transfer(m_AverageSpeed, "m_AverageSpeed");
    transfer.Transfer(m_Clip, "m_Clip");
    transfer.Transfer(m_StartTime, "m_StartTime");
    transfer.Transfer(m_StopTime, "m_StopTime");
    transfer.Transfer(m_OrientationOffsetY, "m_OrientationOffsetY");
    transfer.Transfer(m_Level, "m_Level");
    transfer.Transfer(m_CycleOffset, "m_CycleOffset");
    transfer.Transfer(m_AverageAngularSpeed, "m_AverageAngularSpeed");
    transfer.Transfer(m_IndexArray, "m_IndexArray");
    transfer.Transfer(m_ValueArrayDelta, "m_ValueArrayDelta");
    transfer.Transfer(m_ValueArrayReferencePose, "m_ValueArrayReferencePose");
    transfer.Transfer(m_Mirror, "m_Mirror");
    transfer.Transfer(m_LoopTime, "m_LoopTime");
    // The version check below copies the value read here. Placed any earlier, it would copy what
    // m_LoopBlend held before the read.
    transfer.Transfer(m_LoopBlend, "m_LoopBlend");
    // Before version 2 the loop-time setting was the loop blend.
    if (transfer.IsStoredVersionAtMost(1))
        m_LoopTime = m_LoopBlend;
    transfer.Transfer(m_LoopBlendOrientation, "m_LoopBlendOrientation");
    transfer.Transfer(m_LoopBlendPositionY, "m_LoopBlendPositionY");
    transfer.Transfer(m_LoopBlendPositionXZ, "m_LoopBlendPositionXZ");
    transfer.Transfer(m_KeepOriginalOrientation, "m_KeepOriginalOrientation");
    transfer.Transfer(m_KeepOriginalPositionY, "m_KeepOriginalPositionY");
    transfer.Transfer(m_KeepOriginalPositionXZ, "m_KeepOriginalPositionXZ");
    transfer.Transfer(m_HeightFromFeet, "m_HeightFromFeet");
    // Ten flags in a row end the record, so the alignment step comes after the last of them and
    // before whatever follows the record.
    transfer.Align();
}

// The template bodies are visible in this source file alone, so other files link against the
// instances made here. Records nested in ClipMuscleConstant are instantiated implicitly through
// it.
#define KINETRA_INSTANTIATE_TRANSFER(Record)                                                                           \
    template void Record::Transfer(TypeTreeBuilder&);                                                                  \
    template void Record::Transfer(ConvertingBinaryReader&);
KINETRA_INSTANTIATE_TRANSFER(ValueConstant)
KINETRA_INSTANTIATE_TRANSFER(ValueArrayConstant)
KINETRA_INSTANTIATE_TRANSFER(ClipMuscleConstant)

void BuildMuscleClipTypeTree(TypeTreeBuilder& builder, uint32_t& muscleClipSize)
{
    builder.Transfer(muscleClipSize, "m_MuscleClipSize");
    // A temporary default record supplies the fields to describe, so no loaded clip is needed. It
    // comes from the ordinary heap, not from a clip's allocator, and is freed at once.
    ClipMuscleConstant* fresh = new ClipMuscleConstant();
    builder.Transfer(*fresh, "m_MuscleClip");
    delete fresh;
}

void ReadMuscleClip(ConvertingBinaryReader& reader, uint32_t& muscleClipSize, ClipMuscleConstant*& constant,
                    memory::ChainedAllocator& allocator)
{
    // The user data slot lends the allocator to the nested transfers while the blob is read. The
    // caller's own value is kept here and put back at the end.
    void* const userData = reader.GetUserData();
    // The slot holds an untyped pointer, so the conversion to the base class must happen before it
    // is stored. Code that takes it back as an Allocator would otherwise get the address of the
    // derived object.
    reader.SetUserData(static_cast<memory::Allocator*>(&allocator));
    reader.Transfer(muscleClipSize, "m_MuscleClipSize");
    ReadBlobRoot(reader, muscleClipSize, constant, "m_MuscleClip", allocator);
    reader.SetUserData(userData);
}

template <class TransferFunction>
void TransferMuscleClip(TransferFunction& transfer, uint32_t& muscleClipSize, ClipMuscleConstant*& constant,
                        memory::ChainedAllocator& allocator)
{
    // Kept across the helper call, so the caller finds its user data unchanged whatever the helper
    // stores there.
    void* const userData = transfer.GetUserData();
    TransferConstantBlob(transfer, muscleClipSize, "m_MuscleClipSize", constant, "m_MuscleClip", allocator);
    transfer.SetUserData(userData);
}

// A further stream type needs its own line here, or its callers fail to link.
template void TransferMuscleClip(BinaryStreamReader&, uint32_t&, ClipMuscleConstant*&, memory::ChainedAllocator&);
template void TransferMuscleClip(BinaryStreamReaderSwapped&, uint32_t&, ClipMuscleConstant*&,
                                 memory::ChainedAllocator&);
template void TransferMuscleClip(BinaryStreamWriter&, uint32_t&, ClipMuscleConstant*&, memory::ChainedAllocator&);

// With 10 streamed, 4 dense and 3 constant curves the result is 17: indices 0 to 9 are streamed,
// 10 to 13 dense and 14 to 16 constant.
uint32_t ClipCurveCount(const Clip& clip)
{
    return clip.m_StreamedClip.curveCount + clip.m_DenseClip.m_CurveCount + clip.m_ConstantClip.data.size();
}

const float* ConstantCurveValue(const Clip& clip, uint32_t index)
{
    // The sum is taken in 64 bits so it can't wrap. With 10 streamed and 4 dense curves first is
    // 14: index 15 gives data[1], while index 13 gives null.
    const uint64_t first = static_cast<uint64_t>(clip.m_StreamedClip.curveCount) + clip.m_DenseClip.m_CurveCount;
    // The lower bound is tested first, because index - first is unsigned and would wrap for a
    // smaller index.
    if (index < first || index - first >= clip.m_ConstantClip.data.size())
        return nullptr;
    return &clip.m_ConstantClip.data[index - first];
}

namespace
{
bool InsideBlocks(const memory::ChainedAllocator& allocator, const void* begin, uint64_t bytes)
{
    return allocator.Holds(begin, bytes);
}

// An empty array passes without a look at its pointer. The byte count is widened before the
// multiplication, so a huge element count can't wrap to a small range.
template <class T> bool ArrayInsideBlocks(const memory::ChainedAllocator& allocator, const BlobArray<T>& array)
{
    return array.empty() || InsideBlocks(allocator, array.data(), static_cast<uint64_t>(array.size()) * sizeof(T));
}

// Walks the words as frames: a time, a key count, then five words per key, the first being the
// curve index. A frame with two keys takes 2 + 2 * 5 = 12 words. Empty data is valid.
bool StreamedFramesValid(const StreamedClip& streamed)
{
    const uint32_t* words = streamed.data.data();
    const uint64_t count = streamed.data.size();
    uint64_t at = 0;
    bool first = true;
    float previousTime = 0;
    while (at < count)
    {
        // A single word left over can't hold a frame's time and key count.
        if (count - at < 2)
            return false;
        float time;
        std::memcpy(&time, &words[at], sizeof(time));
        const uint64_t keys = words[at + 1];
        at += 2;
        // The negated comparison also rejects a NaN time after the first frame, along with equal
        // times. Dividing the remaining words avoids an overflow in keys * 5: with 12 words left,
        // at most 2 keys fit.
        if (!(first || time > previousTime) || keys > (count - at) / 5)
            return false;
        // SeekStreamedClip uses this word directly as an index into its cache, which has
        // curveCount entries.
        for (uint64_t k = 0; k < keys; ++k, at += 5)
            if (words[at] >= streamed.curveCount)
                return false;
        previousTime = time;
        first = false;
    }
    return true;
}
} // namespace

bool ValidateClipMuscleConstant(const ClipMuscleConstant& constant, const memory::ChainedAllocator& allocator)
{
    // Each record is shown to lie inside the blocks before its fields are read, so the order of
    // the tests matters here and for the clip and binding below.
    if (!InsideBlocks(allocator, &constant, sizeof(constant)) ||
        !ArrayInsideBlocks(allocator, constant.m_ValueArrayDelta) ||
        !ArrayInsideBlocks(allocator, constant.m_ValueArrayReferencePose))
        return false;
    // Stays 0 when there is no clip, and then -1 is the one index entry accepted at the end.
    uint64_t curveCount = 0;
    if (!constant.m_Clip.IsNull())
    {
        const Clip* clip = constant.m_Clip.Get();
        if (!InsideBlocks(allocator, clip, sizeof(Clip)) || !ArrayInsideBlocks(allocator, clip->m_StreamedClip.data) ||
            !ArrayInsideBlocks(allocator, clip->m_DenseClip.m_SampleArray) ||
            !ArrayInsideBlocks(allocator, clip->m_ConstantClip.data))
            return false;
        curveCount = static_cast<uint64_t>(clip->m_StreamedClip.curveCount) + clip->m_DenseClip.m_CurveCount +
                     clip->m_ConstantClip.data.size();
        const DenseClip& dense = clip->m_DenseClip;
        // The sign is tested before the cast, which would turn -1 into a huge count. 30 frames of
        // 4 curves need exactly 120 samples.
        if (dense.m_FrameCount < 0 ||
            static_cast<uint64_t>(dense.m_FrameCount) * dense.m_CurveCount != dense.m_SampleArray.size())
            return false;
        // Sampling dense curves reads a first and a last frame.
        if (dense.m_CurveCount != 0 && dense.m_FrameCount < 1)
            return false;
        if (!StreamedFramesValid(clip->m_StreamedClip))
            return false;
        // A null binding counts as zero values, so it is accepted just for a clip without curves.
        uint64_t bindingCount = 0;
        if (!clip->m_Binding.IsNull())
        {
            const ValueArrayConstant* binding = clip->m_Binding.Get();
            if (!InsideBlocks(allocator, binding, sizeof(ValueArrayConstant)) ||
                !ArrayInsideBlocks(allocator, binding->m_ValueArray))
                return false;
            bindingCount = binding->m_ValueArray.size();
        }
        if (bindingCount != curveCount)
            return false;
    }
    for (int32_t index : constant.m_IndexArray.m_Data)
        if (index < -1 || (index >= 0 && static_cast<uint64_t>(index) >= curveCount))
            return false;
    return true;
}

} // namespace kinetra
