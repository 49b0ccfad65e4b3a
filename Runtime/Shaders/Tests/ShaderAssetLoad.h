#pragma once

// A shader as the data tools store it, read into a new Shader object and
// awakened on the current device. Test code only.

#include "Runtime/Objects/Tests/TransferTestSupport.h"
#include "Runtime/Shaders/Shader.h"
#include "Tools/DataFolder/DataFolderBuilder.h"
#include "Tools/Shaders/ShaderAssetBuilder.h"

#include <cstdint>
#include <gtest/gtest.h>
#include <string>
#include <vector>

inline Shader* ProduceShaderFromAsset(const tools::ShaderAsset& asset)
{
    const std::vector<uint8_t> data = tools::ShaderObject(asset).data;
    const StoredBytes stored([&](BinaryStreamWriter& writer)
                             { writer.TransferTypelessData(static_cast<int32_t>(data.size()), data.data()); });
    Shader* shader = static_cast<Shader*>(Object::Produce(Shader::kClassID));
    ReadObject(*shader, stored);
    shader->AwakeAfterLoad(0);
    return shader;
}

// The built-in shader of that source folder (under the data tool's built-in
// shader sources); null, with a test failure, when its source cannot be read.
inline Shader* ProduceBuiltinShader(const std::string& folder)
{
    tools::ShaderAsset asset;
    std::string error;
    if (!tools::ReadShaderSource(tools::BuiltinShaderSourceFolder() + "/" + folder, tools::ShaderCodeForm::kBlob, asset,
                                 error))
    {
        ADD_FAILURE() << error;
        return nullptr;
    }
    return ProduceShaderFromAsset(asset);
}
