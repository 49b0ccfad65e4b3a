// Metal textures: the entry pool, uploads with their formats, conversions,
// level counts and the checks against data and texture, sub-uploads and
// samplers shared per key.

#include "Runtime/GfxDevice/metal/Tests/MetalDeviceFixture.h"
#include "Runtime/GfxDevice/metal/TexturesMetal.h"
#include "Runtime/Textures/Image/Image.h"

namespace
{
class MetalTextureTest : public MetalDeviceTest
{
protected:
    // The ids are deleted while the device still exists; the base tear-down has to come last.
    void TearDown() override
    {
        for (TextureID id : ids)
            device->DeleteTexture(id);
        MetalDeviceTest::TearDown();
    }
    // An id from here is deleted in TearDown, whether or not the test gave it a texture.
    TextureID NewId()
    {
        ids.push_back(AllocateTextureID());
        return ids.back();
    }
    MTLTexture* TextureOf(TextureID id) { return static_cast<MTLTexture*>(device->GetNativeTexture(id)); }
    // Counts captured lines that contain the text, not occurrences within a line. Lines add up
    // until log.clear(), so a test clears the log before it expects a fresh count.
    size_t ErrorLines(const char* needle)
    {
        size_t count = 0;
        for (const LogCapture::Line& line : log.lines())
            count += line.text.find(needle) != std::string::npos ? 1 : 0;
        return count;
    }
    std::vector<TextureID> ids;
};
} // namespace

TEST(MetalTextureEntryPool, CellsAreReusedAndABlockIsAddedWhenAllAreTaken)
{
    MetalTextureEntryPool pool;
    std::vector<MetalTextureEntry*> cells;
    // Takes exactly one block's worth of cells, so the pool is full and the next request must
    // either reuse a freed cell or add a block.
    for (int i = 0; i < MetalTextureEntryPool::kCellsPerBlock; ++i)
        cells.push_back(pool.Allocate());
    EXPECT_EQ(pool.BlockCount(), 1u);
    EXPECT_EQ(cells[1] - cells[0], 1) << "cells follow each other in the block";
    MetalTextureEntry* freed = cells[100];
    pool.Free(freed);
    EXPECT_EQ(pool.Allocate(), freed);
    EXPECT_EQ(pool.BlockCount(), 1u);
    // No cell is free at this point, so this request brings in the second block and takes its
    // first cell.
    MetalTextureEntry* next = pool.Allocate();
    EXPECT_EQ(pool.BlockCount(), 2u);
    pool.Free(cells[3]);
    // Starts at 1 because `next` already holds one cell of the second block. The remaining
    // kCellsPerBlock - 1 requests fill that block, though cells[3] has been free in the first one
    // all along.
    for (int i = 1; i < MetalTextureEntryPool::kCellsPerBlock; ++i)
        EXPECT_NE(pool.Allocate(), cells[3]) << "the block last allocated from is filled first";
    EXPECT_EQ(pool.Allocate(), cells[3]) << "then a freed cell of an earlier block is found";
    EXPECT_EQ(pool.BlockCount(), 2u);
    pool.Free(next);
}

TEST_F(MetalTextureTest, UploadsTranslateFormatsAndConvertOrDecodeWhatTheDeviceCannotSample)
{
    // The counter is compared with its value at the start, so errors counted before this test do
    // not matter.
    const uint64_t validationErrors = mtl::ValidationErrorCount();
    // RGB24 becomes RGBA8, sRGB with colour space 1.
    const uint8_t rgb[4 * 2 * 3] = {10, 20, 30, 40, 50, 60};
    const struct
    {
        int32_t colorSpace;
        uint32_t pixelFormat;
    } spaces[] = {{0, MTLPixelFormatRGBA8Unorm}, {1, MTLPixelFormatRGBA8Unorm_sRGB}};
    for (const auto& s : spaces)
    {
        const TextureID id = NewId();
        // The source holds 4 x 2 pixels of 3 bytes, 24 bytes in all. Each pixel gains an alpha of
        // 255, so bytes 10, 20, 30 become 10, 20, 30, 255 and the second pixel starts at byte 4
        // instead of 3.
        device->UploadTexture2D(id, kTexDim2D, rgb, sizeof(rgb), 4, 2, 3, 1, 0, 0, s.colorSpace);
        MTLTexture* texture = TextureOf(id);
        ASSERT_NE(texture, nullptr);
        EXPECT_EQ(MTLTexture::pixelFormat(texture), s.pixelFormat);
        const uint8_t* pixels = MTLTexture::StorageOf(texture, 0, 0);
        EXPECT_EQ(std::vector<uint8_t>(pixels, pixels + 8), (std::vector<uint8_t>{10, 20, 30, 255, 40, 50, 60, 255}));
    }

    // ETC1 is decoded on the CPU with a warning.
    log.clear();
    const uint8_t etc[8] = {0xF0, 0xF0, 0xF0, 0x02, 0, 0, 0, 0};
    const TextureID etcId = NewId();
    device->UploadTexture2D(etcId, kTexDim2D, etc, sizeof(etc), 4, 4, 34, 1, 0, 0, 1);
    ASSERT_NE(TextureOf(etcId), nullptr);
    // Colour space 1 was passed here too, yet the decoded texture gets the plain format, unlike
    // the RGB24 upload above.
    EXPECT_EQ(MTLTexture::pixelFormat(TextureOf(etcId)), uint32_t(MTLPixelFormatRGBA8Unorm));
    EXPECT_TRUE(log.Contains("ETC texture format is not supported, decompressing texture"));
    EXPECT_NE(MTLTexture::StorageOf(TextureOf(etcId), 0, 0)[3], 0) << "decoded pixels are opaque";

    // PVRTC cube maps stop at 16 x 16: 10 levels upload as 6.
    const int32_t size = 512;
    std::vector<uint8_t> face(CalculateImageSizeWithMips(size, size, static_cast<TextureFormat>(32)));
    // Six faces lie one after another, each with its full mip chain; the size of one face is
    // passed as the stride between them.
    std::vector<uint8_t> faces(face.size() * 6);
    const TextureID cubeId = NewId();
    device->UploadTextureCube(cubeId, faces.data(), faces.size(), face.size(), size, 32, 10, 0, 0);
    ASSERT_NE(TextureOf(cubeId), nullptr);
    // The levels kept are 512, 256, 128, 64, 32 and 16. The four smaller ones are dropped,
    // although the data contains them.
    EXPECT_EQ(MTLTexture::mipmapLevelCount(TextureOf(cubeId)), 6u);
    // 5 is Metal's value for a cube texture.
    EXPECT_EQ(MTLTexture::textureType(TextureOf(cubeId)), 5u);
    EXPECT_EQ(mtl::ValidationErrorCount(), validationErrors) << mtl::LastValidationError();
}

// An upload reads no byte past its data and writes nothing outside the
// texture the id already has.
TEST_F(MetalTextureTest, UploadsThatDoNotFitTheirDataOrTextureAreLeftOutWithOneError)
{
    const uint64_t validationErrors = mtl::ValidationErrorCount();
    std::vector<uint8_t> pixels(8 * 8 * 4, 7);
    const TextureID id = NewId();
    // Three levels of 4 x 4 RGBA need 64 + 16 + 4 = 84 bytes, but only 64 are declared. The vector
    // itself holds 256, so it is the size passed in, not the real allocation, that has to stop
    // levels 1 and 2.
    device->UploadTexture2D(id, kTexDim2D, pixels.data(), 4 * 4 * 4, 4, 4, 4, 3, 0, 0, 0);
    ASSERT_NE(TextureOf(id), nullptr);
    EXPECT_EQ(MTLTexture::mipmapLevelCount(TextureOf(id)), 3u);
    EXPECT_EQ(MTLTexture::StorageOf(TextureOf(id), 0, 0)[0], 7) << "level 0 fits its data";
    EXPECT_EQ(ErrorLines("parts of an upload that do not fit"), 1u) << "levels 1 and 2 would read past it";

    log.clear();
    // New content makes a stray write visible: any byte that got through would read 9 instead of
    // 7.
    pixels.assign(pixels.size(), 9);
    // This time the data is complete, 8 * 8 * 4 = 256 bytes, and the limit is the existing 4 x 4
    // texture. It is neither enlarged nor partly overwritten.
    device->UploadTexture2D(id, kTexDim2D, pixels.data(), pixels.size(), 8, 8, 4, 1, 0, 0, 0);
    EXPECT_EQ(MTLTexture::width(TextureOf(id)), 4u);
    EXPECT_EQ(MTLTexture::StorageOf(TextureOf(id), 0, 0)[0], 7) << "a larger upload does not fit the texture";
    EXPECT_EQ(ErrorLines("parts of an upload that do not fit"), 1u);

    // Sub-uploads replace a region; unknown ids are ignored.
    const uint8_t patch[2 * 4] = {1, 2, 3, 4, 5, 6, 7, 8};
    // Replaces two pixels at x 2, y 1 of level 0. A row takes 4 * 4 = 16 bytes, so they land at 16
    // + 2 * 4 = 24 and run to the end of the second row, which is the range compared below.
    device->UploadTextureSubData2D(id, patch, sizeof(patch), 0, 2, 1, 2, 1, 4, 0);
    const uint8_t* level0 = MTLTexture::StorageOf(TextureOf(id), 0, 0);
    EXPECT_EQ(std::vector<uint8_t>(level0 + 16 + 8, level0 + 16 + 16), std::vector<uint8_t>(patch, patch + 8));
    // Allocated directly instead of through NewId, as nothing may be registered under it and so
    // nothing needs deleting.
    const TextureID unknown = AllocateTextureID();
    device->UploadTextureSubData2D(unknown, patch, sizeof(patch), 0, 0, 0, 2, 1, 4, 0);
    device->SetTextureParams(unknown, kTexDim2D, 1, 1, 1, false, 0, 0, 0);
    device->SetTextureName(unknown, "unknown");
    EXPECT_EQ(FindMetalTextureEntry(unknown), nullptr) << "no entry for an unknown id";
    EXPECT_EQ(mtl::ValidationErrorCount(), validationErrors) << mtl::LastValidationError();

    // A texture that cannot be made (a format without a pixel format) takes
    // the id's entry with it.
    const TextureID failing = NewId();
    // Registering a native texture of 0 creates an entry without a texture, so there is something
    // for the failed upload to remove.
    device->RegisterNativeTexture(failing, 0, kTexDim2D);
    ASSERT_NE(FindMetalTextureEntry(failing), nullptr);
    device->UploadTexture2D(failing, kTexDim2D, pixels.data(), pixels.size(), 4, 4, 21, 1, 0, 0, 0);
    EXPECT_EQ(FindMetalTextureEntry(failing), nullptr);
}

TEST_F(MetalTextureTest, TexturesWithTheSameParametersShareOneSampler)
{
    const uint8_t pixels[4] = {};
    const TextureID a = NewId(), b = NewId(), c = NewId();
    for (TextureID id : {a, b, c})
        device->UploadTexture2D(id, kTexDim2D, pixels, sizeof(pixels), 1, 1, 4, 1, 0, 0, 0);
    // a and b get identical parameters and c differs in filter, wrap and anisotropy. Samplers are
    // looked up by the key stored in each entry, so equal keys must return the same object, not
    // just an equal one.
    device->SetTextureParams(a, kTexDim2D, 2, 1, 4, true, 0, 0, 0);
    device->SetTextureParams(b, kTexDim2D, 2, 1, 4, true, 0, 0, 0);
    device->SetTextureParams(c, kTexDim2D, 0, 0, 0, true, 0, 0, 0);
    MTLSamplerState* shared = device->GetMetalSampler(FindMetalTextureEntry(a)->samplerKey);
    ASSERT_NE(shared, nullptr);
    EXPECT_EQ(device->GetMetalSampler(FindMetalTextureEntry(b)->samplerKey), shared);
    MTLSamplerState* other = device->GetMetalSampler(FindMetalTextureEntry(c)->samplerKey);
    EXPECT_NE(other, shared);
    // The label carries the engine's numbers, while the fields below hold Metal's. The two differ
    // for wrapping: engine wrap 1 is address mode 0 (clamp to edge), and wrap 0 is address mode 2
    // (repeat).
    EXPECT_EQ(MTLObject::label(shared), "Sampler_flt2_wrap1");
    EXPECT_EQ(shared->mipFilter, 2u);
    EXPECT_EQ(shared->sAddressMode, 0u) << "clamp";
    EXPECT_EQ(shared->maxAnisotropy, 4u);
    EXPECT_EQ(other->minFilter, 0u);
    EXPECT_EQ(other->tAddressMode, 2u) << "repeat";
}

TEST_F(MetalTextureTest, RenderSurfacesGetTheirTexturesUnderTheirIds)
{
    const struct
    {
        bool color;
        int32_t samples, format;
        size_t textureSamples;
        // Expected format of the second texture, which is the resolve target of a multisampled
        // colour surface or the stencil part of a depth surface; 0 means there is none. A request
        // for 8 samples is expected to give 4.
        uint32_t type, secondFormat;
    } cases[] = {
        {true, 4, 7, 4, MTLTextureType2DMultisample, MTLPixelFormatRGBA8Unorm},
        {true, 8, 7, 4, MTLTextureType2DMultisample, MTLPixelFormatRGBA8Unorm},
        {true, 1, 7, 1, MTLTextureType2D, 0},
        {false, 1, 2, 1, MTLTextureType2D, MTLPixelFormatStencil8},
        {false, 1, 1, 1, MTLTextureType2D, 0},
    };
    for (const auto& c : cases)
    {
        // Value-initialised, so the texture pointers start out null and whatever is found in them
        // later was put there by the create call.
        RenderSurfaceMetal surface{};
        surface.textureID = AllocateTextureID();
        surface.width = 4;
        surface.height = 2;
        surface.depth = 1;
        surface.samples = c.samples;
        surface.dim = kTexDim2D;
        surface.colorSurface = c.color ? 1 : 0;
        if (c.color)
            device->CreateColorRenderSurfacePlatform(&surface, c.format);
        else
            device->CreateDepthRenderSurfacePlatform(&surface, c.format);
        ASSERT_NE(surface.texture, nullptr);
        EXPECT_EQ(MTLTexture::sampleCount(surface.texture), c.textureSamples) << c.samples;
        EXPECT_EQ(MTLTexture::textureType(surface.texture), c.type) << c.samples;
        EXPECT_EQ(MTLTexture::pixelFormat(surface.secondTexture), c.secondFormat) << c.samples;
        if (surface.secondTexture != nullptr && c.color)
        {
            // Metal resolves into a single-sampled texture, so the second one keeps one sample
            // whatever the first has.
            EXPECT_EQ(MTLTexture::sampleCount(surface.secondTexture), 1u);
        }
        EXPECT_EQ(device->GetNativeTexture(surface.textureID), surface.texture);

        if (c.color && c.samples > 1)
        {
            RenderSurfaceMetal resolved{};
            resolved.textureID = AllocateTextureID();
            // Resolving hands over the texture the source already has: both surfaces then point at
            // the same object, and it can also be found under the second id.
            device->ResolveColorSurface(&surface, &resolved);
            EXPECT_EQ(resolved.texture, surface.secondTexture);
            EXPECT_EQ(device->GetNativeTexture(resolved.textureID), surface.secondTexture);
            device->DestroyRenderSurfacePlatform(&resolved);
        }
        device->DestroyRenderSurfacePlatform(&surface);
        EXPECT_EQ(surface.texture, nullptr);
        // Destroying clears the surface's pointer and also the id's registration, so a lookup by
        // the old id gives null and not a stale texture.
        EXPECT_EQ(device->GetNativeTexture(surface.textureID), nullptr);
    }
}

// Rows are numbered from the top in Metal and from the bottom for the
// engine: reads flip.
TEST_F(MetalTextureTest, ReadbacksScreenshotsAndGrabsReturnThePixels)
{
    device->BeginFrame();
    RenderSurfaceMetal* source = MakeSurface(true);
    uint8_t* rows = MTLTexture::StorageOf(source->texture, 0, 0);
    // Each row gets its own value, counted from the top of the texture: 10, 20, 30, 40. A flipped
    // or shifted read therefore shows in a single byte.
    for (int32_t row = 0; row < kHeight; ++row)
        std::fill(rows + row * kWidth * 4, rows + (row + 1) * kWidth * 4, uint8_t(10 * (row + 1)));
    device->SetRenderTargets(Targets(source, nullptr));

    Image image(kWidth, kHeight, static_cast<TextureFormat>(4));
    // Zeroed so that row 0, which the read must leave alone, can be told from a written one.
    std::memset(image.GetImageData(), 0, size_t(image.GetRowBytes()) * kHeight);
    // Reads two rows from the bottom and stores them from image row 1 on. Engine row 0 is the
    // texture's last row, so image row 1 receives 40 and row 2 receives 30.
    ASSERT_TRUE(device->ReadbackImage(image, 0, 0, kWidth, 2, 0, 1));
    EXPECT_EQ(image.GetRowPtr(0)[0], 0);
    EXPECT_EQ(image.GetRowPtr(1)[0], 40) << "the bottom row first";
    EXPECT_EQ(image.GetRowPtr(2)[0], 30);
    // Rows 3 and 4 are asked for, but the surface ends at row 3. The whole read is refused instead
    // of being cut to fit.
    EXPECT_FALSE(device->ReadbackImage(image, 0, 3, kWidth, 2, 0, 0)) << "a rectangle beyond the surface";

    // The same format is copied on the GPU, another one goes through half floats.
    RenderSurfaceMetal* sameFormat = MakeSurface(true);
    RenderSurfaceMetal* halfFormat = MakeSurface(true, 1, MTLPixelFormatRGBA16Float);
    device->GrabIntoRenderTexture(sameFormat, nullptr, 0, 0, kWidth, kHeight);
    EXPECT_EQ(Bytes(sameFormat->texture, 4)[0], 0) << "without an open pass nothing is grabbed";
    const float black[4] = {};
    device->SetRenderTargets(Targets(source, nullptr));
    // Flags of 0 select nothing to clear; the call is there to open the pass that the grab needs,
    // and the rows written above stay as they are.
    device->Clear(0, black, 1.0f, 0);
    // An unchanged commit count shows that the grab was only recorded. The count is taken after
    // the clear so that it covers the grab alone.
    const uint64_t committed = MTLDevice::CommittedCount(mtlDevice);
    device->GrabIntoRenderTexture(sameFormat, nullptr, 0, 0, kWidth, kHeight);
    EXPECT_EQ(MTLDevice::CommittedCount(mtlDevice), committed) << "a copy on the GPU waits for nothing";
    GfxDeviceMetal::MetalReadPixels grabbed;
    ASSERT_TRUE(device->ReadMetalPixels(sameFormat, 0, 0, kWidth, kHeight, grabbed));
    EXPECT_EQ(grabbed.format, 4);
    EXPECT_EQ(grabbed.pixels, Bytes(source->texture, kWidth * kHeight * 4));
    // Opens a pass again before the second grab, which would otherwise do nothing.
    device->Clear(0, black, 1.0f, 0);
    const uint64_t beforeConversion = MTLDevice::CommittedCount(mtlDevice);
    device->GrabIntoRenderTexture(halfFormat, nullptr, 0, 0, kWidth, kHeight);
    EXPECT_GT(MTLDevice::CommittedCount(mtlDevice), beforeConversion) << "a conversion reads on the CPU";
    // Holds the first 16-bit channel of the first pixel. Source bytes run from 10 to 40, about
    // 0.04 to 0.16 as floats, so any converted pixel is non-zero here.
    uint16_t half = 0;
    std::memcpy(&half, MTLTexture::StorageOf(halfFormat->texture, 0, 0), 2);
    EXPECT_NE(half, 0);

    // The screenshot reads the back buffer (BGRA) into RGBA, flipped.
    const float red[4] = {1, 0, 0, 1};
    device->SetRenderTargets(Targets(device->GetBackBufferColorSurface(), device->GetBackBufferDepthSurface()));
    device->Clear(kGfxClearColor, red, 1.0f, 0);
    std::vector<uint8_t> shot(kWidth * kHeight * 4);
    ASSERT_TRUE(device->CaptureScreenshot(0, 0, kWidth, kHeight, shot.data()));
    // Red lies in the third byte of a BGRA pixel; finding it in the first shows that the channels
    // were swapped.
    EXPECT_EQ(std::vector<uint8_t>(shot.begin(), shot.begin() + 4), (std::vector<uint8_t>{255, 0, 0, 255}));
    MTLTexture* back = AsMetalSurface(device->GetBackBufferColorSurface())->texture;
    uint8_t* backRows = MTLTexture::StorageOf(back, 0, 0);
    // All four bytes of a pixel are equal here, so channel order no longer plays a part and the
    // next capture tests the row order alone.
    for (int32_t row = 0; row < kHeight; ++row)
        std::fill(backRows + row * kWidth * 4, backRows + (row + 1) * kWidth * 4, uint8_t(10 * (row + 1)));
    // Starts one row above the bottom. Engine row 1 is texture row 4 - 1 - 1 = 2 with value 30,
    // and engine row 2 is texture row 1 with value 20.
    ASSERT_TRUE(device->CaptureScreenshot(0, 1, kWidth, 2, shot.data()));
    EXPECT_EQ(shot[0], 30) << "rows 2 and 1 from the top";
    EXPECT_EQ(shot[kWidth * 4], 20);
}

TEST_F(MetalTextureTest, PlatformSurfacesClampTheirSamplesAndStorageLessOnesAreDummies)
{
    MetalSurfaceDescription description;
    description.width = 16;
    description.height = 8;
    description.backBuffer = true;
    // Pairs of requested and expected sample counts: 0 is raised to 1 and 8 is lowered to 4, while
    // 1 and 4 pass unchanged.
    for (const auto& [samples, expected] : {std::pair{0, 1}, std::pair{1, 1}, std::pair{4, 4}, std::pair{8, 4}})
    {
        description.samples = samples;
        RenderSurfaceMetal surface{};
        // Given an existing surface, the function fills it in place and returns that same pointer.
        ASSERT_EQ(SetupMetalRenderSurface(&surface, true, kTexDim2D, 42, MTLPixelFormatBGRA8Unorm, 0, description),
                  &surface);
        EXPECT_EQ(surface.samples, expected) << samples;
        EXPECT_EQ(surface.textureID, 42u);
        EXPECT_EQ(surface.width, 16);
        EXPECT_EQ(surface.backBuffer, 1);
    }
    description.samples = 4;
    // With no surface passed in, a new one is allocated. Without a pixel format it keeps the
    // flags, but the 4 samples, the 3D dimension and id 7 that were passed give way to 1, 2D and
    // 0.
    RenderSurfaceHandle dummy = SetupMetalRenderSurface(nullptr, false, kTexDim3D, 7, 0, 0x40, description);
    ASSERT_NE(dummy, nullptr);
    EXPECT_EQ(dummy->flags, 0x40u);
    EXPECT_EQ(dummy->samples, 1);
    EXPECT_EQ(dummy->dim, kTexDim2D);
    EXPECT_EQ(dummy->textureID, 0u);
    EXPECT_EQ(dummy->colorSurface, 0);
    // The caller owns the allocated dummy. It is deleted through its concrete type, not through
    // the handle.
    delete AsMetalSurface(dummy);
}

// The platform layer's textures: a holder's id is kept, an empty holder gets
// a new id only with a texture, and registering again replaces the texture.
TEST_F(MetalTextureTest, PlatformTexturesAreRegisteredUnderHeldOrNewIds)
{
    MTLTexture* first = MakeSurface(true)->texture;
    MTLTexture* second = MakeSurface(true)->texture;
    TextureID holder = 0;
    // With neither an id nor a texture no id is used up, and the holder stays 0.
    EXPECT_EQ(AcquireMetalTextureId(&holder, nullptr), 0u);
    EXPECT_EQ(holder, 0u);
    const TextureID id = AcquireMetalTextureId(&holder, first);
    // This id was not made by NewId, so it is added by hand for TearDown to delete.
    ids.push_back(id);
    ASSERT_NE(id, 0u);
    EXPECT_EQ(holder, id);
    EXPECT_EQ(device->GetNativeTexture(id), first);
    // The holder is no longer 0, so its id is kept and only the texture behind it changes; code
    // that stored the id sees the new texture.
    EXPECT_EQ(AcquireMetalTextureId(&holder, second), id);
    EXPECT_EQ(device->GetNativeTexture(id), second);

    const TextureID native = NewId();
    RegisterMetalTexture(native, first, true);
    ASSERT_NE(FindMetalTextureEntry(native), nullptr);
    // The last argument of RegisterMetalTexture reaches the flags slot of the sampler key, so this
    // texture cannot share a sampler with one whose key has 0 there, as the entry made through the
    // holder does.
    EXPECT_EQ(FindMetalTextureEntry(native)->samplerKey[kMetalSamplerFlags], 2);
    EXPECT_EQ(FindMetalTextureEntry(id)->samplerKey[kMetalSamplerFlags], 0);
}
