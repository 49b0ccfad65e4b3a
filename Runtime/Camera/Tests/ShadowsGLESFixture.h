#pragma once

// A spot light's shadow on a plane through the installed lighting sources on
// the GL device (Mesa), directly or behind the threaded device client:
// caster culling, the shadow-map job and its matrices, the map drawn by the
// light's device command, and the receiver's additive pass comparing against
// it through "kavel_WorldToShadow0". Test code only.

#include "Runtime/Camera/Tests/DeferredCameraGLESFixture.h"
#include "Runtime/Camera/Tests/GLESShaderFiles.h"
#include "Runtime/GI/RenderSettingsSources.h"
#include "Runtime/Objects/QualitySettings.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

// The receiver's additive pass: 1 where the pixel is not behind the map's
// depth, else 0, in all three channels. The map is a depth texture (Mesa's
// GL ES 3 device reports no shadow samplers), compared here.
inline std::string ShadowReceiverProgram()
{
    return std::string("#ifdef VERTEX\n#version 300 es\nuniform highp mat4 glstate_matrix_mvp;\n"
                       "uniform highp mat4 kavel_ObjectToWorld;\nuniform highp mat4 kavel_WorldToShadow0;\n"
                       "in highp vec4 in_POSITION0;\nout highp vec4 shadowCoord;\n"
                       "void main() { gl_Position = glstate_matrix_mvp * in_POSITION0;\n"
                       "  shadowCoord = kavel_WorldToShadow0 * (kavel_ObjectToWorld * in_POSITION0); }\n"
                       "#endif\n#ifdef FRAGMENT\n#version 300 es\nprecision highp float;\n"
                       "uniform highp sampler2D _ShadowMapTexture;\nin highp vec4 shadowCoord;\n"
                       "layout(location = 0) out mediump vec4 SV_Target0;\n"
                       "void main() { highp vec3 c = shadowCoord.xyz / shadowCoord.w;\n"
                       "  float s = c.z <= texture(_ShadowMapTexture, c.xy).r + 0.001 ? 1.0 : 0.0;\n"
                       "  SV_Target0 = vec4(s, s, s, 1.0); }\n#endif\n");
}

class ShadowsGLES : public DeferredCameraGLESTest
{
protected:
    void RegisterClasses() override
    {
        DeferredCameraGLESTest::RegisterClasses();
        RegisterClassCallbacks(QualitySettings::kClassID, &QualitySettings::RegisterClass, nullptr, nullptr, nullptr);
    }
    void Start() override
    {
        DeferredCameraGLESTest::Start();
        if (HasFatalFailure())
            return;
        quality = static_cast<QualitySettings*>(Object::Produce(QualitySettings::kClassID));
        quality->ResetToDefaults();
        SetManagerInContext(ManagerContext::kQualitySettings, quality);
        InstallRenderSettingsSources();
    }
    void TearDown() override
    {
        if (!started)
        {
            DeferredCameraGLESTest::TearDown();
            return;
        }
        if (client != nullptr)
            client->FinishRendering();
        UninstallRenderSettingsSources();
        SetManagerInContext(ManagerContext::kQualitySettings, nullptr);
        DeferredCameraGLESTest::TearDown();
    }
    // The receiver over the whole view at z = 0 and, halfway to a spot light
    // at z = -2, a square caster of side 1.
    void MakeSpotScene()
    {
        Shader* receiver = LoadGLESShaderFiles(
            "ShadowsGLESReceiver",
            {{"Test.shader", "Shader \"Test/ShadowReceiver\" { SubShader { Pass { Tags { \"LightMode\" = "
                             "\"ForwardBase\" } Cull Off " +
                                 GLESProgramsFromFile("base.glsl") +
                                 " } Pass { Tags { \"LightMode\" = \"ForwardAdd\" \"ShadowSupport\" = \"True\" } Cull "
                                 "Off ZTest LEqual Blend One One " +
                                 GLESProgramsFromFile("add.glsl") + " } } }"},
             {"base.glsl", DeferredCameraGLSL("layout(location = 0) out mediump vec4 SV_Target0;\n",
                                              "SV_Target0 = vec4(0.0, 0.0, 0.0, 1.0);")},
             {"add.glsl", ShadowReceiverProgram()}});
        ASSERT_TRUE(receiver->IsSupported());
        Shader* caster =
            LoadGLESShaderFiles("ShadowsGLESCaster",
                                {{"Test.shader", "Shader \"Test/ShadowCaster\" { SubShader { Pass { Tags { \"LightMode\" = "
                                                 "\"ShadowCaster\" } Cull Off " +
                                                     GLESProgramsFromFile("caster.glsl") + " } } }"},
                                 {"caster.glsl", DeferredCameraGLSL("layout(location = 0) out mediump vec4 SV_Target0;\n",
                                                                    "SV_Target0 = vec4(1.0);")}});
        ASSERT_TRUE(caster->IsSupported());
        ASSERT_GT(quality->GetCurrent().shadows, 0);

        sceneShader = receiver;
        MakePlane(-3.0f, 3.0f, 0);
        sceneShader = caster;
        MakePlane(-0.5f, 0.5f, 0);
        GameObject* casterObject = FindObjectDrawnWith(caster);
        ASSERT_NE(casterObject, nullptr);
        TransformOf(casterObject).SetPosition(Vector3f(0, 0, -1.0f));
        TransformOf(casterObject).SetLocalScale(Vector3f(1.0f, 1.0f / 3.0f, 1.0f));

        LightData& spot = registry.AddSpot(Vector3f(0, 0, -2.0f), Vector3f(0, 0, 1), 10.0f);
        spot.spotAngle = 90.0f;
        spot.shadowType = 1;
        spot.renderMode = 1;
        spot.shadowBias = 0.01f;
    }
    // The game object whose renderer's first material uses the shader.
    static GameObject* FindObjectDrawnWith(Shader* shader)
    {
        dynamic_array<InstanceID> ids(kMemTempAlloc);
        Object::FindInstanceIDsOfType(GameObject::kClassID, ids);
        for (InstanceID id : ids)
        {
            auto* object = static_cast<GameObject*>(Object::IDToPointer(id));
            auto* renderer = object != nullptr
                                 ? static_cast<MeshRenderer*>(object->QueryComponentExactClassID(MeshRenderer::kClassID))
                                 : nullptr;
            auto* material =
                renderer != nullptr ? dynamic_cast<Material*>(Object::IDToPointer(renderer->GetMaterial(0))) : nullptr;
            if (material != nullptr && material->GetShader() == shader)
                return object;
        }
        return nullptr;
    }
    // The caster's shadow on the target: dark inside [-1, 1] along the
    // middle row and column, lit outside.
    void ExpectSpotShadow(const char* what)
    {
        ASSERT_TRUE(RenderTexture::SetActive(target));
        // The caster's square seen from the light at z = -2 falls on the plane
        // at z = 0 twice as large: x and y in [-1, 1]. The camera at z = -5 (60
        // degrees) sees the plane's [-5 tan 30, 5 tan 30] over its 32 pixels.
        const float half = 5.0f * std::tan(30.0f * 3.14159265f / 180.0f);
        auto world = [half](int32_t pixel)
        { return ((static_cast<float>(pixel) + 0.5f) / static_cast<float>(kDeferredCameraSize) - 0.5f) * 2.0f * half; };
        const float texel = 2.0f * half / static_cast<float>(kDeferredCameraSize);
        int32_t dark = 0;
        for (int32_t a = 0; a < kDeferredCameraSize; ++a)
        {
            const float w = world(a);
            // Edges within a pixel either way may go either way; the plane ends at 1.5.
            if (std::fabs(std::fabs(w) - 1.0f) < texel || std::fabs(w) > 1.4f)
                continue;
            const bool shadowed = std::fabs(w) < 1.0f;
            const uint32_t row = ReadPixel(a, kDeferredCameraSize / 2);
            const uint32_t column = ReadPixel(kDeferredCameraSize / 2, a);
            for (uint32_t pixel : {row, column})
            {
                const int red = static_cast<int>((pixel >> 24) & 0xFF);
                if (shadowed)
                    EXPECT_LT(red, 8) << what << " pixel " << a << " " << std::hex << pixel;
                else
                    EXPECT_GT(red, 247) << what << " pixel " << a << " " << std::hex << pixel;
            }
            dark += shadowed ? 1 : 0;
        }
        EXPECT_GT(dark, 6) << what;
    }

    // The active target's pixel through the current device, as ActivePixel.
    static uint32_t ReadPixel(int32_t x, int32_t y)
    {
        Image rgba(1, 1, kTexFormatRGBA32);
        EXPECT_TRUE(GetGfxDevice()->ReadbackImage(rgba, x, y, 1, 1, 0, 0));
        const uint8_t* p = rgba.GetImageData();
        return (uint32_t(p[0]) << 24) | (uint32_t(p[1]) << 16) | (uint32_t(p[2]) << 8) | p[3];
    }

    QualitySettings* quality = nullptr;
};
