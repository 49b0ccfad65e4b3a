// The playable traversal over a tree of 1,000 nodes against a recursive walk
// of plain structs laid out like the connection blocks, doing per node the
// same weight test, hash update per slot, indirect callback and virtual call;
// and a connection block through the pool against the same steps by hand on
// an AtomicStack of blocks made beforehand. Beside them, without a target,
// the two malloc'd arrays the pool saves.
#include "Benchmarks/RuntimeStaticsBenchmarkMain.h"
#include "Runtime/Animation/DirectorManager.h"
#include "Runtime/Animation/Playable.h"
#include "Runtime/Core/Memory/MemoryMacros.h"
#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/Core/Misc/RuntimeStatic.h"
#include "Runtime/Core/Threads/AtomicStack.h"
#include "Runtime/Core/Threads/ThreadId.h"

#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <new>

namespace
{
// With 1000 nodes and four inputs each, nodes 0 to 249 have inputs. Node 249 gets just three, 997
// to 999, because 4 * 249 + 4 would be node 1000. The tree is six levels deep, which bounds the
// recursion of the reference walk.
constexpr int kTreeNodes = 1000;
constexpr int kFanOut = 4;

// A count of 0 after masking returns early, because shifting a 64-bit value right by 64 is
// undefined in C++.
inline uint64_t Rotl(uint64_t value, uint32_t bits)
{
    bits &= 63;
    return bits == 0 ? value : (value << bits) | (value >> (64 - bits));
}

// ---- the engine's tree ----

class BenchPlayable : public Playable
{
public:
    // Must stay true: the benchmark fails if the traversal ends with its noScriptCallbacks flag
    // cleared.
    bool HasNoScriptCallbacks() const override { return true; }
};

// Reaches the callbacks of both walks as the untyped extra pointer, so each must cast back to
// exactly this type.
struct VisitCount
{
    int visits = 0;
};

void CountVisit(const FrameData&, Playable*, Playable*, DirectorPlayer*, int32_t, void* extra)
{
    ++static_cast<VisitCount*>(extra)->visits;
}

// Node i is input (i - 1) % 4 of node (i - 1) / 4, every weight 1.
struct EngineTree
{
    Playable* nodes[kTreeNodes];
    uint64_t expectedHash = 0;

    // Connecting in rising index order puts node i in slot (i - 1) % 4 of its parent, which the
    // expected hash relies on. Node 6, for example, goes to node 1 as slot 1, so its product is
    // rotated by 2.
    EngineTree()
    {
        for (Playable*& node : nodes)
            node = KavelNew<BenchPlayable>(kMemDirector);
        for (int i = 1; i < kTreeNodes; ++i)
            ConnectPlayables(nodes[i], nodes[(i - 1) / kFanOut], 0, -1);
        // XOR does not depend on order, so this loop by index gives the same hash as a walk that
        // goes down the tree. The root sits in no input slot and is left out.
        for (int i = 1; i < kTreeNodes; ++i)
            expectedHash ^= Rotl(reinterpret_cast<uint64_t>(nodes[i]) * kPlayableTopologyHashMultiplier,
                                 static_cast<uint32_t>((i - 1) % kFanOut + 1));
    }
    ~EngineTree()
    {
        DestroyPlayableTree(nodes[0]);
        GetDirectorManager().ProcessPendingDestroys();
    }
};

void BM_TraversePlayables(benchmark::State& state)
{
    EngineTree tree;
    const FrameData frame;
    VisitCount count;
    PlayableTraversal visitor;
    visitor.callback = &CountVisit;
    for (auto _ : state)
    {
        // Reset per pass, so the check after the loop sees the visits of the last pass alone. The
        // visitor itself is not reset here, yet its hash must equal that of a single pass.
        count.visits = 0;
        TraversePlayables(visitor, frame, tree.nodes[0], nullptr, 0, &count);
        benchmark::DoNotOptimize(visitor.topologyHash);
    }
    if (count.visits != kTreeNodes || visitor.topologyHash != tree.expectedHash || !visitor.noScriptCallbacks)
        state.SkipWithError("the traversal missed nodes or slots");
    state.SetItemsProcessed(state.iterations() * kTreeNodes);
}
BENCHMARK(BM_TraversePlayables);

// ---- the reference tree: plain structs on the C heap ----

struct RefNode;
// An input entry carries the weight that gates the walk. In an output entry the node is the
// parent, and the walk does not read it.
struct RefConnection
{
    float weight;
    RefNode* node;
};
// Like a connection block: the link word and payload of a lock-free list
// node, then the input and output arrays (data, label, size, capacity) whose
// storage lies elsewhere on the heap.
struct RefConnections
{
    RefConnection* data;
    uint64_t label;
    size_t size;
    size_t capacity;
};
struct RefBlock
{
    void* link[4];
    RefConnections inputs;
    RefConnections outputs;
    int32_t sizeClass;
};
// Equal sizes keep the memory taken per node comparable. If the engine's block changes, this stops
// the build until the reference is laid out to match.
static_assert(sizeof(RefBlock) == sizeof(PlayableConnectionBlock));
using RefVisit = void (*)(const FrameData& frame, RefNode* node, RefNode* parent, void* extra);

// As large as the engine's node, whose other fields the walk does not read.
struct RefNode
{
    virtual ~RefNode() = default;
    virtual bool HasNoScriptCallbacks() const { return true; }
    void* scriptObject;
    RefBlock* block;
    // Pads the node to the engine's size. The three pointers subtracted are the virtual table
    // pointer, scriptObject and block.
    unsigned char rest[sizeof(BenchPlayable) - 3 * sizeof(void*)];
};
static_assert(sizeof(RefNode) == sizeof(BenchPlayable));

struct RefWalk
{
    RefVisit callback;
    const FrameData* frame;
    void* extra;
    bool noScriptCallbacks;
    uint64_t hash;
};

void RefCountVisit(const FrameData&, RefNode*, RefNode*, void* extra)
{
    ++static_cast<VisitCount*>(extra)->visits;
}

// Visits a node before its inputs, depth first. The weight passed in is the product of the slot
// weights on the path from the root, so it stays 1 in this tree.
void RefVisitNode(RefWalk& walk, RefNode* node, RefNode* parent, float weight)
{
    // Once one node has answered false the flag stays false, and the virtual call is skipped for
    // the remaining nodes.
    if (walk.noScriptCallbacks && !node->HasNoScriptCallbacks())
        walk.noScriptCallbacks = false;
    if (weight > 0.0f)
        walk.callback(*walk.frame, node, parent, walk.extra);
    const RefConnections& inputs = node->block->inputs;
    for (size_t i = 0; i < inputs.size; ++i)
    {
        RefNode* input = inputs.data[i].node;
        // The slot enters the hash before the null and weight tests, so an input with weight 0
        // still counts although it is not walked. Rotating by slot + 1 makes the hash change when
        // two different inputs swap places.
        walk.hash ^=
            Rotl(reinterpret_cast<uint64_t>(input) * kPlayableTopologyHashMultiplier, static_cast<uint32_t>(i + 1));
        if (input == nullptr)
            continue;
        const float slotWeight = inputs.data[i].weight;
        if (slotWeight > 0.0f)
            RefVisitNode(walk, input, node, weight * slotWeight);
    }
}

struct ReferenceTree
{
    RefNode* nodes[kTreeNodes];
    uint64_t expectedHash = 0;

    ReferenceTree()
    {
        for (RefNode*& node : nodes)
        {
            // Placement new on malloc'd storage, so teardown needs an explicit destructor call
            // followed by free. The empty parentheses also zero the plain fields.
            node = new (std::malloc(sizeof(RefNode))) RefNode();
            // Zeroed memory gives both arrays size 0. Their storage below is not initialized, so
            // only entries under size may be read.
            node->block = static_cast<RefBlock*>(std::calloc(1, sizeof(RefBlock)));
            for (RefConnections* array : {&node->block->inputs, &node->block->outputs})
            {
                array->data = static_cast<RefConnection*>(std::malloc(sizeof(RefConnection) * kFanOut));
                array->capacity = kFanOut;
            }
            // Reserves the one output entry with a null node; the linking loop fills in the parent
            // later. The root's entry stays null.
            node->block->outputs.data[node->block->outputs.size++] = {0.0f, nullptr};
        }
        for (int i = 1; i < kTreeNodes; ++i)
        {
            RefConnections& parent = nodes[(i - 1) / kFanOut]->block->inputs;
            // Appends without a capacity check. That holds because (i - 1) / 4 yields the same
            // parent for at most four values of i, the capacity of the array.
            parent.data[parent.size++] = {1.0f, nodes[i]};
            nodes[i]->block->outputs.data[0].node = nodes[(i - 1) / kFanOut];
            expectedHash ^= Rotl(reinterpret_cast<uint64_t>(nodes[i]) * kPlayableTopologyHashMultiplier,
                                 static_cast<uint32_t>((i - 1) % kFanOut + 1));
        }
    }
    ~ReferenceTree()
    {
        for (RefNode* node : nodes)
        {
            // The arrays go before the block that points to them, and the block before its node.
            std::free(node->block->inputs.data);
            std::free(node->block->outputs.data);
            std::free(node->block);
            node->~RefNode();
            std::free(node);
        }
    }
};

void BM_TraverseReferenceTree(benchmark::State& state)
{
    ReferenceTree tree;
    const FrameData frame;
    VisitCount count;
    RefWalk walk{&RefCountVisit, &frame, &count, true, 0};
    for (auto _ : state)
    {
        count.visits = 0;
        // The walk XORs into the hash it finds, so without this reset a second pass would cancel
        // the first and leave 0.
        walk.hash = 0;
        walk.noScriptCallbacks = true;
        RefVisitNode(walk, tree.nodes[0], nullptr, 1.0f);
        benchmark::DoNotOptimize(walk.hash);
    }
    if (count.visits != kTreeNodes || walk.hash != tree.expectedHash || !walk.noScriptCallbacks)
        state.SkipWithError("the reference walk missed nodes or slots");
    state.SetItemsProcessed(state.iterations() * kTreeNodes);
}
BENCHMARK(BM_TraverseReferenceTree);
// bench-target: BM_TraversePlayables <= 1.5x BM_TraverseReferenceTree

// ---- connection blocks ----

void BM_BlockPoolAcquireRelease(benchmark::State& state)
{
    ConnectionBlockPool pool;
    // One block made beforehand, so every acquire pops.
    pool.Release(pool.Acquire(0));
    bool emptied = true;
    for (auto _ : state)
    {
        PlayableConnectionBlock* block = pool.Acquire(0);
        benchmark::DoNotOptimize(block);
        // A recycled block must come back with both arrays empty but the storage of its inputs
        // kept. The result is gathered over all iterations and tested once after the loop.
        emptied = emptied && block->inputs.empty() && block->outputs.empty() && block->inputs.capacity() >= 4;
        pool.Release(block);
    }
    // An allocated count of 1 shows that the loop reused the block made beforehand, and an in-use
    // count of 0 that each acquire was matched by a release.
    if (!emptied || pool.AllocatedCount(0) != 1 || pool.InUseCount(0) != 0)
        state.SkipWithError("the pool did not recycle its one block");
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_BlockPoolAcquireRelease);

// The same steps by hand: arrays of (data, size, capacity) on the C heap.
struct RefArray
{
    PlayableConnection* data;
    size_t size;
    size_t capacity;
};
// Deriving from AtomicNode lets the stack link the block itself, so a push allocates nothing, and
// a popped node can be cast back to the block.
struct RefPoolBlock : AtomicNode
{
    RefArray inputs;
    RefArray outputs;
};

void BM_BlockStackPopPush(benchmark::State& state)
{
    alignas(16) AtomicStack stack;
    std::atomic<int32_t> inUse{0};
    // Rounds the size up to a multiple of 64, as aligned_alloc expects of a size for that
    // alignment: 80 bytes, for example, become 128.
    constexpr size_t kBlockBytes = (sizeof(RefPoolBlock) + 63) / 64 * 64;
    auto* made = static_cast<RefPoolBlock*>(std::aligned_alloc(64, kBlockBytes));
    std::memset(made, 0, sizeof(RefPoolBlock));
    made->inputs = {static_cast<PlayableConnection*>(std::aligned_alloc(64, 64)), 0, 4};
    made->outputs = {static_cast<PlayableConnection*>(std::aligned_alloc(64, 64)), 0, 4};
    stack.Push(made);
    bool emptied = true;
    for (auto _ : state)
    {
        auto* block = static_cast<RefPoolBlock*>(stack.Pop());
        benchmark::DoNotOptimize(block);
        // Stands for the pool's in-use count. Relaxed order is enough because the counter
        // publishes no other data.
        inUse.fetch_add(1, std::memory_order_relaxed);
        block->inputs.size = 0;
        block->outputs.size = 0;
        emptied = emptied && block->inputs.size == 0 && block->outputs.size == 0 && block->inputs.capacity >= 4;
        inUse.fetch_sub(1, std::memory_order_relaxed);
        stack.Push(block);
    }
    // The last pop both checks that the same block is still there and takes it off the stack
    // before its memory is freed.
    if (!emptied || stack.Pop() != made || inUse.load() != 0)
        state.SkipWithError("the stack lost its block");
    std::free(made->inputs.data);
    std::free(made->outputs.data);
    std::free(made);
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_BlockStackPopPush);
// bench-target: BM_BlockPoolAcquireRelease <= 1.2x BM_BlockStackPopPush

// What a node would pay without the pool: two arrays of capacity 4.
void BM_MallocTwoArrays(benchmark::State& state)
{
    for (auto _ : state)
    {
        auto* inputs = static_cast<PlayableConnection*>(std::malloc(4 * sizeof(PlayableConnection)));
        auto* outputs = static_cast<PlayableConnection*>(std::malloc(4 * sizeof(PlayableConnection)));
        benchmark::DoNotOptimize(inputs);
        benchmark::DoNotOptimize(outputs);
        if (inputs == nullptr || outputs == nullptr)
        {
            state.SkipWithError("out of memory");
            // SkipWithError does not leave the loop by itself; without the break the null arrays
            // would be written to.
            break;
        }
        // One write into each array, which ClobberMemory keeps from being optimized away, so the
        // memory is touched as well as allocated.
        inputs[0] = {1.0f, nullptr};
        outputs[0] = {0.0f, nullptr};
        benchmark::ClobberMemory();
        std::free(inputs);
        std::free(outputs);
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_MallocTwoArrays);
} // namespace

// Replaces BENCHMARK_MAIN because the tree and pool benchmarks use engine allocators and managers,
// which plain reference code does not need.
int main(int argc, char** argv)
{
    return RunBenchmarksWithRuntimeStatics(argc, argv);
}
