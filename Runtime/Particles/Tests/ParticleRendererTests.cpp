/*
 * Exercises the particle renderer through direct calls, without drawing a frame: defaults,
 * clamping, the stored layout, and the steps that turn particles into draw input. Where particles
 * are needed, MakeRendered supplies a system with its renderer, Place fills the system's storage,
 * and the test calls one step and reads the result. Tests that use meshes call UpdateMeshes after
 * SetMesh, because batch planning and the triangle copies work from the resolved slots. A mesh
 * plan also leaves the test with a reference to mesh data that it has to release.
 */
#include "Runtime/Core/Tests/LogCapture.h"
#include "Runtime/Objects/Tests/TransferTestSupport.h"
#include "Runtime/Particles/Tests/ParticleRenderTestSupport.h"
#include "Runtime/Serialization/TransferFunctions.h"
#include "Runtime/Serialization/TypeTreeBuilder.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

using namespace particle_test;

namespace
{
class ParticleRendererTest : public ParticleRenderTest
{
};

TEST_F(ParticleRendererTest, ANewRendererIsOfType7WithoutShadowsAndRendersOnceItFindsItsSystem)
{
    // This renderer has no game object at all, so the defaults read here cannot come from a
    // neighbouring component.
    auto* bare = Produce<ParticleSystemRenderer>();
    const uint32_t flags = bare->GetRendererData().flags;
    EXPECT_EQ(GetRendererType(flags), uint32_t(kRendererParticleSystem));
    EXPECT_EQ(GetShadowCastingMode(flags), 0u);
    EXPECT_EQ(flags & kReceiveShadowsFlag, 0u);
    EXPECT_EQ(GetReflectionProbeUsage(flags), 0u);
    EXPECT_FALSE(bare->IsRenderable());
    EXPECT_EQ(bare->GetMaxParticleSize(), 0.5f);
    EXPECT_EQ(bare->GetLengthScale(), 2.0f);
    EXPECT_EQ(bare->GetNormalDirection(), 1.0f);

    // Alone on a game object it stays unrenderable; beside a system it renders.
    GameObject* lonely = MakeGameObject("Lonely", {ParticleSystemRenderer::kClassID});
    auto* alone =
        static_cast<ParticleSystemRenderer*>(lonely->QueryComponentExactClassID(ParticleSystemRenderer::kClassID));
    // Refreshing the registration is the moment the renderer looks for its system, so it is called
    // before IsRenderable is read, here and for the paired renderer below.
    alone->RefreshSceneRegistration();
    EXPECT_FALSE(alone->IsRenderable());
    ParticleSystem* system = nullptr;
    ParticleSystemRenderer& renderer = MakeRendered(system);
    renderer.RefreshSceneRegistration();
    EXPECT_TRUE(renderer.IsRenderable());
    EXPECT_TRUE(renderer.IsInScene());
    // The refresh put the renderer into the scene, so it is taken out again before the test ends.
    renderer.RemoveFromScene();
}

TEST_F(ParticleRendererTest, ConsistencyClampsTheSizeLimitsAndTheNormalDirection)
{
    // The minimum is held at 0 or above, the maximum is raised to the minimum, and the normal
    // direction is kept within 0 to 1. In the first row a maximum of 0.1 lies below the minimum of
    // 0.3 and becomes 0.3. In the third, a NaN minimum becomes 0 and the maximum of -2 then rises
    // to that 0. The last row is in range and must pass unchanged.
    const struct
    {
        float minSize, maxSize, normal;
        float expectMin, expectMax, expectNormal;
    } cases[] = {
        {0.3f, 0.1f, 2.0f, 0.3f, 0.3f, 1.0f},
        {-1.0f, 0.5f, -0.5f, 0.0f, 0.5f, 0.0f},
        {std::nanf(""), -2.0f, std::nanf(""), 0.0f, 0.0f, 0.0f},
        {0.2f, 0.7f, 0.25f, 0.2f, 0.7f, 0.25f},
    };
    auto* renderer = Produce<ParticleSystemRenderer>();
    for (const auto& c : cases)
    {
        // The maximum differs in each row and is never NaN, so it identifies the failing row.
        SCOPED_TRACE(c.maxSize);
        renderer->SetMinParticleSize(c.minSize);
        renderer->SetMaxParticleSize(c.maxSize);
        renderer->SetNormalDirection(c.normal);
        // Values are read back only after this call, so the test leaves open whether a setter
        // already clamps on its own.
        renderer->CheckConsistency();
        EXPECT_EQ(renderer->GetMinParticleSize(), c.expectMin);
        EXPECT_EQ(renderer->GetMaxParticleSize(), c.expectMax);
        EXPECT_EQ(renderer->GetNormalDirection(), c.expectNormal);
    }
}

TEST_F(ParticleRendererTest, StoredLayoutHasNoPaddingAndEveryReaderReadsItBack)
{
    auto* renderer = Produce<ParticleSystemRenderer>();
    const auto tree = BuildObjectTree(*renderer);
    std::vector<std::string> tail;
    // Latches at m_RenderMode and stays set, so fields listed before it are left out of the
    // comparison and those from there to the end are all included.
    bool after = false;
    for (TypeTreeIterator child = tree->Root().Children(); child; child = child.Next())
    {
        after = after || std::string(child.Name()) == "m_RenderMode";
        if (after)
            tail.push_back(std::string(child.Name()) + ":" + child.Type());
        // This check runs only if a child named m_Pivot exists; should the field vanish, the list
        // comparison below fails instead.
        if (std::string(child.Name()) == "m_Pivot")
            EXPECT_EQ(child->m_MetaFlag & 0x200000u, 0x200000u);
    }
    // Names, types and order must all agree. The two 16-bit modes fill four bytes together, which
    // lets the four-byte fields after them follow without a gap; a single 16-bit field added
    // between them would break that.
    EXPECT_EQ(tail, (std::vector<std::string>{
                        "m_RenderMode:UInt16", "m_SortMode:UInt16", "m_MinParticleSize:float",
                        "m_MaxParticleSize:float", "m_CameraVelocityScale:float", "m_VelocityScale:float",
                        "m_LengthScale:float", "m_SortingFudge:float", "m_NormalDirection:float",
                        "m_RenderAlignment:int", "m_Pivot:Vector3f", "m_Mesh:PPtr<Mesh>", "m_Mesh1:PPtr<Mesh>",
                        "m_Mesh2:PPtr<Mesh>", "m_Mesh3:PPtr<Mesh>"}));

    renderer->SetRenderMode(kParticleStretchedBillboard);
    renderer->SetSortMode(kParticleSortYoungestDrawnLast);
    renderer->SetMinParticleSize(0.125f);
    renderer->SetMaxParticleSize(0.75f);
    renderer->SetVelocityScale(3.0f);
    renderer->SetRenderAlignment(2);
    renderer->SetPivot(Vector3f(1, -2, 0.5f));
    // Slot 2 is the only one set, so a reader that shifts the mesh slots returns a different ID.
    // Only the ID is compared later; the mesh itself is not used.
    renderer->SetMesh(2, PPtr<Mesh>(42));
    constexpr uint32_t kFlags = kTransferSkipGameObjectReference;
    const StoredBytes stored = StoreObject(*renderer, kFlags);
    const StoredBytes swapped = StoreObject(*renderer, kFlags | kTransferSwapEndianness);
    // The tree is built with the same flags as the stored bytes. It has to describe exactly those
    // bytes, including the left-out game object reference, or the converting reader would look for
    // fields at the wrong place.
    TypeTree storedTree;
    TypeTreeBuilder builder(kFlags, storedTree, nullptr, 0);
    renderer->TransferBuildTypeTree(builder);
    // Reader 0 takes the bytes as stored, reader 1 takes the byte-swapped copy, and reader 2
    // matches fields through the type tree. The first two also report how much they consumed,
    // which must be the full size, so a field left unread is noticed.
    for (int reader = 0; reader < 3; ++reader)
    {
        SCOPED_TRACE(reader);
        // A new object for each reader keeps values from an earlier pass from hiding a field that
        // was not read.
        auto* read = Produce<ParticleSystemRenderer>();
        if (reader == 0)
            EXPECT_EQ(ReadObject(*read, stored, kFlags), stored.Size());
        else if (reader == 1)
            EXPECT_EQ(ReadObject(*read, swapped, kFlags | kTransferSwapEndianness), swapped.Size());
        else
            ReadObjectConverting(*read, storedTree, stored, kFlags);
        EXPECT_EQ(read->GetRenderMode(), kParticleStretchedBillboard);
        EXPECT_EQ(read->GetSortMode(), kParticleSortYoungestDrawnLast);
        EXPECT_EQ(read->GetMinParticleSize(), 0.125f);
        EXPECT_EQ(read->GetMaxParticleSize(), 0.75f);
        EXPECT_EQ(read->GetVelocityScale(), 3.0f);
        EXPECT_EQ(read->GetRenderAlignment(), 2);
        EXPECT_EQ(read->GetPivot().y, -2.0f);
        EXPECT_EQ(read->GetMesh(2).GetInstanceID(), 42);
    }
}

TEST_F(ParticleRendererTest, MeshesResolveIntoLeadingSlotsAndStripsGetTriangleCopies)
{
    ParticleSystem* system = nullptr;
    ParticleSystemRenderer& renderer = MakeRendered(system);
    Mesh* twoSubMeshes = MakeMesh(6);
    // Two submeshes make this mesh unusable for particles. It sits in slot 0, so the valid mesh
    // from slot 1 has to move up into used slot 0 and leave used slot 1 empty.
    twoSubMeshes->SetSubMeshCount(2, false);
    Mesh* valid = MakeMesh(9, kPrimitiveTriangleStrip);
    renderer.SetMesh(0, twoSubMeshes);
    renderer.SetMesh(1, valid);
    renderer.UpdateMeshes();
    EXPECT_EQ(renderer.GetUsedMesh(0), valid);
    EXPECT_EQ(renderer.GetUsedMesh(1), nullptr);
    // A strip of 9 indices: 7 triangles, every second one turned back.
    const dynamic_array<uint16_t>& triangles = renderer.GetMeshTriangleIndices(0);
    // 7 triangles of 3 indices make 21. The size is asserted because the next check reads the
    // first six entries and would run past the end of a shorter array.
    ASSERT_EQ(triangles.size(), 21u);
    // The second triangle covers vertices 1, 2 and 3 and is written as 2, 1, 3, so it faces the
    // same way as the first.
    EXPECT_EQ(std::vector<uint16_t>(triangles.begin(), triangles.begin() + 6),
              (std::vector<uint16_t>{0, 1, 2, 2, 1, 3}));
    EXPECT_GT(renderer.GetMaxMeshExtent(), 0.0f);

    // Deleting the used mesh drops it without further message.
    DestroySingleObject(valid);
    // No UpdateMeshes call comes in between: the deletion itself must clear the slot.
    EXPECT_EQ(renderer.GetUsedMesh(0), nullptr);
}

TEST_F(ParticleRendererTest, MeshBatchesCloseBelow65535VerticesAndStopAfterEight)
{
    ParticleSystem* system = nullptr;
    ParticleSystemRenderer& renderer = MakeRendered(system);
    renderer.SetRenderMode(kParticleMeshParticles);
    // With 300 vertices per mesh, 218 particles give 65400 vertices and one more would give 65700,
    // so a batch ends at 218, and 1000 particles need 5 batches. With 1000 vertices, 65 particles
    // fit and the other 5 go into a second batch. The last row would need more than 8 batches: 8 *
    // 218 = 1744 particles are kept and 256 are dropped.
    const struct
    {
        uint32_t meshVertices;
        size_t particles;
        int32_t batches;
        int32_t firstEnd;
        bool logs;
    } cases[] = {
        {300, 1000, 5, 218, false},
        {1000, 70, 2, 65, false},
        {300, 2000, 8, 218, true},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.particles);
        Mesh* mesh = MakeMesh(c.meshVertices);
        renderer.SetMesh(0, mesh);
        renderer.UpdateMeshes();
        Place(*system, {Vector3f(0, 0, 0)}, c.particles);
        LogCapture log;
        ParticleMeshPlan plan;
        renderer.PlanMeshBatches(system->GetStorage(), plan);
        // The figures in the message are 300 * 2000 = 600000 vertices and 8 * 65535 = 524280. Rows
        // that should not log are checked only for the absence of this exact text.
        EXPECT_EQ(log.Contains("Mesh particle system has too many vertices - some particles will be ignored (600000 "
                               "exceeds limit of 524280)"),
                  c.logs);
        EXPECT_EQ(plan.meshCount, 1);
        EXPECT_EQ(plan.batchCount, c.batches);
        EXPECT_EQ(plan.batchEndParticle[0], c.firstEnd);
        // Vertex counts, like the particle ends, run on from batch to batch, so the size of a
        // later batch is the difference between two neighbouring entries.
        EXPECT_EQ(plan.batchVertexCount[0], c.firstEnd * int32_t(c.meshVertices));
        for (int32_t k = 1; k < plan.batchCount; ++k)
            EXPECT_LT(plan.batchVertexCount[k] - plan.batchVertexCount[k - 1], 65535);
        if (!c.logs)
            EXPECT_EQ(plan.batchEndParticle[plan.batchCount - 1], int32_t(c.particles));
        else
            EXPECT_EQ(plan.batchEndParticle[7], 8 * 218);
        // Planning leaves the caller with a reference to the mesh's data. With one mesh in the
        // plan there is one to give back, and skipping this would leave it held after each case.
        plan.meshes[0].data->ReleaseWithLabel(kMemVertexData);
    }
}

TEST_F(ParticleRendererTest, NormalTangentMaskAndChannelMaskFollowTheFirstMesh)
{
    ParticleSystem* system = nullptr;
    ParticleSystemRenderer& renderer = MakeRendered(system);
    Place(*system, {Vector3f(0, 0, 0)}, 4);
    // Normals add bit 2 and 12 bytes, tangents add bit 128 and 16 bytes. The bits 0x1 and 0x4 with
    // their 12 + 4 bytes are present even for a mesh with neither, so the strides are 44, 28 and
    // 16.
    const struct
    {
        bool normals, tangents;
        uint8_t mask;
        int32_t channels;
        uint16_t stride;
    } cases[] = {
        {true, true, 130, 0x1 | 0x4 | 130, 12 + 12 + 4 + 16},
        {true, false, 2, 0x1 | 0x4 | 2, 12 + 12 + 4},
        {false, false, 0, 0x1 | 0x4, 12 + 4},
    };
    for (const auto& c : cases)
    {
        // Cast to int because a uint8_t would be printed as a character.
        SCOPED_TRACE(int(c.mask));
        renderer.SetMesh(0, MakeMesh(6, kPrimitiveTriangles, c.normals, c.tangents));
        renderer.UpdateMeshes();
        ParticleMeshPlan plan;
        renderer.PlanMeshBatches(system->GetStorage(), plan);
        EXPECT_EQ(plan.normalTangentMask, c.mask);
        EXPECT_EQ(plan.channelMask, c.channels);
        EXPECT_EQ(plan.vertexStride, c.stride);
        plan.meshes[0].data->ReleaseWithLabel(kMemVertexData);
    }
}

TEST_F(ParticleRendererTest, TwoMeshesSplitByTheParticlesOwnDrawAndASeedAlwaysPicksTheSame)
{
    int picks[2] = {0, 0};
    for (uint32_t seed = 0; seed < 2000; ++seed)
    {
        const int32_t mesh = ChooseParticleMesh(seed * 7919u, 2);
        ASSERT_TRUE(mesh == 0 || mesh == 1);
        // A second call with the same seed must agree, so the choice cannot depend on earlier
        // calls.
        EXPECT_EQ(ChooseParticleMesh(seed * 7919u, 2), mesh);
        ++picks[mesh];
        // The draw is the first output of the generator seeded with seed + constant.
        Rand rand(seed * 7919u + ParticleSystemRenderer::kMeshDrawConstant);
        // The low 23 bits divided by 2^23 give a value from 0 up to but not including 1; 4194304,
        // for instance, gives 0.5. A draw of exactly 0.5 is left unchecked below.
        const float r = float(rand.Get() & 0x7FFFFF) * (1.0f / 8388608.0f);
        if (r < 0.5f)
            EXPECT_EQ(mesh, 0);
        else if (r > 0.5f)
            EXPECT_EQ(mesh, 1);
    }
    // An even split would be 1000 each. The seeds are fixed, so the counts repeat on each run and
    // the margin of 200 cannot cause occasional failures.
    EXPECT_GT(picks[0], 800);
    EXPECT_GT(picks[1], 800);
    EXPECT_EQ(ChooseParticleMesh(12345, 1), 0);
}

TEST_F(ParticleRendererTest, SortingMovesEveryArrayAndFarthestFirstPutsParticlesBehindTheCameraLast)
{
    ParticleSystem* system = nullptr;
    MakeRendered(system);
    // The camera at z = -5 looking down +z: view depth is -(z + 5).
    Matrix4x4f view;
    view.SetIdentity();
    view.Get(2, 2) = -1.0f;
    view.Get(2, 3) = -5.0f;
    Matrix4x4f inverse;
    ASSERT_TRUE(view.InvertGeneral(inverse));
    // In the first row the view depths are -6, 4, -12 and -8, and ascending order gives z 7, 3, 1,
    // -9, with the particle behind the camera at the end. In the age rows z only names the
    // particle: oldest last orders the ages 10, 30, 50, 90, and youngest last reverses that.
    const struct
    {
        uint16_t mode;
        std::vector<float> zs;
        std::vector<float> ages;
        std::vector<float> expectedZ;
    } cases[] = {
        {kParticleSortFarthestFirst, {1, -9, 7, 3}, {0, 1, 2, 3}, {7, 3, 1, -9}},
        {kParticleSortOldestDrawnLast, {0, 1, 2, 3}, {50, 10, 90, 30}, {1, 3, 0, 2}},
        {kParticleSortYoungestDrawnLast, {0, 1, 2, 3}, {50, 10, 90, 30}, {2, 0, 3, 1}},
        {kParticleSortUnsorted, {0, 1, 2, 3}, {50, 10, 90, 30}, {0, 1, 2, 3}},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.mode);
        ParticleStorage& storage = system->GetStorage();
        Place(*system, {Vector3f(0, 0, 0)}, c.zs.size());
        for (size_t i = 0; i < c.zs.size(); ++i)
        {
            storage.positionZ[i] = c.zs[i];
            storage.age[i] = c.ages[i];
            storage.sizeX[i] = c.zs[i] * 10.0f; // travels with its particle
        }
        ParticleSystemRenderer::SortParticles(storage, c.mode, view, inverse);
        for (size_t i = 0; i < c.zs.size(); ++i)
        {
            EXPECT_EQ(storage.positionZ[i], c.expectedZ[i]) << i;
            EXPECT_EQ(storage.sizeX[i], c.expectedZ[i] * 10.0f) << i;
        }
    }
}

TEST_F(ParticleRendererTest, SizeLimitsScaleWithTheViewWidthAndNonFiniteOnesAreReplaced)
{
    ParticleSystem* system = nullptr;
    ParticleSystemRenderer& renderer = MakeRendered(system);
    Camera& camera = MakeCamera(Vector3f(0, 0, -5), false);
    const Matrix4x4f view = camera.GetWorldToCameraMatrix();
    renderer.SetMinParticleSize(0.1f);
    renderer.SetMaxParticleSize(0.5f);
    ParticleGeometrySettings settings{};
    renderer.PrepareFrame(*system, camera, view, system->GetStorage(), settings, 20.0f);
    // View depth is negative in front of a perspective camera, so the negative slope yields a
    // positive size. At a depth of minus the far distance the minimum is 0.1 * 20 = 2, and it
    // shrinks in proportion nearer the camera.
    EXPECT_FLOAT_EQ(settings.minSizeSlope, 0.1f * -20.0f / camera.GetFar());
    EXPECT_FLOAT_EQ(settings.maxSizeSlope, 0.5f * -20.0f / camera.GetFar());
    EXPECT_EQ(settings.minSizeOffset, 0.0f);
    EXPECT_EQ(settings.sheetLayout, 1u | (1u << 14));
    // An infinite width: the minimum becomes the largest float, the maximum
    // the smallest normal one.
    renderer.PrepareFrame(*system, camera, view, system->GetStorage(), settings,
                          std::numeric_limits<float>::infinity());
    // By the formula above, an infinite width would make both slopes minus infinity.
    EXPECT_EQ(settings.minSizeSlope, 3.4028235e38f);
    EXPECT_EQ(settings.maxSizeSlope, 1.1754944e-38f);

    Camera& flat = MakeCamera(Vector3f(0, 0, -5), true);
    renderer.PrepareFrame(*system, flat, view, system->GetStorage(), settings, 4.0f);
    // An orthographic view has the same width at each depth, so the limits are constant offsets:
    // 0.1 * 4 and 0.5 * 4.
    EXPECT_FLOAT_EQ(settings.minSizeOffset, 0.4f);
    EXPECT_FLOAT_EQ(settings.maxSizeOffset, 2.0f);
    // The settings struct is reused from the previous call, so a zero here also shows that the old
    // slope was overwritten.
    EXPECT_EQ(settings.minSizeSlope, 0.0f);

    // Tile counts too large for their 14-bit fields pack as the largest that fits.
    system->GetUVModule().enabled = true;
    // 16384 needs a fifteenth bit. Packed as it is, it would leave the X field at 0 and spill into
    // the Y field. A count of 0 is packed as 1.
    system->GetUVModule().tilesX = 16384;
    system->GetUVModule().tilesY = 0;
    renderer.PrepareFrame(*system, flat, view, system->GetStorage(), settings, 4.0f);
    EXPECT_EQ(settings.sheetLayout & 0x3FFF, 16383u);
    EXPECT_EQ((settings.sheetLayout >> 14) & 0x3FFF, 1u);
}
} // namespace

namespace
{
TEST_F(ParticleRendererTest, VisibilityChangesReachTheSystem)
{
    ParticleSystem* system = nullptr;
    ParticleSystemRenderer& renderer = MakeRendered(system);
    // Set by hand so that becoming visible has something to clear.
    system->GetState().culled = true;
    renderer.OnBecameVisible();
    EXPECT_FALSE(system->GetState().culled) << "the system's catch-up ran";
    EXPECT_TRUE(renderer.IsVisible());
    renderer.OnBecameInvisible();
    EXPECT_FALSE(renderer.IsVisible());
}

TEST_F(ParticleRendererTest, AStretchingRendererMakesItsSystemNonProcedural)
{
    ParticleSystem* system = nullptr;
    ParticleSystemRenderer& renderer = MakeRendered(system);
    system->GetState().proceduralAllowed = true;
    system->GetState().proceduralSuspended = false;
    // Confirms the starting state, so the false result after the mode change can only come from
    // the stretched mode.
    EXPECT_TRUE(system->IsProcedural());
    renderer.SetRenderMode(kParticleStretchedBillboard);
    EXPECT_FALSE(system->IsProcedural());
}

TEST_F(ParticleRendererTest, TheSystemHandsItsWorldBoundsToTheRenderer)
{
    ParticleSystem* system = nullptr;
    ParticleSystemRenderer& renderer = MakeRendered(system);
    TransformOf(system->GetGameObjectPtr()).SetPosition(Vector3f(10, 0, 0));
    // Run after the move, so that the bounds are worked out with the new position.
    system->UpdateEmitterMatrix();
    Place(*system, {Vector3f(-1, 0, 0), Vector3f(1, 2, 0)});
    // Particles placed by hand are measured, as after SetParticles.
    system->GetState().proceduralSuspended = true;
    system->UpdateBounds();
    system->HandBoundsToRenderer();
    // Local simulation: the box moves with the system; the start size of 1
    // adds 0.71 on every side.
    const AABB& bounds = renderer.GetWorldBounds();
    EXPECT_FLOAT_EQ(bounds.m_Center.x, 10.0f);
    EXPECT_FLOAT_EQ(bounds.m_Center.y, 1.0f);
    // The particles span x from -1 to 1, a half width of 1; with a start size of 1 the extent is
    // 1.71.
    EXPECT_FLOAT_EQ(bounds.m_Extent.x, 1.0f + 0.71f * system->GetInitialModule().startSize.FindMinMax().high);
    renderer.UpdateWorldBounds();
    // The box in the renderer data is checked only after UpdateWorldBounds, a separate step from
    // the hand-over above.
    EXPECT_FLOAT_EQ(renderer.GetRendererData().worldAABB.m_Center.x, 10.0f);
}
} // namespace
