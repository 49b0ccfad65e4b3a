#pragma once

// The audio kit corpus makers' one source of samples: a quiet interleaved
// sine, each channel at its own pitch so channel mix-ups show.

#include <cmath>
#include <vector>

inline std::vector<float> AudioKitCorpusTone(int frames, int channels)
{
    std::vector<float> s;
    for (int i = 0; i < frames; ++i)
        for (int c = 0; c < channels; ++c)
            s.push_back(0.5f * static_cast<float>(std::sin(0.05 * i * (c + 1))));
    return s;
}
