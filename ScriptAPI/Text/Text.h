#pragma once

#include "Platform/ScriptRuntime/Registration.h"
#include "ScriptAPI/Core/Behaviour.h"
#include "ScriptAPI/Core/Object.h"
#include "ScriptAPI/Math/Vector2.h"

#include <cstdint>

namespace srt
{
class ImageBuilder;
} // namespace srt

namespace KavelEngine
{
// How the lines of a text line up: 0 left, 1 centre, 2 right.
enum class TextAlignment : int32_t
{
    Left = 0,
    Center = 1,
    Right = 2,
};

// A font asset; its members come with the text generator's classes.
struct Font : Object
{
    KV_CLASS(Font);
};
static_assert(sizeof(Font) == sizeof(Object));

// A character of a generated text: the top-left corner of its cell and its
// advance. Filled by the engine; the script side never reads the fields.
struct UICharInfo
{
    KV_CLASS(UICharInfo);
    Vector2 cursorPosition;
    float width;
};
static_assert(sizeof(UICharInfo) == 12);

// A line of a generated text: its first character, its height and its top.
struct UILineInfo
{
    KV_CLASS(UILineInfo);
    int32_t startCharacter;
    int32_t height;
    float top;
};
static_assert(sizeof(UILineInfo) == 12);

// The base of the flat screen-space elements.
struct GUIElement : Behaviour
{
    KV_CLASS(GUIElement);
};
static_assert(sizeof(GUIElement) == sizeof(Object));

// A screen-space text: every member reads or writes the engine component.
struct GUIText : GUIElement
{
    KV_CLASS(GUIText);

    srt::String* get_text();
    void set_text(srt::String* value);
    Ref<Font> get_font();
    // Null clears the font.
    void set_font(Font* value);
    TextAlignment get_alignment();
    void set_alignment(TextAlignment value);
};
static_assert(sizeof(GUIText) == sizeof(Object));
} // namespace KavelEngine

namespace kvapi
{
// TextAlignment, Font, UICharInfo, UILineInfo, GUIElement and GUIText.
void RegisterTextTypes(srt::ImageBuilder& image);
} // namespace kvapi
