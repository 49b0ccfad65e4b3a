/*
 * Checks the record of derived data that a material shares by reference count: when it goes stale,
 * what a rebuild changes and what a holder may rely on. Acquire returns a current record and
 * rebuilds it first if needed, while Peek returns one only if it is already up to date and null
 * otherwise. Both hand out a reference, so the tests release what they get from either. A record
 * that someone else holds is replaced and not edited, which lets a test detect a rebuild by
 * comparing pointers.
 */
#include "Runtime/Shaders/RuntimeShader.h"
#include "Runtime/Shaders/ShaderKeywords.h"
#include "Runtime/Shaders/ShaderPassContext.h"
#include "Runtime/Shaders/Tests/MaterialTestSupport.h"

#include <gtest/gtest.h>

namespace shared_material_data_tests
{
FastPropertyName Name(const char* text)
{
    return MaterialTestName(text);
}

class SharedMaterialDataTest : public MaterialTest
{
protected:
    // A pass whose vertex program has a plain variant and one for the keyword.
    Shadeform::Pass* MakeKeywordPass(int32_t keyword)
    {
        // The pass keeps its own hold on the programs, so the local references are dropped right
        // after AddProgram. The returned pass belongs to the caller, who has to release it.
        Shadeform::Pass* pass = Shadeform::Pass::Create(Shadeform::kPassKindNormal);
        ShaderKeywordSet withKeyword;
        withKeyword.Enable(keyword);
        Shadeform::Program* vertex = MakeSharedProgram({ShaderKeywordSet(), withKeyword}, kShaderVertex);
        vertex->SetProgramIndex(0);
        pass->m_State.AddProgram(kShaderVertex, vertex);
        vertex->ReleaseWithLabel(kMemShader);
        Shadeform::Program* fragment = MakeSharedProgram({ShaderKeywordSet()}, kShaderFragment);
        fragment->SetProgramIndex(0);
        pass->m_State.AddProgram(kShaderFragment, fragment);
        fragment->ReleaseWithLabel(kMemShader);
        pass->m_State.GetOrCreateStateSet(device, 0, nullptr, nullptr);
        return pass;
    }

    ShaderPassContext context{kMemShader};
};

TEST_F(SharedMaterialDataTest, KeywordChangeRefreshesTheHashesOnceOnAcquire)
{
    Material* material = MakeMaterial(lit);
    ASSERT_NE(lit->GetShadowCasterPass(), nullptr);
    SharedMaterialData* before = material->AcquireSharedMaterialData();
    // Saved by value, because the record is released before the hashes are compared.
    const uint32_t casterHash = before->shadowCasterHash;
    EXPECT_NE(casterHash, 0u);
    before->ReleaseWithLabel(kMemMaterial);

    material->EnableKeyword("KW_HASHED");
    EXPECT_EQ(material->PeekSharedMaterialData(), nullptr) << "built but dirty";
    SharedMaterialData* first = material->AcquireSharedMaterialData();
    EXPECT_EQ(first->flags, SharedMaterialData::kBuilt);
    EXPECT_NE(first->shadowCasterHash, casterHash);
    // A refresh would unshare the held record: the same record means none ran.
    SharedMaterialData* second = material->AcquireSharedMaterialData();
    EXPECT_EQ(second, first);
    // Three holders: the material itself, first and second.
    EXPECT_EQ(first->GetRefCount(), 3);
    first->ReleaseWithLabel(kMemMaterial);
    second->ReleaseWithLabel(kMemMaterial);
}

TEST_F(SharedMaterialDataTest, OnlyStateDrivingPropertiesMakeTheDataDirty)
{
    Material* material = MakeMaterial(lit);
    // A new material already has a clean record, so Peek succeeds here without an Acquire before
    // it.
    SharedMaterialData* initial = material->PeekSharedMaterialData();
    ASSERT_NE(initial, nullptr);
    const uint32_t stateHash = initial->stateHash;
    initial->ReleaseWithLabel(kMemMaterial);
    const struct
    {
        const char* name;
        float value;
        bool dirty;
    } cases[] = {{"_Glossiness", 0.25f, false}, {"_Undeclared", 1.0f, false}, {"_Cull", 0.0f, true}};
    // The dirtying case has to come last: nothing in the loop rebuilds the record, so Peek would
    // go on returning null for whatever followed _Cull.
    for (const auto& c : cases)
    {
        material->SetFloat(Name(c.name), c.value);
        SharedMaterialData* peeked = material->PeekSharedMaterialData();
        EXPECT_EQ(peeked == nullptr, c.dirty) << c.name;
        if (peeked != nullptr)
            peeked->ReleaseWithLabel(kMemMaterial);
    }
    SharedMaterialData* data = material->AcquireSharedMaterialData();
    EXPECT_NE(data->stateHash, stateHash) << "the cull value changed";
    data->ReleaseWithLabel(kMemMaterial);
}

TEST_F(SharedMaterialDataTest, HeldRecordKeepsItsValuesWhileTheMaterialMovesOn)
{
    Material* material = MakeMaterial(lit);
    SharedMaterialData* held = material->AcquireSharedMaterialData();
    const FastPropertyName color = Name("_Color");
    // Both edits happen while held is still referenced, so they have to end up in a new record and
    // leave this one alone.
    material->SetColor(color, ColorRGBA(1, 0, 0, 1));
    material->EnableKeyword("KW_LATER");

    SharedMaterialData* current = material->AcquireSharedMaterialData();
    ASSERT_NE(current, held);
    EXPECT_EQ(held->GetRefCount(), 1) << "the material let go of the old record";
    // The index is looked up in each record anew, so the check does not assume that both lay out
    // their properties alike.
    const auto colourOf = [&](const SharedMaterialData& data)
    { return data.properties.GetVector(data.properties.FindPropertyIndex(color, kShaderPropertyVector)); };
    EXPECT_FLOAT_EQ(colourOf(*held).x, 0.5f);
    EXPECT_FLOAT_EQ(colourOf(*current).x, 1.0f);
    EXPECT_FALSE(held->keywords.IsEnabled(GetOrCreateShaderKeyword("KW_LATER")));
    EXPECT_TRUE(current->keywords.IsEnabled(GetOrCreateShaderKeyword("KW_LATER")));
    held->ReleaseWithLabel(kMemMaterial);
    current->ReleaseWithLabel(kMemMaterial);
}

TEST_F(SharedMaterialDataTest, PassesSeeTheMaterialKeywordsOnlyWhileApplied)
{
    const int32_t own = GetOrCreateShaderKeyword("KW_MATERIAL");
    const int32_t global = GetOrCreateShaderKeyword("KW_GLOBAL");
    Shadeform::Pass* pass = MakeKeywordPass(own);
    Material* material = MakeMaterial(lit);
    material->EnableKeyword("KW_MATERIAL");
    context.m_Keywords.Enable(global);
    // The state to return to after each apply: KW_GLOBAL enabled and KW_MATERIAL not. A material
    // keyword left behind in the context would break the equality below.
    const ShaderKeywordSet contextKeywords = context.m_Keywords;

    SharedMaterialData* data = material->AcquireSharedMaterialData();
    Shadeform::SubProgram* out[kPassStageCount] = {};
    EXPECT_NE(ApplyPassWithData(*data, context, *lit, *pass, 0, nullptr, out), nullptr);
    EXPECT_EQ(context.m_Keywords, contextKeywords);
    ASSERT_NE(out[kShaderVertex], nullptr);
    EXPECT_TRUE(out[kShaderVertex]->GetKeywords().IsEnabled(own)) << "the variant of the material's keyword";
    EXPECT_NE(out[kShaderFragment], nullptr);
    data->ReleaseWithLabel(kMemMaterial);

    // Applying through the material builds what was cleared, and restores too.
    material->ClearProperties();
    EXPECT_NE(material->ApplyPass(*pass, context, *lit, 0), nullptr);
    EXPECT_EQ(context.m_Keywords, contextKeywords);
    SharedMaterialData* rebuilt = material->PeekSharedMaterialData();
    ASSERT_NE(rebuilt, nullptr);
    rebuilt->ReleaseWithLabel(kMemMaterial);
    pass->Release();
}

TEST_F(SharedMaterialDataTest, TagOverridesStaySortedWithOneEntryPerTag)
{
    SharedMaterialData data;
    // After the first three steps the tags are 2, 5, 9. Then 5 is overwritten with 55, 2 is
    // removed, and removing the absent 7 changes nothing, which leaves {5, 55} and {9, 90}.
    const struct
    {
        int32_t tag, value; // value -1 removes
    } steps[] = {{5, 50}, {2, 20}, {9, 90}, {5, 55}, {2, -1}, {7, -1}};
    for (const auto& step : steps)
    {
        if (step.value < 0)
            data.RemoveTagOverride(step.tag);
        else
            data.SetTagOverride(step.tag, step.value);
    }
    ASSERT_EQ(data.tagOverrides.size(), 2u);
    EXPECT_EQ(data.tagOverrides[0].tag, 5);
    EXPECT_EQ(data.tagOverrides[0].value, 55);
    EXPECT_EQ(data.tagOverrides[1].tag, 9);
    EXPECT_EQ(data.FindTagOverride(2), -1);

    // A copy is a record of its own: it takes over the overrides but has its own count, starting
    // at one reference.
    SharedMaterialData copy(data);
    EXPECT_EQ(copy.GetRefCount(), 1);
    EXPECT_EQ(copy.FindTagOverride(9), 90);
}
} // namespace shared_material_data_tests
