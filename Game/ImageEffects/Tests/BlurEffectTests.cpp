// The blurs' frames: the separable blurs' temporaries, directions and
// passes, the single-blit blurs' parameters, and the neutral copies.
#include "Game/ImageEffects/BlurEffects.h"
#include "Game/ImageEffects/Tests/EffectFixture.h"
#include "Runtime/Camera/Camera.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

namespace effects_test
{
namespace
{
using kvfx::BilateralGaussianBlur;
using kvfx::DirectionalBlur;
using kvfx::DirectionalBlurQuality;
using kvfx::GaussianBlur;
using kvfx::GrainyBlur;
using kvfx::LensDistortionBlur;
using kvfx::RadialBlur;
using kvfx::SampleQuality;

// Most tests here compare whole frames through ExpectFrames. The last two look closer, at parsed
// numbers and at the property values held at each draw.
class BlurEffectTest : public EffectTest
{
};

// Expected direction of one blur pass; the unused z and w are written as 0.
std::string BlurDirection(float x, float y)
{
    return "vector _Direction " + TraceVector(x, y, 0.0f, 0.0f);
}
} // namespace

TEST_F(BlurEffectTest, GaussianBlurRunsItsPassesThroughTemporaries)
{
    // The step is one texel along one axis, so a direction is the inverse of the width or height
    // of the blur's target.
    const std::string h640 = BlurDirection(1.0f / 640.0f, 0.0f);
    const std::string v480 = BlurDirection(0.0f, 1.0f / 480.0f);
    // One pass needs a single temporary, as its vertical half draws straight to the destination.
    // Two passes alternate between T1 and T2 and finish with a copy. A divisor of 3 turns 640x480
    // into 213x160, and the directions use those reduced sizes. A partial amount keeps the
    // finished blur in T1, releases T2, and then mixes T1 over the source in pass 1. No passes or
    // no amount leaves a plain copy, with no temporaries acquired.
    ExpectFrames({
        {"two passes at full amount",
         Effect<GaussianBlur>([](GaussianBlur& e) { e.PassCount = 2; }),
         {"temp T1 640x480 f0", "temp T2 640x480 f0", h640, "blit source>T1 pass 0 640x480 f0", v480,
          "blit T1>T2 pass 0 640x480 f0", h640, "blit T2>T1 pass 0 640x480 f0", v480, "blit T1>T2 pass 0 640x480 f0",
          "copy T2>destination", "release T1", "release T2"}},
        {"one pass, size divisor 3",
         Effect<GaussianBlur>([](GaussianBlur& e) { e.SizeDivisor = 3.0f; }),
         {"temp T1 213x160 f0", BlurDirection(1.0f / 213.0f, 0.0f), "blit source>T1 pass 0 213x160 f0",
          BlurDirection(0.0f, 1.0f / 160.0f), "blit T1>destination pass 0 640x480 f0", "release T1"}},
        {"the source's format for the blur temporaries",
         Effect<GaussianBlur>(),
         {"temp T1 64x32 f2", BlurDirection(1.0f / 64.0f, 0.0f), "blit source>T1 pass 0 64x32 f2",
          BlurDirection(0.0f, 1.0f / 32.0f), "blit T1>destination pass 0 64x32 f2", "release T1"},
         64, 32, 2},
        {"amount 0.25 blends a full-size blur",
         Effect<GaussianBlur>([](GaussianBlur& e) { e.Amount = 0.25f; }),
         {"temp T1 640x480 f7", "temp T2 640x480 f0", h640, "blit source>T2 pass 0 640x480 f0", v480,
          "blit T2>T1 pass 0 640x480 f0", "release T2", "texture _Blurred T1", "float _Amount 0.25",
          "blit source>destination pass 1 640x480 f0", "release T1"}},
        {"no passes", Effect<GaussianBlur>([](GaussianBlur& e) { e.PassCount = 0; }), {"copy source>destination"}},
        {"no amount", Effect<GaussianBlur>([](GaussianBlur& e) { e.Amount = 0.0f; }), {"copy source>destination"}},
    });
}

// The same at full size, the threshold written first on every frame.
TEST_F(BlurEffectTest, BilateralBlurWritesItsThresholdOnEveryFrame)
{
    // The threshold is scaled by 1e-4 when written: 0.5 becomes 5e-05.
    ExpectFrames({
        {"one pass",
         Effect<BilateralGaussianBlur>(),
         {"float _Threshold 5e-06", "temp T1 640x480 f0", BlurDirection(1.0f / 640.0f, 0.0f),
          "blit source>T1 pass 0 640x480 f0", BlurDirection(0.0f, 1.0f / 480.0f),
          "blit T1>destination pass 0 640x480 f0", "release T1"}},
        {"neutral",
         Effect<BilateralGaussianBlur>(
             [](BilateralGaussianBlur& e)
             {
                 // Zero passes make the frame a copy, yet the threshold line still comes first.
                 // This shows that the write happens before the neutral check.
                 e.PassCount = 0;
                 e.Threshold = 0.5f;
             }),
         {"float _Threshold 5e-05", "copy source>destination"}},
    });
}

// Start adds the depth bit and keeps the camera's other bits.
TEST_F(BlurEffectTest, BilateralBlurStartAddsTheDepthBit)
{
    auto* effect = AddEffect<BilateralGaussianBlur>(MakeEffectShader("Bilateral", 2));
    // Set before the behaviours run, so that Start finds a bit already there. 2 | 1 is 3, while a
    // plain assignment would leave 1.
    CameraOf(effect)->SetDepthTextureMode(2);
    RunBehaviours();
    EXPECT_TRUE(EngineBehaviourOf(effect)->GetEnabled());
    EXPECT_EQ(CameraOf(effect)->GetDepthTextureMode(), 3);
}

TEST_F(BlurEffectTest, SingleBlitBlursWriteTheirParameters)
{
    // A blur that would have no effect copies and writes no parameters: radial at a strength of 0
    // or below, and grainy at a radius of 0.0009, whereas 0.002 draws. The first directional row
    // sets 12 samples but writes 4, because the preset quality ignores the field. The step is a
    // total of 0.05 divided by the samples in use, so 4 samples give 0.0125.
    ExpectFrames({
        {"directional at its default quality",
         Effect<DirectionalBlur>([](DirectionalBlur& e) { e.Samples = 12; }),
         {"vector _Params (0, 0.0125, 4, 0)", "blit source>destination pass -1 640x480 f0"}},
        {"directional, custom quality",
         Effect<DirectionalBlur>(
             [](DirectionalBlur& e)
             {
                 // Custom is what makes the Samples field count: 10 samples give a step of 0.05 /
                 // 10 = 0.005.
                 e.Quality = DirectionalBlurQuality::Custom;
                 e.Samples = 10;
             }),
         {"vector _Params (0, 0.005, 10, 0)", "blit source>destination pass -1 640x480 f0"}},
        {"radial as a vignette",
         Effect<RadialBlur>(),
         {"vector _Center (0.5, 0.5, 0, 0)", "vector _Params (0.1, 8, 0.4, 0.7)",
          "blit source>destination pass 1 640x480 f0"}},
        {"radial, custom quality, no vignette",
         Effect<RadialBlur>(
             [](RadialBlur& e)
             {
                 // The same rule as for the directional blur: 20 is written, where the preset row
                 // has 8.
                 e.Quality = SampleQuality::Custom;
                 e.Samples = 20;
                 // Selects pass 0 instead of 1; the vignette values 0.4 and 0.7 are written all
                 // the same.
                 e.AsVignette = false;
                 e.Center.x = 0.25f;
             }),
         {"vector _Center (0.25, 0.5, 0, 0)", "vector _Params (0.1, 20, 0.4, 0.7)",
          "blit source>destination pass 0 640x480 f0"}},
        {"radial without strength", Effect<RadialBlur>([](RadialBlur& e) { e.Strength = 0.0f; }),
         {"copy source>destination"}},
        {"radial with a negative strength", Effect<RadialBlur>([](RadialBlur& e) { e.Strength = -1.0f; }),
         {"copy source>destination"}},
        {"lens distortion",
         Effect<LensDistortionBlur>(),
         {"vector _Params (8, 0.025, 0.075, 0.8)", "blit source>destination pass -1 640x480 f0"}},
        {"grainy", Effect<GrainyBlur>(),
         {"vector _Params (32, 16, 0, 0)", "blit source>destination pass -1 640x480 f0"}},
        {"grainy within 0.001 of 0", Effect<GrainyBlur>([](GrainyBlur& e) { e.Radius = 0.0009f; }),
         {"copy source>destination"}},
        {"grainy just outside", Effect<GrainyBlur>([](GrainyBlur& e) { e.Radius = 0.002f; }),
         {"vector _Params (0.002, 16, 0, 0)", "blit source>destination pass -1 640x480 f0"}},
    });
}

// Angle pi/2 with strength 2: the whole step is along x.
TEST_F(BlurEffectTest, DirectionalBlurTurnsByItsAngle)
{
    auto* effect = AddEffect<DirectionalBlur>(MakeEffectShader("Directional", 1));
    // A quarter turn. In the rows above the step lies along y, so here it has to move to x
    // entirely.
    effect->Angle = 1.5707964f;
    effect->Strength = 2.0f;
    // The numbers are parsed because y is a tiny remainder and not an exact 0: the cosine of this
    // float is about -4e-8, which would show up in the text.
    const Trace trace = RenderFrame(effect);
    // One vector line and one blit; this also guards the access to trace[0] below.
    ASSERT_EQ(trace.size(), 2u);
    float x = 0, y = 0, n = 0, w = 0;
    ASSERT_EQ(std::sscanf(trace[0].c_str(), "vector _Params (%g, %g, %g, %g)", &x, &y, &n, &w), 4) << trace[0];
    // Strength 2 doubles the total to 0.1, and the 4 preset samples divide it into 0.025.
    EXPECT_FLOAT_EQ(x, 0.025f);
    EXPECT_NEAR(y, 0.0f, 1e-7f);
    EXPECT_EQ(n, 4.0f);
    EXPECT_EQ(w, 0.0f);
}

// At each draw the engine's material holds the direction of that pass, and
// the draw is the effect's own shader.
TEST_F(BlurEffectTest, EachBlurDrawSeesItsOwnDirection)
{
    auto* effect = AddEffect<GaussianBlur>(MakeEffectShader("Gaussian", 2));
    effect->PassCount = 2;
    RenderFrame(effect, 64, 32);
    // A reference to the recorder's own list, read before anything else is rendered. Two passes
    // make four blits; the closing copy to the destination isn't counted among them.
    const std::vector<BlitTrace::Blit>& blits = TheTrace().Blits();
    ASSERT_EQ(blits.size(), 4u);
    const std::string horizontal = TraceVector(1.0f / 64.0f, 0, 0, 0);
    const std::string vertical = TraceVector(0, 1.0f / 32.0f, 0, 0);
    for (size_t i = 0; i < blits.size(); ++i)
    {
        EXPECT_EQ(blits[i].shader, "Hidden/Test/Gaussian") << i;
        EXPECT_EQ(blits[i].pass, 0) << i;
        // One material serves all four draws and its direction is overwritten between them, so the
        // values must be those captured at the draw, not those left at the end. Even draws are
        // horizontal and odd ones vertical.
        EXPECT_EQ(blits[i].values.at("_Direction"), i % 2 == 0 ? horizontal : vertical) << i;
    }
}
} // namespace effects_test
