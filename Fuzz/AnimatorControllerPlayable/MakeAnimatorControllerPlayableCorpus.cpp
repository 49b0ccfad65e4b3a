// Writes the seed corpus of the controller playable fuzz target:
//   MakeAnimatorControllerPlayableCorpus Fuzz/AnimatorControllerPlayable/corpus
// Each seed: the byte-order byte, then a whole controller of the data tools
// (one layer, or two with the second additive on the same state machine).
// The two-layer little-endian controller also comes with generic and with
// human root motion (bits 1 and 2 of the first byte; bit 4 blends velocities
// linearly), and with generic root motion over an avatar root-motion chain
// (bit 5).
#include "Fuzz/CorpusFiles.h"
#include "Runtime/Animation/Tests/ControllerTestData.h"

#include <cstdio>
#include <string>
#include <utility>

int main(int argc, char** argv)
{
    if (argc != 2)
    {
        std::fprintf(stderr, "usage: MakeAnimatorControllerPlayableCorpus <folder>\n");
        return 2;
    }
    for (bool bigEndian : {false, true})
        for (int layers : {1, 2})
        {
            tools::animation::ControllerData data = animation_test::SmallControllerData({11, 12});
            if (layers == 2)
            {
                tools::animation::Layer additive = data.layers[0];
                additive.layerBlendingMode = 1;
                additive.defaultWeight = 0.5f;
                data.layers.push_back(additive);
            }
            std::vector<uint8_t> seed{static_cast<uint8_t>(bigEndian ? 1 : 0)};
            const tools::BuiltObject controller = tools::animation::WriteAnimatorController(data, bigEndian);
            seed.insert(seed.end(), controller.data.begin(), controller.data.end());
            const std::string name =
                "seed-controller-playable-" + std::to_string(layers) + "-layers" + (bigEndian ? "-big-endian" : "");
            if (!WriteCorpusFile(argv[1], name.c_str(), seed))
                return 1;
            if (layers != 2 || bigEndian)
                continue;
            for (const auto& motion : {std::pair<uint8_t, const char*>{2, "generic"}, {4 | 16, "human"},
                                       {2 | 32, "avatar-root-node"}})
            {
                seed[0] = motion.first;
                if (!WriteCorpusFile(argv[1], (name + "-" + motion.second + "-root-motion").c_str(), seed))
                    return 1;
            }
        }
    return 0;
}
