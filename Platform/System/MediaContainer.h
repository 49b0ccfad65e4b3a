#pragma once

// The video container the media stand-ins play: raw 32-bit BGRA frames with
// presentation times. Little-endian:
//   "KVF1", width u32, height u32, timescale i32, duration i64 (in timescale
//   units), frame count u32, flags u32 (bit 0: the movie has an audio track),
//   then per frame its presentation time i64 and width * height * 4 bytes,
//   rows top to bottom.
// Frames come in strictly increasing time order; nothing follows the last.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

namespace sys
{
constexpr char kMediaContainerMagic[4] = {'K', 'V', 'F', '1'};
constexpr size_t kMediaContainerHeaderSize = 32;
constexpr uint32_t kMediaContainerHasAudio = 1;
// Larger frames are refused as damage rather than allocated.
constexpr uint32_t kMediaContainerMaxSide = 16384;

struct MediaContainerInfo
{
    uint32_t width = 0;
    uint32_t height = 0;
    int32_t timescale = 0;
    int64_t duration = 0;
    uint32_t frameCount = 0;
    uint32_t flags = 0;

    uint64_t FrameBytes() const { return uint64_t(width) * height * 4; }
    // Where frame i's time starts; its pixels follow the 8 bytes of time.
    uint64_t FrameOffset(uint32_t index) const { return kMediaContainerHeaderSize + index * (8 + FrameBytes()); }
    uint64_t ExpectedSize() const { return FrameOffset(frameCount); }
};

// Reads `size` bytes at `offset`; false when they are not all there.
using MediaReadAt = std::function<bool(uint64_t offset, void* into, size_t size)>;

// Checks a whole container of `totalSize` bytes: header, sizes and every
// frame's time. False, with the reason, for anything damaged or truncated.
bool ReadMediaContainerIndex(const MediaReadAt& readAt, uint64_t totalSize, MediaContainerInfo& info,
                             std::string& error);
// The same over a file.
bool ReadMediaContainerFile(const std::string& path, MediaContainerInfo& info, std::string& error);
// Reads a little-endian 64-bit time at the offset.
bool ReadMediaTimeAt(const MediaReadAt& readAt, uint64_t offset, int64_t& value);
} // namespace sys
