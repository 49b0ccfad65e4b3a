/*
 * Tests the asynchronous upload path piece by piece: the ring buffer's size and space handling,
 * the fence read from a texture, the processing of read data into main and alternate images, and
 * the per-frame step. Most cases are tables run through one loop, with a trace or message naming
 * the failing row. The processing tests share ProcessedCommand, which builds a command over plain
 * memory, so no file or real device is involved. Tests that create engine objects register the
 * classes first and clean them up last.
 */
#include "Runtime/GfxDevice/AsyncUploadManager.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/Tests/FakeThreadableDevice.h"
#include "Runtime/Objects/ManagerContext.h"
#include "Runtime/Objects/QualitySettings.h"
#include "Runtime/Objects/Tests/ObjectTestSupport.h"
#include "Runtime/Textures/Image/Image.h"
#include "Runtime/Textures/Texture/Texture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

// The wanted size is the larger of the required bytes and the megabyte setting. 5 MB required
// against 4 set gives 8 MB, and a setting of 3 MB alone gives 4 MB. One byte over 4 MB doubles the
// capacity, while exactly 4 MB stays as it is.
TEST(UploadRingBuffer, CapacityIsTheWantedSizeRoundedUpToAPowerOfTwo)
{
    const struct
    {
        uint32_t required;
        int32_t megabytes;
        uint32_t capacity;
    } cases[] = {
        {0, 4, 4u << 20},           {5u << 20, 4, 8u << 20}, {(4u << 20) + 1, 4, 8u << 20},
        {100, 0, 128},              {0, 3, 4u << 20},        {4u << 20, 4, 4u << 20},
    };
    for (const auto& c : cases)
        EXPECT_EQ(AsyncUploadRingCapacity(c.required, c.megabytes), c.capacity) << c.required << " " << c.megabytes;
}

// The steps build on each other, so their order matters. After two blocks of 24 the ring of 64 has
// 16 bytes left at its end. Giving back the first frees 0 to 24, so a block of 20 goes to the
// start; 4 more would end exactly at the read position 24 and is refused, while 3 fits at 20.
TEST(UploadRingBuffer, TakesSpaceInOrderWrapsToTheStartAndGetsItBackInTheSameOrder)
{
    UploadRingBuffer ring(64);
    uint8_t* const base = ring.GetMemory();
    ASSERT_NE(base, nullptr);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(base) % 16, 0u);
    // Each step: take (size > 0) or give back (-size); where the space starts, or -1 for none.
    const struct
    {
        // For steps that give space back, the expected position is not read; only the wrap count
        // is checked.
        int32_t size;
        int32_t at;
        // Goes to 1 when space is taken from the start again and returns to 0 once the read
        // position has followed.
        uint32_t wraps;
    } steps[] = {
        {24, 0, 0},  {24, 24, 0}, {24, -1, 0}, // the end is too short and the start is taken
        {-24, 0, 0}, {20, 0, 1},               // the end is too short, the start has room: wrap
        {4, -1, 1},                            // after a wrap one byte stays free before the read position
        {3, 20, 1},  {-24, 0, 0},              // the bytes before the wrap are back: the read position follows to 0
        {16, 23, 0}, {-20, 0, 0}, {-3, 0, 0},  {-16, 0, 0}, // empty at 39
        {64, 0, 1},  {-64, 0, 0},                           // an empty ring is free from its start
        {8, 0, 1},   {-8, 0, 0},  {56, 8, 0},
    };
    int index = 0;
    for (const auto& s : steps)
    {
        SCOPED_TRACE("step " + std::to_string(index++));
        // Releases name a size and no address, so they must come in the order the blocks were
        // taken.
        if (s.size < 0)
            ring.ReleaseRingSpace(uint32_t(-s.size));
        else
        {
            uint8_t* at = ring.AllocateRingSpace(uint32_t(s.size));
            // No space is turned into -1, which keeps it apart from a block at offset 0.
            EXPECT_EQ(at == nullptr ? -1 : int32_t(at - base), s.at);
        }
        EXPECT_EQ(ring.GetWrapCount(), s.wraps);
    }
}

namespace
{
// A texture whose data is still on its way to the device.
class UploadingTextureBase : public Texture
{
public:
    // The overrides below give fixed answers that the test does not check; what counts is
    // GetPendingAsyncUpload, which returns whatever the test stores in pending.
    UploadingTextureBase(MemLabelId label, ObjectCreationMode mode) : Texture(label, mode) {}

    int32_t GetDataWidth() const override { return 4; }
    int32_t GetDataHeight() const override { return 4; }
    TextureDimension GetDimension() const override { return kTexDim2D; }
    void UnloadFromGpu(bool) override {}
    void UploadToGpu() override {}
    bool ExtractImage(ImageReference&, int, bool, int) const override { return false; }
    AsyncUploadFence GetPendingAsyncUpload() const override { return pending; }

    AsyncUploadFence pending;
};
using UploadingTexture = TestClass<28, UploadingTextureBase, "Texture2D">;
} // namespace

TEST(AsyncUploadFence, OnlyATextureIsAskedForItsPendingUpload)
{
    // Texture is registered as well as the class derived from it. The callbacks must be in place
    // before RegisterAllClasses and InitializeAllClasses run, and both come before the first
    // Produce.
    RegisterClassCallbacks(Texture::kClassID, &Texture::RegisterClass, &Texture::InitializeClass, nullptr,
                           &Texture::CleanupClass);
    RegisterClassCallbacks(UploadingTexture::kClassID, &UploadingTexture::RegisterClass, nullptr, nullptr, nullptr);
    RegisterClassCallbacks(TestGameObject::kClassID, &TestGameObject::RegisterClass, nullptr, nullptr, nullptr);
    Object::RegisterAllClasses();
    Object::InitializeAllClasses();
    auto* texture = static_cast<UploadingTexture*>(Object::Produce(UploadingTexture::kClassID));
    Object* other = Object::Produce(TestGameObject::kClassID);
    ASSERT_NE(texture, nullptr);
    ASSERT_NE(other, nullptr);

    // Only the address of this value matters: it gives the fence a pointer that can be recognised
    // when it comes back.
    const int command = 0;
    texture->pending = {&command, 5};
    const AsyncUploadFence fence = GetAsyncUploadFence(texture);
    EXPECT_EQ(fence.command, &command);
    EXPECT_EQ(fence.completion, 5u);
    // An object that is not a texture and a null pointer must both give the empty fence.
    for (const Object* none : {other, static_cast<Object*>(nullptr)})
    {
        EXPECT_EQ(GetAsyncUploadFence(none).command, nullptr);
        EXPECT_EQ(GetAsyncUploadFence(none).completion, 0u);
    }

    // The objects go before the class clean-up, while their classes are still set up.
    DestroySingleObject(texture);
    DestroySingleObject(other);
    Object::CleanupAllClasses();
}

namespace
{
// A command whose read data and processed images live in plain buffers.
struct ProcessedCommand
{
    // Fills the target as an uncut source of dataSize bytes per face. The images stay unset until
    // SetImage is called, so a test can leave one out.
    ProcessedCommand(int32_t format, int32_t width, int32_t height, int32_t mipCount, uint32_t dataSize,
                     int32_t uploadMode = 0)
    {
        command.target.format = format;
        command.target.width = width;
        command.target.height = height;
        command.target.bytesPerFace = dataSize;
        // The mip count sits in the low bits and the upload mode starts at bit 18. One level with
        // mode 6 gives 0x180001 before the processing flag is added.
        command.target.descriptor = uint32_t(mipCount) | uint32_t(uploadMode) << 18 | kAsyncUploadNeedsProcessing;
        command.imageDataSize = dataSize;
        read.resize(dataSize);
        // The command points into read, so read must not be resized afterwards, and a copy of this
        // struct would still point at the original's bytes.
        command.buffer = read.data();
    }
    // The image only borrows the memory of pixels, which is sized to exactly the stated bytes.
    // That vector must stay alive and unresized while the command is in use.
    void SetImage(AsyncUploadCommand::ProcessedImage& image, std::vector<uint8_t>& pixels, int32_t format,
                  int32_t width, int32_t height, uint32_t bytes)
    {
        pixels.assign(bytes, 0xEE); // not zero: a fill that is left out shows
        image = {pixels.data(), bytes, width, height, format};
    }

    AsyncUploadCommand command;
    std::vector<uint8_t> read, main, alternate;
};

// The index counts four-byte pixels, not bytes. Copying avoids reading a 32-bit value through a
// byte pointer.
uint32_t Pixel(const std::vector<uint8_t>& bytes, size_t index)
{
    uint32_t value;
    std::memcpy(&value, bytes.data() + index * 4, 4);
    return value;
}
} // namespace

// The first image level takes the source level of its own size, and later ones follow until the
// source runs out. An 8 x 8 source with a 4 x 4 image starts at level 1 and gives 1, 2, 3, then 3
// again. For 16 x 16 with two levels, the 2 x 2 match would be level 3, so level 1 is used
// throughout.
TEST(AsyncUploadProcessing, EachMainLevelComesFromTheSourceLevelOfMatchingSizeWithinTheMipCount)
{
    const struct
    {
        int32_t sourceWidth, sourceHeight, mipCount, imageWidth, imageHeight;
        std::vector<int32_t> sourceLevels; // per image level
    } cases[] = {
        {8, 8, 4, 4, 4, {1, 2, 3, 3}},
        {8, 4, 4, 8, 8, {0, 1, 2, 3}},
        {16, 16, 2, 2, 2, {1, 1}}, // the source has only two levels
        {4, 4, 1, 8, 8, {0}},      // a larger image still starts at level 0
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(std::to_string(c.sourceWidth) + "x" + std::to_string(c.sourceHeight) + " to " +
                     std::to_string(c.imageWidth));
        // Every source level is one colour, so any scaling keeps it.
        std::vector<uint32_t> offsets;
        uint32_t size = 0;
        // The offset is stored before the size grows, so offsets[l] is where level l starts and
        // size ends as the total. Sides stop at 1, as 8 x 4 does at level 3.
        for (int32_t l = 0; l < c.mipCount; ++l)
            offsets.push_back(size), size += CalculateImageSize(std::max(c.sourceWidth >> l, 1),
                                                                 std::max(c.sourceHeight >> l, 1), kTexFormatRGBA32);
        ProcessedCommand p(kTexFormatRGBA32, c.sourceWidth, c.sourceHeight, c.mipCount, size);
        // Level l is filled with the byte 10 + l, up to the next level's start or the end of the
        // data for the last one. Any byte of the result therefore tells its source level.
        for (int32_t l = 0; l < c.mipCount; ++l)
            std::fill(p.read.begin() + offsets[size_t(l)],
                      l + 1 < c.mipCount ? p.read.begin() + offsets[size_t(l) + 1] : p.read.end(), uint8_t(10 + l));
        const uint32_t imageBytes = CalculateImageMipMapSize(c.imageWidth, c.imageHeight, kTexFormatRGBA32, c.mipCount);
        p.SetImage(p.command.mainImage, p.main, kTexFormatRGBA32, c.imageWidth, c.imageHeight, imageBytes);
        p.SetImage(p.command.alternateImage, p.alternate, kTexFormatRGBA32, c.imageWidth, c.imageHeight, imageBytes);
        ASSERT_TRUE(ProcessAsyncUploadData(p.command));
        // Counts pixels over the levels already checked. A 4 x 4 image has levels of 16, 4, 1 and
        // 1 pixels, so they start at 0, 16, 20 and 21.
        size_t at = 0;
        for (size_t l = 0; l < c.sourceLevels.size(); ++l)
        {
            const size_t pixels = size_t(std::max(c.imageWidth >> l, 1)) * size_t(std::max(c.imageHeight >> l, 1));
            // Comparing the first byte of each pixel is enough, since the four bytes of a source
            // pixel are equal.
            for (size_t i = 0; i < pixels; ++i)
                ASSERT_EQ(p.main[(at + i) * 4], 10 + c.sourceLevels[l]) << "level " << l << " pixel " << i;
            at += pixels;
        }
    }
}

// Pixel x, y of the image takes source pixel min(x, width - 1), min(y, height - 1). For 2 x 2 into
// 4 x 3, row 0 is 0, 1, 1, 1, row 1 is 2, 3, 3, 3, and row 2 repeats row 1.
TEST(AsyncUploadProcessing, TheUncompressedAlternateRepeatsTheLastPixelOfEachRowAndThenTheLastRow)
{
    const struct
    {
        int32_t sourceWidth, sourceHeight, imageWidth, imageHeight;
        std::vector<uint32_t> expected; // source pixel index per image pixel, row 0 first
    } cases[] = {
        {2, 2, 4, 3, {0, 1, 1, 1, 2, 3, 3, 3, 2, 3, 3, 3}},
        {3, 1, 2, 2, {0, 1, 0, 1}}, // a larger source gives its top-left corner
        {1, 2, 2, 2, {0, 0, 1, 1}},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(std::to_string(c.sourceWidth) + "x" + std::to_string(c.sourceHeight));
        const uint32_t sourceBytes = uint32_t(c.sourceWidth * c.sourceHeight * 4);
        ProcessedCommand p(kTexFormatRGBA32, c.sourceWidth, c.sourceHeight, 1, sourceBytes, 6);
        for (uint32_t i = 0; i < sourceBytes / 4; ++i)
        {
            // The low byte tells the pixels apart, and the three bytes above it differ from one
            // another, so a changed byte order would show too.
            const uint32_t value = 0x01020300u + i;
            std::memcpy(p.read.data() + i * 4, &value, 4);
        }
        p.SetImage(p.command.alternateImage, p.alternate, kTexFormatRGBA32, c.imageWidth, c.imageHeight,
                   uint32_t(c.imageWidth * c.imageHeight * 4));
        ASSERT_TRUE(ProcessAsyncUploadData(p.command)); // mode 6: no main image is needed
        for (size_t i = 0; i < c.expected.size(); ++i)
            EXPECT_EQ(Pixel(p.alternate, i), 0x01020300u + c.expected[i]) << i;
    }
}

// An 8 x 4 DXT1 source has 2 x 1 blocks and a 16 x 8 image has 4 x 2, so the first two blocks hold
// 1 and 2 and the other six are zero. The ETC row has a source taller than its image, so its
// second block row is left out.
TEST(AsyncUploadProcessing, TheCompressedAlternateCopiesTheBlocksIntoTheTopLeftAndZeroFillsTheRest)
{
    const struct
    {
        int32_t format, sourceWidth, sourceHeight, imageWidth, imageHeight;
        uint32_t blockBytes;
        int32_t blockPixels;
    } cases[] = {
        {kTexFormatDXT1, 8, 4, 16, 8, 8, 4},  {kTexFormatDXT5, 4, 4, 8, 8, 16, 4},
        {kTexFormatETC_RGB4, 8, 8, 8, 4, 8, 4}, {kTexFormatEAC_RG, 4, 8, 8, 8, 16, 4},
        {kTexFormatASTC_RGB_4x4 + 5, 24, 12, 48, 24, 16, 12}, // 12 x 12 blocks
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE("format " + std::to_string(c.format));
        // The table's sizes are whole multiples of the block side, so these divisions leave no
        // remainder.
        const int32_t sourceColumns = c.sourceWidth / c.blockPixels, sourceRows = c.sourceHeight / c.blockPixels;
        const int32_t columns = c.imageWidth / c.blockPixels, rows = c.imageHeight / c.blockPixels;
        const uint32_t sourceBytes = uint32_t(sourceColumns * sourceRows) * c.blockBytes;
        ProcessedCommand p(c.format, c.sourceWidth, c.sourceHeight, 1, sourceBytes, 6);
        // Values start at 1 so that a copied block cannot be mistaken for the zero fill.
        for (uint32_t i = 0; i < sourceBytes; ++i)
            p.read[i] = uint8_t(i / c.blockBytes + 1); // each block its own value
        const uint32_t imageBytes = uint32_t(columns * rows) * c.blockBytes;
        p.SetImage(p.command.alternateImage, p.alternate, c.format, c.imageWidth, c.imageHeight, imageBytes);
        ASSERT_TRUE(ProcessAsyncUploadData(p.command));
        for (int32_t row = 0; row < rows; ++row)
            for (int32_t column = 0; column < columns; ++column)
            {
                const bool copied = row < sourceRows && column < sourceColumns;
                // Block numbers run along the source's rows, while the position below uses the
                // image's row length. A copy that ignored the difference would put the second
                // row's blocks in the wrong place.
                const uint8_t value = copied ? uint8_t(row * sourceColumns + column + 1) : 0;
                const size_t at = size_t(row * columns + column) * c.blockBytes;
                for (uint32_t b = 0; b < c.blockBytes; ++b)
                    ASSERT_EQ(p.alternate[at + b], value) << "block " << column << "," << row;
            }
    }
}

// A 4 x 4 RGBA32 image takes 64 bytes, so the first two cases are one byte short, in the
// destination and in the source. In the third, 8 bytes are the one whole DXT1 block a 4 x 4 source
// needs, so its length is not what fails.
TEST(AsyncUploadProcessing, ImagesThatDoNotFitTheirSpaceOrCannotBeMadeFailWithoutWritingPastThem)
{
    const struct
    {
        const char* what;
        int32_t format;
        int32_t uploadMode;
        uint32_t alternateBytes;
        uint32_t readBytes;
    } cases[] = {
        {"alternate too small", kTexFormatRGBA32, 6, 63, 64},
        {"read data too short", kTexFormatRGBA32, 6, 64, 63},
        {"main from a format without a decoder", kTexFormatDXT1, 0, 64, 8},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        ProcessedCommand p(c.format, 4, 4, 1, c.readBytes, c.uploadMode);
        // The buffer has exactly the stated number of bytes, so a memory checker can see a write
        // past them.
        p.SetImage(p.command.alternateImage, p.alternate, kTexFormatRGBA32, 4, 4, c.alternateBytes);
        p.SetImage(p.command.mainImage, p.main, kTexFormatRGBA32, 4, 4, 64);
        EXPECT_FALSE(ProcessAsyncUploadData(p.command));
    }
}

namespace
{
// Records the budgeted upload steps it is asked for.
class UploadStepDevice : public FakeThreadableDevice
{
public:
    // Notes the arguments in call order and uploads nothing, so the test can tell both how often
    // and with what values it was called.
    void AsyncResourceUpload(int32_t timeSliceMs, int32_t bufferSizeMB) override
    {
        steps.emplace_back(timeSliceMs, bufferSizeMB);
    }
    std::vector<std::pair<int32_t, int32_t>> steps;
};
} // namespace

TEST(AsyncUploadManagerFrame, UpdateFrameHandsTheCurrentLevelsSliceAndBufferSizeToTheDevice)
{
    RuntimeForTest runtime;
    RegisterClassCallbacks(QualitySettings::kClassID, &QualitySettings::RegisterClass, nullptr, nullptr, nullptr);
    Object::RegisterAllClasses();
    UploadStepDevice device;
    // Runs before the settings object exists, so it also shows that the missing manager is
    // tolerated.
    AsyncUploadManager::UpdateFrame(device); // no quality settings loaded: no step
    EXPECT_TRUE(device.steps.empty());

    auto* quality = static_cast<QualitySettings*>(Object::Produce(QualitySettings::kClassID));
    ASSERT_NE(quality, nullptr);
    quality->ResetToDefaults();
    // UpdateFrame is given only the device, so the settings have to reach it through the manager
    // context.
    SetManagerInContext(ManagerContext::kQualitySettings, quality);
    // The level's fields have no setters; the test writes the loaded values.
    auto& level = const_cast<QualitySetting&>(quality->GetCurrent());
    // The two values differ, so passing them in the wrong order would fail the comparison.
    level.asyncUploadTimeSlice = 7;
    level.asyncUploadBufferSize = 9;
    AsyncUploadManager::UpdateFrame(device);
    // Comparing the whole list also checks that the second call made exactly one step and the
    // first made none.
    EXPECT_EQ(device.steps, (std::vector<std::pair<int32_t, int32_t>>{{7, 9}}));

    // Cleared before the object is destroyed, so the context is not left with a dangling pointer.
    SetManagerInContext(ManagerContext::kQualitySettings, nullptr);
    DestroySingleObject(quality);
    Object::CleanupAllClasses();
}
