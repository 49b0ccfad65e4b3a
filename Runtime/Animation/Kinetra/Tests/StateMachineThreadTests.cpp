// Two controllers sharing one constant, evaluated on two threads at once: the
// state machines keep nothing global beyond the read-only name tables.
#include "Runtime/Animation/Kinetra/Tests/Support/StateMachineBuilders.h"

#include <gtest/gtest.h>

#include <thread>

namespace kinetra_test
{
namespace
{
constexpr uint32_t kThreadTrigger = 1, kThreadBlend = 2;

struct ThreadRunResult
{
    uint32_t currentState = 0;
    float time = 0;
    int transitions = 0;
};

// The allocator and driver are locals, so each call builds its own mutable state and the constant
// is all that concurrent calls are handed in common. The inputs depend on the frame number alone,
// which makes runs comparable.
ThreadRunResult RunSharedController(const ControllerConstant& constant)
{
    CountingAllocator allocator;
    ControllerDriver driver(constant, allocator, 3);
    ThreadRunResult result;
    for (int frame = 0; frame < 400; ++frame)
    {
        // Cycles through 0 to 1 in steps of 0.1: frame 25 gives 25 % 11 = 3, so 0.3. The trigger's
        // period of 20 shares no factor with 11, so successive triggers meet different blend
        // values.
        driver.Set(kThreadBlend, static_cast<float>(frame % 11) / 10);
        if (frame % 20 == 0)
            driver.Set(kThreadTrigger, 1);
        // Read before the frame advances, so a transition lasting several frames counts once, on
        // the frame it starts.
        const bool wasInTransition = driver.Memory(0).m_InTransition;
        driver.Frame(1.0f / 60);
        result.transitions += !wasInTransition && driver.Memory(0).m_InTransition ? 1 : 0;
    }
    result.currentState = driver.Memory(0).m_CurrentStateIndex;
    result.time = driver.Memory(0).m_CurrentStatePreviousTime;
    return result;
}

TEST(StateMachineThreadTest, ControllersSharingAConstantRunOnTwoThreads)
{
    MachineSpec machine;
    for (uint32_t s = 0; s < 3; ++s)
    {
        StateSpec state;
        state.nameID = 10 + s;
        BlendTreeSpec tree;
        tree.nodes.push_back(Blend1dSpec(kThreadBlend, {1, 2, 3}, {0, 0.5f, 1}));
        for (uint32_t leaf = 0; leaf < 3; ++leaf)
            tree.nodes.push_back(LeafSpec(leaf));
        state.trees = {tree};
        TransitionSpec next;
        // The states form a ring, 0 to 1 to 2 and back to 0, so no state is a dead end.
        next.destination = (s + 1) % 3;
        next.conditions = {ConditionSpec{kConditionIf, kThreadTrigger, 0}};
        next.duration = 0.2f;
        state.transitions = {next};
        machine.states.push_back(state);
    }
    memory::ChainedAllocator blob(4096);
    const ControllerConstant* constant =
        BuildMachineController({machine, machine}, {{kThreadTrigger, kTriggerType}, {kThreadBlend, kFloatType}}, blob);
    // Each thread writes only its own result, and both are read after the joins, so no lock is
    // needed.
    ThreadRunResult first, second;
    std::thread a([&] { first = RunSharedController(*constant); });
    std::thread b([&] { second = RunSharedController(*constant); });
    a.join();
    b.join();
    const ThreadRunResult alone = RunSharedController(*constant);
    // Without this, three runs that never left the first state would also agree.
    EXPECT_GT(alone.transitions, 10);
    for (const ThreadRunResult* r : {&first, &second})
    {
        EXPECT_EQ(r->currentState, alone.currentState);
        // Exact float equality, with no tolerance: a run beside another must match the lone one
        // bit for bit.
        EXPECT_EQ(r->time, alone.time);
        EXPECT_EQ(r->transitions, alone.transitions);
    }
}
} // namespace
} // namespace kinetra_test
