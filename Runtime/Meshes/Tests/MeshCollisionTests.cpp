/*
 * Checks two owners of mesh resources by the calls they make to recording fakes: collision data
 * that cooks the kinds its usage flags ask for, and a reference-counted buffer that can be made
 * unique to one holder. In both, the fake must outlive the object under test for the releases to
 * be seen.
 */
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/Tests/RecordingGfxDevice.h"
#include "Runtime/Meshes/MeshCollision.h"
#include "Runtime/Meshes/SharedGfxBuffer.h"
#include "Runtime/Meshes/Tests/RecordingPhysics.h"
#include "Runtime/Objects/Tests/ObjectTestSupport.h"

#include <cstdint>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace
{
// The physics fake only passes the mesh on; any address serves.
Mesh& SomeMesh()
{
    // The bytes never become a real Mesh, so the reference may be passed on but not read through.
    // Being static, they give the same address on each call.
    alignas(16) static unsigned char storage[16];
    return reinterpret_cast<Mesh&>(storage);
}
} // namespace

TEST(MeshCollisionData, CooksEachWantedKindOnceAndReleasesTrianglesFirst)
{
    struct Case
    {
        int32_t usage;
        std::vector<std::string> cooked;
    };
    const Case cases[] = {
        {0, {}},
        {kMeshUsageConvexCollision, {"Cook 1 identity 0"}},
        {kMeshUsageTriangleCollision, {"Cook 0 identity 0"}},
        {kMeshUsageConvexCollision | kMeshUsageTriangleCollision, {"Cook 0 identity 0", "Cook 1 identity 0"}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.usage);
        // A fresh fake for each case starts its handle numbers at 1 again.
        RecordingPhysics physics;
        {
            // The inner scope destroys data while physics is still alive, so the destructor's
            // releases are recorded.
            MeshCollisionData data;
            data.MarkDirty();
            EXPECT_FALSE(data.IsDirty()) << "nothing cooked: nothing to rebuild";
            data.Cook(SomeMesh(), c.usage);
            // The second call must add nothing to the recorded calls.
            data.Cook(SomeMesh(), c.usage);
            EXPECT_EQ(physics.calls, c.cooked);
            data.MarkDirty();
            EXPECT_EQ(data.IsDirty(), !c.cooked.empty());
            physics.calls.clear();
        }
        std::vector<std::string> released;
        if ((c.usage & kMeshUsageTriangleCollision) != 0)
            released.push_back("ReleaseTriangle 1");
        // Numbers follow the order of cooking. With both kinds the triangle mesh is cooked first
        // and gets 1, so the convex mesh is 2; alone it is 1.
        if ((c.usage & kMeshUsageConvexCollision) != 0)
            released.push_back(c.usage == kMeshUsageConvexCollision ? "ReleaseConvex 1" : "ReleaseConvex 2");
        EXPECT_EQ(physics.calls, released) << "the destructor releases what was cooked";
    }

    // Without the physics module nothing is cooked, and nothing breaks.
    MeshCollisionData alone;
    // No RecordingPhysics is alive at this point.
    alone.Cook(SomeMesh(), kMeshUsageConvexCollision | kMeshUsageTriangleCollision);
    EXPECT_EQ(alone.GetConvexMesh(), nullptr);
    EXPECT_EQ(alone.GetTriangleMesh(), nullptr);
}

TEST(SharedGfxBuffer, MakeUniqueGivesASharedBuffersCallerAFreshOneOfTheSameKind)
{
    RuntimeForTest runtime;
    RecordingGfxDevice device;
    SetGfxDevice(&device);
    for (bool index : {true, false})
    {
        SCOPED_TRACE(index);
        GfxBuffer* original = index ? static_cast<GfxBuffer*>(device.CreateIndexBuffer())
                                    : static_cast<GfxBuffer*>(device.CreateVertexBuffer());
        SharedGfxBuffer* shared = SharedGfxBuffer::Create(original);
        EXPECT_EQ(SharedGfxBuffer::MakeUnique(shared), shared) << "a single holder keeps its buffer";

        shared->AddRef();
        // The caller's reference moves to the new buffer: the shared one drops from two holders to
        // one, and mine starts with one. The caller must therefore not release shared for the
        // reference it gave up.
        SharedGfxBuffer* mine = SharedGfxBuffer::MakeUnique(shared);
        ASSERT_NE(mine, shared);
        EXPECT_EQ(shared->GetRefCount(), 1);
        EXPECT_EQ(mine->GetRefCount(), 1);
        EXPECT_EQ(shared->GetBuffer(), original);
        ASSERT_NE(mine->GetBuffer(), nullptr);
        EXPECT_NE(mine->GetBuffer(), original);
        EXPECT_EQ(mine->GetBuffer()->GetKind(), original->GetKind());

        // Forgets the calls that created the buffers, so just the two deletions are counted.
        device.calls.clear();
        mine->Release();
        shared->Release();
        ASSERT_EQ(device.calls.size(), 2u) << "each last release deletes its buffer";
        EXPECT_EQ(device.calls[0].rfind("DeleteBuffer", 0), 0u);
        EXPECT_EQ(device.calls[1].rfind("DeleteBuffer", 0), 0u);
    }
    // The device is a local object and must not stay current after the test ends.
    SetGfxDevice(nullptr);
}
