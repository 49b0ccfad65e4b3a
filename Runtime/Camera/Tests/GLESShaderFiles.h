#pragma once

// Shaders as the data tools store them, their programs compiled for the
// current device: the shader text and its program files go into a
// temporary folder first. The caller destroys the shader.

#include "Runtime/Shaders/Shader.h"
#include "Runtime/Shaders/Tests/ShaderAssetLoad.h"
#include "Tools/Shaders/ShaderAssetBuilder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

// files: name and content, the shader text as "Test.shader".
inline Shader* LoadGLESShaderFiles(const std::string& folderName,
                                   const std::vector<std::pair<const char*, std::string>>& files)
{
    const std::string folder = testing::TempDir() + folderName;
    std::filesystem::create_directories(folder);
    for (const auto& [name, content] : files)
        std::ofstream(folder + "/" + name, std::ios::binary) << content;
    tools::ShaderAsset asset;
    std::string error;
    EXPECT_TRUE(tools::ReadShaderSource(folder, tools::ShaderCodeForm::kBlob, asset, error)) << error;
    std::filesystem::remove_all(folder);
    return ProduceShaderFromAsset(asset);
}

// The vertex and fragment programs of a pass whose code is the file.
inline std::string GLESProgramsFromFile(const char* codeFile)
{
    const std::string code = std::string("{{GLSL:") + codeFile + "}}";
    return "Program \"vp\" { SubProgram \"gles3 \" { " + code + " } } Program \"fp\" { SubProgram \"gles3 \" { " +
           code + " } }";
}
