// Reads a mesh from arbitrary bytes through the plain, byte-swapped and
// converting readers, then extracts its collision data: positions, the
// triangle list of its sub-meshes and the weld. Damaged sub-meshes, strips
// and indices must give the extraction's errors, never a read or write
// outside the arrays, and a successful extraction names only welded
// vertices.

#include "Fuzz/FuzzBlocks.h"
#include "Fuzz/FuzzManagerClasses.h"
#include "Fuzz/FuzzObjectReads.h"
#include "Runtime/Meshes/Mesh.h"
#include "Runtime/Physics/CollisionMesh.h"

#include <cstdlib>

namespace
{
bool StartCollisionMeshFuzzRuntime()
{
    return StartManagerClassesFuzzRuntime({{Mesh::kClassID, &Mesh::RegisterClass}});
}

void ExtractCollisionFromFuzzedMesh(Mesh& mesh)
{
    dynamic_array<Vector3f> positions(kMemTempAlloc);
    dynamic_array<uint16_t> indices(kMemTempAlloc), remap(kMemTempAlloc);
    if (!ExtractCollisionMeshData(mesh, positions, indices, remap))
        return;
    for (uint16_t index : indices)
        if (index >= positions.size())
            std::abort();
    if (indices.size() % 3 != 0)
        std::abort();
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool started = StartCollisionMeshFuzzRuntime();
    (void)started;
    FuzzBlocks blocks(data, size);
    auto* mesh = static_cast<Mesh*>(Object::Produce(Mesh::kClassID, 0, kMemBaseObject, kCreateObjectDefault));
    if (mesh != nullptr)
    {
        ReadObjectEveryWay(*mesh, blocks, size, 0, [](Mesh& read) { ExtractCollisionFromFuzzedMesh(read); });
        DestroySingleObject(mesh);
    }
    return 0;
}
