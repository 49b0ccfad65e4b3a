/*
 * Answers the text generator, font and canvas scale calls with a layout simple enough to work out
 * by hand. A generator's wrapper carries a pointer to its UiGeneratorState: FakeInit sets it,
 * FakePopulate stores a layout behind it, and the count, extents and list calls read that layout
 * back. The line and character calls also consult the shared UiText() settings at the moment they
 * run, so a change to those settings affects a layout that is already populated. StartUiTextFakes
 * binds the calls and resets the settings, and fonts must come from UiMakeFont or have a record
 * added by hand.
 */
#include "UIToolkit/Tests/UITextFakes.h"

#include "Platform/ScriptRuntime/Exception.h"
#include "ScriptAPI/Core/Binding.h"
#include "ScriptAPI/Tests/CoreTestSupport.h"
#include "UIToolkit/Tests/UIFakeEngine.h"

#include <vector>

struct ColorRGBA;
struct Rectf;
struct Vector2f;

namespace uitest
{
namespace
{
using KavelEngine::UICharInfo;
using KavelEngine::UILineInfo;
using KavelEngine::UIVertex;
using kvapi::FromBinding;

// A generator's engine side: its last layout.
struct UiGeneratorState
{
    std::vector<UIVertex> verts;
    float width = 0;
    float height = 0;
    // The string's length in UTF-16 units, without the extra quad that ends the vertices.
    int32_t characters = 0;
    float cell = 10.0f;
    // The size the caller asked for, kept apart from the measured width and height because
    // FakeExtents reports one or the other.
    float extents[2] = {0, 0};
};
int32_t LinesOf(const UiGeneratorState& g)
{
    const int32_t perLine = UiText().charsPerLine;
    // Empty text still has one line. This test also keeps a zero charsPerLine away from the
    // division below.
    if (!UiText().layOutCharacters || perLine <= 0 || g.characters == 0)
        return 1;
    // Division rounded up: 7 characters at 3 per line give (7 + 2) / 3 = 3 lines.
    return (g.characters + perLine - 1) / perLine;
}
// Wrappers hold the addresses of these states, so each is allocated on its own and does not move
// when the vector grows.
std::vector<UiGeneratorState*> g_Generators; // never freed: a test process is short

// A wrapper that was not initialised, or was disposed, has a zero pointer and raises here, before
// a state is touched.
UiGeneratorState& Generator(ScriptingObject* self)
{
    auto* generator = FromBinding<KavelEngine::TextGenerator>(self);
    if (generator == nullptr || generator->m_Ptr.value == 0)
        srt::Raise("System", "NullReferenceException", "GetRef");
    return *reinterpret_cast<UiGeneratorState*>(generator->m_Ptr.value);
}

// A null font and one without a record both raise NullReferenceException, so the font fakes share
// one failure path.
UiFontState& FontOf(ScriptingObject* font)
{
    auto found = UiText().fonts.find(FromBinding(font));
    if (font == nullptr || found == UiText().fonts.end())
        srt::Raise("System", "NullReferenceException", "font");
    return found->second;
}
bool FakeDynamic(ScriptingObject* font)
{
    return FontOf(font).dynamic;
}
int32_t FakeFontSize(ScriptingObject* font)
{
    return FontOf(font).fontSize;
}
ScriptingObject* FakeFontMaterial(ScriptingObject* font)
{
    // Called only for its exception: an unknown font raises, a known one has a null material.
    FontOf(font);
    return nullptr;
}
bool FakeHasCharacter(ScriptingObject* font, uint16_t c)
{
    FontOf(font);
    // Printable ASCII only: 'A' (65) is present, a newline (10) and 127 are not.
    return c >= 32 && c < 127;
}

void FakeInit(ScriptingObject* self)
{
    // A second Init on the same wrapper points it at a fresh, empty state; the earlier one stays
    // in the list.
    g_Generators.push_back(new UiGeneratorState());
    FromBinding<KavelEngine::TextGenerator>(self)->m_Ptr.value = reinterpret_cast<intptr_t>(g_Generators.back());
}
void FakeDispose(ScriptingObject* self)
{
    // Only the link is cut, so disposing twice does no harm and any later use raises in Generator.
    FromBinding<KavelEngine::TextGenerator>(self)->m_Ptr.value = 0;
}
bool FakePopulate(ScriptingObject* self, ScriptingObject* text, ScriptingObject* font, const ColorRGBA* color,
                  int32_t fontSize, float scale, float, int32_t fontStyle, bool, bool bestFit, int32_t, int32_t,
                  int32_t verticalMode, int32_t horizontalMode, bool updateBounds, int32_t, float extentX,
                  float extentY, float, float, bool generateOutOfBounds, bool)
{
    // Looked up before the counter moves, so a call on a disposed generator raises without
    // counting as a generation.
    UiGeneratorState& g = Generator(self);
    UiTextFakeState& s = UiText();
    ++s.populateCalls;
    auto* str = FromBinding<srt::String>(text);
    // The values follow the field order of UiGeneration, where the horizontal mode comes before
    // the vertical one; the parameters arrive the other way round.
    s.last = {str != nullptr ? srt::StringToUTF8(str) : "",
              FromBinding(font),
              fontSize,
              fontStyle,
              bestFit,
              scale,
              horizontalMode,
              verticalMode,
              updateBounds,
              generateOutOfBounds};
    // The hook runs after the call is counted and recorded but before the new layout is stored, so
    // it still sees this generator's previous layout. A hook that populates again comes back
    // through here and has to end that recursion itself.
    if (s.duringPopulate != nullptr)
        s.duringPopulate();
    const int32_t length = str != nullptr ? str->length : 0;
    // "ab" gives 2 * 4 + 4 = 12 vertices. A forced count replaces the sum, and 0 is a valid one
    // that gives no vertices.
    const int32_t count = s.forcedVertexCount >= 0 ? s.forcedVertexCount : length * 4 + 4;
    const auto* c = reinterpret_cast<const KavelEngine::Color*>(color);
    // The conversion truncates, so 0.5 becomes 127 and 1 becomes 255. Components are expected to
    // lie between 0 and 1.
    const KavelEngine::Color32 c32{static_cast<uint8_t>(c->r * 255), static_cast<uint8_t>(c->g * 255),
                                   static_cast<uint8_t>(c->b * 255), static_cast<uint8_t>(c->a * 255)};
    g.verts.assign(static_cast<size_t>(count), UIVertex{});
    const float cell = 10.0f * scale;
    for (int32_t i = 0; i < count; ++i)
    {
        const int32_t quad = i / 4;
        const int32_t k = i % 4;
        // Corners run (left, 0), (right, 0), (right, -cell), (left, -cell). At scale 1, quad 2
        // spans x from 20 to 30 and y from 0 to -10.
        const float x = quad * cell + ((k == 1 || k == 2) ? cell : 0.0f);
        const float y = (k >= 2) ? -cell : 0.0f;
        g.verts[i].position = {x, y, 0.0f};
        g.verts[i].color = c32;
        // The texture coordinates name the vertex by corner and quad, so it can be recognised
        // after later processing: vertex 6 gets (2, 1).
        g.verts[i].uv0 = {static_cast<float>(k), static_cast<float>(quad)};
    }
    // Follows the string even when the vertex count is forced, so the two counts can disagree.
    g.characters = length;
    g.cell = cell;
    g.extents[0] = extentX;
    g.extents[1] = extentY;
    g.width = length * cell;
    // Mode 0 measures two cells high and other modes one, which makes the mode visible in the
    // height: 20 against 10 at scale 1.
    g.height = horizontalMode == 0 ? 2 * cell : cell;
    return true;
}
void FakeExtents(ScriptingObject* self, Rectf* out)
{
    UiGeneratorState& g = Generator(self);
    // With per-character layout the extents are the requested size; otherwise they are the
    // measured size of the text.
    if (UiText().layOutCharacters)
    {
        *reinterpret_cast<KavelEngine::Rect*>(out) = KavelEngine::Rect{0, 0, g.extents[0], g.extents[1]};
        return;
    }
    *reinterpret_cast<KavelEngine::Rect*>(out) = KavelEngine::Rect{0, 0, g.width, g.height};
}
int32_t FakeVertexCount(ScriptingObject* self)
{
    return static_cast<int32_t>(Generator(self).verts.size());
}
int32_t FakeCharacterCount(ScriptingObject* self)
{
    return Generator(self).characters;
}
int32_t FakeLineCount(ScriptingObject* self)
{
    return LinesOf(Generator(self));
}
template <class T> void FillList(ScriptingObject* list, const std::vector<T>& items)
{
    auto* l = FromBinding<srt::List<T>>(list);
    // The caller's own list is emptied and refilled, so the result arrives in the object it
    // already holds.
    l->Clear();
    for (const T& item : items)
        l->Add(item);
}
void FakeVertices(ScriptingObject* self, ScriptingObject* list)
{
    FillList(list, Generator(self).verts);
}
void FakeCharacters(ScriptingObject* self, ScriptingObject* list)
{
    const UiGeneratorState& g = Generator(self);
    // Without per-character layout the list still has the right length, but its entries are left
    // at their defaults.
    std::vector<UICharInfo> infos(static_cast<size_t>(g.characters), UICharInfo{});
    if (UiText().layOutCharacters)
    {
        // With no line limit the whole text is one line. Empty text can make this 0, but then the
        // loop below does not run and nothing is divided by it.
        const int32_t perLine = UiText().charsPerLine > 0 ? UiText().charsPerLine : g.characters;
        // At 3 per line and a cell of 10, unit 5 sits at x = 2 * 10 = 20 and y = -1 * 10 = -10.
        for (int32_t i = 0; i < g.characters; ++i)
            infos[static_cast<size_t>(i)] = UICharInfo{
                {static_cast<float>(i % perLine) * g.cell, -static_cast<float>(i / perLine) * g.cell}, g.cell};
    }
    FillList(list, infos);
}
void FakeLines(ScriptingObject* self, ScriptingObject* list)
{
    const UiGeneratorState& g = Generator(self);
    std::vector<UILineInfo> lines(static_cast<size_t>(LinesOf(g)), UILineInfo{});
    if (UiText().layOutCharacters)
    {
        const int32_t perLine = UiText().charsPerLine > 0 ? UiText().charsPerLine : g.characters;
        for (size_t i = 0; i < lines.size(); ++i)
            lines[i] = UILineInfo{static_cast<int32_t>(i) * perLine, static_cast<int32_t>(g.cell),
                                  -static_cast<float>(i) * g.cell};
    }
    FillList(list, lines);
}
float FakeScaleFactor(ScriptingObject*)
{
    return UiText().canvasScale;
}
} // namespace

UiTextFakeState& UiText()
{
    static UiTextFakeState state;
    return state;
}

// Fonts and generators from earlier calls stay; only the counters, the hook and the layout
// settings return to their defaults.
void StartUiTextFakes()
{
    static const bool registered = []
    {
        using srt::RegisterInternalCall;
        RegisterInternalCall("KavelEngine.Canvas::get_scaleFactor()", &FakeScaleFactor);
        RegisterInternalCall("KavelEngine.Font::get_material", &FakeFontMaterial);
        RegisterInternalCall("KavelEngine.Font::HasCharacter", &FakeHasCharacter);
        RegisterInternalCall("KavelEngine.Font::get_dynamic", &FakeDynamic);
        RegisterInternalCall("KavelEngine.Font::get_fontSize", &FakeFontSize);
        RegisterInternalCall("KavelEngine.TextGenerator::Init", &FakeInit);
        RegisterInternalCall("KavelEngine.TextGenerator::Dispose_cpp", &FakeDispose);
        RegisterInternalCall("KavelEngine.TextGenerator::INTERNAL_CALL_Populate_Internal_cpp", &FakePopulate);
        RegisterInternalCall("KavelEngine.TextGenerator::INTERNAL_get_rectExtents", &FakeExtents);
        RegisterInternalCall("KavelEngine.TextGenerator::get_vertexCount", &FakeVertexCount);
        RegisterInternalCall("KavelEngine.TextGenerator::get_characterCount", &FakeCharacterCount);
        RegisterInternalCall("KavelEngine.TextGenerator::get_lineCount", &FakeLineCount);
        RegisterInternalCall("KavelEngine.TextGenerator::GetVerticesInternal", &FakeVertices);
        RegisterInternalCall("KavelEngine.TextGenerator::GetCharactersInternal", &FakeCharacters);
        RegisterInternalCall("KavelEngine.TextGenerator::GetLinesInternal", &FakeLines);
        return true;
    }();
    (void)registered;
    UiTextFakeState& s = UiText();
    s.populateCalls = 0;
    s.last = {};
    // -1 means not forced, because 0 is itself a usable count.
    s.forcedVertexCount = -1;
    s.duringPopulate = nullptr;
    s.canvasScale = 1.0f;
    s.layOutCharacters = false;
    s.charsPerLine = 0;
}

KavelEngine::Font* UiMakeFont(const char* name, bool dynamic, int32_t fontSize)
{
    auto* font = UiKeep(scriptapi_test::NewWrapper<KavelEngine::Font>(UiNative()));
    // The name goes to the shared fake engine, while the record on the next line is what lets
    // FontOf accept this font.
    Ui().names[font] = name;
    UiText().fonts[font] = UiFontState{dynamic, fontSize};
    return font;
}
} // namespace uitest
