/*
 * Exercises Camera::UpdateDepthTextures: which of the depth and depth-normals textures it makes,
 * how they are cleared and published, and which target is active afterwards. The fixture sets up
 * graphics, player and quality settings, device capabilities and the temporary texture pool, and
 * takes them down again in TearDown. Each test sets a depth mode, runs the update, then inspects
 * the camera's textures, the shared pass context or the recorded device calls. Textures persist on
 * the camera between updates, so tests that loop release them before each new round.
 */
#include "Runtime/Camera/Tests/DepthReplacementPassTestSupport.h"

#include "Runtime/Camera/RenderingCommandBuffer.h"
#include "Runtime/Camera/Tests/CommandStreamWriter.h"
#include "Runtime/Camera/Tests/FixedCameraRect.h"

#include "Runtime/Objects/ManagerContext.h"
#include "Runtime/Objects/QualitySettings.h"
#include "Runtime/Player/PlayerSettings.h"
#include "Runtime/Shaders/ShaderKeywords.h"
#include "Runtime/Textures/Image/TextureFormat.h"
#include "Runtime/Textures/Texture/GLTextureSettings.h"
#include "Runtime/Textures/Texture/TemporaryRenderTexturePool.h"

namespace
{
class CameraDepthTextureTest : public DepthReplacementPassTest
{
protected:
    void SetUp() override
    {
        // Object::Produce below needs both classes registered.
        RegisterClassCallbacks(PlayerSettings::kClassID, &PlayerSettings::RegisterClass, nullptr, nullptr, nullptr);
        RegisterClassCallbacks(QualitySettings::kClassID, &QualitySettings::RegisterClass, nullptr, nullptr, nullptr);
        DepthReplacementPassTest::SetUp();
        GraphicsCaps& caps = GetGraphicsCaps();
        // The capabilities are global and reached by reference, so the old values are kept here
        // and written back in TearDown.
        saved = {caps.renderTextureFormatSupported[kRTFormatDepth], caps.hasDeferredShading,
                 caps.providesDeferredDepth};
        caps.renderTextureFormatSupported[kRTFormatDepth] = true;
        caps.hasDeferredShading = true;
        settings = static_cast<GraphicsSettings*>(Object::Produce(GraphicsSettings::kClassID));
        made.push_back(settings);
        SetManagerInContext(ManagerContext::kGraphicsSettings, settings);
        // The depth-normals pass takes its shader from these settings.
        settings->GetBuiltinShaderSettings(kBuiltinShaderDepthNormals).m_Shader.SetInstanceID(replacement->GetInstanceID());
        player = static_cast<PlayerSettings*>(Object::Produce(PlayerSettings::kClassID));
        made.push_back(player);
        SetManagerInContext(ManagerContext::kPlayerSettings, player);
        // The default current level ("Fantastic") has soft particles.
        quality = static_cast<QualitySettings*>(Object::Produce(QualitySettings::kClassID));
        // The soft particle expectations rest on these defaults.
        quality->ResetToDefaults();
        made.push_back(quality);
        SetManagerInContext(ManagerContext::kQualitySettings, quality);
        CreateTemporaryRenderTexturePool();
        // The pool sizes camera-relative requests by the current camera.
        SetFixedCameraRect(Rectf(0, 0, 64, 32), false);
        softParticles = GetOrCreateShaderKeyword("SOFTPARTICLES_ON");
        depthName.Init("_CameraDepthTexture");
        normalsName.Init("_CameraDepthNormalsTexture");
    }
    void TearDown() override
    {
        // The camera gives its textures back while the pool they came from still exists.
        camera->ReleaseDepthTextures();
        DestroyTemporaryRenderTexturePool();
        SetRenderTextureCameraHooks(nullptr);
        // The managers are unhooked before the base TearDown, so the context does not keep
        // pointing at this test's objects.
        SetManagerInContext(ManagerContext::kQualitySettings, nullptr);
        SetManagerInContext(ManagerContext::kPlayerSettings, nullptr);
        SetManagerInContext(ManagerContext::kGraphicsSettings, nullptr);
        GraphicsCaps& caps = GetGraphicsCaps();
        caps.renderTextureFormatSupported[kRTFormatDepth] = saved.depthFormat;
        caps.hasDeferredShading = saved.deferredShading;
        caps.providesDeferredDepth = saved.providesDepth;
        DepthReplacementPassTest::TearDown();
    }

    // Reads what shaders would see as the global texture. A name that was never published gives a
    // default TextureID instead of a failure.
    TextureID GlobalTexture(FastPropertyName name) const
    {
        int32_t count = 0;
        const void* value = GetSharedPassContext()->m_Properties.FindValue(kShaderPropertyTexture, name, count);
        return value != nullptr ? static_cast<const TexturePropertyValue*>(value)->texID : TextureID();
    }
    bool SoftParticlesOn() const { return GetSharedPassContext()->m_Keywords.IsEnabled(softParticles); }

    GraphicsSettings* settings = nullptr;
    PlayerSettings* player = nullptr;
    QualitySettings* quality = nullptr;
    int32_t softParticles = -1;
    FastPropertyName depthName;
    FastPropertyName normalsName;
    // The three capabilities the tests change, as they were before SetUp.
    struct
    {
        bool depthFormat;
        bool deferredShading;
        bool providesDepth;
    } saved = {};
};

// Which textures a render makes, by path, projection, mode and a shadowed
// directional light (cascades on); soft particles are on in quality.
TEST_F(CameraDepthTextureTest, ModeAndPathDecideTheTextures)
{
    AddNode({opaqueCaster});
    // Cascades are a setting of the active tier. With them on, a shadowed directional light needs
    // the depth texture even when the mode is 0.
    settings->GetTierSettings(GetGraphicsCaps().activeTier.load()).useCascadedShadowMaps = true;
    lighting.shadows = true;
    const struct
    {
        const char* what;
        // 1 selects forward and 3 deferred, as the case names say.
        int32_t path;
        bool orthographic;
        // A bit mask: 1 asks for depth, 2 for depth with normals, and 3 for both.
        int32_t mode;
        bool providesDeferredDepth;
        bool shadowedLight;
        Shader* replacementShader;
        bool depth;
        bool normals;
        // The expected keyword state. It is not the same as having a depth texture: the
        // orthographic case makes one yet turns soft particles off, while deferred with device
        // depth makes none and keeps them on.
        bool softParticles;
    } cases[] = {
        {"forward, mode 0, no shadowed light", 1, false, 0, false, false, nullptr, false, false, false},
        {"forward, mode 0, shadowed light", 1, false, 0, false, true, nullptr, true, false, true},
        {"forward, mode 0, shadowed light, replacement", 1, false, 0, false, true, replacement, false, false, false},
        {"forward, orthographic, mode 1", 1, true, 1, false, false, nullptr, true, false, false},
        {"forward, mode 2", 1, false, 2, false, false, nullptr, false, true, false},
        {"forward, mode 3", 1, false, 3, false, false, nullptr, true, true, true},
        {"deferred, device depth, mode 3", 3, false, 3, true, false, nullptr, false, false, true},
        {"deferred without device depth, mode 0", 3, false, 0, false, false, nullptr, true, false, true},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        // A texture left from the previous case would make the null checks below meaningless.
        camera->ReleaseDepthTextures();
        camera->SetRenderingPathSetting(c.path);
        camera->SetOrthographic(c.orthographic);
        camera->SetDepthTextureMode(c.mode);
        GetGraphicsCaps().providesDeferredDepth = c.providesDeferredDepth;
        cullResults.activeLights.anyLightCastsShadows = c.shadowedLight;
        // A replacement shader suppresses the texture that the shadowed light would otherwise
        // require, as the third case shows against the second.
        cullResults.replacementShader = c.replacementShader;
        // Starts enabled, so the cases that expect false prove that the update switches the
        // keyword off.
        GetSharedPassContext()->m_Keywords.Enable(softParticles);
        camera->UpdateDepthTextures(cullResults, *scene);
        EXPECT_EQ(c.depth, camera->GetDepthTexture() != nullptr);
        EXPECT_EQ(c.normals, camera->GetDepthNormalsTexture() != nullptr);
        EXPECT_EQ(c.softParticles, SoftParticlesOn());
    }
    cullResults.replacementShader = nullptr;
    cullResults.activeLights.anyLightCastsShadows = false;
}

// Names, point filtering, clears, pool requests and the published globals.
TEST_F(CameraDepthTextureTest, TexturesAreNamedClearedAndPublished)
{
    AddNode({opaqueCaster});
    for (bool use16Bit : {false, true})
    {
        SCOPED_TRACE(use16Bit);
        camera->ReleaseDepthTextures();
        // The setting reaches the depth-normals texture alone: its depth format goes from 2 to 1,
        // while the depth texture stays at 2 in both rounds.
        player->uiUse16BitDepthBuffer = use16Bit;
        camera->SetDepthTextureMode(3);
        // Drops the calls of the previous round, whose clears would otherwise satisfy the searches
        // below.
        slicing.calls.clear();
        camera->UpdateDepthTextures(cullResults, *scene);
        RenderTexture* depth = camera->GetDepthTexture();
        RenderTexture* normals = camera->GetDepthNormalsTexture();
        ASSERT_TRUE(depth != nullptr && normals != nullptr);
        EXPECT_STREQ("Camera DepthTexture", depth->GetName());
        EXPECT_STREQ("Camera DepthNormalsTexture", normals->GetName());
        EXPECT_EQ(kTexFilterNearest, depth->GetSettings().m_FilterMode);
        EXPECT_EQ(kTexFilterNearest, normals->GetSettings().m_FilterMode);
        EXPECT_EQ(2, depth->GetDepthFormat());
        EXPECT_EQ(use16Bit ? 1 : 2, normals->GetDepthFormat());
        // The published global has to name this very texture, not one from the round before.
        EXPECT_EQ(depth->GetTextureID(), GlobalTexture(depthName));
        EXPECT_EQ(normals->GetTextureID(), GlobalTexture(normalsName));
        const float white[4] = {1, 1, 1, 1};
        // The recorder logs a clear colour as a hash of its 16 bytes (four floats), so the
        // expected line is built with the same hash.
        const std::string depthClear = "Clear 7 " + RecordingGfxDevice::Hash(white, 16) + " 1.000000 0";
        const float normalsColor[4] = {0.5f, 0.5f, 1, 1};
        const std::string normalsClear = "Clear 7 " + RecordingGfxDevice::Hash(normalsColor, 16) + " 1.000000 0";
        const auto depthAt = std::find(slicing.calls.begin(), slicing.calls.end(), depthClear);
        EXPECT_NE(slicing.calls.end(), depthAt);
        // The search starts at the depth clear, so it also proves that the depth texture is
        // cleared before the normals texture.
        EXPECT_NE(slicing.calls.end(), std::find(depthAt, slicing.calls.end(), normalsClear));
    }
}

// On the GL devices the camera's target is active again afterwards; on the
// others the last depth texture stays active.
TEST_F(CameraDepthTextureTest, GLDevicesReactivateTheCameraTarget)
{
    AddNode({opaqueCaster});
    for (GfxDeviceRenderer renderer : {kGfxRendererOpenGLES3x, kGfxRendererMetal})
    {
        SCOPED_TRACE(renderer);
        RecordingGfxDevice other(renderer);
        // The GL round keeps the fixture's own device; the Metal round swaps in the local one.
        SetGfxDevice(renderer == kGfxRendererMetal ? static_cast<GfxDevice*>(&other) : &slicing);
        camera->ReleaseDepthTextures();
        camera->SetDepthTextureMode(1);
        camera->UpdateDepthTextures(cullResults, *scene);
        ASSERT_NE(nullptr, camera->GetDepthTexture());
        // Null stands for the camera's own target here. In the Metal round the depth texture is
        // still the active one.
        EXPECT_EQ(renderer == kGfxRendererMetal ? camera->GetDepthTexture() : nullptr, RenderTexture::GetActive());
        RenderTexture::SetActive(nullptr);
        // The local device dies at the end of the round, so the textures made under it are
        // released and the fixture's device is put back first.
        camera->ReleaseDepthTextures();
        SetGfxDevice(&slicing);
    }
}

// Without a pool nothing is rendered and the global value stays.
TEST_F(CameraDepthTextureTest, PoolFailureLeavesTheGlobalValue)
{
    AddNode({opaqueCaster});
    camera->SetDepthTextureMode(1);
    // A first, successful update publishes a texture id that the failing update can be compared
    // against.
    camera->UpdateDepthTextures(cullResults, *scene);
    ASSERT_NE(nullptr, camera->GetDepthTexture());
    const TextureID published = GlobalTexture(depthName);
    // The texture goes back before its pool is destroyed, and the camera starts the failing update
    // without one.
    camera->ReleaseDepthTextures();
    DestroyTemporaryRenderTexturePool();
    draws.clear();
    camera->UpdateDepthTextures(cullResults, *scene);
    EXPECT_EQ(nullptr, camera->GetDepthTexture());
    EXPECT_TRUE(draws.empty());
    // The global still holds the earlier id although the camera no longer has a texture: a failed
    // request does not reset it.
    EXPECT_EQ(published, GlobalTexture(depthName));
    // TearDown destroys the pool again, so one has to exist by then.
    CreateTemporaryRenderTexturePool();
}
// Does nothing, since the test reads the recorded plugin event and not an effect of the callback.
void DepthTextureEventMarker(int32_t) {}

// Buffers on the four depth-texture events run around their own texture's
// pass, once it is cleared.
TEST_F(CameraDepthTextureTest, EventsRunAroundEachTexture)
{
    AddNode({opaqueCaster});
    CommandBufferEventLists& events = camera->GetRenderEvents();
    // Events 0 to 3 carry the ids 100 to 103, so the log shows which event list each marker came
    // from.
    for (int32_t event = 0; event < 4; ++event)
    {
        RenderingCommandBuffer* buffer = new RenderingCommandBuffer("event");
        CommandStreamWriter(*buffer).PluginEvent(&DepthTextureEventMarker, 100 + event);
        events.Add(event, buffer);
        // Gives up the creating reference. The buffer runs later, during the update, so from here
        // the event list keeps it alive.
        ThreadSharedObject::ReleaseAndDelete(buffer);
    }
    camera->SetDepthTextureMode(3);
    slicing.calls.clear();
    camera->UpdateDepthTextures(cullResults, *scene);
    // Empties the camera's event lists once the recorded calls hold what the test needs.
    events.Clear();

    std::vector<std::string> order;
    for (const std::string& call : slicing.calls)
    {
        // Searching backwards from position 0 tests for a prefix. The event id is the last word of
        // the line, so the text after the final space is kept.
        if (call.rfind("IssuePluginEventAndData", 0) == 0)
            order.push_back(call.substr(call.rfind(' ') + 1));
        else if (call.rfind("Clear 7 ", 0) == 0)
            order.push_back("clear");
    }
    // Events 0 and 1 surround the depth pass, and 2 and 3 the depth-normals pass. Each clear
    // precedes its texture's first event, so commands in a buffer are not wiped by it.
    const std::vector<std::string> expected = {"clear", "100", "101", "clear", "102", "103"};
    EXPECT_EQ(expected, order);
}
} // namespace
