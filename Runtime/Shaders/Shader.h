#pragma once

// The shader asset: its source text, the compiled sub-programs the text
// refers to, and the runtime shader built from them. A shader that cannot be
// used stands on the error shader's runtime shader. Main thread, except the
// read and the threaded awake.

#include "Runtime/Assets/TextAsset.h"
#include "Runtime/Core/Utilities/dynamic_array.h"
#include "Runtime/Objects/PPtr.h"

#include <cstdint>
#include <string>
#include <vector>

namespace Shadeform
{
class RuntimeShader;
class Pass;
} // namespace Shadeform
class ShaderPropertySheet;
class Shader;
struct ShaderChannelBindings;

// What the shader text runtime provides to the asset: builds the runtime
// shader of the shader's text (reading its dependencies, baked flag and
// sub-programs through the shader), or null when the text cannot be used,
// and leaves the name the text declares as the current shader name.
using ShaderTextBuilder = Shadeform::RuntimeShader* (*)(const std::string& text, Shader& shader);
void SetShaderTextBuilder(ShaderTextBuilder builder);
ShaderTextBuilder GetShaderTextBuilder();
// Installs the builder over the shader text parser and runtime shader build.
void InstallShaderTextBuilder();

class Shader : public TextAsset
{
    KAVEL_DECLARE_OBJECT_CLASS(Shader, TextAsset, 48)
    KAVEL_DECLARE_SERIALIZE(Shader)

public:
    Shader(MemLabelId label, ObjectCreationMode mode);
    ~Shader() override;

    void CleanupBeforeDestroy() override;
    void AwakeAfterLoad(int32_t awakeMode) override;
    void AwakeAfterLoadThreaded() override;
    const char* GetName() const override { return m_ParsedName.c_str(); }
    bool AssignScript(const std::string& script) override;
    const std::string& GetOwnText() const override { return m_ParsedName; }

    static Shader* GetErrorShader();
    static Shader* GetClearShader();
    // Destroys the error runtime shader at graphics shutdown.
    static void ReleaseErrorShader();
    // The error shader's runtime shader; null before the error shader is loaded.
    static Shadeform::RuntimeShader* GetErrorRuntimeShader();
    // Makes a shader the error shader: parses it and shares its runtime shader.
    static void InstallErrorShader(Shader* shader);

    void ParseIfNeeded();
    void Parse();
    bool NeedsParse() const { return m_NeedsParse; }
    bool IsSupported() const;

    Shadeform::RuntimeShader* GetRuntimeShader() const { return m_RuntimeShader; }
    int32_t GetActiveSubShaderIndex() const;
    int32_t GetSubShaderWithTagValue(int32_t tagID, int32_t valueID) const;
    const Shadeform::Pass* GetShadowCasterPassFor(int32_t subShaderIndex, int32_t& passIndex) const;
    const Shadeform::Pass* GetShadowCasterPass() const { return m_ShadowCasterPass; }
    // The runtime shader's three-state setting (its "DisableBatching" mode):
    // 1 answers true, 2 whether `value` (an object's LOD fade) is non-zero,
    // anything else false.
    bool CastsShadowsFor(float value) const;
    // A new sheet holding the shader's default properties, or null.
    ShaderPropertySheet* MakeProperties(MemLabelId label) const;
    static int32_t GetGlobalMaximumLOD();

    // The bytes of sub-program `index` inside the decompressed blob; false when
    // the blob is empty, the index is not below the count, or the entry does
    // not lie inside the blob.
    bool GetSubProgram(uint32_t index, const uint8_t*& bytes, uint32_t& length) const;

    // The runtime found programs it cannot run: the whole shader falls back /
    // its passes are looked at again, at the next ProcessPendingChanges.
    void QueueRevert();
    void QueueRecheck();
    static void ProcessPendingChanges();

    const std::vector<PPtr<Shader>>& GetDependencies() const { return m_Dependencies; }
    void SetDependencies(const std::vector<PPtr<Shader>>& dependencies) { m_Dependencies = dependencies; }
    bool IsBaked() const { return m_ShaderIsBaked; }
    const dynamic_array<uint8_t>& GetSubProgramBlob() const { return m_SubProgramBlob; }

private:
    void UseErrorRuntimeShader();
    void DestroyOwnRuntimeShader();
    void FindShadowCasterPass();
    void ClearShadowCaster();

    Shadeform::RuntimeShader* m_RuntimeShader = nullptr;
    const Shadeform::Pass* m_ShadowCasterPass = nullptr;
    uint32_t m_ShadowCasterPassIndex = 0;
    std::string m_ParsedName;
    dynamic_array<uint8_t> m_SubProgramBlob;
    std::vector<PPtr<Shader>> m_Dependencies;
    bool m_ShaderIsBaked = false;
    bool m_NeedsParse = false;
};

// The pass a script applied last (its shader and the applied channel
// set-up), which immediate draws use. Main thread. Releasing or re-parsing
// that shader forgets it.
struct LastScriptedPass
{
    InstanceID shader = 0;
    const ShaderChannelBindings* channels = nullptr;
};
void SetLastScriptedPass(InstanceID shader, const ShaderChannelBindings* channels);
const LastScriptedPass& GetLastScriptedPass();

// Installs the asset's answers to the shader runtime, the text builder and
// the player's error shader and per-frame slots.
void InstallShaderAssetSlots();
