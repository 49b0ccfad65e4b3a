// The ramp and curve textures: what the bakes make and when, and the frames
// of the three table effects.
#include "Game/ImageEffects/RampEffects.h"
#include "Game/ImageEffects/Tests/EffectFixture.h"
#include "Runtime/Textures/Texture/Texture2D.h"
#include "ScriptAPI/Core/NewObject.h"

#include <gtest/gtest.h>

#include <string>

namespace effects_test
{
namespace
{
using kvfx::GradientRamp;
using kvfx::GradientRampDynamic;
using kvfx::SmartSaturation;

class RampEffectTest : public EffectTest
{
};

::Texture2D* EngineTextureOf(KavelEngine::Texture2D* texture)
{
    return reinterpret_cast<::Texture2D*>(texture->m_NativePtr.value);
}
KavelEngine::Color RampTexel(KavelEngine::Texture2D* texture, int32_t i)
{
    return (*texture->GetPixels())[i];
}
// A curve through (0, first) and (1, last), flat tangents.
KavelEngine::AnimationCurve* RampCurve(float first, float last)
{
    auto* keys = kvapi::NewArray<KavelEngine::Keyframe>(2);
    keys->data()[0].ctor(0.0f, first, 0.0f, 0.0f);
    keys->data()[1].ctor(1.0f, last, 0.0f, 0.0f);
    auto* curve = kvapi::NewObject<KavelEngine::AnimationCurve>();
    curve->ctor_keys(keys);
    return curve;
}
constexpr char kRampBlit[] = "blit source>destination pass -1 640x480 f0";
} // namespace

// Reset gives a black-to-white gradient and bakes it: 256 x 1, RGB24,
// bilinear, clamped, hidden; texel i is the gradient at i / 255.
TEST_F(RampEffectTest, ResetBakesABlackToWhiteRamp)
{
    auto* effect = AddEffect<GradientRampDynamic>(MakeEffectShader("Ramp", 1));
    effect->Reset();
    ASSERT_TRUE(effect->bakedRamp);
    ::Texture2D* baked = EngineTextureOf(effect->bakedRamp.object());
    EXPECT_EQ(baked->GetDataWidth(), 256);
    EXPECT_EQ(baked->GetDataHeight(), 1);
    EXPECT_EQ(static_cast<int32_t>(baked->GetTextureFormat()), 3);
    EXPECT_EQ(baked->GetSettings().m_FilterMode, 1);
    EXPECT_EQ(baked->GetSettings().m_WrapMode, 1);
    EXPECT_EQ(static_cast<int32_t>(effect->bakedRamp->get_hideFlags()), 61);
    const struct
    {
        int32_t texel;
        float grey;
    } rows[] = {{0, 0.0f}, {64, 64.0f / 255.0f}, {128, 128.0f / 255.0f}, {255, 1.0f}};
    // The engine's gradient blends its byte keys in fixed point: a step either way.
    const float step = 1.5f / 255.0f;
    for (const auto& row : rows)
    {
        const KavelEngine::Color c = RampTexel(effect->bakedRamp.object(), row.texel);
        EXPECT_NEAR(c.r, row.grey, step) << row.texel;
        EXPECT_NEAR(c.g, row.grey, step) << row.texel;
        EXPECT_NEAR(c.b, row.grey, step) << row.texel;
    }
    EXPECT_EQ(RenderFrame(effect), (Trace{"texture _RampTex texture", "float _Amount 1", kRampBlit}));
}

// Start bakes a gradient it finds; one given after Start reaches the image
// only through BakeRamp, and before any bake the ramp property gets none.
TEST_F(RampEffectTest, AGradientGivenAfterStartWaitsForBakeRamp)
{
    auto* effect = AddEffect<GradientRampDynamic>(MakeEffectShader("Ramp", 1));
    RunBehaviours();
    EXPECT_FALSE(effect->bakedRamp);
    EXPECT_EQ(RenderFrame(effect), (Trace{"copy source>destination"}));
    auto* gradient = kvapi::NewObject<KavelEngine::Gradient>();
    gradient->ctor();
    effect->RampGradient = gradient;
    EXPECT_EQ(RenderFrame(effect), (Trace{"texture _RampTex null", "float _Amount 1", kRampBlit}));
    effect->BakeRamp();
    EXPECT_EQ(RenderFrame(effect), (Trace{"texture _RampTex texture", "float _Amount 1", kRampBlit}));
    effect->Amount = 0.0f;
    EXPECT_EQ(RenderFrame(effect), (Trace{"copy source>destination"}));

    auto* started = AddEffect<GradientRampDynamic>(MakeEffectShader("Ramp", 1), false);
    started->RampGradient = gradient;
    EngineBehaviourOf(started)->SetEnabled(true);
    RunBehaviours();
    EXPECT_TRUE(started->bakedRamp);
}

TEST_F(RampEffectTest, GradientRampCopiesWithoutItsImage)
{
    ::Texture2D* image = ::Texture2D::CreateForScript(256, 1, kTexFormatRGBA32, false, false, 0);
    image->SetName("ramp");
    made.push_back(image);
    auto* imageWrapper = ScriptWrapperOf<KavelEngine::Texture>(image);
    ExpectFrames({
        {"no image", Effect<GradientRamp>(), {"copy source>destination"}},
        {"an image", Effect<GradientRamp>([imageWrapper](GradientRamp& e) { e.RampImage = imageWrapper; }),
         {"texture _RampTex ramp", "float _Amount 1", kRampBlit}},
        {"no amount",
         Effect<GradientRamp>(
             [imageWrapper](GradientRamp& e)
             {
                 e.RampImage = imageWrapper;
                 e.Amount = -1.0f;
             }),
         {"copy source>destination"}},
    });
}

// The curve is made on enable when missing; the first frame bakes it into an
// Alpha8 table (clamped, no anisotropy, bilinear, hide flags 52), clamped to
// [0, 1]; Reset does not re-bake; disabling destroys the table and the next
// frame bakes the curve of that moment.
TEST_F(RampEffectTest, SmartSaturationBakesItsCurveOnFirstUse)
{
    auto* effect = AddEffect<SmartSaturation>(MakeEffectShader("Saturation", 1));
    ASSERT_NE(effect->SaturationCurve, nullptr);
    EXPECT_FLOAT_EQ(effect->SaturationCurve->Evaluate(0.0f), 0.5f);
    EXPECT_FLOAT_EQ(effect->SaturationCurve->Evaluate(1.0f), 0.5f);
    EXPECT_FALSE(effect->bakedCurve);

    effect->SaturationCurve = RampCurve(-1.0f, 2.0f);
    EXPECT_EQ(RenderFrame(effect), (Trace{"texture _CurveTex Saturation Curve", "float _Boost 1", kRampBlit}));
    ASSERT_TRUE(effect->bakedCurve);
    KavelEngine::Texture2D* first = effect->bakedCurve.object();
    ::Texture2D* baked = EngineTextureOf(first);
    EXPECT_EQ(baked->GetDataWidth(), 256);
    EXPECT_EQ(static_cast<int32_t>(baked->GetTextureFormat()), 1);
    EXPECT_EQ(baked->GetSettings().m_FilterMode, 1);
    EXPECT_EQ(baked->GetSettings().m_WrapMode, 1);
    EXPECT_EQ(baked->GetSettings().m_Aniso, 0);
    EXPECT_EQ(static_cast<int32_t>(first->get_hideFlags()), 52);
    EXPECT_NEAR(RampTexel(first, 0).a, 0.0f, 1.0f / 255.0f);
    EXPECT_NEAR(RampTexel(first, 255).a, 1.0f, 1.0f / 255.0f);

    effect->Reset();
    RenderFrame(effect);
    EXPECT_EQ(effect->bakedCurve.object(), first);
    EXPECT_NEAR(RampTexel(first, 0).a, 0.0f, 1.0f / 255.0f);

    EngineBehaviourOf(effect)->SetEnabled(false);
    EXPECT_FALSE(effect->bakedCurve);
    EngineBehaviourOf(effect)->SetEnabled(true);
    RenderFrame(effect);
    ASSERT_TRUE(effect->bakedCurve);
    EXPECT_NE(effect->bakedCurve.object(), first);
    EXPECT_NEAR(RampTexel(effect->bakedCurve.object(), 0).a, 0.5f, 1.0f / 255.0f);
}
} // namespace effects_test
