#pragma once

#include "ScriptAPI/Text/Text.h"
#include "UIToolkit/Core/MaskableGraphic.h"

#include <cstdint>

namespace KavelEngine::UI
{
// The typographic settings of a text, as stored.
struct FontData : srt::Object
{
    KV_CLASS(FontData);
    Ref<Font> m_Font;
    int32_t m_FontSize;
    FontStyle m_FontStyle;
    bool m_BestFit;
    int32_t m_MinSize;
    int32_t m_MaxSize;
    TextAnchor m_Alignment;
    bool m_AlignByGeometry;
    bool m_RichText;
    HorizontalWrapMode m_HorizontalOverflow;
    VerticalWrapMode m_VerticalOverflow;
    float m_LineSpacing;

    static FontData* CreateDefault();
    // Stored sizes are brought back into 0..300 with min <= size <= max.
    void OnBeforeSerialize() {}
    void OnAfterDeserialize();
};

struct Text;

// Which texts draw with which font, so that a font atlas rebuild re-lays
// them; subscribed to the rebuild event exactly while any font is tracked.
struct FontUpdateTracker : srt::Object
{
    KV_CLASS(FontUpdateTracker);
    static inline srt::Dictionary<Font*, srt::List<Text*>*>* m_TextsByFont = nullptr;
    static srt::Dictionary<Font*, srt::List<Text*>*>* get_textsByFont();
    static void Track(Text* t);
    static void Untrack(Text* t);
    static void RebuildTextsOfFont(srt::Object* font);
    static bool IsSubscribed() { return s_Subscribed; }

    static inline bool s_Subscribed = false;
};

// A string laid out by the text generator and drawn as glyph quads.
struct Text : MaskableGraphic
{
    KV_CLASS(Text);
    FontData* m_FontData;
    srt::String* m_Text;
    TextGenerator* m_DrawGenerator;
    TextGenerator* m_LayoutGenerator;
    bool m_IgnoreFontRebuild;
    srt::Array<UIVertex>* m_QuadScratch;

    // The built-in font resource the default font comes from.
    static constexpr const char* kDefaultFontPath = "Arial.ttf";

    void ctor();

    KV_VIRTUAL(srt::String*, get_text, (), ());
    KV_VIRTUAL(void, set_text, (srt::String * value), (value));
    srt::String* get_text_impl() { return m_Text; }
    void set_text_impl(srt::String* value);

    TextGenerator* get_drawGenerator();
    TextGenerator* get_layoutGenerator();
    Font* get_font();
    void set_font(Font* value);
    float get_pixelsPerUnit();
    TextGenerationSettings BuildTextSettings(Vector2 extents);
    static Vector2 AnchorPivot(TextAnchor anchor);
    void OnFontTextureRebuilt();
    void UseDefaultFont();

    bool get_richText() { return m_FontData->m_RichText; }
    void set_richText(bool value);
    bool get_bestFit() { return m_FontData->m_BestFit; }
    void set_bestFit(bool value);
    int32_t get_minSize() { return m_FontData->m_MinSize; }
    void set_minSize(int32_t value);
    int32_t get_maxSize() { return m_FontData->m_MaxSize; }
    void set_maxSize(int32_t value);
    TextAnchor get_alignment() { return m_FontData->m_Alignment; }
    void set_alignment(TextAnchor value);
    bool get_alignByGeometry() { return m_FontData->m_AlignByGeometry; }
    void set_alignByGeometry(bool value);
    int32_t get_fontSize() { return m_FontData->m_FontSize; }
    void set_fontSize(int32_t value);
    HorizontalWrapMode get_horizontalOverflow() { return m_FontData->m_HorizontalOverflow; }
    void set_horizontalOverflow(HorizontalWrapMode value);
    VerticalWrapMode get_verticalOverflow() { return m_FontData->m_VerticalOverflow; }
    void set_verticalOverflow(VerticalWrapMode value);
    float get_lineSpacing() { return m_FontData->m_LineSpacing; }
    void set_lineSpacing(float value);
    FontStyle get_fontStyle() { return m_FontData->m_FontStyle; }
    void set_fontStyle(FontStyle value);

    // Layout element answers.
    void CalculateLayoutInputHorizontal() {}
    void CalculateLayoutInputVertical() {}
    float get_minWidth() { return 0.0f; }
    float get_preferredWidth();
    float get_flexibleWidth() { return -1.0f; }
    float get_minHeight() { return 0.0f; }
    float get_preferredHeight();
    float get_flexibleHeight() { return -1.0f; }
    int32_t get_layoutPriority() { return 0; }

    Texture* get_mainTexture_impl();
    void UpdateGeometry_impl();
    void OnPopulateMesh_impl(VertexHelper* toFill);
    void OnEnable_impl();
    void OnDisable_impl();

private:
    // Marks vertices then layout dirty when the value differs.
    template <class T> void SetFontDataValue(T& field, T value, bool layoutToo = true);
};
} // namespace KavelEngine::UI
