#pragma once

#include "Platform/ScriptRuntime/Registration.h"
#include "ScriptAPI/Core/Component.h"
#include "ScriptAPI/Math/Color.h"
#include "ScriptAPI/Math/Rect.h"
#include "ScriptAPI/Math/Vector2.h"
#include "ScriptAPI/Math/Vector4.h"

#include <cstdint>

// The engine's names of the records that cross by address.
struct ColorRGBA;
struct Rectf;
struct Vector4f;

namespace KavelEngine
{
struct Material;
struct Texture2D;

enum class SpriteMeshType : int32_t
{
    FullRect = 0,
    Tight = 1,
};

// A component that draws: its materials and its place in the sorting.
struct Renderer : Component
{
    KV_CLASS(Renderer);

    bool get_enabled();
    void set_enabled(bool value);
    // The renderer's own copy of its first material, made on first access.
    Ref<Material> get_material();
    // The first material as assigned; null when the renderer has none.
    Ref<Material> get_sharedMaterial();
    void set_sharedMaterial(Material* value);
    srt::String* get_sortingLayerName();
    void set_sortingLayerName(srt::String* value);
    int32_t get_sortingLayerID();
    void set_sortingLayerID(int32_t value);
    // Kept as a signed 16-bit number: 40000 reads back as -25536.
    int32_t get_sortingOrder();
    void set_sortingOrder(int32_t value);
};
static_assert(sizeof(Renderer) == sizeof(Object));

// A rectangle of a texture drawn as a 2D shape.
struct Sprite : Object
{
    KV_CLASS(Sprite);

    // Bindings.
    static Ref<Sprite> INTERNAL_CALL_Create(Texture2D* texture, Rect& rect, Vector2& pivot, float pixelsPerUnit,
                                            uint32_t extrude, SpriteMeshType meshType, Vector4& border);
    void INTERNAL_get_rect(Rect& value);
    float get_pixelsPerUnit();
    Ref<Texture2D> get_texture();
    Ref<Texture2D> get_associatedAlphaSplitTexture();
    void INTERNAL_get_textureRect(Rect& value);
    void INTERNAL_get_border(Vector4& value);

    // Null for a null texture; a rectangle past the texture raises
    // ArgumentException.
    static Ref<Sprite> Create(Texture2D* texture, Rect rect, Vector2 pivot);
    Rect get_rect();
    // Raises for a sprite packed tightly into an atlas.
    Rect get_textureRect();
    // Left, bottom, right, top in pixels.
    Vector4 get_border();
};
static_assert(sizeof(Sprite) == sizeof(Object));

// Draws one sprite with a tint.
struct SpriteRenderer : Renderer
{
    KV_CLASS(SpriteRenderer);

    // Bindings.
    Ref<Sprite> GetSprite_INTERNAL();
    void SetSprite_INTERNAL(Sprite* sprite);
    void INTERNAL_get_color(Color& value);
    void INTERNAL_set_color(Color& value);

    Ref<Sprite> get_sprite() { return GetSprite_INTERNAL(); }
    void set_sprite(Sprite* value) { SetSprite_INTERNAL(value); }
    Color get_color();
    void set_color(Color value);
};
static_assert(sizeof(SpriteRenderer) == sizeof(Object));

// A sorting layer, by its unique id.
struct SortingLayer
{
    KV_CLASS(SortingLayer);
    int32_t m_Id;

    // The layer's place counted from the default layer (earlier layers are
    // negative); 0 for id 0 and for an id that names no layer.
    static int32_t GetLayerValueFromID(int32_t id);
};
static_assert(sizeof(SortingLayer) == 4);

namespace Sprites
{
// The sprite measurements sliced and tiled images are built from.
struct DataUtility : srt::Object
{
    KV_CLASS(DataUtility);

    // Bindings.
    static void INTERNAL_CALL_GetInnerUV(Sprite* sprite, Vector4& output);
    static void INTERNAL_CALL_GetOuterUV(Sprite* sprite, Vector4& output);
    static void INTERNAL_CALL_GetPadding(Sprite* sprite, Vector4& output);
    static void Internal_GetMinSize(Sprite* sprite, Vector2& output);

    static Vector4 GetInnerUV(Sprite* sprite);
    static Vector4 GetOuterUV(Sprite* sprite);
    static Vector4 GetPadding(Sprite* sprite);
    // (left + right, bottom + top) of the border.
    static Vector2 GetMinSize(Sprite* sprite);
};
} // namespace Sprites
} // namespace KavelEngine

namespace kvapi
{
// Renderers, sprites, sprite renderers, sprite measurements and sorting layers.
void RegisterRendererTypes(srt::ImageBuilder& image);
} // namespace kvapi
