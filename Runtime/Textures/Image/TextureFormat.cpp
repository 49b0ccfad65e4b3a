#include "Runtime/Textures/Image/Image.h"

namespace
{
// Bytes per pixel for ids 0-61; 0 for block formats and unused ids.
const unsigned char kTextureFormatBytesPerPixel[62] = {
    0, 1, 2, 3, 4, 4, 16, 2, 3, 2,  // 0-9
    0, 0, 0, 2, 4, 2, 4, 8, 4, 8,   // 10-19
    16, 2, 0, 12, 0, 0, 0, 0, 0, 0, // 20-29
    0, 0, 0, 0, 0, 0, 0, 0, 0, 0,   // 30-39
    0, 0, 0, 0, 0, 0, 0, 0, 0, 0,   // 40-49
    0, 0, 0, 0, 0, 0, 0, 0, 0, 0,   // 50-59
    0, 0,                           // 60-61
};

bool TextureFormatInRange(TextureFormat format, int first, int last)
{
    return format >= first && format <= last;
}
} // namespace

int GetBytesFromTextureFormat(TextureFormat format)
{
    if (format == kTexFormatABGR32)
        return 4;
    if (format < 0 || format > 61)
        return 0;
    return kTextureFormatBytesPerPixel[format];
}

int GetMaxBytesPerPixel()
{
    return 16;
}

uint32_t GetRowBytesFromWidthAndFormat(int width, TextureFormat format)
{
    return static_cast<uint32_t>(width) * static_cast<uint32_t>(GetBytesFromTextureFormat(format));
}

bool IsValidTextureFormat(TextureFormat format)
{
    return TextureFormatInRange(format, 1, 22) || TextureFormatInRange(format, 30, 36) ||
           TextureFormatInRange(format, 41, 59) || format == 60 || format == 61;
}

bool IsCompressedTextureFormat(TextureFormat format)
{
    return TextureFormatInRange(format, 10, 12) || TextureFormatInRange(format, 28, 36) ||
           TextureFormatInRange(format, 41, 59);
}

bool HasAlphaTextureFormat(TextureFormat format)
{
    switch (static_cast<int>(format))
    {
    case 1: case 2: case 4: case 5: case 6: case 9: case 11: case 12: case 13: case 14: case 17: case 20:
    case 31: case 33: case 36: case 46: case 47: case 61:
        return true;
    default:
        return TextureFormatInRange(format, 54, 59);
    }
}

bool IsHalfTextureFormat(TextureFormat format)
{
    return TextureFormatInRange(format, 15, 17);
}

bool IsFloatTextureFormat(TextureFormat format)
{
    return format == 6 || format == 18 || format == 19 || format == 20 || format == 23;
}

int GetTextureFormatBlockSize(TextureFormat format)
{
    switch (static_cast<int>(format))
    {
    case 10: case 11: case 12: case 28: case 29: case 34: case 35: case 36:
        return 4;
    default:
        return TextureFormatInRange(format, 41, 47) ? 4 : 1;
    }
}

bool IsAddressableImageFormat(TextureFormat format)
{
    return TextureFormatInRange(format, 1, 8) || TextureFormatInRange(format, 13, 21) || format == 23 ||
           format == kTexFormatABGR32;
}
