// Writes the seed corpus of the controller stream-read fuzz target:
//   MakeAnimatorControllerStreamCorpus Fuzz/AnimatorControllerStreamRead/corpus
// Each seed: the byte-order byte, then a whole controller of the data tools.
#include "Fuzz/CorpusFiles.h"
#include "Runtime/Animation/Tests/ControllerTestData.h"

#include <cstdio>
#include <string>

// Writes four seeds, one for each pairing of byte order and controller size (0 and 4096), and
// stops with exit code 1 at the first failed write.
int main(int argc, char** argv)
{
    if (argc != 2)
    {
        std::fprintf(stderr, "usage: MakeAnimatorControllerStreamCorpus <folder>\n");
        return 2;
    }
    for (bool bigEndian : {false, true})
        for (uint32_t size : {0u, 4096u})
        {
            tools::animation::ControllerData data = animation_test::SmallControllerData({11, 12});
            data.controllerSize = size;
            data.behaviourRanges = {{200, -1, 0, 1}, {200, 0, 1, 1}};
            // Two indices for two behaviours, so 0 and 1 both name an entry of the list below.
            data.behaviourIndices = {0, 1};
            data.behaviours = {{21, 0}, {22, 0}};
            // This leading byte must agree with the order passed to the writer: 1 goes with
            // big-endian data, 0 with little-endian.
            std::vector<uint8_t> seed{static_cast<uint8_t>(bigEndian ? 1 : 0)};
            const tools::BuiltObject controller = tools::animation::WriteAnimatorController(data, bigEndian);
            seed.insert(seed.end(), controller.data.begin(), controller.data.end());
            // Size and order both enter the name, so no seed overwrites another, as in
            // "seed-controller-stream-4096-big-endian".
            const std::string name =
                "seed-controller-stream-" + std::to_string(size) + (bigEndian ? "-big-endian" : "");
            if (!WriteCorpusFile(argv[1], name.c_str(), seed))
                return 1;
        }
    return 0;
}
