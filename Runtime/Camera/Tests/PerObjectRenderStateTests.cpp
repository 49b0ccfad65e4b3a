/*
 * Checks how per-object render state is derived from a node's lightmap indices, flags, shader tags
 * and pass flags. Most tests run a local table of cases, each pairing inputs with the expected
 * result, through one function and compare what it returned or wrote. The lightmap test first
 * fills keywords and texture slots with stale values, so that both what is written and what is
 * left alone can be seen. The replacement-shader test answers tag queries from an in-memory fake
 * instead of a real shader.
 */
#include "Runtime/Camera/PerObjectRenderState.h"
#include "Runtime/Camera/RenderNode.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Objects/Tests/ObjectTestSupport.h"
#include "Runtime/Shaders/ShaderPassContext.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <memory>
#include <vector>

namespace
{
// googletest builds a new fixture object for each test, so the runtime member is constructed
// before the test body and destroyed after it.
class PerObjectRenderStateTest : public ::testing::Test
{
protected:
    RuntimeForTest runtime;
};

// The two index kinds treat 0xFFFE differently: a static 0xFFFE counts as not lightmapped, while a
// dynamic 0xFFFE still turns the dynamic keyword on and binds texture 0. A directional keyword is
// expected only if one of the two lightmaps is in use, the lightmaps mode is 1 or 2, and the
// baked-data mode is not 2.
TEST_F(PerObjectRenderStateTest, LightmapStateSetsKeywordsAndBuiltinTextures)
{
    // The ids are all distinct, so a mixed-up entry or texture kind shows in the result. Static
    // index 1 must give 111 and 112; static index 5 lies past the two entries and must give
    // texture 0 with the lightmap keyword still on.
    const StaticLightmapTextures lightmaps[2] = {{101, 102}, {111, 112}};
    const DynamicLightmapTextures dynamicLightmaps[1] = {{201, 202, 203}};
    constexpr TextureID kUntouched = 999;
    const struct
    {
        uint16_t staticIndex;
        uint16_t dynamicIndex;
        int32_t bakedDataMode;
        int32_t lightmapsMode;
        std::vector<int32_t> keywords;         // of 11-16, the ones set
        std::map<int32_t, TextureID> textures; // built-in slots 10-14 that change
    } cases[] = {
        {0xFFFE, 0xFFFF, 0, 1, {kKeywordLightmapOff, kKeywordDynamicLightmapOff}, {}},
        {0xFFFF,
         0xFFFE,
         0,
         1,
         {kKeywordDirLightmapCombined, kKeywordLightmapOff, kKeywordDynamicLightmapOn},
         {{kBuiltinTextureDynamicLightmap, 0}, {kBuiltinTextureDynamicDirectionality, 0}}},
        {5,
         0xFFFF,
         0,
         0,
         {kKeywordLightmapOn, kKeywordDynamicLightmapOff},
         {{kBuiltinTextureLightmap, 0}, {kBuiltinTextureLightmapInd, 0}}},
        {1,
         0xFFFF,
         0,
         2,
         {kKeywordDirLightmapSeparate, kKeywordLightmapOn, kKeywordDynamicLightmapOff},
         {{kBuiltinTextureLightmap, 111}, {kBuiltinTextureLightmapInd, 112}}},
        {1,
         0xFFFF,
         2,
         1,
         {kKeywordLightmapOn, kKeywordDynamicLightmapOff}, // baked-data mode 2: no directional
         {{kBuiltinTextureLightmap, 111}, {kBuiltinTextureLightmapInd, 112}}},
        {0xFFFF,
         0,
         0,
         2,
         {kKeywordDirLightmapSeparate, kKeywordLightmapOff, kKeywordDynamicLightmapOn},
         {{kBuiltinTextureDynamicLightmap, 201},
          {kBuiltinTextureDynamicDirectionality, 202},
          {kBuiltinTextureDynamicNormal, 203}}},
        {0xFFFF, 0, 0, 0, {kKeywordLightmapOff, kKeywordDynamicLightmapOn}, {{kBuiltinTextureDynamicLightmap, 201}}},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(testing::Message() << std::hex << c.staticIndex << "/" << c.dynamicIndex << " mode "
                                        << c.lightmapsMode);
        // The counts 2 and 1 must match the arrays above, since they decide which indices are in
        // range.
        const LightmapSettingsData data = {c.bakedDataMode, c.lightmapsMode, lightmaps, 2, dynamicLightmaps, 1};
        ShaderPassContext context(kMemTempAlloc);
        for (int32_t k = kKeywordLightmapOff; k <= kKeywordDynamicLightmapOn; ++k)
            context.m_Keywords.Enable(k); // stale state of the previous object
        auto builtins = std::make_unique<BuiltinShaderValues>();
        // Dimension 4 differs from the 2 that a bound slot gets, so a slot that was never written
        // stays recognisable by its id and its dimension.
        for (int32_t slot = 10; slot <= 14; ++slot)
            builtins->textures[slot] = {kUntouched, 0, 4, -1};

        ApplyLightmapState(data, {c.staticIndex, c.dynamicIndex}, context, *builtins);

        // Collected in ascending keyword order. The case tables list keywords in reading order, so
        // the expected list is sorted before the two vectors are compared.
        std::vector<int32_t> set;
        for (int32_t k = kKeywordLightmapOff; k <= kKeywordDynamicLightmapOn; ++k)
            if (context.m_Keywords.IsEnabled(k))
                set.push_back(k);
        std::vector<int32_t> expected = c.keywords;
        std::sort(expected.begin(), expected.end());
        EXPECT_EQ(set, expected);
        for (int32_t slot = 10; slot <= 14; ++slot)
        {
            const auto found = c.textures.find(slot);
            EXPECT_EQ(builtins->textures[slot].textureID, found != c.textures.end() ? found->second : kUntouched)
                << "slot " << slot;
            // A slot bound to texture 0 must still change its dimension to 2. This tells a
            // deliberate binding of no texture from a slot that was skipped.
            EXPECT_EQ(builtins->textures[slot].dimension, found != c.textures.end() ? 2 : 4) << "slot " << slot;
        }
    }
}

TEST_F(PerObjectRenderStateTest, DecodeValuesArePlainVectorsOfThePassContext)
{
    ShaderPassContext context(kMemTempAlloc);
    // The static values go first and the dynamic ones second. The components read back differ
    // between the two vectors (y is 2.2 against 1, x is 3 against 2), so swapped arguments would
    // fail.
    SetLightmapDecodeValues(Vector4f(2, 2.2f, 0, 0), Vector4f(3, 1, 0, 0), context);
    FastPropertyName staticName;
    staticName.Init("kavel_Lightmap_HDR");
    FastPropertyName dynamicName;
    dynamicName.Init("kavel_DynamicLightmap_HDR");
    const ShaderPropertySheet& sheet = context.m_Properties;
    // A negative offset means the sheet lacks the property, so the test stops here before using it
    // to read a value.
    ASSERT_GE(sheet.GetVectorValueOffset(staticName), 0);
    EXPECT_EQ(sheet.GetValueAt<Vector4f>(sheet.GetVectorValueOffset(staticName)).y, 2.2f);
    EXPECT_EQ(sheet.GetValueAt<Vector4f>(sheet.GetVectorValueOffset(dynamicName)).x, 3.0f);
}

// Each kind of probe use has its own switch: blended probes follow probesEnabled, the single-probe
// flag follows singleEnabled, and the other switch does not help. Here 0xFFFE counts as no
// lightmap for both indices, whereas 0xFFFD is an ordinary dynamic index and rules probes out.
// With neither usage in the flags the answer is false even if both switches are on.
TEST_F(PerObjectRenderStateTest, LightProbesAreUsedOnlyByNodesWithoutLightmaps)
{
    // The usage is a value stored in a bit field of the node flags, so it has to be shifted into
    // place before it can serve as flags.
    const uint32_t blend = kLightProbeUsageBlendProbes << kLightProbeUsageShift;
    const struct
    {
        uint32_t flags;
        uint16_t staticIndex;
        uint16_t dynamicIndex;
        bool probesEnabled;
        bool singleEnabled;
        bool expected;
    } cases[] = {
        {blend, 0xFFFF, 0xFFFF, true, false, true},
        {blend, 0xFFFE, 0xFFFE, true, false, true},
        {blend, 0xFFFF, 0xFFFF, false, true, false},
        {kSingleLightProbeFlag, 0xFFFF, 0xFFFF, false, true, true},
        {kSingleLightProbeFlag, 0xFFFF, 0xFFFF, true, false, false},
        {blend, 3, 0xFFFF, true, true, false},      // lightmapped
        {blend, 0xFFFF, 0xFFFD, true, true, false}, // dynamic lightmap
        {0, 0xFFFF, 0xFFFF, true, true, false},
    };
    for (const auto& c : cases)
    {
        RenderNode node = {};
        node.flags = c.flags;
        node.lightmapIndex = c.staticIndex;
        node.dynamicLightmapIndex = c.dynamicIndex;
        EXPECT_EQ(UsesLightProbes(node, c.probesEnabled, c.singleEnabled), c.expected)
            << c.flags << " " << c.staticIndex << " " << c.dynamicIndex;
    }
}

// A shader of sub-shaders with one tag map each; sub-shader 1 is active.
class FakeShader : public ShaderTagQuery
{
public:
    // Pass at least two maps, because the active sub-shader is fixed at index 1 and its map is
    // read without a bounds check.
    explicit FakeShader(std::vector<std::map<int32_t, int32_t>> tags) : subShaderTags(std::move(tags)) {}
    int32_t GetActiveSubShaderIndex() const override { return 1; }
    int32_t GetActiveSubShaderTagValue(int32_t tag) const override
    {
        const auto found = subShaderTags[1].find(tag);
        return found != subShaderTags[1].end() ? found->second : -1;
    }
    // Scans from index 0, so the lowest matching sub-shader wins; -1 means that none has the tag
    // with this value.
    int32_t GetSubShaderWithTagValue(int32_t tag, int32_t value) const override
    {
        for (size_t s = 0; s < subShaderTags.size(); ++s)
        {
            const auto found = subShaderTags[s].find(tag);
            if (found != subShaderTags[s].end() && found->second == value)
                return static_cast<int32_t>(s);
        }
        return -1;
    }
    std::vector<std::map<int32_t, int32_t>> subShaderTags;
};

// With kRenderType the material supplies 70, which the replacement has in sub-shader 2. If the
// material lacks that tag, the active sub-shader's 50 leads to sub-shader 1. The last case does
// find a value, 70 for kOther, but no replacement sub-shader carries that tag, so the result is -1
// and not a fallback to the first.
TEST_F(PerObjectRenderStateTest, ReplacementSubShaderFollowsTheMaterialThenTheShaderTag)
{
    constexpr int32_t kRenderType = 4, kOther = 9;
    const FakeShader shader({{}, {{kRenderType, 50}}});
    const FakeShader shaderWithoutTag({{}, {{kOther, 50}}});
    const FakeShader replacement({{{kRenderType, 60}}, {{kRenderType, 50}}, {{kRenderType, 70}}});
    // The entry that matters sits in the middle, so a lookup that tested only the first or last
    // override would miss it.
    const ShaderTagOverride materialTags[] = {{1, 5}, {kRenderType, 70}, {12, 3}};
    const ShaderTagOverride materialTagsOther[] = {{kOther, 70}};
    const struct
    {
        const FakeShader* shader;
        const FakeShader* replacement;
        int32_t tag;
        const ShaderTagOverride* material;
        int32_t materialCount;
        int32_t expected;
    } cases[] = {
        {&shader, nullptr, kRenderType, materialTags, 3, 1},                      // no replacement: the active one
        {&shader, &replacement, -1, materialTags, 3, 0},                          // no tag: the first sub-shader
        {&shader, &replacement, kRenderType, materialTags, 3, 2},                 // the material's value wins
        {&shader, &replacement, kRenderType, materialTagsOther, 1, 1},            // else the shader's
        {&shaderWithoutTag, &replacement, kRenderType, materialTagsOther, 1, -1}, // neither defines it
        {&shaderWithoutTag, &replacement, kOther, materialTagsOther, 1, -1},      // no sub-shader has the value
    };
    for (const auto& c : cases)
        EXPECT_EQ(GetReplacementSubShaderIndex(*c.shader, c.replacement, c.tag, c.material, c.materialCount),
                  c.expected)
            << "tag " << c.tag;
}

// Only bit 0 of the pass flags ties a pass to the setting: flags 1 need it, while flags 0 and 2
// pass with it switched off.
TEST_F(PerObjectRenderStateTest, SoftVegetationPassesNeedTheQualitySetting)
{
    const struct
    {
        uint32_t passFlags;
        bool softVegetation;
        bool allowed;
    } cases[] = {{1, false, false}, {1, true, true}, {0, false, true}, {2, false, true}};
    for (const auto& c : cases)
        EXPECT_EQ(IsPassAllowedByQuality(c.passFlags, c.softVegetation), c.allowed) << c.passFlags;
    EXPECT_FALSE(IsSoftVegetationEnabled()); // no quality settings loaded
}
} // namespace
