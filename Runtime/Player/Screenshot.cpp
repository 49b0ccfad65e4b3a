/*
 * Captures the current frame on request and stores it as a PNG file on a separate thread.
 * RequestScreenshot records a path and a factor; CaptureScreenshotIfPending takes them at the next
 * present, reads the frame through CaptureScreenshotImage and hands a job to the writer thread.
 * For factors of 2 and up the scene is rendered once per tile with slightly shifted cameras, and
 * the tiles are interleaved into one larger picture. The request and the installed hooks are plain
 * globals without locks; the writer works on the job it is given, which it owns.
 */
#include "Runtime/Player/Screenshot.h"

#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Math/RectInt.h"
#include "Runtime/Core/Misc/PlatformFolders.h"
#include "Runtime/Core/Strings/PathUtility.h"
#include "Runtime/Core/Threads/Thread.h"
#include "Runtime/Files/ShaderWarmUpDevice.h"
#include "Runtime/Player/ScreenshotRenderer.h"
#include "Runtime/Textures/Image/Image.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>
#include <utility>

// Passes from CaptureScreenshotIfPending to WriteScreenshotJob, which frees it; the main thread
// must not touch it once the thread runs.
struct ScreenshotWriteJob
{
    std::string path;
    Image image;
};

namespace
{
constinit ScreenshotRenderer* g_ScreenshotRenderer = nullptr;
constinit ScreenSizeSlots g_ScreenSizeSlots{};

// The pending request; no path means none.
constinit std::unique_ptr<std::string> g_ScreenshotPath;
constinit int32_t g_ScreenshotSuperSize = 0;

// One thread for every store, reused; joined before each new store, at engine
// cleanup and at process exit.
struct ScreenshotWriterThread
{
    Thread thread;
    ~ScreenshotWriterThread() { thread.WaitForExit(false); }
};

Thread& GetScreenshotWriterThread()
{
    // Built on first use, so waiting before any capture is possible, and its destructor joins the
    // thread at process exit.
    static ScreenshotWriterThread writer;
    return writer.thread;
}

constexpr int32_t kScreenshotBytesPerPixel = 4;

// Allocates an RGBA32 image; false when a row or the height passes what an
// image can address (a super-size frame is up to 16 x 16 screens, so sizes
// are computed in 64 bits) or the memory is not there.
bool AllocateScreenshotImage(Image& image, int64_t width, int64_t height)
{
    constexpr int64_t kLargest = std::numeric_limits<int32_t>::max();
    // Checked before the casts to int below, which therefore lose nothing. At 4 bytes per pixel
    // the widest row allowed is 536870911 pixels.
    if (width <= 0 || height <= 0 || width * kScreenshotBytesPerPixel > kLargest || height > kLargest)
        return false;
    image.ReformatImage(static_cast<int>(width), static_cast<int>(height), kTexFormatRGBA32);
    return image.GetImageData() != nullptr;
}

RectInt GetScreenshotScreenRect()
{
    // An unset slot gives size 0, which CaptureScreenshotImage turns into a failed capture.
    const int32_t width = g_ScreenSizeSlots.getWidth != nullptr ? g_ScreenSizeSlots.getWidth() : 0;
    const int32_t height = g_ScreenSizeSlots.getHeight != nullptr ? g_ScreenSizeSlots.getHeight() : 0;
    return RoundToRectInt(Rectf(0.0f, 0.0f, static_cast<float>(width), static_cast<float>(height)));
}

struct ScreenshotCameraState
{
    int32_t id;
    Rectf viewport;
};

struct ScreenshotTextureState
{
    int32_t id;
    float bias;
};

// What a super-size capture changes, remembered so that it can be put back.
class ScreenshotSuperSizeState
{
public:
    ScreenshotSuperSizeState(ShaderWarmUpDevice& device, ScreenshotRenderer* renderer, int32_t superSize)
        : m_Device(device), m_Renderer(renderer), m_SRGBWrite(device.GetSRGBWrite())
    {
        if (m_Renderer == nullptr)
            return;
        std::vector<int32_t> ids;
        m_Renderer->GetCameraList(ids);
        for (int32_t id : ids)
            if (m_Renderer->CameraExists(id))
                m_Cameras.push_back({id, m_Renderer->GetNormalizedViewportRect(id)});

        // Sharper mip levels for the larger picture.
        const float biasShift = -1.0f - std::log2(static_cast<float>(superSize));
        ids.clear();
        m_Renderer->GetTextureList(ids);
        for (int32_t id : ids)
        {
            if (!m_Renderer->TextureExists(id))
                continue;
            const float bias = m_Renderer->GetMipMapBias(id);
            // The original bias is noted before it is changed. Textures left alone below are noted
            // too, so the destructor writes back their own value.
            m_Textures.push_back({id, bias});
            if (m_Renderer->HasMipMap(id) && m_Renderer->GetDimension(id) == 2)
            {
                // The shift is -1 - log2(superSize): -2 for a factor of 2, -3 for 4 and -5 for 16.
                m_Renderer->SetMipMapBias(id, bias + biasShift);
                m_Renderer->ApplySettings(id);
            }
        }

        // The old limits must be read before they are overwritten, as the destructor puts back
        // what these members hold.
        m_Renderer->GetAnisoLimits(m_AnisoMin, m_AnisoMax);
        m_Renderer->SetAnisoLimits(16, 16);
    }

    // Runs on every way out of CaptureSuperSizedScreenshot once the state exists, including a
    // failed readback. Ids are checked again because a camera or texture may have gone while the
    // tiles were rendered.
    ~ScreenshotSuperSizeState()
    {
        if (m_Renderer != nullptr)
        {
            m_Renderer->SetAnisoLimits(m_AnisoMin, m_AnisoMax);
            for (const ScreenshotTextureState& texture : m_Textures)
            {
                if (!m_Renderer->TextureExists(texture.id))
                    continue;
                m_Renderer->SetMipMapBias(texture.id, texture.bias);
                m_Renderer->ApplySettings(texture.id);
            }
            for (const ScreenshotCameraState& camera : m_Cameras)
            {
                if (!m_Renderer->CameraExists(camera.id))
                    continue;
                m_Renderer->SetNormalizedViewportRect(camera.id, camera.viewport);
                // Drops the shifted matrix that the last tile left on the camera.
                m_Renderer->ResetProjectionMatrix(camera.id);
            }
        }
        m_Device.SetSRGBWrite(m_SRGBWrite);
    }

    ScreenshotSuperSizeState(const ScreenshotSuperSizeState&) = delete;
    ScreenshotSuperSizeState& operator=(const ScreenshotSuperSizeState&) = delete;

    // Shifts every camera's projection by the sub-pixel offset of one tile.
    void OffsetCameras(int32_t column, int32_t row, int32_t superSize)
    {
        const float n = static_cast<float>(superSize);
        // Without a renderer the list is empty, so the null pointer is not used here.
        for (const ScreenshotCameraState& camera : m_Cameras)
        {
            if (!m_Renderer->CameraExists(camera.id))
                continue;
            // Starts from the computed matrix each time; otherwise the offsets of successive tiles
            // would add up.
            m_Renderer->ResetProjectionMatrix(camera.id);
            const Rectf rect = m_Renderer->GetPixelRect(camera.id);
            Matrix4x4f projection = m_Renderer->GetProjectionMatrix(camera.id);
            // Clip space is 2 units wide, so one pixel is 2 / width and the offset is column / n -
            // 0.5 pixels. With n = 4 and a width of 800, column 0 gives -0.5 / 400 = -0.00125 and
            // column 2 gives 0.
            const float dx = (static_cast<float>(column) / n - 0.5f) / (rect.width * 0.5f);
            const float dy = (static_cast<float>(row) / n - 0.5f) / (rect.height * 0.5f);
            if (m_Renderer->IsOrthographic(camera.id))
            {
                projection.m_Data[12] -= dx;
                projection.m_Data[13] -= dy;
            }
            else
            {
                // The perspective divide is by -z, which flips the sign of this z term. Adding
                // here therefore moves the picture the same way as subtracting from the
                // translation does in the orthographic case.
                projection.m_Data[8] += dx;
                projection.m_Data[9] += dy;
            }
            m_Renderer->SetProjectionMatrix(camera.id, projection);
        }
    }

    void RenderFrame()
    {
        if (m_Renderer == nullptr)
            return;
        m_Renderer->RunPreRenderHooks();
        m_Renderer->RenderCameras();
        // Read again here rather than taken from m_SRGBWrite, so hook 1 sees whatever state the
        // cameras left. Only hook 0 runs with sRGB writes off.
        const bool sRGBWrite = m_Device.GetSRGBWrite();
        m_Device.SetSRGBWrite(false);
        m_Renderer->RunPostCameraHook(0);
        m_Device.SetSRGBWrite(sRGBWrite);
        m_Renderer->RunPostCameraHook(1);
    }

private:
    ShaderWarmUpDevice& m_Device;
    ScreenshotRenderer* m_Renderer;
    bool m_SRGBWrite;
    std::vector<ScreenshotCameraState> m_Cameras;
    std::vector<ScreenshotTextureState> m_Textures;
    int32_t m_AnisoMin = 0;
    int32_t m_AnisoMax = 0;
};

// Tile pixel (x, y) goes to result pixel (x * n + column, y * n + row).
void InterleaveScreenshotTile(const ImageReference& tile, ImageReference& result, int32_t column, int32_t row,
                              int32_t superSize)
{
    for (int y = 0; y < tile.GetHeight(); ++y)
    {
        const uint8_t* source = tile.GetRowPtr(y);
        // The result must be superSize times the tile in both directions. With a factor of 2,
        // pixel (3, 1) of the tile at column 1, row 0 lands on (7, 2); the other three tiles fill
        // the gaps around it.
        uint8_t* destination =
            result.GetRowPtr(y * superSize + row) + static_cast<size_t>(column) * kScreenshotBytesPerPixel;
        for (int x = 0; x < tile.GetWidth(); ++x)
        {
            std::copy_n(source, kScreenshotBytesPerPixel, destination);
            source += kScreenshotBytesPerPixel;
            destination += static_cast<size_t>(superSize) * kScreenshotBytesPerPixel;
        }
    }
}

bool CaptureSuperSizedScreenshot(ShaderWarmUpDevice& device, const RectInt& screen, int32_t superSize, Image& result)
{
    Image tile;
    // Both images are allocated before the state object is made, so running out of memory leaves
    // the render settings untouched. The sizes are widened to 64 bits before multiplying.
    if (!AllocateScreenshotImage(result, int64_t(screen.width) * superSize, int64_t(screen.height) * superSize) ||
        !AllocateScreenshotImage(tile, screen.width, screen.height))
        return false;

    ScreenshotSuperSizeState state(device, GetScreenshotRenderer(), superSize);
    // Renders superSize x superSize whole frames, 16 for a factor of 4, all within this call. The
    // same tile image is reused for each.
    for (int32_t row = 0; row < superSize; ++row)
    {
        for (int32_t column = 0; column < superSize; ++column)
        {
            state.OffsetCameras(column, row, superSize);
            state.RenderFrame();
            // A tile that was not read would leave garbage in the picture.
            if (!device.ReadbackImage(tile, screen.x, screen.y, screen.width, screen.height, 0, 0))
                return false;
            InterleaveScreenshotTile(tile, result, column, row, superSize);
        }
    }
    return true;
}
} // namespace

ScreenshotRenderer* GetScreenshotRenderer()
{
    return g_ScreenshotRenderer;
}

void SetScreenshotRenderer(ScreenshotRenderer* renderer)
{
    g_ScreenshotRenderer = renderer;
}

ScreenSizeSlots& GetScreenSizeSlots()
{
    return g_ScreenSizeSlots;
}

void RequestScreenshot(const std::string& fileName, int32_t superSize)
{
    g_ScreenshotPath = std::make_unique<std::string>(JoinPath(GetDocumentsFolder(), fileName));
    // Only the path marks a request as pending; the factor means nothing without it.
    g_ScreenshotSuperSize = std::clamp<int32_t>(superSize, 0, kMaxScreenshotSuperSize);
}

bool IsScreenshotPending()
{
    return g_ScreenshotPath != nullptr;
}

bool CaptureScreenshotImage(int32_t superSize, Image& result)
{
    ShaderWarmUpDevice* device = GetShaderWarmUpDevice();
    const RectInt screen = GetScreenshotScreenRect();
    if (device == nullptr || screen.width <= 0 || screen.height <= 0)
        return false;
    // Clamped again because callers can come here without RequestScreenshot. Factors 0 and 1 both
    // take the plain readback below.
    superSize = std::clamp<int32_t>(superSize, 0, kMaxScreenshotSuperSize);
    if (superSize >= 2)
        return CaptureSuperSizedScreenshot(*device, screen, superSize, result);
    return AllocateScreenshotImage(result, screen.width, screen.height) &&
           device->ReadbackImage(result, screen.x, screen.y, screen.width, screen.height, 0, 0);
}

void CaptureScreenshotIfPending()
{
    if (g_ScreenshotPath == nullptr)
        return;
    // Consumed whether or not the capture works.
    const std::unique_ptr<std::string> path = std::move(g_ScreenshotPath);

    auto job = std::make_unique<ScreenshotWriteJob>();
    job->path = *path;
    // The path has already been moved out, so a request made by a render hook during the capture
    // survives for the next present.
    if (!CaptureScreenshotImage(g_ScreenshotSuperSize, job->image))
    {
        LogMessage("Failed to capture screen shot", 0, "", __LINE__, kLogModeError);
        return;
    }
    Thread& writer = GetScreenshotWriterThread();
    // The one thread must be idle before it is started again. A second screenshot thus holds up
    // the frame while the previous file is still being written.
    writer.WaitForExit(false);
    // Ownership leaves the main thread with release(); WriteScreenshotJob takes it back into a
    // unique_ptr.
    writer.Run(&WriteScreenshotJob, job.release());
}

void* WriteScreenshotJob(void* userData)
{
    const std::unique_ptr<ScreenshotWriteJob> job(static_cast<ScreenshotWriteJob*>(userData));
    Image& image = job->image;
    // The size stays the same; the call is used for its format conversion, which drops the alpha
    // channel.
    image.ResizeImage(image.GetWidth(), image.GetHeight(), kTexFormatRGB24);
    // Both format and pixels are checked, so a failed conversion is logged and not encoded.
    const bool converted = image.GetFormat() == kTexFormatRGB24 && image.GetImageData() != nullptr;
    if (!converted || !EncodeImageToPNGFile(image, job->path))
        LogMessage("Failed to store screen shot", 0, "", __LINE__, kLogModeError);
    return nullptr;
}

void WaitForScreenshotThread()
{
    GetScreenshotWriterThread().WaitForExit(true);
}
