// The family's shaders on the GL device (Mesa): every shader builds with its
// passes, and the effects with a fixed meaning draw the pixels they promise.
#include "Game/ImageEffects/ArtefactEffects.h"
#include "Game/ImageEffects/BloomEffects.h"
#include "Game/ImageEffects/ColorCorrections.h"
#include "Game/ImageEffects/LensEffects.h"
#include "Game/ImageEffects/DepthOfFieldEffects.h"
#include "Game/ImageEffects/NoiseEffects.h"
#include "Game/ImageEffects/OcclusionEffects.h"
#include "Game/ImageEffects/LookupFilters.h"
#include "Game/ImageEffects/Tests/EffectGLESFixture.h"
#include "Game/ImageEffects/ToneCorrections.h"
#include "Runtime/Camera/ImageFilters.h"
#include "Runtime/Core/Math/Vector2.h"
#include "Runtime/GfxDevice/GfxDeviceTypes.h"
#include "Runtime/GfxDevice/Tests/Support/PixelCompare.h"
#include "Runtime/GfxDevice/opengles/Tests/TestDeviceGLES.h"
#include "Runtime/Shaders/FastPropertyName.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/ScriptMapper.h"
#include "Runtime/Shaders/Tests/ShaderAssetLoad.h"
#include "Runtime/Textures/Texture/Texture2D.h"
#include "ScriptAPI/Core/NewObject.h"
#include "Tools/Shaders/ShaderAssetBuilder.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

namespace effects_test
{
namespace
{
// Draws the effects with their real shaders on a GL ES device and checks the pixels that come
// back. The fixture builds on the recording fixture, then puts a GL test device in its place, so a
// test loads shaders, adds an effect, clears a source, calls OnRenderImage directly and reads the
// destination. Pixel reads go to the active render target, which is why the tests activate the
// destination first. Shader tables share one helper that checks name, pass count and a draw. The
// log is cleared before a checked frame so that its lines belong to that frame. This struct opens
// up the device owner's members to the fixture.
struct EffectGLESDevice : TestDeviceGLESOwner
{
    using TestDeviceGLESOwner::ActivePixel;
    using TestDeviceGLESOwner::DestroyTestDevice;
    using TestDeviceGLESOwner::device;
    using TestDeviceGLESOwner::MakeTestDevice;
};

class EffectPixelGLES : public EffectGLESTest
{
protected:
    static void SetUpTestSuite()
    {
        // Zero threads makes the software rasterizer draw on the calling thread. The last argument
        // keeps a value already set in the environment, and the call comes before the display is
        // installed so the driver finds it at start-up.
        setenv("LP_NUM_THREADS", "0", 0);
        InstallTestDisplay();
    }
    void SetUp() override
    {
        // The base fixture is set up first, on its recording device; the GL device then takes over
        // as the current one.
        EffectGLESTest::SetUp();
        // A fatal assertion in the base returns only from the base's SetUp, so it has to be asked
        // for here before going on.
        if (HasFatalFailure())
            return;
        ASSERT_TRUE(gles.MakeTestDevice()) << "no GLES 3 context on the surfaceless display";
        // The global pointer does not own the device; gles does, and it must outlive the use of
        // the pointer.
        SetGfxDevice(gles.device.get());
        SetGfxContextLevel(kGLLevelES30);
    }
    void TearDown() override
    {
        // Unbinds the active target first, so that the base teardown does not free a texture that
        // is still bound.
        RenderTexture::SetActive(nullptr);
        // The base teardown runs while the GL device still exists, because the textures and
        // shaders it lets go of have GL objects behind them. The device is destroyed last.
        EffectGLESTest::TearDown();
        SetGfxContextLevel(kGLLevelNone);
        gles.DestroyTestDevice();
    }
    // An 8 x 8 source cleared to the colour, the effect run into an 8 x 8
    // destination, and the destination's middle pixel as 0xRRGGBBAA.
    uint32_t DrawnPixel(kvfx::ColorEffectBase* effect, uint32_t rgba)
    {
        RenderTexture* source = MakeTexture(8, 8);
        RenderTexture* destination = MakeTexture(8, 8);
        EXPECT_TRUE(source->Create() && destination->Create());
        EXPECT_TRUE(RenderTexture::SetActive(source));
        // Splits the packed colour into 0..1 channels with red in the top byte: 0x0AC81EFF becomes
        // 10/255, 200/255, 30/255 and 1.
        const float color[4] = {float(rgba >> 24) / 255.0f, float((rgba >> 16) & 0xFF) / 255.0f,
                                float((rgba >> 8) & 0xFF) / 255.0f, float(rgba & 0xFF) / 255.0f};
        GetGfxDevice()->Clear(kGfxClearColor, color, 1.0f, 0);
        // Calls the effect directly, without a camera render, so other effects left on the camera
        // object take no part.
        effect->OnRenderImage(WrapperOf(source), WrapperOf(destination));
        EXPECT_TRUE(RenderTexture::SetActive(destination));
        // The source is one flat colour, so a single pixel away from the edges stands for the
        // whole result.
        return gles.ActivePixel(4, 4);
    }

    // Every shader of the rows loads under its name with its passes, and
    // drawing each pass builds and links its programs without a log line.
    struct ShaderRow
    {
        // Used twice: as the folder entry to load, and after the prefix as the full name the
        // shader must report.
        const char* name;
        // The exact count expected; effects choose their passes by number, so an added or removed
        // pass has to be matched here.
        int32_t passes;
    };
    // Shared by the three shader tables. Source and destination are reused for all rows, since no
    // pixels are compared; the draws are there to make the device build the programs.
    void ExpectShadersBuild(const std::vector<ShaderRow>& rows, const std::string& prefix)
    {
        RenderTexture* source = MakeTexture(8, 8);
        RenderTexture* destination = MakeTexture(8, 8);
        ASSERT_TRUE(source->Create() && destination->Create());
        log.clear();
        for (const auto& row : rows)
        {
            Shader* shader = LoadEffectShader(row.name);
            ASSERT_NE(shader, nullptr) << row.name;
            EXPECT_TRUE(shader->IsSupported()) << row.name;
            EXPECT_EQ(std::string(shader->GetName()), prefix + row.name);
            Material* material = MakeMaterial(shader);
            EXPECT_EQ(material->GetPassCount(), row.passes) << row.name;
            // The first -1 is the pass number and stands for all passes in turn. The material sets
            // no properties of its own, so the shader defaults are in use.
            ImageFilters::Blit(Context(), source, destination, material, -1, true, -1, Vector2f(1, 1),
                               Vector2f(0, 0));
            // Looks for the word "failed" in whatever was logged since the last clear, which takes
            // in the loading of this shader as well as its draws.
            for (const LogCapture::Line& line : log.lines())
                EXPECT_EQ(line.text.find("failed"), std::string::npos) << row.name << ": " << line.text;
            // Cleared per row so that a message is reported under the shader that caused it.
            log.clear();
        }
    }

    // Owns the device that the global pointer refers to from SetUp until TearDown.
    EffectGLESDevice gles;
};

} // namespace

TEST_F(EffectPixelGLES, EveryShaderBuildsWithItsPasses)
{
    const std::vector<ShaderRow> rows = {
        {"GaussianBlur", 2},       {"BilateralGaussianBlur", 2}, {"DirectionalBlur", 1},
        {"RadialBlur", 2},         {"LensDistortionBlur", 1},    {"GrainyBlur", 1},
        {"Levels", 1},             {"BleachBypass", 1},          {"BrightnessContrastGamma", 1},
        {"ContrastGain", 1},       {"Negative", 2},              {"Posterize", 1},
        {"SCurveContrast", 1},     {"ShadowsMidtonesHighlights", 2}, {"Technicolor", 1},
        {"Threshold", 2},          {"ChannelSwapper", 1},        {"ChannelClamper", 1},
        {"ChannelMixer", 1},       {"DynamicLookup", 2},         {"Grayscale", 1},
        {"HueFocus", 1},           {"HueSaturationValue", 2},    {"PhotoFilter", 1},
        {"Vibrance", 2},           {"WhiteBalance", 2},          {"GradientRamp", 1},
        {"GradientRampDynamic", 1}, {"SmartSaturation", 1},
    };
    // The prefix and the row name join to the full shader name, for example "Hidden/Colour
    // Effects/Levels".
    ExpectShadersBuild(rows, "Hidden/Colour Effects/");
}

TEST_F(EffectPixelGLES, FixedMeaningEffectsDrawTheirPixels)
{
    // Each row holds a function that makes its effect, so shader and effect are created when the
    // row runs. Negative subtracts each colour channel from 0xFF and keeps alpha: 0x0A gives 0xF5,
    // 0xC8 gives 0x37, 0x1E gives 0xE1. The threshold rows keep the default cutoff, which must lie
    // between 0x70 (about 0.44) and 0x90 (about 0.56).
    const struct
    {
        const char* name;
        std::function<kvfx::ColorEffectBase*()> make;
        uint32_t source;
        uint32_t expected;
    } rows[] = {
        {"negative", [this] { return AddEffect<kvfx::Negative>(LoadEffectShader("Negative")); }, 0x0AC81EFF,
         0xF537E1FF},
        {"threshold, below the cutoff", [this] { return AddEffect<kvfx::Threshold>(LoadEffectShader("Threshold")); },
         0x707070FF, 0x000000FF},
        {"threshold, above the cutoff", [this] { return AddEffect<kvfx::Threshold>(LoadEffectShader("Threshold")); },
         0x909090FF, 0xFFFFFFFF},
        {"channel swapper",
         [this]
         {
             auto* e = AddEffect<kvfx::ChannelSwapper>(LoadEffectShader("ChannelSwapper"));
             // A field names the source channel that its output reads. From 0x204080, red takes
             // 0x40, green 0x80 and blue 0x20, giving 0x408020.
             e->Red = kvfx::SourceChannel::Green;
             e->Green = kvfx::SourceChannel::Blue;
             e->Blue = kvfx::SourceChannel::Red;
             return e;
         },
         0x204080FF, 0x408020FF},
        {"grayscale by its weights",
         [this]
         {
             auto* e = AddEffect<kvfx::Grayscale>(LoadEffectShader("Grayscale"));
             // The weights add up to one: 0.5 * 0xC0 + 0.25 * 0x40 + 0.25 * 0x80 is 96 + 16 + 32 =
             // 144, or 0x90 in all three channels.
             e->RedWeight = 0.5f;
             e->GreenWeight = 0.25f;
             e->BlueWeight = 0.25f;
             return e;
         },
         0xC04080FF, 0x909090FF},
    };
    for (const auto& row : rows)
    {
        // A tolerance of one level per channel allows for rounding between floats and 8-bit
        // storage.
        const uint32_t drawn = DrawnPixel(row.make(), row.source);
        EXPECT_TRUE(PixelNear(drawn, row.expected, 1))
            << row.name << ": " << PixelText(drawn) << " for " << PixelText(row.expected);
    }
}
} // namespace effects_test

namespace effects_test
{
namespace
{
} // namespace

TEST_F(EffectPixelGLES, EveryCameraEffectShaderBuildsWithItsPasses)
{
    // These shaders report names under a different prefix from the colour effects, so a name such
    // as ChromaticAberration here is separate from the colour family's own.
    const std::vector<ShaderRow> rows = {
        {"BloomBlend", 11}, {"BloomBright", 2}, {"BloomBlur", 5}, {"BloomFlare", 1},
        {"OptimizedBloom", 6}, {"OptimizedBlur", 5}, {"ConeBlur", 1}, {"SepiaTone", 1},
        {"Vignette", 1}, {"SeparableBlur", 1}, {"ChromaticAberration", 3}, {"TiltShift", 7},
        {"LegacyBloomBlend", 4}, {"LegacyBloomFlare", 1}, {"LegacyBloomVignette", 1}, {"LegacyBloomAdd", 1},
        {"LegacyBloomStreak", 4}, {"LegacyBloomBright", 1},
        {"FilmicNoise", 3}, {"FilmicNoiseFramed", 5}, {"NoiseScratchesRGB", 1}, {"NoiseScratchesYUV", 1},
        {"AmbientOcclusion", 5}, {"AmbientObscurance", 5}, {"DepthOfField", 22}, {"DepthOfFieldBokeh", 3},
        {"LegacyDepthOfField", 12}, {"LegacyDepthOfFieldBlur", 5}, {"LegacyDepthOfFieldBokeh", 1},
    };
    ExpectShadersBuild(rows, "Hidden/Camera Effects/");
}

// Bloom of one bright texel lights its neighbours and keeps a black image
// black; the optimized blur spreads the texel too.
TEST_F(EffectPixelGLES, BloomSpreadsOneBrightTexel)
{
    // Has to come before the first frame: the plain copies inside the effects would otherwise use
    // the recording shader registered under the same name.
    UseEngineCopyShader(LoadEffectShader(kEngineCopyShader));

    // The effects' fields hold script objects, so a loaded engine shader is passed on through its
    // script wrapper.
    auto wrap = [this](const char* name) { return ScriptWrapperOf<KavelEngine::Shader>(LoadEffectShader(name)); };
    auto* bloom = AddBehaviour<kvfx::BloomEffect>(true,
                                                  [&](kvfx::BloomEffect& e)
                                                  {
                                                      e.blendShader = wrap("BloomBlend");
                                                      e.flareShader = wrap("BloomFlare");
                                                      e.blurShader = wrap("BloomBlur");
                                                      e.brightShader = wrap("BloomBright");
                                                      // A threshold close to zero lets the texel through
                                                      // the bright pass, and the raised strength keeps its
                                                      // spread large enough to show in 8 bits.
                                                      e.glowThreshold = 0.01f;
                                                      e.glowStrength = 4.0f;
                                                  });
    auto* blur = AddBehaviour<kvfx::OptimizedBlurEffect>(true, [&](kvfx::OptimizedBlurEffect& e)
                                                         { e.blurShader = wrap("OptimizedBlur"); });
    // Gives both effects the same call signature so that one loop can check them alike.
    const std::function<void(KavelEngine::RenderTexture*, KavelEngine::RenderTexture*)> frames[] = {
        [&](auto* s, auto* d) { bloom->OnRenderImage(s, d); }, [&](auto* s, auto* d) { blur->OnRenderImage(s, d); }};
    for (const auto& frame : frames)
    {
        // The black run is the control: it shows that light found in the bright run comes from the
        // texel and not from the effect itself.
        for (bool bright : {true, false})
        {
            RenderTexture* source = MakeTexture(32, 32);
            RenderTexture* destination = MakeTexture(32, 32);
            ASSERT_TRUE(source->Create() && destination->Create());
            OneBrightTexel(source, bright);
            // OneBrightTexel leaves the source active, so this reads the input. A clear or scissor
            // that went wrong is caught here and not blamed on the effect.
            const uint32_t lit = gles.ActivePixel(16, 16);
            EXPECT_TRUE(PixelNear(lit, bright ? 0xFFFFFFFF : 0x000000FF, 1)) << PixelText(lit);
            log.clear();
            frame(WrapperOf(source), WrapperOf(destination));
            // Any line logged during the frame fails the test, whatever it says.
            for (const LogCapture::Line& line : log.lines())
                ADD_FAILURE() << line.text;
            ASSERT_TRUE(RenderTexture::SetActive(destination));
            // Two texels to the right of the lit one at (16, 16), outside the texel itself but
            // within reach of the blur.
            const uint32_t neighbour = gles.ActivePixel(18, 16);
            // Fourteen texels away on both axes; it must stay black in both runs, so the spread
            // has to remain local.
            const uint32_t far = gles.ActivePixel(2, 2);
            // The shift by 24 leaves the red channel, which is enough for a white texel on black.
            if (bright)
                EXPECT_GT(neighbour >> 24, 0u) << PixelText(neighbour) << " centre " << PixelText(gles.ActivePixel(16, 16));
            else
                EXPECT_TRUE(PixelNear(neighbour, 0x000000FF, 1)) << PixelText(neighbour);
            EXPECT_TRUE(PixelNear(far, 0x000000FF, 1)) << PixelText(far);
        }
    }
}

// Bloom and the optimized blur of a 64 x 64 pattern of coloured blocks
// against their goldens (KAVEL_UPDATE_GOLDENS=1 rewrites them).
TEST_F(EffectPixelGLES, BloomAndOptimizedBlurMatchTheirGoldens)
{
    UseEngineCopyShader(LoadEffectShader(kEngineCopyShader));
    auto wrap = [this](const char* name) { return ScriptWrapperOf<KavelEngine::Shader>(LoadEffectShader(name)); };
    auto* bloom = AddBehaviour<kvfx::BloomEffect>(true,
                                                  [&](kvfx::BloomEffect& e)
                                                  {
                                                      e.blendShader = wrap("BloomBlend");
                                                      e.flareShader = wrap("BloomFlare");
                                                      e.blurShader = wrap("BloomBlur");
                                                      e.brightShader = wrap("BloomBright");
                                                      // Settings not named here keep their defaults, so
                                                      // changing a default in the effect also changes the
                                                      // image compared with the golden.
                                                      e.flareIntensity = 0.5f;
                                                  });
    auto* blur = AddBehaviour<kvfx::OptimizedBlurEffect>(true, [&](kvfx::OptimizedBlurEffect& e)
                                                         { e.blurShader = wrap("OptimizedBlur"); });
    const struct
    {
        // The name of the reference image inside the golden folder.
        const char* golden;
        std::function<void(KavelEngine::RenderTexture*, KavelEngine::RenderTexture*)> frame;
    } rows[] = {
        {"CameraBloom", [&](auto* s, auto* d) { bloom->OnRenderImage(s, d); }},
        {"CameraOptimizedBlur", [&](auto* s, auto* d) { blur->OnRenderImage(s, d); }},
    };
    for (const auto& row : rows)
    {
        RenderTexture* source = MakeTexture(64, 64);
        RenderTexture* destination = MakeTexture(64, 64);
        ASSERT_TRUE(source->Create() && destination->Create());
        ASSERT_TRUE(RenderTexture::SetActive(source));
        for (int32_t by = 0; by < 8; ++by)
            for (int32_t bx = 0; bx < 8; ++bx)
            {
                // Red grows with the column, green with the row, and blue alternates like a
                // chessboard. Block (0, 0) is black, and block (7, 0) has red 1, green 0 and blue
                // 1.
                const float color[4] = {float(bx) / 7.0f, float(by) / 7.0f, float((bx + by) % 2), 1.0f};
                // Clear respects the scissor, so each clear fills one 8 x 8 block and leaves the
                // others alone.
                GetGfxDevice()->SetScissorRect(RectInt{bx * 8, by * 8, 8, 8});
                GetGfxDevice()->Clear(kGfxClearColor, color, 1.0f, 0);
            }
        // Left on, the scissor would clip the effect's own draws to the last block, pixels 56 to
        // 63 on both axes.
        GetGfxDevice()->DisableScissor();
        row.frame(WrapperOf(source), WrapperOf(destination));
        ASSERT_TRUE(RenderTexture::SetActive(destination));
        Image rgba(64, 64, kTexFormatRGBA32);
        ASSERT_TRUE(gles.device->ReadbackImage(rgba, 0, 0, 64, 64, 0, 0));
        // The readback starts at the bottom row, so the conversion is told so, and it gets the
        // real row size in bytes.
        const gfxtest::RGBAImage frame =
            gfxtest::FromBottomUpRows(rgba.GetImageData(), 64, 64, static_cast<size_t>(rgba.GetRowBytes()));
        EXPECT_TRUE(gfxtest::MatchesGoldenIn(KAVEL_EFFECT_GOLDEN_FOLDER, frame, row.golden));
    }
}
} // namespace effects_test

namespace effects_test
{
// The grain grid through immediate mode covers the whole image: without
// strength every pixel keeps the source, straight and through the soft
// target; with strength the image changes.
TEST_F(EffectPixelGLES, GrainGridCoversTheImage)
{
    auto wrap = [this](const char* name) { return ScriptWrapperOf<KavelEngine::Shader>(LoadEffectShader(name)); };
    ::Texture2D* noise = ::Texture2D::CreateForScript(4, 4, kTexFormatRGBA32, false, false, 0);
    made.push_back(noise);
    ColorRGBA32 texels[16];
    // Sixteen different texels with all values within a byte: i = 3 gives (48, 207, 24) and i = 15
    // gives (240, 15, 120).
    for (int32_t i = 0; i < 16; ++i)
        texels[i] = ColorRGBA32(uint8_t(i * 16), uint8_t(255 - i * 16), uint8_t(i * 8), 255);
    noise->SetPixels32(0, texels, 16);
    noise->Apply(false, false);
    const struct
    {
        // A softness above zero takes the route through the soft target. Strength zero on both
        // routes must return the source; strength one must not.
        float strength, softness;
        bool unchanged;
    } rows[] = {{0.0f, 0.0f, true}, {0.0f, 0.5f, true}, {1.0f, 0.0f, false}};
    for (const auto& row : rows)
    {
        // A new effect per row, with its fields set before it wakes. Earlier ones stay on the
        // camera object but are not called again.
        auto* grain = AddBehaviour<kvfx::FilmicNoiseAndGrainEffect>(true,
                                                                    [&](kvfx::FilmicNoiseAndGrainEffect& e)
                                                                    {
                                                                        e.noiseShader = wrap("FilmicNoise");
                                                                        e.noiseImage =
                                                                            ScriptWrapperOf<KavelEngine::Texture2D>(noise);
                                                                        e.strengthScale = row.strength;
                                                                        e.softness = row.softness;
                                                                    });
        RenderTexture* source = MakeTexture(64, 64);
        RenderTexture* destination = MakeTexture(64, 64);
        ASSERT_TRUE(source->Create() && destination->Create());
        ASSERT_TRUE(RenderTexture::SetActive(source));
        // In bytes this is 0x80, 0x60 and 0x40, the colour compared below.
        const float grey[4] = {0.5f, 0.375f, 0.25f, 1.0f};
        GetGfxDevice()->Clear(kGfxClearColor, grey, 1.0f, 0);
        ASSERT_TRUE(RenderTexture::SetActive(destination));
        // The destination starts black, unlike the source, so a spot that the grid fails to cover
        // shows up as a wrong pixel.
        const float black[4] = {0, 0, 0, 1};
        GetGfxDevice()->Clear(kGfxClearColor, black, 1.0f, 0);
        log.clear();
        grain->OnRenderImage(WrapperOf(source), WrapperOf(destination));
        for (const LogCapture::Line& line : log.lines())
            ADD_FAILURE() << line.text;
        ASSERT_TRUE(RenderTexture::SetActive(destination));
        int32_t changed = 0;
        // The four corners and the centre: a grid that stops short of an edge would miss at least
        // one corner.
        for (const auto& at : {std::pair{0, 0}, std::pair{63, 0}, std::pair{0, 63}, std::pair{63, 63}, std::pair{32, 32}})
        {
            const uint32_t pixel = gles.ActivePixel(at.first, at.second);
            if (row.unchanged)
                EXPECT_TRUE(PixelNear(pixel, 0x806040FF, 2)) << PixelText(pixel) << " at " << at.first << "," << at.second;
            changed += PixelNear(pixel, 0x806040FF, 2) ? 0 : 1;
        }
        // One differing sample of the five is enough, since the grain may happen to be weak at
        // some of the points.
        if (!row.unchanged)
            EXPECT_GT(changed, 0);
    }
}
} // namespace effects_test

namespace effects_test
{
// Ambient occlusion from a depth-and-normals texture of our own: a flat
// wall facing the camera leaves the image unchanged; beside a nearer half
// the farther side darkens while the nearer side and far-off pixels keep
// their colour.
TEST_F(EffectPixelGLES, OcclusionDarkensBesideANearerSurface)
{
    UseEngineCopyShader(LoadEffectShader(kEngineCopyShader));
    RenderTexture* depthNormals = MakeTexture(32, 32);
    ASSERT_TRUE(depthNormals->Create());
    FastPropertyName depthNormalsName;
    depthNormalsName.Init("_CameraDepthNormalsTexture");
    // Set as a shared property on the context, because no camera renders this texture in the test.
    // Both rounds refill the same texture.
    Context().m_Properties.SetTexture(depthNormalsName, depthNormals);
    auto* effect = AddBehaviour<kvfx::AmbientOcclusionEffect>(
        true, [&](kvfx::AmbientOcclusionEffect& e)
        { e.occlusionShader = ScriptWrapperOf<KavelEngine::Shader>(LoadEffectShader("AmbientOcclusion")); });
    // AddBehaviour leaves Start pending, so it is run here before support is asserted and the
    // first frame drawn.
    RunBehaviours();
    ASSERT_TRUE(effect->supported);
    for (bool step : {false, true})
    {
        SCOPED_TRACE(step ? "a nearer left half" : "a flat wall");
        // View normal (0, 0, 1); depth 1/255 of the range, the left half 0.4/255 when stepped.
        ASSERT_TRUE(RenderTexture::SetActive(depthNormals));
        // Red and green of 0.5 encode the normal. Depth is split over blue and alpha, with alpha
        // counting 1/255 as much: 0 + 1.0/255 for the wall and 0 + 0.4/255 for the nearer half.
        const float flat[4] = {0.5f, 0.5f, 0.0f, 1.0f}, nearer[4] = {0.5f, 0.5f, 0.0f, 0.4f};
        GetGfxDevice()->Clear(kGfxClearColor, flat, 1.0f, 0);
        if (step)
        {
            // Columns 0 to 15 become the nearer half, which puts the depth edge between columns 15
            // and 16.
            GetGfxDevice()->SetScissorRect(RectInt{0, 0, 16, 32});
            GetGfxDevice()->Clear(kGfxClearColor, nearer, 1.0f, 0);
            GetGfxDevice()->DisableScissor();
        }
        RenderTexture* source = MakeTexture(32, 32);
        RenderTexture* destination = MakeTexture(32, 32);
        ASSERT_TRUE(source->Create() && destination->Create());
        ASSERT_TRUE(RenderTexture::SetActive(source));
        const float grey[4] = {0.5f, 0.5f, 0.5f, 1.0f};
        GetGfxDevice()->Clear(kGfxClearColor, grey, 1.0f, 0);
        log.clear();
        effect->OnRenderImage(WrapperOf(source), WrapperOf(destination));
        for (const LogCapture::Line& line : log.lines())
            ADD_FAILURE() << line.text;
        ASSERT_TRUE(RenderTexture::SetActive(destination));
        // Column 4 lies inside the nearer half when stepped, and column 29 is 13 columns past the
        // edge, so neither may darken.
        for (int32_t x : {4, 29})
            EXPECT_TRUE(PixelNear(gles.ActivePixel(x, 16), 0x808080FF, 2)) << x << ": " << PixelText(gles.ActivePixel(x, 16));
        // The second column on the farther side of the edge, where the nearer half can occlude.
        const uint32_t beside = gles.ActivePixel(17, 16);
        // The grey is 0x80, so a value under 0x78 is at least nine levels darker, well outside the
        // tolerance of two used for unchanged pixels.
        if (step)
            EXPECT_LT(beside >> 24, 0x78u) << PixelText(beside);
        else
            EXPECT_TRUE(PixelNear(beside, 0x808080FF, 2)) << PixelText(beside);
    }
}
} // namespace effects_test

namespace effects_test
{
// The disc depth of field on the GL device: a scene all at the focal depth
// comes out unchanged (within 2 per channel); all far behind it, one bright
// texel spreads into its neighbours.
TEST_F(EffectPixelGLES, DiscDepthOfFieldBlursOnlyOutOfFocus)
{
    UseEngineCopyShader(LoadEffectShader(kEngineCopyShader));
    auto* effect = AddBehaviour<kvfx::DepthOfFieldEffect>(
        true, [&](kvfx::DepthOfFieldEffect& e)
        { e.mainShader = ScriptWrapperOf<KavelEngine::Shader>(LoadEffectShader("DepthOfField")); });
    // Comes to 9.7 / 999.7, about 0.0097. The in-focus run feeds this same fraction back as the
    // depth of all pixels.
    const float focus = (10.0f - 0.3f) / 999.7f;
    for (bool inFocus : {true, false})
    {
        SCOPED_TRACE(inFocus ? "in focus" : "far behind the focus");
        // Every pixel's depth fraction is 1 / _ZBufferParams.y whatever the depth
        // texture holds (the device's built-in vector 40, set per camera otherwise).
        GetGfxDevice()->GetBuiltinValues().vectors[40] = Vector4f(0.0f, 1.0f / (inFocus ? focus : 0.5f), 0.0f, 0.0f);
        RenderTexture* source = MakeTexture(32, 32);
        RenderTexture* destination = MakeTexture(32, 32);
        ASSERT_TRUE(source->Create() && destination->Create());
        OneBrightTexel(source, true);
        log.clear();
        effect->OnRenderImage(WrapperOf(source), WrapperOf(destination));
        for (const LogCapture::Line& line : log.lines())
            ADD_FAILURE() << line.text;
        ASSERT_TRUE(RenderTexture::SetActive(destination));
        // Alpha carries the circle of confusion: colour only.
        const uint32_t centre = gles.ActivePixel(16, 16) | 0xFF, neighbour = gles.ActivePixel(18, 16) | 0xFF;
        // The far corner is black in both runs, so the blur must not reach 14 texels out.
        EXPECT_TRUE(PixelNear(gles.ActivePixel(2, 2) | 0xFF, 0x000000FF, 2)) << PixelText(gles.ActivePixel(2, 2));
        if (inFocus)
        {
            // In focus the texel keeps its full brightness and gives nothing to its neighbour.
            EXPECT_TRUE(PixelNear(centre, 0xFFFFFFFF, 2)) << PixelText(centre);
            EXPECT_TRUE(PixelNear(neighbour, 0x000000FF, 2)) << PixelText(neighbour);
        }
        else
        {
            // Spreading takes light from the centre, so it has to fall clearly below white.
            EXPECT_LT(centre >> 24, 0xF0u) << PixelText(centre);
            // More than two levels, so the light exceeds what the in-focus run accepts as black.
            EXPECT_GT(neighbour >> 24, 0x02u) << PixelText(neighbour);
        }
    }
}
} // namespace effects_test

namespace effects_test
{
// The bokeh depth of field on a compute-capable GL context: the bright pass
// appends a point for a bright texel far behind the focus, counted by the
// append buffer's own counter, and the indirect draw makes it a sprite of
// several pixels; a scene at the focal depth comes out unchanged.
TEST_F(EffectPixelGLES, ComputeBokehMakesASpriteOfABrightOutOfFocusTexel)
{
    // The fixture's ES 3.0 device has no compute: remake it at the level with it.
    gles.DestroyTestDevice();
    ASSERT_TRUE(gles.MakeTestDevice(kGLLevelES31AEP));
    // SetUp pointed the current device at the one just destroyed, so the pointer must be set again
    // before anything is loaded or drawn.
    SetGfxDevice(gles.device.get());
    // A context without compute shaders fails the test here instead of running the scene without
    // its compute path.
    ASSERT_TRUE(GetGraphicsCaps().hasComputeShaders) << "the context offers no compute shaders";
    // Loaded after the change of device, so that the shader belongs to the new one.
    UseEngineCopyShader(LoadEffectShader(kEngineCopyShader));
    // The scene lives in the shared fixture for use on other devices. It draws one frame in focus
    // and two far behind, with bokeh strengths 0 and 2.5, and compares the last two.
    ExpectComputeBokehFrames();
}
} // namespace effects_test

namespace effects_test
{
// The legacy depth of field on the GL device: a bright 8 x 8 block far
// behind the focus, with bokeh, becomes sprites that light texels beyond
// where the blur alone reaches.
TEST_F(EffectPixelGLES, LegacyBokehSpreadsABrightBlock)
{
    UseEngineCopyShader(LoadEffectShader(kEngineCopyShader));
    auto wrap = [this](const char* name) { return ScriptWrapperOf<KavelEngine::Shader>(LoadEffectShader(name)); };
    ::Texture2D* sprite = MakeWhiteSprite();
    // A second component of 2 gives all pixels the depth fraction 1 / 2, far behind the focus. It
    // is set once because both runs use the same depth.
    GetGfxDevice()->GetBuiltinValues().vectors[40] = Vector4f(0.0f, 2.0f, 0.0f, 0.0f);
    // Counts of lit pixels, index 0 without bokeh and index 1 with it.
    int32_t lit[2] = {};
    for (bool bokeh : {false, true})
    {
        auto* effect = AddBehaviour<kvfx::LegacyDepthOfFieldEffect>(true,
                                                                    [&](kvfx::LegacyDepthOfFieldEffect& e)
                                                                    {
                                                                        e.mainShader = wrap("LegacyDepthOfField");
                                                                        e.blurShader = wrap("LegacyDepthOfFieldBlur");
                                                                        e.bokehShader = wrap("LegacyDepthOfFieldBokeh");
                                                                        e.bokehSprite = ScriptWrapperOf<KavelEngine::Texture2D>(sprite);
                                                                        // The one setting that differs between the two runs,
                                                                        // so a difference in the counts comes from the
                                                                        // sprites.
                                                                        e.bokehEnabled = bokeh;
                                                                        e.bokehTarget = 2;
                                                                        e.bokehStrength = 1.0f;
                                                                        // Sprites of about four bokeh texels.
                                                                        e.bokehSize = 60.0f;
                                                                    });
        RenderTexture* source = MakeTexture(64, 64);
        RenderTexture* destination = MakeTexture(64, 64);
        ASSERT_TRUE(source->Create() && destination->Create());
        ASSERT_TRUE(RenderTexture::SetActive(source));
        const float black[4] = {0, 0, 0, 1}, bright[4] = {1, 1, 1, 1};
        GetGfxDevice()->Clear(kGfxClearColor, black, 1.0f, 0);
        // Covers pixels 28 to 35 on both axes, a block of 64 pixels centred in the image.
        GetGfxDevice()->SetScissorRect(RectInt{28, 28, 8, 8});
        GetGfxDevice()->Clear(kGfxClearColor, bright, 1.0f, 0);
        GetGfxDevice()->DisableScissor();
        log.clear();
        effect->OnRenderImage(WrapperOf(source), WrapperOf(destination));
        for (const LogCapture::Line& line : log.lines())
            ADD_FAILURE() << line.text;
        ASSERT_TRUE(RenderTexture::SetActive(destination));
        // Scans the whole image and counts a pixel as lit when its red exceeds 8, so faint traces
        // near black are left out.
        for (int32_t y = 0; y < 64; ++y)
            for (int32_t x = 0; x < 64; ++x)
                lit[bokeh ? 1 : 0] += (gles.ActivePixel(x, y) >> 24) > 8 ? 1 : 0;
        // Switches this effect off before the next one is added to the same camera object.
        EngineBehaviourOf(effect)->SetEnabled(false);
    }
    EXPECT_GT(lit[0], 16) << "the blur spreads the block";
    EXPECT_GT(lit[1], lit[0]) << "the sprites reach further";
}
} // namespace effects_test

namespace effects_test
{
TEST_F(EffectPixelGLES, LookupArtisticAndArtefactShadersBuildWithTheirPasses)
{
    // Set before the table loads its shaders: the volume shaders are among the rows, and each row
    // must report itself as supported.
    GetGraphicsCaps().has3DTextures = true;
    ExpectShadersBuild({{"LookupStrip", 2}, {"LookupVolume", 2}, {"LookupFilter", 2}, {"LoFiPaletteStrip", 8},
                        {"LoFiPaletteVolume", 4}, {"Halftone", 2}, {"ComicBook", 2}, {"CrossStitch", 4},
                        {"Dithering", 8}, {"Kuwahara", 6}, {"Strokes", 6}, {"AnalogTV", 4},
                        {"RefractionAberration", 2}, {"ContrastVignette", 1}, {"DoubleVision", 1},
                        {"FastVignette", 3}, {"Frost", 2}, {"Letterbox", 2}, {"RGBSplit", 1}, {"TVVignette", 1},
                        {"WaveDistortion", 1}, {"Wiggle", 2}, {"Glitch", 5}, {"Pixelate", 1},
                        {"Blend", 21}, {"ConvolutionMatrix3x3", 1}, {"Led", 1}, {"FilmNoise", 4},
                        {"PixelMatrix", 2}, {"Sharpen", 2}},
                       "Hidden/Colour Effects/");
}

// The identity table through the volume shader, and a 256 x 16 identity
// strip through the strip shader, leave the image as it was.
TEST_F(EffectPixelGLES, TheIdentityTableLeavesTheImageUnchanged)
{
    auto wrap = [this](const char* name) { return ScriptWrapperOf<KavelEngine::Shader>(LoadEffectShader(name)); };
    ::Texture2D* identity = ::Texture2D::CreateForScript(256, 16, kTexFormatRGBA32, false, false, 0);
    identity->SetName("identity");
    made.push_back(identity);
    auto* strip = ScriptWrapperOf<KavelEngine::Texture2D>(identity);
    // SetPixels on the script wrapper takes a script array, so the texels are allocated by the
    // script runtime.
    auto* texels = kvapi::NewArray<KavelEngine::Color>(256 * 16);
    // The strip is sixteen 16 x 16 tiles side by side: red runs across a tile, blue rises from
    // tile to tile, and green falls with y. At x = 35, y = 0 the texel is (3/15, 15/15, 2/15).
    for (int32_t y = 0; y < 16; ++y)
        for (int32_t x = 0; x < 256; ++x)
            texels->data()[y * 256 + x] =
                kvfx::MakeColor(float(x % 16) / 15.0f, float(15 - y) / 15.0f, float(x / 16) / 15.0f, 1.0f);
    strip->SetPixels(texels);
    // Sends the written pixels on to the texture's device copy; until then the shader would not
    // see them.
    strip->Apply(false, false);
    // First the volume shader, then the strip shader, on the same identity strip.
    for (bool always : {false, true})
    {
        auto* filter = AddBehaviour<kvfx::LookupFilter3D>(true,
                                                          [&](kvfx::LookupFilter3D& e)
                                                          {
                                                              e.StripShader = wrap("LookupStrip");
                                                              e.VolumeShader = wrap("LookupVolume");
                                                              e.AlwaysUseStrip = always;
                                                              e.LutStrip = strip;
                                                          });
        if (!always)
        {
            // A script exception would come back as text, so an empty string means the table was
            // built.
            ASSERT_EQ(RaisedBy([&] { filter->BuildIdentityTable(); }), "");
            // Notes the strip's name as the one converted, so that the table just built goes with
            // the strip assigned above.
            filter->convertedStripName = strip->get_name();
        }
        // Two mixed colours plus white and black, the two ends of the table. The sum in the second
        // is 0x804020FF.
        for (uint32_t colour : {0x0AC81EFFu, 0x80402000u + 0xFF, 0xFFFFFFFFu, 0x000000FFu})
        {
            RenderTexture* source = MakeTexture(8, 8);
            RenderTexture* destination = MakeTexture(8, 8);
            ASSERT_TRUE(source->Create() && destination->Create());
            ASSERT_TRUE(RenderTexture::SetActive(source));
            const float c[4] = {float(colour >> 24) / 255.0f, float((colour >> 16) & 0xFF) / 255.0f,
                                float((colour >> 8) & 0xFF) / 255.0f, 1.0f};
            GetGfxDevice()->Clear(kGfxClearColor, c, 1.0f, 0);
            log.clear();
            filter->OnRenderImage(WrapperOf(source), WrapperOf(destination));
            for (const LogCapture::Line& line : log.lines())
                ADD_FAILURE() << line.text;
            ASSERT_TRUE(RenderTexture::SetActive(destination));
            const uint32_t drawn = gles.ActivePixel(4, 4);
            // The colours fall between table entries, so the result depends on interpolation; one
            // level of rounding is allowed.
            EXPECT_TRUE(PixelNear(drawn, colour, 1)) << (always ? "strip " : "volume ") << PixelText(drawn)
                                                     << " for " << PixelText(colour);
        }
    }
}
} // namespace effects_test

namespace effects_test
{
// Letterbox on a tall source: bars of the bar colour above and below, the
// image between; pillars on a wide one.
TEST_F(EffectPixelGLES, LetterboxDrawsItsBars)
{
    // With a target aspect of 1, a 16x32 source keeps a 16x16 image in rows 8 to 23, so (8, 2) is
    // in a bar and (8, 16) in the image. A 32x8 source keeps columns 12 to 19, so x = 1 is in a
    // pillar and x = 16 in the image.
    const struct
    {
        int32_t width, height;
        int32_t barX, barY, imageX, imageY;
    } rows[] = {{16, 32, 8, 2, 8, 16}, {32, 8, 1, 4, 16, 4}};
    for (const auto& row : rows)
    {
        auto* letterbox = AddEffect<kvfx::Letterbox>(LoadEffectShader("Letterbox"));
        letterbox->TargetAspect = 1.0f;
        // Pure red cannot be mistaken for the grey image.
        letterbox->BarColor = kvfx::MakeColor(1.0f, 0.0f, 0.0f, 1.0f);
        RenderTexture* source = MakeTexture(row.width, row.height);
        RenderTexture* destination = MakeTexture(row.width, row.height);
        ASSERT_TRUE(source->Create() && destination->Create());
        ASSERT_TRUE(RenderTexture::SetActive(source));
        const float grey[4] = {0.5f, 0.5f, 0.5f, 1.0f};
        GetGfxDevice()->Clear(kGfxClearColor, grey, 1.0f, 0);
        letterbox->OnRenderImage(WrapperOf(source), WrapperOf(destination));
        ASSERT_TRUE(RenderTexture::SetActive(destination));
        const uint32_t bar = gles.ActivePixel(row.barX, row.barY);
        const uint32_t image = gles.ActivePixel(row.imageX, row.imageY);
        EXPECT_TRUE(PixelNear(bar, 0xFF0000FF, 1)) << row.width << "x" << row.height << " " << PixelText(bar);
        EXPECT_TRUE(PixelNear(image, 0x808080FF, 1)) << row.width << "x" << row.height << " " << PixelText(image);
        // The bar sample mirrored through the centre, to check the opposite bar: (8, 2) becomes
        // (7, 29) in the tall case, and (1, 4) becomes (30, 3) in the wide one.
        const uint32_t otherBar = gles.ActivePixel(row.width - 1 - row.barX, row.height - 1 - row.barY);
        EXPECT_TRUE(PixelNear(otherBar, 0xFF0000FF, 1)) << PixelText(otherBar);
    }
}
} // namespace effects_test
