#pragma once

// A keyword registry with the runtime's limit of 128 names, for fuzz targets
// that read keyword lists without the shader system.

#include "Runtime/Files/ShaderRuntimeInterface.h"

#include <cstdint>
#include <map>
#include <string>

class FuzzKeywordRuntime : public IShaderRuntime
{
public:
    int32_t GetOrCreateShaderKeyword(const char* name) override
    {
        auto it = m_Indices.find(name);
        if (it != m_Indices.end())
            return it->second;
        if (m_Indices.size() >= 128)
            return 127;
        const int32_t index = static_cast<int32_t>(m_Indices.size());
        m_Indices.emplace(name, index);
        return index;
    }

private:
    std::map<std::string, int32_t> m_Indices;
};
