// The animation blob allocator beside a plain bump allocator over
// aligned_alloc blocks doing the same work, and the converting read of a
// controller constant with and without its stored blob size.
#include "Runtime/Animation/Kinetra/Tests/KinetraTestSupport.h"
#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/Core/Misc/RuntimeStatic.h"
#include "Runtime/Core/Threads/ThreadId.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <random>

namespace
{
struct Request
{
    uint32_t size;
    uint32_t alignment;
};

constexpr size_t kRequests = 10000;

const std::vector<Request>& Requests()
{
    static const std::vector<Request> requests = [] {
        std::mt19937 random(7);
        std::uniform_int_distribution<uint32_t> size(24, 64);
        const uint32_t alignments[] = {4, 8, 16};
        std::vector<Request> r(kRequests);
        for (size_t i = 0; i < kRequests; ++i)
            r[i] = Request{size(random), alignments[i % 3]};
        return r;
    }();
    return requests;
}

uintptr_t AlignUp(uintptr_t p, uintptr_t alignment)
{
    return (p + alignment - 1) & ~(alignment - 1);
}

// Every pointer non-null and aligned as asked: the row did its work.
bool CheckedAll(const std::vector<Request>& requests, void* const* results)
{
    for (size_t i = 0; i < requests.size(); ++i)
        if (results[i] == nullptr || reinterpret_cast<uintptr_t>(results[i]) % requests[i].alignment != 0)
            return false;
    return true;
}

void BM_ChainedAllocator(benchmark::State& state)
{
    const std::vector<Request>& requests = Requests();
    std::vector<void*> results(requests.size());
    bool ok = true;
    for (auto _ : state)
    {
        kinetra::memory::ChainedAllocator allocator;
        for (size_t i = 0; i < requests.size(); ++i)
            results[i] = allocator.Allocate(requests[i].size, requests[i].alignment);
        benchmark::DoNotOptimize(results.data());
        ok = ok && CheckedAll(requests, results.data());
    }
    if (!ok)
        state.SkipWithError("an allocation failed or was misaligned");
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * requests.size()));
}
BENCHMARK(BM_ChainedAllocator);

// The same bump work: 4096-byte blocks from aligned_alloc (larger when a
// request needs it) chained through their first word, freed at the end.
void BM_ReferenceBumpAllocator(benchmark::State& state)
{
    const std::vector<Request>& requests = Requests();
    std::vector<void*> results(requests.size());
    constexpr uintptr_t kBlock = 4096, kHeader = 16;
    bool ok = true;
    for (auto _ : state)
    {
        void* head = nullptr;
        void* tail = nullptr;
        uintptr_t current = 0, end = 0;
        for (size_t i = 0; i < requests.size(); ++i)
        {
            const uintptr_t needed = requests[i].size + requests[i].alignment - 1;
            if (current + needed > end)
            {
                const uintptr_t capacity = needed > kBlock ? AlignUp(needed, 64) : kBlock;
                void* block = std::aligned_alloc(64, capacity + kHeader);
                *static_cast<void**>(block) = nullptr;
                if (tail != nullptr)
                    *static_cast<void**>(tail) = block;
                else
                    head = block;
                tail = block;
                current = reinterpret_cast<uintptr_t>(block) + kHeader;
                end = current + capacity;
            }
            const uintptr_t p = AlignUp(current, requests[i].alignment);
            results[i] = reinterpret_cast<void*>(p);
            current = p + requests[i].size;
        }
        benchmark::DoNotOptimize(results.data());
        ok = ok && CheckedAll(requests, results.data());
        for (void* block = head; block != nullptr;)
        {
            void* next = *static_cast<void**>(block);
            std::free(block);
            block = next;
        }
    }
    if (!ok)
        state.SkipWithError("an allocation failed or was misaligned");
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * requests.size()));
}
BENCHMARK(BM_ReferenceBumpAllocator);

// Shown beside them without a target: each request from the C heap.
void BM_AlignedAllocOneByOne(benchmark::State& state)
{
    const std::vector<Request>& requests = Requests();
    std::vector<void*> results(requests.size());
    bool ok = true;
    for (auto _ : state)
    {
        for (size_t i = 0; i < requests.size(); ++i)
            results[i] = std::aligned_alloc(requests[i].alignment,
                                            AlignUp(requests[i].size, requests[i].alignment));
        benchmark::DoNotOptimize(results.data());
        ok = ok && CheckedAll(requests, results.data());
        for (void* p : results)
            std::free(p);
    }
    if (!ok)
        state.SkipWithError("an allocation failed or was misaligned");
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * requests.size()));
}
BENCHMARK(BM_AlignedAllocOneByOne);

// A controller of 100 states, stored in the current layout.
const tools::BuiltObject& StoredController(bool withSize)
{
    static const auto build = [](uint32_t size) {
        namespace ad = tools::animation;
        ad::ControllerData c;
        ad::State state;
        state.transitions = {ad::Transition{{{3, 1, 0.5f, 0}}, 1}, ad::Transition{}};
        state.blendTreeIndices = {0};
        ad::BlendNode leaf;
        leaf.clipID = 0;
        state.blendTrees = {ad::BlendTree{{leaf}}};
        c.stateMachines = {ad::StateMachine{std::vector<ad::State>(100, state), {}, {}, 0, 1}};
        c.layers = {ad::Layer{}};
        c.values = {{1, 0, 1, 0}};
        c.defaults.floats = {0};
        c.controllerSize = size;
        return ad::WriteAnimatorController(c);
    };
    static const tools::BuiltObject without = build(0);
    // The blob's size as a first read lays it out.
    static const tools::BuiltObject with = [] {
        kinetra::AnimatorControllerFields fields;
        kinetra_test::ReadController(without, fields);
        size_t used = 0;
        const auto& a = fields.m_Allocator;
        for (const auto* b = a.GetHead(); b != nullptr; b = b->next)
            used += b == a.GetTail() ? static_cast<size_t>(a.GetCurrent() - b->data) : b->capacity;
        return build(static_cast<uint32_t>(used));
    }();
    return withSize ? with : without;
}

void BM_ControllerConvertingRead(benchmark::State& state)
{
    const tools::BuiltObject& stored = StoredController(state.range(0) != 0);
    // The stored tree and the data are made once; each read is the reader's work.
    TypeTree tree;
    kinetra_test::ToTypeTree(stored.tree, tree);
    std::vector<uint8_t> bytes = stored.data;
    uint8_t* block = bytes.data();
    MemoryCacherReadBlocks memory(&block, bytes.size(), bytes.size());
    bool ok = true;
    for (auto _ : state)
    {
        kinetra::AnimatorControllerFields fields;
        std::string name;
        ConvertingBinaryReader reader;
        CacheCursorReader& cursor = reader.SetupRead(tree.Root(), 0, bytes.size(), 0, kMemAnimation);
        cursor.Begin(memory, 0, bytes.size());
        kinetra::ReadAnimatorControllerConverting(reader, name, fields);
        ok = ok && !cursor.HasFailed();
        cursor.End();
        ok = ok && fields.m_Controller != nullptr && fields.m_Controller->m_StateMachineArray.size() == 1 &&
             fields.m_Controller->m_StateMachineArray[0]->m_StateConstantArray.size() == 100;
        benchmark::DoNotOptimize(fields.m_Controller);
    }
    if (!ok)
        state.SkipWithError("the controller was not read");
    state.SetLabel(state.range(0) != 0 ? "with m_ControllerSize" : "without m_ControllerSize");
}
BENCHMARK(BM_ControllerConvertingRead)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);
} // namespace

int main(int argc, char** argv)
{
    SetMainThreadID(GetCurrentThreadID());
    GetMemoryManager().ThreadInitialize(0x100000);
    RuntimeStaticRegistry::InitializeAll();
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    RuntimeStaticRegistry::CleanupAll();
    return 0;
}
