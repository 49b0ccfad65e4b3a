// AtomicStack against a std::mutex guarded std::vector: four threads each push
// a node and pop one per iteration, so the list is contended on every call.
#include "Runtime/Core/Threads/AtomicStack.h"

#include <benchmark/benchmark.h>

#include <mutex>
#include <vector>

namespace
{
constexpr int kThreads = 4;

// Nodes move between threads, so they outlive every benchmark thread.
AtomicNode* SharedNode(int threadIndex)
{
    static AtomicNode nodes[kThreads] = {};
    return &nodes[threadIndex];
}

void BM_AtomicStackPushPop(benchmark::State& state)
{
    static AtomicStack stack;
    AtomicNode* held = SharedNode(state.thread_index());
    for (auto _ : state)
    {
        stack.Push(held);
        // Never null: this thread pushed one more node than it popped.
        held = stack.Pop();
        benchmark::DoNotOptimize(held);
        if (held == nullptr)
        {
            state.SkipWithError("the stack lost a node");
            break;
        }
    }
    state.SetItemsProcessed(state.iterations() * 2);
}
BENCHMARK(BM_AtomicStackPushPop)->Threads(kThreads)->UseRealTime();

void BM_MutexVectorPushPop(benchmark::State& state)
{
    static std::mutex mutex;
    static std::vector<AtomicNode*> nodes = []
    {
        std::vector<AtomicNode*> v;
        v.reserve(kThreads);
        return v;
    }();
    AtomicNode* held = SharedNode(state.thread_index());
    for (auto _ : state)
    {
        {
            std::lock_guard<std::mutex> lock(mutex);
            nodes.push_back(held);
        }
        {
            std::lock_guard<std::mutex> lock(mutex);
            held = nodes.back();
            nodes.pop_back();
        }
        benchmark::DoNotOptimize(held);
    }
    state.SetItemsProcessed(state.iterations() * 2);
}
BENCHMARK(BM_MutexVectorPushPop)->Threads(kThreads)->UseRealTime();
} // namespace

BENCHMARK_MAIN();
