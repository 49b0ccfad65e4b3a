#pragma once

// A shader as the data tools store it, read into a new Shader object and
// awakened on the current device. Test code only.

#include "Runtime/Objects/Tests/TransferTestSupport.h"
#include "Runtime/Shaders/Shader.h"
#include "Tools/Shaders/ShaderAssetBuilder.h"

#include <cstdint>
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
