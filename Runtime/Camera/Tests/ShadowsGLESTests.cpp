// The shadows of a spot light and of a stereo camera on the GL device.

#include "Runtime/Camera/RenderManager.h"
#include "Runtime/Camera/Tests/ShadowsGLESFixture.h"
#include "Runtime/Shaders/Tests/MaterialTestSupport.h"

#include <gtest/gtest.h>

#include <functional>
#include <vector>

namespace
{
// Both eyes see through the camera's own matrices; at the end of each eye
// the test's check runs.
class ShadowsGLESStereoDevice : public StereoRenderDevice
{
public:
    explicit ShadowsGLESStereoDevice(Camera& camera) : m_Camera(camera) {}
    void BeginStereoRendering(bool combined) override { combinedCulling = combined; }
    void GetCombinedMatrices(Matrix4x4f& view, Matrix4x4f& projection) override { GetEyeMatrices(0, view, projection); }
    void GetEyeMatrices(int32_t, Matrix4x4f& view, Matrix4x4f& projection) override
    {
        view = m_View;
        projection = m_Projection;
    }
    void BeginEye(int32_t) override {}
    void EndEye(int32_t eye) override { endEye(eye); }
    void EndStereoRendering() override {}
    void TakeCameraMatrices()
    {
        m_View = m_Camera.GetWorldToCameraMatrix();
        m_Projection = m_Camera.GetProjectionMatrix();
    }

    std::function<void(int32_t)> endEye;
    bool combinedCulling = false;

private:
    Camera& m_Camera;
    Matrix4x4f m_View;
    Matrix4x4f m_Projection;
};
} // namespace

TEST_F(ShadowsGLES, ASpotLightsCasterDarkensThePlaneInsideItsShadow)
{
    MakeSpotScene();
    ASSERT_FALSE(HasFatalFailure());
    RenderCamera(kRenderingPathForward);
    ASSERT_FALSE(HasFatalFailure());
    ExpectSpotShadow("mono");
}

// The spot light's map itself, read back through a test shader: the caster
// one unit ahead of the light at its view depth, cleared depth elsewhere.
TEST_F(ShadowsGLES, TheSpotLightsMapHoldsTheCastersDepth)
{
    MakeSpotScene();
    ASSERT_FALSE(HasFatalFailure());
    RenderCamera(kRenderingPathForward);
    ASSERT_FALSE(HasFatalFailure());
    // Back in the pool after the render, not yet collected.
    RenderTexture* map = nullptr;
    dynamic_array<InstanceID> ids(kMemTempAlloc);
    Object::FindInstanceIDsOfType(RenderTexture::kClassID, ids);
    for (InstanceID id : ids)
        if (auto* texture = static_cast<RenderTexture*>(Object::IDToPointer(id)); std::string(texture->GetName()) == "Shadowmap")
            map = texture;
    ASSERT_NE(map, nullptr);
    Material* reader =
        MakeOverlay("ShadowsGLESMapReader", "", "uniform highp sampler2D _MainTex;\n"
                    "layout(location = 0) out mediump vec4 SV_Target0;\n",
                    "SV_Target0 = vec4(texture(_MainTex, gl_FragCoord.xy / 32.0).r);");
    reader->SetTexture(MaterialTestName("_MainTex"), map);
    ASSERT_TRUE(RenderTexture::SetActive(target));
    DrawOverlay(*reader);

    // Near max(0.2, min(0.1, 0.01 x 10)) = 0.2, far the range 10; the caster
    // at view depth 1 covers the middle half of the 90 degree map.
    const double n = 0.2, f = 10.0, z = 1.0;
    const double depth = 0.5 * ((f + n) / (f - n) - 2.0 * f * n / ((f - n) * z)) + 0.5;
    struct Case
    {
        int32_t x, y;
        double expected;
    };
    for (const Case& c : {Case{16, 16, depth}, Case{11, 20, depth}, Case{2, 2, 1.0}, Case{29, 16, 1.0}})
    {
        const int red = static_cast<int>((ReadPixel(c.x, c.y) >> 24) & 0xFF);
        EXPECT_NEAR(red, c.expected * 255.0, 1.0) << c.x << ", " << c.y;
    }
}

// A stereo camera draws the light's map for its first eye and takes it from
// its cache for the second: at the end of each eye the cache holds the one
// map, both eyes show the shadow, and the map is back once both are done.
TEST_F(ShadowsGLES, AStereoCameraRendersTheLightsMapOnceForBothEyes)
{
    MakeSpotScene();
    ASSERT_FALSE(HasFatalFailure());
    MakeCamera(kRenderingPathForward);
    ASSERT_FALSE(HasFatalFailure());
    ShadowsGLESStereoDevice stereo(*camera);
    stereo.TakeCameraMatrices();
    TemporaryRenderTexturePool& pool = *GetTemporaryRenderTexturePool();
    std::vector<uint64_t> inUse;
    stereo.endEye = [&](int32_t eye)
    {
        inUse.push_back(pool.GetInUseCount());
        ExpectSpotShadow(eye == 0 ? "eye 0" : "eye 1");
    };
    RenderModuleHooks hooks = GetRenderModuleHooks();
    const RenderModuleHooks saved = hooks;
    hooks.stereoDevice = &stereo;
    SetRenderModuleHooks(&hooks);
    EXPECT_FALSE(camera->GetStereoEnabled()) << "a camera with a target texture, outside its stereo render";

    camera->SetTargetEye(3);
    RenderManager::PrepareForRendering();
    gles.device->BeginFrame();
    camera->StereoRender(kCameraSetupActivateTarget);
    gles.device->EndFrame();
    SetRenderModuleHooks(&saved);

    EXPECT_TRUE(stereo.combinedCulling);
    EXPECT_EQ(inUse, (std::vector<uint64_t>{1, 1}));
    EXPECT_EQ(pool.GetInUseCount(), 0u);
}

namespace
{
// The mask pass: the pixel's world position from the camera depth texture
// and its far-plane ray, the cascade whose split sphere holds it, 1 where
// the position is not behind that cascade's map depth, else 0.
std::string ScreenSpaceShadowProgram()
{
    std::string spheres, matrices;
    for (char i = '0'; i < '4'; ++i)
    {
        spheres += std::string("uniform highp vec4 kavel_ShadowSplitSpheres") + i + ";\n";
        matrices += std::string("uniform highp mat4 kavel_WorldToShadow") + i + ";\n";
    }
    return "#ifdef VERTEX\n#version 300 es\nuniform highp mat4 glstate_matrix_mvp;\n"
           "in highp vec4 in_POSITION0;\nin highp vec4 in_TEXCOORD0;\nin highp vec3 in_NORMAL0;\n"
           "out highp vec2 uv;\nout highp vec3 ray;\n"
           "void main() { uv = in_TEXCOORD0.xy; ray = in_NORMAL0; gl_Position = glstate_matrix_mvp * in_POSITION0; }\n"
           "#endif\n#ifdef FRAGMENT\n#version 300 es\nprecision highp float;\n"
           "uniform highp sampler2D _CameraDepthTexture;\nuniform highp sampler2D _ShadowMapTexture;\n"
           "uniform highp vec4 _ZBufferParams;\nuniform highp mat4 kavel_CameraToWorld;\n" +
           spheres + matrices +
           "in highp vec2 uv;\nin highp vec3 ray;\nlayout(location = 0) out mediump vec4 SV_Target0;\n"
           "bool Inside(highp vec3 p, highp vec4 s) { highp vec3 d = p - s.xyz; return dot(d, d) < s.w; }\n"
           "void main() {\n"
           "  highp float depth = 1.0 / (_ZBufferParams.x * texture(_CameraDepthTexture, uv).r + _ZBufferParams.y);\n"
           "  highp vec4 world = kavel_CameraToWorld * vec4(ray * depth, 1.0);\n"
           "  highp mat4 m = kavel_WorldToShadow3;\n"
           "  if (Inside(world.xyz, kavel_ShadowSplitSpheres0)) m = kavel_WorldToShadow0;\n"
           "  else if (Inside(world.xyz, kavel_ShadowSplitSpheres1)) m = kavel_WorldToShadow1;\n"
           "  else if (Inside(world.xyz, kavel_ShadowSplitSpheres2)) m = kavel_WorldToShadow2;\n"
           "  highp vec4 c = m * world;\n"
           "  float s = c.z <= texture(_ShadowMapTexture, c.xy).r + 0.01 ? 1.0 : 0.0;\n"
           "  SV_Target0 = vec4(s, s, s, 1.0); }\n#endif\n";
}
} // namespace

// A directional light's shadow resolved into the screen-space mask, with one
// cascade and with four: the plane is dark exactly where the caster's shadow
// falls, within a pixel at its edges. The light comes in at an angle so that
// the caster, which the camera depth texture holds as well, is seen away
// from its shadow.
TEST_F(ShadowsGLES, ADirectionalLightsShadowThroughTheScreenSpaceMask)
{
    const std::string maskFilter =
        DeferredCameraGLSL("layout(location = 0) out mediump vec4 SV_Target0;\n", "SV_Target0 = vec4(0.5);");
    Shader* mask = LoadGLESShaderFiles(
        "ShadowsGLESMask",
        {{"Test.shader",
          "Shader \"Test/ScreenSpaceShadows\" { SubShader { Pass { ZTest Always ZWrite Off Cull Off " +
              GLESProgramsFromFile("mask.glsl") +
              " } Pass { Tags { \"ShadowmapFilter\" = \"PCF_5x5\" } ZTest Always ZWrite Off Cull Off " +
              GLESProgramsFromFile("filter.glsl") + " } } }"},
         {"mask.glsl", ScreenSpaceShadowProgram()},
         {"filter.glsl", maskFilter}});
    ASSERT_TRUE(mask->IsSupported());
    settings->GetBuiltinShaderSettings(kBuiltinShaderScreenSpaceShadows).m_Shader.SetInstanceID(mask->GetInstanceID());
    settings->GetTierSettings(GetGraphicsCaps().activeTier.load()).useCascadedShadowMaps = true;

    // The base pass reads the mask at the pixel; the caster pass draws the
    // camera depth texture and the shadow map.
    Shader* receiver = LoadGLESShaderFiles(
        "ShadowsGLESMaskReceiver",
        {{"Test.shader", "Shader \"Test/MaskReceiver\" { SubShader { Pass { Tags { \"LightMode\" = \"ForwardBase\" } "
                         "Cull Off " +
                             GLESProgramsFromFile("base.glsl") +
                             " } Pass { Tags { \"LightMode\" = \"ShadowCaster\" } Cull Off " +
                             GLESProgramsFromFile("caster.glsl") + " } } }"},
         {"base.glsl", DeferredCameraGLSL("uniform highp sampler2D _ShadowMapTexture;\n"
                                          "uniform highp vec4 _ScreenParams;\n"
                                          "layout(location = 0) out mediump vec4 SV_Target0;\n",
                                          "float s = texture(_ShadowMapTexture, gl_FragCoord.xy / "
                                          "_ScreenParams.xy).r; SV_Target0 = vec4(s, s, s, 1.0);")},
         {"caster.glsl", DeferredCameraGLSL("layout(location = 0) out mediump vec4 SV_Target0;\n",
                                            "SV_Target0 = vec4(1.0);")}});
    ASSERT_TRUE(receiver->IsSupported());
    Shader* caster = LoadGLESShaderFiles(
        "ShadowsGLESMaskCaster",
        {{"Test.shader", "Shader \"Test/MaskCaster\" { SubShader { Pass { Tags { \"LightMode\" = \"ShadowCaster\" } "
                         "Cull Off " +
                             GLESProgramsFromFile("caster.glsl") + " } } }"},
         {"caster.glsl", DeferredCameraGLSL("layout(location = 0) out mediump vec4 SV_Target0;\n",
                                            "SV_Target0 = vec4(1.0);")}});
    ASSERT_TRUE(caster->IsSupported());
    quality->SetShadowDistance(10.0f);
    // The camera depth texture the mask pass reads, as the player installs it.
    RenderModuleHooks hooks = GetRenderModuleHooks();
    const RenderModuleHooks saved = hooks;
    hooks.updateDepthTextures = [](Camera& c, CullResults& results, int32_t)
    { c.UpdateDepthTextures(results, results.GetOrCreateSharedRendererScene()); };
    hooks.releaseDepthTexturesAndShadows = [](Camera& c) { c.ReleaseDepthTextures(); };
    SetRenderModuleHooks(&hooks);

    // The caster, a square of side 1 one unit before the plane; the light
    // along (1.5, 0, 1) moves its shadow by 1.5 in x: x in [1, 2], y in
    // [-0.5, 0.5] on the plane.
    sceneShader = receiver;
    MakePlane(-3.0f, 3.0f, 0);
    sceneShader = caster;
    MakePlane(-0.5f, 0.5f, 0);
    GameObject* casterObject = FindObjectDrawnWith(caster);
    ASSERT_NE(casterObject, nullptr);
    TransformOf(casterObject).SetPosition(Vector3f(0, 0, -1.0f));
    TransformOf(casterObject).SetLocalScale(Vector3f(1.0f, 1.0f / 3.0f, 1.0f));
    LightData& sun = registry.AddSpot(Vector3f(0, 0, -10.0f), Normalize(Vector3f(1.5f, 0, 1)), 100.0f);
    sun.type = kLightDirectional;
    sun.shadowType = 1;
    sun.renderMode = 1;
    sun.shadowCustomResolution = 1024;

    // The levels have no setters for their cascade count: the test's own
    // quality object is edited in place.
    for (int32_t cascades : {1, 4})
    {
        SCOPED_TRACE(cascades);
        const_cast<QualitySetting&>(quality->GetCurrent()).shadowCascades = cascades;
        RenderCamera(kRenderingPathForward);
        ASSERT_FALSE(HasFatalFailure());
        ASSERT_TRUE(RenderTexture::SetActive(target));
        const float half = 5.0f * std::tan(30.0f * 3.14159265f / 180.0f);
        const float texel = 2.0f * half / static_cast<float>(kDeferredCameraSize);
        auto world = [half](int32_t pixel)
        { return ((static_cast<float>(pixel) + 0.5f) / static_cast<float>(kDeferredCameraSize) - 0.5f) * 2.0f * half; };
        int32_t dark = 0;
        for (int32_t py = 0; py < kDeferredCameraSize; ++py)
            for (int32_t px = 0; px < kDeferredCameraSize; ++px)
            {
                const float x = world(px);
                const float y = world(py);
                // The plane ends at y = 1.5; the shadow's edges may go either way.
                if (std::fabs(y) > 1.5f - texel || std::fabs(x - 1.0f) < texel || std::fabs(x - 2.0f) < texel ||
                    std::fabs(std::fabs(y) - 0.5f) < texel)
                    continue;
                const bool shadowed = x > 1.0f && x < 2.0f && std::fabs(y) < 0.5f;
                const int red = static_cast<int>((ReadPixel(px, py) >> 24) & 0xFF);
                if (shadowed)
                    EXPECT_LT(red, 8) << "pixel " << px << ", " << py;
                else
                    EXPECT_GT(red, 247) << "pixel " << px << ", " << py;
                dark += shadowed ? 1 : 0;
            }
        EXPECT_GT(dark, 6);
        RenderTexture::SetActive(nullptr);
        camera->SetTargetTexture(nullptr);
    }
    SetRenderModuleHooks(&saved);
}
