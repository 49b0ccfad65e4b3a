// Feeds fuzzed bytes to the kit's readers of cooked meshes, which read baked
// collision meshes from bundles: byte 0 odd reads a convex mesh, even a
// triangle mesh. Damaged data must be refused with an error report, never
// crash, never take memory the input cannot justify, and a mesh that is read
// never names a vertex beyond its count.

#include "Fuzz/PhysicsKitCookedMesh/CookedMeshHost.h"

#include <cstdint>
#include <cstdlib>

namespace
{
void CheckIndices(const physx::PxU32* indices, size_t count, physx::PxU32 vertices)
{
    for (size_t i = 0; i < count; ++i)
        if (indices[i] >= vertices)
            std::abort();
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1)
        return 0;
    CookedMeshHost host(size);
    if (!host.physics)
        return 0;
    CookedMeshHost::Source source(data + 1, size - 1);
    const int before = host.errors.reports;
    if (data[0] & 1)
    {
        physx::PxConvexMesh* mesh = host.physics->createConvexMesh(source);
        if (mesh)
            mesh->release();
        else if (host.errors.reports == before)
            std::abort();
    }
    else
    {
        physx::PxTriangleMesh* mesh = host.physics->createTriangleMesh(source);
        if (mesh)
        {
            CheckIndices(mesh->getTriangles(), size_t(mesh->getNbTriangles()) * 3, mesh->getNbVertices());
            mesh->release();
        }
        else if (host.errors.reports == before)
            std::abort();
    }
    return 0;
}
