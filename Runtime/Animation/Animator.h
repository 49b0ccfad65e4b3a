#pragma once

// The component that moves a game object's hierarchy from animation data:
// it binds an avatar and a controller to its transforms and properties,
// plays the controller through its own controller node in a director graph,
// and every frame evaluates it in jobs, fires events and behaviour messages,
// applies root motion and IK and writes the pose back.

#include "Runtime/Animation/AnimationPlayables.h"
#include "Runtime/Animation/DirectorPlayer.h"
#include "Runtime/Animation/Kinetra/Avatar.h"
#include "Runtime/Core/Jobs/JobTypes.h"
#include "Runtime/Core/Math/Quaternion.h"
#include "Runtime/Core/Math/Vector3.h"
#include "Runtime/Objects/PPtr.h"
#include "Runtime/Objects/UserList.h"

#include <string>
#include <vector>

class AnimatorControllerPlayable;
class RuntimeAnimatorController;
class Transform;
struct AnimatorPropertyBindings;
struct SkeletonTransformBindings;
struct ClipSetBindings;

// The stored reference to an avatar asset, typed "PPtr<Avatar>". The player
// has no avatar class: a reference reads back but never resolves.
struct AvatarReference
{
    InstanceID instanceID = 0;
};

template <> struct SerializeTraits<AvatarReference>
{
    static const char* GetTypeString();
    static constexpr bool kIsBasicType = false;
    static constexpr bool kAllowTransferOptimization = false;
    static constexpr bool kMightContainReferences = true;
    static constexpr size_t kMinimumSerializedSize = 12;
    template <class TransferFunction> static void Transfer(AvatarReference& data, TransferFunction& transfer)
    {
        InstanceID id = data.instanceID;
        transfer.TransferPPtr(id);
        if constexpr (TransferFunction::IsReading() || TransferFunction::IsRemapping())
            data.instanceID = id;
    }
};

// Bits of the Animator's re-entrancy markers.
enum AnimatorStateFlags : uint32_t
{
    kAnimatorInRootMotion = 2,
    kAnimatorInIK = 4,
    kAnimatorFiringEvents = 8,
};

// Result codes of the parameter operations besides the controller node's.
constexpr int32_t kParameterNoActivePlayable = 64;

// The root motion of the last evaluation, in world space.
struct AnimatorRootMotion
{
    Vector3f deltaPosition = Vector3f(0, 0, 0);
    Quaternionf deltaRotation = Quaternionf::Identity();
    Vector3f velocity = Vector3f(0, 0, 0);
    Vector3f angularVelocity = Vector3f(0, 0, 0);
    Vector3f pivotPosition = Vector3f(0, 0, 0);
    Vector3f bodyPosition = Vector3f(0, 0, 0);
    Quaternionf bodyRotation = Quaternionf::Identity();
};

struct AnimatorAvatarSetup
{
    kinetra::AvatarRecords records;
    Transform* avatarRoot = nullptr;
    SkeletonTransformBindings* skeletonBindings = nullptr;
    // The global pose of an optimised hierarchy, for skinning.
    kinetra::SkeletonPose* globalPose = nullptr;
    bool retargetPending = false;
    bool ikPending = false;
    bool writePending = false;
    bool avatarBound = false;
};

// The global skeleton pose of GetGlobalSkeletonPose: matrices (column-major
// 4x4, 16 floats each) per node; temporary is to be released by the caller.
struct AnimatorGlobalPose
{
    const float* matrices = nullptr;
    float* temporary = nullptr;
    uint32_t nodeCount = 0;
    // The global rotation of the asked node (x, y, z, w) and its position.
    float rotation[4] = {0, 0, 0, 1};
};

class Animator final : public DirectorPlayer
{
    KAVEL_DECLARE_OBJECT_CLASS(Animator, DirectorPlayer, 95)
    KAVEL_DECLARE_SERIALIZE(Animator)
public:
    enum CullingMode : int32_t
    {
        kCullNone = 0,
        kCullTransformWrites = 1,
        kCullAll = 2,
    };
    enum UpdateMode : int32_t
    {
        kUpdateNormal = 0,
        kUpdateAnimatePhysics = 1,
        kUpdateUnscaledTime = 2,
    };

    Animator(MemLabelId label, ObjectCreationMode mode);
    ~Animator() override;

    static void InitializeClass();
    static void CleanupClass();

    // Object, behaviour and director player operations.
    void CleanupBeforeDestroy() override;
    void AwakeAfterLoad(int32_t awakeMode) override;
    void CheckConsistency() override {}
    void ResetToDefaults() override;
    void Deactivate(int32_t operation) override;
    void CollectFrameProcessors(std::vector<FrameProcessorStage>& processors) override;
    void OnGraphTopologyChanged(FrameData& frame, Playable* root, int32_t outputIndex) override;
    uint32_t GetTimeUpdateMode() override;
    void Play(Playable* root, ScriptingObjectPtr playerData) override;
    void ApplyUpdateStage() override;

    // Binding.
    bool IsInitialized() const;
    bool EnsureInitialized();
    void Initialize();
    void Clear();
    void WriteDefaultValues();
    Object* GetAvatar() const;
    const kinetra::AvatarConstant* GetAvatarConstant();
    // Stands for the avatar asset's constant (the player loads none); the
    // Animator rebinds with it. The caller keeps it alive; null removes it.
    void SetAvatarConstant(kinetra::AvatarConstant* constant);
    bool GetGlobalSkeletonPose(int32_t node, AnimatorGlobalPose& pose);
    static void ReleaseSkeletonPose(AnimatorGlobalPose& pose);
    void SetActivePlayable(AnimationPlayable* playable);
    // An own controller playable replaced while a stage ran, kept until no
    // pass can reach it.
    bool IsRetiredPlayable(const Playable* playable) const;
    void CollectControllerPlayables();
    // The own controller playable's behaviour copies while the Animator plays
    // its controller; null otherwise.
    const dynamic_array<kinetra::BehaviourReference>* GetStateMachineBehaviourInstances() const;
    RuntimeAnimatorController* GetRuntimeAnimatorController() const;
    void SetRuntimeAnimatorController(RuntimeAnimatorController* controller);
    bool IsHuman() const;

    // Culling.
    void RefreshVisibilityTracking();
    void SetVisible(bool visible);
    bool IsVisible() const { return m_Visible; }
    void OnTransformChanged(int32_t mask);

    // States and parameters.
    static int32_t StringToHash(const char* text);
    int32_t GetLayerCount();
    bool IsInTransition(int32_t layer);
    void GetStateInfo(int32_t layer, int32_t which, AnimatorStateInfo& info);
    void CrossFade(uint32_t stateHash, int32_t layer, float normalizedTime, float transitionDuration);
    void PlayState(uint32_t stateHash, int32_t layer, float normalizedTime)
    {
        CrossFade(stateHash, layer, normalizedTime, 0);
    }
    int32_t SetBool(uint32_t id, bool value);
    int32_t GetBool(uint32_t id, bool& value);
    int32_t SetTrigger(uint32_t id);
    int32_t ResetTrigger(uint32_t id);
    void ReportParameterError(int32_t result, const std::string& name) const;
    ScriptingObjectPtr GetControllerForScript() const;

    // The per-frame passes over a list of Animators (pass 1 evaluates,
    // pass 2 writes; force ignores the enabled flag).
    static void UpdateBatch(Animator* const* animators, size_t count, float deltaTime, bool evaluate, bool write,
                            bool force);

    // Serialized fields.
    int32_t GetCullingMode() const { return m_CullingMode; }
    void SetCullingMode(int32_t mode);
    int32_t GetUpdateMode() const { return m_UpdateMode; }
    void SetUpdateMode(int32_t mode) { m_UpdateMode = mode; }
    bool GetApplyRootMotion() const { return m_ApplyRootMotion; }
    void SetApplyRootMotion(bool apply) { m_ApplyRootMotion = apply; }
    bool GetLinearVelocityBlending() const { return m_LinearVelocityBlending; }
    void SetLinearVelocityBlending(bool blending) { m_LinearVelocityBlending = blending; }
    bool GetHasTransformHierarchy() const { return m_HasTransformHierarchy; }
    void SetHasTransformHierarchy(bool has) { m_HasTransformHierarchy = has; }
    bool GetAllowConstantClipSamplingOptimization() const { return m_AllowConstantClipSamplingOptimization; }
    InstanceID GetAvatarInstanceID() const { return m_Avatar.instanceID; }
    void SetAvatarInstanceID(InstanceID id) { m_Avatar.instanceID = id; }

    // Runtime state the passes and the module read.
    const EvaluationInfo& GetEvaluationInfo() const { return m_EvaluationInfo; }
    const AnimatorRootMotion& GetRootMotion() const { return m_RootMotion; }
    const AnimatorAvatarSetup& GetAvatarSetup() const { return m_AvatarSetup; }
    const AnimatorPropertyBindings* GetPropertyBindings() const { return m_PropertyBindings; }
    const std::vector<InstanceID>& GetRendererIDs() const { return m_RendererIDs; }
    ::AnimatorControllerPlayable* GetOwnPlayable() const { return m_OwnPlayable; }
    AnimationPlayable* GetActivePlayable() const { return m_ActivePlayable; }
    const std::vector<::AnimatorControllerPlayable*>& GetControllerPlayables() const { return m_ControllerPlayables; }
    JobFence& GetJobFence() { return m_JobFence; }
    uint32_t GetStateFlags() const { return m_StateFlags; }
    bool IsFirstEvaluationPending() const;

protected:
    void RegisterWithManager() override;
    void UnregisterFromManager() override;

private:
    friend struct AnimatorPasses;

    void BindAvatar();
    // False when there is neither a controller nor a graph to bind.
    bool BindControllerValues();
    void AttachPlayable();
    void FillEvaluationInfo();
    void ReleasePlayables();
    void DestroyAvatarSetup();
    void DestroyOwnPlayable();
    void DestroyRetiredPlayables();
    void StopTrackingRenderers();
    bool AnyTrackedRendererVisible() const;
    bool AllowsFirstEvaluation() const;
    EvaluationOutput MakeOutput() const;
    static void OnRendererEvent(void* userData, Object* sender, int32_t eventKind);

    // Serialized.
    AvatarReference m_Avatar;
    PPtr<RuntimeAnimatorController> m_Controller;
    int32_t m_CullingMode = kCullNone;
    int32_t m_UpdateMode = kUpdateNormal;
    bool m_ApplyRootMotion = false;
    bool m_LinearVelocityBlending = false;
    bool m_HasTransformHierarchy = true;
    bool m_AllowConstantClipSamplingOptimization = true;

    // Runtime.
    EvaluationInfo m_EvaluationInfo;
    bool m_Visible = false;
    uint32_t m_StateFlags = 0;
    kinetra::memory::KinetraAllocator m_Allocator{kMemAnimation};
    kinetra::memory::KinetraAllocator m_AvatarAllocator{kMemAnimation};
    kinetra::memory::KinetraAllocator m_BindingAllocator{kMemAnimation};
    AnimatorAvatarSetup m_AvatarSetup;
    AnimatorPropertyBindings* m_PropertyBindings = nullptr;
    // Built here when the Animator plays a graph instead of a controller.
    ClipSetBindings* m_PlayableClipSet = nullptr;
    JobFence m_JobFence;
    AnimatorRootMotion m_RootMotion;
    float m_Speed = 1.0f;
    bool m_FireEvents = true;
    std::vector<InstanceID> m_RendererIDs;
    std::vector<InstanceID> m_PropertyRendererIDs;
    kinetra::AvatarConstant* m_AvatarConstantOverride = nullptr;
    UserList m_Dependencies;
    std::vector<AnimationEventRange> m_CollectedEvents;
    std::vector<::AnimatorControllerPlayable*> m_ControllerPlayables;
    std::vector<AnimationClip*> m_AnimationClips;
    ::AnimatorControllerPlayable* m_OwnPlayable = nullptr;
    std::vector<::AnimatorControllerPlayable*> m_RetiredPlayables;
    AnimationPlayable* m_ActivePlayable = nullptr;
    // The evaluation job's output record over the avatar workspace's arrays.
    EvaluationOutput m_Output;
};

// The Animators of a stage's graph entries, in list order, with their
// active playables set; the frame processors run the batch on them.
void CollectEntryAnimators(dynamic_array<GraphEntry>& entries, std::vector<Animator*>& animators);
