// Writes the seed corpus of LightProbesRead into the folder given on the
// command line: the data tool's assets in both byte orders, an empty one, and
// one whose occlusion lists hold no value or two.

#include "Fuzz/CorpusFiles.h"
#include "Tools/DataFolder/DataFolderBuilder.h"

#include <cstdio>
#include <string>

using namespace tools;

namespace
{
LightProbesSource TwoProbeSetsSource()
{
    LightProbesSource s;
    s.name = "Probes";
    LightProbesSource::Cell inner;
    inner.indices = {0, 1, 2, 3};
    inner.neighbors = {1, -1, -1, -1};
    inner.matrixByRows = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0};
    LightProbesSource::Cell outer;
    outer.indices = {0, 1, 2, -1};
    outer.neighbors = {0, -1, -1, -1};
    s.tetrahedra = {inner, outer};
    s.hullRays = {{0, 1, 0}, {1, 0, 0}, {0, 0, 1}, {0, -1, 0}};
    LightProbesSource::ProbeSet first, second;
    first.hash[0] = 1;
    first.size = 2;
    second.hash[0] = 2;
    second.offset = 2;
    second.size = 2;
    s.probeSets = {first, second};
    s.positions = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
    s.nonTetrahedralizedMap = {{second.hash, 1}};
    s.coefficients.assign(4, {});
    s.coefficients[1][0] = 0.5f;
    s.occlusion = {{{0}, {0.5f}}, {{1}, {1.0f}}, {{}, {}}, {{2, 3}, {0.25f, 0.75f}}};
    return s;
}
} // namespace

int main(int argc, char** argv)
{
    if (argc != 2)
    {
        std::fprintf(stderr, "usage: MakeLightProbesReadCorpus <folder>\n");
        return 2;
    }
    const std::string folder = argv[1];
    bool ok = true;
    ok &= WriteCorpusFile(folder, "seed-empty", LightProbesObject({}).data);
    ok &= WriteCorpusFile(folder, "seed-plain", LightProbesObject(TwoProbeSetsSource()).data);
    LightProbesSource big = TwoProbeSetsSource();
    big.bigEndian = true;
    ok &= WriteCorpusFile(folder, "seed-big-endian", LightProbesObject(big).data);
    return ok ? 0 : 1;
}
