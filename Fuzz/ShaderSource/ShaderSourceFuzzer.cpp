// A shader source folder as the shader-asset writer reads it: the input is
// the ".shader" text, a zero byte, then the bytes of the one code file its
// placeholders may name ("code"). Both output forms are read and, when the
// folder is accepted, written out as a shader file.

#include "Tools/Shaders/ShaderAssetBuilder.h"

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace
{
std::string FuzzFolder()
{
    std::string pattern = (std::filesystem::temp_directory_path() / "shader-source-XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr)
        abort();
    return pattern;
}

const std::string& Folder()
{
    static const std::string folder = FuzzFolder();
    static const int removeAtExit = std::atexit([] { std::filesystem::remove_all(Folder()); });
    (void)removeAtExit;
    return folder;
}

void WriteFile(const std::string& path, const uint8_t* data, size_t size)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string& folder = Folder();
    size_t split = 0;
    while (split < size && data[split] != 0)
        ++split;
    WriteFile(folder + "/input.shader", data, split);
    const size_t codeStart = split < size ? split + 1 : size;
    WriteFile(folder + "/code", data + codeStart, size - codeStart);

    for (tools::ShaderCodeForm form : {tools::ShaderCodeForm::kInline, tools::ShaderCodeForm::kBlob})
    {
        tools::ShaderAsset asset;
        std::string error;
        if (tools::ReadShaderSource(folder, form, asset, error))
            (void)tools::BuildShaderFile({asset});
    }
    return 0;
}
