// The player's shader text builder: parses a shader asset's text and builds
// its runtime shader, reading compiled programs and dependencies through the
// asset.

#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/Shaders/Parser/ShaderParseTree.h"
#include "Runtime/Shaders/RuntimeShaderBuild.h"
#include "Runtime/Shaders/ScriptMapper.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Shaders/ShaderPassBuild.h"
#include "Runtime/Shaders/ShaderTags.h"

#include <memory>
#include <vector>

namespace
{
class ShaderAssetBuildView final : public Shadeform::ShaderBuildAsset
{
public:
    explicit ShaderAssetBuildView(const Shader& shader) : m_Shader(shader) {}

    // During the build the current name is the one the text declares; the
    // asset's own name is only updated after the build.
    std::string GetShaderName() const override { return GetCurrentShaderName(); }
    InstanceID GetInstanceID() const override { return m_Shader.GetInstanceID(); }
    bool IsPersistent() const override { return m_Shader.IsPersistent(); }
    bool GetCompiledProgramData(int32_t index, const uint8_t*& bytes, size_t& size) const override
    {
        if (index < 0)
            return false;
        uint32_t length = 0;
        if (!m_Shader.GetSubProgram(static_cast<uint32_t>(index), bytes, length))
            return false;
        size = length;
        return true;
    }

private:
    const Shader& m_Shader;
};

Shadeform::RuntimeShader* BuildRuntimeShaderFromAsset(const std::string& text, Shader& shader)
{
    // Lookups without the search-only flag record what they load here; the
    // record lives for this build only.
    std::vector<int32_t> dependencies;
    dependencies.reserve(shader.GetDependencies().size());
    for (const PPtr<Shader>& dependency : shader.GetDependencies())
        dependencies.push_back(dependency.GetInstanceID());
    ShaderListDependencyLookup lookup(dependencies, shader.IsBaked());

    const GfxDevice* device = GetGfxDevice();
    const int32_t rendererId = device != nullptr ? static_cast<int32_t>(device->GetRenderer()) : kGfxRendererNull;

    ShaderAssetBuildView asset(shader);
    std::unique_ptr<Shadeform::ParserShader> parsed;
    ShaderErrors errors;
    Shadeform::RuntimeShader* runtime =
        Shadeform::CreateRuntimeShaderFromText(text.data(), text.size(), lookup, parsed, errors, rendererId, &asset);
    // Queue, batching mode and the per-path sub-shaders come from the tags of
    // the sub-shader chosen here; without it every shader would sit at 2000.
    if (runtime != nullptr && runtime->GetSubShaderCount() > 0)
        runtime->ChooseSubShaders();
    return runtime;
}
} // namespace

void InstallShaderTextBuilder()
{
    SetShaderTextBuilder(&BuildRuntimeShaderFromAsset);
}
