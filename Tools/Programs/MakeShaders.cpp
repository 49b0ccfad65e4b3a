// Writes a serialized file of shader assets, one per shader folder:
//   kavel-make-shaders [--blob] <source folder> <output file>
// With --blob the program code goes into compiled entries of each asset's
// sub-program blob instead of into the text.
#include "Tools/Shaders/ShaderAssetBuilder.h"

#include <cstdio>
#include <cstring>
#include <string>

int main(int argc, char** argv)
{
    tools::ShaderCodeForm form = tools::ShaderCodeForm::kInline;
    int first = 1;
    if (argc > 1 && std::strcmp(argv[1], "--blob") == 0)
    {
        form = tools::ShaderCodeForm::kBlob;
        ++first;
    }
    if (argc - first != 2 || argv[first][0] == '\0' || argv[first + 1][0] == '\0')
    {
        std::fprintf(stderr, "usage: kavel-make-shaders [--blob] <source folder> <output file>\n");
        return 2;
    }
    std::vector<tools::ShaderAsset> shaders;
    std::string error;
    if (!tools::ReadShaderSources(argv[first], form, shaders, error) ||
        !tools::WriteFileWhole(argv[first + 1], tools::BuildShaderFile(shaders), error))
    {
        std::fprintf(stderr, "kavel-make-shaders: %s\n", error.c_str());
        return 1;
    }
    return 0;
}
