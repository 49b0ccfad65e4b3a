#pragma once

// Animator controllers as assets: the abstract controller through which
// Animators and controller playables reach one, and the controller that owns
// its compiled constant, name table, clips and state machine behaviours.

#include "Runtime/Animation/Kinetra/ControllerConstant.h"
#include "Runtime/Core/Utilities/dynamic_array.h"
#include "Runtime/Objects/NamedObject.h"
#include "Runtime/Objects/PPtr.h"
#include "Runtime/Objects/UserList.h"
#include "Runtime/Serialization/TransferMacros.h"

#include <string>
#include <vector>

class AnimationClip;
struct ClipSetBindings;
struct MessageIdentifier;

class RuntimeAnimatorController : public NamedObject
{
    KAVEL_DECLARE_OBJECT_CLASS(RuntimeAnimatorController, NamedObject, 93)
    KAVEL_DECLARE_SERIALIZE(RuntimeAnimatorController)
public:
    RuntimeAnimatorController(MemLabelId label, ObjectCreationMode mode);

    void CleanupBeforeDestroy() override;

    virtual const kinetra::ControllerConstant* GetControllerConstant(bool forPlaying = true) const = 0;
    virtual const ClipSetBindings* GetClipSetBindings() const = 0;
    virtual const std::vector<kinetra::ClipReference>& GetAnimationClips() const = 0;
    virtual std::string LookupName(uint32_t id) const = 0;
    virtual const std::vector<kinetra::BehaviourReference>& GetStateMachineBehaviours() const = 0;
    virtual const kinetra::StateMachineBehaviourVectorDescription& GetStateMachineBehaviourVectorDescription() const = 0;
    virtual bool GetMultiThreadedStateMachine() const = 0;
    // Links the clip dependencies to the user list of every clip that exists.
    virtual void RebuildClipDependencies();
    virtual dynamic_array<PPtr<AnimationClip>> CopyAnimationClips() const = 0;

    void NotifyUsers(const MessageIdentifier& message);
    UserList& GetUsers() { return m_Users; }
    UserList& GetClipDependencies() { return m_ClipDependencies; }

protected:
    UserList m_Users;
    UserList m_ClipDependencies;
};

class AnimatorController final : public RuntimeAnimatorController
{
    KAVEL_DECLARE_OBJECT_CLASS(AnimatorController, RuntimeAnimatorController, 91)
    KAVEL_DECLARE_SERIALIZE(AnimatorController)
public:
    AnimatorController(MemLabelId label, ObjectCreationMode mode);
    ~AnimatorController() override;
    static void InitializeClass();

    void CleanupBeforeDestroy() override;
    void AwakeAfterLoad(int32_t awakeMode) override;
    void CheckConsistency() override {}

    const kinetra::ControllerConstant* GetControllerConstant(bool forPlaying = true) const override;
    const ClipSetBindings* GetClipSetBindings() const override { return m_ClipSetBindings; }
    const std::vector<kinetra::ClipReference>& GetAnimationClips() const override { return m_Fields.m_AnimationClips; }
    std::string LookupName(uint32_t id) const override;
    const std::vector<kinetra::BehaviourReference>& GetStateMachineBehaviours() const override
    {
        return m_Fields.m_StateMachineBehaviours;
    }
    const kinetra::StateMachineBehaviourVectorDescription& GetStateMachineBehaviourVectorDescription() const override
    {
        return m_Fields.m_StateMachineBehaviourVectorDescription;
    }
    bool GetMultiThreadedStateMachine() const override { return m_Fields.m_MultiThreadedStateMachine; }
    dynamic_array<PPtr<AnimationClip>> CopyAnimationClips() const override;

    // Forgets the constant and the bindings, frees the blob memory and the
    // lists, and makes the state machine multi-threaded again.
    void Clear();

    kinetra::AnimatorControllerFields& GetFields() { return m_Fields; }
    MemLabelId GetClipListLabel() const { return m_ClipListLabel; }

private:
    // After every read: drops a constant the runtime could not play safely.
    void DropInvalidConstant();

    kinetra::AnimatorControllerFields m_Fields;
    ClipSetBindings* m_ClipSetBindings = nullptr;
    // The clip list's label: its own until a reader gives an empty list its own.
    MemLabelId m_ClipListLabel;
};
