#pragma once

// A fake shader text runtime for the shader asset tests: texts name what the
// build gives, so the asset's handling of each outcome can be checked
// without the parser. Test code only.

#include "Runtime/Core/Memory/MemoryMacros.h"
#include "Runtime/Objects/ClassRegistry.h"
#include "Runtime/Objects/ManagerContext.h"
#include "Runtime/Objects/Tests/ObjectTestSupport.h"
#include "Runtime/Objects/Tests/TransferTestSupport.h"
#include "Runtime/Shaders/RuntimeShader.h"
#include "Runtime/Shaders/ScriptMapper.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Shaders/ShaderTags.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

// Text forms: "fail:<name>" builds nothing; "empty:<name>" builds a shader
// without sub-shaders; "<name>" builds one sub-shader with a normal pass and
// a shadow-caster pass; "unsupported:<name>" one whose only pass can never run.
inline Shadeform::RuntimeShader* BuildFakeRuntimeShader(const std::string& text, Shader&)
{
    using namespace Shadeform;
    const size_t colon = text.find(':');
    const std::string kind = colon == std::string::npos ? "" : text.substr(0, colon);
    SetCurrentShaderName(colon == std::string::npos ? text : text.substr(colon + 1));
    if (kind == "fail")
        return nullptr;
    RuntimeShader* shader = KavelNew<RuntimeShader>(kMemShader);
    if (kind == "empty")
        return shader;
    SubShader* subShader = KavelNew<SubShader>(kMemShader);
    if (kind == "unsupported")
    {
        subShader->AddPass(Pass::Create(kPassKindUnsupported));
    }
    else
    {
        subShader->AddPass(Pass::Create(kPassKindNormal));
        Pass* caster = Pass::Create(kPassKindNormal);
        caster->m_State.lightMode = kShaderLightModeShadowCaster;
        subShader->AddPass(caster);
    }
    shader->AddSubShader(subShader);
    return shader;
}

// A stored shader: the text-asset part, then the shader's four fields as a
// file would hold them.
inline StoredBytes StoredShader(TextAsset& base, uint32_t decompressedSize, std::vector<uint8_t> compressed,
                                std::vector<PPtr<Shader>> dependencies = {}, bool baked = false)
{
    return StoredBytes(
        [&](BinaryStreamWriter& writer)
        {
            base.TransferWrite(writer);
            writer.Transfer(decompressedSize, "decompressedSize");
            writer.Transfer(compressed, "m_SubProgramBlob");
            writer.Align();
            writer.Transfer(dependencies, "m_Dependencies");
            writer.Transfer(baked, "m_ShaderIsBaked");
            writer.Align();
        });
}

class ShaderAssetTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        RegisterClassCallbacks(Shader::kClassID, &Shader::RegisterClass, nullptr, nullptr, nullptr);
        RegisterClassCallbacks(ScriptMapper::kClassID, &ScriptMapper::RegisterClass, nullptr, nullptr, nullptr);
        Object::RegisterAllClasses();
        Object::InitializeAllClasses();
        SetShaderTextBuilder(&BuildFakeRuntimeShader);
        SetCurrentShaderName("");
        Shader* error = MakeShader("Hidden/Error");
        Shader::InstallErrorShader(error);
    }
    void TearDown() override
    {
        SetManagerInContext(ManagerContext::kScriptMapper, nullptr);
        for (auto it = made.rbegin(); it != made.rend(); ++it)
            DestroySingleObject(*it);
        Shader::ProcessPendingChanges();
        Shader::ReleaseErrorShader();
        Shader::InstallErrorShader(nullptr);
        SetShaderTextBuilder(nullptr);
        Object::CleanupAllClasses();
    }

    Shader* MakeShader(const std::string& text)
    {
        Shader* shader = static_cast<Shader*>(Object::Produce(Shader::kClassID));
        made.push_back(shader);
        shader->AssignScript(text);
        return shader;
    }

    RuntimeForTest runtime;
    std::vector<Object*> made;
};
