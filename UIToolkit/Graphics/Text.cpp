/*
 * Draws a string as glyph quads and keeps them valid when the font's texture is rebuilt. FontData
 * holds the settings, which Text turns into generation settings for two generators, one for
 * drawing and one for measuring. FontUpdateTracker files Texts by font and listens to a single
 * font event; on a rebuild it tells the Texts of that font, which discard their generated vertices
 * and redraw if active. Texts enter the tracker when enabled or given a font and leave it when
 * disabled, so the map and the font of a Text must change together.
 */
#include "UIToolkit/Graphics/Text.h"

#include "Platform/ScriptRuntime/Collections.h"
#include "Platform/ScriptRuntime/Text.h"
#include "ScriptAPI/Core/NewObject.h"
#include "ScriptAPI/Core/Resources.h"
#include "ScriptAPI/Diagnostics/Annotations.h"
#include "ScriptAPI/Math/Mathf.h"
#include "UIToolkit/Layout/Layout.h"
#include "UIToolkit/UIToolkitRegistration.h"

namespace KavelEngine::UI
{
// ---- FontData ----

FontData* FontData::CreateDefault()
{
    // The font itself is not set here, so a Text built on these values generates no glyphs until
    // one is assigned or loaded.
    auto* data = kvapi::NewObject<FontData>();
    data->m_FontSize = 14;
    data->m_FontStyle = FontStyle::Normal;
    data->m_BestFit = false;
    data->m_MinSize = 10;
    data->m_MaxSize = 40;
    data->m_Alignment = TextAnchor::UpperLeft;
    data->m_HorizontalOverflow = HorizontalWrapMode::Wrap;
    data->m_VerticalOverflow = VerticalWrapMode::Truncate;
    data->m_RichText = true;
    data->m_LineSpacing = 1.0f;
    return data;
}

// Restores 0 <= min <= size <= max <= 300 after loading. The font size must be clamped first
// because it bounds the other two: a saved size of 400 with min 10 and max 40 becomes 300, 10 and
// 300.
void FontData::OnAfterDeserialize()
{
    m_FontSize = Mathf::Clamp(m_FontSize, 0, 300);
    m_MinSize = Mathf::Clamp(m_MinSize, 0, m_FontSize);
    m_MaxSize = Mathf::Clamp(m_MaxSize, m_FontSize, 300);
}

// ---- FontUpdateTracker ----

srt::Dictionary<Font*, srt::List<Text*>*>* FontUpdateTracker::get_textsByFont()
{
    if (m_TextsByFont == nullptr)
        m_TextsByFont = kvapi::NewObject<srt::Dictionary<Font*, srt::List<Text*>*>>();
    return m_TextsByFont;
}

namespace
{
Font::TextureRebuiltHandler* RebuildHandler()
{
    // One handler record, so that removing it matches the one added.
    static Font::TextureRebuiltHandler* handler = []
    {
        // The method is looked up by the name given in FontUpdateTracker::RegisterClass, so the
        // two strings must stay the same. There is no target object because the method is static.
        auto* h = static_cast<Font::TextureRebuiltHandler*>(
            srt::DelegateNew(srt::ClassOf<Font::TextureRebuiltHandler>(), nullptr,
                             srt::ClassGetMethodByName(srt::ClassOf<FontUpdateTracker>(), "RebuildTextsOfFont", -1)));
        // The delegate is referred to by a C++ static, and the handle keeps the garbage collector
        // from freeing it.
        srt::GCHandleNew(h);
        return h;
    }();
    return handler;
}
} // namespace

// Files the Text under its current font; a Text without one is skipped. The list is checked before
// adding, so OnEnable and set_font can both call this without listing the Text twice.
void FontUpdateTracker::Track(Text* t)
{
    Font* font = t->get_font();
    if (KavelEngine::Object::op_Equality(font, nullptr))
        return;
    auto* byFont = get_textsByFont();
    srt::List<Text*>* texts = nullptr;
    if (!byFont->TryGetValue(font, texts) || texts == nullptr)
    {
        // One handler serves all fonts, so it is attached when the map goes from empty to its
        // first font. The test must precede set_Item, after which the count is no longer zero.
        if (byFont->get_Count() == 0)
        {
            Font::add_textureRebuilt(RebuildHandler());
            s_Subscribed = true;
        }
        texts = kvapi::NewObject<srt::List<Text*>>();
        texts->ctor();
        byFont->set_Item(font, texts);
    }
    if (!texts->Contains(t))
        texts->Add(t);
}

void FontUpdateTracker::RebuildTextsOfFont(srt::Object* fontObject)
{
    auto* font = static_cast<Font*>(fontObject);
    srt::List<Text*>* texts = nullptr;
    if (font == nullptr || !get_textsByFont()->TryGetValue(font, texts) || texts == nullptr)
        return;
    for (int32_t i = 0; i < texts->get_Count(); ++i)
        texts->get_Item(i)->OnFontTextureRebuilt();
}

// Reverses Track, finding the list through the Text's current font, so it has to run before that
// font is changed. An emptied list is dropped from the map, which lets the count reach zero and
// the handler be removed with the last font.
void FontUpdateTracker::Untrack(Text* t)
{
    Font* font = t->get_font();
    if (KavelEngine::Object::op_Equality(font, nullptr))
        return;
    auto* byFont = get_textsByFont();
    srt::List<Text*>* texts = nullptr;
    if (!byFont->TryGetValue(font, texts) || texts == nullptr)
        return;
    texts->Remove(t);
    if (texts->get_Count() != 0)
        return;
    byFont->Remove(font);
    if (byFont->get_Count() == 0)
    {
        Font::remove_textureRebuilt(RebuildHandler());
        s_Subscribed = false;
    }
}

// ---- Text ----

void Text::ctor()
{
    MaskableGraphic::ctor();
    m_FontData = FontData::CreateDefault();
    m_Text = srt::StringNew("");
    m_QuadScratch = srt::Array<UIVertex>::New(4);
    set_useLegacyMeshGeneration(false);
}

TextGenerator* Text::get_drawGenerator()
{
    if (m_DrawGenerator == nullptr)
    {
        m_DrawGenerator = kvapi::NewObject<TextGenerator>();
        const int32_t length = m_Text != nullptr ? m_Text->length : 0;
        if (length != 0)
            m_DrawGenerator->ctor_capacity(length);
        else
            m_DrawGenerator->ctor();
    }
    return m_DrawGenerator;
}

// Kept apart from the draw generator, so that measuring with other extents does not disturb the
// vertices generated for drawing.
TextGenerator* Text::get_layoutGenerator()
{
    if (m_LayoutGenerator == nullptr)
    {
        m_LayoutGenerator = kvapi::NewObject<TextGenerator>();
        m_LayoutGenerator->ctor();
    }
    return m_LayoutGenerator;
}

// The font's own texture holds the glyphs and therefore comes first, even when a material is
// assigned. Without it an assigned material decides, and the base class is asked when there is no
// material either.
Texture* Text::get_mainTexture_impl()
{
    if (Ref<Font> font = get_font())
        if (Ref<Material> material = font->get_material())
            if (Ref<Texture> texture = material->get_mainTexture())
                return texture.object();
    if (m_Material != nullptr)
        return m_Material->get_mainTexture().object();
    return Graphic::get_mainTexture_impl();
}

void Text::OnFontTextureRebuilt()
{
    // The tracker holds plain pointers, so a destroyed Text may still be listed; it takes itself
    // out here.
    if (IsDestroyed())
    {
        FontUpdateTracker::Untrack(this);
        return;
    }
    // This Text is in the middle of generating its own vertices, and the rebuild came from that,
    // so starting over would be wrong.
    if (m_IgnoreFontRebuild)
        return;
    // A rebuilt texture can place glyphs elsewhere, so the uvs kept in the generator no longer
    // fit. This is done for inactive Texts as well, before they return.
    get_drawGenerator()->Invalidate();
    if (!IsActive())
        return;
    // While the registry is already rebuilding, the mesh is remade at once instead of being queued
    // amid that pass; otherwise it is marked for the next one.
    if (CanvasUpdateRegistry::IsRebuildingGraphics() || CanvasUpdateRegistry::IsRebuildingLayout())
        UpdateGeometry();
    else
        SetAllDirty();
}

Font* Text::get_font()
{
    return m_FontData->m_Font.object();
}

void Text::set_font(Font* value)
{
    if (KavelEngine::Object::op_Equality(m_FontData->m_Font.object(), value))
        return;
    // Untrack has to see the old font and Track the new one; assigning first would leave the Text
    // filed under the old font.
    FontUpdateTracker::Untrack(this);
    m_FontData->m_Font = value;
    FontUpdateTracker::Track(this);
    SetAllDirty();
}

// Null and empty count as the same text and are stored as an empty string. Other values are
// compared by content, so assigning an equal string causes no rebuild.
void Text::set_text_impl(srt::String* value)
{
    if (value == nullptr || value->length == 0)
    {
        if (m_Text == nullptr || m_Text->length == 0)
            return;
        m_Text = srt::StringNew("");
        SetVerticesDirty();
        return;
    }
    if (srt::EqualStrings(m_Text, value, false))
        return;
    m_Text = value;
    SetVerticesDirty();
    SetLayoutDirty();
}

// Common path of the setters below: an unchanged value costs nothing, while a changed one redraws
// the glyphs and, if layoutToo is set, has the layout worked out again.
template <class T> void Text::SetFontDataValue(T& field, T value, bool layoutToo)
{
    if (field == value)
        return;
    field = value;
    SetVerticesDirty();
    if (layoutToo)
        SetLayoutDirty();
}

void Text::set_richText(bool value)
{
    SetFontDataValue(m_FontData->m_RichText, value);
}
void Text::set_bestFit(bool value)
{
    SetFontDataValue(m_FontData->m_BestFit, value);
}
void Text::set_minSize(int32_t value)
{
    SetFontDataValue(m_FontData->m_MinSize, value);
}
void Text::set_maxSize(int32_t value)
{
    SetFontDataValue(m_FontData->m_MaxSize, value);
}
void Text::set_alignment(TextAnchor value)
{
    SetFontDataValue(m_FontData->m_Alignment, value);
}
void Text::set_alignByGeometry(bool value)
{
    SetFontDataValue(m_FontData->m_AlignByGeometry, value, false);
}
void Text::set_fontSize(int32_t value)
{
    SetFontDataValue(m_FontData->m_FontSize, value);
}
void Text::set_horizontalOverflow(HorizontalWrapMode value)
{
    SetFontDataValue(m_FontData->m_HorizontalOverflow, value);
}
void Text::set_verticalOverflow(VerticalWrapMode value)
{
    SetFontDataValue(m_FontData->m_VerticalOverflow, value);
}
void Text::set_lineSpacing(float value)
{
    SetFontDataValue(m_FontData->m_LineSpacing, value);
}
void Text::set_fontStyle(FontStyle value)
{
    SetFontDataValue(m_FontData->m_FontStyle, value);
}

// How many generated units make one local unit; OnPopulateMesh and the preferred sizes divide by
// it. A dynamic font follows the canvas scale, while a fixed-size font is scaled from its own
// size: own size 32 at font size 16 gives 2, which halves the glyph positions. A font size of
// zero, which loading allows, yields 1 and avoids a division by zero.
float Text::get_pixelsPerUnit()
{
    Ref<Canvas> canvas = get_canvas();
    if (canvas == nullptr)
        return 1.0f;
    Ref<Font> font = get_font();
    if (font == nullptr || font->get_dynamic())
        return canvas->get_scaleFactor();
    const int32_t own = font->get_fontSize();
    if (m_FontData->m_FontSize <= 0 || own <= 0)
        return 1.0f;
    return static_cast<float>(own) / static_cast<float>(m_FontData->m_FontSize);
}

TextGenerationSettings Text::BuildTextSettings(Vector2 extents)
{
    TextGenerationSettings s{};
    s.generationExtents = extents;
    Ref<Font> font = get_font();
    // For other fonts the size fields stay zero from the initializer, as their size is reached
    // through get_pixelsPerUnit instead.
    if (font != nullptr && font->get_dynamic())
    {
        s.fontSize = m_FontData->m_FontSize;
        s.resizeTextMinSize = m_FontData->m_MinSize;
        s.resizeTextMaxSize = m_FontData->m_MaxSize;
    }
    s.textAnchor = m_FontData->m_Alignment;
    s.alignByGeometry = m_FontData->m_AlignByGeometry;
    s.scaleFactor = get_pixelsPerUnit();
    s.color = get_color();
    s.font = font.object();
    s.pivot = get_rectTransform()->get_pivot();
    s.richText = m_FontData->m_RichText;
    s.lineSpacing = m_FontData->m_LineSpacing;
    s.fontStyle = m_FontData->m_FontStyle;
    s.resizeTextForBestFit = m_FontData->m_BestFit;
    s.updateBounds = false;
    s.horizontalOverflow = m_FontData->m_HorizontalOverflow;
    s.verticalOverflow = m_FontData->m_VerticalOverflow;
    return s;
}

// The nine anchors are numbered row by row from the top left, so the remainder by 3 gives the
// column and the quotient the row. Anchor 5 is column 2, row 1 and yields (1, 0.5), the middle
// right. Values outside 0 to 8 yield (0, 0).
Vector2 Text::AnchorPivot(TextAnchor anchor)
{
    const int32_t a = static_cast<int32_t>(anchor);
    if (a < 0 || a > 8)
        return Vector2{0.0f, 0.0f};
    constexpr float kColumn[3] = {0.0f, 0.5f, 1.0f};
    constexpr float kRow[3] = {1.0f, 0.5f, 0.0f};
    return Vector2{kColumn[a % 3], kRow[a / 3]};
}

void Text::UpdateGeometry_impl()
{
    if (get_font() != nullptr)
        Graphic::UpdateGeometry_impl();
}

void Text::OnPopulateMesh_impl(VertexHelper* toFill)
{
    if (get_font() == nullptr)
        return;
    // Populate may rebuild the font texture and so call OnFontTextureRebuilt on this very object;
    // the flag makes that call return early.
    m_IgnoreFontRebuild = true;
    const Rect rect = get_rectTransform()->get_rect();
    const TextGenerationSettings settings = BuildTextSettings(Vector2{rect.width, rect.height});
    TextGenerator* generator = get_drawGenerator();
    generator->Populate(get_text(), settings);

    // The point the text is aligned to is pixel-adjusted, and the glyphs are all shifted by the
    // same amount, which keeps their spacing. If 10.3 is adjusted to 10, each vertex moves by
    // -0.3.
    const Vector2 pivot = AnchorPivot(m_FontData->m_Alignment);
    const Vector2 reference{Mathf::Lerp(rect.x, rect.x + rect.width, pivot.x),
                            Mathf::Lerp(rect.y, rect.y + rect.height, pivot.y)};
    const Vector2 adjusted = PixelAdjustPoint(reference);
    const Vector2 offset{adjusted.x - reference.x, adjusted.y - reference.y};
    const bool shift = Vector2::op_Inequality(offset, Vector2{0.0f, 0.0f});

    srt::List<UIVertex>* verts = generator->get_verts();
    const float unitsPerPixel = 1.0f / get_pixelsPerUnit();
    // The last four vertices are not drawn: a list of 12 leaves 8, which make two quads. An empty
    // list gives -4 and the loop does not run.
    const int32_t vertCount = verts->get_Count() - 4;
    toFill->Clear();
    UIVertex* quad = m_QuadScratch->data();
    for (int32_t i = 0; i < vertCount; ++i)
    {
        const int32_t k = i & 3;
        quad[k] = verts->get_Item(i);
        // Scaling comes before the shift, because the offset is already in local units.
        quad[k].position.x *= unitsPerPixel;
        quad[k].position.y *= unitsPerPixel;
        quad[k].position.z *= unitsPerPixel;
        if (shift)
        {
            quad[k].position.x += offset.x;
            quad[k].position.y += offset.y;
        }
        if (k == 3)
            toFill->AddUIVertexQuad(m_QuadScratch);
    }
    m_IgnoreFontRebuild = false;
}

// Measured with zero extents, so the current width of the rect has no influence on the result.
float Text::get_preferredWidth()
{
    const TextGenerationSettings settings = BuildTextSettings(Vector2{0.0f, 0.0f});
    return get_layoutGenerator()->GetPreferredWidth(m_Text, settings) / get_pixelsPerUnit();
}

// The height depends on where lines wrap, so the current rect width goes in and has to be settled
// before this is read.
float Text::get_preferredHeight()
{
    const TextGenerationSettings settings = BuildTextSettings(Vector2{get_rectTransform()->get_rect().width, 0.0f});
    return get_layoutGenerator()->GetPreferredHeight(m_Text, settings) / get_pixelsPerUnit();
}

void Text::UseDefaultFont()
{
    set_font(Resources::GetBuiltinResource<Font>(srt::StringNew(kDefaultFontPath)).object());
}

void Text::OnEnable_impl()
{
    MaskableGraphic::OnEnable_impl();
    // While disabled the Text was not tracked and may have missed a font texture rebuild, so
    // vertices kept from before are discarded.
    get_drawGenerator()->Invalidate();
    FontUpdateTracker::Track(this);
}

void Text::OnDisable_impl()
{
    FontUpdateTracker::Untrack(this);
    MaskableGraphic::OnDisable_impl();
}

// ---- Registration ----

namespace
{
template <class F> auto Former(const char* name)
{
    return kvapi::AttributeFactory<Serialization::FormerlySerializedAsAttribute>(name);
}
} // namespace

// The callback interface lets the clamping in OnAfterDeserialize run on load, and the former names
// let data saved under older field names still load.
void FontData::RegisterClass(srt::ClassBuilder<FontData>& c)
{
    using Former_ = Serialization::FormerlySerializedAsAttribute;
    c.flags(srt::TypeSerializable);
    c.implements<ISerializationCallbackReceiver>();
    c.field<&FontData::m_Font>("m_Font", srt::Private)
        .attribute<SerializeField>()
        .attribute<Former_>(Former<Former_>("font"));
    c.field<&FontData::m_FontSize>("m_FontSize", srt::Private)
        .attribute<SerializeField>()
        .attribute<Former_>(Former<Former_>("fontSize"));
    c.field<&FontData::m_FontStyle>("m_FontStyle", srt::Private)
        .attribute<SerializeField>()
        .attribute<Former_>(Former<Former_>("fontStyle"));
    c.field<&FontData::m_BestFit>("m_BestFit", srt::Private).attribute<SerializeField>();
    c.field<&FontData::m_MinSize>("m_MinSize", srt::Private).attribute<SerializeField>();
    c.field<&FontData::m_MaxSize>("m_MaxSize", srt::Private).attribute<SerializeField>();
    c.field<&FontData::m_Alignment>("m_Alignment", srt::Private)
        .attribute<SerializeField>()
        .attribute<Former_>(Former<Former_>("alignment"));
    c.field<&FontData::m_AlignByGeometry>("m_AlignByGeometry", srt::Private).attribute<SerializeField>();
    c.field<&FontData::m_RichText>("m_RichText", srt::Private)
        .attribute<SerializeField>()
        .attribute<Former_>(Former<Former_>("richText"));
    c.field<&FontData::m_HorizontalOverflow>("m_HorizontalOverflow", srt::Private).attribute<SerializeField>();
    c.field<&FontData::m_VerticalOverflow>("m_VerticalOverflow", srt::Private).attribute<SerializeField>();
    c.field<&FontData::m_LineSpacing>("m_LineSpacing", srt::Private).attribute<SerializeField>();
    c.method<&FontData::CreateDefault>("CreateDefault", srt::Public | srt::MethodStatic);
    c.method<&FontData::OnBeforeSerialize>("OnBeforeSerialize");
    c.method<&FontData::OnAfterDeserialize>("OnAfterDeserialize");
}

void FontUpdateTracker::RegisterClass(srt::ClassBuilder<FontUpdateTracker>& c)
{
    constexpr uint32_t kStatic = srt::Public | srt::MethodStatic;
    // Abstract and sealed together mark a static class. RebuildTextsOfFont is registered although
    // private, because RebuildHandler looks it up by name.
    c.flags(srt::TypeAbstract | srt::TypeSealed);
    c.static_field<&FontUpdateTracker::m_TextsByFont>("m_TextsByFont", srt::Private);
    c.method<&FontUpdateTracker::Track>("Track", kStatic);
    c.method<&FontUpdateTracker::RebuildTextsOfFont>("RebuildTextsOfFont", srt::Private | srt::MethodStatic);
    c.method<&FontUpdateTracker::Untrack>("Untrack", kStatic);
}

void Text::RegisterClass(srt::ClassBuilder<Text>& c)
{
    c.extends<MaskableGraphic>().implements<ILayoutElement>();
    c.attribute<ComponentMenuPathAttribute>(kvapi::AttributeFactory<ComponentMenuPathAttribute>("UI/Text"));
    c.field<&Text::m_FontData>("m_FontData", srt::Private).attribute<SerializeField>();
    c.field<&Text::m_Text>("m_Text", srt::Family).attribute<SerializeField>();
    // The generators, the flag and the scratch quad are working state made at run time, so they
    // are kept out of the saved data.
    c.field<&Text::m_DrawGenerator>("m_DrawGenerator", srt::Private | srt::NotSerialized);
    c.field<&Text::m_LayoutGenerator>("m_LayoutGenerator", srt::Private | srt::NotSerialized);
    c.field<&Text::m_IgnoreFontRebuild>("m_IgnoreFontRebuild", srt::Family | srt::NotSerialized);
    c.field<&Text::m_QuadScratch>("m_QuadScratch", srt::Private | srt::NotSerialized);
    c.constructor<&Text::ctor>(srt::Family);
    c.virtual_method<&Text::get_text_impl>("get_text");
    c.virtual_method<&Text::set_text_impl>("set_text");
    c.method<&Text::get_drawGenerator>("get_drawGenerator");
    c.method<&Text::get_layoutGenerator>("get_layoutGenerator");
    c.method<&Text::get_font>("get_font");
    c.method<&Text::set_font>("set_font");
    c.method<&Text::get_pixelsPerUnit>("get_pixelsPerUnit");
    c.method<&Text::BuildTextSettings>("BuildTextSettings");
    c.method<&Text::AnchorPivot>("AnchorPivot", srt::Public | srt::MethodStatic);
    c.method<&Text::OnFontTextureRebuilt>("OnFontTextureRebuilt");
    c.method<&Text::UseDefaultFont>("UseDefaultFont");
    c.method<&Text::get_richText>("get_richText");
    c.method<&Text::set_richText>("set_richText");
    c.method<&Text::get_bestFit>("get_bestFit");
    c.method<&Text::set_bestFit>("set_bestFit");
    c.method<&Text::get_minSize>("get_minSize");
    c.method<&Text::set_minSize>("set_minSize");
    c.method<&Text::get_maxSize>("get_maxSize");
    c.method<&Text::set_maxSize>("set_maxSize");
    c.method<&Text::get_alignment>("get_alignment");
    c.method<&Text::set_alignment>("set_alignment");
    c.method<&Text::get_alignByGeometry>("get_alignByGeometry");
    c.method<&Text::set_alignByGeometry>("set_alignByGeometry");
    c.method<&Text::get_fontSize>("get_fontSize");
    c.method<&Text::set_fontSize>("set_fontSize");
    c.method<&Text::get_horizontalOverflow>("get_horizontalOverflow");
    c.method<&Text::set_horizontalOverflow>("set_horizontalOverflow");
    c.method<&Text::get_verticalOverflow>("get_verticalOverflow");
    c.method<&Text::set_verticalOverflow>("set_verticalOverflow");
    c.method<&Text::get_lineSpacing>("get_lineSpacing");
    c.method<&Text::set_lineSpacing>("set_lineSpacing");
    c.method<&Text::get_fontStyle>("get_fontStyle");
    c.method<&Text::set_fontStyle>("set_fontStyle");
    c.method<&Text::CalculateLayoutInputHorizontal>("CalculateLayoutInputHorizontal");
    c.method<&Text::CalculateLayoutInputVertical>("CalculateLayoutInputVertical");
    c.method<&Text::get_minWidth>("get_minWidth");
    c.method<&Text::get_preferredWidth>("get_preferredWidth");
    c.method<&Text::get_flexibleWidth>("get_flexibleWidth");
    c.method<&Text::get_minHeight>("get_minHeight");
    c.method<&Text::get_preferredHeight>("get_preferredHeight");
    c.method<&Text::get_flexibleHeight>("get_flexibleHeight");
    c.method<&Text::get_layoutPriority>("get_layoutPriority");
    c.virtual_method<&Text::get_mainTexture_impl>("get_mainTexture");
    c.virtual_method<&Text::UpdateGeometry_impl>("UpdateGeometry", srt::Family);
    c.virtual_method<&Text::OnPopulateMesh_impl>("OnPopulateMesh", srt::Family);
    c.virtual_method<&Text::OnEnable_impl>("OnEnable", srt::Family);
    c.virtual_method<&Text::OnDisable_impl>("OnDisable", srt::Family);
}
} // namespace KavelEngine::UI

namespace kvui
{
void RegisterTextGraphicTypes(srt::ImageBuilder& image)
{
    using namespace KavelEngine;
    using namespace KavelEngine::UI;
    image.add<FontData>("KavelEngine.UI", "FontData");
    image.add<FontUpdateTracker>("KavelEngine.UI", "FontUpdateTracker");
    image.add<Text>("KavelEngine.UI", "Text");
    // The list and dictionary behind the tracker's font map are generic and are registered for
    // exactly these element types.
    image.add_generic<srt::List<Text*>>();
    srt::RegisterDictionary<Font*, srt::List<Text*>*>(image);
}
} // namespace kvui
