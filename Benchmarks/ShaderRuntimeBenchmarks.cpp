// Shader property names beside a plain string-keyed hash map, in one run.
#include "Runtime/Shaders/FastPropertyName.h"

#include <benchmark/benchmark.h>

#include <string>
#include <unordered_map>
#include <vector>

namespace
{
constexpr int kNameCount = 256;

std::vector<std::string> MakeNames()
{
    std::vector<std::string> names;
    for (int i = 0; i < kNameCount; ++i)
        names.push_back("_MaterialProperty" + std::to_string(i));
    return names;
}

// Turning a registered name into its id again, as a material property sheet
// does when it reads a name.
void BM_FastPropertyNameInitRegistered(benchmark::State& state)
{
    InitializePropertyNameRegistry();
    const std::vector<std::string> names = MakeNames();
    for (const std::string& name : names)
    {
        FastPropertyName id;
        id.Init(name.c_str());
    }
    size_t i = 0;
    for (auto _ : state)
    {
        FastPropertyName id;
        id.Init(names[i++ % kNameCount].c_str());
        benchmark::DoNotOptimize(id.index);
    }
    CleanupPropertyNameRegistry();
}
BENCHMARK(BM_FastPropertyNameInitRegistered);

void BM_UnorderedMapLookup(benchmark::State& state)
{
    const std::vector<std::string> names = MakeNames();
    std::unordered_map<std::string, int> map;
    for (int i = 0; i < kNameCount; ++i)
        map.emplace(names[i], i);
    size_t i = 0;
    for (auto _ : state)
    {
        // The map is keyed by std::string: a lookup by C string builds one.
        auto it = map.find(names[i++ % kNameCount].c_str());
        benchmark::DoNotOptimize(it->second);
    }
}
BENCHMARK(BM_UnorderedMapLookup);
} // namespace

BENCHMARK_MAIN();
