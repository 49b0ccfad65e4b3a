/*
 * Checks how ShapeModule emits particles from a mesh, a mesh renderer or a skinned renderer. Awake
 * or ResolveMesh finds the mesh and builds a table of its triangles, AcquireMeshData takes hold of
 * the vertex data, and Emit then places particles from them until a matching ReleaseMeshData. The
 * fixtures register the object classes, set a recording graphics device and build small meshes
 * whose areas and positions can be worked out by hand. Changing a field of the shape has no effect
 * on the table until the mesh is resolved or the table built again, so the order of those calls
 * matters throughout.
 */
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/Tests/RecordingGfxDevice.h"
#include "Runtime/Meshes/Mesh.h"
#include "Runtime/Meshes/MeshFilter.h"
#include "Runtime/Meshes/MeshRenderer.h"
#include "Runtime/Meshes/MeshSkin.h"
#include "Runtime/Meshes/SharedMeshData.h"
#include "Runtime/Meshes/SkinnedMeshRenderer.h"
#include "Runtime/Objects/TagManager.h"
#include "Runtime/Particles/Tests/ParticleSystemTestSupport.h"
#include "Runtime/Shaders/Material.h"

#include <cmath>
#include <vector>

using namespace particle_test;

namespace
{
// Supplies the device, the Mesh class and helpers for meshes and emitting systems. A test that
// calls MakeMeshSystem owes one ReleaseMeshData for the acquisition made there.
class ShapeMeshTest : public ParticleSystemTest
{
protected:
    void SetUp() override
    {
        RegisterClassCallbacks(Mesh::kClassID, &Mesh::RegisterClass, nullptr, nullptr, nullptr);
        ParticleSystemTest::SetUp();
        SetGfxDevice(&m_Device);
    }
    void TearDown() override
    {
        // The base goes first, so the device is still set while its objects are torn down. The
        // global pointer is then cleared before m_Device, a member of this fixture, is destroyed.
        ParticleSystemTest::TearDown();
        SetGfxDevice(nullptr);
    }

    // Vertices with +z normals and the given colours; one sub-mesh per index list.
    Mesh* MakeMesh(const std::vector<Vector3f>& positions, const std::vector<std::vector<uint16_t>>& subMeshes,
                   int32_t topology = 0, const std::vector<ColorRGBA32>& colors = {})
    {
        auto* mesh = static_cast<Mesh*>(Object::Produce(Mesh::kClassID));
        const uint32_t n = static_cast<uint32_t>(positions.size());
        // One shared normal makes the results easy to predict: the normal offset and the start
        // velocity both point along +z.
        std::vector<Vector3f> normals(n, Vector3f(0, 0, 1));
        // EXPECT and not ASSERT, because a fatal assertion returns without a value and this
        // function has to return a mesh.
        EXPECT_TRUE(mesh->SetVertices(positions.data(), n));
        EXPECT_TRUE(mesh->SetNormals(normals.data(), n));
        if (!colors.empty())
            EXPECT_TRUE(mesh->SetColors32(colors.data(), n));
        // The sub-meshes must exist before SetIndices addresses them by number.
        mesh->SetSubMeshCount(static_cast<uint32_t>(subMeshes.size()), false);
        for (size_t s = 0; s < subMeshes.size(); ++s)
            EXPECT_TRUE(mesh->SetIndices(subMeshes[s].data(), static_cast<uint32_t>(subMeshes[s].size()),
                                         static_cast<uint32_t>(s), topology, Mesh::kIndices16Bit));
        m_Meshes.push_back(mesh);
        return mesh;
    }

    // A system emitting from mesh with the placement; its mesh data held.
    ParticleSystem* MakeMeshSystem(Mesh* mesh, int32_t placement)
    {
        ParticleSystem* system = MakeSystem();
        ShapeModule& shape = system->GetShapeModule();
        shape.type = kShapeMesh;
        shape.placementMode = placement;
        shape.m_Mesh = mesh;
        // Awake resolves the mesh from the fields set above, so type, placement and mesh have to
        // be in place by now. AcquireMeshData then takes hold of the data of the mesh it found.
        shape.Awake(system, system->GetSettings());
        shape.AcquireMeshData(system->GetState().worldToLocal);
        system->GetInitialModule().startSpeed.scalar = 1.0f;
        // Rebuilds the evaluated form of the curve after its scalar was changed. A speed of 1
        // makes each velocity equal to the emission direction.
        system->GetInitialModule().startSpeed.BuildOptimized();
        return system;
    }

    // Calls Emit directly with a count, so a test can read particles 0 to n − 1 from the storage
    // with no simulation step in between to move them.
    static void EmitNow(ParticleSystem& system, size_t n)
    {
        system.GetState().emissionState[0] = 1.0f;
        system.Emit(0, n, 0.0f, 0.0f, 0.0f);
    }

    RecordingGfxDevice m_Device;
    std::vector<Mesh*> m_Meshes;
};

// An uneven quad, so that its triangles differ in area: corners 0, 1, 2 give 2 and corners 0, 3, 2
// give 1. Sorting by area can then be told from index order.
const std::vector<Vector3f> kQuad = {{0, 0, 0}, {2, 0, 0}, {2, 2, 0}, {0, 1, 0}};
} // namespace

TEST_F(ShapeMeshTest, TheTriangleTableIsSortedByAreaAndSkipsWhatCannotBeRead)
{
    // Triangles of area 1 and 2 (the second sub-mesh), sorted largest first;
    // then an index beyond the vertices, as data from a file may hold it.
    Mesh* mesh = MakeMesh(kQuad, {{0, 3, 2}, {0, 1, 2}});
    ParticleSystem* system = MakeMeshSystem(mesh, kMeshPlacementTriangle);
    ShapeModule& shape = system->GetShapeModule();
    ASSERT_EQ(shape.GetTriangles().size(), 2u);
    EXPECT_FLOAT_EQ(shape.GetTriangles()[0].area, 2.0f);
    EXPECT_FLOAT_EQ(shape.GetTriangles()[1].area, 1.0f);
    EXPECT_FLOAT_EQ(shape.GetTotalArea(), 3.0f);
    // The mesh has no colours of its own, so the triangle is white.
    EXPECT_EQ(shape.GetTriangles()[0].color.r, 255);
    // Extents are half the size: the quad is 2 wide.
    EXPECT_EQ(shape.GetMeshBoundsExtents().x, 1.0f);

    SharedMeshData& data = mesh->GetWritableMeshData();
    // firstByte is in bytes and the indices are 16 bits wide, hence the division by 2; + 1 picks
    // the second index of the first sub-mesh. It turns from 3 into 9, beyond the four vertices, so
    // the triangle of area 1 must go.
    reinterpret_cast<uint16_t*>(data.m_IndexBuffer.data())[data.m_SubMeshes[0].firstByte / 2 + 1] = 9;
    // The notification alone has to rebuild the table; the test makes no call on the shape here.
    mesh->NotifyUsers(kOnDidModifyMesh);
    ASSERT_EQ(shape.GetTriangles().size(), 1u);
    EXPECT_FLOAT_EQ(shape.GetTriangles()[0].area, 2.0f);

    // One sub-mesh only, its index clamped to the last.
    shape.m_UseMeshMaterialIndex = true;
    shape.m_MeshMaterialIndex = 7;
    shape.ResolveMesh();
    // The clamped value is written back to the field: 7 becomes 1, the last of two sub-meshes.
    EXPECT_EQ(shape.m_MeshMaterialIndex, 1);
    ASSERT_EQ(shape.GetTriangles().size(), 1u);
    // Tells the sub-meshes apart: the second has 1 in this place, the first does not.
    EXPECT_EQ(shape.GetTriangles()[0].index1, 1);

    // A strip: the odd triangle has its first two indices swapped.
    Mesh* strip = MakeMesh(kQuad, {{0, 1, 3, 2}}, 1);
    shape.m_Mesh = strip;
    // Back to using the whole mesh, as the sub-mesh choice would otherwise still apply to the
    // strip.
    shape.m_UseMeshMaterialIndex = false;
    shape.ResolveMesh();
    ASSERT_EQ(shape.GetTriangles().size(), 2u);
    bool swapped = false;
    // The strip 0, 1, 3, 2 holds the triangles 0, 1, 3 and 1, 3, 2. The second becomes 3, 1, 2,
    // which keeps both facing the same way. The search covers the whole table because its order
    // follows area.
    for (const MeshTriangle& t : shape.GetTriangles())
        swapped |= t.index0 == 3 && t.index1 == 1 && t.index2 == 2;
    EXPECT_TRUE(swapped);

    // A deleted mesh is forgotten.
    shape.ReleaseMeshData();
    // The hold is given up before the mesh is destroyed, and the entry removed from m_Meshes is
    // this strip, the last one made. The shape must clear its pointer and its table without being
    // resolved again.
    DestroySingleObject(strip);
    m_Meshes.pop_back();
    EXPECT_EQ(shape.GetCachedMesh(), nullptr);
    EXPECT_TRUE(shape.GetTriangles().empty());
    Destroy(system);
}

TEST_F(ShapeMeshTest, PlacementsOnTheMesh)
{
    const std::vector<Vector3f> triangle = {{0, 0, 0}, {4, 0, 0}, {0, 4, 0}};
    const std::vector<ColorRGBA32> colors = {{127, 255, 0, 255}, {127, 255, 0, 255}, {127, 255, 0, 255}};
    struct Case
    {
        int32_t placement;
        // Tells whether a particle may lie at p for this placement.
        bool (*on)(const Vector3f& p);
    };
    // The triangle has its right angle at the origin and legs of 4, so its long side is x + y = 4.
    // Vertex positions are compared exactly, as they are corners plus the offset of 0.5; points on
    // edges and inside come from interpolation and get a tolerance. The corners themselves stay
    // allowed on the excluded edge, since the other two edges end there.
    const Case cases[] = {
        {kMeshPlacementVertex, [](const Vector3f& p)
         { return p == Vector3f(0, 0, 0.5f) || p == Vector3f(4, 0, 0.5f) || p == Vector3f(0, 4, 0.5f); }},
        // Never on the edge from the first corner to the second (y = 0 inside it).
        {kMeshPlacementEdge,
         [](const Vector3f& p)
         {
             const bool onEdge = std::fabs(p.x) < 1e-4f || std::fabs(p.x + p.y - 4.0f) < 1e-4f;
             const bool onFirst = std::fabs(p.y) < 1e-4f && p.x > 1e-3f && p.x < 4.0f - 1e-3f;
             return onEdge && !onFirst;
         }},
        {kMeshPlacementTriangle,
         [](const Vector3f& p) { return p.x >= -1e-5f && p.y >= -1e-5f && p.x + p.y <= 4.0f + 1e-4f; }},
    };
    for (const Case& c : cases)
    {
        Mesh* mesh = MakeMesh(triangle, {{0, 1, 2}}, 0, colors);
        ParticleSystem* system = MakeMeshSystem(mesh, c.placement);
        // Set after the system was awakened: the offset is applied when particles are placed and
        // is not part of the triangle table.
        system->GetShapeModule().m_MeshNormalOffset = 0.5f;
        EmitNow(*system, 64);
        ParticleStorage& storage = system->GetStorage();
        ASSERT_EQ(storage.GetParticleCount(), 64u);
        for (size_t i = 0; i < 64; ++i)
        {
            const Vector3f p(storage.positionX[i], storage.positionY[i], storage.positionZ[i]);
            ASSERT_TRUE(c.on(p)) << c.placement << " at " << p.x << " " << p.y << " " << p.z;
            EXPECT_NEAR(p.z, 0.5f, 1e-5f);
            EXPECT_NEAR(storage.velocityZ[i], 1.0f, 1e-5f);
            // White times the mesh colour: (255 · (m + 1)) >> 8.
            EXPECT_EQ(storage.color[i].r, 127);
            // Adding 1 to the mesh colour lets full white through unchanged: 255 · 256 >> 8 = 255,
            // and for the red above 255 · 128 >> 8 = 127.
            EXPECT_EQ(storage.color[i].g, 255);
            // A zero channel stays zero in spite of the added 1: 255 · 1 >> 8 = 0.
            EXPECT_EQ(storage.color[i].b, 0);
        }
        system->GetShapeModule().ReleaseMeshData();
        Destroy(system);
    }
}

TEST_F(ShapeMeshTest, UnusableMeshesLeaveTheParticlesAtTheOriginAndDataIsHeldPerAcquisition)
{
    // A line sub-mesh rejects the mesh.
    Mesh* lines = MakeMesh(kQuad, {{0, 1, 2}});
    // The topology is changed after the mesh was built as triangles and before Awake looks at it,
    // so the indices stay valid and the topology is the reason for the rejection.
    lines->GetWritableMeshData().m_SubMeshes[0].topology = 3;
    ParticleSystem* system = MakeMeshSystem(lines, kMeshPlacementTriangle);
    ShapeModule& shape = system->GetShapeModule();
    EXPECT_EQ(shape.GetCachedMesh(), nullptr);
    EmitNow(*system, 8);
    for (size_t i = 0; i < 8; ++i)
    {
        EXPECT_EQ(system->GetStorage().positionX[i], 0.0f);
        // Without a mesh a particle still gets a direction, +z, and with it the start speed of 1.
        EXPECT_EQ(system->GetStorage().velocityZ[i], 1.0f);
    }
    // Matches the acquisition in MakeMeshSystem, made although the mesh was rejected, so the count
    // below starts from nothing held.
    shape.ReleaseMeshData();

    // Two holders share one acquisition; the data go with the last release.
    Mesh* mesh = MakeMesh(kQuad, {{0, 1, 2}});
    shape.m_Mesh = mesh;
    // Assigning m_Mesh does not change the cached mesh; it has to be resolved before its data can
    // be acquired.
    shape.ResolveMesh();
    shape.AcquireMeshData(system->GetState().worldToLocal);
    shape.AcquireMeshData(system->GetState().worldToLocal);
    // The shape holds the mesh's own data object, compared here by address, not a copy of it.
    EXPECT_EQ(shape.GetHeldMeshData(), &mesh->GetSharedMeshData());
    shape.ReleaseMeshData();
    EXPECT_NE(shape.GetHeldMeshData(), nullptr);
    shape.ReleaseMeshData();
    EXPECT_EQ(shape.GetHeldMeshData(), nullptr);
    // One release more than there were acquisitions, which the count has to tolerate.
    shape.ReleaseMeshData();

    // Assignment takes the resolved mesh, its bounds and its table.
    ShapeModule copy;
    // The copy was not awakened, so what it holds afterwards comes from the assignment alone.
    copy = shape;
    EXPECT_EQ(copy.GetCachedMesh(), mesh);
    EXPECT_EQ(copy.GetTriangles().size(), 1u);
    EXPECT_EQ(copy.GetMeshBoundsExtents().x, shape.GetMeshBoundsExtents().x);
    Destroy(system);
}

TEST_F(ShapeMeshTest, ParentsSharingATargetHoldItsMeshDataUntilTheLastSnapshotGoes)
{
    Mesh* mesh = MakeMesh(kQuad, {{0, 1, 2}});
    ParticleSystem* target = MakeSystem("Target");
    ShapeModule& shape = target->GetShapeModule();
    shape.type = kShapeMesh;
    shape.m_Mesh = mesh;
    // Resolves the mesh without acquiring its data; the parents do that when they prepare their
    // sub-emitters.
    shape.Awake(target, target->GetSettings());
    ParticleSystem* first = MakeSystem("First");
    ParticleSystem* second = MakeSystem("Second");
    SubEmitterTargets targets;
    // Both parents name the same system as their death target, so its shape is acquired twice.
    targets.systems[kSubEmitterDeath][0] = target;
    targets.counts[kSubEmitterDeath] = 1;
    first->PrepareSubEmitters(targets, false, 0.03f);
    second->PrepareSubEmitters(targets, false, 0.03f);
    EXPECT_EQ(shape.GetHeldMeshData(), &mesh->GetSharedMeshData());
    first->FreeSubEmitters();
    // The second parent still uses the target, so its data must outlive the first parent's
    // release.
    EXPECT_NE(shape.GetHeldMeshData(), nullptr);
    second->FreeSubEmitters();
    EXPECT_EQ(shape.GetHeldMeshData(), nullptr);
}

namespace
{
// Adds what renderers need: their classes, a tag manager in the manager context, and an orderly
// removal from the scene. Renderers made by a test have to be entered in m_Renderers for TearDown
// to find them.
class ShapeRendererTest : public ShapeMeshTest
{
protected:
    void SetUp() override
    {
        // Registration comes before the base set-up, and Renderer before the two classes derived
        // from it.
        RegisterClassCallbacks(TagManager::kClassID, &TagManager::RegisterClass, nullptr, nullptr, nullptr);
        RegisterClassCallbacks(Material::kClassID, &Material::RegisterClass, nullptr, nullptr, nullptr);
        RegisterClassCallbacks(Renderer::kClassID, &Renderer::RegisterClass, &Renderer::InitializeClass,
                               &Renderer::PostInitializeClass, &Renderer::CleanupClass);
        RegisterClassCallbacks(MeshFilter::kClassID, &MeshFilter::RegisterClass, &MeshFilter::InitializeClass, nullptr,
                               nullptr);
        RegisterClassCallbacks(MeshRenderer::kClassID, &MeshRenderer::RegisterClass, &MeshRenderer::InitializeClass,
                               nullptr, &MeshRenderer::CleanupClass);
        RegisterClassCallbacks(SkinnedMeshRenderer::kClassID, &SkinnedMeshRenderer::RegisterClass, nullptr, nullptr,
                               nullptr);
        ShapeMeshTest::SetUp();
        // Produced after the set-up, once its class has been registered.
        m_Tags = static_cast<TagManager*>(Object::Produce(TagManager::kClassID));
        SetManagerInContext(ManagerContext::kTagManager, m_Tags);
    }
    void TearDown() override
    {
        // Renderers leave the scene and the pending list is processed while their objects still
        // exist; the base tear-down follows. The tag manager stays in the context until that is
        // done.
        for (Renderer* renderer : m_Renderers)
            renderer->RemoveFromScene();
        Renderer::ProcessPendingRenderers(true);
        ShapeMeshTest::TearDown();
        SetManagerInContext(ManagerContext::kTagManager, nullptr);
    }

    // Puts a filter and a renderer on one object, since the mesh is set on the filter and the
    // materials on the renderer. The list may be shorter than the sub-meshes, which the colour
    // test uses.
    MeshRenderer* MakeDrawn(Mesh* mesh, const std::vector<Material*>& materials)
    {
        GameObject* gameObject = MakeGameObject("Drawn", {});
        std::string error;
        auto* filter = static_cast<MeshFilter*>(AddComponent(*gameObject, MeshFilter::kClassID, nullptr, &error));
        filter->SetSharedMesh(PPtr<Mesh>(mesh));
        auto* renderer = static_cast<MeshRenderer*>(AddComponent(*gameObject, MeshRenderer::kClassID, nullptr, &error));
        renderer->SetMaterialCount(static_cast<int32_t>(materials.size()));
        for (size_t i = 0; i < materials.size(); ++i)
            renderer->SetMaterial(PPtr<Material>(materials[i]), static_cast<int32_t>(i));
        m_Renderers.push_back(renderer);
        return renderer;
    }

    // A null property leaves the colour unset, for the case of a material with neither name. The
    // caller destroys the material.
    static Material* MakeMaterial(const char* property, const ColorRGBA& color)
    {
        Material* material = Material::CreateMaterialObject();
        if (property != nullptr)
        {
            FastPropertyName name;
            name.Init(property);
            material->SetColor(name, color);
        }
        return material;
    }

    TagManager* m_Tags = nullptr;
    std::vector<Renderer*> m_Renderers;
};
} // namespace

TEST_F(ShapeRendererTest, TheRenderersMaterialsColourTheirSubMeshes)
{
    // Four sub-meshes: "_Color", "_TintColor", neither, and no material at all.
    Mesh* mesh = MakeMesh({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, 3, 0}, {3, 0, 0}, {0, 0, 2}},
                          {{0, 1, 2}, {0, 4, 3}, {0, 1, 5}, {0, 4, 5}});
    // Three materials for four sub-meshes: they match by position, so the fourth sub-mesh has
    // none.
    const std::vector<Material*> materials = {MakeMaterial("_Color", ColorRGBA(1, 0, 0, 1)),
                                              MakeMaterial("_TintColor", ColorRGBA(0, 1, 0, 1)),
                                              MakeMaterial(nullptr, ColorRGBA(0, 0, 0, 0))};
    MeshRenderer* renderer = MakeDrawn(mesh, materials);
    ParticleSystem* system = MakeSystem();
    ShapeModule& shape = system->GetShapeModule();
    shape.type = kShapeMeshRenderer;
    shape.m_MeshRenderer = renderer;
    shape.Awake(system, system->GetSettings());
    ASSERT_EQ(shape.GetCachedMesh(), mesh);
    ASSERT_EQ(shape.GetTriangles().size(), 4u);
    std::vector<uint32_t> colors;
    // Packs each colour into one number, red highest, so that a single comparison checks the
    // colours together with the order of the triangles.
    for (const MeshTriangle& t : shape.GetTriangles())
        colors.push_back(static_cast<uint32_t>(t.color.r) << 16 | static_cast<uint32_t>(t.color.g) << 8 | t.color.b);
    // By area: 4.5 (tint), 3 (beyond the materials: white), 1 (neither property: white), 0.5 (colour).
    const std::vector<uint32_t> expected = {0x00FF00u, 0xFFFFFFu, 0xFFFFFFu, 0xFF0000u};
    EXPECT_EQ(colors, expected);

    // Without mesh colours every sub-mesh is white.
    shape.m_UseMeshColors = false;
    // The flag is read while the table is built, so the colours already stored change with the
    // rebuild.
    shape.BuildTriangleTable();
    // Green is enough to see the change, as the triangle of the "_Color" material had 0 there
    // before.
    for (const MeshTriangle& t : shape.GetTriangles())
        EXPECT_EQ(t.color.g, 255);
    for (Material* material : materials)
        DestroySingleObject(material);
}

TEST_F(ShapeRendererTest, ASkinnedRendererEmitsFromItsCurrentPose)
{
    // Three vertices following bone 0, the last one a bone beyond the two.
    Mesh* mesh = MakeMesh({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}, {{0, 1, 2}});
    SharedMeshData& data = mesh->GetWritableMeshData();
    data.m_BindPose.resize_uninitialized(2);
    // With identity bind poses a vertex moves by its bone's transform alone, so the expected
    // positions are simple sums.
    for (Matrix4x4f& pose : data.m_BindPose)
        pose.SetIdentity();
    data.m_Skin.resize_initialized(3, BoneInfluence());
    for (uint32_t v = 0; v < 3; ++v)
    {
        data.m_Skin[v].weight[0] = 1.0f;
        // The mesh has bones 0 and 1, so 9 lies outside both the poses and the bone list.
        data.m_Skin[v].boneIndex[0] = v == 2 ? 9 : 0;
    }
    std::vector<PPtr<Transform>> bones;
    // No vertex follows the bone at 7; a particle shifted by 7 would mean that the wrong bone was
    // used.
    for (float x : {5.0f, 7.0f})
    {
        GameObject* bone = MakeGameObject("Bone", {});
        bone->QueryTransform()->SetPosition(Vector3f(x, 0, 0));
        bones.emplace_back(bone->QueryTransform());
    }
    GameObject* skinned = MakeGameObject("Skinned", {SkinnedMeshRenderer::kClassID});
    auto* renderer =
        static_cast<SkinnedMeshRenderer*>(skinned->QueryComponentExactClassID(SkinnedMeshRenderer::kClassID));
    m_Renderers.push_back(renderer);
    renderer->SetMesh(mesh);
    renderer->SetQuality(1);
    renderer->SetBones(bones.data(), bones.size());

    ParticleSystem* system = MakeSystem();
    ShapeModule& shape = system->GetShapeModule();
    shape.type = kShapeSkinnedMeshRenderer;
    // Vertex placement yields exact corner positions, so the checks below can compare without a
    // tolerance.
    shape.placementMode = kMeshPlacementVertex;
    shape.m_SkinnedMeshRenderer = renderer;
    shape.Awake(system, system->GetSettings());
    ASSERT_EQ(shape.GetCachedMesh(), mesh);
    // Acquired after the bones were placed, so the data held reflect their current positions.
    shape.AcquireMeshData(system->GetState().worldToLocal);
    EmitNow(*system, 32);
    ParticleStorage& storage = system->GetStorage();
    bool sawMoved = false;
    bool sawDropped = false;
    for (size_t i = 0; i < 32; ++i)
    {
        const Vector3f p(storage.positionX[i], storage.positionY[i], storage.positionZ[i]);
        // Bone 0 moves its vertices by 5; the vertex of the missing bone has no weight.
        const bool moved = p == Vector3f(5, 0, 0) || p == Vector3f(6, 0, 0);
        // The third vertex rests at (0, 1, 0). Ending at the origin shows that its influence was
        // dropped, not that it was left unskinned.
        const bool dropped = p == Vector3f(0, 0, 0);
        ASSERT_TRUE(moved || dropped) << p.x << " " << p.y << " " << p.z;
        sawMoved |= moved;
        sawDropped |= dropped;
    }
    // Both kinds must turn up among the 32 particles, otherwise the loop could pass on one kind
    // alone.
    EXPECT_TRUE(sawMoved);
    EXPECT_TRUE(sawDropped);
    shape.ReleaseMeshData();

    // A renderer that no longer resolves drops the mesh and zeroes the bounds.
    shape.m_SkinnedMeshRenderer = PPtr<SkinnedMeshRenderer>();
    // The acquisition itself has to notice the missing renderer, as nothing resolves the mesh in
    // between.
    shape.AcquireMeshData(system->GetState().worldToLocal);
    EXPECT_EQ(shape.GetCachedMesh(), nullptr);
    EXPECT_EQ(shape.GetMeshBoundsExtents().x, 0.0f);
    // Balances the acquisition above, which counts even though no mesh was found.
    shape.ReleaseMeshData();
}
