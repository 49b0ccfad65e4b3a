// The Animator's per-frame passes: evaluation in jobs, events and behaviour
// messages, root motion, the humanoid IK steps and the write-back.

#include "Runtime/Animation/AnimationClip.h"
#include "Runtime/Animation/Animator.h"
#include "Runtime/Animation/AnimatorControllerPlayable.h"
#include "Runtime/Animation/AnimatorPropertyBindings.h"
#include "Runtime/Animation/DirectorManager.h"
#include "Runtime/Animation/Kinetra/AvatarEvaluation.h"
#include "Runtime/Animation/Kinetra/TransformBinding.h"
#include "Runtime/Core/Jobs/JobSystem.h"
#include "Runtime/Core/Memory/MemoryMacros.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/MessageIdentifier.h"
#include "Runtime/Objects/RootMotionRecord.h"
#include "Runtime/Objects/TimeManager.h"
#include "Runtime/Objects/Transform.h"

#include <algorithm>
#include <cmath>
#include <unordered_set>

namespace
{
Vector3f ToVector(const kinetra::float3& v)
{
    return Vector3f(v.x, v.y, v.z);
}
Quaternionf ToQuaternion(const kinetra::float4& q)
{
    return Quaternionf(q.x, q.y, q.z, q.w);
}
// Expects a unit quaternion. For q = (0, 0.7071, 0, 0.7071), 90 degrees about y, and v = (0, 0,
// 1): t is (1.414, 0, 0), t * w gives (1, 0, 0), cross(u, t) gives (0, 0, -1), and the sum is (1,
// 0, 0).
Vector3f Rotate(const Quaternionf& q, const Vector3f& v)
{
    // v + 2w(u × v) + 2u × (u × v)
    const Vector3f u(q.x, q.y, q.z);
    const auto cross = [](const Vector3f& a, const Vector3f& b)
    { return Vector3f(a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x); };
    const Vector3f t = cross(u, v) * 2.0f;
    return v + t * q.w + cross(u, t);
}
Quaternionf Normalized(const Quaternionf& q)
{
    const float length = std::sqrt(q.x * q.x + q.y * q.y + q.z * q.z + q.w * q.w);
    // A zero quaternion cannot be divided by its length, and a NaN length fails the comparison
    // too; both answer identity, so a transform is not handed NaN components from here.
    return length > 1e-30f ? Quaternionf(q.x / length, q.y / length, q.z / length, q.w / length)
                           : Quaternionf::Identity();
}
bool IsZero(const Vector3f& v)
{
    return v.x == 0.0f && v.y == 0.0f && v.z == 0.0f;
}

// Forbids immediate destruction for the callbacks of one phase.
class NoImmediateDestruction
{
public:
    // The previous setting is saved rather than assumed false, so a guard opened inside another
    // one's scope leaves the ban in force when it ends.
    NoImmediateDestruction() : m_Saved(GetDisableImmediateDestruction()) { SetDisableImmediateDestruction(true); }
    ~NoImmediateDestruction() { SetDisableImmediateDestruction(m_Saved); }
    // A copy would restore the saved setting a second time, possibly in the middle of another
    // guard's scope.
    NoImmediateDestruction(const NoImmediateDestruction&) = delete;
    NoImmediateDestruction& operator=(const NoImmediateDestruction&) = delete;

private:
    bool m_Saved;
};

// One job per Animator, the group waited for; inline without a job queue.
void RunJobGroup(const std::vector<Animator*>& animators, JobFunc function)
{
    if (animators.empty())
        return;
    // A single Animator gains nothing from scheduling, so it runs on the calling thread. Job
    // functions must therefore work both inline and on a worker.
    if (GetJobQueue() == nullptr || animators.size() == 1)
    {
        for (Animator* animator : animators)
            function(animator);
        return;
    }
    constexpr size_t kStackBytes = 2000;
    const size_t bytes = animators.size() * sizeof(JobDescription);
    JobDescription stackJobs[kStackBytes / sizeof(JobDescription)];
    // The strict comparison keeps the count within the stack array. If a description took 16
    // bytes, 124 jobs (1984 bytes) would use the stack and 125 (2000 bytes) the temporary heap
    // block.
    JobDescription* jobs =
        bytes < kStackBytes ? stackJobs : static_cast<JobDescription*>(KAVEL_MALLOC(kMemTempAlloc, bytes));
    for (size_t i = 0; i < animators.size(); ++i)
        jobs[i] = JobDescription{function, animators[i]};
    JobFence fence;
    ScheduleDifferentJobs(fence, jobs, static_cast<int32_t>(animators.size()), 0);
    // The wait must come before the block is freed and before the function returns, since the job
    // descriptions live in this frame. It also means callers may read the job results at once.
    SyncFence(fence);
    if (jobs != stackJobs)
        KAVEL_FREE(kMemTempAlloc, jobs);
}

// The Animators below another one of the list go into later groups, outer
// first: the setters of one hierarchy mark changes in a shared record.
void RunWriteGroups(const std::vector<Animator*>& animators, JobFunc function)
{
    if (animators.size() <= 1)
    {
        RunJobGroup(animators, function);
        return;
    }
    // An Animator without a transform puts null in the set. That is harmless for the depth count,
    // because the parent walk below stops at null before looking it up.
    std::unordered_set<const Transform*> roots;
    for (Animator* animator : animators)
        roots.insert(animator->GetGameObject().QueryTransform());
    std::vector<std::vector<Animator*>> levels(1);
    for (Animator* animator : animators)
    {
        // The depth is the number of listed Animators above this one, not its depth in the
        // hierarchy. With Animators on A, on A/B/C and on A/B/C/D, the depths are 0, 1 and 2; the
        // plain object B adds nothing.
        size_t depth = 0;
        const Transform* own = animator->GetGameObject().QueryTransform();
        for (const Transform* t = own != nullptr ? own->GetParent() : nullptr; t != nullptr; t = t->GetParent())
            depth += roots.count(t);
        if (levels.size() <= depth)
            levels.resize(depth + 1);
        levels[depth].push_back(animator);
    }
    // Each RunJobGroup call waits for its group, so an outer Animator has finished writing before
    // one nested below it starts. Animators of the same level have no listed one above another and
    // can run side by side.
    for (const std::vector<Animator*>& level : levels)
        RunJobGroup(level, function);
}
} // namespace

// The functions ending in Job handle one Animator each and may run on workers, so they send no
// script messages. FireEvents, SendBehaviourMessages, RootMotionStep and IKStep call out to user
// code and are run by Evaluate and Write on their own thread, between job groups. User code can
// clear an Animator, which is why IsInitialized is asked again after such calls.
struct AnimatorPasses
{
    static void EvaluateJob(void* userData);
    static void RetargetJob(void* userData);
    static void IKJob(void* userData);
    static void WriteJob(void* userData);
    static void WritePose(Animator& animator);
    static void FireEvents(Animator& animator);
    static bool SendBehaviourMessages(Animator& animator, uint32_t mask);
    static void RootMotionStep(Animator& animator);
    static void IKStep(Animator& animator, int32_t layer);
    static void Evaluate(const std::vector<Animator*>& animators, float deltaTime, bool force);
    static void Write(const std::vector<Animator*>& animators, float deltaTime, bool force);
};

void AnimatorPasses::EvaluateJob(void* userData)
{
    Animator& a = *static_cast<Animator*>(userData);
    // Cleared first, because the block that fills it is skipped when no root motion was evaluated;
    // last frame's deltas would otherwise be applied again by RootMotionStep.
    a.m_RootMotion = AnimatorRootMotion();
    kinetra::AvatarRecords& records = a.m_AvatarSetup.records;
    kinetra::AvatarWorkspace& workspace = *records.m_Workspace;
    kinetra::AvatarMemory& memory = *records.m_Memory;
    // The Animator's own playable wins over the one a graph made active through SetActivePlayable.
    AnimationPlayable* playable = a.m_OwnPlayable != nullptr ? a.m_OwnPlayable : a.m_ActivePlayable;
    EvaluationOutput& output = a.m_Output;
    EvaluationInput input;
    // With a zero delta time and no linear velocity blending, avatarInput keeps its initial value
    // and the playables evaluate without the avatar's input.
    if (records.m_Input->m_DeltaTime != 0.0f || records.m_Input->m_LinearVelocityBlending)
        input.avatarInput = records.m_Input;
    if (playable != nullptr && output.values != nullptr)
    {
        // The order matters: the tree's memory is allocated from the prepared evaluation info, the
        // output is cleared before the playables add to it, and it is finished only when the whole
        // tree has been evaluated.
        playable->PrepareEvaluation(a.m_EvaluationInfo, nullptr);
        AllocateTreeEvaluationMemory(playable, a.m_EvaluationInfo);
        ClearEvaluationOutput(a.m_EvaluationInfo, input, output);
        playable->EvaluateAnimation(a.m_EvaluationInfo, input, output);
        FinishEvaluationOutput(a.m_EvaluationInfo, input, output);
    }
    // Taken before AccumulateAvatarRootMotion can change m_AvatarX. The deltas below are turned by
    // the orientation the frame began with, not by the one it ends with.
    const kinetra::xform before = memory.m_AvatarX;
    kinetra::ApplyFeetPivot(*records.m_Constant, *records.m_Input, memory, *records.m_Output, workspace);
    if (a.m_ApplyRootMotion)
        kinetra::AccumulateAvatarRootMotion(*records.m_Constant, *records.m_Input, workspace, memory,
                                            *records.m_Output);
    const kinetra::HumanDescription* human = records.m_Constant->m_Human.Get();
    // Motion deltas are in the avatar's own space. Positions and velocity are scaled by the avatar
    // scale times the human scale, then rotated: with scale 2, human scale 0.5 and a 90 degree
    // turn about y, a delta of (0, 0, 1) stays (0, 0, 1) and becomes (1, 0, 0). Angular velocity
    // is rotated but not scaled, and the delta rotation is only normalised.
    if ((a.m_EvaluationInfo.rootMotionGeneric || a.m_EvaluationInfo.rootMotionHuman) && workspace.m_Motion != nullptr)
    {
        const kinetra::MotionOutput& motion = *workspace.m_Motion;
        const Quaternionf rotation = ToQuaternion(before.q);
        const float humanScale = human != nullptr ? human->m_Scale : 1.0f;
        const Vector3f scale = ToVector(before.s) * humanScale;
        const kinetra::float3 delta = kinetra::GetDeltaPosition(motion);
        const auto scaled = [&](const Vector3f& v) { return Vector3f(v.x * scale.x, v.y * scale.y, v.z * scale.z); };
        a.m_RootMotion.deltaPosition = Rotate(rotation, scaled(ToVector(delta)));
        a.m_RootMotion.deltaRotation = Normalized(ToQuaternion(kinetra::GetDeltaRotation(motion)));
        a.m_RootMotion.velocity = Rotate(rotation, scaled(ToVector(motion.m_Velocity)));
        a.m_RootMotion.angularVelocity = Rotate(rotation, ToVector(motion.m_AngularVelocity));
    }
    // An evaluation started from inside an event callback collects nothing. FireEvents would
    // return at once for it, and the outer FireEvents clears the list when it ends.
    if ((a.m_StateFlags & kAnimatorFiringEvents) == 0 && playable != nullptr)
        playable->CollectEventRanges(a.m_CollectedEvents, 1.0f);
}

void AnimatorPasses::RetargetJob(void* userData)
{
    Animator& a = *static_cast<Animator*>(userData);
    if (!a.IsInitialized() || !a.m_AvatarSetup.retargetPending)
        return;
    kinetra::AvatarRecords& r = a.m_AvatarSetup.records;
    // True only if no controller playable has more than one layer; layer counts of 1 and 3 give
    // false. An Animator without controller playables counts as single.
    bool single = true;
    for (::AnimatorControllerPlayable* playable : a.m_ControllerPlayables)
        single = single && playable->GetLayerCount() <= 1;
    kinetra::RetargetHumanPose(*r.m_Constant, *r.m_Input, *r.m_Workspace, *r.m_Memory, *r.m_Output,
                               r.m_Input->m_KeepHumanPose != 0 || single);
}

void AnimatorPasses::IKJob(void* userData)
{
    Animator& a = *static_cast<Animator*>(userData);
    // The flag is read but not cleared here. Write sets it anew for each layer, so an Animator
    // whose layer has no IK pass leaves this job without solving again.
    if (!a.IsInitialized() || !a.m_AvatarSetup.ikPending)
        return;
    kinetra::AvatarRecords& r = a.m_AvatarSetup.records;
    kinetra::SolveHumanIK(*r.m_Constant, *r.m_Input, *r.m_Workspace, *r.m_Memory, *r.m_Output,
                          r.m_Output->m_ComputeHints != 0);
    kinetra::WriteHumanSkeletonToAvatar(*r.m_Constant, *r.m_Input, *r.m_Workspace, *r.m_Memory, *r.m_Output);
}

void AnimatorPasses::WriteJob(void* userData)
{
    Animator& a = *static_cast<Animator*>(userData);
    if (!a.IsInitialized() || !a.m_AvatarSetup.writePending)
        return;
    // Cleared by the job itself, so one request gives one write. The last group in Write covers
    // the humanoid Animators as well, and this flag is what keeps them from being written twice.
    a.m_AvatarSetup.writePending = false;
    WritePose(a);
}

// With a transform hierarchy, the humanoid pose and the bound transform curves go straight to the
// transforms. Without one, the local pose is rebuilt from defaults and curve values, turned into a
// global pose and matrices, and only the optimised children receive a transform.
void AnimatorPasses::WritePose(Animator& a)
{
    kinetra::AvatarRecords& r = a.m_AvatarSetup.records;
    const kinetra::ValueArray& values = *a.m_Output.values;
    Transform* own = a.GetGameObject().QueryTransform();
    const kinetra::Skeleton* skeleton = r.m_Constant->m_AvatarSkeleton.Get();
    if (a.m_HasTransformHierarchy)
    {
        // Starting at node 1 leaves the skeleton's root node alone. In the same way, passing own
        // below skips the root's curve records, which RootMotionStep writes through
        // WriteRootTransformProperties.
        if (a.IsHuman() && r.m_Workspace->m_SkeletonPose != nullptr && a.m_AvatarSetup.skeletonBindings != nullptr)
            WriteSkeletonPoseToTransforms(*a.m_AvatarSetup.skeletonBindings, *r.m_Workspace->m_SkeletonPose, 1);
        WriteTransformProperties(*a.m_PropertyBindings, values, own);
        return;
    }
    if (skeleton == nullptr || r.m_Workspace->m_SkeletonPose == nullptr || a.m_AvatarSetup.globalPose == nullptr)
        return;
    kinetra::SkeletonPose& local = *r.m_Workspace->m_SkeletonPose;
    const kinetra::SkeletonPose* defaults = r.m_Constant->m_DefaultPose.Get() != nullptr
                                                ? r.m_Constant->m_DefaultPose.Get()
                                                : r.m_Constant->m_AvatarSkeletonPose.Get();
    const int32_t* slots = a.m_PropertyBindings->valueSet->nodeValueSlots;
    for (uint32_t i = 0; i < local.m_Count; ++i)
    {
        // Each node starts from its default, so a component without a curve keeps a defined value
        // instead of the one left by the previous frame. A node beyond the default pose starts
        // from a default-constructed xform.
        kinetra::xform x = defaults != nullptr && i < defaults->m_Count ? defaults->m_X.Get()[i] : kinetra::xform();
        if (slots != nullptr)
        {
            // Three slots per node: node 2 reads entries 6, 7 and 8. A negative slot means that
            // component has no animated value, and the slots index separate position, rotation and
            // scale arrays.
            const int32_t p = slots[3 * i], q = slots[3 * i + 1], s = slots[3 * i + 2];
            if (p >= 0)
                x.t = values.m_PositionValues[p];
            if (q >= 0)
                x.q = values.m_QuaternionValues[q];
            if (s >= 0)
                x.s = values.m_ScaleValues[s];
        }
        local.m_X.Get()[i] = x;
    }
    // The root node of a generic avatar takes the accumulated avatar transform, so the global pose
    // and the matrices include the root motion.
    if (!a.IsHuman() && local.m_Count > 0)
        local.m_X.Get()[0] = r.m_Memory->m_AvatarX;
    kinetra::ComputeGlobalPose(*skeleton, local, *a.m_AvatarSetup.globalPose);
    kinetra::SkeletonPoseToMatrices(*a.m_AvatarSetup.globalPose, *r.m_Workspace->m_SkeletonMatrixPose);
    const SkeletonTransformBindings* bindings = a.m_AvatarSetup.skeletonBindings;
    if (own != nullptr && local.m_Count > 0 && bindings != nullptr)
    {
        // Children are written relative to the root's world transform.
        const kinetra::xform* global = a.m_AvatarSetup.globalPose->m_X.Get();
        const uint8_t* scaled = a.m_PropertyBindings->childScaleAnimated;
        for (uint32_t c = 0; c < bindings->childCount; ++c)
        {
            const OptimizedChildTransform& child = bindings->children[c];
            // The transform is null once it was destroyed, and poseIndex is -1 when no node places
            // the child. The sign is tested before the cast, which would turn -1 into a huge
            // index.
            if (child.transform == nullptr || child.poseIndex < 0 ||
                static_cast<uint32_t>(child.poseIndex) >= local.m_Count)
                continue;
            // The root's placement cancels out: with an unrotated, unscaled root at (10, 0, 0) and
            // the child's node at (10, 1, 0), the child gets the local position (0, 1, 0).
            const kinetra::xform relative = kinetra::InverseComposeScaled(global[0], global[child.poseIndex]);
            child.transform->SetLocalPositionWithoutNotification(ToVector(relative.t));
            child.transform->SetLocalRotationWithoutNotification(ToQuaternion(relative.q));
            // The flags run parallel to the children, indexed by c and not by skeleton node. A
            // child without animated scale keeps whatever scale was set on it.
            if (scaled != nullptr && scaled[c] != 0)
                child.transform->SetLocalScaleWithoutNotification(ToVector(relative.s));
        }
    }
    // Evaluate resets this flag each frame. It is set only here, after the global pose and the
    // matrices are complete; the early returns above leave it false.
    r.m_Memory->m_SkeletonPoseOutputReady = true;
}

void AnimatorPasses::FireEvents(Animator& a)
{
    // A callback may evaluate this Animator again and come back here. The nested call returns,
    // leaving the flag and the list to the outer one.
    if ((a.m_StateFlags & kAnimatorFiringEvents) != 0)
        return;
    a.m_StateFlags |= kAnimatorFiringEvents;
    if (a.m_FireEvents && a.m_ActivePlayable != nullptr && !a.m_CollectedEvents.empty())
    {
        // A callback may clear the Animator: the list is taken first.
        std::vector<AnimationEventRange> ranges;
        ranges.swap(a.m_CollectedEvents);
        for (const AnimationEventRange& range : ranges)
        {
            if (!a.IsInitialized())
                break;
            // signbit reads the sign itself, so a weight of -0.0 also counts as negative; a
            // comparison with zero would miss it.
            if (range.clip != nullptr)
                FireAnimationEvents(*range.clip, a, &range.stateInfo, &range.clipInfo, std::signbit(range.weight),
                                    range.previousTime, range.currentTime);
        }
    }
    // Ranges are dropped even when event firing is switched off or no playable is active.
    // Otherwise they would pile up and fire late once events are enabled.
    a.m_CollectedEvents.clear();
    a.m_StateFlags &= ~kAnimatorFiringEvents;
}

// Sends the messages in mask to the state machine behaviours of every controller playable and
// answers whether one was invoked. RootMotionStep uses the answer to decide whether scripts have
// taken over the root motion.
bool AnimatorPasses::SendBehaviourMessages(Animator& a, uint32_t mask)
{
    if (a.m_ActivePlayable == nullptr ||
        std::none_of(a.m_ControllerPlayables.begin(), a.m_ControllerPlayables.end(),
                     [](const ::AnimatorControllerPlayable* p) { return p->HasStateMachineBehaviours(); }))
        return false;
    bool invoked = false;
    // Iterates over a copy, since a behaviour may cause the Animator's own list to be rebuilt
    // during the loop.
    const std::vector<::AnimatorControllerPlayable*> playables = a.m_ControllerPlayables;
    for (::AnimatorControllerPlayable* playable : playables)
    {
        if (!a.IsInitialized())
            break;
        if (!playable->HasStateMachineBehaviours() || !playable->IsBound())
            continue;
        const kinetra::ControllerConstant* constant = playable->GetConstant();
        const kinetra::ControllerMemory* memory = playable->GetControllerMemory();
        kinetra::ControllerWorkspace* workspace = playable->GetControllerWorkspace();
        if (constant == nullptr || memory == nullptr || workspace == nullptr || memory->m_FirstEval == 0)
            continue;
        kinetra::StateMachineBehaviourSender sender;
        sender.m_Owner = &a;
        sender.m_ControllerPlayable = playable;
        sender.m_Sender = playable;
        // Messages go out grouped by state machine, then by layer, because several layers can
        // share one machine. If layers 0 and 2 use machine 0 and layer 1 uses machine 1, the order
        // is 0, 2, 1. The layers of one machine read the same output flags.
        for (uint32_t m = 0; m < workspace->m_StateMachineCount && a.IsInitialized(); ++m)
            for (uint32_t l = 0; l < constant->m_LayerArray.size() && a.IsInitialized(); ++l)
            {
                if (constant->m_LayerArray[l]->m_StateMachineIndex != m || !playable->IsBound())
                    continue;
                const kinetra::StateMachineOutput& out = *workspace->m_StateMachineOutputs[m];
                const uint32_t sourceBits = out.m_CurrentStateFlags;
                const uint32_t destinationBits = out.m_NextStateFlags;
                // The exit bit means the transition has just ended, so the state being left is no
                // longer the current one. It is then asked for with index 2 and the destination
                // with index 0. While no exit is flagged, the source is index 0 and the
                // destination index 1.
                const bool exiting = (sourceBits & kinetra::kOnStateExit) != 0;
                const auto send = [&](uint32_t bits, int32_t which)
                {
                    if ((bits & mask & 0x1F) == 0)
                        return;
                    AnimatorStateInfo info;
                    if (!playable->GetStateInfo(static_cast<int32_t>(l), which, info))
                        return;
                    kinetra::StateInfoValue value;
                    static_assert(sizeof(value) == sizeof(info));
                    std::memcpy(&value, &info, sizeof(value));
                    // One message per set bit, lowest first, over the same five bits that 0x1F
                    // lets through. The Animator and the playable are checked before each one,
                    // because the previous message may have cleared either.
                    for (uint32_t bit = 1; bit <= 16; bit <<= 1)
                        if ((bits & mask & bit) != 0 && a.IsInitialized() && playable->IsBound())
                            invoked = kinetra::SendStateMessage(sender, value, static_cast<int32_t>(l), bit) || invoked;
                };
                send(sourceBits, exiting ? 2 : 0);
                send(destinationBits, exiting ? 0 : 1);
            }
    }
    return invoked;
}

// Scripts get the first chance to move the object; the built-in movement runs only when neither an
// OnAnimatorMove handler nor a state behaviour took it. Whatever moved the transform, its final
// placement is read back into the avatar memory.
void AnimatorPasses::RootMotionStep(Animator& a)
{
    GameObject& gameObject = a.GetGameObject();
    Transform* transform = gameObject.QueryTransform();
    a.m_StateFlags |= kAnimatorInRootMotion;
    bool handledByScript = false;
    {
        NoImmediateDestruction guard;
        if (gameObject.WillHandleMessage(kOnAnimatorMove))
        {
            gameObject.SendMessage(kOnAnimatorMove);
            handledByScript = true;
        }
        // The behaviours are called first in the expression, so they get their message even when
        // the object's own handler has already run.
        handledByScript = SendBehaviourMessages(a, kinetra::kOnStateMove) || handledByScript;
    }
    if (!handledByScript && a.IsInitialized() && transform != nullptr)
    {
        kinetra::AvatarRecords& r = a.m_AvatarSetup.records;
        if (a.m_ApplyRootMotion)
        {
            RootMotionRecord record;
            record.positionDelta = a.m_RootMotion.deltaPosition;
            record.targetRotation = Normalized(ToQuaternion(r.m_Memory->m_AvatarX.q));
            record.gravityWeight = r.m_Workspace->m_Motion != nullptr ? r.m_Workspace->m_Motion->m_GravityWeight : 0.0f;
            MessageData data;
            // The record lives on this stack frame and is passed by pointer. A receiver that moves
            // the object itself reports it through applied, which is read right after the message
            // returns.
            data.SetPointer(&record, kMessageParamAnimatorMoveBuiltin);
            gameObject.SendMessage(kOnAnimatorMoveBuiltin, data);
            // If no receiver applied the motion, the accumulated avatar transform is set as an
            // absolute placement. Without any velocity the transform is left untouched.
            if (!record.applied && (!IsZero(a.m_RootMotion.velocity) || !IsZero(a.m_RootMotion.angularVelocity)) &&
                a.IsInitialized())
                transform->SetPositionAndRotation(ToVector(r.m_Memory->m_AvatarX.t),
                                                  Normalized(ToQuaternion(r.m_Memory->m_AvatarX.q)));
        }
        // The root slots are those of the transform the curves were bound from.
        if (a.IsInitialized() && HasRootTransformWrites(*a.m_PropertyBindings, a.m_ApplyRootMotion))
            WriteRootTransformProperties(*a.m_PropertyBindings, *a.m_Output.values, *a.m_AvatarSetup.avatarRoot,
                                         a.m_ApplyRootMotion);
    }
    // The object may have ended elsewhere than the avatar computed. If m_AvatarX reached x = 2 but
    // a receiver stopped the object at 1.5, the next frame accumulates from 1.5. Without this the
    // two would drift apart. The scale in m_AvatarX is kept.
    if (a.IsInitialized() && transform != nullptr)
    {
        Vector3f position;
        Quaternionf rotation;
        transform->GetPositionAndRotation(position, rotation);
        kinetra::xform& x = a.m_AvatarSetup.records.m_Memory->m_AvatarX;
        x.t = kinetra::float3{position.x, position.y, position.z, 0};
        x.q = kinetra::float4{rotation.x, rotation.y, rotation.z, rotation.w};
    }
    a.m_StateFlags &= ~kAnimatorInRootMotion;
}

void AnimatorPasses::IKStep(Animator& a, int32_t layer)
{
    a.m_StateFlags |= kAnimatorInIK;
    GameObject& gameObject = a.GetGameObject();
    if (gameObject.WillHandleMessage(kOnAnimatorIK))
    {
        NoImmediateDestruction guard;
        MessageData data;
        data.SetInt(layer);
        gameObject.SendMessage(kOnAnimatorIK, data);
    }
    // The message above may have cleared the Animator, so its playables are visited only if it is
    // still initialised.
    if (a.IsInitialized())
    {
        NoImmediateDestruction guard;
        SendBehaviourMessages(a, kinetra::kOnStateIK);
    }
    a.m_StateFlags &= ~kAnimatorInIK;
}

void AnimatorPasses::Evaluate(const std::vector<Animator*>& animators, float deltaTime, bool force)
{
    std::vector<Animator*> taking;
    for (Animator* a : animators)
    {
        if ((!a->GetEnabled() && !force) || !a->EnsureInitialized())
            continue;
        a->CollectControllerPlayables();
        // An invisible Animator that culls everything is skipped, except for its first evaluation,
        // which must run once to give it a pose.
        if (a->IsFirstEvaluationPending() || a->m_Visible || a->m_CullingMode != Animator::kCullAll)
            taking.push_back(a);
    }
    std::vector<Animator*> jobs;
    for (Animator* a : taking)
    {
        kinetra::AvatarRecords& r = a->m_AvatarSetup.records;
        r.m_Input->m_DeltaTime = deltaTime;
        r.m_Input->m_LinearVelocityBlending = a->m_LinearVelocityBlending ? 1 : 0;
        // An earlier job of this Animator has to be finished before its memory is reset and its
        // state machines are advanced below.
        SyncFence(a->m_JobFence);
        r.m_Memory->m_SkeletonPoseOutputReady = false;
        if (force && a->m_OwnPlayable != nullptr)
        {
            a->m_OwnPlayable->UpdateStateMachines(deltaTime);
            if (a->IsInitialized())
                AllocateTreeEvaluationMemory(a->m_OwnPlayable, a->m_EvaluationInfo);
            kinetra::ControllerMemory* memory = a->m_OwnPlayable->GetControllerMemory();
            // While m_FirstEval is 0, SendBehaviourMessages passes the playable over. A
            // zero-length step of an enabled Animator does not count as its first evaluation; a
            // disabled one that is forced does.
            if (memory != nullptr && memory->m_FirstEval == 0 && (deltaTime != 0.0f || !a->GetEnabled()))
                memory->m_FirstEval = 1;
        }
        if (a->IsInitialized())
            jobs.push_back(a);
    }
    RunJobGroup(jobs, &EvaluateJob);
    {
        NoImmediateDestruction guard;
        // Events and state messages of all Animators go out before the first root motion step, so
        // these callbacks see every object of the batch still at its old position.
        for (Animator* a : jobs)
        {
            if (!a->IsInitialized())
                continue;
            FireEvents(*a);
            if (a->IsInitialized())
                SendBehaviourMessages(*a, kinetra::kOnStateEnter | kinetra::kOnStateExit | kinetra::kOnStateUpdate);
        }
    }
    for (Animator* a : jobs)
    {
        if (!a->IsInitialized())
            continue;
        RootMotionStep(*a);
        for (::AnimatorControllerPlayable* playable : a->m_ControllerPlayables)
            playable->FinishFrame();
        // One that no write pass will take ends its first evaluation here.
        if (a->IsInitialized() && !a->m_Visible && deltaTime != 0.0f)
            a->m_AvatarSetup.records.m_Memory->m_FirstEval = false;
    }
}

void AnimatorPasses::Write(const std::vector<Animator*>& animators, float deltaTime, bool force)
{
    std::vector<Animator*> writeList;
    std::vector<Animator*> ikList;
    int32_t largestLayerCount = 0;
    for (Animator* a : animators)
    {
        // Visibility is required here even if Evaluate ran: an Animator that does not cull
        // everything still advances its state, events and root motion while unseen, but its pose
        // is not written.
        if ((!a->GetEnabled() && !force) || !a->EnsureInitialized() || !a->m_Visible)
            continue;
        a->CollectControllerPlayables();
        writeList.push_back(a);
        for (::AnimatorControllerPlayable* playable : a->m_ControllerPlayables)
            largestLayerCount = std::max(largestLayerCount, playable->GetLayerCount());
        if (a->IsHuman())
        {
            ikList.push_back(a);
            a->m_AvatarSetup.retargetPending = true;
            a->m_AvatarSetup.ikPending = true;
        }
        a->m_AvatarSetup.writePending = true;
    }
    // The full pose is retargeted, solved and written once before any IK callback, so the
    // callbacks of layer 0 find the transforms already in this frame's pose.
    RunJobGroup(ikList, &RetargetJob);
    RunJobGroup(ikList, &IKJob);
    RunWriteGroups(ikList, &WriteJob);
    for (int32_t layer = 0; layer < largestLayerCount && !ikList.empty(); ++layer)
    {
        for (Animator* a : ikList)
        {
            if (!a->IsInitialized())
                continue;
            bool ran = false;
            for (::AnimatorControllerPlayable* playable : a->m_ControllerPlayables)
            {
                const kinetra::ControllerConstant* constant = playable->GetConstant();
                // The loop runs to the largest layer count of the batch, so a controller with
                // fewer layers must be bounded here.
                if (constant != nullptr && static_cast<uint32_t>(layer) < constant->m_LayerArray.size() &&
                    constant->m_LayerArray[layer]->m_IKPass)
                    ran = true;
            }
            if (ran)
                IKStep(*a, layer);
            // Only the IK solve and the write are repeated, not the retargeting. With an IK pass
            // on layer 1 alone, layers 0 and 2 leave both flags false and the jobs return at once;
            // layer 1 solves with the goals its callback set, and writes again.
            a->m_AvatarSetup.retargetPending = false;
            a->m_AvatarSetup.ikPending = ran;
            a->m_AvatarSetup.writePending = ran;
        }
        RunJobGroup(ikList, &IKJob);
        RunWriteGroups(ikList, &WriteJob);
    }
    // Humanoid Animators have already cleared their flag, so this group in effect writes the
    // generic ones.
    RunWriteGroups(writeList, &WriteJob);

    NoImmediateDestruction guard;
    for (Animator* a : writeList)
    {
        // The IK callbacks above may have deactivated the object or cleared the Animator, so both
        // are checked anew for each one.
        GameObject* gameObject = a->GetGameObjectPtr();
        if (gameObject == nullptr || !gameObject->IsActiveInHierarchy() || !a->IsInitialized())
            continue;
        WriteFloatProperties(*a->m_PropertyBindings, *a->m_Output.values);
        // Writing a float property can run code that clears the Animator, and the bindings would
        // be gone with it.
        if (!a->IsInitialized())
            continue;
        WriteObjectReferenceProperties(*a->m_PropertyBindings, *a->m_Output.values);
        // The pose setters send no notifications, so the pending changes are flushed here, after
        // the property writes and on the thread that may run callbacks.
        if (Transform* transform = gameObject->QueryTransform())
            transform->FlushPendingChanges();
        if (a->IsInitialized() && deltaTime != 0.0f)
            a->m_AvatarSetup.records.m_Memory->m_FirstEval = false;
    }
}

void Animator::UpdateBatch(Animator* const* animators, size_t count, float deltaTime, bool evaluate, bool write,
                           bool force)
{
    // The batch works on its own copy of the pointers, so callbacks that change the caller's array
    // do not disturb the loops.
    const std::vector<Animator*> list(animators, animators + count);
    if (evaluate)
        AnimatorPasses::Evaluate(list, deltaTime, force);
    if (write)
        AnimatorPasses::Write(list, deltaTime, force);
}

void CollectEntryAnimators(dynamic_array<GraphEntry>& entries, std::vector<Animator*>& animators)
{
    // The class id must match exactly before the cast; entries of other player types are passed
    // over, and the order of the entries is kept.
    for (GraphEntry& entry : entries)
        if (entry.player != nullptr && entry.player->GetClassID() == Animator::kClassID)
            animators.push_back(static_cast<Animator*>(entry.player));
}

namespace
{
float BatchDeltaTime(dynamic_array<GraphEntry>& entries, const std::vector<Animator*>& animators)
{
    if (entries.empty())
        return 0.0f;
    const FrameData& frame = entries[0].graph->frame;
    // Subtracted in double before narrowing, which keeps small steps exact enough at large times:
    // 100000.02 - 100000.0 would lose much of its precision in float.
    float delta = static_cast<float>(frame.time - frame.lastTime);
    // The first Animator decides for the whole batch, as the first entry's graph does for the
    // frame times, so a batch should hold Animators of one update mode. Without a time manager the
    // graph's delta stays.
    if (!animators.empty() && animators[0]->GetUpdateMode() == Animator::kUpdateUnscaledTime)
        if (const TimeManager* time = GetTimeManagerPtr())
            delta = static_cast<float>(time->GetUnscaledDeltaTime());
    return delta;
}

void EvaluationPass(dynamic_array<GraphEntry>& entries)
{
    std::vector<Animator*> animators;
    for (GraphEntry& entry : entries)
    {
        if (entry.player == nullptr || entry.player->GetClassID() != Animator::kClassID)
            continue;
        Animator* animator = static_cast<Animator*>(entry.player);
        if (animator->IsRetiredPlayable(entry.root))
            continue;
        if (entry.root != nullptr)
        {
            Playable* node = entry.root;
            bool first = true;
            bool missing = false;
            // Follows the graph from the root to the first node of kind 0. Only the first step
            // uses the output index: with outputIndex 2 the path is input 2 of the root, then
            // input 0 of each node below. An absent input leaves the Animator out of this
            // evaluation.
            while (node != nullptr && node->GetKind() != 0)
            {
                const int32_t input = first ? static_cast<int32_t>(entry.outputIndex) : 0;
                first = false;
                if (input >= node->GetInputCount() || node->Inputs()[input].playable == nullptr)
                {
                    missing = true;
                    break;
                }
                node = node->Inputs()[input].playable;
            }
            if (missing)
                continue;
            // The cast relies on the walk having ended at a kind 0 node. An entry without a root
            // skips all this and keeps the playable that was active before.
            animator->SetActivePlayable(static_cast<AnimationPlayable*>(node));
        }
        animators.push_back(animator);
    }
    Animator::UpdateBatch(animators.data(), animators.size(), BatchDeltaTime(entries, animators), true, false, false);
}

void WritePass(dynamic_array<GraphEntry>& entries)
{
    std::vector<Animator*> animators;
    CollectEntryAnimators(entries, animators);
    Animator::UpdateBatch(animators.data(), animators.size(), BatchDeltaTime(entries, animators), false, true, false);
}
} // namespace

void Animator::CollectFrameProcessors(std::vector<FrameProcessorStage>& processors)
{
    // The evaluation stage comes directly before the write stage in both cases, 0 and 1 for
    // physics, 3 and 4 otherwise, since WritePass writes the values EvaluationPass left in the
    // output.
    const bool physics = m_UpdateMode == kUpdateAnimatePhysics;
    processors.push_back({&EvaluationPass, physics ? 0 : 3});
    processors.push_back({&WritePass, physics ? 1 : 4});
}
