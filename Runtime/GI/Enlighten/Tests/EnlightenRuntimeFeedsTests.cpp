/*
 * Feeds environment, lights, material albedo and emission into the realtime GI runtime and checks
 * what comes out: decoded irradiance texels, hashes, queues and counters. Most tests load one
 * small system, change an input, run a synchronous frame and read the system's first texel back
 * from the atlas. The fixture owns the light registry and makes render settings on demand, both
 * reached by the runtime through global pointers that have to be cleared again. Fake render
 * functions write their calls into globals, because the hooks they replace are plain function
 * pointers. The later tests cover the debug textures and overlay, the meta pass and terrains made
 * of several chunk systems.
 */
#include "Runtime/Camera/LightCulling.h"
#include "Runtime/Files/ShaderWarmUpDevice.h"
#include "Runtime/GI/Enlighten/GIAlbedoEmission.h"
#include "Runtime/GI/Enlighten/GIDebugOverlay.h"
#include "Runtime/GI/Enlighten/GIEnvironment.h"
#include "Runtime/GI/Enlighten/GIMetaPass.h"
#include "Runtime/GI/Enlighten/Tests/GIRuntimeTestSupport.h"
#include "Runtime/GI/RenderSettings.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/ShaderPassContext.h"
#include "Runtime/Shaders/ShaderPropertySheet.h"
#include "Runtime/Shaders/Tests/ColorSpaceTestSupport.h"
#include "Runtime/Textures/Texture/SharedTextureData.h"

#include <algorithm>
#include <cstring>

namespace
{
// The fixture's stand-in for the meta-pass render of a system.
std::vector<Hash128> g_Rendered;
// One (withEmission, includeBaked) pair per call, at the same index as the guid in g_Rendered.
std::vector<std::pair<bool, bool>> g_RenderFlags;
// The one guid the fake reports as failed; a test sets it before the frame that renders it.
Hash128 g_FailingGuid;
// Records the call before deciding the result, so a failing guid still shows up in g_Rendered.
bool FakeAlbedoEmission(EnlightenRuntimeManager&, const Hash128& guid, bool withEmission, bool includeBaked)
{
    g_Rendered.push_back(guid);
    g_RenderFlags.push_back({withEmission, includeBaked});
    return !(guid == g_FailingGuid);
}

// RGBM (range 5) of a texel into linear r, g, b.
void Decode(const uint8_t* texel, float out[3])
{
    // Alpha carries the multiplier: 255 gives a scale of 5 and 51 gives 1, so a colour byte of 255
    // with alpha 51 decodes to 1.0. Alpha 0 decodes to black whatever the colour bytes hold.
    const float scale = 5.0f * texel[3] / 255.0f;
    for (int c = 0; c < 3; ++c)
        out[c] = texel[c] / 255.0f * scale;
}
} // namespace

class GIFeedsTest : public GIRuntimeTest
{
protected:
    // The recording globals outlive a test, so they are emptied here; otherwise one test would see
    // the calls of the one before.
    void SetUp() override
    {
        GIRuntimeTest::SetUp();
        RegisterClassCallbacks(RenderSettings::kClassID, &RenderSettings::RegisterClass, nullptr, nullptr, nullptr);
        RegisterClassCallbacks(Material::kClassID, &Material::RegisterClass, nullptr, nullptr, nullptr);
        Object::RegisterAllClasses();
        SetLightManager(&lights);
        g_Rendered.clear();
        g_RenderFlags.clear();
        g_FailingGuid = Hash128{};
    }
    // The manager goes first, while the lights and render settings it works with are still
    // registered. The light registry is a member of this fixture, so the global pointer to it must
    // be cleared before the fixture dies.
    void TearDown() override
    {
        manager.reset();
        SetLightManager(nullptr);
        SetManagerInContext(ManagerContext::kRenderSettings, nullptr);
        GIRuntimeTest::TearDown();
    }
    // Made on the first call, so a test that never calls it runs without this object and gets no
    // ambient light from it.
    RenderSettings& Sky()
    {
        if (renderSettings == nullptr)
        {
            renderSettings = Make<RenderSettings>();
            renderSettings->ResetToDefaults();
            // In this mode the tests expect the solve to return m_AmbientSkyColor converted to
            // linear; an intensity of 1 leaves it unscaled.
            renderSettings->m_AmbientMode = 3;
            renderSettings->m_AmbientIntensity = 1.0f;
            SetManagerInContext(ManagerContext::kRenderSettings, renderSettings);
        }
        return *renderSettings;
    }
    // One system in an 8 × 8 atlas at (2, 4), loaded and in the kit.
    Hash128 LoadOneSystem()
    {
        const Hash128 system = AddSystem(1, 0, 2, 4);
        AddAtlas(8, 1, 0);
        Manager().UpdateSceneData(folder);
        // EXPECT and not ASSERT, because a fatal assertion returns void and this method has to
        // return a hash.
        EXPECT_NE(Manager().GetUpdateManager(), nullptr);
        return system;
    }
    // The synchronous flag makes the frame's output available when Update returns; the callers
    // read texels and counters straight afterwards.
    void SolveFrame()
    {
        Manager().m_SynchronousUpdate = true;
        Manager().Update();
    }
    // The decoded irradiance of the system's first texel.
    void Output(float out[3])
    {
        // A failed ASSERT leaves this helper but not the test that called it, and out then stays
        // unwritten.
        SystemAtlasTextures* record = Record(1);
        ASSERT_NE(record, nullptr);
        Texture2D* texture = PPtr<Texture2D>(record->textureIds[0]).Dereference();
        ASSERT_NE(texture, nullptr);
        // Row 4, column 2 of an atlas 8 texels wide with 4 bytes each: (4 * 8 + 2) * 4 = byte 136.
        // This must match the position LoadOneSystem passes to AddSystem.
        Decode(texture->GetWritableTextureData()->GetData() + (4 * 8 + 2) * 4, out);
    }
    // at() throws for a guid the manager has not loaded, so the system has to be in the kit before
    // this is called.
    Enlighten::CpuSystem& KitSystem(const Hash128& guid) { return *Manager().m_SystemByGuid.at(guid); }

    LightManager lights;
    RenderSettings* renderSettings = nullptr;
};

TEST_F(GIFeedsTest, WorkerPropertiesAreSentAfterCreationAndThenOnlyOnAChange)
{
    // The settings are changed before the load, so that the properties sent after creation already
    // carry these values.
    GISettings& gi = settings->GetGISettings();
    gi.m_IndirectOutputScale = 1.5f;
    gi.m_BounceScale = 0.75f;
    gi.m_TemporalCoherenceThreshold = 0.5f;
    const Hash128 system = LoadOneSystem();
    uint8_t bytes[36];
    // Reading the raw bytes pins the layout as well as the values: an int at offset 0, five floats
    // at 4 to 23 and six flag bytes at 28 to 33. The four bytes from 24 on are not checked.
    // Reordering the struct's fields breaks this test.
    std::memcpy(bytes, &Manager().m_WorkerProperties, sizeof(bytes));
    int32_t mode;
    float values[5];
    std::memcpy(&mode, bytes, 4);
    std::memcpy(values, bytes + 4, sizeof(values));
    EXPECT_EQ(mode, 2);
    EXPECT_EQ(values[0], 1.5f);
    EXPECT_EQ(values[1], 0.75f);
    EXPECT_EQ(values[2], 0.5f);
    EXPECT_FLOAT_EQ(values[3], 0.2f);
    EXPECT_EQ(values[4], 1.0f);
    const uint8_t tail[6] = {0, 0, 1, 1, 1, 0};
    EXPECT_EQ(std::memcmp(bytes + 28, tail, sizeof(tail)), 0);

    // A send sets every update count to -1; the counts show whether one went.
    struct Step
    {
        const char* what;
        void (*change)(GISettings&);
        bool sent;
    };
    // The steps build on each other: a change stays in the settings, so each step is compared with
    // what the step before left behind. The albedo boost is not one of the worker properties,
    // hence no send for it.
    const Step steps[] = {
        {"nothing changed", [](GISettings&) {}, false},
        {"albedo boost alone", [](GISettings& s) { s.m_AlbedoBoost = 3.0f; }, false},
        {"bounce scale", [](GISettings& s) { s.m_BounceScale = 0.5f; }, true},
        {"indirect output scale", [](GISettings& s) { s.m_IndirectOutputScale = 2.0f; }, true},
        {"temporal coherence", [](GISettings& s) { s.m_TemporalCoherenceThreshold = 0.25f; }, true},
    };
    HLRTManager& kit = *Manager().GetUpdateManager();
    for (const Step& step : steps)
    {
        // Drains earlier commands first, so that none of them can overwrite the marker set next.
        kit.Flush();
        KitSystem(system).SetPendingUpdateCount(5);
        step.change(gi);
        Manager().SendWorkerProperties(false);
        // The send is a queued command too; without this flush the count could be read before the
        // command has run.
        kit.Flush();
        // 5 is just a marker that differs from -1: if it survives, nothing was sent.
        EXPECT_EQ(KitSystem(system).GetPendingUpdateCount(), step.sent ? -1 : 5) << step.what;
    }
    EXPECT_EQ(Manager().m_WorkerProperties.m_BounceScale, 0.5f);

    // Without lightmap settings each of the three is 1.
    SetManagerInContext(ManagerContext::kLightmapSettings, nullptr);
    Manager().SendWorkerProperties(true);
    EXPECT_EQ(Manager().m_WorkerProperties.m_IndirectOutputScale, 1.0f);
    EXPECT_EQ(Manager().m_WorkerProperties.m_BounceScale, 1.0f);
    EXPECT_EQ(Manager().m_WorkerProperties.m_TemporalCoherenceThreshold, 1.0f);
    // The context is global, so the fixture's settings go back in before the test ends.
    SetManagerInContext(ManagerContext::kLightmapSettings, settings);
}

TEST_F(GIFeedsTest, TheAmbientColourReachesTheSolveOnce)
{
    Sky().m_AmbientSkyColor = ColorRGBA(1.0f, 0.5f, 0.25f, 1.0f);
    LoadOneSystem();
    SolveFrame();
    EXPECT_EQ(Manager().m_EnvironmentHash, ComputeGIEnvironmentHash(renderSettings));
    // 8 * 8 * 96 bytes, the size for a resolution of 8.
    EXPECT_EQ(Manager().m_EnvironmentBufferSize, 6144);
    void* buffer = Manager().m_EnvironmentBuffer;
    float out[3];
    Output(out);
    // The settings hold gamma colours and the output is linear, so 0.5 and 0.25 go through the
    // conversion while 1.0 maps to itself. The tolerance leaves room for the 8-bit RGBM encoding.
    EXPECT_NEAR(out[0], 1.0f, 0.03f);
    EXPECT_NEAR(out[1], GIGammaToLinear(0.5f), 0.03f);
    EXPECT_NEAR(out[2], GIGammaToLinear(0.25f), 0.03f);

    // A new colour: a new hash, the same buffer, and the next solve follows.
    Sky().m_AmbientSkyColor = ColorRGBA(0.25f, 0.5f, 1.0f, 1.0f);
    // Taken after the colour was changed but before the solve: the stored hash moves on only when
    // a frame has handled the change.
    const Hash128 before = Manager().m_EnvironmentHash;
    SolveFrame();
    EXPECT_NE(Manager().m_EnvironmentHash, before);
    EXPECT_EQ(Manager().m_EnvironmentBuffer, buffer);
    Output(out);
    EXPECT_NEAR(out[0], GIGammaToLinear(0.25f), 0.03f);
    EXPECT_NEAR(out[2], 1.0f, 0.03f);

    // Environment lighting away from realtime removes the environment once;
    // back to realtime sends it again.
    GISettings& gi = settings->GetGISettings();
    // Baked lightmaps stay enabled for the rest of the test; setting the lighting mode back to 0
    // is enough to bring the environment back.
    gi.m_EnableBakedLightmaps = true;
    gi.m_EnvironmentLightingMode = 1;
    SolveFrame();
    // The zero hash stands for no environment. The unchanged colour therefore differs from the
    // stored hash again once the mode returns to 0, and is sent anew.
    EXPECT_EQ(Manager().m_EnvironmentHash, Hash128{});
    Output(out);
    EXPECT_NEAR(out[0] + out[1] + out[2], 0.0f, 0.01f);
    gi.m_EnvironmentLightingMode = 0;
    SolveFrame();
    Output(out);
    EXPECT_NEAR(out[2], 1.0f, 0.03f);

    // A skybox the faces cannot be rendered from: the environment goes.
    Sky().m_AmbientMode = 0;
    Sky().m_SkyboxMaterial = Make<Material>();
    SolveFrame();
    // Unlike the switch away from realtime, which stores the zero hash, a skybox that fails keeps
    // its own hash while the output still goes dark.
    EXPECT_EQ(Manager().m_EnvironmentHash, ComputeGIEnvironmentHash(renderSettings));
    Output(out);
    EXPECT_NEAR(out[0] + out[1] + out[2], 0.0f, 0.01f);
}

TEST_F(GIFeedsTest, LightsEnterAndLeaveTheKitByTheirHash)
{
    LightData a, b;
    a.type = kLightDirectional;
    // Mode 4 counts as realtime for the light set; further down, mode 2 takes the same light out
    // of it.
    a.lightmappingMode = 4;
    a.color = Vector3f(1.0f, 1.0f, 1.0f);
    a.instanceID = 11;
    // Shining down (+Z turned to -Y) onto the system's upward normals.
    a.worldMatrix.m_Data[8] = 0.0f;
    a.worldMatrix.m_Data[9] = -1.0f;
    a.worldMatrix.m_Data[10] = 0.0f;
    // The copy differs from a in nothing but the instance ID, which does not enter the hash, so
    // both lights hash alike.
    b = a;
    b.instanceID = 12;
    // The nodes point at a and b, so later edits to the lights are seen by the next frame without
    // adding them again.
    LightListNode nodeA(&a), nodeB(&b);
    lights.AddLight(nodeA);
    lights.AddLight(nodeB);
    LoadOneSystem();
    SolveFrame();
    // Two lights with equal hashes share one entry.
    ASSERT_EQ(Manager().m_LightSet.Size(), 1u);
    EXPECT_EQ(Manager().m_LightSet[0].hash, ComputeGILightHash(MakeGILight(a)));
    float lit[3];
    Output(lit);
    EXPECT_GT(lit[0], 0.5f);

    // A changed light is a removal plus an addition in the same frame.
    a.intensity = 3.0f;
    SolveFrame();
    // Two entries, because b still has the old hash and keeps that entry alive while a now brings
    // its own. Removing b lets the old entry go.
    ASSERT_EQ(Manager().m_LightSet.Size(), 2u);
    lights.RemoveLight(nodeB);
    SolveFrame();
    ASSERT_EQ(Manager().m_LightSet.Size(), 1u);
    EXPECT_EQ(Manager().m_LightSet[0].hash, ComputeGILightHash(MakeGILight(a)));
    // The entry left over belongs to a, not to the removed b.
    EXPECT_EQ(Manager().m_LightSet[0].instanceID, 11);
    float brighter[3];
    Output(brighter);
    EXPECT_GE(brighter[0], lit[0]);

    // Not realtime, then no registry: the set empties and the light leaves.
    a.lightmappingMode = 2;
    SolveFrame();
    EXPECT_EQ(Manager().m_LightSet.Size(), 0u);
    float dark[3];
    Output(dark);
    EXPECT_NEAR(dark[0] + dark[1] + dark[2], 0.0f, 0.01f);
    a.lightmappingMode = 4;
    SolveFrame();
    EXPECT_EQ(Manager().m_LightSet.Size(), 1u);
    // The light is still linked into the registry and still realtime; clearing the global pointer
    // alone empties the set.
    SetLightManager(nullptr);
    SolveFrame();
    EXPECT_EQ(Manager().m_LightSet.Size(), 0u);
}

TEST_F(GIFeedsTest, RemovingLightsTakesTheLastEntryIntoEachPlace)
{
    RealtimeLightSet set;
    for (uint8_t i = 1; i <= 5; ++i)
        set.Add({GITestHash(i), i});
    // The hash is already present with another instance ID, so this adds nothing and the size
    // stays 5.
    set.Add({GITestHash(3), 30});
    ASSERT_EQ(set.Size(), 5u);
    // Hashes 4 and 2 are in the set and 9 is not, so two of the three are removed and an unknown
    // hash is simply passed over.
    const Hash128 gone[3] = {GITestHash(4), GITestHash(9), GITestHash(2)};
    EXPECT_EQ(set.RemoveHashes(gone, 3), 2u);
    ASSERT_EQ(set.Size(), 3u);
    // Checks membership and not position, since a removal may move the entries that stay.
    for (size_t i = 0; i < set.Size(); ++i)
        EXPECT_TRUE(set[i].hash == GITestHash(1) || set[i].hash == GITestHash(3) || set[i].hash == GITestHash(5));
    EXPECT_EQ(set.RemoveHashes(gone, 3), 0u);
}

TEST_F(GIFeedsTest, MaterialRefreshQueuesUploadsOnlyOnSuccess)
{
    const Hash128 system = LoadOneSystem();
    Manager().m_UpdateSystemAlbedoEmission = &FakeAlbedoEmission;
    const Hash128 unknown = GITestHash(50), failing = GITestHash(60);
    g_FailingGuid = failing;
    // Two guids are pushed here, yet three renders are expected below: the freshly loaded system
    // is refreshed without being pushed by the test.
    Manager().m_MaterialRefreshQueue.push_back(unknown);
    Manager().m_MaterialRefreshQueue.push_back(failing);
    LogCapture log;
    SolveFrame();
    // In sorted order, with emission while realtime GI is on.
    std::vector<Hash128> order{system, unknown, failing};
    std::sort(order.begin(), order.end());
    EXPECT_EQ(g_Rendered, order);
    for (const auto& flags : g_RenderFlags)
        EXPECT_TRUE(flags.first && !flags.second);
    // Both queues end up empty even though one refresh and one upload failed, so a failed entry is
    // dropped.
    EXPECT_TRUE(Manager().m_MaterialRefreshQueue.empty());
    EXPECT_TRUE(Manager().m_AlbedoUploadQueue.empty());
    EXPECT_EQ(Manager().m_AlbedoUploadCount, 1);
    // The system's upload goes; the one without data fails; the failed
    // refresh queued none.
    EXPECT_EQ(log.Count("Failed to issue albedo update."), 1);
    EXPECT_TRUE(Has(log, kConsoleError, "Failed to issue albedo update.\n"));

    // Nothing is tried again: a second frame leaves the upload count at 1.
    SolveFrame();
    EXPECT_EQ(Manager().m_AlbedoUploadCount, 1);
    // Without a renderer nothing is uploaded.
    Manager().m_UpdateSystemAlbedoEmission = nullptr;
    // The queue is emptied even when there is no function to render with, so requests do not pile
    // up.
    Manager().m_MaterialRefreshQueue.push_back(system);
    SolveFrame();
    EXPECT_EQ(Manager().m_AlbedoUploadCount, 1);
    EXPECT_TRUE(Manager().m_MaterialRefreshQueue.empty());
}

// Lights change every frame while the kit solves on four threads.
TEST_F(GIFeedsTest, LightsChangeEveryFrameWhileTheKitSolves)
{
    std::vector<Hash128> systems;
    // i * 2 places the four systems side by side at x = 0, 2, 4 and 6, which fills the 8 texels of
    // the atlas width.
    for (uint8_t i = 0; i < 4; ++i)
        systems.push_back(AddSystem(uint8_t(i + 1), 0, i * 2, 0));
    AddAtlas(8, 1, 0);
    Sky().m_AmbientSkyColor = ColorRGBA(0.5f, 0.5f, 0.5f, 1.0f);
    LightData point, spot;
    point.type = kLightPoint;
    point.lightmappingMode = 4;
    point.color = Vector3f(1, 1, 1);
    point.instanceID = 1;
    // The spot light differs in type from the point light, so the two never share a hash and the
    // set holds two entries at the end.
    spot = point;
    spot.type = kLightSpot;
    spot.instanceID = 2;
    LightListNode pointNode(&point), spotNode(&spot);
    lights.AddLight(pointNode);
    lights.AddLight(spotNode);

    EnlightenRuntimeManager& gi = Manager();
    // The processor count and CPU usage are set before the load, because the worker thread count
    // checked right after it is derived there.
    gi.m_ProcessorCount = 4;
    settings->m_RuntimeCPUUsage = 100;
    gi.UpdateSceneData(folder);
    ASSERT_EQ(gi.m_WorkerThreadCount, 4);
    for (int frame = 0; frame < 200; ++frame)
    {
        // frame % 7 and frame % 3 both change from one frame to the next, so both lights are
        // altered each frame. The ambient intensity dips to 0.5 for one frame in 50 and the bounce
        // scale flips every 20 frames, so the changes meet in many combinations.
        point.worldMatrix.m_Data[12] = float(frame % 7);
        spot.intensity = 1.0f + float(frame % 3);
        Sky().m_AmbientIntensity = frame % 50 == 0 ? 0.5f : 1.0f;
        settings->GetGISettings().m_BounceScale = frame % 40 < 20 ? 1.0f : 0.5f;
        // No synchronous flag here, so new changes may arrive while the kit is still working on
        // earlier ones.
        gi.Update();
    }
    // One last synchronous frame settles the outstanding work before the set and the output count
    // are read.
    gi.m_SynchronousUpdate = true;
    gi.Update();
    EXPECT_EQ(gi.m_LightSet.Size(), 2u);
    EXPECT_GT(gi.m_OutputUpdateCount, 0);
}

// A renderer's emission colour lights its system on the next solve; the
// small system's clusters belong to the instance of the system's own hash.
TEST_F(GIFeedsTest, RendererEmissionColourReachesTheSolve)
{
    // Written out because the renderers are mapped before LoadOneSystem returns the same guid.
    const Hash128 system = GITestHash(1);
    Mapping().m_Renderers.push_back({PPtr<Object>(1234), Vector4f(1, 1, 0, 0), 0, system});
    Mapping().m_Renderers.push_back({PPtr<Object>(1235), Vector4f(1, 1, 0, 0), 0, GITestHash(70)});
    LoadOneSystem();
    // The system's mapping entry comes with the load, so its renderer range can be set no earlier.
    // A size of 2 covers both renderers, and the index has to be rebuilt after the range changes.
    Mapping().m_Systems[0].rendererSize = 2;
    Mapping().RebuildRendererIndex();

    // No mapping entry has the ID 999, so there is no system to update.
    EXPECT_FALSE(Manager().UpdateRendererEmission(999, ColorRGBA(1, 1, 1, 1)));
    // An instance without clusters in the system: refused, nothing queued.
    EXPECT_FALSE(Manager().UpdateRendererEmission(1235, ColorRGBA(1, 1, 1, 1)));
    EXPECT_TRUE(Manager().m_AlbedoUploadQueue.empty());

    ASSERT_TRUE(Manager().UpdateRendererEmission(1234, ColorRGBA(1.0f, 0.5f, 0.0f, 1.0f)));
    EXPECT_EQ(Manager().m_AlbedoUploadQueue, std::vector<Hash128>{system});
    LogCapture log;
    SolveFrame();
    EXPECT_FALSE(log.Contains("Failed to issue albedo update."));
    EXPECT_EQ(Manager().m_AlbedoUploadCount, 1);
    float out[3];
    Output(out);
    // Neither ambient light nor lamps are set up in this test, so the output is the emission
    // colour alone, converted from gamma to linear.
    EXPECT_NEAR(out[0], 1.0f, 0.03f);
    EXPECT_NEAR(out[1], GIGammaToLinear(0.5f), 0.03f);
    EXPECT_NEAR(out[2], 0.0f, 0.03f);
}

TEST_F(GIFeedsTest, DebugTexturesOfOneSystem)
{
    Sky().m_AmbientSkyColor = ColorRGBA(1.0f, 0.5f, 0.25f, 1.0f);
    const Hash128 system = LoadOneSystem();
    EnlightenRuntimeManager& gi = Manager();
    // Taken before the first solve, as the baseline for the comparisons at the end.
    const Hash128 hashes[3] = {gi.GetGITextureHash(system, 0), gi.GetGITextureHash(system, 1),
                               gi.GetGITextureHash(system, 3)};
    SolveFrame();

    int32_t w = 0, h = 0;
    // Type 0 answers a size but makes nothing; 5 and 6 neither.
    EXPECT_TRUE(gi.GetGITextureSize(system, 0, w, h));
    EXPECT_EQ(w, 2);
    EXPECT_EQ(h, 2);
    EXPECT_EQ(gi.GetGITexture(system, 0), nullptr);
    for (int32_t type : {5, 6})
    {
        EXPECT_FALSE(gi.GetGITextureSize(system, type, w, h)) << type;
        EXPECT_EQ(gi.GetGITexture(system, type), nullptr) << type;
    }
    // An unknown system gives null for the texture and -1, not 0, for the point count.
    EXPECT_EQ(gi.GetGITexture(GITestHash(9), 3), nullptr);
    EXPECT_EQ(gi.GetInputLightingPointCount(GITestHash(9)), -1);

    // Irradiance: the system's rectangle of the atlas.
    Texture2D* irradiance = gi.GetGITexture(system, 3);
    ASSERT_NE(irradiance, nullptr);
    EXPECT_EQ(irradiance->GetName(), std::string("Kavel GI textype:3 (2x2)"));
    Texture2D* atlas = PPtr<Texture2D>(Record(1)->textureIds[0]).Dereference();
    ColorRGBA32 expected[4], got[4];
    // The rectangle at (2, 4) is the place LoadOneSystem gave the system, and the copy must match
    // it byte for byte.
    ASSERT_TRUE(atlas->GetPixels32(2, 4, 2, 2, 0, expected, 0));
    ASSERT_TRUE(irradiance->GetPixels32(0, got, 4));
    EXPECT_EQ(std::memcmp(expected, got, sizeof(got)), 0);

    // Input lighting of 4 points: 2 × 3, the last two texels zero.
    Texture2D* lighting = gi.GetGITexture(system, 7);
    ASSERT_NE(lighting, nullptr);
    EXPECT_EQ(lighting->GetName(), std::string("Kavel GI textype:7 (2x3)"));
    ColorRGBA32 lit[6];
    ASSERT_TRUE(lighting->GetPixels32(0, lit, 6));
    // The sky colour has more red than blue, so a lit point shows the same; equal channels would
    // mean that the lighting never arrived.
    EXPECT_GT(lit[0].r, lit[0].b);
    EXPECT_EQ(lit[5].r | lit[5].g | lit[5].b | lit[5].a, 0);

    // Albedo: the texture data as it stands, after it exists.
    RadiosityData* data = FindRadiosityData(gi.GetDataCache(), system);
    ASSERT_NE(data, nullptr);
    uint8_t* albedo = data->GetAlbedoTextureData();
    ASSERT_NE(albedo, nullptr);
    // 2 × 2 texels of 4 bytes, filled with 0, 10 up to 150. All values differ, so a swapped row or
    // channel would show up in the comparison.
    for (int i = 0; i < 16; ++i)
        albedo[i] = uint8_t(i * 10);
    Texture2D* albedoTexture = gi.GetGITexture(system, 1);
    ASSERT_NE(albedoTexture, nullptr);
    EXPECT_EQ(albedoTexture->GetName(), std::string("Kavel GI textype:1 (2x2)"));
    ColorRGBA32 albedoTexels[4];
    ASSERT_TRUE(albedoTexture->GetPixels32(0, albedoTexels, 4));
    EXPECT_EQ(std::memcmp(albedoTexels, albedo, 16), 0);

    // The hashes: 3 after a frame with output, 1 after one with uploads, 0 never.
    EXPECT_EQ(gi.GetGITextureHash(system, 0), hashes[0]);
    EXPECT_EQ(gi.GetGITextureHash(system, 1), hashes[1]);
    EXPECT_NE(gi.GetGITextureHash(system, 3), hashes[2]);
    // Pushed straight into the upload queue, without a material refresh: the upload alone changes
    // the hash of type 1.
    gi.m_AlbedoUploadQueue.push_back(system);
    SolveFrame();
    EXPECT_NE(gi.GetGITextureHash(system, 1), hashes[1]);
    EXPECT_EQ(gi.GetGITextureHash(system, 0), hashes[0]);
    // The caller owns the textures it gets from GetGITexture and destroys them itself.
    for (Texture2D* texture : {irradiance, lighting, albedoTexture})
        DestroySingleObject(texture);
}

TEST_F(GIFeedsTest, DebugOverlaySelectionAndTexture)
{
    // Lookups never load and answer null for another class.
    auto* texture = Make<Texture2D>();
    EXPECT_EQ(FindObjectByInstanceID(texture->GetInstanceID()), texture);
    EXPECT_EQ(FindGIMeshRenderer(texture->GetInstanceID()), nullptr);
    EXPECT_EQ(FindGILight(texture->GetInstanceID()), nullptr);
    EXPECT_EQ(FindGITerrain(0), nullptr);
    EXPECT_EQ(FindObjectByInstanceID(987654), nullptr);

    // Two systems of one renderer each, and a terrain of two chunk systems
    // listed once by its first chunk.
    const Hash128 system = LoadOneSystem();
    MapSystem(GITestHash(2), 0, 0, 0);
    MapSystem(GITestHash(3), 0, 0, 0);
    MapSystem(GITestHash(4), 0, 0, 0);
    Mapping().m_Renderers.push_back({PPtr<Object>(501), Vector4f(1, 1, 0, 0), 0, system});
    Mapping().m_Renderers.push_back({PPtr<Object>(502), Vector4f(1, 1, 0, 0), 1, GITestHash(2)});
    Mapping().m_Renderers.push_back({PPtr<Object>(600), Vector4f(1, 1, 0, 0), 2, GITestHash(3)});
    Mapping().m_Renderers.push_back({PPtr<Object>(600), Vector4f(1, 1, 0, 0), 3, GITestHash(4)});
    // Renderer i belongs to system i, in the order they were pushed above. The ranges have to be
    // right before the index is rebuilt.
    for (uint32_t i = 0; i < 4; ++i)
    {
        Mapping().m_Systems[i].rendererIndex = i;
        Mapping().m_Systems[i].rendererSize = 1;
    }
    // First system 2, then 2 × 1 chunks: systems 2 and 3 together form terrain 600.
    Mapping().m_TerrainChunks.push_back({2, 2, 1});
    Mapping().RebuildRendererIndex();

    std::vector<GIDebugOverlay::Entry> entries;
    GIDebugOverlay::CollectEntries(entries);
    // Four renderers give three entries, 501, 502 and 600, as the terrain counts once.
    ASSERT_EQ(entries.size(), 3u);
    EXPECT_EQ(entries[2].renderer, 600);
    EXPECT_EQ(entries[2].systemGuid, GITestHash(3));

    GIDebugOverlay overlay;
    // Stepping back with nothing selected lands on the last entry, 2; stepping forward from there
    // wraps round to 0.
    overlay.StepSelection(-1);
    EXPECT_EQ(overlay.m_SelectedIndex, 2);
    EXPECT_EQ(overlay.m_SelectedRenderer, 600);
    overlay.StepSelection(1);
    EXPECT_EQ(overlay.m_SelectedIndex, 0);
    EXPECT_EQ(overlay.m_SelectedRenderer, 501);
    EXPECT_EQ(overlay.m_SystemGuid, system);

    // Nothing selected: the after-camera call touches no texture.
    GIDebugOverlay idle;
    idle.DrawAfterCamera();
    EXPECT_EQ(idle.m_Texture, nullptr);
    EXPECT_EQ(idle.m_TextureHash, Hash128{});

    // The texture is made again only when its hash changes; the old one goes.
    SolveFrame();
    overlay.RefreshTexture(Manager());
    ASSERT_NE(overlay.m_Texture, nullptr);
    Texture2D* first = overlay.m_Texture;
    // Kept as an ID because the texture object is gone after the second refresh and its pointer
    // must not be followed then.
    const InstanceID firstID = first->GetInstanceID();
    overlay.RefreshTexture(Manager());
    EXPECT_EQ(overlay.m_Texture, first);
    // Another frame with output changes the hash of the texture, which makes the next refresh
    // replace it.
    SolveFrame();
    overlay.RefreshTexture(Manager());
    // Not compared with the old pointer: the new texture may be placed at the address the old one
    // had.
    EXPECT_NE(overlay.m_Texture, nullptr);
    EXPECT_EQ(FindObjectByInstanceID(firstID), nullptr);
}

// These are plain functions of their arguments, so the test needs neither the fixture nor a
// manager.
TEST(GIDebugOverlayValues, MaterialValuesAndViewFit)
{
    const float decode[8] = {-1, -1, 97, 5, -1, 5, -1, -1};
    for (int32_t kind = 0; kind < 8; ++kind)
    {
        EXPECT_EQ(GetGIDebugDecodeHDR(kind).x, decode[kind]) << kind;
        EXPECT_EQ(GetGIDebugConvertToLinearSpace(kind, false), kind == 2 || kind == 3 ? 1.0f : 0.0f) << kind;
        EXPECT_EQ(GetGIDebugConvertToLinearSpace(kind, true), 0.0f) << kind;
    }
    float w = 0, h = 0;
    // 10 pixels are kept free in each direction: 1000 / 64 = 15.625 and 200 / 32 = 6.25, and the
    // smaller factor gives 400 × 200. At 0.5 the view is half that height, while 0 falls back to
    // the texture's own 64 × 32 instead of vanishing.
    FitGIDebugView(64, 32, 1010, 210, 1.0f, w, h);
    EXPECT_FLOAT_EQ(w, 400.0f); // the height limit wins: 200 / 32
    EXPECT_FLOAT_EQ(h, 200.0f);
    FitGIDebugView(64, 32, 1010, 210, 0.5f, w, h);
    EXPECT_FLOAT_EQ(h, 100.0f);
    FitGIDebugView(64, 32, 1010, 210, 0.0f, w, h);
    EXPECT_FLOAT_EQ(w, 64.0f);
    EXPECT_FLOAT_EQ(h, 32.0f);
    const float center[3] = {0, 0, 0}, extents[3] = {1, 2, 100};
    float grown[3];
    GrowGIDebugBounds(center, extents, grown);
    // Growth is proportional, 1 percent of each extent: 1 becomes 1.01 and 100 becomes 101.
    EXPECT_FLOAT_EQ(grown[0], 1.01f);
    EXPECT_FLOAT_EQ(grown[2], 101.0f);
    EXPECT_EQ(GetGIDebugFrameColor(true).g, 1.0f);
    EXPECT_FLOAT_EQ(GetGIDebugFrameColor(false).g, 0.7216f);
}

// Without the kit's update thread the light is updated at once; with it the
// command is queued and runs on that thread. Both end in the solve.
TEST_F(GIFeedsTest, LightsReachTheKitWithAndWithoutItsUpdateThread)
{
    LoadOneSystem();
    HLRTManager& kit = *Manager().GetUpdateManager();
    GILight light;
    light.type = kLightDirectional;
    light.worldMatrix.m_Data[8] = 0.0f;
    light.worldMatrix.m_Data[9] = -1.0f;
    light.worldMatrix.m_Data[10] = 0.0f;
    const RealtimeLightEntry entry{ComputeGILightHash(light), 1};
    ASSERT_TRUE(kit.GetWorker()->HasOwnThread());
    // The light goes to the kit directly and not through the registry, so m_LightSet does not know
    // it and the frame's light pass leaves it alone.
    EXPECT_TRUE(SendGILightToUpdateManager(entry, light, &kit, Manager().GetLightFalloffCurve()));
    GILight area = light;
    area.type = kLightArea;
    // An area light is refused with false, even with the kit running.
    EXPECT_FALSE(SendGILightToUpdateManager(entry, area, &kit, nullptr));
    SolveFrame();
    float lit[3];
    Output(lit);
    EXPECT_GT(lit[0], 0.5f);

    // The old light has to leave first, as the second one reuses its hash. The flush makes sure
    // the removal has run before the thread is shut down.
    kit.RemoveLight(ToGeoGuid(entry.hash));
    kit.Flush();
    kit.ShutdownWorkerThread();
    ASSERT_FALSE(kit.GetWorker()->HasOwnThread());
    light.intensity = 0.5f;
    // The entry still carries the hash of the brighter light; here it merely identifies the light,
    // and the intensity comes from the light itself.
    EXPECT_TRUE(SendGILightToUpdateManager(entry, light, &kit, nullptr));
    SolveFrame();
    float dimmer[3];
    Output(dimmer);
    EXPECT_GT(dimmer[0], 0.1f);
    EXPECT_LT(dimmer[0], lit[0]);
}

TEST_F(GIFeedsTest, EnvironmentBufferFollowsTheResolution)
{
    Sky().m_AmbientSkyColor = ColorRGBA(0.5f, 0.5f, 0.5f, 1.0f);
    LoadOneSystem();
    // Called directly rather than through a frame, since the test is about the buffer and not
    // about the output.
    Manager().UpdateEnvironment();
    EXPECT_EQ(Manager().m_EnvironmentBufferSize, 8 * 8 * 96);
    void* first = Manager().m_EnvironmentBuffer;
    // The same hash: nothing is sent and nothing reallocated.
    Manager().UpdateEnvironment();
    EXPECT_EQ(Manager().m_EnvironmentBuffer, first);
    Manager().m_EnvironmentResolution = 4;
    // The colour has to change as well: the hash is computed from the render settings alone, and
    // with an unchanged hash the new resolution would not be picked up.
    Sky().m_AmbientSkyColor = ColorRGBA(0.25f, 0.5f, 0.5f, 1.0f);
    Manager().UpdateEnvironment();
    // The size follows the square of the resolution: 8 gives 6144 bytes and 4 gives 1536.
    EXPECT_EQ(Manager().m_EnvironmentBufferSize, 4 * 4 * 96);
    EXPECT_EQ(Manager().m_EnvironmentHash, ComputeGIEnvironmentHash(renderSettings));
}

TEST_F(GIFeedsTest, MetaPassMaterialsAndGlobals)
{
    // Starts from a fresh name registry, which has to exist before the lookups below turn their
    // texts into property names.
    CleanupPropertyNameRegistry();
    InitializePropertyNameRegistry();
    struct Case
    {
        uint32_t lightmapFlags;
        bool realtime, baked, drawnWith2, drawnWith6;
    };
    // Bit 1 means realtime and bit 2 baked, while bit 4 switches both off, as 5 and 6 show.
    // Drawing with flags 2 lets through realtime emission; 6 adds baked emission, so lightmap
    // flags 2 are drawn with 6 but not with 2.
    const Case cases[] = {
        {0, false, false, false, false}, {1, true, false, true, true},    {2, false, true, false, true},
        {3, true, true, true, true},     {5, false, false, false, false}, {6, false, false, false, false},
    };
    auto* material = Make<Material>();
    for (const Case& c : cases)
    {
        material->SetLightmapFlags(c.lightmapFlags);
        EXPECT_EQ(IsRealtimeEmissive(*material), c.realtime) << c.lightmapFlags;
        EXPECT_EQ(IsBakedEmissive(*material), c.baked) << c.lightmapFlags;
        EXPECT_EQ(IsGIMetaEmissionDrawn(*material, 2), c.drawnWith2) << c.lightmapFlags;
        EXPECT_EQ(IsGIMetaEmissionDrawn(*material, 6), c.drawnWith6) << c.lightmapFlags;
    }
    EXPECT_EQ(GetMetaPassIndex(nullptr), -1);

    SetGIMetaPassGlobals(1, 0); // no shared context: nothing to set, no crash
    ShaderPassContext* context = CreateSharedPassContext();
    settings->GetGISettings().m_AlbedoBoost = 2.0f;
    // A property that was never set comes back as -1, so it cannot be mistaken for an expected 0
    // or 1.
    auto vector = [&](const char* text)
    {
        FastPropertyName name;
        name.Init(text);
        int32_t count = 0;
        const void* value = context->m_Properties.FindValue(kShaderPropertyVector, name, count);
        return value != nullptr ? *static_cast<const Vector4f*>(value) : Vector4f(-1, -1, -1, -1);
    };
    auto scalar = [&](const char* text)
    {
        FastPropertyName name;
        name.Init(text);
        int32_t count = 0;
        const void* value = context->m_Properties.FindValue(kShaderPropertyFloat, name, count);
        return value != nullptr ? *static_cast<const float*>(value) : -1.0f;
    };
    SetGIMetaPassGlobals(8 | 2, 1);
    EXPECT_EQ(vector("kavel_MetaVertexControl").x, 1.0f);
    EXPECT_EQ(vector("kavel_MetaVertexControl").y, 0.0f);
    EXPECT_EQ(vector("kavel_MetaFragmentControl").x, 0.0f);
    EXPECT_EQ(vector("kavel_MetaFragmentControl").y, 1.0f);
    // The reciprocal of the albedo boost of 2 set above.
    EXPECT_FLOAT_EQ(scalar("kavel_OneOverOutputBoost"), 0.5f);
    EXPECT_FLOAT_EQ(scalar("kavel_MaxOutputValue"), 0.97f);
    EXPECT_EQ(scalar("kavel_UseLinearSpace"), 0.0f);
    // A second call replaces the earlier values: with mode 0 the 1 sits in x of the fragment
    // control, with mode 1 in y.
    SetGIMetaPassGlobals(0, 0);
    EXPECT_EQ(vector("kavel_MetaVertexControl").y, 1.0f);
    EXPECT_EQ(vector("kavel_MetaFragmentControl").x, 1.0f);
    EXPECT_EQ(vector("kavel_MetaFragmentControl").y, 0.0f);
    DestroySharedPassContext();
    CleanupPropertyNameRegistry();
}

namespace
{
// What one call of the fake image renderer was asked for; the objects are kept as a count.
struct MetaCall
{
    int32_t mode, width, height;
    uint32_t flags;
    size_t objects;
};
std::vector<MetaCall> g_MetaCalls;
// Mode 0 and the other modes get different bytes, so albedo and emission landing in each other's
// texture would be noticed.
bool FakeMetaImage(int32_t mode, int32_t width, int32_t height, const std::vector<GIMetaObject>& objects,
                   uint32_t flags, std::vector<uint8_t>& image)
{
    g_MetaCalls.push_back({mode, width, height, flags, objects.size()});
    image.assign(size_t(width) * size_t(height) * 4, 0);
    // Opaque everywhere but the first texel, which the dilation fills.
    for (size_t i = 4; i < image.size(); i += 4)
    {
        image[i] = mode == 0 ? 200 : 10;
        image[i + 1] = mode == 0 ? 100 : 20;
        image[i + 2] = mode == 0 ? 50 : 30;
        image[i + 3] = 255;
    }
    return true;
}
} // namespace

TEST_F(GIFeedsTest, AlbedoAndEmissionRenderIntoTheSystemsTextures)
{
    const Hash128 system = LoadOneSystem();
    Mapping().m_Renderers.push_back({PPtr<Object>(1234), Vector4f(1, 1, 0, 0), 0, system});
    Mapping().m_Systems[0].rendererSize = 1;
    Mapping().RebuildRendererIndex();
    RadiosityData* data = FindRadiosityData(Manager().GetDataCache(), system);
    ASSERT_NE(data, nullptr);

    // Without an image renderer nothing is rendered.
    SetGIMetaImageRenderer(nullptr);
    EXPECT_FALSE(UpdateSystemAlbedoEmission(Manager(), system, true, false));
    EXPECT_FALSE(UpdateSystemAlbedoEmission(Manager(), GITestHash(9), true, false));

    SetGIMetaImageRenderer(&FakeMetaImage);
    g_MetaCalls.clear();
    ASSERT_TRUE(UpdateSystemAlbedoEmission(Manager(), system, true, false));
    ASSERT_EQ(g_MetaCalls.size(), 2u);
    // At twice the 2 × 2 system texture, albedo with flags 1, emission with 2.
    EXPECT_EQ(g_MetaCalls[0].mode, 0);
    EXPECT_EQ(g_MetaCalls[0].width, 4);
    EXPECT_EQ(g_MetaCalls[0].height, 4);
    EXPECT_EQ(g_MetaCalls[0].flags, 1u);
    EXPECT_EQ(g_MetaCalls[0].objects, 1u);
    EXPECT_EQ(g_MetaCalls[1].mode, 1);
    EXPECT_EQ(g_MetaCalls[1].flags, 2u);
    // The NoCreate getters can be used because the update has just filled both textures. The later
    // updates write into the same memory, which is why emission can be read again further down.
    const uint8_t* albedo = data->GetAlbedoTextureDataNoCreate();
    const uint8_t* emission = data->GetEmissiveTextureDataNoCreate();
    // Each texel is checked, including the first, which the fake left transparent and which has a
    // colour only through the dilation.
    for (int t = 0; t < 4; ++t)
    {
        EXPECT_EQ(albedo[t * 4], 200) << t;
        EXPECT_EQ(albedo[t * 4 + 3], 255) << t;
        EXPECT_EQ(emission[t * 4 + 2], 30) << t;
    }
    g_MetaCalls.clear();
    ASSERT_TRUE(UpdateSystemAlbedoEmission(Manager(), system, true, true));
    // Asking for baked emission widens the flags of the emission render from 2 to 6.
    EXPECT_EQ(g_MetaCalls[1].flags, 6u);
    // Without emission the emissive data is zeroed.
    ASSERT_TRUE(UpdateSystemAlbedoEmission(Manager(), system, false, false));
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ(emission[i], 0) << i;

    // Through the frame: the refresh queues the upload, which succeeds.
    Manager().m_MaterialRefreshQueue.push_back(system);
    LogCapture log;
    SolveFrame();
    EXPECT_FALSE(log.Contains("Failed to issue albedo update."));
    EXPECT_EQ(Manager().m_AlbedoUploadCount, 1);

    // The albedo render needs a device that renders.
    FakeThreadableDevice nullDevice(kGfxRendererNull);
    SetGfxDevice(&nullDevice);
    std::vector<uint8_t> out(16);
    EXPECT_FALSE(RenderGIAlbedo(4, 4, {}, out.data(), 1, 1, 1, true, nullptr));
    EXPECT_TRUE(Has(log, kConsoleError, "Error: Global Illumination requires a graphics device to render albedo.\n"));
    // The same call for emission succeeds on the null device; the demand for a device that renders
    // applies to albedo.
    EXPECT_TRUE(RenderGIEmission(4, 4, {}, out.data(), 1, 1, 2, true, nullptr));
    SetGfxDevice(&device);
    // The image renderer is a global hook, so the real one goes back in for the tests that follow.
    SetGIMetaImageRenderer(&RenderGIMetaToImage);
}

// A terrain of 2 × 1 chunk systems with 2 × 2 output each: irradiance covers
// the grid with shared edges (3 × 2), albedo puts each chunk at its column.
TEST_F(GIFeedsTest, DebugTexturesOfATerrainCoverItsChunks)
{
    Sky().m_AmbientSkyColor = ColorRGBA(1.0f, 0.5f, 0.25f, 1.0f);
    const Hash128 first = AddSystem(1, 0, 0, 0);
    const Hash128 second = AddSystem(2, 0, 2, 0);
    AddAtlas(8, 1, 0);
    // Both chunks share renderer ID 600 but have their own system index and instance hash; the
    // range of system k is the single entry k.
    for (uint32_t k = 0; k < 2; ++k)
    {
        Mapping().m_Renderers.push_back({PPtr<Object>(600), Vector4f(1, 1, 0, 0), int32_t(k), k == 0 ? first : second});
        Mapping().m_Systems[k].rendererIndex = k;
        Mapping().m_Systems[k].rendererSize = 1;
    }
    Mapping().m_TerrainChunks.push_back({0, 2, 1});
    Mapping().RebuildRendererIndex();
    // Loaded after the mapping is complete, so the terrain is known when the systems come in.
    Manager().UpdateSceneData(folder);
    SolveFrame();

    Texture2D* irradiance = Manager().GetGITexture(first, 3);
    ASSERT_NE(irradiance, nullptr);
    // Asking with the first chunk's guid gives the whole terrain. Neighbours share their edge
    // column, so 2 + 2 - 1 = 3 columns by 2 rows.
    EXPECT_EQ(irradiance->GetName(), std::string("Kavel GI textype:3 (3x2)"));

    for (const Hash128& chunk : {first, second})
    {
        uint8_t* texels = FindRadiosityData(Manager().GetDataCache(), chunk)->GetAlbedoTextureData();
        ASSERT_NE(texels, nullptr);
        // 16 bytes cover the 2 × 2 texels of one chunk; a constant value per chunk shows which
        // chunk a texel came from.
        std::memset(texels, chunk == first ? 10 : 20, 16);
    }
    Texture2D* albedo = Manager().GetGITexture(first, 1);
    ASSERT_NE(albedo, nullptr);
    // Albedo shares no edges, so the widths simply add up: 2 + 2 = 4 columns.
    EXPECT_EQ(albedo->GetName(), std::string("Kavel GI textype:1 (4x2)"));
    ColorRGBA32 texels[8];
    ASSERT_TRUE(albedo->GetPixels32(0, texels, 8));
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 4; ++x)
            EXPECT_EQ(texels[y * 4 + x].r, x < 2 ? 10 : 20) << x << "," << y;
    DestroySingleObject(irradiance);
    DestroySingleObject(albedo);
}
