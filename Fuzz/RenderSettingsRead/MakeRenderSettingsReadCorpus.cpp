// Writes the seed corpus of RenderSettingsRead into the folder given on the
// command line: the data tool's settings in both byte orders and at each
// stored version, with values out of range.

#include "Fuzz/CorpusFiles.h"
#include "Tools/DataFolder/DataFolderBuilder.h"

#include <cstdio>
#include <string>

using namespace tools;

int main(int argc, char** argv)
{
    if (argc != 2)
    {
        std::fprintf(stderr, "usage: MakeRenderSettingsReadCorpus <folder>\n");
        return 2;
    }
    const std::string folder = argv[1];
    bool ok = true;
    ok &= WriteCorpusFile(folder, "seed-plain", RenderSettingsObject({}).data);
    RenderSettingsSource big;
    big.bigEndian = true;
    big.fog = true;
    big.fogMode = 1;
    ok &= WriteCorpusFile(folder, "seed-big-endian", RenderSettingsObject(big).data);
    for (int16_t version : {1, 4, 5, 6, 7})
    {
        RenderSettingsSource old;
        old.version = version;
        old.ambientMode = version == 6 ? 1 : 3;
        old.ambientIntensity = 0.5f;
        old.oldIntensityName = version == 5;
        // Out of range: repaired when read.
        old.fogDensity = 1.7f;
        old.linearFogEnd = -1;
        old.reflectionBounces = 9;
        old.defaultReflectionResolution = -4;
        const std::string name = "seed-version-" + std::to_string(version);
        ok &= WriteCorpusFile(folder, name.c_str(), RenderSettingsObject(old).data);
    }
    return ok ? 0 : 1;
}
