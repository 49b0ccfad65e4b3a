// Writes the seed corpus of PhysicsKitCookedMeshFuzzer into the folder given
// on the command line: meshes cooked by the kit's own cooker, byte 0 saying
// which reader they are for (1 convex, 0 triangles).

#include "Fuzz/CorpusFiles.h"
#include "Fuzz/PhysicsKitCookedMesh/CookedMeshHost.h"

#include <cmath>
#include <vector>

namespace
{
// Cooks two convex hulls and two triangle meshes in memory and writes each to its own file. Sink
// collects the cooker's output behind a leading kind byte, which the fuzzer strips before it hands
// the rest to a reader. A mesh that fails to cook or write does not stop the others; it only turns
// the exit code to 1.
struct Sink : physx::PxOutputStream
{
    explicit Sink(uint8_t kind) : bytes{kind} {}
    physx::PxU32 write(const void* src, physx::PxU32 n) override
    {
        bytes.insert(bytes.end(), static_cast<const uint8_t*>(src), static_cast<const uint8_t*>(src) + n);
        return n;
    }
    std::vector<uint8_t> bytes;
};
} // namespace

int main(int argc, char** argv)
{
    if (argc != 2)
    {
        std::fprintf(stderr, "usage: MakePhysicsKitCookedMeshCorpus <folder>\n");
        return 2;
    }
    CookedMeshHost host(1u << 20);
    physx::PxCookingParams params(host.physics->getTolerancesScale());
    physx::PxCooking* cooking = PxCreateCooking(physx::PX_PHYSICS_VERSION, *host.foundation, params);
    bool ok = true;

    // A cube and a rough sphere.
    std::vector<physx::PxVec3> cube, ball;
    // Bits 0, 1 and 2 of i pick the signs of x, y and z: i = 5 gives (1, -1, 1).
    for (int i = 0; i < 8; ++i)
        cube.push_back(physx::PxVec3(i & 1 ? 1.f : -1.f, i & 2 ? 1.f : -1.f, i & 4 ? 1.f : -1.f));
    for (int i = 0; i < 6; ++i)
        for (int j = 0; j < 8; ++j)
        {
            // The half step keeps the rings off the poles, where all 8 points would coincide; the
            // first ring lies at 15 degrees.
            const float a = 3.14159265f * (i + 0.5f) / 6, b = 6.2831853f * j / 8;
            ball.push_back(physx::PxVec3(std::sin(a) * std::cos(b), std::cos(a), std::sin(a) * std::sin(b)));
        }
    const std::pair<const char*, std::vector<physx::PxVec3>*> hulls[] = {{"convex_cube", &cube}, {"convex_ball", &ball}};
    for (const auto& [name, points] : hulls)
    {
        physx::PxConvexMeshDesc desc;
        desc.points = {physx::PxU32(points->size()), 12, points->data()};
        desc.flags = physx::PxConvexFlag::eCOMPUTE_CONVEX;
        Sink sink(1);
        // ok comes last so that an earlier failure does not skip this cook and write.
        ok = cooking->cookConvexMesh(desc, sink) && WriteCorpusFile(argv[1], name, sink.bytes) && ok;
    }

    // A 3x3 grid of quads with 16-bit indices, and the same flipped.
    std::vector<physx::PxVec3> grid;
    std::vector<uint16_t> tris;
    for (int z = 0; z < 4; ++z)
        for (int x = 0; x < 4; ++x)
            grid.push_back(physx::PxVec3(float(x), 0.1f * float(x * z), float(z)));
    for (int z = 0; z < 3; ++z)
        for (int x = 0; x < 3; ++x)
        {
            // v is the quad's low corner in rows of 4 vertices: x = 1, z = 2 gives 9 and the
            // triangles 9, 13, 10 and 10, 13, 14.
            const uint16_t v = uint16_t(z * 4 + x);
            tris.insert(tris.end(), {v, uint16_t(v + 4), uint16_t(v + 1), uint16_t(v + 1), uint16_t(v + 4), uint16_t(v + 5)});
        }
    const std::pair<const char*, physx::PxU16> meshes[] = {
        {"triangles_grid", physx::PxMeshFlag::e16_BIT_INDICES},
        {"triangles_flipped", physx::PxU16(physx::PxMeshFlag::e16_BIT_INDICES | physx::PxMeshFlag::eFLIPNORMALS)}};
    for (const auto& [name, flags] : meshes)
    {
        physx::PxTriangleMeshDesc desc;
        desc.points = {physx::PxU32(grid.size()), 12, grid.data()};
        // The 54 indices make 18 triangles, 6 bytes apart because each is three 16-bit indices.
        desc.triangles = {physx::PxU32(tris.size() / 3), 6, tris.data()};
        desc.flags = flags;
        Sink sink(0);
        ok = cooking->cookTriangleMesh(desc, sink) && WriteCorpusFile(argv[1], name, sink.bytes) && ok;
    }
    // The host's destructor releases the foundation and checks for live blocks, so the cooker has
    // to go first.
    cooking->release();
    return ok ? 0 : 1;
}
