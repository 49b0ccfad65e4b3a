/*
 * Connects script classes for fonts, GUI texts, text meshes and text generators to their native
 * objects. Each call first turns the script object into a native receiver, raising a script
 * exception when that fails, then forwards to the native method and converts strings, fonts and
 * results. Generators are plain native records owned on behalf of their script object, while the
 * other three are engine objects. AddTextBindingFamilies hands over one registration function per
 * class, and those functions tie script method names to the calls here.
 */
#include "Runtime/Text/TextBindings.h"

#include "Runtime/Scripting/RegisterBindings.h"
#include "Runtime/Scripting/ScriptOwnedRecords.h"
#include "Runtime/Scripting/ScriptingApi.h"
#include "Runtime/Scripting/ScriptingWrappers.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Text/Font.h"
#include "Runtime/Text/GUIText.h"
#include "Runtime/Text/NativeTextGenerator.h"
#include "Runtime/Text/TextMesh.h"

#include <cstring>
#include <string>

using TextRenderingPrivate::Font;
using TextRenderingPrivate::GUIText;
using TextRenderingPrivate::NativeTextGenerator;
using TextRenderingPrivate::TextGenerationSettings;
using TextRenderingPrivate::TextMesh;
using TextRenderingPrivate::UICharInfo;
using TextRenderingPrivate::UILineInfo;

namespace
{

using Obj = ScriptingObjectPtr;

// Used both when a generator call finds no native record and when Init gets a null object, so the
// two report the same text.
const char* const kGeneratorMissing = "GetRef";

// A failed lookup raises instead of returning, so callers can use the reference without a check.
// The class id passed along is what makes the cast valid.
Font& FontReceiver(Obj self)
{
    return *static_cast<Font*>(GetEngineObjectOfClassOrRaise(self, Font::kClassID));
}

// Generators are not engine objects, so they are found through a plain handle with no class id to
// check.
NativeTextGenerator& GeneratorReceiver(Obj self)
{
    return *static_cast<NativeTextGenerator*>(GetPlainHandleOrRaise(self, kGeneratorMissing));
}

// The element classes of result lists, looked up in the engine's assembly.
ScriptingClassPtr ResultClass(const char* name)
{
    ScriptingImagePtr image = ScriptingImageOpen("KavelEngine.dll");
    return image != nullptr ? ScriptingClassFromName(image, "KavelEngine", name) : nullptr;
}

// Reads the field's offset at run time and returns a reference into the list object, usable for
// reading and writing. T must match the field's real type in size and layout, since nothing here
// checks it.
template <class T> T& ListField(Obj list, ScriptingFieldPtr field)
{
    return *reinterpret_cast<T*>(reinterpret_cast<char*>(list) + ScriptingFieldGetOffset(field));
}

// Copies the results into the list: its array kept when it holds them,
// else replaced by one of exactly the count; size set, version advanced.
void FillResultList(Obj list, const void* data, size_t count, size_t elementSize, const char* elementClass)
{
    if (list == nullptr)
        RaiseArgumentException("The results list cannot be null");
    ScriptingClassPtr listClass = ScriptingObjectGetClass(list);
    ScriptingFieldPtr items = ScriptingClassGetFieldByName(listClass, "_items");
    ScriptingFieldPtr size = ScriptingClassGetFieldByName(listClass, "_size");
    ScriptingFieldPtr version = ScriptingClassGetFieldByName(listClass, "_version");
    // The three private fields are looked up by name. If one is absent, the list is left exactly
    // as it was.
    if (items == nullptr || size == nullptr || version == nullptr)
        return;
    ScriptingArrayPtr array = ListField<ScriptingArrayPtr>(list, items);
    // With 5 results, an array of length 8 is kept and slots 5 to 7 retain their old content; an
    // array of length 4 is replaced by one of length 5. The element class is looked up only when a
    // new array is needed.
    if (array == nullptr || ScriptingArrayLength(array) < count)
    {
        array = ScriptingArrayNew(ResultClass(elementClass), static_cast<int32_t>(elementSize),
                                  static_cast<intptr_t>(count));
        ListField<ScriptingArrayPtr>(list, items) = array;
    }
    // Elements are copied as raw bytes, so the native struct must have the same layout as the
    // script struct. With no results the copy is skipped, as there is no element address to ask
    // for and the source may be null.
    if (count != 0)
        std::memcpy(ScriptingArrayGetElementAddress(array, 0, elementSize), data, count * elementSize);
    ListField<int32_t>(list, size) = static_cast<int32_t>(count);
    // The version advances even for an empty result, so a script enumerating the list notices that
    // its content was replaced.
    ++ListField<int32_t>(list, version);
}

// ---- KavelEngine.Font ----

Obj Font_get_material(Obj self)
{
    // The stored reference resolves to null when no such material exists, and the script then sees
    // null.
    Material* material = FontReceiver(self).m_DefaultMaterial;
    return material != nullptr ? GetOrCreateScriptingWrapper(material) : nullptr;
}
// The character is a single UTF-16 unit, so a code point above U+FFFF cannot be asked for in one
// call. Size and style are both passed as 0.
bool Font_HasCharacter(Obj self, uint16_t c)
{
    return FontReceiver(self).HasCharacter(c, 0, 0);
}
bool Font_get_dynamic(Obj self)
{
    return FontReceiver(self).IsDynamic();
}
int32_t Font_get_fontSize(Obj self)
{
    return FontReceiver(self).m_FontSize;
}

Obj FontWrapperOrNull(Font* font)
{
    return font != nullptr ? GetOrCreateScriptingWrapper(font) : nullptr;
}

// Null, or an object that does not resolve to a font, becomes instance id 0. Setting a font
// property to null in a script therefore clears the reference rather than raising.
PPtr<Font> FontArgument(Obj font)
{
    Object* object = GetEngineObjectOfClassOrNull(font, Font::kClassID);
    return PPtr<Font>(object != nullptr ? object->GetInstanceID() : 0);
}

// ---- KavelEngine.GUIText ----

GUIText& GUITextReceiver(Obj self)
{
    return *static_cast<GUIText*>(GetEngineObjectOfClassOrRaise(self, GUIText::kClassID));
}
ScriptingStringPtr GUIText_get_text(Obj self)
{
    return ScriptingStringNew(GUITextReceiver(self).GetText().c_str());
}
void GUIText_set_text(Obj self, ScriptingStringPtr text)
{
    GUIText& guiText = GUITextReceiver(self);
    // A null string counts as empty text, so scripts can clear the text with either.
    guiText.SetText(text != nullptr ? ScriptingStringToUTF8(text) : std::string());
}
Obj GUIText_get_font(Obj self)
{
    return FontWrapperOrNull(GUITextReceiver(self).GetFont());
}
void GUIText_set_font(Obj self, Obj font)
{
    GUITextReceiver(self).SetFont(FontArgument(font));
}
int32_t GUIText_get_alignment(Obj self)
{
    return GUITextReceiver(self).GetAlignment();
}
// Scripts pass 32 bits while the component takes 16, so only the low half reaches it.
void GUIText_set_alignment(Obj self, int32_t alignment)
{
    GUITextReceiver(self).SetAlignment(static_cast<int16_t>(alignment));
}

// ---- KavelEngine.TextMesh ----

TextMesh& TextMeshReceiver(Obj self)
{
    return *static_cast<TextMesh*>(GetEngineObjectOfClassOrRaise(self, TextMesh::kClassID));
}
ScriptingStringPtr TextMesh_get_text(Obj self)
{
    return ScriptingStringNew(TextMeshReceiver(self).GetText().c_str());
}
void TextMesh_set_text(Obj self, ScriptingStringPtr text)
{
    TextMesh& mesh = TextMeshReceiver(self);
    // Null becomes empty text here too. Assigning the text the component already has does not lay
    // it out again.
    mesh.SetText(text != nullptr ? ScriptingStringToUTF8(text) : std::string());
}
Obj TextMesh_get_font(Obj self)
{
    return FontWrapperOrNull(TextMeshReceiver(self).GetFont());
}
void TextMesh_set_font(Obj self, Obj font)
{
    TextMeshReceiver(self).SetFont(FontArgument(font));
}
int32_t TextMesh_get_alignment(Obj self)
{
    return TextMeshReceiver(self).GetAlignment();
}
void TextMesh_set_alignment(Obj self, int32_t alignment)
{
    TextMeshReceiver(self).SetAlignment(static_cast<int16_t>(alignment));
}

// ---- KavelEngine.TextGenerator ----

void TextGenerator_Init(Obj self)
{
    // The check comes before the allocation, so no record is created without a script object to
    // own it.
    if (self == nullptr)
        RaiseNullException("%s", kGeneratorMissing);
    // A generator a script keeps to the end is never finalized: the set keeps
    // its record reachable until the process ends.
    ScriptOwnedRecords<NativeTextGenerator>::Get().Own(self, new NativeTextGenerator());
}
// Goes to the record set directly rather than through GeneratorReceiver, so how an object without
// a record is treated is up to Free.
void TextGenerator_Dispose_cpp(Obj self)
{
    ScriptOwnedRecords<NativeTextGenerator>::Get().Free(self);
}
// The parameters arrive one by one in the order the script method declares them, so a change here
// must be matched there. They are gathered into one settings struct, with extents and pivot
// rebuilt from their separate x and y values.
bool TextGenerator_Populate(Obj self, ScriptingStringPtr text, Obj font, const ColorRGBA* color, int32_t fontSize,
                            float scale, float lineSpacing, int32_t fontStyle, bool richText, bool bestFit,
                            int32_t bestFitMinSize, int32_t bestFitMaxSize, int32_t verticalMode,
                            int32_t horizontalMode, bool updateBounds, int32_t anchor, float extentsX, float extentsY,
                            float pivotX, float pivotY, bool keepLinesOutOfBounds, bool alignByGeometry)
{
    NativeTextGenerator& generator = GeneratorReceiver(self);
    TextGenerationSettings s;
    // A missing font is passed on as null instead of raising, which leaves that case to Populate.
    // A missing colour becomes opaque white.
    s.font = static_cast<Font*>(GetEngineObjectOfClassOrNull(font, Font::kClassID));
    s.color = color != nullptr ? *color : ColorRGBA(1, 1, 1, 1);
    s.fontSize = fontSize;
    s.scale = scale;
    s.lineSpacing = lineSpacing;
    s.fontStyle = fontStyle;
    s.richText = richText;
    s.bestFit = bestFit;
    s.bestFitMinSize = bestFitMinSize;
    s.bestFitMaxSize = bestFitMaxSize;
    s.verticalMode = verticalMode;
    s.horizontalMode = horizontalMode;
    s.updateBounds = updateBounds;
    s.anchor = anchor;
    s.extents = Vector2f(extentsX, extentsY);
    s.pivot = Vector2f(pivotX, pivotY);
    s.keepLinesOutOfBounds = keepLinesOutOfBounds;
    s.alignByGeometry = alignByGeometry;
    // The generator receives a pointer straight into the script string, without a copy made here.
    // The length travels separately and counts UTF-16 units. A null string gives length 0 with a
    // null pointer, and Populate still runs.
    const int32_t length = text != nullptr ? ScriptingStringGetLength(text) : 0;
    const uint16_t* chars =
        text != nullptr ? reinterpret_cast<const uint16_t*>(ScriptingStringGetChars(text)) : nullptr;
    return generator.Populate(chars, length, s);
}
void TextGenerator_get_rectExtents(Obj self, Rectf* out)
{
    // The receiver is resolved before the output pointer is tested, so a missing generator raises
    // even when there is nowhere to write.
    const Vector2f extents = GeneratorReceiver(self).GetRectExtents();
    // Only the size is reported: extents of 200 by 50 come back as a rectangle at 0, 0 with width
    // 200 and height 50.
    if (out != nullptr)
        *out = Rectf{0, 0, extents.x, extents.y};
}
int32_t TextGenerator_get_vertexCount(Obj self)
{
    return GeneratorReceiver(self).GetVertexCount();
}
int32_t TextGenerator_get_characterCount(Obj self)
{
    return GeneratorReceiver(self).GetCharacterCount();
}
int32_t TextGenerator_get_lineCount(Obj self)
{
    return GeneratorReceiver(self).GetLineCount();
}
void TextGenerator_GetVerticesInternal(Obj self, Obj list)
{
    const NativeTextGenerator& g = GeneratorReceiver(self);
    // The count comes from GetVertexCount rather than from the container, so the list agrees with
    // the vertex count a script reads separately. The element size and the class name must
    // describe the same struct; the two calls below follow the same pattern.
    FillResultList(list, g.GetVertices().data(), static_cast<size_t>(g.GetVertexCount()), sizeof(UIVertex), "UIVertex");
}
void TextGenerator_GetCharactersInternal(Obj self, Obj list)
{
    const NativeTextGenerator& g = GeneratorReceiver(self);
    FillResultList(list, g.GetCharacters().data(), static_cast<size_t>(g.GetCharacterCount()), sizeof(UICharInfo),
                   "UICharInfo");
}
void TextGenerator_GetLinesInternal(Obj self, Obj list)
{
    const NativeTextGenerator& g = GeneratorReceiver(self);
    FillResultList(list, g.GetLines().data(), static_cast<size_t>(g.GetLineCount()), sizeof(UILineInfo), "UILineInfo");
}

} // namespace

// The string is the key that ties a script method to its function, so renaming the C++ function
// changes nothing for scripts, while altering the string breaks the link.
void RegisterFontBindings()
{
    RegisterInternalCall("KavelEngine.Font::get_material", &Font_get_material);
    RegisterInternalCall("KavelEngine.Font::HasCharacter", &Font_HasCharacter);
    RegisterInternalCall("KavelEngine.Font::get_dynamic", &Font_get_dynamic);
    RegisterInternalCall("KavelEngine.Font::get_fontSize", &Font_get_fontSize);
}

void RegisterGUITextBindings()
{
    RegisterInternalCall("KavelEngine.GUIText::get_text", &GUIText_get_text);
    RegisterInternalCall("KavelEngine.GUIText::set_text", &GUIText_set_text);
    RegisterInternalCall("KavelEngine.GUIText::get_font", &GUIText_get_font);
    RegisterInternalCall("KavelEngine.GUIText::set_font", &GUIText_set_font);
    RegisterInternalCall("KavelEngine.GUIText::get_alignment", &GUIText_get_alignment);
    RegisterInternalCall("KavelEngine.GUIText::set_alignment", &GUIText_set_alignment);
}

void RegisterTextMeshBindings()
{
    RegisterInternalCall("KavelEngine.TextMesh::get_text", &TextMesh_get_text);
    RegisterInternalCall("KavelEngine.TextMesh::set_text", &TextMesh_set_text);
    RegisterInternalCall("KavelEngine.TextMesh::get_font", &TextMesh_get_font);
    RegisterInternalCall("KavelEngine.TextMesh::set_font", &TextMesh_set_font);
    RegisterInternalCall("KavelEngine.TextMesh::get_alignment", &TextMesh_get_alignment);
    RegisterInternalCall("KavelEngine.TextMesh::set_alignment", &TextMesh_set_alignment);
}

void RegisterTextGeneratorBindings()
{
    RegisterInternalCall("KavelEngine.TextGenerator::Init", &TextGenerator_Init);
    RegisterInternalCall("KavelEngine.TextGenerator::Dispose_cpp", &TextGenerator_Dispose_cpp);
    // The script names for Populate and the extents getter carry INTERNAL prefixes that the C++
    // names lack, so they cannot be derived from the function names.
    RegisterInternalCall("KavelEngine.TextGenerator::INTERNAL_CALL_Populate_Internal_cpp", &TextGenerator_Populate);
    RegisterInternalCall("KavelEngine.TextGenerator::INTERNAL_get_rectExtents", &TextGenerator_get_rectExtents);
    RegisterInternalCall("KavelEngine.TextGenerator::get_vertexCount", &TextGenerator_get_vertexCount);
    RegisterInternalCall("KavelEngine.TextGenerator::GetVerticesInternal", &TextGenerator_GetVerticesInternal);
    RegisterInternalCall("KavelEngine.TextGenerator::get_characterCount", &TextGenerator_get_characterCount);
    RegisterInternalCall("KavelEngine.TextGenerator::GetCharactersInternal", &TextGenerator_GetCharactersInternal);
    RegisterInternalCall("KavelEngine.TextGenerator::get_lineCount", &TextGenerator_get_lineCount);
    RegisterInternalCall("KavelEngine.TextGenerator::GetLinesInternal", &TextGenerator_GetLinesInternal);
}

// Only passes the registration functions on; the calls of a family are bound when its function is
// run.
void AddTextBindingFamilies()
{
    AddBindingFamily("Font", &RegisterFontBindings);
    AddBindingFamily("GUIText", &RegisterGUITextBindings);
    AddBindingFamily("TextGenerator", &RegisterTextGeneratorBindings);
    AddBindingFamily("TextMesh", &RegisterTextMeshBindings);
}
