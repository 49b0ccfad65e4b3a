#include "Runtime/Camera/Tests/LensFlareTestSupport.h"
#include "Runtime/Core/Jobs/JobSystem.h"

#include <gtest/gtest.h>

namespace
{
class FlareThreadTest : public FlareTest
{
protected:
    void SetUp() override
    {
        FlareTest::SetUp();
        CreateJobSystem();
    }
    void TearDown() override
    {
        flareDevice.EndAllGeometryJobs();
        DestroyJobSystem();
        FlareTest::TearDown();
    }
};

// Occlusion batches and geometry jobs on the workers for three cameras a
// frame: each camera's values follow its own view, and the written
// vertices match the generator run on the calling thread.
TEST_F(FlareThreadTest, SeveralCamerasAFrame)
{
    Texture2D& texture = MakeFlareTexture(8, 8);
    AddAsset(5, &texture, 3);
    FlareTestRaycast raycast;
    SetIRaycast(&raycast);
    Camera* cameras[3] = {camera, nullptr, nullptr};
    for (int c = 1; c < 3; ++c)
    {
        cameras[c] = static_cast<Camera*>(Object::Produce(Camera::kClassID));
        made.push_back(cameras[c]);
        cameras[c]->ResetToDefaults();
        RenderSurface* color = &surface;
        cameras[c]->SetTargetBuffers(nullptr, 1, &color, nullptr, nullptr);
        cameras[c]->SetOrthographic(true);
        cameras[c]->SetOrthographicSize(1.0f);
        Matrix4x4f view;
        view.SetTranslate(Vector3f(-100.0f * float(c), 0, 0)); // camera c stands at x = 100 c
        cameras[c]->SetWorldToCameraMatrix(view);
    }
    FlareManager& manager = GetFlareManager();
    for (Camera* c : cameras)
        manager.AddCamera(*c);
    // 35 flares in front of camera 0 only, fading at 3 a second.
    for (int i = 0; i < 35; ++i)
        manager.UpdateFlare(manager.AddFlare(), 5, Vector3f(-1.5f + 0.08f * float(i), 0, -5), false,
                            ColorRGBA(1, 1, 1, 1), 1, 0, 1.0f, 3.0f);
    HaloManager& halos = *GetHaloManager();
    for (int i = 0; i < 300; ++i)
        halos.UpdateHalo(halos.AddHalo(), Vector3f(float(i % 7), float(i % 5), -5.0f - float(i % 3)),
                         ColorRGBA32(200, 100, 50, 255), 1, 1.0f);

    for (int frame = 0; frame < 3; ++frame)
    {
        Frame(0.1);
        for (Camera* c : cameras)
        {
            GetRenderManager().SetCurrentCamera(c);
            manager.RenderFlares(c->GetWorldToCameraMatrix());
            halos.Render(cullResults, *GetSharedPassContext(), c->GetWorldToCameraMatrix());
        }
    }
    EXPECT_EQ(raycast.casts.size(), 3u * 35u);
    for (int i = 0; i < 35; ++i)
    {
        EXPECT_NEAR((*manager.GetVisibility(*cameras[0]))[size_t(i)], 0.9f, 1e-5f) << i;
        EXPECT_EQ((*manager.GetVisibility(*cameras[1]))[size_t(i)], 0.0f) << i;
    }
    // The halos lie ahead of every camera along -z, so each draws all 300;
    // the last chunk holds camera 2's.
    const std::vector<FlareVertex> vertices = ChunkVertices(flareDevice.chunks->chunks.size() - 1);
    ASSERT_EQ(vertices.size(), 300u * kHaloVertexCount);
    for (size_t i : {size_t(0), size_t(137), size_t(299)})
    {
        const Halo& halo = halos.GetHalos()[i];
        const float z = cameras[2]->GetWorldToCameraMatrix().MultiplyPoint3(halo.position).z;
        FlareVertex expected[kHaloVertexCount];
        GenerateHaloVertices(HaloJobItem{halo.position, halo.color, halo.size, z}, Vector3f(200, 0, 0), false,
                             expected);
        for (int v = 0; v < kHaloVertexCount; ++v)
        {
            const FlareVertex& got = vertices[i * kHaloVertexCount + size_t(v)];
            EXPECT_EQ(got.position, expected[v].position) << i << " " << v;
            EXPECT_EQ(got.color, expected[v].color) << i << " " << v;
        }
    }
    SetIRaycast(nullptr);
}
} // namespace
