/*
 * Validates a video container through a positioned-read callback, so the same checks serve a file
 * or another byte source. The file entry point wraps a C stream in such a callback; the index
 * check parses the header, compares the size it implies with the real one, then walks the frame
 * times without reading pixels.
 */
#include "Platform/System/MediaContainer.h"

#include <cstdio>
#include <cstring>
#include <limits>
#include <memory>

namespace sys
{
namespace
{
// Assembles the value byte by byte, so host byte order and alignment don't matter: hex 10 27 00 00
// gives 10000. Widening before the shift keeps a top byte of 0x80 or more out of signed int.
uint32_t U32(const uint8_t* p)
{
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

uint64_t U64(const uint8_t* p)
{
    return uint64_t(U32(p)) | uint64_t(U32(p + 4)) << 32;
}
} // namespace

bool ReadMediaTimeAt(const MediaReadAt& readAt, uint64_t offset, int64_t& value)
{
    uint8_t bytes[8];
    if (!readAt(offset, bytes, sizeof bytes))
        return false;
    value = static_cast<int64_t>(U64(bytes));
    return true;
}

bool ReadMediaContainerIndex(const MediaReadAt& readAt, uint64_t totalSize, MediaContainerInfo& info,
                             std::string& error)
{
    // Reset first, so a failure leaves defaults, not an earlier movie's values.
    info = MediaContainerInfo();
    uint8_t header[kMediaContainerHeaderSize];
    if (totalSize < sizeof header || !readAt(0, header, sizeof header))
    {
        error = "truncated header";
        return false;
    }
    if (std::memcmp(header, kMediaContainerMagic, 4) != 0)
    {
        error = "not a video container";
        return false;
    }
    MediaContainerInfo read;
    read.width = U32(header + 4);
    read.height = U32(header + 8);
    read.timescale = static_cast<int32_t>(U32(header + 12));
    read.duration = static_cast<int64_t>(U64(header + 16));
    read.frameCount = U32(header + 24);
    read.flags = U32(header + 28);
    if (read.width == 0 || read.height == 0 || read.width > kMediaContainerMaxSide ||
        read.height > kMediaContainerMaxSide)
    {
        error = "bad frame size " + std::to_string(read.width) + " x " + std::to_string(read.height);
        return false;
    }
    if (read.timescale <= 0 || read.duration < 0)
    {
        error = "bad timescale or duration";
        return false;
    }
    if ((read.flags & ~kMediaContainerHasAudio) != 0)
    {
        error = "unknown flags";
        return false;
    }
    // The side limit keeps this product far below 2^64.
    if (read.ExpectedSize() != totalSize)
    {
        // A 2 x 2 movie with 3 frames needs 32 + 3 * (8 + 16) = 104 bytes: 100 is truncated, 105
        // has trailing bytes.
        error = read.ExpectedSize() > totalSize ? "truncated frames" : "bytes after the last frame";
        return false;
    }
    // Starting at -1 admits a first frame at time 0 but no negative time. Equal times fail too: 0,
    // 5, 5 stops at frame 2.
    int64_t previous = -1;
    for (uint32_t i = 0; i < read.frameCount; ++i)
    {
        int64_t time = 0;
        if (!ReadMediaTimeAt(readAt, read.FrameOffset(i), time))
        {
            error = "truncated frames";
            return false;
        }
        if (time <= previous)
        {
            error = "frame " + std::to_string(i) + " out of time order";
            return false;
        }
        previous = time;
    }
    info = read;
    return true;
}

bool ReadMediaContainerFile(const std::string& path, MediaContainerInfo& info, std::string& error)
{
    std::unique_ptr<FILE, int (*)(FILE*)> file(std::fopen(path.c_str(), "rb"), &std::fclose);
    if (file == nullptr || std::fseek(file.get(), 0, SEEK_END) != 0)
    {
        error = "cannot open \"" + path + "\"";
        return false;
    }
    const long size = std::ftell(file.get());
    if (size < 0)
    {
        error = "cannot open \"" + path + "\"";
        return false;
    }
    FILE* f = file.get();
    // Seeks before each read, so no call depends on the stream's position. The offset is checked
    // first because fseek takes a long, which may be narrower than 64 bits.
    const MediaReadAt readAt = [f](uint64_t offset, void* into, size_t count)
    {
        return offset <= uint64_t(std::numeric_limits<long>::max()) &&
               std::fseek(f, static_cast<long>(offset), SEEK_SET) == 0 && std::fread(into, 1, count, f) == count;
    };
    return ReadMediaContainerIndex(readAt, static_cast<uint64_t>(size), info, error);
}
} // namespace sys
