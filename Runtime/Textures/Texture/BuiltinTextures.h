#pragma once

#include "Runtime/GfxDevice/GfxDeviceTypes.h"

#include <cstdint>

class Texture;
class Texture2D;
class Cubemap;
struct TexturePropertyValue;

// The textures the engine generates for itself (plain colours, a flat normal
// map, lookup tables, dither masks), made once at start-up and published as
// the device's global built-in texture properties.
namespace BuiltinTextures
{
// Makes every texture and sets the device's properties; later calls do
// nothing. Needs the graphics device.
void Initialize();
// Whether Initialize has run.
bool IsInitialized();
// Destroys the textures and forgets them, so that Initialize runs again.
void DestroyAll();
// A texture by its name (e.g. "KavelHalo"); null when it was not made.
Texture* Find(const char* name);
// Writes one pixel of level 0 at (x, y) of a width x height image.
using PixelFill = void (*)(uint8_t* pixel, int x, int y, int width, int height);
// Makes a built-in 2D texture of another system on demand (no mipmaps,
// linear colour space, hide flags 61), filled pixel by pixel, with the given
// filter and wrap modes. Destroyed with the others by DestroyAll.
Texture2D* CreateBuiltinTexture(const char* name, int32_t width, int32_t height, int32_t format, PixelFill fill,
                                int32_t filterMode, int32_t wrapMode);
} // namespace BuiltinTextures

Texture2D* GetWhiteTexture();
Texture2D* GetBlackTexture();
TextureID GetBlackTextureID();
Cubemap* GetBlackCubeTexture();
TextureID GetBlackCubeTextureID();
Texture2D* GetAttenuationTexture();
Texture2D* GetHaloTexture();
// By texture dimension 0-6; 0 outside or for a texture that was not made.
TextureID GetDefaultTextureID(int32_t dimension);
// The "default TexEnvs" property value of a dimension 0-6.
const TexturePropertyValue& GetDefaultTexEnv(int32_t dimension);
