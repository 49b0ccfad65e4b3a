#pragma once

#include "Runtime/GfxDevice/GfxDeviceTypes.h"
#include "Runtime/Shaders/FastPropertyName.h"

#include <cstdint>

// A wanted dimension that accepts every texture.
constexpr int32_t kTexDimAny = 6;
constexpr int32_t kTexDimSlots = 7;

// The value of a texture property in a property sheet (28 bytes). The
// companion indices count from the start of the sheet's vector range; -1
// until resolved by name.
struct TexturePropertyValue
{
    TextureID texID;
    int32_t texDim;
    int32_t requiredDim;
    FastPropertyName defaultTexName;
    int32_t scaleOffsetIndex;
    int32_t texelSizeIndex;
    int32_t hdrDecodeIndex;

    // Stores the texture and its dimension. A texture (or dimension) that the
    // property does not accept is logged as an error and stored all the same;
    // clearing (0, 0) is always accepted.
    void Set(TextureID texture, int32_t dimension, FastPropertyName propertyName);
};
static_assert(sizeof(TexturePropertyValue) == 28, "texture values are seven 32-bit words");

// The name of a texture dimension in messages.
const char* GetTextureDimensionName(int32_t dimension);
