// Builds an animator controller from the bytes with every index in range, as
// the controller asset's check leaves it, then runs its state machines for 60
// frames against the recording graph with parameter changes (any float) and
// play requests (known and unknown states).
#include "Fuzz/AnimationClipSampling/ClipSamplingBytes.h"
#include "Runtime/Animation/Kinetra/Tests/Support/StateMachineBuilders.h"

#include <cstddef>
#include <cstdint>

// The target's code keeps the runtime's names inside its own namespace: the
// fuzz sources compile in batches.
namespace controller_evaluation_fuzz
{
using namespace kinetra;
using namespace kinetra_test;

// The clip sampling target's byte reader, with the choices this one makes.
class ControllerBytes : public clip_sampling_fuzz::ClipSamplingBytes
{
public:
    using ClipSamplingBytes::ClipSamplingBytes;
    // Gives 0 to n - 1 from one byte: byte 7 with n = 5 gives 2. For n = 0 it returns 0 and
    // consumes nothing, so callers that use the result as an index must make sure there is
    // something to index.
    uint32_t Below(uint32_t n) { return n == 0 ? 0 : U8() % n; }
    bool Bit() { return (U8() & 1) != 0; }
    // Small steps, sometimes any bit pattern (NaN, infinities).
    float Value()
    {
        // Seven of the eight low-bit patterns take the small step, a signed byte over 16, from -8
        // to 7.9375: byte 24 gives 1.5. Callers must expect negative and non-finite values from
        // the remaining pattern.
        if ((U8() & 7) != 7)
            return static_cast<float>(static_cast<int8_t>(U8())) / 16.0f;
        return F32();
    }
};

// The parameters have ids 1 to 6. Draws of 1 + Below(kParameterIDs + 1) reach 7, which names no
// parameter.
constexpr uint32_t kParameterIDs = 6;
constexpr uint32_t kTypes[4] = {kFloatType, kIntType, kBoolType, kTriggerType};
constexpr uint32_t kClips = 8;

std::vector<ConditionSpec> FuzzedConditions(ControllerBytes& in)
{
    std::vector<ConditionSpec> conditions(in.Below(3));
    for (ConditionSpec& c : conditions)
    {
        c.mode = in.Below(10);
        // One id more than there are parameters: a missing one.
        c.eventID = 1 + in.Below(kParameterIDs + 1);
        c.threshold = in.Value();
    }
    return conditions;
}

// A selector is told from a state by the added kSelectorStateEncoding, and the index under it
// stays below the selector count. Callers only ask when there is at least one state; with none,
// the 0 returned would point at nothing.
uint32_t FuzzedDestination(ControllerBytes& in, uint32_t states, uint32_t selectors)
{
    if (selectors != 0 && in.Bit())
        return kSelectorStateEncoding + in.Below(selectors);
    return in.Below(states);
}

// Types other than 1D and direct become 2D nodes of that type. The children must not be empty, and
// each per-child array is filled with exactly one entry per child.
BlendNodeSpec FuzzedInnerNode(ControllerBytes& in, std::vector<uint32_t> children)
{
    const uint32_t n = static_cast<uint32_t>(children.size());
    const uint32_t type = in.Below(5);
    const uint32_t x = 1 + in.Below(kParameterIDs + 1), y = 1 + in.Below(kParameterIDs + 1);
    if (type == kBlend1d)
    {
        std::vector<float> thresholds;
        // Steps of 0 to 0.75 keep the thresholds in ascending order while allowing equal
        // neighbours. A start byte of 8 and steps of 2 and 0 quarters give 1, 1.5, 1.5.
        float t = static_cast<float>(static_cast<int8_t>(in.U8())) / 8.0f;
        for (uint32_t i = 0; i < n; ++i)
        {
            thresholds.push_back(t);
            t += static_cast<float>(in.Below(4)) / 4.0f;
        }
        return Blend1dSpec(x, children, thresholds);
    }
    if (type == kBlendDirect)
    {
        std::vector<uint32_t> ids;
        for (uint32_t i = 0; i < n; ++i)
            ids.push_back(in.Below(8) == 0 ? kNoBlendEvent : 1 + in.Below(kParameterIDs + 1));
        return DirectSpec(children, ids, in.Bit());
    }
    // Positions on a coarse grid: centres, duplicates and collinear pairs.
    std::vector<Vector2f> positions;
    for (uint32_t i = 0; i < n; ++i)
        positions.push_back(Vector2f{static_cast<float>(in.Below(5)) - 2, static_cast<float>(in.Below(5)) - 2});
    BlendNodeSpec node = Blend2dSpec(type, x, y, children, positions);
    // When the bit is set, the neighbour lists are replaced by drawn ones: up to n entries per
    // child, all valid child indices, though a child may list itself or the same neighbour twice.
    if (in.Bit())
    {
        node.neighbors.resize(n);
        for (uint32_t i = 0; i < n; ++i)
            for (uint32_t k = in.Below(n + 1); k > 0; --k)
                node.neighbors[i].push_back(in.Below(n));
    }
    return node;
}

// A root over leaves, or over inner nodes over leaves.
BlendTreeSpec FuzzedTree(ControllerBytes& in, uint32_t& leaves)
{
    BlendTreeSpec tree;
    const uint8_t shape = in.U8() % 3;
    if (shape == 0)
    {
        tree.nodes.push_back(LeafSpec(in.Below(kClips + 1), in.Value(), in.Value(), in.Bit()));
        leaves = 1;
        return tree;
    }
    const uint32_t top = 1 + in.Below(4);
    std::vector<uint32_t> children;
    for (uint32_t i = 0; i < top; ++i)
        children.push_back(1 + i);
    tree.nodes.push_back(FuzzedInnerNode(in, children));
    std::vector<std::vector<uint32_t>> grandchildren(top);
    // Node indices are handed out before the nodes exist: the root is 0, its children 1 to top,
    // and grandchildren follow from 1 + top. With top = 2 and three grandchildren under the first
    // child, those are nodes 3, 4 and 5. The pushes below must keep this same order, or the child
    // indices would point at the wrong nodes.
    uint32_t next = 1 + top;
    for (uint32_t i = 0; i < top; ++i)
        if (shape == 2 && in.Bit())
            for (uint32_t k = 1 + in.Below(4); k > 0; --k)
                grandchildren[i].push_back(next++);
    // Counts each node without children, at most 4 * 4 = 16. The caller sizes the driver by the
    // largest count over all trees.
    leaves = 0;
    for (uint32_t i = 0; i < top; ++i)
    {
        if (grandchildren[i].empty())
        {
            tree.nodes.push_back(LeafSpec(in.Below(kClips), 1 + in.Below(3)));
            ++leaves;
        }
        else
            tree.nodes.push_back(FuzzedInnerNode(in, grandchildren[i]));
    }
    for (uint32_t i = 0; i < top; ++i)
        for (size_t k = 0; k < grandchildren[i].size(); ++k)
        {
            tree.nodes.push_back(LeafSpec(in.Below(kClips), 1));
            ++leaves;
        }
    return tree;
}

// Only the destination is held to a valid range. Duration, offset and exit time can be negative or
// non-finite, with a quarter of the byte values forcing a zero duration.
TransitionSpec FuzzedTransition(ControllerBytes& in, uint32_t states, uint32_t selectors)
{
    TransitionSpec t;
    t.destination = FuzzedDestination(in, states, selectors);
    t.conditions = FuzzedConditions(in);
    t.duration = in.Below(4) == 0 ? 0 : in.Value();
    t.offset = in.Value();
    t.exitTime = in.Value();
    t.hasExitTime = in.Bit();
    t.fixedDuration = in.Bit();
    t.interruptionSource = static_cast<int32_t>(in.Below(6));
    t.orderedInterruption = in.Bit();
    t.canTransitionToSelf = in.Bit();
    return t;
}

// Bytes are consumed in a fixed order: parameters, states, any-state transitions, selectors, clip
// lengths, then frames. A draw added or removed anywhere shifts the meaning of all bytes after it
// in existing inputs.
void EvaluateFuzzedController(ControllerBytes& in)
{
    std::vector<ParameterSpec> parameters;
    for (uint32_t id = 1; id <= kParameterIDs; ++id)
        parameters.push_back(
            ParameterSpec{id, kTypes[in.Below(4)], static_cast<float>(static_cast<int8_t>(in.U8())) / 4});

    MachineSpec machine;
    machine.motionSetCount = 1 + in.Below(2);
    const uint32_t states = in.Below(5);
    const uint32_t selectors = in.Below(4);
    uint32_t largestLeaves = 1;
    for (uint32_t s = 0; s < states; ++s)
    {
        StateSpec state;
        // Each kind of id has its own hundred, so state names, paths, full paths and selectors
        // never collide with each other or with the parameter ids.
        state.nameID = 100 + s;
        state.pathID = 200 + s;
        state.fullPathID = 300 + s;
        state.speed = in.Value();
        state.cycleOffset = in.Value();
        state.speedParamID = in.Bit() ? 1 + in.Below(kParameterIDs + 1) : 0;
        state.mirrorParamID = in.Bit() ? 1 + in.Below(kParameterIDs + 1) : 0;
        state.cycleOffsetParamID = in.Bit() ? 1 + in.Below(kParameterIDs + 1) : 0;
        state.writeDefaultValues = in.Bit();
        state.mirror = in.Bit();
        state.ikOnFeet = in.Bit();
        for (uint32_t m = 0; m < machine.motionSetCount; ++m)
        {
            // A motion set without a tree gets -1, and the others index the state's own tree list,
            // which can then be shorter than the set count. If only the second of two sets has a
            // tree, the indices are -1 and 0.
            if (in.Below(4) == 0)
            {
                state.treeIndices.push_back(-1);
                continue;
            }
            uint32_t leaves = 0;
            state.trees.push_back(FuzzedTree(in, leaves));
            state.treeIndices.push_back(static_cast<int32_t>(state.trees.size() - 1));
            largestLeaves = leaves > largestLeaves ? leaves : largestLeaves;
        }
        for (uint32_t t = in.Below(4); t > 0; --t)
            state.transitions.push_back(FuzzedTransition(in, states, selectors));
        machine.states.push_back(state);
    }
    // Without states no destination is valid, so the default state, the any-state transitions and
    // the selectors are all left out. Selectors may lead to selectors, themselves included, so
    // chains and cycles occur.
    if (states != 0)
    {
        machine.defaultState = in.Below(states);
        for (uint32_t t = in.Below(3); t > 0; --t)
            machine.anyState.push_back(FuzzedTransition(in, states, selectors));
        for (uint32_t s = 0; s < selectors; ++s)
        {
            SelectorSpec selector{400 + s, in.Bit(), {}};
            for (uint32_t t = in.Below(3); t > 0; --t)
                selector.transitions.push_back(
                    SelectorTransitionSpec{FuzzedDestination(in, states, selectors), FuzzedConditions(in)});
            machine.selectors.push_back(selector);
        }
    }

    memory::ChainedAllocator blob(4096);
    CountingAllocator allocator;
    // The same machine is used twice, so indices 0 and 1 are both valid in the frame loop below.
    const ControllerConstant* constant = BuildMachineController({machine, machine}, parameters, blob);
    {
        ControllerDriver driver(*constant, allocator, largestLeaves);
        for (uint32_t c = 0; c < kClips; ++c)
            if (in.Bit())
                driver.SetClipLength(c, in.Value());
        driver.quiet.secondFlag = in.Bit();
        for (int frame = 0; frame < 60; ++frame)
        {
            // Each of the low five bits switches on one change for this frame. An action of 0 is a
            // plain frame of 1/60 at speed 1, while 18 (16 + 2) makes a play request and draws the
            // frame's time step.
            const uint8_t action = in.U8();
            if (action & 1)
                driver.Set(1 + in.Below(kParameterIDs), in.Value());
            if (action & 2)
            {
                GotoStateInfo& request = driver.Goto(in.Below(2));
                // The last two ids of the range belong to no state: with 3 states the draw covers
                // 100 to 104, and 103 and 104 are unknown.
                request = GotoStateInfo{100 + in.Below(states + 2), in.Value(), in.Value(), in.Value(), 0, in.Bit()};
                // This index is drawn separately from the request's, so the flag can go up where
                // no request was written in this frame.
                driver.Memory(in.Below(2)).m_ActiveGotoState = true;
            }
            if (action & 4)
                driver.Memory(0).m_ResetPlayableGraph = true;
            // Written every frame, so a drawn speed lasts for one frame only and then falls back
            // to 1.
            driver.Records().m_Input->m_Speed = (action & 8) ? in.Value() : 1;
            driver.Frame((action & 16) ? in.Value() : 1.0f / 60);
        }
    }
}
} // namespace controller_evaluation_fuzz

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    controller_evaluation_fuzz::ControllerBytes in(data, size);
    controller_evaluation_fuzz::EvaluateFuzzedController(in);
    return 0;
}
