/*
 * Tests how a texture property gets its declared defaults and how its value becomes a device
 * binding, including the fallback to a table of default textures.
 */
#include "Runtime/Shaders/TexturePropertyBinding.h"

#include <gtest/gtest.h>

TEST(TexturePropertyBinding, DefaultsStartUnsetWithTheirFallbackName)
{
    InitializePropertyNameRegistry();
    // Starts with a texture and another dimension already set, so the checks show that the
    // defaults overwrite old contents.
    TexturePropertyValue value{77, 3, kTexDimAny, FastPropertyName(), -1, -1, -1};
    InitTexturePropertyDefault(value, kTexDimCUBE, "white");
    EXPECT_EQ(value.texID, 0u);
    EXPECT_EQ(value.texDim, kTexDimCUBE);
    EXPECT_EQ(value.defaultTexName.index, FastPropertyName::kBuiltinTexture | 0);
    // An empty name has to clear the "white" left by the call before.
    InitTexturePropertyDefault(value, kTexDim2D, "");
    EXPECT_FALSE(value.defaultTexName.IsValid());
    CleanupPropertyNameRegistry();
}

TEST(TexturePropertyBinding, UnsetTexturesBindTheDefaultOfTheirDimension)
{
    const TextureID defaults[kTexDimSlots] = {0, 0, 21, 31, 41, 51, 0};
    struct Case
    {
        TextureID texture;
        int32_t dimension;
        const TextureID* table;
        TextureID expected;
    };
    // A set texture wins over the table. The last three cases cover a missing table and the
    // dimensions just outside it, 7 and -1, which give id 0.
    const Case cases[] = {
        {12, kTexDim2D, defaults, 12}, {0, kTexDim2D, defaults, 21},   {0, kTexDimCUBE, defaults, 41},
        {0, kTexDim3D, nullptr, 0},    {0, kTexDimSlots, defaults, 0}, {0, -1, defaults, 0},
    };
    for (const Case& c : cases)
    {
        TexturePropertyValue value{c.texture, c.dimension, kTexDimAny, FastPropertyName(), -1, -1, -1};
        const GfxTextureBinding binding = MakeTextureBinding(3, 5, value, c.table);
        EXPECT_EQ(binding.textureUnit, 3);
        EXPECT_EQ(binding.samplerSlot, 5);
        EXPECT_EQ(binding.textureID, c.expected) << c.texture << " " << c.dimension;
    }
}
