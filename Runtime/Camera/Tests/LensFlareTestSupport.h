/*
 * Puts flare rendering in a setting where the test chooses assets, fog, strengths, ray results and
 * time, and the device keeps what is drawn. The fixture's SetUp installs its lighting source,
 * clock and device; a test then adds assets and flares, moves the clock with Frame and renders.
 * Element storage stays in the fixture while the lighting source hands out views pointing into it,
 * so the two must be kept in step. SetUp installs no ray test: a test that wants occlusion sets
 * its own, and TearDown clears the global pointers.
 */
#pragma once

// Flares and halos on the recording device: one-pass flare and halo shaders
// in the graphics settings, an orthographic current camera looking down -z
// from the origin (viewport x 0..1 spans world x -2..2, y -1..1), a clock
// the test moves, fake flare assets and a fake ray test. Test code only.

#include "Runtime/Camera/Halo.h"
#include "Runtime/Camera/LensFlare.h"
#include "Runtime/Camera/RenderManager.h"
#include "Runtime/Camera/Tests/ForwardLoopTestSupport.h"
#include "Runtime/Core/Geometry/Intersection.h"
#include "Runtime/Core/Modules/IRaycast.h"
#include "Runtime/Core/Modules/ModuleSlots.h"
#include "Runtime/Meshes/Tests/SpriteRendererTestSupport.h"
#include "Runtime/Objects/ManagerContext.h"
#include "Runtime/Objects/TimeManager.h"

#include <cstring>
#include <map>
#include <mutex>
#include <vector>

class FlareTestLighting : public FlareLightingSource
{
public:
    // An unknown id returns false and leaves out untouched. A found view is copied, but its
    // elements pointer still leads to the fixture's storage.
    bool ResolveFlare(InstanceID flare, FlareAssetView& out) const override
    {
        const auto found = assets.find(flare);
        if (found == assets.end())
            return false;
        out = found->second;
        return true;
    }
    float CalcFogFactor(float distance) const override
    {
        // Records the distance as it was passed, sign included, so a test can check which measure
        // of depth the caller uses.
        fogDistances.push_back(distance);
        return fog;
    }
    float GetHaloStrength() const override { return haloStrength; }
    float GetFlareStrength() const override { return flareStrength; }
    float GetFlareFadeSpeed() const override { return flareFadeSpeed; }

    std::map<InstanceID, FlareAssetView> assets;
    float fog = 0.0f;
    mutable std::vector<float> fogDistances;
    float haloStrength = 0.5f;
    float flareStrength = 1.0f;
    float flareFadeSpeed = 3.0f;
};

// Answers each Raycast with the one value in hit and records the arguments. The RaycastHit is left
// unfilled even when hit is true, so callers can rely on the return value alone.
class FlareTestRaycast : public IRaycast
{
public:
    struct Cast
    {
        Ray ray;
        uint32_t mask;
        float distance;
    };
    int32_t SweepParticles(const dynamic_array<ParticleRay>&, ParticleRayHit*, uint32_t, bool, int32_t, int32_t,
                           bool) override
    {
        return 0;
    }
    void TestParticleTriggers(dynamic_array<ParticleTriggerTest>&, Collider* const*, int32_t) override {}
    void RaycastAll(const Ray&, uint32_t, int32_t, dynamic_array<RaycastHit>&, float) override {}
    GameObject* GetHitGameObject(const RaycastHit&) override { return nullptr; }
    bool Raycast(const Ray& ray, uint32_t layerMask, int32_t, RaycastHit&, float distance) override
    {
        // The lock keeps casts intact if rays arrive from several threads. Tests read casts
        // without it, so they must wait until the rendering call has returned.
        std::lock_guard<std::mutex> lock(mutex);
        casts.push_back({ray, layerMask, distance});
        return hit;
    }
    std::mutex mutex;
    std::vector<Cast> casts;
    bool hit = false;
};

// A global, because the realtime function is a lambda without captures and cannot reach the
// fixture. SetUp puts it back to 10, so no test inherits the time of the one before.
inline double g_FlareClock = 0.0;

class FlareTest : public ForwardShaderRenderLoopTest
{
protected:
    void SetUp() override
    {
        RegisterClassCallbacks(TimeManager::kClassID, &TimeManager::RegisterClass, nullptr, nullptr, nullptr);
        ForwardShaderRenderLoopTest::SetUp();
        GetGraphicsCaps().maxTextureSize = 4096;
        SetGfxDevice(&device);
        flareShader = MakeForwardShader("Hidden/TestFlare", "SubShader { " + MaterialTestPass("") + " }");
        haloShader = MakeForwardShader("Hidden/TestHalo", "SubShader { " + MaterialTestPass("") + " }");
        settings = static_cast<GraphicsSettings*>(Object::Produce(GraphicsSettings::kClassID));
        made.push_back(settings);
        SetManagerInContext(ManagerContext::kGraphicsSettings, settings);
        // The flare and halo code gets its shaders through these settings, so a test can take a
        // shader away by storing instance id 0 here.
        settings->GetBuiltinShaderSettings(kBuiltinShaderLensFlare).m_Shader.SetInstanceID(flareShader->GetInstanceID());
        settings->GetBuiltinShaderSettings(kBuiltinShaderLightHalo).m_Shader.SetInstanceID(haloShader->GetInstanceID());
        // The shaders above are made while device is current; from here on drawing goes to
        // flareDevice, whose kept chunks and job counts the tests read.
        SetGfxDevice(&flareDevice);

        g_FlareClock = 10.0;
        TimeManager::SetRealtimeFunction([] { return g_FlareClock; });
        time = static_cast<TimeManager*>(Object::Produce(TimeManager::kClassID));
        made.push_back(time);
        SetManagerInContext(ManagerContext::kTimeManager, time);
        time->ResetTime();
        time->Update();
        time->Update(); // the frame after a reset takes the default step

        camera->SetOrthographic(true);
        camera->SetOrthographicSize(1.0f);
        camera->SetNear(0.5f);
        camera->SetFar(100.0f);
        Matrix4x4f view;
        // With an identity view, camera space equals world space: a flare at z = -5 lies 5 units
        // ahead, between the planes at 0.5 and 100.
        view.SetIdentity();
        camera->SetWorldToCameraMatrix(view);
        InitializeRenderManager();
        GetRenderManager().SetCurrentCamera(camera);
        SetFlareLightingSource(&lighting);
    }
    void TearDown() override
    {
        // Geometry jobs are finished first, before the sources, managers and device they were
        // started under are taken away.
        flareDevice.EndAllGeometryJobs();
        SetIRaycast(nullptr);
        SetFlareLightingSource(nullptr);
        CleanupRenderManager();
        SetManagerInContext(ManagerContext::kTimeManager, nullptr);
        TimeManager::SetRealtimeFunction(nullptr);
        SetManagerInContext(ManagerContext::kGraphicsSettings, nullptr);
        // flareDevice is a member of the fixture, so the global device pointer must leave it
        // before the fixture is destroyed.
        SetGfxDevice(&recording);
        ForwardShaderRenderLoopTest::TearDown();
    }

    // Moves the clock by dt and starts a frame.
    void Frame(double dt)
    {
        g_FlareClock += dt;
        time->Update();
    }

    Texture2D& MakeFlareTexture(int32_t width, int32_t height)
    {
        auto* texture = static_cast<Texture2D*>(Object::Produce(Texture2D::kClassID));
        made.push_back(texture);
        // EXPECT rather than ASSERT, since gtest's fatal assertions return without a value and
        // this method has to return a texture.
        EXPECT_TRUE(texture->InitTexture(width, height, kTexFormatRGBA32, 0, 1, -1, 0));
        texture->AwakeAfterLoad(4);
        return *texture;
    }
    // A flare asset of count elements (element i at image i) under id.
    void AddAsset(InstanceID id, Texture2D* texture, int32_t count, int32_t layout = 0)
    {
        // The storage is filled before its data pointer goes into the view. Calling this again for
        // the same id may move the elements, which is why the view is rebuilt each time; resizing
        // the vector elsewhere would leave it dangling.
        std::vector<FlareElement>& elements = assetElements[id];
        elements.assign(static_cast<size_t>(count), FlareElement());
        for (int32_t i = 0; i < count; ++i)
            elements[static_cast<size_t>(i)].imageIndex = i;
        FlareAssetView view;
        view.elements = elements.data();
        view.elementCount = count;
        view.texture = texture;
        view.textureLayout = layout;
        lighting.assets[id] = view;
    }
    // A used flare of the asset at position, visible at 1 for the camera.
    int32_t AddVisibleFlare(InstanceID asset, const Vector3f& position, bool directional = false)
    {
        FlareManager& manager = GetFlareManager();
        const int32_t handle = manager.AddFlare();
        // The fade speed of 1000 reaches full visibility in a single step: 1000 x 0.1 s = 100,
        // capped at 1. The flare is still dark until its camera is added, a frame has passed and
        // RenderFlares has run.
        manager.UpdateFlare(handle, asset, position, directional, ColorRGBA(1, 1, 1, 1), 1, 0, 1.0f, 1000.0f);
        return handle;
    }

    // Copies the raw bytes of a kept chunk into typed vertices; memcpy avoids reading the byte
    // buffer through a FlareVertex pointer. An index past the last chunk throws from at().
    std::vector<FlareVertex> ChunkVertices(size_t chunk) const
    {
        const KeptChunks::Chunk& kept = *flareDevice.chunks->chunks.at(chunk);
        std::vector<FlareVertex> vertices(kept.vertices.size() / sizeof(FlareVertex));
        std::memcpy(vertices.data(), kept.vertices.data(), vertices.size() * sizeof(FlareVertex));
        return vertices;
    }

    SpriteDevice flareDevice;
    FlareTestLighting lighting;
    std::map<InstanceID, std::vector<FlareElement>> assetElements;
    Shader* flareShader = nullptr;
    Shader* haloShader = nullptr;
    GraphicsSettings* settings = nullptr;
    TimeManager* time = nullptr;
};
