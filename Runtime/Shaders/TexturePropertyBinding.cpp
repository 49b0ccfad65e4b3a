/*
 * Resets a texture value to its declared defaults and turns a value into a device binding,
 * choosing a default texture when none is set.
 */
#include "Runtime/Shaders/TexturePropertyBinding.h"

void InitTexturePropertyDefault(TexturePropertyValue& value, int32_t dimension, const char* defaultTextureName)
{
    value.texID = 0;
    value.texDim = dimension;
    FastPropertyName fallback;
    if (defaultTextureName != nullptr && *defaultTextureName != '\0')
        fallback.Init(defaultTextureName);
    value.defaultTexName = fallback;
}

GfxTextureBinding MakeTextureBinding(int32_t textureUnit, int32_t samplerSlot, const TexturePropertyValue& value,
                                     const TextureID* defaultTextures)
{
    GfxTextureBinding binding;
    binding.textureUnit = textureUnit;
    binding.samplerSlot = samplerSlot;
    binding.textureID = value.texID;
    // The range check comes before the table is indexed, since texDim may hold -1 or kTexDimSlots.
    // In those cases the id stays 0.
    if (binding.textureID == 0 && defaultTextures != nullptr && value.texDim >= 0 && value.texDim < kTexDimSlots)
        binding.textureID = defaultTextures[value.texDim];
    return binding;
}
