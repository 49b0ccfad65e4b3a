#pragma once

#include "Platform/ScriptRuntime/Corlib.h"
#include "Platform/ScriptRuntime/Registration.h"
#include "ScriptAPI/Core/Behaviour.h"
#include "ScriptAPI/Math/Vector3.h"
#include "ScriptAPI/Text/Text.h"

namespace srt
{
class ImageBuilder;
}

namespace KavelEngine
{
struct Texture;

// A screen-space texture: the texture is read and written on the engine component.
struct GUITexture : GUIElement
{
    KV_CLASS(GUITexture);

    Ref<Texture> get_texture();
    // Null removes the texture.
    void set_texture(Texture* value);
};
static_assert(sizeof(GUITexture) == sizeof(Object));

// The component of a camera that draws the screen elements and finds the one
// under a screen point.
struct GUILayer : Behaviour
{
    KV_CLASS(GUILayer);

    // Binding.
    static Ref<GUIElement> INTERNAL_CALL_HitTest(GUILayer* self, Vector3& screenPosition);
    // The topmost element under the point, or null; only x and y count.
    Ref<GUIElement> HitTest(Vector3 screenPosition) { return INTERNAL_CALL_HitTest(this, screenPosition); }
};
static_assert(sizeof(GUILayer) == sizeof(Object));
} // namespace KavelEngine

namespace kvapi
{
void RegisterGUIElementTypes(srt::ImageBuilder& image);
} // namespace kvapi
