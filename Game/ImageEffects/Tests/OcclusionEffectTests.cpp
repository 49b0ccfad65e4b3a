// Ambient occlusion and ambient obscurance on the recording device: their
// support checks, clamps, values and blit sequences.
#include "Game/ImageEffects/DepthOfFieldEffects.h"
#include "Game/ImageEffects/NoiseEffects.h"
#include "Game/ImageEffects/OcclusionEffects.h"
#include "Game/ImageEffects/Tests/EffectFixture.h"
#include "Runtime/Core/Tests/LogCapture.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Shaders/GraphicsCaps.h"
#include "Runtime/Textures/Texture/Texture2D.h"
#include "ScriptAPI/Math/Matrix4x4.h"
#include "ScriptAPI/Rendering/Camera.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

namespace effects_test
{
namespace
{
// The fixture puts an occlusion or obscurance effect beside a camera, lets a test adjust its
// fields, then compares the list of device commands that RenderFrameOf returns. Temporaries in
// that list are numbered T1, T2 and so on in order of allocation, so the expected lines also fix
// the order in which targets are taken and released. The format flag at index 1 of the graphics
// caps is shared beyond a single test, so this class saves and restores it.
class OcclusionEffectTest : public EffectTest
{
protected:
    // The caps object is not owned by the fixture, so a value of false left behind by one test
    // would make the effects of later tests report themselves unsupported. It is put back before
    // the base class tears down.
    void TearDown() override
    {
        GetGraphicsCaps().renderTextureFormatSupported[1] = m_SavedDepthFormat;
        EffectTest::TearDown();
    }
    // The pass count matters as much as the name, because the occlusion effect's support check
    // compares it with five.
    KavelEngine::Shader* S(const char* name, int32_t passes)
    {
        return ScriptWrapperOf<KavelEngine::Shader>(MakeEffectShader(name, passes));
    }
    // The shader is assigned before the caller's configure runs, so configure can replace it, even
    // with null. Both happen ahead of RunBehaviours, so Start already sees the final fields, and
    // the returned effect has its support decided. An empty configure is skipped; calling an empty
    // std::function would throw.
    kvfx::AmbientOcclusionEffect* Occlusion(int32_t passes = 5,
                                            const std::function<void(kvfx::AmbientOcclusionEffect&)>& configure = {})
    {
        auto* effect = AddBehaviour<kvfx::AmbientOcclusionEffect>(true,
                                                                  [&](kvfx::AmbientOcclusionEffect& e)
                                                                  {
                                                                      e.occlusionShader = S("Occlusion", passes);
                                                                      if (configure)
                                                                          configure(e);
                                                                  });
        RunBehaviours();
        return effect;
    }
    // Unlike Occlusion, this does not run the behaviours. Its callers go on to RenderFrameOf
    // before they look at the effect's material or the camera's mode. Passing {} gives an empty
    // function and so leaves the effect at its defaults apart from the shader.
    kvfx::AmbientObscuranceEffect* Obscurance(const std::function<void(kvfx::AmbientObscuranceEffect&)>& configure)
    {
        return AddBehaviour<kvfx::AmbientObscuranceEffect>(true,
                                                           [&](kvfx::AmbientObscuranceEffect& e)
                                                           {
                                                               e.obscuranceShader = S("Obscurance", 5);
                                                               if (configure)
                                                                   configure(e);
                                                           });
    }
    // The camera is looked up from the effect itself, so it is the one on the same game object,
    // whose projection, clip plane and depth mode the frame uses.
    KavelEngine::Camera* ScriptCamera(KavelEngine::MonoBehaviour* effect)
    {
        return effect->GetComponent<KavelEngine::Camera>().object();
    }
    ::Texture2D* Plain(const char* name, int32_t width, int32_t height)
    {
        ::Texture2D* texture = ::Texture2D::CreateForScript(width, height, kTexFormatRGBA32, false, false, 0);
        texture->SetName(name);
        made.push_back(texture);
        return texture;
    }
    // The initializer runs when the fixture is constructed, before the test body can change the
    // flag. Google Test builds a new fixture for each test, so the value is read afresh each time.
    bool m_SavedDepthFormat = GetGraphicsCaps().renderTextureFormatSupported[1];
};
} // namespace

// Start needs image effects, the depth format and a material of exactly
// five passes; anything else disables without a log line.
TEST_F(OcclusionEffectTest, StartNeedsFivePassesAndTheDepthFormat)
{
    // Each unsupported row differs from the first in one condition only, so a failure points at a
    // single check. The six-pass row shows that the count is compared for equality and not as a
    // minimum.
    const struct
    {
        const char* name;
        int32_t passes;
        bool depthFormat, withShader, supported;
    } rows[] = {
        {"five passes", 5, true, true, true},
        {"four passes", 4, true, true, false},
        {"six passes", 6, true, true, false},
        {"no depth format", 5, false, true, false},
        {"no shader", 5, true, false, false},
    };
    for (const auto& row : rows)
    {
        // The flag must be set before Occlusion is called, since the support check has already run
        // by the time that returns. The log is cleared in the same place so that only lines from
        // this row count.
        GetGraphicsCaps().renderTextureFormatSupported[1] = row.depthFormat;
        log.clear();
        // By now the helper has assigned the shader, so keeping the field's own value means "with
        // shader" and null removes it.
        auto* effect = Occlusion(row.passes, [&](kvfx::AmbientOcclusionEffect& e)
                                 { e.occlusionShader = row.withShader ? e.occlusionShader : nullptr; });
        EXPECT_EQ(effect->supported, row.supported) << row.name;
        // The enabled state is checked along with the field: a failed check must also switch the
        // behaviour off, not just record the result.
        EXPECT_EQ(EngineBehaviourOf(effect)->GetEnabled(), row.supported) << row.name;
        EXPECT_TRUE(log.lines().empty()) << row.name;
    }
}

// OnEnable adds the depth-and-normals bit to the camera's mode.
TEST_F(OcclusionEffectTest, EnableAddsTheDepthNormalsBit)
{
    auto* effect = Occlusion();
    KavelEngine::Camera* camera = ScriptCamera(effect);
    // Enabling inside Occlusion has already touched the mode, so it is overwritten with 1 before
    // the effect is switched off and on again. The second enable has to combine bits: 1 | 2 = 3,
    // where a plain assignment would leave 2.
    camera->set_depthTextureMode(static_cast<KavelEngine::DepthTextureMode>(1));
    EngineBehaviourOf(effect)->SetEnabled(false);
    EngineBehaviourOf(effect)->SetEnabled(true);
    EXPECT_EQ(static_cast<int32_t>(camera->get_depthTextureMode()), 3);
    auto* obscurance = Obscurance({});
    // The reverse case starts from 2 alone and expects the obscurance effect to add 1 by the end
    // of a frame, again giving 3. The bit already there must survive, because both effects share
    // this camera.
    camera->set_depthTextureMode(static_cast<KavelEngine::DepthTextureMode>(2));
    RenderFrameOf(obscurance, 16, 16);
    EXPECT_EQ(static_cast<int32_t>(camera->get_depthTextureMode()), 3) << "obscurance needs the depth bit";
}

// The occlusion frame: the target by the divisor, the far corner, the noise
// scale and parameters, the occlusion pass, the two full-size blurs and the
// multiply; the clamps stored back.
TEST_F(OcclusionEffectTest, OcclusionFrames)
{
    auto* effect = Occlusion();
    KavelEngine::Camera* camera = ScriptCamera(effect);
    const float far = camera->get_farClipPlane();
    // Half the vertical field of view, turned from degrees to radians, gives the half height of
    // the far plane: tan(fov / 2) * far. Multiplying by the aspect gives the half width, so the
    // vector points to a corner of the far plane.
    const float y = std::tan(camera->get_fieldOfView() * 0.017453292f * 0.5f) * far;
    const std::string corner = "vector _FarCorner " + TraceVector(y * camera->get_aspect(), y, far, 0.0f);
    // The default divisor of 2 turns 64x32 into 32x16 for T1. With no noise texture the noise
    // scale is the target size itself. Each blur offset is 2 over the full-size dimension, on one
    // axis at a time: 2 / 64 = 0.03125, then 2 / 32 = 0.0625. A temporary is released only after
    // the blit that reads it, and the last one stays bound until the final pass 4 has drawn.
    EXPECT_EQ(RenderFrameOf(effect, 64, 32), (Trace{
                  "temp T1 32x16 f7",
                  corner,
                  "vector _NoiseScale (32, 16, 0, 0)",
                  "vector _Params (0.4, 0.01, 1, 1.5)",
                  "blit null>T1 pass 1 32x16 f0",
                  "temp T2 64x32 f7",
                  "vector _TexelOffsetScale (0.03125, 0, 0, 0)",
                  "texture _OcclusionTexture T1",
                  "blit null>T2 pass 3 64x32 f0",
                  "release T1",
                  "temp T3 64x32 f7",
                  "vector _TexelOffsetScale (0, 0.0625, 0, 0)",
                  "texture _OcclusionTexture T2",
                  "blit source>T3 pass 3 64x32 f0",
                  "release T2",
                  "texture _OcclusionTexture T3",
                  "blit source>destination pass 4 64x32 f0",
                  "release T3"}));

    ::Texture2D* noise = Plain("rotation", 4, 8);
    // Several fields are pushed out of range at once, while blurAmount 0 and sampleLevel 2 are
    // legal choices. The noise is 4 x 8, not square, so that mixing up width and height would show
    // in the scale.
    auto* clamped = Occlusion(5,
                              [&](kvfx::AmbientOcclusionEffect& e)
                              {
                                  e.rotationNoise = ScriptWrapperOf<KavelEngine::Texture2D>(noise);
                                  e.resolutionDivisor = 0;
                                  e.radius = 2.0f;
                                  e.depthBias = 0.0f;
                                  e.occlusionStrength = 9.0f;
                                  e.occlusionFalloff = 0.0f;
                                  e.blurAmount = 0;
                                  e.sampleLevel = 2;
                              });
    // Divisor 0 becomes 1, so T1 has the full size. The noise scale is the target over the
    // texture: 64 / 4 = 16 and 32 / 8 = 4. The third parameter is the reciprocal of the clamped
    // falloff, 1 / 0.2 = 5. The sample level selects pass 2, and without a blur T1 goes straight
    // to the final pass, with the source instead of null feeding the occlusion blit.
    EXPECT_EQ(RenderFrameOf(clamped, 64, 32), (Trace{
                  "temp T1 64x32 f7",
                  corner,
                  "vector _NoiseScale (16, 4, 0, 0)",
                  "vector _Params (1, 1e-05, 5, 4)",
                  "blit source>T1 pass 2 64x32 f0",
                  "texture _OcclusionTexture T1",
                  "blit source>destination pass 4 64x32 f0",
                  "release T1"}));
    // The fields are read back because the clamps change the component itself, not just the values
    // sent to the shader. Falloff and bias are compared with float tolerance.
    EXPECT_EQ(clamped->resolutionDivisor, 1);
    EXPECT_EQ(clamped->radius, 1.0f);
    EXPECT_FLOAT_EQ(clamped->depthBias, 0.00001f);
    EXPECT_EQ(clamped->occlusionStrength, 4.0f);
    EXPECT_FLOAT_EQ(clamped->occlusionFalloff, 0.2f);
    // The divisor is held to 1 through 6, and sizes use integer division: 10 is stored as 6,
    // giving 64 / 6 = 10 by 32 / 6 = 5, while 3 is kept and gives 21 by 10.
    const struct
    {
        int32_t divisor, stored;
        const char* temporary;
    } divisors[] = {{10, 6, "temp T1 10x5 f7"}, {-3, 1, "temp T1 64x32 f7"}, {3, 3, "temp T1 21x10 f7"}};
    for (const auto& row : divisors)
    {
        auto* e = Occlusion(5, [&](kvfx::AmbientOcclusionEffect& o) { o.resolutionDivisor = row.divisor; });
        // Taking the target is the first command of the frame, so entry 0 carries its size.
        EXPECT_EQ(RenderFrameOf(e, 64, 32).at(0), row.temporary) << row.divisor;
        EXPECT_EQ(e->resolutionDivisor, row.stored);
    }
    // A 1 x 1 source at the largest divisor.
    EXPECT_EQ(RaisedBy([&] { RenderFrameOf(Occlusion(5, [](auto& o) { o.resolutionDivisor = 6; }), 1, 1); }), "");
}

// A shader lost after Start disables the effect and leaves that frame's
// destination unwritten.
TEST_F(OcclusionEffectTest, AShaderLostAfterStartDisables)
{
    auto* effect = Occlusion();
    // Without this, a Start that had already refused the effect would produce the same empty
    // frame, and the test would prove nothing about losing the shader later.
    ASSERT_TRUE(effect->supported);
    effect->occlusionShader = nullptr;
    EXPECT_EQ(RenderFrameOf(effect, 64, 32), Trace{});
    EXPECT_FALSE(EngineBehaviourOf(effect)->GetEnabled());
    EngineBehaviourOf(effect)->SetEnabled(false);
    EXPECT_FALSE(effect->occlusionMaterial) << "OnDisable destroys the material";
}

// Obscurance: projection info from the display's size (here not the
// source's), the inverse projection, the half-size computation brought
// back to full size before the blurs, and no blur with blurPasses 0.
TEST_F(OcclusionEffectTest, ObscuranceFrames)
{
    // The display is 1280x720 while the frames below use a 128x128 source, so a projection vector
    // built from the wrong size cannot match.
    TheInputs().screenWidth = 1280;
    TheInputs().screenHeight = 720;
    auto* effect = Obscurance([](kvfx::AmbientObscuranceEffect& e) { e.downsample = 1; });
    const KavelEngine::Matrix4x4 p = ScriptCamera(effect)->get_projectionMatrix();
    // The first two components are the size of a pixel step, -2 / (size * scale), with the scales
    // from matrix items 0 and 5. The last two are offsets built from items 2 and 6 over those same
    // scales.
    const std::string info =
        "vector _ProjInfo " + TraceVector(-2.0f / (1280.0f * p.get_Item(0)), -2.0f / (720.0f * p.get_Item(5)),
                                          (1.0f - p.get_Item(2)) / p.get_Item(0), (1.0f + p.get_Item(6)) / p.get_Item(5));
    const KavelEngine::Matrix4x4 inverse = p.get_inverse();
    // All sixteen items are written in linear index order, which has to be the order the trace
    // prints them in.
    std::string inverseLine = "matrix _ProjectionInv";
    for (int32_t i = 0; i < 16; ++i)
        inverseLine += " " + TraceNumber(inverse.get_Item(i));
    // These seven lines open the frame whatever the downsampling or blur, so the cases below share
    // them. _Radius2 is the square of the radius: 0.2 * 0.2 = 0.04.
    const Trace values = {info, inverseLine, "texture _RandomTexture null", "float _Radius 0.2", "float _Radius2 0.04",
                          "float _Intensity 0.5", "float _BlurFilterDistance 1.25"};
    // A downsample of 1 halves each side, 128 >> 1 = 64. Pass 4 then copies back to 128x128, so
    // both blurs work at full size. One blur round is a pair of pass 1 blits, first along (1, 0)
    // and then along (0, 1), and pass 2 combines the result with the source.
    Trace expected = values;
    expected.insert(expected.end(), {
                                        "temp T1 64x64 f7",
                                        "blit source>T1 pass 0 64x64 f0",
                                        "temp T2 128x128 f7",
                                        "blit T1>T2 pass 4 128x128 f0",
                                        "release T1",
                                        "vector _Axis (1, 0, 0, 0)",
                                        "temp T3 128x128 f7",
                                        "blit T2>T3 pass 1 128x128 f0",
                                        "release T2",
                                        "vector _Axis (0, 1, 0, 0)",
                                        "temp T4 128x128 f7",
                                        "blit T3>T4 pass 1 128x128 f0",
                                        "release T3",
                                        "texture _ObscuranceTexture T4",
                                        "blit source>destination pass 2 128x128 f0",
                                        "release T4",
                                    });
    EXPECT_EQ(RenderFrameOf(effect, 128, 128), expected);

    // Downsample keeps its default here, so T1 is already full size and pass 4 is not needed. With
    // no blur rounds either, T1 is bound directly for the combining pass.
    auto* unblurred = Obscurance([](kvfx::AmbientObscuranceEffect& e) { e.blurPasses = 0; });
    expected = values;
    expected.insert(expected.end(), {"temp T1 128x128 f7", "blit source>T1 pass 0 128x128 f0",
                                     "texture _ObscuranceTexture T1", "blit source>destination pass 2 128x128 f0",
                                     "release T1"});
    EXPECT_EQ(RenderFrameOf(unblurred, 128, 128), expected);
    // Negative and large shifts take the count modulo 32.
    for (const int32_t shift : {-31, 33})
    {
        // Both counts reduce to 1: -31 & 31 = 1 and 33 & 31 = 1, hence 128 >> 1 = 64. C++ leaves a
        // shift by a negative count, or by the full width or more, undefined, so the count has to
        // be reduced before shifting.
        auto* shifted = Obscurance([&](kvfx::AmbientObscuranceEffect& e) { e.downsample = shift; e.blurPasses = 0; });
        // Entries 0 to 6 are the shared value lines, which puts the first temporary at index 7.
        EXPECT_EQ(RenderFrameOf(shifted, 128, 128).at(7), "temp T1 64x64 f7") << shift;
    }
    auto* small = Obscurance({});
    EXPECT_EQ(RaisedBy([&] { RenderFrameOf(small, 1, 1); }), "");
}

// OnDisable destroys the material and clears the field.
TEST_F(OcclusionEffectTest, ObscuranceDisableDestroysTheMaterial)
{
    auto* effect = Obscurance({});
    // A frame is rendered first so that the effect has a material to destroy.
    RenderFrameOf(effect, 16, 16);
    // The plain pointer is kept so that the material's own state can still be asked for after the
    // effect has dropped its reference.
    KavelEngine::Material* material = effect->obscuranceMaterial.object();
    ASSERT_TRUE(kvapi::Ref<KavelEngine::Material>(material));
    EngineBehaviourOf(effect)->SetEnabled(false);
    EXPECT_FALSE(kvapi::Ref<KavelEngine::Material>(material));
    // A reference to a destroyed object also tests false, so this compares the stored pointer
    // itself to show that the field was cleared.
    EXPECT_EQ(effect->obscuranceMaterial.object(), nullptr);
}
} // namespace effects_test

namespace effects_test
{
namespace
{
// Classes are compared by identity, so an attribute derived from klass does not count. An empty
// list gives false.
bool HasAnnotation(const std::vector<srt::Attribute>& attributes, const srt::Class* klass)
{
    for (const srt::Attribute& attribute : attributes)
        if (attribute.klass == klass)
            return true;
    return false;
}
// Only the class's own method list is searched. The first match wins, so overloads are not told
// apart, and the result is null when nothing has that name.
const srt::Method* MethodNamed(const srt::Class* klass, const char* name)
{
    for (const srt::Method* method : klass->methods)
        if (method->name == name)
            return method;
    return nullptr;
}
} // namespace

// Each effect's menu path and camera requirement; both occlusion effects
// run before tone mapping (the opaque stage marker on their image pass).
TEST_F(OcclusionEffectTest, EffectsCarryTheirMenuPathsAndStages)
{
    using namespace KavelEngine;
    // The opaque column is true for the two occlusion effects alone. The other rows make sure that
    // the marker is absent where it does not belong.
    const struct
    {
        const srt::Class* klass;
        const char* menu;
        bool opaque;
    } rows[] = {
        {srt::ClassOf<kvfx::DepthOfFieldEffect>(), "Image Effects/Camera/Depth of Field (Lens Blur, Scatter, DX11)",
         false},
        {srt::ClassOf<kvfx::LegacyDepthOfFieldEffect>(), "Image Effects/Camera/Depth of Field (deprecated)", false},
        {srt::ClassOf<kvfx::FilmicNoiseAndGrainEffect>(), "Image Effects/Noise/Noise And Grain (Filmic)", false},
        {srt::ClassOf<kvfx::NoiseAndScratchesEffect>(), "Image Effects/Noise/Noise and Scratches", false},
        {srt::ClassOf<kvfx::AmbientOcclusionEffect>(), "Image Effects/Rendering/Screen Space Ambient Occlusion", true},
        {srt::ClassOf<kvfx::AmbientObscuranceEffect>(), "Image Effects/Rendering/Screen Space Ambient Obscurance",
         true},
    };
    for (const auto& row : rows)
    {
        SCOPED_TRACE(row.menu);
        bool menuFound = false;
        // The attribute entry tells its class, but the path text belongs to an instance, so one is
        // created to read it. The class is compared first, which is what makes the cast valid, and
        // entries without a create function are passed over.
        for (const srt::Attribute& attribute : row.klass->attributes)
            if (attribute.klass == srt::ClassOf<ComponentMenuPathAttribute>() && attribute.create)
                menuFound = srt::StringToUTF8(static_cast<ComponentMenuPathAttribute*>(attribute.create())->m_MenuPath) ==
                            row.menu;
        EXPECT_TRUE(menuFound);
        EXPECT_TRUE(HasAnnotation(row.klass->attributes, srt::ClassOf<RequiredComponentAttribute>()));
        const srt::Method* render = MethodNamed(row.klass, "OnRenderImage");
        // This has to be an ASSERT, since the next checks dereference the method. A failure ends
        // the whole test, leaving the remaining rows unchecked.
        ASSERT_NE(render, nullptr);
        EXPECT_EQ(HasAnnotation(render->attributes, srt::ClassOf<ImageEffectOpaque>()), row.opaque);
        EXPECT_FALSE(HasAnnotation(render->attributes, srt::ClassOf<ImageEffectTransformsToLDR>()));
    }
}
} // namespace effects_test
