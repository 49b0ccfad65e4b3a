/*
 * Checks materials through their public calls on shaders built from text: copies per owner,
 * property reads and writes, shader changes, keywords, storing and reading back, built-in
 * materials and shutdown. Most tests start from the fixture's lit shader, which declares four
 * properties, and use its error shader where another shader has to be recognised. A value that is
 * set can land in two places, the shared render data and the saved property sheet, and the tests
 * look at both. The fixture's teardown finds materials by class, while other objects a test
 * produces have to be pushed onto made.
 */
#include "Runtime/Core/Callbacks/GlobalCallbacks.h"
#include "Runtime/Player/PlayerSubsystems.h"
#include "Runtime/Serialization/PointerRemapTransfer.h"
#include "Runtime/Shaders/ComputeBuffer.h"
#include "Runtime/Shaders/ShaderKeywords.h"
#include "Runtime/Shaders/ShaderTags.h"
#include "Runtime/Shaders/Tests/MaterialTestSupport.h"

#include <gtest/gtest.h>

#include <set>

namespace material_tests
{
FastPropertyName Name(const char* text)
{
    return MaterialTestName(text);
}

// Given to a remap transfer to learn which objects a material refers to. The id is returned
// unchanged, so the visited references keep their targets; null references, whose id is 0, are
// left out, and an object met twice counts once.
class IdCollector : public GenerateIDFunctor
{
public:
    InstanceID GenerateInstanceID(InstanceID id, uint32_t) override
    {
        if (id != 0)
            ids.insert(id);
        return id;
    }
    std::set<InstanceID> ids;
};

// The registry hands out one integer per text, so tag values can be compared as numbers; -1 is
// what a tag lookup gives when it finds nothing.
int32_t TagID(const char* text)
{
    return GetShaderTagRegistry()->GetID(text);
}

TEST_F(MaterialTest, InstantiatedMaterialIsMadeOncePerRenderer)
{
    Material* shared = MakeMaterial(lit);
    shared->SetName("Mat");
    shared->EnableKeyword("K_ONE");
    shared->SetCustomRenderQueue(2500);
    Object* first = Object::Produce(TextAsset::kClassID);
    Object* second = Object::Produce(TextAsset::kClassID);
    // Only the two owners are pushed onto made. The copies created below are materials, which
    // DestroyMaterials finds by class.
    made.push_back(first);
    made.push_back(second);

    // The owner decides whether a copy is made. The shared material does not belong to first, so
    // it is copied; the copy asked for again with the same owner comes back itself; with second as
    // owner it is copied once more, and the name gets a second suffix.
    Material* own = Material::GetInstantiatedMaterial(shared, *first, true);
    ASSERT_NE(own, shared);
    EXPECT_STREQ(own->GetName(), "Mat (Instance)");
    EXPECT_EQ(own->GetInstanceOwnerID(), first->GetInstanceID());
    EXPECT_EQ(own->GetShader(), lit);
    EXPECT_EQ(own->GetShaderKeywords(), "K_ONE");
    EXPECT_EQ(own->GetCustomRenderQueue(), 2500);
    EXPECT_EQ(own->GetSavedProperties().m_Floats, shared->GetSavedProperties().m_Floats);
    // Acquiring adds a reference that has to be released again. The record must name the copy as
    // its owner, not the shared material it was made from.
    SharedMaterialData* data = own->AcquireSharedMaterialData();
    EXPECT_EQ(data->ownerInstanceID, own->GetInstanceID());
    data->ReleaseWithLabel(kMemMaterial);

    EXPECT_EQ(Material::GetInstantiatedMaterial(own, *first, true), own);
    Material* further = Material::GetInstantiatedMaterial(own, *second, true);
    ASSERT_NE(further, own);
    EXPECT_STREQ(further->GetName(), "Mat (Instance) (Instance)");
    // Changing the copy leaves the shared material alone.
    own->SetFloat(Name("_Glossiness"), 0.9f);
    // 0.5 is the default the lit shader declares, so reading it here shows that the 0.9 went only
    // to the copy's data.
    EXPECT_FLOAT_EQ(shared->GetFloat(Name("_Glossiness")), 0.5f);
}

TEST_F(MaterialTest, PropertiesReadBackFromTheRenderDataAndOnlySavedOnesAreWritten)
{
    Material* material = MakeMaterial(lit);
    // Nothing has been set yet: both values come from the defaults in the shader's Properties
    // block.
    EXPECT_FLOAT_EQ(material->GetFloat(Name("_Glossiness")), 0.5f);
    EXPECT_FLOAT_EQ(material->GetColor(Name("_Color")).r, 0.5f);

    material->SetFloat(Name("_Glossiness"), 0.75f);
    // The lit shader does not declare this name. The render data still takes it, so it reads back
    // as 3 and counts as present, but it must not turn up in the saved floats checked further
    // down.
    material->SetFloat(Name("_Undeclared"), 3.0f);
    material->SetColor(Name("_Color"), ColorRGBA(0.1f, 0.2f, 0.3f, 0.4f));
    material->SetTextureScaleAndOffset(Name("_MainTex"), Vector2f(2, 3), Vector2f(4, 5));
    EXPECT_FLOAT_EQ(material->GetFloat(Name("_Undeclared")), 3.0f);
    EXPECT_TRUE(material->HasProperty(Name("_Undeclared")));
    EXPECT_FALSE(material->HasProperty(Name("_Missing")));
    EXPECT_FLOAT_EQ(material->GetColor(Name("_Color")).g, 0.2f);
    // A name that was never set or declared reads as zero instead of failing. Alpha is the channel
    // to look at, since the declared color's alpha is not zero.
    EXPECT_EQ(material->GetFloat(Name("_Missing")), 0.0f);
    EXPECT_EQ(material->GetColor(Name("_Missing")).a, 0.0f);

    const struct
    {
        const char* name;
        // Scale fills x and y, offset fills z and w: scale (2, 3) with offset (4, 5) gives (2, 3,
        // 4, 5). An unknown texture name gives scale 1 and offset 0, which leaves coordinates
        // unchanged.
        Vector4f expected;
    } scaleOffsets[] = {{"_MainTex", Vector4f(2, 3, 4, 5)}, {"_Unknown", Vector4f(1, 1, 0, 0)}};
    for (const auto& c : scaleOffsets)
    {
        const Vector4f v = material->GetTextureScaleAndOffset(Name(c.name));
        EXPECT_EQ(v.x, c.expected.x) << c.name;
        EXPECT_EQ(v.y, c.expected.y) << c.name;
        EXPECT_EQ(v.z, c.expected.z) << c.name;
        EXPECT_EQ(v.w, c.expected.w) << c.name;
    }

    const KavelPropertySheet& saved = material->GetSavedProperties();
    EXPECT_EQ(saved.m_Floats.count(Name("_Undeclared")), 0u);
    EXPECT_FLOAT_EQ(saved.m_Floats.at(Name("_Glossiness")), 0.75f);
    EXPECT_FLOAT_EQ(saved.m_Colors.at(Name("_Color")).b, 0.3f);
    EXPECT_EQ(saved.m_TexEnvs.at(Name("_MainTex")).m_Offset.y, 5.0f);

    Texture2D* texture = static_cast<Texture2D*>(Object::Produce(Texture2D::kClassID));
    made.push_back(texture);
    material->SetTexture(Name("_MainTex"), texture);
    EXPECT_EQ(material->GetTexture(Name("_MainTex")), texture);
    // A texture name without a value gives null, not the texture set on another name.
    EXPECT_EQ(material->GetTexture(Name("_Other")), nullptr);
}

TEST_F(MaterialTest, BuffersReachTheRenderDataAsTheirHandles)
{
    Material* material = MakeMaterial(lit);
    ComputeBuffer buffer(4, 16, 0);
    // Both cases run on the same material, so the null buffer has to overwrite the handle left by
    // the first case. The property stays in the render data with the value 0; it is not removed.
    const struct
    {
        const ComputeBuffer* buffer;
        ComputeBufferID handle;
    } cases[] = {{&buffer, buffer.GetHandle()}, {nullptr, 0}};
    for (const auto& c : cases)
    {
        material->SetBuffer(Name("_Data"), c.buffer);
        SharedMaterialData* data = material->AcquireSharedMaterialData();
        int32_t count = 0;
        const void* value = data->properties.FindValue(kShaderPropertyBuffer, Name("_Data"), count);
        ASSERT_NE(value, nullptr);
        EXPECT_EQ(*static_cast<const ComputeBufferID*>(value), c.handle);
        data->ReleaseWithLabel(kMemMaterial);
    }
    // If the real buffer's handle were 0 as well, the two cases above could not be told apart.
    EXPECT_NE(buffer.GetHandle(), 0u);
}

TEST_F(MaterialTest, SetShaderResetsQueueAndRenderTypeOverride)
{
    // Starting on the error shader makes the later SetShader a real change of shader, which is
    // what triggers the resets.
    Material* material = MakeMaterial(error);
    material->SetCustomRenderQueue(3000);
    material->SetOverrideTag("RenderType", "Transparent");
    material->SetOverrideTag("Other", "Yes");
    EXPECT_EQ(material->GetTag(TagID("RenderType"), false), TagID("Transparent"));

    material->SetShader(lit);
    // -1 is the queue of a material without a custom one, so the 3000 set above is gone.
    EXPECT_EQ(material->GetCustomRenderQueue(), -1);
    EXPECT_EQ(material->GetTag(TagID("RenderType"), false), TagID("Opaque")) << "the shader's own value";
    // Only the RenderType override is dropped by the change of shader; an override under another
    // key stays.
    EXPECT_EQ(material->GetTag(TagID("Other"), false), TagID("Yes"));
    EXPECT_TRUE(material->HasProperty(Name("_Glossiness")));
    material->SetOverrideTag("Other", "");
    EXPECT_EQ(material->GetTag(TagID("Other"), false), -1);
}

TEST_F(MaterialTest, KeywordStringListsEnabledKeywordsSorted)
{
    Material* material = MakeMaterial(lit);
    // Each step works on what the one before left, so their order matters. Enabling B and then A
    // lists A first, enabling A twice lists it once, and disabling C, which was never enabled,
    // changes nothing.
    const struct
    {
        bool enable;
        const char* keyword;
        const char* expected;
    } steps[] = {{true, "KW_B", "KW_B"},
                 {true, "KW_A", "KW_A KW_B"},
                 {true, "KW_A", "KW_A KW_B"},
                 {false, "KW_C", "KW_A KW_B"},
                 {false, "KW_B", "KW_A"}};
    for (const auto& step : steps)
    {
        if (step.enable)
            material->EnableKeyword(step.keyword);
        else
            material->DisableKeyword(step.keyword);
        EXPECT_EQ(material->GetShaderKeywords(), step.expected) << step.keyword;
    }
}

TEST_F(MaterialTest, WrittenMaterialReadsBackThroughEveryReader)
{
    Material* material = MakeMaterial(lit);
    material->SetName("Stored");
    material->SetFloat(Name("_Cull"), 1.0f);
    material->EnableKeyword("KW_STORED");
    material->SetCustomRenderQueue(2450);
    material->SetLightmapFlags(2);
    material->SetOverrideTag("RenderType", "Cutout");
    material->SetOverrideTag("Zeta", "Last");
    // The same material is stored in both byte orders, and its type tree is kept for the reader
    // that converts by layout description.
    const StoredBytes stored = StoreObject(*material);
    const StoredBytes swapped = StoreObject(*material, kTransferSwapEndianness);
    const std::unique_ptr<TypeTree> tree = BuildObjectTree(*material);

    // Reader 0 takes the plain bytes, reader 1 the swapped ones, and reader 2 goes through the
    // type tree over the plain bytes. A new object in each round keeps values read by one reader
    // from covering a field that another one misses.
    for (int reader = 0; reader < 3; ++reader)
    {
        Material* read = static_cast<Material*>(Object::Produce(Material::kClassID));
        if (reader == 0)
            ReadObject(*read, stored);
        else if (reader == 1)
            ReadObject(*read, swapped, kTransferSwapEndianness);
        else
            ReadObjectConverting(*read, *tree, stored);
        read->AwakeAfterLoad(0);
        EXPECT_STREQ(read->GetName(), "Stored") << reader;
        EXPECT_EQ(read->GetShader(), lit) << reader;
        EXPECT_EQ(read->GetShaderKeywords(), "KW_STORED") << reader;
        EXPECT_EQ(read->GetCustomRenderQueue(), 2450) << reader;
        EXPECT_EQ(read->GetLightmapFlags(), 2u) << reader;
        EXPECT_EQ(read->GetTag(TagID("RenderType"), false), TagID("Cutout")) << reader;
        EXPECT_EQ(read->GetTag(TagID("Zeta"), false), TagID("Last")) << reader;
        EXPECT_FLOAT_EQ(read->GetFloat(Name("_Cull")), 1.0f) << reader;
        EXPECT_EQ(read->GetSavedProperties().m_Floats, material->GetSavedProperties().m_Floats) << reader;
        // The test never sets _Color or _MainTex, so these entries trace back to the shader's
        // declarations.
        EXPECT_EQ(read->GetSavedProperties().m_Colors.count(Name("_Color")), 1u) << reader;
        EXPECT_EQ(read->GetSavedProperties().m_TexEnvs.count(Name("_MainTex")), 1u) << reader;
        SharedMaterialData* data = read->AcquireSharedMaterialData();
        // The keywords are compared as text above; here the set in the render data has to contain
        // the keyword too.
        EXPECT_TRUE(data->keywords.IsEnabled(GetOrCreateShaderKeyword("KW_STORED"))) << reader;
        data->ReleaseWithLabel(kMemMaterial);
        DestroySingleObject(read);
    }
}

TEST_F(MaterialTest, WrittenMaterialListsEveryPropertyOfItsShader)
{
    // A stored material on the lit shader with no saved properties at all.
    const StoredBytes bare(
        [&](BinaryStreamWriter& writer)
        {
            // The fields are written in the order a material reads them, because a binary stream
            // finds them by position. Each map is written as a count of 0 with no entries behind
            // it.
            std::string name = "Bare", keywords;
            PPtr<Shader> shader(lit);
            uint32_t lightmapFlags = 5;
            int32_t queue = -1, none = 0;
            writer.Transfer(name, "m_Name");
            writer.Transfer(shader, "m_Shader");
            writer.Transfer(keywords, "m_ShaderKeywords");
            writer.Transfer(lightmapFlags, "m_LightmapFlags");
            writer.Transfer(queue, "m_CustomRenderQueue");
            for (const char* map : {"stringTagMap", "m_TexEnvs", "m_Floats", "m_Colors"})
                writer.Transfer(none, map);
        });
    Material* read = static_cast<Material*>(Object::Produce(Material::kClassID));
    made.push_back(read);
    ReadObject(*read, bare);
    // Were the sheet not empty here, the entries found in the copy could have come from the stored
    // bytes and not from the act of writing.
    ASSERT_TRUE(read->GetSavedProperties().m_Floats.empty());

    // Written before its awake built anything.
    Material* copy = static_cast<Material*>(Object::Produce(Material::kClassID));
    made.push_back(copy);
    // Since read was never awakened, writing itself has to complete the sheet from the
    // declarations of its shader.
    ReadObject(*copy, StoreObject(*read));
    const KavelPropertySheet& saved = copy->GetSavedProperties();
    // The two floats are _Cull and _Glossiness: a Range property is saved among the floats.
    EXPECT_EQ(saved.m_Floats.size(), 2u);
    EXPECT_EQ(saved.m_Floats.count(Name("_Cull")), 1u);
    EXPECT_EQ(saved.m_Colors.count(Name("_Color")), 1u);
    EXPECT_EQ(saved.m_TexEnvs.count(Name("_MainTex")), 1u);
}

TEST_F(MaterialTest, ShaderlessOrFailedMaterialsAnswerFromTheErrorShader)
{
    Shader* failed = MakeShader("Shader \"Broken\" { this is not a shader");
    Material* withoutShader = Material::CreateMaterial(nullptr, 0);
    Material* withFailed = MakeMaterial(failed);
    for (Material* material : {withoutShader, withFailed})
    {
        // Only the fixture's error shader declares _ErrorColor, so finding it tells which shader
        // answers. Its default is (1, 0, 1, 1), hence a blue of 1, and it has a single pass where
        // lit has two.
        EXPECT_TRUE(material->HasProperty(Name("_ErrorColor")));
        EXPECT_FLOAT_EQ(material->GetColor(Name("_ErrorColor")).b, 1.0f);
        EXPECT_EQ(material->GetPassCount(), 1);
    }
    EXPECT_EQ(withoutShader->GetShader(), error);
}

TEST_F(MaterialTest, BuiltinMaterialsAreHiddenAndMadeOnce)
{
    // The fallback material is made by the graphics callback; asking for it earlier gives null and
    // does not create it.
    EXPECT_EQ(Material::GetFallbackMaterial(), nullptr);
    GlobalCallbacks::Get().initializedEngineGraphics.Invoke();
    Material* fallback = Material::GetFallbackMaterial();
    ASSERT_NE(fallback, nullptr);
    Material* defaults = Material::GetDefaultMaterial();
    Material* stencil = Material::GetStencilWriteMaterial();
    for (Material* material : {fallback, defaults, stencil})
    {
        ASSERT_NE(material, nullptr);
        EXPECT_EQ(material->GetHideFlags(), kMaterialHideFlagsBuiltin);
        // Without a shader name map the error shader stands in.
        EXPECT_EQ(material->GetShader(), error);
    }
    EXPECT_NE(defaults, stencil);
    // Asking again has to return the same object, so that users share one material and no further
    // copies pile up.
    EXPECT_EQ(Material::GetDefaultMaterial(), defaults);
    EXPECT_EQ(Material::GetStencilWriteMaterial(), stencil);
    // A null material asks for the default one first.
    Material* own = Material::GetInstantiatedMaterial(nullptr, *lit, true);
    // The lit shader serves as owner here merely because it is an object. The name shows which
    // material was copied: the default one's name plus the suffix.
    EXPECT_STREQ(own->GetName(), (std::string(defaults->GetName()) + " (Instance)").c_str());
}

TEST_F(MaterialTest, ShutdownClearsEveryMaterialsRenderData)
{
    // This fills the subsystem slot called below. The slot is set back to null afterwards so that
    // it does not stay installed for later tests.
    InstallMaterialSlots();
    Material* a = MakeMaterial(lit);
    Material* b = MakeMaterial(error);
    // This extra reference keeps the record alive after the material lets go of it, and is given
    // back at the end of the test.
    SharedMaterialData* held = a->AcquireSharedMaterialData();
    GetPlayerSubsystems().cleanupAllMaterials();
    GetPlayerSubsystems().cleanupAllMaterials = nullptr;
    for (Material* material : {a, b})
        EXPECT_EQ(material->PeekSharedMaterialData(), nullptr);
    EXPECT_TRUE(held->IsBuilt()) << "a holder's record is not touched";
    // The lit shader declares four properties, so at least that many show that the held record
    // kept its contents.
    EXPECT_GE(held->properties.GetPropertyCount(), 4);
    held->ReleaseWithLabel(kMemMaterial);
}

TEST_F(MaterialTest, DependenciesAreTheShaderAndTheSavedTextures)
{
    Material* material = MakeMaterial(lit);
    Texture2D* texture = static_cast<Texture2D*>(Object::Produce(Texture2D::kClassID));
    made.push_back(texture);
    material->SetTexture(Name("_MainTex"), texture);
    material->SetTexture(Name("_NotSaved"), texture);

    IdCollector collector;
    PointerRemapTransfer transfer(0, false);
    transfer.SetGenerateIDFunctor(&collector);
    material->TransferRemapPointers(transfer);
    // The whole set is compared, so one more reported object, such as the error shader, would fail
    // as well as a missing one.
    EXPECT_EQ(collector.ids, (std::set<InstanceID>{lit->GetInstanceID(), texture->GetInstanceID()}));
}
} // namespace material_tests
