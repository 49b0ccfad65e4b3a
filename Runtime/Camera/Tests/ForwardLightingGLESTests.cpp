// A plane lit by one point light through the installed lighting sources on
// the GL device (Mesa): light culling, the object's light list and block,
// and the additive pass's light values, which a test shader turns back into
// the light's attenuation, read as pixels.

#include "Runtime/Camera/LightHelpers.h"
#include "Runtime/Camera/Tests/DeferredCameraGLESFixture.h"
#include "Runtime/Camera/Tests/GLESShaderFiles.h"
#include "Runtime/GI/RenderSettingsSources.h"

#include <gtest/gtest.h>

#include <string>

namespace
{
// The world position through "kavel_WorldToLight"; its squared length looks
// up "_LightTexture0" (the attenuation table for a point light without
// cookie; its values are in alpha, 8 or 16 bits), whose value is written
// to all three colour channels.
std::string AttenuationProgram()
{
    return std::string("#ifdef VERTEX\n#version 300 es\nuniform highp mat4 glstate_matrix_mvp;\n"
                       "uniform highp mat4 kavel_ObjectToWorld;\nuniform highp mat4 kavel_WorldToLight;\n"
                       "in highp vec4 in_POSITION0;\nout highp vec3 lightCoord;\n"
                       "void main() { gl_Position = glstate_matrix_mvp * in_POSITION0;\n"
                       "  lightCoord = (kavel_WorldToLight * (kavel_ObjectToWorld * in_POSITION0)).xyz; }\n"
                       "#endif\n#ifdef FRAGMENT\n#version 300 es\nprecision highp float;\n"
                       "uniform highp sampler2D _LightTexture0;\nin highp vec3 lightCoord;\n"
                       "layout(location = 0) out mediump vec4 SV_Target0;\n"
                       "void main() { float a = texture(_LightTexture0, vec2(dot(lightCoord, lightCoord), 0.5)).a;\n"
                       "  SV_Target0 = vec4(a, a, a, 1.0); }\n#endif\n");
}

// The deferred cameras' fixture brings the built-in textures and a light
// registry; the installed sources answer the forward loop.
class ForwardLightingGLES : public DeferredCameraGLESTest
{
protected:
    void SetUp() override
    {
        DeferredCameraGLESTest::SetUp();
        if (!HasFatalFailure())
            InstallRenderSettingsSources();
    }
    void TearDown() override
    {
        UninstallRenderSettingsSources();
        DeferredCameraGLESTest::TearDown();
    }
};
} // namespace

TEST_F(ForwardLightingGLES, PointLightAttenuationReachesThePixelsThroughTheLightTexture)
{
    Shader* lit = LoadGLESShaderFiles(
        "ForwardLightingGLES",
        {{"Test.shader", "Shader \"Test/PointAttenuation\" { SubShader { Pass { Tags { \"LightMode\" = "
                         "\"ForwardBase\" } Cull Off " +
                             GLESProgramsFromFile("base.glsl") +
                             " } Pass { Tags { \"LightMode\" = \"ForwardAdd\" } Cull Off ZTest Always Blend One One " +
                             GLESProgramsFromFile("add.glsl") + " } } }"},
         {"base.glsl", DeferredCameraGLSL("layout(location = 0) out mediump vec4 SV_Target0;\n",
                                          "SV_Target0 = vec4(0.0, 0.0, 0.0, 1.0);")},
         {"add.glsl", AttenuationProgram()}});
    ASSERT_TRUE(lit->IsSupported());
    sceneShader = lit;
    MakePlane(-1.0f, 1.0f, 0); // over the whole square view
    const float range = 1.25f;
    LightData& point = registry.Add(kLightPoint, Vector3f(0.25f, 0, 0), range);
    point.renderMode = 1; // important: always a pixel light
    RenderSquareView();
    ASSERT_FALSE(HasFatalFailure());

    // Pixel centres in world units (64 pixels over [-1, 1]); points where the
    // table's slope is small against its texel spacing.
    auto world = [](int32_t pixel) { return (static_cast<float>(pixel) + 0.5f) / 32.0f - 1.0f; };
    const int32_t points[][2] = {{40, 32}, {48, 40}, {20, 32}, {52, 12}, {8, 50}, {2, 2}, {62, 62}};
    for (const auto& p : points)
    {
        const float dx = world(p[0]) - 0.25f, dy = world(p[1]);
        const float expected = LightAttenuationCurve((dx * dx + dy * dy) / (range * range)) * 255.0f;
        const uint32_t pixel = gles.ActivePixel(p[0], p[1]);
        EXPECT_NEAR(static_cast<float>(pixel >> 24), expected, 2.0f)
            << "pixel (" << p[0] << ", " << p[1] << ") " << std::hex << pixel;
        EXPECT_EQ((pixel >> 24) & 0xFF, (pixel >> 16) & 0xFF);
    }
}
