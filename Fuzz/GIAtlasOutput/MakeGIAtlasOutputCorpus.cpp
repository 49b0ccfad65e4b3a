// Writes the seed corpus of GIAtlasOutputFuzzer into the folder given on the
// command line: one system in one atlas, two systems sharing an atlas, and a
// system placed at the atlas's edge.

#include "Fuzz/CorpusFiles.h"

#include <cstdio>
#include <string>
#include <vector>

int main(int argc, char** argv)
{
    if (argc != 2)
    {
        std::fprintf(stderr, "usage: MakeGIAtlasOutputCorpus <folder>\n");
        return 2;
    }
    const std::string folder = argv[1];
    // atlas count - 1, sizes; system count - 1, then atlas, x (2 bytes), y (2 bytes) per system.
    bool ok = WriteCorpusFile(folder, "seed-one", {0, 8, 0, 0, 2, 0, 4, 0});
    ok &= WriteCorpusFile(folder, "seed-shared", {0, 16, 1, 0, 0, 0, 0, 0, 0, 4, 0, 4, 0});
    ok &= WriteCorpusFile(folder, "seed-edge", {1, 8, 4, 1, 1, 6, 0, 6, 0, 0, 2, 0, 2, 0});
    return ok ? 0 : 1;
}
