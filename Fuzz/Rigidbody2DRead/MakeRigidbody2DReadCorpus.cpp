// Writes the seed corpus of Rigidbody2DRead into the folder given on the
// command line: stored rigid bodies (the defaults, and values the clamps
// repair: NaN mass, infinite drag, modes out of range, every constraint) and
// stored box colliders (the defaults, NaN and infinite sizes and offsets,
// zero and huge boxes, a negative density).

#include "Fuzz/CorpusFiles.h"
#include "Tools/SerializedFile/ByteWriter.h"

#include <cstdio>
#include <limits>
#include <string>
#include <vector>

using namespace tools;

namespace
{
std::vector<uint8_t> StoredRigidbody2D(bool autoMass, float mass, float drag, uint8_t interpolate, uint8_t sleeping,
                                       uint8_t detection, int32_t constraints)
{
    ByteWriter w;
    w.U8(autoMass ? 1 : 0).Align4().F32(mass).F32(drag).F32(0.05f).F32(1.0f);
    w.U8(0).U8(interpolate).U8(sleeping).U8(detection).I32(constraints);
    return w.Bytes();
}
std::vector<uint8_t> StoredBoxCollider2D(float density, bool trigger, float ox, float oy, float sx, float sy)
{
    ByteWriter w;
    w.U8(1).Align4().F32(density).PPtr(0, 0).U8(trigger ? 1 : 0).U8(0).Align4().F32(ox).F32(oy).F32(sx).F32(sy);
    return w.Bytes();
}
} // namespace

int main(int argc, char** argv)
{
    if (argc != 2)
    {
        std::fprintf(stderr, "usage: MakeRigidbody2DReadCorpus <folder>\n");
        return 2;
    }
    const std::string folder = argv[1];
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    bool ok = true;
    ok &= WriteCorpusFile(folder, "seed-defaults", StoredRigidbody2D(false, 1.0f, 0.0f, 0, 1, 0, 0));
    ok &= WriteCorpusFile(folder, "seed-clamped", StoredRigidbody2D(false, nan, inf, 3, 3, 2, 7));
    ok &= WriteCorpusFile(folder, "seed-auto-mass", StoredRigidbody2D(true, 0.0f, -1.0f, 2, 2, 1, 3));
    ok &= WriteCorpusFile(folder, "seed-box-defaults", StoredBoxCollider2D(1.0f, false, 0, 0, 1, 1));
    ok &= WriteCorpusFile(folder, "seed-box-non-finite", StoredBoxCollider2D(nan, true, inf, nan, nan, inf));
    ok &= WriteCorpusFile(folder, "seed-box-degenerate", StoredBoxCollider2D(-1.0f, false, 3, 4, 0, 1e30f));
    return ok ? 0 : 1;
}
