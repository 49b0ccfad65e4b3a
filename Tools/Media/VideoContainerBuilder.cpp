/*
 * Makes solid-colour test video in memory and turns a Video into one byte buffer, header first and
 * frames after, which is built whole before the output file is opened.
 */
#include "Tools/Media/VideoContainerBuilder.h"

#include <fstream>

namespace videobuilder
{
namespace
{
// Emits the low bytes of value, least significant first, whatever the host's byte order: 640 in 4
// bytes becomes 80 02 00 00.
void Put(std::vector<uint8_t>& out, uint64_t value, int bytes)
{
    for (int i = 0; i < bytes; ++i)
        out.push_back(static_cast<uint8_t>(value >> (8 * i)));
}
} // namespace

Video SolidFrames(uint32_t width, uint32_t height, int32_t timescale, uint32_t count, int64_t step)
{
    Video video;
    video.width = width;
    video.height = height;
    video.timescale = timescale;
    video.duration = int64_t(count) * step;
    // The fill byte wraps: frame 254 holds 255, frame 255 holds 0. Widening width to size_t first
    // keeps the product out of 32-bit arithmetic where size_t is wider.
    for (uint32_t i = 0; i < count; ++i)
        video.frames.push_back(Frame{int64_t(i) * step, std::vector<uint8_t>(size_t(width) * height * 4, uint8_t(i + 1))});
    return video;
}

std::vector<uint8_t> BuildVideoContainer(const Video& video)
{
    std::vector<uint8_t> out = {'K', 'V', 'F', '1'};
    Put(out, video.width, 4);
    Put(out, video.height, 4);
    Put(out, static_cast<uint32_t>(video.timescale), 4);
    Put(out, static_cast<uint64_t>(video.duration), 8);
    Put(out, video.frames.size(), 4);
    Put(out, video.hasAudio ? 1 : 0, 4);
    // No length precedes the pixels, so bgra must hold exactly width * height * 4 bytes for the
    // next frame's time to be found.
    for (const Frame& frame : video.frames)
    {
        Put(out, static_cast<uint64_t>(frame.time), 8);
        out.insert(out.end(), frame.bgra.begin(), frame.bgra.end());
    }
    return out;
}

bool WriteVideoContainer(const std::string& path, const Video& video)
{
    const std::vector<uint8_t> bytes = BuildVideoContainer(video);
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    file.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    return static_cast<bool>(file);
}
} // namespace videobuilder
