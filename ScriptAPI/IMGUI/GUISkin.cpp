/*
 * Keeps the styles of a skin and finds them by name. RebuildStyleTable fills empty built-in slots,
 * then enters the built-in and custom styles into a table that ignores case; FindStyle and
 * GetEnumerator read that table and build it first when it is null, and GetStyle adds a fallback
 * for unknown names. Activate makes a skin the current one, a static that GUIStyle reads too, and
 * then runs the change delegate. The error style is also static and serves every skin.
 */
#include "ScriptAPI/IMGUI/GUISkin.h"

#include "Platform/ScriptRuntime/Text.h"
#include "ScriptAPI/Core/Binding.h"
#include "ScriptAPI/Core/NewObject.h"
#include "ScriptAPI/Diagnostics/Annotations.h"
#include "ScriptAPI/Diagnostics/Debug.h"
#include "ScriptAPI/IMGUI/Event.h"
#include "ScriptAPI/IMGUI/GUIStyle.h"
#include "ScriptAPI/Math/TextFormatter.h"
#include "ScriptAPI/Text/Text.h"

namespace KavelEngine
{
// ---- GUISettings ----

void GUISettings::ctor()
{
    m_WordSelectOnDoubleClick = true;
    m_LineSelectOnTripleClick = true;
    m_CursorColor = Color{1, 1, 1, 1};
    // Negative, so get_cursorFlashSpeed takes the engine's value until a speed is stored.
    m_CursorFlashSpeed = -1.0f;
    m_SelectionColor = Color{0.5f, 0.5f, 1, 1};
}
float GUISettings::Internal_GetCursorFlashSpeed()
{
    return KV_BINDING(float(), "KavelEngine.GUISettings::Internal_GetCursorFlashSpeed()")();
}
float GUISettings::get_cursorFlashSpeed()
{
    // Zero counts as a stored speed and is returned as it is: 0 gives 0, 0.8 gives 0.8, -1 gives
    // the engine's value.
    return m_CursorFlashSpeed >= 0.0f ? m_CursorFlashSpeed : Internal_GetCursorFlashSpeed();
}

// ---- GUISkin ----

namespace
{
struct SlotInfo
{
    GUIStyle* GUISkin::*field;
    const char* name;
};
// The first list entry expands to {&GUISkin::m_box, "box"}, so the accessor name doubles as the
// lookup name.
#define KV_GUISKIN_SLOT_INFO(field, name) {&GUISkin::field, #name},
const SlotInfo kSlots[GUISkin::kSlotCount] = {KV_GUISKIN_SLOTS(KV_GUISKIN_SLOT_INFO)};
#undef KV_GUISKIN_SLOT_INFO
// Slots 1 to 20 as the table visits them: the window before the two text fields.
constexpr int32_t kVisitOrder[GUISkin::kSlotCount] = {1, 2, 3, 4, 7, 5, 6, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20};

GUIStyle* NewStyle()
{
    GUIStyle* style = kvapi::NewObject<GUIStyle>();
    style->ctor();
    return style;
}
} // namespace

void GUISkin::SkinChangedDelegate::Invoke()
{
    EventAction<>::InvokeAll(this);
}

void GUISkin::ctor()
{
    GUISettings* settings = kvapi::NewObject<GUISettings>();
    settings->ctor();
    m_Settings = settings;
    ScriptableObject::ctor();
    m_CustomStyles = kvapi::NewArray<GUIStyle*>(1);
}

GUIStyle*& GUISkin::Slot(int32_t slot)
{
    // Slots count from 1 and the table from 0: slot 7 reads kSlots[6], the window. A slot outside
    // 1 to 20 would index past the table. The reference lets RebuildStyleTable store a new style
    // straight into the field.
    return this->*kSlots[slot - 1].field;
}

void GUISkin::ResetCurrentSkin()
{
    s_CurrentSkin = nullptr;
    // Dropped together with the skin, so the next get_errorStyle makes a new style, which has no
    // red text until a RebuildStyleTable sets it.
    s_ErrorStyle = nullptr;
}

void GUISkin::set_font(Font* value)
{
    m_Font = value;
    // The engine's default font follows the current skin only; another skin's font waits for its
    // Activate.
    if (s_CurrentSkin == Ref<GUISkin>(this))
        GUIStyle::SetDefaultFont(m_Font.object());
    Refresh();
}

GUIStyle* GUISkin::get_errorStyle()
{
    if (s_ErrorStyle == nullptr)
        s_ErrorStyle = NewStyle();
    return s_ErrorStyle;
}

void GUISkin::Refresh()
{
    if (m_CustomStyles == nullptr)
        Debug::Log(srt::StringNew("The skin has no custom styles; its name table holds the built-in styles only."));
    RebuildStyleTable();
}

void GUISkin::RebuildStyleTable()
{
    // The empty slots are filled first, since the second loop calls set_name on the style of each
    // slot.
    for (int32_t slot : kVisitOrder)
        if (Slot(slot) == nullptr)
            Slot(slot) = NewStyle();
    StyleTable* table = kvapi::NewObject<StyleTable>();
    // Ignoring case makes "Button" and "button" one key.
    table->ctor_comparer(srt::StringComparer::get_OrdinalIgnoreCase());
    m_StyleTable = table;
    for (int32_t slot : kVisitOrder)
    {
        srt::String* name = srt::StringNew(kSlots[slot - 1].name);
        GUIStyle* style = Slot(slot);
        table->set_Item(name, style);
        // A style object placed in two slots is entered under both names but keeps the one set
        // last: shared by window and textField it ends up as textField, because slot 7 is visited
        // before slot 5.
        style->set_name(name);
    }
    // Custom styles come after the built-in ones, and set_Item replaces an existing key, so a
    // custom style named "Button" takes the place of the button slot in lookups, though get_button
    // still returns the slot.
    if (m_CustomStyles != nullptr)
        for (uintptr_t i = 0; i < m_CustomStyles->length; ++i)
            if (GUIStyle* style = m_CustomStyles->data()[i])
                table->set_Item(style->get_name(), style);
    GUIStyle* error = get_errorStyle();
    error->set_stretchHeight(true);
    error->get_normal()->set_textColor(Color{1, 0, 0, 1});
}

GUIStyle* GUISkin::FindStyle(srt::String* styleName)
{
    // The engine's equality also counts a destroyed object as null, which a plain pointer test
    // would miss.
    if (Object::op_Equality(this, nullptr))
    {
        Debug::LogError(srt::StringNew("A destroyed skin holds no styles."));
        return nullptr;
    }
    if (m_StyleTable == nullptr)
        RebuildStyleTable();
    GUIStyle* style = nullptr;
    m_StyleTable->TryGetValue(styleName, style);
    return style;
}

GUIStyle* GUISkin::GetStyle(srt::String* styleName)
{
    if (GUIStyle* style = FindStyle(styleName))
        return style;
    auto* parts = kvapi::NewArray<srt::String*>(6);
    parts->data()[0] = srt::StringNew("There is no style named '");
    parts->data()[1] = styleName;
    parts->data()[2] = srt::StringNew("' in the skin '");
    parts->data()[3] = get_name();
    parts->data()[4] = srt::StringNew("'; event: ");
    parts->data()[5] = kvapi::FormatValues("{0}", {srt::Box(srt::Checked(Event::get_current())->get_type())});
    Debug::LogWarning(srt::StringOps::Concat(parts));
    return get_errorStyle();
}

void GUISkin::Activate()
{
    // The skin is current and its font is set before the delegate runs, so subscribers see the new
    // state.
    s_CurrentSkin = this;
    GUIStyle::SetDefaultFont(m_Font.object());
    if (SkinChangedDelegate* changed = s_SkinChanged)
        changed->Invoke();
}

srt::Object* GUISkin::GetEnumerator()
{
    if (m_StyleTable == nullptr)
        RebuildStyleTable();
    // The values are copied to a list, so a rebuild during the walk does not disturb it. A style
    // held under two names is listed twice.
    auto* styles = kvapi::NewObject<srt::ArrayList>();
    styles->ctor();
    for (auto entry : *m_StyleTable)
        styles->Add(entry.value);
    return styles->GetEnumerator();
}

void GUISettings::RegisterClass(srt::ClassBuilder<GUISettings>& c)
{
    // Stored inside its skin.
    c.flags(srt::TypeSealed);
    c.flags(srt::TypeSerializable);
    c.field<&GUISettings::m_WordSelectOnDoubleClick>("m_WordSelectOnDoubleClick", srt::Private)
        .attribute<SerializeField>();
    c.field<&GUISettings::m_LineSelectOnTripleClick>("m_LineSelectOnTripleClick", srt::Private)
        .attribute<SerializeField>();
    c.field<&GUISettings::m_CursorColor>("m_CursorColor", srt::Private).attribute<SerializeField>();
    c.field<&GUISettings::m_CursorFlashSpeed>("m_CursorFlashSpeed", srt::Private).attribute<SerializeField>();
    c.field<&GUISettings::m_SelectionColor>("m_SelectionColor", srt::Private).attribute<SerializeField>();
    c.constructor<&GUISettings::ctor>();
    c.method<&GUISettings::Internal_GetCursorFlashSpeed>("Internal_GetCursorFlashSpeed", srt::Private);
    c.method<&GUISettings::get_cursorColor>("get_cursorColor");
    c.method<&GUISettings::get_cursorFlashSpeed>("get_cursorFlashSpeed");
    c.method<&GUISettings::get_selectionColor>("get_selectionColor");
}

void GUISkin::SkinChangedDelegate::RegisterClass(srt::ClassBuilder<SkinChangedDelegate>& c)
{
    c.extends<srt::MulticastDelegate>();
    c.flags(srt::TypeSealed);
    c.method<&SkinChangedDelegate::Invoke>("Invoke");
}

void GUISkin::RegisterClass(srt::ClassBuilder<GUISkin>& c)
{
    c.extends<ScriptableObject>();
    c.flags(srt::TypeSealed);
    c.field<&GUISkin::m_Font>("m_Font", srt::Private).attribute<SerializeField>();
// Each slot registers its private field under the member name and a public getter and setter:
// m_box, get_box and set_box.
#define KV_GUISKIN_REGISTER(member, accessor)                                                                          \
    c.field<&GUISkin::member>(#member, srt::Private).attribute<SerializeField>();                                      \
    c.method<&GUISkin::get_##accessor>("get_" #accessor);                                                              \
    c.method<&GUISkin::set_##accessor>("set_" #accessor);
    KV_GUISKIN_SLOTS(KV_GUISKIN_REGISTER)
#undef KV_GUISKIN_REGISTER
    c.field<&GUISkin::m_CustomStyles>("m_CustomStyles", srt::Private).attribute<SerializeField>();
    c.field<&GUISkin::m_Settings>("m_Settings", srt::Private).attribute<SerializeField>();
    // Without SerializeField, unlike the instance fields above: the table is derived data that
    // RebuildStyleTable makes again from the slots and the custom styles.
    c.field<&GUISkin::m_StyleTable>("m_StyleTable", srt::Private);
    c.static_field<&GUISkin::s_ErrorStyle>("s_ErrorStyle", srt::Private);
    c.static_field<&GUISkin::s_SkinChanged>("s_SkinChanged", srt::Private);
    c.static_field<&GUISkin::s_CurrentSkin>("s_CurrentSkin", srt::Private);
    c.constructor<&GUISkin::ctor>();
    c.method<&GUISkin::OnEnable>("OnEnable", srt::Private);
    c.method<&GUISkin::ResetCurrentSkin>("ResetCurrentSkin", srt::Private);
    c.method<&GUISkin::get_font>("get_font");
    c.method<&GUISkin::set_font>("set_font");
    c.method<&GUISkin::get_customStyles>("get_customStyles");
    c.method<&GUISkin::set_customStyles>("set_customStyles");
    c.method<&GUISkin::get_settings>("get_settings");
    c.method<&GUISkin::get_errorStyle>("get_errorStyle");
    c.method<&GUISkin::Refresh>("Refresh", srt::Private);
    c.method<&GUISkin::RebuildStyleTable>("RebuildStyleTable", srt::Private);
    c.method<&GUISkin::FindStyle>("FindStyle");
    c.method<&GUISkin::GetStyle>("GetStyle");
    c.method<&GUISkin::Activate>("Activate", srt::Private);
    c.method<&GUISkin::GetEnumerator>("GetEnumerator");
}
} // namespace KavelEngine

namespace kvapi
{
void RegisterGUISkinTypes(srt::ImageBuilder& image)
{
    using namespace KavelEngine;
    image.add<GUISettings>("KavelEngine", "GUISettings");
    image.add<GUISkin>("KavelEngine", "GUISkin");
    image.add_nested<GUISkin, GUISkin::SkinChangedDelegate>("SkinChangedDelegate");
    srt::RegisterDictionary<srt::String*, GUIStyle*>(image);
}
} // namespace kvapi
