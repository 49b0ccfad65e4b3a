#pragma once

// Writes the video container the media stand-ins play ("KVF1": a header,
// then each frame's presentation time and raw BGRA rows, top to bottom).

#include <cstdint>
#include <string>
#include <vector>

namespace videobuilder
{
struct Frame
{
    int64_t time = 0; // in the container's timescale
    std::vector<uint8_t> bgra;
};

struct Video
{
    uint32_t width = 0;
    uint32_t height = 0;
    int32_t timescale = 30;
    int64_t duration = 0;
    bool hasAudio = false;
    std::vector<Frame> frames;
};

// `count` frames, one every `step` units from 0, each filled with the byte
// of its index (frame i: every byte i + 1), duration count * step.
Video SolidFrames(uint32_t width, uint32_t height, int32_t timescale, uint32_t count, int64_t step);

std::vector<uint8_t> BuildVideoContainer(const Video& video);
bool WriteVideoContainer(const std::string& path, const Video& video);
} // namespace videobuilder
