/*
 * Turns compressed texture data into 4-byte pixels by checking the request and passing it to the
 * decoder of its family. DecompressNativeTextureFormat first works out how many source bytes the
 * decoder will read, refuses anything smaller, and only then calls a decoder, since most of these
 * take no source size. The per-level variant forwards to it, and the two remaining functions only
 * write messages to the console.
 */
#include "Runtime/Textures/Image/TextureDecompression.h"

#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Textures/Image/TextureDecompressionFamilies.h"

#include <algorithm>

namespace
{
// The RGB and RGBA ids each run through the six sizes in the same order, so the remainder maps
// both runs to one table: an offset of 8 gives index 2, a block of 6 x 6. Call it only for ASTC
// ids; a lower id would give a negative index.
int ASTCFootprint(TextureFormat format)
{
    static const int kFootprints[6] = {4, 5, 6, 8, 10, 12};
    return kFootprints[(format - kTexFormatASTC_RGB_4x4) % 6];
}

bool IsPowerOfTwo(int v)
{
    // Clearing the lowest set bit leaves 0 only for a power of two: 8 & 7 is 0, 12 & 11 is 8. The
    // test for v > 0 is needed because 0 would pass as well.
    return v > 0 && (v & (v - 1)) == 0;
}

uint64_t BlocksOf(int size, int block)
{
    // Rounds up, so 6 pixels in blocks of 4 give (6 + 3) / 4 = 2. The size must not be negative,
    // as the cast would make it huge; the caller checks that first.
    return (static_cast<uint64_t>(size) + block - 1) / block;
}

// What the decoder of the format reads at this size; 0 when there is no
// decoder or it refuses the size.
uint64_t DecompressSourceBytes(TextureFormat format, int width, int height)
{
    // The products are 64-bit and cannot overflow: the largest int size gives 2^29 blocks of 4 on
    // each axis, and with 16 bytes a block that is 2^62.
    switch (format)
    {
    case kTexFormatETC_RGB4:
    case kTexFormatETC2_RGB:
    case kTexFormatETC2_RGBA1:
        return BlocksOf(width, 4) * BlocksOf(height, 4) * 8;
    case kTexFormatETC2_RGBA8:
        return BlocksOf(width, 4) * BlocksOf(height, 4) * 16;
    case kTexFormatPVRTC_RGB2:
    case kTexFormatPVRTC_RGBA2:
    case kTexFormatPVRTC_RGB4:
    case kTexFormatPVRTC_RGBA4:
    {
        if (!IsPowerOfTwo(width) || !IsPowerOfTwo(height))
            return 0;
        // Relies on the two 2-bit ids coming before the two 4-bit ids in the enum.
        const int blockWidth = format <= kTexFormatPVRTC_RGBA2 ? 8 : 4;
        // Plain division is enough, because a power of two is either a multiple of the block size
        // or smaller than one block, and the minimum of 2 covers the second case. 4 x 4 at 4 bits
        // gives 2 * 2 * 8 = 32 bytes.
        return static_cast<uint64_t>(std::max(width / blockWidth, 2)) * std::max(height / 4, 2) * 8;
    }
    default:
        break;
    }
    if (format >= kTexFormatASTC_RGB_4x4 && format <= kTexFormatASTC_RGBA_12x12)
    {
        const int footprint = ASTCFootprint(format);
        return BlocksOf(width, footprint) * BlocksOf(height, footprint) * 16;
    }
    return 0;
}
} // namespace

bool DecompressNativeTextureFormat(TextureFormat format, int width, int height, const void* source,
                                   size_t sourceBytes, int destPitch, int destRows, uint8_t* dest)
{
    // Has to come first, since the block arithmetic below expects sizes that are not negative.
    if (width < 0 || height < 0 || destPitch < 0 || destRows < 0)
        return false;
    const bool empty = width == 0 || height == 0;
    const uint64_t needed = empty ? 0 : DecompressSourceBytes(format, width, height);
    // For a size that is not empty, 0 can only mean a missing decoder or a refused size.
    if (!empty && needed == 0)
        return false;
    // Checked even when the destination turns out to be empty, so a short source is refused
    // whatever the output size.
    if (needed > sourceBytes || (needed > 0 && source == nullptr))
        return false;
    const bool isPVRTC = format >= kTexFormatPVRTC_RGB2 && format <= kTexFormatPVRTC_RGBA4;
    const bool isASTC = format >= kTexFormatASTC_RGB_4x4 && format <= kTexFormatASTC_RGBA_12x12;
    const bool isETC = format == kTexFormatETC_RGB4 || (format >= kTexFormatETC2_RGB && format <= kTexFormatETC2_RGBA8);
    // An empty level skips the size calculation, so this is where an unsupported format of size 0
    // is turned away.
    if (!isPVRTC && !isASTC && !isETC)
        return false;
    // PVRTC's wrap and block order need powers of two, which 0 is not.
    if (isPVRTC && empty)
        return false;
    // Comes before the check of dest, so a null destination is accepted when there is nothing to
    // write.
    if (empty || destPitch == 0 || destRows == 0)
        return true;
    if (dest == nullptr)
        return false;

    const uint8_t* blocks = static_cast<const uint8_t*>(source);
    switch (format)
    {
    case kTexFormatETC_RGB4:
    case kTexFormatETC2_RGB:
        DecodeETCRGBBlocks(width, height, blocks, destPitch, destRows, dest);
        return true;
    case kTexFormatETC2_RGBA1:
        DecodeETC2PunchThroughBlocks(width, height, blocks, destPitch, destRows, dest);
        return true;
    case kTexFormatETC2_RGBA8:
        DecodeETC2RGBABlocks(width, height, blocks, destPitch, destRows, dest);
        return true;
    case kTexFormatPVRTC_RGB2:
    case kTexFormatPVRTC_RGBA2:
        DecodePVRTCBlocks(width, height, 2, blocks, destPitch, destRows, dest);
        return true;
    case kTexFormatPVRTC_RGB4:
    case kTexFormatPVRTC_RGBA4:
        DecodePVRTCBlocks(width, height, 4, blocks, destPitch, destRows, dest);
        return true;
    default:
        // Only ASTC ids get here, because the family check has refused the rest. This decoder can
        // fail by itself, so its result is returned, and it also receives the source size.
        return DecompressASTCWithKit(width, height, ASTCFootprint(format), blocks, sourceBytes, destPitch, destRows,
                                     dest);
    }
}

bool DecompressNativeTextureFormatForLevel(TextureFormat format, int width, int height, int /*mipLevel*/,
                                           const void* source, size_t sourceBytes, int destPitch, int destRows,
                                           uint8_t* dest)
{
    // width and height must already be those of the level, as nothing here scales them.
    return DecompressNativeTextureFormat(format, width, height, source, sourceBytes, destPitch, destRows, dest);
}

void PrintUnsupportedCompressedFormatWarning(TextureFormat format)
{
    // Stays null for an id outside the families below, and the message then prints the number
    // instead of a name.
    const char* family = nullptr;
    if (format >= kTexFormatDXT1 && format <= kTexFormatDXT5)
        family = "DXT";
    else if (format == kTexFormatDXT1Crunched || format == kTexFormatDXT5Crunched)
        family = "Crunch";
    else if (format >= kTexFormatPVRTC_RGB2 && format <= kTexFormatPVRTC_RGBA4)
        family = "PVRTC";
    else if (format == kTexFormatETC_RGB4)
        family = "ETC";
    else if (format == kTexFormatATC_RGB4 || format == kTexFormatATC_RGBA8)
        family = "ATC";
    else if (format >= kTexFormatEAC_R && format <= kTexFormatEAC_RG_SIGNED)
        family = "EAC";
    else if (format >= kTexFormatETC2_RGB && format <= kTexFormatETC2_RGBA8)
        family = "ETC2";
    else if (format >= kTexFormatASTC_RGB_4x4 && format <= kTexFormatASTC_RGBA_12x12)
        family = "ASTC";
    if (family)
        ConsolePrintf("WARNING: %s texture format is not supported, decompressing texture\n", family);
    else
        ConsolePrintf("WARNING: Compressed texture format (%d) is not supported, decompressing texture\n",
                      static_cast<int>(format));
}

void ASTCencInternalError(const char* file, int line)
{
    // The wording and the final newline are compared exactly by the warning test.
    ConsolePrintf("ASTCenc: Internal error: File=%s Line=%d\n", file, line);
}
