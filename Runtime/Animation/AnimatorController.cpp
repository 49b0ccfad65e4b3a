/*
 * Implements the controller asset: its compiled constant, clip and behaviour lists and name table,
 * and the messages that keep its users up to date. Reading fills the fields and drops a constant
 * that fails validation; awaking then subscribes to the clips and builds the clip bindings from
 * what is left. A change to a clip arrives as a message and is passed on to the controller's
 * users. The constant's blocks and the bindings share one allocator, so they go together.
 */
#include "Runtime/Animation/AnimatorController.h"

#include "Runtime/Animation/AnimationClip.h"
#include "Runtime/Animation/ClipSetBindings.h"
#include "Runtime/Animation/Kinetra/ControllerValidation.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/MessageIdentifier.h"
#include "Runtime/Serialization/TransferFunctions.h"

// RuntimeAnimatorController

KAVEL_IMPLEMENT_ABSTRACT_CLASS(RuntimeAnimatorController)

RuntimeAnimatorController::RuntimeAnimatorController(MemLabelId label, ObjectCreationMode mode)
    : NamedObject(label, mode), m_Users(*this, kMemDynamicArray), m_ClipDependencies(*this, kMemDynamicArray)
{
}

// Users are told while the list still holds them; clearing m_Users first would leave the message
// without receivers.
void RuntimeAnimatorController::CleanupBeforeDestroy()
{
    NotifyUsers(kOnDidModifyAnimatorController);
    m_ClipDependencies.Clear();
    m_Users.Clear();
    NamedObject::CleanupBeforeDestroy();
}

void RuntimeAnimatorController::NotifyUsers(const MessageIdentifier& message)
{
    MessageData data;
    m_Users.SendMessage(message, data);
}

// Replaces the whole set of subscriptions, so clips no longer listed stop sending messages here.
// References that do not resolve to a clip are skipped.
void RuntimeAnimatorController::RebuildClipDependencies()
{
    const dynamic_array<PPtr<AnimationClip>> clips = CopyAnimationClips();
    m_ClipDependencies.Clear();
    m_ClipDependencies.Reserve(clips.size());
    for (const PPtr<AnimationClip>& reference : clips)
        if (AnimationClip* clip = reference.Dereference())
            m_ClipDependencies.AddUser(clip->GetUserList());
}

template <class TransferFunction> void RuntimeAnimatorController::Transfer(TransferFunction& transfer)
{
    NamedObject::Transfer(transfer);
}

KAVEL_IMPLEMENT_SERIALIZE(RuntimeAnimatorController)

// AnimatorController

KAVEL_IMPLEMENT_CLASS(AnimatorController)

namespace
{
// A clip of the controller changed or went away: its Animators rebind.
void ForwardMotionChangeToControllerUsers(Object* receiver, int32_t, MessageData&)
{
    static_cast<AnimatorController*>(receiver)->NotifyUsers(kOnDidModifyAnimatorController);
}
} // namespace

// Both messages come through the clip user lists joined in RebuildClipDependencies, and a deleted
// clip is handled just like a modified one.
void AnimatorController::InitializeClass()
{
    GameObject::RegisterMessageHandler(kClassID, kOnDidModifyMotion, &ForwardMotionChangeToControllerUsers, 0);
    GameObject::RegisterMessageHandler(kClassID, kOnDidDeleteMotion, &ForwardMotionChangeToControllerUsers, 0);
}

AnimatorController::AnimatorController(MemLabelId label, ObjectCreationMode mode)
    : RuntimeAnimatorController(label, mode), m_ClipListLabel(kMemDynamicArray)
{
}

// The members free themselves: the blob blocks with the allocator.
AnimatorController::~AnimatorController() = default;

void AnimatorController::Clear()
{
    // Both pointers are reset before the allocator releases its blocks, so neither is left
    // dangling. The null bindings also let a later AwakeAfterLoad build new ones.
    m_Fields.m_Controller = nullptr;
    m_ClipSetBindings = nullptr;
    m_Fields.m_TOS.clear();
    m_Fields.m_Allocator.Release();
    // Swapping with an empty vector gives up the storage, which clear() would keep; Transfer looks
    // at this list's capacity when it reads.
    std::vector<kinetra::ClipReference>().swap(m_Fields.m_AnimationClips);
    std::vector<kinetra::BehaviourReference>().swap(m_Fields.m_StateMachineBehaviours);
    m_Fields.m_StateMachineBehaviourVectorDescription.m_StateMachineBehaviourRanges.pairs.clear();
    std::vector<uint32_t>().swap(m_Fields.m_StateMachineBehaviourVectorDescription.m_StateMachineBehaviourIndices);
    m_Fields.m_MultiThreadedStateMachine = true;
}

void AnimatorController::CleanupBeforeDestroy()
{
    // Runs before the base class notifies the users, so a user that asks for the constant during
    // that message gets null.
    Clear();
    RuntimeAnimatorController::CleanupBeforeDestroy();
}

void AnimatorController::AwakeAfterLoad(int32_t awakeMode)
{
    RuntimeAnimatorController::AwakeAfterLoad(awakeMode);
    // Awaking again with bindings in place changes nothing, and without a constant there is
    // nothing to bind.
    if (m_ClipSetBindings != nullptr || m_Fields.m_Controller == nullptr)
        return;
    RebuildClipDependencies();
    // Unlike the dependency list, this keeps one entry for each reference, in order, even for a
    // clip that does not resolve: three references with a missing second still give three entries.
    std::vector<PPtr<AnimationClip>> clips;
    clips.reserve(m_Fields.m_AnimationClips.size());
    for (const kinetra::ClipReference& reference : m_Fields.m_AnimationClips)
        clips.emplace_back(reference.m_InstanceID);
    m_ClipSetBindings = BuildControllerClipSetBindings(m_Fields.m_Controller, clips, m_Fields.m_Allocator);
}

const kinetra::ControllerConstant* AnimatorController::GetControllerConstant(bool) const
{
    return m_Fields.m_Controller;
}

// An id that is not in the table gives an empty string, not an error.
std::string AnimatorController::LookupName(uint32_t id) const
{
    const auto found = m_Fields.m_TOS.find(id);
    return found != m_Fields.m_TOS.end() ? found->second : std::string();
}

dynamic_array<PPtr<AnimationClip>> AnimatorController::CopyAnimationClips() const
{
    dynamic_array<PPtr<AnimationClip>> copy(m_ClipListLabel);
    copy.reserve(m_Fields.m_AnimationClips.size());
    for (const kinetra::ClipReference& reference : m_Fields.m_AnimationClips)
        copy.push_back(PPtr<AnimationClip>(reference.m_InstanceID));
    return copy;
}

// A null constant passes silently. One that fails the check against the clip count and the
// allocator is logged and then treated as absent, so AwakeAfterLoad returns early; its memory
// stays with the allocator until Clear.
void AnimatorController::DropInvalidConstant()
{
    if (m_Fields.m_Controller == nullptr ||
        kinetra::ValidateControllerConstant(*m_Fields.m_Controller, m_Fields.m_AnimationClips.size(),
                                            m_Fields.m_Allocator))
        return;
    const std::string message =
        std::string("The animator controller '") + GetName() + "' holds a damaged compiled controller; it is dropped.";
    LogMessage(message.c_str(), 0, __FILE__, __LINE__, 1, GetInstanceID());
    m_Fields.m_Controller = nullptr;
    m_ClipSetBindings = nullptr;
}

template <class TransferFunction> void AnimatorController::Transfer(TransferFunction& transfer)
{
    RuntimeAnimatorController::Transfer(transfer);
    transfer.SetVersion(kinetra::AnimatorControllerFields::kVersion);
    if constexpr (TransferFunction::IsRemapping())
    {
        // Only the two reference lists: the constant holds no references.
        for (kinetra::ClipReference& clip : m_Fields.m_AnimationClips)
            transfer.TransferPPtr(clip.m_InstanceID);
        for (kinetra::BehaviourReference& behaviour : m_Fields.m_StateMachineBehaviours)
            transfer.TransferPPtr(behaviour.m_InstanceID);
    }
    else
    {
        if constexpr (TransferFunction::IsReading())
        {
            // The label is taken only while the list has no storage; reading again over an
            // existing list keeps the earlier one. CopyAnimationClips allocates its copies under
            // it.
            if (m_Fields.m_AnimationClips.capacity() == 0)
                m_ClipListLabel = transfer.GetMemLabel();
        }
        m_Fields.Transfer(transfer);
        // The check needs the clip count, so it has to follow the transfer of all fields.
        if constexpr (TransferFunction::IsReading())
            DropInvalidConstant();
    }
}

KAVEL_IMPLEMENT_SERIALIZE(AnimatorController)
