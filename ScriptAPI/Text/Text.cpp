/*
 * Connects the script-side text classes to the engine: GUIText, Font, TextGenerator and TextMesh
 * turn their objects into engine handles, call an engine function chosen by its signature string,
 * and convert the result back. TextGenerator adds state of its own. It remembers the last string
 * and settings so that an equal request skips generation, and it fetches vertices, characters and
 * lines only when they are asked for after a new generation. Measuring the preferred width or
 * height goes through the same Populate path, so it replaces the remembered result. Font also
 * relays texture rebuilds to script handlers, and the end of the code registers the types, their
 * members and the enums under their script-visible names.
 */
#include "ScriptAPI/Text/Text.h"

#include "Platform/ScriptRuntime/Text.h"
#include "ScriptAPI/Core/Binding.h"
#include "ScriptAPI/Core/NewObject.h"
#include "ScriptAPI/Diagnostics/Debug.h"
#include "ScriptAPI/Math/Mathf.h"
#include "ScriptAPI/Rendering/Material.h"

#include <algorithm>

// The engine's records that bindings exchange by address.
struct ColorRGBA;
struct Rectf;

namespace KavelEngine
{
using kvapi::FromBinding;
using kvapi::ToBinding;

// ToBinding and FromBinding convert between script objects and engine handles, a pattern the
// object-valued accessors below share. The C++ function type and the signature string are written
// separately, so a change to one has to be matched in the other.
srt::String* GUIText::get_text()
{
    return FromBinding<srt::String>(
        KV_BINDING(ScriptingObject * (ScriptingObject*), "KavelEngine.GUIText::get_text()")(ToBinding(this)));
}

void GUIText::set_text(srt::String* value)
{
    KV_BINDING(void(ScriptingObject*, ScriptingObject*), "KavelEngine.GUIText::set_text(System.String)")
    (ToBinding(this), ToBinding(value));
}

Ref<Font> GUIText::get_font()
{
    return FromBinding<Font>(
        KV_BINDING(ScriptingObject * (ScriptingObject*), "KavelEngine.GUIText::get_font()")(ToBinding(this)));
}

void GUIText::set_font(Font* value)
{
    KV_BINDING(void(ScriptingObject*, ScriptingObject*), "KavelEngine.GUIText::set_font(KavelEngine.Font)")
    (ToBinding(this), ToBinding(value));
}

// The enum crosses the boundary as int32_t in both directions and is cast without a range check,
// so the numeric values of TextAlignment have to agree with the engine's.
TextAlignment GUIText::get_alignment()
{
    return static_cast<TextAlignment>(
        KV_BINDING(int32_t(ScriptingObject*), "KavelEngine.GUIText::get_alignment()")(ToBinding(this)));
}

void GUIText::set_alignment(TextAlignment value)
{
    KV_BINDING(void(ScriptingObject*, int32_t), "KavelEngine.GUIText::set_alignment(KavelEngine.TextAlignment)")
    (ToBinding(this), static_cast<int32_t>(value));
}

// ---- Font ----

void Font::FontTextureRebuildCallback::Invoke()
{
    // The callback carries no arguments, so the argument-free EventAction<> runs it. It is told
    // that a rebuild happened, not for which font, unlike the textureRebuilt handlers.
    EventAction<>::InvokeAll(this);
}

namespace
{
// Combine and Remove return a plain Delegate, so the result is checked before it is narrowed to
// the handler type. Null passes through, because removing the last handler leaves an empty list. A
// wrong type raises before the caller's assignment, so textureRebuilt keeps its previous value.
Font::TextureRebuiltHandler* AsTextureRebuiltHandler(srt::Delegate* combined)
{
    if (combined != nullptr && !srt::ObjectIsInstanceOf(combined, srt::ClassOf<Font::TextureRebuiltHandler>()))
        srt::RaiseInvalidCast("Specified cast is not valid.");
    return static_cast<Font::TextureRebuiltHandler*>(combined);
}
} // namespace

// textureRebuilt is static: one handler list serves all fonts, and a handler learns which font
// changed from its argument. Combine yields a new list instead of editing the old one, which is
// why the result has to be stored back.
void Font::add_textureRebuilt(TextureRebuiltHandler* handler)
{
    textureRebuilt = AsTextureRebuiltHandler(srt::Delegate::Combine(textureRebuilt, handler));
}

void Font::remove_textureRebuilt(TextureRebuiltHandler* handler)
{
    textureRebuilt = AsTextureRebuiltHandler(srt::Delegate::Remove(textureRebuilt, handler));
}

// Handlers common to all fonts run first, then the single callback kept on this font. Both may be
// absent. The font is dereferenced, through srt::Checked, only for the second step, so the shared
// handlers have already run by the time a null font matters.
void Font::InvokeTextureRebuilt_Internal(Font* font)
{
    if (TextureRebuiltHandler* handlers = textureRebuilt)
        handlers->Invoke(font);
    if (FontTextureRebuildCallback* callback = srt::Checked(font)->m_FontTextureRebuildCallback)
        callback->Invoke();
}

Ref<Material> Font::get_material()
{
    return FromBinding<Material>(
        KV_BINDING(ScriptingObject * (ScriptingObject*), "KavelEngine.Font::get_material()")(ToBinding(this)));
}

// Takes one UTF-16 code unit, the size of System.Char. A character that needs a surrogate pair
// therefore can't be asked about in a single call.
bool Font::HasCharacter(char16_t c)
{
    return KV_BINDING(bool(ScriptingObject*, uint16_t),
                      "KavelEngine.Font::HasCharacter(System.Char)")(ToBinding(this), static_cast<uint16_t>(c));
}

// TextGenerator::ValidatedSettings depends on this answer: only a dynamic font keeps its size,
// style and best-fit overrides.
bool Font::get_dynamic()
{
    return KV_BINDING(bool(ScriptingObject*), "KavelEngine.Font::get_dynamic()")(ToBinding(this));
}

int32_t Font::get_fontSize()
{
    return KV_BINDING(int32_t(ScriptingObject*), "KavelEngine.Font::get_fontSize()")(ToBinding(this));
}

// ---- TextGenerationSettings ----

bool TextGenerationSettings::CompareColors(Color left, Color right)
{
    // All four channels, alpha included, must be close. Mathf::Approximately absorbs small
    // rounding differences, so a colour that was recomputed to nearly the same value doesn't force
    // the text to be generated again.
    return Mathf::Approximately(left.r, right.r) && Mathf::Approximately(left.g, right.g) &&
           Mathf::Approximately(left.b, right.b) && Mathf::Approximately(left.a, right.a);
}

// Used for the generation extents and the pivot, with the same tolerance per component as the
// colour comparison.
bool TextGenerationSettings::CompareVector2(Vector2 left, Vector2 right)
{
    return Mathf::Approximately(left.x, right.x) && Mathf::Approximately(left.y, right.y);
}

// Populate relies on this to decide whether the last result can be reused. Integers, enums and
// switches are compared exactly, floats with tolerance, and fonts through the engine object's own
// equality operator instead of by raw pointer.
bool TextGenerationSettings::Equals(TextGenerationSettings other) const
{
    return CompareColors(color, other.color) && fontSize == other.fontSize &&
           Mathf::Approximately(scaleFactor, other.scaleFactor) && resizeTextMinSize == other.resizeTextMinSize &&
           resizeTextMaxSize == other.resizeTextMaxSize && Mathf::Approximately(lineSpacing, other.lineSpacing) &&
           fontStyle == other.fontStyle && textAnchor == other.textAnchor && richText == other.richText &&
           alignByGeometry == other.alignByGeometry && resizeTextForBestFit == other.resizeTextForBestFit &&
           updateBounds == other.updateBounds && horizontalOverflow == other.horizontalOverflow &&
           verticalOverflow == other.verticalOverflow && CompareVector2(generationExtents, other.generationExtents) &&
           CompareVector2(pivot, other.pivot) && KavelEngine::Object::op_Equality(font.object(), other.font.object());
}

// ---- TextGenerator ----

namespace
{
// Capacity here is just the length of the backing array; no element is added to the list. Negative
// requests are clamped to 0, since an array can't have a negative length.
template <class T> srt::List<T>* ListWithCapacity(int32_t capacity)
{
    auto* list = kvapi::NewObject<srt::List<T>>();
    list->_items = srt::Array<T>::New(std::max(0, capacity));
    return list;
}
} // namespace

// Reserves room for initialCapacity characters plus one, at four vertices per character. With 10
// this gives 44 vertices and 11 characters; with -1 both come to 0. The lists are in place before
// Init makes the engine call for this object.
void TextGenerator::ctor_capacity(int32_t initialCapacity)
{
    m_Verts = ListWithCapacity<UIVertex>((initialCapacity + 1) * 4);
    m_Characters = ListWithCapacity<UICharInfo>(initialCapacity + 1);
    // The line list starts at a fixed 20 whatever initialCapacity says, as the number of lines
    // doesn't follow from the number of characters.
    m_Lines = ListWithCapacity<UILineInfo>(20);
    Init();
}

void TextGenerator::Dispose()
{
    Dispose_cpp();
}

// Registered as the class finalizer, so a generator that is dropped without an explicit Dispose
// still makes the engine's dispose call when it is collected.
void TextGenerator::Finalize()
{
    Dispose();
}

// An equal request returns the stored outcome without calling the engine, and that includes a
// stored false: a failed generation isn't retried for the same input. m_HasGenerated is tested
// first because the remembered string and settings mean nothing until one generation has run. The
// comparison uses the settings as the caller passed them, not their validated form.
bool TextGenerator::Populate(srt::String* str, TextGenerationSettings settings)
{
    if (m_HasGenerated && srt::EqualStrings(str, m_LastString, false) && settings.Equals(m_LastSettings))
        return m_LastValid;
    return PopulateAlways(str, settings);
}

// Generates unconditionally and records the request that Populate will compare against next time.
bool TextGenerator::PopulateAlways(srt::String* str, TextGenerationSettings settings)
{
    m_LastString = str;
    m_HasGenerated = true;
    // The three lists still hold data of the previous text. Clearing the flags makes each getter
    // fetch again on its next use; without this, get_verts would return the old geometry.
    m_CachedVerts = false;
    m_CachedCharacters = false;
    m_CachedLines = false;
    // The caller's settings are stored, not the validated copy. Take a non-dynamic font with
    // fontSize 20: validation turns 20 into 0, and if that were stored, the next identical request
    // would compare 20 with 0, generate again and log the font warning again.
    m_LastSettings = settings;
    const TextGenerationSettings s = ValidatedSettings(settings);
    // The arguments go by position, and several neighbours share a type. Note that the vertical
    // overflow comes before the horizontal one, here and in the engine call.
    m_LastValid = Populate_Internal(
        str, s.font.object(), s.color, s.fontSize, s.scaleFactor, s.lineSpacing, s.fontStyle, s.richText,
        s.resizeTextForBestFit, s.resizeTextMinSize, s.resizeTextMaxSize, s.verticalOverflow, s.horizontalOverflow,
        s.updateBounds, s.textAnchor, s.generationExtents, s.pivot, s.generateOutOfBounds, s.alignByGeometry);
    return m_LastValid;
}

namespace
{
// The font's name fills the {0} placeholder, and the font itself is passed along as the object the
// warning is about. The name is read from it directly, so callers must first make sure there is a
// font.
void LogFontWarning(Font* font, const char* format)
{
    auto* args = srt::Array<srt::Object*>::New(1);
    args->data()[0] = font->get_name();
    Debug::LogWarningFormat(font, srt::StringNew(format), args);
}
} // namespace

// Strips the options that only a dynamic font supports. It works on its own copy, so the caller's
// settings stay as they were. A non-dynamic font with size 14 and Bold comes back with size 0 and
// Normal plus one warning, while size 0 and Normal pass without a warning. If best fit is on as
// well, a second warning follows.
TextGenerationSettings TextGenerator::ValidatedSettings(TextGenerationSettings settings)
{
    Font* font = settings.font.object();
    // A missing font is allowed. It takes the same path as a non-dynamic one and loses the same
    // options, but silently, as there is no font to name in a warning.
    const bool hasFont = KavelEngine::Object::op_Inequality(font, nullptr);
    if (hasFont && font->get_dynamic())
        return settings;
    if (settings.fontSize != 0 || settings.fontStyle != FontStyle::Normal)
    {
        if (hasFont)
            LogFontWarning(font, "Font size and style overrides are only supported for dynamic fonts. Font '{0}' "
                                 "is not dynamic.");
        settings.fontSize = 0;
        settings.fontStyle = FontStyle::Normal;
    }
    if (settings.resizeTextForBestFit)
    {
        if (hasFont)
            LogFontWarning(font, "BestFit is only supported for dynamic fonts. Font '{0}' is not dynamic.");
        // Only the switch is turned off. The minimum and maximum sizes stay in the settings and
        // are still passed to the engine.
        settings.resizeTextForBestFit = false;
    }
    return settings;
}

// Measures the text with wrapping and truncation turned off, so the given extents don't limit the
// result, and asks for the bounds to be updated because the width is read from them. This is a
// real generation: afterwards the vertices, characters and lines belong to the measured layout. A
// later Populate with Wrap finds different settings and generates again.
float TextGenerator::GetPreferredWidth(srt::String* str, TextGenerationSettings settings)
{
    settings.horizontalOverflow = HorizontalWrapMode::Overflow;
    settings.verticalOverflow = VerticalWrapMode::Overflow;
    settings.updateBounds = true;
    Populate(str, settings);
    return get_rectExtents().width;
}

// Leaves horizontalOverflow as the caller set it, unlike GetPreferredWidth. With Wrap, the
// available width decides how many lines there are, and so how tall the text gets.
float TextGenerator::GetPreferredHeight(srt::String* str, TextGenerationSettings settings)
{
    settings.verticalOverflow = VerticalWrapMode::Overflow;
    settings.updateBounds = true;
    Populate(str, settings);
    return get_rectExtents().height;
}

Rect TextGenerator::get_rectExtents()
{
    // The engine writes its result through this address, viewing the Rect as its own Rectf. That
    // works only while both have the same layout.
    Rect extents{};
    KV_BINDING(void(ScriptingObject*, Rectf*), "KavelEngine.TextGenerator::INTERNAL_get_rectExtents(KavelEngine.Rect&)")
    (ToBinding(this), reinterpret_cast<Rectf*>(&extents));
    return extents;
}

// Fetches from the engine at most once per generation. The same list object is handed out on each
// call, so a caller that keeps it shares it with the generator and should copy what has to outlast
// the next generation.
srt::List<UIVertex>* TextGenerator::get_verts()
{
    if (!m_CachedVerts)
    {
        GetVertices(m_Verts);
        // Set after the fetch, so if GetVertices leaves by an exception the list isn't taken for
        // current and the next call tries again.
        m_CachedVerts = true;
    }
    return m_Verts;
}

// Follows the same lazy scheme as get_verts but has its own flag, so reading the characters
// doesn't trigger a fetch of vertices or lines.
srt::List<UICharInfo>* TextGenerator::get_characters()
{
    if (!m_CachedCharacters)
    {
        GetCharacters(m_Characters);
        m_CachedCharacters = true;
    }
    return m_Characters;
}

srt::List<UILineInfo>* TextGenerator::get_lines()
{
    if (!m_CachedLines)
    {
        GetLines(m_Lines);
        m_CachedLines = true;
    }
    return m_Lines;
}

// Derives the count from the generated geometry: four vertices per character, less one extra group
// of four. For "Hello" with 24 vertices, (24 - 4) / 4 = 5. With 12 vertices only 2 of the 5
// characters count as visible.
int32_t TextGenerator::get_characterCountVisible()
{
    // Avoids reading the length of a null string, and needs no engine call when there is no text.
    if (m_LastString == nullptr || m_LastString->length == 0)
        return 0;
    const int32_t quads = (get_vertexCount() - 4) / 4;
    // With 0 vertices the formula gives -1, which the inner max lifts to 0. The outer min keeps
    // the result within the string, should there be more quads than characters.
    return std::min(m_LastString->length, std::max(0, quads));
}

void TextGenerator::Init()
{
    KV_BINDING(void(ScriptingObject*), "KavelEngine.TextGenerator::Init()")(ToBinding(this));
}

void TextGenerator::Dispose_cpp()
{
    KV_BINDING(void(ScriptingObject*), "KavelEngine.TextGenerator::Dispose_cpp()")(ToBinding(this));
}

// Flattens the settings into the plain values the engine function takes: enums become int32_t, and
// each Vector2 is split into two floats. The colour goes by address and points at this call's own
// parameter, so the pointer is valid only until the call returns.
bool TextGenerator::Populate_Internal(srt::String* str, Font* font, Color color, int32_t fontSize, float scaleFactor,
                                      float lineSpacing, FontStyle style, bool richText, bool resizeTextForBestFit,
                                      int32_t resizeTextMinSize, int32_t resizeTextMaxSize,
                                      VerticalWrapMode verticalOverFlow, HorizontalWrapMode horizontalOverflow,
                                      bool updateBounds, TextAnchor anchor, Vector2 extents, Vector2 pivot,
                                      bool generateOutOfBounds, bool alignByGeometry)
{
    using Populate =
        bool(ScriptingObject*, ScriptingObject*, ScriptingObject*, const ColorRGBA*, int32_t, float, float, int32_t,
             bool, bool, int32_t, int32_t, int32_t, int32_t, bool, int32_t, float, float, float, float, bool, bool);
    // Function type, signature string and argument list describe the same 22 parameters and must
    // be changed together. The two overflow modes are both int32_t here, as are the minimum and
    // maximum sizes, so the compiler wouldn't notice a swap.
    return KV_BINDING(Populate, "KavelEngine.TextGenerator::INTERNAL_CALL_Populate_Internal_cpp(KavelEngine."
                                "TextGenerator,System.String,KavelEngine.Font,KavelEngine.Color&,System.Int32,"
                                "System.Single,System.Single,KavelEngine.FontStyle,System.Boolean,System.Boolean,"
                                "System.Int32,System.Int32,System.Int32,System.Int32,System.Boolean,KavelEngine."
                                "TextAnchor,System.Single,System.Single,System.Single,System.Single,System.Boolean,"
                                "System.Boolean)")(
        ToBinding(this), ToBinding(str), ToBinding(font), reinterpret_cast<const ColorRGBA*>(&color), fontSize,
        scaleFactor, lineSpacing, static_cast<int32_t>(style), richText, resizeTextForBestFit, resizeTextMinSize,
        resizeTextMaxSize, static_cast<int32_t>(verticalOverFlow), static_cast<int32_t>(horizontalOverflow),
        updateBounds, static_cast<int32_t>(anchor), extents.x, extents.y, pivot.x, pivot.y, generateOutOfBounds,
        alignByGeometry);
}

// get_characterCountVisible computes from this number. It is read from the engine on each call and
// isn't cached, unlike the vertex list.
int32_t TextGenerator::get_vertexCount()
{
    return KV_BINDING(int32_t(ScriptingObject*), "KavelEngine.TextGenerator::get_vertexCount()")(ToBinding(this));
}

int32_t TextGenerator::get_characterCount()
{
    return KV_BINDING(int32_t(ScriptingObject*), "KavelEngine.TextGenerator::get_characterCount()")(ToBinding(this));
}

int32_t TextGenerator::get_lineCount()
{
    return KV_BINDING(int32_t(ScriptingObject*), "KavelEngine.TextGenerator::get_lineCount()")(ToBinding(this));
}

// The list crosses as a plain System.Object, so the compiler can't tell a list of vertices from
// one of characters or lines. The same holds for the two methods that follow.
void TextGenerator::GetVerticesInternal(srt::Object* vertices)
{
    KV_BINDING(void(ScriptingObject*, ScriptingObject*),
               "KavelEngine.TextGenerator::GetVerticesInternal(System.Object)")
    (ToBinding(this), ToBinding(vertices));
}

void TextGenerator::GetCharactersInternal(srt::Object* characters)
{
    KV_BINDING(void(ScriptingObject*, ScriptingObject*),
               "KavelEngine.TextGenerator::GetCharactersInternal(System.Object)")
    (ToBinding(this), ToBinding(characters));
}

void TextGenerator::GetLinesInternal(srt::Object* lines)
{
    KV_BINDING(void(ScriptingObject*, ScriptingObject*), "KavelEngine.TextGenerator::GetLinesInternal(System.Object)")
    (ToBinding(this), ToBinding(lines));
}

// ---- TextMesh ----

srt::String* TextMesh::get_text()
{
    // TextMesh repeats the accessors of GUIText, but under its own engine signatures. The two
    // classes share no text base class, so a change to one isn't picked up by the other.
    return FromBinding<srt::String>(
        KV_BINDING(ScriptingObject * (ScriptingObject*), "KavelEngine.TextMesh::get_text()")(ToBinding(this)));
}

void TextMesh::set_text(srt::String* value)
{
    KV_BINDING(void(ScriptingObject*, ScriptingObject*), "KavelEngine.TextMesh::set_text(System.String)")
    (ToBinding(this), ToBinding(value));
}

Ref<Font> TextMesh::get_font()
{
    return FromBinding<Font>(
        KV_BINDING(ScriptingObject * (ScriptingObject*), "KavelEngine.TextMesh::get_font()")(ToBinding(this)));
}

void TextMesh::set_font(Font* value)
{
    KV_BINDING(void(ScriptingObject*, ScriptingObject*), "KavelEngine.TextMesh::set_font(KavelEngine.Font)")
    (ToBinding(this), ToBinding(value));
}

TextAlignment TextMesh::get_alignment()
{
    return static_cast<TextAlignment>(
        KV_BINDING(int32_t(ScriptingObject*), "KavelEngine.TextMesh::get_alignment()")(ToBinding(this)));
}

// As in GUIText, the value goes to the engine as a bare int32_t, without a range check.
void TextMesh::set_alignment(TextAlignment value)
{
    KV_BINDING(void(ScriptingObject*, int32_t), "KavelEngine.TextMesh::set_alignment(KavelEngine.TextAlignment)")
    (ToBinding(this), static_cast<int32_t>(value));
}

// ---- Registration ----

void Font::FontTextureRebuildCallback::RegisterClass(srt::ClassBuilder<FontTextureRebuildCallback>& c)
{
    c.extends<srt::MulticastDelegate>();
    c.flags(srt::TypeSealed);
    c.method<&FontTextureRebuildCallback::Invoke>("Invoke");
}

void Font::RegisterClass(srt::ClassBuilder<Font>& c)
{
    // The flags for static methods spell out Public next to MethodStatic. The rebuild entry point
    // further down combines MethodStatic with Private instead.
    constexpr uint32_t kStatic = srt::Public | srt::MethodStatic;
    c.extends<Object>();
    c.flags(srt::TypeSealed);
    c.field<&Font::m_FontTextureRebuildCallback>("m_FontTextureRebuildCallback", srt::Private);
    // Registered as a static field, in contrast to the per-font callback above it. This is the
    // list that add_textureRebuilt and remove_textureRebuilt replace.
    c.static_field<&Font::textureRebuilt>("textureRebuilt", srt::Private);
    c.method<&Font::add_textureRebuilt>("add_textureRebuilt", kStatic);
    c.method<&Font::remove_textureRebuilt>("remove_textureRebuilt", kStatic);
    c.method<&Font::InvokeTextureRebuilt_Internal>("InvokeTextureRebuilt_Internal", srt::Private | srt::MethodStatic);
    c.method<&Font::get_material>("get_material");
    c.method<&Font::HasCharacter>("HasCharacter");
    c.method<&Font::get_dynamic>("get_dynamic");
    c.method<&Font::get_fontSize>("get_fontSize");
}

// The strings are the names scripts use, while the template arguments bind them to the C++
// members. Renaming a member in C++ leaves scripts unaffected as long as its string stays the
// same.
void TextGenerationSettings::RegisterClass(srt::ClassBuilder<TextGenerationSettings>& c)
{
    c.field<&TextGenerationSettings::font>("font");
    c.field<&TextGenerationSettings::color>("color");
    c.field<&TextGenerationSettings::fontSize>("fontSize");
    c.field<&TextGenerationSettings::lineSpacing>("lineSpacing");
    c.field<&TextGenerationSettings::richText>("richText");
    c.field<&TextGenerationSettings::scaleFactor>("scaleFactor");
    c.field<&TextGenerationSettings::fontStyle>("fontStyle");
    c.field<&TextGenerationSettings::textAnchor>("textAnchor");
    c.field<&TextGenerationSettings::alignByGeometry>("alignByGeometry");
    c.field<&TextGenerationSettings::resizeTextForBestFit>("resizeTextForBestFit");
    c.field<&TextGenerationSettings::resizeTextMinSize>("resizeTextMinSize");
    c.field<&TextGenerationSettings::resizeTextMaxSize>("resizeTextMaxSize");
    c.field<&TextGenerationSettings::updateBounds>("updateBounds");
    c.field<&TextGenerationSettings::verticalOverflow>("verticalOverflow");
    c.field<&TextGenerationSettings::horizontalOverflow>("horizontalOverflow");
    c.field<&TextGenerationSettings::generationExtents>("generationExtents");
    c.field<&TextGenerationSettings::pivot>("pivot");
    c.field<&TextGenerationSettings::generateOutOfBounds>("generateOutOfBounds");
    c.method<&TextGenerationSettings::Equals>("Equals");
    c.method<&TextGenerationSettings::CompareColors>("CompareColors", srt::Private | srt::MethodStatic);
    c.method<&TextGenerationSettings::CompareVector2>("CompareVector2", srt::Private | srt::MethodStatic);
}

void TextGenerator::RegisterClass(srt::ClassBuilder<TextGenerator>& c)
{
    c.flags(srt::TypeSealed);
    c.implements<srt::IDisposable>();
    c.field<&TextGenerator::m_Ptr>("m_Ptr", srt::Private);
    c.field<&TextGenerator::m_LastString>("m_LastString", srt::Private);
    c.field<&TextGenerator::m_LastSettings>("m_LastSettings", srt::Private);
    c.field<&TextGenerator::m_HasGenerated>("m_HasGenerated", srt::Private);
    c.field<&TextGenerator::m_LastValid>("m_LastValid", srt::Private);
    c.field<&TextGenerator::m_Verts>("m_Verts", srt::Private);
    c.field<&TextGenerator::m_Characters>("m_Characters", srt::Private);
    c.field<&TextGenerator::m_Lines>("m_Lines", srt::Private);
    c.field<&TextGenerator::m_CachedVerts>("m_CachedVerts", srt::Private);
    c.field<&TextGenerator::m_CachedCharacters>("m_CachedCharacters", srt::Private);
    c.field<&TextGenerator::m_CachedLines>("m_CachedLines", srt::Private);
    // Both constructors are registered without a name and differ only in their parameters; the
    // separate C++ name ctor_capacity isn't visible to scripts.
    c.constructor<&TextGenerator::ctor>();
    c.constructor<&TextGenerator::ctor_capacity>();
    c.method<&TextGenerator::Dispose>("Dispose");
    // Ties collection of the object to Finalize, and through it to Dispose. Without this line,
    // only an explicit Dispose would make the engine's dispose call.
    c.finalizer<&TextGenerator::Finalize>();
    c.method<&TextGenerator::Invalidate>("Invalidate");
    c.method<&TextGenerator::Populate>("Populate");
    c.method<&TextGenerator::PopulateAlways>("PopulateAlways", srt::Private);
    c.method<&TextGenerator::ValidatedSettings>("ValidatedSettings", srt::Private);
    c.method<&TextGenerator::Populate_Internal>("Populate_Internal", srt::Private);
    c.method<&TextGenerator::GetPreferredWidth>("GetPreferredWidth");
    c.method<&TextGenerator::GetPreferredHeight>("GetPreferredHeight");
    c.method<&TextGenerator::get_rectExtents>("get_rectExtents");
    c.method<&TextGenerator::get_verts>("get_verts");
    c.method<&TextGenerator::get_characters>("get_characters");
    c.method<&TextGenerator::get_lines>("get_lines");
    c.method<&TextGenerator::GetVertices>("GetVertices");
    c.method<&TextGenerator::GetCharacters>("GetCharacters");
    c.method<&TextGenerator::GetLines>("GetLines");
    c.method<&TextGenerator::get_characterCountVisible>("get_characterCountVisible");
    c.method<&TextGenerator::Init>("Init", srt::Private);
    c.method<&TextGenerator::Dispose_cpp>("Dispose_cpp", srt::Private);
    c.method<&TextGenerator::get_vertexCount>("get_vertexCount");
    c.method<&TextGenerator::get_characterCount>("get_characterCount");
    c.method<&TextGenerator::get_lineCount>("get_lineCount");
    c.method<&TextGenerator::GetVerticesInternal>("GetVerticesInternal", srt::Private);
    c.method<&TextGenerator::GetCharactersInternal>("GetCharactersInternal", srt::Private);
    c.method<&TextGenerator::GetLinesInternal>("GetLinesInternal", srt::Private);
}

void TextMesh::RegisterClass(srt::ClassBuilder<TextMesh>& c)
{
    // Derives straight from Component, whereas GUIText reaches Behaviour through GUIElement.
    c.extends<Component>();
    c.flags(srt::TypeSealed);
    c.method<&TextMesh::get_text>("get_text");
    c.method<&TextMesh::set_text>("set_text");
    c.method<&TextMesh::get_font>("get_font");
    c.method<&TextMesh::set_font>("set_font");
    c.method<&TextMesh::get_alignment>("get_alignment");
    c.method<&TextMesh::set_alignment>("set_alignment");
}

void UICharInfo::RegisterClass(srt::ClassBuilder<UICharInfo>& c)
{
    c.field<&UICharInfo::cursorPosition>("cursorPosition");
    c.field<&UICharInfo::width>("width");
}

void UILineInfo::RegisterClass(srt::ClassBuilder<UILineInfo>& c)
{
    c.field<&UILineInfo::startCharacter>("startCharacter");
    c.field<&UILineInfo::height>("height");
    c.field<&UILineInfo::top>("top");
}

// Abstract, so scripts can't create one directly; here it serves as the base of GUIText.
void GUIElement::RegisterClass(srt::ClassBuilder<GUIElement>& c)
{
    c.extends<Behaviour>();
    c.flags(srt::TypeAbstract);
}

void GUIText::RegisterClass(srt::ClassBuilder<GUIText>& c)
{
    c.extends<GUIElement>();
    c.flags(srt::TypeSealed);
    c.method<&GUIText::get_text>("get_text");
    c.method<&GUIText::set_text>("set_text");
    c.method<&GUIText::get_font>("get_font");
    c.method<&GUIText::set_font>("set_font");
    c.method<&GUIText::get_alignment>("get_alignment");
    c.method<&GUIText::set_alignment>("set_alignment");
}
} // namespace KavelEngine

namespace kvapi
{
// Adds the text enums and classes to the scripting image under the KavelEngine namespace.
void RegisterTextTypes(srt::ImageBuilder& image)
{
    using namespace KavelEngine;
    // Names are given as strings, but the numbers come from the C++ enumerators. Scripts therefore
    // see the same values that the alignment accessors pass to the engine as int32_t.
    image.add_enum<TextAlignment>("KavelEngine", "TextAlignment",
                                  [](srt::EnumBuilder<TextAlignment>& e)
                                  {
                                      e.value("Left", TextAlignment::Left);
                                      e.value("Center", TextAlignment::Center);
                                      e.value("Right", TextAlignment::Right);
                                  });
    image.add_enum<FontStyle>("KavelEngine", "FontStyle",
                              [](srt::EnumBuilder<FontStyle>& e)
                              {
                                  e.value("Normal", FontStyle::Normal);
                                  e.value("Bold", FontStyle::Bold);
                                  e.value("Italic", FontStyle::Italic);
                                  e.value("BoldAndItalic", FontStyle::BoldAndItalic);
                              });
    image.add_enum<TextAnchor>("KavelEngine", "TextAnchor",
                               [](srt::EnumBuilder<TextAnchor>& e)
                               {
                                   e.value("UpperLeft", TextAnchor::UpperLeft);
                                   e.value("UpperCenter", TextAnchor::UpperCenter);
                                   e.value("UpperRight", TextAnchor::UpperRight);
                                   e.value("MiddleLeft", TextAnchor::MiddleLeft);
                                   e.value("MiddleCenter", TextAnchor::MiddleCenter);
                                   e.value("MiddleRight", TextAnchor::MiddleRight);
                                   e.value("LowerLeft", TextAnchor::LowerLeft);
                                   e.value("LowerCenter", TextAnchor::LowerCenter);
                                   e.value("LowerRight", TextAnchor::LowerRight);
                               });
    image.add_enum<HorizontalWrapMode>("KavelEngine", "HorizontalWrapMode",
                                       [](srt::EnumBuilder<HorizontalWrapMode>& e)
                                       {
                                           e.value("Wrap", HorizontalWrapMode::Wrap);
                                           e.value("Overflow", HorizontalWrapMode::Overflow);
                                       });
    image.add_enum<VerticalWrapMode>("KavelEngine", "VerticalWrapMode",
                                     [](srt::EnumBuilder<VerticalWrapMode>& e)
                                     {
                                         e.value("Truncate", VerticalWrapMode::Truncate);
                                         e.value("Overflow", VerticalWrapMode::Overflow);
                                     });
    image.add<Font>("KavelEngine", "Font");
    // Registered as nested in Font, so its script name is qualified by Font and isn't a separate
    // top-level class.
    image.add_nested<Font, Font::FontTextureRebuildCallback>("FontTextureRebuildCallback");
    image.add<UICharInfo>("KavelEngine", "UICharInfo");
    image.add<UILineInfo>("KavelEngine", "UILineInfo");
    // These are the concrete list types that get_characters and get_lines return.
    image.add_generic<srt::List<UICharInfo>>();
    image.add_generic<srt::List<UILineInfo>>();
    image.add<TextGenerationSettings>("KavelEngine", "TextGenerationSettings");
    image.add<TextGenerator>("KavelEngine", "TextGenerator");
    image.add<TextMesh>("KavelEngine", "TextMesh");
    image.add<GUIElement>("KavelEngine", "GUIElement");
    image.add<GUIText>("KavelEngine", "GUIText");
}
} // namespace kvapi
