#pragma once

// The playable-graph nodes that produce an animation pose: the animation node
// base with its evaluation records, and the clip, mixer, layer mixer and pose
// nodes. The numeric work is the animation runtime's; the nodes choose what
// to sample and how to blend it.

#include "Runtime/Animation/AnimationEvents.h"
#include "Runtime/Animation/Kinetra/ClipBindingSet.h"
#include "Runtime/Animation/Kinetra/ClipSampling.h"
#include "Runtime/Animation/Kinetra/Memory/Allocator.h"
#include "Runtime/Animation/Kinetra/StateMachineGraph.h"
#include "Runtime/Animation/Playable.h"

#include <new>
#include <vector>

namespace kinetra
{
struct AvatarConstant;
struct AvatarInput;
struct TransformBinding;
struct MotionOutput;
struct HumanPose;
} // namespace kinetra

class AnimationClip;
class AnimatorControllerPlayable;
class Object;
class UserList;

// What the Animator hands every node of its graph; read-only while it
// evaluates.
struct EvaluationInfo
{
    const kinetra::ValueArrayConstant* valueConstant = nullptr;
    const kinetra::ValueArray* defaultValues = nullptr;
    // The clip set's curve maps, one per clip of the set.
    const kinetra::ClipBindingEntry* clipCurveMaps = nullptr;
    uint32_t clipCurveMapCount = 0;
    int32_t gravityWeightSlot = -1;
    // Bytes between two entries of a clip's object-reference table.
    uint32_t objectReferenceEntrySize = 0;
    // Sample only as many curves as the curve map names.
    bool curveCountFromMap = false;
    // Null: no avatar root node.
    const kinetra::AvatarConstant* avatar = nullptr;
    // Per node of the avatar skeleton its position, rotation and scale value
    // slots; null without a skeleton.
    const kinetra::TransformBinding* skeletonValueSlots = nullptr;
    uint32_t skeletonNodeCount = 0;
    bool rootMotionGeneric = false;
    bool rootMotionHuman = false;
    bool withoutSecondHuman = false;
};

struct EvaluationInput
{
    // The node is evaluated as part of an additive layer.
    bool additive = false;
    // Null: the evaluation info's default values.
    const kinetra::ValueArray* defaultValues = nullptr;
    // Delta time and flags of the step; null for a step of 0 without
    // linear velocity blending.
    const kinetra::AvatarInput* avatarInput = nullptr;
    // The human body mask in force; null for the whole body.
    const kinetra::HumanPoseMask* bodyMask = nullptr;
};

struct EvaluationOutput
{
    kinetra::ValueArray* values = nullptr;
    kinetra::ValueArrayMask* mask = nullptr;
    // With generic or human root motion.
    kinetra::MotionOutput* motion = nullptr;
    // With human root motion; the second one unless the info suppresses it.
    kinetra::HumanPose* human = nullptr;
    kinetra::HumanPose* secondHuman = nullptr;
    // Whether any node wrote values.
    bool written = false;

    // Values zeroed, mask clear, motion record and poses at rest.
    static EvaluationOutput Create(const kinetra::ValueArrayConstant* constant, kinetra::memory::Allocator& allocator,
                                   bool root = false, bool humanoid = false, bool withoutSecondHuman = false);
    // With the motion record and poses the info's flags ask for.
    static EvaluationOutput Create(const EvaluationInfo& info, kinetra::memory::Allocator& allocator);
    static void Destroy(EvaluationOutput& output, kinetra::memory::Allocator& allocator);
    // Values and mask, and the motion record and poses both outputs have.
    static void Copy(const EvaluationOutput& source, EvaluationOutput& destination);
};

// The words of an AnimatorStateInfo: three hashes, four floats, the tag hash
// and the loop byte.
enum AnimatorStateInfoWord : int32_t
{
    kStateInfoNameHash,
    kStateInfoPathHash,
    kStateInfoFullPathHash,
    kStateInfoNormalizedTime,
    kStateInfoLength,
    kStateInfoSpeed,
    kStateInfoSpeedModifier,
    kStateInfoTagHash,
    kStateInfoLoop,
};
float GetStateInfoFloat(const AnimatorStateInfo& info, AnimatorStateInfoWord word);
void SetStateInfoFloat(AnimatorStateInfo& info, AnimatorStateInfoWord word, float value);

// One clip that played during the frame, for the Animator to fire its events.
struct AnimationEventRange
{
    AnimationClip* clip = nullptr;
    float currentTime = 0;
    float previousTime = 0;
    AnimatorStateInfo stateInfo;
    AnimatorClipInfo clipInfo;
    // Only the sign bit counts: set plays backwards.
    float weight = 0;
};

enum AnimationNodeType : uint8_t
{
    kAnimationNodeOther,
    kAnimationNodeClip,
    kAnimationNodeMixer,
    kAnimationNodeLayerMixer,
    kAnimationNodePose,
    kAnimationNodeController,
};

// The script classes of the node kinds, in KavelEngine.Experimental.Director;
// null while the scripts do not declare them.
enum AnimationScriptClass : int32_t
{
    kAnimationPlayableClass,
    kAnimationClipPlayableClass,
    kAnimationMixerPlayableClass,
    kAnimationLayerMixerPlayableClass,
    kAnimatorControllerPlayableClass,
    kAnimationScriptClassCount,
};
ScriptingClassPtr GetAnimationScriptClass(AnimationScriptClass which);

class AnimationPlayable : public Playable
{
public:
    explicit AnimationPlayable(AnimationNodeType type = kAnimationNodeOther);

    virtual void AllocateEvaluationMemory(const EvaluationInfo& info);
    virtual void EvaluateAnimation(const EvaluationInfo& info, const EvaluationInput& input, EvaluationOutput& output);
    virtual const char* GetAnimationTypeName() const { return "AnimationPlayable"; }
    virtual void CollectAnimationClips(std::vector<AnimationClip*>& clips);
    virtual void PrepareEvaluation(const EvaluationInfo& info, EvaluationOutput* output);
    virtual void CollectEventRanges(std::vector<AnimationEventRange>& ranges, float weight);
    virtual void CollectControllerPlayables(std::vector<AnimatorControllerPlayable*>& playables);
    virtual void AttachAnimator(Object* animator);
    virtual void DetachAnimator();
    virtual void ResetBindings();
    virtual void LinkDependencies(UserList& users);
    virtual bool IsDirty() const;
    virtual Object* GetPlayedAsset() const { return nullptr; }
    virtual void SetEventFlags(uint32_t) {}
    virtual void DestroyTree(kinetra::memory::Allocator& allocator);
    virtual void DestroyNode(kinetra::memory::Allocator& allocator);

    bool ConnectInput(Playable* source, int32_t index) override;
    void ReleaseResources() override;
    ScriptingClassPtr GetScriptClass() const override;
    bool IsOfClass(ScriptingClassPtr klass) const override;

    AnimationNodeType GetNodeType() const { return m_NodeType; }
    bool IsMemoryReady() const { return m_MemoryReady; }
    void ClearDirty() { m_Dirty = false; }
    bool GetOwnDirty() const { return m_Dirty; }

protected:
    bool m_Dirty = false;
    kinetra::memory::KinetraAllocator m_Allocator{kMemAnimation};
    bool m_MemoryReady = false;

private:
    AnimationNodeType m_NodeType;
};

// A node made in the allocator; DestroyNode gives it back.
template <class T> T* NewAnimationNode(kinetra::memory::Allocator& allocator)
{
    void* memory = allocator.Allocate(sizeof(T), alignof(T));
    return memory != nullptr ? new (memory) T() : nullptr;
}

// The first kind-0 playable found at input i, passing script and generic
// nodes by their input 0; null for none.
AnimationPlayable* FindAnimationInput(const Playable* node, int32_t index);

// Connect and disconnect as the runtime does: the nodes' dirty flags are
// cleared afterwards.
bool ConnectPlayablesAndClean(Playable* source, Playable* target, int32_t sourceOutputPort, int32_t targetInputPort);
void DisconnectAndClean(Playable* playable, int32_t index);
void CallReleaseResourcesOnTree(AnimationPlayable* node);
void AllocateTreeEvaluationMemory(AnimationPlayable* node, const EvaluationInfo& info);
// Around the root's EvaluateAnimation.
void ClearEvaluationOutput(const EvaluationInfo& info, const EvaluationInput& input, EvaluationOutput& output);
void FinishEvaluationOutput(const EvaluationInfo& info, const EvaluationInput& input, EvaluationOutput& output);
// With a generic avatar's root-motion node: rewrites the value slots of the
// root-motion chain so that they hold the pose relative to the motion
// record's motion transform, since the record carries that movement. Does
// nothing without a root-motion node, chain or skeleton value slots.
void ApplyGenericRootToValues(const EvaluationInfo& info, const kinetra::MotionOutput& motion,
                              kinetra::ValueArray& values);

class AnimationClipPlayable final : public AnimationPlayable
{
public:
    AnimationClipPlayable();
    ~AnimationClipPlayable() override;

    void SetClip(AnimationClip* clip);
    AnimationClip* GetClip() const { return clip; }

    void PrepareFrame(const FrameData& frame) override;
    void SetDuration(double duration) override;
    void SetTime(double time) override;
    double GetTime() const override { return time; }
    void ReleaseResources() override;

    void AllocateEvaluationMemory(const EvaluationInfo& info) override;
    void EvaluateAnimation(const EvaluationInfo& info, const EvaluationInput& input, EvaluationOutput& output) override;
    const char* GetAnimationTypeName() const override { return "AnimationClipPlayable"; }
    void CollectAnimationClips(std::vector<AnimationClip*>& clips) override;
    void PrepareEvaluation(const EvaluationInfo& info, EvaluationOutput* output) override;
    void CollectEventRanges(std::vector<AnimationEventRange>& ranges, float weight) override;
    void ResetBindings() override;
    Object* GetPlayedAsset() const override;
    void SetEventFlags(uint32_t flags) override { eventFlags = flags; }
    ScriptingClassPtr GetScriptClass() const override;

    // The block the state machine writes each frame; asking for it makes the
    // state machine the source of the timing fields.
    kinetra::ClipPlayableParameters* GetParameters();

    // The clip time of a normalized time.
    float SampleTime(float normalizedTime, float& loops) const;

    const kinetra::ClipMuscleConstant* heldConstant = nullptr;
    const kinetra::ClipBindingEntry* curveMap = nullptr;
    kinetra::ClipMemory* clipMemory = nullptr;
    float time = 0;
    float previousTime = 0;
    float direction = 1.0f;
    float cycleOffset = 0;
    bool mirror = false;
    bool writeOnlyAnimatedValues = true;
    uint32_t startState = 0;
    uint32_t eventFlags = 128;
    const void* transition = nullptr;
    AnimatorStateInfo stateInfo;
    AnimationClip* clip = nullptr;
    float speed = 1.0f;
    bool writesValues = true;
    uint32_t lastUpdateId = 0;

private:
    // Copies what the state machine set into the timing fields.
    void TakeParameters();
    // The sampling arguments of the step from p to n (normalized times).
    kinetra::ClipMuscleInput MuscleInput(float n, float p) const;
    // Root motion, pose and gravity weight of the step, from the clip's
    // values sampled at its current time (null for a clip without curves).
    void EvaluateMotionAndPose(const EvaluationInfo& info, const EvaluationInput& input, EvaluationOutput& output,
                               const kinetra::ClipMuscleInput& muscle, const float* values);
    // The state's speed when a state machine drives the node, else its own.
    float EffectiveSpeed() const;

    kinetra::ClipPlayableParameters m_Parameters;
    bool m_Driven = false;
};

class AnimationMixerPlayable final : public AnimationPlayable
{
public:
    AnimationMixerPlayable() : AnimationPlayable(kAnimationNodeMixer) {}
    void EvaluateAnimation(const EvaluationInfo& info, const EvaluationInput& input, EvaluationOutput& output) override;
    const char* GetAnimationTypeName() const override { return "AnimationMixerPlayable"; }
    ScriptingClassPtr GetScriptClass() const override;
};

// The mixer's blend of the node's weighted animation inputs into the output.
void MixAnimationInputs(const Playable& node, const EvaluationInfo& info, const EvaluationInput& input,
                        EvaluationOutput& output);

struct AnimationLayerSettings
{
    bool affectsRootMotion = false;
    bool additive = false;
    const kinetra::ValueArrayMask* valueMask = nullptr;
    const kinetra::HumanPoseMask* bodyMask = nullptr;
};

class AnimationLayerMixerPlayable final : public AnimationPlayable
{
public:
    AnimationLayerMixerPlayable();
    ~AnimationLayerMixerPlayable() override;

    bool ConnectInput(Playable* source, int32_t index) override;
    void ReleaseResources() override;
    void AllocateEvaluationMemory(const EvaluationInfo& info) override;
    void EvaluateAnimation(const EvaluationInfo& info, const EvaluationInput& input, EvaluationOutput& output) override;
    const char* GetAnimationTypeName() const override { return "AnimationLayerMixerPlayable"; }
    ScriptingClassPtr GetScriptClass() const override;

    virtual AnimationLayerSettings& GetLayerSettings(int32_t layer);
    virtual const AnimationLayerSettings& GetLayerSettings(int32_t layer) const;
    // The kept output of layer i (null when outputs are not kept or not made).
    EvaluationOutput* GetLayerOutput(int32_t layer);

    dynamic_array<EvaluationOutput> layerOutputs{kMemAnimation};
    dynamic_array<AnimationLayerSettings> layerSettings{kMemAnimation};
    bool keepLayerOutputs = true;

private:
    void FreeLayerOutputs();
};

class AnimationPosePlayable final : public AnimationPlayable
{
public:
    AnimationPosePlayable() : AnimationPlayable(kAnimationNodePose) {}
    ~AnimationPosePlayable() override;

    void ReleaseResources() override;
    void AllocateEvaluationMemory(const EvaluationInfo& info) override;
    void EvaluateAnimation(const EvaluationInfo& info, const EvaluationInput& input, EvaluationOutput& output) override;
    void PrepareEvaluation(const EvaluationInfo& info, EvaluationOutput* output) override;
    const char* GetAnimationTypeName() const override { return "AnimationPosePlayable"; }

    bool captureNextPose = false;
    EvaluationOutput* storedPose = nullptr;

private:
    void FreeStoredPose();
};
