/*
 * Binds an avatar, the curves of a controller or playable, and the properties below a GameObject
 * into records that a playable graph evaluates. Initialize builds them in a fixed order: avatar
 * records, value bindings, playable, then the evaluation info that points into the first two.
 * Clear tears the same state down, and changes of avatar, controller or active playable go through
 * it before new state is built. The active playable is either one owned here and fed by the
 * controller, or one found in a graph passed to Play. Renderer events drive visibility, which can
 * pause that playable, and state and parameter calls are forwarded to the controller playables
 * collected from it.
 */
#include "Runtime/Animation/Animator.h"

#include "Runtime/Animation/AnimationClip.h"
#include "Runtime/Animation/AnimatorController.h"
#include "Runtime/Animation/AnimatorControllerPlayable.h"
#include "Runtime/Animation/AnimatorPropertyBindings.h"
#include "Runtime/Animation/AvatarRootSearch.h"
#include "Runtime/Animation/ClipSetBindings.h"
#include "Runtime/Animation/DirectorManager.h"
#include "Runtime/Animation/Kinetra/StateMachineBehaviourSender.h"
#include "Runtime/Animation/Kinetra/TransformBinding.h"
#include "Runtime/Core/Callbacks/GlobalCallbacks.h"
#include "Runtime/Core/Jobs/JobSystem.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Memory/MemoryMacros.h"
#include "Runtime/Core/Strings/Format.h"
#include "Runtime/Core/Utilities/Crc32.h"
#include "Runtime/Meshes/Renderer.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/MessageHandler.h"
#include "Runtime/Objects/MessageIdentifier.h"
#include "Runtime/Objects/TimeManager.h"
#include "Runtime/Objects/Transform.h"
#include "Runtime/Scripting/ScriptingApi.h"
#include "Runtime/Scripting/ScriptingManager.h"
#include "Runtime/Scripting/ScriptingWrappers.h"
#include "Runtime/Serialization/TransferFunctions.h"

#include <algorithm>
#include <cstring>

const char* SerializeTraits<AvatarReference>::GetTypeString()
{
    // The static is initialised on the first call, so later calls return the same pointer without
    // building the string again.
    static const char* const name = MakePPtrTypeString("Avatar");
    return name;
}

KAVEL_IMPLEMENT_CLASS(Animator)

namespace
{
// Fields animation may never bind.
constexpr TransferMetaFlags kMetaNotAnimatable = static_cast<TransferMetaFlags>(0x800000);

kinetra::float3 ToFloat3(const Vector3f& v)
{
    // Vector3f has three components while the target takes four initialisers, so the last one is
    // filled with zero.
    return kinetra::float3{v.x, v.y, v.z, 0};
}
kinetra::float4 ToFloat4(const Quaternionf& q)
{
    return kinetra::float4{q.x, q.y, q.z, q.w};
}

void HandleTransformChanged(Object* receiver, int32_t, MessageData& data)
{
    // The integer payload is the change mask that OnTransformChanged tests bit by bit.
    static_cast<Animator*>(receiver)->OnTransformChanged(data.GetInt());
}
void HandleClear(Object* receiver, int32_t, MessageData&)
{
    static_cast<Animator*>(receiver)->Clear();
}
void HandleAddComponent(Object* receiver, int32_t, MessageData& data)
{
    Object* added = data.GetPointer<Object>();
    // A new Renderer may belong in the tracked list, so the hierarchy is scanned again. Other
    // component types cannot alter visibility and are ignored.
    if (added != nullptr && added->IsDerivedFrom(Renderer::kClassID))
        static_cast<Animator*>(receiver)->RefreshVisibilityTracking();
}

// Bindings and clips are dropped with the script classes; the next
// Initialize rebuilds them.
void DropBindingsOfEveryAnimator()
{
    // Clear does not rebind, so these animators stay unbound until something calls Initialize
    // again, for example EnsureInitialized or a graph topology change.
    dynamic_array<Object*> animators(kMemTempAlloc);
    Object::FindObjectsOfType(Animator::kClassID, animators);
    for (Object* object : animators)
        static_cast<Animator*>(object)->Clear();
}

ScriptingClassPtr EngineClass(const char* name)
{
    return FindScriptingClass("KavelEngine.dll", "KavelEngine", name);
}

// (Animator, AnimatorStateInfo, int[, ::AnimatorControllerPlayable]).
ScriptingMethodPtr CheckStateMessage(ScriptingMethodPtr method, ScriptingClassPtr klass, Object* context)
{
    // The optional parameter stands last, so the shorter signature is a prefix of this array and
    // one table serves both forms.
    const ScriptingClassPtr expected[] = {EngineClass("Animator"), EngineClass("AnimatorStateInfo"),
                                          GetScriptingManager().GetCommonClasses().int_32,
                                          GetAnimationScriptClass(kAnimatorControllerPlayableClass)};
    // A method with four parameters is checked against the whole list. Any other count is checked
    // against the first three, so a method with two parameters is still compared with the three
    // expected.
    const int32_t count = ScriptingMethodGetParamCount(method) == 4 ? 4 : 3;
    return CheckScriptMethodParameters(method, klass, expected, count, context);
}
// (Animator, int[, ::AnimatorControllerPlayable]).
ScriptingMethodPtr CheckStateMachineMessage(ScriptingMethodPtr method, ScriptingClassPtr klass, Object* context)
{
    const ScriptingClassPtr expected[] = {EngineClass("Animator"), GetScriptingManager().GetCommonClasses().int_32,
                                          GetAnimationScriptClass(kAnimatorControllerPlayableClass)};
    // Same scheme with one parameter less: three parameters use the whole list, and a method with
    // five is compared with the first two entries.
    const int32_t count = ScriptingMethodGetParamCount(method) == 3 ? 3 : 2;
    return CheckScriptMethodParameters(method, klass, expected, count, context);
}

bool IsRendererVisible(InstanceID id)
{
    // Ids are resolved at the time of the test, so one that yields no object, or an object that is
    // not a Renderer, counts as not visible.
    const Renderer* renderer = dynamic_cast<Renderer*>(Object::IDToPointer(id));
    return renderer != nullptr && renderer->IsInScene() && renderer->IsVisible();
}
} // namespace

void Animator::InitializeClass()
{
    GameObject::RegisterMessageHandler(kClassID, kOnTransformChanged, &HandleTransformChanged, kMessageParamInt);
    // The four asset change messages share one reaction: drop what was built from the asset.
    // Nothing is rebuilt inside the message itself.
    GameObject::RegisterMessageHandler(kClassID, kOnDidModifyAnimatorController, &HandleClear, kMessageParamNone);
    GameObject::RegisterMessageHandler(kClassID, kOnDidModifyMotion, &HandleClear, kMessageParamNone);
    GameObject::RegisterMessageHandler(kClassID, kOnDidDeleteMotion, &HandleClear, kMessageParamNone);
    GameObject::RegisterMessageHandler(kClassID, kOnDidModifyAvatar, &HandleClear, kMessageParamNone);
    GameObject::RegisterMessageHandler(kClassID, kOnDidAddComponent, &HandleAddComponent,
                                       kOnDidAddComponent.parameterType);
    // The table is positional: the first five entries check the state signature and the last two
    // the state machine signature. Reordering it would test methods against the wrong parameter
    // list.
    const ScriptMethodChecker checkers[7] = {&CheckStateMessage,       &CheckStateMessage, &CheckStateMessage,
                                             &CheckStateMessage,       &CheckStateMessage, &CheckStateMachineMessage,
                                             &CheckStateMachineMessage};
    kinetra::SetStateMachineBehaviourCheckers(checkers);
    kinetra::InitializeAnimationRuntime();
    GlobalCallbacks::Get().didReloadScriptDomain.Register(&DropBindingsOfEveryAnimator);
}

void Animator::CleanupClass()
{
    // Takes the same function pointer that InitializeClass registered, so the two calls must stay
    // in step.
    GlobalCallbacks::Get().didReloadScriptDomain.Unregister(&DropBindingsOfEveryAnimator);
}

Animator::Animator(MemLabelId label, ObjectCreationMode mode)
    : DirectorPlayer(label, mode), m_Dependencies(*this, kMemDynamicArray)
{
}

Animator::~Animator()
{
    // CleanupBeforeDestroy normally ran; an Animator that was never awoken
    // still frees what it holds.
    SyncFence(m_JobFence);
    // The fence is synced before this point, so work tracked by it has finished before the buffers
    // are released.
    DestroyAvatarSetup();
    DestroyAnimatorPropertyBindings(m_PropertyBindings, m_BindingAllocator);
    DestroyClipSetBindings(m_PlayableClipSet, m_BindingAllocator);
    DestroyOwnPlayable();
    DestroyRetiredPlayables();
}

template <class TransferFunction> void Animator::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    // Version 3 stores the update mode as a field of its own. Data of version 2 or lower is
    // converted at the end of this function.
    transfer.SetVersion(3);
    TRANSFER(m_Avatar);
    TRANSFER(m_Controller);
    TRANSFER(m_CullingMode);
    TRANSFER(m_UpdateMode);
    TRANSFER_WITH_FLAGS(m_ApplyRootMotion, kMetaNotAnimatable);
    TRANSFER_WITH_FLAGS(m_LinearVelocityBlending, kMetaNotAnimatable);
    // The order of the fields and the Align after each pair of flags form the stored layout.
    // Moving either would make existing data read differently.
    transfer.Align();
    TRANSFER_WITH_FLAGS(m_HasTransformHierarchy, kMetaNotAnimatable);
    TRANSFER_WITH_FLAGS(m_AllowConstantClipSamplingOptimization, kMetaNotAnimatable);
    transfer.Align();
    // Decided at compile time, so transfer types that do not convert contain none of this branch.
    if constexpr (TransferFunction::IsConverting())
    {
        if (transfer.IsStoredVersionAtMost(2))
        {
            // TRANSFER is given nothing but the variable, so the local is spelled like the old
            // stored field.
            bool m_AnimatePhysics = false;
            TRANSFER(m_AnimatePhysics);
            // Replaces whatever m_UpdateMode held after the transfer above: a stored true becomes
            // kUpdateAnimatePhysics, and false becomes kUpdateNormal.
            m_UpdateMode = m_AnimatePhysics ? kUpdateAnimatePhysics : kUpdateNormal;
        }
    }
}

KAVEL_IMPLEMENT_SERIALIZE(Animator)
KAVEL_INSTANTIATE_TRANSFER(Animator)

// --- Object and behaviour operations ------------------------------------------------------

void Animator::CleanupBeforeDestroy()
{
    m_Dependencies.Clear();
    // Runs while the playables still exist, because it releases their resources and detaches them
    // from this Animator.
    Clear();
    // The graph goes first: its root is the own playable.
    DirectorPlayer::Stop();
    DestroyOwnPlayable();
    DestroyRetiredPlayables();
    // A playable that came in through Play is not destroyed here; the pointer to it is just
    // forgotten.
    m_ActivePlayable = nullptr;
    DirectorPlayer::CleanupBeforeDestroy();
}

void Animator::AwakeAfterLoad(int32_t awakeMode)
{
    DirectorPlayer::AwakeAfterLoad(awakeMode);
    Clear();
    // With no active playable left over, Initialize binds values only if the controller reference
    // resolves, and then makes the own playable active.
    m_ActivePlayable = nullptr;
    Initialize();
    // Comes after Initialize because with kCullAll it also sets the play state of the playable
    // that Initialize made active.
    RefreshVisibilityTracking();
}

void Animator::ResetToDefaults()
{
    // Only the fields change here. Bindings that already exist keep the shape they were built with
    // until the next Initialize.
    m_CullingMode = kCullNone;
    m_UpdateMode = kUpdateNormal;
    m_ApplyRootMotion = false;
    m_HasTransformHierarchy = true;
}

void Animator::Deactivate(int32_t operation)
{
    DirectorPlayer::Deactivate(operation);
    // These renderers had properties bound by Initialize. Clearing their property blocks keeps
    // animated values from staying on them while the Animator is inactive.
    for (InstanceID id : m_PropertyRendererIDs)
        if (Renderer* renderer = dynamic_cast<Renderer*>(Object::IDToPointer(id)))
            renderer->ClearPropertyBlock();
    // Clear leaves this list alone, so it is emptied here.
    m_PropertyRendererIDs.clear();
    Clear();
    StopTrackingRenderers();
}

void Animator::RegisterWithManager()
{
    // Starts the own playable again after the Animator is enabled. When it is already the active
    // one, SetActivePlayable returns early and the bindings survive.
    if (IsActiveAndEnabled() && m_OwnPlayable != nullptr)
        Play(m_OwnPlayable, nullptr);
    if (m_ActivePlayable != nullptr && IsInitialized())
        AllocateTreeEvaluationMemory(m_ActivePlayable, m_EvaluationInfo);
}

void Animator::UnregisterFromManager()
{
    // Leaving the manager while still active and enabled keeps the graph; it is stopped only for
    // an Animator that is disabled or inactive.
    if (!IsActiveAndEnabled())
        DirectorPlayer::Stop();
}

uint32_t Animator::GetTimeUpdateMode()
{
    // The normal and physics modes both yield 1. They differ in the stage that ApplyUpdateStage
    // picks, not here.
    return m_UpdateMode == kUpdateUnscaledTime ? 2 : 1;
}

void Animator::ApplyUpdateStage()
{
    // The unscaled mode shares stage 3 with the normal mode, since its difference lies in
    // GetTimeUpdateMode. Without a graph there is nothing to set.
    if (m_Graph != nullptr)
        SetPlayableGraphStage(m_Graph, m_UpdateMode == kUpdateAnimatePhysics ? 0 : 3);
}

void Animator::Play(Playable* root, ScriptingObjectPtr playerData)
{
    DirectorPlayer::Play(root, playerData);
    // A null root is still handed to the base class, but the active playable stays as it was.
    if (root == nullptr)
        return;
    // Follows input 0 downwards until a node of kind 0 turns up. If the root has another kind and
    // its first input has kind 0, that input becomes the active playable. Further inputs are not
    // searched, and a chain that ends without a match gives null.
    Playable* node = root;
    while (node != nullptr && node->GetKind() != 0)
        node = node->GetInputCount() > 0 ? node->Inputs()[0].playable : nullptr;
    // The cast relies on kind 0 marking an AnimationPlayable; the loop lets no other non-null node
    // through.
    SetActivePlayable(static_cast<AnimationPlayable*>(node));
}

void Animator::OnGraphTopologyChanged(FrameData&, Playable*, int32_t)
{
    if (m_OwnPlayable != nullptr && m_OwnPlayable->GetOwnDirty() && m_ActivePlayable != m_OwnPlayable)
        return;
    if (m_ActivePlayable == nullptr)
        return;
    if (!IsInitialized())
    {
        WriteDefaultValues();
        Initialize();
    }
    // A dirty playable needs new value bindings, but the avatar records still fit, so this branch
    // rebuilds less than Initialize does.
    if (m_ActivePlayable != nullptr && m_ActivePlayable->IsDirty() && IsInitialized())
    {
        // Must run before the bindings go, as they say where to write. Otherwise transforms that
        // the new clips no longer animate would keep their last pose.
        WriteDefaultValues();
        // BindControllerValues collects clips only into an empty list, so leaving the old ones
        // here would bind the previous clip set again.
        m_AnimationClips.clear();
        DestroyAnimatorPropertyBindings(m_PropertyBindings, m_BindingAllocator);
        m_PropertyBindings = nullptr;
        ReleasePlayables();
        // The workspace survives, but these three buffers were made for the old value set. They
        // are freed and nulled so that later code finds no pointer to released memory in it.
        kinetra::AvatarWorkspace* workspace = m_AvatarSetup.records.m_Workspace;
        kinetra::DeleteValueArray(workspace->m_Values, m_AvatarAllocator);
        kinetra::DeleteValueArrayMask(workspace->m_Mask, m_AvatarAllocator);
        kinetra::DeleteMotionOutput(workspace->m_Motion, m_AvatarAllocator);
        workspace->m_Values = nullptr;
        workspace->m_Mask = nullptr;
        workspace->m_Motion = nullptr;
        // The result can be ignored: it is false only when there is neither a controller nor an
        // active playable, and an active one was just checked.
        BindControllerValues();
        AttachPlayable();
    }
    if (m_ActivePlayable != nullptr && IsInitialized())
    {
        // The evaluation memory depends on the evaluation info, so it is allocated again after any
        // rebinding above.
        AllocateTreeEvaluationMemory(m_ActivePlayable, m_EvaluationInfo);
        CollectControllerPlayables();
    }
}

// --- Binding -------------------------------------------------------------------------------

bool Animator::IsInitialized() const
{
    // The two halves are built separately. GetAvatarConstant can bind the avatar alone, which does
    // not count as initialized.
    return m_AvatarSetup.avatarBound && m_PropertyBindings != nullptr;
}

bool Animator::EnsureInitialized()
{
    if (!IsInitialized())
        Initialize();
    // The speed is copied to the controller input on each call, so a change to m_Speed reaches the
    // playable here without a rebind.
    if (!m_Controller.IsNull() && m_OwnPlayable != nullptr && m_OwnPlayable->GetControllerInput() != nullptr)
        m_OwnPlayable->GetControllerInput()->m_Speed = m_Speed;
    // Asked again because Initialize may give up, for example on an inactive GameObject or with
    // nothing to animate.
    return IsInitialized();
}

bool Animator::IsHuman() const
{
    // False until BindAvatar has filled the records, so callers that depend on it must run after
    // that.
    const kinetra::AvatarConstant* constant = m_AvatarSetup.records.m_Constant;
    return constant != nullptr && !constant->m_Human.IsNull();
}

bool Animator::IsFirstEvaluationPending() const
{
    return m_AvatarSetup.records.m_Memory != nullptr && m_AvatarSetup.records.m_Memory->m_FirstEval;
}

void Animator::Initialize()
{
    GameObject* gameObject = GetGameObjectPtr();
    // Returns before Clear, so calling this on an inactive object leaves its present state as it
    // is.
    if (gameObject == nullptr || !gameObject->IsActiveInHierarchy())
        return;
    Clear();
    // The avatar comes first: BindControllerValues needs its root transform, skeleton bindings and
    // workspace.
    BindAvatar();
    // With nothing to animate the avatar stays bound, but there are no property bindings, so
    // IsInitialized remains false.
    if (!BindControllerValues())
        return;
    AttachPlayable();
    // BindControllerValues fills the info itself on success, but its early returns skip that step.
    // Running it here covers those paths too.
    FillEvaluationInfo();
    if (m_ActivePlayable != nullptr)
    {
        AllocateTreeEvaluationMemory(m_ActivePlayable, m_EvaluationInfo);
        CollectControllerPlayables();
    }
    // Gathers the objects whose property blocks Deactivate has to clear.
    m_PropertyRendererIDs.clear();
    if (m_PropertyBindings != nullptr)
        for (uint32_t i = 0; i < m_PropertyBindings->floatCount; ++i)
        {
            const BoundProperty& bound = m_PropertyBindings->floatBindings[i];
            if (bound.kind != 22 || bound.targetObject == nullptr)
                continue;
            const InstanceID id = bound.targetObject->GetInstanceID();
            // Comparing with the last id removes repeats that stand next to each other. Targets A,
            // A, B, A give the list A, B, A, and the second A merely has its block cleared twice.
            if (m_PropertyRendererIDs.empty() || m_PropertyRendererIDs.back() != id)
                m_PropertyRendererIDs.push_back(id);
        }
}

void Animator::BindAvatar()
{
    kinetra::AvatarConstant* constant = m_AvatarConstantOverride;
    // The override may be null. The code below dereferences the constant and memory of the
    // returned records, so SetUpAvatarRecords must supply them in that case as well.
    m_AvatarSetup.records = kinetra::SetUpAvatarRecords(constant, m_HasTransformHierarchy, m_AvatarAllocator);
    Transform* transform = GetGameObject().QueryTransform();
    const kinetra::AvatarConstant& avatar = *m_AvatarSetup.records.m_Constant;
    const kinetra::Skeleton* skeleton = avatar.m_AvatarSkeleton.Get();
    // The skeleton may hang below an intermediate object. Without transform
    // hierarchy the search compares node names, which no avatar constant
    // here carries, so the Animator's own transform stays the root.
    Transform* root = transform;
    if (transform != nullptr && skeleton != nullptr && m_HasTransformHierarchy)
        if (Transform* found = FindAvatarRoot(*skeleton, nullptr, *transform, true))
            root = found;
    // Stays null when the GameObject has no transform; BindControllerValues then returns without
    // making property bindings.
    m_AvatarSetup.avatarRoot = root;
    if (root != nullptr)
        m_AvatarSetup.skeletonBindings = m_HasTransformHierarchy
                                             ? BindSkeletonTransforms(*root, avatar, m_AvatarAllocator)
                                             : BindOptimizedChildren(*root, avatar, m_AvatarAllocator);
    // Needed only without a transform hierarchy, where joints have no transforms to read a pose
    // from. GetGlobalSkeletonPose returns false when this pose is absent.
    if (skeleton != nullptr && !m_HasTransformHierarchy)
        m_AvatarSetup.globalPose = kinetra::NewSkeletonPose(*skeleton, m_AvatarAllocator);
    if (transform != nullptr)
    {
        // Takes the starting world placement. From here on OnTransformChanged keeps it current,
        // and it ignores messages until avatarBound is set below.
        kinetra::xform& x = m_AvatarSetup.records.m_Memory->m_AvatarX;
        x.t = ToFloat3(transform->GetPosition());
        x.q = ToFloat4(transform->GetRotation());
        x.s = ToFloat3(transform->GetWorldScaleLossy());
    }
    m_AvatarSetup.avatarBound = true;
}

bool Animator::BindControllerValues()
{
    // A controller takes precedence over the active playable as the source of clips. The result is
    // false only if both are missing; true does not promise bindings, so callers check
    // IsInitialized.
    RuntimeAnimatorController* controller = m_Controller.Dereference();
    const ClipSetBindings* set = nullptr;
    const kinetra::ControllerConstant* controllerConstant = nullptr;
    if (controller != nullptr)
    {
        controllerConstant = controller->GetControllerConstant(true);
        m_Dependencies.AddUser(controller->GetUsers());
        set = controller->GetClipSetBindings();
    }
    else if (m_ActivePlayable != nullptr)
    {
        // The list doubles as a cache. Clear and a dirty playable empty it to force a fresh
        // collection.
        if (m_AnimationClips.empty())
            m_ActivePlayable->CollectAnimationClips(m_AnimationClips);
        DestroyClipSetBindings(m_PlayableClipSet, m_BindingAllocator);
        m_PlayableClipSet =
            BuildPlayableClipSetBindings(m_AnimationClips.data(), m_AnimationClips.size(), m_BindingAllocator);
        set = m_PlayableClipSet;
        // The playable and its clips are linked so that their changes reach this Animator; Clear
        // drops the links through m_Dependencies.
        m_ActivePlayable->LinkDependencies(m_Dependencies);
        for (AnimationClip* clip : m_AnimationClips)
            m_Dependencies.AddUser(clip->GetUserList());
    }
    else
        return false;
    if (set == nullptr || m_AvatarSetup.avatarRoot == nullptr)
        return true;

    DestroyAnimatorPropertyBindings(m_PropertyBindings, m_BindingAllocator);
    const kinetra::AvatarConstant& avatar = *m_AvatarSetup.records.m_Constant;
    const SkeletonTransformBindings* skeletonBindings = m_AvatarSetup.skeletonBindings;
    // The optimized form also receives the exposed children, since it cannot rely on a full
    // transform hierarchy. Without skeleton bindings it gets null and a count of 0.
    m_PropertyBindings =
        m_HasTransformHierarchy
            ? BindAnimatorProperties(*set, *m_AvatarSetup.avatarRoot, &avatar, controllerConstant,
                                     m_AllowConstantClipSamplingOptimization, m_BindingAllocator)
            : BindAnimatorPropertiesOptimized(*set, *m_AvatarSetup.avatarRoot, &avatar, controllerConstant,
                                              skeletonBindings != nullptr ? skeletonBindings->children : nullptr,
                                              skeletonBindings != nullptr ? skeletonBindings->childCount : 0,
                                              m_AllowConstantClipSamplingOptimization, m_BindingAllocator);
    if (m_PropertyBindings == nullptr)
        return true;
    const kinetra::ValueArrayConstant* values = m_PropertyBindings->valueSet->valueArrayConstant;
    const bool animatesRootMotion = set->setConstant != nullptr && set->setConstant->m_Flags != 0;
    // One reason is enough to ask for motion output. A non-human avatar with m_RootMotionNode at
    // -1, root motion off and zero flags gets none, while node 0 is a valid index and turns it on.
    const bool motion = m_ApplyRootMotion || IsHuman() || avatar.m_RootMotionNode >= 0 || animatesRootMotion;
    kinetra::AvatarWorkspace& workspace = *m_AvatarSetup.records.m_Workspace;
    kinetra::BindAvatarWorkspace(workspace, motion, values, m_AvatarAllocator);
    // The workspace starts from the defaults, so a value that no clip writes still has a defined
    // content.
    kinetra::CopyValueArray(*m_PropertyBindings->valueSet->defaultValues, *workspace.m_Values);
    // Must follow the workspace setup, because the output copies the buffer pointers that were
    // just created.
    FillEvaluationInfo();
    return true;
}

void Animator::AttachPlayable()
{
    RuntimeAnimatorController* controller = m_Controller.Dereference();
    if (controller != nullptr)
    {
        // Created once and then reused: ReleasePlayables takes the controller away but keeps the
        // node.
        if (m_OwnPlayable == nullptr)
            m_OwnPlayable = NewAnimationNode<::AnimatorControllerPlayable>(m_Allocator);
        m_OwnPlayable->SetController(controller);
        // Set before Play, which ends in SetActivePlayable. If the own playable were not active
        // yet, that method would call Clear and drop the bindings just built.
        if (m_ActivePlayable != m_OwnPlayable)
            m_ActivePlayable = m_OwnPlayable;
        m_OwnPlayable->AttachAnimator(this);
        // Playing is skipped when the graph already has this playable as its first root, so a
        // rebind does not start the graph over.
        if (IsActiveAndEnabled() &&
            (m_Graph == nullptr || m_Graph->roots.empty() || m_Graph->roots[0] != m_OwnPlayable))
            Play(m_OwnPlayable, nullptr);
    }
    else if (m_ActivePlayable != nullptr)
        m_ActivePlayable->AttachAnimator(this);
}

void Animator::FillEvaluationInfo()
{
    // Reset first, so that missing bindings leave empty info instead of pointers to freed data.
    m_EvaluationInfo = EvaluationInfo();
    m_Output = EvaluationOutput();
    if (m_PropertyBindings == nullptr)
        return;
    const AnimatorValueSet& valueSet = *m_PropertyBindings->valueSet;
    // The info borrows these pointers from the property bindings and owns none of them. Clear
    // therefore resets it before the bindings are destroyed.
    m_EvaluationInfo.valueConstant = valueSet.valueArrayConstant;
    m_EvaluationInfo.defaultValues = valueSet.defaultValues;
    if (valueSet.nodeValueSlots != nullptr && valueSet.avatar != nullptr)
    {
        // Three slots per node, -1 where unbound: the layout of a binding.
        static_assert(sizeof(kinetra::TransformBinding) == 3 * sizeof(int32_t));
        // The cast reads the flat slot array as one record per node: node 2 covers entries 6 to 8.
        m_EvaluationInfo.skeletonValueSlots =
            reinterpret_cast<const kinetra::TransformBinding*>(valueSet.nodeValueSlots);
        m_EvaluationInfo.skeletonNodeCount = valueSet.avatar->m_NodeCount;
    }
    // Uses the same preference as BindControllerValues: the controller's clip set if there is one,
    // else the set built for the playable.
    const ClipSetBindings* set = m_PlayableClipSet;
    if (RuntimeAnimatorController* controller = m_Controller.Dereference())
        set = controller->GetClipSetBindings();
    if (set != nullptr && set->setConstant != nullptr)
    {
        m_EvaluationInfo.clipCurveMaps = set->setConstant->m_Clips;
        m_EvaluationInfo.clipCurveMapCount = set->setConstant->m_ClipCount;
        m_EvaluationInfo.gravityWeightSlot = set->setConstant->m_GravityWeightIndex;
    }
    m_EvaluationInfo.avatar = m_AvatarSetup.records.m_Constant;
    const kinetra::AvatarWorkspace* workspace = m_AvatarSetup.records.m_Workspace;
    m_EvaluationInfo.rootMotionHuman = IsHuman();
    // Human and generic root motion exclude each other, and the generic kind also needs the motion
    // buffer that BindAvatarWorkspace was asked for.
    m_EvaluationInfo.rootMotionGeneric = !IsHuman() && workspace != nullptr && workspace->m_Motion != nullptr;
    if (workspace != nullptr)
        m_Output = MakeOutput();
}

EvaluationOutput Animator::MakeOutput() const
{
    // Requires bound avatar records. The result holds borrowed pointers, so it has to be made
    // again whenever the workspace buffers are replaced.
    const kinetra::AvatarWorkspace& workspace = *m_AvatarSetup.records.m_Workspace;
    EvaluationOutput output;
    output.values = workspace.m_Values;
    output.mask = workspace.m_Mask;
    output.motion = workspace.m_Motion;
    output.human = workspace.m_HumanPose;
    output.secondHuman = workspace.m_SecondHumanPose;
    return output;
}

void Animator::ReleasePlayables()
{
    if (m_OwnPlayable != nullptr)
    {
        CallReleaseResourcesOnTree(m_OwnPlayable);
        m_OwnPlayable->SetController(nullptr);
    }
    // A playable from outside is not owned, so only its bindings are reset.
    if (m_ActivePlayable != nullptr && m_ActivePlayable != m_OwnPlayable)
        m_ActivePlayable->ResetBindings();
    // Emptied because CollectControllerPlayables refills the list only when it is empty.
    m_ControllerPlayables.clear();
}

void Animator::DestroyAvatarSetup()
{
    if (m_AvatarSetup.records.m_Constant != nullptr)
        kinetra::ReleaseAvatarRecords(m_AvatarSetup.records, m_AvatarAllocator);
    kinetra::DeleteSkeletonPose(m_AvatarSetup.globalPose, m_AvatarAllocator);
    DestroySkeletonTransformBindings(m_AvatarSetup.skeletonBindings, m_AvatarAllocator);
    // Puts back null pointers and an unset avatarBound, so a repeated call finds no records to
    // release.
    m_AvatarSetup = AnimatorAvatarSetup();
}

void Animator::DestroyOwnPlayable()
{
    if (m_OwnPlayable == nullptr)
        return;
    // Resources are released and the Animator detached while the tree still exists; DestroyTree
    // comes last.
    CallReleaseResourcesOnTree(m_OwnPlayable);
    m_OwnPlayable->DetachAnimator();
    // Keeps the active pointer from outliving the node it refers to.
    if (m_ActivePlayable == m_OwnPlayable)
        m_ActivePlayable = nullptr;
    m_OwnPlayable->DestroyTree(m_Allocator);
    m_OwnPlayable = nullptr;
}

void Animator::Clear()
{
    // Listeners are told first, while the bindings and playables still exist.
    Object::InvokeEventCallbacks(*this, 3);
    // Work tracked by the fence must finish before the buffers below are freed.
    SyncFence(m_JobFence);
    m_EvaluationInfo = EvaluationInfo();
    m_Output = EvaluationOutput();
    DestroyAnimatorPropertyBindings(m_PropertyBindings, m_BindingAllocator);
    m_PropertyBindings = nullptr;
    DestroyAvatarSetup();
    m_AnimationClips.clear();
    DestroyClipSetBindings(m_PlayableClipSet, m_BindingAllocator);
    m_PlayableClipSet = nullptr;
    // Releases resources but keeps m_ActivePlayable, which is why SetActivePlayable can still
    // examine the old one after Clear.
    ReleasePlayables();
    if (m_ActivePlayable != nullptr)
        m_ActivePlayable->DetachAnimator();
    // An enabled Animator keeps its graph through a Clear, so a following Initialize can attach to
    // it again.
    if (!IsActiveAndEnabled())
        DirectorPlayer::Stop();
    m_Dependencies.Clear();
    m_CollectedEvents.clear();
}

void Animator::WriteDefaultValues()
{
    if (m_PropertyBindings == nullptr)
        return;
    const kinetra::ValueArray* current = m_Output.values;
    // Floats and object references are written from the current workspace values, unlike
    // transforms, which take the stored defaults below.
    if (current != nullptr)
    {
        WriteFloatProperties(*m_PropertyBindings, *current);
        WriteObjectReferenceProperties(*m_PropertyBindings, *current);
    }
    const SkeletonTransformBindings* skeleton = m_AvatarSetup.skeletonBindings;
    // The skeleton pose is written before the transform defaults, so where both touch a transform
    // the defaults win.
    if (IsHuman() && skeleton != nullptr && skeleton->pose != nullptr)
        WriteSkeletonPoseToTransforms(*skeleton, *skeleton->pose, 0);
    WriteTransformProperties(*m_PropertyBindings, *m_PropertyBindings->valueSet->defaultValues, nullptr);
}

Object* Animator::GetAvatar() const
{
    // No avatar class is registered in the player, so a stored reference
    // never resolves to one.
    Object* object = Object::IDToPointer(m_Avatar.instanceID);
    return object != nullptr && std::strcmp(Object::ClassIDToString(object->GetClassID()), "Avatar") == 0 ? object
                                                                                                          : nullptr;
}

const kinetra::AvatarConstant* Animator::GetAvatarConstant()
{
    // Binds the avatar on demand, even for an inactive object. Initialize later clears this and
    // binds again.
    if (!m_AvatarSetup.avatarBound)
    {
        GameObject* gameObject = GetGameObjectPtr();
        if (gameObject == nullptr)
            return nullptr;
        BindAvatar();
    }
    return m_AvatarSetup.records.m_Constant;
}

void Animator::SetAvatarConstant(kinetra::AvatarConstant* constant)
{
    // Must precede the new pointer, because the existing records were built from the old constant.
    // If the object is inactive, the override waits for the next Initialize.
    Clear();
    m_AvatarConstantOverride = constant;
    Initialize();
}

void Animator::SetActivePlayable(AnimationPlayable* playable)
{
    // Choosing the same playable again keeps the bindings; going on would throw them away.
    if (playable == m_ActivePlayable)
        return;
    Clear();
    // Switching from the own playable to another also gives up the controller, which would
    // otherwise still win in BindControllerValues.
    if (m_ActivePlayable != nullptr && m_ActivePlayable == m_OwnPlayable)
    {
        m_Controller = PPtr<RuntimeAnimatorController>();
        ::AnimatorControllerPlayable* own = m_OwnPlayable;
        m_ActivePlayable = nullptr;
        // The graph may still hold it as root; a new Play replaced it already.
        if (m_Graph == nullptr || m_Graph->roots.empty() || m_Graph->roots[0] != own)
        {
            const DirectorManager* director = GetDirectorManagerPtr();
            if (director != nullptr && director->IsProcessing())
            {
                // The stage running now may still list the old graph with
                // this root: it is freed once no pass can reach it.
                CallReleaseResourcesOnTree(own);
                own->DetachAnimator();
                m_RetiredPlayables.push_back(own);
                m_OwnPlayable = nullptr;
            }
            else
                DestroyOwnPlayable();
        }
    }
    // Outside a director pass no stage can reach playables retired earlier, so they are freed now.
    if (const DirectorManager* director = GetDirectorManagerPtr(); director == nullptr || !director->IsProcessing())
        DestroyRetiredPlayables();
    // Nothing is bound here. OnGraphTopologyChanged finds the Animator uninitialized and calls
    // Initialize for the new playable.
    m_ActivePlayable = playable;
}

bool Animator::IsRetiredPlayable(const Playable* playable) const
{
    return std::find(m_RetiredPlayables.begin(), m_RetiredPlayables.end(), playable) != m_RetiredPlayables.end();
}

void Animator::DestroyRetiredPlayables()
{
    for (::AnimatorControllerPlayable* playable : m_RetiredPlayables)
        playable->DestroyTree(m_Allocator);
    m_RetiredPlayables.clear();
}

void Animator::CollectControllerPlayables()
{
    // An empty list means not collected yet, so the query methods can call this freely. A playable
    // that contributes no controllers is asked again on each call.
    if (!m_ControllerPlayables.empty() || m_ActivePlayable == nullptr)
        return;
    m_ActivePlayable->CollectControllerPlayables(m_ControllerPlayables);
}

const dynamic_array<kinetra::BehaviourReference>* Animator::GetStateMachineBehaviourInstances() const
{
    if (m_Controller.IsNull() || m_OwnPlayable == nullptr)
        return nullptr;
    // The pointer refers to the own playable's list and does not outlive that playable.
    return &m_OwnPlayable->GetStateMachineBehaviours();
}

RuntimeAnimatorController* Animator::GetRuntimeAnimatorController() const
{
    return m_Controller.Dereference();
}

void Animator::SetRuntimeAnimatorController(RuntimeAnimatorController* controller)
{
    // Setting the same controller is skipped only if its playable exists; otherwise it is bound
    // again. Null on top of null does nothing.
    if (controller == m_Controller.Dereference() && (controller == nullptr || m_OwnPlayable != nullptr))
        return;
    Clear();
    m_Controller = PPtr<RuntimeAnimatorController>(controller);
    Initialize();
}

bool Animator::GetGlobalSkeletonPose(int32_t node, AnimatorGlobalPose& pose)
{
    // Starts from an empty pose, so a false result leaves nothing to release. A true result may
    // carry a temporary buffer, which the caller returns through ReleaseSkeletonPose.
    pose = AnimatorGlobalPose();
    const kinetra::AvatarConstant* constant = m_AvatarSetup.records.m_Constant;
    const kinetra::AvatarWorkspace* workspace = m_AvatarSetup.records.m_Workspace;
    const kinetra::AvatarMemory* memory = m_AvatarSetup.records.m_Memory;
    const kinetra::Skeleton* skeleton = constant != nullptr ? constant->m_AvatarSkeleton.Get() : nullptr;
    if (skeleton == nullptr || workspace == nullptr || workspace->m_SkeletonMatrixPose == nullptr ||
        m_AvatarSetup.globalPose == nullptr || node < 0 || static_cast<uint32_t>(node) >= skeleton->m_NodeCount)
        return false;
    pose.nodeCount = skeleton->m_NodeCount;
    if (memory->m_SkeletonPoseOutputReady)
    {
        // These matrices are borrowed from the workspace. The temporary pointer stays null, so
        // ReleaseSkeletonPose frees nothing for this path.
        pose.matrices = &workspace->m_SkeletonMatrixPose->m_X.Get()[0].m_Col[0].x;
        const kinetra::float4& q = m_AvatarSetup.globalPose->m_X.Get()[node].q;
        pose.rotation[0] = q.x, pose.rotation[1] = q.y, pose.rotation[2] = q.z, pose.rotation[3] = q.w;
        return true;
    }
    // Before the first evaluated pose the answer is computed from the default pose, or from the
    // avatar's skeleton pose if there is no default.
    const kinetra::SkeletonPose* defaults =
        constant->m_DefaultPose.Get() != nullptr ? constant->m_DefaultPose.Get() : constant->m_AvatarSkeletonPose.Get();
    kinetra::memory::KinetraAllocator temp(kMemTempAlloc);
    kinetra::SkeletonPose* local = kinetra::NewSkeletonPose(*skeleton, temp);
    kinetra::SkeletonPose* global = kinetra::NewSkeletonPose(*skeleton, temp);
    if (defaults != nullptr)
        kinetra::CopySkeletonPose(*defaults, *local);
    // Node 0 takes the Animator's world placement, so the global poses computed from it come out
    // in world space.
    local->m_X.Get()[0] = memory->m_AvatarX;
    kinetra::ComputeGlobalPose(*skeleton, *local, *global);
    const kinetra::float4& q = global->m_X.Get()[node].q;
    pose.rotation[0] = q.x, pose.rotation[1] = q.y, pose.rotation[2] = q.z, pose.rotation[3] = q.w;
    // Each node takes a 4 by 4 matrix of 16 floats: 50 nodes need 800 floats, or 3200 bytes.
    pose.temporary = static_cast<float*>(KAVEL_MALLOC(kMemTempAlloc, sizeof(float) * 16 * skeleton->m_NodeCount));
    kinetra::SkeletonMatrixPose* matrices = kinetra::NewSkeletonMatrixPose(*skeleton, temp);
    kinetra::SkeletonPoseToMatrices(*global, *matrices);
    // Copied out because the matrix pose belongs to the temporary allocator and is deleted just
    // below, while the caller keeps the result.
    std::memcpy(pose.temporary, matrices->m_X.Get(), sizeof(float) * 16 * skeleton->m_NodeCount);
    kinetra::DeleteSkeletonMatrixPose(matrices, temp);
    kinetra::DeleteSkeletonPose(global, temp);
    kinetra::DeleteSkeletonPose(local, temp);
    pose.matrices = pose.temporary;
    return true;
}

void Animator::ReleaseSkeletonPose(AnimatorGlobalPose& pose)
{
    if (pose.temporary != nullptr)
        KAVEL_FREE(kMemTempAlloc, pose.temporary);
    // Nulling both pointers makes a second release harmless and keeps the freed matrices from
    // being read.
    pose.temporary = nullptr;
    pose.matrices = nullptr;
}

// --- Culling -------------------------------------------------------------------------------

void Animator::SetCullingMode(int32_t mode)
{
    m_CullingMode = mode;
    RefreshVisibilityTracking();
}

void Animator::StopTrackingRenderers()
{
    // The function and user pointer must match those given to AddEventCallback. Renderers whose
    // ids no longer resolve are skipped.
    for (InstanceID id : m_RendererIDs)
        if (Object* renderer = Object::IDToPointer(id))
            Object::RemoveEventCallback(*renderer, &OnRendererEvent, this);
    m_RendererIDs.clear();
}

bool Animator::AnyTrackedRendererVisible() const
{
    // With an empty list the result is false, so under a culling mode an Animator without
    // renderers counts as invisible.
    return std::any_of(m_RendererIDs.begin(), m_RendererIDs.end(), &IsRendererVisible);
}

void Animator::RefreshVisibilityTracking()
{
    GameObject* gameObject = GetGameObjectPtr();
    if (gameObject == nullptr || !gameObject->IsActiveInHierarchy())
        return;
    StopTrackingRenderers();
    // Without culling no renderer is watched and the Animator simply counts as visible.
    if (m_CullingMode == kCullNone)
    {
        m_Visible = true;
        return;
    }
    std::vector<Transform*> stack;
    if (Transform* root = gameObject->QueryTransform())
        stack.push_back(root);
    // Pre-order, children in order.
    while (!stack.empty())
    {
        Transform* transform = stack.back();
        stack.pop_back();
        // One query per GameObject, so each object adds at most one renderer to the list.
        if (Component* renderer = transform->GetGameObject().QueryComponentDerivedFrom(Renderer::kClassID))
        {
            m_RendererIDs.push_back(renderer->GetInstanceID());
            Object::AddEventCallback(*renderer, &OnRendererEvent, this);
        }
        // Pushed in reverse because the stack pops the last entry first: children A and B go in as
        // B, A and come out as A, B.
        for (int32_t i = transform->GetChildrenCount() - 1; i >= 0; --i)
            stack.push_back(&transform->GetChild(i));
    }
    m_Visible = AnyTrackedRendererVisible();
    // An Animator that starts invisible starts paused, as one that turns so.
    if (m_ActivePlayable != nullptr && m_CullingMode == kCullAll)
        m_ActivePlayable->SetPlayState(m_Visible ? kPlayStatePlaying : kPlayStatePaused);
}

void Animator::OnRendererEvent(void* userData, Object* sender, int32_t eventKind)
{
    Animator& animator = *static_cast<Animator*>(userData);
    switch (eventKind)
    {
    // One visible renderer is enough, so the others need not be tested.
    case 0:
        animator.SetVisible(true);
        break;
    // One renderer turning invisible does not settle it; another tracked one may still be visible.
    case 1:
        animator.SetVisible(animator.AnyTrackedRendererVisible());
        break;
    // The sender leaves the list before visibility is worked out, so it no longer counts. The last
    // id fills the gap: removing A from A, B, C leaves C, B, as the order has no meaning.
    case 2:
    {
        std::vector<InstanceID>& ids = animator.m_RendererIDs;
        auto it = std::find(ids.begin(), ids.end(), sender->GetInstanceID());
        if (it != ids.end())
        {
            *it = ids.back();
            ids.pop_back();
        }
        animator.SetVisible(animator.AnyTrackedRendererVisible());
        break;
    }
    default:
        break;
    }
}

void Animator::SetVisible(bool visible)
{
    // Only the change from invisible to visible triggers the catch-up update below; repeated
    // visible events do not.
    const bool became = visible && !m_Visible;
    m_Visible = visible;
    const TimeManager* time = GetTimeManagerPtr();
    // Uses the same clock as the update mode, and falls back to zero when there is no time
    // manager.
    const float delta = time != nullptr ? (m_UpdateMode == kUpdateUnscaledTime ? float(time->GetUnscaledDeltaTime())
                                                                               : time->GetDeltaTime())
                                        : 0.0f;
    if (became && (delta == 0.0f || m_Graph == nullptr))
        return;
    if (became && EnsureInitialized())
    {
        kinetra::AvatarMemory& memory = *m_AvatarSetup.records.m_Memory;
        // Read before the flag is forced on, because UpdateBatch below still needs to know whether
        // this really was the first evaluation.
        const bool wasFirst = memory.m_FirstEval;
        memory.m_FirstEval = true;
        // The stored pose dates from before the Animator was hidden. Until a new one is ready,
        // GetGlobalSkeletonPose computes its answer from the default pose.
        memory.m_SkeletonPoseOutputReady = false;
        if (m_OwnPlayable != nullptr)
        {
            // The graph is advanced and evaluated at once as a batch of one, so the Animator does
            // not show its old pose until the next regular update.
            AdvancePlayableGraph(m_Graph, delta);
            Animator* self = this;
            UpdateBatch(&self, 1, delta, m_CullingMode == kCullAll || wasFirst, true, true);
        }
    }
    // Only kCullAll pauses the playable; in the other modes it keeps playing while invisible.
    if (m_ActivePlayable != nullptr)
        m_ActivePlayable->SetPlayState(m_Visible || m_CullingMode != kCullAll ? kPlayStatePlaying : kPlayStatePaused);
}

void Animator::OnTransformChanged(int32_t mask)
{
    // Earlier changes need no record, since BindAvatar reads the whole transform when it runs.
    if (!m_AvatarSetup.avatarBound)
        return;
    Transform* transform = GetGameObject().QueryTransform();
    if (transform == nullptr)
        return;
    kinetra::xform& x = m_AvatarSetup.records.m_Memory->m_AvatarX;
    // Bits 1 and 2 stand for position and rotation, and 8 for scale. A mask of 11 reads the first
    // two with one combined call and then the scale; a mask of 2 reads the rotation alone.
    if ((mask & 3) == 3)
    {
        Vector3f position;
        Quaternionf rotation;
        transform->GetPositionAndRotation(position, rotation);
        x.t = ToFloat3(position);
        x.q = ToFloat4(rotation);
    }
    else if ((mask & 1) != 0)
        x.t = ToFloat3(transform->GetPosition());
    else if ((mask & 2) != 0)
        x.q = ToFloat4(transform->GetRotation());
    if ((mask & 8) != 0)
        x.s = ToFloat3(transform->GetWorldScaleLossy());
}

// --- States and parameters -------------------------------------------------------------------

int32_t Animator::StringToHash(const char* text)
{
    if (text == nullptr)
        return 0;
    // The CRC covers the bytes without the terminator, so it is case-sensitive. The cast to a
    // signed type turns values from 0x80000000 upwards negative.
    return static_cast<int32_t>(CrcFinish(CrcUpdate(CrcBegin(), text, std::strlen(text))));
}

int32_t Animator::GetLayerCount()
{
    CollectControllerPlayables();
    if (m_ActivePlayable == nullptr || m_ControllerPlayables.empty())
        return 0;
    // With several controllers in the tree, the query methods answer for the first one collected.
    return m_ControllerPlayables[0]->GetLayerCount();
}

bool Animator::IsInTransition(int32_t layer)
{
    CollectControllerPlayables();
    if (m_ActivePlayable == nullptr || m_ControllerPlayables.empty())
        return false;
    return m_ControllerPlayables[0]->IsInTransition(layer);
}

void Animator::GetStateInfo(int32_t layer, int32_t which, AnimatorStateInfo& info)
{
    info = AnimatorStateInfo();
    CollectControllerPlayables();
    if (m_ActivePlayable == nullptr || m_ControllerPlayables.empty())
        return;
    // A failed query may have written part of the result, so it is reset to the default state.
    if (!m_ControllerPlayables[0]->GetStateInfo(layer, which, info))
        info = AnimatorStateInfo();
}

void Animator::CrossFade(uint32_t stateHash, int32_t layer, float normalizedTime, float transitionDuration)
{
    // Applies only to the Animator's own controller; a playable supplied from outside is not
    // driven from here.
    if (m_Controller.IsNull() || m_OwnPlayable == nullptr)
        return;
    CollectControllerPlayables();
    for (::AnimatorControllerPlayable* playable : m_ControllerPlayables)
        playable->GotoState(stateHash, layer, normalizedTime, transitionDuration, 0.0f);
}

int32_t Animator::SetBool(uint32_t id, bool value)
{
    CollectControllerPlayables();
    if (m_ActivePlayable == nullptr)
        return kParameterNoActivePlayable;
    // The value goes to each collected controller and the result codes are combined bitwise. An
    // empty list yields 0, whereas GetBool reports kParameterNoActivePlayable for it.
    int32_t result = 0;
    for (::AnimatorControllerPlayable* playable : m_ControllerPlayables)
        result |= playable->SetBool(id, value);
    return result;
}

int32_t Animator::GetBool(uint32_t id, bool& value)
{
    value = false;
    CollectControllerPlayables();
    if (m_ActivePlayable == nullptr || m_ControllerPlayables.empty())
        return kParameterNoActivePlayable;
    const int32_t result = m_ControllerPlayables[0]->GetBool(id, value);
    // Keeps the output defined: a caller that ignores the code reads false.
    if (result != kParameterDone)
        value = false;
    return result;
}

int32_t Animator::SetTrigger(uint32_t id)
{
    CollectControllerPlayables();
    if (m_ActivePlayable == nullptr || m_ControllerPlayables.empty())
        return kParameterNoActivePlayable;
    // Unlike SetBool, a trigger goes to the first controller alone.
    return m_ControllerPlayables[0]->SetTrigger(id);
}

int32_t Animator::ResetTrigger(uint32_t id)
{
    CollectControllerPlayables();
    if (m_ActivePlayable == nullptr || m_ControllerPlayables.empty())
        return kParameterNoActivePlayable;
    return m_ControllerPlayables[0]->ResetTrigger(id);
}

void Animator::ReportParameterError(int32_t result, const std::string& name) const
{
    const char* format = nullptr;
    switch (result)
    {
    case kParameterWrongType:
        format = "Parameter type '%s' does not match.";
        break;
    case kParameterNotFound:
        format = "Parameter '%s' does not exist.";
        break;
    case kParameterCurveDriven:
        format = "Parameter '%s' is controlled by a curve.";
        break;
    // Codes without a case, such as kParameterDone, log nothing.
    default:
        return;
    }
    // Each format above has exactly one placeholder, filled by the parameter name; a new case must
    // keep to that.
    LogMessage(FormatString(format, name.c_str()).c_str(), 0, "", 0, kLogModeWarningWithLocation, GetInstanceID());
}

ScriptingObjectPtr Animator::GetControllerForScript() const
{
    return GetOrCreateScriptingWrapper(m_Controller.Dereference());
}
