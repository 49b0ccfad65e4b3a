/*
 * Lets script-side text generation run on the native generator without the real binding layer.
 * RegisterTextGeneratorBindings stores one font and size and puts the functions here under the
 * names the script classes call. From then on Init attaches a NativeTextGenerator to a script
 * object, Populate fills it, the count and extent calls read it, the list calls copy its results
 * out, and Dispose frees it. The font and size are shared by the whole program, so a later
 * registration changes what existing generators use at their next Populate.
 */
#pragma once

// The script text generator's bindings over the engine's own generator, for
// the UI toolkit's benchmarks on the tests' fake engine: every script font
// stands for one engine font, and the results are copied out as the real
// bindings copy them (without their wrapper lookups).
#include "Platform/ScriptRuntime/Corlib.h"
#include "Runtime/Text/Font.h"
#include "Runtime/Text/NativeTextGenerator.h"
#include "ScriptAPI/Core/Binding.h"
#include "ScriptAPI/Text/Text.h"
#include "ScriptAPI/UI/Canvas.h"

#include <cstring>
#include <string>

namespace ui_text_bench
{
namespace KE = KavelEngine;
using TextRenderingPrivate::NativeTextGenerator;

// A function-local static behind a reference gives every file that includes this header the same
// variable. It is null until RegisterTextGeneratorBindings sets it, and it does not own the font,
// which must outlive every Populate.
inline TextRenderingPrivate::Font*& EngineFont()
{
    static TextRenderingPrivate::Font* font = nullptr;
    return font;
}
inline int32_t& FontSize()
{
    static int32_t size = 16;
    return size;
}
// m_Ptr holds the generator's address as an integer. The cast back is valid only between Init and
// Dispose on the same object, and there is no test for zero.
inline NativeTextGenerator& Native(ScriptingObject* self)
{
    return *reinterpret_cast<NativeTextGenerator*>(kvapi::FromBinding<KE::TextGenerator>(self)->m_Ptr.value);
}
inline void Init(ScriptingObject* self)
{
    kvapi::FromBinding<KE::TextGenerator>(self)->m_Ptr.value = reinterpret_cast<intptr_t>(new NativeTextGenerator());
}
inline void Dispose(ScriptingObject* self)
{
    delete &Native(self);
    // Zeroed after the delete so that the script object does not keep the address of a freed
    // generator.
    kvapi::FromBinding<KE::TextGenerator>(self)->m_Ptr.value = 0;
}
// The unnamed third argument is the script's font. It is ignored, and EngineFont() is used
// whatever font the script passes. The parameters must keep the order of the script call, because
// the function is registered by address and the many neighbouring int and float arguments would
// swap silently.
inline bool Populate(ScriptingObject* self, ScriptingObject* text, ScriptingObject*, const ColorRGBA* color,
                     int32_t fontSize, float scale, float lineSpacing, int32_t fontStyle, bool richText, bool bestFit,
                     int32_t bestFitMinSize, int32_t bestFitMaxSize, int32_t verticalMode, int32_t horizontalMode,
                     bool updateBounds, int32_t anchor, float extentsX, float extentsY, float pivotX, float pivotY,
                     bool keepLinesOutOfBounds, bool alignByGeometry)
{
    TextRenderingPrivate::TextGenerationSettings s;
    s.font = EngineFont();
    s.color = *color;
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
    auto* str = kvapi::FromBinding<srt::String>(text);
    // The string is handed over as 16-bit units with its own length, so no terminator is needed
    // and no copy is made here.
    return Native(self).Populate(reinterpret_cast<const uint16_t*>(str->chars()), str->length, s);
}
inline void Extents(ScriptingObject* self, Rectf* out)
{
    // Only a size comes back from the generator, so the rectangle written to the script starts at
    // 0, 0.
    const Vector2f e = Native(self).GetRectExtents();
    *reinterpret_cast<KE::Rect*>(out) = KE::Rect{0, 0, e.x, e.y};
}
inline int32_t VertexCount(ScriptingObject* self)
{
    return Native(self).GetVertexCount();
}
inline int32_t CharacterCount(ScriptingObject* self)
{
    return Native(self).GetCharacterCount();
}
inline int32_t LineCount(ScriptingObject* self)
{
    return Native(self).GetLineCount();
}
// Copies count records of the engine's form into the script list, growing it when short.
template <class Script, class Engine> void CopyOut(ScriptingObject* list, const Engine* from, int32_t count)
{
    // The records are copied as raw bytes, so both forms must have the same layout. This checks
    // the size only; a change in field order would still compile.
    static_assert(sizeof(Script) == sizeof(Engine));
    auto* l = kvapi::FromBinding<srt::List<Script>>(list);
    if (l->_items == nullptr || l->_items->Length() < count)
        l->_items = srt::Array<Script>::New(count);
    // Everything up to count is overwritten, which is why a newly grown array does not take over
    // the old items. A longer array is kept, and its items past count stay in place behind _size.
    std::memcpy(l->_items->data(), from, static_cast<size_t>(count) * sizeof(Engine));
    l->_size = count;
    // Raised as the list's own edits would do, so that an enumeration under way can notice the
    // change.
    ++l->_version;
}
inline void Vertices(ScriptingObject* self, ScriptingObject* list)
{
    const NativeTextGenerator& g = Native(self);
    CopyOut<KE::UIVertex>(list, g.GetVertices().data(), g.GetVertexCount());
}
inline void Characters(ScriptingObject* self, ScriptingObject* list)
{
    const NativeTextGenerator& g = Native(self);
    CopyOut<KE::UICharInfo>(list, g.GetCharacters().data(), g.GetCharacterCount());
}
inline void Lines(ScriptingObject* self, ScriptingObject* list)
{
    const NativeTextGenerator& g = Native(self);
    CopyOut<KE::UILineInfo>(list, g.GetLines().data(), g.GetLineCount());
}
inline bool Dynamic(ScriptingObject*)
{
    return true;
}
inline int32_t ScriptFontSize(ScriptingObject*)
{
    return FontSize();
}
inline ScriptingObject* FontMaterial(ScriptingObject*)
{
    return nullptr;
}
// Constant for every canvas, so canvas scaling plays no part in the measured text.
inline float ScaleFactor(ScriptingObject*)
{
    return 1.0f;
}

// Words of 2 to 9 letters between blanks, length characters in all.
inline std::string BenchWords(int32_t length, uint32_t seed)
{
    std::string words;
    while (static_cast<int32_t>(words.size()) < length)
    {
        // A linear congruential step that wraps at 32 bits, so the same length and seed give the
        // same text on every run. The low bits of such a sequence repeat quickly, hence the shifts
        // before the remainders.
        seed = seed * 1664525u + 1013904223u;
        const int letters = 2 + static_cast<int>((seed >> 10) % 8);
        for (int i = 0; i < letters && static_cast<int32_t>(words.size()) < length; ++i)
        {
            seed = seed * 1664525u + 1013904223u;
            words.push_back(static_cast<char>('a' + (seed >> 12) % 26));
        }
        // The length is exact, so the end may be cut. With length 5, a first word of 4 letters is
        // followed by a blank as the fifth character, while a word of 9 letters stops after 5. A
        // length of 0 or less gives an empty string.
        if (static_cast<int32_t>(words.size()) < length)
            words.push_back(' ');
    }
    return words;
}

// Registers the bindings for the font; call before the fake engine starts.
inline void RegisterTextGeneratorBindings(TextRenderingPrivate::Font* font, int32_t fontSize)
{
    EngineFont() = font;
    FontSize() = fontSize;
    using srt::RegisterInternalCall;
    RegisterInternalCall("KavelEngine.TextGenerator::Init", &Init);
    RegisterInternalCall("KavelEngine.TextGenerator::Dispose_cpp", &Dispose);
    RegisterInternalCall("KavelEngine.TextGenerator::INTERNAL_CALL_Populate_Internal_cpp", &Populate);
    RegisterInternalCall("KavelEngine.TextGenerator::INTERNAL_get_rectExtents", &Extents);
    RegisterInternalCall("KavelEngine.TextGenerator::get_vertexCount", &VertexCount);
    RegisterInternalCall("KavelEngine.TextGenerator::get_characterCount", &CharacterCount);
    RegisterInternalCall("KavelEngine.TextGenerator::get_lineCount", &LineCount);
    RegisterInternalCall("KavelEngine.TextGenerator::GetVerticesInternal", &Vertices);
    RegisterInternalCall("KavelEngine.TextGenerator::GetCharactersInternal", &Characters);
    RegisterInternalCall("KavelEngine.TextGenerator::GetLinesInternal", &Lines);
    RegisterInternalCall("KavelEngine.Font::get_dynamic", &Dynamic);
    RegisterInternalCall("KavelEngine.Font::get_fontSize", &ScriptFontSize);
    RegisterInternalCall("KavelEngine.Font::get_material", &FontMaterial);
    RegisterInternalCall("KavelEngine.Canvas::get_scaleFactor()", &ScaleFactor);
}
} // namespace ui_text_bench
