/*
 * Checks the textures made for GI output: the usage mode, colour space and filter that go with a
 * kind, the zeroed first upload, and the refusal of sides over the limit. The last test covers the
 * updater and the texture object wrapped around it, above all who frees the updater. The fixture's
 * device keeps the bytes of the latest upload for the tests to inspect.
 */
#include "Runtime/GI/Enlighten/GITexture.h"
#include "Runtime/GI/Enlighten/KavelGPUTexture.h"
#include "Runtime/GI/Enlighten/KavelGPUTextureUpdater.h"
#include "Runtime/GI/Enlighten/Tests/GIDataTestSupport.h"
#include "Runtime/GfxDevice/Tests/FakeThreadableDevice.h"
#include "Runtime/Textures/Texture/SharedTextureData.h"
#include "Runtime/Textures/Texture/Tests/Texture2DTestSupport.h"

#include <algorithm>

namespace
{
class GITextureUploadDevice : public FakeThreadableDevice
{
public:
    void UploadTexture2D(TextureID, TextureDimension, const uint8_t* data, size_t size, int32_t, int32_t, int32_t,
                         int32_t, uint32_t, int32_t, int32_t) override
    {
        // Copied, because the caller's buffer need not outlive the call.
        lastUpload.assign(data, data + size);
        ++uploads;
    }
    std::vector<uint8_t> lastUpload;
    int uploads = 0;
};

using GITextureTest = Texture2DFixture<GITextureUploadDevice>;
} // namespace

TEST_F(GITextureTest, KindsSetFormatColourSpaceAndFilter)
{
    struct Case
    {
        int32_t kind;
        // A filter of -1 means that the mode only has to differ from 0.
        int32_t lightmapFormat, colourSpace, filter;
    } cases[] = {{1, 0, 1, 0}, {2, 2, 0, 0}, {3, 2, 0, -1}, {4, 0, 1, -1}, {7, 0, 1, 0}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.kind);
        // Reset for each case, so the count checked below belongs to this texture alone.
        device.uploads = 0;
        Texture2D* texture = CreateGITexture(8, 4, c.kind, "GI texture");
        ASSERT_NE(texture, nullptr);
        made.push_back(texture);
        EXPECT_EQ(texture->GetTextureFormat(), kTexFormatRGBA32);
        EXPECT_EQ(texture->GetDataWidth(), 8);
        EXPECT_EQ(texture->GetDataHeight(), 4);
        EXPECT_EQ(texture->GetMipmapCount(), 1);
        EXPECT_EQ(texture->GetHideFlags(), 61);
        EXPECT_EQ(texture->GetName(), std::string("GI texture"));
        EXPECT_EQ(texture->GetUsageMode(), c.lightmapFormat);
        EXPECT_EQ(texture->GetStoredColorSpace(), c.colourSpace);
        if (c.filter >= 0)
            EXPECT_EQ(texture->GetSettings().m_FilterMode, c.filter);
        else
            EXPECT_NE(texture->GetSettings().m_FilterMode, 0);
        EXPECT_GE(device.uploads, 1);
        // 8 by 4 texels of 4 bytes make 128 bytes, the single mip of an RGBA32 texture.
        ASSERT_EQ(device.lastUpload.size(), 8u * 4u * 4u);
        EXPECT_TRUE(std::all_of(device.lastUpload.begin(), device.lastUpload.end(), [](uint8_t b) { return b == 0; }));
    }
}

TEST_F(GITextureTest, SizeAboveTheLimitFailsWithTheTexturesMessage)
{
    // The texture's own limit: 16384 texels a side.
    LogCapture log;
    // One texel over on each axis in turn, so width and height are both tested; each failure logs
    // once, which gives the count of 2.
    EXPECT_EQ(CreateGITexture(16384 + 1, 4, 3, "too wide"), nullptr);
    EXPECT_EQ(CreateGITexture(4, 16384 + 1, 3, "too high"), nullptr);
    EXPECT_EQ(log.Count("Texture has out of range width / height"), 2);
}

TEST(KavelGPUTexture, UpdaterAnswersAndIsReleasedOnce)
{
    GICountingAllocator allocator;
    Geo::InstallAllocator(&allocator);
    // A null updater gives no texture and must leave no block behind.
    EXPECT_EQ(CreateKavelGPUTexture(nullptr), nullptr);
    EXPECT_EQ(allocator.outstanding.load(), 0);

    uint8_t buffer[64];
    // The 32 comes back as the row pitch and the last argument as the output index. The updater
    // hands out the caller's buffer itself, so the buffer has to outlive it.
    KavelGPUTextureUpdater* updater = CreateKavelGPUTextureUpdater(3, 32, buffer, 8, 2, 0, 5, 1);
    ASSERT_NE(updater, nullptr);
    EXPECT_EQ(updater->GetOutputBuffer(0), buffer);
    EXPECT_EQ(updater->GetRowPitch(), 32);
    EXPECT_EQ(updater->GetTextureHandle(), 0u);
    EXPECT_TRUE(updater->IsReady());
    EXPECT_TRUE(updater->IsKind(Enlighten::kCpuTextureKind));
    EXPECT_FALSE(updater->IsKind(2));
    EXPECT_EQ(updater->GetColourSpace(), 0);
    EXPECT_EQ(updater->GetOutputIndex(), 1);
    // Nothing is checked after these four calls; they only have to return, with no device set up
    // by this test.
    updater->BeginWrite();
    updater->EndWrite();
    updater->Upload();
    updater->Discard();

    KavelGPUTexture* texture = CreateKavelGPUTexture(updater);
    ASSERT_NE(texture, nullptr);
    EXPECT_EQ(texture->GetUpdater(), updater);
    // One block for the updater and one for the texture around it.
    EXPECT_EQ(allocator.outstanding.load(), 2);
    // Releasing the texture frees the updater too, so an updater must not be released on its own
    // once it is wrapped.
    texture->Release();
    EXPECT_EQ(allocator.outstanding.load(), 0);
    // The allocator is a local, so it has to be uninstalled before it goes out of scope.
    Geo::InstallAllocator(nullptr);
}
