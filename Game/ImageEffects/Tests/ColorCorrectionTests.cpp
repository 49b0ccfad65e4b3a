// The colour and channel corrections' frames: the values each writes, in
// order, its pass and its neutral copy; the channel swapper's raise.
#include "Game/ImageEffects/ColorCorrections.h"
#include "Game/ImageEffects/Tests/EffectFixture.h"

#include <gtest/gtest.h>

#include <string>

namespace effects_test
{
namespace
{
using kvfx::ChannelClamper;
using kvfx::ChannelMixer;
using kvfx::ChannelSwapper;
using kvfx::DynamicLookup;
using kvfx::Grayscale;
using kvfx::HueFocus;
using kvfx::HueSaturationValue;
using kvfx::PhotoFilter;
using kvfx::SourceChannel;
using kvfx::Vibrance;
using kvfx::WhiteBalance;

class ColorCorrectionTest : public EffectTest
{
};

// Shared by the effects whose blit is expected with pass -1. Rows for effects that pick a pass by
// mode or colour space spell out their own line with pass 0 or 1.
constexpr char kColorBlit[] = "blit source>destination pass -1 640x480 f0";
// The whole trace of a neutral frame. An effect has to decide it is neutral before its first
// property write, since any write would add a line. A negative vibrance amount counts as neutral
// too, not just zero.
constexpr char kColorCopy[] = "copy source>destination";
// The eight corners of the RGB cube at full alpha, in the order the effect writes them. The order
// matters because whole traces are compared.
const char* const kLookupColours[] = {
    "vector _White (1, 1, 1, 1)",  "vector _Black (0, 0, 0, 1)",   "vector _Red (1, 0, 0, 1)",
    "vector _Green (0, 1, 0, 1)",  "vector _Blue (0, 0, 1, 1)",    "vector _Yellow (1, 1, 0, 1)",
    "vector _Magenta (1, 0, 1, 1)", "vector _Cyan (0, 1, 1, 1)",
};
// Colours and amount are the same in both colour spaces; only the pass differs, 0 for gamma and 1
// for linear.
Trace LookupTrace(int32_t pass)
{
    Trace trace(std::begin(kLookupColours), std::end(kLookupColours));
    trace.push_back("float _Amount 1");
    trace.push_back("blit source>destination pass " + std::to_string(pass) + " 640x480 f0");
    return trace;
}
} // namespace

TEST_F(ColorCorrectionTest, CorrectionsWriteTheirValuesAndPasses)
{
    // Rows without a setup lambda run on the effect's defaults, so changing a default changes the
    // expected lines here.
    ExpectFrames({
        {"channel swapper",
         Effect<ChannelSwapper>(
             [](ChannelSwapper& e)
             {
                 // Each output channel becomes a vector with a 1 at its source channel, so Red
                 // from Green gives (0, 1, 0, 0). A rotation of all three also catches a reversed
                 // mapping, which would give (0, 0, 1, 0) for red.
                 e.Red = SourceChannel::Green;
                 e.Green = SourceChannel::Blue;
                 e.Blue = SourceChannel::Red;
             }),
         {"vector _Red (0, 1, 0, 0)", "vector _Green (0, 0, 1, 0)", "vector _Blue (1, 0, 0, 0)", kColorBlit}},
        {"channel clamper", Effect<ChannelClamper>([](ChannelClamper& e) { e.Green.x = 0.25f; }),
         {"vector _RedClamp (0, 1, 0, 0)", "vector _GreenClamp (0.25, 1, 0, 0)", "vector _BlueClamp (0, 1, 0, 0)",
          kColorBlit}},
        {"channel mixer at its defaults", Effect<ChannelMixer>(),
         {"vector _Red (1, 0, 0, 0)", "vector _Green (0, 1, 0, 0)", "vector _Blue (0, 0, 1, 0)",
          "vector _Constant (0, 0, 0, 0)", kColorBlit}},
        {"channel mixer transposed",
         Effect<ChannelMixer>(
             [](ChannelMixer& e)
             {
                 // Percentages are divided by 100 and the matrix is transposed: fields are grouped
                 // by output channel, the written vectors by source channel. Red.x stays at _Red.x
                 // as 0.5, while Red.y = 25 lands in _Green.x as 0.25.
                 e.Red.x = 50.0f;
                 e.Red.y = 25.0f;
                 // Lands in _Blue.y as 2, so values above 100 percent are not clamped.
                 e.Green.z = 200.0f;
                 // The constant is scaled but not transposed: x stays x.
                 e.Constant.x = 25.0f;
             }),
         {"vector _Red (0.5, 0, 0, 0)", "vector _Green (0.25, 1, 0, 0)", "vector _Blue (0, 2, 1, 0)",
          "vector _Constant (0.25, 0, 0, 0)", kColorBlit}},
        {"dynamic lookup in gamma space", Effect<DynamicLookup>(), LookupTrace(0)},
        {"grayscale", Effect<Grayscale>(), {"vector _Params (0.299, 0.587, 0.114, 1)", kColorBlit}},
        {"grayscale without amount", Effect<Grayscale>([](Grayscale& e) { e.Amount = 0.0f; }), {kColorCopy}},
        {"hue focus at its defaults", Effect<HueFocus>(),
         {"vector _Range " + TraceVector(-30.0f / 180.0f, 30.0f / 180.0f, 0, 0), "vector _Params (0, 1.5, 1, 0)",
          kColorBlit}},
        {"hue focus",
         Effect<HueFocus>(
             [](HueFocus& e)
             {
                 // Hue is divided by 360 and Range by 180, the latter applied to both sides: 180
                 // gives a centre of 0.5, 90 gives 0.5 each way, hence 0 to 1. At the defaults the
                 // lower end stays negative instead of wrapping.
                 e.Hue = 180.0f;
                 e.Range = 90.0f;
             }),
         {"vector _Range (0, 1, 0, 0)", "vector _Params (0.5, 1.5, 1, 0)", kColorBlit}},
        {"hue, saturation, value, simple",
         Effect<HueSaturationValue>(
             [](HueSaturationValue& e)
             {
                 // A hue of 90 degrees is written as 90 / 360 = 0.25, a saturation of 50 as 0.5.
                 e.GlobalHue = 90.0f;
                 e.GlobalSaturation = 50.0f;
                 // Set to show that simple mode ignores the bands: no _Band3 line is expected.
                 e.Band3Value = 100.0f;
             }),
         {"vector _Master (0.25, 0.5, 0, 0)", "blit source>destination pass 0 640x480 f0"}},
        {"hue, saturation, value, advanced",
         Effect<HueSaturationValue>(
             [](HueSaturationValue& e)
             {
                 // Advanced mode writes the master and all six bands, even those left at zero, and
                 // moves to pass 1.
                 e.Advanced = true;
                 e.Band3Value = 100.0f;
                 // The sign is kept: -180 / 360 = -0.5.
                 e.Band6Hue = -180.0f;
             }),
         {"vector _Master (0, 0, 0, 0)", "vector _Band1 (0, 0, 0, 0)", "vector _Band2 (0, 0, 0, 0)",
          "vector _Band3 (0, 0, 1, 0)", "vector _Band4 (0, 0, 0, 0)", "vector _Band5 (0, 0, 0, 0)",
          "vector _Band6 (-0.5, 0, 0, 0)", "blit source>destination pass 1 640x480 f0"}},
        {"photo filter", Effect<PhotoFilter>(),
         {"vector _FilterColor (1, 0.5, 0.2, 1)", "float _Density 0.35", kColorBlit}},
        {"photo filter without density", Effect<PhotoFilter>([](PhotoFilter& e) { e.Density = 0.0f; }),
         {kColorCopy}},
        {"vibrance", Effect<Vibrance>([](Vibrance& e) { e.Amount = 50.0f; }),
         {"float _Amount 1", "blit source>destination pass 0 640x480 f0"}},
        {"vibrance, advanced",
         Effect<Vibrance>(
             [](Vibrance& e)
             {
                 // The same amount scales differently by mode: 50 is written as 1 in the simple
                 // row above and as 0.5 here.
                 e.Amount = 50.0f;
                 e.Advanced = true;
                 e.GreenBias = 2.0f;
             }),
         {"float _Amount 0.5", "vector _ChannelWeights (1, 2, 1, 0)", "blit source>destination pass 1 640x480 f0"}},
        {"vibrance with a negative amount", Effect<Vibrance>([](Vibrance& e) { e.Amount = -10.0f; }),
         {kColorCopy}},
        {"white balance", Effect<WhiteBalance>(),
         {"vector _White (0.5, 0.5, 0.5, 1)", "blit source>destination pass 1 640x480 f0"}},
    });
}

TEST_F(ColorCorrectionTest, LinearSpaceChoosesTheLookupPassAndTheWhitePoint)
{
    auto* balance = AddEffect<WhiteBalance>(MakeEffectShader("WhiteBalance", 2));
    // Reset takes the white point from the colour space in force when it runs, so it is called
    // again after the switch below.
    balance->Reset();
    EXPECT_EQ(balance->White.r, 0.5f);
    SetLinearColorSpace(true);
    balance->Reset();
    // 0.5 raised to 1 / 2.2 is about 0.72974; alpha stays 1.
    EXPECT_EQ(balance->White.r, 0.72974f);
    EXPECT_EQ(balance->White.g, 0.72974f);
    EXPECT_EQ(balance->White.b, 0.72974f);
    EXPECT_EQ(balance->White.a, 1.0f);
    EXPECT_EQ(RenderFrame(AddEffect<DynamicLookup>(MakeEffectShader("Lookup", 2))), LookupTrace(1));
}

// A member outside the table raises at its own write: the writes before it
// stay and nothing is drawn.
TEST_F(ColorCorrectionTest, ChannelSwapperRaisesOnAMemberOutsideItsTable)
{
    auto* effect = AddEffect<ChannelSwapper>(MakeEffectShader("Swapper", 1));
    // Green is the middle write, so the trace can show both that red was written before the raise
    // and that blue and the blit never followed.
    effect->Green = static_cast<SourceChannel>(3);
    std::string raised;
    // RaisedBy sits inside Traced so that the exception is caught before the trace is taken; the
    // other way round the trace would be lost.
    const Trace trace = Traced(
        [&] { raised = RaisedBy([&] { effect->OnRenderImage(WrapperOf(m_Source), WrapperOf(m_Destination)); }); });
    // A prefix test: the text may go on after the exception's type name.
    EXPECT_EQ(raised.rfind("System.IndexOutOfRangeException", 0), 0u) << raised;
    EXPECT_EQ(trace, (Trace{"vector _Red (1, 0, 0, 0)"}));
}
} // namespace effects_test
