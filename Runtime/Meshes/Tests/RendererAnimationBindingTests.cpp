#include "Runtime/Core/Math/Color.h"
#include "Runtime/Core/Modules/EnlightenInterface.h"
#include "Runtime/Core/Modules/ModuleInterfaces.h"
#include "Runtime/Meshes/RendererAnimationBinding.h"
#include "Runtime/Meshes/Tests/RendererTestSupport.h"
#include "Runtime/Objects/Tests/FakeAnimationModule.h"
#include "Runtime/Shaders/FastPropertyName.h"
#include "Runtime/Shaders/ShaderPropertySheet.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace
{
class RecordingEnlighten : public IEnlighten
{
public:
    bool UpdateRendererEmission(Renderer& renderer, const ColorRGBA& color) override
    {
        updates.emplace_back(&renderer, color);
        return true;
    }
    bool UpdateRendererMaterials(int32_t) override { return false; }
    void SceneLoaded(int32_t) override {}
    void UpdateSceneData(const std::string&) override {}
    void UpdateAllMaterials() override {}
    std::vector<std::pair<Renderer*, ColorRGBA>> updates;
};

class RendererAnimationBindingTest : public RendererTest
{
protected:
    void SetUp() override
    {
        RendererTest::SetUp();
        SetIAnimation(&animation);
        Renderer::CleanupAnimationBindings();
        Renderer::InitializeAnimationBindings();
    }
    void TearDown() override
    {
        Renderer::CleanupAnimationBindings();
        SetIAnimation(nullptr);
        SetIEnlighten(nullptr);
        RendererTest::TearDown();
    }

    const IAnimationBinding& Binding(int32_t type) { return *animation.slots[type]; }

    // The bound curve of a path on the renderer; attribute ~0 when not bound.
    BoundCurve Bind(int32_t type, Renderer& renderer, const char* path, bool pptrCurve)
    {
        GenericBinding generic;
        BoundCurve bound;
        bound.targetObject = &renderer;
        bound.boundAttribute = ~0u;
        if (Binding(type).GenerateBinding(path, pptrCurve, generic))
            Binding(type).BindValue(renderer, generic, bound);
        return bound;
    }

    Material* MakeMaterialWithColor(const char* name, const ColorRGBA& color)
    {
        Material* material = Material::CreateMaterialObject();
        FastPropertyName property;
        property.Init(name);
        material->SetColor(property, color);
        return material;
    }

    FakeAnimationModule animation;
};

TEST_F(RendererAnimationBindingTest, RegistersThreeBindingsForRenderersOnlyWithAnAnimationModule)
{
    EXPECT_EQ(animation.classes, (std::vector<std::pair<int32_t, int32_t>>{{25, 21}, {25, 22}, {25, 26}}));
    for (int32_t type : {21, 22, 26})
        EXPECT_NE(animation.slots[type], nullptr) << type;
    Renderer::CleanupAnimationBindings();
    for (int32_t type : {21, 22, 26})
        EXPECT_EQ(animation.slots[type], nullptr) << type;

    FakeAnimationModule later;
    SetIAnimation(nullptr);
    Renderer::InitializeAnimationBindings();
    SetIAnimation(&later);
    Renderer::CleanupAnimationBindings();
    EXPECT_TRUE(later.classes.empty());
}

TEST_F(RendererAnimationBindingTest, MaterialReferencePathsBindNonNegativeIndicesOnObjectCurves)
{
    struct Case
    {
        const char* path;
        bool pptrCurve;
        bool bound;
        uint32_t index;
    };
    const Case cases[] = {
        {"m_Materials.Array.data[1]", true, true, 1},
        {"m_Materials.Array.data[12]", true, true, 12},
        {"m_Materials.Array.data[1]", false, false, 0},
        {"m_Materials.Array.data[-1]", true, false, 0},
        {"m_Materials.Array.data[-2]", true, false, 0},
        {"m_Materials.Array.data[]", true, false, 0},
        {"m_Materials.Array.data[3", true, false, 0},
        {"m_Materials.Array.data[99999999999]", true, false, 0},
        {"m_Materials.Array.size", true, false, 0},
        {nullptr, true, false, 0},
    };
    for (const Case& c : cases)
    {
        GenericBinding generic;
        EXPECT_EQ(Binding(21).GenerateBinding(c.path, c.pptrCurve, generic), c.bound) << (c.path ? c.path : "null");
        if (c.bound)
            EXPECT_EQ(generic.attribute, c.index) << c.path;
    }

    TestRendererComponent& renderer = MakeRenderer("materials");
    Material* first = Material::CreateMaterialObject();
    Material* second = Material::CreateMaterialObject();
    Material* replacement = Material::CreateMaterialObject();
    renderer.SetMaterialCount(2);
    renderer.SetMaterial(PPtr<Material>(first->GetInstanceID()), 0);
    renderer.SetMaterial(PPtr<Material>(second->GetInstanceID()), 1);

    GenericBinding generic;
    BoundCurve beyond;
    beyond.targetObject = &renderer;
    ASSERT_TRUE(Binding(21).GenerateBinding("m_Materials.Array.data[2]", true, generic));
    EXPECT_EQ(Binding(21).BindValue(renderer, generic, beyond), Material::kClassID);
    Binding(21).SetPPtrValue(beyond, replacement->GetInstanceID());
    EXPECT_EQ(renderer.GetMaterialCount(), 2);
    EXPECT_EQ(Binding(21).GetPPtrValue(beyond), 0);

    const BoundCurve last = Bind(21, renderer, "m_Materials.Array.data[1]", true);
    EXPECT_EQ(Binding(21).GetPPtrValue(last), second->GetInstanceID());
    Binding(21).SetPPtrValue(last, replacement->GetInstanceID());
    EXPECT_EQ(renderer.GetMaterial(1), replacement->GetInstanceID());
    EXPECT_EQ(renderer.GetMaterial(0), first->GetInstanceID());
    Binding(21).SetFloatValue(last, 5.0f);
    EXPECT_EQ(Binding(21).GetFloatValue(last), 0.0f);
}

TEST_F(RendererAnimationBindingTest, ShaderPropertyPathsGiveKindAndComponent)
{
    struct Case
    {
        const char* path;
        bool pptrCurve;
        bool bound;
        const char* name;
        uint32_t component, kind;
    };
    const Case cases[] = {
        {"material._Color.r", false, true, "_Color", 0, 1},
        {"material._Color.a", false, true, "_Color", 3, 1},
        {"material._Offset.z", false, true, "_Offset", 2, 0},
        {"material._Offset.w", false, true, "_Offset", 3, 0},
        {"material._Glossiness", false, true, "_Glossiness", 0, 2},
        {"material._Color.rgb", false, false, "", 0, 0},
        {"material._Color.q", false, false, "", 0, 0},
        {"material._Color.", false, false, "", 0, 0},
        {"material..r", false, false, "", 0, 0},
        {"material.", false, false, "", 0, 0},
        {"material._Color.r", true, false, "", 0, 0},
        {"materials._Color.r", false, false, "", 0, 0},
    };
    TestRendererComponent& renderer = MakeRenderer("properties");
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.path);
        GenericBinding generic;
        ASSERT_EQ(Binding(22).GenerateBinding(c.path, c.pptrCurve, generic), c.bound);
        if (!c.bound)
            continue;
        EXPECT_EQ(generic.attribute & 0x0FFFFFFFu, ComputePropertyNameHash(c.name) & 0x0FFFFFFFu);
        EXPECT_EQ((generic.attribute >> 28) & 3u, c.component);
        EXPECT_EQ(generic.attribute >> 30, c.kind);

        BoundCurve bound;
        EXPECT_EQ(Binding(22).BindValue(renderer, generic, bound), 100002);
        FastPropertyName id;
        id.Init(c.name);
        EXPECT_EQ(bound.boundAttribute & 0x0FFFFFFFu, static_cast<uint32_t>(id.index) & 0x0FFFFFFFu);
        EXPECT_EQ(bound.boundAttribute & 0xF0000000u, generic.attribute & 0xF0000000u);
    }
}

TEST_F(RendererAnimationBindingTest, ReadsPreferTheOverridesThenTheFirstMaterialWithTheProperty)
{
    TestRendererComponent& renderer = MakeRenderer("reads");
    Material* without = MakeMaterialWithColor("_Tint", ColorRGBA(1, 1, 1, 1));
    Material* with = MakeMaterialWithColor("_Color", ColorRGBA(0.1f, 0.2f, 0.3f, 0.4f));
    FastPropertyName glossiness;
    glossiness.Init("_Glossiness");
    with->SetFloat(glossiness, 0.7f);
    renderer.SetMaterialCount(3);
    renderer.SetMaterial(PPtr<Material>(without->GetInstanceID()), 0);
    renderer.SetMaterial(PPtr<Material>(with->GetInstanceID()), 1);

    const BoundCurve alpha = Bind(22, renderer, "material._Color.a", false);
    const BoundCurve red = Bind(22, renderer, "material._Color.r", false);
    const BoundCurve gloss = Bind(22, renderer, "material._Glossiness", false);
    const BoundCurve missing = Bind(22, renderer, "material._Missing", false);
    ASSERT_EQ(renderer.GetPropertyBlock(), nullptr);
    EXPECT_FLOAT_EQ(Binding(22).GetFloatValue(alpha), 0.4f);
    EXPECT_FLOAT_EQ(Binding(22).GetFloatValue(gloss), 0.7f);
    EXPECT_EQ(Binding(22).GetFloatValue(missing), 0.0f);

    // A write adds the colour to the overrides, starting from zero.
    Binding(22).SetFloatValue(red, 0.9f);
    ASSERT_NE(renderer.GetPropertyBlock(), nullptr);
    EXPECT_FLOAT_EQ(Binding(22).GetFloatValue(red), 0.9f);
    EXPECT_EQ(Binding(22).GetFloatValue(alpha), 0.0f);
    // Not in the overrides: the material still answers.
    EXPECT_FLOAT_EQ(Binding(22).GetFloatValue(gloss), 0.7f);
    Binding(22).SetFloatValue(gloss, 0.25f);
    EXPECT_FLOAT_EQ(Binding(22).GetFloatValue(gloss), 0.25f);
    EXPECT_FLOAT_EQ(with->GetFloat(glossiness), 0.7f);
}

TEST_F(RendererAnimationBindingTest, EmissiveBlueReachesRealtimeGIOnlyWithARealtimeLightmap)
{
    RecordingEnlighten enlighten;
    SetIEnlighten(&enlighten);
    struct Case
    {
        const char* path;
        uint16_t dynamicLightmapIndex;
        bool updated;
    };
    const Case cases[] = {
        {"material._EmissionColor.r", 0, false},     {"material._EmissionColor.g", 0, false},
        {"material._EmissionColor.b", 0, true},      {"material._EmissionColor.a", 0, false},
        {"material._EmissionColor.b", 0xFFFD, true}, {"material._EmissionColor.b", 0xFFFE, false},
        {"material._EmissionColor.z", 3, true},      {"material._Color.b", 0, false},
    };
    for (const Case& c : cases)
    {
        TestRendererComponent& renderer = MakeRenderer(c.path);
        renderer.GetRendererData().dynamicLightmapIndex = c.dynamicLightmapIndex;
        enlighten.updates.clear();
        Binding(22).SetFloatValue(Bind(22, renderer, "material._EmissionColor.r", false), 0.5f);
        enlighten.updates.clear();
        Binding(22).SetFloatValue(Bind(22, renderer, c.path, false), 0.25f);
        ASSERT_EQ(enlighten.updates.size(), c.updated ? 1u : 0u) << c.path << " " << c.dynamicLightmapIndex;
        if (c.updated)
        {
            EXPECT_EQ(enlighten.updates[0].first, &renderer);
            EXPECT_FLOAT_EQ(enlighten.updates[0].second.r, 0.5f);
            EXPECT_FLOAT_EQ(enlighten.updates[0].second.b, 0.25f);
        }
    }
    // Without the module the write still lands.
    SetIEnlighten(nullptr);
    TestRendererComponent& renderer = MakeRenderer("no module");
    const BoundCurve blue = Bind(22, renderer, "material._EmissionColor.b", false);
    Binding(22).SetFloatValue(blue, 0.75f);
    EXPECT_FLOAT_EQ(Binding(22).GetFloatValue(blue), 0.75f);
}

TEST_F(RendererAnimationBindingTest, ReceiveShadowsFollowsTheValueBeyondASmallDeadZone)
{
    TestRendererComponent& renderer = MakeRenderer("shadows");
    GenericBinding generic;
    ASSERT_TRUE(Binding(26).GenerateBinding("m_ReceiveShadows", false, generic));
    BoundCurve bound;
    bound.targetObject = &renderer;
    EXPECT_EQ(Binding(26).BindValue(renderer, generic, bound), 100001);
    for (const auto& [value, on] : {std::pair{0.0005f, false}, {-1.0f, true}, {0.0f, false}, {0.002f, true},
                                   {-0.0005f, false}})
    {
        Binding(26).SetFloatValue(bound, value);
        EXPECT_EQ((renderer.GetRendererData().flags & kReceiveShadowsFlag) != 0, on) << value;
        EXPECT_EQ(Binding(26).GetFloatValue(bound), on ? 1.0f : 0.0f) << value;
    }
}
} // namespace
