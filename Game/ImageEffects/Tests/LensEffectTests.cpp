// The blurs, the vignette with chromatic aberration and the tilt shift on
// the recording device; the sepia tone and the distortion helper.
#include "Game/ImageEffects/CameraEffectBase.h"
#include "Game/ImageEffects/LensEffects.h"
#include "Game/ImageEffects/Tests/EffectFixture.h"
#include "Runtime/Core/Tests/LogCapture.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Textures/Texture/GLTextureSettings.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

namespace effects_test
{
namespace
{
class LensEffectTest : public EffectTest
{
protected:
    // The shared material is class-wide: no test leaves it to the next.
    void TearDown() override
    {
        // The reference tests false once its object is destroyed, so a material that OnDisable has
        // already destroyed is not destroyed twice.
        if (kvfx::BlurEffect::s_SharedMaterial)
            KavelEngine::Object::DestroyImmediate(kvfx::BlurEffect::s_SharedMaterial.object());
        // Cleared even when the object is already gone, so that the static holds no stale wrapper
        // when the next test starts.
        kvfx::BlurEffect::s_SharedMaterial = nullptr;
        EffectTest::TearDown();
    }
    // Gives the script-side wrapper of a new test shader, the type that the effects' shader fields
    // take.
    KavelEngine::Shader* S(const char* name, int32_t passes)
    {
        return ScriptWrapperOf<KavelEngine::Shader>(MakeEffectShader(name, passes));
    }
    kvfx::VignetteAndAberrationEffect* Vignette(float intensity, float blur)
    {
        // The callback captures the arguments by reference, so it may run only during this call;
        // keeping it for later would read dead parameters.
        return AddBehaviour<kvfx::VignetteAndAberrationEffect>(true,
                                                               [&](kvfx::VignetteAndAberrationEffect& e)
                                                               {
                                                                   e.vignetteShader = S("Vig", 1);
                                                                   e.blurShader = S("VBlur", 1);
                                                                   // The aberration shader needs three passes: the
                                                                   // frames below use pass 1 in the default mode and
                                                                   // pass 2 when aberrationMode is 1.
                                                                   e.aberrationShader = S("Aber", 3);
                                                                   e.intensity = intensity;
                                                                   e.vignetteBlur = blur;
                                                               });
    }
    kvfx::TiltShiftEffect* Tilt(int32_t quality, int32_t mode, int32_t downsample, float limit)
    {
        return AddBehaviour<kvfx::TiltShiftEffect>(true,
                                                   [&](kvfx::TiltShiftEffect& e)
                                                   {
                                                       // Seven passes: 0 to 5 for three qualities with two
                                                       // modes each, and 6 to combine the half-size blur
                                                       // with the source.
                                                       e.tiltShader = S("Tilt", 7);
                                                       e.shiftQuality = quality;
                                                       e.shiftMode = mode;
                                                       e.downsample = downsample;
                                                       e.blurSizeLimit = limit;
                                                   });
    }
};
// A render texture read upside down, as a flipped target reports it.
struct TexelSizeAccess : Texture
{
    // A pointer to the member, named through the derived class, can be applied to a plain Texture
    // without casting the object. Only the y size changes sign, so a second call on the same
    // texture would undo the first.
    static void Flip(Texture& texture)
    {
        (texture.*(&TexelSizeAccess::SetTexelSize))(texture.GetTexelSizeX(), -texture.GetTexelSizeY());
    }
};
void FlipTexelSize(Texture& texture)
{
    TexelSizeAccess::Flip(texture);
}
} // namespace

// The cone blur: a quarter-size four-tap downsample, then growing cones in
// the taps' order; no iterations copy the downsample up.
TEST_F(LensEffectTest, ConeBlurFrames)
{
    auto* blur = AddBehaviour<kvfx::BlurEffect>(true, [&](kvfx::BlurEffect& e)
                                                {
                                                    e.blurShader = S("Cone", 1);
                                                    // The two iterations sample at 0.5 and 1.1 texels, a
                                                    // step of 0.6, which is enough to show the cone
                                                    // growing.
                                                    e.iterations = 2;
                                                });
    // Each temporary is released only after the next one has been drawn from it, so at most two
    // are held at a time. The 64 x 32 source divided by 4 gives 16 x 8. The requests record f7,
    // while the draws into the same textures record f0.
    EXPECT_EQ(RenderFrameOf(blur, 64, 32), (Trace{
                  "temp T1 16x8 f7",
                  "multitap source>T1 16x8 f0 (-1, -1) (-1, 1) (1, 1) (1, -1)",
                  "temp T2 16x8 f7",
                  "multitap T1>T2 16x8 f0 (-0.5, -0.5) (-0.5, 0.5) (0.5, 0.5) (0.5, -0.5)",
                  "release T1",
                  "temp T3 16x8 f7",
                  "multitap T2>T3 16x8 f0 (-1.1, -1.1) (-1.1, 1.1) (1.1, 1.1) (1.1, -1.1)",
                  "release T2",
                  "copy T3>destination",
                  "release T3"}));
    // The same effect is used again, and the names restart at T1 because each frame has its own
    // trace. The downsample still runs; only the cones drop out.
    blur->iterations = 0;
    EXPECT_EQ(RenderFrameOf(blur, 64, 32),
              (Trace{"temp T1 16x8 f7", "multitap source>T1 16x8 f0 (-1, -1) (-1, 1) (1, 1) (1, -1)",
                     "copy T1>destination", "release T1"}));
}

// One material for all instances: either OnDisable destroys it and the next
// frame makes it again; Start disables without image effects or a shader.
TEST_F(LensEffectTest, ConeBlurSharesOneMaterial)
{
    auto* first = AddBehaviour<kvfx::BlurEffect>(true, [&](kvfx::BlurEffect& e) { e.blurShader = S("Cone", 1); });
    auto* second = AddBehaviour<kvfx::BlurEffect>(true, [&](kvfx::BlurEffect& e) { e.blurShader = S("Cone", 1); });
    RunBehaviours();
    KavelEngine::Material* shared = first->get_material();
    EXPECT_EQ(second->get_material(), shared);
    EXPECT_EQ(static_cast<int32_t>(shared->get_hideFlags()), 52);
    // The first effect destroys the material although the second is still enabled and uses it, so
    // no instance may keep its own pointer across frames.
    EngineBehaviourOf(first)->SetEnabled(false);
    // The raw pointer is wrapped in a new reference to ask whether its object still exists; a
    // plain null check would not notice the destruction.
    EXPECT_FALSE(kvapi::Ref<KavelEngine::Material>(shared));
    RenderFrameOf(second, 64, 32);
    EXPECT_TRUE(kvfx::BlurEffect::s_SharedMaterial);
    // The addresses differ, so the second effect has made a new material and not revived the
    // destroyed one.
    EXPECT_NE(kvfx::BlurEffect::s_SharedMaterial.object(), shared);
    EngineBehaviourOf(second)->SetEnabled(false);

    // No callback is given, so blurShader keeps its default and Start has to find it missing.
    auto* missing = AddBehaviour<kvfx::BlurEffect>();
    // Cleared here so that the count below covers only the Start of the effect without a shader.
    log.clear();
    RunBehaviours();
    EXPECT_FALSE(EngineBehaviourOf(missing)->GetEnabled());
    EXPECT_EQ(log.Count("Blur"), 0) << "no log line";
}

// The optimized blur: widthMod 1 / 2^downsample and (w + i, -w - i) per
// iteration; the size shifted by the downsample, the count taken modulo 32.
TEST_F(LensEffectTest, OptimizedBlurFrames)
{
    // Makes a new effect for each call, so that no row inherits state from the one before.
    auto make = [this](int32_t downsample)
    {
        return AddBehaviour<kvfx::OptimizedBlurEffect>(true,
                                                       [&](kvfx::OptimizedBlurEffect& e)
                                                       {
                                                           e.blurShader = S("OBlur", 5);
                                                           e.downsample = downsample;
                                                       });
    };
    // The width is 3 / 2^1 = 1.5, and the second iteration adds 1 to reach 2.5. The vector is sent
    // once before the downsample and again at the start of each iteration. An iteration is pass 1
    // and then pass 2, each into a new temporary, with the one it read released afterwards.
    EXPECT_EQ(RenderFrameOf(make(1), 64, 32), (Trace{
                  "vector _Parameter (1.5, -1.5, 0, 0)",
                  "temp T1 32x16 f0",
                  "blit source>T1 pass 0 32x16 f0",
                  "vector _Parameter (1.5, -1.5, 0, 0)",
                  "temp T2 32x16 f0",
                  "blit T1>T2 pass 1 32x16 f0",
                  "release T1",
                  "temp T3 32x16 f0",
                  "blit T2>T3 pass 2 32x16 f0",
                  "release T2",
                  "vector _Parameter (2.5, -2.5, 0, 0)",
                  "temp T4 32x16 f0",
                  "blit T3>T4 pass 1 32x16 f0",
                  "release T3",
                  "temp T5 32x16 f0",
                  "blit T4>T5 pass 2 32x16 f0",
                  "release T4",
                  "copy T5>destination",
                  "release T5"}));
    // The effect changes the source texture itself: its filter stays bilinear after the frame.
    EXPECT_EQ(m_Source->GetSettings().m_FilterMode, kTexFilterBilinear);
    const struct
    {
        int32_t downsample;
        const char* parameter;
        const char* temporary;
    } rows[] = {
        {2, "vector _Parameter (0.75, -0.75, 0, 0)", "temp T1 16x8 f0"},
        {0, "vector _Parameter (3, -3, 0, 0)", "temp T1 64x32 f0"},
        {33, "vector _Parameter (1.5, -1.5, 0, 0)", "temp T1 32x16 f0"},
    };
    for (const auto& row : rows)
    {
        // Only the first two entries depend on the row in a new way, so the rest of the frame is
        // left to the full trace above.
        const Trace trace = RenderFrameOf(make(row.downsample), 64, 32);
        EXPECT_EQ(trace.at(0), row.parameter) << row.downsample;
        EXPECT_EQ(trace.at(1), row.temporary) << row.downsample;
    }
}

// The vignette prepass with two separable iterations at half size and its
// values; none at zero (NaN counting as zero), the source then clamped; the
// luminance floor and the advanced pass.
TEST_F(LensEffectTest, VignetteAndAberrationFrames)
{
    // T1 is taken first at full size and receives the vignette; the half-size chain ends in T6,
    // which stays bound as _VignetteTex and so is released last. On this 2:1 source the horizontal
    // offset is half the vertical one. The values fit 1 / (1 - v) - 1: intensity 0.5 gives 1 and
    // blur 0.75 gives 3.
    EXPECT_EQ(RenderFrameOf(Vignette(0.5f, 0.75f), 64, 32), (Trace{
                  "temp T1 64x32 f0",
                  "temp T2 32x16 f0",
                  "blit source>T2 pass 0 32x16 f0",
                  "vector offsets (0, 0.001464844, 0, 0)",
                  "temp T3 32x16 f0",
                  "blit T2>T3 pass -1 32x16 f0",
                  "release T2",
                  "vector offsets (0.0007324219, 0, 0, 0)",
                  "temp T4 32x16 f0",
                  "blit T3>T4 pass -1 32x16 f0",
                  "release T3",
                  "vector offsets (0, 0.001464844, 0, 0)",
                  "temp T5 32x16 f0",
                  "blit T4>T5 pass -1 32x16 f0",
                  "release T4",
                  "vector offsets (0.0007324219, 0, 0, 0)",
                  "temp T6 32x16 f0",
                  "blit T5>T6 pass -1 32x16 f0",
                  "release T5",
                  "float _Intensity 1",
                  "float _Blur 3",
                  "texture _VignetteTex T6",
                  "blit source>T1 pass 0 64x32 f0",
                  "float _ChromaticAberration 0.2",
                  "float _AxialAberration 0.5",
                  "vector _BlurDistance (-2.5, 2.5, 0, 0)",
                  "float _Luminance 4",
                  "blit T1>destination pass 1 64x32 f0",
                  "release T1",
                  "release T6"}));

    const float nan = std::numeric_limits<float>::quiet_NaN();
    // NaN needs its own round because it compares unequal to 0, so a check written as "not zero"
    // would start the prepass.
    for (float blur : {0.0f, nan})
    {
        // Set to 0 in each round, so that the 1 read after the frame is the effect's doing and not
        // left from the round before.
        m_Source->SetWrapMode(0);
        auto* effect = Vignette(0.0f, blur);
        // Dividing by zero would send infinity. The divisor is held at the smallest normal float
        // instead, and 1 / 1.175494e-38 is the 8.507059e+37 expected below.
        effect->lumaDependence = 0.0f;
        effect->aberrationMode = 1;
        // With no vignette to draw, T1 is not taken at all and the aberration reads the source
        // directly.
        EXPECT_EQ(RenderFrameOf(effect, 64, 32),
                  (Trace{"float _ChromaticAberration 0.2", "float _AxialAberration 0.5",
                         "vector _BlurDistance (-2.5, 2.5, 0, 0)", "float _Luminance 8.507059e+37",
                         "blit source>destination pass 2 64x32 f0"}));
        EXPECT_EQ(m_Source->GetSettings().m_WrapMode, 1);
    }
    // An intensity without blur still needs the vignette pass and T1, but skips the half-size
    // chain. The texture is then set to null explicitly, so the material does not keep one from an
    // earlier frame. The luminance is 1 / 0.5 = 2.
    auto* darkOnly = Vignette(0.5f, 0.0f);
    darkOnly->lumaDependence = 0.5f;
    EXPECT_EQ(RenderFrameOf(darkOnly, 64, 32),
              (Trace{"temp T1 64x32 f0", "float _Intensity 1", "float _Blur 0", "texture _VignetteTex null",
                     "blit source>T1 pass 0 64x32 f0", "float _ChromaticAberration 0.2", "float _AxialAberration 0.5",
                     "vector _BlurDistance (-2.5, 2.5, 0, 0)", "float _Luminance 2", "blit T1>destination pass 1 64x32 f0",
                     "release T1"}));
}

// Tilt shift: pass 2 x quality + iris, a negative limit sent as 0, the
// half-size blur combined by pass 6, or the destination written directly.
TEST_F(LensEffectTest, TiltShiftFrames)
{
    // Quality 1 with mode 0 gives pass 2 x 1 + 0 = 2. The blur goes to T1 at half size, and pass 6
    // then draws at full size from the source with T1 bound as _Blurred, so T1 can be released
    // only after that draw.
    EXPECT_EQ(RenderFrameOf(Tilt(1, 0, 1, 5.0f), 64, 32), (Trace{
                  "float _BlurSize 5",
                  "float _BlurArea 1",
                  "temp T1 32x16 f0",
                  "blit source>T1 pass 2 32x16 f0",
                  "texture _Blurred T1",
                  "blit source>destination pass 6 64x32 f0",
                  "release T1"}));
    // None of these rows has a positive downsample, so each is one direct draw. The last shows
    // that -1 acts like 0, and its pass is 2 x 1 + 1 = 3.
    const struct
    {
        int32_t quality, mode, downsample;
        float limit;
        Trace expected;
    } rows[] = {
        {0, 0, 0, -2.0f,
         {"float _BlurSize 0", "float _BlurArea 1", "blit source>destination pass 0 64x32 f0"}},
        {2, 1, 0, 5.0f,
         {"float _BlurSize 5", "float _BlurArea 1", "blit source>destination pass 5 64x32 f0"}},
        {1, 1, -1, 5.0f,
         {"float _BlurSize 5", "float _BlurArea 1", "blit source>destination pass 3 64x32 f0"}},
    };
    for (const auto& row : rows)
        EXPECT_EQ(RenderFrameOf(Tilt(row.quality, row.mode, row.downsample, row.limit), 64, 32), row.expected)
            << row.quality << " " << row.mode;
    auto* tilt = Tilt(1, 0, 0, 5.0f);
    // The camera's depth mode is read after the behaviours have run, without any frame being
    // rendered.
    RunBehaviours();
    // Only the lowest bit is tested, so other depth modes set on the camera do not matter.
    EXPECT_EQ(static_cast<int32_t>(tilt->GetComponent<KavelEngine::Camera>()->get_depthTextureMode()) & 1, 1);
}

// Every effect runs a 1 x 1 source without a crash, its temporaries back in the pool.
TEST_F(LensEffectTest, OneTexelSourcesRunEveryEffect)
{
    // Integer halving or quartering of 1 gives 0, which makes this the edge case for every size
    // computed from the source. No trace is compared here.
    auto* blur = AddBehaviour<kvfx::BlurEffect>(true, [&](kvfx::BlurEffect& e) { e.blurShader = S("Cone", 1); });
    auto* optimized =
        AddBehaviour<kvfx::OptimizedBlurEffect>(true, [&](kvfx::OptimizedBlurEffect& e) { e.blurShader = S("O", 5); });
    RenderFrameOf(blur, 1, 1);
    RenderFrameOf(optimized, 1, 1);
    // Blur and intensity are above zero so that the prepass and its temporaries run too; the tilt
    // shift below uses a downsample of 1 for the same reason.
    RenderFrameOf(Vignette(0.5f, 0.5f), 1, 1);
    RenderFrameOf(Tilt(2, 1, 1, 5.0f), 1, 1);
}

// The sepia material: made lazily with hide flags 61, destroyed by
// OnDisable, made again after enabling, the frame the same all along; Start
// disables silently without a usable shader; a missing shader copies.
TEST_F(LensEffectTest, SepiaToneMaterialLife)
{
    auto* sepia = AddBehaviour<kvfx::SepiaToneEffect>(true, [&](kvfx::SepiaToneEffect& e) { e.shader = S("Sepia", 1); });
    RunBehaviours();
    // Start alone must not make the material; the first frame does.
    EXPECT_FALSE(sepia->m_Material);
    const Trace first = RenderFrameOf(sepia, 64, 32);
    EXPECT_EQ(first, (Trace{"blit source>destination pass -1 64x32 f0"}));
    // The pointer is kept before disabling, because afterwards it is the only way to ask about the
    // destroyed object.
    KavelEngine::Material* made = sepia->m_Material.object();
    EXPECT_EQ(static_cast<int32_t>(made->get_hideFlags()), 61);
    EngineBehaviourOf(sepia)->SetEnabled(false);
    EXPECT_FALSE(kvapi::Ref<KavelEngine::Material>(made));
    EngineBehaviourOf(sepia)->SetEnabled(true);
    EXPECT_EQ(RenderFrameOf(sepia, 64, 32), first);
    EXPECT_TRUE(sepia->m_Material);

    // The capabilities are global. They are off only while these two effects start, and are
    // restored before the third is added, so that one can be disabled only because of its shader.
    GetGraphicsCaps().hasRenderTextures = false;
    auto* unsupportedDevice = AddBehaviour<kvfx::SepiaToneEffect>(true, [&](auto& e) { e.shader = S("Sepia", 1); });
    auto* noShader = AddBehaviour<kvfx::SepiaToneEffect>();
    // Cleared once for both runs below, so the zero count covers all three effects.
    log.clear();
    RunBehaviours();
    GetGraphicsCaps().hasRenderTextures = true;
    // This shader object exists but its source is not valid shader text, so a null check alone
    // would let it through.
    auto* badShader = AddBehaviour<kvfx::SepiaToneEffect>(
        true, [&](auto& e) { e.shader = ScriptWrapperOf<KavelEngine::Shader>(MakeShader("not a shader at all")); });
    RunBehaviours();
    for (auto* effect : {unsupportedDevice, noShader, badShader})
        EXPECT_FALSE(EngineBehaviourOf(effect)->GetEnabled());
    EXPECT_EQ(log.Count("Sepia"), 0);
    // The frame is requested from an effect that has just been shown to be disabled, and it still
    // has to fill the destination.
    EXPECT_EQ(RenderFrameOf(noShader, 64, 32), (Trace{"copy source>destination"}));
}

// The rotated distortion: a flipped source negates the angle in the matrix
// and in the radians, and sends 1 - centre y; the two obsolete copies.
TEST_F(LensEffectTest, RotatedDistortionFollowsTheFlip)
{
    // One material serves both rows and the last copy, so each draw has to set all its values
    // again.
    auto* material = kvfx::NewEffectMaterial(S("Twirl", 1), 52);
    const struct
    {
        bool flipped;
        // These are the values expected in the trace; the call below passes 30 and 0.25 in both
        // rows. Flipped, the centre becomes 1 - 0.25 = 0.75.
        float angle, centerY;
    } rows[] = {{false, 30.0f, 0.25f}, {true, -30.0f, 0.75f}};
    for (const auto& row : rows)
    {
        RenderTexture* source = MakeTexture(64, 32);
        if (row.flipped)
            FlipTexelSize(*source);
        // Confirms that the script side sees the flip; otherwise the second row would repeat the
        // first without testing anything.
        ASSERT_EQ(WrapperOf(source)->get_texelSize().y < 0.0f, row.flipped);
        TheTrace().Name(source, "source");
        const Trace trace = Traced(
            [&] { kvfx::DistortionHelper::DrawRotatedDistortion(material, WrapperOf(source), WrapperOf(m_Destination),
                                                                30.0f, 0.5f, 0.25f, 0.1f, 0.2f); });
        // Searching backwards from position 0 tests for a prefix. The first two numbers are the
        // cosine and sine of the angle, 0.8660254 and 0.5 for 30 degrees; a negated angle changes
        // only the sign of the sine. The remaining elements are not compared.
        EXPECT_EQ(trace.at(0).rfind(std::string("matrix _RotationMatrix 0.8660254 ") + (row.flipped ? "-0.5 " : "0.5 "), 0),
                  0u)
            << trace.at(0);
        EXPECT_EQ(trace.at(1), "vector _CenterRadius (0.5, " + TraceNumber(row.centerY) + ", 0.1, 0.2)");
        // The factor is pi / 180, so 30 degrees are sent as about 0.5236 radians.
        EXPECT_EQ(trace.at(2), "float _Angle " + TraceNumber(row.angle * 0.017453292f));
    }
    EXPECT_EQ(Traced([&] { kvfx::DistortionHelper::CopyTexture(WrapperOf(m_Source), WrapperOf(m_Destination)); }),
              (Trace{"copy source>destination"}));
    // Without a pass argument the blit records pass -1. The size is 640 x 480 because this uses
    // the fixture's own textures, not the 64 x 32 ones made in the loop.
    EXPECT_EQ(Traced([&]
                     { kvfx::DistortionHelper::CopyWithMaterial(WrapperOf(m_Source), WrapperOf(m_Destination), material); }),
              (Trace{"blit source>destination pass -1 640x480 f0"}));
}
} // namespace effects_test
