#pragma once

// Motions and animation clips: the editable curves, the compiled clip
// constant in the clip's own blob memory, the bindings of its curves, its
// events and the notification of the objects that use it.

#include "Runtime/Core/Geometry/AABB.h"
#include "Runtime/Core/Math/AnimationCurve.h"
#include "Runtime/Objects/AnimationBindingInterface.h"
#include "Runtime/Objects/NamedObject.h"
#include "Runtime/Objects/PPtr.h"
#include "Runtime/Objects/UserList.h"
#include "Runtime/Serialization/TransferMacros.h"

#include <memory>
#include <string>
#include <utility>
#include <vector>

class CompressedAnimationCurve;
class MonoScript;

namespace kinetra
{
struct ClipMuscleConstant;
namespace memory
{
class ChainedAllocator;
}
} // namespace kinetra

// The transfer flag that leaves the compressed rotation curves of a
// compressed clip out of its data and tree.
constexpr uint32_t kTransferSkipCompressedRotationCurves = 0x2000000;

struct QuaternionCurve
{
    KAVEL_DECLARE_TRANSFER_STRUCT(QuaternionCurve)
    QuaternionCurve();
    AnimationCurveQuat curve;
    std::string path;
};

struct Vector3Curve
{
    KAVEL_DECLARE_TRANSFER_STRUCT(Vector3Curve)
    AnimationCurveVec3 curve;
    std::string path;
};

struct FloatCurve
{
    KAVEL_DECLARE_TRANSFER_STRUCT(FloatCurve)
    AnimationCurve curve;
    std::string attribute;
    std::string path;
    int32_t classID = 0;
    PPtr<MonoScript> script;
};

struct PPtrKeyframe
{
    KAVEL_DECLARE_TRANSFER_STRUCT(PPtrKeyframe)
    float time = 0;
    PPtr<Object> value;
};

struct PPtrCurve
{
    KAVEL_DECLARE_TRANSFER_STRUCT(PPtrCurve)
    std::vector<PPtrKeyframe> curve;
    std::string attribute;
    std::string path;
    int32_t classID = 0;
    PPtr<MonoScript> script;
};

// One event of a clip: at time, call functionName on the scripts of the
// animated object with at most one of the arguments.
struct AnimationEvent
{
    KAVEL_DECLARE_TRANSFER_STRUCT(AnimationEvent)
    float time = 0;
    std::string functionName;
    std::string data;
    PPtr<Object> objectReferenceParameter;
    float floatParameter = 0;
    int32_t intParameter = 0;
    int32_t messageOptions = 0;

    // Set only while the event is being fired.
    const void* stateSender = nullptr;
    const void* animatorStateInfo = nullptr;
    const void* animatorClipInfo = nullptr;
};

// What each curve of the clip constant animates, and the objects that
// object-reference curves select by index.
struct AnimationClipBindingConstant
{
    KAVEL_DECLARE_TRANSFER_STRUCT(AnimationClipBindingConstant)
    AnimationClipBindingConstant();
    dynamic_array<GenericBinding> genericBindings;
    dynamic_array<PPtr<Object>> pptrCurveMapping;
};

// Everything an Animator state can play. Abstract.
class Motion : public NamedObject
{
    KAVEL_DECLARE_OBJECT_CLASS(Motion, NamedObject, 207)
public:
    Motion(MemLabelId label, ObjectCreationMode mode);

    virtual float GetLength() = 0;
    virtual float GetAverageAngularSpeed() = 0;
    virtual Vector3f GetAverageSpeed() = 0;
    virtual float GetApparentSpeed() = 0;
    virtual bool IsHumanMotion() = 0;
    virtual bool IsLooping() = 0;
    virtual bool IsLegacy() = 0;
    // Links the motion's users and the given list both ways.
    virtual void AddUser(UserList& user);
    virtual dynamic_array<int32_t> GetAnimationClips() = 0;

    UserList& GetUserList() { return m_UserList; }

protected:
    UserList m_UserList;
};

class AnimationClip final : public Motion
{
    KAVEL_DECLARE_OBJECT_CLASS(AnimationClip, Motion, 74)
    KAVEL_DECLARE_SERIALIZE(AnimationClip)
public:
    AnimationClip(MemLabelId label, ObjectCreationMode mode);
    ~AnimationClip() override;
    static void InitializeClass();

    void CleanupBeforeDestroy() override;
    void AwakeAfterLoad(int32_t awakeMode) override;
    void CheckConsistency() override {}
    void SetName(const char* name) override;

    float GetLength() override;
    float GetAverageAngularSpeed() override;
    Vector3f GetAverageSpeed() override;
    float GetApparentSpeed() override;
    bool IsHumanMotion() override;
    bool IsLooping() override;
    bool IsLegacy() override { return m_Legacy != 0; }
    dynamic_array<int32_t> GetAnimationClips() override;

    // (start, end) of the curves and events, computed once after each load.
    std::pair<float, float> GetRange();
    float GetDuration();
    void CompressRotationCurves(std::vector<CompressedAnimationCurve>& compressed);
    void DecompressRotationCurves(const std::vector<CompressedAnimationCurve>& compressed);

    // Drops the constant (its blocks freed together); the clip then has none.
    void ReleaseMuscleClip();
    kinetra::ClipMuscleConstant* GetMuscleClip() const { return m_MuscleClipSize != 0 ? m_MuscleClip : nullptr; }
    uint32_t GetMuscleClipSize() const { return m_MuscleClipSize; }
    kinetra::memory::ChainedAllocator& GetClipAllocator() { return *clipAllocator; }

    std::unique_ptr<kinetra::memory::ChainedAllocator> clipAllocator;
    float m_SampleRate = 60;
    uint8_t m_Compressed = 0;
    uint8_t m_UseHighQualityCurve = 1;
    int32_t m_WrapMode = 0;
    std::vector<QuaternionCurve> m_RotationCurves;
    std::vector<Vector3Curve> m_EulerCurves;
    std::vector<Vector3Curve> m_PositionCurves;
    std::vector<Vector3Curve> m_ScaleCurves;
    std::vector<FloatCurve> m_FloatCurves;
    std::vector<PPtrCurve> m_PPtrCurves;
    std::vector<AnimationEvent> m_Events;
    uint8_t m_Legacy = 0;
    kinetra::ClipMuscleConstant* m_MuscleClip = nullptr;
    uint32_t m_MuscleClipSize = 0;
    AnimationClipBindingConstant m_ClipBindingConstant;
    std::pair<float, float> cachedRange{0.0f, 0.0f};
    AABB m_Bounds;

private:
    template <class TransferFunction> void TransferRotationCurves(TransferFunction& transfer);
    // Stored data before version 5 named the root curves after the motion.
    void RenameOldRootCurves();
    void InvalidateRange();
    void NotifyUsers();
    // After a read: appends the bindings the constant's value array names,
    // then drops a constant that breaks what sampling relies on.
    void RebuildBindingsFromConstant();
    void DropInvalidConstant();
};

// The humanoid value index of a name hash (0 to 13 the root and motion
// components, higher for muscles), or -1. The animation runtime installs its
// table at start-up; without one every hash gives -1.
using HumanValueIndexFunction = int32_t (*)(uint32_t hash);
void SetHumanValueIndexFunction(HumanValueIndexFunction function);
int32_t HumanValueIndexFromHash(uint32_t hash);

// The animation name hash: the CRC-32 of the bytes, 0 for none.
uint32_t AnimationNameHash(const std::string& name);
