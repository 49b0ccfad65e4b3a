// The light and probe volumes as the data tools write them into the built-in
// resources, read back through the engine's persistent manager (its reader
// runs on a thread of its own).
#include "Runtime/Meshes/Mesh.h"
#include "Runtime/Player/Tests/EngineReadSupport.h"
#include "Tools/DataFolder/DataFolderBuilder.h"

#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <string>
#include <vector>

namespace
{
class BuiltinVolumeMeshTest : public EngineReadTest
{
protected:
    void SetUp() override
    {
        RegisterClassCallbacks(Mesh::kClassID, &Mesh::RegisterClass, nullptr, nullptr, nullptr);
        EngineReadTest::SetUp();
    }
};

TEST_F(BuiltinVolumeMeshTest, VolumesAreClosedOutwardAndCoverWhatTheirMatricesScale)
{
    const std::string path = m_Folder.path() + "/builtin";
    {
        const std::vector<uint8_t> bytes = tools::BuildBuiltinResources({}, tools::kDefaultResourcesFile);
        std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    }
    // Every face plane lies at least `inner` from `centre`, every corner at
    // most `outer`; the bounds are min and max (a sphere's: up to outer).
    const struct
    {
        int64_t localID;
        const char* name;
        Vector3f centre;
        float inner, outer;
        bool sphere;
        Vector3f min, max;
    } cases[] = {
        {10212, "icosahedron.fbx", {0, 0, 0}, 1.0f, 1.3f, true, {-1, -1, -1}, {1, 1, 1}},
        {10211, "icosphere.fbx", {0, 0, 0}, 1.0f, 1.05f, true, {-1, -1, -1}, {1, 1, 1}},
        {10213, "pyramid.fbx", {0, 0, 0.75f}, 0.25f, 1.5f, false, {-1, -1, 0}, {1, 1, 1}},
        {10202, "Cube.fbx", {0, 0, 0}, 0.5f, 0.87f, false, {-0.5f, -0.5f, -0.5f}, {0.5f, 0.5f, 0.5f}},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        Mesh* mesh = Load<Mesh>(path, c.localID);
        ASSERT_NE(mesh, nullptr);
        EXPECT_STREQ(mesh->GetName(), c.name);
        ASSERT_EQ(mesh->GetSubMeshCount(), 1u);
        std::vector<Vector3f> positions(mesh->GetVertexCount());
        mesh->GetVertices(positions.data());
        dynamic_array<int32_t> indices(kMemTempAlloc);
        mesh->GetIndices(0, indices);
        ASSERT_FALSE(indices.empty());
        ASSERT_EQ(indices.size() % 3, 0u);
        // Closed: each edge is walked once each way by the two faces it joins.
        std::map<std::pair<int32_t, int32_t>, int> edges;
        for (size_t i = 0; i < indices.size(); i += 3)
            for (int k = 0; k < 3; ++k)
                ++edges[{indices[i + k], indices[i + (k + 1) % 3]}];
        for (const auto& [edge, count] : edges)
            EXPECT_EQ(count == 1 && edges.count({edge.second, edge.first}) == 1, true)
                << edge.first << "-" << edge.second;
        for (size_t i = 0; i < indices.size(); i += 3)
        {
            const Vector3f& a = positions[indices[i]];
            // Front faces wind clockwise seen from outside.
            const Vector3f normal = Normalize(Cross(positions[indices[i + 1]] - a, positions[indices[i + 2]] - a));
            EXPECT_GE(Dot(normal, a - c.centre), c.inner - 1e-5f) << "face " << i / 3;
        }
        for (const Vector3f& p : positions)
            EXPECT_LE(Magnitude(p - c.centre), c.outer);
        // The spheres' bounds lie between the sphere and the outer radius.
        const AABB& bounds = mesh->GetLocalAABB();
        for (int k = 0; k < 3; ++k)
        {
            EXPECT_NEAR(bounds.GetMin()[k], c.min[k], c.sphere ? c.outer - 1.0f : 1e-6f);
            EXPECT_NEAR(bounds.GetMax()[k], c.max[k], c.sphere ? c.outer - 1.0f : 1e-6f);
        }
    }
    EXPECT_EQ(Errors(), std::vector<std::string>());
}
} // namespace
