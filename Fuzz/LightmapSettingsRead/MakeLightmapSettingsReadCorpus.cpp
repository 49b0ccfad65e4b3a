// Writes the seed corpus of LightmapSettingsRead into the folder given on the
// command line: the data tool's settings in both byte orders, at old
// versions, and with a scene mapping of two systems.

#include "Fuzz/CorpusFiles.h"
#include "Tools/DataFolder/DataFolderBuilder.h"

#include <cstdio>
#include <string>

using namespace tools;

int main(int argc, char** argv)
{
    if (argc != 2)
    {
        std::fprintf(stderr, "usage: MakeLightmapSettingsReadCorpus <folder>\n");
        return 2;
    }
    const std::string folder = argv[1];
    LightmapSettingsSource mapped;
    mapped.renderers = {{1, {1, 1, 0, 0}, 0}, {2, {0.5f, 0.5f, 0, 0}, 1}};
    mapped.systems = {{0, 1, 0, {1}}, {1, 1, 0, {2}}};
    mapped.atlasSizes = {256};
    mapped.probeSets = {{7}};
    mapped.lightmaps = {{3, 0}, {4, 5}};
    bool ok = WriteCorpusFile(folder, "seed-plain", LightmapSettingsObject({}).data);
    ok &= WriteCorpusFile(folder, "seed-mapped", LightmapSettingsObject(mapped).data);
    LightmapSettingsSource big = mapped;
    big.bigEndian = true;
    ok &= WriteCorpusFile(folder, "seed-big-endian", LightmapSettingsObject(big).data);
    LightmapSettingsSource old;
    old.version = 1;
    old.giVersion = 1;
    old.dynamicEnvironment = 0;
    ok &= WriteCorpusFile(folder, "seed-version-1", LightmapSettingsObject(old).data);
    return ok ? 0 : 1;
}
