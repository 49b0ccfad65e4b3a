/*
 * Checks how shaders are found by name: through a stored table of object references and names,
 * through a fixed map from old names to new ones, and through the dependency search that a loading
 * shader uses. The fixture writes a table to bytes, reads it into a ScriptMapper and installs that
 * as the context's manager, so the tests exercise the reading code as well as the lookups. Lookup
 * tries the given name first and then its renamed form. Shaders and mappers go into the base
 * fixture's list, which TearDown destroys in reverse order after clearing the manager.
 */
#include "Runtime/Objects/Tests/TransferTestSupport.h"
#include "Runtime/Shaders/Tests/ShaderAssetTestSupport.h"

#include <utility>

namespace
{
using StoredEntries = std::vector<std::pair<PPtr<Shader>, std::string>>;

// The manager's stored form: the name table (unless left out) and the flag.
StoredBytes StoredMapper(StoredEntries entries, bool preload, bool withTable, uint32_t flags = 0)
{
    // The lambda refers to this function's own parameters, so it can be run only while this call
    // is active. The write order is the stored layout: the table comes before the flag, and the
    // reader has to take them in that order.
    return StoredBytes(
        [&](BinaryStreamWriter& writer)
        {
            // Without the table the stream holds the flag and nothing else, not even an empty
            // table's count. The gated read below relies on this when it expects exactly one byte
            // to be consumed.
            if (withTable)
                writer.Transfer(entries, "m_ObjectToName");
            writer.Transfer(preload, "m_PreloadShaders");
        },
        flags);
}

class ScriptMapperTest : public ShaderAssetTest
{
protected:
    ScriptMapper& MakeMapper(const StoredEntries& entries)
    {
        ScriptMapper* mapper = static_cast<ScriptMapper*>(Object::Produce(ScriptMapper::kClassID));
        // Registered before the read, so that TearDown still destroys the mapper if a later
        // assertion ends the test early.
        made.push_back(mapper);
        ReadObject(*mapper, StoredMapper(entries, false, true));
        // FindDependencyShader takes no mapper argument, so its tests depend on this installation.
        // A second call in one test replaces the installed mapper, while the earlier one stays
        // alive until TearDown.
        SetManagerInContext(ManagerContext::kScriptMapper, mapper);
        return *mapper;
    }
    // Builds the reference from the instance id, which is why a table entry can also name an
    // object that has since been destroyed.
    static PPtr<Shader> Ref(const Shader* shader) { return PPtr<Shader>(shader->GetInstanceID()); }
};
} // namespace

TEST_F(ScriptMapperTest, LegacyRenameTable)
{
    const char* const prefixed[] = {"Diffuse",
                                    "Bumped Specular",
                                    "Bumped Diffuse",
                                    "VertexLit",
                                    "Parallax Specular",
                                    "Parallax Diffuse",
                                    "Specular",
                                    "Diffuse Detail",
                                    "Decal",
                                    "Reflective/Bumped Diffuse",
                                    "Reflective/VertexLit",
                                    "Reflective/Parallax Specular",
                                    "Reflective/Parallax Diffuse",
                                    "Reflective/Specular",
                                    "Reflective/Diffuse",
                                    "Reflective/Bumped VertexLit",
                                    "Reflective/Bumped Specular",
                                    "Reflective/Bumped Unlit",
                                    "Self-Illumin/Bumped Diffuse",
                                    "Self-Illumin/Parallax Specular",
                                    "Self-Illumin/Parallax Diffuse",
                                    "Self-Illumin/Specular",
                                    "Self-Illumin/Diffuse",
                                    "Self-Illumin/Bumped Specular",
                                    "Self-Illumin/VertexLit",
                                    "Transparent/Bumped Diffuse",
                                    "Transparent/VertexLit",
                                    "Transparent/Parallax Specular",
                                    "Transparent/Parallax Diffuse",
                                    "Transparent/Specular",
                                    "Transparent/Diffuse",
                                    "Transparent/Bumped Specular",
                                    "Transparent/Cutout/VertexLit",
                                    "Transparent/Cutout/Soft Edge Unlit",
                                    "Transparent/Cutout/Specular",
                                    "Transparent/Cutout/Diffuse",
                                    "Transparent/Cutout/Bumped Specular",
                                    "Transparent/Cutout/Bumped Diffuse",
                                    "Lightmapped/VertexLit",
                                    "Lightmapped/Diffuse",
                                    "Lightmapped/Specular",
                                    "Lightmapped/Bumped Diffuse",
                                    "Lightmapped/Bumped Specular",
                                    "Diffuse Fast"};
    // Pairs whose new name is not simply the prefix plus the old name. A leading space is part of
    // the key: " Glossy" is renamed, while "Glossy" is expected to give null further down. Several
    // old names may share a target, as " VertexLit" here and "VertexLit" above both become "Legacy
    // Shaders/VertexLit".
    const std::pair<const char*, const char*> others[] = {
        {"RenderFX/Skybox Cubed", "Skybox/Cubemap"},
        {"RenderFX/Skybox", "Skybox/6 Sided"},
        {" VertexLit", "Legacy Shaders/VertexLit"},
        {" Diffuse", "Legacy Shaders/Diffuse"},
        {" Glossy", "Legacy Shaders/Specular"},
        {" Bumped", "Legacy Shaders/Bumped Diffuse"},
        {" BumpedSpecular", "Legacy Shaders/Bumped Specular"},
        {"ParallaxBump/Diffuse", "Legacy Shaders/Parallax Diffuse"},
        {"ParallaxBump/Specular", "Legacy Shaders/Parallax Specular"},
        {"Alpha/VertexLit", "Legacy Shaders/Transparent/VertexLit"},
        {"Alpha/Diffuse", "Legacy Shaders/Transparent/Diffuse"},
        {"Alpha/Glossy", "Legacy Shaders/Transparent/Specular"},
        {"Alpha/Bumped", "Legacy Shaders/Transparent/Bumped Diffuse"},
        {"Alpha/BumpedSpecular", "Legacy Shaders/Transparent/Bumped Specular"},
        {"ParallaxBump/AlphaDiffuse", "Legacy Shaders/Transparent/Parallax Diffuse"},
        {"ParallaxBump/AlphaSpecular", "Legacy Shaders/Transparent/Parallax Specular"},
        {"Reflective/Glossy", "Legacy Shaders/Reflective/Specular"},
        {"Reflective/Bumped", "Legacy Shaders/Reflective/Bumped Diffuse"},
        {"Reflective/BumpedSpecular", "Legacy Shaders/Reflective/Bumped Specular"},
        {"ParallaxBump/ReflectDiffuse", "Legacy Shaders/Reflective/Parallax Diffuse"},
        {"ParallaxBump/ReflectSpecular", "Legacy Shaders/Reflective/Parallax Specular"},
        {"Lightmapped/Glossy", "Legacy Shaders/Lightmapped/Specular"},
        {"Lightmapped/Bumped", "Legacy Shaders/Lightmapped/Bumped Diffuse"},
        {"Lightmapped/BumpedSpecular", "Legacy Shaders/Lightmapped/Bumped Specular"},
        {"Self-Illumin/Glossy", "Legacy Shaders/Self-Illumin/Specular"},
        {"Self-Illumin/Bumped", "Legacy Shaders/Self-Illumin/Bumped Diffuse"},
        {"Self-Illumin/BumpedSpecular", "Legacy Shaders/Self-Illumin/Bumped Specular"},
        {"ParallaxBump/IlluminDiffuse", "Legacy Shaders/Self-Illumin/Parallax Diffuse"},
        {"ParallaxBump/IlluminSpecular", "Legacy Shaders/Self-Illumin/Parallax Specular"},
        {" DiffuseDetail", "Legacy Shaders/Diffuse Detail"},
        {" Diffuse (fast)", "Legacy Shaders/Diffuse Fast"},
        {" Decal", "Legacy Shaders/Decal"},
        {"Hidden/TerrainEngine/Splatmap/Lightmap-FirstPass", "Nature/Terrain/Diffuse"},
        {"Hidden/TerrainEngine/Splatmap/Lightmap-AddPass", "Hidden/TerrainEngine/Splatmap/Diffuse-AddPass"},
    };
    // 44 prefixed names plus 34 pairs. This guards the two lists in the test against a lost row;
    // it does not measure the table behind FindLegacyShaderRename.
    EXPECT_EQ(std::size(prefixed) + std::size(others), 78u);
    for (const char* name : prefixed)
    {
        const char* renamed = FindLegacyShaderRename(name);
        // Has to stop the test on null, because building a std::string from a null pointer on the
        // next line would be undefined.
        ASSERT_NE(renamed, nullptr) << name;
        EXPECT_EQ(std::string(renamed), std::string("Legacy Shaders/") + name);
    }
    for (const auto& [name, expected] : others)
    {
        const char* renamed = FindLegacyShaderRename(name);
        ASSERT_NE(renamed, nullptr) << name;
        EXPECT_STREQ(renamed, expected);
    }
    // Whole names, case-sensitive.
    for (const char* name : {"diffuse", "Diffuse ", "", "Legacy Shaders/Diffuse", "Glossy"})
        EXPECT_EQ(FindLegacyShaderRename(name), nullptr) << name;
}

TEST_F(ScriptMapperTest, FindShaderByNameThenRename)
{
    Shader* legacy = MakeShader("Legacy Shaders/Diffuse");
    Shader* direct = MakeShader("Specular");
    Shader* legacySpecular = MakeShader("Legacy Shaders/Specular");
    Shader* dead = MakeShader("Custom/Dead");
    // The id is read while the object still exists, since the table entry below needs it after the
    // destruction.
    const InstanceID deadID = dead->GetInstanceID();
    // MakeShader has just appended this shader, so the last element is the one to drop; otherwise
    // TearDown would destroy it a second time. Creating another shader between the two steps would
    // remove the wrong one.
    made.pop_back();
    DestroySingleObject(dead);
    Shader* vertexLit = MakeShader("Legacy Shaders/VertexLit");
    // The name in the table decides the match, not the shader's own text: the dead shader was
    // built as "Custom/Dead" but is listed as "VertexLit". Looking up "VertexLit" meets that dead
    // entry, goes on to "Legacy Shaders/VertexLit" and returns the live shader.
    ScriptMapper& mapper = MakeMapper({{Ref(legacy), "Legacy Shaders/Diffuse"},
                                       {Ref(direct), "Specular"},
                                       {Ref(legacySpecular), "Legacy Shaders/Specular"},
                                       {PPtr<Shader>(deadID), "VertexLit"},
                                       {Ref(vertexLit), "Legacy Shaders/VertexLit"}});
    const std::pair<const char*, Shader*> cases[] = {
        {"Diffuse", legacy},      {"Legacy Shaders/Diffuse", legacy},
        {"Specular", direct},     // the direct match beats the rename
        {"VertexLit", vertexLit}, // every entry dead: the rename is tried
        {"Unknown", nullptr},     {"", nullptr},
    };
    for (const auto& [name, expected] : cases)
        EXPECT_EQ(mapper.FindShader(name), expected) << name;
}

TEST_F(ScriptMapperTest, AmongShadersOfOneNameTheLastNotHiddenWins)
{
    // The table orders by instance id: second has the higher one.
    Shader* first = MakeShader("Same");
    Shader* second = MakeShader("Same");
    if (second->GetInstanceID() < first->GetInstanceID())
        std::swap(first, second);
    // Entries are stored with the higher id first, so a result that followed stored order instead
    // of id order would fail the next check.
    ScriptMapper& mapper = MakeMapper({{Ref(second), "Same"}, {Ref(first), "Same"}});
    EXPECT_EQ(mapper.FindShader("Same"), second);
    // 61 and 60 differ only in the lowest bit. With 61 the second shader is passed over in favour
    // of the first; with 60 it wins again.
    second->SetHideFlags(61);
    EXPECT_EQ(mapper.FindShader("Same"), first);
    // Only all of the flags together hide a shader; a lone hidden one still answers.
    second->SetHideFlags(60);
    EXPECT_EQ(mapper.FindShader("Same"), second);
    // With both hidden the lookup does not return null but falls back to the first shader, the one
    // with the lower id.
    first->SetHideFlags(61);
    second->SetHideFlags(61);
    EXPECT_EQ(mapper.FindShader("Same"), first);
}

TEST_F(ScriptMapperTest, ReadingKeepsTheFirstNameAndHonoursTheGate)
{
    Shader* a = MakeShader("A");
    Shader* b = MakeShader("B");
    // The same shader appears twice, as "B" and later as "Other". Three stored entries therefore
    // become two in memory, and the dropped name cannot be looked up.
    const StoredEntries entries = {{Ref(b), "B"}, {Ref(a), "A"}, {Ref(b), "Other"}};
    ScriptMapper& mapper = MakeMapper(entries);
    ASSERT_EQ(mapper.m_Shaders.m_ObjectToName.size(), 2u);
    EXPECT_EQ(mapper.m_Shaders.m_ObjectToName.at(Ref(b)), "B");
    EXPECT_EQ(mapper.FindShader("Other"), nullptr);

    // Under the gate, without the flag set in memory, only the flag is read.
    ScriptMapper* gated = static_cast<ScriptMapper*>(Object::Produce(ScriptMapper::kClassID));
    made.push_back(gated);
    const StoredBytes flagOnly = StoredMapper({}, true, false);
    // ReadObject's result is compared with byte counts: one byte here, the full stored size in the
    // next read.
    EXPECT_EQ(ReadObject(*gated, flagOnly, kTransferShaderTableGated), 1u);
    EXPECT_TRUE(gated->m_PreloadShaders);
    EXPECT_TRUE(gated->m_Shaders.m_ObjectToName.empty());
    // With the flag set the table is read under the gate too.
    EXPECT_EQ(ReadObject(*gated, StoredMapper(entries, true, true), kTransferShaderTableGated),
              StoredMapper(entries, true, true).Size());
    EXPECT_EQ(gated->FindShader("A"), a);

    // Written back in instance-id order and read again.
    ScriptMapper* copy = static_cast<ScriptMapper*>(Object::Produce(ScriptMapper::kClassID));
    made.push_back(copy);
    // The full round trip: the duplicate was already dropped on the first read, so the copy must
    // equal the two-entry map.
    ReadObject(*copy, StoreObject(mapper));
    EXPECT_EQ(copy->m_Shaders.m_ObjectToName, mapper.m_Shaders.m_ObjectToName);
    EXPECT_EQ(copy->FindShader("B"), b);
}

TEST_F(ScriptMapperTest, DependencyLookupBySearchListOrNameMap)
{
    Shader* specular = MakeShader("Legacy Shaders/Specular");
    Shader* other = MakeShader("Custom/Other");
    MakeMapper({{Ref(specular), "Legacy Shaders/Specular"}, {Ref(other), "Custom/Other"}});
    // A marker value. Parsing a shader overwrites the current name, so the later checks for this
    // same text show that a dependency search puts it back.
    SetCurrentShaderName("Custom/Loading");

    std::vector<int32_t> list = {other->GetInstanceID(), specular->GetInstanceID()};
    // The old name is renamed to "Legacy Shaders/Specular" and matched against the second listed
    // id. Passing true searches the given list, and a miss returns null without changing it.
    EXPECT_EQ(FindDependencyShader(" Glossy", list, true), specular);
    EXPECT_EQ(FindDependencyShader("Custom/Other", list, true), other);
    EXPECT_EQ(FindDependencyShader("Custom/Missing", list, true), nullptr);
    EXPECT_EQ(list.size(), 2u);

    // With false the search goes through the installed mapper and records what it finds in the
    // list. Three lookups of the same shader must leave a single id, so repeated finds are not
    // appended again.
    std::vector<int32_t> found;
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(FindDependencyShader("Specular", found, false), specular);
    EXPECT_EQ(found, std::vector<int32_t>{specular->GetInstanceID()});
    EXPECT_EQ(GetCurrentShaderName(), "Custom/Loading");

    // A listed shader whose text changed is parsed first, and the name kept.
    Shader* loaded =
        static_cast<Shader*>(Object::Produce(Shader::kClassID, 0, kMemBaseObject, kCreateObjectFromNonMainThread));
    made.push_back(loaded);
    // The qualified call runs the TextAsset version directly, unlike MakeShader's plain call. The
    // text is set but not yet parsed, which the NeedsParse assertion confirms before the search
    // begins.
    loaded->TextAsset::AssignScript("Custom/Loaded");
    loaded->AwakeAfterLoadThreaded();
    ASSERT_TRUE(loaded->NeedsParse());
    std::vector<int32_t> listed = {loaded->GetInstanceID()};
    // This shader is not in the mapper's table, so it can only be found through the list. Its name
    // becomes known by parsing, during which the fake builder sets the current name to
    // "Custom/Loaded"; the last check shows the marker restored.
    EXPECT_EQ(FindDependencyShader("Custom/Loaded", listed, true), loaded);
    EXPECT_FALSE(loaded->NeedsParse());
    EXPECT_EQ(GetCurrentShaderName(), "Custom/Loading");

    // The runtime's lookup answers through the same search.
    Shadeform::ShaderDependencyLookup* lookup = nullptr;
    // The lookup works on the caller's vector, not a copy, so found has to outlive it. It starts
    // with one id, gains the one for "Custom/Other", and stays at two after the miss.
    ShaderListDependencyLookup byList(found, false);
    lookup = &byList;
    const Shadeform::RuntimeShader* runtime = nullptr;
    EXPECT_TRUE(lookup->FindShader("Custom/Other", runtime));
    EXPECT_EQ(runtime, other->GetRuntimeShader());
    EXPECT_FALSE(lookup->FindShader("Custom/Missing", runtime));
    EXPECT_EQ(found.size(), 2u);
}
