// Writes the seed corpus of Physics2DSettingsRead into the folder given on the
// command line: the data tool's defaults, and settings with values the clamps
// repair and with a short and a long layer matrix.

#include "Fuzz/CorpusFiles.h"
#include "Tools/DataFolder/DataFolderBuilder.h"
#include "Tools/SerializedFile/ByteWriter.h"

#include <cstdio>
#include <limits>
#include <string>
#include <vector>

using namespace tools;

namespace
{
// Iteration counts 0 and -3, tuning values below, above and beside their
// ranges (NaN, infinity), and a matrix of count rows.
std::vector<uint8_t> Physics2DSettingsWithMatrix(uint32_t count)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    ByteWriter w;
    w.F32(0).F32(-9.81f).PPtr(0, 0).I32(0).I32(-3);
    for (float v : {nan, 0.2f, 8.0f, inf, 360.0f, 5.0f, 5e6f, 0.75f, -1.0f, 0.01f, 2.0f})
        w.F32(v);
    w.U8(1).U8(0).U8(1).Align4();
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
        std::fprintf(stderr, "usage: MakePhysics2DSettingsReadCorpus <folder>\n");
        return 2;
    }
    const std::string folder = argv[1];
    bool ok = true;
    ok &= WriteCorpusFile(folder, "seed-defaults", Physics2DSettingsObject().data);
    ok &= WriteCorpusFile(folder, "seed-short-matrix", Physics2DSettingsWithMatrix(3));
    ok &= WriteCorpusFile(folder, "seed-long-matrix", Physics2DSettingsWithMatrix(40));
    return ok ? 0 : 1;
}
