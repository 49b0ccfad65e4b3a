// Texture storage: CPU copies in and out, validated regions, formats.

#include "Platform/Metal/Tests/MetalTestSupport.h"

#include <numeric>

using metaltest::MetalTest;
using metaltest::ValidationErrorsDuring;

// Uploads a region and reads it back with the same pitches. Both calls must pass validation, and
// the bytes must match apart from row padding.
TEST_F(MetalTest, ReplaceRegionAndGetBytesRoundTripEveryLayout)
{
    struct Case
    {
        const char* name;
        uint32_t format, type;
        size_t width, height, depthOrLayers, levels;
        size_t level, slice;
        MTLRegion region;
        size_t bytesPerRow, bytesPerImage, dataBytes;
    };
    // Sizes follow from the layout. Five R16Float pixels take 10 bytes of a 16-byte row. Level 2
    // of 8x8 is 2x2, at 16 bytes a pixel 32 per row. The ETC2 region, 4x8, is one block wide and
    // two high, 8 bytes each. The PVRTC image is four blocks of 8x4, 32 bytes, with both pitches
    // passed as 0. The 20-wide ASTC texture has a second block from x = 12 that is cut to 8 pixels
    // but still takes its whole 16 bytes.
    const Case cases[] = {
        {"RGBA8 sub-region",
         MTLPixelFormatRGBA8Unorm,
         MTLTextureType2D,
         8,
         8,
         1,
         1,
         0,
         0,
         {{2, 3, 0}, {3, 2, 1}},
         12,
         0,
         24},
        {"R16Float with row padding",
         MTLPixelFormatR16Float,
         MTLTextureType2D,
         5,
         3,
         1,
         1,
         0,
         0,
         {{0, 0, 0}, {5, 3, 1}},
         16,
         0,
         48},
        {"RGBA32Float level 2",
         MTLPixelFormatRGBA32Float,
         MTLTextureType2D,
         8,
         8,
         1,
         4,
         2,
         0,
         {{0, 0, 0}, {2, 2, 1}},
         32,
         0,
         64},
        {"cube face 5",
         MTLPixelFormatBGRA8Unorm,
         MTLTextureTypeCube,
         4,
         4,
         1,
         1,
         0,
         5,
         {{0, 0, 0}, {4, 4, 1}},
         16,
         0,
         64},
        {"array layer 2",
         MTLPixelFormatR8Unorm,
         MTLTextureType2DArray,
         4,
         2,
         3,
         1,
         0,
         2,
         {{1, 0, 0}, {2, 2, 1}},
         2,
         0,
         4},
        {"3D depth slices",
         MTLPixelFormatRG16Float,
         MTLTextureType3D,
         2,
         2,
         4,
         1,
         0,
         0,
         {{0, 0, 1}, {2, 2, 2}},
         8,
         16,
         32},
        {"ETC2 blocks", MTLPixelFormatETC2_RGB8, MTLTextureType2D, 8, 8, 1, 1, 0, 0, {{4, 0, 0}, {4, 8, 1}}, 8, 0, 16},
        {"PVRTC with pitches 0",
         MTLPixelFormatPVRTC_RGB_2BPP,
         MTLTextureType2D,
         16,
         8,
         1,
         1,
         0,
         0,
         {{0, 0, 0}, {16, 8, 1}},
         0,
         0,
         32},
        {"ASTC 12x12 edge block",
         MTLPixelFormatASTC_12x12_LDR,
         MTLTextureType2D,
         20,
         12,
         1,
         1,
         0,
         0,
         {{12, 0, 0}, {8, 12, 1}},
         16,
         0,
         16},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        MTLTexture* texture = MakeTexture(c.format, c.width, c.height, c.type, c.levels, 1, c.depthOrLayers);
        // Asserted because the copies below use the texture.
        ASSERT_NE(texture, nullptr);
        std::vector<uint8_t> data(c.dataBytes);
        // Counts up from 1, and no case has more than 64 bytes, so no source byte is 0 and a byte
        // that was not copied stands out in the zeroed back buffer.
        std::iota(data.begin(), data.end(), uint8_t(1));
        std::vector<uint8_t> back(c.dataBytes, 0);
        EXPECT_EQ(ValidationErrorsDuring(
                      [&]
                      {
                          MTLTexture::replaceRegion_mipmapLevel_slice_withBytes_bytesPerRow_bytesPerImage(
                              texture, c.region, c.level, c.slice, data.data(), c.bytesPerRow, c.bytesPerImage);
                          MTLTexture::getBytes_bytesPerRow_bytesPerImage_fromRegion_mipmapLevel_slice(
                              texture, back.data(), c.bytesPerRow, c.bytesPerImage, c.region, c.level, c.slice);
                      }),
                  0u)
            << mtl::LastValidationError();
        // Row padding is not copied back; everything else is.
        std::vector<uint8_t> expected = data;
        // Bytes 0 to 9 of each 16-byte row are pixels; bytes 10 to 15 are padding that getBytes
        // leaves at the zeros back started with.
        if (c.format == MTLPixelFormatR16Float)
            for (size_t i = 0; i < expected.size(); ++i)
                expected[i] = i % 16 < 10 ? expected[i] : 0;
        EXPECT_EQ(back, expected);
        // Other slices stay untouched.
        if (c.slice > 0)
        {
            // The upload went to cube face 5 or array layer 2, so a wrong slice offset that landed
            // in slice 0 would show here.
            EXPECT_EQ(MTLTexture::StorageOf(texture, 0, 0)[0], 0);
        }
    }
}

// Runs each bad region through both directions. Each call must count exactly one error, and
// neither the texture nor the output buffer may change.
TEST_F(MetalTest, ABadRegionCountsAValidationErrorAndCopiesNothing)
{
    MTLTexture* texture = MakeTexture(MTLPixelFormatRGBA8Unorm, 4, 4, MTLTextureType2D, 2);
    MTLTexture* compressed = MakeTexture(MTLPixelFormatETC2_RGB8, 8, 8);
    MTLTexture* multisample = MakeTexture(MTLPixelFormatBGRA8Unorm, 4, 4, MTLTextureType2DMultisample, 1, 4);
    ASSERT_NE(multisample, nullptr);
    // More bytes than any case could need, so a refusal comes from the region or pitch and not
    // from a short source.
    const std::vector<uint8_t> data(256, 0xAB);
    struct Case
    {
        const char* name;
        MTLTexture* texture;
        MTLRegion region;
        size_t level, slice, bytesPerRow;
        const void* bytes;
    };
    // The first texture is 4x4 with levels 0 and 1. Three pixels from x = 2 end at 5, past the
    // edge; level 1 is only 2x2, so a 4x4 region is too big; four RGBA8 pixels need a pitch of 16,
    // not 12. The compressed region starts at x = 2, inside a 4x4 block. The multisample region is
    // itself valid and is refused for the texture's type.
    const Case cases[] = {
        {"past the right edge", texture, {{2, 0, 0}, {3, 1, 1}}, 0, 0, 16, data.data()},
        {"past the level's size", texture, {{0, 0, 0}, {4, 4, 1}}, 1, 0, 16, data.data()},
        {"missing level", texture, {{0, 0, 0}, {1, 1, 1}}, 2, 0, 4, data.data()},
        {"missing slice", texture, {{0, 0, 0}, {1, 1, 1}}, 0, 1, 4, data.data()},
        {"empty region", texture, {{0, 0, 0}, {0, 1, 1}}, 0, 0, 4, data.data()},
        {"row pitch too small", texture, {{0, 0, 0}, {4, 1, 1}}, 0, 0, 12, data.data()},
        {"no bytes", texture, {{0, 0, 0}, {1, 1, 1}}, 0, 0, 4, nullptr},
        {"inside a block", compressed, {{2, 0, 0}, {4, 4, 1}}, 0, 0, 8, data.data()},
        {"multisample", multisample, {{0, 0, 0}, {1, 1, 1}}, 0, 0, 4, data.data()},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(ValidationErrorsDuring(
                      [&]
                      {
                          MTLTexture::replaceRegion_mipmapLevel_slice_withBytes_bytesPerRow_bytesPerImage(
                              c.texture, c.region, c.level, c.slice, c.bytes, c.bytesPerRow, 0);
                      }),
                  1u);
        // Filled with a marker so that a refused read that still wrote would change the first
        // byte.
        std::vector<uint8_t> out(256, 0x11);
        EXPECT_EQ(ValidationErrorsDuring(
                      [&]
                      {
                          // The case without source bytes gets a null destination here, so both
                          // directions are tested for a missing pointer.
                          MTLTexture::getBytes_bytesPerRow_bytesPerImage_fromRegion_mipmapLevel_slice(
                              c.texture, c.bytes != nullptr ? out.data() : nullptr, c.bytesPerRow, 0, c.region, c.level,
                              c.slice);
                      }),
                  1u);
        EXPECT_EQ(out[0], 0x11);
    }
    // Byte 8 is pixel (2, 0), where the region past the right edge starts; a copy clipped to the
    // texture would have left 0xAB there.
    EXPECT_EQ(MTLTexture::StorageOf(texture, 0, 0)[8], 0) << "nothing of the bad copies arrived";
}

TEST_F(MetalTest, TextureCreationRefusesDescriptorsTheFrameworkRefuses)
{
    // 8x4, 4x2, 2x1 and 1x1 make four levels, the longest chain this size allows, so the five
    // levels asked for below are one too many.
    EXPECT_NE(MakeTexture(MTLPixelFormatRGBA8Unorm, 8, 4, MTLTextureType2D, 4), nullptr) << "full chain of 8x4";
    EXPECT_NE(MakeTexture(MTLPixelFormatDepth32Float, 8, 8, MTLTextureType2DMultisample, 1, 4), nullptr);
    struct Case
    {
        const char* name;
        uint32_t format, type;
        size_t width, levels, samples;
    };
    // Each row breaks one rule, so one error is expected. The height is fixed at 4 in the call
    // below, and a width of 0 makes the empty case.
    const Case cases[] = {
        {"levels beyond the chain", MTLPixelFormatRGBA8Unorm, MTLTextureType2D, 8, 5, 1},
        {"unknown pixel format", 9999, MTLTextureType2D, 8, 1, 1},
        {"empty", MTLPixelFormatRGBA8Unorm, MTLTextureType2D, 0, 1, 1},
        {"samples on a plain 2D texture", MTLPixelFormatRGBA8Unorm, MTLTextureType2D, 8, 1, 4},
        {"unsupported sample count", MTLPixelFormatRGBA8Unorm, MTLTextureType2DMultisample, 8, 1, 8},
    };
    // A refused descriptor must give a null texture as well as the error; MakeTexture passes that
    // null on and leaves nothing for the fixture to release.
    for (const Case& c : cases)
        EXPECT_EQ(ValidationErrorsDuring(
                      [&] { EXPECT_EQ(MakeTexture(c.format, c.width, 4, c.type, c.levels, c.samples), nullptr); }),
                  1u)
            << c.name;
}
