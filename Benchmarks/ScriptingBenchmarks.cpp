// Managed class to engine class id: the script manager's sorted reverse map
// beside a hash map of the same pairs.
#include "Platform/ScriptRuntime/Metadata.h"
#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/Core/Misc/RuntimeStatic.h"
#include "Runtime/Core/Threads/ThreadId.h"
#include "Runtime/Scripting/ScriptingManager.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <random>
#include <unordered_map>
#include <utility>
#include <vector>

namespace
{
// As many managed classes as the build maps (engine classes and parameter types).
constexpr int kClassCount = 90;

// Fills the protected reverse map directly, without registering real classes. Class i gets id 3 *
// i, so class 10 maps to 30; Fixture gives its hash map the same pairs.
class FilledManager : public ScriptingManager
{
public:
    FilledManager(const srt::Class* classes, int count) : ScriptingManager(kMemBaseObject, kCreateObjectDefault)
    {
        for (int i = 0; i < count; ++i)
            m_ClassToClassID.emplace_back(&classes[i], i * 3);
        // The lookup relies on this order by class pointer, so the sort has to follow the last
        // insertion.
        std::sort(m_ClassToClassID.begin(), m_ClassToClassID.end(),
                  [](const auto& a, const auto& b) { return std::less<ScriptingClassPtr>()(a.first, b.first); });
    }
};

struct Fixture
{
    Fixture()
    {
        // Thread id, memory manager and runtime statics are set up in this order before the
        // manager is created. The classes array already exists, as member initialisers run before
        // this body.
        SetMainThreadID(GetCurrentThreadID());
        GetMemoryManager().ThreadInitialize(0x100000);
        RuntimeStaticRegistry::InitializeAll();
        manager = new FilledManager(classes.get(), kClassCount);
        for (int i = 0; i < kClassCount; ++i)
            reference[&classes[i]] = i * 3;
        // The fixed seed gives both rows the same query sequence in every run.
        std::mt19937 random(7);
        for (int i = 0; i < 1024; ++i)
            queries.push_back(&classes[random() % kClassCount]);
    }
    std::unique_ptr<srt::Class[]> classes{new srt::Class[kClassCount]};
    FilledManager* manager = nullptr; // lives until the process ends
    std::unordered_map<const srt::Class*, int> reference;
    std::vector<ScriptingClassPtr> queries;
};

Fixture& GetFixture()
{
    static Fixture fixture;
    return fixture;
}

void BM_ScriptingClassToClassID(benchmark::State& state)
{
    Fixture& f = GetFixture();
    size_t i = 0;
    int64_t found = 0;
    for (auto _ : state)
    {
        // The mask wraps the index over the 1024 queries, 1024 going back to 0; it works only
        // while the count is a power of two and one more than the mask.
        const int32_t id = f.manager->ScriptingClassToClassID(f.queries[i++ & 1023]);
        benchmark::DoNotOptimize(std::as_const(id));
        // Ids start at 0, so 0 counts as found and only a negative id is a miss.
        found += id >= 0 ? 1 : 0;
    }
    if (found == 0)
        state.SkipWithError("no class was found");
}
BENCHMARK(BM_ScriptingClassToClassID);

void BM_UnorderedMapReference(benchmark::State& state)
{
    Fixture& f = GetFixture();
    size_t i = 0;
    for (auto _ : state)
    {
        auto it = f.reference.find(f.queries[i++ & 1023]);
        benchmark::DoNotOptimize(it == f.reference.end() ? -1 : it->second);
    }
}
BENCHMARK(BM_UnorderedMapReference);
// "The same order of magnitude":
// bench-target: BM_ScriptingClassToClassID <= 10x BM_UnorderedMapReference
} // namespace

BENCHMARK_MAIN();
