#pragma once

// The GUI's drawing primitive: a textured, tinted, optionally nine-sliced
// quad in GUI pixels, and the materials the GUI draws with. Main thread only.

#include "Runtime/Core/Math/Color.h"
#include "Runtime/Core/Math/Rect.h"

#include <cstdint>

class Material;
struct FastPropertyName;
class Texture;
class Texture2D;

// The GUI vertex: position, colour, one texture coordinate (channel mask 13).
struct GUIVertex
{
    float x, y, z;
    ColorRGBA32 colour;
    float u, v;
};
static_assert(sizeof(GUIVertex) == 24);

struct GUITextureBorders
{
    int32_t left = 0, right = 0, top = 0, bottom = 0;
    bool Any() const { return left != 0 || right != 0 || top != 0 || bottom != 0; }
};

// A shader property by name, looked up on each use: the name registry may be
// rebuilt with the runtime.
FastPropertyName GUIPropertyName(const char* name);

// The quad's geometry: 4 vertices and 6 indices without borders, else the
// 16 and 54 of a nine-slice grid. The texture size scales the borders into
// texture coordinates. Answers the vertex count; the index count is 6 or 54.
constexpr int32_t kGUIMaxVertices = 16;
constexpr int32_t kGUIMaxIndices = 54;
int32_t BuildGUITextureGeometry(const Rectf& screen, const Rectf& source, const GUITextureBorders& borders,
                                ColorRGBA32 colour, float uvScale, int32_t textureWidth, int32_t textureHeight,
                                GUIVertex* vertices, const uint16_t** indices, int32_t* indexCount);

// Writes the geometry into the device's dynamic vertex buffer and draws it
// with the applied pass's channels; nothing when the buffer has no room.
struct ShaderChannelBindings;
void SubmitGUIGeometry(const ShaderChannelBindings& channels, const GUIVertex* vertices, int32_t vertexCount,
                       const uint16_t* indices, int32_t indexCount);
// The 54 indices of the nine-slice grid (rows from the bottom edge).
const uint16_t* GetGUINineSliceIndices();

// The "_MainTex" scale of a texture: (width / GPU width, height / GPU height)
// for a non-power-of-two 2D texture the device cannot use at that size, else
// (1, 1).
void GetGUITextureScale(const Texture& texture, float& scaleX, float& scaleY);

// Logs "DrawGUITexture: texture is null" for no texture. A null material
// draws with the default GUI texture material.
void DrawGUITexture(const Rectf& screen, Texture* texture, const Rectf& source, const GUITextureBorders& borders,
                    ColorRGBA32 colour, float uvScale, Material* material);
void DrawGUITexture(const Rectf& screen, Texture* texture, ColorRGBA32 colour, Material* material);
void DrawGUITexture(const Rectf& screen, Texture* texture, const GUITextureBorders& borders, ColorRGBA32 colour,
                    Material* material);

// The 16 x 16 alpha clip texture "KavelGUIClip": opaque inside, clear on its
// one-pixel border, point filtered and clamped. Made on first use.
Texture2D* GetGUIClipTexture();
// The materials on "Hidden/Internal-GUITextureClip",
// "Hidden/Internal-GUITextureClipText" and "Hidden/Internal-GUITexture";
// null while the shader cannot be found.
Material* GetGUIClipMaterial();
Material* GetGUIClipTextMaterial();
Material* GetGUITextureMaterial();
