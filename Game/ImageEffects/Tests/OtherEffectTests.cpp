// The other effects' frames: the values each writes, in order, its pass and
// its neutral copy; the noise seed's animation; the histogram's metadata.
#include "Game/ImageEffects/OtherEffects.h"
#include "Game/ImageEffects/Tests/ClockedEffectTest.h"
#include "Runtime/Textures/Texture/Texture2D.h"
#include "ScriptAPI/Diagnostics/Annotations.h"
#include "ScriptAPI/Platform/Time.h"

#include <gtest/gtest.h>

#include <string>

namespace effects_test
{
namespace
{
using kvfx::Blend;
using kvfx::BlendOp;
using kvfx::CellScaleMode;
using kvfx::ConvolutionMatrix3x3;
using kvfx::Led;
using kvfx::Noise;
using kvfx::NoiseMode;
using kvfx::Pixelate;
using kvfx::PixelMatrix;
using kvfx::Sharpen;

// All the machinery comes from the clocked base fixture; the separate class gives these tests a
// suite name of their own.
class OtherEffectTest : public ClockedEffectTest
{
};

// Builds the final blit line in the trace's own format. The default size matches the 640x480
// source used by the rows that name no size.
std::string OtherBlit(int32_t pass, int32_t width = 640, int32_t height = 480)
{
    return "blit source>destination pass " + std::to_string(pass) + " " + std::to_string(width) + "x" +
           std::to_string(height) + " f0";
}
// The numbers go through TraceVector so that values such as 1280 / 720 are rounded and printed as
// in the recorded trace. Rows with short exact values write the line out by hand.
std::string OtherVector(const char* name, float x, float y, float z, float w)
{
    return std::string("vector ") + name + " " + TraceVector(x, y, z, w);
}
// The whole frame of an effect that has nothing to do: a plain copy, with no shader values written
// before it.
constexpr char kOtherCopy[] = "copy source>destination";
} // namespace

TEST_F(OtherEffectTest, EffectsWriteTheirValuesAndPasses)
{
    ::Texture2D* overlay = ::Texture2D::CreateForScript(4, 4, kTexFormatRGBA32, false, false, 0);
    // The trace identifies a texture by its name, as in "texture _Overlay overlay".
    overlay->SetName("overlay");
    made.push_back(overlay);
    auto* overlayWrapper = ScriptWrapperOf<KavelEngine::Texture>(overlay);
    // The values a division by zero gives, as the effect computes them.
    volatile float zero = 0.0f;
    // Because the divisor is volatile, the divisions happen at run time and are not folded by the
    // compiler, like the effect's own division by a field.
    const float inf = 1.0f / zero;
    const float nan = 0.0f / zero;
    // A row holds a label, the effect, its expected commands and, where it matters, the source
    // size. For the pixelate rows the scale is 80: cell size mode passes it on unchanged, while
    // cell count mode passes width / 80, so 1280 gives 16 and a width of 1 gives 0.0125. The LED
    // row follows the same rule, 640 / 80 = 8.
    ExpectFrames({
        {"pixelate, cell size",
         Effect<Pixelate>(),
         {OtherVector("_Params", 80, 1280.0f / 720, 0, 0), OtherBlit(-1, 1280, 720)},
         1280,
         720},
        {"pixelate, cells across the width",
         Effect<Pixelate>([](Pixelate& e) { e.Mode = CellScaleMode::CellCount; }),
         {OtherVector("_Params", 16, 1280.0f / 720, 0, 0), OtherBlit(-1, 1280, 720)},
         1280,
         720},
        {"pixelate, own aspect",
         Effect<Pixelate>(
             [](Pixelate& e)
             {
                 // With the automatic aspect off, the field's 2 replaces the source's 640 / 480.
                 e.AutoAspect = false;
                 e.AspectRatio = 2.0f;
             }),
         {"vector _Params (80, 2, 0, 0)", OtherBlit(-1)}},
        {"pixelate on a 1 x 1 source",
         Effect<Pixelate>([](Pixelate& e) { e.Mode = CellScaleMode::CellCount; }),
         {OtherVector("_Params", 1.0f / 80, 1, 0, 0), OtherBlit(-1, 1, 1)},
         1,
         1},
        {"blend without overlay", Effect<Blend>([](Blend& e) { e.Amount = 0.5f; }), {kOtherCopy}},
        {"blend without amount",
         Effect<Blend>(
             [overlayWrapper](Blend& e)
             {
                 // Each condition for the copy is tested alone: the row above has an amount but no
                 // overlay, this one an overlay but no amount.
                 e.Overlay = overlayWrapper;
                 e.Amount = 0.0f;
             }),
         {kOtherCopy}},
        {"blend, divide",
         Effect<Blend>(
             [overlayWrapper](Blend& e)
             {
                 // The blend mode's number is used directly as the pass, and Divide is 20. The
                 // amount is left at its default of 1.
                 e.Overlay = overlayWrapper;
                 e.Mode = BlendOp::Divide;
             }),
         {"texture _Overlay overlay", "float _Amount 1", OtherBlit(20)}},
        {"convolution, identity",
         Effect<ConvolutionMatrix3x3>(),
         {OtherVector("_TexelSize", 1.0f / 640, 1.0f / 480, 0, 0), "vector _KernelTop (0, 0, 0, 0)",
          "vector _KernelMiddle (0, 1, 0, 0)", "vector _KernelBottom (0, 0, 0, 0)", "float _Amount 1", OtherBlit(-1)}},
        {"convolution, normalized",
         Effect<ConvolutionMatrix3x3>(
             [](ConvolutionMatrix3x3& e)
             {
                 // Every row is divided by the normalizer: (1, 2, 1) / 4 = (0.25, 0.5, 0.25), and
                 // the default centre becomes 1 / 4 = 0.25. The next row divides by 0, which is
                 // not guarded against: the zeros become NaN and the centre 1 becomes infinity.
                 e.Row1 = kvfx::MakeVector3(1, 2, 1);
                 e.Normalizer = 4.0f;
             }),
         {OtherVector("_TexelSize", 1.0f / 640, 1.0f / 480, 0, 0), "vector _KernelTop (0.25, 0.5, 0.25, 0)",
          "vector _KernelMiddle (0, 0.25, 0, 0)", "vector _KernelBottom (0, 0, 0, 0)", "float _Amount 1",
          OtherBlit(-1)}},
        {"convolution, normalizer 0",
         Effect<ConvolutionMatrix3x3>([](ConvolutionMatrix3x3& e) { e.Normalizer = 0.0f; }),
         {OtherVector("_TexelSize", 1.0f / 640, 1.0f / 480, 0, 0), OtherVector("_KernelTop", nan, nan, nan, 0),
          OtherVector("_KernelMiddle", nan, inf, nan, 0), OtherVector("_KernelBottom", nan, nan, nan, 0),
          "float _Amount 1", OtherBlit(-1)}},
        {"convolution without amount",
         Effect<ConvolutionMatrix3x3>([](ConvolutionMatrix3x3& e) { e.Amount = 0; }),
         {kOtherCopy}},
        {"LED",
         Effect<Led>([](Led& e) { e.Mode = CellScaleMode::CellCount; }),
         {OtherVector("_Params", 8, 4.0f / 3, 1, 1.5f), OtherBlit(-1)}},
        {"noise", Effect<Noise>(), {OtherVector("_Params", 0.5f, 0.12f, 0, 0), OtherBlit(0)}},
        {"noise, coloured and weighted",
         Effect<Noise>(
             [](Noise& e)
             {
                 // The pass is built from two choices. A luma weight adds 2 and colour adds 1, so
                 // plain noise uses pass 0, weighted noise pass 2, and both together pass 3.
                 e.Mode = NoiseMode::Colored;
                 e.LumaWeight = 0.5f;
             }),
         {OtherVector("_Params", 0.5f, 0.12f, 0.5f, 0), OtherBlit(3)}},
        {"noise, weighted",
         Effect<Noise>([](Noise& e) { e.LumaWeight = 0.5f; }),
         {OtherVector("_Params", 0.5f, 0.12f, 0.5f, 0), OtherBlit(2)}},
        {"pixel matrix 15",
         Effect<PixelMatrix>([](PixelMatrix& e) { e.Size = 15; }),
         {OtherVector("_Params", 15, 5, 10, 1.4f), OtherBlit(1)}},
        {"pixel matrix 10 without gaps",
         Effect<PixelMatrix>(
             [](PixelMatrix& e)
             {
                 // The second and third parameters are whole numbers near one and two thirds of
                 // the size: 15 gives 5 and 10, while 10 gives 3 and 7 for 3.33 and 6.67. The gaps
                 // select pass 1, and turning them off selects pass 0.
                 e.Size = 10;
                 e.DarkGaps = false;
             }),
         {OtherVector("_Params", 10, 3, 7, 1.4f), OtherBlit(0)}},
        {"sharpen", Effect<Sharpen>(), {OtherVector("_Params", 0.6f, 0.05f, 1.0f / 640, 1.0f / 480), OtherBlit(1)}},
        {"sharpen without strength", Effect<Sharpen>([](Sharpen& e) { e.Strength = 0; }), {kOtherCopy}},
        {"sharpen without limit", Effect<Sharpen>([](Sharpen& e) { e.Limit = 0; }), {kOtherCopy}},
    });
}

// A mode outside the shader's passes reaches the engine's pass check: its
// message, no crash.
TEST_F(OtherEffectTest, AModeOutsideThePassesIsRefusedByTheEngine)
{
    ::Texture2D* overlay = ::Texture2D::CreateForScript(4, 4, kTexFormatRGBA32, false, false, 0);
    made.push_back(overlay);
    // Twenty-one passes cover 0 to 20, so the highest blend mode still fits and 40 does not.
    auto* blend = AddEffect<Blend>(MakeEffectShader("Blend", 21));
    // The overlay is needed here: without one the effect would just copy the source and never use
    // the pass number.
    blend->Overlay = ScriptWrapperOf<KavelEngine::Texture>(overlay);
    blend->Mode = static_cast<BlendOp>(40);
    // Cleared last, so that the count of 1 covers only the frame rendered next.
    log.clear();
    EXPECT_EQ(RaisedBy([&] { RenderFrame(blend); }), "");
    EXPECT_EQ(log.Count("Invalid pass number (40) for Graphics.Blit"), 1);
}

// A seed that has grown too large restarts at 0.5 and then advances in the same Update. Starts of
// 1000.5 and 1000.2 both end at 0.5 plus the step, so the excess is dropped and not carried over.
// For a frame of 0.1 the step is 0.25 * 0.1 = 0.025, which takes 3 to 3.025. Without animation
// even an oversized seed stays as it is.
TEST_F(OtherEffectTest, NoiseSeedAdvancesByTheFrameTime)
{
    Step(0.1);
    // The expected values use the frame time that the engine reports, not the 0.1 asked for, so
    // they follow the value Update reads.
    const float dt = KavelEngine::Time::get_deltaTime();
    const struct
    {
        float start;
        bool animate;
        float expected;
    } rows[] = {{1000.5f, true, 0.5f + 0.25f * dt},
                {1000.2f, true, 0.5f + 0.25f * dt},
                {3.0f, true, 3.0f + 0.25f * dt},
                {1000.5f, false, 1000.5f}};
    for (const auto& row : rows)
    {
        auto* noise = AddEffect<Noise>(MakeEffectShader("Noise", 4));
        noise->Seed = row.start;
        noise->Animate = row.animate;
        // Update is called by hand so that the seed advances once from the start value just
        // assigned.
        noise->Update();
        EXPECT_FLOAT_EQ(noise->Seed, row.expected) << row.start;
    }
}

// The histogram has no camera requirement and no behaviour of its own.
TEST_F(OtherEffectTest, HistogramHasNoCameraRequirement)
{
    const srt::Class* klass = srt::ClassOf<kvfx::Histogram>();
    EXPECT_FALSE(srt::ClassHasAttribute(klass, srt::ClassOf<KavelEngine::RequiredComponentAttribute>()));
    EXPECT_TRUE(srt::ClassHasAttribute(klass, srt::ClassOf<KavelEngine::ComponentMenuPathAttribute>()));
    // The component is added and run as well as inspected, to show that nothing switches it off
    // the way a failed support check does with the image effects.
    auto* histogram = AddBehaviour<kvfx::Histogram>();
    RunBehaviours();
    EXPECT_TRUE(EngineBehaviourOf(histogram)->GetEnabled());
}
} // namespace effects_test
