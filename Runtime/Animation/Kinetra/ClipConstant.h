#pragma once

// The compiled clip constant: records in blob memory, linked by offset
// pointers, in the field order of the stored data.

#include "Runtime/Animation/Kinetra/ControllerEnums.h"
#include "Runtime/Animation/Kinetra/Memory/OffsetPtr.h"
#include "Runtime/Animation/Kinetra/Memory/VectorStorage.h"
#include "Runtime/Serialization/TransferMacros.h"

#include <cstddef>
#include <cstdint>

class ConvertingBinaryReader;
class TypeTree;
class TypeTreeBuilder;

namespace kinetra
{
namespace memory
{
class ChainedAllocator;
}

struct ValueConstant
{
    KAVEL_DECLARE_TRANSFER_STRUCT(ValueConstant)
    uint32_t m_ID = 0;
    uint32_t m_TypeID = 0;
    uint32_t m_Type = kLastType;
    uint32_t m_Index = 0;
};

struct ValueArrayConstant
{
    KAVEL_DECLARE_TRANSFER_STRUCT(ValueArrayConstant)
    BlobArray<ValueConstant> m_ValueArray;
};

struct ValueDelta
{
    KAVEL_DECLARE_TRANSFER_STRUCT(ValueDelta)
    float m_Start = 0;
    float m_Stop = 0;
};

struct HumanGoal
{
    KAVEL_DECLARE_TRANSFER_STRUCT(HumanGoal)
    xform m_X;
    float m_WeightT = 0;
    float m_WeightR = 0;
    float3 m_HintT;
    float m_HintWeightT = 0;
};

struct HandPose
{
    KAVEL_DECLARE_TRANSFER_STRUCT(HandPose)
    static constexpr size_t kDoFCount = 20;
    xform m_GrabX;
    StaticVector<float, kDoFCount> m_DoFArray;
    float m_Override = 0;
    float m_CloseOpen = 0;
    float m_InOut = 0;
    float m_Grab = 0;
};

struct HumanPose
{
    KAVEL_DECLARE_TRANSFER_STRUCT(HumanPose)
    static constexpr size_t kGoalCount = 4;
    static constexpr size_t kDoFCount = 52;
    static constexpr size_t kTDoFCount = 7;
    xform m_RootX;
    float3 m_LookAtPosition;
    float4 m_LookAtWeight;
    StaticVector<HumanGoal, kGoalCount> m_GoalArray;
    HandPose m_LeftHandPose;
    HandPose m_RightHandPose;
    StaticVector<float, kDoFCount> m_DoFArray;
    StaticVector<float3, kTDoFCount> m_TDoFArray;
};

struct StreamedClip
{
    KAVEL_DECLARE_TRANSFER_STRUCT(StreamedClip)
    BlobArray<uint32_t> data;
    uint32_t curveCount = 0;
};

struct DenseClip
{
    KAVEL_DECLARE_TRANSFER_STRUCT(DenseClip)
    int32_t m_FrameCount = 0;
    uint32_t m_CurveCount = 0;
    float m_SampleRate = 0;
    float m_BeginTime = 0;
    BlobArray<float> m_SampleArray;
};

struct ConstantClip
{
    KAVEL_DECLARE_TRANSFER_STRUCT(ConstantClip)
    BlobArray<float> data;
};

struct Clip
{
    KAVEL_DECLARE_TRANSFER_STRUCT(Clip)
    StreamedClip m_StreamedClip;
    DenseClip m_DenseClip;
    ConstantClip m_ConstantClip;
    OffsetPtr<ValueArrayConstant> m_Binding;
};

struct ClipMuscleConstant
{
    KAVEL_DECLARE_TRANSFER_STRUCT(ClipMuscleConstant)
    static constexpr size_t kBlobAlignment = 16;
    static constexpr size_t kIndexCount = 155;
    static constexpr int32_t kVersion = 2;
    ClipMuscleConstant();

    HumanPose m_DeltaPose;
    xform m_StartX;
    xform m_LeftFootStartX;
    xform m_RightFootStartX;
    float3 m_AverageSpeed;
    OffsetPtr<Clip> m_Clip;
    float m_StartTime = 0;
    float m_StopTime = 1;
    float m_OrientationOffsetY = 0;
    float m_Level = 0;
    float m_CycleOffset = 0;
    float m_AverageAngularSpeed = 0;
    StaticVector<int32_t, kIndexCount> m_IndexArray;
    BlobArray<ValueDelta> m_ValueArrayDelta;
    BlobArray<float> m_ValueArrayReferencePose;
    bool m_Mirror = false;
    bool m_LoopTime = false;
    bool m_LoopBlend = false;
    bool m_LoopBlendOrientation = false;
    bool m_LoopBlendPositionY = false;
    bool m_LoopBlendPositionXZ = false;
    bool m_KeepOriginalOrientation = false;
    bool m_KeepOriginalPositionY = true;
    bool m_KeepOriginalPositionXZ = false;
    bool m_HeightFromFeet = false;
};

// The clip's two fields: m_MuscleClipSize, then m_MuscleClip described from a
// freshly constructed constant.
void BuildMuscleClipTypeTree(TypeTreeBuilder& builder, uint32_t& muscleClipSize);
// Reads the two fields into the clip's constant, creating it in the clip's
// allocator when there is none yet (constant stays null only when the
// allocator gives no memory). Every record and array comes from allocator.
void ReadMuscleClip(ConvertingBinaryReader& reader, uint32_t& muscleClipSize, ClipMuscleConstant*& constant,
                    memory::ChainedAllocator& allocator);

// The two fields for the plain and swapped reads and the write (one
// instance each): the size, then the constant, made in allocator when there
// is none.
template <class TransferFunction>
void TransferMuscleClip(TransferFunction& transfer, uint32_t& muscleClipSize, ClipMuscleConstant*& constant,
                        memory::ChainedAllocator& allocator);

// Whether the constant keeps what sampling relies on: one binding value per
// curve, a dense sample array of frames x curves (at least one frame for
// dense curves), streamed frames in increasing time whose keys fit the data
// and name streamed curves, index entries that are -1 or name a curve, and
// every record and array inside the allocator's blocks.
bool ValidateClipMuscleConstant(const ClipMuscleConstant& constant, const memory::ChainedAllocator& allocator);

// The number of curves of the three sections.
uint32_t ClipCurveCount(const Clip& clip);
// The value of curve index at the constant section, or null when the index is
// not a constant curve.
const float* ConstantCurveValue(const Clip& clip, uint32_t index);

static_assert(sizeof(ValueConstant) == 16 && alignof(ValueConstant) == 4);
static_assert(sizeof(ValueDelta) == 8 && alignof(ValueDelta) == 4);
static_assert(sizeof(ValueArrayConstant) == 16 && alignof(ValueArrayConstant) == 8);
static_assert(sizeof(HumanGoal) == 96 && offsetof(HumanGoal, m_HintT) == 64 &&
              offsetof(HumanGoal, m_HintWeightT) == 80);
static_assert(sizeof(HandPose) == 144 && offsetof(HandPose, m_DoFArray) == 48 && offsetof(HandPose, m_Override) == 128);
static_assert(offsetof(HumanPose, m_LookAtPosition) == 48 && offsetof(HumanPose, m_LookAtWeight) == 64 &&
              offsetof(HumanPose, m_GoalArray) == 80 && offsetof(HumanPose, m_LeftHandPose) == 464 &&
              offsetof(HumanPose, m_RightHandPose) == 608 && offsetof(HumanPose, m_DoFArray) == 752 &&
              offsetof(HumanPose, m_TDoFArray) == 960);
static_assert(sizeof(HumanPose) == 1072 && alignof(HumanPose) == 16);
static_assert(sizeof(StreamedClip) == 24 && offsetof(StreamedClip, curveCount) == 16);
static_assert(sizeof(DenseClip) == 32 && offsetof(DenseClip, m_SampleArray) == 16);
static_assert(sizeof(ConstantClip) == 16);
static_assert(sizeof(Clip) == 80 && alignof(Clip) == 8 && offsetof(Clip, m_DenseClip) == 24 &&
              offsetof(Clip, m_ConstantClip) == 56 && offsetof(Clip, m_Binding) == 72);
static_assert(offsetof(ClipMuscleConstant, m_StartX) == 1072 && offsetof(ClipMuscleConstant, m_AverageSpeed) == 1216 &&
              offsetof(ClipMuscleConstant, m_Clip) == 1232 && offsetof(ClipMuscleConstant, m_StartTime) == 1240 &&
              offsetof(ClipMuscleConstant, m_IndexArray) == 1264 &&
              offsetof(ClipMuscleConstant, m_ValueArrayDelta) == 1888 &&
              offsetof(ClipMuscleConstant, m_ValueArrayReferencePose) == 1904 &&
              offsetof(ClipMuscleConstant, m_Mirror) == 1920 && offsetof(ClipMuscleConstant, m_HeightFromFeet) == 1929);
static_assert(sizeof(ClipMuscleConstant) == 1936 && alignof(ClipMuscleConstant) == 16);

} // namespace kinetra
