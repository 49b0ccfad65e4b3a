// Reads fuzzed bytes as a video container: the index refuses damage with a
// reason, and a container it accepts reads frame by frame through the asset
// reader, each frame of the stated size and later than the one before.

#include "Platform/System/Media.h"
#include "Platform/System/MediaContainer.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <sys/mman.h>
#include <unistd.h>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const sys::MediaReadAt readAt = [data, size](uint64_t offset, void* into, size_t count)
    {
        if (offset > size || count > size - offset)
            return false;
        std::memcpy(into, data + offset, count);
        return true;
    };
    sys::MediaContainerInfo info;
    std::string error;
    if (!sys::ReadMediaContainerIndex(readAt, size, info, error))
    {
        if (error.empty())
            std::abort();
        return 0;
    }
    if (info.ExpectedSize() != size || info.width == 0 || info.height == 0)
        std::abort();

    // The same bytes as a file, through the asset and its reader.
    const int fd = memfd_create("video", 0);
    if (fd < 0)
        return 0;
    if (write(fd, data, size) != static_cast<ssize_t>(size))
    {
        close(fd);
        return 0;
    }
    {
        const std::shared_ptr<sys::MediaAsset> asset =
            sys::MediaAsset::Create("file:///proc/self/fd/" + std::to_string(fd));
        sys::MediaError readerError;
        std::unique_ptr<sys::AssetReader> reader = sys::AssetReader::Create(asset, &readerError);
        if (reader == nullptr || asset->TracksWithMediaType(sys::MediaType::Video).empty())
            std::abort();
        sys::AssetReaderTrackOutput output(asset->TracksWithMediaType(sys::MediaType::Video)[0],
                                           kCVPixelFormatType_32BGRA);
        reader->SetTimeRange(sys::MediaTimeZero(), asset->Duration());
        reader->AddOutput(output);
        if (!reader->StartReading())
            std::abort();
        sys::MediaTime previous = sys::MediaTimeInvalid();
        while (const std::shared_ptr<sys::SampleBuffer> sample = output.CopyNextSampleBuffer())
        {
            if (CVPixelBufferGetWidth(sample->ImageBuffer()) != info.width ||
                CVPixelBufferGetHeight(sample->ImageBuffer()) != info.height ||
                (sys::MediaTimeIsValid(previous) && sys::MediaTimeCompare(previous, sample->PresentationTimeStamp()) >= 0))
                std::abort();
            previous = sample->PresentationTimeStamp();
        }
        if (reader->Status() != sys::AssetReaderStatus::Completed || output.SamplesRead() > info.frameCount)
            std::abort();
    }
    close(fd);
    return 0;
}
