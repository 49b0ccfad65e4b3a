#pragma once

// Stand-ins for the shader assets while shaders are built: a lookup of
// runtime shaders by name, and an asset with compiled entries by index.

#include "Runtime/Shaders/RuntimeShader.h"
#include "Runtime/Shaders/ShaderPassBuild.h"

#include <map>
#include <string>
#include <vector>

// Shaders by name for fallbacks, dependencies and UsePass; a listed null is a
// shader without runtime data.
class FakeLookup : public Shadeform::ShaderDependencyLookup
{
public:
    bool FindShader(const std::string& name, const Shadeform::RuntimeShader*& runtime) override
    {
        asked.push_back(name);
        const auto found = shaders.find(name);
        if (found == shaders.end())
            return false;
        runtime = found->second;
        return true;
    }
    std::map<std::string, const Shadeform::RuntimeShader*> shaders;
    std::vector<std::string> asked;
};

class FakeBuildAsset : public Shadeform::ShaderBuildAsset
{
public:
    explicit FakeBuildAsset(std::string name = "S") : m_Name(std::move(name)) {}
    std::string GetShaderName() const override { return m_Name; }
    InstanceID GetInstanceID() const override { return 42; }
    bool IsPersistent() const override { return persistent; }
    bool GetCompiledProgramData(int32_t index, const uint8_t*& bytes, size_t& size) const override
    {
        auto it = entries.find(index);
        if (it == entries.end())
            return false;
        bytes = it->second.data();
        size = it->second.size();
        return true;
    }
    std::map<int32_t, std::vector<uint8_t>> entries;
    bool persistent = true;

private:
    std::string m_Name;
};
