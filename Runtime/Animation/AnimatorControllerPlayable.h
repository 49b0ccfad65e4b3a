#pragma once

// The node that plays an animator controller: the controller's runtime
// records, the internal graph of layer mixer, state mixers, clip and pose
// nodes that the state machines drive, the parameter, layer and state
// operations, and one copy per Animator of each state machine behaviour.

#include "Runtime/Animation/AnimationPlayables.h"
#include "Runtime/Animation/Kinetra/StateMachine.h"

class RuntimeAnimatorController;

// Result bits of the parameter operations.
enum AnimatorParameterResult : int32_t
{
    kParameterDone = 1,
    kParameterWrongType = 2,
    kParameterNotFound = 4,
    kParameterNotBound = 8,
    kParameterCurveDriven = 16,
};

static_assert(sizeof(AnimatorStateInfo) == 36);

class AnimatorControllerPlayable final : public AnimationPlayable,
                                         public kinetra::IStateMachineBehaviourSender,
                                         public kinetra::StateMachineGraph
{
public:
    AnimatorControllerPlayable();
    ~AnimatorControllerPlayable() override;

    void SetController(RuntimeAnimatorController* controller);
    RuntimeAnimatorController* GetController() const { return m_Controller; }
    void Rebind();
    void RebuildGraph();
    void UpdateStateMachines(float deltaTime);
    void FinishFrame();

    // Parameters: the result bits above; a getter's value is 0 unless done.
    int32_t GetFloat(uint32_t id, float& value) const;
    int32_t SetFloat(uint32_t id, float value);
    int32_t GetInteger(uint32_t id, int32_t& value) const;
    int32_t SetInteger(uint32_t id, int32_t value);
    int32_t GetBool(uint32_t id, bool& value) const;
    int32_t SetBool(uint32_t id, bool value);
    int32_t ResetTrigger(uint32_t id) { return SetBool(id, false); }
    int32_t SetTrigger(uint32_t id) { return SetBool(id, true); }

    bool CheckLayerIndex(int32_t layer) const;
    int32_t GetLayerCount() const;
    bool IsInTransition(int32_t layer) const;
    // which: 0 current, 1 next (only in a transition), 2 the state left last.
    bool GetStateInfo(int32_t layer, int32_t which, AnimatorStateInfo& info) const;
    bool GotoState(uint32_t stateHash, int32_t layer, float normalizedTime, float transitionDuration,
                   float transitionTime);

    bool IsBound() const { return m_Memory.m_ControllerMemory != nullptr; }
    bool HasStateMachineBehaviours() const { return !m_BehaviourInstances.empty(); }
    const dynamic_array<kinetra::BehaviourReference>& GetStateMachineBehaviours() const { return m_BehaviourInstances; }
    const kinetra::StateMachineBehaviourVectorDescription* GetStateMachineBehaviourVectorDescription() const;

    // Playable and animation node operations.
    bool HasNoScriptCallbacks() const override;
    void PrepareFrame(const FrameData& frame) override;
    void SetPlayState(PlayState state) override { StorePlayState(state); }
    void ReleaseResources() override;
    void EvaluateAnimation(const EvaluationInfo& info, const EvaluationInput& input, EvaluationOutput& output) override;
    const char* GetAnimationTypeName() const override { return "AnimatorControllerPlayable"; }
    void PrepareEvaluation(const EvaluationInfo& info, EvaluationOutput* output) override;
    void CollectAnimationClips(std::vector<AnimationClip*>& clips) override;
    void CollectControllerPlayables(std::vector<AnimatorControllerPlayable*>& playables) override;
    void AttachAnimator(Object* animator) override;
    void DetachAnimator() override;
    void ResetBindings() override;
    void LinkDependencies(UserList& users) override;
    Object* GetPlayedAsset() const override;
    void DestroyTree(kinetra::memory::Allocator& allocator) override;
    void DestroyNode(kinetra::memory::Allocator& allocator) override;
    ScriptingClassPtr GetScriptClass() const override;

    // Read access for the Animator and tests.
    const kinetra::ControllerConstant* GetConstant() const { return m_ControllerConstant; }
    kinetra::ControllerMemory* GetControllerMemory() const { return m_Memory.m_ControllerMemory; }
    kinetra::ControllerPlayableInput* GetControllerInput() const { return m_Memory.m_Input; }
    kinetra::ControllerWorkspace* GetControllerWorkspace() const { return m_Memory.m_Workspace; }
    AnimationLayerMixerPlayable* GetLayerMixer() const;
    // The layer mixer input of the layer's state mixer, -1 when it has none.
    int32_t GetLayerInput(int32_t layer) const;
    uint32_t GetStateMachineCount() const { return m_StateMachineCount; }
    // The state mixer of a state machine's motion set, null for none.
    AnimationMixerPlayable* GetStateMixer(uint32_t stateMachine, uint32_t motionSet) const;

    // The sender the runtime's messages go through.
    bool HasMemory() const override { return IsBound(); }
    bool GetSecondStateFlag() const override { return HasStateMachineBehaviours(); }
    const kinetra::BehaviourReference* GetBehaviours(uint32_t& count) const override;
    const kinetra::StateMachineBehaviourVectorDescription* GetBehaviourDescription() const override
    {
        return GetStateMachineBehaviourVectorDescription();
    }

    // The internal graph as the runtime drives it.
    int32_t GetInputCount(kinetra::PlayableRef playable) override;
    kinetra::PlayableRef GetInput(kinetra::PlayableRef playable, int32_t input) override;
    float GetInputWeight(kinetra::PlayableRef playable, int32_t input) override;
    void SetInputWeight(kinetra::PlayableRef playable, int32_t input, float weight) override;
    void Connect(kinetra::PlayableRef source, kinetra::PlayableRef destination, int32_t sourceOutput,
                 int32_t destinationInput) override;
    void Disconnect(kinetra::PlayableRef playable, int32_t input) override;
    bool GetClipMotion(kinetra::PlayableRef clipPlayable, float& length) override;
    void SetClip(kinetra::PlayableRef clipPlayable, ::Object* clip) override;
    void RemoveClip(kinetra::PlayableRef clipPlayable) override;
    kinetra::ClipPlayableParameters* GetClipParameters(kinetra::PlayableRef clipPlayable) override;
    uint32_t GetStateEventFlags(kinetra::PlayableRef clipPlayable) override;
    void SetStateEventFlags(kinetra::PlayableRef clipPlayable, uint32_t flags) override;
    void SetPoseCapture(kinetra::PlayableRef posePlayable) override;
    kinetra::PlayableHandleArgument GetPlayableHandle() override;

    using Playable::GetInputCount;

private:
    struct StateMixerEntry
    {
        kinetra::PlayableRef* mixers;
        uint32_t count;
    };

    // The state machine memory of a layer whose indices name a state machine
    // and one of its motion sets; null otherwise.
    kinetra::StateMachineMemory* LayerMachineMemory(int32_t layer) const;
    // Parameter lookup: the entry of the id, or the result code.
    int32_t FindParameter(uint32_t id, const kinetra::ValueConstant*& entry, uint32_t& position) const;
    bool IsCurveDriven(uint32_t position) const;
    // The value slot of a float, integer or bool (trigger) parameter, after
    // the checks every getter and setter shares; a setter also refuses
    // curve-driven parameters. Defined where it is used.
    // The parameter's value slot with its result code; the slot is null
    // unless the result is kParameterDone.
    template <class T> struct ValueSlotFound
    {
        int32_t result;
        T* slot;
    };
    template <class T> ValueSlotFound<T> FindValueSlot(uint32_t id, bool forWrite) const;
    void FreeStateMixerTable();
    void TearDownGraph();
    void ReleaseRuntime();
    void BuildClipTable();
    template <class T> T* NewInternalNode();

    RuntimeAnimatorController* m_Controller = nullptr;
    const kinetra::ControllerConstant* m_ControllerConstant = nullptr;
    kinetra::AnimatorControllerPlayable::Memory m_Memory;
    dynamic_array<kinetra::BehaviourReference> m_BehaviourInstances{kMemDynamicArray};
    kinetra::StateMachineBehaviourSender m_BehaviourSender;
    StateMixerEntry* m_StateMixerTable = nullptr;
    uint32_t m_StateMachineCount = 0;
    dynamic_array<int32_t> m_LayerInputs{kMemAnimation};
    dynamic_array<kinetra::ClipTableEntry> m_ClipEntries{kMemAnimation};
    kinetra::ClipTable m_ClipTable;
};
