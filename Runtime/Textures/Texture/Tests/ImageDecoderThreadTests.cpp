/*
 * Runs the two halves of loading an image off the main thread: a worker decodes a PNG into a
 * texture object, and draining the main thread's message queue then registers the object and
 * uploads it. The recording device shows that no upload happens before the drain.
 */
#include "Runtime/Core/Misc/MainThreadMessageQueue.h"
#include "Runtime/GfxDevice/Tests/FakeThreadableDevice.h"
#include "Runtime/Shaders/GraphicsCaps.h"
#include "Runtime/Textures/Image/Image.h"
#include "Runtime/Textures/Texture/ImageDecoder.h"
#include "Runtime/Textures/Texture/Tests/Texture2DTestSupport.h"

#include <gtest/gtest.h>
#include <thread>
#include <vector>

namespace
{
class ImageUploadDevice : public FakeThreadableDevice
{
public:
    struct Upload
    {
        int32_t width, height, format;
    };
    std::vector<Upload> uploads;
    void UploadTexture2D(TextureID, TextureDimension, const uint8_t*, size_t, int32_t width, int32_t height,
                         int32_t format, int32_t, uint32_t, int32_t, int32_t) override
    {
        uploads.push_back({width, height, format});
    }
};

using ImageFileThreadTest = Texture2DFixture<ImageUploadDevice>;

TEST_F(ImageFileThreadTest, AWorkerDecodesAndTheMainThreadFinishesTheTexture)
{
    GetGraphicsCaps().npotLevel = 1; // uploads at the data size
    Image picture(6, 4, kTexFormatRGBA32);
    dynamic_array<uint8_t> png;
    ASSERT_TRUE(EncodeImageToPNG(picture, png));

    Texture2D* texture = nullptr;
    std::thread worker([&] { CreateTextureFromImageData(png.data(), png.size(), true, texture); });
    // Joined before anything is read, so the texture pointer written by the worker is complete and
    // no access overlaps.
    worker.join();
    ASSERT_NE(nullptr, texture);
    made.push_back(texture);
    // Decoded, but not yet known to the id map nor the device.
    EXPECT_EQ(0, texture->GetInstanceID());
    EXPECT_EQ(6, texture->GetDataWidth());
    EXPECT_TRUE(device.uploads.empty());

    // Runs the work the worker left behind: only now does the texture get an ID that leads back to
    // it.
    GetMainThreadMessageQueue()->Drain();
    EXPECT_NE(0, texture->GetInstanceID());
    EXPECT_EQ(texture, Object::IDToPointer(texture->GetInstanceID()));
    ASSERT_FALSE(device.uploads.empty());
    EXPECT_EQ(6, device.uploads[0].width);
    // The picture was encoded from RGBA32, but PNG decoding gives ARGB32.
    EXPECT_EQ(kTexFormatARGB32, device.uploads[0].format);
    EXPECT_TRUE(texture->IsUploaded());
    EXPECT_FALSE(texture->IsReadable());
}
} // namespace
