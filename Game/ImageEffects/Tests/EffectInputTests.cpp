// Bad input across the family: values reach the engine unclamped, NaN
// parameters and tiny sources run every effect, and a mode outside the
// shader's passes gets the engine's invalid-pass message.
#include "Game/ImageEffects/ArtefactEffects.h"
#include "Game/ImageEffects/ArtisticEffects.h"
#include "Game/ImageEffects/BlurEffects.h"
#include "Game/ImageEffects/ColorCorrections.h"
#include "Game/ImageEffects/GlitchEffect.h"
#include "Game/ImageEffects/LookupFilters.h"
#include "Game/ImageEffects/OtherEffects.h"
#include "Game/ImageEffects/RampEffects.h"
#include "Game/ImageEffects/Tests/EffectFixture.h"
#include "Game/ImageEffects/ToneCorrections.h"
#include "Platform/ScriptRuntime/Metadata.h"
#include "ScriptAPI/Math/Vector2.h"
#include "ScriptAPI/Math/Vector3.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

namespace effects_test
{
namespace
{
// Runs the colour effects on the recording device and judges them by the blit trace and the log,
// never by pixels. The first test takes a list of script classes, makes two instances of each and
// renders both at tiny sizes, the second with its float fields overwritten by NaN through the
// class metadata. The other two set a field far out of range and compare what reached the engine
// with the expected trace or message. The fixture class adds nothing to EffectTest but a test
// name.
class EffectInputTest : public EffectTest
{
};

// Classes are held as metadata, not as types, so one loop can create them by class. Each must
// derive from ColorEffectBase, the type AddEffectOfClass hands back, and a new effect is covered
// only once it is added here.
std::vector<const srt::Class*> AllColorEffects()
{
    using namespace kvfx;
    return {
        srt::ClassOf<GaussianBlur>(),
        srt::ClassOf<BilateralGaussianBlur>(),
        srt::ClassOf<DirectionalBlur>(),
        srt::ClassOf<RadialBlur>(),
        srt::ClassOf<LensDistortionBlur>(),
        srt::ClassOf<GrainyBlur>(),
        srt::ClassOf<Levels>(),
        srt::ClassOf<BleachBypass>(),
        srt::ClassOf<BrightnessContrastGamma>(),
        srt::ClassOf<ContrastGain>(),
        srt::ClassOf<Negative>(),
        srt::ClassOf<Posterize>(),
        srt::ClassOf<SCurveContrast>(),
        srt::ClassOf<ShadowsMidtonesHighlights>(),
        srt::ClassOf<Technicolor>(),
        srt::ClassOf<Threshold>(),
        srt::ClassOf<ChannelSwapper>(),
        srt::ClassOf<ChannelClamper>(),
        srt::ClassOf<ChannelMixer>(),
        srt::ClassOf<DynamicLookup>(),
        srt::ClassOf<Grayscale>(),
        srt::ClassOf<HueFocus>(),
        srt::ClassOf<HueSaturationValue>(),
        srt::ClassOf<PhotoFilter>(),
        srt::ClassOf<Vibrance>(),
        srt::ClassOf<WhiteBalance>(),
        srt::ClassOf<GradientRamp>(),
        srt::ClassOf<GradientRampDynamic>(),
        srt::ClassOf<SmartSaturation>(),
        srt::ClassOf<LookupFilter>(),
        srt::ClassOf<VintageLegacy>(),
        srt::ClassOf<Halftone>(),
        srt::ClassOf<ComicBook>(),
        srt::ClassOf<CrossStitch>(),
        srt::ClassOf<Kuwahara>(),
        srt::ClassOf<Strokes>(),
        srt::ClassOf<AnalogTV>(),
        srt::ClassOf<ChromaticAberration>(),
        srt::ClassOf<ContrastVignette>(),
        srt::ClassOf<DoubleVision>(),
        srt::ClassOf<FastVignette>(),
        srt::ClassOf<Frost>(),
        srt::ClassOf<Letterbox>(),
        srt::ClassOf<RGBSplit>(),
        srt::ClassOf<TVVignette>(),
        srt::ClassOf<WaveDistortion>(),
        srt::ClassOf<Wiggle>(),
        srt::ClassOf<Glitch>(),
        srt::ClassOf<Pixelate>(),
        srt::ClassOf<Blend>(),
        srt::ClassOf<ConvolutionMatrix3x3>(),
        srt::ClassOf<Led>(),
        srt::ClassOf<Noise>(),
        srt::ClassOf<PixelMatrix>(),
        srt::ClassOf<Sharpen>(),
    };
}

// Every float of the effect's own fields (vectors and colours included) set to NaN.
void FillFloatsWithNaN(kvfx::ColorEffectBase* effect)
{
    // Maps a field's class to the number of floats stored in it. Fields of other types, such as
    // integers, enums and references, match no row and keep their values.
    const struct
    {
        const srt::Class* klass;
        int32_t floats;
    } kinds[] = {
        {srt::ClassOf<float>(), 1},
        {srt::ClassOf<KavelEngine::Vector2>(), 2},
        {srt::ClassOf<KavelEngine::Vector3>(), 3},
        {srt::ClassOf<KavelEngine::Vector4>(), 4},
        {srt::ClassOf<KavelEngine::Color>(), 4},
    };
    // Climbs from the effect's own class through its parents and stops before ColorEffectBase, so
    // the fields of the base stay as they were set.
    for (const srt::Class* k = effect->klass; k != nullptr && k != srt::ClassOf<kvfx::ColorEffectBase>(); k = k->parent)
        for (const srt::Field* field : k->fields)
            for (const auto& kind : kinds)
                if (field->offset >= 0 && field->type != nullptr && field->type->klass == kind.klass)
                {
                    // The offset counts from the start of the object; the condition above has
                    // already skipped negative offsets and fields without a type.
                    auto* values = reinterpret_cast<float*>(reinterpret_cast<char*>(effect) + field->offset);
                    for (int32_t i = 0; i < kind.floats; ++i)
                        values[i] = std::numeric_limits<float>::quiet_NaN();
                }
}
} // namespace

TEST_F(EffectInputTest, NaNParametersAndTinySourcesRunEveryEffect)
{
    for (const srt::Class* klass : AllColorEffects())
    {
        SCOPED_TRACE(klass->name);
        kvfx::ColorEffectBase* plain = AddEffectOfClass(klass, MakeEffectShader("Any", 2), true);
        ASSERT_NE(plain, nullptr);
        // A side of 1 halves to 0 in integer arithmetic and 3 does not halve evenly, so sizes
        // derived from the source meet both cases.
        for (int32_t side : {1, 3})
            EXPECT_FALSE(RenderFrame(plain, side, side).empty()) << side;
        // A fresh instance, filled after it has woken: the NaN values are seen by the frame, not
        // by the wake-up.
        kvfx::ColorEffectBase* nan = AddEffectOfClass(klass, MakeEffectShader("Any", 2), true);
        FillFloatsWithNaN(nan);
        // The trace is not compared here, since NaN has no fixed expected text; the frame has to
        // finish and give its temporaries back.
        for (int32_t side : {1, 3})
            RenderFrame(nan, side, side);
    }
}

// Values outside the inspector ranges pass on as they are: a divisor below
// one asks the pool for a larger texture, a level count beyond the slider
// reaches the shader.
TEST_F(EffectInputTest, ValuesOutsideTheRangesPassOnUnclamped)
{
    // With a divisor of 0.5 the 64x32 source asks for 64 / 0.5 = 128 by 32 / 0.5 = 64. The blur
    // steps are one texel of that larger texture, 1/128 and 1/64, and the last blit returns to
    // 64x32.
    ExpectFrames({
        {"size divisor one half",
         Effect<kvfx::GaussianBlur>([](kvfx::GaussianBlur& e) { e.SizeDivisor = 0.5f; }),
         {"temp T1 128x64 f0", "vector _Direction " + TraceVector(1.0f / 128.0f, 0, 0, 0),
          "blit source>T1 pass 0 128x64 f0", "vector _Direction " + TraceVector(0, 1.0f / 64.0f, 0, 0),
          "blit T1>destination pass 0 64x32 f0", "release T1"},
         64, 32},
        {"posterize 1000 levels", Effect<kvfx::Posterize>([](kvfx::Posterize& e) { e.Levels = 1000; }),
         {"vector _Params (1000, 1, 0, 0)", "blit source>destination pass -1 640x480 f0"}},
    });
}

// A mode beyond the shader's passes: the engine logs its message and draws nothing.
TEST_F(EffectInputTest, AModeOutsideThePassesGetsTheEnginesMessage)
{
    // Two passes make 0 and 1 the valid numbers, so 5 is out of range.
    auto* effect = AddEffect<kvfx::ShadowsMidtonesHighlights>(MakeEffectShader("SMH", 2));
    effect->Mode = static_cast<kvfx::ToneMode>(5);
    log.clear();
    const Trace trace = RenderFrame(effect);
    // The trace records the request made by the script side, so the blit is listed although the
    // engine refuses to draw it.
    EXPECT_EQ(trace.back(), "blit source>destination pass 5 640x480 f0");
    EXPECT_EQ(log.Count("Invalid pass number (5) for Graphics.Blit"), 1);
}
} // namespace effects_test
