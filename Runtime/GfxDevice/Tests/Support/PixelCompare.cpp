/*
 * Compares RGBA images for graphics tests and leaves PNG files behind when a comparison fails. The
 * whole-image checks differ in their reference and limits but share one comparison, which counts
 * the pixels out of tolerance and puts the paths of the written images into the failure message.
 * Golden images are read from disk, or rewritten instead of compared when an environment variable
 * asks for it. Pixels are held as four bytes each in tightly packed rows, top row first.
 */
#include "Runtime/GfxDevice/Tests/Support/PixelCompare.h"

#include "Platform/System/PresentedFrames.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <png.h>
#include <sstream>

namespace gfxtest
{
namespace
{
constexpr int kGoldenChannelTolerance = 2;
// Share of pixels that may exceed the channel tolerance. A 100 x 100 image may have 50 such
// pixels; below 200 pixels the allowance is less than one, so a single one fails.
constexpr double kGoldenDifferingShare = 0.005;

// Each channel is judged separately, alpha included, and differences are not summed: with
// tolerance 2, being off by 2 in all four channels passes, while being off by 3 in one fails.
bool ChannelsWithin(const uint8_t* a, const uint8_t* b, int tolerance)
{
    for (int c = 0; c < 4; ++c)
        if (std::abs(static_cast<int>(a[c]) - static_cast<int>(b[c])) > tolerance)
            return false;
    return true;
}

std::string CurrentTestFileStem()
{
    const testing::TestInfo* info = testing::UnitTest::GetInstance()->current_test_info();
    std::string stem = info != nullptr ? std::string(info->test_suite_name()) + "." + info->name() : "unnamed";
    // Names of parameterized tests contain slashes, which would otherwise act as folder separators
    // in the file path. As the stem depends on the test name alone, a later failure in the same
    // test overwrites the earlier images.
    std::replace(stem.begin(), stem.end(), '/', '_');
    return stem;
}

std::string Describe(RGBA rgba)
{
    std::ostringstream text;
    // The casts make the stream print numbers; a uint8_t would come out as a character.
    text << "(" << int(rgba[0]) << ", " << int(rgba[1]) << ", " << int(rgba[2]) << ", " << int(rgba[3]) << ")";
    return text.str();
}

// Writes the actual image and a diff (differing pixels magenta, the rest
// the actual pixel dimmed) and returns the lines that name them.
std::string WriteFailureImages(const RGBAImage& actual, const RGBAImage* expected, int tolerance)
{
    const std::string folder = TestOutputFolder();
    // A failure here is not reported at once: if the folder is unusable, the PNG write below fails
    // and its error goes into the returned text.
    std::error_code ignored;
    std::filesystem::create_directories(folder, ignored);
    const std::string stem = folder + "/" + CurrentTestFileStem();
    std::string error;
    std::string text;
    if (WritePngImage(stem + "-actual.png", actual, error))
        text += "\n  actual: " + stem + "-actual.png";
    else
        text += "\n  actual image not written: " + error;
    // The diff loop uses one index for both images, so it needs a reference of the same size;
    // without one, only the actual image is written.
    if (expected == nullptr || expected->width != actual.width || expected->height != actual.height)
        return text;
    RGBAImage diff(actual.width, actual.height);
    for (size_t i = 0; i < actual.pixels.size(); i += 4)
    {
        const uint8_t* a = &actual.pixels[i];
        const bool same = ChannelsWithin(a, &expected->pixels[i], tolerance);
        // A quarter of the brightness (200 becomes 50) lets magenta stand out. Alpha is forced to
        // 255 so that transparent pixels stay visible in the diff.
        const uint8_t dimmed[4] = {uint8_t(a[0] / 4), uint8_t(a[1] / 4), uint8_t(a[2] / 4), 255};
        const uint8_t magenta[4] = {255, 0, 255, 255};
        std::memcpy(&diff.pixels[i], same ? dimmed : magenta, 4);
    }
    if (WritePngImage(stem + "-diff.png", diff, error))
        text += "\n  diff:   " + stem + "-diff.png";
    else
        text += "\n  diff image not written: " + error;
    return text;
}

// The word in what names the reference in messages. Sizes are compared first, because the pixel
// loop relies on both buffers having equal length.
testing::AssertionResult Compare(const RGBAImage& actual, const RGBAImage& expected, int tolerance, double allowedShare,
                                 const char* what)
{
    if (actual.width != expected.width || actual.height != expected.height)
        return testing::AssertionFailure()
               << "the image is " << actual.width << " x " << actual.height << ", " << what << " " << expected.width
               << " x " << expected.height << WriteFailureImages(actual, nullptr, tolerance);
    size_t differing = 0;
    size_t first = 0;
    // The increment runs only for a pixel out of tolerance, so it counts such pixels, and its old
    // value of 0 marks the first one, whose index is kept for the message.
    for (size_t i = 0; i < actual.pixels.size(); i += 4)
        if (!ChannelsWithin(&actual.pixels[i], &expected.pixels[i], tolerance) && differing++ == 0)
            first = i / 4;
    const size_t count = actual.pixels.size() / 4;
    if (differing == 0 || static_cast<double>(differing) <= allowedShare * static_cast<double>(count))
        return testing::AssertionSuccess();
    // Turns the pixel index back into coordinates: with width 4, index 9 is x 1, y 2. The width
    // cannot be 0 here, since at least one pixel differed.
    const int32_t x = static_cast<int32_t>(first % static_cast<size_t>(actual.width));
    const int32_t y = static_cast<int32_t>(first / static_cast<size_t>(actual.width));
    return testing::AssertionFailure() << differing << " of " << count << " pixels differ from " << what
                                       << "; the first at (" << x << ", " << y << ") is " << Describe(actual.At(x, y))
                                       << ", " << what << " " << Describe(expected.At(x, y))
                                       << WriteFailureImages(actual, &expected, tolerance);
}
} // namespace

RGBAImage::RGBAImage(int32_t w, int32_t h, std::array<uint8_t, 4> fill) : width(w), height(h)
{
    // Widening before multiplying keeps the byte count out of 32-bit arithmetic, which 32768 x
    // 32768 x 4 would overflow.
    pixels.resize(static_cast<size_t>(w) * static_cast<size_t>(h) * 4);
    for (size_t i = 0; i < pixels.size(); i += 4)
        std::memcpy(&pixels[i], fill.data(), 4);
}

// Does no range check, so callers must pass coordinates inside the image. With width 4, (1, 2)
// starts at byte (2 * 4 + 1) * 4 = 36.
std::array<uint8_t, 4> RGBAImage::At(int32_t x, int32_t y) const
{
    RGBA rgba;
    std::memcpy(rgba.data(), &pixels[(static_cast<size_t>(y) * static_cast<size_t>(width) + x) * 4], 4);
    return rgba;
}

void RGBAImage::Set(int32_t x, int32_t y, std::array<uint8_t, 4> rgba)
{
    std::memcpy(&pixels[(static_cast<size_t>(y) * static_cast<size_t>(width) + x) * 4], rgba.data(), 4);
}

// Flips the rows so that the top one comes first: with height 3, row 0 is taken from source row 2.
// The source stride may exceed width * 4, and the padding is dropped, but it must not be smaller.
RGBAImage FromBottomUpRows(const uint8_t* rows, int32_t width, int32_t height, size_t rowBytes)
{
    RGBAImage image(width, height);
    const size_t packed = static_cast<size_t>(width) * 4;
    for (int32_t y = 0; y < height; ++y)
        std::memcpy(image.pixels.data() + packed * static_cast<size_t>(y),
                    rows + rowBytes * static_cast<size_t>(height - 1 - y), packed);
    return image;
}

// Zero tolerance and zero share make a single differing byte fail.
testing::AssertionResult ImagesEqual(const RGBAImage& actual, const RGBAImage& expected)
{
    return Compare(actual, expected, 0, 0.0, "expected");
}

testing::AssertionResult ImagesMatch(const RGBAImage& actual, const RGBAImage& expected)
{
    return Compare(actual, expected, kGoldenChannelTolerance, kGoldenDifferingShare, "expected");
}

testing::AssertionResult PixelIs(const RGBAImage& actual, int32_t x, int32_t y, RGBA expected)
{
    // Must come before the pixel is fetched, because At would read outside the buffer.
    if (x < 0 || y < 0 || x >= actual.width || y >= actual.height)
        return testing::AssertionFailure()
               << "(" << x << ", " << y << ") lies outside the " << actual.width << " x " << actual.height << " image";
    const RGBA found = actual.At(x, y);
    if (found == expected)
        return testing::AssertionSuccess();
    return testing::AssertionFailure() << "pixel (" << x << ", " << y << ") is " << Describe(found) << ", expected "
                                       << Describe(expected) << WriteFailureImages(actual, nullptr, 0);
}

testing::AssertionResult MatchesGolden(const RGBAImage& actual, const std::string& name)
{
    return MatchesGoldenIn(KAVEL_GOLDEN_FOLDER, actual, name);
}

testing::AssertionResult MatchesGoldenIn(const std::string& folder, const RGBAImage& actual, const std::string& name)
{
    const std::string path = folder + "/" + name + ".png";
    std::string error;
    const char* update = std::getenv("KAVEL_UPDATE_GOLDENS");
    // Exactly "1" switches to rewriting; with another value the comparison still runs. When
    // rewriting, the test passes without looking at the old golden image.
    if (update != nullptr && std::strcmp(update, "1") == 0)
    {
        if (!WritePngImage(path, actual, error))
            return testing::AssertionFailure() << "the golden image " << path << " was not written: " << error;
        std::printf("Golden image rewritten: %s\n", path.c_str());
        return testing::AssertionSuccess();
    }
    RGBAImage golden;
    // A missing or unreadable golden image fails the test instead of being created silently, and
    // the actual image is still written for inspection.
    if (!ReadPngImage(path, golden, error))
        return testing::AssertionFailure()
               << "no golden image " << path << " (" << error << "); run once with KAVEL_UPDATE_GOLDENS=1 to write it"
               << WriteFailureImages(actual, nullptr, kGoldenChannelTolerance);
    return Compare(actual, golden, kGoldenChannelTolerance, kGoldenDifferingShare, "golden");
}

std::string TestOutputFolder()
{
    return KAVEL_TEST_OUTPUT_FOLDER;
}

bool ReadPngImage(const std::string& path, RGBAImage& image, std::string& error)
{
    png_image png;
    // libpng's simplified API requires a zeroed struct with the version set before reading begins.
    std::memset(&png, 0, sizeof(png));
    png.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&png, path.c_str()))
    {
        error = png.message;
        return false;
    }
    // Set between the two read calls: the first fills in the file's own format, and replacing it
    // makes the second convert to four 8-bit channels, matching the buffer allocated next.
    png.format = PNG_FORMAT_RGBA;
    image = RGBAImage(static_cast<int32_t>(png.width), static_cast<int32_t>(png.height));
    // A row stride of 0 means tightly packed rows. If decoding fails, the caller's image has
    // already been replaced, whereas a failure to open leaves it untouched.
    if (!png_image_finish_read(&png, nullptr, image.pixels.data(), 0, nullptr))
    {
        error = png.message;
        png_image_free(&png);
        return false;
    }
    return true;
}

bool WritePngImage(const std::string& path, const RGBAImage& image, std::string& error)
{
    return sys::WritePngFile(path, image.width, image.height, image.pixels.data(), static_cast<size_t>(image.width) * 4,
                             error);
}
} // namespace gfxtest
