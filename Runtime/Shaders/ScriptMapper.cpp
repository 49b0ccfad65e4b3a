/*
 * Finds shaders by name, under the name asked for or its newer name from a fixed rename table.
 * ScriptMapper keeps a stored object-to-name table and a name index rebuilt from it after reading.
 * Shader builds come in through ShaderListDependencyLookup, which calls FindDependencyShader; that
 * either searches the caller's list alone or asks the mapper and adds the find to the list. A
 * shader found this way is parsed before it is handed back, with the current shader name saved and
 * restored around the parse.
 */
#include "Runtime/Shaders/ScriptMapper.h"

#include "Runtime/Objects/ManagerContext.h"
#include "Runtime/Serialization/TransferFunctions.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Shaders/ShaderTags.h"

#include <algorithm>
#include <cstring>

KAVEL_IMPLEMENT_CLASS(ScriptMapper)

namespace
{
// 61 is 32 + 16 + 8 + 4 + 1, so the bit worth 2 is left out. A shader counts as hidden here only
// with all five bits set: flags 60 do not count, 61 and 63 do.
constexpr int32_t kAllHideFlags = 61;

struct LegacyRename
{
    const char* oldName;
    const char* newName;
};

// Searched in row order; the first equal old name wins.
const LegacyRename kLegacyRenames[] = {
    {"Diffuse", "Legacy Shaders/Diffuse"},
    {"Bumped Specular", "Legacy Shaders/Bumped Specular"},
    {"Bumped Diffuse", "Legacy Shaders/Bumped Diffuse"},
    {"VertexLit", "Legacy Shaders/VertexLit"},
    {"Parallax Specular", "Legacy Shaders/Parallax Specular"},
    {"Parallax Diffuse", "Legacy Shaders/Parallax Diffuse"},
    {"Specular", "Legacy Shaders/Specular"},
    {"Diffuse Detail", "Legacy Shaders/Diffuse Detail"},
    {"Decal", "Legacy Shaders/Decal"},
    {"Reflective/Bumped Diffuse", "Legacy Shaders/Reflective/Bumped Diffuse"},
    {"Reflective/VertexLit", "Legacy Shaders/Reflective/VertexLit"},
    {"Reflective/Parallax Specular", "Legacy Shaders/Reflective/Parallax Specular"},
    {"Reflective/Parallax Diffuse", "Legacy Shaders/Reflective/Parallax Diffuse"},
    {"Reflective/Specular", "Legacy Shaders/Reflective/Specular"},
    {"Reflective/Diffuse", "Legacy Shaders/Reflective/Diffuse"},
    {"Reflective/Bumped VertexLit", "Legacy Shaders/Reflective/Bumped VertexLit"},
    {"Reflective/Bumped Specular", "Legacy Shaders/Reflective/Bumped Specular"},
    {"Reflective/Bumped Unlit", "Legacy Shaders/Reflective/Bumped Unlit"},
    {"Self-Illumin/Bumped Diffuse", "Legacy Shaders/Self-Illumin/Bumped Diffuse"},
    {"Self-Illumin/Parallax Specular", "Legacy Shaders/Self-Illumin/Parallax Specular"},
    {"Self-Illumin/Parallax Diffuse", "Legacy Shaders/Self-Illumin/Parallax Diffuse"},
    {"Self-Illumin/Specular", "Legacy Shaders/Self-Illumin/Specular"},
    {"Self-Illumin/Diffuse", "Legacy Shaders/Self-Illumin/Diffuse"},
    {"Self-Illumin/Bumped Specular", "Legacy Shaders/Self-Illumin/Bumped Specular"},
    {"Self-Illumin/VertexLit", "Legacy Shaders/Self-Illumin/VertexLit"},
    {"Transparent/Bumped Diffuse", "Legacy Shaders/Transparent/Bumped Diffuse"},
    {"Transparent/VertexLit", "Legacy Shaders/Transparent/VertexLit"},
    {"Transparent/Parallax Specular", "Legacy Shaders/Transparent/Parallax Specular"},
    {"Transparent/Parallax Diffuse", "Legacy Shaders/Transparent/Parallax Diffuse"},
    {"Transparent/Specular", "Legacy Shaders/Transparent/Specular"},
    {"Transparent/Diffuse", "Legacy Shaders/Transparent/Diffuse"},
    {"Transparent/Bumped Specular", "Legacy Shaders/Transparent/Bumped Specular"},
    {"Transparent/Cutout/VertexLit", "Legacy Shaders/Transparent/Cutout/VertexLit"},
    {"Transparent/Cutout/Soft Edge Unlit", "Legacy Shaders/Transparent/Cutout/Soft Edge Unlit"},
    {"Transparent/Cutout/Specular", "Legacy Shaders/Transparent/Cutout/Specular"},
    {"Transparent/Cutout/Diffuse", "Legacy Shaders/Transparent/Cutout/Diffuse"},
    {"Transparent/Cutout/Bumped Specular", "Legacy Shaders/Transparent/Cutout/Bumped Specular"},
    {"Transparent/Cutout/Bumped Diffuse", "Legacy Shaders/Transparent/Cutout/Bumped Diffuse"},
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
    {"Lightmapped/VertexLit", "Legacy Shaders/Lightmapped/VertexLit"},
    {"Lightmapped/Diffuse", "Legacy Shaders/Lightmapped/Diffuse"},
    {"Lightmapped/Specular", "Legacy Shaders/Lightmapped/Specular"},
    {"Lightmapped/Bumped Diffuse", "Legacy Shaders/Lightmapped/Bumped Diffuse"},
    {"Lightmapped/Bumped Specular", "Legacy Shaders/Lightmapped/Bumped Specular"},
    {"Diffuse Fast", "Legacy Shaders/Diffuse Fast"},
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
// Changing the number of rows fails the build until this count is changed too, which catches a row
// lost or doubled by accident.
static_assert(std::size(kLegacyRenames) == 78);

// Lookups may load and parse other shaders; the runtime's messages must keep
// naming the shader it was working on.
class CurrentShaderNameKeeper
{
public:
    CurrentShaderNameKeeper() : m_Saved(GetCurrentShaderName()) {}
    ~CurrentShaderNameKeeper() { SetCurrentShaderName(m_Saved); }
    CurrentShaderNameKeeper(const CurrentShaderNameKeeper&) = delete;
    CurrentShaderNameKeeper& operator=(const CurrentShaderNameKeeper&) = delete;

private:
    // Held as a string of its own, so a nested parse that sets another name cannot change what is
    // restored.
    std::string m_Saved;
};
} // namespace

// Only the object-to-name side is stored. The index is derived from it and has to be rebuilt after
// each read, or lookups would go on using the old entries.
template <class TransferFunction> void NameToObjectMap::Transfer(TransferFunction& transfer)
{
    TRANSFER(m_ObjectToName);
    if constexpr (TransferFunction::IsReading())
        RebuildNameIndex();
}

void NameToObjectMap::RebuildNameIndex()
{
    m_NameToObject.clear();
    // Equal keys are inserted after the ones already there.
    for (const auto& [shader, name] : m_ObjectToName)
        m_NameToObject.emplace(name, shader);
}

template <class TransferFunction> void ScriptMapper::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    // The table is left out only when the flag is set and m_PreloadShaders is false; on reading,
    // its index then stays as it was. The test runs before m_PreloadShaders is transferred, so a
    // read tests the value the object already had. The order of the two is part of the stored
    // layout.
    if ((transfer.GetFlags() & kTransferShaderTableGated) == 0 || m_PreloadShaders)
        TRANSFER(m_Shaders);
    TRANSFER(m_PreloadShaders);
}

KAVEL_IMPLEMENT_SERIALIZE(ScriptMapper)

Shader* ScriptMapper::FindShaderInNameMap(const std::string& name)
{
    Shader* result = nullptr;
    const auto range = m_Shaders.m_NameToObject.equal_range(name);
    for (auto entry = range.first; entry != range.second; ++entry)
    {
        Shader* shader = entry->second;
        if (shader == nullptr)
            continue;
        // The first shader found is kept as a stopgap and a later one that is not fully hidden
        // replaces it. Hidden A, visible B, visible C gives C; visible A, hidden B gives A; hidden
        // A, hidden B gives A.
        if (result == nullptr || (shader->GetHideFlags() & kAllHideFlags) != kAllHideFlags)
            result = shader;
    }
    return result;
}

// An exact match wins over the rename, so a shader still called "Diffuse" is found before "Legacy
// Shaders/Diffuse". The rename is applied once, and the result is null when neither name is in the
// table.
Shader* ScriptMapper::FindShader(const std::string& name)
{
    if (Shader* shader = FindShaderInNameMap(name))
        return shader;
    const char* renamed = FindLegacyShaderRename(name);
    return renamed != nullptr ? FindShaderInNameMap(renamed) : nullptr;
}

// The class id is checked before the cast, so a missing manager or one of another class gives
// null, which callers must expect.
ScriptMapper* GetScriptMapper()
{
    Object* manager = GetManagerPtrFromContext(ManagerContext::kScriptMapper);
    return manager != nullptr && manager->GetClassID() == ScriptMapper::kClassID ? static_cast<ScriptMapper*>(manager)
                                                                                 : nullptr;
}

// The whole name must match, including case and leading spaces: " Glossy" maps to "Legacy
// Shaders/Specular", while "Glossy" gives null.
const char* FindLegacyShaderRename(const std::string& name)
{
    for (const LegacyRename& row : kLegacyRenames)
        if (name == row.oldName)
            return row.newName;
    return nullptr;
}

void EnsureShaderParsed(Shader* shader)
{
    if (shader == nullptr || !shader->NeedsParse())
        return;
    CurrentShaderNameKeeper keeper;
    shader->ParseIfNeeded();
}

// With searchListOnly the list is the input and this function adds nothing to it; otherwise it
// gathers the ids of shaders found through the mapper. Null means that no shader matched or that
// there is no mapper.
Shader* FindDependencyShader(const std::string& name, std::vector<int32_t>& list, bool searchListOnly)
{
    Shader* result = nullptr;
    {
        CurrentShaderNameKeeper keeper;
        if (searchListOnly)
        {
            const char* renamed = FindLegacyShaderRename(name);
            for (int32_t id : list)
            {
                Shader* shader = PPtr<Shader>(id);
                if (shader == nullptr)
                    continue;
                // Parsing comes first because the name compared is the one the shader has
                // afterwards.
                EnsureShaderParsed(shader);
                const std::string parsedName = shader->GetName();
                // Both names are tested in one pass, so list order decides: asked for "Diffuse", a
                // list with "Legacy Shaders/Diffuse" before "Diffuse" gives the former. The mapper
                // would give the exact match.
                if (parsedName == name || (renamed != nullptr && parsedName == renamed))
                {
                    result = shader;
                    break;
                }
            }
        }
        else if (ScriptMapper* mapper = GetScriptMapper())
        {
            result = mapper->FindShader(name);
        }
    }
    if (result == nullptr)
        return nullptr;
    // The mapper path has not parsed the shader yet, and the dependency lookup goes on to read its
    // runtime form.
    EnsureShaderParsed(result);
    if (searchListOnly)
        return result;
    // An id already present is not added again: with {12, 40}, finding 40 changes nothing and
    // finding 55 gives {12, 40, 55}.
    const int32_t id = result->GetInstanceID();
    if (std::find(list.begin(), list.end(), id) == list.end())
        list.push_back(id);
    return result;
}

bool ShaderListDependencyLookup::FindShader(const std::string& name, const Shadeform::RuntimeShader*& runtime)
{
    Shader* shader = FindDependencyShader(name, m_List, m_SearchListOnly);
    if (shader == nullptr)
        return false;
    // True only says that the shader exists; runtime can still be null. On false it is left
    // untouched, so callers set it to null beforehand and test both.
    runtime = shader->GetRuntimeShader();
    return true;
}
