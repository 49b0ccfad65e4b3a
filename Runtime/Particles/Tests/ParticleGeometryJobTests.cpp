/*
 * Checks the geometry that particle renderers get ready for a camera: what is scheduled on a
 * recording device, what the jobs write, and which fence guards the particles afterwards. Most
 * tests place particles, call Prepare and read the schedules, waits and kept chunks, while DrawAll
 * sends the prepared nodes through a queue to see the resulting draw ranges. The mesh tests mostly
 * go through Write, which repeats the preparation by hand and generates into plain arrays, so
 * single vertices and indices can be compared. The pending fence of the particle update list and
 * the graphics caps are shared global state, so tests set the values they depend on before calling
 * Prepare.
 */
#include "Runtime/Camera/BatchRenderer.h"
#include "Runtime/Core/Callbacks/GlobalCallbacks.h"
#include "Runtime/Core/Tests/LogCapture.h"
#include "Runtime/Objects/MessageHandler.h"
#include "Runtime/Particles/Tests/ParticleRenderTestSupport.h"

#include <gtest/gtest.h>

#include <cstring>

using namespace particle_test;

namespace
{
class ParticleGeometryJobTest : public ParticleRenderTest
{
protected:
    void TearDown() override
    {
        // The queue is a member, so its destructor would run only after the base teardown. Its
        // contents are released here while the scene still exists.
        m_Queue.Cleanup();
        ParticleRenderTest::TearDown();
    }

    // The draws the buffer kept of the renderers' nodes drawn in one batch.
    std::vector<KeptChunks::Draw> DrawAll(const std::vector<ParticleSystemRenderer*>& renderers)
    {
        // Only the draw records are cleared, so the result holds this call's draws alone. The
        // chunks stay, because the draws read geometry written earlier by Prepare.
        Chunks().draws.clear();
        DrawParticleNodes(m_Queue, renderers);
        return Chunks().draws;
    }

    RenderNodeQueue m_Queue{kMemTempJobAlloc};
};

// A 16-bit index reaches vertex 65535, which is 16384 quads of four corners. One index list of
// that length serves every billboard renderer, and a system with more particles, like the second
// one here with 20000, has to be drawn in several ranges.
TEST_F(ParticleGeometryJobTest, BillboardsShareOneQuadIndexListAndDrawInChunksOf16384)
{
    const std::vector<ParticleSystemRenderer*> renderers = MakeHundredAndTwentyThousand();
    const ParticleSystemRenderer& second = *renderers[1];
    Prepare(renderers, MakeCamera());

    ASSERT_EQ(m_Device.schedules.size(), 1u);
    const ParticleRecordingDevice::Schedule& schedule = m_Device.schedules[0];
    EXPECT_EQ(schedule.topology, kPrimitiveTriangles);
    // Vertices and indices of each request: 100 particles x 4 corners = 400, 20000 x 4 = 80000,
    // and last the shared list alone with 16384 quads x 6 = 98304 indices.
    EXPECT_EQ(schedule.counts, (std::vector<std::pair<uint32_t, uint32_t>>{{400, 0}, {80000, 0}, {0, 98304}}));
    EXPECT_EQ(schedule.strides, (std::vector<uint32_t>{52, 52, 1}));
    // The shared list: 4k, 4k+1, 4k+2, 4k, 4k+2, 4k+3.
    const KeptChunks::Chunk& chunk = *Chunks().chunks.back();
    ASSERT_EQ(chunk.indices.size(), 98304u);
    // The first two quads show the step of four between quads. The last one ends at 4 x 16383 + 3
    // = 65535, the largest value the index type holds.
    for (uint32_t k : {0u, 1u, 16383u})
        EXPECT_EQ(std::vector<uint16_t>(chunk.indices.begin() + 6 * k, chunk.indices.begin() + 6 * k + 6),
                  (std::vector<uint16_t>{uint16_t(4 * k), uint16_t(4 * k + 1), uint16_t(4 * k + 2), uint16_t(4 * k),
                                         uint16_t(4 * k + 2), uint16_t(4 * k + 3)}));
    // Every quad was written: the last particle's last corner is not the fill.
    ParticleVertex last;
    std::memcpy(&last, chunk.vertices.data() + (20100 * 4 - 1) * 52, sizeof(last));
    EXPECT_EQ(last.color, ColorRGBA32(255, 255, 255, 255));
    // Both systems lie in one chunk. The second starts behind the first one's 100 quads of 4 x 52
    // = 208 bytes, at byte 20800.
    EXPECT_EQ(second.GetDrawData().vertexByteOffset, 100u * 208u);

    const std::vector<KeptChunks::Draw> draws = DrawAll(renderers);
    ASSERT_EQ(draws.size(), 1u) << "all billboard nodes in one call";
    EXPECT_EQ(draws[0].availableChannels, kParticleVertexChannels);
    EXPECT_TRUE(AreHundredAndTwentyThousandRanges(draws[0].ranges));
}

TEST_F(ParticleGeometryJobTest, TheQuadPathSchedulesQuadsWithoutAnIndexList)
{
    // Must be set before Prepare, which picks the topology when it schedules.
    GetGraphicsCaps().hasQuadPrimitives = true;
    ParticleSystem* system = nullptr;
    ParticleSystemRenderer& renderer = MakeRendered(system);
    Place(*system, {Vector3f(0, 0, 0)}, 10);
    Prepare({&renderer}, MakeCamera());
    ASSERT_EQ(m_Device.schedules.size(), 1u);
    EXPECT_EQ(m_Device.schedules[0].topology, kPrimitiveQuads);
    // 10 particles x 4 corners = 40 vertices. The single entry also shows that no request for a
    // shared index list follows, unlike on the triangle path.
    EXPECT_EQ(m_Device.schedules[0].counts, (std::vector<std::pair<uint32_t, uint32_t>>{{40, 0}}));
}

TEST_F(ParticleGeometryJobTest, NothingIsScheduledForReusedEmptyOrMeshlessRenderers)
{
    // Set explicitly because the caps are global and another test turns quads on.
    GetGraphicsCaps().hasQuadPrimitives = false;
    ParticleSystem* system = nullptr;
    ParticleSystemRenderer& renderer = MakeRendered(system);
    Camera& camera = MakeCamera();

    // No particles: the count becomes 0 and nothing is scheduled.
    renderer.GetDrawData().particleCount = 77;
    Prepare({&renderer}, camera);
    EXPECT_TRUE(m_Device.schedules.empty());
    // The count was set to 77 beforehand, so a 0 can only have been written by Prepare.
    EXPECT_EQ(renderer.GetDrawData().particleCount, 0);

    // The same camera twice in a frame: the second call reuses the geometry.
    Place(*system, {Vector3f(0, 0, 0)}, 5);
    Prepare({&renderer}, camera);
    EXPECT_EQ(m_Device.schedules.size(), 1u);
    // Neither the frame, the camera nor its view has changed since the previous call, so the
    // schedule count has to stay at 1.
    Prepare({&renderer}, camera);
    EXPECT_EQ(m_Device.schedules.size(), 1u);
    // Another view is prepared anew.
    TransformOf(camera.GetGameObjectPtr()).SetPosition(Vector3f(0, 1, -5));
    // It is the same camera object in the same frame. Only its position differs, so reuse must
    // depend on the view and not just on the camera.
    Prepare({&renderer}, camera);
    EXPECT_EQ(m_Device.schedules.size(), 2u);

    // Mesh mode with an empty first mesh: nothing, even with live particles.
    ParticleSystem* meshSystem = nullptr;
    // No mesh is ever set on this renderer, so the plan has nothing to repeat for the five
    // particles and ends with zero batches.
    ParticleSystemRenderer& meshRenderer = MakeRendered(meshSystem, "Meshes");
    meshRenderer.SetRenderMode(kParticleMeshParticles);
    Place(*meshSystem, {Vector3f(0, 0, 0)}, 5);
    Prepare({&meshRenderer}, camera);
    EXPECT_EQ(m_Device.schedules.size(), 2u);
    EXPECT_EQ(meshRenderer.GetDrawData().meshPlan.batchCount, 0);
}

TEST_F(ParticleGeometryJobTest, TheCpuFenceOfTheScheduleIsHandedToTheParticleFrame)
{
    // Starting from 40, the one schedule below yields fence 41, a value that cannot be confused
    // with the 0 that stands for no pending fence.
    m_Device.nextFence = 40;
    ParticleSystem* system = nullptr;
    ParticleSystemRenderer& renderer = MakeRendered(system);
    Place(*system, {Vector3f(0, 0, 0)}, 3);
    Prepare({&renderer}, MakeCamera());
    EXPECT_EQ(GetParticleUpdateList()->pendingGpuFence, 41u);
    // The next frame start waits on it before particles change.
    StartParticleFrame();
    FinishParticleFrame();
    // Exactly one wait, on the fence of the schedule. The list goes back to 0 afterwards, so a
    // later frame does not wait for the same jobs again.
    EXPECT_EQ(m_Device.waits, (std::vector<CPUFence>{41}));
    EXPECT_EQ(GetParticleUpdateList()->pendingGpuFence, 0u);
}

// Storage and render-side modules are shared by reference count between the component and its
// jobs. Whoever lets go last deletes them, so destroying the game object must not pull the
// particles away from a job that has yet to run.
TEST_F(ParticleGeometryJobTest, AJobThatOutlivesItsComponentDeletesTheStorageAndTheRenderSideModules)
{
    ParticleSystem* system = nullptr;
    MakeRendered(system);
    Place(*system, {Vector3f(0, 0, 0)}, 8);
    // A job record as the preparation makes it, still unrun.
    auto* job = static_cast<ParticleGeometryJobData*>(
        MallocWithLabel(sizeof(ParticleGeometryJobData), 16, kMemTempJobAlloc, 0, __FILE__, __LINE__));
    // The record is built in raw labelled memory because the job function takes it over. The test
    // does not free it after the call.
    new (job) ParticleGeometryJobData();
    // Takes the job's own reference, which makes the count 2: one for the component and one for
    // the job.
    job->parts = system->AcquireRenderParts();
    job->hasStorage = true;
    job->sorted = false;
    ASSERT_TRUE(job->renderArrays.Allocate(8, false, false));
    // Kept apart because the system is gone after the destruction below. The pointer itself is
    // valid only until the job runs and drops the last reference.
    ParticleStorage* storage = job->parts.storage;
    EXPECT_EQ(storage->GetRefCount(), 2);
    DestroyGameObjectHierarchy(system->GetGameObject());
    EXPECT_EQ(storage->GetRefCount(), 1) << "the component gave its reference back";
    // Nothing was mapped: the job only releases, and the last release
    // deletes the storage and the eight modules (the leak checker sees the rest).
    ParticleGeometryJob(job);
}

TEST_F(ParticleGeometryJobTest, TheRendererClassHandlesMeshDeletionAndIsRegisteredWithTheBuild)
{
    // A negative id would mean that the name is unknown, and the checks below would then ask about
    // no message at all.
    const int32_t id = GetMessageHandlerPtr()->MessageIDForName("OnDidModifyMeshDelete");
    ASSERT_GE(id, 0);
    EXPECT_TRUE(GetMessageHandlerPtr()->HasMessageCallback(ParticleSystemRenderer::kClassID, id));
    EXPECT_EQ(GetMessageHandlerPtr()->GetMessageParameterType(id), Mesh::kClassID);
    EXPECT_STREQ(Object::GetClassType(ParticleSystemRenderer::kClassID)->name, "ParticleSystemRenderer");
    EXPECT_EQ(Object::GetClassType(ParticleSystemRenderer::kClassID)->base->classID, Renderer::kClassID);
}

// ---- Mesh particles ----

class MeshParticleTest : public ParticleGeometryJobTest
{
protected:
    // The system's mesh particles as a job writes them into plain arrays.
    struct Written
    {
        // A copy taken for its numbers, such as stride and batch ends, which are needed to read
        // the two arrays. Write gives up its references to the mesh data before returning, so the
        // data pointers in here must not be followed.
        ParticleMeshPlan plan;
        std::vector<uint8_t> vertices;
        std::vector<uint16_t> indices;
    };
    // Runs the preparation steps in order on a job record on the stack, then generates into arrays
    // of exactly the planned size. A maskOverride of 1 keeps the planned mask, and a negative
    // frame keeps the computed animation frames. The plan needs at least one batch.
    Written Write(ParticleSystemRenderer& renderer, ParticleSystem& system, uint8_t maskOverride = 1,
                  float frame = -1.0f)
    {
        ParticleStorage& storage = system.GetStorage();
        const size_t n = storage.GetParticleCount();
        Camera& camera = MakeCamera();
        ParticleGeometryJobData job{};
        // Adds a reference to the storage and modules, given back at the end by
        // ReleaseParticleRenderParts.
        job.parts = system.AcquireRenderParts();
        job.hasStorage = true;
        EXPECT_TRUE(job.renderArrays.Allocate(n, system.GetUVModule().enabled, storage.has3DSize));
        const Matrix4x4f view = camera.GetWorldToCameraMatrix();
        renderer.PrepareFrame(system, camera, view, storage, job.settings, 2.0f);
        job.settings.localSimulation = system.GetSettings().moveWithTransform;
        job.rendererSettings = renderer.GetSettingsCopy();
        renderer.PlanMeshBatches(storage, job.meshPlan);
        ParticleSystemRenderer::PrepareGeometryConstants(job);
        // Overwrites the frames after the constants are prepared, since an earlier value could be
        // replaced by the computed one. The caller that uses this enables the UV module first, the
        // flag passed to Allocate above.
        if (frame >= 0.0f)
            for (size_t i = 0; i < n; ++i)
                job.renderArrays.frames[i] = frame;
        Written out;
        // The mask is changed only in the copy. The job's own plan stays as planned for the
        // release loop below.
        out.plan = job.meshPlan;
        if (maskOverride != 1)
            out.plan.normalTangentMask = maskOverride;
        const ParticleMeshPlan& plan = out.plan;
        // The batch counts are running totals, so the entry of the last batch is the size of the
        // whole output. The fill bytes make vertices that were never written recognisable.
        const int32_t last = plan.batchCount - 1;
        out.vertices.assign(size_t(plan.batchVertexCount[last]) * plan.vertexStride, 0xEE);
        out.indices.assign(size_t(plan.batchIndexCount[last]), 0xEEEE);
        GenerateMeshParticles(job.settings, job.rendererSettings, plan, storage, job.renderArrays,
                              out.vertices.data(), uint32_t(out.vertices.size()), out.indices.data(),
                              uint32_t(out.indices.size()));
        // The plan holds a reference to the data of each mesh it uses. They can be dropped only
        // now that generation has finished reading.
        for (int32_t j = 0; j < job.meshPlan.meshCount; ++j)
            job.meshPlan.meshes[j].data->ReleaseWithLabel(kMemVertexData);
        job.renderArrays.Free();
        ReleaseParticleRenderParts(job.parts);
        return out;
    }
    // The position is the first member of a vertex whatever the rest of the layout is. It is
    // copied out because the array is plain bytes.
    static Vector3f PositionAt(const Written& w, size_t vertex)
    {
        Vector3f p;
        std::memcpy(&p, w.vertices.data() + vertex * w.plan.vertexStride, sizeof(p));
        return p;
    }
    static ColorRGBA32 ColorAt(const Written& w, size_t vertex, uint32_t offset)
    {
        ColorRGBA32 c;
        std::memcpy(&c, w.vertices.data() + vertex * w.plan.vertexStride + offset, sizeof(c));
        return c;
    }
};

// A batch takes whole meshes while its vertices fit 16-bit indices: 65 x 1000 = 65000 fits and
// 66000 does not. The remaining 5 of 70 particles open a second batch whose indices count from 0
// again.
TEST_F(MeshParticleTest, BatchesRestartTheirIndicesAndTheJobFollowsThePlan)
{
    ParticleSystem* system = nullptr;
    ParticleSystemRenderer& renderer = MakeRendered(system);
    renderer.SetRenderMode(kParticleMeshParticles);
    renderer.SetMesh(0, MakeMesh(1000));
    renderer.UpdateMeshes();
    Place(*system, {Vector3f(0, 0, 0)}, 70);
    const Written w = Write(renderer, *system);
    ASSERT_EQ(w.plan.batchCount, 2);
    EXPECT_EQ(w.plan.batchEndParticle[0], 65);
    EXPECT_EQ(w.plan.batchVertexCount[0], 65000);
    // 333 triangles a mesh: particle 64 ends batch 0, particle 65 starts at 0.
    const size_t perMesh = 999;
    EXPECT_EQ(w.indices[64 * perMesh], 64 * 1000);
    EXPECT_EQ(w.indices[65 * perMesh], 0);
    EXPECT_EQ(w.indices[65 * perMesh + 5], 5);
    // Particle 69 is the fifth of batch 1, so its vertices start at (69 - 65) x 1000 = 4000.
    EXPECT_EQ(w.indices[69 * perMesh + 2], 4 * 1000 + 2);
}

TEST_F(MeshParticleTest, MeshColoursWhiteOrMissingKeepTheParticleColourAndThePivotAndScaleApply)
{
    ParticleSystem* system = nullptr;
    ParticleSystemRenderer& renderer = MakeRendered(system);
    renderer.SetRenderMode(kParticleMeshParticles);
    Mesh* plain = MakeMesh(3);
    Mesh* coloured = MakeMesh(3);
    const ColorRGBA32 meshColors[3] = {ColorRGBA32(255, 255, 255, 255), ColorRGBA32(128, 0, 255, 255),
                                       ColorRGBA32(0, 0, 0, 0)};
    coloured->SetColors32(meshColors, 3);
    const ColorRGBA32 particle(200, 100, 50, 255);
    for (Mesh* mesh : {plain, coloured})
    {
        renderer.SetMesh(0, mesh);
        renderer.UpdateMeshes();
        Place(*system, {Vector3f(0, 0, 0)}, 1);
        system->GetStorage().color[0] = particle;
        const Written w = Write(renderer, *system);
        // Mask 0 means neither normals nor tangents, so the colour follows directly on the 12
        // bytes of position.
        ASSERT_EQ(w.plan.normalTangentMask, 0);
        const uint32_t colourOffset = 12;
        EXPECT_EQ(ColorAt(w, 0, colourOffset), particle);
        if (mesh == coloured)
        {
            // Mesh and particle colours multiply per channel: 200 x 128 / 255 gives 100, 100 x 0
            // gives 0, and 50 x 255 / 255 stays 50.
            EXPECT_EQ(ColorAt(w, 1, colourOffset), ColorRGBA32(100, 0, 50, 255));
            EXPECT_EQ(ColorAt(w, 2, colourOffset), ColorRGBA32(0, 0, 0, 0));
        }
    }

    // A world-space system with emitter scale (2, 1, 1): twice as wide along
    // the mesh's x. Vertex 0 of the mesh lies at (-1, 0, 0).
    renderer.SetMesh(0, plain);
    renderer.UpdateMeshes();
    system->GetSettings().moveWithTransform = false;
    system->GetState().emitterScale = Vector3f(2, 1, 1);
    Place(*system, {Vector3f(0, 0, 0)}, 1);
    Written w = Write(renderer, *system);
    EXPECT_EQ(PositionAt(w, 0).x, -2.0f);
    // The pivot moves the mesh by (pivot.x sx, -pivot.z sy, pivot.y sz) before
    // the size scales it once more.
    system->GetState().emitterScale = Vector3f(1, 1, 1);
    system->GetStorage().sizeX[0] = 2.0f;
    renderer.SetPivot(Vector3f(0.5f, 0.25f, 1.0f));
    w = Write(renderer, *system);
    const Vector3f p = PositionAt(w, 0);
    // With size 2 the pivot is scaled twice and the mesh once: x is 2 x (-1 + 1) = 0, y is 2 x (0
    // - 2) = -4 and z is 2 x (0 + 0.5) = 1.
    EXPECT_FLOAT_EQ(p.x, 2.0f * (-1.0f + 0.5f * 2.0f));
    EXPECT_FLOAT_EQ(p.y, 2.0f * (0.0f - 1.0f * 2.0f));
    EXPECT_FLOAT_EQ(p.z, 2.0f * (0.0f + 0.25f * 2.0f));
}

TEST_F(MeshParticleTest, AnAnimatedThreeComponentSetCarriesTheBlendAndAnUnknownMaskWritesOnlyIndices)
{
    ParticleSystem* system = nullptr;
    ParticleSystemRenderer& renderer = MakeRendered(system);
    renderer.SetRenderMode(kParticleMeshParticles);
    Mesh* mesh = MakeMesh(3);
    // The third component is 9 at each vertex, so the blend expected there later cannot come from
    // the mesh itself.
    const float uvw[9] = {0, 0, 9, 1, 0, 9, 0, 1, 9};
    mesh->SetUv(0, uvw, 3, 3);
    renderer.SetMesh(0, mesh);
    renderer.UpdateMeshes();
    UVModule& uv = system->GetUVModule();
    uv.enabled = true;
    uv.tilesX = 4;
    uv.tilesY = 2;
    uv.uvChannelMask = 1;
    Place(*system, {Vector3f(0, 0, 0)}, 1);
    // 4 x 2 = 8 tiles, and 0.6 x 8 = 4.8: the whole part picks tile 4 and the fraction 0.8 is the
    // blend towards the next one.
    Written w = Write(renderer, *system, 1, 0.6f);
    ASSERT_EQ(w.plan.uvSetCount, 1);
    ASSERT_EQ(w.plan.uvLayoutDimensions[0], 3);
    // Tile 4 (column 0, row 1) of 4 x 2: u 0-0.25, v 0-0.5; blend 0.8.
    float set[3];
    // Vertex 1 has mesh coordinates (1, 0), the right edge of the tile at v 0. Its set starts at
    // byte 16, behind 12 bytes of position and 4 of colour.
    std::memcpy(set, w.vertices.data() + 1 * w.plan.vertexStride + 16, sizeof(set));
    EXPECT_FLOAT_EQ(set[0], 0.25f);
    EXPECT_FLOAT_EQ(set[1], 0.0f);
    EXPECT_NEAR(set[2], 0.8f, 1e-5f);

    LogCapture log;
    // 5 is no mask the generator knows. It logs the error and leaves the vertices at their fill
    // value, yet still writes the indices.
    w = Write(renderer, *system, 5);
    EXPECT_TRUE(log.Contains("Invalid normalTangentMask"));
    EXPECT_EQ(w.vertices[0], 0xEE) << "no vertices";
    EXPECT_EQ(std::vector<uint16_t>(w.indices.begin(), w.indices.end()), (std::vector<uint16_t>{0, 1, 2}));
}
} // namespace

namespace
{
TEST_F(ParticleGeometryJobTest, StoragesAndTriangleCopiesAJobMayStillReadAreChangedOnlyAfterItsFence)
{
    ParticleSystem* system = nullptr;
    ParticleSystemRenderer& renderer = MakeRendered(system);
    Place(*system, {Vector3f(0, 0, 0)}, 4);
    // No job holds the storage: no wait.
    GetParticleUpdateList()->pendingGpuFence = 9;
    // Only the component refers to the storage here, so it may be changed at once even though a
    // fence is pending.
    Prepare({&renderer}, MakeCamera());
    EXPECT_TRUE(m_Device.waits.empty());
    // A job of an earlier camera still holds it (as with a render thread).
    const ParticleRenderParts held = system->AcquireRenderParts();
    // Set again because the Prepare above put the fence of its own schedule on the list.
    GetParticleUpdateList()->pendingGpuFence = 9;
    Prepare({&renderer}, MakeCamera(Vector3f(0, 1, -5)));
    EXPECT_EQ(m_Device.waits, (std::vector<CPUFence>{9}));
    ReleaseParticleRenderParts(held);

    // The triangle copies are rebuilt only after the fence.
    m_Device.waits.clear();
    GetParticleUpdateList()->pendingGpuFence = 11;
    // A strip cannot be repeated as a plain triangle list, so the renderer keeps a converted copy,
    // which an earlier job could still be reading.
    renderer.SetMesh(0, MakeMesh(6, kPrimitiveTriangleStrip));
    renderer.UpdateMeshes();
    EXPECT_EQ(m_Device.waits, (std::vector<CPUFence>{11}));
    // Fence 11 was made up by the test, so it is taken off the list before anything later can wait
    // on it.
    GetParticleUpdateList()->pendingGpuFence = 0;
}

// Covers the whole path from Prepare to the chunk: the particles are sorted in place, the plan
// mixes meshes of different sizes, and a plan that is cut short must still agree with what was
// allocated and written.
TEST_F(MeshParticleTest, SortedParticlesOfSeveralMeshesFillTheBatchesThePlanDraws)
{
    ParticleSystem* system = nullptr;
    ParticleSystemRenderer& renderer = MakeRendered(system);
    renderer.SetRenderMode(kParticleMeshParticles);
    renderer.SetSortMode(kParticleSortFarthestFirst);
    renderer.SetMesh(0, MakeMesh(300));
    renderer.SetMesh(1, MakeMesh(702));
    renderer.UpdateMeshes();
    const struct
    {
        size_t particles;
        bool overflows;
    } cases[] = {{400, false}, {2000, true}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.particles);
        Place(*system, {Vector3f(0, 0, 0)}, c.particles);
        ParticleStorage& storage = system->GetStorage();
        // 37 and 101 share no factor, so the depths run 0, 37, 74, 10 and so on through 101
        // distinct values before repeating. The order starts out mixed and contains ties.
        for (size_t i = 0; i < c.particles; ++i)
            storage.positionZ[i] = float((i * 37) % 101);
        LogCapture log;
        // The position depends on the particle count, so each case has its own view and earlier
        // geometry is not reused. All depths lie in front of the camera.
        Prepare({&renderer}, MakeCamera(Vector3f(0, 0, -5 - float(c.particles))));
        EXPECT_EQ(log.Contains("Mesh particle system has too many vertices"), c.overflows);
        // Farthest first along +z.
        for (size_t i = 1; i < c.particles; ++i)
            ASSERT_GE(storage.positionZ[i - 1], storage.positionZ[i]) << i;
        const ParticleMeshPlan& plan = renderer.GetDrawData().meshPlan;
        const KeptChunks::Chunk& chunk = *Chunks().chunks.back();
        const int32_t last = plan.batchCount - 1;
        // Holds in the overflowing case too: the chunk has the size of the shortened plan, not of
        // all 2000 particles.
        ASSERT_EQ(chunk.indices.size(), size_t(plan.batchIndexCount[last]));
        ASSERT_EQ(chunk.vertices.size(), size_t(plan.batchVertexCount[last]) * plan.vertexStride);
        // Every index of a batch stays inside the vertices the plan draws with it.
        int32_t vStart = 0, iStart = 0;
        for (int32_t k = 0; k < plan.batchCount; ++k)
        {
            // Indices are relative to the first vertex of their batch, while the plan's counts are
            // running totals, so the batch's own vertex count is the difference to the previous
            // end.
            for (int32_t i = iStart; i < plan.batchIndexCount[k]; ++i)
                ASSERT_LT(int32_t(chunk.indices[size_t(i)]), plan.batchVertexCount[k] - vStart) << k;
            vStart = plan.batchVertexCount[k];
            iStart = plan.batchIndexCount[k];
        }
    }
}
} // namespace
