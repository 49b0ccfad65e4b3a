/*
 * Plays an animator controller as one node of a playable graph. Setting a controller binds runtime
 * records to its constant and builds an internal tree of layer mixer, state mixers, clip nodes and
 * pose nodes. PrepareFrame then steps the state machines, which drive that tree through opaque
 * refs, and turns their results into layer weights. Evaluation mixes the tree and copies curve
 * values back into float parameters, and FinishFrame closes the first evaluation. Parameter and
 * state calls work on the same records between frames, so they give an error or an empty result
 * while nothing is bound.
 */
#include "Runtime/Animation/AnimatorControllerPlayable.h"

#include "Runtime/Animation/AnimationClip.h"
#include "Runtime/Animation/AnimatorController.h"
#include "Runtime/Animation/ClipSetBindings.h"
#include "Runtime/Animation/Kinetra/ValueArrayOperations.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Strings/Format.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Mono/MonoScriptCache.h"
#include "Runtime/Objects/ComponentRules.h"
#include "Runtime/Objects/ObjectCloning.h"
#include "Runtime/Objects/PPtr.h"

#include <cmath>
#include <limits>
#include <type_traits>

namespace
{
// Every node of the internal graph is closed to scripts.
constexpr uint8_t kInternalRestrictions =
    kPlayableCannotChangeInputs | kPlayableCannotSetWeights | kPlayableCannotDestroy;
// Per-Animator behaviour copies are neither saved nor shown.
constexpr int32_t kBehaviourCopyHideFlags = 61;

Playable* AsPlayable(kinetra::PlayableRef ref)
{
    return static_cast<Playable*>(ref);
}

// Takes a Playable pointer rather than a derived one, so a node is converted to its base first and
// AsPlayable gets the same pointer back.
kinetra::PlayableRef AsRef(Playable* playable)
{
    return static_cast<kinetra::PlayableRef>(playable);
}

// Gives null for a null ref, for a playable whose kind is not 0 and for a node of another type.
// The kind has to be tested first, because only kind 0 may be cast to AnimationPlayable and asked
// for its node type.
template <class T> T* AsNode(kinetra::PlayableRef ref, AnimationNodeType type)
{
    Playable* playable = AsPlayable(ref);
    if (playable == nullptr || playable->GetKind() != 0)
        return nullptr;
    AnimationPlayable* node = static_cast<AnimationPlayable*>(playable);
    return node->GetNodeType() == type ? static_cast<T*>(node) : nullptr;
}

void Warn(const std::string& message, InstanceID context)
{
    LogMessage(message.c_str(), 0, __FILE__, __LINE__, kLogModeWarningWithLocation, context);
}

// A script behaviour whose class does not share one instance between
// Animators.
MonoBehaviour* PerAnimatorBehaviour(InstanceID id)
{
    Object* object = PPtr<Object>(id).Dereference();
    if (object == nullptr || !object->IsDerivedFrom(MonoBehaviour::kClassID))
        return nullptr;
    MonoBehaviour* behaviour = static_cast<MonoBehaviour*>(object);
    const MonoScriptCache* cache = behaviour->GetScriptCache();
    // A behaviour without a script cache counts as shared. AttachAnimator and DetachAnimator both
    // use this test, so what is not copied on attaching is not destroyed on detaching either.
    if (cache == nullptr || cache->sharedBetweenAnimators)
        return nullptr;
    return behaviour;
}
// Each motion set of a state machine is played by one layer, so a machine
// never has more of them than the controller has layers; damaged data that
// claims more would have the runtime records sized by it.
bool HasPlayableMotionSets(const kinetra::ControllerConstant& constant)
{
    // With 2 layers, a machine claiming 3 motion sets fails the whole constant, and so does a null
    // machine. RebuildGraph and UpdateStateMachines dereference the machines without a null test
    // and rely on this check.
    for (const kinetra::OffsetPtr<kinetra::StateMachineConstant>& machine : constant.m_StateMachineArray)
        if (machine.IsNull() || machine->m_MotionSetCount > constant.m_LayerArray.size())
            return false;
    return true;
}
} // namespace

AnimatorControllerPlayable::AnimatorControllerPlayable() : AnimationPlayable(kAnimationNodeController)
{
    // Only its owner may destroy it: it comes from the owner's allocator.
    SetRestrictions(kInternalRestrictions);
    m_BehaviourSender.m_Sender = this;
}

AnimatorControllerPlayable::~AnimatorControllerPlayable()
{
    ReleaseRuntime();
}

// Internal nodes come from m_Allocator, the allocator TearDownGraph hands back to DestroyTree. A
// node made any other way must not be hung into the internal graph.
template <class T> T* AnimatorControllerPlayable::NewInternalNode()
{
    T* node = NewAnimationNode<T>(m_Allocator);
    node->SetRestrictions(kInternalRestrictions);
    return node;
}

void AnimatorControllerPlayable::SetController(RuntimeAnimatorController* controller)
{
    // Setting the same controller again keeps all running state. If that controller has received a
    // new constant in the meantime, PrepareFrame or ResetBindings notices it. A null controller
    // goes on to Rebind, which then only releases.
    if (controller == m_Controller)
        return;
    m_Controller = controller;
    Rebind();
}

void AnimatorControllerPlayable::FreeStateMixerTable()
{
    if (m_StateMixerTable != nullptr)
    {
        // A machine without motion sets has a null array, so there is nothing to free for it.
        for (uint32_t i = 0; i < m_StateMachineCount; ++i)
            if (m_StateMixerTable[i].mixers != nullptr)
                m_Allocator.Deallocate(m_StateMixerTable[i].mixers);
        m_Allocator.Deallocate(m_StateMixerTable);
    }
    m_StateMixerTable = nullptr;
    // With the count at 0, GetStateMixer returns null for every index before it touches the table
    // pointer.
    m_StateMachineCount = 0;
    // The outputs must not keep pointing at the freed arrays.
    if (kinetra::ControllerWorkspace* workspace = m_Memory.m_Workspace)
        for (uint32_t i = 0; i < workspace->m_StateMachineCount; ++i)
            workspace->m_StateMachineOutputs[i]->m_StateMixers = nullptr;
}

void AnimatorControllerPlayable::TearDownGraph()
{
    // Counting down keeps the indices still to be visited valid even if disconnecting shortens the
    // input list.
    for (int32_t i = Playable::GetInputCount() - 1; i >= 0; --i)
    {
        Playable* input = Inputs()[static_cast<size_t>(i)].playable;
        if (input == nullptr)
            continue;
        // The input pointer was read beforehand because the slot no longer leads to the node after
        // this call. A playable whose kind is not 0 is only disconnected and not destroyed.
        DisconnectAndClean(this, i);
        if (input->GetKind() != 0)
            continue;
        AnimationPlayable* tree = static_cast<AnimationPlayable*>(input);
        // Resources are released while the whole subtree still exists, since the next call
        // destroys its nodes.
        CallReleaseResourcesOnTree(tree);
        tree->DestroyTree(m_Allocator);
    }
    m_LayerInputs.clear();
}

void AnimatorControllerPlayable::ReleaseRuntime()
{
    // FreeStateMixerTable must come before the release of m_Memory, because it clears pointers
    // inside the workspace that m_Memory holds. The table pointer, the counts and the layer inputs
    // end up null or empty, so a second run, first from DestroyNode and then from the destructor,
    // finds nothing left of them to free.
    TearDownGraph();
    FreeStateMixerTable();
    m_Memory.Release(m_Allocator);
    m_ControllerConstant = nullptr;
}

void AnimatorControllerPlayable::BuildClipTable()
{
    m_ClipEntries.clear();
    if (m_Controller != nullptr)
        for (const kinetra::ClipReference& reference : m_Controller->GetAnimationClips())
        {
            AnimationClip* clip = PPtr<AnimationClip>(reference.m_InstanceID).Dereference();
            // A clip that cannot be found still gets an entry with null pointers. This keeps each
            // entry at the index its reference has in the controller's clip list.
            m_ClipEntries.push_back(kinetra::ClipTableEntry{clip, clip != nullptr ? clip->GetMuscleClip() : nullptr});
        }
    // The table points into the vector's storage, which push_back may move, so it is set only
    // after the last entry is in. Any later change to m_ClipEntries has to set both fields again.
    m_ClipTable.m_Entries = m_ClipEntries.data();
    m_ClipTable.m_Count = static_cast<uint32_t>(m_ClipEntries.size());
}

void AnimatorControllerPlayable::Rebind()
{
    // The mixer table goes first, while the workspace it writes to still exists. Binding comes
    // next, and the graph comes last because its size is read from the constant and the new
    // workspace.
    FreeStateMixerTable();
    m_Memory.Release(m_Allocator);
    m_ControllerConstant = nullptr;
    if (m_Controller != nullptr)
    {
        m_ControllerConstant = m_Controller->GetControllerConstant(true);
        // A constant that fails the check is treated like a missing one: nothing is bound, the
        // warning below is logged, and RebuildGraph stops after tearing the old graph down.
        if (m_ControllerConstant != nullptr && !HasPlayableMotionSets(*m_ControllerConstant))
            m_ControllerConstant = nullptr;
        if (m_ControllerConstant != nullptr)
            m_Memory.Bind(*m_ControllerConstant, m_Allocator);
        else
            Warn(FormatString("The Animator Controller (%s) you have used is not valid. Animations will not play",
                              m_Controller->GetName()),
                 m_Controller->GetInstanceID());
    }
    BuildClipTable();
    RebuildGraph();
}

void AnimatorControllerPlayable::RebuildGraph()
{
    // The old graph goes even when no new one can be built, so clearing the controller leaves this
    // node without internal nodes.
    TearDownGraph();
    if (m_Controller == nullptr || m_ControllerConstant == nullptr || !IsBound())
        return;
    const kinetra::ControllerConstant& constant = *m_ControllerConstant;
    AnimationLayerMixerPlayable* layerMixer = NewInternalNode<AnimationLayerMixerPlayable>();
    // GetLayerMixer looks only at input 0, so the mixer must land there. An existing first slot is
    // reused, and -1 appends one when the node has no inputs yet.
    ConnectPlayablesAndClean(layerMixer, this, 0, Playable::GetInputCount() > 0 ? 0 : -1);

    m_StateMachineCount = constant.m_StateMachineArray.size();
    // Space for at least one entry is requested, so a constant without state machines does not
    // lead to an allocation of zero bytes. The memory is raw, and the loop below sets both fields
    // of every entry.
    m_StateMixerTable = static_cast<StateMixerEntry*>(m_Allocator.Allocate(
        sizeof(StateMixerEntry) * (m_StateMachineCount > 0 ? m_StateMachineCount : 1), alignof(StateMixerEntry)));
    for (uint32_t s = 0; s < m_StateMachineCount; ++s)
    {
        const uint32_t motionSets = constant.m_StateMachineArray[s]->m_MotionSetCount;
        StateMixerEntry& entry = m_StateMixerTable[s];
        entry.count = motionSets;
        entry.mixers =
            motionSets != 0
                ? static_cast<kinetra::PlayableRef*>(m_Allocator.Allocate(sizeof(kinetra::PlayableRef) * motionSets, 8))
                : nullptr;
        // A motion set that no layer plays keeps this null, which GetStateMixer passes on as null
        // instead of reading uninitialised memory.
        for (uint32_t m = 0; m < motionSets; ++m)
            entry.mixers[m] = nullptr;
        // The runtime finds the state mixers through this pointer, which shares the array with the
        // table. That is why FreeStateMixerTable clears it when the array is freed.
        m_Memory.m_Workspace->m_StateMachineOutputs[s]->m_StateMixers = entry.mixers;
        m_Memory.m_Workspace->m_StateMachineOutputs[s]->m_Graph = this;
    }

    const uint32_t layerCount = constant.m_LayerArray.size();
    // -1 marks a layer without an input on the layer mixer. The code that uses these slots tests
    // for it.
    m_LayerInputs.resize_initialized(layerCount, -1);
    for (uint32_t i = 0; i < layerCount; ++i)
    {
        const kinetra::LayerConstant& layer = *constant.m_LayerArray[i];
        const uint32_t s = layer.m_StateMachineIndex;
        // A layer naming no state machine, or none of its motion sets, gets
        // nothing; the next layer takes the next input.
        if (s >= m_StateMachineCount || layer.m_StateMachineMotionSetIndex >= m_StateMixerTable[s].count)
            continue;
        m_Memory.m_ControllerMemory->m_StateMachineMemory[s]->m_InInterruptedTransition = false;
        AnimationMixerPlayable* stateMixer = NewInternalNode<AnimationMixerPlayable>();
        ConnectPlayables(stateMixer, layerMixer, 0, -1);
        AnimationMixerPlayable* current = NewInternalNode<AnimationMixerPlayable>();
        AnimationMixerPlayable* next = NewInternalNode<AnimationMixerPlayable>();
        AnimationPosePlayable* interruption = NewInternalNode<AnimationPosePlayable>();
        ConnectPlayables(current, stateMixer, 0, -1);
        ConnectPlayables(next, stateMixer, 0, -1);
        ConnectPlayables(interruption, stateMixer, 0, -1);
        // The inputs of a state mixer have fixed places: 0 is the current state, 1 the next state
        // and 2 the pose for an interrupted transition. At the start the current state alone has
        // weight.
        Playable::SetInputWeight(stateMixer, 0, 1.0f);
        Playable::SetInputWeight(stateMixer, 1, 0.0f);
        Playable::SetInputWeight(stateMixer, 2, 0.0f);
        // Both state slots get enough clip nodes for the largest state of the machine, followed by
        // one pose node. With m_LargestNodeCount at 3, inputs 0 to 2 are clips and input 3 is the
        // pose; together with the state mixer, its two slots and the interruption pose that makes
        // 12 nodes for the layer.
        const uint32_t clips = m_Memory.m_Workspace->m_StateMachineWorkspaces[s]->m_LargestNodeCount;
        for (AnimationMixerPlayable* stateSlot : {current, next})
        {
            for (uint32_t k = 0; k < clips; ++k)
            {
                AnimationClipPlayable* clip = NewInternalNode<AnimationClipPlayable>();
                // Clip nodes start paused and with weight 0, as they have no clip until the
                // runtime sets one through SetClip.
                clip->SetPlayState(kPlayStatePaused);
                ConnectPlayables(clip, stateSlot, 0, -1);
                Playable::SetInputWeight(stateSlot, stateSlot->GetInputCount() - 1, 0.0f);
            }
            ConnectPlayables(NewInternalNode<AnimationPosePlayable>(), stateSlot, 0, -1);
            Playable::SetInputWeight(stateSlot, stateSlot->GetInputCount() - 1, 0.0f);
        }
        stateMixer->ClearDirty();
        m_StateMixerTable[s].mixers[layer.m_StateMachineMotionSetIndex] = AsRef(stateMixer);
        // Layer index and mixer input can differ. If the second of three layers is skipped,
        // m_LayerInputs becomes 0, -1, 1, so layer 2 plays on input 1. Code that goes from a layer
        // to the mixer has to use this map.
        m_LayerInputs[i] = layerMixer->GetInputCount() - 1;
    }
}

bool AnimatorControllerPlayable::HasNoScriptCallbacks() const
{
    return m_Controller != nullptr && m_Controller->GetMultiThreadedStateMachine();
}

void AnimatorControllerPlayable::PrepareFrame(const FrameData& frame)
{
    // A node that is not playing does not advance its state machines, and its parameters and
    // states stay as they are.
    if (GetPlayState() != kPlayStatePlaying)
        return;
    if (!IsBound() || Playable::GetInputCount() == 0 || Inputs()[0].playable == nullptr)
        return;
    // Only the pointers are compared. A replaced constant must be caught before the machines run,
    // because the runtime records were laid out for the old one.
    if (m_Controller->GetControllerConstant(false) != m_ControllerConstant)
        Rebind();
    const float delta = static_cast<float>(frame.time - frame.lastTime);
    // m_FirstEval goes from 0 to 1 on the first frame with a time step other than zero, and
    // FinishFrame takes it from 1 to 2. Updates with a zero step before that leave it at 0, so
    // they do not use up the first evaluation.
    if (kinetra::ControllerMemory* memory = m_Memory.m_ControllerMemory)
        if (memory->m_FirstEval == 0 && delta != 0.0f)
            memory->m_FirstEval = 1;
    UpdateStateMachines(delta);
}

void AnimatorControllerPlayable::UpdateStateMachines(float deltaTime)
{
    if (!IsBound() || m_ControllerConstant == nullptr)
        return;
    const kinetra::ControllerConstant& constant = *m_ControllerConstant;
    kinetra::ControllerWorkspace& workspace = *m_Memory.m_Workspace;
    kinetra::ControllerMemory& memory = *m_Memory.m_ControllerMemory;
    kinetra::ValueArray* values = memory.m_Values.Get();
    const uint32_t flagCount = values != nullptr ? values->m_BoolValues.size() : 0;
    // Consumed triggers are collected in this array while the machines run and are turned off in
    // the values only after the last one. Resetting them inside the loop would hide a trigger from
    // the machines that come later in the same frame.
    if (workspace.m_ConsumedTriggers != nullptr)
        for (uint32_t i = 0; i < flagCount; ++i)
            workspace.m_ConsumedTriggers[i] = 0;

    const uint32_t layerCount = constant.m_LayerArray.size();
    for (uint32_t i = 0; i < constant.m_StateMachineArray.size() && i < workspace.m_StateMachineCount; ++i)
    {
        const kinetra::StateMachineConstant& machine = *constant.m_StateMachineArray[i];
        // One weight array serves all machines. It is filled again for each of them, so its
        // contents belong to the machine being evaluated and must not be kept.
        float* weights = workspace.m_MotionSetWeights;
        for (uint32_t m = 0; m < machine.m_MotionSetCount && weights != nullptr; ++m)
            weights[m] = 0;
        // The owner is the first layer that plays motion set 0 of this machine. Its index selects
        // the pending GotoState request and is the layer number given to the runtime.
        int32_t owner = -1;
        for (uint32_t j = 0; j < layerCount; ++j)
        {
            const kinetra::LayerConstant& layer = *constant.m_LayerArray[j];
            const uint32_t set = layer.m_StateMachineMotionSetIndex;
            if (layer.m_StateMachineIndex != i || set >= machine.m_MotionSetCount || weights == nullptr)
                continue;
            // Set 0 counts fully. A synced layer's set counts with the layer's weight if it
            // affects timing, and with 0 otherwise. For a synced layer of weight 0.5 playing set
            // 1, the weights are 1 and 0.5, or 1 and 0 if it does not affect timing.
            if (set == 0)
            {
                weights[0] = 1.0f;
                if (owner < 0)
                    owner = static_cast<int32_t>(j);
            }
            else
                weights[set] = layer.m_SyncedLayerAffectsTiming ? memory.m_LayerWeights[j] : 0.0f;
        }
        kinetra::StateMachineInput input;
        input.m_TimeStep = deltaTime;
        input.m_Speed = m_Memory.m_Input->m_Speed;
        input.m_Values = values;
        input.m_MotionSetWeights = weights;
        input.m_GotoStateInfo = owner >= 0 && m_Memory.m_Input->m_GotoStateInfos != nullptr
                                    ? &m_Memory.m_Input->m_GotoStateInfos[owner]
                                    : nullptr;
        input.m_Layer = owner >= 0 ? owner : 0;
        input.m_FirstEval = memory.m_FirstEval;
        input.m_BehaviourSender = &m_BehaviourSender;
        input.m_Clips = &m_ClipTable;
        kinetra::StateMachineWorkspace& machineWorkspace = *workspace.m_StateMachineWorkspaces[i];
        machineWorkspace.m_ValueConstant = constant.m_Values.Get();
        machineWorkspace.m_ConsumedTriggers = workspace.m_ConsumedTriggers;
        kinetra::StateMachineOutput& output = *workspace.m_StateMachineOutputs[i];
        output.m_StateMixers = i < m_StateMachineCount ? m_StateMixerTable[i].mixers : nullptr;
        output.m_Graph = this;
        kinetra::StateMachineMemory& machineMemory = *memory.m_StateMachineMemory[i];
        kinetra::EvaluateStateMachine(machine, input, output, machineMemory, machineWorkspace);
        // A behaviour message may have released the controller and with it
        // every record used here.
        if (!IsBound())
            return;
        // The flag is left alone during the evaluation and cleared right after it, so a request to
        // reset the graph holds for one evaluation.
        machineMemory.m_ResetPlayableGraph = false;
    }

    // Without a value array flagCount is 0, so the loop never reaches the null pointer.
    if (workspace.m_ConsumedTriggers != nullptr)
        for (uint32_t i = 0; i < flagCount; ++i)
            if (workspace.m_ConsumedTriggers[i] != 0)
                values->m_BoolValues[i] = false;

    AnimationLayerMixerPlayable* layerMixer = GetLayerMixer();
    if (layerMixer == nullptr)
        return;
    for (uint32_t i = 0; i < layerCount && i < m_LayerInputs.size(); ++i)
    {
        const int32_t slot = m_LayerInputs[i];
        if (slot < 0 || slot >= layerMixer->GetInputCount())
            continue;
        const kinetra::LayerConstant& layer = *constant.m_LayerArray[i];
        float weight = 1.0f;
        // Layer 0 is the base and keeps weight 1 whatever m_LayerWeights holds. Every other layer
        // multiplies its own weight by the automatic weight of its motion set: 0.5 times 0.8 gives
        // 0.4. LayerMachineMemory has already checked the motion set index used here.
        if (i != 0)
        {
            const kinetra::StateMachineMemory* machineMemory = LayerMachineMemory(static_cast<int32_t>(i));
            weight = machineMemory != nullptr
                         ? memory.m_LayerWeights[i] *
                               machineMemory->m_MotionSetAutoWeightArray[layer.m_StateMachineMotionSetIndex]
                         : 0.0f;
        }
        Playable::SetInputWeight(layerMixer, slot, weight);
        layerMixer->GetLayerSettings(slot).additive = layer.m_LayerBlendingMode == kinetra::kLayerBlendingAdditive;
    }
}

void AnimatorControllerPlayable::FinishFrame()
{
    // Only 1 moves on to 2. A frame without a time step leaves 0 in place, so the first evaluation
    // is still to come.
    if (IsBound() && m_Memory.m_ControllerMemory->m_FirstEval == 1)
        m_Memory.m_ControllerMemory->m_FirstEval = 2;
}

void AnimatorControllerPlayable::ReleaseResources()
{
    if (m_MemoryReady && m_Controller != nullptr)
    {
        // With the controller cleared first, Rebind acts as a release: it frees the records,
        // empties the clip table and tears the graph down without building a new one or logging a
        // warning.
        m_Controller = nullptr;
        Rebind();
    }
    AnimationPlayable::ReleaseResources();
}

void AnimatorControllerPlayable::EvaluateAnimation(const EvaluationInfo& info, const EvaluationInput& input,
                                                   EvaluationOutput& output)
{
    // Mixing comes first, because the parameters below are read from the blended output and not
    // from a single clip.
    MixAnimationInputs(*this, info, input, output);
    if (!IsBound() || m_Controller == nullptr || m_ControllerConstant == nullptr)
        return;
    const ClipSetBindings* bindings = m_Controller->GetClipSetBindings();
    const kinetra::ClipBindingSet* set = bindings != nullptr ? bindings->setConstant : nullptr;
    const kinetra::ValueArrayConstant* parameters = m_ControllerConstant->m_Values.Get();
    kinetra::ValueArray* values = m_Memory.m_ControllerMemory->m_Values.Get();
    if (set == nullptr || set->m_ParameterCurveIndex == nullptr || parameters == nullptr || values == nullptr ||
        output.values == nullptr)
        return;
    // The binding set and the constant each have their own parameter count, so the smaller one
    // limits the loop.
    const uint32_t count = std::min(set->m_ParameterCount, parameters->m_ValueArray.size());
    for (uint32_t p = 0; p < count; ++p)
    {
        // Two index spaces meet here: slot is the curve's place in the output floats, and m_Index
        // is the parameter's place among the float parameters. If parameter 2 has slot 5 and
        // m_Index 1, output float 5 is copied to parameter float 1. The state machines see the
        // value at their next update.
        const int32_t slot = set->m_ParameterCurveIndex[p];
        const kinetra::ValueConstant& entry = parameters->m_ValueArray[p];
        if (slot < 0 || entry.m_Type != kinetra::kFloatType ||
            static_cast<uint32_t>(slot) >= output.values->m_FloatValues.size() ||
            entry.m_Index >= values->m_FloatValues.size())
            continue;
        values->m_FloatValues[entry.m_Index] = output.values->m_FloatValues[static_cast<uint32_t>(slot)];
    }
}

void AnimatorControllerPlayable::PrepareEvaluation(const EvaluationInfo& info, EvaluationOutput*)
{
    if (!IsBound() || Playable::GetInputCount() == 0)
        return;
    ClearDirty();
    AnimationLayerMixerPlayable* layerMixer = GetLayerMixer();
    if (layerMixer == nullptr)
        return;
    layerMixer->ClearDirty();
    // Each layer is prepared with the output that the layer mixer keeps for that input, so the
    // layers do not write over each other before they are blended.
    for (int32_t i = 0; i < layerMixer->GetInputCount(); ++i)
        if (AnimationPlayable* layer = FindAnimationInput(layerMixer, i))
            layer->PrepareEvaluation(info, layerMixer->GetLayerOutput(i));
    const kinetra::ControllerConstant& constant = *m_ControllerConstant;
    // The loop runs over layers and not over mixer inputs, since skipped layers have no input. The
    // mask is a pointer into the constant, so it is valid only as long as the constant is.
    for (uint32_t i = 0; i < constant.m_LayerArray.size() && i < m_LayerInputs.size(); ++i)
    {
        const int32_t slot = m_LayerInputs[i];
        if (slot >= 0 && slot < layerMixer->GetInputCount())
            layerMixer->GetLayerSettings(slot).bodyMask = &constant.m_LayerArray[i]->m_BodyMask;
    }
}

void AnimatorControllerPlayable::CollectAnimationClips(std::vector<AnimationClip*>& clips)
{
    if (!IsBound())
        return;
    // Clips that cannot be found are left out, unlike in BuildClipTable, so positions in this list
    // do not match the controller's clip indices. A clip referenced twice is added twice.
    for (const kinetra::ClipReference& reference : m_Controller->GetAnimationClips())
        if (AnimationClip* clip = PPtr<AnimationClip>(reference.m_InstanceID).Dereference())
            clips.push_back(clip);
}

void AnimatorControllerPlayable::CollectControllerPlayables(std::vector<AnimatorControllerPlayable*>& playables)
{
    playables.push_back(this);
    AnimationPlayable::CollectControllerPlayables(playables);
}

void AnimatorControllerPlayable::AttachAnimator(Object* animator)
{
    // A list that is already filled means the copies exist, and cloning again would lose track of
    // them. DetachAnimator empties the list and so allows the next attachment.
    if (!IsBound() || !m_BehaviourInstances.empty())
        return;
    const std::vector<kinetra::BehaviourReference>& behaviours = m_Controller->GetStateMachineBehaviours();
    // The instance list runs parallel to the controller's behaviour list: entry i stands for
    // behaviour i, as a copy or as the shared original.
    m_BehaviourInstances.resize_initialized(behaviours.size(), kinetra::BehaviourReference());
    m_BehaviourSender.m_Owner = animator;
    m_BehaviourSender.m_ControllerPlayable = this;
    for (size_t i = 0; i < behaviours.size(); ++i)
    {
        InstanceID id = behaviours[i].m_InstanceID;
        if (MonoBehaviour* shared = PerAnimatorBehaviour(id))
        {
            Object* copy = CloneObject(*shared);
            if (copy != nullptr)
                copy->SetHideFlags(kBehaviourCopyHideFlags);
            // A failed clone leaves ID 0 and not the original's ID. Otherwise DetachAnimator would
            // take the controller's own behaviour for a copy and destroy it.
            id = copy != nullptr ? copy->GetInstanceID() : 0;
        }
        m_BehaviourInstances[i].m_InstanceID = id;
    }
    AnimationPlayable::AttachAnimator(animator);
}

void AnimatorControllerPlayable::DetachAnimator()
{
    // Shared behaviours belong to the controller and fail the test, so only the copies of this
    // Animator are destroyed.
    for (const kinetra::BehaviourReference& instance : m_BehaviourInstances)
        if (MonoBehaviour* copy = PerAnimatorBehaviour(instance.m_InstanceID))
            DestroyObjectImmediate(copy);
    m_BehaviourInstances.clear();
}

void AnimatorControllerPlayable::ResetBindings()
{
    // A changed constant calls for new records and a new graph. If it is unchanged, refreshing the
    // clip table is enough to pick up clips that have appeared or gone, and the state machines
    // keep their place.
    if (m_Controller != nullptr && m_Controller->GetControllerConstant(false) != m_ControllerConstant)
        Rebind();
    else
        BuildClipTable();
    AnimationPlayable::ResetBindings();
}

void AnimatorControllerPlayable::LinkDependencies(UserList& users)
{
    if (m_Controller != nullptr)
        m_Controller->GetUsers().AddUser(users);
    AnimationPlayable::LinkDependencies(users);
}

Object* AnimatorControllerPlayable::GetPlayedAsset() const
{
    return m_Controller;
}

void AnimatorControllerPlayable::DestroyTree(kinetra::memory::Allocator& allocator)
{
    // The internal graph is this node's own, from its own allocator.
    TearDownGraph();
    // The internal nodes are gone by now, so the caller's allocator is not used on nodes that came
    // from m_Allocator.
    AnimationPlayable::DestroyTree(allocator);
}

void AnimatorControllerPlayable::DestroyNode(kinetra::memory::Allocator& allocator)
{
    // Also when the memory never became ready and no Rebind ran: nothing of
    // the runtime records or the table outlives the node.
    ReleaseRuntime();
    AnimationPlayable::DestroyNode(allocator);
}

ScriptingClassPtr AnimatorControllerPlayable::GetScriptClass() const
{
    return GetAnimationScriptClass(kAnimatorControllerPlayableClass);
}

const kinetra::StateMachineBehaviourVectorDescription*
AnimatorControllerPlayable::GetStateMachineBehaviourVectorDescription() const
{
    return m_Controller != nullptr ? &m_Controller->GetStateMachineBehaviourVectorDescription() : nullptr;
}

const kinetra::BehaviourReference* AnimatorControllerPlayable::GetBehaviours(uint32_t& count) const
{
    // The count is 0 until AttachAnimator has filled the list. The returned pointer is valid only
    // until the list is filled or cleared again.
    count = static_cast<uint32_t>(m_BehaviourInstances.size());
    return m_BehaviourInstances.data();
}

AnimationLayerMixerPlayable* AnimatorControllerPlayable::GetLayerMixer() const
{
    return AsNode<AnimationLayerMixerPlayable>(Playable::GetInputCount() > 0 ? Inputs()[0].playable : nullptr,
                                               kAnimationNodeLayerMixer);
}

int32_t AnimatorControllerPlayable::GetLayerInput(int32_t layer) const
{
    // -1 stands both for a layer out of range and for a layer that RebuildGraph skipped.
    return layer >= 0 && static_cast<size_t>(layer) < m_LayerInputs.size() ? m_LayerInputs[static_cast<size_t>(layer)]
                                                                           : -1;
}

AnimationMixerPlayable* AnimatorControllerPlayable::GetStateMixer(uint32_t stateMachine, uint32_t motionSet) const
{
    if (stateMachine >= m_StateMachineCount || motionSet >= m_StateMixerTable[stateMachine].count)
        return nullptr;
    return AsNode<AnimationMixerPlayable>(m_StateMixerTable[stateMachine].mixers[motionSet], kAnimationNodeMixer);
}

// ---- parameters ----

int32_t AnimatorControllerPlayable::FindParameter(uint32_t id, const kinetra::ValueConstant*& entry,
                                                  uint32_t& position) const
{
    if (!IsBound() || m_ControllerConstant == nullptr)
        return kParameterNotBound;
    const kinetra::ValueArrayConstant* parameters = m_ControllerConstant->m_Values.Get();
    const int32_t found = kinetra::LookUpValueIndex(parameters, id);
    if (found < 0)
        return kParameterNotFound;
    // Both out-parameters are written on success only. Position counts through all parameters,
    // while entry->m_Index counts within the value array of its type, so the third parameter can
    // have position 2 and m_Index 1.
    position = static_cast<uint32_t>(found);
    entry = &parameters->m_ValueArray[position];
    return kParameterDone;
}

bool AnimatorControllerPlayable::IsCurveDriven(uint32_t position) const
{
    const ClipSetBindings* bindings = m_Controller != nullptr ? m_Controller->GetClipSetBindings() : nullptr;
    const kinetra::ClipBindingSet* set = bindings != nullptr ? bindings->setConstant : nullptr;
    // Missing bindings or a position past the table mean that no curve drives the parameter, so it
    // can be written.
    return set != nullptr && set->m_ParameterCurveIndex != nullptr && position < set->m_ParameterCount &&
           set->m_ParameterCurveIndex[position] != -1;
}

namespace
{
// Bools and triggers share the bool value array, which lets GetBool and SetBool work on both.
bool IsFlagType(uint32_t type)
{
    return type == kinetra::kBoolType || type == kinetra::kTriggerType;
}

template <class T> T* ValueSlot(kinetra::BlobArray<T>& values, uint32_t index)
{
    return index < values.size() ? &values[index] : nullptr;
}
} // namespace

// Returns the slot rather than filling an out-parameter: in the optimised
// build (g++ 12, -O2) the callers lost the write to that parameter, and
// SetBool trapped on a null slot.
template <class T>
AnimatorControllerPlayable::ValueSlotFound<T> AnimatorControllerPlayable::FindValueSlot(uint32_t id,
                                                                                        bool forWrite) const
{
    const kinetra::ValueConstant* entry = nullptr;
    uint32_t position = 0;
    if (const int32_t result = FindParameter(id, entry, position); result != kParameterDone)
        return {result, nullptr};
    // Only writes are refused, because EvaluateAnimation would overwrite the value from the curve;
    // reads still work. This test comes before the type test, so a write of the wrong type to such
    // a parameter also reports kParameterCurveDriven.
    if (forWrite && IsCurveDriven(position))
        return {kParameterCurveDriven, nullptr};
    T* slot = nullptr;
    if constexpr (std::is_same_v<T, float>)
    {
        // Types must match exactly. Reading an int parameter as a float gives kParameterWrongType
        // and no conversion.
        if (entry->m_Type != kinetra::kFloatType)
            return {kParameterWrongType, nullptr};
        slot = ValueSlot(m_Memory.m_ControllerMemory->m_Values->m_FloatValues, entry->m_Index);
    }
    else if constexpr (std::is_same_v<T, int32_t>)
    {
        if (entry->m_Type != kinetra::kIntType)
            return {kParameterWrongType, nullptr};
        slot = ValueSlot(m_Memory.m_ControllerMemory->m_Values->m_IntValues, entry->m_Index);
    }
    else
    {
        if (!IsFlagType(entry->m_Type))
            return {kParameterWrongType, nullptr};
        slot = ValueSlot(m_Memory.m_ControllerMemory->m_Values->m_BoolValues, entry->m_Index);
    }
    // An index outside the value array is reported as not found. So kParameterDone guarantees a
    // slot that is not null, and ReadParameter and WriteParameter dereference it on that
    // condition.
    return {slot != nullptr ? kParameterDone : kParameterNotFound, slot};
}

namespace
{
template <class Found, class T> int32_t ReadParameter(const Found& found, T& value)
{
    // The value is written in every case: on failure the caller gets 0 or false along with the
    // result code.
    value = found.result == kParameterDone ? *found.slot : T{};
    return found.result;
}
template <class Found, class T> int32_t WriteParameter(const Found& found, T value)
{
    if (found.result == kParameterDone)
        *found.slot = value;
    return found.result;
}
} // namespace

int32_t AnimatorControllerPlayable::GetFloat(uint32_t id, float& value) const
{
    return ReadParameter(FindValueSlot<float>(id, false), value);
}

int32_t AnimatorControllerPlayable::SetFloat(uint32_t id, float value)
{
    return WriteParameter(FindValueSlot<float>(id, true), value);
}

int32_t AnimatorControllerPlayable::GetInteger(uint32_t id, int32_t& value) const
{
    return ReadParameter(FindValueSlot<int32_t>(id, false), value);
}

int32_t AnimatorControllerPlayable::SetInteger(uint32_t id, int32_t value)
{
    return WriteParameter(FindValueSlot<int32_t>(id, true), value);
}

int32_t AnimatorControllerPlayable::GetBool(uint32_t id, bool& value) const
{
    return ReadParameter(FindValueSlot<bool>(id, false), value);
}

int32_t AnimatorControllerPlayable::SetBool(uint32_t id, bool value)
{
    // For a trigger, true stays set until a state machine consumes it and UpdateStateMachines
    // turns it off. Writing false before that withdraws it.
    return WriteParameter(FindValueSlot<bool>(id, true), value);
}

// ---- layers and states ----

kinetra::StateMachineMemory* AnimatorControllerPlayable::LayerMachineMemory(int32_t layer) const
{
    // Every index on the way from layer to machine memory is checked here without a warning. A
    // result that is not null therefore lets callers index the layer, its state machine and its
    // motion set without further tests.
    if (!IsBound() || m_ControllerConstant == nullptr || layer < 0 ||
        static_cast<uint32_t>(layer) >= m_ControllerConstant->m_LayerArray.size())
        return nullptr;
    const kinetra::LayerConstant& constant = *m_ControllerConstant->m_LayerArray[static_cast<uint32_t>(layer)];
    const uint32_t s = constant.m_StateMachineIndex;
    const kinetra::ControllerMemory& memory = *m_Memory.m_ControllerMemory;
    if (s >= m_ControllerConstant->m_StateMachineArray.size() || s >= memory.m_StateMachineCount)
        return nullptr;
    kinetra::StateMachineMemory* machine = memory.m_StateMachineMemory[s].Get();
    if (machine == nullptr || constant.m_StateMachineMotionSetIndex >= machine->m_MotionSetCount)
        return nullptr;
    return machine;
}

bool AnimatorControllerPlayable::CheckLayerIndex(int32_t layer) const
{
    // An unbound node fails silently, while a bound one logs the bad index.
    if (!IsBound())
        return false;
    if (layer < 0 || layer >= GetLayerCount())
    {
        Warn(FormatString("Invalid Layer Index '%d'", layer),
             m_Controller != nullptr ? m_Controller->GetInstanceID() : 0);
        return false;
    }
    return true;
}

int32_t AnimatorControllerPlayable::GetLayerCount() const
{
    return IsBound() && m_ControllerConstant != nullptr
               ? static_cast<int32_t>(m_ControllerConstant->m_LayerArray.size())
               : 0;
}

bool AnimatorControllerPlayable::IsInTransition(int32_t layer) const
{
    if (!CheckLayerIndex(layer))
        return false;
    // A synced layer shares the memory of the machine it names, so it reports the same transition
    // as the layer it follows.
    const kinetra::StateMachineMemory* memory = LayerMachineMemory(layer);
    return memory != nullptr && memory->m_InTransition;
}

bool AnimatorControllerPlayable::GetStateInfo(int32_t layer, int32_t which, AnimatorStateInfo& info) const
{
    if (!CheckLayerIndex(layer))
        return false;
    const kinetra::StateMachineMemory* memory = LayerMachineMemory(layer);
    if (memory == nullptr)
        return false;
    uint32_t index;
    // 0 asks for the current state, 1 for the next state, which exists only during a transition,
    // and 2 for the exit state. Other values give false.
    switch (which)
    {
    case 0:
        index = memory->m_CurrentStateIndex;
        break;
    case 1:
        if (!memory->m_InTransition)
            return false;
        index = memory->m_NextStateIndex;
        break;
    case 2:
        index = memory->m_ExitStateIndex;
        break;
    default:
        return false;
    }
    const kinetra::StateMachineConstant& machine =
        *m_ControllerConstant->m_StateMachineArray[m_ControllerConstant->m_LayerArray[static_cast<uint32_t>(layer)]
                                                       ->m_StateMachineIndex];
    // The caller's info is untouched up to here, so a false result leaves it as it was.
    if (index >= machine.m_StateConstantArray.size())
        return false;
    const kinetra::StateConstant& state = *machine.m_StateConstantArray[index];
    // Hashes are unsigned in the constant and stored as signed values. GotoState converts them
    // back to unsigned before comparing.
    info.values[kStateInfoNameHash] = static_cast<int32_t>(state.m_NameID);
    info.values[kStateInfoPathHash] = static_cast<int32_t>(state.m_PathID);
    info.values[kStateInfoFullPathHash] = static_cast<int32_t>(state.m_FullPathID);
    SetStateInfoFloat(info, kStateInfoSpeed, state.m_Speed);
    info.values[kStateInfoTagHash] = static_cast<int32_t>(state.m_TagID);
    info.values[kStateInfoLoop] = state.m_Loop ? 1 : 0;
    float normalizedTime;
    float length;
    float modifier;
    if (index == memory->m_CurrentStateIndex)
    {
        normalizedTime = memory->m_CurrentStatePreviousTime;
        length = memory->m_CurrentStateDuration;
        modifier = memory->m_CurrentStateSpeedModifier;
    }
    else if (index == memory->m_NextStateIndex)
    {
        normalizedTime = memory->m_NextStatePreviousTime;
        length = memory->m_NextStateDuration;
        modifier = memory->m_NextStateSpeedModifier;
    }
    else
    {
        // A state that is neither current nor next has been left, and it reports a normalized time
        // of 1.
        normalizedTime = 1.0f;
        length = memory->m_ExitStateDuration;
        modifier = memory->m_ExitStateSpeedModifier;
    }
    SetStateInfoFloat(info, kStateInfoNormalizedTime, normalizedTime);
    SetStateInfoFloat(info, kStateInfoLength, length);
    SetStateInfoFloat(info, kStateInfoSpeedModifier, modifier);
    return true;
}

namespace
{
bool StateHasHash(const kinetra::StateConstant& state, uint32_t hash)
{
    // A state can be named by its full path, its path or its bare name. The last two may fit
    // several states, in which case GotoState takes the first layer that has one.
    return state.m_FullPathID == hash || state.m_PathID == hash || state.m_NameID == hash;
}
} // namespace

bool AnimatorControllerPlayable::GotoState(uint32_t stateHash, int32_t layer, float normalizedTime,
                                           float transitionDuration, float transitionTime)
{
    // This method only checks and records a request. The change of state happens when
    // UpdateStateMachines next passes the request to the machine that owns the layer.
    if (!IsBound())
        return false;
    const kinetra::ControllerConstant& constant = *m_ControllerConstant;
    const InstanceID context = m_Controller != nullptr ? m_Controller->GetInstanceID() : 0;
    // Layer -1 means that the layer is to be found. Hash 0 names no state and selects layer 0; any
    // other hash selects the first layer whose machine has a matching state. If none has, layer
    // stays -1 and CheckLayerIndex below returns false.
    if (layer == -1)
    {
        if (stateHash == 0)
            layer = 0;
        else
        {
            for (uint32_t i = 0; i < constant.m_LayerArray.size() && layer == -1; ++i)
            {
                const kinetra::LayerConstant& candidate = *constant.m_LayerArray[i];
                // Synced layers are passed over, since a request to them is refused further down.
                if (candidate.m_StateMachineMotionSetIndex != 0 ||
                    candidate.m_StateMachineIndex >= constant.m_StateMachineArray.size())
                    continue;
                for (const kinetra::OffsetPtr<kinetra::StateConstant>& state :
                     constant.m_StateMachineArray[candidate.m_StateMachineIndex]->m_StateConstantArray)
                    if (StateHasHash(*state, stateHash))
                    {
                        layer = static_cast<int32_t>(i);
                        break;
                    }
            }
            if (layer == -1)
                Warn("Animator.GotoState: State could not be found", context);
        }
    }
    if (!CheckLayerIndex(layer))
        return false;
    const kinetra::LayerConstant& target = *constant.m_LayerArray[static_cast<uint32_t>(layer)];
    // This one index ends the call quietly, while any other index past the machine array is
    // logged.
    if (target.m_StateMachineIndex == 0xFFFFFFFFu)
        return false;
    if (target.m_StateMachineIndex >= constant.m_StateMachineArray.size())
    {
        Warn("Animator.GotoState: Cannot find statemachine", context);
        return false;
    }
    if (target.m_StateMachineMotionSetIndex != 0)
    {
        Warn("Calling Animator.GotoState on Synchronize layer", context);
        return false;
    }
    kinetra::StateMachineMemory* memory = LayerMachineMemory(layer);
    if (memory == nullptr || m_Memory.m_Input->m_GotoStateInfos == nullptr)
        return false;
    // Negative infinity asks for the state only if it is not already current. If it is, the call
    // succeeds and records nothing; otherwise the state starts at 0. Passing 0 itself records a
    // request even for the current state.
    if (normalizedTime == -std::numeric_limits<float>::infinity())
    {
        AnimatorStateInfo current;
        if (GetStateInfo(layer, 0, current) &&
            (static_cast<uint32_t>(current.values[kStateInfoFullPathHash]) == stateHash ||
             static_cast<uint32_t>(current.values[kStateInfoPathHash]) == stateHash ||
             static_cast<uint32_t>(current.values[kStateInfoNameHash]) == stateHash))
            return true;
        normalizedTime = 0;
    }
    // The flag and the request belong together and are set only after the last check has passed.
    // There is one request per layer, so a second call before the next update replaces the first.
    memory->m_ActiveGotoState = true;
    kinetra::GotoStateInfo& request = m_Memory.m_Input->m_GotoStateInfos[layer];
    request.m_StateID = stateHash;
    request.m_NormalizedTime = normalizedTime;
    request.m_TransitionDuration = transitionDuration;
    request.m_TransitionTime = transitionTime;
    return true;
}

// ---- the internal graph for the runtime ----

int32_t AnimatorControllerPlayable::GetInputCount(kinetra::PlayableRef playable)
{
    return playable != nullptr ? AsPlayable(playable)->GetInputCount() : 0;
}

kinetra::PlayableRef AnimatorControllerPlayable::GetInput(kinetra::PlayableRef playable, int32_t input)
{
    Playable* node = AsPlayable(playable);
    // An index out of range gives null, so the runtime can probe inputs without asking for the
    // count first.
    if (node == nullptr || input < 0 || input >= node->GetInputCount())
        return nullptr;
    return AsRef(node->Inputs()[static_cast<size_t>(input)].playable);
}

float AnimatorControllerPlayable::GetInputWeight(kinetra::PlayableRef playable, int32_t input)
{
    return Playable::GetInputWeight(AsPlayable(playable), input);
}

void AnimatorControllerPlayable::SetInputWeight(kinetra::PlayableRef playable, int32_t input, float weight)
{
    Playable::SetInputWeight(AsPlayable(playable), input, weight);
}

void AnimatorControllerPlayable::Connect(kinetra::PlayableRef source, kinetra::PlayableRef destination,
                                         int32_t sourceOutput, int32_t destinationInput)
{
    ConnectPlayablesAndClean(AsPlayable(source), AsPlayable(destination), sourceOutput, destinationInput);
}

void AnimatorControllerPlayable::Disconnect(kinetra::PlayableRef playable, int32_t input)
{
    DisconnectAndClean(AsPlayable(playable), input);
}

bool AnimatorControllerPlayable::GetClipMotion(kinetra::PlayableRef clipPlayable, float& length)
{
    AnimationClipPlayable* clip = AsNode<AnimationClipPlayable>(clipPlayable, kAnimationNodeClip);
    // The length is written only on success, so a caller must not read it after a false result.
    if (clip == nullptr || clip->GetClip() == nullptr)
        return false;
    length = clip->GetClip()->GetLength();
    return true;
}

void AnimatorControllerPlayable::SetClip(kinetra::PlayableRef clipPlayable, ::Object* clip)
{
    AnimationClipPlayable* node = AsNode<AnimationClipPlayable>(clipPlayable, kAnimationNodeClip);
    if (node == nullptr)
        return;
    // An object that is not an AnimationClip empties the node just as null does, instead of
    // leaving the old clip in place.
    node->SetClip(clip != nullptr && clip->IsDerivedFrom(AnimationClip::kClassID) ? static_cast<AnimationClip*>(clip)
                                                                                  : nullptr);
}

void AnimatorControllerPlayable::RemoveClip(kinetra::PlayableRef clipPlayable)
{
    if (AnimationClipPlayable* node = AsNode<AnimationClipPlayable>(clipPlayable, kAnimationNodeClip))
        node->SetClip(nullptr);
}

kinetra::ClipPlayableParameters* AnimatorControllerPlayable::GetClipParameters(kinetra::PlayableRef clipPlayable)
{
    AnimationClipPlayable* node = AsNode<AnimationClipPlayable>(clipPlayable, kAnimationNodeClip);
    // The pointer leads into the clip node's own parameters, so it must not be kept past a rebuild
    // of the graph, which destroys the node.
    return node != nullptr ? node->GetParameters() : nullptr;
}

uint32_t AnimatorControllerPlayable::GetStateEventFlags(kinetra::PlayableRef clipPlayable)
{
    AnimationClipPlayable* node = AsNode<AnimationClipPlayable>(clipPlayable, kAnimationNodeClip);
    // A ref that is not a clip node reads as having no events, which matches SetStateEventFlags
    // ignoring such a ref.
    return node != nullptr ? node->eventFlags : kinetra::kStateEventNone;
}

void AnimatorControllerPlayable::SetStateEventFlags(kinetra::PlayableRef clipPlayable, uint32_t flags)
{
    if (AnimationClipPlayable* node = AsNode<AnimationClipPlayable>(clipPlayable, kAnimationNodeClip))
        node->SetEventFlags(flags);
}

void AnimatorControllerPlayable::SetPoseCapture(kinetra::PlayableRef posePlayable)
{
    if (AnimationPosePlayable* pose = AsNode<AnimationPosePlayable>(posePlayable, kAnimationNodePose))
        pose->captureNextPose = true;
}

kinetra::PlayableHandleArgument AnimatorControllerPlayable::GetPlayableHandle()
{
    // The leading colons are needed because this member hides the global function of the same
    // name.
    const PlayableHandle handle = ::GetPlayableHandle(this);
    return kinetra::PlayableHandleArgument{handle.node, handle.version};
}
