// A perspective camera on rendering path 3 drawing a small scene on the GL
// device (Mesa) through the real camera path, read back as pixels: the
// G-buffer contents, the stencil codes, a point light lit inside its sphere
// only and not on a layer it excludes, and the published depth texture.

#include "Runtime/Camera/Tests/DeferredCameraGLESFixture.h"

#include <gtest/gtest.h>

namespace
{
// What the test deferred shader writes into the four targets: albedo, a
// second colour, the normal facing the camera (0, 0, -1) and, in the LDR
// light buffer, no emission (2^-0).
constexpr uint32_t kDeferredCameraGBufferOutputs[4] = {0xFF8040FFu, 0x004080C0u, 0x808000FFu, 0xFFFFFFFFu};

class DeferredShadingCameraGLES : public DeferredCameraGLESTest
{
protected:
    void SetUp() override
    {
        DeferredCameraGLESTest::SetUp();
        if (HasFatalFailure())
            return;
        UseBuiltin(kBuiltinShaderDeferredShading, "Internal-DeferredLights");
        sceneShader = LoadGLESShaderFiles(
            "DeferredCameraGBuffer",
            {{"Test.shader", "Shader \"Test/GBuffer\" { SubShader { Pass { Tags { \"LightMode\" = \"Deferred\" } "
                             "Cull Off " +
                                 GLESProgramsFromFile("gbuffer.glsl") + " } } }"},
             {"gbuffer.glsl",
              DeferredCameraGLSL("layout(location = 0) out mediump vec4 SV_Target0;\n"
                                 "layout(location = 1) out mediump vec4 SV_Target1;\n"
                                 "layout(location = 2) out mediump vec4 SV_Target2;\n"
                                 "layout(location = 3) out mediump vec4 SV_Target3;\n",
                                 "SV_Target0 = vec4(1.0, 0.5, 0.25, 1.0); SV_Target1 = vec4(0.0, 0.25, 0.5, 0.75); "
                                 "SV_Target2 = vec4(0.5, 0.5, 0.0, 1.0); SV_Target3 = vec4(1.0);")}});
        ASSERT_TRUE(sceneShader->IsSupported());
    }
};

// Pixels, bottom-up: (4, 16) and (12, 16) on the layer-0 plane, (4, 16)
// beyond the light; (20, 16) on the excluded plane inside the light's
// sphere; (16, 2) and (16, 29) background.
TEST_F(DeferredShadingCameraGLES, GBufferHoldsTheObjectsAndTheStencilTheirCodes)
{
    RenderScene(kRenderingPathDeferredShading);
    ASSERT_FALSE(HasFatalFailure());
    const char* const names[4] = {"_CameraGBufferTexture0", "_CameraGBufferTexture1", "_CameraGBufferTexture2",
                                  "_CameraGBufferTexture3"};
    for (int32_t i = 0; i < 4; ++i)
    {
        SCOPED_TRACE(names[i]);
        RenderTexture* gbuffer = GlobalRenderTexture(names[i]);
        ASSERT_NE(gbuffer, nullptr);
        EXPECT_EQ(gbuffer->GetWidth(), kDeferredCameraSize);
        ASSERT_TRUE(RenderTexture::SetActive(gbuffer));
        for (int32_t x : {4, 20})
            ExpectPixel(x, 16, kDeferredCameraGBufferOutputs[i], "object");
        // The light buffer (target 3) has the light added there since.
        if (i != 3)
            ExpectPixel(12, 16, kDeferredCameraGBufferOutputs[i], "object in the light");
        for (int32_t y : {2, 29})
            ExpectPixel(16, y, 0, "clear");
    }

    // One full-screen quad per expected code, drawn where the stencil equals it.
    ASSERT_TRUE(RenderTexture::SetActive(target));
    const float black[4] = {0, 0, 0, 0};
    gles.device->Clear(kGfxClearColor, black, 1.0f, 0);
    Material* probe = MakeOverlay("DeferredStencilProbe",
                                  "Stencil { Ref [_Code] ReadMask 255 WriteMask 0 Comp Equal Pass Keep Fail Keep "
                                  "ZFail Keep }",
                                  "uniform mediump vec4 _Tint;\nlayout(location = 0) out mediump vec4 SV_Target0;\n",
                                  "SV_Target0 = _Tint;");
    FastPropertyName code = DeferredPropertyName("_Code");
    FastPropertyName tint = DeferredPropertyName("_Tint");
    // Layer 0: not background, no baked lighting, beyond the shadow distance
    // (none without quality settings); the excluded layer adds bit 3.
    const struct
    {
        uint32_t code;
        ColorRGBA tint;
    } codes[] = {{0x00, {0, 0, 1, 1}}, {0xE0, {1, 0, 0, 1}}, {0xE8, {0, 1, 0, 1}}};
    for (const auto& c : codes)
    {
        probe->SetFloat(code, float(c.code));
        probe->SetColor(tint, c.tint);
        DrawOverlay(*probe);
    }
    ExpectPixel(4, 16, 0xFF0000FFu, "layer 0");
    ExpectPixel(12, 16, 0xFF0000FFu, "layer 0 in the light");
    ExpectPixel(20, 16, 0x00FF00FFu, "excluded layer in the light");
    ExpectPixel(16, 2, 0x0000FFFFu, "background");
    ExpectPixel(16, 29, 0x0000FFFFu, "background");
    camera->SetTargetTexture(nullptr);
}

// The point light lights the layer-0 plane inside its sphere, positions
// taken from "_CameraDepthTexture", which is the "Deferred Depth" resolve: a
// test shader samples the planes' depth (z = 0 seen from 5 units, near 1,
// far 20) and the background's 1.
TEST_F(DeferredShadingCameraGLES, PointLightLightsItsSphereButNotTheExcludedLayer)
{
    RenderScene(kRenderingPathDeferredShading);
    ASSERT_FALSE(HasFatalFailure());
    ASSERT_TRUE(RenderTexture::SetActive(target));
    // At (12, 16) the plane point (-0.63, 0.09, 0) lies 0.81 from the light:
    // N.L 0.62, attenuation 0.12 at 0.29 of the range squared, intensity 8,
    // so 0.59 times the albedo (1, 0.5, 0.25).
    ExpectPixel(12, 16, 0x984C26FFu, "inside the light's sphere");
    ExpectPixel(4, 16, 0x000000FFu, "beyond the light's range");
    ExpectPixel(20, 16, 0x000000FFu, "excluded layer");
    ExpectPixel(16, 2, 0x0000FFFFu, "background keeps the clear");

    RenderTexture* depth = RenderTextureWithID(DeferredCameraGlobalsCapture::SeenAs("_CameraDepthTexture"));
    ASSERT_NE(depth, nullptr);
    EXPECT_STREQ(depth->GetName(), "Deferred Depth");
    EXPECT_EQ(depth->GetColorFormat(), kRTFormatDepth);

    RenderTexture* read = GetTemporaryRenderTexturePool()->Get(kDeferredCameraSize, kDeferredCameraSize, 0, 0, 0,
                                                               kRTReadWriteLinear, 0, 1);
    ASSERT_NE(read, nullptr);
    ASSERT_TRUE(RenderTexture::SetActive(read));
    Material* sampler = MakeOverlay("DeferredDepthSampler", "",
                                    "uniform highp sampler2D _CameraDepthTexture;\n"
                                    "layout(location = 0) out mediump vec4 SV_Target0;\n",
                                    "SV_Target0 = vec4(texture(_CameraDepthTexture, gl_FragCoord.xy / 32.0).r);");
    sampler->SetTexture(DeferredPropertyName("_CameraDepthTexture"), depth);
    DrawOverlay(*sampler);
    // (21 / 19 - 40 / 95 + 1) / 2 = 0.842.
    const uint32_t plane = uint32_t(0.8421f * 255.0f + 0.5f);
    const uint32_t planeRGBA = plane << 24 | plane << 16 | plane << 8 | plane;
    ExpectPixel(4, 16, planeRGBA, "plane");
    ExpectPixel(20, 16, planeRGBA, "excluded plane");
    ExpectPixel(16, 2, 0xFFFFFFFFu, "background");
    GetTemporaryRenderTexturePool()->Release(read);
    camera->SetTargetTexture(nullptr);
}
} // namespace
