#pragma once

// The runtime the sprite fuzz target and its seed writer share: the sprite
// and texture classes registered, a device for uploads, and a small readable
// texture with an opaque disc.

#include "Fuzz/FuzzManagerClasses.h"
#include "Runtime/Core/Math/Color.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/Tests/FakeThreadableDevice.h"
#include "Runtime/Meshes/Sprite.h"
#include "Runtime/Textures/Texture/Texture2D.h"

#include <vector>

constexpr int32_t kSpriteFuzzTextureSide = 64;

inline Texture2D* StartSpriteFuzzRuntime()
{
    static FakeThreadableDevice device;
    RegisterClassCallbacks(Texture::kClassID, &Texture::RegisterClass, &Texture::InitializeClass, nullptr,
                           &Texture::CleanupClass);
    RegisterClassCallbacks(Texture2D::kClassID, &Texture2D::RegisterClass, nullptr, nullptr, nullptr);
    StartManagerClassesFuzzRuntime({{Sprite::kClassID, &Sprite::RegisterClass}});
    Object::InitializeAllClasses();
    SetGfxDevice(&device);
    auto* texture = static_cast<Texture2D*>(Object::Produce(Texture2D::kClassID));
    const int32_t side = kSpriteFuzzTextureSide;
    texture->InitTexture(side, side, kTexFormatRGBA32, 0, 1, -1, 0);
    std::vector<ColorRGBA32> pixels(static_cast<size_t>(side) * side);
    for (int32_t y = 0; y < side; ++y)
        for (int32_t x = 0; x < side; ++x)
        {
            const int32_t dx = x - side / 2, dy = y - side / 2;
            pixels[static_cast<size_t>(y) * side + x] = ColorRGBA32(200, 100, 50, dx * dx + dy * dy < 400 ? 255 : 0);
        }
    texture->SetPixels32(0, pixels.data(), static_cast<int>(pixels.size()));
    texture->AwakeAfterLoad(4);
    return texture;
}
