// Realtime probes captured by the probe camera on the GL device (Mesa):
// with nothing in view every face holds the quantised background colour;
// inside six coloured walls each face shows the wall it looks at; card
// captures place an orthographic camera; bounces render the faces again.

#include "Runtime/Camera/CameraRenderSetup.h"
#include "Runtime/Camera/ImageFilters.h"
#include "Runtime/Camera/ReflectionProbesData.h"
#include "Runtime/Camera/Tests/CameraGLESFixture.h"
#include "Runtime/Camera/Tests/ReflectionProbeWallScene.h"
#include "Runtime/GI/ReflectionProbes.h"
#include "Runtime/GI/RenderSettings.h"
#include "Runtime/Objects/QualitySettings.h"
#include "Runtime/Shaders/ScriptMapper.h"
#include "Runtime/Textures/Texture/BuiltinTextures.h"
#include "Runtime/Textures/Texture/Cubemap.h"
#include "Runtime/Textures/Texture/TemporaryRenderTexturePool.h"
#include "Runtime/Textures/Texture/Texture2D.h"

#include <gtest/gtest.h>

using namespace probe_walls;

namespace
{
// The capture renders each face through a pooled temporary texture and
// copies it in with "Hidden/BlitCopy".
class ReflectionProbeCameraGLES : public CameraGLESTest
{
protected:
    void RegisterClasses() override
    {
        // The base classes come first, then the ones this fixture adds. UseSettings produces
        // RenderSettings and QualitySettings objects by class ID, so both must be registered
        // before it is called.
        CameraGLESTest::RegisterClasses();
        RegisterClassCallbacks(Texture2D::kClassID, &Texture2D::RegisterClass, nullptr, nullptr, nullptr);
        RegisterClassCallbacks(Cubemap::kClassID, &Cubemap::RegisterClass, nullptr, nullptr, nullptr);
        RegisterClassCallbacks(RenderSettings::kClassID, &RenderSettings::RegisterClass, nullptr, nullptr, nullptr);
        RegisterClassCallbacks(QualitySettings::kClassID, &QualitySettings::RegisterClass, nullptr, nullptr,
                               nullptr);
    }
    void SetUp() override
    {
        CameraGLESTest::SetUp();
        // A fatal failure in the base set-up returns from that method only. Without this check the
        // pool and the shader would be made with no working device.
        if (HasFatalFailure())
            return;
        CreateTemporaryRenderTexturePool();
        InstallImageFilterSlots();
        // The mapper has to be in the context before InstallBlitCopyShader, which registers the
        // name through GetScriptMapper.
        SetManagerInContext(ManagerContext::kScriptMapper, Object::Produce(ScriptMapper::kClassID));
        InstallBlitCopyShader();
    }
    void TearDown() override
    {
        // The context gives up its managers before the base tear-down, so it keeps no pointer to
        // objects that may go there.
        SetManagerInContext(ManagerContext::kRenderSettings, nullptr);
        SetManagerInContext(ManagerContext::kQualitySettings, nullptr);
        SetManagerInContext(ManagerContext::kScriptMapper, nullptr);
        // Takes out the sky hooks of the bounce test, which would otherwise stay installed for
        // later tests.
        SetCameraRenderSetupHooks(nullptr);
        DestroyTemporaryRenderTexturePool();
        BuiltinTextures::DestroyAll(); // the black cube goes while the device is current
        CameraGLESTest::TearDown();
    }

    // Realtime probes render at the current quality level; the scene's
    // render settings give the bounce count.
    void UseSettings(int32_t bounces)
    {
        auto* quality = static_cast<QualitySettings*>(Object::Produce(QualitySettings::kClassID));
        quality->ResetToDefaults();
        // A value that differs from the 7 the probes use, so a test can tell whether the capture's
        // distance or the scene's is in force.
        quality->SetShadowDistance(40.0f);
        SetManagerInContext(ManagerContext::kQualitySettings, quality);
        auto* settings = static_cast<RenderSettings*>(Object::Produce(RenderSettings::kClassID));
        settings->m_ReflectionBounces = bounces;
        SetManagerInContext(ManagerContext::kRenderSettings, settings);
    }
};

TEST_F(ReflectionProbeCameraGLES, ACubeCaptureFillsEveryFaceWithTheQuantisedBackground)
{
    ReflectionProbe probe;
    probe.name = "Probe";
    probe.m_Mode = 1;
    probe.m_Resolution = 16;
    probe.m_HDR = false;
    probe.m_ClearFlags = Camera::kClearSolidColor;
    // The alpha of 0.25 is deliberately not what is read back: the expected pixel below ends in
    // FF.
    probe.m_BackGroundColor = ColorRGBA(0.3f, 0.6f, 0.8f, 0.25f);
    {
        // The manager lives in an inner block and so is destroyed before the probe it was given by
        // reference.
        ReflectionProbes manager;
        manager.AddProbe(probe);
        ReflectionProbeRenderSet* set = manager.AcquireRenderSet(probe);
        ASSERT_NE(set->textures[0], nullptr);
        ASSERT_TRUE(set->textures[0]->IsCreated());
        manager.RenderCubeProbe(probe, *set->textures[0], 63, false);
        // The depth counts captures in progress, so it must be back at 0 once the call returns.
        EXPECT_EQ(ReflectionProbeRenderDepth, 0);
        for (int32_t face = 0; face < 6; ++face)
        {
            ASSERT_TRUE(RenderTexture::SetActive(set->textures[0], 0, face));
            // Nothing but the background is in view, so one pixel near the middle of the 16 x 16
            // face is enough.
            const uint32_t pixel = gles.ActivePixel(8, 8);
            // 0.3 -> 77, 0.6 -> 153, 0.8 -> 204, alpha 255.
            EXPECT_EQ(pixel, 0x4D99CCFFu) << "face " << face << " " << std::hex << pixel;
        }
        RenderTexture::SetActive(nullptr);
        manager.RemoveProbe(probe);
        manager.ClearRenderSets(true);
    }
}

TEST_F(ReflectionProbeCameraGLES, ACubeProbeInsideSixWallsSeesEachWallOnItsFace)
{
    Shader* shader = LoadWallShader();
    ASSERT_TRUE(shader->IsSupported());
    // A face spans 90 degrees, so at distance 2 it sees a 4 x 4 area, and a wall of side 6 covers
    // it with a margin. The walls cross each other, but the right one is always nearest: a ray (1,
    // a, b) with a and b below 1 in size meets the +x wall at t = 2 and the +y wall at t = 2 / a,
    // which is later.
    MakeWalls(shader, [] { return MakeGameObject("wall", {MeshFilter::kClassID, MeshRenderer::kClassID}); });
    ReflectionProbe probe;
    MakeWallProbe(probe, Camera::kClearSolidColor);
    {
        ReflectionProbes manager;
        manager.AddProbe(probe);
        ReflectionProbeRenderSet* set = manager.AcquireRenderSet(probe);
        ASSERT_TRUE(set->textures[0] != nullptr && set->textures[0]->IsCreated());
        manager.RenderCubeProbe(probe, *set->textures[0], 63, false);
        for (int32_t face = 0; face < 6; ++face)
        {
            ASSERT_TRUE(RenderTexture::SetActive(set->textures[0], 0, face));
            // The whole face is compared. The centre pixel is printed only to show which colour
            // arrived, for instance that of another wall when faces are swapped.
            EXPECT_EQ(CountPixelsOtherThan(*gles.device, 16, kWalls[face].pixel), 0)
                << "face " << face << " centre " << std::hex << gles.ActivePixel(8, 8);
        }
        RenderTexture::SetActive(nullptr);
        manager.RemoveProbe(probe);
        manager.ClearRenderSets(true);
    }
}

TEST_F(ReflectionProbeCameraGLES, TheProbeCameraIsMadeOnceHiddenAndDisabled)
{
    ReflectionProbes manager;
    Camera* camera = manager.GetCamera();
    ASSERT_NE(camera, nullptr);
    // The second call must return the same pointer, not make another camera.
    EXPECT_EQ(manager.GetCamera(), camera);
    EXPECT_FALSE(camera->GetEnabled());
    ASSERT_NE(camera->GetGameObjectPtr(), nullptr);
    // The std::string makes this a comparison of the text, whatever string type GetName returns.
    EXPECT_EQ(camera->GetGameObjectPtr()->GetName(), std::string("Reflection Probes Camera"));
    EXPECT_EQ(camera->GetGameObjectPtr()->GetHideFlags(), 61);
}

// A card probe looks back along its forward axis from near its plane, its
// view the card's size; the capture restores the shadow distance.
TEST_F(ReflectionProbeCameraGLES, ACardCapturePlacesAnOrthographicCameraOnTheCard)
{
    // The capture's effect on the shadow distance is checked through the quality settings, so they
    // have to be installed first.
    UseSettings(1);
    ReflectionProbe probe;
    MakeWallProbe(probe, Camera::kClearSolidColor);
    // MakeWallProbe sets up a cube probe with an identity matrix and a near clip of 0.1, so the
    // card's own values must be written after it.
    probe.m_Type = kReflectionProbeTypeCard;
    probe.m_NearClip = 0.5f;
    probe.m_ShadowDistance = 7.0f;
    probe.m_BackGroundColor = ColorRGBA(0.3f, 0.6f, 0.8f, 1.0f);
    // The fourth column holds the translation, which puts the card at (1, 2, 3). The rotation
    // stays the identity, so its forward axis is +z.
    probe.localToWorldNoScale.Get(0, 3) = 1.0f;
    probe.localToWorldNoScale.Get(1, 3) = 2.0f;
    probe.localToWorldNoScale.Get(2, 3) = 3.0f;
    // The matrix carries no scale, so the card's size of 4 x 2 is given here. The aspect expected
    // below is 4 / 2 = 2.
    probe.worldScale = Vector3f(4.0f, 2.0f, 1.0f);
    ReflectionProbes manager;
    manager.AddProbe(probe);
    ReflectionProbeRenderSet* set = manager.AcquireRenderSet(probe);
    ASSERT_TRUE(set->textures[0] != nullptr && set->textures[0]->IsCreated());
    manager.RenderCardProbe(probe, *set->textures[0], false);
    Camera* camera = manager.GetCamera();
    ASSERT_NE(camera, nullptr);
    EXPECT_TRUE(camera->GetOrthographic());
    EXPECT_FLOAT_EQ(camera->GetOrthographicSize(), 2.0f);
    EXPECT_FLOAT_EQ(camera->GetAspect(), 2.0f);
    EXPECT_EQ(camera->GetTargetTexture(), set->textures[0]);
    const Vector3f position = camera->GetGameObjectPtr()->QueryTransform()->GetPosition();
    EXPECT_NEAR(position.x, 1.0f, 1e-5f);
    EXPECT_NEAR(position.y, 2.0f, 1e-5f);
    // The camera stands in front of the card by the near clip along +z: 3 + 0.5 = 3.5.
    EXPECT_NEAR(position.z, 3.5f, 1e-5f);
    EXPECT_FLOAT_EQ(GetQualitySettingsIfLoaded()->GetShadowDistance(), 40.0f);
    ASSERT_TRUE(RenderTexture::SetActive(set->textures[0]));
    // This test makes no walls, so the card shows the background colour, quantised as in the cube
    // capture.
    EXPECT_EQ(gles.ActivePixel(8, 8), 0x4D99CCFFu);
    RenderTexture::SetActive(nullptr);
    // The camera still has the render set's texture as its target after the capture, as checked
    // above. It is detached before the sets are cleared, so it does not hold on to a texture that
    // is gone.
    camera->SetTargetTexture(nullptr);
    manager.RemoveProbe(probe);
    manager.ClearRenderSets(true);
}

// Each face render of a sky-cleared probe draws the sky once, which counts
// the renders and looks at the probe data while the faces render.
struct SkyCount
{
    // The members are static because the hooks that use them are lambdas without captures.
    static inline int32_t draws = 0;
    static inline int32_t drawsSeeingBlack = 0;
    static inline int32_t drawsOutsideTheCapture = 0; // with the capture depth at 0 or the scene's shadow distance
    static inline const ReflectionProbes* manager = nullptr;
    static inline Material* material = nullptr;
};

TEST_F(ReflectionProbeCameraGLES, BouncesRenderTheFacesOnceEachAndOneBounceSeesEveryProbeBlack)
{
    Shader* shader = LoadWallShader();
    ASSERT_TRUE(shader->IsSupported());
    // The sky hook needs a material to return, but the drawing hook ignores it, so the wall shader
    // serves and its colour does not matter.
    SkyCount::material = Material::CreateMaterial(shader, 0);
    CameraRenderSetupHooks hooks = GetCameraRenderSetupHooks();
    hooks.getSceneSkyboxMaterial = []() { return SkyCount::material; };
    hooks.drawSkybox = [](Camera&, Material&)
    {
        ++SkyCount::draws;
        bool black = true;
        // One record with another texture is enough to make the draw count as not black. An empty
        // list would count as black, which is why the test also checks that there are two records.
        for (const ReflectionProbeCubeRecord& record : SkyCount::manager->GetData().cubeRecords)
            black = black && record.texture == GetBlackCubeTextureID();
        SkyCount::drawsSeeingBlack += black ? 1 : 0;
        // The exact comparison holds because 7 is represented exactly in a float and the probe is
        // given the same value.
        const bool capturing = ReflectionProbeRenderDepth > 0 && GetQualitySettingsIfLoaded()->GetShadowDistance() == 7.0f;
        SkyCount::drawsOutsideTheCapture += capturing ? 0 : 1;
    };
    SetCameraRenderSetupHooks(&hooks);

    const struct
    {
        int32_t bounces;
        int32_t draws;
        int32_t drawsSeeingBlack;
    } cases[] = {{1, 6, 6}, {2, 12, 0}};
    for (const auto& c : cases)
    {
        UseSettings(c.bounces);
        ReflectionProbe probe, other;
        MakeWallProbe(probe, Camera::kClearSkybox);
        MakeWallProbe(other, Camera::kClearSkybox);
        auto* baked = static_cast<RenderTexture*>(Object::Produce(RenderTexture::kClassID));
        baked->ResetToDefaults();
        other.m_Mode = 0; // baked
        other.m_BakedTexture = PPtr<Texture>(baked);
        ReflectionProbes manager;
        // Points at this round's local manager. The hook reads it during Update, so it must be
        // set, and the counters cleared, before then.
        SkyCount::manager = &manager;
        SkyCount::draws = SkyCount::drawsSeeingBlack = SkyCount::drawsOutsideTheCapture = 0;
        probe.m_ShadowDistance = 7.0f;
        manager.AddProbe(probe);
        manager.AddProbe(other);
        manager.RequestUpdate(probe, 2, 0, false);
        // The faces are rendered within this call, so the counters are complete when it returns.
        manager.Update();
        EXPECT_EQ(SkyCount::draws, c.draws) << c.bounces << " bounces";
        EXPECT_EQ(SkyCount::drawsSeeingBlack, c.drawsSeeingBlack) << c.bounces << " bounces";
        // Zero means that each draw ran with the capture depth above 0 and with the probe's shadow
        // distance.
        EXPECT_EQ(SkyCount::drawsOutsideTheCapture, 0);
        EXPECT_EQ(ReflectionProbeRenderDepth, 0);
        EXPECT_FLOAT_EQ(GetQualitySettingsIfLoaded()->GetShadowDistance(), 40.0f);
        EXPECT_TRUE(probe.m_RealtimeTextureReady);
        EXPECT_FALSE(probe.m_UpdatePending);
        // Afterwards the data shows the probe's realtime texture again.
        ASSERT_EQ(manager.GetData().cubeRecords.size(), 2u);
        // The size check above must be fatal, since this line indexes the records with the probe's
        // own index.
        EXPECT_NE(manager.GetData().cubeRecords[static_cast<size_t>(probe.m_DataIndex)].texture,
                  GetBlackCubeTextureID());
        manager.RemoveProbe(probe);
        manager.RemoveProbe(other);
        manager.ClearRenderSets(true);
        // The realtime texture is still the test's to destroy after the render sets are cleared,
        // and it is null if none was made.
        if (probe.m_RealtimeTexture != nullptr)
            DestroySingleObject(probe.m_RealtimeTexture);
        // Destroyed only after the probe that refers to it has been removed from the manager.
        DestroySingleObject(baked);
    }
    // The last manager ended with the loop body, so the static must not keep its address.
    SkyCount::manager = nullptr;
}
} // namespace
