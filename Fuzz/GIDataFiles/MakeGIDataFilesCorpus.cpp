// Writes the seed corpus of GIDataFilesFuzzer into the folder given on the
// command line: each kind of file of a small system and a probe set.

#include "Fuzz/CorpusFiles.h"
#include "Tools/GIData/GIDataWriter.h"

#include <cstdio>
#include <string>

int main(int argc, char** argv)
{
    if (argc != 2)
    {
        std::fprintf(stderr, "usage: MakeGIDataFilesCorpus <folder>\n");
        return 2;
    }
    const std::string folder = argv[1];
    Hash128 hash{};
    hash.bytes[0] = 0xab;
    const gidata::SystemFiles system = gidata::MakeSmallSystem(hash);
    const gidata::ProbeSetFiles probes = gidata::MakeProbeSet(hash, 3);
    bool ok = WriteCorpusFile(folder, "iws", system.iws);
    ok &= WriteCorpusFile(folder, "vis", system.vis);
    ok &= WriteCorpusFile(folder, "caw", system.caw);
    ok &= WriteCorpusFile(folder, "rsc", system.rsc);
    ok &= WriteCorpusFile(folder, "rgb", system.rgb);
    ok &= WriteCorpusFile(folder, "ecm", system.ecm);
    ok &= WriteCorpusFile(folder, "rpc", probes.rpc);
    ok &= WriteCorpusFile(folder, "pos", probes.pos);
    ok &= WriteCorpusFile(folder, "empty-map", gidata::TexelIdMapBytes(0, 0, {}));
    return ok ? 0 : 1;
}
