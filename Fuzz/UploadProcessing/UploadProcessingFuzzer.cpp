// Converts fuzzed texture data as the asynchronous upload does for textures
// whose stored data the device cannot take as it is. The sizes come from
// texture files and bundles, so the images are exactly as large as their
// records say and the read data is a copy of just the payload: a write or
// read outside either is caught.
//
// Header (17 bytes): source format, width, height (1-64), mip count (1-8),
// flags (bit 0 upload mode 6, bit 1 six faces), main width, height, format,
// alternate width, height, format, then three 16-bit little-endian sizes:
// main bytes per face, alternate bytes per face, source bytes per face.
// The rest is the read data.

#include "Fuzz/FuzzRuntime.h"
#include "Runtime/GfxDevice/AsyncUploadManager.h"

#include <algorithm>
#include <cstdint>
#include <memory>
#include <vector>

namespace
{
int32_t Side(uint8_t value)
{
    return value % 64 + 1;
}

uint32_t Word16(const uint8_t* at)
{
    return uint32_t(at[0]) | uint32_t(at[1]) << 8;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool initialized = (InitializeQuietFuzzRuntime(), true);
    (void)initialized;
    constexpr size_t kHeader = 17;
    if (size < kHeader)
        return 0;
    const bool singleImage = (data[4] & 1) != 0;
    const int32_t faces = (data[4] & 2) != 0 ? 6 : 1;

    AsyncUploadCommand command;
    AsyncUploadCommand::Target& t = command.target;
    t.format = data[0];
    t.width = Side(data[1]);
    t.height = Side(data[2]);
    t.faceCount = faces;
    t.bytesPerFace = Word16(data + 15);
    t.descriptor = uint32_t(data[3] % 8 + 1) | kAsyncUploadNeedsProcessing |
                   (singleImage ? uint32_t(kAsyncUploadModeSingleImage) << 18 : 0u);
    command.mainImage = {nullptr, Word16(data + 11), Side(data[5]), Side(data[6]), data[7]};
    command.alternateImage = {nullptr, Word16(data + 13), Side(data[8]), Side(data[9]), data[10]};

    const std::vector<uint8_t> read(data + kHeader, data + size);
    std::unique_ptr<uint8_t[]> main(new uint8_t[size_t(command.mainImage.bytesPerFace) * faces]);
    std::unique_ptr<uint8_t[]> alternate(new uint8_t[size_t(command.alternateImage.bytesPerFace) * faces]);
    std::unique_ptr<uint8_t[]> readCopy(new uint8_t[read.size()]);
    std::copy(read.begin(), read.end(), readCopy.get());
    command.buffer = readCopy.get();
    command.imageDataSize = uint32_t(read.size());
    command.mainImage.data = singleImage ? nullptr : main.get();
    command.alternateImage.data = alternate.get();
    ProcessAsyncUploadData(command);
    return 0;
}
