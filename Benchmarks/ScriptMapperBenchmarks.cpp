// Finding shaders by name through the shader name map beside a linear strcmp
// scan of the same 200 (name, shader) pairs. Reported, not asserted.

#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/Core/Misc/RuntimeStatic.h"
#include "Runtime/Core/Threads/ThreadId.h"
#include "Runtime/Objects/ClassRegistry.h"
#include "Runtime/Shaders/ScriptMapper.h"
#include "Runtime/Shaders/Shader.h"

#include <benchmark/benchmark.h>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

namespace
{
// Also sets how long the linear scan is. The numeric part of each name, i * 7919 % 1000, does not
// repeat for i below 1000, so all 200 names differ.
constexpr int kShaderCount = 200;

// names[i] belongs to shaders[i]; the linear scan relies on this pairing. The pointers are plain,
// and main destroys the objects after the run.
struct NamedShaders
{
    std::vector<std::string> names;
    std::vector<Shader*> shaders;
    ScriptMapper* mapper = nullptr;
};

NamedShaders& World()
{
    static NamedShaders world;
    return world;
}

// Needs the classes registered, since it produces objects by class ID, and must finish before any
// benchmark runs. For i = 1 the name is "Hidden/Internal-919/Variant".
void BuildWorld()
{
    NamedShaders& world = World();
    world.mapper = static_cast<ScriptMapper*>(Object::Produce(ScriptMapper::kClassID));
    for (int i = 0; i < kShaderCount; ++i)
    {
        // Shared prefixes, as real shader names have.
        std::string name = (i % 3 == 0   ? "Legacy Shaders/"
                            : i % 3 == 1 ? "Hidden/Internal-"
                                         : "Custom/Effects/") +
                           std::to_string(i * 7919 % 1000) + "/Variant";
        Shader* shader = static_cast<Shader*>(Object::Produce(Shader::kClassID));
        world.names.push_back(name);
        world.shaders.push_back(shader);
        world.mapper->m_Shaders.m_ObjectToName.emplace(PPtr<Shader>(shader->GetInstanceID()), name);
    }
    // The loop writes straight into m_ObjectToName, so the name index is rebuilt once after the
    // last insertion and before the first lookup.
    world.mapper->m_Shaders.RebuildNameIndex();
}

void BM_ScriptMapperFindShader(benchmark::State& state)
{
    NamedShaders& world = World();
    size_t next = 0;
    size_t found = 0;
    for (auto _ : state)
    {
        Shader* shader = world.mapper->FindShader(world.names[next]);
        benchmark::DoNotOptimize(std::as_const(shader));
        found += shader != nullptr ? 1 : 0;
        // Steps through the names in turn and wraps from 199 to 0, in the same order as the linear
        // scan.
        next = next + 1 == world.names.size() ? 0 : next + 1;
    }
    // Each iteration should add exactly one hit, so a single null result makes the counts differ.
    // Which shader came back is not compared.
    if (found != size_t(state.iterations()))
        state.SkipWithError("FindShader missed names it holds");
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_ScriptMapperFindShader);

// The reference: every pair compared in order, the last match kept.
void BM_LinearStrcmpScan(benchmark::State& state)
{
    NamedShaders& world = World();
    size_t next = 0;
    for (auto _ : state)
    {
        const char* wanted = world.names[next].c_str();
        Shader* found = nullptr;
        for (size_t i = 0; i < world.names.size(); ++i)
            if (std::strcmp(world.names[i].c_str(), wanted) == 0)
                found = world.shaders[i];
        benchmark::DoNotOptimize(found);
        next = next + 1 == world.names.size() ? 0 : next + 1;
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_LinearStrcmpScan);
} // namespace

int main(int argc, char** argv)
{
    SetMainThreadID(GetCurrentThreadID());
    GetMemoryManager().ThreadInitialize(0x100000);
    RuntimeStaticRegistry::InitializeAll();
    // The callbacks are tied to the class IDs first, because RegisterAllClasses and then
    // BuildWorld depend on them.
    RegisterClassCallbacks(Shader::kClassID, &Shader::RegisterClass, nullptr, nullptr, nullptr);
    RegisterClassCallbacks(ScriptMapper::kClassID, &ScriptMapper::RegisterClass, nullptr, nullptr, nullptr);
    Object::RegisterAllClasses();
    BuildWorld();

    benchmark::Initialize(&argc, argv);
    // Initialize removes the flags it knows from argv, so whatever remains is an unknown argument.
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();

    // Teardown reverses the setup: objects first, then classes, runtime statics and the thread's
    // memory.
    DestroySingleObject(World().mapper);
    for (Shader* shader : World().shaders)
        DestroySingleObject(shader);
    Object::CleanupAllClasses();
    RuntimeStaticRegistry::CleanupAll();
    GetMemoryManager().ThreadCleanup();
    return 0;
}
