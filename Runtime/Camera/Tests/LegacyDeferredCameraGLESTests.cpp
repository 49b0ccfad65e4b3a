// A perspective camera on rendering path 2 drawing a small scene on the GL
// device (Mesa) through the real camera path, read back as pixels: the
// normals buffer, the light buffer (or the 16 x 16 one standing in when no
// light draws) and the final pass, in LDR and HDR.

#include "Runtime/Camera/Tests/CameraHDRRequest.h"
#include "Runtime/Camera/Tests/DeferredCameraGLESFixture.h"

#include <gtest/gtest.h>

namespace
{
// The test pre-pass shader: the base pass writes the normal facing the
// camera (0, 0, -1) with the highest specular power, which leaves no
// highlight; the final pass shows the light buffer as it reads it.
class LegacyDeferredCameraGLES : public DeferredCameraGLESTest
{
protected:
    void SetUp() override
    {
        DeferredCameraGLESTest::SetUp();
        if (HasFatalFailure())
            return;
        UseBuiltin(kBuiltinShaderLegacyDeferredLighting, "Internal-LegacyDeferredLights");
        sceneShader = LoadGLESShaderFiles(
            "LegacyDeferredCameraPrepass",
            {{"Test.shader", "Shader \"Test/Prepass\" { SubShader { "
                             "Pass { Tags { \"LightMode\" = \"PrepassBase\" } Cull Off " +
                                 GLESProgramsFromFile("base.glsl") +
                                 " } Pass { Tags { \"LightMode\" = \"PrepassFinal\" } Cull Off ZWrite Off ZTest "
                                 "LEqual " +
                                 GLESProgramsFromFile("final.glsl") + " } } }"},
             {"base.glsl", DeferredCameraGLSL("layout(location = 0) out mediump vec4 SV_Target0;\n",
                                              "SV_Target0 = vec4(0.5, 0.5, 0.0, 1.0);")},
             {"final.glsl",
              DeferredCameraGLSL("uniform mediump sampler2D _LightBuffer;\n"
                                 "layout(location = 0) out mediump vec4 SV_Target0;\n",
                                 "SV_Target0 = vec4(texture(_LightBuffer, gl_FragCoord.xy / 32.0).rgb, 1.0);")}});
        ASSERT_TRUE(sceneShader->IsSupported());
    }
};

// Pixels, bottom-up, as in the path-3 scene: (12, 16) on the layer-0 plane
// inside the light, (4, 16) beyond its range, (20, 16) on the excluded
// plane inside its sphere, (16, 2) background. The light adds 0.596 (N.L
// 0.62, attenuation 0.12, intensity 8): an LDR buffer starts white and
// holds 2^-light (0.66), an HDR one starts black and holds the light.
TEST_F(LegacyDeferredCameraGLES, NormalsLightBufferAndFinalPass)
{
    struct Case
    {
        const char* what;
        bool hdr;
        bool light;
        const char* lightBuffer;
        int32_t lightBufferSize;
        uint32_t inLight, beyond, excluded; // as the final pass shows them
    };
    // One scene drawn four times: the light is taken out and put back, HDR
    // asked for from the third draw on.
    const Case cases[] = {
        {"LDR", false, true, "Light Buffer", kDeferredCameraSize, 0xA9A9A9FFu, 0xFFFFFFFFu, 0xFFFFFFFFu},
        {"LDR, no light", false, false, "Fake Light Buffer", 16, 0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu},
        {"HDR, no light", true, false, "Fake Light Buffer", 16, 0x000000FFu, 0x000000FFu, 0x000000FFu},
        {"HDR", true, true, "Light Buffer", kDeferredCameraSize, 0x989898FFu, 0x000000FFu, 0x000000FFu},
    };
    RenderScene(kRenderingPathLegacyDeferred);
    ASSERT_FALSE(HasFatalFailure());
    bool lit = true;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        if (c.light != lit)
        {
            if (c.light)
                registry.manager.AddLight(*registry.nodes.back());
            else
                registry.manager.RemoveLight(*registry.nodes.back());
            lit = c.light;
        }
        if (c.hdr && !camera->GetHDRSetting())
            RequestHDR(*camera);
        if (&c != &cases[0])
        {
            camera->SetTargetTexture(target);
            camera->StandaloneRender(kCameraSetupActivateTarget, nullptr, "");
        }
        ASSERT_EQ(camera->GetUsingHDR(), c.hdr);

        ASSERT_TRUE(RenderTexture::SetActive(target));
        ExpectPixel(12, 16, c.inLight, "in the light");
        ExpectPixel(4, 16, c.beyond, "beyond the light's range");
        ExpectPixel(20, 16, c.excluded, "excluded layer");
        ExpectPixel(16, 2, 0x0000FFFFu, "background keeps the clear");

        RenderTexture* normals =
            RenderTextureWithID(DeferredCameraGlobalsCapture::SeenAs("_CameraNormalsTexture"));
        ASSERT_NE(normals, nullptr);
        EXPECT_STREQ(normals->GetName(), "Deferred NormalsSpec");
        ASSERT_TRUE(RenderTexture::SetActive(normals));
        for (int32_t x : {4, 20})
            ExpectPixel(x, 16, 0x808000FFu, "normals");
        ExpectPixel(16, 2, 0, "normals clear");

        RenderTexture* lightBuffer = RenderTextureWithID(DeferredCameraGlobalsCapture::SeenAs("_LightBuffer"));
        ASSERT_NE(lightBuffer, nullptr);
        EXPECT_STREQ(lightBuffer->GetName(), c.lightBuffer);
        EXPECT_EQ(lightBuffer->GetWidth(), c.lightBufferSize);
        EXPECT_EQ(lightBuffer->GetHeight(), c.lightBufferSize);
        const bool hdrFormat = c.hdr && c.light;
        EXPECT_EQ(lightBuffer->GetColorFormat(), hdrFormat ? gles.device->GetDefaultHDRRTFormat() : 0);
        if (!hdrFormat)
        {
            // 8 bits: read as stored, the specular part in alpha.
            ASSERT_TRUE(RenderTexture::SetActive(lightBuffer));
            if (c.light)
                ExpectPixel(12, 16, 0xA9A9A9FFu, "light buffer in the light");
            ExpectPixel(c.light ? 4 : 8, c.light ? 16 : 8, c.hdr ? 0 : 0xFFFFFFFFu, "light buffer without light");
        }
    }
    camera->SetTargetTexture(nullptr);
}
} // namespace
