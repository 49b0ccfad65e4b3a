/*
 * Exercises the graph of Playable nodes: connecting and disconnecting, input weights, the pooled
 * blocks that hold connections, handles, destruction and traversal. A connection is recorded at
 * both ends, in an output slot of the source and an input slot of the target, so the tests look at
 * the two sides together, above all after a refused call. Nodes are returned through Free, except
 * where a test hands them to DestroyPlayableTree and the director's queue of pending destroys.
 * RecordVisit and ExpectedHash serve the traversal test: one logs the callbacks, the other
 * computes the topology hash independently of the traversal.
 */
#include "Runtime/Animation/Tests/AnimationTestSupport.h"

#include <algorithm>
#include <bit>

using namespace animation_test;

namespace
{
using PlayableGraphTest = DirectorTest;

// Compared as a whole string, so a change to the logged wording has to be made here too.
const char* const kAlreadyConnected =
    "Cannot connect output 0, it is already connected, the tree topology will be invalid. Disconnect it first";

TEST_F(PlayableGraphTest, NewNodeHasOneEmptyOutputAndNoInput)
{
    Playable* node = New();
    EXPECT_EQ(node->GetInputCount(), 0);
    ASSERT_EQ(node->Outputs().size(), 1u);
    EXPECT_EQ(node->Outputs()[0].playable, nullptr);
    // With no inputs, index 0 is out of range and the query answers -1. SetInputWeight refuses
    // negative weights, so the answer cannot be confused with a weight set through it.
    EXPECT_EQ(Playable::GetInputWeight(node, 0), -1.0f);
    EXPECT_EQ(node->GetPlayState(), kPlayStatePlaying);
    EXPECT_EQ(node->GetDuration(), 0.0);
    Free(node);
}

// Port -1 asks for a new input at the end. A null source still creates the slot, which other tests
// use to reserve an input that a real source fills later.
TEST_F(PlayableGraphTest, NullSourceAppendsAnEmptyInputOfWeightOne)
{
    Playable* node = New();
    EXPECT_TRUE(ConnectPlayables(nullptr, node, 0, -1));
    ASSERT_EQ(node->GetInputCount(), 1);
    EXPECT_EQ(node->Inputs()[0].playable, nullptr);
    EXPECT_EQ(Playable::GetInputWeight(node, 0), 1.0f);
    Free(node);
}

TEST_F(PlayableGraphTest, TakenOutputRefusesASecondTarget)
{
    Playable* source = New();
    Playable* first = New();
    Playable* second = New();
    ASSERT_TRUE(ConnectPlayables(source, first, 0, -1));
    LogCollector log;
    EXPECT_FALSE(ConnectPlayables(source, second, 0, -1));
    EXPECT_EQ(log.Messages(), std::vector<std::string>{kAlreadyConnected});
    // The refusal must leave no trace on the target: an appended slot would be an input whose
    // source still points at first.
    EXPECT_EQ(second->GetInputCount(), 0);
    EXPECT_EQ(source->Outputs()[0].playable, first);
    for (Playable* p : {source, first, second})
        Free(p);
}

// Connecting touches the output of the source and the input of the target. When the input side
// refuses, the output has to be cleared again, or the source would count as connected and refuse
// its next target.
TEST_F(PlayableGraphTest, RefusedInputUndoesTheOutput)
{
    Playable* a = New();
    Playable* b = New();
    ConnectPlayables(nullptr, b, 0, -1);
    ConnectPlayables(nullptr, b, 0, -1);
    struct Case
    {
        // The target has slots 0 and 1. Port 5 is far past the end, 2 is the first index past it
        // and does not append, and -2 shows that -1 is the only negative port tried here that is
        // accepted.
        int32_t port;
    } cases[] = {{5}, {2}, {-2}};
    for (const Case& c : cases)
    {
        EXPECT_FALSE(ConnectPlayables(a, b, 0, c.port)) << c.port;
        EXPECT_EQ(a->Outputs()[0].playable, nullptr) << c.port;
        EXPECT_EQ(b->GetInputCount(), 2) << c.port;
    }
    Free(a);
    Free(b);
}

// The weight belongs to the slot and not to the source in it, so it survives both filling the slot
// and emptying it. The value 0.25 is exact in binary, which allows the comparison for equality.
TEST_F(PlayableGraphTest, ConnectingIntoASlotKeepsItsWeight)
{
    Playable* target = New();
    Playable* source = New();
    ConnectPlayables(nullptr, target, 0, -1);
    Playable::SetInputWeight(target, 0, 0.25f);
    EXPECT_TRUE(ConnectPlayables(source, target, 0, 0));
    EXPECT_EQ(target->Inputs()[0].playable, source);
    EXPECT_EQ(Playable::GetInputWeight(target, 0), 0.25f);

    // Disconnecting clears both ends but keeps the slot, so the indices of other inputs would not
    // shift.
    DisconnectPlayableInput(target, 0);
    EXPECT_EQ(target->Inputs()[0].playable, nullptr);
    EXPECT_EQ(source->Outputs()[0].playable, nullptr);
    EXPECT_EQ(Playable::GetInputWeight(target, 0), 0.25f);
    Free(target);
    Free(source);
}

TEST_F(PlayableGraphTest, BadIndicesAndWeightsChangeNothing)
{
    Playable* node = New();
    ConnectPlayables(nullptr, node, 0, -1);
    {
        LogCollector log;
        DisconnectPlayableInput(node, -1);
        // The node has one input, so 1 is the first index past the end. Both bad calls log and
        // return without touching slot 0.
        DisconnectPlayableInput(node, 1);
        EXPECT_EQ(log.Messages(), (std::vector<std::string>{"Attempt to disconnect invalid input (-1)",
                                                            "Attempt to disconnect invalid input (1)"}));
    }
    struct Case
    {
        // A negative weight on a valid slot, then a valid weight on the indices just outside the
        // range. After each, slot 0 must still hold the 1.0 it was appended with.
        int32_t index;
        float weight;
    } cases[] = {{0, -0.5f}, {1, 0.5f}, {-1, 0.5f}};
    for (const Case& c : cases)
    {
        Playable::SetInputWeight(node, c.index, c.weight);
        EXPECT_EQ(Playable::GetInputWeight(node, 0), 1.0f);
    }
    // Zero is the lower bound and is accepted, unlike the -0.5 above.
    Playable::SetInputWeight(node, 0, 0.0f);
    EXPECT_EQ(Playable::GetInputWeight(node, 0), 0.0f);
    {
        LogCollector log;
        // The node has the single output 0, so port 1 does not exist even for a null target.
        EXPECT_FALSE(node->ConnectOutput(nullptr, 1));
        EXPECT_EQ(log.Messages(), std::vector<std::string>{
                                      "attempting to explicitely set an output connection to a non-existing port"});
    }
    Free(node);
}

// Connections live in blocks of growing size classes, and an append that overflows a block moves
// them to the next class. The fifth input, for example, takes the node from class 0 to class 1.
// After each append the test rereads the whole input list, so an entry lost or reordered by a move
// shows at the n that caused it.
TEST_F(PlayableGraphTest, GrowingThroughEveryClassKeepsEveryConnection)
{
    Playable* root = New();
    Playable* parent = New();
    // Gives the root a connected output, so that the moves have to carry the output side along as
    // well.
    ConnectPlayables(root, parent, 0, -1);
    std::vector<Playable*> sources;
    // The class a node is in after its n-th input.
    auto expectedClass = [](size_t n) { return n <= 4 ? 0 : n <= 8 ? 1 : n <= 16 ? 2 : n <= 32 ? 3 : 4; };
    for (size_t n = 1; n <= 70; ++n)
    {
        Playable* source = New();
        sources.push_back(source);
        ASSERT_TRUE(ConnectPlayables(source, root, 0, -1));
        // Input i gets weight i + 1, so weights that end up beside the wrong source are noticed.
        Playable::SetInputWeight(root, static_cast<int32_t>(n - 1), static_cast<float>(n));
        ASSERT_EQ(root->ConnectionSizeClass(), expectedClass(n)) << n;
        for (size_t i = 0; i < n; ++i)
        {
            ASSERT_EQ(root->Inputs()[i].playable, sources[i]) << n;
            ASSERT_EQ(root->Inputs()[i].weight, static_cast<float>(i + 1)) << n;
        }
        ASSERT_EQ(root->Outputs()[0].playable, parent);
    }
    // Each block the root outgrew must have gone back to the pool, which leaves just its present
    // one of class 4 in use. Sources and parent have at most one input and never reach these
    // classes.
    ConnectionBlockPool& pool = GetDirectorManager().GetBlockPool();
    for (int c = 1; c <= 3; ++c)
        EXPECT_EQ(pool.InUseCount(c), 0) << c;
    EXPECT_EQ(pool.InUseCount(4), 1);
    for (Playable* p : sources)
        Free(p);
    Free(root);
    Free(parent);
}

TEST_F(PlayableGraphTest, PoolRecyclesBlocksAndRefillsDryClasses)
{
    // A pool of its own, apart from the director's, so the counts start at zero.
    ConnectionBlockPool pool;
    EXPECT_FALSE(pool.RefillNeeded());
    PlayableConnectionBlock* a = pool.Acquire(2);
    PlayableConnectionBlock* b = pool.Acquire(2);
    EXPECT_TRUE(pool.RefillNeeded());
    EXPECT_EQ(pool.AllocatedCount(2), 2);
    EXPECT_EQ(pool.InUseCount(2), 2);
    EXPECT_GE(a->inputs.capacity(), 16u);
    // Leaves content behind, so that the check for empty inputs after the block is reused proves
    // that it was cleared.
    a->inputs.push_back({1.0f, nullptr});
    pool.Release(a);
    EXPECT_EQ(pool.InUseCount(2), 1);
    PlayableConnectionBlock* again = pool.Acquire(2);
    EXPECT_EQ(again, a);
    EXPECT_TRUE(again->inputs.empty());
    EXPECT_EQ(pool.AllocatedCount(2), 2);

    // Class 2 is dry now: the refill adds as many as were ever allocated.
    pool.Refill();
    EXPECT_FALSE(pool.RefillNeeded());
    EXPECT_EQ(pool.AllocatedCount(2), 4);
    EXPECT_EQ(pool.AllocatedCount(0), 0);
    // The pointers a and again name the same block, so it is released once.
    pool.Release(again);
    pool.Release(b);
    EXPECT_EQ(pool.InUseCount(2), 0);
}

// Handles come first from a preallocated set, whose nodes start at version 11, and then from nodes
// made on demand, which start at 10. The loop takes two more than the set holds to cross that
// border.
TEST_F(PlayableGraphTest, HandleNodesStartAtElevenThenTen)
{
    std::vector<Playable*> nodes;
    for (int i = 0; i < kPlayableHandlePreallocated + 2; ++i)
    {
        nodes.push_back(New());
        const PlayableHandle handle = GetPlayableHandle(nodes.back());
        EXPECT_EQ(handle.version, i < kPlayableHandlePreallocated ? 11u : 10u) << i;
        EXPECT_TRUE(handle.IsValid());
        EXPECT_EQ(handle.node->target, nodes.back());
    }
    // The same node every time.
    EXPECT_EQ(GetPlayableHandle(nodes[0]).node, GetPlayableHandle(nodes[0]).node);
    for (Playable* p : nodes)
        Free(p);
}

// A handle can fail in three ways, each with its own message: its playable was destroyed, it was
// default constructed, or it is the null handle. The argument check words the same three cases
// differently and can be told to let null pass.
TEST_F(PlayableGraphTest, HandleChecksRaiseInOrder)
{
    ASSERT_TRUE(StartScriptRuntime());
    Playable* root = New();
    Playable* child = New();
    Playable* grandChild = New();
    ConnectPlayables(child, root, 0, -1);
    ConnectPlayables(grandChild, child, 0, -1);
    const PlayableHandle handles[] = {GetPlayableHandle(root), GetPlayableHandle(child), GetPlayableHandle(grandChild)};
    for (const PlayableHandle& h : handles)
        EXPECT_EQ(RaiseText([&] { CheckPlayableHandle(h); }), "no raise");

    // Only the root is named, but its inputs go with it at both levels. The handles must read as
    // invalid at once, before the queued destroys are processed.
    DestroyPlayableTree(root);
    for (const PlayableHandle& h : handles)
    {
        EXPECT_FALSE(h.IsValid());
        EXPECT_EQ(RaiseText([&] { CheckPlayableHandle(h); }),
                  "InvalidOperationException:This playable is invalid. It may have been deleted.");
        EXPECT_EQ(RaiseText([&] { CheckPlayableHandleArgument(h, true); }),
                  "InvalidOperationException:The playable passed as an argument is invalid. It may have been deleted.");
    }
    GetDirectorManager().ProcessPendingDestroys();
    // The handle nodes outlive their playables.
    EXPECT_FALSE(handles[0].IsValid());

    const PlayableHandle byDefault{};
    const PlayableHandle nullHandle = NullPlayableHandle();
    EXPECT_EQ(RaiseText([&] { CheckPlayableHandle(byDefault); }),
              "InvalidOperationException:This playable is invalid. To create a valid playable, please use the Create "
              "method for your playable type");
    EXPECT_EQ(RaiseText([&] { CheckPlayableHandle(nullHandle); }),
              "NullReferenceException:This playable is null. Call IsValid() on playables to verify that they are "
              "valid before calling methods on them.");
    EXPECT_EQ(RaiseText([&] { CheckPlayableHandleArgument(byDefault, true); }),
              "ArgumentException:The playable passed as an argument is invalid. To create a valid playable, please "
              "use the appropriate Create method");
    // With true as second argument the null handle is acceptable and the check returns true; with
    // false the same handle raises.
    EXPECT_TRUE(CheckPlayableHandleArgument(nullHandle, true));
    EXPECT_EQ(RaiseText([&] { CheckPlayableHandleArgument(nullHandle, false); }),
              "ArgumentNullException:The playable passed as an argument is null. Call IsValid() on playables to "
              "verify that they are valid before you use them.");
}

TEST_F(PlayableGraphTest, DestroyStopsAtCyclesAndEmptiesTheParentSlot)
{
    Playable* parent = New();
    Playable* a = New();
    Playable* b = New();
    ConnectPlayables(a, parent, 0, -1);
    Playable::SetInputWeight(parent, 0, 0.5f);
    // A cycle a -> b -> a below the parent, as a script may build it.
    ConnectPlayables(b, a, 0, -1);
    ConnectPlayables(nullptr, b, 0, -1);
    // Written straight into the slot because ConnectPlayables would refuse: output 0 of a is
    // already taken by the parent.
    b->MutableInputs()[0].playable = a;

    // The walk goes from a to b and meets a again, where it has to stop. The parent is not below
    // a, so it survives with an empty slot that keeps its weight.
    DestroyPlayableTree(a);
    EXPECT_EQ(parent->Inputs()[0].playable, nullptr);
    EXPECT_EQ(Playable::GetInputWeight(parent, 0), 0.5f);
    DestroyPlayableTree(b); // already queued: nothing twice
    GetDirectorManager().ProcessPendingDestroys();
    EXPECT_EQ(parent->Inputs()[0].playable, nullptr);
    Free(parent);
}

struct Visit
{
    Playable* node;
    Playable* parent;
};
// RecordVisit is handed over as a plain function pointer and captures nothing, so the visits
// collect here. Clear it before a traversal whose visits are to be checked.
std::vector<Visit> g_Visits;

void RecordVisit(const FrameData&, Playable* node, Playable* parent, DirectorPlayer*, int32_t, void*)
{
    g_Visits.push_back({node, parent});
}

// Multiplies the pointer in each slot, rotates the product left by the slot index plus one and
// XORs the results. Slot 0 is rotated by 1 and slot 2 by 3, so the position of an input matters,
// while the order in which nodes are visited does not. A null slot yields zero but keeps its
// index, so later slots rotate as if it were filled. The multiplier and rotation have to match the
// traversal.
uint64_t ExpectedHash(const std::vector<std::vector<Playable*>>& slotsOfVisitedNodes)
{
    uint64_t hash = 0;
    for (const auto& slots : slotsOfVisitedNodes)
        for (size_t i = 0; i < slots.size(); ++i)
            hash ^= std::rotl(reinterpret_cast<uint64_t>(slots[i]) * 0x106689D45497FDB5ull, static_cast<int>(i + 1));
    return hash;
}

// The root has inputs of weight 1, 0 and 0 and an empty slot. The visits are the same with and
// without followPlayingInputs; what differs is the hash, which gains the slots of playingZero when
// inputs below a playing node of weight 0 are followed. The node belowPlaying is not called back
// in either run, although its own input weight is 1.
TEST_F(PlayableGraphTest, TraversalFollowsWeightsAndPlayStates)
{
    Playable* root = New();
    Playable* weighted = New();
    Playable* pausedZero = New();
    Playable* playingZero = New();
    Playable* belowPlaying = New();
    for (Playable* p : {weighted, pausedZero, playingZero})
        ConnectPlayables(p, root, 0, -1);
    ConnectPlayables(nullptr, root, 0, -1); // an empty slot still counts in the hash
    ConnectPlayables(belowPlaying, playingZero, 0, -1);
    Playable::SetInputWeight(root, 1, 0.0f);
    Playable::SetInputWeight(root, 2, 0.0f);
    pausedZero->SetPlayState(kPlayStatePaused);

    FrameData frame;
    for (bool follow : {false, true})
    {
        g_Visits.clear();
        PlayableTraversal visitor;
        visitor.callback = &RecordVisit;
        visitor.followPlayingInputs = follow;
        TraversePlayables(visitor, frame, root, nullptr, 0, nullptr);
        // Nodes reached with weight 0 are walked but not called back.
        ASSERT_EQ(g_Visits.size(), 2u) << follow;
        EXPECT_EQ(g_Visits[0].node, root);
        EXPECT_EQ(g_Visits[0].parent, nullptr);
        EXPECT_EQ(g_Visits[1].node, weighted);
        EXPECT_EQ(g_Visits[1].parent, root);
        EXPECT_TRUE(visitor.noScriptCallbacks);
        std::vector<std::vector<Playable*>> visited = {{weighted, pausedZero, playingZero, nullptr}};
        if (follow)
            visited.push_back({belowPlaying});
        EXPECT_EQ(visitor.topologyHash, ExpectedHash(visited)) << follow;
    }

    PlayableTraversal before;
    before.callback = &RecordVisit;
    TraversePlayables(before, frame, root, nullptr, 0, nullptr);
    Playable* replacement = New();
    // Fills the empty slot 3, whose share of the hash was zero. The multiplier is odd, so a
    // non-null pointer cannot multiply to zero, and the hash is certain to change.
    ConnectPlayables(replacement, root, 0, 3);
    PlayableTraversal after;
    after.callback = &RecordVisit;
    TraversePlayables(after, frame, root, nullptr, 0, nullptr);
    EXPECT_NE(before.topologyHash, after.topologyHash);

    // A node without a script object has not looked its callbacks up.
    Playable* plain = KavelNew<Playable>(kMemDirector);
    ConnectPlayables(plain, weighted, 0, -1);
    TraversePlayables(after, frame, root, nullptr, 0, nullptr);
    EXPECT_FALSE(after.noScriptCallbacks);
    for (Playable* p : {root, weighted, pausedZero, playingZero, belowPlaying, replacement, plain})
        Free(p);
}
} // namespace
