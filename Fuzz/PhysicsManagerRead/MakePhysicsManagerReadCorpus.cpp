// Writes the seed corpus of PhysicsManagerRead into the folder given on the
// command line: the data tool's defaults, and the settings with a short and
// with a long layer matrix.

#include "Fuzz/CorpusFiles.h"
#include "Tools/DataFolder/DataFolderBuilder.h"
#include "Tools/SerializedFile/ByteWriter.h"

#include <cstdio>
#include <string>
#include <vector>

using namespace tools;

namespace
{
// Settings the reader refuses or clamps (contact offset 0, iteration counts 0
// and 1000) with a matrix of count entries, every other one without layers 16-31.
std::vector<uint8_t> WithMatrix(uint32_t count)
{
    ByteWriter w;
    w.F32(0).F32(-9.81f).F32(0).PPtr(0, 0).F32(2).F32(0.005f).F32(0.0f).I32(0).I32(1000).U8(0).U8(1).Align4();
    w.U32(count);
    for (uint32_t i = 0; i < count; ++i)
        w.U32(i % 2 == 0 ? 0xFFFFFFFFu : 0x0000FFFFu);
    return w.Bytes();
}
} // namespace

int main(int argc, char** argv)
{
    if (argc != 2)
    {
        std::fprintf(stderr, "usage: MakePhysicsManagerReadCorpus <folder>\n");
        return 2;
    }
    const std::string folder = argv[1];
    const std::vector<uint8_t> defaults = PhysicsManagerObject().data;
    bool ok = true;
    ok &= WriteCorpusFile(folder, "seed-defaults", defaults);
    ok &= WriteCorpusFile(folder, "seed-short-matrix", WithMatrix(3));
    ok &= WriteCorpusFile(folder, "seed-long-matrix", WithMatrix(40));
    return ok ? 0 : 1;
}
