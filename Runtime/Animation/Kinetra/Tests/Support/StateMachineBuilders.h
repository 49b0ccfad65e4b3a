/*
 * Lets a test describe a state machine as nested specs and step it one frame at a time.
 * BuildMachineController turns MachineSpecs into a controller constant, building states,
 * selectors, transitions, conditions and blend trees, and gives layer i machine i.
 * ControllerDriver binds runtime memory to that constant and makes one RecordingGraph per machine,
 * which answers the evaluator's playable calls and logs connections. A test sets parameters with
 * Set, calls Frame, then looks at the driver's memory and the graphs. The constant and the
 * allocator must outlive the driver, which keeps references to both and releases its memory in the
 * destructor.
 */
#pragma once

// Builders of state machines, states, transitions, selector nodes and blend
// trees in memory, a recording graph that stands in for the controller
// playable's playables, and a driver that runs a controller's state machines
// frame by frame as the controller playable does. Tests, fuzzing and
// benchmarks only.

#include "Runtime/Animation/Kinetra/StateMachine.h"
#include "Runtime/Animation/Kinetra/Tests/Support/KinetraBuilders.h"
#include "Runtime/Animation/Kinetra/ValueArrayOperations.h"

#include <cmath>
#include <deque>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace kinetra_test
{

// One condition of a transition or selector transition. The three fields are stored whatever the
// mode, so a threshold given with kConditionIf is kept too.
struct ConditionSpec
{
    uint32_t mode = kConditionIf;
    uint32_t eventID = 0;
    float threshold = 0;
};

// Input of BuildTransition, copied field by field with no cross checks: exitTime is stored even
// while hasExitTime is false. A default transition has neither conditions nor an exit time.
struct TransitionSpec
{
    uint32_t destination = 0;
    std::vector<ConditionSpec> conditions;
    float duration = 0;
    float offset = 0;
    float exitTime = 0.9f;
    bool hasExitTime = false;
    bool fixedDuration = false;
    int32_t interruptionSource = kInterruptionNone;
    bool orderedInterruption = false;
    bool canTransitionToSelf = true;
};

struct SelectorTransitionSpec
{
    uint32_t destination = 0;
    std::vector<ConditionSpec> conditions;
};

// Becomes a SelectorStateConstant. Its transitions carry a destination and conditions only,
// without duration, offset or exit time.
struct SelectorSpec
{
    uint32_t fullPathID = 0;
    bool isEntry = true;
    std::vector<SelectorTransitionSpec> transitions;
};

// One struct serves for leaves and blend nodes. BuildBlendTree decides from the type and the
// filled vectors which data records a node gets, so the vectors that do not concern a node stay
// empty.
struct BlendNodeSpec
{
    uint32_t type = kBlend1d;
    uint32_t eventX = kNoBlendEvent;
    uint32_t eventY = kNoBlendEvent;
    // Indices of nodes in the same BlendTreeSpec. BuildBlendTree keeps the node order, so they are
    // stored unchanged.
    std::vector<uint32_t> children;
    std::vector<float> thresholds;
    std::vector<kinetra::Vector2f> positions;
    // n × n entries each (Blend2dSpec fills them from the positions).
    std::vector<kinetra::Vector2f> pairVectors;
    std::vector<float> pairAvgMagInv;
    // Per child; left empty, every child bounds every other.
    std::vector<std::vector<uint32_t>> neighbors;
    // One event id per child; BuildBlendTree stores them only for kBlendDirect.
    std::vector<uint32_t> directIDs;
    bool normalized = false;
    uint32_t clipID = kNoClip;
    float duration = 1;
    float cycleOffset = 0;
    bool mirror = false;
};

// The type stays kBlend1d, but without children or thresholds BuildBlendTree attaches no 1D data.
// The duration is the caller's figure, and ControllerDriver::SetClipLength does not alter it.
inline BlendNodeSpec LeafSpec(uint32_t clipID, float duration = 1, float cycleOffset = 0, bool mirror = false)
{
    BlendNodeSpec leaf;
    leaf.clipID = clipID;
    leaf.duration = duration;
    leaf.cycleOffset = cycleOffset;
    leaf.mirror = mirror;
    return leaf;
}

// Thresholds pair with children by position, so both lists need the same length and order; nothing
// here compares them.
inline BlendNodeSpec Blend1dSpec(uint32_t event, std::vector<uint32_t> children, std::vector<float> thresholds)
{
    BlendNodeSpec node;
    node.type = kBlend1d;
    node.eventX = event;
    node.children = std::move(children);
    node.thresholds = std::move(thresholds);
    return node;
}

// Pair vectors V[a·n + b] = p_a − p_b and F = 1 / |V|² (0 on the diagonal).
inline BlendNodeSpec Blend2dSpec(uint32_t type, uint32_t eventX, uint32_t eventY, std::vector<uint32_t> children,
                                 std::vector<kinetra::Vector2f> positions)
{
    BlendNodeSpec node;
    node.type = type;
    node.eventX = eventX;
    node.eventY = eventY;
    node.children = std::move(children);
    node.positions = std::move(positions);
    const size_t n = node.positions.size();
    // The outer loop runs over a, which puts the entry for (a, b) at a * n + b. Positions (0, 0)
    // and (2, 0) give V[1] = (-2, 0), V[2] = (2, 0) and 1 / 4 = 0.25 for both pairs.
    for (size_t a = 0; a < n; ++a)
        for (size_t b = 0; b < n; ++b)
        {
            const kinetra::Vector2f v{node.positions[a].x - node.positions[b].x, node.positions[a].y - node.positions[b].y};
            node.pairVectors.push_back(v);
            const float m2 = v.x * v.x + v.y * v.y;
            // Two children at the same position also have a squared length of 0, so they get 0 as
            // well and not an infinity.
            node.pairAvgMagInv.push_back(m2 == 0 ? 0.0f : 1.0f / m2);
        }
    return node;
}

// Ids pair with children by position. eventX and eventY keep kNoBlendEvent, because the ids go
// into the node's direct data.
inline BlendNodeSpec DirectSpec(std::vector<uint32_t> children, std::vector<uint32_t> ids, bool normalized)
{
    BlendNodeSpec node;
    node.type = kBlendDirect;
    node.children = std::move(children);
    node.directIDs = std::move(ids);
    node.normalized = normalized;
    return node;
}

struct BlendTreeSpec
{
    std::vector<BlendNodeSpec> nodes;
};

// Input of BuildState. A default state has speed 1, loops and writes default values, but it has no
// motion set entries until trees or treeIndices is filled.
struct StateSpec
{
    uint32_t nameID = 0;
    uint32_t pathID = 0;
    uint32_t fullPathID = 0;
    uint32_t tagID = 0;
    uint32_t speedParamID = 0;
    uint32_t mirrorParamID = 0;
    uint32_t cycleOffsetParamID = 0;
    float speed = 1;
    float cycleOffset = 0;
    bool ikOnFeet = false;
    bool writeDefaultValues = true;
    bool loop = true;
    bool mirror = false;
    std::vector<TransitionSpec> transitions;
    // Per motion set an index into trees, -1 for none; left empty, motion set
    // i plays tree i (as many motion sets as trees).
    std::vector<int32_t> treeIndices;
    std::vector<BlendTreeSpec> trees;
};

// motionSetCount is not derived from the states' trees, so a machine whose states have two trees
// needs it raised to 2 by hand. ControllerDriver also takes the number of state mixers and motion
// set weights from it.
struct MachineSpec
{
    std::vector<StateSpec> states;
    std::vector<TransitionSpec> anyState;
    std::vector<SelectorSpec> selectors;
    uint32_t defaultState = 0;
    uint32_t motionSetCount = 1;
};

// Counterpart of FillBuiltArray for lists of pointers. The elements are constructed and set in the
// place where they will stay, not copied in from a vector.
template <class T>
void FillBuiltPointers(BlobArray<OffsetPtr<T>>& list, const std::vector<T*>& targets, memory::Allocator& allocator)
{
    list.m_Count = static_cast<uint32_t>(targets.size());
    list.m_Data.Set(nullptr);
    if (targets.empty())
        return;
    auto* pointers = static_cast<OffsetPtr<T>*>(allocator.Allocate(sizeof(OffsetPtr<T>) * targets.size(), 8));
    // The block is raw memory, so the elements have to be constructed before Set is called on
    // them.
    for (size_t i = 0; i < targets.size(); ++i)
        new (&pointers[i]) OffsetPtr<T>();
    list.m_Data.Set(pointers);
    for (size_t i = 0; i < targets.size(); ++i)
        list[i].Set(targets[i]);
}

// Makes the condition records first and the pointer array last. The order of the specs is kept,
// and no specs give an empty list with null data.
inline void BuildConditions(BlobArray<OffsetPtr<ConditionConstant>>& list, const std::vector<ConditionSpec>& specs,
                            memory::Allocator& allocator)
{
    std::vector<ConditionConstant*> conditions;
    for (const ConditionSpec& c : specs)
    {
        ConditionConstant* condition = NewBuiltRecord<ConditionConstant>(allocator);
        condition->m_ConditionMode = c.mode;
        condition->m_EventID = c.eventID;
        condition->m_EventThreshold = c.threshold;
        conditions.push_back(condition);
    }
    FillBuiltPointers(list, conditions, allocator);
}

// Serves state and any-state transitions alike, through BuildTransitions. Conditions are made anew
// on each call, so two transitions built from one spec share no records.
inline TransitionConstant* BuildTransition(const TransitionSpec& spec, memory::Allocator& allocator)
{
    TransitionConstant* t = NewBuiltRecord<TransitionConstant>(allocator);
    BuildConditions(t->m_ConditionConstantArray, spec.conditions, allocator);
    t->m_DestinationState = spec.destination;
    t->m_TransitionDuration = spec.duration;
    t->m_TransitionOffset = spec.offset;
    t->m_ExitTime = spec.exitTime;
    t->m_HasExitTime = spec.hasExitTime;
    t->m_HasFixedDuration = spec.fixedDuration;
    t->m_InterruptionSource = spec.interruptionSource;
    t->m_OrderedInterruption = spec.orderedInterruption;
    t->m_CanTransitionToSelf = spec.canTransitionToSelf;
    return t;
}

inline void BuildTransitions(BlobArray<OffsetPtr<TransitionConstant>>& list, const std::vector<TransitionSpec>& specs,
                             memory::Allocator& allocator)
{
    std::vector<TransitionConstant*> transitions;
    for (const TransitionSpec& spec : specs)
        transitions.push_back(BuildTransition(spec, allocator));
    FillBuiltPointers(list, transitions, allocator);
}

// Makes one record per node plus data records for 1D, 2D and direct blending. The three checks are
// independent, so a spec that fills both thresholds and positions gets both records.
inline BlendTreeConstant* BuildBlendTree(const BlendTreeSpec& spec, memory::Allocator& allocator)
{
    BlendTreeConstant* tree = NewBuiltRecord<BlendTreeConstant>(allocator);
    std::vector<BlendTreeNodeConstant*> nodes;
    for (const BlendNodeSpec& s : spec.nodes)
    {
        BlendTreeNodeConstant* node = NewBuiltRecord<BlendTreeNodeConstant>(allocator);
        node->m_BlendType = s.type;
        node->m_BlendEventID = s.eventX;
        node->m_BlendEventYID = s.eventY;
        FillBuiltArray(node->m_ChildIndices, s.children, allocator);
        node->m_ClipID = s.clipID;
        node->m_Duration = s.duration;
        node->m_CycleOffset = s.cycleOffset;
        node->m_Mirror = s.mirror;
        // A 1D node with children but no thresholds still gets a data record, holding an empty
        // array. A leaf has neither and gets none.
        if (!s.thresholds.empty() || (s.type == kBlend1d && !s.children.empty()))
        {
            Blend1dDataConstant* data = NewBuiltRecord<Blend1dDataConstant>(allocator);
            FillBuiltArray(data->m_ChildThresholdArray, s.thresholds, allocator);
            node->m_Blend1dData.Set(data);
        }
        // Depends on the positions and not on the type, so a node of a 2D type without positions
        // gets no 2D data.
        if (!s.positions.empty())
        {
            Blend2dDataConstant* data = NewBuiltRecord<Blend2dDataConstant>(allocator);
            FillBuiltArray(data->m_ChildPositionArray, s.positions, allocator);
            // Distance of each child from the origin: (3, 4) gives 5. It is worked out here, while
            // the pair vectors below come from the spec and stay empty unless Blend2dSpec or the
            // caller filled them.
            std::vector<float> magnitudes;
            for (const kinetra::Vector2f& p : s.positions)
                magnitudes.push_back(std::sqrt(p.x * p.x + p.y * p.y));
            FillBuiltArray(data->m_ChildMagnitudeArray, magnitudes, allocator);
            FillBuiltArray(data->m_ChildPairVectorArray, s.pairVectors, allocator);
            FillBuiltArray(data->m_ChildPairAvgMagInvArray, s.pairAvgMagInv, allocator);
            const uint32_t n = static_cast<uint32_t>(s.positions.size());
            std::vector<MotionNeighborList> lists(n);
            auto* neighborLists =
                static_cast<MotionNeighborList*>(allocator.Allocate(sizeof(MotionNeighborList) * n, 8));
            for (uint32_t i = 0; i < n; ++i)
            {
                // Constructed before FillBuiltArray writes a count and pointer into it, as the
                // allocated block holds no objects yet.
                new (&neighborLists[i]) MotionNeighborList();
                std::vector<uint32_t> neighbors;
                // A child with an entry of its own uses it, even an empty one. With no entries at
                // all a child gets all the others, so child 1 of 3 gets {0, 2}. When entries exist
                // but stop short of child i, that child gets none.
                if (i < s.neighbors.size())
                    neighbors = s.neighbors[i];
                else if (s.neighbors.empty())
                    for (uint32_t j = 0; j < n; ++j)
                        if (j != i)
                            neighbors.push_back(j);
                FillBuiltArray(neighborLists[i].m_NeighborArray, neighbors, allocator);
            }
            data->m_ChildNeighborListArray.m_Count = n;
            data->m_ChildNeighborListArray.m_Data.Set(neighborLists);
            node->m_Blend2dData.Set(data);
        }
        // Made for the type even when directIDs is empty, so the normalized flag is stored in any
        // case.
        if (s.type == kBlendDirect)
        {
            BlendDirectDataConstant* data = NewBuiltRecord<BlendDirectDataConstant>(allocator);
            FillBuiltArray(data->m_ChildBlendEventIDArray, s.directIDs, allocator);
            data->m_NormalizedBlendValues = s.normalized;
            node->m_BlendDirectData.Set(data);
        }
        nodes.push_back(node);
    }
    FillBuiltPointers(tree->m_NodeArray, nodes, allocator);
    return tree;
}

inline StateConstant* BuildState(const StateSpec& spec, memory::Allocator& allocator)
{
    StateConstant* state = NewBuiltRecord<StateConstant>(allocator);
    BuildTransitions(state->m_TransitionConstantArray, spec.transitions, allocator);
    // A copy, because the spec is const and the default is filled in here: two trees give {0, 1}.
    // Listing {1, -1, 1} makes three motion sets, of which 0 and 2 share tree 1 and 1 has no tree.
    std::vector<int32_t> indices = spec.treeIndices;
    if (indices.empty())
        for (size_t i = 0; i < spec.trees.size(); ++i)
            indices.push_back(static_cast<int32_t>(i));
    FillBuiltArray(state->m_BlendTreeConstantIndexArray, indices, allocator);
    std::vector<BlendTreeConstant*> trees;
    for (const BlendTreeSpec& tree : spec.trees)
        trees.push_back(BuildBlendTree(tree, allocator));
    FillBuiltPointers(state->m_BlendTreeConstantArray, trees, allocator);
    state->m_NameID = spec.nameID;
    state->m_PathID = spec.pathID;
    state->m_FullPathID = spec.fullPathID;
    state->m_TagID = spec.tagID;
    state->m_SpeedParamID = spec.speedParamID;
    state->m_MirrorParamID = spec.mirrorParamID;
    state->m_CycleOffsetParamID = spec.cycleOffsetParamID;
    state->m_Speed = spec.speed;
    state->m_CycleOffset = spec.cycleOffset;
    state->m_IKOnFeet = spec.ikOnFeet;
    state->m_WriteDefaultValues = spec.writeDefaultValues;
    state->m_Loop = spec.loop;
    state->m_Mirror = spec.mirror;
    return state;
}

// The targets of a list are built before its pointer array. States keep the order of the spec, so
// defaultState and the transitions' destinations are written as given, without a range check.
inline StateMachineConstant* BuildStateMachine(const MachineSpec& spec, memory::Allocator& allocator)
{
    StateMachineConstant* machine = NewBuiltRecord<StateMachineConstant>(allocator);
    std::vector<StateConstant*> states;
    for (const StateSpec& s : spec.states)
        states.push_back(BuildState(s, allocator));
    FillBuiltPointers(machine->m_StateConstantArray, states, allocator);
    BuildTransitions(machine->m_AnyStateTransitionConstantArray, spec.anyState, allocator);
    std::vector<SelectorStateConstant*> selectors;
    for (const SelectorSpec& s : spec.selectors)
    {
        SelectorStateConstant* selector = NewBuiltRecord<SelectorStateConstant>(allocator);
        selector->m_FullPathID = s.fullPathID;
        selector->m_IsEntry = s.isEntry;
        std::vector<SelectorTransitionConstant*> transitions;
        for (const SelectorTransitionSpec& t : s.transitions)
        {
            SelectorTransitionConstant* transition = NewBuiltRecord<SelectorTransitionConstant>(allocator);
            transition->m_Destination = t.destination;
            BuildConditions(transition->m_ConditionConstantArray, t.conditions, allocator);
            transitions.push_back(transition);
        }
        FillBuiltPointers(selector->m_TransitionConstantArray, transitions, allocator);
        selectors.push_back(selector);
    }
    FillBuiltPointers(machine->m_SelectorStateConstantArray, selectors, allocator);
    machine->m_DefaultState = spec.defaultState;
    machine->m_MotionSetCount = spec.motionSetCount;
    return machine;
}

// A controller of one layer per machine, with the parameters.
inline ControllerConstant* BuildMachineController(const std::vector<MachineSpec>& machines,
                                                  const std::vector<ParameterSpec>& parameters,
                                                  memory::ChainedAllocator& allocator)
{
    // stateMachines stays empty here, since a StateMachineSpec can only describe states by number;
    // the full machines are attached after the controller is built.
    ControllerSpec spec;
    spec.parameters = parameters;
    spec.layerDefaultWeights.assign(machines.size(), 1.0f);
    ControllerConstant* constant = BuildControllerConstant(spec, allocator);
    std::vector<StateMachineConstant*> built;
    for (const MachineSpec& m : machines)
        built.push_back(BuildStateMachine(m, allocator));
    FillBuiltPointers(constant->m_StateMachineArray, built, allocator);
    // With two machines, layer 0 gets machine 0 and layer 1 gets machine 1. ControllerDriver
    // counts on this pairing when it passes a machine's index as its layer.
    for (uint32_t i = 0; i < constant->m_LayerArray.size(); ++i)
        constant->m_LayerArray[i]->m_StateMachineIndex = i;
    return constant;
}

// ---- The recording graph ----

struct FakePlayable
{
    // Tells clip playables from the rest: GetClipMotion and GetClipParameters turn other kinds
    // away. Mixers and poses are handled alike by the graph.
    enum Kind
    {
        kMixer,
        kClip,
        kPose,
    };
    Kind kind = kMixer;
    std::string name;
    // One element per port. A disconnected port holds null and the vector keeps its length, so
    // port numbers do not shift.
    std::vector<FakePlayable*> inputs;
    // Runs parallel to inputs. A weight belongs to the port, so Connect and Disconnect leave it as
    // it was.
    std::vector<float> weights;
    ::Object* clip = nullptr;
    float duration = 0;
    uint32_t stateEventFlags = kStateEventNone;
    ClipPlayableParameters parameters;
    // Counts the SetPoseCapture calls, while captureFlag stays true until the test clears it.
    int captures = 0;
    bool captureFlag = false;
};

// Playables of one state machine: per motion set a state mixer whose inputs
// are two state slot mixers (leaf clip playables and a fallback pose each)
// and a spare pose playable. Clip objects are whatever pointers the test
// uses; their lengths come from the table below, and a clip is an animation
// clip unless listed as not one.
class RecordingGraph final : public StateMachineGraph
{
public:
    // With one motion set and two clips per state, M0 has the inputs A0, B0 and P0, and A0 has
    // A0c0, A0c1 and A0fallback, which makes 10 playables in all. The names show up in log.
    void Build(uint32_t motionSets, uint32_t clipsPerState)
    {
        for (uint32_t i = 0; i < motionSets; ++i)
        {
            FakePlayable* mixer = Make(FakePlayable::kMixer, "M" + std::to_string(i));
            for (const char* slot : {"A", "B"})
            {
                FakePlayable* state = Make(FakePlayable::kMixer, std::string(slot) + std::to_string(i));
                for (uint32_t c = 0; c < clipsPerState; ++c)
                    Attach(state, Make(FakePlayable::kClip, state->name + "c" + std::to_string(c)));
                // Attached after the clips, so the fallback's port equals clipsPerState.
                Attach(state, Make(FakePlayable::kPose, state->name + "fallback"));
                Attach(mixer, state);
            }
            Attach(mixer, Make(FakePlayable::kPose, "P" + std::to_string(i)));
            // Build appends, and growth can move the buffer. Whoever keeps stateMixers.data(), as
            // ControllerDriver does, must take it after the last Build.
            stateMixers.push_back(mixer);
        }
    }

    // Grows inputs and weights together, which keeps the two the same length. It writes nothing to
    // log, so log holds only what came through Connect and Disconnect.
    void Attach(FakePlayable* destination, FakePlayable* source)
    {
        destination->inputs.push_back(source);
        destination->weights.push_back(0);
    }

    // The graph owns the playable through a unique_ptr, so the returned address holds until the
    // graph is destroyed, however many more are made.
    FakePlayable* Make(FakePlayable::Kind kind, const std::string& name)
    {
        m_Playables.push_back(std::make_unique<FakePlayable>());
        m_Playables.back()->kind = kind;
        m_Playables.back()->name = name;
        return m_Playables.back().get();
    }

    static FakePlayable* P(PlayableRef p) { return static_cast<FakePlayable*>(p); }
    FakePlayable* Mixer(uint32_t motionSet) const { return P(stateMixers[motionSet]); }
    // The playable at the input port of the motion set's state mixer.
    FakePlayable* Slot(uint32_t motionSet, int32_t port) const { return Mixer(motionSet)->inputs[port]; }
    // Needs a connected port: after a Disconnect, Slot returns null. Neither accessor checks its
    // indices.
    FakePlayable* ClipOf(uint32_t motionSet, int32_t port, int32_t j) const { return Slot(motionSet, port)->inputs[j]; }
    float Weight(uint32_t motionSet, int32_t port) const { return Mixer(motionSet)->weights[port]; }

    int32_t GetInputCount(PlayableRef playable) override
    {
        return playable == nullptr ? 0 : static_cast<int32_t>(P(playable)->inputs.size());
    }
    PlayableRef GetInput(PlayableRef playable, int32_t input) override
    {
        if (playable == nullptr || input < 0 || input >= GetInputCount(playable))
            return nullptr;
        return P(playable)->inputs[input];
    }
    // SetInputWeight refuses negative weights, so -1 cannot be mistaken for a weight set through
    // it.
    float GetInputWeight(PlayableRef playable, int32_t input) override
    {
        if (playable == nullptr || input < 0 || input >= GetInputCount(playable))
            return -1;
        return P(playable)->weights[input];
    }
    // A call with a null playable, a negative weight or a port out of range is dropped, and the
    // old weight stays.
    void SetInputWeight(PlayableRef playable, int32_t input, float weight) override
    {
        if (playable == nullptr || weight < 0 || input < 0 || input >= GetInputCount(playable))
            return;
        P(playable)->weights[input] = weight;
    }
    // The source's output port is ignored. The call is logged before the range check, so log also
    // shows a connection to a port beyond the inputs, which changes nothing. Connecting does not
    // touch the weight.
    void Connect(PlayableRef source, PlayableRef destination, int32_t, int32_t input) override
    {
        log.push_back("connect " + P(source)->name + " " + P(destination)->name + ":" + std::to_string(input));
        if (input >= GetInputCount(destination))
            return;
        P(destination)->inputs[input] = P(source);
    }
    void Disconnect(PlayableRef playable, int32_t input) override
    {
        log.push_back("disconnect " + P(playable)->name + ":" + std::to_string(input));
        if (input < GetInputCount(playable))
            P(playable)->inputs[input] = nullptr;
    }
    // Writes length only when it returns true. A clip missing from clipLengths still counts as a
    // motion, with length 0.
    bool GetClipMotion(PlayableRef clipPlayable, float& length) override
    {
        FakePlayable* p = P(clipPlayable);
        // Being a key is what matters in notAnimationClips; the mapped bool is not read, so an
        // entry set to false excludes the clip as well.
        if (p->kind != FakePlayable::kClip || p->clip == nullptr || notAnimationClips.count(p->clip) != 0)
            return false;
        length = clipLengths.count(p->clip) != 0 ? clipLengths[p->clip] : 0;
        return true;
    }
    // The duration is taken from the table at this moment. A later change to clipLengths reaches
    // GetClipMotion at once, but the playable's duration only when the clip is set again.
    void SetClip(PlayableRef clipPlayable, ::Object* clip) override
    {
        FakePlayable* p = P(clipPlayable);
        p->clip = clip;
        p->duration = clipLengths.count(clip) != 0 ? clipLengths[clip] : 0;
    }
    void RemoveClip(PlayableRef clipPlayable) override
    {
        P(clipPlayable)->clip = nullptr;
        P(clipPlayable)->duration = 0;
    }
    // Returns the playable's own record, not a copy, so writes by the evaluator stay there for the
    // test to read. Null or a playable of another kind gives null.
    ClipPlayableParameters* GetClipParameters(PlayableRef clipPlayable) override
    {
        FakePlayable* p = P(clipPlayable);
        return p != nullptr && p->kind == FakePlayable::kClip ? &p->parameters : nullptr;
    }
    uint32_t GetStateEventFlags(PlayableRef clipPlayable) override { return P(clipPlayable)->stateEventFlags; }
    void SetStateEventFlags(PlayableRef clipPlayable, uint32_t flags) override
    {
        P(clipPlayable)->stateEventFlags = flags;
    }
    void SetPoseCapture(PlayableRef posePlayable) override
    {
        ++P(posePlayable)->captures;
        P(posePlayable)->captureFlag = true;
    }
    // The same pair on every call, so a handle seen by a test can be compared with this graph's
    // address.
    PlayableHandleArgument GetPlayableHandle() override { return PlayableHandleArgument{this, 7}; }

    std::vector<PlayableRef> stateMixers;
    // Calls in order, as text: "connect A0 M0:0" has the source first, then the destination and
    // its port, and "disconnect M0:0" has the playable and its port.
    std::vector<std::string> log;
    std::map<::Object*, float> clipLengths;
    std::map<::Object*, bool> notAnimationClips;

private:
    std::deque<std::unique_ptr<FakePlayable>> m_Playables;
};

// A sender without behaviours that counts the sends (each asks once for the
// description) and, when told, loses its memory during the n-th send, as
// when a behaviour releases the controller.
class QuietSender final : public IStateMachineBehaviourSender
{
public:
    // The interface's methods are const, so hasMemory and sends are mutable to let
    // GetBehaviourDescription change them.
    bool HasMemory() const override { return hasMemory; }
    bool GetSecondStateFlag() const override { return secondFlag; }
    const BehaviourReference* GetBehaviours(uint32_t& count) const override
    {
        count = 0;
        return nullptr;
    }
    const StateMachineBehaviourVectorDescription* GetBehaviourDescription() const override
    {
        // The count goes up before the comparison, so a value of 1 drops the memory during the
        // first send. The default of -1 is never reached, as sends counts up from 0. hasMemory
        // then stays false until the test sets it again.
        if (++sends == loseMemoryAtSend)
            hasMemory = false;
        return nullptr;
    }
    mutable bool hasMemory = true;
    bool secondFlag = false;
    mutable int sends = 0;
    int loseMemoryAtSend = -1;
};

// Fake clip objects: distinct addresses, never dereferenced.
inline ::Object* FakeClip(int i)
{
    // The same i gives the same address on each call, so the pointers can serve as map keys. i
    // must be from 0 to 63.
    static char storage[64];
    return reinterpret_cast<::Object*>(&storage[i]);
}

// Runs a controller's state machines as the controller playable does each
// frame: consumed triggers cleared, each machine evaluated against its own
// graph, flagged bools reset afterwards.
class ControllerDriver
{
public:
    ControllerDriver(const ControllerConstant& constant, memory::Allocator& allocator, uint32_t clipsPerState)
        : m_Constant(constant), m_Allocator(allocator)
    {
        // Comes first, because the outputs wired up in the loop live in the workspace that Bind
        // sets up.
        m_Memory.Bind(constant, allocator);
        const uint32_t n = constant.m_StateMachineArray.size();
        graphs.resize(n);
        for (uint32_t i = 0; i < n; ++i)
        {
            graphs[i] = std::make_unique<RecordingGraph>();
            graphs[i]->Build(constant.m_StateMachineArray[i]->m_MotionSetCount, clipsPerState);
            StateMachineOutput& output = *m_Memory.m_Workspace->m_StateMachineOutputs[i];
            // Points into the graph's own vector, so the graph must not be built again after this.
            output.m_StateMixers = graphs[i]->stateMixers.empty() ? nullptr : graphs[i]->stateMixers.data();
            output.m_Graph = graphs[i].get();
        }
        sender.m_Sender = &quiet;
        // The entries start with a null constant; SetClipLength fills one in. Blend tree clip ids
        // from 0 to 15 have an entry.
        for (uint32_t i = 0; i < 16; ++i)
            m_Clips[i] = ClipTableEntry{FakeClip(i), nullptr};
        clips.m_Entries = m_Clips;
        clips.m_Count = 16;
    }
    ~ControllerDriver() { m_Memory.Release(m_Allocator); }
    ControllerDriver(const ControllerDriver&) = delete;
    ControllerDriver& operator=(const ControllerDriver&) = delete;

    StateMachineMemory& Memory(uint32_t i) { return *m_Memory.m_ControllerMemory->m_StateMachineMemory[i]; }
    StateMachineOutput& Output(uint32_t i) { return *m_Memory.m_Workspace->m_StateMachineOutputs[i]; }
    // Needs a controller built with values, as m_Values is dereferenced without a check.
    ValueArray& Values() { return *m_Memory.m_ControllerMemory->m_Values; }
    GotoStateInfo& Goto(uint32_t layer) { return m_Memory.m_Input->m_GotoStateInfos[layer]; }
    ControllerWorkspace& Workspace() { return *m_Memory.m_Workspace; }
    kinetra::AnimatorControllerPlayable::Memory& Records() { return m_Memory; }

    // Clip i of the table lasts the seconds (in the blend trees and on the
    // clip playables).
    void SetClipLength(uint32_t i, float seconds)
    {
        // i must be below 16. The old constant is freed here and the table entry updated three
        // lines on, so no frame may run in between. A playable that already holds the clip keeps
        // its old duration until SetClip is called again.
        m_ClipConstants[i] = std::make_unique<ClipMuscleConstant>();
        m_ClipConstants[i]->m_StartTime = 0;
        m_ClipConstants[i]->m_StopTime = seconds;
        m_Clips[i].m_Constant = m_ClipConstants[i].get();
        for (auto& graph : graphs)
            graph->clipLengths[m_Clips[i].m_Clip] = seconds;
    }

    // The input of machine i for a frame, as the controller playable fills it.
    StateMachineInput MakeInput(uint32_t i, float timeStep)
    {
        // Besides filling the input, this writes the shared motion set weights and the machine's
        // workspace, so a test that evaluates a machine by itself must call it first. The weights
        // array is one for all machines, and an input made earlier sees the values of the latest
        // call.
        ControllerWorkspace& workspace = *m_Memory.m_Workspace;
        ControllerMemory& memory = *m_Memory.m_ControllerMemory;
        const StateMachineConstant& machine = *m_Constant.m_StateMachineArray[i];
        // Weights not given default to 1 for motion set 0 and 0 for the others. With three sets,
        // an empty motionSetWeights gives 1, 0, 0 and {0.5} gives 0.5, 0, 0.
        for (uint32_t m = 0; m < machine.m_MotionSetCount; ++m)
            workspace.m_MotionSetWeights[m] =
                m < motionSetWeights.size() ? motionSetWeights[m] : (m == 0 ? 1.0f : 0.0f);
        StateMachineInput input;
        input.m_TimeStep = timeStep;
        input.m_Speed = m_Memory.m_Input->m_Speed;
        input.m_Values = memory.m_Values.Get();
        input.m_FirstEval = memory.m_FirstEval;
        input.m_GotoStateInfo = &m_Memory.m_Input->m_GotoStateInfos[i];
        input.m_Clips = &clips;
        input.m_ClipOverrides = overrides;
        input.m_BehaviourSender = withSender ? &sender : nullptr;
        input.m_Layer = static_cast<int32_t>(i);
        input.m_MotionSetWeights = workspace.m_MotionSetWeights;
        StateMachineWorkspace& machineWorkspace = *workspace.m_StateMachineWorkspaces[i];
        // The evaluator gets these through the workspace and not the input. m_ConsumedTriggers is
        // the same array for all machines, which lets Frame collect their marks in one place.
        machineWorkspace.m_ValueConstant = m_Constant.m_Values.Get();
        machineWorkspace.m_ConsumedTriggers = workspace.m_ConsumedTriggers;
        return input;
    }
    StateMachineWorkspace& MachineWorkspace(uint32_t i) { return *m_Memory.m_Workspace->m_StateMachineWorkspaces[i]; }
    const StateMachineConstant& Machine(uint32_t i) const { return *m_Constant.m_StateMachineArray[i]; }

    // Sets the parameter of the id (bools and triggers from v != 0).
    void Set(uint32_t id, float v)
    {
        // The id must belong to a parameter of the controller, since the looked-up index is used
        // without a check.
        const ValueArrayConstant* constant = m_Constant.m_Values.Get();
        const int32_t at = LookUpValueIndex(constant, id);
        const ValueConstant& entry = constant->m_ValueArray[static_cast<uint32_t>(at)];
        switch (ValueKindOf(entry.m_Type))
        {
        case kBoolKind:
            Values().m_BoolValues[entry.m_Index] = v != 0;
            break;
        // The limit lies a little under the largest int, so 2.1e9 also stores 0 although it would
        // fit.
        case kIntKind:
            // Values beyond an int (and NaN) store 0.
            Values().m_IntValues[entry.m_Index] = std::fabs(v) < 2.0e9f ? static_cast<int32_t>(v) : 0;
            break;
        // Takes floats and whatever is neither bool nor int, so Set is meant for bool, int and
        // float parameters.
        default:
            Values().m_FloatValues[entry.m_Index] = v;
            break;
        }
    }

    // Reads the bool array whatever the parameter's type, so it is for bools and triggers only.
    // After a Frame that consumed a trigger it returns false.
    bool Get(uint32_t id)
    {
        const ValueArrayConstant* constant = m_Constant.m_Values.Get();
        const ValueConstant& entry = constant->m_ValueArray[static_cast<uint32_t>(LookUpValueIndex(constant, id))];
        return Values().m_BoolValues[entry.m_Index];
    }

    // One frame of every machine; false when the evaluation was aborted.
    bool Frame(float timeStep)
    {
        ControllerWorkspace& workspace = *m_Memory.m_Workspace;
        ControllerMemory& memory = *m_Memory.m_ControllerMemory;
        // Number of bool values, triggers among them. A controller without values gives 0, which
        // skips both trigger loops.
        const uint32_t flags = memory.m_Values.IsNull() ? 0 : memory.m_Values->m_BoolValues.size();
        // Cleared once per frame and not per machine, so the marks of all machines add up until
        // the reset below.
        for (uint32_t i = 0; i < flags && workspace.m_ConsumedTriggers != nullptr; ++i)
            workspace.m_ConsumedTriggers[i] = 0;
        bool aborted = false;
        // An abort ends the loop, and later machines are not evaluated in this frame. They also
        // keep their m_ResetPlayableGraph flag for the next one.
        for (uint32_t i = 0; i < workspace.m_StateMachineCount && !aborted; ++i)
        {
            const StateMachineInput input = MakeInput(i, timeStep);
            EvaluateStateMachine(Machine(i), input, *workspace.m_StateMachineOutputs[i], Memory(i),
                                 MachineWorkspace(i));
            Memory(i).m_ResetPlayableGraph = false;
            aborted = IsEvaluationAborted(input);
        }
        // Waits until the machines are done, so this reset does not take a trigger that machine 0
        // consumed away from machine 1 in the same frame. It also runs after an abort.
        for (uint32_t i = 0; i < flags && workspace.m_ConsumedTriggers != nullptr; ++i)
            if (workspace.m_ConsumedTriggers[i] != 0)
                memory.m_Values->m_BoolValues[i] = false;
        // Cleared after the loop, so all machines evaluated in the first frame see the flag. An
        // aborted first frame uses it up too.
        memory.m_FirstEval = 0;
        return !aborted;
    }

    // One graph per machine, held by pointer because the machine's output keeps the graph's
    // address.
    std::vector<std::unique_ptr<RecordingGraph>> graphs;
    QuietSender quiet;
    StateMachineBehaviourSender sender;
    bool withSender = true;
    // Used for all machines alike; read anew in each MakeInput, so a test can change it between
    // frames.
    std::vector<float> motionSetWeights;
    ClipTable clips;
    const ClipOverrideList* overrides = nullptr;

private:
    const ControllerConstant& m_Constant;
    memory::Allocator& m_Allocator;
    kinetra::AnimatorControllerPlayable::Memory m_Memory;
    ClipTableEntry m_Clips[16];
    // Owns the constants that m_Clips points at; an entry stays null until its length is set.
    std::unique_ptr<ClipMuscleConstant> m_ClipConstants[16];
};

} // namespace kinetra_test
