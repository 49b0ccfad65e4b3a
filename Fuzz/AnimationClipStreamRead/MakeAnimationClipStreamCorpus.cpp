// Writes the seed corpus of the clip stream-read fuzz target:
//   MakeAnimationClipStreamCorpus Fuzz/AnimationClipStreamRead/corpus
// Each seed: the byte-order byte, then a whole clip of the data tools.
#include "Fuzz/CorpusFiles.h"
#include "Tools/AnimationData/ClipData.h"

#include <cstdio>
#include <string>

namespace
{
tools::animation::ClipData StreamSeedClip(bool compressed)
{
    namespace ad = tools::animation;
    ad::ClipData c;
    c.compressed = compressed;
    ad::QuatCurveData rotation;
    rotation.path = "Hips";
    rotation.keys = {{0, {0, 0, 0, 1}, {0, 0, 0, 0}, {0, 0, 0, 0}}, {1, {0, 0.6f, 0, 0.8f}, {0, 0, 0, 0}, {0, 0, 0, 0}}};
    if (compressed)
        c.compressedCurves = {ad::PackQuatCurve(rotation, true)};
    else
        c.rotationCurves = {rotation};
    c.positionCurves.push_back({{{0.25f, {4, 5, 6}, {1, 1, 1}, {2, 2, 2}}}, "Hips"});
    c.floatCurves.push_back({{{0.0f, 1.5f, 0, 0}, {1.0f, 2.5f, 0, 0}}, "m_Alpha", "Child", 114, {0, 0}});
    c.muscleClipSize = 1024;
    c.constant.denseFrameCount = 2;
    c.constant.denseCurveCount = 1;
    c.constant.denseSampleRate = 30;
    c.constant.denseSamples = {0.5f, 1.5f};
    c.constant.constants = {1.0f};
    c.constant.binding = {{7, 0, 1, 0}, {8, 0, 1, 1}};
    c.constant.indexArray[0] = 1;
    c.bindings = {{7, 1, {0, 0}, 4, 0, 0}, {8, 5, {0, 0}, 95, 0, 0}};
    c.events.push_back({0.5f, "OnStep", "left", {0, 0}, 1.5f, 3, 1});
    return c;
}
} // namespace

int main(int argc, char** argv)
{
    if (argc != 2)
    {
        std::fprintf(stderr, "usage: MakeAnimationClipStreamCorpus <folder>\n");
        return 2;
    }
    for (bool bigEndian : {false, true})
        for (bool compressed : {false, true})
        {
            std::vector<uint8_t> seed{static_cast<uint8_t>(bigEndian ? 1 : 0)};
            const tools::BuiltObject clip = tools::animation::WriteAnimationClip(StreamSeedClip(compressed), bigEndian);
            seed.insert(seed.end(), clip.data.begin(), clip.data.end());
            const std::string name = std::string("seed-clip-stream-") + (compressed ? "compressed" : "plain") +
                                     (bigEndian ? "-big-endian" : "");
            if (!WriteCorpusFile(argv[1], name.c_str(), seed))
                return 1;
        }
    return 0;
}
