// Writes the seed corpus of the Animator read fuzz target:
//   MakeAnimatorReadCorpus Fuzz/AnimatorRead/corpus
// Each seed: the byte-order byte, then an Animator's fields as stored, and a
// copy cut short.
#include "Fuzz/CorpusFiles.h"
#include "Tools/SerializedFile/FieldWriter.h"

#include <cstdio>
#include <string>

int main(int argc, char** argv)
{
    if (argc != 2)
    {
        std::fprintf(stderr, "usage: MakeAnimatorReadCorpus <folder>\n");
        return 2;
    }
    for (bool bigEndian : {false, true})
        for (int32_t culling : {0, 2})
        {
            tools::FieldWriter writer(95, "Animator", 3, bigEndian);
            writer.UInt8("m_Enabled", 1).Align();
            writer.PPtr("m_Avatar", "Avatar", 0, 0).PPtr("m_Controller", "RuntimeAnimatorController", 0, 7);
            writer.Int("m_CullingMode", culling).Int("m_UpdateMode", culling == 0 ? 1 : 2);
            writer.Bool("m_ApplyRootMotion", culling != 0).Bool("m_LinearVelocityBlending", false).Align();
            writer.Bool("m_HasTransformHierarchy", culling == 0).Bool("m_AllowConstantClipSamplingOptimization", true);
            writer.Align();
            const tools::BuiltObject animator = writer.Finish();
            std::vector<uint8_t> head{static_cast<uint8_t>(bigEndian ? 1 : 0)};
            const std::string name = "animator-" + std::to_string(culling) + (bigEndian ? "-big-endian" : "");
            if (!WriteSeedAndCutCopy(argv[1], name, head, animator.data))
                return 1;
        }
    return 0;
}
