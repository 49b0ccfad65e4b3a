/*
 * Loads textures whose pixels lie in a separate file and follows them to the device. A test writes
 * the file, describes a texture pointing 16 bytes into it, and reads the object from its stored
 * bytes. The first test then runs both awake steps in their order: the threaded one queues the
 * upload, the main one returns when it is done. The second test stops after the read and checks
 * whether a block was kept or refused. The async read manager has to exist during all of this, so
 * the fixture creates and destroys it around each test.
 */
#include "Runtime/Core/Tests/LogCapture.h"
#include "Runtime/Files/Tests/AsyncReadTestSupport.h"
#include "Runtime/GfxDevice/AsyncUploadManager.h"
#include "Runtime/GfxDevice/Tests/FakeThreadableDevice.h"
#include "Runtime/Textures/Texture/SharedTextureData.h"
#include "Runtime/Textures/Texture/Tests/Texture2DTestSupport.h"
#include "Tools/DataFolder/TextureObjects.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{
// Records the 2D uploads a streamed texture receives.
class StreamUploadDevice : public FakeThreadableDevice
{
public:
    struct Upload
    {
        TextureID texture;
        int32_t width;
        uint32_t flags;
        std::vector<uint8_t> bytes;
    };
    std::vector<Upload> uploads;

    void UploadTexture2D(TextureID texture, TextureDimension, const uint8_t* data, size_t size, int32_t width,
                         int32_t, int32_t, int32_t, uint32_t flags, int32_t, int32_t) override
    {
        // Takes a copy of the bytes, since they are compared after the call, when the source
        // buffer need not exist any more.
        uploads.push_back({texture, width, flags, std::vector<uint8_t>(data, data + size)});
    }
};

class Texture2DStreamTest : public Texture2DFixture<StreamUploadDevice>
{
protected:
    // The read manager comes after the base has installed the device, and TearDown goes the other
    // way: the manager ends before the base destroys the textures and removes the device.
    void SetUp() override
    {
        Texture2DFixture<StreamUploadDevice>::SetUp();
        CreateAsyncReadManager();
    }
    void TearDown() override
    {
        DestroyAsyncReadManager();
        Texture2DFixture<StreamUploadDevice>::TearDown();
    }
    // As members these are built before SetUp and destroyed after TearDown, so the file system and
    // the folder outlast the read manager.
    FileSystemScope files;
    TempFolder folder;
};
} // namespace

TEST_F(Texture2DStreamTest, StreamDataIsQueuedAtLoadAndUploadedBeforeAwakeReturns)
{
    const struct
    {
        int32_t size;
        int32_t npotLevel;
        bool converted; // the device cannot take the data size: scaled plus an original-size copy
    } cases[] = {{4, 0, false}, {3, 0, true}, {3, 2, false}};
    ASSERT_TRUE(folder.ok());
    const std::string path = folder / "stream.bin";
    for (const auto& c : cases)
    {
        SCOPED_TRACE(std::to_string(c.size) + " npot " + std::to_string(c.npotLevel));
        GetGraphicsCaps().npotLevel = c.npotLevel;
        const uint32_t bytes = uint32_t(c.size * c.size * 4);
        // The 16 bytes in front of the pixels make a load that ignores the stream offset fail the
        // comparison. The pixels take 64 bytes for side 4 and 36 for side 3.
        const std::string pattern = Pattern(3, 16 + bytes);
        ASSERT_TRUE(WriteTextFile(path, pattern));
        const std::vector<uint8_t> file(pattern.begin(), pattern.end());

        tools::Texture2DSource t;
        t.name = "streamed";
        t.width = t.height = c.size;
        t.imageSize = int32_t(bytes);
        t.format = kTexFormatRGBA32;
        t.readable = false;
        t.streamPath = path;
        t.streamOffset = 16;
        t.streamSize = bytes;
        Texture2D& texture = Make();
        LogCapture log;
        ReadObject(texture, StoredBuiltObject(tools::Texture2DFileObject(t).data));
        // Drops the records of the earlier cases, as the checks below index from 0.
        device.uploads.clear();

        texture.AwakeAfterLoadThreaded();
        const AsyncUploadFence fence = GetAsyncUploadFence(&texture);
        // A command in the fence shows that an upload was queued; the empty list after it shows
        // that the device has not been given anything yet.
        ASSERT_NE(fence.command, nullptr);
        EXPECT_TRUE(device.uploads.empty());
        texture.AwakeAfterLoad(0);
        EXPECT_TRUE(AsyncUploadManager::IsUploadDone(fence));
        EXPECT_EQ(texture.GetTextureData(), nullptr);
        EXPECT_TRUE(texture.IsUploaded());
        // A clean load logs nothing, so each captured line becomes a failure that carries its
        // text.
        for (const auto& line : log.lines())
            ADD_FAILURE() << line.text;

        // Side 3 on a device at npot level 0 becomes 4: the scaled image goes to the main id
        // first, then the copy at the original size to the second id.
        ASSERT_EQ(device.uploads.size(), c.converted ? 2u : 1u);
        const StreamUploadDevice::Upload& main = device.uploads[0];
        EXPECT_EQ(main.texture, texture.GetTextureID());
        EXPECT_EQ(main.flags, 3u);
        if (!c.converted)
        {
            EXPECT_EQ(main.width, c.size);
            EXPECT_EQ(main.bytes, std::vector<uint8_t>(file.begin() + 16, file.end()));
            continue;
        }
        EXPECT_EQ(main.width, 4);
        EXPECT_EQ(texture.GetGpuWidth(), 4);
        const StreamUploadDevice::Upload& copy = device.uploads[1];
        EXPECT_EQ(copy.texture, texture.GetOriginalSizeCopyID());
        EXPECT_TRUE(texture.HasOriginalSizeCopy());
        ASSERT_EQ(copy.bytes.size(), 64u);
        // The copy holds the data in its corner, its last column repeated.
        EXPECT_EQ(std::vector<uint8_t>(copy.bytes.begin(), copy.bytes.begin() + 12),
                  std::vector<uint8_t>(file.begin() + 16, file.begin() + 28));
        // A source row is 3 pixels or 12 bytes. The fourth pixel of the copy's first row repeats
        // the third, which sits at bytes 8 to 11 of the row and so at 24 to 27 of the file.
        EXPECT_EQ(std::vector<uint8_t>(copy.bytes.begin() + 12, copy.bytes.begin() + 16),
                  std::vector<uint8_t>(file.begin() + 24, file.begin() + 28));
    }
}

// A readable streamed texture keeps a zero-filled block of its stored sizes
// until awake; the streamed resource must hold that much past its offset,
// or the file could ask for any block it likes.
TEST_F(Texture2DStreamTest, AReadableStreamedTextureIsNoLargerThanItsResource)
{
    ASSERT_TRUE(folder.ok());
    const std::string path = folder / "stream.bin";
    // Past the offset of 16 the file holds 64 bytes, exactly one 4 x 4 RGBA32 image.
    ASSERT_TRUE(WriteTextFile(path, Pattern(5, 16 + 64)));
    const struct
    {
        const char* name;
        std::string path;
        uint32_t size;
        int32_t side;
        bool kept;
    } cases[] = {
        {"inside its resource", path, 64, 4, true},
        {"declared smaller than the image", path, 60, 4, false},
        {"declared past the resource's end", path, 4096, 32, false},
        {"a resource that is not there", folder / "missing.bin", 64, 4, false},
        {"2 GiB of floats", path, 0xFFFFFFF0u, 16384, false},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        tools::Texture2DSource t;
        t.name = "streamed";
        t.width = c.side;
        // With 8191 rows of 16-byte pixels the image size is 2,147,221,504, which still fits an
        // int32_t; with 8192 rows it would be 2^31 and overflow.
        t.height = c.side == 16384 ? 8191 : c.side;
        t.format = c.side == 16384 ? kTexFormatRGBAFloat : kTexFormatRGBA32;
        t.imageSize = t.width * t.height * (c.side == 16384 ? 16 : 4);
        t.readable = true;
        t.streamPath = c.path;
        t.streamOffset = 16;
        // In the last case the declared size 0xFFFFFFF0 plus the offset 16 makes 2^32, which is 0
        // in 32 bits. A bounds check that added them in 32 bits would let the case through.
        t.streamSize = c.size;
        Texture2D& texture = Make();
        LogCapture log;
        ReadObject(texture, StoredBuiltObject(tools::Texture2DFileObject(t).data));
        EXPECT_EQ(log.Contains("Texture2D 'streamed' has invalid image data (image size larger than its streamed "
                               "data); it is loaded without pixels."),
                  !c.kept);
        ASSERT_EQ(texture.GetTextureData() != nullptr, c.kept);
        if (c.kept)
        {
            // The block has its memory before any awake step has run, so streaming has a place to
            // read into.
            EXPECT_TRUE(texture.GetTextureData()->HasPixels());
            EXPECT_EQ(texture.GetTextureData()->GetImagesByteSize(), 64u);
        }
    }
}
