#pragma once

// A fake sprite engine for the toolkit's image tests: sprites and textures
// are wrappers whose geometry and pixels live here.
#include "ScriptAPI/Rendering/Renderer.h"

#include <map>

namespace uitest
{
struct UiSpriteState
{
    KavelEngine::Rect rect{0, 0, 100, 100};
    KavelEngine::Rect textureRect{0, 0, 100, 100};
    float pixelsPerUnit = 100;
    KavelEngine::Vector4 border{0, 0, 0, 0}; // left, bottom, right, top
    KavelEngine::Vector4 padding{0, 0, 0, 0};
    KavelEngine::Vector4 outerUV{0, 0, 1, 1};
    KavelEngine::Vector4 innerUV{0, 0, 1, 1};
    srt::Object* texture = nullptr;
    srt::Object* alphaTexture = nullptr;
};
struct UiTextureState
{
    int32_t width = 100;
    int32_t height = 100;
    bool readable = true;
    float alpha = 1; // of every pixel
};
struct UiSpriteFakeState
{
    std::map<srt::Object*, UiSpriteState> sprites;
    std::map<srt::Object*, UiTextureState> textures;
    std::map<srt::Object*, srt::Object*> alphaTextureOf; // canvas renderer → its alpha texture
    float referencePixelsPerUnit = 100;
    srt::Object* etc1Material = nullptr; // the canvas's material for alpha-split sprites
    KavelEngine::Vector2 lastSample{-1, -1};
};
UiSpriteFakeState& UiSprites();

// Registers the fake sprite bindings (once); the state starts again.
void StartUiSpriteFakes();
// A sprite on a 100 x 100 texture of its own.
KavelEngine::Sprite* UiMakeSprite(const UiSpriteState& state = {});
} // namespace uitest
