#pragma once

// A stage program for tests of the runtime model and pass states: its
// variant keys and unsupported keys are plain lists the test fills.

#include "Runtime/Core/Memory/MemoryMacros.h"
#include "Runtime/Shaders/ShaderProgram.h"

#include <vector>

class FakeShaderProgram : public Shadeform::Program
{
public:
    // Programs are shared with the Shader label, as the pass states release them.
    static FakeShaderProgram* Create(std::vector<ShaderKeywordSet> variants = {ShaderKeywordSet()})
    {
        FakeShaderProgram* program = KavelNew<FakeShaderProgram>(kMemShader);
        program->variantKeys = std::move(variants);
        return program;
    }

    bool HasVariants() const override { return !variantKeys.empty(); }
    bool HasShadowVariants() const override { return hasShadowVariants; }
    void UpdateShadowVariantsFlag() override
    {
        ++shadowFlagUpdates;
        hasShadowVariants = false;
        for (const ShaderKeywordSet& key : variantKeys)
            hasShadowVariants |= (key.words[0] & 0xE0) != 0;
    }
    const dynamic_array<ShaderKeywordSet>& LockUnsupportedKeys() override
    {
        ++locks;
        return unsupportedKeys;
    }
    void UnlockUnsupportedKeys() override { --locks; }

    std::vector<ShaderKeywordSet> variantKeys;
    dynamic_array<ShaderKeywordSet> unsupportedKeys;
    bool hasShadowVariants = false;
    int shadowFlagUpdates = 0;
    int locks = 0;
};

inline ShaderKeywordSet Keywords(std::initializer_list<int> indices)
{
    ShaderKeywordSet set;
    for (int i : indices)
        set.Enable(i);
    return set;
}
