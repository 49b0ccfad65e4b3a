/*
 * Evaluates a graph of animation nodes into EvaluationOutput records: curve values, a mask of the
 * values written, root motion and human poses. AllocateTreeEvaluationMemory prepares the nodes,
 * PrepareEvaluation runs down the inputs, and EvaluateAnimation pulls results up from them. Clip
 * nodes sample curves, the mixer blends by weight, the layer mixer stacks layers in order, and the
 * pose node replays a stored result. FinishEvaluationOutput then fills unwritten values from the
 * defaults and turns blended motion deltas back into velocities. A node returns its mask with set
 * bytes for written values, a convention the mixers and the finish rely on.
 */
#include "Runtime/Animation/AnimationPlayables.h"

#include "Runtime/Animation/AnimationClip.h"
#include "Runtime/Animation/Kinetra/AnimationNodeOutput.h"
#include "Runtime/Animation/Kinetra/Avatar.h"
#include "Runtime/Animation/Kinetra/ClipConstant.h"
#include "Runtime/Animation/Kinetra/ClipValues.h"
#include "Runtime/Animation/Kinetra/HumanClipSampling.h"
#include "Runtime/Animation/Kinetra/HumanPoseOperations.h"
#include "Runtime/Animation/Kinetra/TransformBinding.h"
#include "Runtime/Animation/Kinetra/ValueArrayOperations.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Scripting/ScriptingManager.h"

#include <cmath>
#include <cstring>

using kinetra::memory::Allocator;
using kinetra::memory::KinetraAllocator;

// ---- evaluation records ----

namespace
{
// Returns null when the allocation fails. The pose is constructed in place, so it has to be given
// back through DeleteHumanPose with the same allocator.
kinetra::HumanPose* NewHumanPose(Allocator& allocator)
{
    void* memory = allocator.Allocate(sizeof(kinetra::HumanPose), alignof(kinetra::HumanPose));
    if (memory == nullptr)
        return nullptr;
    kinetra::HumanPose* pose = new (memory) kinetra::HumanPose();
    kinetra::InitHumanPose(*pose);
    return pose;
}

// Takes the pointer by reference and clears it, so the owner's record is left without a dangling
// pose and a second call does nothing.
void DeleteHumanPose(kinetra::HumanPose*& pose, Allocator& allocator)
{
    if (pose != nullptr)
        allocator.Deallocate(pose);
    pose = nullptr;
}

// Stands in when the input names no body mask; having static lifetime, it lets BodyMask return a
// reference in both cases.
const kinetra::HumanPoseMask kFullBody = kinetra::FullHumanPoseMask();

const kinetra::HumanPoseMask& BodyMask(const EvaluationInput& input)
{
    return input.bodyMask != nullptr ? *input.bodyMask : kFullBody;
}

void ScaleVelocities(kinetra::MotionOutput& motion, float scale)
{
    for (kinetra::float3* v : {&motion.m_Velocity, &motion.m_AngularVelocity})
    {
        v->x *= scale;
        v->y *= scale;
        v->z *= scale;
    }
}

// The clip's human pose and the rest of its human motion, after its values
// were sampled; an additive clip's pose is taken relative to its reference
// pose and moves nothing.
void EvaluateClipHumanPose(const kinetra::ClipMuscleConstant& constant, const kinetra::ClipMuscleInput& muscle,
                           bool additive, const float* values, kinetra::MotionOutput& motion, kinetra::HumanPose& pose,
                           kinetra::ClipMemory& memory)
{
    kinetra::SampleHumanClip(constant, muscle, values, motion, pose, memory);
    if (!additive)
        return;
    kinetra::HumanPose reference;
    kinetra::InitHumanPose(reference);
    // A reference pose stored with the clip takes precedence; without one, the clip's start values
    // serve as the pose to subtract.
    if (constant.m_ValueArrayReferencePose.size() != 0)
        kinetra::SetHumanPoseFromReferencePose(constant, reference);
    else
        kinetra::SetHumanPoseFromStartValues(constant, reference);
    if (constant.m_Mirror)
        kinetra::MirrorHumanPose(reference);
    kinetra::SubtractHumanPose(pose, pose, reference);
    // The subtraction also leaves a root difference in the pose, so the root transform is set back
    // to its default after it, not before.
    pose.m_RootX = kinetra::xform{};
    kinetra::ResetMotionOutput(motion);
}

// The motion record and poses at rest (reset, not zeroed for a blend).
void ResetMotionAndPoses(EvaluationOutput& output)
{
    if (output.motion != nullptr)
        kinetra::ResetMotionOutput(*output.motion);
    if (output.human != nullptr)
        kinetra::ResetHumanPose(*output.human);
    if (output.secondHuman != nullptr)
        kinetra::ResetHumanPose(*output.secondHuman);
}
} // namespace

// Values and mask are created for any output, the optional parts by need. A generic root gives a
// motion record only; a humanoid gives motion and a human pose, plus a second pose unless the
// caller declines it.
EvaluationOutput EvaluationOutput::Create(const kinetra::ValueArrayConstant* constant, Allocator& allocator, bool root,
                                          bool humanoid, bool withoutSecondHuman)
{
    EvaluationOutput output;
    output.values = kinetra::NewValueArray(constant, allocator);
    output.mask = kinetra::NewValueArrayMask(constant, allocator);
    if (root || humanoid)
        output.motion = kinetra::NewMotionOutput(allocator);
    if (humanoid)
    {
        output.human = NewHumanPose(allocator);
        if (!withoutSecondHuman)
            output.secondHuman = NewHumanPose(allocator);
    }
    return output;
}

EvaluationOutput EvaluationOutput::Create(const EvaluationInfo& info, Allocator& allocator)
{
    return Create(info.valueConstant, allocator, info.rootMotionGeneric, info.rootMotionHuman, info.withoutSecondHuman);
}

// The allocator must be the one given to Create. DeleteHumanPose clears the two pose pointers
// itself; the other three are cleared here.
void EvaluationOutput::Destroy(EvaluationOutput& output, Allocator& allocator)
{
    kinetra::DeleteValueArray(output.values, allocator);
    kinetra::DeleteValueArrayMask(output.mask, allocator);
    kinetra::DeleteMotionOutput(output.motion, allocator);
    DeleteHumanPose(output.human, allocator);
    DeleteHumanPose(output.secondHuman, allocator);
    output.values = nullptr;
    output.mask = nullptr;
    output.motion = nullptr;
}

// Copies only the parts both records own, so a humanoid record can be copied into a generic one.
// Mind the argument order: CopyValueArray takes the source first, the mask, motion and pose copies
// take the destination first.
void EvaluationOutput::Copy(const EvaluationOutput& source, EvaluationOutput& destination)
{
    if (source.values != nullptr && destination.values != nullptr)
        kinetra::CopyValueArray(*source.values, *destination.values);
    if (source.mask != nullptr && destination.mask != nullptr)
        kinetra::CopyValueArrayMask(*destination.mask, *source.mask);
    const bool humanoid = source.human != nullptr && destination.human != nullptr;
    if (source.motion != nullptr && destination.motion != nullptr)
        kinetra::CopyMotionOutput(*destination.motion, *source.motion, true, humanoid, kFullBody);
    if (humanoid)
        kinetra::CopyHumanPose(*destination.human, *source.human, false);
    if (source.secondHuman != nullptr && destination.secondHuman != nullptr)
        kinetra::CopyHumanPose(*destination.secondHuman, *source.secondHuman, false);
    // Merged, not assigned: a destination already marked as written stays marked even when the
    // source is not.
    destination.written = destination.written || source.written;
}

// State info is stored as 32-bit integer words. The float's bits are copied unchanged, since a
// numeric cast would lose them: 1.0f is kept as the word 1065353216, not as 1.
float GetStateInfoFloat(const AnimatorStateInfo& info, AnimatorStateInfoWord word)
{
    float value;
    std::memcpy(&value, &info.values[word], sizeof(value));
    return value;
}

void SetStateInfoFloat(AnimatorStateInfo& info, AnimatorStateInfoWord word, float value)
{
    std::memcpy(&info.values[word], &value, sizeof(value));
}

namespace
{
// Defaults given for this evaluation, such as those a layer mixer passes down, win over the ones
// in the info. The result can be null, so callers must allow for that.
const kinetra::ValueArray* DefaultSource(const EvaluationInfo& info, const EvaluationInput& input)
{
    return input.defaultValues != nullptr ? input.defaultValues : info.defaultValues;
}

void ClearMask(EvaluationOutput& output)
{
    if (output.mask != nullptr)
        kinetra::SetValueArrayMask(*output.mask, false);
}

// Visits the inputs in slot order and skips those with no animation node behind them. The index
// passed on is the slot's own, not a running count, so it can be used to look up the input's
// weight.
template <class F> void ForEachAnimationInput(const Playable& node, F&& visit)
{
    for (int32_t i = 0; i < node.GetInputCount(); ++i)
        if (AnimationPlayable* input = FindAnimationInput(&node, i))
            visit(*input, i);
}
} // namespace

// ---- script classes ----

namespace
{
// GetAnimationScriptClass uses its enum value as the index into the table built from these names,
// so their order must match the enum.
constexpr const char* kNodeClassNames[kAnimationScriptClassCount] = {
    "AnimationPlayable", "AnimationClipPlayable", "AnimationMixerPlayable", "AnimationLayerMixerPlayable",
    "AnimatorControllerPlayable"};
ScriptingClassPtr g_NodeClasses[kAnimationScriptClassCount] = {};
bool g_NodeClassesBuilt = false;

void BuildNodeClasses()
{
    for (int32_t i = 0; i < kAnimationScriptClassCount; ++i)
        g_NodeClasses[i] =
            FindScriptingClass("KavelEngine.dll", "KavelEngine.Experimental.Director", kNodeClassNames[i]);
    g_NodeClassesBuilt = true;
}

// Drops the cached class pointers and the built flag together, so the next GetAnimationScriptClass
// call looks the classes up again instead of returning old pointers.
void ClearNodeClasses()
{
    for (ScriptingClassPtr& klass : g_NodeClasses)
        klass = nullptr;
    g_NodeClassesBuilt = false;
}
} // namespace

ScriptingClassPtr GetAnimationScriptClass(AnimationScriptClass which)
{
    // The function-local static makes the first call register the callbacks, and no later call
    // registers them again. The classes themselves are built separately, as they can be cleared
    // and rebuilt many times.
    static const bool registered = []
    {
        RegisterScriptingClassCacheCallbacks(&BuildNodeClasses, &ClearNodeClasses);
        return true;
    }();
    (void)registered;
    if (!g_NodeClassesBuilt)
        BuildNodeClasses();
    return g_NodeClasses[which];
}

// ---- the animation node ----

AnimationPlayable::AnimationPlayable(AnimationNodeType type) : Playable(0u), m_NodeType(type) {}

void AnimationPlayable::AllocateEvaluationMemory(const EvaluationInfo&)
{
    m_MemoryReady = true;
}

// A plain node animates nothing and does not pass on its inputs' results: it clears the mask,
// leaving motion and poses as the caller had them.
void AnimationPlayable::EvaluateAnimation(const EvaluationInfo&, const EvaluationInput&, EvaluationOutput& output)
{
    ClearMask(output);
}

void AnimationPlayable::CollectAnimationClips(std::vector<AnimationClip*>& clips)
{
    ForEachAnimationInput(*this, [&](AnimationPlayable& input, int32_t) { input.CollectAnimationClips(clips); });
}

// Clears the dirty flag of the node and of the animation nodes below it, so IsDirty reports only
// changes made after the last prepare.
void AnimationPlayable::PrepareEvaluation(const EvaluationInfo& info, EvaluationOutput* output)
{
    m_Dirty = false;
    ForEachAnimationInput(*this, [&](AnimationPlayable& input, int32_t) { input.PrepareEvaluation(info, output); });
}

void AnimationPlayable::CollectEventRanges(std::vector<AnimationEventRange>& ranges, float weight)
{
    ForEachAnimationInput(*this, [&](AnimationPlayable& input, int32_t i)
                          { input.CollectEventRanges(ranges, weight * Playable::GetInputWeight(this, i)); });
}

void AnimationPlayable::CollectControllerPlayables(std::vector<AnimatorControllerPlayable*>& playables)
{
    ForEachAnimationInput(*this,
                          [&](AnimationPlayable& input, int32_t) { input.CollectControllerPlayables(playables); });
}

void AnimationPlayable::AttachAnimator(Object* animator)
{
    ForEachAnimationInput(*this, [&](AnimationPlayable& input, int32_t) { input.AttachAnimator(animator); });
}

void AnimationPlayable::DetachAnimator()
{
    ForEachAnimationInput(*this, [](AnimationPlayable& input, int32_t) { input.DetachAnimator(); });
}

void AnimationPlayable::ResetBindings()
{
    ForEachAnimationInput(*this, [](AnimationPlayable& input, int32_t) { input.ResetBindings(); });
}

void AnimationPlayable::LinkDependencies(UserList& users)
{
    ForEachAnimationInput(*this, [&](AnimationPlayable& input, int32_t) { input.LinkDependencies(users); });
}

bool AnimationPlayable::IsDirty() const
{
    bool dirty = m_Dirty;
    // The input is asked first, before the flag so far, so the whole subtree is visited even after
    // a dirty node is found.
    ForEachAnimationInput(*this, [&](AnimationPlayable& input, int32_t) { dirty = input.IsDirty() || dirty; });
    return dirty;
}

// Inputs go first because they are reached through this node's input list, which is gone after
// DestroyNode. The pointer must not be used after the call.
void AnimationPlayable::DestroyTree(Allocator& allocator)
{
    ForEachAnimationInput(*this, [&](AnimationPlayable& input, int32_t) { input.DestroyTree(allocator); });
    DestroyNode(allocator);
}

// Runs the destructor by hand and then frees the block, so the allocator must be the one the
// node's memory came from.
void AnimationPlayable::DestroyNode(Allocator& allocator)
{
    this->~AnimationPlayable();
    allocator.Deallocate(this);
}

// The flag is raised before the base class tries the connection, so a refused connection marks the
// node dirty too.
bool AnimationPlayable::ConnectInput(Playable* source, int32_t index)
{
    m_Dirty = true;
    return Playable::ConnectInput(source, index);
}

// Lowering the flag is what makes a later AllocateEvaluationMemory build the node's memory again.
void AnimationPlayable::ReleaseResources()
{
    m_MemoryReady = false;
    Playable::ReleaseResources();
}

ScriptingClassPtr AnimationPlayable::GetScriptClass() const
{
    return GetAnimationScriptClass(kAnimationPlayableClass);
}

// A node matches its own script class and the common AnimationPlayable class, so a query for the
// base finds the derived nodes too. Null matches nothing.
bool AnimationPlayable::IsOfClass(ScriptingClassPtr klass) const
{
    if (klass == nullptr)
        return false;
    return klass == GetScriptClass() || klass == GetAnimationScriptClass(kAnimationPlayableClass);
}

// ---- graph operations ----

AnimationPlayable* FindAnimationInput(const Playable* node, int32_t index)
{
    if (node == nullptr || index < 0 || index >= node->GetInputCount())
        return nullptr;
    Playable* found = node->Inputs()[static_cast<size_t>(index)].playable;
    // Kind 0 marks an animation node, which is what makes the cast below valid. Nodes of another
    // kind are looked through along their first input only; a chain that ends without an animation
    // node gives null.
    while (found != nullptr && found->GetKind() != 0)
        found = found->GetInputCount() > 0 ? found->Inputs()[0].playable : nullptr;
    return static_cast<AnimationPlayable*>(found);
}

namespace
{
void CleanIfAnimation(Playable* playable)
{
    if (playable != nullptr && playable->GetKind() == 0)
        static_cast<AnimationPlayable*>(playable)->ClearDirty();
}
} // namespace

// Connecting marks the target dirty. Clearing the flag on both ends keeps the change from showing
// in IsDirty, and this happens whether or not the connection succeeded.
bool ConnectPlayablesAndClean(Playable* source, Playable* target, int32_t sourceOutputPort, int32_t targetInputPort)
{
    const bool connected = ConnectPlayables(source, target, sourceOutputPort, targetInputPort);
    CleanIfAnimation(source);
    CleanIfAnimation(target);
    return connected;
}

void DisconnectAndClean(Playable* playable, int32_t index)
{
    DisconnectPlayableInput(playable, index);
    CleanIfAnimation(playable);
}

void CallReleaseResourcesOnTree(AnimationPlayable* node)
{
    if (node == nullptr)
        return;
    // Releases from the leaves up, so a node lets go of its resources after its inputs have.
    ForEachAnimationInput(*node, [](AnimationPlayable& input, int32_t) { CallReleaseResourcesOnTree(&input); });
    node->ReleaseResources();
}

void AllocateTreeEvaluationMemory(AnimationPlayable* node, const EvaluationInfo& info)
{
    if (node == nullptr)
        return;
    // Runs from the top down: the node has its memory before its inputs get theirs.
    node->AllocateEvaluationMemory(info);
    ForEachAnimationInput(*node,
                          [&](AnimationPlayable& input, int32_t) { AllocateTreeEvaluationMemory(&input, info); });
}

// Produces the result of an empty graph. With the mask cleared, FinishEvaluationOutput later fills
// the values from the defaults.
void ClearEvaluationOutput(const EvaluationInfo&, const EvaluationInput&, EvaluationOutput& output)
{
    ClearMask(output);
    ResetMotionAndPoses(output);
}

void FinishEvaluationOutput(const EvaluationInfo& info, const EvaluationInput& input, EvaluationOutput& output)
{
    if (output.mask != nullptr && output.values != nullptr)
    {
        // The masked copy writes where a byte is set, so the mask is turned over first: written
        // bytes {1, 0, 1} become {0, 1, 0} and only the second value takes its default. The mask
        // stays inverted on return.
        kinetra::InvertValueArrayMask(*output.mask);
        if (info.defaultValues != nullptr)
            kinetra::CopyValueArrayMasked(*info.defaultValues, *output.values, *output.mask);
    }
    if (output.motion == nullptr)
        return;
    // The nodes summed clip-space deltas; the step's time turns them back
    // into velocities.
    kinetra::MotionOutput& motion = *output.motion;
    // With a step of 0.02 the scale is 50, so a blended delta of 0.04 becomes a velocity of 2. A
    // zero step, or no avatar input, gives a scale of 0 and so zero velocities, not a division by
    // zero.
    const float dt = input.avatarInput != nullptr ? input.avatarInput->m_DeltaTime : 0.0f;
    motion.m_DeltaTime = dt;
    // With linear velocity blending the clips did not multiply by the step's time, so dividing
    // here would scale the velocities wrongly.
    if (input.avatarInput != nullptr && input.avatarInput->m_LinearVelocityBlending)
        return;
    const float scale = dt != 0.0f ? 1.0f / dt : 0.0f;
    ScaleVelocities(motion, scale);
}

// Takes the root motion out of the skeleton values, so it is not applied twice: once by the motion
// record and again by the animated nodes. Does nothing unless the avatar has a root motion node
// and the info maps skeleton nodes to value slots.
void ApplyGenericRootToValues(const EvaluationInfo& info, const kinetra::MotionOutput& motion,
                              kinetra::ValueArray& values)
{
    const kinetra::AvatarConstant* avatar = info.avatar;
    if (avatar == nullptr || avatar->m_RootMotionNode < 0 || info.skeletonValueSlots == nullptr)
        return;
    const kinetra::Skeleton* chain = avatar->m_RootMotionSkeleton.Get();
    const int32_t* nodeMap = avatar->m_RootMotionToAvatarIndex.Get();
    // The chain needs a node below the root to adjust, and the map must cover all its nodes, as it
    // is read by chain index.
    if (chain == nullptr || nodeMap == nullptr || chain->m_NodeCount < 2 ||
        avatar->m_RootMotionToAvatarCount < chain->m_NodeCount)
        return;
    const kinetra::SkeletonPose* defaults =
        avatar->m_DefaultPose.Get() != nullptr ? avatar->m_DefaultPose.Get() : avatar->m_AvatarSkeletonPose.Get();
    // Node 0 of the chain is the avatar's root: with it at the motion
    // transform, the chain's local transforms below it leave the motion out.
    const int32_t last = static_cast<int32_t>(chain->m_NodeCount) - 1;
    KinetraAllocator temp(kMemTempAlloc);
    kinetra::SkeletonPose* local = kinetra::NewSkeletonPose(*chain, temp);
    kinetra::SkeletonPose* global = kinetra::NewSkeletonPose(*chain, temp);
    // The chain is read from the values into local transforms, with the default pose passed along,
    // and then turned into global ones, where the root can be exchanged without moving the nodes
    // below it.
    kinetra::WriteMappedChainFromValues(*chain, defaults, values, info.skeletonValueSlots, info.skeletonNodeCount,
                                        nodeMap, *local, last, 0);
    kinetra::ComputeGlobalChain(*chain, *local, *global, last, 0);
    // Without rotation or scale, a child at global z = 6 under a motion root at z = 5 gets local z
    // = 1: the motion leaves the child and its own offset stays.
    global->m_X[0] = motion.m_MotionX;
    kinetra::ComputeLocalChain(*chain, *global, *local, last, 0);
    // The root's own local transform is set to identity before the values are written back, since
    // the motion record now carries that movement.
    local->m_X[0] = kinetra::xform();
    kinetra::ReadMappedChainToValues(*chain, *local, info.skeletonValueSlots, info.skeletonNodeCount, nodeMap, values,
                                     last, 0);
    kinetra::DeleteSkeletonPose(global, temp);
    kinetra::DeleteSkeletonPose(local, temp);
}

// ---- clip node ----

AnimationClipPlayable::AnimationClipPlayable() : AnimationPlayable(kAnimationNodeClip)
{
    SetRestrictions(kPlayableCannotChangeInputs);
}

AnimationClipPlayable::~AnimationClipPlayable()
{
    // A node destroyed without its release still gives its sampling cache back.
    if (clipMemory != nullptr)
        kinetra::DestroyClipMemory(clipMemory, m_Allocator);
}

// Only the pointer and the duration change here. The sampling memory still belongs to the earlier
// clip until AllocateEvaluationMemory sees that the clip's constant differs from heldConstant.
void AnimationClipPlayable::SetClip(AnimationClip* newClip)
{
    clip = newClip;
    Playable::SetDuration(newClip != nullptr ? newClip->GetDuration() : 0.0);
}

void AnimationClipPlayable::SetDuration(double)
{
    LogMessage("Cannot set duration on AnimationClipPlayable, the duration is inherited from its AnimationClip", 0,
               __FILE__, __LINE__, kLogModeWarningWithLocation, 0);
}

void AnimationClipPlayable::SetTime(double t)
{
    // The old time is kept as the previous one, so root motion and events for the next evaluation
    // cover the jump from old to new time.
    previousTime = time;
    time = static_cast<float>(t);
}

void AnimationClipPlayable::PrepareFrame(const FrameData& frame)
{
    // The frame counter lets a node reached more than once in a frame advance once only. A paused
    // node keeps both its times.
    if (GetPlayState() == kPlayStatePaused || frame.frameCounter == lastUpdateId)
        return;
    const float step = static_cast<float>(frame.time - frame.lastTime);
    previousTime = time;
    // At time 1.0 with speed 2 and a step of 0.02 the node moves to 1.04, and 1.0 stays behind as
    // the previous time.
    time += speed * step;
    lastUpdateId = frame.frameCounter;
    SetEventFlags(128);
    // startState is 0 until the first frame with a nonzero step, 1 during that frame and 2 from
    // the next one on. Bit 1, set on entering state 1, is what CollectEventRanges tests to
    // recognise the start.
    if (startState == 1)
        startState = 2;
    else if (startState == 0 && step != 0.0f)
    {
        SetEventFlags(1);
        startState = 1;
    }
}

void AnimationClipPlayable::ReleaseResources()
{
    // The sampling cache goes back to the allocator first, then the pointers are dropped. The base
    // call has to come last, because it lowers m_MemoryReady, which both checks read.
    if (m_MemoryReady && clipMemory != nullptr)
        kinetra::DestroyClipMemory(clipMemory, m_Allocator);
    if (m_MemoryReady)
    {
        clipMemory = nullptr;
        heldConstant = nullptr;
        curveMap = nullptr;
    }
    AnimationPlayable::ReleaseResources();
}

void AnimationClipPlayable::ResetBindings()
{
    // The curve map belongs to the current bindings, so the memory built from it cannot outlast
    // them.
    ReleaseResources();
    AnimationPlayable::ResetBindings();
}

void AnimationClipPlayable::AllocateEvaluationMemory(const EvaluationInfo& info)
{
    const kinetra::ClipMuscleConstant* constant = clip != nullptr ? clip->GetMuscleClip() : nullptr;
    // A new clip constant, or a removed clip, releases the old sampling memory before anything is
    // built. The reset also lowers m_MemoryReady, which opens the block below.
    if ((clip != nullptr && constant != heldConstant) || (clip == nullptr && clipMemory != nullptr))
        ResetBindings();
    if (!m_MemoryReady && constant != nullptr && !constant->m_Clip.IsNull())
    {
        // Looks for the clip's entry in the curve maps. When none matches, heldConstant stays
        // null, so EvaluateAnimation falls back to the defaults and the next allocation resets and
        // searches again.
        for (uint32_t i = 0; i < info.clipCurveMapCount; ++i)
        {
            const kinetra::ClipBindingEntry& map = info.clipCurveMaps[i];
            if (map.m_Clip != clip)
                continue;
            const uint32_t count =
                info.curveCountFromMap ? map.m_CurveCount : kinetra::ClipCurveCount(*constant->m_Clip);
            // Points into the info's own array, so that array must stay in place until the
            // bindings are reset.
            curveMap = &map;
            heldConstant = constant;
            clipMemory = kinetra::CreateClipMemory(*constant->m_Clip, count, m_Allocator);
            break;
        }
    }
    m_MemoryReady = true;
}

// Asking for the parameters marks the node as driven. After that TakeParameters overwrites its
// times, mirror flag and state info from them whenever it runs.
kinetra::ClipPlayableParameters* AnimationClipPlayable::GetParameters()
{
    m_Driven = true;
    return &m_Parameters;
}

void AnimationClipPlayable::TakeParameters()
{
    if (!m_Driven)
        return;
    // The state machine advances a driven node itself (the node stays paused)
    // and marks the frame its state is entered with the event flags, so the
    // node has started once it is handed its times.
    if (startState == 0)
        startState = 2;
    const kinetra::ClipPlayableParameters& p = m_Parameters;
    time = p.m_CurrentTime;
    previousTime = p.m_PreviousTime;
    cycleOffset = p.m_CycleOffset;
    mirror = p.m_Mirror;
    writeOnlyAnimatedValues = !p.m_WriteDefaults;
    // The direction follows the sign of the product: speed 2 with modifier -0.5 plays backwards,
    // while two negative factors play forwards.
    direction = std::signbit(p.m_Speed * p.m_SpeedModifier) ? -1.0f : 1.0f;
    // Hashes and the loop flag are stored as plain integers, while times and speeds go through
    // SetStateInfoFloat to keep their bits. EffectiveSpeed and CollectEventRanges read them back
    // the same way.
    int32_t* v = stateInfo.values;
    v[kStateInfoNameHash] = static_cast<int32_t>(p.m_StateNameID);
    v[kStateInfoPathHash] = static_cast<int32_t>(p.m_StatePathID);
    v[kStateInfoFullPathHash] = static_cast<int32_t>(p.m_StateFullPathID);
    SetStateInfoFloat(stateInfo, kStateInfoNormalizedTime, p.m_NormalizedTime);
    SetStateInfoFloat(stateInfo, kStateInfoLength, p.m_StateDuration);
    SetStateInfoFloat(stateInfo, kStateInfoSpeed, p.m_StateSpeed);
    SetStateInfoFloat(stateInfo, kStateInfoSpeedModifier, p.m_SpeedModifier);
    v[kStateInfoTagHash] = static_cast<int32_t>(p.m_StateTagID);
    v[kStateInfoLoop] = p.m_Loop ? 1 : 0;
}

// Converts normalised time to clip time and returns the loop count through loops. heldConstant
// must be set, which CollectEventRanges checks first. The node's cycle offset is added to the
// clip's own.
float AnimationClipPlayable::SampleTime(float normalizedTime, float& loops) const
{
    float wrapped = 0;
    const kinetra::ClipTime t = kinetra::ComputeClipTime(
        heldConstant->m_LoopTime, normalizedTime, normalizedTime < 0.0f, heldConstant->m_StartTime,
        heldConstant->m_StopTime, heldConstant->m_CycleOffset + cycleOffset, direction, wrapped, loops);
    return t.m_Time;
}

void AnimationClipPlayable::PrepareEvaluation(const EvaluationInfo& info, EvaluationOutput* output)
{
    TakeParameters();
    AnimationPlayable::PrepareEvaluation(info, output);
}

void AnimationClipPlayable::EvaluateAnimation(const EvaluationInfo& info, const EvaluationInput& input,
                                              EvaluationOutput& output)
{
    // Taken again here as well as in the prepare pass, so the times are current however the node
    // is reached; copying the same parameters twice changes nothing.
    TakeParameters();
    output.written = output.written || writesValues;
    if (heldConstant == nullptr || clipMemory == nullptr || curveMap == nullptr)
    {
        // With no bound clip, a node that writes defaults claims the whole mask and copies them
        // in; otherwise it clears the mask, so a mixer or the finish treats its values as
        // unwritten.
        if (!writeOnlyAnimatedValues)
        {
            kinetra::SetValueArrayMask(*output.mask, true);
            if (const kinetra::ValueArray* source = DefaultSource(info, input))
                kinetra::CopyValueArrayMasked(*source, *output.values, *output.mask);
        }
        else
            kinetra::SetValueArrayMask(*output.mask, false);
        if (output.motion != nullptr)
            kinetra::ResetMotionOutput(*output.motion);
        if (output.human != nullptr)
            kinetra::ResetHumanPose(*output.human);
        return;
    }
    // Times are normalised by the clip's range: with start 1 and stop 3, a time of 3 gives 1.5,
    // one and a half cycles. A clip of zero length uses 0 instead of dividing by zero.
    const float length = heldConstant->m_StopTime - heldConstant->m_StartTime;
    const float n = length != 0.0f ? time / length : 0.0f;
    const float p = length != 0.0f ? previousTime / length : 0.0f;
    float loops = 0;
    float wrapped = 0;
    const kinetra::ClipTime sample = kinetra::ComputeClipTime(
        heldConstant->m_LoopTime, n, n < 0.0f, heldConstant->m_StartTime, heldConstant->m_StopTime,
        heldConstant->m_CycleOffset + cycleOffset, direction, wrapped, loops);

    // Root motion samples the previous time before the values are sampled at
    // the current one, so the streamed cache only moves forward.
    const kinetra::ClipMuscleInput muscle = MuscleInput(n, p);
    // Human root motion also needs a human pose in the output, generic motion just its flag.
    // Otherwise the motion record is left as it came in.
    if (output.motion != nullptr && (info.rootMotionHuman ? output.human != nullptr : info.rootMotionGeneric))
    {
        kinetra::ResetMotionOutput(*output.motion);
        if (info.rootMotionHuman)
            kinetra::SamplePreviousHumanMotion(*heldConstant, muscle, *output.motion, *clipMemory);
        else
            kinetra::ComputeGenericRootMotion(*heldConstant, muscle, *output.motion, *clipMemory);
    }

    KinetraAllocator temp(kMemTempAlloc);
    const kinetra::Clip& curves = *heldConstant->m_Clip;
    kinetra::ClipOutput* sampled = kinetra::CreateClipOutput(curves, temp);
    kinetra::EvaluateClip(curves, sample.m_Time, *clipMemory, *sampled);
    // The caller's defaults are used only when unanimated values are to be written as well; a node
    // that writes animated values only goes by the info's defaults.
    const kinetra::ValueArray* defaults =
        !writeOnlyAnimatedValues && input.defaultValues != nullptr ? input.defaultValues : info.defaultValues;
    const uint32_t tableCount = static_cast<uint32_t>(clip->m_ClipBindingConstant.pptrCurveMapping.size());
    if (defaults != nullptr)
        kinetra::WriteClipValues(*defaults, *sampled, curveMap->m_Binding, info.objectReferenceEntrySize, tableCount,
                                 *output.values, *output.mask, !writeOnlyAnimatedValues);

    const bool loopBlend = heldConstant->m_LoopTime && heldConstant->m_LoopBlend;
    if (input.additive || loopBlend)
    {
        kinetra::ValueArray* start = kinetra::NewValueArray(info.valueConstant, temp);
        kinetra::ValueArray* stop = kinetra::NewValueArray(info.valueConstant, temp);
        kinetra::ValueArray* reference = kinetra::NewValueArray(info.valueConstant, temp);
        // All three arrays start as copies of the output, so a value that WriteClipDeltaValues
        // leaves alone gives a difference of zero in the steps below.
        kinetra::CopyValueArray(*output.values, *start);
        kinetra::CopyValueArray(*output.values, *stop);
        kinetra::CopyValueArray(*output.values, *reference);
        kinetra::WriteClipDeltaValues(*heldConstant, curveMap->m_Binding, *output.mask, *start, *stop, *reference);
        // An additive clip is first made relative to its reference values; the loop correction
        // then comes on top, using the wrapped value that ComputeClipTime returned for this
        // sample.
        if (input.additive)
            kinetra::SubtractValueArray(*reference, *output.values, *output.mask);
        if (loopBlend)
            kinetra::AddValueArrayDifference(*start, *stop, *output.values, *output.mask, wrapped);
        kinetra::DeleteValueArray(start, temp);
        kinetra::DeleteValueArray(stop, temp);
        kinetra::DeleteValueArray(reference, temp);
    }
    // Must run before the sampled output is destroyed: the human pose is read from the raw curve
    // values, not from output.values, which may by now hold additive differences.
    EvaluateMotionAndPose(info, input, output, muscle, sampled->m_Values);
    kinetra::DestroyClipOutput(sampled, temp);
}

kinetra::ClipMuscleInput AnimationClipPlayable::MuscleInput(float n, float p) const
{
    kinetra::ClipMuscleInput muscle;
    muscle.m_Time = n;
    muscle.m_PreviousTime = p;
    // Takes the size from EffectiveSpeed and the sign from direction, so a driven node with speed
    // 2 and modifier -0.5 passes -1.
    muscle.m_Speed = direction * std::fabs(EffectiveSpeed());
    muscle.m_Mirror = mirror;
    muscle.m_CycleOffset = cycleOffset;
    return muscle;
}

// Completes the motion record that EvaluateAnimation began with the previous time, and fills the
// poses. An output without a motion record needs neither, since Create gives a humanoid output a
// motion record along with its poses.
void AnimationClipPlayable::EvaluateMotionAndPose(const EvaluationInfo& info, const EvaluationInput& input,
                                                  EvaluationOutput& output, const kinetra::ClipMuscleInput& muscle,
                                                  const float* values)
{
    if (output.motion == nullptr)
        return;
    kinetra::MotionOutput& motion = *output.motion;
    const bool hasRootNode = info.avatar != nullptr && info.avatar->m_RootMotionNode >= 0;
    if (info.rootMotionHuman)
    {
        if (output.human != nullptr)
            EvaluateClipHumanPose(*heldConstant, muscle, input.additive, values, motion, *output.human, *clipMemory);
        else
            kinetra::ResetMotionOutput(motion);
        // The second pose starts out equal to the first. They can part later, as the layer mixer
        // blends the second only through masks that include the root.
        if (output.human != nullptr && output.secondHuman != nullptr)
            kinetra::CopyHumanPose(*output.secondHuman, *output.human, false);
    }
    else if (info.rootMotionGeneric && input.additive)
    {
        // An additive layer moves nothing: its motion is the base layer's.
        kinetra::ResetMotionOutput(motion);
    }
    else if (info.rootMotionGeneric && hasRootNode)
        ApplyGenericRootToValues(info, motion, *output.values);

    // The gravity weight comes from its animated curve if this clip wrote that slot. Otherwise
    // humans and avatars with a root motion node take 0 or 1 from the clip's position Y loop
    // setting, and the rest get 1.
    const int32_t slot = info.gravityWeightSlot;
    if (slot >= 0 && static_cast<uint32_t>(slot) < output.values->m_FloatValues.size() &&
        output.mask->m_FloatValues[static_cast<uint32_t>(slot)])
        motion.m_GravityWeight = output.values->m_FloatValues[static_cast<uint32_t>(slot)];
    else if (info.rootMotionHuman || hasRootNode)
        motion.m_GravityWeight = heldConstant->m_LoopBlendPositionY ? 1.0f : 0.0f;
    else
        motion.m_GravityWeight = 1.0f;

    // Mixers blend deltas, not velocities, unless the avatar blends
    // velocities linearly; the finish divides by the step's time again.
    if (input.avatarInput == nullptr || !input.avatarInput->m_LinearVelocityBlending)
        ScaleVelocities(motion, motion.m_DeltaTime);
}

// For a driven node the state info must already be filled by TakeParameters. State speed 1.5 with
// modifier 2 gives 3; the node's own speed field is not used then.
float AnimationClipPlayable::EffectiveSpeed() const
{
    return m_Driven
               ? GetStateInfoFloat(stateInfo, kStateInfoSpeed) * GetStateInfoFloat(stateInfo, kStateInfoSpeedModifier)
               : speed;
}

// A clip played by several nodes is added once per node, so the list can hold duplicates.
void AnimationClipPlayable::CollectAnimationClips(std::vector<AnimationClip*>& clips)
{
    if (clip != nullptr)
        clips.push_back(clip);
    AnimationPlayable::CollectAnimationClips(clips);
}

void AnimationClipPlayable::CollectEventRanges(std::vector<AnimationEventRange>& ranges, float weight)
{
    TakeParameters();
    // Needs a started node and a bound clip with events. A weight of zero still produces a range
    // while one of the two lowest event flags is set, so those frames are reported even when faded
    // out.
    if (startState != 0 && clip != nullptr && !clip->m_Events.empty() && heldConstant != nullptr &&
        (weight > 0.0f || (eventFlags & 3u) != 0))
    {
        // The length is a divisor just below; 1 stands in for 0 so that a clip without length
        // still gets finite times.
        float length = clip->GetLength();
        if (length == 0.0f)
            length = 1.0f;
        float previousLoops = 0;
        float currentLoops = 0;
        float start = previousTime / length;
        const float end = time / length;
        // A state entered by a transition gets a previous time of one frame
        // before its entry point; it played nothing before the clip's start.
        if ((eventFlags & 1u) != 0 && ((start < 0.0f && end >= 0.0f) || (start > 0.0f && end <= 0.0f)))
            start = 0.0f;
        float previous = SampleTime(start, previousLoops);
        float current = SampleTime(end, currentLoops);
        const bool backwards = std::signbit(direction);
        const float clipLength = heldConstant->m_StopTime - heldConstant->m_StartTime;
        // Undoes the wrap so the range keeps its direction. With a clip length of 2, going from
        // 1.8 to 0.1 in the next loop makes the current time 2.1; played backwards, the length is
        // subtracted instead.
        if (currentLoops > previousLoops)
            current += (backwards ? -1.0f : 1.0f) * (currentLoops - previousLoops) * clipLength;
        // On the starting frame the previous time is moved a millionth against the playing
        // direction, so an event exactly at the start lies strictly inside the range.
        if ((eventFlags & 1u) != 0)
            previous += backwards ? 0.000001f : -0.000001f;
        AnimationEventRange range;
        range.clip = clip;
        range.previousTime = previous;
        range.currentTime = current;
        range.stateInfo = stateInfo;
        range.clipInfo.clipInstanceID = clip->GetInstanceID();
        // The blend weight travels in clipInfo; the range's own weight field below carries
        // direction times state speed times its modifier instead.
        range.clipInfo.weight = weight;
        range.weight = direction * (GetStateInfoFloat(stateInfo, kStateInfoSpeed) *
                                    GetStateInfoFloat(stateInfo, kStateInfoSpeedModifier));
        ranges.push_back(range);
    }
    AnimationPlayable::CollectEventRanges(ranges, weight);
}

Object* AnimationClipPlayable::GetPlayedAsset() const
{
    return clip;
}

ScriptingClassPtr AnimationClipPlayable::GetScriptClass() const
{
    return GetAnimationScriptClass(kAnimationClipPlayableClass);
}

// ---- mixer ----

namespace
{
struct ActiveInput
{
    AnimationPlayable* playable;
    float weight;
};

// The mixer's scratch output and weight sums in one temporary block, shaped
// after the output it blends into: the counts are read from its arrays, not
// counted again from the value constant on every evaluation.
class BlendScratch
{
public:
    // Sizes all arrays in a first pass, allocates once, then places them in a second. shape must
    // have values and a mask. The arrays are not cleared here.
    BlendScratch(const EvaluationOutput& shape, Allocator& allocator) : m_Allocator(allocator)
    {
        const kinetra::ValueArray& v = *shape.values;
        const kinetra::ValueArrayMask& m = *shape.mask;
        size_t bytes = 0;
        // Rounds each array up to 16 bytes so the next one starts aligned: five floats take 20
        // bytes and reserve 32. Place must round in the same way, or the arrays would run past the
        // block.
        auto measure = [&](uint32_t count, size_t element) { bytes += (count * element + 15) / 16 * 16; };
        measure(v.m_BoolValues.size(), 1);
        measure(v.m_IntValues.size(), 4);
        measure(v.m_FloatValues.size(), 4);
        measure(v.m_PositionValues.size(), sizeof(kinetra::float3));
        measure(v.m_QuaternionValues.size(), sizeof(kinetra::float4));
        measure(v.m_ScaleValues.size(), sizeof(kinetra::float3));
        const uint32_t maskCounts[6] = {m.m_BoolValues.size(),     m.m_IntValues.size(),        m.m_FloatValues.size(),
                                        m.m_PositionValues.size(), m.m_QuaternionValues.size(), m.m_ScaleValues.size()};
        // Each mask count is measured twice, at one byte for the mask and four for the weight sum
        // of the same value.
        for (uint32_t count : maskCounts)
        {
            measure(count, 1);
            measure(count, 4);
        }
        m_Block = static_cast<uint8_t*>(allocator.Allocate(bytes != 0 ? bytes : 16, 16));
        m_Cursor = m_Block;
        Place(m_Values.m_BoolValues, v.m_BoolValues.size());
        Place(m_Values.m_IntValues, v.m_IntValues.size());
        Place(m_Values.m_FloatValues, v.m_FloatValues.size());
        Place(m_Values.m_PositionValues, v.m_PositionValues.size());
        Place(m_Values.m_QuaternionValues, v.m_QuaternionValues.size());
        Place(m_Values.m_ScaleValues, v.m_ScaleValues.size());
        Place(m_Mask.m_BoolValues, maskCounts[0]);
        Place(m_Mask.m_IntValues, maskCounts[1]);
        Place(m_Mask.m_FloatValues, maskCounts[2]);
        Place(m_Mask.m_PositionValues, maskCounts[3]);
        Place(m_Mask.m_QuaternionValues, maskCounts[4]);
        Place(m_Mask.m_ScaleValues, maskCounts[5]);
        Place(m_Weights.m_BoolValues, maskCounts[0]);
        Place(m_Weights.m_IntValues, maskCounts[1]);
        Place(m_Weights.m_FloatValues, maskCounts[2]);
        Place(m_Weights.m_PositionValues, maskCounts[3]);
        Place(m_Weights.m_QuaternionValues, maskCounts[4]);
        Place(m_Weights.m_ScaleValues, maskCounts[5]);
        // values and mask point at this object's own members, which is why copying is deleted: a
        // copy's child would still point into the original.
        child.values = &m_Values;
        child.mask = &m_Mask;
        // The child gets exactly the optional parts the output has, so MixAnimationInputs can test
        // the output's pointer alone before using the child's.
        if (shape.motion != nullptr)
            child.motion = kinetra::NewMotionOutput(allocator);
        if (shape.human != nullptr)
            child.human = NewHumanPose(allocator);
        if (shape.secondHuman != nullptr)
            child.secondHuman = NewHumanPose(allocator);
    }
    ~BlendScratch()
    {
        // Only the separately allocated parts are deleted one by one. The value and mask arrays
        // lie inside m_Block and go with it.
        kinetra::DeleteMotionOutput(child.motion, m_Allocator);
        DeleteHumanPose(child.human, m_Allocator);
        DeleteHumanPose(child.secondHuman, m_Allocator);
        m_Allocator.Deallocate(m_Block);
    }
    BlendScratch(const BlendScratch&) = delete;
    BlendScratch& operator=(const BlendScratch&) = delete;

    kinetra::ValueArrayWeight& Weights() { return m_Weights; }

    EvaluationOutput child;

private:
    template <class T> void Place(kinetra::BlobArray<T>& array, uint32_t count)
    {
        array.m_Count = count;
        array.m_Data.Set(reinterpret_cast<T*>(m_Cursor));
        m_Cursor += (count * sizeof(T) + 15) / 16 * 16;
    }

    Allocator& m_Allocator;
    uint8_t* m_Block = nullptr;
    uint8_t* m_Cursor = nullptr;
    kinetra::ValueArray m_Values;
    kinetra::ValueArrayMask m_Mask;
    kinetra::ValueArrayWeight m_Weights;
};
} // namespace

void AnimationMixerPlayable::EvaluateAnimation(const EvaluationInfo& info, const EvaluationInput& input,
                                               EvaluationOutput& output)
{
    MixAnimationInputs(*this, info, input, output);
}

// Gathers the inputs that count, takes a short way for none or for a single full one, and
// otherwise evaluates them one after another into a scratch output and adds them up by weight.
void MixAnimationInputs(const Playable& node, const EvaluationInfo& info, const EvaluationInput& input,
                        EvaluationOutput& output)
{
    // Inputs are few; a small fixed buffer keeps the job free of the heap.
    constexpr int32_t kInline = 16;
    ActiveInput inlineActive[kInline];
    std::vector<ActiveInput> spill;
    ActiveInput* active = inlineActive;
    const int32_t inputCount = node.GetInputCount();
    // Up to 16 inputs use the stack array; with more, the vector is sized for all of them, so the
    // gathering loop cannot run past either buffer.
    if (inputCount > kInline)
    {
        spill.resize(static_cast<size_t>(inputCount));
        active = spill.data();
    }
    int32_t count = 0;
    for (int32_t i = 0; i < inputCount; ++i)
    {
        const PlayableConnection& slot = node.Inputs()[static_cast<size_t>(i)];
        // Written as a negated comparison so that a weight that is not a number is skipped along
        // with zero and negative ones.
        if (slot.playable == nullptr || !(slot.weight > 0.0f))
            continue;
        if (AnimationPlayable* found = FindAnimationInput(&node, i))
            active[count++] = ActiveInput{found, slot.weight};
    }
    if (count == 0)
    {
        ClearMask(output);
        ResetMotionAndPoses(output);
        return;
    }
    // One input at full weight writes straight into the output, without scratch memory or
    // blending. A single input at 0.5 still goes through the blend below.
    if (count == 1 && active[0].weight == 1.0f)
    {
        active[0].playable->EvaluateAnimation(info, input, output);
        return;
    }
    ClearMask(output);
    const bool root = info.rootMotionGeneric;
    const bool humanoid = info.rootMotionHuman;
    const kinetra::HumanPoseMask& body = BodyMask(input);
    // The sums have to start from zero. A motion or pose at rest can hold parts that are not zero,
    // such as an identity rotation, and these would be added to the result.
    if (output.motion != nullptr)
        kinetra::ClearMotionOutputForBlend(*output.motion);
    if (output.human != nullptr)
        kinetra::ZeroHumanPose(*output.human);
    if (output.secondHuman != nullptr)
        kinetra::ZeroHumanPose(*output.secondHuman);
    KinetraAllocator temp(kMemTempAlloc);
    BlendScratch scratch(output, temp);
    EvaluationOutput& child = scratch.child;
    float total = 0;
    for (int32_t i = 0; i < count; ++i)
    {
        // Every node sets the whole mask it is given.
        child.written = false;
        const float w = active[i].weight;
        active[i].playable->EvaluateAnimation(info, input, child);
        output.written = output.written || child.written;
        // Weights are summed per value, because the children may write different values; motion
        // and poses are instead finished with the one total below.
        kinetra::AccumulateValueArray(*output.values, scratch.Weights(), *output.mask, *child.values, *child.mask, w);
        if (output.motion != nullptr)
            kinetra::AccumulateMotionOutput(*output.motion, *child.motion, root, humanoid, body, w);
        if (output.human != nullptr)
            kinetra::AccumulateHumanPose(*output.human, *child.human, w);
        if (output.secondHuman != nullptr)
            kinetra::AccumulateHumanPose(*output.secondHuman, *child.secondHuman, w);
        total += w;
    }
    // Gets the per-value weight sums along with the defaults, because a value may have collected
    // less weight than total, or none at all.
    kinetra::FinishValueArrayBlend(*output.values, *output.mask, scratch.Weights(), DefaultSource(info, input));
    if (output.motion != nullptr)
        kinetra::FinishMotionOutputBlend(*output.motion, root, humanoid, body, total);
    if (output.human != nullptr)
        kinetra::FinishHumanPoseBlend(*output.human, total);
    if (output.secondHuman != nullptr)
        kinetra::FinishHumanPoseBlend(*output.secondHuman, total);
}

ScriptingClassPtr AnimationMixerPlayable::GetScriptClass() const
{
    return GetAnimationScriptClass(kAnimationMixerPlayableClass);
}

// ---- layer mixer ----

AnimationLayerMixerPlayable::AnimationLayerMixerPlayable() : AnimationPlayable(kAnimationNodeLayerMixer) {}

AnimationLayerMixerPlayable::~AnimationLayerMixerPlayable()
{
    FreeLayerOutputs();
}

void AnimationLayerMixerPlayable::FreeLayerOutputs()
{
    // The kept outputs were created with m_Allocator and must go back to it; the destructor and
    // ReleaseResources both come through here.
    for (EvaluationOutput& output : layerOutputs)
        EvaluationOutput::Destroy(output, m_Allocator);
    layerOutputs.clear();
}

bool AnimationLayerMixerPlayable::ConnectInput(Playable* source, int32_t index)
{
    if (!AnimationPlayable::ConnectInput(source, index))
        return false;
    // Keeps one settings entry per input, with defaults for new ones. GetLayerSettings does not
    // check its index and relies on this.
    layerSettings.resize_initialized(static_cast<size_t>(GetInputCount()), AnimationLayerSettings());
    return true;
}

void AnimationLayerMixerPlayable::ReleaseResources()
{
    FreeLayerOutputs();
    AnimationPlayable::ReleaseResources();
}

void AnimationLayerMixerPlayable::AllocateEvaluationMemory(const EvaluationInfo& info)
{
    // Outputs are built only when memory is not ready yet, so turning keepLayerOutputs on later
    // takes effect after the next release.
    if (keepLayerOutputs && !m_MemoryReady)
    {
        FreeLayerOutputs();
        for (int32_t i = 0; i < GetInputCount(); ++i)
        {
            EvaluationOutput output = EvaluationOutput::Create(info, m_Allocator);
            // The kept values begin as the defaults because EvaluateAnimation hands layer 0's
            // values to the layers as their default source.
            if (info.defaultValues != nullptr)
                kinetra::CopyValueArray(*info.defaultValues, *output.values);
            // The list takes over the pointers; the local record is not destroyed, as that would
            // free what the list now holds.
            layerOutputs.push_back(output);
        }
    }
    m_MemoryReady = true;
}

AnimationLayerSettings& AnimationLayerMixerPlayable::GetLayerSettings(int32_t layer)
{
    return layerSettings[static_cast<size_t>(layer)];
}

const AnimationLayerSettings& AnimationLayerMixerPlayable::GetLayerSettings(int32_t layer) const
{
    return layerSettings[static_cast<size_t>(layer)];
}

// Null means the layer has no output of its own, either because none are kept or because the index
// is out of range. EvaluateAnimation then uses its shared scratch output.
EvaluationOutput* AnimationLayerMixerPlayable::GetLayerOutput(int32_t layer)
{
    if (!keepLayerOutputs || layer < 0 || static_cast<size_t>(layer) >= layerOutputs.size())
        return nullptr;
    return &layerOutputs[static_cast<size_t>(layer)];
}

namespace
{
// The layer's body mask as poses are blended through it: the hands only
// where the avatar's human has them.
kinetra::HumanPoseMask PoseBlendMask(const EvaluationInfo& info, const kinetra::HumanPoseMask& mask)
{
    // Works on a copy, so the mask in the layer settings keeps its hand bits for an avatar that
    // has hands.
    kinetra::HumanPoseMask result = mask;
    const kinetra::HumanDescription* human =
        info.avatar != nullptr && !info.avatar->m_Human.IsNull() ? info.avatar->m_Human.Get() : nullptr;
    if (human != nullptr)
    {
        if (!human->m_HasLeftHand)
            kinetra::SetMaskBit(result, kinetra::kMaskLeftHandBit, false);
        if (!human->m_HasRightHand)
            kinetra::SetMaskBit(result, kinetra::kMaskRightHandBit, false);
    }
    return result;
}

void LayerPose(kinetra::HumanPose& destination, const kinetra::HumanPose& source, const kinetra::HumanPoseMask& mask,
               bool additive, float w)
{
    if (additive)
        kinetra::LayerHumanPoseAdditive(destination, source, mask, w);
    else
        kinetra::LayerHumanPose(destination, source, mask, w);
}
} // namespace

void AnimationLayerMixerPlayable::EvaluateAnimation(const EvaluationInfo& info, const EvaluationInput& input,
                                                    EvaluationOutput& output)
{
    const int32_t inputCount = GetInputCount();
    EvaluationOutput* kept0 = GetLayerOutput(0);
    // With kept outputs, the layers take layer 0's values as their defaults, so an unanimated
    // value falls back to the base layer's result and not to the input's defaults.
    const kinetra::ValueArray* layerDefaults = kept0 != nullptr ? kept0->values : input.defaultValues;
    auto childInput = [&](const AnimationLayerSettings& settings)
    {
        // A layer's own body mask replaces the incoming one; the two are not combined.
        return EvaluationInput{settings.additive, layerDefaults, input.avatarInput,
                               settings.bodyMask != nullptr ? settings.bodyMask : input.bodyMask};
    };
    // A lone layer is evaluated straight into the output without looking at its weight. Its masks
    // still apply, and the result is copied to the kept output so that GetLayerOutput(0) stays
    // current.
    if (inputCount == 1)
    {
        AnimationPlayable* only = FindAnimationInput(this, 0);
        if (only == nullptr)
        {
            ClearMask(output);
            ResetMotionAndPoses(output);
            return;
        }
        const AnimationLayerSettings& settings = GetLayerSettings(0);
        const EvaluationInput child = childInput(settings);
        only->EvaluateAnimation(info, child, output);
        if (settings.valueMask != nullptr)
            kinetra::AndValueArrayMask(*output.mask, *settings.valueMask);
        if (output.human != nullptr)
            kinetra::MaskHumanPose(*output.human, BodyMask(child));
        if (kept0 != nullptr)
            EvaluationOutput::Copy(output, *kept0);
        return;
    }

    // A set byte: not yet written by any layer.
    kinetra::SetValueArrayMask(*output.mask, true);
    ResetMotionAndPoses(output);
    const kinetra::ValueArray* base = DefaultSource(info, input);
    KinetraAllocator temp(kMemTempAlloc);
    EvaluationOutput scratch;
    for (int32_t i = 0; i < inputCount; ++i)
    {
        const float w = Playable::GetInputWeight(this, i);
        if (!(w > 0.0f))
            continue;
        AnimationPlayable* layer = FindAnimationInput(this, i);
        if (layer == nullptr)
            continue;
        EvaluationOutput* layerOutput = GetLayerOutput(i);
        if (layerOutput == nullptr)
        {
            // The scratch output is created when a layer first needs it and reused by later ones,
            // so a mixer that keeps its outputs allocates none here.
            if (scratch.values == nullptr)
                scratch = EvaluationOutput::Create(info, temp);
            layerOutput = &scratch;
        }
        layerOutput->written = false;
        const AnimationLayerSettings& settings = GetLayerSettings(i);
        const EvaluationInput child = childInput(settings);
        layer->EvaluateAnimation(info, child, *layerOutput);
        output.written = output.written || layerOutput->written;
        // The layer's value mask is applied before layering, so a masked-out value counts as not
        // written by this layer and the lower layers' result stays.
        if (settings.valueMask != nullptr)
            kinetra::AndValueArrayMask(*layerOutput->mask, *settings.valueMask);
        if (base != nullptr)
            kinetra::LayerValueArray(*base, *layerOutput->values, *layerOutput->mask, settings.additive, *output.values,
                                     *output.mask, w);
        const kinetra::HumanPoseMask& body = BodyMask(child);
        if (!settings.additive && output.motion != nullptr && layerOutput->motion != nullptr)
        {
            // The base layer carries the root motion; another layer only
            // when it is marked to affect it.
            const bool rootPart = i == 0 || settings.affectsRootMotion;
            kinetra::HumanPoseMask motionMask = body;
            if (!rootPart)
                kinetra::SetMaskBit(motionMask, kinetra::kMaskRootBit, false);
            kinetra::BlendMotionOutput(*output.motion, *layerOutput->motion, info.rootMotionGeneric && rootPart,
                                       info.rootMotionHuman, motionMask, w);
        }
        if (output.human != nullptr && layerOutput->human != nullptr)
        {
            const kinetra::HumanPoseMask poseMask = PoseBlendMask(info, body);
            LayerPose(*output.human, *layerOutput->human, poseMask, settings.additive, w);
            // The second pose follows only the layers whose mask includes the root, so an
            // upper-body layer without that bit changes the first pose alone.
            if (output.secondHuman != nullptr && layerOutput->secondHuman != nullptr &&
                kinetra::MaskHasBit(poseMask, kinetra::kMaskRootBit))
                LayerPose(*output.secondHuman, *layerOutput->secondHuman, poseMask, settings.additive, w);
        }
    }
    if (scratch.values != nullptr)
        EvaluationOutput::Destroy(scratch, temp);
    // Returns to the common meaning of the mask. If a layer wrote only the first of two values,
    // {0, 1} becomes {1, 0}: set now means written.
    kinetra::InvertValueArrayMask(*output.mask);
}

ScriptingClassPtr AnimationLayerMixerPlayable::GetScriptClass() const
{
    return GetAnimationScriptClass(kAnimationLayerMixerPlayableClass);
}

// ---- pose node ----

AnimationPosePlayable::~AnimationPosePlayable()
{
    FreeStoredPose();
}

void AnimationPosePlayable::FreeStoredPose()
{
    if (storedPose == nullptr)
        return;
    // Destroy frees what the record points to; the record itself sits in its own block, so it is
    // destructed and freed separately afterwards.
    EvaluationOutput::Destroy(*storedPose, m_Allocator);
    storedPose->~EvaluationOutput();
    m_Allocator.Deallocate(storedPose);
    storedPose = nullptr;
}

void AnimationPosePlayable::ReleaseResources()
{
    FreeStoredPose();
    AnimationPlayable::ReleaseResources();
}

void AnimationPosePlayable::AllocateEvaluationMemory(const EvaluationInfo& info)
{
    // Checks the pointer, not m_MemoryReady, so repeated allocation passes keep a captured pose.
    // If the allocation fails, storedPose stays null and the node evaluates as empty.
    if (storedPose == nullptr)
    {
        void* memory = m_Allocator.Allocate(sizeof(EvaluationOutput), alignof(EvaluationOutput));
        if (memory != nullptr)
            storedPose = new (memory) EvaluationOutput(EvaluationOutput::Create(info, m_Allocator));
    }
    m_MemoryReady = true;
}

void AnimationPosePlayable::EvaluateAnimation(const EvaluationInfo&, const EvaluationInput&, EvaluationOutput& output)
{
    if (storedPose == nullptr)
    {
        ClearMask(output);
        ResetMotionAndPoses(output);
        return;
    }
    // Replays the stored record without evaluating any input, so the result stays the same until
    // another pose is captured.
    EvaluationOutput::Copy(*storedPose, output);
}

void AnimationPosePlayable::PrepareEvaluation(const EvaluationInfo& info, EvaluationOutput* output)
{
    // Captures once what the output holds at prepare time, before this pass evaluates anything.
    // The request stays pending until there is both a stored pose and an output to copy from.
    if (captureNextPose && storedPose != nullptr && output != nullptr)
    {
        EvaluationOutput::Copy(*output, *storedPose);
        captureNextPose = false;
    }
    AnimationPlayable::PrepareEvaluation(info, output);
}
