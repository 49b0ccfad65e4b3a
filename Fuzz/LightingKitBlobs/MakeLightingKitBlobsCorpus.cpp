// Writes the seed corpus of LightingKitBlobsFuzzer into the folder given on
// the command line: one file per reader, byte 0 picking it, the rest written
// by the kit's data writer.

#include "Fuzz/CorpusFiles.h"
#include "Platform/LightingKit/DataWriter.h"

#include <cstdio>
#include <string>
#include <vector>

namespace
{
// Puts the selector in front of the blob, the layout the fuzz target splits apart again: the
// visibility seed is a 4 followed by the written data.
bool WriteLightingKitSeed(const std::string& folder, const char* name, uint8_t reader, const std::vector<uint8_t>& bytes)
{
    std::vector<uint8_t> seed{reader};
    seed.insert(seed.end(), bytes.begin(), bytes.end());
    return WriteCorpusFile(folder, name, seed);
}
} // namespace

int main(int argc, char** argv)
{
    // A wrong argument count exits with 2, which keeps it distinct from the 1 returned when a file
    // could not be written.
    if (argc != 2)
    {
        std::fprintf(stderr, "usage: MakeLightingKitBlobsCorpus <folder>\n");
        return 2;
    }
    const std::string folder = argv[1];
    const Enlighten::WriterGuid system = {{1, 2, 3, 4}};
    const std::vector<Enlighten::WriterSamplePoint> points = {
        {{0, 0, 0}, {0, 1, 0}, 0}, {{1, 0, 0}, {0, 1, 0}, 1}, {{0, 0, 1}, {1, 0, 0}, 1}};
    // The selectors 0 to 5 must match the cases of the fuzz target's switch; renumbering a case
    // there would send a seed to the wrong reader.
    bool ok = WriteLightingKitSeed(folder, "input-workspace", 0, Enlighten::WriteInputWorkspaceBlob(system, points, 2));
    // The non-short-circuit &= still writes the remaining seeds after one fails, while ok stays
    // false.
    ok &= WriteLightingKitSeed(folder, "cluster-albedo", 1,
                               Enlighten::WriteClusterAlbedoBlob({{{{7, 7, 7, 7}}, {0, 1}}, {{{8, 8, 8, 8}}, {2, 3}}}));
    ok &= WriteLightingKitSeed(folder, "system-core", 2,
                               Enlighten::WriteRadSystemCoreBlob(system, 2, 2, 2, 2, {0, 1, 2, -1}));
    ok &= WriteLightingKitSeed(folder, "probe-set-core", 3, Enlighten::WriteRadProbeSetCoreBlob({{5, 6, 7, 8}}, 4));
    ok &= WriteLightingKitSeed(folder, "visibility", 4, Enlighten::WriteVisibilityData({0, 128, 255}));
    ok &= WriteLightingKitSeed(folder, "rgbx-texture", 5, Enlighten::WriteRGBXTexture(2, 2, {1, 2, 3, 4}));
    return ok ? 0 : 1;
}
