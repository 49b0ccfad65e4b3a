#pragma once

#include "Runtime/Textures/Image/Image.h"

#include <cstddef>
#include <cstdint>

// Row kernels shared by the image operations and the blitter.

// Formats with unsigned normalised channels that convert through ARGB32.
bool IsIntegerPixelFormat(TextureFormat format);
// Float and half formats.
bool IsFloatOrHalfPixelFormat(TextureFormat format);
// Either of the above: the formats the converters know.
bool HasPixelKernels(TextureFormat format);

// Half floats.
uint16_t FloatToHalfRounded(uint32_t floatBits);
uint16_t FloatToHalfTruncated(float value);
float HalfToFloat(uint16_t half);

// Converts rows between any two formats that have kernels: integer pairs
// through ARGB32 bytes (a, r, g, b), pairs with a float or half format
// through float RGBA. The intermediate row buffer is kept across rows.
class PixelRowConverter
{
public:
    PixelRowConverter(TextureFormat source, TextureFormat destination);
    ~PixelRowConverter();
    PixelRowConverter(const PixelRowConverter&) = delete;
    PixelRowConverter& operator=(const PixelRowConverter&) = delete;

    bool IsValid() const { return m_Valid; }
    void ConvertRow(uint8_t* destination, const uint8_t* source, size_t count);

private:
    uint8_t* ReserveBuffer(size_t bytes);

    TextureFormat m_Source;
    TextureFormat m_Destination;
    bool m_Valid;
    bool m_ThroughFloat;
    int m_ByteShuffle = -1; // one-pass kernel between two whole-byte formats
    uint8_t* m_Buffer = nullptr;
    size_t m_BufferBytes = 0;
};

// Converts min(heights) rows of min(widths) pixels.
void ConvertImageRows(const ImageReference& destination, const ImageReference& source, PixelRowConverter& converter);

// Float or half source into an integer destination, over the overlapping area.
void ConvertFloatImageToInteger(const ImageReference& source, const ImageReference& destination);

// Fills the channels of the clear mask (bit 0 colour, bit 1 alpha) of every
// pixel, keeping the other bits. Float and half images are refused.
void ClearImagePixels(const ImageReference& image, const ColorRGBA32& color, int clearMask);
// Reverses the order of the rows in place.
void FlipImagePixelsY(const ImageReference& image);
