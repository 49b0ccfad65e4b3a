/*
 * Checks state machine evaluation without a real animation graph, from the lifetime of its records
 * through conditions, transitions, interruptions and requested states. Most tests describe
 * machines as specs, and Drive builds them into one controller constant and wraps it in a driver.
 * The driver then steps frames: parameters are set before a frame and memory, output and the
 * recording graph are inspected after it. State therefore accumulates from frame to frame, and the
 * order of Set and Frame calls is part of each scenario. Other tests call the builders and single
 * evaluation functions directly.
 */
#include "Runtime/Animation/Kinetra/Tests/Support/StateMachineBuilders.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <set>

namespace kinetra_test
{
namespace
{
// Parameter ids.
constexpr uint32_t kGo = 101, kTrigger = 102, kSpeed = 103, kInt = 104, kMirror = 105, kCycle = 106, kAlt = 107,
                   kThird = 108, kFourth = 109;

// One set of parameters for each machine built by Drive. The several triggers let a test fire one
// particular transition while the others stay quiet.
std::vector<ParameterSpec> StandardParameters()
{
    return {{kGo, kBoolType},     {kTrigger, kTriggerType}, {kSpeed, kFloatType},
            {kInt, kIntType},     {kMirror, kBoolType},     {kCycle, kFloatType},
            {kAlt, kTriggerType}, {kThird, kTriggerType},   {kFourth, kTriggerType}};
}

// A state of one motion set playing clip (a one-leaf tree).
StateSpec ClipState(uint32_t nameID, uint32_t clip)
{
    // The three IDs differ on purpose: name 5 gives path 1005 and full path 2005, so a lookup by
    // one kind cannot hit another by accident.
    StateSpec state;
    state.nameID = nameID;
    state.pathID = nameID + 1000;
    state.fullPathID = nameID + 2000;
    BlendTreeSpec tree;
    tree.nodes.push_back(LeafSpec(clip));
    state.trees.push_back(tree);
    return state;
}

// The tree index -1 means no blend tree for the motion set, so the state has no clips and no
// motion. The path IDs keep their defaults.
StateSpec EmptyState(uint32_t nameID)
{
    StateSpec state;
    state.nameID = nameID;
    state.treeIndices = {-1};
    return state;
}

// A transition with a single condition on the given parameter, usable for bools and triggers
// alike. The default duration of 0 completes in the frame it fires; tests that want to look inside
// a transition pass a long one such as 10.
TransitionSpec On(uint32_t destination, uint32_t trigger, float duration = 0)
{
    TransitionSpec t;
    t.destination = destination;
    t.conditions.push_back(ConditionSpec{kConditionIf, trigger, 0});
    t.duration = duration;
    return t;
}

// Owns the memory behind the constants and the driver of the current scenario.
class StateMachineTest : public ::testing::Test
{
protected:
    // May be called more than once in a test. Each call replaces m_Driver, so references returned
    // earlier, and anything taken from them, are dead afterwards. The constants themselves stay in
    // m_Blob until the fixture ends.
    ControllerDriver& Drive(std::vector<MachineSpec> machines, uint32_t clipsPerState = 2)
    {
        m_Constant = BuildMachineController(machines, StandardParameters(), m_Blob);
        m_Driver = std::make_unique<ControllerDriver>(*m_Constant, m_Counting, clipsPerState);
        // Every clip lasts 1 s unless a test says otherwise, so for a one-clip state at speed 1
        // normalized time equals seconds.
        for (uint32_t i = 0; i < 16; ++i)
            m_Driver->SetClipLength(i, 1);
        return *m_Driver;
    }

    // Declared before the driver, which uses both allocators: members are destroyed in reverse
    // order, so the driver goes first.
    memory::ChainedAllocator m_Blob{4096};
    CountingAllocator m_Counting;
    ControllerConstant* m_Constant = nullptr;
    std::unique_ptr<ControllerDriver> m_Driver;
};

// ---- Working records ----

TEST_F(StateMachineTest, NewOutputsAndWorkspacesStartAsTheirDefaults)
{
    CountingAllocator allocator;
    StateMachineOutput* output = NewStateMachineOutput(allocator);
    EXPECT_EQ(output->m_CurrentStateFlags, 128u);
    EXPECT_EQ(output->m_NextStateFlags, 128u);
    EXPECT_FALSE(output->m_IKOnFeet);
    EXPECT_FALSE(output->m_Interrupted);
    EXPECT_EQ(output->m_StateMixers, nullptr);

    MachineSpec spec;
    spec.motionSetCount = 2;
    spec.states = {EmptyState(1), EmptyState(2)};
    // Built in the fixture's blob and not in the local allocator, whose live count then covers
    // only the workspace and the output.
    StateMachineConstant* machine = BuildStateMachine(spec, m_Blob);
    // Neither state has a tree, so there are no nodes. The workspace must still provide inputs,
    // outputs and a workspace for each of the two motion sets.
    EXPECT_EQ(GetLargestBlendTreeNodeCount(*machine), 0u);
    StateMachineWorkspace* workspace = NewStateMachineWorkspace(*machine, 0, allocator);
    EXPECT_EQ(workspace->m_LargestNodeCount, 0u);
    ASSERT_EQ(workspace->m_BlendTreeWorkspaceSet->m_MotionSetCount, 2u);
    for (uint32_t i = 0; i < 2; ++i)
    {
        EXPECT_NE(workspace->m_BlendTreeWorkspaceSet->m_Inputs[i], nullptr);
        EXPECT_NE(workspace->m_BlendTreeWorkspaceSet->m_Outputs[i], nullptr);
        EXPECT_NE(workspace->m_BlendTreeWorkspaceSet->m_Workspaces[i], nullptr);
    }
    DeleteStateMachineWorkspace(workspace, allocator);
    DeleteStateMachineOutput(output, allocator);
    EXPECT_EQ(allocator.live, 0);
    const int64_t beforeNullDeletes = allocator.total;
    // The plus sign turns each lambda into a plain function pointer, which gives the braced list
    // one element type. Deleting null must neither allocate nor change the live count.
    for (auto deleteNull : {+[](memory::Allocator& a) { DeleteStateMachineOutput(nullptr, a); },
                            +[](memory::Allocator& a) { DeleteStateMachineWorkspace(nullptr, a); },
                            +[](memory::Allocator& a) { DeleteStateMachineConstant(nullptr, a); },
                            +[](memory::Allocator& a) { DeleteStateConstant(nullptr, a); },
                            +[](memory::Allocator& a) { DeleteControllerWorkspace(nullptr, a); },
                            +[](memory::Allocator& a) { DeleteControllerPlayableInput(nullptr, a); }})
        deleteNull(allocator);
    EXPECT_EQ(allocator.total, beforeNullDeletes);
    EXPECT_EQ(allocator.live, 0);

    // A machine and a state built piece by piece release every array.
    StateMachineConstant* built = BuildStateMachine(spec, allocator);
    // The states are released one by one before the machine, since the array that leads to them
    // goes away with it.
    for (OffsetPtr<StateConstant>& state : built->m_StateConstantArray)
        DeleteStateConstant(state.Get(), allocator);
    DeleteStateMachineConstant(built, allocator);
    EXPECT_EQ(allocator.live, 0);
}

TEST_F(StateMachineTest, StatesAreFoundByFullPathPathOrNameInArrayOrder)
{
    constexpr uint32_t kId = 777;
    MachineSpec spec;
    for (uint32_t i = 0; i < 6; ++i)
        spec.states.push_back(EmptyState(10 + i));
    spec.states[3].nameID = kId;
    // States 3 and 5 both match 777, one by name and one by path. The result is 3: the first state
    // in the array wins, whichever of its IDs matched.
    spec.states[5].pathID = kId;
    spec.states[4].fullPathID = 555;
    spec.anyState = {On(1, kGo), On(2, kGo)};
    spec.states[2].transitions = {On(0, kGo), On(4, kGo)};
    const StateMachineConstant* machine = BuildStateMachine(spec, m_Blob);
    EXPECT_EQ(FindStateIndex(*machine, kId), 3);
    EXPECT_EQ(FindStateIndex(*machine, 555), 4);
    EXPECT_EQ(FindStateIndex(*machine, 4242), -1);

    StateMachineMemory memory;
    // Fresh memory has no active transition, so there is no constant to return.
    EXPECT_EQ(GetActiveTransitionConstant(*machine, memory), nullptr);
    memory.m_TransitionIndex = 1;
    // An all-ones source index selects the any-state list; any other value selects the transition
    // list of that state. Both checks use transition index 1.
    memory.m_TransitionSourceStateIndex = 0xFFFFFFFFu;
    EXPECT_EQ(GetActiveTransitionConstant(*machine, memory), machine->m_AnyStateTransitionConstantArray[1].Get());
    memory.m_TransitionSourceStateIndex = 2;
    EXPECT_EQ(GetActiveTransitionConstant(*machine, memory),
              machine->m_StateConstantArray[2]->m_TransitionConstantArray[1].Get());
}

// ---- Controller playable records ----

// Records the size of each block it hands out.
class SizeRecordingAllocator final : public memory::Allocator
{
public:
    void* Allocate(size_t size, size_t alignment) override
    {
        void* p = m_Inner.Allocate(size, alignment);
        sizes[p] = size;
        return p;
    }
    void Deallocate(void* block) override
    {
        // Each call is logged, even for null or a block from elsewhere, but only blocks handed out
        // here reach the inner allocator. A wrong release thus shows up in the list without
        // damaging the heap.
        released.push_back(block);
        if (sizes.erase(block) != 0)
            m_Inner.Deallocate(block);
    }
    std::map<void*, size_t> sizes;
    std::vector<void*> released;

private:
    CountingAllocator m_Inner;
};

// Layers with 1, 4 and 2 motion sets share a single weight array sized by the largest, 4 floats
// and not the sum of 7. The consumed-trigger array has one byte for the one trigger among the
// three parameters.
TEST_F(StateMachineTest, ControllerRecordsAreSizedByTheConstant)
{
    SizeRecordingAllocator allocator;
    MachineSpec one, four, two;
    one.motionSetCount = 1;
    four.motionSetCount = 4;
    two.motionSetCount = 2;
    const ControllerConstant* constant =
        BuildMachineController({one, four, two}, {{1, kFloatType}, {2, kFloatType}, {3, kTriggerType}}, m_Blob);
    ControllerWorkspace* workspace = NewControllerWorkspace(*constant, allocator);
    ASSERT_NE(workspace->m_ConsumedTriggers, nullptr);
    EXPECT_EQ(allocator.sizes[workspace->m_ConsumedTriggers], 1u);
    ASSERT_NE(workspace->m_MotionSetWeights, nullptr);
    EXPECT_EQ(allocator.sizes[workspace->m_MotionSetWeights], 4 * sizeof(float));
    EXPECT_EQ(workspace->m_StateMachineCount, 3u);
    DeleteControllerWorkspace(workspace, allocator);
    EXPECT_TRUE(allocator.sizes.empty());

    const ControllerConstant* floatsOnly =
        BuildMachineController({one, two}, {{1, kFloatType}, {2, kFloatType}}, m_Blob);
    workspace = NewControllerWorkspace(*floatsOnly, allocator);
    // With no trigger in the controller the array is not allocated at all.
    EXPECT_EQ(workspace->m_ConsumedTriggers, nullptr);
    ControllerPlayableInput* input = NewControllerPlayableInput(*floatsOnly, allocator);
    EXPECT_EQ(input->m_Speed, 1);
    ASSERT_NE(input->m_GotoStateInfos, nullptr);
    // One request record per layer, each starting out as an empty request.
    for (uint32_t layer = 0; layer < 2; ++layer)
    {
        const GotoStateInfo& info = input->m_GotoStateInfos[layer];
        EXPECT_EQ(info.m_StateID, 0u);
        EXPECT_EQ(info.m_NormalizedTime, 0);
        EXPECT_EQ(info.m_TimePastExit, 0);
        EXPECT_FALSE(info.m_FixedDuration);
    }
    EXPECT_EQ(allocator.sizes[input->m_GotoStateInfos], 2 * sizeof(GotoStateInfo));
    DeleteControllerPlayableInput(input, allocator);
    DeleteControllerWorkspace(workspace, allocator);
    EXPECT_TRUE(allocator.sizes.empty());
}

TEST_F(StateMachineTest, ReleasingABlobMemoryIsOneDeallocateWithoutWalkingItsMachines)
{
    SizeRecordingAllocator allocator;
    MachineSpec machine;
    machine.states = {EmptyState(1)};
    const ControllerConstant* constant = BuildMachineController({machine, machine}, StandardParameters(), m_Blob);
    AnimatorControllerPlayable::Memory* holder = new AnimatorControllerPlayable::Memory();
    // Binding allocates the ordinary records. The controller memory among them is swapped for the
    // blob further down, while the workspace and the rest stay.
    holder->Bind(*constant, allocator);
    // The blob: one block whose state machine pointers lead elsewhere.
    CountingAllocator elsewhere;
    // Real machine memories from another allocator. The blob points at them, so any attempt to
    // release them through the holder's allocator would appear in its list.
    ControllerMemory* live = NewControllerMemory(*constant, elsewhere);
    void* blob = allocator.Allocate(sizeof(ControllerMemory), 8);
    auto* blobMemory = new (blob) ControllerMemory();
    blobMemory->m_StateMachineCount = live->m_StateMachineCount;
    blobMemory->m_StateMachineMemory.Set(live->m_StateMachineMemory.Get());
    // The memory made by Bind has to be released before its pointer is overwritten, or the size
    // map would not be empty at the end.
    DeleteControllerMemory(holder->m_ControllerMemory, allocator);
    holder->m_ControllerMemory = blobMemory;
    // Tells Release that the controller memory is one block, to be given back whole without
    // following its pointers.
    holder->m_MemoryIsBlob = true;
    // Leaves only the calls made by Release to be counted.
    allocator.released.clear();

    holder->Release(allocator);
    EXPECT_EQ(std::count(allocator.released.begin(), allocator.released.end(), blob), 1);
    for (void* block : allocator.released)
        EXPECT_NE(block, static_cast<void*>(live->m_StateMachineMemory[0].Get()));
    EXPECT_TRUE(allocator.sizes.empty()) << "everything of the holder was given back";
    EXPECT_EQ(holder->m_ControllerMemory, nullptr);
    EXPECT_EQ(holder->m_Workspace, nullptr);
    delete holder;
    // The machine memories outlive the blob and go back through the allocator that made them.
    DeleteControllerMemory(live, elsewhere);
}

// ---- Transitions and conditions ----

TEST_F(StateMachineTest, ExitTimesFireOncePerLoopWithTheirOvershoot)
{
    // Exit times below 1 repeat in each loop: 0.2 is crossed between 0.9 and 1.3 at 1.2, overshoot
    // 0.1. From 0.70 to 1.10 the exit at 0.75 is passed by 0.35. An exit time above 1 is a single
    // absolute point, and starting exactly on it, as in 2.5 to 2.7, does not fire again. A
    // previous time that is not a number never fires.
    const struct
    {
        float exitTime, before, now;
        bool fires;
        float overshoot;
    } cases[] = {
        {0.75f, 0.70f, 0.80f, true, 0.05f}, {0.75f, 1.70f, 1.80f, true, 0.05f},     {0.75f, 0.80f, 0.90f, false, 0},
        {0.75f, 0.70f, 1.10f, true, 0.35f}, {0.2f, 0.9f, 1.3f, true, 0.1f},         {2.5f, 2.4f, 2.6f, true, 0.1f},
        {2.5f, 2.5f, 2.7f, false, 0},       {0.75f, std::nanf(""), 0.8f, false, 0},
    };
    for (const auto& c : cases)
    {
        TransitionSpec spec;
        spec.hasExitTime = true;
        spec.exitTime = c.exitTime;
        const TransitionConstant* t = BuildTransition(spec, m_Blob);
        TransitionResult result;
        // The current time comes before the previous one in TransitionTimes.
        EvaluateTransition(*t, TransitionTimes{nullptr, c.now, c.before}, result, nullptr);
        EXPECT_EQ(result.m_Fired, c.fires) << c.exitTime << " " << c.before << "→" << c.now;
        if (c.fires)
            EXPECT_NEAR(result.m_Overshoot, c.overshoot, 1e-5f) << c.exitTime << " " << c.before << "→" << c.now;
    }
    // No exit time and no conditions: never.
    TransitionResult result;
    EvaluateTransition(*BuildTransition(TransitionSpec{}, m_Blob), TransitionTimes{nullptr, 5, 0}, result, nullptr);
    EXPECT_FALSE(result.m_Fired);
}

TEST_F(StateMachineTest, ConditionsCompareByTheParametersType)
{
    ControllerSpec spec;
    // Default values double as the values under test: int 3, float 3, a set bool, a set trigger
    // and float 0.5.
    spec.parameters = {
        {1, kIntType, 3}, {2, kFloatType, 3}, {3, kBoolType, 1}, {4, kTriggerType, 1}, {5, kFloatType, 0.5f}};
    const ControllerConstant* constant = BuildControllerConstant(spec, m_Blob);
    const ValueArrayConstant* values = constant->m_Values.Get();
    const ValueArray* array = constant->m_DefaultValues.Get();
    const float nan = std::nanf("");
    // A mode applies only to fitting types: modes 6 and 7 test equality and inequality on the int
    // and are false for a float even where the numbers would match. Modes 1 and 2 apply to bools,
    // and mode 1 also to triggers; modes 3 and 4 are greater and less. Modes 0, 5 and 8 and the
    // unknown parameter 99 give false. With a threshold that is not a number, 3 and 6 are false
    // and 7 is true.
    const struct
    {
        uint32_t mode, id;
        float threshold;
        bool expected;
    } cases[] = {
        {6, 1, 3.0f, true},  {6, 2, 3.0f, false}, {7, 1, 2.0f, true},  {7, 2, 2.0f, false}, {3, 1, 2.5f, true},
        {4, 1, 2.5f, false}, {3, 5, 0.25f, true}, {4, 5, 0.75f, true}, {3, 3, 0, false},    {1, 3, 0, true},
        {2, 3, 0, false},    {1, 4, 0, true},     {1, 1, 0, false},    {0, 3, 0, false},    {5, 1, 3, false},
        {8, 1, 3, false},    {1, 99, 0, false},   {3, 1, nan, false},  {6, 1, nan, false},  {7, 1, nan, true},
    };
    for (const auto& c : cases)
    {
        ConditionConstant condition;
        condition.m_ConditionMode = c.mode;
        condition.m_EventID = c.id;
        condition.m_EventThreshold = c.threshold;
        EXPECT_EQ(EvaluateCondition(condition, values, array), c.expected)
            << "mode " << c.mode << " parameter " << c.id << " threshold " << c.threshold;
    }
}

TEST_F(StateMachineTest, ATriggerIsSeenByEveryLayerOfTheFrameThenConsumed)
{
    MachineSpec machine;
    machine.states = {ClipState(1, 0), ClipState(2, 1)};
    // A duration of 10 keeps the transition open, so both layers can still be seen in it after the
    // frame.
    machine.states[0].transitions = {On(1, kTrigger, 10)};
    ControllerDriver& driver = Drive({machine, machine});
    driver.Frame(0.1f);
    driver.Set(kTrigger, 1);
    // Layers are evaluated one after the other. Were the trigger cleared as soon as layer 0 used
    // it, layer 1 would stay in its first state.
    driver.Frame(0.1f);
    EXPECT_TRUE(driver.Memory(0).m_InTransition);
    EXPECT_TRUE(driver.Memory(1).m_InTransition);
    EXPECT_FALSE(driver.Get(kTrigger)) << "consumed after every layer saw it";
    // Conditions on a bool consume nothing.
    MachineSpec onBool;
    onBool.states = {ClipState(1, 0), ClipState(2, 1)};
    onBool.states[0].transitions = {On(1, kGo, 10)};
    // Replaces the first driver, so the earlier reference must not be used from here on.
    ControllerDriver& second = Drive({onBool});
    second.Set(kGo, 1);
    second.Frame(0.1f);
    EXPECT_TRUE(second.Memory(0).m_InTransition);
    EXPECT_TRUE(second.Get(kGo));
}

TEST_F(StateMachineTest, ATransitionToItselfFiresOnlyWhenAllowedOrDuringATransition)
{
    MachineSpec machine;
    machine.states = {ClipState(1, 0), ClipState(2, 1)};
    TransitionSpec self = On(0, kAlt, 10);
    // Forbids the transition from state 0 to itself while the state is idle. The rule does not
    // hold once another transition is running.
    self.canTransitionToSelf = false;
    TransitionSpec away = On(1, kTrigger, 10);
    // Lets the source state's list, which includes the self transition, be tested while this
    // transition runs.
    away.interruptionSource = kInterruptionSource;
    machine.states[0].transitions = {self, away};
    ControllerDriver& driver = Drive({machine});
    driver.Set(kAlt, 1);
    driver.Frame(0.1f);
    EXPECT_FALSE(driver.Memory(0).m_InTransition) << "idle: no transition to itself";
    EXPECT_TRUE(driver.Get(kAlt)) << "a transition that did not fire consumed nothing";
    // Cleared by hand, because a trigger that fired nothing stays set and would otherwise
    // interrupt the next transition at once.
    driver.Set(kAlt, 0);
    driver.Set(kTrigger, 1);
    driver.Frame(0.1f);
    ASSERT_TRUE(driver.Memory(0).m_InTransition);
    EXPECT_EQ(driver.Memory(0).m_NextStateIndex, 1u);
    driver.Set(kAlt, 1);
    driver.Frame(0.1f);
    // The machine is on its way to state 1, so state 0 counts as a proper destination although it
    // is also the source.
    EXPECT_EQ(driver.Memory(0).m_NextStateIndex, 0u) << "interrupting toward the source";
    EXPECT_TRUE(driver.Output(0).m_Interrupted);
}

TEST_F(StateMachineTest, DestinationsResolveThroughSelectorNodes)
{
    MachineSpec machine;
    for (uint32_t i = 0; i < 6; ++i)
        machine.states.push_back(ClipState(10 + i, 0));
    SelectorSpec entry;
    entry.fullPathID = 900;
    entry.isEntry = true;
    // Selector transitions are tried in order. kGo is not set, so the first one fails and the
    // unconditional second gives state 5.
    entry.transitions = {SelectorTransitionSpec{3, {ConditionSpec{kConditionIf, kGo, 0}}},
                         SelectorTransitionSpec{5, {}}};
    // The same ID and transitions; only the entry mark differs, which changes the type bit
    // recorded in the memory.
    SelectorSpec exitNode = entry;
    exitNode.isEntry = false;
    // Two nodes that lead to each other unconditionally.
    SelectorSpec loopA{901, true, {SelectorTransitionSpec{kSelectorStateEncoding + 4, {}}}};
    SelectorSpec loopB{902, true, {SelectorTransitionSpec{kSelectorStateEncoding + 3, {}}}};
    SelectorSpec failing{903, true, {SelectorTransitionSpec{4, {ConditionSpec{kConditionIf, kGo, 0}}}}};
    // The position in this list is the node index used in destinations: entry is 2, loopA 3, loopB
    // 4, failing 5 and exitNode 6. The two empty specs only shift the numbers.
    machine.selectors = {SelectorSpec{}, SelectorSpec{}, entry, loopA, loopB, failing, exitNode};
    machine.states[0].transitions = {On(kSelectorStateEncoding + 2, kTrigger, 10)};
    ControllerDriver& driver = Drive({machine});
    QuietSender& counting = driver.quiet;
    counting.secondFlag = true;
    const ValueArrayConstant* values = m_Constant->m_Values.Get();
    const StateMachineInput input = driver.MakeInput(0, 0.1f);
    StateMachineMemory& memory = driver.Memory(0);
    // A plain state index comes back unchanged, with no bits and no message. Nodes 3 and 4 lead to
    // each other, and the search must end at state 0 instead of running on. Node 5 has no passing
    // transition and the all-ones destination names nothing; both give state 0 as well.
    const struct
    {
        uint32_t destination;
        uint32_t expected;
        uint32_t typeBits;
        int sends;
    } cases[] = {
        {2, 2, 0, 0},
        {kSelectorStateEncoding + 2, 5, kTransitionThroughEntry, 1},
        {kSelectorStateEncoding + 6, 5, kTransitionThroughExit, 1},
        {kSelectorStateEncoding + 3, 0, kTransitionThroughEntry, 0},
        {kSelectorStateEncoding + 5, 0, kTransitionThroughEntry, 1},
        {0xFFFFFFFFu, 0, 0, 0},
    };
    for (const auto& c : cases)
    {
        // Memory and counter are shared by the cases, so each starts from zero.
        memory.m_TransitionType = 0;
        counting.sends = 0;
        EXPECT_EQ(ResolveDestinationState(driver.Machine(0), values, input.m_Values, c.destination, input, memory,
                                          driver.MachineWorkspace(0)),
                  c.expected)
            << c.destination;
        EXPECT_EQ(memory.m_TransitionType, c.typeBits) << c.destination;
        // Zero in the table means the number of messages is not checked for that case.
        if (c.sends != 0)
            EXPECT_EQ(counting.sends, c.sends) << c.destination;
    }

    // A sender losing its memory in the node's message: state 0, and the
    // list reports nothing started.
    counting.sends = 0;
    // The memory is lost at the first message, the one node 2 sends while the transition of state
    // 0 is being resolved.
    counting.loseMemoryAtSend = 1;
    driver.Set(kTrigger, 1);
    EXPECT_FALSE(driver.Frame(0.1f));
    EXPECT_EQ(memory.m_NextStateIndex, 0u);
    EXPECT_EQ(memory.m_TransitionIndex, 0xFFFFFFFFu) << "the firing transition was not started";
    // The aborted condition is still visible through a newly made input after the frame has
    // returned.
    EXPECT_TRUE(IsEvaluationAborted(driver.MakeInput(0, 0.1f)));
}

// ---- State update ----

TEST_F(StateMachineTest, StateSpeedSetsDurationAndTimeDirection)
{
    // The clip lasts 2 s and the duration is its length over the size of the combined speed: at
    // speed 2 it is 1 s, at 0 infinite. Direction follows the parameter alone: -1 there moves the
    // time to -0.5 after one second, while a state speed of -1 still advances it to 0.5.
    const struct
    {
        float speed;
        float speedParameter;
        float expectedDuration;
        float expectedTimeAfterOneSecond;
    } cases[] = {
        {0, 1, std::numeric_limits<float>::infinity(), 0},
        {1, -1, 2, -0.5f},
        {2, 1, 1, 1},
        {-1, 1, 2, 0.5f},
    };
    for (const auto& c : cases)
    {
        MachineSpec machine;
        StateSpec state = ClipState(1, 0);
        state.speed = c.speed;
        state.speedParamID = kSpeed;
        machine.states = {state};
        ControllerDriver& driver = Drive({machine});
        driver.SetClipLength(0, 2);
        driver.Set(kSpeed, c.speedParameter);
        // Four frames of 0.25 s make up the one second of the expected times.
        for (int i = 0; i < 4; ++i)
            driver.Frame(0.25f);
        EXPECT_EQ(driver.Memory(0).m_CurrentStateDuration, c.expectedDuration) << c.speed << " " << c.speedParameter;
        EXPECT_NEAR(driver.Memory(0).m_CurrentStatePreviousTime, c.expectedTimeAfterOneSecond, 1e-5f);
        EXPECT_EQ(driver.Memory(0).m_CurrentStateSpeedModifier, c.speedParameter);
    }
}

TEST_F(StateMachineTest, ClipParametersCarryMirrorCycleOffsetAndTheStatesIdentity)
{
    // The leaf is mirrored, so a set mirror parameter cancels it and a clear one leaves it
    // mirrored. The set parameter also adds half a cycle: 0.5 + 0.2 + 0.1 from the leaf. The cycle
    // parameter is limited to 0 to 1 before the leaf's offset is added, so 1.7 counts as 1 and
    // -0.3 as 0.
    const struct
    {
        bool mirrorParameter;
        float cycleParameter;
        bool expectedMirror;
        float expectedCycle;
    } cases[] = {
        {true, 0.2f, false, 0.5f + 0.2f + 0.1f},
        {false, 1.7f, true, 1.0f + 0.1f},
        {false, -0.3f, true, 0.1f},
    };
    for (const auto& c : cases)
    {
        MachineSpec machine;
        StateSpec state;
        state.nameID = 5;
        state.pathID = 6;
        state.fullPathID = 7;
        state.tagID = 8;
        state.speed = 1.5f;
        state.mirrorParamID = kMirror;
        state.cycleOffsetParamID = kCycle;
        state.ikOnFeet = true;
        BlendTreeSpec tree;
        // The second argument is 2 and halves the speed: the state's 1.5 reaches the clip as 0.75,
        // while m_StateSpeed below still carries the full 1.5.
        tree.nodes.push_back(LeafSpec(0, 2, 0.1f, true));
        state.trees = {tree};
        machine.states = {state};
        ControllerDriver& driver = Drive({machine});
        driver.Set(kMirror, c.mirrorParameter ? 1 : 0);
        driver.Set(kCycle, c.cycleParameter);
        driver.Frame(0.1f);
        const ClipPlayableParameters& p = driver.graphs[0]->ClipOf(0, 0, 0)->parameters;
        EXPECT_EQ(p.m_Mirror, c.expectedMirror) << c.cycleParameter;
        EXPECT_NEAR(p.m_CycleOffset, c.expectedCycle, 1e-6f) << c.cycleParameter;
        EXPECT_FLOAT_EQ(p.m_Speed, 0.75f) << "state speed × leaf speed factor";
        EXPECT_EQ(p.m_StateNameID, 5u);
        EXPECT_EQ(p.m_StatePathID, 6u);
        EXPECT_EQ(p.m_StateFullPathID, 7u);
        EXPECT_EQ(p.m_StateTagID, 8u);
        EXPECT_TRUE(p.m_IKOnFeet);
        EXPECT_EQ(p.m_StateMachineMemory, &driver.Memory(0));
        EXPECT_FLOAT_EQ(p.m_StateSpeed, 1.5f);
    }
}

TEST_F(StateMachineTest, HigherMotionSetsHideTheDurationsBelowThem)
{
    MachineSpec machine;
    machine.motionSetCount = 2;
    StateSpec state;
    BlendTreeSpec two, four;
    two.nodes.push_back(LeafSpec(0));
    four.nodes.push_back(LeafSpec(1));
    state.trees = {two, four};
    machine.states = {state};
    ControllerDriver& driver = Drive({machine});
    driver.SetClipLength(0, 2);
    driver.SetClipLength(1, 4);
    // The upper set has weight 0.5 and is served first, leaving half for the set below: 4 s × 0.5
    // + 2 s × 0.5 = 3 s, although the lower set's own weight is 1.
    driver.motionSetWeights = {1, 0.5f};
    const StateMachineInput input = driver.MakeInput(0, 0.1f);
    // Evaluates the state directly, without a frame, because the returned duration is what matters
    // here.
    const float duration =
        EvaluateState(*driver.Machine(0).m_StateConstantArray[0], driver.Output(0),
                      *driver.MachineWorkspace(0).m_BlendTreeWorkspaceSet, m_Constant->m_Values.Get(), input, true);
    EXPECT_FLOAT_EQ(duration, 0.5f * 2 + 4 * 0.5f);
}

TEST_F(StateMachineTest, AStateWithoutWeightedMotionHoldsItsPoseUnlessItWritesDefaults)
{
    // The last input of the state's mixer carries the held pose. Without default writing it gets
    // full weight and is asked to capture; with default writing it gets weight 0 and no capture.
    for (bool writeDefaults : {false, true})
    {
        MachineSpec machine;
        StateSpec state = EmptyState(1);
        state.writeDefaultValues = writeDefaults;
        machine.states = {state};
        ControllerDriver& driver = Drive({machine});
        driver.Frame(0.1f);
        RecordingGraph& graph = *driver.graphs[0];
        const FakePlayable* slot = graph.Slot(0, 0);
        EXPECT_EQ(slot->weights.back(), writeDefaults ? 0 : 1) << writeDefaults;
        EXPECT_EQ(slot->inputs.back()->captureFlag, !writeDefaults) << writeDefaults;
    }
}

TEST_F(StateMachineTest, StateEventFlagsMarkTheFirstEvaluationAsEntered)
{
    MachineSpec machine;
    machine.states = {ClipState(1, 0)};
    ControllerDriver& driver = Drive({machine});
    // Marks the evaluation as the first by hand, so that the flags of entering a state can be
    // compared with those of staying in it.
    driver.Records().m_ControllerMemory->m_FirstEval = 1;
    driver.Frame(0.1f);
    EXPECT_EQ(driver.Output(0).m_CurrentStateFlags, 25u);
    EXPECT_EQ(driver.graphs[0]->ClipOf(0, 0, 0)->stateEventFlags, 25u);
    driver.Frame(0.1f);
    EXPECT_EQ(driver.Output(0).m_CurrentStateFlags, 28u);
    EXPECT_EQ(driver.graphs[0]->ClipOf(0, 0, 0)->stateEventFlags, 28u);
    // The state has room for two clips but its tree has one leaf. Input 1 gets the value a new
    // output starts with, not the flags of the running state.
    EXPECT_EQ(driver.graphs[0]->ClipOf(0, 0, 1)->stateEventFlags, 128u) << "an unweighted input";
}

// The two states last 1 s and 2 s. Time past the exit is measured in seconds and has to be
// converted to the destination's own normalized time.
TEST_F(StateMachineTest, AFiredTransitionStartsTheDestinationAtItsOffsetPlusTheTimePastExit)
{
    MachineSpec machine;
    machine.states = {ClipState(1, 0), ClipState(2, 1)};
    TransitionSpec t;
    t.destination = 1;
    t.hasExitTime = true;
    t.exitTime = 0.5f;
    t.offset = 0.25f;
    t.duration = 0.5f;
    machine.states[0].transitions = {t};
    ControllerDriver& driver = Drive({machine});
    driver.SetClipLength(1, 2);
    driver.Frame(0.4f);
    EXPECT_FALSE(driver.Memory(0).m_InTransition);
    // The source moves from 0.4 to 0.6 and crosses the exit at 0.5, which leaves 0.1 s over. The
    // destination starts at 0.25 + 0.1 / 2 = 0.30, and the transition starts at 0.5, the exit
    // time, and not at 0.6 where the frame ends.
    driver.Frame(0.2f);
    ASSERT_TRUE(driver.Memory(0).m_InTransition);
    // 0.1 s past the exit of a 1 s state, into a 2 s state.
    EXPECT_NEAR(driver.Memory(0).m_NextStatePreviousTime, 0.25f + 0.1f / 2, 1e-5f);
    EXPECT_FLOAT_EQ(driver.Memory(0).m_TransitionStartTime, 0.5f);
    EXPECT_EQ(driver.Goto(0).m_TimePastExit, 0) << "consumed by the update";
    EXPECT_FALSE(driver.Memory(0).m_ActiveGotoState);
    // The overshoot is this frame's progress: 0.1 normalized of 0.5.
    EXPECT_NEAR(driver.Memory(0).m_TransitionTime, 0.2f, 1e-5f);
}

// ---- Evaluation ----

TEST_F(StateMachineTest, WithoutTransitionsTheCurrentStateKeepsFullWeight)
{
    MachineSpec machine;
    machine.states = {ClipState(1, 0), ClipState(2, 1)};
    ControllerDriver& driver = Drive({machine});
    // Five frames of 0.3 s take the 1 s state past its end and into the next loop, which must not
    // change state or weight.
    for (int i = 0; i < 5; ++i)
    {
        driver.Frame(0.3f);
        EXPECT_EQ(driver.graphs[0]->Weight(0, 0), 1);
        EXPECT_EQ(driver.graphs[0]->Weight(0, 1), 0);
        EXPECT_EQ(driver.Memory(0).m_CurrentStateIndex, 0u);
        EXPECT_EQ(driver.Memory(0).m_MotionSetAutoWeightArray[0], 1);
    }
    EXPECT_EQ(driver.graphs[0]->ClipOf(0, 0, 0)->clip, FakeClip(0)) << "bound at the first evaluation";
}

// Completion is split over two frames. The firing frame already makes state 1 current and gives it
// full weight, but the graph keeps its old wiring and m_CleanAfterTransition notes the pending
// work. The next frame swaps the slots and clears the mark.
TEST_F(StateMachineTest, AZeroDurationTransitionCompletesInItsFrameAndRewiresAtTheNext)
{
    MachineSpec machine;
    machine.states = {ClipState(1, 0), ClipState(2, 1)};
    machine.states[0].transitions = {On(1, kTrigger, 0)};
    ControllerDriver& driver = Drive({machine});
    RecordingGraph& graph = *driver.graphs[0];
    driver.Frame(0.1f);
    // Slot 0 belongs to the current state and slot 1 to the next one. The pointers are kept to see
    // the same mixers change places.
    FakePlayable* a = graph.Slot(0, 0);
    FakePlayable* b = graph.Slot(0, 1);
    graph.log.clear();
    driver.Set(kTrigger, 1);
    driver.Frame(0.1f);
    EXPECT_FALSE(driver.Memory(0).m_InTransition);
    EXPECT_EQ(driver.Memory(0).m_CurrentStateIndex, 1u);
    EXPECT_TRUE(driver.Memory(0).m_CleanAfterTransition);
    EXPECT_EQ(graph.Weight(0, 1), 1) << "fully on the next state";
    EXPECT_EQ(a->inputs[0]->stateEventFlags, 26u);
    EXPECT_EQ(driver.Output(0).m_CurrentStateFlags, 26u);
    EXPECT_EQ(b->inputs[0]->clip, FakeClip(1));
    EXPECT_TRUE(graph.log.empty()) << "no rewiring in the firing frame";
    driver.Frame(0.1f);
    // Both ports are disconnected before either is connected again, so no mixer is ever attached
    // twice.
    EXPECT_EQ(graph.log,
              (std::vector<std::string>{"disconnect M0:0", "disconnect M0:1", "connect B0 M0:0", "connect A0 M0:1"}));
    EXPECT_EQ(graph.Slot(0, 0), b);
    EXPECT_EQ(a->inputs[0]->clip, nullptr) << "the old state's clips are released";
    EXPECT_EQ(graph.Weight(0, 0), 1);
    EXPECT_EQ(graph.Weight(0, 1), 0);
    EXPECT_FALSE(driver.Memory(0).m_CleanAfterTransition);
}

TEST_F(StateMachineTest, ANormalizedTransitionProgressesByTheSourceDuration)
{
    MachineSpec machine;
    machine.states = {ClipState(1, 0), ClipState(2, 1)};
    machine.states[0].transitions = {On(1, kTrigger, 0.25f)};
    ControllerDriver& driver = Drive({machine});
    driver.SetClipLength(0, 2);
    // A power of two, so the sums are exact in binary and the weights can be compared with
    // EXPECT_EQ.
    constexpr float kFrame = 1.0f / 64;
    driver.Frame(kFrame);
    driver.Set(kTrigger, 1);
    driver.Frame(kFrame);
    ASSERT_TRUE(driver.Memory(0).m_InTransition);
    EXPECT_EQ(driver.Memory(0).m_TransitionTime, 0) << "the firing frame adds no progress";
    // The duration 0.25 is relative to the 2 s source: 0.5 s, or 32 frames of 1/64 s. After n
    // frames the next state has weight n / 32, for example 0.25 at frame 8, and frame 32 completes
    // the transition.
    for (int frame = 1; frame < 32; ++frame)
    {
        driver.Frame(kFrame);
        ASSERT_TRUE(driver.Memory(0).m_InTransition) << frame;
        EXPECT_EQ(driver.graphs[0]->Weight(0, 1), frame / 32.0f);
    }
    driver.Frame(kFrame);
    EXPECT_FALSE(driver.Memory(0).m_InTransition) << "complete 0.5 s after it fired";
    EXPECT_EQ(driver.Memory(0).m_CurrentStateIndex, 1u);
}

TEST_F(StateMachineTest, InterruptionSourcesChooseTheListsTestedDuringATransition)
{
    // State 0: t0 → 2, t1 → 3, t2 → 1 (running); state 1: → 4. Any state: → 5.
    auto run = [&](int32_t source, bool ordered, uint32_t trigger)
    {
        // Builds a fresh machine for each case, starts the transition to state 1, then sets one
        // more trigger. The returned next state is 1 if nothing interrupted, otherwise the
        // destination of the interrupting transition.
        MachineSpec machine;
        for (uint32_t i = 0; i < 6; ++i)
            machine.states.push_back(ClipState(10 + i, 0));
        // Long enough to be still running when the second trigger arrives.
        TransitionSpec running = On(1, kTrigger, 10);
        running.interruptionSource = source;
        running.orderedInterruption = ordered;
        // The running transition comes last, so the other two have a higher place in the list.
        // Ordered interruption lets those through and also keeps the destination's list from being
        // tested: kFourth then leaves state 1 in place, while the unordered case goes to 4.
        machine.states[0].transitions = {On(2, kAlt, 10), On(3, kThird, 10), running};
        machine.states[1].transitions = {On(4, kFourth, 10)};
        // With no interruption source even this list is not tested; with the source setting it is
        // tested along with the source state's own transitions.
        machine.anyState = {On(5, kGo, 10)};
        ControllerDriver& driver = Drive({machine});
        driver.Frame(0.1f);
        driver.Set(kTrigger, 1);
        driver.Frame(0.1f);
        EXPECT_EQ(driver.Memory(0).m_NextStateIndex, 1u);
        driver.Set(trigger, 1);
        driver.Frame(0.1f);
        return driver.Memory(0).m_NextStateIndex;
    };
    const struct
    {
        int32_t source;
        bool ordered;
        uint32_t trigger;
        uint32_t expected;
    } cases[] = {
        {kInterruptionNone, false, kGo, 1},
        {kInterruptionNone, false, kAlt, 1},
        {kInterruptionSource, false, kGo, 5},
        {kInterruptionSource, false, kThird, 3},
        {kInterruptionSource, false, kFourth, 1},
        {kInterruptionDestination, false, kFourth, 4},
        {kInterruptionDestination, false, kThird, 1},
        {kInterruptionSourceThenDestination, true, kAlt, 2},
        {kInterruptionSourceThenDestination, true, kThird, 3},
        {kInterruptionSourceThenDestination, true, kFourth, 1},
        {kInterruptionSourceThenDestination, false, kFourth, 4},
        {kInterruptionDestinationThenSource, false, kThird, 3},
    };
    for (const auto& c : cases)
        EXPECT_EQ(run(c.source, c.ordered, c.trigger), c.expected)
            << "source " << c.source << " ordered " << c.ordered << " trigger " << c.trigger;
}

TEST_F(StateMachineTest, AnInterruptionFreezesThePoseOnceAndCapturesAgainLater)
{
    MachineSpec machine;
    for (uint32_t i = 0; i < 4; ++i)
        machine.states.push_back(ClipState(10 + i, i));
    for (uint32_t destination = 1; destination < 4; ++destination)
    {
        // Destinations 1, 2 and 3 answer to kTrigger, kAlt and kThird. All three leave state 0 and
        // allow interruption by the source, so each can take over from the one before.
        TransitionSpec t = On(destination, destination == 1 ? kTrigger : destination == 2 ? kAlt : kThird, 10);
        t.interruptionSource = kInterruptionSource;
        machine.states[0].transitions.push_back(t);
    }
    ControllerDriver& driver = Drive({machine});
    RecordingGraph& graph = *driver.graphs[0];
    driver.Frame(0.1f);
    // Slot 2 is the spare input holding the frozen pose. On the first interruption it trades
    // places with the current state's mixer, and the blend then runs from the pose to the new
    // destination.
    FakePlayable* pose = graph.Slot(0, 2);
    FakePlayable* current = graph.Slot(0, 0);
    driver.Set(kTrigger, 1);
    driver.Frame(0.1f);
    graph.log.clear();
    driver.Set(kAlt, 1);
    driver.Frame(0.1f);
    EXPECT_TRUE(driver.Output(0).m_Interrupted);
    EXPECT_TRUE(driver.Memory(0).m_InInterruptedTransition);
    EXPECT_EQ(graph.Slot(0, 0), pose);
    EXPECT_EQ(graph.Slot(0, 2), current);
    EXPECT_EQ(pose->captures, 1);
    EXPECT_EQ(driver.Memory(0).m_NextStateIndex, 2u);
    // Remembered to show that the second interruption adds no graph operation: the pose is already
    // in slot 0 and only has to capture again.
    const size_t rewired = graph.log.size();
    driver.Set(kThird, 1);
    driver.Frame(0.1f);
    EXPECT_TRUE(driver.Output(0).m_Interrupted);
    EXPECT_EQ(driver.Memory(0).m_NextStateIndex, 3u);
    EXPECT_EQ(graph.log.size(), rewired) << "no second swap";
    EXPECT_EQ(pose->captures, 2);
    EXPECT_EQ(graph.Slot(0, 0), pose);
}

// There is nothing to blend toward, so the mixer weights stay at 1 and 0 and the fade is carried
// by the auto weight. The transition lasts half of the 1 s state, so each 0.25 s frame after the
// firing one adds 0.5 and the weight goes 1, 0.5, 0.
TEST_F(StateMachineTest, ANextStateWithoutMotionFadesTheAutoWeight)
{
    MachineSpec machine;
    machine.states = {ClipState(1, 0), EmptyState(2)};
    machine.states[0].transitions = {On(1, kTrigger, 0.5f)};
    ControllerDriver& driver = Drive({machine});
    driver.Frame(0.25f);
    driver.Set(kTrigger, 1);
    driver.Frame(0.25f);
    EXPECT_EQ(driver.Memory(0).m_MotionSetAutoWeightArray[0], 1);
    driver.Frame(0.25f);
    EXPECT_NEAR(driver.Memory(0).m_MotionSetAutoWeightArray[0], 0.5f, 1e-6f);
    EXPECT_EQ(driver.graphs[0]->Weight(0, 0), 1) << "the mixer keeps the current state fully";
    EXPECT_EQ(driver.graphs[0]->Weight(0, 1), 0);
    driver.Frame(0.25f);
    EXPECT_EQ(driver.Memory(0).m_MotionSetAutoWeightArray[0], 0);
}

TEST_F(StateMachineTest, RequestsFindTheirStateOrStayPending)
{
    MachineSpec machine;
    machine.states = {ClipState(1, 0), ClipState(2, 1), ClipState(3, 2)};
    ControllerDriver& driver = Drive({machine});
    driver.Frame(0.1f);
    const uint32_t before = driver.Memory(0).m_CurrentStateIndex;
    // No state has this ID. The request stays active instead of being dropped, and the machine
    // carries on with its current state.
    driver.Goto(0).m_StateID = 4242;
    driver.Memory(0).m_ActiveGotoState = true;
    driver.Frame(0.1f);
    EXPECT_TRUE(driver.Memory(0).m_ActiveGotoState);
    EXPECT_FALSE(driver.Memory(0).m_InTransition);
    EXPECT_EQ(driver.Memory(0).m_CurrentStateIndex, before);

    // Replaces the pending request, whose active mark is still set, so the next frame picks it up.
    // ID 3 is the name of the state at index 2. The others are normalized time 0.4, duration 0.5,
    // transition time 0.1 and no time past exit, with the duration fixed, in seconds.
    driver.Goto(0) = GotoStateInfo{3, 0.4f, 0.5f, 0.1f, 0, true};
    driver.Frame(0.1f);
    StateMachineMemory& memory = driver.Memory(0);
    EXPECT_FALSE(memory.m_ActiveGotoState);
    EXPECT_TRUE(memory.m_InDynamicTransition);
    EXPECT_EQ(memory.m_NextStateIndex, 2u);
    // A requested cross-fade has no transition constant behind it, so the index stays all ones and
    // m_InDynamicTransition tells it apart from an idle machine.
    EXPECT_EQ(memory.m_TransitionIndex, 0xFFFFFFFFu);
    EXPECT_TRUE(memory.m_FixedTransition);
    EXPECT_FLOAT_EQ(memory.m_TransitionOffset, 0.4f);
    EXPECT_EQ(driver.Output(0).m_NextStateFlags, 25u);
    // Started at its normalized time plus its transition time, where the
    // jump holds it in the request's frame; the fixed 0.5 s cross-fade began
    // at 0.1 and gained 0.1 s of it.
    EXPECT_NEAR(memory.m_NextStatePreviousTime, 0.4f + 0.1f, 1e-5f);
    // 0.1 from the request plus 0.1 s of the 0.5 s duration gives 0.3.
    EXPECT_NEAR(memory.m_TransitionTime, 0.1f + 0.1f / 0.5f, 1e-5f);
}

TEST_F(StateMachineTest, AMachineWithoutStatesOnlyClearsItsAutoWeights)
{
    MachineSpec machine;
    machine.motionSetCount = 2;
    ControllerDriver& driver = Drive({machine});
    // Set to 1 first, so the zeros afterwards come from the frame and not from the initial values.
    driver.Memory(0).m_MotionSetAutoWeightArray[0] = 1;
    driver.Memory(0).m_MotionSetAutoWeightArray[1] = 1;
    driver.Frame(0.1f);
    EXPECT_EQ(driver.Memory(0).m_MotionSetAutoWeightArray[0], 0);
    EXPECT_EQ(driver.Memory(0).m_MotionSetAutoWeightArray[1], 0);
    EXPECT_TRUE(driver.graphs[0]->log.empty());
}

TEST_F(StateMachineTest, FramesAfterTheFirstAllocateNothing)
{
    MachineSpec machine;
    machine.motionSetCount = 2;
    StateSpec a, b;
    BlendTreeSpec tree;
    tree.nodes.push_back(Blend1dSpec(kCycle, {1, 2}, {0, 1}));
    tree.nodes.push_back(LeafSpec(0));
    tree.nodes.push_back(LeafSpec(1));
    a.trees = {tree, tree};
    b.trees = {tree};
    // The second state has no tree for the upper motion set, so frames with and without motion in
    // that set are both covered.
    b.treeIndices = {0, -1};
    a.transitions = {On(1, kTrigger, 0.3f)};
    b.transitions = {On(0, kTrigger, 0.3f)};
    machine.states = {a, b};
    ControllerDriver& driver = Drive({machine, machine});
    driver.Frame(0.1f);
    // Taken after the first frame, which may still allocate. From here on the total must stay the
    // same through blending, transitions and the rewiring that follows them.
    const int64_t allocated = m_Counting.total;
    for (int i = 0; i < 40; ++i)
    {
        // The blend parameter runs through 0, 0.25, 0.5, 0.75 and 1, while the trigger is set
        // every seventh frame. A transition of 0.3 takes about three frames on these 1 s states
        // and is finished before the next one fires.
        driver.Set(kCycle, static_cast<float>(i % 5) / 4);
        if (i % 7 == 0)
            driver.Set(kTrigger, 1);
        driver.Frame(0.1f);
    }
    EXPECT_EQ(m_Counting.total, allocated);
}

TEST_F(StateMachineTest, WithoutASenderNoTransitionIsTested)
{
    MachineSpec machine;
    machine.states = {ClipState(1, 0), ClipState(2, 1)};
    machine.states[0].transitions = {On(1, kGo, 0)};
    ControllerDriver& driver = Drive({machine});
    driver.withSender = false;
    driver.Set(kGo, 1);
    driver.Frame(0.1f);
    EXPECT_FALSE(driver.Memory(0).m_InTransition);
}

} // namespace
} // namespace kinetra_test
