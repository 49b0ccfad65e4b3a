#pragma once

#include "Runtime/Core/Math/Color.h"
#include "Runtime/Textures/Image/TextureFormat.h"

#include <cstddef>
#include <cstdint>
#include <limits>

// Single pixels and rectangles of raw image memory, rows packed at the
// format's row bytes, row 0 the bottom of the picture. Failures are logged
// as errors and leave the output memory untouched.

// Float RGBA in [0, 1] (floats and halves unclamped); missing channels read
// as 1. Unreadable formats log and give white.
ColorRGBA GetImagePixel(const uint8_t* pixel, TextureFormat format);
ColorRGBA32 GetImagePixel32(const uint8_t* pixel, TextureFormat format);
// False (and logged) for a format that cannot be written.
bool SetImagePixel(uint8_t* pixel, const ColorRGBA& color, TextureFormat format);
bool SetImagePixel32(uint8_t* pixel, const ColorRGBA32& color, TextureFormat format);

// One pixel; coordinates outside the image are clamped or wrapped. The
// CPU-decodable compressed formats (ETC, ETC2, ASTC) are decoded around it.
ColorRGBA GetPixelFromImageData(const uint8_t* data, int width, int height, TextureFormat format, bool clamp, int x,
                                int y);
// Bilinear at (u × width, v × height), without a half-pixel offset.
ColorRGBA GetPixelBilinearFromImageData(const uint8_t* data, int width, int height, TextureFormat format, bool clamp,
                                        float u, float v);
// The data holds at least the whole image.
constexpr size_t kImageDataWhole = std::numeric_limits<size_t>::max();

// The block (x, y, blockWidth, blockHeight) into the output, bottom row
// first; compressed data is decoded once per call (PVRTC only as a whole),
// and fails when dataSize is shorter than the blocks it needs.
bool GetPixelsFromImageData(const uint8_t* data, int width, int height, TextureFormat format, int x, int y,
                            int blockWidth, int blockHeight, ColorRGBA* output, size_t dataSize = kImageDataWhole);
bool GetPixels32FromImageData(const uint8_t* data, int width, int height, TextureFormat format, int x, int y,
                              int blockWidth, int blockHeight, ColorRGBA32* output,
                              size_t dataSize = kImageDataWhole);
// Writes the block from the colours, bottom row first.
bool SetPixelsToImageData(uint8_t* data, int width, int height, TextureFormat format, int x, int y,
                          int blockWidth, int blockHeight, int colorCount, const ColorRGBA* colors);
