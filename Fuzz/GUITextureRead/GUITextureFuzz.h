#pragma once

// The GUI texture read target's world: the texture classes, the GUI texture
// class and a non-power-of-two texture with mipmaps to draw. Shared by the
// target and its seed writer.
#include "Fuzz/FuzzRuntime.h"
#include "Runtime/Objects/ClassRegistry.h"
#include "Runtime/Textures/Texture/Texture2D.h"
#include "Runtime/UI/IMGUI/GUITexture.h"

inline Texture2D& StartGUITextureFuzzRuntime()
{
    static Texture2D& texture = []() -> Texture2D&
    {
        InitializeQuietFuzzRuntime();
        RegisterClassCallbacks(Texture::kClassID, &Texture::RegisterClass, &Texture::InitializeClass, nullptr,
                               &Texture::CleanupClass);
        RegisterClassCallbacks(Texture2D::kClassID, &Texture2D::RegisterClass, nullptr, nullptr, nullptr);
        RegisterClassCallbacks(GUITexture::kClassID, &GUITexture::RegisterClass, nullptr, nullptr, nullptr);
        Object::RegisterAllClasses();
        Object::InitializeAllClasses();
        auto& made = *static_cast<Texture2D*>(Object::Produce(Texture2D::kClassID));
        made.ResetToDefaults();
        made.InitTexture(24, 10, kTexFormatRGBA32, kTexture2DMipMaps, 1, -1, 0);
        return made;
    }();
    return texture;
}
