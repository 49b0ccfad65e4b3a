#pragma once

// Pixel checks for graphics tests: exact comparisons for results GL fixes
// to the bit, and golden images for the rest. A failed check writes
// "<test>-actual.png" and "<test>-diff.png" under the build's test-output
// folder and names both in its message.

#include <array>
#include <cstddef>
#include <cstdint>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace gfxtest
{
// 8-bit RGBA, rows top to bottom, packed.
struct RGBAImage
{
    int32_t width = 0;
    int32_t height = 0;
    std::vector<uint8_t> pixels;

    RGBAImage() = default;
    RGBAImage(int32_t w, int32_t h, std::array<uint8_t, 4> fill = {0, 0, 0, 0});
    std::array<uint8_t, 4> At(int32_t x, int32_t y) const;
    void Set(int32_t x, int32_t y, std::array<uint8_t, 4> rgba);
};

using RGBA = std::array<uint8_t, 4>;

// An image from 8-bit RGBA rows that run bottom up, as GL reads them.
RGBAImage FromBottomUpRows(const uint8_t* rows, int32_t width, int32_t height, size_t rowBytes);

// Every pixel equal.
testing::AssertionResult ImagesEqual(const RGBAImage& actual, const RGBAImage& expected);
// One pixel equal (x, y from the top left).
testing::AssertionResult PixelIs(const RGBAImage& actual, int32_t x, int32_t y, RGBA expected);

// Against "<name>.png" in the repository's golden folder: a pixel differs
// when any channel is off by more than 2, and at most 0.5 % may differ. With
// KAVEL_UPDATE_GOLDENS=1 (set by hand, never in CI) the golden is rewritten
// from the actual image instead.
testing::AssertionResult MatchesGolden(const RGBAImage& actual, const std::string& name);
testing::AssertionResult MatchesGoldenIn(const std::string& folder, const RGBAImage& actual, const std::string& name);
// Against another image, within the golden tolerance.
testing::AssertionResult ImagesMatch(const RGBAImage& actual, const RGBAImage& expected);

// Where failed checks write their images.
std::string TestOutputFolder();

bool ReadPngImage(const std::string& path, RGBAImage& image, std::string& error);
bool WritePngImage(const std::string& path, const RGBAImage& image, std::string& error);
} // namespace gfxtest
