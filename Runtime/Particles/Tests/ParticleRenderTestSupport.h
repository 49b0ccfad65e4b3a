/*
 * Carries particle systems from hand-placed particles to recorded draw ranges. The fixture
 * installs the device and registers the classes, MakeRendered and Place build the input, and
 * Prepare runs the geometry jobs to their end. DrawParticleNodes then turns the renderers into
 * nodes and draws them, after which a test reads the chunks, schedules and fence waits kept by the
 * device. Preparing has to come before drawing, and TearDown finishes the jobs before it takes
 * anything apart.
 */
#pragma once

// Particle systems with their renderers on game objects, meshes made in the
// test, a recording device whose dynamic vertex buffer keeps every chunk the
// geometry jobs write, and cameras. Test code only.

#include "Runtime/Camera/BatchRenderer.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/RenderNodeQueue.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/Meshes/Mesh.h"
#include "Runtime/Meshes/SharedMeshData.h"
#include "Runtime/Meshes/Tests/SpriteRendererTestSupport.h"
#include "Runtime/Objects/TagManager.h"
#include "Runtime/Objects/Transform.h"
#include "Runtime/Particles/ParticleGeometry.h"
#include "Runtime/Particles/ParticleSystemRenderer.h"
#include "Runtime/Particles/Tests/ParticleSystemTestSupport.h"
#include "Runtime/Shaders/GraphicsCaps.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace particle_test
{
// A recording device whose dynamic vertex buffer keeps every chunk and draw;
// it records what was scheduled and hands out numbered CPU fences.
class ParticleRecordingDevice final : public RecordingGfxDevice
{
public:
    // Null until CreateDynamicVBO is called; a further call makes it point to the new buffer.
    KeptChunks* chunks = nullptr;
    struct Schedule
    {
        GfxPrimitiveType topology;
        std::vector<std::pair<uint32_t, uint32_t>> counts; // vertices, indices
        // One stride for each job, at the same index as its entry in counts.
        std::vector<uint32_t> strides;
    };
    std::vector<Schedule> schedules;
    std::vector<CPUFence> waits;
    CPUFence nextFence = 0;

    DynamicVBO* CreateDynamicVBO() override { return chunks = new KeptChunks(); }
    void ScheduleDynamicVBOGeometryJobs(GeometryJobFunc function, const GeometryJobInstruction* jobs, int32_t count,
                                        GfxPrimitiveType topology, DynamicVBOChunkHandle* chunkOut) override
    {
        Schedule schedule{topology, {}, {}};
        for (int32_t i = 0; i < count; ++i)
        {
            schedule.counts.emplace_back(jobs[i].vertexCount, jobs[i].indexCount);
            schedule.strides.push_back(jobs[i].vertexStride);
        }
        schedules.push_back(schedule);
        // The call still goes on to the base class, so recording is added to the scheduling and
        // does not replace it.
        RecordingGfxDevice::ScheduleDynamicVBOGeometryJobs(function, jobs, count, topology, chunkOut);
    }
    // Zero keeps fences off, and every call then returns 0. A test turns them on with a starting
    // number: after 10 the first fence is 11.
    CPUFence InsertCPUFence() override { return nextFence != 0 ? ++nextFence : 0; }
    // Only notes the fence and returns at once.
    void WaitOnCPUFence(CPUFence fence) override { waits.push_back(fence); }
};

// The nodes of the renderers, drawn in one batch with the billboard channels.
inline void DrawParticleNodes(RenderNodeQueue& queue, const std::vector<ParticleSystemRenderer*>& renderers)
{
    const uint32_t nodes = BuildRenderNodes(queue, renderers);
    std::vector<BatchInstance> instances;
    for (uint32_t i = 0; i < nodes; ++i)
        instances.push_back({i, 0});
    BatchDrawRequest request{};
    // The request points into the vector, which must stay alive and unchanged until DrawNodes
    // returns.
    request.instances = instances.data();
    request.count = nodes;
    ShaderChannelBindings channels{};
    channels.channelMask = kParticleVertexChannels;
    ParticleSystemRenderer::DrawNodes(queue, request, &channels);
}

// The ranges of systems of 100 and 20,000 billboards: the second in chunks
// of 16384 and 3616 particles, each from index 0.
inline testing::AssertionResult AreHundredAndTwentyThousandRanges(const std::vector<DynamicVBODrawRange>& ranges)
{
    // A billboard takes 4 vertices of 52 bytes and 6 indices. The first system has 400 vertices
    // and 600 indices and fills 400 · 52 = 20800 bytes, where the second begins. A chunk of 16384
    // billboards has 65536 vertices, as many as 16-bit indices can address, so the remaining 3616
    // start a new one 16384 · 208 bytes further on.
    const DynamicVBODrawRange expected[3] = {
        {52, 0, 400, 0, 600}, {52, 20800, 65536, 0, 98304}, {52, 20800 + 16384 * 208, 3616 * 4, 0, 3616 * 6}};
    if (ranges.size() != 3)
        return testing::AssertionFailure() << ranges.size() << " ranges";
    // The byte comparison covers all fields at once and holds as long as the struct has no
    // padding.
    for (int i = 0; i < 3; ++i)
        if (std::memcmp(&ranges[size_t(i)], &expected[i], sizeof(DynamicVBODrawRange)) != 0)
            return testing::AssertionFailure() << "range " << i << " differs";
    return testing::AssertionSuccess();
}

class ParticleRenderTest : public ParticleSystemTest
{
protected:
    void SetUp() override
    {
        // Classes are registered and the device is set before the base SetUp, and the first object
        // is produced after it.
        RegisterClassCallbacks(TagManager::kClassID, &TagManager::RegisterClass, nullptr, nullptr, nullptr);
        RegisterClassCallbacks(Material::kClassID, &Material::RegisterClass, nullptr, nullptr, nullptr);
        RegisterClassCallbacks(Mesh::kClassID, &Mesh::RegisterClass, nullptr, nullptr, nullptr);
        RegisterClassCallbacks(Renderer::kClassID, &Renderer::RegisterClass, &Renderer::InitializeClass,
                               &Renderer::PostInitializeClass, &Renderer::CleanupClass);
        RegisterClassCallbacks(ParticleSystemRenderer::kClassID, &ParticleSystemRenderer::RegisterClass,
                               &ParticleSystemRenderer::InitializeClass, nullptr,
                               &ParticleSystemRenderer::CleanupClass);
        RegisterClassCallbacks(Camera::kClassID, &Camera::RegisterClass, &Camera::InitializeClass, nullptr, nullptr);
        SetGfxDevice(&m_Device);
        ParticleSystemTest::SetUp();
        m_Tags = Produce<TagManager>();
        SetManagerInContext(ManagerContext::kTagManager, m_Tags);
        // The capabilities are global, so a change made by one test would reach the next if
        // TearDown did not put the value back.
        m_SavedQuads = GetGraphicsCaps().hasQuadPrimitives;
    }
    void TearDown() override
    {
        // Comes first, because running jobs may still use particles and buffers that the steps
        // below take apart.
        m_Device.EndAllGeometryJobs();
        GetGraphicsCaps().hasQuadPrimitives = m_SavedQuads;
        // A test may have destroyed a renderer already. The stored pointer then serves only as a
        // map key, and the saved id tells whether the object still exists before it is called.
        for (ParticleSystemRenderer* renderer : m_Renderers)
            if (Object::IDToPointer(m_RendererIDs[renderer]) != nullptr)
                renderer->RemoveFromScene();
        Renderer::ProcessPendingRenderers(true);
        ParticleSystemTest::TearDown();
        SetManagerInContext(ManagerContext::kTagManager, nullptr);
        // The device is a member of the fixture, so the global pointer must be cleared before the
        // fixture goes away. It stays set through the base TearDown.
        SetGfxDevice(nullptr);
    }

    // A system with its renderer, not playing.
    ParticleSystemRenderer& MakeRendered(ParticleSystem*& system, const char* name = "Emitter")
    {
        GameObject* gameObject =
            MakeGameObject(name, {ParticleSystem::kClassID, ParticleSystemRenderer::kClassID}, false);
        system = static_cast<ParticleSystem*>(gameObject->QueryComponentExactClassID(ParticleSystem::kClassID));
        // The object is created inactive so that this can be switched off before Activate;
        // otherwise the system could start playing on activation.
        system->GetSettings().playOnAwake = false;
        gameObject->Activate();
        auto* renderer = static_cast<ParticleSystemRenderer*>(
            gameObject->QueryComponentExactClassID(ParticleSystemRenderer::kClassID));
        m_Renderers.push_back(renderer);
        m_RendererIDs[renderer] = renderer->GetInstanceID();
        return *renderer;
    }

    // Systems of 100 and 20,000 billboards on a device that draws no quads.
    std::vector<ParticleSystemRenderer*> MakeHundredAndTwentyThousand()
    {
        // Without quads each billboard is drawn as two triangles, hence the 6 indices each that
        // AreHundredAndTwentyThousandRanges expects.
        GetGraphicsCaps().hasQuadPrimitives = false;
        ParticleSystem* small = nullptr;
        ParticleSystem* large = nullptr;
        ParticleSystemRenderer& first = MakeRendered(small, "Small");
        ParticleSystemRenderer& second = MakeRendered(large, "Large");
        Place(*small, {Vector3f(0, 0, 0)}, 100);
        Place(*large, {Vector3f(0, 0, 0)}, 20000);
        return {&first, &second};
    }

    // count particles at the given positions (repeated), size 1, white.
    static void Place(ParticleSystem& system, const std::vector<Vector3f>& positions, size_t count = 0)
    {
        // A count of 0 means one particle for each position. With any other count the list must
        // not be empty, since the index is taken modulo its size.
        if (count == 0)
            count = positions.size();
        ParticleStorage& storage = system.GetStorage();
        storage.Resize(count);
        for (size_t i = 0; i < count; ++i)
        {
            const Vector3f& p = positions[i % positions.size()];
            storage.positionX[i] = p.x;
            storage.positionY[i] = p.y;
            storage.positionZ[i] = p.z;
            storage.velocityX[i] = storage.velocityY[i] = storage.velocityZ[i] = 0.0f;
            storage.animatedVelocityX[i] = storage.animatedVelocityY[i] = storage.animatedVelocityZ[i] = 0.0f;
            storage.rotationZ[i] = 0.0f;
            storage.sizeX[i] = 1.0f;
            storage.color[i] = ColorRGBA32(255, 255, 255, 255);
            // The factor is odd, so different indices give different 32-bit seeds, and the same
            // index gets the same seed in every run.
            storage.randomSeed[i] = uint32_t(i * 2654435761u);
            // Ages repeat from 0 to 99, so no particle reaches the end of its life at 100.
            storage.age[i] = float(i % 100);
            storage.invStartLifetime[i] = 1.0f;
        }
    }

    // A mesh of vertexCount vertices along x and triangles over them.
    Mesh* MakeMesh(uint32_t vertexCount, int32_t topology = kPrimitiveTriangles, bool normals = false,
                   bool tangents = false)
    {
        auto* mesh = Produce<Mesh>();
        std::vector<Vector3f> positions(vertexCount);
        // Positions repeat after six vertices, in two rows of three: vertex 4 lies at (0, 1, 0).
        for (uint32_t i = 0; i < vertexCount; ++i)
            positions[i] = Vector3f(float(i % 3) - 1.0f, float(i / 3 % 2), 0.0f);
        mesh->SetVertices(positions.data(), vertexCount);
        if (normals)
        {
            std::vector<Vector3f> n(vertexCount, Vector3f(0, 0, -1));
            mesh->SetNormals(n.data(), vertexCount);
        }
        if (tangents)
        {
            std::vector<Vector4f> t(vertexCount, Vector4f(1, 0, 0, 1));
            mesh->SetTangents(t.data(), vertexCount);
        }
        std::vector<uint16_t> indices;
        // A strip uses the vertices in order. Every other topology gets whole triples only, so 7
        // vertices give 6 indices and fewer than 3 give none. Indices are 16 bits wide, which
        // limits vertexCount to 65536.
        if (topology == kPrimitiveTriangleStrip)
            for (uint32_t i = 0; i < vertexCount; ++i)
                indices.push_back(uint16_t(i));
        else
            for (uint32_t i = 0; i + 2 < vertexCount; i += 3)
                indices.insert(indices.end(), {uint16_t(i), uint16_t(i + 1), uint16_t(i + 2)});
        mesh->SetIndices(indices.data(), uint32_t(indices.size()), 0, topology, Mesh::kIndices16Bit);
        mesh->RecalculateBounds();
        return mesh;
    }

    // An orthographic camera at z = -5 looking down +z.
    Camera& MakeCamera(const Vector3f& position = Vector3f(0, 0, -5), bool orthographic = true)
    {
        GameObject* eye = MakeGameObject("camera", {Camera::kClassID});
        TransformOf(eye).SetPosition(position);
        auto* camera = static_cast<Camera*>(eye->QueryComponentExactClassID(Camera::kClassID));
        camera->SetOrthographic(orthographic);
        camera->SetOrthographicSize(1.0f);
        return *camera;
    }

    void Prepare(const std::vector<ParticleSystemRenderer*>& renderers, Camera& camera)
    {
        // An array of derived pointers cannot be passed as an array of base pointers, so each one
        // is converted into a new list.
        std::vector<BaseRenderer*> list(renderers.begin(), renderers.end());
        const Matrix4x4f view = camera.GetWorldToCameraMatrix();
        PrepareParticleGeometry(list.data(), int32_t(list.size()), camera, &view);
        // Waiting here lets the caller read finished chunks as soon as Prepare returns.
        m_Device.EndAllGeometryJobs();
    }

    // Valid only once the device has created its dynamic buffer.
    KeptChunks& Chunks() { return *m_Device.chunks; }

    ParticleRecordingDevice m_Device;
    TagManager* m_Tags = nullptr;
    bool m_SavedQuads = false;
    std::vector<ParticleSystemRenderer*> m_Renderers;
    // Ids are saved while the renderers are alive, since a destroyed one can no longer be asked
    // for its id.
    std::map<ParticleSystemRenderer*, InstanceID> m_RendererIDs;
};
} // namespace particle_test
