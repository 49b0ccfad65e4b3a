// The family's base on the engine: the material made once and remade when
// destroyed, the support check of Start, the material's life across
// disabling, Apply on both kinds of texture, and the small helpers.
#include "Game/ImageEffects/BlurEffects.h"
#include "Game/ImageEffects/EffectProperties.h"
#include "Game/ImageEffects/ToneCorrections.h"
#include "Platform/ScriptRuntime/Metadata.h"
#include "Game/ImageEffects/Tests/EffectFixture.h"
#include "Runtime/Camera/Camera.h"
#include "ScriptAPI/Rendering/Camera.h"
#include "Runtime/Camera/ImageFilters.h"
#include "Runtime/Camera/RenderLoop.h"
#include "Runtime/Core/Tests/LogCapture.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Textures/Texture/Texture2D.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

namespace effects_test
{
namespace
{
using kvfx::ColorEffectBase;
using kvfx::EffectUtils;

class ColorEffectBaseTest : public EffectTest
{
};

::Material* EngineMaterialOf(ColorEffectBase* effect)
{
    return reinterpret_cast<::Material*>(effect->runtimeMaterial.object()->m_NativePtr.value);
}
} // namespace

// One material with hide flags 61 on the effect's shader, given back again;
// destroyed from outside, the next property call makes a new one.
TEST_F(ColorEffectBaseTest, GetMaterialMakesOneMaterialAndRemakesADestroyedOne)
{
    Shader* shader = MakeEffectShader("Negative", 2);
    auto* effect = AddEffect<kvfx::Negative>(shader);
    ASSERT_NE(effect, nullptr);
    EXPECT_FALSE(effect->runtimeMaterial);
    KavelEngine::Material* first = effect->GetMaterial();
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(effect->GetMaterial(), first);
    EXPECT_EQ(static_cast<int32_t>(first->get_hideFlags()), 61);
    EXPECT_EQ(EngineMaterialOf(effect)->GetShader(), shader);

    KavelEngine::Object::DestroyImmediate(first);
    RenderFrame(effect);
    ASSERT_TRUE(effect->runtimeMaterial);
    EXPECT_NE(effect->runtimeMaterial.object(), first);
    EXPECT_EQ(EngineMaterialOf(effect)->GetShader(), shader);
}

// No image-effect support, a missing shader or an unsupported one: one
// warning and the effect disables itself; a shader given later changes
// nothing, as Start does not run again.
TEST_F(ColorEffectBaseTest, StartDisablesTheEffectOnceWithAWarning)
{
    enum class Case
    {
        NoSupport,
        NoShader,
        Unsupported
    };
    const struct
    {
        Case what;
        const char* warning;
    } rows[] = {
        {Case::NoSupport, "Image effects are not supported"},
        {Case::NoShader, "is missing or not supported"},
        {Case::Unsupported, "is missing or not supported"},
    };
    for (const auto& row : rows)
    {
        SCOPED_TRACE(row.warning);
        GetGraphicsCaps().hasRenderTextures = row.what != Case::NoSupport;
        Shader* shader = row.what == Case::NoShader      ? nullptr
                         : row.what == Case::Unsupported ? MakeShader("not a shader at all")
                                                         : MakeEffectShader("Negative", 2);
        auto* effect = AddEffect<kvfx::Negative>(shader);
        ASSERT_NE(effect, nullptr);
        log.clear();
        RunBehaviours();
        EXPECT_FALSE(EngineBehaviourOf(effect)->GetEnabled());
        EXPECT_EQ(log.Count(row.warning), 1);
        EXPECT_EQ(log.Count("Negative"), 1);

        GetGraphicsCaps().hasRenderTextures = true;
        effect->EffectShader = ScriptWrapperOf<KavelEngine::Shader>(MakeEffectShader("Negative", 2));
        RunBehaviours();
        EXPECT_FALSE(EngineBehaviourOf(effect)->GetEnabled());
        EXPECT_EQ(log.Count("is disabled"), 1);
    }
}

// Disabling destroys the material; enabling again makes a new one on the
// same shader at the next frame, with no second support check.
TEST_F(ColorEffectBaseTest, DisablingDestroysTheMaterialAndTheNextFrameRemakesIt)
{
    Shader* shader = MakeEffectShader("Negative", 2);
    auto* effect = AddEffect<kvfx::Negative>(shader);
    RunBehaviours();
    RenderFrame(effect);
    KavelEngine::Material* first = effect->runtimeMaterial.object();
    ASSERT_TRUE(effect->runtimeMaterial);

    EngineBehaviourOf(effect)->SetEnabled(false);
    EXPECT_FALSE(effect->runtimeMaterial);
    GetGraphicsCaps().hasRenderTextures = false; // a second check would disable it
    log.clear();
    EngineBehaviourOf(effect)->SetEnabled(true);
    RunBehaviours();
    RenderFrame(effect);
    GetGraphicsCaps().hasRenderTextures = true;
    EXPECT_EQ(log.Count("not supported"), 0);
    EXPECT_TRUE(EngineBehaviourOf(effect)->GetEnabled());
    ASSERT_TRUE(effect->runtimeMaterial);
    EXPECT_NE(effect->runtimeMaterial.object(), first);
    EXPECT_EQ(EngineMaterialOf(effect)->GetShader(), shader);
}

// A render texture goes straight to OnRenderImage; a 2D texture is copied
// into a default-format temporary of its size first, which is back in the
// pool afterwards.
TEST_F(ColorEffectBaseTest, ApplyCopiesAPlainTextureThroughATemporary)
{
    auto* effect = AddEffect<kvfx::Negative>(MakeEffectShader("Negative", 2));
    KavelEngine::RenderTexture* destination = WrapperOf(m_Destination);
    EXPECT_EQ(Traced([&] { effect->Apply(WrapperOf(m_Source), destination); }),
              (Trace{"float _Amount 1", "blit source>destination pass 0 640x480 f0"}));

    ::Texture2D* plain = ::Texture2D::CreateForScript(48, 24, kTexFormatRGBA32, false, false, 0);
    plain->SetName("plain");
    made.push_back(plain);
    EXPECT_EQ(Traced([&] { effect->Apply(ScriptWrapperOf<KavelEngine::Texture>(plain), destination); }),
              (Trace{"temp T1 48x24 f7", "copy plain>T1", "float _Amount 1", "blit T1>destination pass 0 640x480 f0",
                     "release T1"}));
}

TEST_F(ColorEffectBaseTest, HelpersFollowTheirFormulas)
{
    const struct
    {
        float x;
        float frac;
    } fracs[] = {{-1.75f, 0.25f}, {-0.25f, 0.75f}, {2.5f, 0.5f}, {3.0f, 0.0f}};
    for (const auto& row : fracs)
        EXPECT_FLOAT_EQ(EffectUtils::Frac(row.x), row.frac) << row.x;
    EXPECT_TRUE(EffectUtils::Approximately(0.1f, 0.1009f, 0.001f));
    EXPECT_TRUE(EffectUtils::Approximately(0.0005f, 0.0f, 0.001f));
    EXPECT_FALSE(EffectUtils::Approximately(0.002f, 0.0f, 0.001f));
    EXPECT_FALSE(EffectUtils::IsLinear());
    SetLinearColorSpace(true);
    EXPECT_TRUE(EffectUtils::IsLinear());
}

// Every role resolves to one property name, distinct from every other role's.
TEST_F(ColorEffectBaseTest, EachSharedRoleHasItsOwnName)
{
    namespace p = kvfx::props;
    const std::vector<std::string> roles = {
        p::kAmount, p::kParams,   p::kParams1,       p::kParams2, p::kThreshold, p::kBlurredTex, p::kDirection,
        p::kContrastCoeff, p::kRed, p::kGreen, p::kBlue, p::kWhite, p::kFillColor, p::kCenter, p::kTexelSize,
        p::kScale, p::kRange, p::kRampTex, p::kLookupTex};
    std::set<std::string> distinct(roles.begin(), roles.end());
    EXPECT_EQ(distinct.size(), roles.size());
    for (const std::string& role : roles)
        EXPECT_EQ(role[0], '_') << role;
}

// The frame road: the behaviour becomes a filter of its game object's camera,
// and the camera's chain calls its OnRenderImage with the chain's source.
TEST_F(ColorEffectBaseTest, AnEffectRunsInItsCamerasFilterChain)
{
    static MonoBehaviourModuleHooks hooks;
    hooks.addImageFilter = [](Component& camera, const MonoBehaviourImageFilter& filter)
    {
        ImageFilter added;
        added.component = static_cast<Component*>(filter.behaviour);
        added.renderFunc = filter.callback;
        added.transformsToLDR = filter.transformsToLDR;
        added.afterOpaque = filter.opaque;
        static_cast<Camera&>(camera).AddImageFilter(added);
    };
    SetMonoBehaviourModuleHooks(&hooks);
    auto* effect = AddEffect<kvfx::Negative>(MakeEffectShader("Negative", 2));
    RunBehaviours();
    EngineBehaviourOf(effect)->AddImageEffects();
    ImageFilters& filters = CameraOf(effect)->GetRenderLoop().GetImageFilters();
    ASSERT_EQ(filters.GetAfterEverythingFilters().size(), 1u);
    // The chain takes its two temporaries and gives both back.
    const Trace trace = Traced(
        [&]
        {
            filters.Prepare(false, false, 1);
            TheTrace().Name(filters.GetFinalChainSource(false, false), "camera image");
            filters.DoRender(Context(), m_Destination, false, false, false, false);
        });
    EXPECT_EQ(trace, (Trace{"float _Amount 1", "blit camera image>destination pass 0 640x480 f0"}));
}

namespace
{
// The annotation of class A on a class or field record, made, or null.
template <class A> A* AnnotationOf(const std::vector<srt::Attribute>& attributes)
{
    for (const srt::Attribute& attribute : attributes)
        if (attribute.klass == srt::ClassOf<A>() && attribute.create)
            return static_cast<A*>(attribute.create());
    return nullptr;
}
const srt::Field* FieldNamed(const srt::Class* klass, const char* name)
{
    for (const srt::Field* field : klass->fields)
        if (field->name == name)
            return field;
    return nullptr;
}
} // namespace

// The base requires a camera and stays out of the menu; each effect has its
// path under the family's root, a help page and its fields' inspector limits.
TEST_F(ColorEffectBaseTest, EffectsCarryTheirInspectorMetadata)
{
    using namespace KavelEngine;
    const srt::Class* base = srt::ClassOf<ColorEffectBase>();
    auto* required = AnnotationOf<RequiredComponentAttribute>(base->attributes);
    ASSERT_NE(required, nullptr);
    ASSERT_NE(required->m_Type0, nullptr);
    EXPECT_EQ(reinterpret_cast<const srt::Class*>(required->m_Type0->_impl.value), srt::ClassOf<KavelEngine::Camera>());
    auto* baseMenu = AnnotationOf<ComponentMenuPathAttribute>(base->attributes);
    ASSERT_NE(baseMenu, nullptr);
    EXPECT_EQ(srt::StringToUTF8(baseMenu->m_MenuPath), "");

    const srt::Class* grainy = srt::ClassOf<kvfx::GrainyBlur>();
    auto* menu = AnnotationOf<ComponentMenuPathAttribute>(grainy->attributes);
    ASSERT_NE(menu, nullptr);
    EXPECT_EQ(srt::StringToUTF8(menu->m_MenuPath), "Colour Effects/Blur Effects/Grainy Blur");
    EXPECT_NE(AnnotationOf<HelpLinkAttribute>(grainy->attributes), nullptr);
    EXPECT_EQ(AnnotationOf<RequiredComponentAttribute>(grainy->attributes), nullptr);
    const srt::Field* radius = FieldNamed(grainy, "Radius");
    ASSERT_NE(radius, nullptr);
    auto* lower = AnnotationOf<MinValueAttribute>(radius->attributes);
    ASSERT_NE(lower, nullptr);
    EXPECT_EQ(lower->min, 0.0f);
    auto* tip = AnnotationOf<TooltipAttribute>(radius->attributes);
    ASSERT_NE(tip, nullptr);
    EXPECT_EQ(srt::StringToUTF8(tip->tooltip), "Blur radius.");

    const srt::Field* cutoff = FieldNamed(srt::ClassOf<kvfx::Threshold>(), "JitterRange");
    ASSERT_NE(cutoff, nullptr);
    auto* range = AnnotationOf<RangeAttribute>(cutoff->attributes);
    ASSERT_NE(range, nullptr);
    EXPECT_EQ(range->min, 0.0f);
    EXPECT_EQ(range->max, 128.0f);
    EXPECT_EQ(srt::StringToUTF8(AnnotationOf<TooltipAttribute>(cutoff->attributes)->tooltip),
              "Aomunt of randomization.");
}
} // namespace effects_test
