#pragma once

// Channel masks and format tables shared by the mesh tests.

#include "Runtime/Meshes/VertexData.h"

#include <algorithm>

namespace meshes_test
{
constexpr uint32_t kV = 1u << kVertexChannelPosition;
constexpr uint32_t kN = 1u << kVertexChannelNormal;
constexpr uint32_t kC = 1u << kVertexChannelColor;
constexpr uint32_t kT0 = 1u << kVertexChannelTexCoord0;
constexpr uint32_t kT1 = 1u << 4;
constexpr uint32_t kT2 = 1u << 5;
constexpr uint32_t kTan = 1u << kVertexChannelTangent;

// The default formats with some channels replaced.
struct Formats
{
    ChannelFormat f[kVertexChannelCount];
    Formats() { std::copy(kDefaultChannelFormats, kDefaultChannelFormats + kVertexChannelCount, f); }
    Formats& Set(int channel, uint8_t format, uint8_t dimension)
    {
        f[channel] = {format, dimension};
        return *this;
    }
};
} // namespace meshes_test
