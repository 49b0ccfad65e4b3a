// The tone corrections' frames: the values each writes, in order, its pass
// and its neutral copy.
#include "Game/ImageEffects/Tests/EffectFixture.h"
#include "Game/ImageEffects/ToneCorrections.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

namespace effects_test
{
namespace
{
using kvfx::BleachBypass;
using kvfx::BrightnessContrastGamma;
using kvfx::ContrastGain;
using kvfx::Levels;
using kvfx::LevelsMode;
using kvfx::Negative;
using kvfx::Posterize;
using kvfx::SCurveContrast;
using kvfx::ShadowsMidtonesHighlights;
using kvfx::Technicolor;
using kvfx::Threshold;
using kvfx::ToneMode;

class ToneCorrectionTest : public EffectTest
{
};

std::string ToneVector(const char* name, float x, float y, float z, float w)
{
    return std::string("vector ") + name + " " + TraceVector(x, y, z, w);
}
constexpr char kToneBlit[] = "blit source>destination pass -1 640x480 f0";
constexpr char kToneCopy[] = "copy source>destination";
} // namespace

// The five vectors in order, the gamma not divided, one as w; no neutral test.
TEST_F(ToneCorrectionTest, LevelsWritesFiveVectors)
{
    const float black = 16.0f / 255.0f;
    const float white = 235.0f / 255.0f;
    ExpectFrames({
        {"all channels",
         Effect<Levels>(
             [](Levels& e)
             {
                 e.LumaInput.x = 16.0f;
                 e.LumaInput.y = 235.0f;
                 e.LumaInput.z = 0.8f;
             }),
         {ToneVector("_InputMin", black, black, black, 1), ToneVector("_InputMax", white, white, white, 1),
          ToneVector("_InputGamma", 0.8f, 0.8f, 0.8f, 1), ToneVector("_OutputMin", 0, 0, 0, 1),
          ToneVector("_OutputMax", 1, 1, 1, 1), kToneBlit}},
        {"per channel",
         Effect<Levels>(
             [](Levels& e)
             {
                 e.Mode = LevelsMode::PerChannel;
                 e.RedInput.x = 10.0f;
                 e.RedInput.y = 200.0f;
                 e.RedInput.z = 1.5f;
                 e.BlueOutput.x = 51.0f;
             }),
         {ToneVector("_InputMin", 10.0f / 255.0f, 0, 0, 1), ToneVector("_InputMax", 200.0f / 255.0f, 1, 1, 1),
          ToneVector("_InputGamma", 1.5f, 1, 1, 1), ToneVector("_OutputMin", 0, 0, 0.2f, 1),
          ToneVector("_OutputMax", 1, 1, 1, 1), kToneBlit}},
    });
}

TEST_F(ToneCorrectionTest, CorrectionsWriteTheirValuesAndPasses)
{
    ExpectFrames({
        {"brightness, contrast, gamma",
         Effect<BrightnessContrastGamma>(
             [](BrightnessContrastGamma& e)
             {
                 e.Brightness = 20.0f;
                 e.Contrast = -40.0f;
                 e.Gamma = 4.0f;
             }),
         {"vector _BCG (1.2, 0.6, 0.25, 0)", "vector _Coeffs (0.5, 0.5, 0.5, 0)", kToneBlit}},
        {"brightness, contrast, gamma at its defaults", Effect<BrightnessContrastGamma>(), {kToneCopy}},
        {"a brightness of 0.0001",
         Effect<BrightnessContrastGamma>([](BrightnessContrastGamma& e) { e.Brightness = 0.0001f; }),
         {ToneVector("_BCG", (0.0001f + 100.0f) * 0.01f, 1, 1, 0), "vector _Coeffs (0.5, 0.5, 0.5, 0)", kToneBlit}},
        {"bleach bypass", Effect<BleachBypass>(), {"float _Amount 1", kToneBlit}},
        {"bleach bypass without amount", Effect<BleachBypass>([](BleachBypass& e) { e.Amount = 0.0f; }),
         {kToneCopy}},
        {"contrast gain", Effect<ContrastGain>([](ContrastGain& e) { e.Gain = 0.5f; }),
         {"float _Gain 0.5", kToneBlit}},
        {"negative in gamma space", Effect<Negative>(),
         {"float _Amount 1", "blit source>destination pass 0 640x480 f0"}},
        {"negative without amount", Effect<Negative>([](Negative& e) { e.Amount = 0.0f; }), {kToneCopy}},
        {"negative with a negative amount", Effect<Negative>([](Negative& e) { e.Amount = -0.5f; }), {kToneCopy}},
        {"posterize", Effect<Posterize>([](Posterize& e) { e.Amount = 0.5f; }),
         {"vector _Params (16, 0.5, 0, 0)", kToneBlit}},
        {"s-curve",
         Effect<SCurveContrast>(
             [](SCurveContrast& e)
             {
                 e.RedSlope = 2.0f;
                 e.GreenExponent = 3.0f;
                 e.BlueSlope = 4.0f;
             }),
         {"vector _Red (2, 1, 0, 0)", "vector _Green (1, 3, 0, 0)", "vector _Blue (4, 1, 0, 0)", kToneBlit}},
        {"shadows, midtones, highlights at their defaults", Effect<ShadowsMidtonesHighlights>(),
         {"vector _Shadows (1, 1, 1, 0.5)", "vector _Midtones (1, 1, 1, 0.5)", "vector _Highlights (1, 1, 1, 0.5)",
          "float _Amount 1", "blit source>destination pass 0 640x480 f0"}},
        {"shadows, midtones, highlights without amount",
         Effect<ShadowsMidtonesHighlights>([](ShadowsMidtonesHighlights& e) { e.Amount = 0.0f; }), {kToneCopy}},
        {"technicolor at its defaults", Effect<Technicolor>(),
         {"float _Exposure 4", "vector _Balance (0.75, 0.75, 0.75, 0)", "float _Amount 0.5", kToneBlit}},
        {"technicolor",
         Effect<Technicolor>(
             [](Technicolor& e)
             {
                 e.Exposure = 1.0f;
                 e.ChannelBalance.y = 1.0f;
             }),
         {"float _Exposure 7", "vector _Balance (0.75, 0, 0.75, 0)", "float _Amount 0.5", kToneBlit}},
        {"threshold",
         Effect<Threshold>(),
         {"float _Threshold " + TraceNumber(128.0f / 255.0f), "float _Range " + TraceNumber(24.0f / 255.0f),
          "blit source>destination pass 0 640x480 f0"}},
        {"threshold with jitter",
         Effect<Threshold>([](Threshold& e) { e.Jitter = true; }),
         {"float _Threshold " + TraceNumber(128.0f / 255.0f), "float _Range " + TraceNumber(24.0f / 255.0f),
          "blit source>destination pass 1 640x480 f0"}},
    });
}

TEST_F(ToneCorrectionTest, NegativeDrawsPassOneInLinearSpace)
{
    SetLinearColorSpace(true);
    auto* effect = AddEffect<Negative>(MakeEffectShader("Negative", 2));
    EXPECT_EQ(RenderFrame(effect), (Trace{"float _Amount 1", "blit source>destination pass 1 640x480 f0"}));
}

// Each colour scaled by twice its alpha, midtones and highlights by 2 - L too;
// the pass is the mode.
TEST_F(ToneCorrectionTest, ShadowsMidtonesHighlightsWeighsByLuminance)
{
    auto* effect = AddEffect<ShadowsMidtonesHighlights>(MakeEffectShader("SMH", 2));
    effect->Midtones.r = 0.5f;
    effect->Midtones.g = 0.25f;
    effect->Midtones.b = 1.0f;
    effect->Midtones.a = 0.75f;
    effect->Mode = ToneMode::Linear;
    const Trace trace = RenderFrame(effect);
    ASSERT_EQ(trace.size(), 5u);
    float v[4] = {};
    ASSERT_EQ(std::sscanf(trace[1].c_str(), "vector _Midtones (%g, %g, %g, %g)", &v[0], &v[1], &v[2], &v[3]), 4)
        << trace[1];
    const float expected[4] = {1.1923125f, 0.5961562f, 2.384625f, 1.7884688f};
    for (int i = 0; i < 4; ++i)
        EXPECT_NEAR(v[i], expected[i], 1e-5f) << i;
    EXPECT_EQ(trace[4], "blit source>destination pass 1 640x480 f0");
}
} // namespace effects_test
