// Mesh edits beside plain copies: SetVertices of 65,535 positions into an
// existing position channel beside memcpy of the same bytes.

#include "Benchmarks/SystemAllocator.h"
#include "Runtime/Core/Math/Vector3.h"
#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/Core/Misc/RuntimeStatic.h"
#include "Runtime/Core/Threads/ThreadId.h"
#include "Runtime/Meshes/Mesh.h"
#include "Runtime/Objects/ClassRegistry.h"
#include "Runtime/Objects/EditorExtension.h"
#include "Runtime/Objects/NamedObject.h"

#include <benchmark/benchmark.h>
#include <cstring>
#include <vector>

namespace
{
// Both benchmarks move this many positions out of the same array, so their times per iteration
// compare directly.
constexpr uint32_t kVertices = 65535;

const std::vector<Vector3f>& Positions()
{
    static const std::vector<Vector3f> positions = []
    {
        std::vector<Vector3f> p(kVertices);
        // Item 1000 becomes (232, 3, 6); over the whole array x and y span 0 to 255 and z spans 0
        // to 6.
        for (uint32_t i = 0; i < kVertices; ++i)
            p[i] = Vector3f(float(i % 256), float(i / 256), float(i % 7));
        return p;
    }();
    return positions;
}

void BM_SetVertices(benchmark::State& state)
{
    Mesh* mesh = static_cast<Mesh*>(Object::Produce(Mesh::kClassID, 0, kMemBaseObject, kCreateObjectDefault));
    // This untimed call also builds the static positions, so the loop times only repeated writes
    // of the same vertex count.
    mesh->SetVertices(Positions().data(), kVertices);
    for (auto _ : state)
    {
        mesh->SetVertices(Positions().data(), kVertices);
        benchmark::ClobberMemory();
    }
    if (mesh->GetVertexCount() != kVertices)
        state.SkipWithError("the mesh holds another number of vertices");
    // The library may call this function several times while it settles the iteration count, and
    // each call produces its own mesh.
    DestroySingleObject(mesh);
}
BENCHMARK(BM_SetVertices)->Unit(benchmark::kMicrosecond);

void BM_MemcpyReference(benchmark::State& state)
{
    sys::Bytes destination(kVertices * sizeof(Vector3f));
    for (auto _ : state)
    {
        std::memcpy(destination.data(), Positions().data(), kVertices * sizeof(Vector3f));
        // Nothing reads the destination, so without this barrier the compiler could drop the copy.
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_MemcpyReference)->Unit(benchmark::kMicrosecond);
// bench-target: BM_SetVertices <= 3x BM_MemcpyReference
} // namespace

int main(int argc, char** argv)
{
    SetMainThreadID(GetCurrentThreadID());
    GetMemoryManager().ThreadInitialize(0x100000);
    RuntimeStaticRegistry::InitializeAll();
    // Base classes are registered ahead of Mesh, and all of this precedes the benchmark that
    // produces one.
    RegisterClassCallbacks(EditorExtension::kClassID, &EditorExtension::RegisterClass, nullptr, nullptr, nullptr);
    RegisterClassCallbacks(NamedObject::kClassID, &NamedObject::RegisterClass, nullptr, nullptr, nullptr);
    RegisterClassCallbacks(Mesh::kClassID, &Mesh::RegisterClass, nullptr, nullptr, nullptr);
    Object::RegisterAllClasses();

    benchmark::Initialize(&argc, argv);
    // Initialize strips the flags it knows from argv, so whatever remains is unrecognised and ends
    // the run with 1.
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    Object::CleanupAllClasses();
    return 0;
}
