#pragma once

#include "Runtime/GfxDevice/GfxDeviceTypes.h"
#include "Runtime/Shaders/TexturePropertyValue.h"

#include <cstdint>

// A texture value as a property's declaration starts it: no texture yet, the
// declared dimension, and the default texture's name as its built-in fallback
// (for example "white").
void InitTexturePropertyDefault(TexturePropertyValue& value, int32_t dimension, const char* defaultTextureName);

// The device binding of a texture value; an unset texture binds the default
// texture of the value's dimension from defaultTextures (kTexDimSlots ids
// indexed by dimension; null, or a dimension outside them, gives id 0).
GfxTextureBinding MakeTextureBinding(int32_t textureUnit, int32_t samplerSlot, const TexturePropertyValue& value,
                                     const TextureID* defaultTextures);
