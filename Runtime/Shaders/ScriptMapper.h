#pragma once

// The build's table from shaders to their names, read with the global
// managers, and the lookups of shaders by name that code and the shader
// runtime make. Old names are translated through a fixed rename table. Main
// thread only: lookups may load and parse shaders.

#include "Runtime/Objects/GameManager.h"
#include "Runtime/Objects/PPtr.h"
#include "Runtime/Serialization/TransferMacros.h"
#include "Runtime/Shaders/RuntimeShader.h"

#include <cstdint>
#include <map>
#include <string>
#include <vector>

class Shader;

// The transfer option under which the shader table is kept only when
// m_PreloadShaders is already set.
constexpr uint32_t kTransferShaderTableGated = 0x02000000;

struct NameToObjectMap
{
    KAVEL_DECLARE_TRANSFER_STRUCT(NameToObjectMap)

    // One name per shader, ordered by instance id; the stored part.
    std::map<PPtr<Shader>, std::string> m_ObjectToName;
    // Names in byte order; equal names keep their insertion order.
    std::multimap<std::string, PPtr<Shader>> m_NameToObject;

    void RebuildNameIndex();
};

class ScriptMapper : public GlobalGameManager
{
    KAVEL_DECLARE_OBJECT_CLASS(ScriptMapper, GlobalGameManager, 94)
    KAVEL_DECLARE_SERIALIZE(ScriptMapper)

public:
    ScriptMapper(MemLabelId label, ObjectCreationMode mode) : GlobalGameManager(label, mode) {}

    Shader* FindShader(const std::string& name);
    Shader* FindShaderInNameMap(const std::string& name);

    bool m_PreloadShaders = false;
    NameToObjectMap m_Shaders;
};

// The manager in its slot, or null before it is loaded.
ScriptMapper* GetScriptMapper();

// The new name of an old shader name, or null.
const char* FindLegacyShaderRename(const std::string& name);
// A shader by name for fallbacks, dependencies and UsePass: with
// searchListOnly only among the listed shaders (by declared name, then the
// rename), else through the name map, appending the found shader's id to the
// list once.
Shader* FindDependencyShader(const std::string& name, std::vector<int32_t>& list, bool searchListOnly);
// Parses a shader whose text changed, keeping the current shader name.
void EnsureShaderParsed(Shader* shader);

// The shader runtime's lookup of fallbacks and dependencies for one shader
// load: FindDependencyShader over the load's shader list.
class ShaderListDependencyLookup final : public Shadeform::ShaderDependencyLookup
{
public:
    ShaderListDependencyLookup(std::vector<int32_t>& list, bool searchListOnly)
        : m_List(list), m_SearchListOnly(searchListOnly)
    {
    }
    bool FindShader(const std::string& name, const Shadeform::RuntimeShader*& runtime) override;

private:
    std::vector<int32_t>& m_List;
    bool m_SearchListOnly;
};
