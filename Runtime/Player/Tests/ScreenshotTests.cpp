/*
 * Runs the screenshot code against two fakes and checks the pixels, PNG headers, logs and restored
 * settings that come out. The fixture makes a temporary root folder, points the screen size slots
 * at two globals and installs a device that paints its read-backs with their number and pixel
 * coordinates. A test either requests a shot by name, captures it and waits for the writer thread,
 * or calls the capture directly and inspects the image. The fake renderer keeps cameras, textures
 * and aniso limits as records and notes their state at each rendered frame, so a test can compare
 * values during and after a super-size capture.
 */
#include "Runtime/Core/Misc/PlatformFolders.h"
#include "Runtime/Core/Tests/JobTestSupport.h"
#include "Runtime/Core/Tests/LogCapture.h"
#include "Runtime/Files/FileSystem.h"
#include "Runtime/Files/Tests/NullGfxDevice.h"
#include "Runtime/Player/Screenshot.h"
#include "Runtime/Player/ScreenshotRenderer.h"
#include "Runtime/Textures/Image/Image.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <ftw.h>
#include <iterator>
#include <map>
#include <string>
#include <sys/stat.h>
#include <vector>

namespace
{
Matrix4x4f ScreenshotTestIdentity()
{
    Matrix4x4f m;
    m.SetIdentity();
    return m;
}

// Compares the floats exactly, without a tolerance. That works here because a reset copies the
// computed matrix instead of calculating it again.
bool ScreenshotTestSameMatrix(const Matrix4x4f& a, const Matrix4x4f& b)
{
    return std::equal(std::begin(a.m_Data), std::end(a.m_Data), std::begin(b.m_Data));
}

// The lambdas that SetUp puts into the screen size slots read these two, so a test can change the
// size between captures.
int32_t g_ScreenshotTestWidth = 0;
int32_t g_ScreenshotTestHeight = 0;

// Callback for nftw. A non-zero result stops the walk, so the first entry that cannot be removed
// leaves the rest in place.
int ScreenshotTestRemoveOne(const char* path, const struct stat*, int, struct FTW*)
{
    return std::remove(path);
}

// The screen rectangle asked for in one read-back; the destination inside the image is not kept.
struct ScreenshotReadback
{
    int x, y, width, height;
};

// Fills every read-back with a pattern that names the read-back and the
// pixel: r = read-back number, g = x, b = y, a = 200.
class ScreenshotTestDevice : public NullGfxDevice
{
public:
    bool ReadbackImage(ImageReference& image, int x, int y, int width, int height, int destX, int destY) override
    {
        // Taken before the push, so the first read-back is number 0. A read-back that is made to
        // fail is recorded too, which means the vector counts attempts, not successes.
        const int number = static_cast<int>(readbacks.size());
        readbacks.push_back({x, y, width, height});
        if (number == failAtReadback)
            return false;
        // The loop below steps four bytes a pixel, which fits only this format.
        EXPECT_EQ(image.GetFormat(), kTexFormatRGBA32);
        for (int row = 0; row < height; ++row)
        {
            // Only the target moves with destX and destY. The painted coordinates start at 0 in
            // each read-back, so a pixel tells its place within its own tile.
            uint8_t* pixel = image.GetRowPtr(destY + row) + (destX * 4);
            for (int column = 0; column < width; ++column, pixel += 4)
            {
                // One byte is just enough for the largest capture, whose 16 x 16 tiles are
                // numbered 0 to 255.
                pixel[0] = static_cast<uint8_t>(number);
                pixel[1] = static_cast<uint8_t>(column);
                pixel[2] = static_cast<uint8_t>(row);
                pixel[3] = 200;
            }
        }
        return true;
    }
    void SetSRGBWrite(bool enabled) override { sRGBWrite = enabled; }
    bool GetSRGBWrite() const override { return sRGBWrite; }

    std::vector<ScreenshotReadback> readbacks;
    // Number of the read-back that fails; -1 matches none, as numbers start at 0.
    int failAtReadback = -1;
    // Starts as true, so a capture that switches it off and does not switch it back is noticed.
    bool sRGBWrite = true;
};

// A camera as the capture sees it. The projection is what a frame is rendered with, computed is
// what a reset returns to, and custom tells whether a projection set from outside is still in
// force.
struct ScreenshotTestCamera
{
    bool exists = true;
    bool orthographic = false;
    Rectf pixelRect{0, 0, 100, 50};
    Rectf viewport{0.25f, 0.25f, 0.5f, 0.5f};
    Matrix4x4f computed = ScreenshotTestIdentity();
    Matrix4x4f projection = ScreenshotTestIdentity();
    bool custom = false;
    std::vector<Matrix4x4f> rendered; // the projection of each rendered frame
};

struct ScreenshotTestTexture
{
    bool exists = true;
    bool mipMaps = true;
    int32_t dimension = 2;
    float bias = 0.0f;
    // Counts the ApplySettings calls; a bias that is only set leaves it unchanged.
    int applied = 0;
    std::vector<float> rendered; // the bias of each rendered frame
};

// The ids of a record map, in order.
template <class Records> void ScreenshotTestAppendIds(const Records& records, std::vector<int32_t>& ids)
{
    // A std::map is walked in key order, so the ids come out ascending. Records with exists set to
    // false are listed as well.
    for (const auto& entry : records)
        ids.push_back(entry.first);
}

// Cameras, textures, aniso limits and render calls as plain records.
class ScreenshotTestRenderer : public ScreenshotRenderer
{
public:
    void GetCameraList(std::vector<int32_t>& ids) override { ScreenshotTestAppendIds(cameras, ids); }
    // The count comes first because operator[] would add a default record for an unknown id, and
    // that record would claim to exist.
    bool CameraExists(int32_t id) override { return cameras.count(id) != 0 && cameras[id].exists; }
    bool IsOrthographic(int32_t id) override { return cameras[id].orthographic; }
    Rectf GetPixelRect(int32_t id) override { return cameras[id].pixelRect; }
    Rectf GetNormalizedViewportRect(int32_t id) override { return cameras[id].viewport; }
    void SetNormalizedViewportRect(int32_t id, const Rectf& rect) override { cameras[id].viewport = rect; }
    Matrix4x4f GetProjectionMatrix(int32_t id) override { return cameras[id].projection; }
    void SetProjectionMatrix(int32_t id, const Matrix4x4f& m) override
    {
        cameras[id].projection = m;
        cameras[id].custom = true;
    }
    void ResetProjectionMatrix(int32_t id) override
    {
        // Clearing custom here is what lets a test tell a real reset from setting the old matrix
        // again.
        cameras[id].projection = cameras[id].computed;
        cameras[id].custom = false;
    }

    void GetTextureList(std::vector<int32_t>& ids) override { ScreenshotTestAppendIds(textures, ids); }
    bool TextureExists(int32_t id) override { return textures.count(id) != 0 && textures[id].exists; }
    bool HasMipMap(int32_t id) override { return textures[id].mipMaps; }
    int32_t GetDimension(int32_t id) override { return textures[id].dimension; }
    float GetMipMapBias(int32_t id) override { return textures[id].bias; }
    void SetMipMapBias(int32_t id, float bias) override { textures[id].bias = bias; }
    void ApplySettings(int32_t id) override { ++textures[id].applied; }

    void GetAnisoLimits(int32_t& minimum, int32_t& maximum) override
    {
        minimum = anisoMin;
        maximum = anisoMax;
    }
    void SetAnisoLimits(int32_t minimum, int32_t maximum) override
    {
        anisoMin = minimum;
        anisoMax = maximum;
    }

    void RunPreRenderHooks() override { calls.push_back("pre"); }
    // Stands for one rendered frame: it draws nothing but copies the projections, biases and aniso
    // limits in force at this moment. The vectors therefore hold one entry per frame, in tile
    // order.
    void RenderCameras() override
    {
        calls.push_back("cameras");
        for (auto& entry : cameras)
        {
            entry.second.rendered.push_back(entry.second.projection);
            // Render code may move a viewport; the capture puts it back.
            entry.second.viewport = Rectf(0, 0, 1, 1);
        }
        for (auto& entry : textures)
            entry.second.rendered.push_back(entry.second.bias);
        renderedAniso.push_back({anisoMin, anisoMax});
    }
    void RunPostCameraHook(int32_t index) override
    {
        // The device's sRGB state goes into the text, so a single comparison of the call list
        // checks both the order and the state at each hook. The device pointer must be set before
        // a capture gets here; SetUp does that.
        calls.push_back("post" + std::to_string(index) + (device->sRGBWrite ? " srgb" : " linear"));
    }

    ScreenshotTestDevice* device = nullptr;
    std::map<int32_t, ScreenshotTestCamera> cameras;
    std::map<int32_t, ScreenshotTestTexture> textures;
    int32_t anisoMin = 1, anisoMax = 9;
    std::vector<std::string> calls;
    std::vector<std::pair<int32_t, int32_t>> renderedAniso;
};

// Width and height of a PNG file from its header; {0, 0} when there is none.
// Also answers the colour type (2 = RGB).
struct ScreenshotPNGHeader
{
    // These values stay when the file is missing, too short or not a PNG, and they match no size a
    // test expects.
    uint32_t width = 0, height = 0;
    int colorType = -1;
};

ScreenshotPNGHeader ReadScreenshotPNGHeader(const std::string& path)
{
    std::ifstream file(path, std::ios::binary);
    unsigned char bytes[26] = {};
    ScreenshotPNGHeader header;
    if (!file.read(reinterpret_cast<char*>(bytes), sizeof(bytes)) || bytes[1] != 'P' || bytes[12] != 'I')
        return header;
    // PNG numbers are stored highest byte first: 0, 0, 1, 0 gives 256. The first byte is cast
    // before its shift because a byte of 128 or more moved up by 24 would not fit a signed int.
    auto be32 = [&](int at)
    { return uint32_t(bytes[at]) << 24 | bytes[at + 1] << 16 | bytes[at + 2] << 8 | bytes[at + 3]; };
    header.width = be32(16);
    header.height = be32(20);
    header.colorType = bytes[25];
    return header;
}

bool ScreenshotTestFileExists(const std::string& path)
{
    // A folder of that name does not count as a file, which matters where the store target may be
    // a directory.
    struct stat info;
    return stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

// Gives each test its own folder, device and renderer. The renderer is not installed by SetUp;
// tests that need it call SetScreenshotRenderer themselves.
class ScreenshotTest : public EngineThreadFixture
{
protected:
    void SetUp() override
    {
        EngineThreadFixture::SetUp();
        // An array and not a pointer to a literal, because mkdtemp writes the chosen name over the
        // X letters.
        char pattern[] = "/tmp/kavel-shot-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        root = pattern;
        documents = root + "/Documents";
        ASSERT_EQ(mkdir(documents.c_str(), 0755), 0);
        SetApplicationRootFolder(root);
        CreateFileSystem();
        // The default size has unequal sides, so swapping width and height would show in the
        // expected sizes.
        SetScreenSize(4, 3);
        GetScreenSizeSlots().getWidth = [] { return g_ScreenshotTestWidth; };
        GetScreenSizeSlots().getHeight = [] { return g_ScreenshotTestHeight; };
        // The capture takes its device from here, as the failure case that sets null and expects
        // no picture shows.
        SetShaderWarmUpDevice(&device);
        renderer.device = &device;
    }
    void TearDown() override
    {
        // Must come first: the writer thread may still be storing into the folder that is removed
        // below.
        WaitForScreenshotThread();
        SetScreenshotRenderer(nullptr);
        SetShaderWarmUpDevice(nullptr);
        GetScreenSizeSlots() = ScreenSizeSlots();
        DestroyFileSystem();
        SetApplicationRootFolder("");
        // FTW_DEPTH visits a folder's contents before the folder itself, which remove needs since
        // it deletes only empty folders. FTW_PHYS keeps the walk from following symbolic links out
        // of the tree.
        nftw(root.c_str(), &ScreenshotTestRemoveOne, 16, FTW_DEPTH | FTW_PHYS);
        // What the fixture holds goes back before this thread's memory is cleaned up.
        for (std::string* text : {&root, &documents})
        {
            // Clearing alone keeps the buffer; shrink_to_fit asks for it to be given back.
            text->clear();
            text->shrink_to_fit();
        }
        // The temporary takes over the storage and frees it at the end of the statement, which
        // clear would not do.
        std::vector<ScreenshotReadback>().swap(device.readbacks);
        // Assigning a fresh object drops the records and call lists and also nulls the device
        // pointer.
        renderer = ScreenshotTestRenderer();
        EngineThreadFixture::TearDown();
    }
    static void SetScreenSize(int32_t width, int32_t height)
    {
        g_ScreenshotTestWidth = width;
        g_ScreenshotTestHeight = height;
    }
    // One frame's present of a request, then the store.
    void CaptureAndStore()
    {
        // The capture happens on this thread but the file is written on another, so files and
        // store messages can be checked only after the wait.
        CaptureScreenshotIfPending();
        WaitForScreenshotThread();
    }

    std::string root, documents;
    ScreenshotTestDevice device;
    ScreenshotTestRenderer renderer;
};

TEST_F(ScreenshotTest, FactorIsClampedToZeroThroughSixteen)
{
    // A tiny screen keeps the largest case small: factor 16 gives 32 x 16 pixels from 256 tiles.
    SetScreenSize(2, 1);
    struct Case
    {
        int32_t factor;
        uint32_t width, height;
        // Factors below 2 take one read-back, the others factor x factor. The 17 is clamped to 16,
        // so it expects 16 x 16 = 256 and not 289.
        size_t readbacks;
    } cases[] = {{-5, 2, 1, 1}, {0, 2, 1, 1}, {1, 2, 1, 1}, {16, 32, 16, 256}, {17, 32, 16, 256}};
    for (const Case& c : cases)
    {
        // The device goes on counting across captures, so each case has to start from an empty
        // list.
        device.readbacks.clear();
        RequestScreenshot("clamp.png", c.factor);
        ASSERT_TRUE(IsScreenshotPending());
        CaptureAndStore();
        EXPECT_FALSE(IsScreenshotPending());
        const ScreenshotPNGHeader header = ReadScreenshotPNGHeader(documents + "/clamp.png");
        EXPECT_EQ(header.width, c.width) << "factor " << c.factor;
        EXPECT_EQ(header.height, c.height) << "factor " << c.factor;
        // The captured image is RGBA32, so the alpha has to be dropped on the way to the file.
        EXPECT_EQ(header.colorType, 2) << "stored without alpha";
        EXPECT_EQ(device.readbacks.size(), c.readbacks) << "factor " << c.factor;
    }
}

TEST_F(ScreenshotTest, NameIsJoinedToTheDocumentsFolder)
{
    // Both spellings must end up in the documents folder: a leading slash neither makes the path
    // absolute nor moves the file to the root.
    for (const char* name : {"plain.png", "/slash.png"})
    {
        RequestScreenshot(name, 1);
        CaptureAndStore();
    }
    EXPECT_TRUE(ScreenshotTestFileExists(documents + "/plain.png"));
    EXPECT_TRUE(ScreenshotTestFileExists(documents + "/slash.png"));
    EXPECT_FALSE(ScreenshotTestFileExists(root + "/slash.png"));

    // An empty name is the folder itself, which cannot be stored over.
    LogCapture log;
    RequestScreenshot("", 1);
    CaptureAndStore();
    // The capture itself works here; it is the store that fails, and the folder must still be a
    // folder afterwards.
    EXPECT_TRUE(log.Contains("Failed to store screen shot", kConsoleError));
    struct stat info;
    ASSERT_EQ(stat(documents.c_str(), &info), 0);
    EXPECT_TRUE(S_ISDIR(info.st_mode));
}

TEST_F(ScreenshotTest, LaterRequestWins)
{
    RequestScreenshot("first.png", 1);
    // There is room for one request only. The second replaces both name and factor, so the 4 x 3
    // screen gives 8 x 6 under the second name.
    RequestScreenshot("second.png", 2);
    CaptureAndStore();
    EXPECT_FALSE(ScreenshotTestFileExists(documents + "/first.png"));
    const ScreenshotPNGHeader header = ReadScreenshotPNGHeader(documents + "/second.png");
    EXPECT_EQ(header.width, 8u);
    EXPECT_EQ(header.height, 6u);
    // Nothing left for the next frame.
    CaptureAndStore();
    // Factor 2 takes 2 x 2 read-backs. A request that survived its capture would have raised the
    // count in the second round.
    EXPECT_EQ(device.readbacks.size(), 4u);
}

TEST_F(ScreenshotTest, FactorBelowTwoReadsTheScreenAtItsSize)
{
    for (int32_t factor : {0, 1})
    {
        device.readbacks.clear();
        Image image;
        // Calls the capture directly, so no request, file or writer thread is involved.
        ASSERT_TRUE(CaptureScreenshotImage(factor, image));
        ASSERT_EQ(device.readbacks.size(), 1u);
        const ScreenshotReadback& read = device.readbacks[0];
        EXPECT_EQ(std::vector<int>({read.x, read.y, read.width, read.height}), std::vector<int>({0, 0, 4, 3}));
        EXPECT_EQ(image.GetWidth(), 4);
        EXPECT_EQ(image.GetHeight(), 3);
        EXPECT_EQ(image.GetFormat(), kTexFormatRGBA32);
        // Row 2, byte 3 * 4 + 1 is the green byte of the fourth pixel, which the device filled
        // with its column, 3.
        EXPECT_EQ(image.GetRowPtr(2)[3 * 4 + 1], 3); // pixel (3, 2) as read
        EXPECT_EQ(image.GetRowPtr(2)[3 * 4 + 2], 2);
    }
}

TEST_F(ScreenshotTest, SuperSizeInterleavesTilesAndRestoresEverything)
{
    ScreenshotTestCamera ortho;
    // An orthographic camera is expected to be shifted through entries 12 and 13, a perspective
    // one through 8 and 9. The non-zero starting values show that the shift is added to the matrix
    // and does not replace it.
    ortho.orthographic = true;
    ortho.computed.m_Data[12] = 0.5f;
    ortho.computed.m_Data[13] = 0.25f;
    ortho.projection = ortho.computed;
    ScreenshotTestCamera perspective;
    perspective.computed.m_Data[8] = 0.125f;
    perspective.computed.m_Data[9] = -0.5f;
    perspective.projection = perspective.computed;
    // Differs from the first camera's viewport, so handing one camera's rectangle back to the
    // other would be seen.
    perspective.viewport = Rectf(0.5f, 0, 0.5f, 1);
    renderer.cameras = {{10, ortho}, {12, perspective}};

    ScreenshotTestTexture sharp; // 2D with mip maps: sharpened during the capture
    sharp.bias = 0.5f;
    ScreenshotTestTexture flat; // no mip maps
    flat.mipMaps = false;
    flat.bias = 0.25f;
    ScreenshotTestTexture volume; // 3D
    volume.dimension = 3;
    renderer.textures = {{20, sharp}, {22, flat}, {24, volume}};
    SetScreenshotRenderer(&renderer);

    Image image;
    ASSERT_TRUE(CaptureScreenshotImage(2, image));

    // Tile (column i, row h) was read back as number h * 2 + i; its pixel
    // (x, y) lands at (x * 2 + i, y * 2 + h).
    ASSERT_EQ(image.GetWidth(), 8);
    ASSERT_EQ(image.GetHeight(), 6);
    ASSERT_EQ(device.readbacks.size(), 4u);
    for (int y = 0; y < 6; ++y)
    {
        for (int x = 0; x < 8; ++x)
        {
            const uint8_t* pixel = image.GetRowPtr(y) + x * 4;
            // Pixel (5, 3) has to come from tile 1 * 2 + 1 = 3, at (2, 1) within it, because 2 * 2
            // + 1 = 5 and 1 * 2 + 1 = 3.
            ASSERT_EQ(pixel[0], (y % 2) * 2 + x % 2) << x << "," << y;
            ASSERT_EQ(pixel[1], x / 2) << x << "," << y;
            ASSERT_EQ(pixel[2], y / 2) << x << "," << y;
        }
    }

    // Sub-pixel offsets over a 100 x 50 pixel rect: column 0 shifts by
    // -0.5 / 50, row 0 by -0.5 / 25; column and row 1 by nothing.
    struct Offset
    {
        // Listed in tile order, columns first within a row: tile 1 is column 1 of row 0 and keeps
        // only the vertical shift. Clip space is 2 wide, so half of one of 100 pixels is 0.5 * 2 /
        // 100 = 0.01.
        float dx, dy;
    } offsets[] = {{-0.01f, -0.02f}, {0, -0.02f}, {-0.01f, 0}, {0, 0}};
    for (int tile = 0; tile < 4; ++tile)
    {
        // With at, a missing frame throws and fails the test instead of reading past the end.
        const Matrix4x4f& o = renderer.cameras[10].rendered.at(tile);
        // The two kinds of camera take the shift with opposite signs. For tile 0 this entry is 0.5
        // + 0.01 = 0.51, while the perspective camera's entry 8 is 0.125 - 0.01 = 0.115.
        EXPECT_FLOAT_EQ(o.m_Data[12], 0.5f - offsets[tile].dx) << tile;
        EXPECT_FLOAT_EQ(o.m_Data[13], 0.25f - offsets[tile].dy) << tile;
        EXPECT_FLOAT_EQ(o.m_Data[8], 0.0f) << tile;
        const Matrix4x4f& p = renderer.cameras[12].rendered.at(tile);
        EXPECT_FLOAT_EQ(p.m_Data[8], 0.125f + offsets[tile].dx) << tile;
        EXPECT_FLOAT_EQ(p.m_Data[9], -0.5f + offsets[tile].dy) << tile;
        EXPECT_FLOAT_EQ(p.m_Data[12], 0.0f) << tile;
    }

    // Each frame: hooks, cameras, the first post-camera hook without sRGB writes.
    std::vector<std::string> frame{"pre", "cameras", "post0 linear", "post1 srgb"};
    std::vector<std::string> expected;
    for (int tile = 0; tile < 4; ++tile)
        expected.insert(expected.end(), frame.begin(), frame.end());
    EXPECT_EQ(renderer.calls, expected);

    // During the capture: aniso 16 / 16, the 2D mip-mapped texture biased by -1 - log2(2).
    EXPECT_EQ(renderer.renderedAniso, (std::vector<std::pair<int32_t, int32_t>>(4, {16, 16})));
    // The sharpening is added to the texture's own bias: 0.5 - 1 - log2(2) = -1.5. The next two
    // textures keep their values, one for lack of mip maps, the other for not being 2D.
    EXPECT_EQ(renderer.textures[20].rendered, std::vector<float>(4, -1.5f));
    EXPECT_EQ(renderer.textures[22].rendered, std::vector<float>(4, 0.25f));
    EXPECT_EQ(renderer.textures[24].rendered, std::vector<float>(4, 0.0f));

    // Afterwards everything is as before.
    EXPECT_EQ(renderer.anisoMin, 1);
    EXPECT_EQ(renderer.anisoMax, 9);
    // Compared exactly, since the bias should be the saved value and not the result of subtracting
    // the change again.
    EXPECT_EQ(renderer.textures[20].bias, 0.5f);
    EXPECT_EQ(renderer.textures[22].bias, 0.25f);
    EXPECT_EQ(renderer.textures[24].bias, 0.0f);
    EXPECT_EQ(renderer.textures[20].applied, 2); // sharpened, then restored
    for (const auto& [id, camera] : renderer.cameras)
    {
        // Only a reset clears this flag; setting the old projection back would leave the camera on
        // a custom matrix.
        EXPECT_FALSE(camera.custom) << id;
        EXPECT_TRUE(ScreenshotTestSameMatrix(camera.projection, camera.computed)) << id;
    }
    // Each rendered frame overwrote the viewports with (0, 0, 1, 1), so these values can be here
    // only because the capture put them back.
    EXPECT_EQ(renderer.cameras[10].viewport.x, 0.25f);
    EXPECT_EQ(renderer.cameras[12].viewport.x, 0.5f);
    EXPECT_EQ(renderer.cameras[12].viewport.width, 0.5f);
    EXPECT_TRUE(device.sRGBWrite);
}

TEST_F(ScreenshotTest, SuperSizeWithoutCamerasGivesTheRightSize)
{
    struct Case
    {
        const char* name;
        // A null renderer and a renderer with empty records are two separate paths, and both must
        // still give a full-size picture.
        ScreenshotRenderer* installed;
    } cases[] = {{"no renderer", nullptr}, {"no cameras", &renderer}};
    for (const Case& c : cases)
    {
        device.readbacks.clear();
        SetScreenshotRenderer(c.installed);
        Image image;
        ASSERT_TRUE(CaptureScreenshotImage(3, image)) << c.name;
        EXPECT_EQ(image.GetWidth(), 12) << c.name;
        EXPECT_EQ(image.GetHeight(), 9) << c.name;
        // Factor 3 turns the 4 x 3 screen into 12 x 9 with 3 x 3 tiles, even when there is nothing
        // to render between the read-backs.
        EXPECT_EQ(device.readbacks.size(), 9u) << c.name;
    }
    EXPECT_EQ(renderer.anisoMin, 1);
    EXPECT_EQ(renderer.anisoMax, 9);
}

TEST_F(ScreenshotTest, FailedCaptureLogsAndDropsTheRequest)
{
    struct Case
    {
        const char* name;
        int32_t factor;
        // The number of the read-back that fails, counted from 0, or -1 when the failure has
        // another cause.
        int failAt;
        int32_t width, height;
        bool withDevice;
    } cases[] = {
        {"read-back fails", 1, 0, 4, 3, true},
        {"a super-size tile fails", 2, 1, 4, 3, true},
        {"no device", 1, -1, 4, 3, false},
        {"empty screen", 1, -1, 0, 3, true},
        // Rows of 16 x 40000000 pixels pass what 32-bit sizes can hold.
        {"super-size row too long", 16, -1, 40000000, 2, true},
        {"screen row too long", 1, -1, 600000000, 1, true},
    };
    SetScreenshotRenderer(&renderer);
    // One texture with mip maps gives the super-size cases a bias that has to be put back after
    // the failure.
    renderer.textures = {{20, ScreenshotTestTexture()}};
    for (const Case& c : cases)
    {
        // A new log capture for each case, so the count of one message below belongs to this case
        // alone.
        LogCapture log;
        device.readbacks.clear();
        device.failAtReadback = c.failAt;
        SetShaderWarmUpDevice(c.withDevice ? &device : nullptr);
        // The two long rows pass 2147483647 bytes at four bytes a pixel: 16 * 40000000 * 4 =
        // 2560000000 and 600000000 * 4 = 2400000000.
        SetScreenSize(c.width, c.height);
        RequestScreenshot("failed.png", c.factor);
        CaptureAndStore();
        EXPECT_EQ(log.Count("Failed to capture screen shot"), 1) << c.name;
        EXPECT_FALSE(log.Contains("Failed to store screen shot")) << c.name;
        // A failed request is dropped and not tried again on the next frame.
        EXPECT_FALSE(IsScreenshotPending()) << c.name;
        EXPECT_FALSE(ScreenshotTestFileExists(documents + "/failed.png")) << c.name;
        // The failing tile is the second of four, so two attempts are recorded and the remaining
        // tiles must not be read.
        EXPECT_LE(device.readbacks.size(), 2u) << c.name;
        // Settings changed for the super-size are back.
        EXPECT_EQ(renderer.anisoMax, 9) << c.name;
        EXPECT_EQ(renderer.textures[20].bias, 0.0f) << c.name;
        EXPECT_TRUE(device.sRGBWrite) << c.name;
    }
}

TEST_F(ScreenshotTest, UnwritablePathFailsOnTheWriterThread)
{
    LogCapture log;
    // The missing folders are not created on the way, so the file cannot be opened although the
    // capture succeeds.
    RequestScreenshot("no/such/folder/shot.png", 1);
    CaptureScreenshotIfPending();
    // The request is used up by the capture, whatever becomes of the store.
    EXPECT_FALSE(IsScreenshotPending());
    // The writer thread logs the failure, so looking for the message before this wait could miss
    // it.
    WaitForScreenshotThread();
    EXPECT_EQ(log.Count("Failed to store screen shot"), 1);
    EXPECT_FALSE(log.Contains("Failed to capture screen shot"));
}

TEST_F(ScreenshotTest, ConsecutiveFramesWriteTwoFilesInOrder)
{
    RequestScreenshot("one.png", 2);
    CaptureScreenshotIfPending();
    // A new request is accepted while the first picture may still be on its way to disk.
    RequestScreenshot("two.png", 1);
    CaptureScreenshotIfPending();
    // The second capture waited for the first store before starting its own.
    const ScreenshotPNGHeader first = ReadScreenshotPNGHeader(documents + "/one.png");
    EXPECT_EQ(first.width, 8u);
    EXPECT_EQ(first.height, 6u);
    // Nothing later waits for the second store, so its file can be read only after this call.
    WaitForScreenshotThread();
    const ScreenshotPNGHeader second = ReadScreenshotPNGHeader(documents + "/two.png");
    EXPECT_EQ(second.width, 4u);
    EXPECT_EQ(second.height, 3u);
}

TEST_F(ScreenshotTest, WaitingWithNothingStoredReturns)
{
    // Waiting must return when no store was ever started, and again right after that. TearDown
    // relies on it, as it also waits after tests that wrote nothing.
    WaitForScreenshotThread();
    WaitForScreenshotThread();
    EXPECT_FALSE(IsScreenshotPending());
}
} // namespace
