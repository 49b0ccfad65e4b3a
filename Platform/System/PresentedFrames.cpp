/*
 * Takes finished frames from the display, numbers them, writes them as PNG files when a folder is
 * set, and keeps the newest ones in memory. All of this rests on one process-wide store, whose
 * mutex guards the settings, the kept frames and the present counter. Pixels are copied and files
 * written outside that lock.
 */
#include "Platform/System/PresentedFrames.h"

#include "Platform/System/HeadlessDriver.h"
#include "Platform/System/SystemLog.h"

#include <algorithm>
#include <cstdio>
#include <deque>
#include <mutex>
#include <png.h>

namespace sys
{
namespace
{
struct FrameStore
{
    std::mutex mutex;
    int keepCount = 1;
    std::string pngFolder;
    std::deque<PresentedFrame> frames;
    int64_t presents = 0;
};

// The upper bound on rowBytes exists because WritePngFile passes it to libpng as a signed 32-bit
// stride, where a larger value would turn negative and mean rows stored bottom to top.
bool IsPresentableImage(int width, int height, const uint8_t* rgba, size_t rowBytes)
{
    return width > 0 && height > 0 && rgba != nullptr && rowBytes >= static_cast<size_t>(width) * 4 &&
           rowBytes <= 0x7fffffff;
}

FrameStore& Store()
{
    static FrameStore store;
    return store;
}
} // namespace

void ConfigurePresentedFrames(int keepCount, const std::string& pngFolder)
{
    FrameStore& store = Store();
    std::lock_guard<std::mutex> lock(store.mutex);
    store.keepCount = keepCount < 0 ? 0 : keepCount;
    store.pngFolder = pngFolder;
    // A lowered limit applies at once: with five frames held and a new limit of two, the three
    // oldest go.
    while (static_cast<int>(store.frames.size()) > store.keepCount)
        store.frames.pop_front();
}

bool WritePngFile(const std::string& path, int width, int height, const uint8_t* rgba, size_t rowBytes,
                  std::string& error)
{
    if (!IsPresentableImage(width, height, rgba, rowBytes))
    {
        error = "bad image for \"" + path + "\"";
        return false;
    }
    // libpng requires the structure zeroed, with its version set, before the first call.
    png_image image = {};
    image.version = PNG_IMAGE_VERSION;
    image.width = static_cast<png_uint_32>(width);
    image.height = static_cast<png_uint_32>(height);
    image.format = PNG_FORMAT_RGBA;
    // Written beside the target and renamed, so a reader never sees half a file.
    const std::string partial = path + ".partial";
    const bool written =
        png_image_write_to_file(&image, partial.c_str(), 0, rgba, static_cast<png_int_32>(rowBytes), nullptr) != 0;
    if (!written || std::rename(partial.c_str(), path.c_str()) != 0)
    {
        error = "cannot write \"" + path + "\": " + (written ? "rename failed" : image.message);
        std::remove(partial.c_str());
        png_image_free(&image);
        return false;
    }
    return true;
}

bool PresentFrame(int width, int height, const uint8_t* rgba, size_t rowBytes)
{
    if (!IsPresentableImage(width, height, rgba, rowBytes))
    {
        SystemLog("Presented frame ignored: bad image %dx%d", width, height);
        return false;
    }
    PresentedFrame frame;
    frame.frame = HeadlessDriver::VirtualFrame();
    frame.width = width;
    frame.height = height;
    // Widening to size_t before multiplying keeps the product from being computed in int.
    frame.rgba.resize(static_cast<size_t>(width) * 4 * static_cast<size_t>(height));
    // Copying row by row drops the padding: at width 2 and rowBytes 12, eight bytes are taken from
    // each row and the copy's rows start at 0, 8, 16.
    for (int y = 0; y < height; ++y)
        std::copy_n(rgba + rowBytes * static_cast<size_t>(y), static_cast<size_t>(width) * 4,
                    frame.rgba.data() + static_cast<size_t>(width) * 4 * static_cast<size_t>(y));

    FrameStore& store = Store();
    std::string folder;
    int64_t number = 0;
    {
        std::lock_guard<std::mutex> lock(store.mutex);
        // Reading and raising the counter under one lock gives concurrent presents different
        // numbers, and so different file names.
        number = store.presents++;
        folder = store.pngFolder;
    }
    bool ok = true;
    if (!folder.empty())
    {
        char name[32];
        std::snprintf(name, sizeof(name), "frame-%06lld.png", static_cast<long long>(number));
        std::string error;
        ok = WritePngFile(folder + "/" + name, width, height, frame.rgba.data(), static_cast<size_t>(width) * 4,
                          error);
        if (!ok)
            SystemLog("Presented frame not saved: %s", error.c_str());
    }
    // The limit is read only now, as it may have changed during the write. A failed PNG still
    // leaves the frame kept; only the result reports it.
    std::lock_guard<std::mutex> lock(store.mutex);
    if (store.keepCount > 0)
    {
        store.frames.push_back(std::move(frame));
        while (static_cast<int>(store.frames.size()) > store.keepCount)
            store.frames.pop_front();
    }
    return ok;
}

bool PresentedFramePixelsWanted()
{
    FrameStore& store = Store();
    std::lock_guard<std::mutex> lock(store.mutex);
    return store.keepCount > 0 || !store.pngFolder.empty();
}

void CountUnreadPresent()
{
    FrameStore& store = Store();
    std::lock_guard<std::mutex> lock(store.mutex);
    // This counter also numbers the files, so after frame-000000.png one unread present makes the
    // next file frame-000002.png.
    ++store.presents;
}

std::vector<PresentedFrame> PresentedFrames()
{
    FrameStore& store = Store();
    std::lock_guard<std::mutex> lock(store.mutex);
    return std::vector<PresentedFrame>(store.frames.begin(), store.frames.end());
}

int64_t PresentedFrameCount()
{
    FrameStore& store = Store();
    std::lock_guard<std::mutex> lock(store.mutex);
    return store.presents;
}

void ClearPresentedFrames()
{
    FrameStore& store = Store();
    std::lock_guard<std::mutex> lock(store.mutex);
    store.frames.clear();
    // File numbering restarts at 0 as well.
    store.presents = 0;
}
} // namespace sys
