// The filmic grain and the noise with scratches on the recording device:
// their frames, the noise grid's quads and random cells, clamps, the
// scratch countdown and the missing-texture and missing-shader cases.
#include "Game/ImageEffects/NoiseEffects.h"
#include "Game/ImageEffects/Tests/EffectFixture.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Tests/LogCapture.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Shaders/GraphicsCaps.h"
#include "Runtime/Textures/Texture/GLTextureSettings.h"
#include "Runtime/Textures/Texture/Texture2D.h"

#include <gtest/gtest.h>

#include <string>

namespace effects_test
{
namespace
{
class NoiseEffectTest : public EffectTest
{
protected:
    // The capabilities are global, so a level or compute flag changed by one test would otherwise
    // reach the next. The saved values come from the member initialisers below, which run when
    // gtest constructs the fixture for a test, before its body can change anything.
    void TearDown() override
    {
        GetGraphicsCaps().shaderLevel = m_SavedLevel;
        GetGraphicsCaps().hasComputeShaders = m_SavedCompute;
        EffectTest::TearDown();
    }
    KavelEngine::Shader* S(const char* name, int32_t passes)
    {
        return ScriptWrapperOf<KavelEngine::Shader>(MakeEffectShader(name, passes));
    }
    ::Texture2D* Plain(const char* name, int32_t width, int32_t height)
    {
        ::Texture2D* texture = ::Texture2D::CreateForScript(width, height, kTexFormatRGBA32, false, false, 0);
        texture->SetName(name);
        made.push_back(texture);
        return texture;
    }
    // The defaults are assigned first and configure runs last, so a test can replace any of them,
    // as the test without a noise texture does by setting noiseImage to null. The noise is 4 x 4,
    // which makes the random cells quarters of the texture.
    kvfx::FilmicNoiseAndGrainEffect* Grain(const std::function<void(kvfx::FilmicNoiseAndGrainEffect&)>& configure)
    {
        ::Texture2D* noise = Plain("noise", 4, 4);
        return AddBehaviour<kvfx::FilmicNoiseAndGrainEffect>(true,
                                                             [&](kvfx::FilmicNoiseAndGrainEffect& e)
                                                             {
                                                                 e.noiseShader = S("Grain", 3);
                                                                 e.computeNoiseShader = S("ComputeGrain", 5);
                                                                 e.noiseImage =
                                                                     ScriptWrapperOf<KavelEngine::Texture2D>(noise);
                                                                 // Grain({}) passes an empty std::function, and
                                                                 // calling one throws std::bad_function_call.
                                                                 if (configure)
                                                                     configure(e);
                                                             });
    }
    // The two texture sizes enter the expected scales in ScratchesFrame, so changing them here
    // changes those numbers. Without textures both shaders are still set, which leaves the images
    // as the only thing missing.
    kvfx::NoiseAndScratchesEffect* Scratches(bool textures)
    {
        ::Texture2D* grain = Plain("grain", 64, 32);
        ::Texture2D* scratch = Plain("scratch", 128, 64);
        return AddBehaviour<kvfx::NoiseAndScratchesEffect>(true,
                                                           [&](kvfx::NoiseAndScratchesEffect& e)
                                                           {
                                                               e.rgbShader = S("NoiseRGB", 1);
                                                               e.yuvShader = S("NoiseYUV", 1);
                                                               if (textures)
                                                               {
                                                                   e.grainImage =
                                                                       ScriptWrapperOf<KavelEngine::Texture>(grain);
                                                                   e.scratchImage =
                                                                       ScriptWrapperOf<KavelEngine::Texture>(scratch);
                                                               }
                                                           });
    }
    // rfind with position 0 can match only at the start, so this keeps the calls that begin with
    // the prefix, in recorded order.
    std::vector<std::string> DeviceCalls(const char* prefix)
    {
        std::vector<std::string> lines;
        for (const std::string& call : m_Recorder.calls)
            if (call.rfind(prefix, 0) == 0)
                lines.push_back(call);
        return lines;
    }
    int32_t m_SavedLevel = GetGraphicsCaps().shaderLevel;
    bool m_SavedCompute = GetGraphicsCaps().hasComputeShaders;
};
// The order matters: the tests pick entries by index, and the compute path leaves out entry 1, the
// tiling. The mid grey values fit (m, 1 / (1 - m), -1 / m): for m = 0.2 that is 0.2, 1 / 0.8 =
// 1.25 and -5.
const std::string kGrainValues[] = {"vector _NoisePerChannel (0.5, 0.25, 1, 0)",
                                    "vector _NoiseTilingPerChannel (64, 32, 16, 0)",
                                    "vector _MidGrey (0.2, 1.25, -5, 0)", "vector _NoiseAmount (0.125, 0.25, 0.5, 0)"};
// The mid point and softness are not set here, so the expected values also rely on the component's
// defaults for them. The three channels get different numbers so that a swapped or shared channel
// shows up.
void ColourSettings(kvfx::FilmicNoiseAndGrainEffect& e)
{
    e.channelIntensities = kvfx::MakeVector3(0.5f, 0.25f, 1.0f);
    e.tiling = kvfx::MakeVector3(64.0f, 32.0f, 16.0f);
    e.highlightStrength = 2.0f;
}
} // namespace

// The standard path draws the grid straight into the destination or, with
// softness, into a smaller target that the combine pass blends; the values
// of the frame, the clamp stored back and the noise texture's sampling.
TEST_F(NoiseEffectTest, FilmicGrainFrames)
{
    const Trace straight = {"texture _NoiseTex noise", kGrainValues[0], kGrainValues[1], kGrainValues[2],
                            kGrainValues[3], "texture _MainTex source", "setpass 0"};
    EXPECT_EQ(RenderFrameOf(Grain(ColourSettings), 640, 480), straight);
    // The target's size is the source's times (1 - softness), cut to whole pixels. Softness 0.5
    // gives 320 x 240; 1.5 is stored as 0.99 and gives 6.4 x 4.8, so 6 x 4. The upper clamp stays
    // below 1 because a softness of 1 would give a size of zero. A negative softness becomes 0 and
    // takes the path without a temporary.
    const struct
    {
        float softness, stored;
        const char* temporary;
    } rows[] = {{0.5f, 0.5f, "temp T1 320x240 f7"}, {1.5f, 0.99f, "temp T1 6x4 f7"}, {-2.0f, 0.0f, nullptr}};
    for (const auto& row : rows)
    {
        auto* effect = Grain(
            [&](kvfx::FilmicNoiseAndGrainEffect& e)
            {
                ColourSettings(e);
                e.softness = row.softness;
                e.noiseFilterMode = 0;
            });
        // The first five entries, the noise texture and four vectors, are the same on both paths.
        // After them the soft path draws the grid with pass 2 into the temporary, binds that
        // temporary in place of the noise texture and blends it with pass 1, releasing it last.
        Trace expected(straight.begin(), straight.begin() + 5);
        if (row.temporary != nullptr)
            expected.insert(expected.end(), {row.temporary, "texture _MainTex source", "setpass 2",
                                             "texture _NoiseTex T1", "blit source>destination pass 1 640x480 f0",
                                             "release T1"});
        else
            expected.insert(expected.end(), {"texture _MainTex source", "setpass 0"});
        EXPECT_EQ(RenderFrameOf(effect, 640, 480), expected) << row.softness;
        EXPECT_FLOAT_EQ(effect->softness, row.stored);
        // The sampling is read from the engine texture behind the wrapper, not from the effect's
        // own fields. Filter mode 0 must arrive there as nearest.
        const auto* noise = reinterpret_cast<::Texture2D*>(effect->noiseImage->m_NativePtr.value);
        EXPECT_EQ(noise->GetSettings().m_FilterMode, kTexFilterNearest);
        EXPECT_EQ(noise->GetSettings().m_WrapMode, kTexWrapRepeat);
    }
}

// Monochrome: one intensity for all channels and the mono tiling on every
// channel whatever the tiling holds; a mid point of 0 passes -1/0 on.
TEST_F(NoiseEffectTest, FilmicGrainMonochromeAndMidPoint)
{
    // ColourSettings runs first so that the channel intensities and tiling hold uneven values; the
    // equal components below then show that monochrome overrides them. The mono tiling is set
    // after it to a number that none of the channels use.
    const Trace trace = RenderFrameOf(Grain(
                                          [](kvfx::FilmicNoiseAndGrainEffect& e)
                                          {
                                              ColourSettings(e);
                                              e.monochrome = true;
                                              e.monoTiling = 24.0f;
                                              e.midPoint = 0.0f;
                                          }),
                                      64, 64);
    EXPECT_EQ(trace.at(1), "vector _NoisePerChannel (1, 1, 1, 0)");
    EXPECT_EQ(trace.at(2), "vector _NoiseTilingPerChannel (24, 24, 24, 0)");
    // With m = 0 the second component is 1 / (1 - 0) = 1 and the third is -1 / 0, which is minus
    // infinity in floating point.
    EXPECT_EQ(trace.at(3), "vector _MidGrey (0, 1, -inf, 0)");
}

// The compute-class material: the frame number, no tiling, passes 0/1 into
// the destination, 2/3 into the soft target and 4 to combine; only with
// compute support (level 50 and compute shaders) is it made and used.
TEST_F(NoiseEffectTest, FilmicGrainComputeClassPasses)
{
    // Both capabilities are set before any effect is created, so the support check sees them
    // whenever the component makes it.
    GetGraphicsCaps().shaderLevel = 50;
    GetGraphicsCaps().hasComputeShaders = true;
    TheInputs().frameCount = 77;
    // Monochrome adds 1 to the grid's pass and the soft target adds 2, so monochrome with softness
    // draws with pass 3. The combine pass is 4 in both soft cases. Half of 64 x 32 is the 32 x 16
    // target.
    const struct
    {
        bool monochrome;
        float softness;
        Trace tail;
    } rows[] = {
        {false, 0.0f, {"texture _MainTex source", "setpass 0"}},
        {true, 0.0f, {"texture _MainTex source", "setpass 1"}},
        {false, 0.5f,
         {"temp T1 32x16 f7", "texture _MainTex source", "setpass 2", "texture _NoiseTex T1",
          "blit source>destination pass 4 64x32 f0", "release T1"}},
        {true, 0.5f,
         {"temp T1 32x16 f7", "texture _MainTex source", "setpass 3", "texture _NoiseTex T1",
          "blit source>destination pass 4 64x32 f0", "release T1"}},
    };
    for (const auto& row : rows)
    {
        auto* effect = Grain(
            [&](kvfx::FilmicNoiseAndGrainEffect& e)
            {
                ColourSettings(e);
                e.computeGrain = true;
                e.monochrome = row.monochrome;
                e.softness = row.softness;
            });
        Trace expected = {"float _FrameNumber 77", "texture _NoiseTex noise",
                          row.monochrome ? "vector _NoisePerChannel (1, 1, 1, 0)" : kGrainValues[0], kGrainValues[2],
                          kGrainValues[3]};
        expected.insert(expected.end(), row.tail.begin(), row.tail.end());
        EXPECT_EQ(RenderFrameOf(effect, 64, 32), expected) << row.monochrome << " " << row.softness;
        // Without softness the grid is drawn by a set pass alone and no blit is recorded, so the
        // list has to be checked before back() is used. With softness the blit's shader name
        // proves that the compute material drew the frame, not the standard one.
        EXPECT_EQ(TheTrace().Blits().empty() ? std::string("none") : TheTrace().Blits().back().shader,
                  row.softness > 0.0f ? "Hidden/Test/ComputeGrain" : "none");
    }
    // Compute shaders stay reported as present, so the lower level alone must turn the request
    // down. The frame then starts with the noise texture instead of the frame number, and the
    // compute material is never made.
    GetGraphicsCaps().shaderLevel = 45;
    auto* standard = Grain([](kvfx::FilmicNoiseAndGrainEffect& e) { e.computeGrain = true; });
    EXPECT_EQ(RenderFrameOf(standard, 64, 32).at(0), "texture _NoiseTex noise");
    EXPECT_FALSE(standard->computeNoiseMaterial);
}

// One quad per 64 x 64 source pixels, each with two random draws (x first)
// choosing its noise cell floor(r * n) / n, and the cell corner coordinates.
TEST_F(NoiseEffectTest, NoiseGridQuadsAndCells)
{
    auto* effect = Grain({});
    // With n = 4 the first quad's cell is floor(1.2) / 4 = 0.25 and floor(2.4) / 4 = 0.5; the
    // second's is floor(3.6) / 4 = 0.75 and floor(0.4) / 4 = 0.
    TheInputs().randoms = {0.3f, 0.6f, 0.9f, 0.1f};
    m_Recorder.calls.clear();
    RenderFrameOf(effect, 128, 64);
    // A 128 x 64 source gives two quads, each half the width and the full height. A vertex is
    // three calls, with both coordinates set before the position. The list holds the first quad's
    // four corners and the first corner of the second, enough to show the step in x and the next
    // pair of random values.
    const std::vector<std::string> expected = {
        RecordedCall("ImmediateTexCoord 0", {0.25f, 0.5f, 0.0f}), RecordedCall("ImmediateTexCoord 1", {0, 0, 0}),
        RecordedCall("ImmediateVertex", {0, 0, 0.1f}),
        RecordedCall("ImmediateTexCoord 0", {0.5f, 0.5f, 0.0f}), RecordedCall("ImmediateTexCoord 1", {1, 0, 0}),
        RecordedCall("ImmediateVertex", {0.5f, 0, 0.1f}),
        RecordedCall("ImmediateTexCoord 0", {0.5f, 0.75f, 0.0f}), RecordedCall("ImmediateTexCoord 1", {1, 1, 0}),
        RecordedCall("ImmediateVertex", {0.5f, 1, 0.1f}),
        RecordedCall("ImmediateTexCoord 0", {0.25f, 0.75f, 0.0f}), RecordedCall("ImmediateTexCoord 1", {0, 1, 0}),
        RecordedCall("ImmediateVertex", {0, 1, 0.1f}),
        RecordedCall("ImmediateTexCoord 0", {0.75f, 0.0f, 0.0f}), RecordedCall("ImmediateTexCoord 1", {0, 0, 0}),
        RecordedCall("ImmediateVertex", {0.5f, 0, 0.1f}),
    };
    std::vector<std::string> drawn;
    for (const std::string& call : m_Recorder.calls)
        if (call.rfind("ImmediateTexCoord ", 0) == 0 || call.rfind("ImmediateVertex", 0) == 0)
            drawn.push_back(call);
    // Two quads of four vertices with three calls each make 24. This must be an ASSERT, since the
    // next line would read past the end of a shorter list.
    ASSERT_EQ(drawn.size(), 24u);
    EXPECT_EQ(std::vector<std::string>(drawn.begin(), drawn.begin() + 15), expected);
    EXPECT_EQ(DeviceCalls("ImmediateBegin").size(), 1u) << "one batch";

    // Partly covered cells count as whole ones: 720 / 64 = 11.25 needs 12 rows, and a width of 65
    // needs 2 columns. Even a 1 x 1 source gets one quad.
    const struct
    {
        int32_t width, height, quads;
    } sizes[] = {{1280, 720, 20 * 12}, {64, 64, 1}, {1, 1, 1}, {65, 1, 2}};
    for (const auto& size : sizes)
    {
        m_Recorder.calls.clear();
        TheInputs().randomDraws = 0;
        RenderFrameOf(Grain({}), size.width, size.height);
        EXPECT_EQ(DeviceCalls("ImmediateVertex").size(), size_t(4 * size.quads)) << size.width << "x" << size.height;
        EXPECT_EQ(TheInputs().randomDraws, 2 * size.quads);
    }
}

// Without a noise texture each frame is a copy with one warning.
TEST_F(NoiseEffectTest, FilmicGrainWithoutNoiseCopiesAndWarns)
{
    auto* effect = Grain([](kvfx::FilmicNoiseAndGrainEffect& e) { e.noiseImage = nullptr; });
    for (int frame = 0; frame < 2; ++frame)
    {
        // Clearing inside the loop makes the count of one line apply to each frame, so a warning
        // given only on the first frame would fail on the second.
        log.clear();
        EXPECT_EQ(RenderFrameOf(effect, 64, 32), (Trace{"copy source>destination"}));
        ASSERT_EQ(log.lines().size(), 1u);
        EXPECT_EQ(log.lines()[0].kind, kConsoleWarning);
        EXPECT_NE(log.lines()[0].text.find("noise texture"), std::string::npos) << log.lines()[0].text;
    }
}

// The seven clamps stored back, grain scale before its reciprocal; the
// countdown's three draws (countdown, x, y) and then the frame's six; the
// scales from the display's size, not the source's.
TEST_F(NoiseEffectTest, ScratchesFrame)
{
    // Each setting below except the scratch rate and wobble's lower side lies outside its range on
    // the side being tested, and the values are stored after creation, so it is the frame that
    // must clamp them.
    auto* effect = Scratches(true);
    effect->grainMin = -1.0f;
    effect->grainMax = 9.0f;
    effect->grainScale = 0.0f;
    effect->scratchMin = 6.0f;
    effect->scratchMax = -3.0f;
    effect->scratchRate = 40.0f;
    effect->scratchWobble = 2.0f;
    TheInputs().screenWidth = 1280;
    TheInputs().screenHeight = 640;
    TheInputs().deltaTime = 0.01f;
    // The first three values give the countdown and the position (0.5, 0.25). Then 0.1 and 0.2 are
    // the grain offset, and 0.3 and 0.4 times the wobble of 1 move the scratch to (0.8, 0.65). The
    // last two choose the intensities: halfway from 0 to 5, and halfway from 5 to 0, since a
    // minimum above the maximum is not swapped.
    TheInputs().randoms = {0.75f, 0.5f, 0.25f, 0.1f, 0.2f, 0.3f, 0.4f, 0.5f, 0.5f};
    // The grain scale is display size / texture size / grainScale: 1280 / 64 / 0.1 = 200 and 640 /
    // 32 / 0.1 = 200. An unclamped scale of 0 would divide by zero. The scratch scale has no such
    // factor: 1280 / 128 = 10 and 640 / 64 = 10.
    EXPECT_EQ(RenderFrameOf(effect, 64, 32), (Trace{
                  "texture _GrainTex grain",
                  "texture _ScratchTex scratch",
                  "vector _GrainOffsetScale (0.1, 0.2, 200, 200)",
                  "vector _ScratchOffsetScale (0.8, 0.65, 10, 10)",
                  "vector _Intensity (2.5, 2.5, 0, 0)",
                  "blit source>destination pass -1 64x32 f0"}));
    EXPECT_EQ(effect->grainMin, 0.0f);
    EXPECT_EQ(effect->grainMax, 5.0f);
    EXPECT_FLOAT_EQ(effect->grainScale, 0.1f);
    EXPECT_EQ(effect->scratchMin, 5.0f);
    EXPECT_EQ(effect->scratchMax, 0.0f);
    EXPECT_EQ(effect->scratchRate, 30.0f);
    EXPECT_EQ(effect->scratchWobble, 1.0f);
    // The new countdown is draw * 2 / rate with the clamped rate, and the same frame already
    // subtracts its delta time: 0.05 - 0.01 = 0.04.
    EXPECT_FLOAT_EQ(effect->scratchCountdown, 0.75f * 2.0f / 30.0f - 0.01f);
    // The stored position excludes the wobble; only the vector sent to the shader has it added, so
    // the wobble does not build up from frame to frame.
    EXPECT_FLOAT_EQ(effect->scratchOffsetX, 0.5f);
    EXPECT_FLOAT_EQ(effect->scratchOffsetY, 0.25f);
    EXPECT_EQ(TheInputs().randomDraws, 9);

    // While the countdown runs, no new position is drawn.
    TheInputs().randomDraws = 0;
    // The countdown still holds 0.04, so the three draws for a new scratch are skipped and the six
    // per-frame ones remain.
    RenderFrameOf(effect, 64, 32);
    EXPECT_EQ(TheInputs().randomDraws, 6);
    EXPECT_FLOAT_EQ(effect->scratchOffsetX, 0.5f);
}

// Missing grain or scratch textures: the clamps and the countdown run, then
// the frame is a copy (a null texture's width would raise every frame).
TEST_F(NoiseEffectTest, ScratchesWithoutTexturesCopy)
{
    auto* effect = Scratches(false);
    // A rate of 0 is raised to 1 before it divides, so the countdown is 1 * 2 / 1 - 0.5 = 1.5.
    effect->scratchRate = 0.0f;
    TheInputs().randoms = {1.0f, 0.5f, 0.25f};
    TheInputs().deltaTime = 0.5f;
    EXPECT_EQ(RaisedBy([&] { EXPECT_EQ(RenderFrameOf(effect, 64, 32), (Trace{"copy source>destination"})); }), "");
    EXPECT_EQ(effect->scratchRate, 1.0f);
    EXPECT_FLOAT_EQ(effect->scratchCountdown, 1.5f);
    EXPECT_FLOAT_EQ(effect->scratchOffsetY, 0.25f);
}

// Start: a missing shader logs once and disables; an unsupported colour
// shader falls back to the RGB material, also in colour mode; OnDisable
// destroys both materials.
TEST_F(NoiseEffectTest, ScratchesStartAndMaterials)
{
    auto* missing = Scratches(true);
    // The RGB shader is still set, so one missing shader is enough to disable the effect. The
    // field is cleared before RunBehaviours because Start does the check.
    missing->yuvShader = nullptr;
    log.clear();
    RunBehaviours();
    EXPECT_FALSE(EngineBehaviourOf(missing)->GetEnabled());
    EXPECT_EQ(log.Count("noise shaders are missing"), 1);
    RunBehaviours();
    EXPECT_EQ(log.Count("noise shaders are missing"), 1) << "logged in Start only";

    auto* colour = Scratches(true);
    colour->monochrome = false;
    // This shader is present but unsupported, which is a different case from null: the effect
    // stays enabled and uses the RGB material although colour mode was asked for.
    colour->yuvShader = ScriptWrapperOf<KavelEngine::Shader>(MakeShader("not a shader at all"));
    RunBehaviours();
    EXPECT_TRUE(EngineBehaviourOf(colour)->GetEnabled());
    EXPECT_TRUE(colour->rgbFallback);
    // get_material makes the materials, so it runs before the fields are read
    // (the order of a call's arguments is the compiler's choice).
    KavelEngine::Material* colourMaterial = colour->get_material();
    EXPECT_EQ(colourMaterial, colour->rgbMaterial.object());
    EXPECT_FALSE(colour->yuvMaterial);
    auto* both = Scratches(true);
    both->monochrome = false;
    RunBehaviours();
    KavelEngine::Material* bothMaterial = both->get_material();
    EXPECT_EQ(bothMaterial, both->yuvMaterial.object());
    // Asking for the colour material has made the RGB one as well. Its pointer is kept here so
    // that it can still be tested after OnDisable has destroyed the material.
    KavelEngine::Material* rgb = both->rgbMaterial.object();
    EXPECT_EQ(static_cast<int32_t>(rgb->get_hideFlags()), 61);
    EngineBehaviourOf(both)->SetEnabled(false);
    EXPECT_FALSE(kvapi::Ref<KavelEngine::Material>(rgb));
    EXPECT_FALSE(both->yuvMaterial);
}
} // namespace effects_test
