// The three blooms on the recording device: their blit sequences, passes,
// temporaries and values, the HDR decision, the clamps and the flare paths.
#include "Game/ImageEffects/BloomEffects.h"
#include "Game/ImageEffects/Tests/EffectFixture.h"
#include "Runtime/Shaders/GraphicsCaps.h"
#include "Runtime/Textures/Texture/GLTextureSettings.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace effects_test
{
namespace
{
// Builds the effects with their shaders already assigned, so that a test states just the settings
// it is about. The expected traces name temporaries T1, T2 and so on in the order they are
// acquired.
class BloomEffectTest : public EffectTest
{
protected:
    // The pass count has to cover the highest pass the effect draws: the blend shader needs 11
    // because accumulation uses pass 10, and the blur shader needs 5 because the separable blur
    // uses pass 4.
    KavelEngine::Shader* S(const char* name, int32_t passes)
    {
        return ScriptWrapperOf<KavelEngine::Shader>(MakeEffectShader(name, passes));
    }
    // Adds a bloom with its four shaders. The test's settings are applied last, inside the same
    // setup callback, so they can override anything assigned here.
    kvfx::BloomEffect* Bloom(const std::function<void(kvfx::BloomEffect&)>& configure = {})
    {
        return AddBehaviour<kvfx::BloomEffect>(true,
                                               [&](kvfx::BloomEffect& e)
                                               {
                                                   e.blendShader = S("Blend", 11);
                                                   e.flareShader = S("Flare", 1);
                                                   e.blurShader = S("Blur", 5);
                                                   e.brightShader = S("Bright", 2);
                                                   // The default argument is an empty function, and
                                                   // calling an empty std::function throws, hence the
                                                   // check.
                                                   if (configure)
                                                       configure(e);
                                               });
    }
    // The legacy counterpart of Bloom, with seven shaders. Blend and streak get four passes, the
    // other five a single one.
    kvfx::LegacyBloomAndFlaresEffect* Legacy(const std::function<void(kvfx::LegacyBloomAndFlaresEffect&)>& configure = {})
    {
        return AddBehaviour<kvfx::LegacyBloomAndFlaresEffect>(true,
                                                              [&](kvfx::LegacyBloomAndFlaresEffect& e)
                                                              {
                                                                  e.blendShader = S("LBlend", 4);
                                                                  e.flareShader = S("LFlare", 1);
                                                                  e.vignetteShader = S("LVig", 1);
                                                                  e.blurShader = S("LBlur", 1);
                                                                  e.addShader = S("LAdd", 1);
                                                                  e.streakShader = S("LStreak", 4);
                                                                  e.brightShader = S("LBright", 1);
                                                                  if (configure)
                                                                      configure(e);
                                                              });
    }
};

// The lines of a trace that start with the prefix.
Trace LinesStarting(const Trace& trace, const std::string& prefix)
{
    // Keeps the order of the trace and any repeated lines, so callers can compare sequences as
    // well as counts. An empty result is how the tests show that a step did not run.
    Trace lines;
    for (const std::string& line : trace)
        if (line.rfind(prefix, 0) == 0)
            lines.push_back(line);
    return lines;
}
} // namespace

// High quality with two passes and streaks: the downsample, the bright
// threshold, the accumulated blur, streaks from the accumulated blur (B) and
// the final blend with the source as the colour buffer through a half copy.
TEST_F(BloomEffectTest, HighQualityStreaksFrame)
{
    // A flare intensity above 0 is what opens the flare path; the flare mode stays at its default,
    // which gives streaks.
    auto* bloom = Bloom([](kvfx::BloomEffect& e) { e.flareIntensity = 1.0f; });
    // A 64x32 source gives halves of 32x16 and quarters of 16x8. Blur pass i spreads by 2.5 * (1 +
    // 0.25 * i): the first writes 2.5 / 512 = 0.004882812 vertically and half of that horizontally
    // for the aspect of 2, the second 3.125 / 512 = 0.006103516. The first pass result is copied
    // into T1 and the second is added by pass 10. The streak tint is the first flare colour (0.4,
    // 0.4, 0.8, 0.75) times 0.75, and the stretch doubles from 2.5 to 10. The ten temporaries are
    // each released once.
    EXPECT_EQ(RenderFrameOf(bloom, 64, 32), (Trace{
        "temp T1 16x8 f7",
        "temp T2 32x16 f7",
        "blit source>T2 pass 2 32x16 f0",
        "temp T3 16x8 f7",
        "blit T2>T3 pass 2 16x8 f0",
        "blit T3>T1 pass 6 16x8 f0",
        "release T3",
        "release T2",
        "temp T4 16x8 f7",
        "vector _Threshold (0.5, 0.5, 0.5, 0.5)",
        "blit T1>T4 pass 1 16x8 f0",
        "temp T5 16x8 f7",
        "vector _Offsets (0, 0.004882812, 0, 0)",
        "blit T4>T5 pass 4 16x8 f0",
        "release T4",
        "temp T6 16x8 f7",
        "vector _Offsets (0.002441406, 0, 0, 0)",
        "blit T5>T6 pass 4 16x8 f0",
        "release T5",
        "copy T6>T1",
        "temp T7 16x8 f7",
        "vector _Offsets (0, 0.006103516, 0, 0)",
        "blit T6>T7 pass 4 16x8 f0",
        "release T6",
        "temp T8 16x8 f7",
        "vector _Offsets (0.003051758, 0, 0, 0)",
        "blit T7>T8 pass 4 16x8 f0",
        "release T7",
        "blit T8>T1 pass 10 16x8 f0",
        "blit T1>T8 pass 6 16x8 f0",
        "temp T9 16x8 f7",
        "vector _Offsets (1, 0, 0, 0)",
        "vector _Threshold (0.3, 1, 0, 0)",
        "vector _TintColor (0.3, 0.3, 0.6, 0.5625)",
        "float _Saturation 0.75",
        "blit T8>T1 pass 2 16x8 f0",
        "blit T1>T9 pass 3 16x8 f0",
        "vector _Offsets (0.002441406, 0, 0, 0)",
        "float _StretchWidth 2.5",
        "blit T9>T1 pass 1 16x8 f0",
        "float _StretchWidth 5",
        "blit T1>T9 pass 1 16x8 f0",
        "float _StretchWidth 10",
        "blit T9>T1 pass 1 16x8 f0",
        "vector _Offsets (0.004882812, 0, 0, 0)",
        "blit T1>T9 pass 4 16x8 f0",
        "vector _Offsets (0.004882812, 0, 0, 0)",
        "blit T9>T1 pass 4 16x8 f0",
        "vector _Offsets (0.004882812, 0, 0, 0)",
        "blit T1>T9 pass 4 16x8 f0",
        "vector _Offsets (0.004882812, 0, 0, 0)",
        "blit T9>T1 pass 4 16x8 f0",
        "float _Intensity 1",
        "blit T1>T8 pass 9 16x8 f0",
        "release T9",
        "float _Intensity 0.5",
        "texture _ColorBuffer source",
        "temp T10 32x16 f7",
        "copy T8>T10",
        "blit T10>destination pass 1 64x32 f0",
        "release T10",
        "release T1",
        "release T8"}));
}

// Ghosts: the bright scalar, the two blur passes by the quarter's size, no
// mask step without a mask, and the tints times the intensity.
TEST_F(BloomEffectTest, GhostFlaresFrame)
{
    auto* bloom = Bloom([](kvfx::BloomEffect& e)
                        {
                            e.flareIntensity = 1.0f;
                            // Mode 0 selects ghosts in place of the default streaks.
                            e.flareMode = 0;
                        });
    const Trace trace = RenderFrameOf(bloom, 64, 32);
    // The first 30 lines are the downsample, threshold and blur steps, the same as in the streaks
    // frame, so the flare part starts at index 30 with the ninth temporary. It is 13 lines long. A
    // step added or removed before the flares moves both indices.
    const Trace ghosts(trace.begin() + 30, trace.begin() + 43);
    // Here the blur offsets come from the quarter's own size: 1.5 / 8 = 0.1875 vertically and 1.5
    // / 16 = 0.09375 horizontally, not from 512 as in the main blur. The four tints are written at
    // an intensity of 1, so they appear unscaled.
    EXPECT_EQ(ghosts, (Trace{
        "temp T9 16x8 f7",
        "vector _Threshold (0.3, 0.3, 0.3, 0.3)",
        "blit T8>T9 pass 0 16x8 f0",
        "vector _Offsets (0, 0.1875, 0, 0)",
        "blit T9>T1 pass 4 16x8 f0",
        "vector _Offsets (0.09375, 0, 0, 0)",
        "blit T1>T9 pass 4 16x8 f0",
        "vector colorA (0.4, 0.4, 0.8, 0.75)",
        "vector colorB (0.4, 0.8, 0.8, 0.75)",
        "vector colorC (0.8, 0.4, 0.8, 0.75)",
        "vector colorD (0.8, 0.4, 0, 0.75)",
        "blit T9>T8 pass -1 16x8 f0",
        "release T9"}));

}

// The HDR decision: the mode, the source's format, the camera and the
// device's HDR format choose the temporaries' format and the final pass.
TEST_F(BloomEffectTest, HdrDecisionChoosesFormatAndFinalPass)
{
    // The capabilities are shared by the whole process, so the entry that the rows overwrite is
    // saved here and put back after the loop. Index 2 is the format traced as f2.
    GraphicsCaps& caps = GetGraphicsCaps();
    const bool hdrFormat = caps.renderTextureFormatSupported[2];
    // HDR needs both the mode and the device: mode 1 gives f2 temporaries with the format and
    // falls back to f7 without it. Pass 1 is the final pass when HDR is on, even though blend mode
    // 0 was asked for, or when blend mode 1 is set, as in the last row. Blend mode 0 without HDR
    // draws pass 0. In automatic mode an HDR source isn't enough if the camera is LDR.
    const struct
    {
        const char* name;
        int32_t hdrMode, blendMode, sourceFormat;
        bool deviceHdr;
        const char* firstTemporary;
        const char* finalBlit;
    } rows[] = {
        {"on, screen blend", 1, 0, 0, true, "temp T1 16x8 f2", "blit T9>destination pass 1 64x32"},
        {"on without the format", 1, 0, 0, false, "temp T1 16x8 f7", "blit T9>destination pass 0 64x32"},
        {"automatic, HDR source, LDR camera", 0, 0, 2, true, "temp T1 16x8 f7", "blit T9>destination pass 0 64x32"},
        {"off", 2, 1, 0, true, "temp T1 16x8 f7", "blit T9>destination pass 1 64x32"},
    };
    for (const auto& row : rows)
    {
        SCOPED_TRACE(row.name);
        // Set before the effect is added, so that the row's device answer holds for its whole
        // life.
        caps.renderTextureFormatSupported[2] = row.deviceHdr;
        auto* bloom = Bloom([&](kvfx::BloomEffect& e)
                            {
                                e.hdrMode = row.hdrMode;
                                e.blendMode = row.blendMode;
                            });
        const Trace trace = RenderFrameOf(bloom, 64, 32, row.sourceFormat);
        ASSERT_GE(trace.size(), 2u);
        EXPECT_EQ(trace.front(), row.firstTemporary);
        // Three releases follow the final blit: the half copy, the quarter and the last blur
        // target. That puts the blit fourth from the end. With no flares the half copy is T9, not
        // T10 as in the streaks frame.
        const std::string& last = trace.at(trace.size() - 4);
        // Compared as a prefix, because the rows differ in source format and the expected text
        // leaves the format out.
        EXPECT_EQ(last.rfind(row.finalBlit, 0), 0u) << last;
        // Of these rows only the first satisfies both conditions.
        EXPECT_EQ(bloom->useHdr, row.hdrMode == 1 && row.deviceHdr);
    }
    caps.renderTextureFormatSupported[2] = hdrFormat;
}

// The pass count clamped and stored; the spreads of four passes; the cheap
// path's copies; no flares at intensity 0.
TEST_F(BloomEffectTest, PassesSpreadsAndQuality)
{
    // The range is 1 to 10: zero and negative counts are raised to 1, and 25 is lowered to 10.
    const struct
    {
        int32_t passes, stored;
    } clamps[] = {{0, 1}, {-3, 1}, {25, 10}, {4, 4}};
    for (const auto& row : clamps)
    {
        auto* bloom = Bloom([&](kvfx::BloomEffect& e) { e.blurPasses = row.passes; });
        const Trace trace = RenderFrameOf(bloom, 64, 32);
        EXPECT_EQ(bloom->blurPasses, row.stored) << row.passes;
        // A pass writes one vertical and one horizontal offset, so a stored count of 10 gives 20
        // lines. The count works because flares are off; streaks and ghosts write _Offsets of
        // their own.
        EXPECT_EQ(LinesStarting(trace, "vector _Offsets").size(), 2u * row.stored) << row.passes;
        EXPECT_TRUE(LinesStarting(trace, "vector _TintColor").empty()) << "no flares at intensity 0";
    }

    // A spread factor of 1 makes the growth per pass easy to read: the third pass has 1.5 / 512 =
    // 0.002929688 vertically and half of it, 0.001464844, horizontally.
    auto* bloom = Bloom([](kvfx::BloomEffect& e)
                        {
                            e.blurPasses = 4;
                            e.spreadFactor = 1.0f;
                        });
    // Spreads 1, 1.25, 1.5, 1.75 over 512, vertical then horizontal over the aspect 2.
    EXPECT_EQ(LinesStarting(RenderFrameOf(bloom, 64, 32), "vector _Offsets"),
              (Trace{"vector _Offsets (0, 0.001953125, 0, 0)", "vector _Offsets (0.0009765625, 0, 0, 0)",
                     "vector _Offsets (0, 0.002441406, 0, 0)", "vector _Offsets (0.001220703, 0, 0, 0)",
                     "vector _Offsets (0, 0.002929688, 0, 0)", "vector _Offsets (0.001464844, 0, 0, 0)",
                     "vector _Offsets (0, 0.003417969, 0, 0)", "vector _Offsets (0.001708984, 0, 0, 0)"}));

    // Quality 0 takes the cheap path: the downsample is a plain copy to the half and one blit to
    // the quarter, with no third temporary.
    auto* cheap = Bloom([](kvfx::BloomEffect& e) { e.qualityLevel = 0; });
    const Trace cheapTrace = RenderFrameOf(cheap, 64, 32);
    EXPECT_EQ(Trace(cheapTrace.begin(), cheapTrace.begin() + 5),
              (Trace{"temp T1 16x8 f7", "temp T2 32x16 f7", "copy source>T2", "blit T2>T1 pass 6 16x8 f0",
                     "release T2"}));
    EXPECT_TRUE(LinesStarting(cheapTrace, "blit T5>T1 pass 10").empty()) << "no accumulation in the cheap path";
    // The last blur target is drawn straight to the destination without a half copy, so two
    // releases follow the final blit instead of three and it sits third from the end.
    EXPECT_EQ(cheapTrace.at(cheapTrace.size() - 3), "blit T7>destination pass 1 64x32 f0");
}

// Optimized bloom: the parameter vector per iteration, the temporaries'
// size by resolution in the source's format, the bilinear source, and no
// blur at zero passes.
TEST_F(BloomEffectTest, OptimizedBloomFrames)
{
    // Adds a new effect on every call, so the two frames below share no settings. Resolution 0
    // works at a quarter of the source and 1 at half.
    auto make = [this](int32_t resolution, int32_t passes)
    {
        return AddBehaviour<kvfx::OptimizedBloomEffect>(true,
                                                        [&](kvfx::OptimizedBloomEffect& e)
                                                        {
                                                            e.bloomShader = S("OBloom", 6);
                                                            e.resolution = resolution;
                                                            e.blurPasses = passes;
                                                        });
    };
    // The first component of _Parameter is the blur spread: 0.5 at this resolution, growing by 1
    // with each iteration, so the second writes 1.5. An iteration draws pass 2 and then pass 3,
    // and each target is released as soon as the next one has been drawn from it. The last target
    // stays alive until the final blit has read it as _Bloom.
    EXPECT_EQ(RenderFrameOf(make(0, 2), 64, 32), (Trace{
        "vector _Parameter (0.5, 0, 0.25, 0.75)",
        "temp T1 16x8 f0",
        "blit source>T1 pass 1 16x8 f0",
        "vector _Parameter (0.5, 0, 0.25, 0.75)",
        "temp T2 16x8 f0",
        "blit T1>T2 pass 2 16x8 f0",
        "release T1",
        "temp T3 16x8 f0",
        "blit T2>T3 pass 3 16x8 f0",
        "release T2",
        "vector _Parameter (1.5, 0, 0.25, 0.75)",
        "temp T4 16x8 f0",
        "blit T3>T4 pass 2 16x8 f0",
        "release T3",
        "temp T5 16x8 f0",
        "blit T4>T5 pass 3 16x8 f0",
        "release T4",
        "texture _Bloom T5",
        "blit source>destination pass 0 64x32 f0",
        "release T5"}));
    // The effect changes the filter mode of the source texture itself, and the change is still
    // there after the frame.
    EXPECT_EQ(m_Source->GetSettings().m_FilterMode, kTexFilterBilinear);
    // With no iterations the downsampled T1 is bound as _Bloom directly. Source format 2 shows
    // that the temporary follows the source, and the spread starts at 1 at half resolution, twice
    // the value used at a quarter.
    const Trace half = RenderFrameOf(make(1, 0), 64, 32, 2);
    EXPECT_EQ(half, (Trace{"vector _Parameter (1, 0, 0.25, 0.75)", "temp T1 32x16 f2", "blit source>T1 pass 1 32x16 f2",
                           "texture _Bloom T1", "blit source>destination pass 0 64x32 f2", "release T1"}));
}

// Legacy bloom: seven materials in order with flares off; the pass count
// raised to 1 but not limited; the bright threshold with and without HDR;
// ghosts through the vignette material without a mask.
TEST_F(BloomEffectTest, LegacyBloomFrames)
{
    auto* legacy = Legacy([](kvfx::LegacyBloomAndFlaresEffect& e) { e.blurPasses = -4; });
    // Runs the behaviours before the materials are read, as the check below is about what exists
    // before the first frame is rendered.
    RunBehaviours();
    // The flare, vignette and streak materials must exist too, although flares are still off at
    // this point.
    for (auto* material : {legacy->blendMaterial.object(), legacy->flareMaterial.object(),
                           legacy->vignetteMaterial.object(), legacy->blurMaterial.object(),
                           legacy->addMaterial.object(), legacy->streakMaterial.object(),
                           legacy->brightMaterial.object()})
        EXPECT_TRUE(kvapi::Ref<KavelEngine::Material>(material));
    const Trace plain = RenderFrameOf(legacy, 64, 32);
    EXPECT_EQ(legacy->blurPasses, 1);
    // The negative count was raised to 1, which gives one vertical and one horizontal write. The
    // legacy blur names the property without an underscore.
    EXPECT_EQ(LinesStarting(plain, "vector offsets").size(), 2u);
    EXPECT_EQ(LinesStarting(plain, "vector _TintColor").size(), 0u);

    // No upper limit here, unlike the newer bloom, which stores 10 for 25: all 40 passes run, with
    // two writes each.
    legacy->blurPasses = 40;
    EXPECT_EQ(LinesStarting(RenderFrameOf(legacy, 64, 32), "vector offsets").size(), 80u);
    EXPECT_EQ(legacy->blurPasses, 40);

    // The same effect is used to the end of the test, so settings made here and below add up.
    legacy->blurPasses = 2;
    legacy->flaresEnabled = true;
    legacy->flareMode = 0;
    // The four temporaries are acquired up front and reused in turn. The threshold's second
    // component is 1 / (1 - threshold): 0.5 gives 2, and the flare threshold 0.3 gives 1 / 0.7 =
    // 1.428571. The spread grows by half per pass, not by a quarter: 1.5 / 512 = 0.002929688, then
    // 2.25 / 512 = 0.004394531.
    EXPECT_EQ(RenderFrameOf(legacy, 64, 32), (Trace{
        "temp T1 32x16 f7",
        "temp T2 16x8 f7",
        "temp T3 16x8 f7",
        "temp T4 16x8 f7",
        "blit source>T1 pass 2 32x16 f0",
        "blit T1>T2 pass 2 16x8 f0",
        "release T1",
        "vector _Threshold (0.5, 2, 0, 0)",
        "float _AlphaMask 0.5",
        "blit T2>T3 pass -1 16x8 f0",
        "vector offsets (0, 0.002929688, 0, 0)",
        "blit T3>T4 pass -1 16x8 f0",
        "vector offsets (0.001464844, 0, 0, 0)",
        "blit T4>T2 pass -1 16x8 f0",
        "vector offsets (0, 0.004394531, 0, 0)",
        "blit T2>T4 pass -1 16x8 f0",
        "vector offsets (0.002197266, 0, 0, 0)",
        "blit T4>T2 pass -1 16x8 f0",
        "vector _Threshold (0.3, 1.428571, 0, 0)",
        "float _AlphaMask 0",
        "blit T2>T4 pass -1 16x8 f0",
        "float vignetteIntensity 0.975",
        "blit T4>T3 pass -1 16x8 f0",
        "vector colorA (0.4, 0.4, 0.8, 0.75)",
        "vector colorB (0.4, 0.8, 0.8, 0.75)",
        "vector colorC (0.8, 0.4, 0.8, 0.75)",
        "vector colorD (0.8, 0.4, 0, 0.75)",
        "blit T3>T2 pass -1 16x8 f0",
        "float _Intensity 1",
        "texture _ColorBuffer source",
        "blit T2>destination pass 1 64x32 f0",
        "release T2",
        "release T3",
        "release T4"}));

    // With HDR the threshold's second component is 1; a flare threshold of 1
    // passes infinity to the streaks.
    legacy->hdrMode = 1;
    // Mode 1 takes the streak path, which writes its own _Threshold after the bright pass.
    legacy->flareMode = 1;
    // 1 / (1 - 1) is a float division by zero and gives infinity. HDR replaces the factor with 1
    // for the bright threshold but not for this one, as the two expected lines show.
    legacy->flareThreshold = 1.0f;
    const Trace hdr = RenderFrameOf(legacy, 64, 32);
    EXPECT_EQ(LinesStarting(hdr, "vector _Threshold"),
              (Trace{"vector _Threshold (0.5, 1, 0, 0)", "vector _Threshold (1, inf, 0, 0)"}));
}
// The three blooms run a 1 x 1 source (quarter sizes of zero) without a
// raise, their temporaries back in the pool.
TEST_F(BloomEffectTest, OneTexelSourcesRunEveryBloom)
{
    // Flares are turned on here and in the legacy effect so that their steps also meet the zero
    // sizes; 1 / 4 is 0 in integer arithmetic.
    auto* bloom = Bloom([](kvfx::BloomEffect& e) { e.flareIntensity = 1.0f; });
    auto* optimized = AddBehaviour<kvfx::OptimizedBloomEffect>(true, [&](kvfx::OptimizedBloomEffect& e)
                                                               { e.bloomShader = S("OBloom", 6); });
    auto* legacy = Legacy([](kvfx::LegacyBloomAndFlaresEffect& e) { e.flaresEnabled = true; });
    EXPECT_EQ(RaisedBy([&] { RenderFrameOf(bloom, 1, 1); }), "");
    EXPECT_EQ(RaisedBy([&] { RenderFrameOf(optimized, 1, 1); }), "");
    EXPECT_EQ(RaisedBy([&] { RenderFrameOf(legacy, 1, 1); }), "");
}
} // namespace effects_test
