/*
 * Covers the path from a Mesh to a cooked physics mesh. ExtractCollisionMeshData welds equal
 * positions and turns sub-meshes into a triangle list, or fails with a logged reason; the cooking
 * functions then build kit objects directly or bake bytes that can be loaded again. MemoryStream,
 * a growable byte buffer with separate read and write progress, is tested on its own. The fixture
 * registers the Mesh class and installs a recording graphics device around the physics setup.
 */
#include "Runtime/Core/Math/Matrix4x4.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/Tests/RecordingGfxDevice.h"
#include "Runtime/Meshes/Mesh.h"
#include "Runtime/Meshes/SharedMeshData.h"
#include "Runtime/Physics/CollisionMesh.h"
#include "Runtime/Physics/Tests/PhysicsTestSupport.h"

#include <cmath>
#include <functional>
#include <cstring>
#include <limits>

using namespace physics_test;
using namespace physx;

namespace
{
class CollisionMeshTest : public PhysicsTest
{
protected:
    void SetUp() override
    {
        // Meshes here are made by class id through Object::Produce, so the class has to be
        // registered before a test body runs.
        RegisterClassCallbacks(Mesh::kClassID, &Mesh::RegisterClass, nullptr, nullptr, nullptr);
        PhysicsTest::SetUp();
        SetGfxDevice(&m_Device);
    }
    void TearDown() override
    {
        // The base teardown runs while the device is still installed. The global pointer is
        // cleared afterwards because m_Device dies with the fixture.
        PhysicsTest::TearDown();
        SetGfxDevice(nullptr);
    }

    // A named mesh of the positions with one sub-mesh of the indices.
    Mesh& MakeCollisionSourceMesh(const std::vector<Vector3f>& positions, const std::vector<uint16_t>& indices,
                                  int32_t topology = 0)
    {
        // In these tests topology 0 is a triangle list, 1 a strip, 2 quads and 3 lines.
        Mesh& mesh = *static_cast<Mesh*>(Object::Produce(Mesh::kClassID));
        mesh.SetName("Rock");
        EXPECT_TRUE(mesh.SetVertices(positions.data(), static_cast<uint32_t>(positions.size())));
        EXPECT_TRUE(
            mesh.SetIndices(indices.data(), static_cast<uint32_t>(indices.size()), 0, topology, Mesh::kIndices16Bit));
        return mesh;
    }
    // Two triangles sharing an edge, stored on six vertices.
    Mesh& MakeQuadOfSixVertices()
    {
        return MakeCollisionSourceMesh({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}},
                                       {0, 1, 2, 3, 4, 5});
    }
    static Matrix4x4f Identity()
    {
        Matrix4x4f m;
        m.SetIdentity();
        return m;
    }

    RecordingGfxDevice m_Device;
};

// The leading blank separates a failure message from the description; GetMeshDescriptionForLog
// returns the text without it.
const char* const kRockDescription = " Mesh asset path \"\" Mesh name \"Rock\"";

TEST_F(CollisionMeshTest, TwoTrianglesOnSixVerticesWeldToFourPositionsWithASixEntryRemap)
{
    Mesh& mesh = MakeQuadOfSixVertices();
    dynamic_array<Vector3f> positions(kMemTempAlloc);
    dynamic_array<uint16_t> indices(kMemTempAlloc), remap(kMemTempAlloc);
    ASSERT_TRUE(ExtractCollisionMeshData(mesh, positions, indices, remap));
    EXPECT_EQ(positions.size(), 4u);
    ASSERT_EQ(remap.size(), 6u);
    // Vertex 3 repeats position 1, vertex 4 is new and becomes 3, and vertex 5 repeats position 2.
    // The source indices run from 0 to 5 in order, so the rewritten indices equal the remap.
    EXPECT_EQ(std::vector<uint16_t>(remap.begin(), remap.end()), (std::vector<uint16_t>{0, 1, 2, 1, 3, 2}));
    EXPECT_EQ(std::vector<uint16_t>(indices.begin(), indices.end()), (std::vector<uint16_t>{0, 1, 2, 1, 3, 2}));
    EXPECT_EQ(GetMeshDescriptionForLog(mesh), "Mesh asset path \"\" Mesh name \"Rock\"");
}

TEST_F(CollisionMeshTest, AStripSubMeshBecomesATriangleList)
{
    Mesh& mesh = MakeCollisionSourceMesh({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {1, 1, 0}}, {0, 1, 2, 3}, 1);
    dynamic_array<Vector3f> positions(kMemTempAlloc);
    dynamic_array<uint16_t> indices(kMemTempAlloc), remap(kMemTempAlloc);
    ASSERT_TRUE(ExtractCollisionMeshData(mesh, positions, indices, remap));
    // Four strip indices give two triangles. The second swaps its first two corners, 1 2 3
    // becoming 2 1 3, so that both keep the same winding.
    EXPECT_EQ(std::vector<uint16_t>(indices.begin(), indices.end()), (std::vector<uint16_t>{0, 1, 2, 2, 1, 3}));
}

// Each broken mesh fails with its message, then a blank and the description.
TEST_F(CollisionMeshTest, BrokenMeshesFailWithTheirMessages)
{
    const std::vector<Vector3f> quad = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}};
    struct Case
    {
        const char* name;
        std::function<void(Mesh&)> breakIt;
        int32_t topology;
        std::string message;
    };
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // The last case writes 4 as the third index of a four-vertex mesh, where 3 is the highest
    // valid value. It writes straight into the index buffer after SetIndices has succeeded. The
    // second sub-mesh is added without indices, so the error names sub-mesh 1 and not the intact
    // sub-mesh 0.
    const std::vector<Case> cases = {
        {"quads", [](Mesh&) {}, 2,
         "Failed to extract collision data: Submesh 0 uses unsupported primitive type \"Quads\". Please use either "
         "\"TriangleStrip\" or \"Triangles\". Please make sure you have unchecked \"Keep Quads\" on your model's "
         "Import Settings."},
        {"lines", [](Mesh&) {}, 3,
         "Failed to extract collision data: Submesh 0 uses unsupported primitive type \"Lines\". Please use either "
         "\"TriangleStrip\" or \"Triangles\"."},
        {"unknown topology", [](Mesh&) {}, 9,
         "Failed to extract collision data: Submesh 0 uses unsupported primitive type \"Unknown type\". Please use "
         "either \"TriangleStrip\" or \"Triangles\"."},
        {"not readable", [](Mesh& m) { m.SetIsReadable(false); }, 0,
         "CollisionMeshData couldn't be created because the mesh has been marked as non-accessible."},
        {"empty second sub-mesh", [](Mesh& m) { m.SetSubMeshCount(2, false); }, 0,
         "Failed getting triangles. Submesh 1 has no indices."},
        {"index beyond the vertices",
         [](Mesh& m) { reinterpret_cast<uint16_t*>(m.GetWritableMeshData().m_IndexBuffer.data())[2] = 4; }, 0,
         "Failed to extract collision data: Submesh 0 has an index beyond the vertex count."},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // Clearing here keeps a message from an earlier case from satisfying this one.
        m_Log.clear();
        // The index count fits the topology: four for a quad, three for a triangle, and two for
        // lines and the unknown type.
        Mesh& mesh = MakeCollisionSourceMesh(quad, c.topology == 2   ? std::vector<uint16_t>{0, 1, 2, 3}
                                                   : c.topology == 0 ? std::vector<uint16_t>{0, 1, 2}
                                                                     : std::vector<uint16_t>{0, 1},
                                             c.topology);
        // The damage comes after the mesh is built, so the setters inside the helper still
        // succeed.
        c.breakIt(mesh);
        dynamic_array<Vector3f> positions(kMemTempAlloc);
        dynamic_array<uint16_t> indices(kMemTempAlloc), remap(kMemTempAlloc);
        EXPECT_FALSE(ExtractCollisionMeshData(mesh, positions, indices, remap));
        EXPECT_TRUE(m_Log.Contains(c.message + kRockDescription)) << (m_Log.lines().empty() ? "" : m_Log.lines()[0].text);
        // The import-settings hint belongs to quads; lines must fail without it.
        if (c.topology == 3)
            EXPECT_FALSE(m_Log.Contains("Keep Quads"));
    }

    // A NaN in vertex 7 names the vertex and its components.
    std::vector<Vector3f> eight(8, Vector3f(1, 2, 3));
    // Only y is NaN, yet the message prints all three components with six decimals.
    eight[7] = Vector3f(1.0f, nan, 2.5f);
    m_Log.clear();
    Mesh& mesh = *static_cast<Mesh*>(Object::Produce(Mesh::kClassID));
    mesh.SetName("Rock");
    mesh.GetWritableMeshData();
    ASSERT_TRUE(mesh.SetVertices(eight.data(), 8));
    dynamic_array<Vector3f> positions(kMemTempAlloc);
    dynamic_array<uint16_t> indices(kMemTempAlloc), remap(kMemTempAlloc);
    // This mesh has vertices but was given no indices; the bad vertex must be reported all the
    // same.
    EXPECT_FALSE(ExtractCollisionMeshData(mesh, positions, indices, remap));
    EXPECT_TRUE(m_Log.Contains("Failed extracting collision mesh because vertex at index 7 contains a non-finite "
                               "value (1.000000, nan, 2.500000)." +
                               std::string(kRockDescription)));

    // A mesh without vertices fails silently.
    m_Log.clear();
    Mesh& empty = *static_cast<Mesh*>(Object::Produce(Mesh::kClassID));
    EXPECT_FALSE(ExtractCollisionMeshData(empty, positions, indices, remap));
    EXPECT_TRUE(m_Log.lines().empty());
}

// A damaged mesh that claims a hundred million vertices but keeps no
// position channel has nothing to extract, and nothing of that size is made.
TEST_F(CollisionMeshTest, AMeshClaimingVerticesItDoesNotHoldHasNoneToExtract)
{
    Mesh& mesh = MakeQuadOfSixVertices();
    // The shared data is exposed as const, so the cast is what lets the test alter the vertex
    // count behind the mesh's back.
    VertexData& vertices = const_cast<SharedMeshData&>(mesh.GetSharedMeshData()).m_VertexData;
    const uint32_t streams[kVertexStreamCount] = {};
    const ChannelFormat formats[kVertexChannelCount] = {};
    // Every channel format is zeroed, so the count rises to a hundred million with no position
    // data behind it.
    vertices.Resize(100000000, 0, vertices.GetChannelMask(), streams, formats);
    // Confirms that the large count took effect; otherwise the failure below could come from a
    // mesh that is simply empty.
    ASSERT_EQ(mesh.GetVertexCount(), 100000000u);
    dynamic_array<Vector3f> positions;
    dynamic_array<uint16_t> indices, remap;
    EXPECT_FALSE(ExtractCollisionMeshData(mesh, positions, indices, remap));
    EXPECT_TRUE(positions.empty());
}

TEST_F(CollisionMeshTest, AnOwnedStreamGrowsOnEveryWriteThatReachesItsCapacity)
{
    MemoryStream stream(nullptr, 0);
    std::vector<uint8_t> bytes(5000, 7);
    // The stream starts with no capacity, and a write of 5000 bytes adds twice its size, giving
    // 10000.
    EXPECT_EQ(stream.write(bytes.data(), 5000), 5000u);
    EXPECT_EQ(stream.GetCapacity(), 10000u);
    EXPECT_EQ(stream.write(bytes.data(), 5000), 5000u); // exactly up to the capacity
    // The second write ends at byte 10000, equal to the capacity. Reaching it is enough to grow,
    // so another 10000 is added.
    EXPECT_EQ(stream.GetCapacity(), 20000u); // grows by twice a write above 4096
    // Written length and capacity are tracked apart: 10000 bytes are valid out of 20000 allocated.
    EXPECT_EQ(stream.GetWrittenLength(), 10000u);

    // Reads stop at what was written, not at the grown capacity.
    std::vector<uint8_t> out(20000);
    // Reading begins at byte 0 although the writes ended at 10000, so the two positions are
    // independent. The request is cut to the bytes available.
    EXPECT_EQ(stream.read(out.data(), 20000), 10000u);
    EXPECT_EQ(out[9999], 7);
    EXPECT_EQ(stream.read(out.data(), 1), 0u);

    // A stream over a caller's buffer reads that buffer and takes no writes.
    const uint8_t borrowed[6] = {1, 2, 3, 4, 5, 6};
    MemoryStream reader(borrowed, 6);
    EXPECT_EQ(reader.write(borrowed, 2), 0u);
    EXPECT_EQ(reader.read(out.data(), 4), 4u);
    // Two of the six bytes remain after the first read, so 5 and 6 land in out[0] and out[1].
    EXPECT_EQ(reader.read(out.data(), 4), 2u);
    EXPECT_EQ(out[1], 6);
}

TEST_F(CollisionMeshTest, CookedMeshesReachTheKitAndBakesRestoreTheCookerParameters)
{
    Mesh& mesh = MakeQuadOfSixVertices();
    // The bool picks the kind of mesh: false gives a triangle mesh and true a convex one. The
    // result's cast has to agree with it.
    auto* triangles = static_cast<PxTriangleMesh*>(CreateCollisionMeshFromMesh(mesh, false, Identity(), 0));
    ASSERT_NE(triangles, nullptr);
    // Cooking works on the welded data, hence four vertices instead of the mesh's six.
    EXPECT_EQ(triangles->getNbVertices(), 4u);
    EXPECT_EQ(triangles->getNbTriangles(), 2u);
    // The caller owns the returned kit object and has to release it.
    triangles->release();

    // Transformed positions with flipped normals.
    Matrix4x4f moved = Identity();
    moved.SetTranslate(Vector3f(0, 5, 0));
    auto* flipped = static_cast<PxTriangleMesh*>(
        CreateCollisionMeshFromMesh(mesh, false, moved, kCollisionCookTransform | kCollisionCookFlipNormals));
    ASSERT_NE(flipped, nullptr);
    // The source position has y = 0, and the translation by 5 is applied before cooking because
    // the transform flag is set.
    EXPECT_FLOAT_EQ(flipped->getVertices()[0].y, 5.0f);
    flipped->release();

    // Four triangles closing a solid; unlike the flat quad, it has volume for a convex hull.
    Mesh& tetrahedron =
        MakeCollisionSourceMesh({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}}, {0, 1, 2, 0, 1, 3, 0, 2, 3, 1, 2, 3});
    auto* hull = static_cast<PxConvexMesh*>(CreateCollisionMeshFromMesh(tetrahedron, true, Identity(), 0));
    ASSERT_NE(hull, nullptr);
    hull->release();

    PxCooking& cooking = *GetPhysicsKitObjects().cooking;
    const uint32_t platformBefore = cooking.getParams().targetPlatform;
    dynamic_array<uint8_t> baked(kMemTempAlloc);
    // Adding 2 guarantees a platform different from the current one, so the next check would
    // notice if the bake left its own value in the shared cooker.
    BakeCollisionMesh(mesh, false, platformBefore + 2, baked);
    EXPECT_FALSE(baked.empty());
    EXPECT_EQ(cooking.getParams().targetPlatform, platformBefore);
    auto* reread = static_cast<PxTriangleMesh*>(
        CreateCollisionMeshFromBytes(false, baked.data(), static_cast<uint32_t>(baked.size())));
    ASSERT_NE(reread, nullptr);
    // Bytes baked for the other platform value still load here with both triangles.
    EXPECT_EQ(reread->getNbTriangles(), 2u);
    reread->release();

    // Damaged bytes are refused by the kit's reader.
    baked.resize_uninitialized(baked.size() / 2);
    EXPECT_EQ(CreateCollisionMeshFromBytes(false, baked.data(), static_cast<uint32_t>(baked.size())), nullptr);

    // A failed bake leaves the bytes empty.
    mesh.SetIsReadable(false);
    // The array still holds the halved bytes at this point, so finding it empty shows that a
    // failed bake clears its output.
    BakeCollisionMesh(mesh, true, 0, baked);
    EXPECT_TRUE(baked.empty());
}
} // namespace
