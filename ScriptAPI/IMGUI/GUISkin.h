#pragma once

#include "Platform/ScriptRuntime/Collections.h"
#include "Platform/ScriptRuntime/Corlib.h"
#include "Platform/ScriptRuntime/Registration.h"
#include "ScriptAPI/Core/ScriptableObject.h"
#include "ScriptAPI/Math/Color.h"

#include <cstdint>

// The twenty built-in slots in storage order: field, accessor and lookup name.
#define KV_GUISKIN_SLOTS(X) \
    X(m_box, box) \
    X(m_button, button) \
    X(m_toggle, toggle) \
    X(m_label, label) \
    X(m_textField, textField) \
    X(m_textArea, textArea) \
    X(m_window, window) \
    X(m_horizontalSlider, horizontalSlider) \
    X(m_horizontalSliderThumb, horizontalSliderThumb) \
    X(m_verticalSlider, verticalSlider) \
    X(m_verticalSliderThumb, verticalSliderThumb) \
    X(m_horizontalScrollbar, horizontalScrollbar) \
    X(m_horizontalScrollbarThumb, horizontalScrollbarThumb) \
    X(m_horizontalScrollbarLeftButton, horizontalScrollbarLeftButton) \
    X(m_horizontalScrollbarRightButton, horizontalScrollbarRightButton) \
    X(m_verticalScrollbar, verticalScrollbar) \
    X(m_verticalScrollbarThumb, verticalScrollbarThumb) \
    X(m_verticalScrollbarUpButton, verticalScrollbarUpButton) \
    X(m_verticalScrollbarDownButton, verticalScrollbarDownButton) \
    X(m_scrollView, scrollView)

namespace KavelEngine
{
struct Font;
struct GUIStyle;

// Text cursor and selection settings of a skin.
struct GUISettings : srt::Object
{
    KV_CLASS(GUISettings);
    bool m_WordSelectOnDoubleClick;
    bool m_LineSelectOnTripleClick;
    Color m_CursorColor;
    float m_CursorFlashSpeed;
    Color m_SelectionColor;

    void ctor();
    // Binding: the engine's blink period.
    static float Internal_GetCursorFlashSpeed();
    Color get_cursorColor() { return m_CursorColor; }
    // A negative stored speed asks the engine.
    float get_cursorFlashSpeed();
    Color get_selectionColor() { return m_SelectionColor; }
};

// The look of the immediate-mode GUI: a font, twenty built-in styles, custom
// styles found by name and the text settings.
struct GUISkin : ScriptableObject
{
    KV_CLASS(GUISkin);
    static constexpr int32_t kSlotCount = 20;
    using StyleTable = srt::Dictionary<srt::String*, GUIStyle*>;

    struct SkinChangedDelegate : srt::MulticastDelegate
    {
        KV_CLASS(SkinChangedDelegate);
        void Invoke();
    };

    Ref<Font> m_Font;
#define KV_GUISKIN_FIELD(field, name) GUIStyle* field;
    KV_GUISKIN_SLOTS(KV_GUISKIN_FIELD)
#undef KV_GUISKIN_FIELD
    srt::Array<GUIStyle*>* m_CustomStyles;
    GUISettings* m_Settings;
    StyleTable* m_StyleTable;

    static inline GUIStyle* s_ErrorStyle = nullptr;
    static inline SkinChangedDelegate* s_SkinChanged = nullptr;
    static inline Ref<GUISkin> s_CurrentSkin = nullptr;


    void ctor();
    void OnEnable() { Refresh(); }
    static void ResetCurrentSkin();
    Ref<Font> get_font() { return m_Font; }
    void set_font(Font* value);
    // Plain field access; the name table sees a change only at the next Refresh.
#define KV_GUISKIN_ACCESSORS(field, name)                                                                              \
    GUIStyle* get_##name() { return field; }                                                                           \
    void set_##name(GUIStyle* value) { field = value; }
    KV_GUISKIN_SLOTS(KV_GUISKIN_ACCESSORS)
#undef KV_GUISKIN_ACCESSORS
    // Slot 1 to 20 in storage order.
    GUIStyle*& Slot(int32_t slot);
    srt::Array<GUIStyle*>* get_customStyles() { return m_CustomStyles; }
    void set_customStyles(srt::Array<GUIStyle*>* value) { m_CustomStyles = value; }
    GUISettings* get_settings() { return m_Settings; }
    static GUIStyle* get_errorStyle();
    void Refresh();
    void RebuildStyleTable();
    GUIStyle* FindStyle(srt::String* styleName);
    GUIStyle* GetStyle(srt::String* styleName);
    void Activate();
    srt::Object* GetEnumerator();
};
} // namespace KavelEngine
