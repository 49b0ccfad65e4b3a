// The camera artefact effects: the values each writes, in order, its pass
// and its neutral copy; the animated phase and timer.
#include "Game/ImageEffects/ArtefactEffects.h"
#include "Game/ImageEffects/Tests/ClockedEffectTest.h"
#include "ScriptAPI/Platform/Time.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

namespace effects_test
{
namespace
{
using kvfx::AnalogTV;
using kvfx::ChromaticAberration;
using kvfx::ContrastVignette;
using kvfx::DoubleVision;
using kvfx::FastVignette;
using kvfx::FastVignetteMode;
using kvfx::Frost;
using kvfx::Letterbox;
using kvfx::RGBSplit;
using kvfx::TVVignette;
using kvfx::WaveDistortion;
using kvfx::Wiggle;
using kvfx::WiggleMode;

// Adds nothing to ClockedEffectTest; a type of its own gives these tests their own suite name in
// GoogleTest.
class ArtefactEffectTest : public ClockedEffectTest
{
};

// Builds the expected trace line of one draw. FxBlit(3) gives "blit source>destination pass 3
// 640x480 f0"; the default size serves the rows that name none. The comparison is textual, so a
// change in the trace's wording has to be made here too.
std::string FxBlit(int32_t pass, int32_t width = 640, int32_t height = 480)
{
    return "blit source>destination pass " + std::to_string(pass) + " " + std::to_string(width) + "x" +
           std::to_string(height) + " f0";
}
// Formats the expected numbers through TraceVector, so a row can state a computed value such as
// 0.7 / 640 without spelling out its printed digits.
std::string FxVector(const char* name, float x, float y, float z, float w)
{
    return std::string("vector ") + name + " " + TraceVector(x, y, z, w);
}
// Where this is a row's only line, the effect must also have written no shader values before it
// copied.
constexpr char kFxCopy[] = "copy source>destination";
} // namespace

// Each row holds a label, an effect with optional changes to its defaults, the expected trace and,
// where it matters, the source's width and height. Rows without a lambda therefore pin the
// constructor's defaults: changing a default breaks them even if the drawing code is untouched.
TEST_F(ArtefactEffectTest, EffectsWriteTheirValuesAndPasses)
{
    // The letterbox rows spell out the bar arithmetic. At 1080x1920 with an aspect of 7/3 the
    // picture is about 462.9 high, so each bar takes 728.6 of 1920 and the offsets are about 0.379
    // and 0.621. At 1920x1080 with 7/6 the picture is 1260 wide, each pillar is 330, and the
    // offsets are about 0.172 and 0.828 in pass 1.
    ExpectFrames({
        {"analog TV",
         Effect<AnalogTV>(),
         {FxVector("_Params1", 0.5f, 2, 768, 0), FxVector("_Params2", 0.5f, 0.2f, 0.6f, 0.8f), FxBlit(0)}},
        {"analog TV, black and white with vertical lines",
         Effect<AnalogTV>(
             [](AnalogTV& e)
             {
                 // With both flags the pass is 3, and with vertical lines alone, in the next row,
                 // it is 2, so black and white accounts for the difference of 1.
                 e.BlackAndWhite = true;
                 e.VerticalLines = true;
             }),
         {FxVector("_Params1", 0.5f, 2, 768, 0), FxVector("_Params2", 0.5f, 0.2f, 0.6f, 0.8f), FxBlit(3)}},
        {"analog TV, vertical lines",
         Effect<AnalogTV>([](AnalogTV& e) { e.VerticalLines = true; }),
         {FxVector("_Params1", 0.5f, 2, 768, 0), FxVector("_Params2", 0.5f, 0.2f, 0.6f, 0.8f), FxBlit(2)}},
        {"chromatic aberration",
         Effect<ChromaticAberration>(),
         {FxVector("_Refraction", 1, 1.005f, 1.01f, 0), FxBlit(0)}},
        {"chromatic aberration keeping alpha",
         Effect<ChromaticAberration>([](ChromaticAberration& e) { e.KeepAlpha = true; }),
         {FxVector("_Refraction", 1, 1.005f, 1.01f, 0), FxBlit(1)}},
        {"contrast vignette",
         Effect<ContrastVignette>(),
         {FxVector("_Params", 0.32f, 0.56f, 0.2f, 0), "vector _Coeffs (0.5, 0.5, 0.5, 0)",
          "vector _Center (0.5, 0.5, 0, 0)", FxBlit(-1)}},
        {"double vision: displacement in pixels over the size",
         Effect<DoubleVision>(),
         {FxVector("_Displace", 0.7f / 640, 0, 0, 0), "float _Amount 1", FxBlit(-1)}},
        {"double vision with a split within the equality's tolerance",
         Effect<DoubleVision>([](DoubleVision& e) { e.SplitDistance = kvfx::MakeVector2(1e-6f, 0); }),
         {kFxCopy}},
        {"double vision without amount", Effect<DoubleVision>([](DoubleVision& e) { e.Amount = 0; }), {kFxCopy}},
        {"fast vignette, coloured",
         Effect<FastVignette>([](FastVignette& e) { e.Mode = FastVignetteMode::Colored; }),
         {FxVector("_Params", 0.5f, 0.5f, 10.0f * 0.01f, 30.0f * 0.02f), "vector _VignetteColor (1, 0, 0, 1)",
          FxBlit(2)}},
        {"frost as a vignette",
         Effect<Frost>(),
         {"float _Scale 1.2", "float _VignetteSharpness 0.4", "float _VignetteDarkness 0.7", FxBlit(1)}},
        {"frost everywhere", Effect<Frost>([](Frost& e) { e.AsVignette = false; }), {"float _Scale 1.2", FxBlit(0)}},
        {"frost without scale", Effect<Frost>([](Frost& e) { e.Scale = 0; }), {kFxCopy}},
        {"letterbox, portrait: bars above and below",
         Effect<Letterbox>(),
         {"vector _FillColor (0, 0, 0, 1)",
          FxVector("_Offsets", (1920.0f - 1080.0f / (7.0f / 3.0f)) * 0.5f / 1920.0f,
                   1.0f - (1920.0f - 1080.0f / (7.0f / 3.0f)) * 0.5f / 1920.0f, 0, 0),
          FxBlit(0, 1080, 1920)},
         1080,
         1920},
        {"letterbox, wide: pillars",
         Effect<Letterbox>([](Letterbox& e) { e.TargetAspect = 7.0f / 6.0f; }),
         {"vector _FillColor (0, 0, 0, 1)",
          FxVector("_Offsets", (1920.0f - 1080.0f * (7.0f / 6.0f)) * 0.5f / 1920.0f,
                   1.0f - (1920.0f - 1080.0f * (7.0f / 6.0f)) * 0.5f / 1920.0f, 0, 0),
          FxBlit(1, 1920, 1080)},
         1920,
         1080},
        {"letterbox at the source's aspect",
         Effect<Letterbox>(
             [](Letterbox& e)
             {
                 // Equals 640 / 320 exactly, so no bars are needed. The fill colour is still
                 // written before the copy, but no offsets are.
                 e.TargetAspect = 2.0f;
                 e.BarColor = kvfx::MakeColor(1, 0, 0, 0.5f);
             }),
         {"vector _FillColor (1, 0, 0, 0.5)", kFxCopy},
         640,
         320},
        {"RGB split",
         Effect<RGBSplit>(
             [](RGBSplit& e)
             {
                 // The shader receives a thousandth of the amount, here 0.002. The default amount
                 // is covered by the next row, which expects a plain copy.
                 e.Amount = 2;
                 // Used directly as radians: the sine, about 0.479, comes before the cosine, about
                 // 0.878.
                 e.Angle = 0.5f;
             }),
         {FxVector("_Params", 0.002f, std::sin(0.5f), std::cos(0.5f), 0), FxBlit(-1)}},
        {"RGB split without amount", Effect<RGBSplit>(), {kFxCopy}},
        {"TV vignette", Effect<TVVignette>(), {"vector _Params (25, 0.2, 0, 0)", FxBlit(-1)}},
        {"TV vignette with offset 1", Effect<TVVignette>([](TVVignette& e) { e.Offset = 1; }), {kFxCopy}},
        {"TV vignette with offset 1.2", Effect<TVVignette>([](TVVignette& e) { e.Offset = 1.2f; }), {kFxCopy}},
        {"wave distortion at phase 3.25",
         Effect<WaveDistortion>([](WaveDistortion& e) { e.Phase = 3.25f; }),
         {FxVector("_Params", 0.6f, 5, 0.35f, 0.25f), FxBlit(-1)}},
        {"wave distortion at a whole phase",
         Effect<WaveDistortion>([](WaveDistortion& e) { e.Phase = 2.0f; }),
         {kFxCopy}},
        {"wiggle, complex",
         Effect<Wiggle>([](Wiggle& e) { e.Timer = 1500; }),
         {"vector _Params (12, 0.01, 150, 0)", FxBlit(1)}},
        {"wiggle, simple",
         Effect<Wiggle>(
             [](Wiggle& e)
             {
                 // The same timer as in the complex row above, which expects 150, a tenth of it;
                 // simple mode expects the full 1500 and pass 0 instead of 1.
                 e.Timer = 1500;
                 e.Mode = WiggleMode::Simple;
             }),
         {"vector _Params (12, 0.01, 1500, 0)", FxBlit(0)}},
    });
}

// The phase restarts at 10 past 1000, the timer drops by 1000; each then
// advances by the frame's delta time; nothing moves with animation off.
TEST_F(ArtefactEffectTest, AnalogTVAndWiggleAdvanceByTheFrameTime)
{
    // Advances the clock by one frame of 0.1 seconds, which both tables below share.
    Step(0.1);
    // The expected values use the delta the clock reports, so its rounding does not count as an
    // error.
    const float dt = KavelEngine::Time::get_deltaTime();
    // Fatal on purpose: with a delta of 0 the rows would no longer show that Update advances
    // anything.
    ASSERT_NEAR(dt, 0.1f, 1e-4f);
    // With a delta of 0.1, starting at 1200 or at 1000.5 both end at 10.025. The second start
    // shows that the phase is reset rather than reduced by 1000, and 3 ends at 3.025. With
    // animation off, even a phase past 1000 stays put.
    const struct
    {
        const char* name;
        float start;
        bool animate;
        float expected;
    } tv[] = {{"past 1000", 1200.0f, true, 10.0f + 0.25f * dt},
              {"just past 1000", 1000.5f, true, 10.0f + 0.25f * dt},
              {"below", 3.0f, true, 3.0f + 0.25f * dt},
              {"not animated", 1200.0f, false, 1200.0f}};
    for (const auto& row : tv)
    {
        // A new effect for each row, so no phase carries over from the one before.
        auto* effect = AddEffect<AnalogTV>(MakeEffectShader("AnalogTV", 4));
        effect->Phase = row.start;
        effect->AnimatePhase = row.animate;
        // Called directly and once, after the fields are set, so the result is exactly one step
        // from the row's start value.
        effect->Update();
        EXPECT_FLOAT_EQ(effect->Phase, row.expected) << row.name;
    }
    // Here the excess over 1000 survives: 1500 ends at 500.1, and 1000.5 at speed 2 ends at 0.7.
    // The speed of 2 also shows that the step is multiplied by Speed.
    const struct
    {
        const char* name;
        float start, speed;
        bool animate;
        float expected;
    } wiggle[] = {{"past 1000", 1500.0f, 1.0f, true, 500.0f + dt},
                  {"just past 1000", 1000.5f, 2.0f, true, 0.5f + 2.0f * dt},
                  {"not animated", 1500.0f, 1.0f, false, 1500.0f}};
    for (const auto& row : wiggle)
    {
        auto* effect = AddEffect<Wiggle>(MakeEffectShader("Wiggle", 2));
        effect->Timer = row.start;
        effect->Speed = row.speed;
        effect->AnimateTimer = row.animate;
        effect->Update();
        // A fixed tolerance, because the row near 500 works where neighbouring floats are already
        // about 0.00003 apart.
        EXPECT_NEAR(effect->Timer, row.expected, 1e-4f) << row.name;
    }
}
} // namespace effects_test
