#pragma once

#include "Platform/ScriptRuntime/List.h"
#include "Platform/ScriptRuntime/Registration.h"
#include "ScriptAPI/Core/Behaviour.h"
#include "ScriptAPI/Core/Component.h"
#include "ScriptAPI/Core/Object.h"
#include "ScriptAPI/Events/EventAction.h"
#include "ScriptAPI/Math/Color.h"
#include "ScriptAPI/Math/Rect.h"
#include "ScriptAPI/Math/Vector2.h"
#include "ScriptAPI/UI/Canvas.h"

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

enum class FontStyle : int32_t
{
    Normal = 0,
    Bold = 1,
    Italic = 2,
    BoldAndItalic = 3,
};

// Where a text sits in its box: rows upper, middle, lower; columns left,
// centre, right.
enum class TextAnchor : int32_t
{
    UpperLeft = 0,
    UpperCenter = 1,
    UpperRight = 2,
    MiddleLeft = 3,
    MiddleCenter = 4,
    MiddleRight = 5,
    LowerLeft = 6,
    LowerCenter = 7,
    LowerRight = 8,
};

enum class HorizontalWrapMode : int32_t
{
    Wrap = 0,
    Overflow = 1,
};

enum class VerticalWrapMode : int32_t
{
    Truncate = 0,
    Overflow = 1,
};

// A font asset with its glyph-texture rebuilt notifications.
struct Font : Object
{
    KV_CLASS(Font);

    // Called with no argument after this font's texture was rebuilt.
    struct FontTextureRebuildCallback : srt::MulticastDelegate
    {
        KV_CLASS(FontTextureRebuildCallback);
        void Invoke();
    };
    // Handlers of every font's rebuild; each takes the rebuilt font.
    using TextureRebuiltHandler = EventAction<srt::Object*>;

    FontTextureRebuildCallback* m_FontTextureRebuildCallback;

    static inline TextureRebuiltHandler* textureRebuilt = nullptr;

    static void add_textureRebuilt(TextureRebuiltHandler* handler);
    static void remove_textureRebuilt(TextureRebuiltHandler* handler);
    // The engine's entry after a font texture was rebuilt: the static
    // handlers first, then the font's own callback.
    static void InvokeTextureRebuilt_Internal(Font* font);

    // Bindings.
    Ref<Material> get_material();
    bool HasCharacter(char16_t c);
    bool get_dynamic();
    int32_t get_fontSize();
};
static_assert(sizeof(Font) == sizeof(Object) + 8);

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

// The parameters of one text layout. Equals compares every field except
// generateOutOfBounds, the floats approximately.
struct TextGenerationSettings
{
    KV_CLASS(TextGenerationSettings);
    Ref<Font> font;
    Color color;
    int32_t fontSize;
    float lineSpacing;
    bool richText;
    float scaleFactor;
    FontStyle fontStyle;
    TextAnchor textAnchor;
    bool alignByGeometry;
    bool resizeTextForBestFit;
    int32_t resizeTextMinSize;
    int32_t resizeTextMaxSize;
    bool updateBounds;
    VerticalWrapMode verticalOverflow;
    HorizontalWrapMode horizontalOverflow;
    Vector2 generationExtents;
    Vector2 pivot;
    bool generateOutOfBounds;

    bool Equals(TextGenerationSettings other) const;
    static bool CompareColors(Color left, Color right);
    static bool CompareVector2(Vector2 left, Vector2 right);
    bool operator==(const TextGenerationSettings&) const = delete;
};

// Lays a string out with a font through the engine and keeps the last
// result, so asking again with the same text and settings costs nothing.
struct TextGenerator : srt::Object
{
    KV_CLASS(TextGenerator);
    srt::IntPtr m_Ptr;
    srt::String* m_LastString;
    TextGenerationSettings m_LastSettings;
    bool m_HasGenerated;
    bool m_LastValid;
    srt::List<UIVertex>* m_Verts;
    srt::List<UICharInfo>* m_Characters;
    srt::List<UILineInfo>* m_Lines;
    bool m_CachedVerts;
    bool m_CachedCharacters;
    bool m_CachedLines;

    static constexpr int32_t kDefaultCapacity = 50;

    void ctor() { ctor_capacity(kDefaultCapacity); }
    void ctor_capacity(int32_t initialCapacity);
    void Dispose();
    void Finalize();
    void Invalidate() { m_HasGenerated = false; }
    bool Populate(srt::String* str, TextGenerationSettings settings);
    float GetPreferredWidth(srt::String* str, TextGenerationSettings settings);
    float GetPreferredHeight(srt::String* str, TextGenerationSettings settings);
    Rect get_rectExtents();
    srt::List<UIVertex>* get_verts();
    srt::List<UICharInfo>* get_characters();
    srt::List<UILineInfo>* get_lines();
    void GetVertices(srt::List<UIVertex>* vertices) { GetVerticesInternal(vertices); }
    void GetCharacters(srt::List<UICharInfo>* characters) { GetCharactersInternal(characters); }
    void GetLines(srt::List<UILineInfo>* lines) { GetLinesInternal(lines); }
    int32_t get_characterCountVisible();

    // Bindings; a released generator raises NullReferenceException "GetRef".
    void Init();
    void Dispose_cpp();
    bool Populate_Internal(srt::String* str, Font* font, Color color, int32_t fontSize, float scaleFactor,
                           float lineSpacing, FontStyle style, bool richText, bool resizeTextForBestFit,
                           int32_t resizeTextMinSize, int32_t resizeTextMaxSize, VerticalWrapMode verticalOverFlow,
                           HorizontalWrapMode horizontalOverflow, bool updateBounds, TextAnchor anchor, Vector2 extents,
                           Vector2 pivot, bool generateOutOfBounds, bool alignByGeometry);
    int32_t get_vertexCount();
    int32_t get_characterCount();
    int32_t get_lineCount();
    void GetVerticesInternal(srt::Object* vertices);
    void GetCharactersInternal(srt::Object* characters);
    void GetLinesInternal(srt::Object* lines);

private:
    bool PopulateAlways(srt::String* str, TextGenerationSettings settings);
    TextGenerationSettings ValidatedSettings(TextGenerationSettings settings);
};

// A 3D text component: every member reads or writes the engine component.
struct TextMesh : Component
{
    KV_CLASS(TextMesh);

    srt::String* get_text();
    void set_text(srt::String* value);
    Ref<Font> get_font();
    void set_font(Font* value);
    TextAlignment get_alignment();
    void set_alignment(TextAlignment value);
};
static_assert(sizeof(TextMesh) == sizeof(Object));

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
// TextAlignment, the layout enums, Font, UICharInfo, UILineInfo, the text
// generator and its settings, TextMesh, GUIElement and GUIText.
void RegisterTextTypes(srt::ImageBuilder& image);
} // namespace kvapi
