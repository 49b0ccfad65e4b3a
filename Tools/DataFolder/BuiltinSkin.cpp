// The built-in GUI skin of the default resources file: a script asset of the
// engine's "GUISkin" class whose font is the built-in "Arial.ttf" and whose
// twenty styles draw small generated background textures, stored at the ids
// the engine's resource table expects.
#include "Tools/DataFolder/DataFolderBuilder.h"
#include "Tools/DataFolder/TextureObjects.h"
#include "Tools/SerializedFile/SerializedFileBuilder.h"

#include <array>
#include <string>
#include <vector>

namespace tools
{
namespace
{
// With a border of 3, texels 0 to 2 and 9 to 11 of a row belong to the frame, which leaves a 6 by
// 6 centre.
constexpr int32_t kSkinTextureSide = 12;
constexpr int32_t kSkinTextureBorder = 3;

// The skin's background textures: local id, name, and the tint of the
// interaction state they stand for.
struct SkinTexture
{
    // The styles in kSkinStyles refer to a texture by this number, so changing an id here means
    // changing it there too.
    int64_t localID;
    const char* name;
    // Red, green and blue of the centre; the frame is drawn 40 brighter per channel.
    std::array<uint8_t, 3> fill;
};
// Fill channels must stay at 215 or below, because the frame adds 40 and a larger sum would wrap
// around in a byte. The brightest fill here, 150, gives a frame of 190.
const SkinTexture kSkinTextures[] = {
    {11001, "box", {60, 60, 60}},
    {11002, "button active", {40, 40, 40}},
    {11003, "button hover", {110, 110, 110}},
    {11004, "button on hover", {90, 110, 150}},
    {11005, "button on", {70, 90, 130}},
    {11006, "button", {85, 85, 85}},
    {11007, "horizontal scrollbar thumb", {100, 100, 100}},
    {11008, "horizontal scrollbar", {45, 45, 45}},
    {11009, "horizontalslider", {45, 45, 45}},
    {11010, "slider thumb active", {60, 60, 60}},
    {11011, "slider thumb", {120, 120, 120}},
    {11012, "slidert humb hover", {150, 150, 150}},
    {11013, "toggle active", {40, 40, 40}},
    {11014, "toggle hover", {110, 110, 110}},
    {11015, "toggle on hover", {90, 110, 150}},
    {11016, "toggle on", {70, 90, 130}},
    {11017, "toggle on active", {50, 70, 110}},
    {11018, "toggle", {85, 85, 85}},
    {11019, "vertical scrollbar thumb", {100, 100, 100}},
    {11020, "vertical scrollbar", {45, 45, 45}},
    {11021, "verticalslider", {45, 45, 45}},
    {11022, "window on", {70, 70, 80}},
    {11023, "window", {55, 55, 60}},
    {11024, "textfield", {30, 30, 30}},
    {11025, "textfield on", {35, 40, 55}},
    {11026, "textfield hover", {45, 45, 45}},
};

// An opaque square with a lighter frame of the border's width, so the
// nine-slice keeps its edges.
BuiltObject SkinTextureObject(const SkinTexture& texture)
{
    // Four bytes are pushed per texel, three for the fill and one for alpha, so the image takes 12
    // * 12 * 4 = 576 bytes. imageSize has to agree with what the loops push.
    Texture2DSource t;
    t.name = texture.name;
    t.width = t.height = kSkinTextureSide;
    t.imageSize = kSkinTextureSide * kSkinTextureSide * 4;
    t.sampler.filterMode = 0;
    t.sampler.wrapMode = 1;
    for (int32_t y = 0; y < kSkinTextureSide; ++y)
        for (int32_t x = 0; x < kSkinTextureSide; ++x)
        {
            const bool frame = x < kSkinTextureBorder || y < kSkinTextureBorder ||
                               x >= kSkinTextureSide - kSkinTextureBorder || y >= kSkinTextureSide - kSkinTextureBorder;
            // The sum is computed as an int and then narrowed to a byte. For "box" the centre
            // stays 60 and the frame becomes 100.
            for (uint8_t channel : texture.fill)
                t.bytes.push_back(static_cast<uint8_t>(frame ? channel + 40 : channel));
            t.bytes.push_back(255);
        }
    return Texture2DFileObject(t);
}

// One style of the skin: its name and the textures of its eight states
// (0: none), in state order.
struct SkinStyle
{
    // The field name under which the style is stored in the skin; the next member is the name the
    // style itself carries.
    const char* field;
    const char* name;
    // Initialisers fill from the left and the rest become 0. The button's six entries are normal,
    // hover, active, none for focused, on normal and on hover, which leaves on active and on
    // focused without a texture.
    std::array<int64_t, 8> backgrounds;
    int32_t border;
    int32_t padding;
    int32_t alignment;
    bool wordWrap;
    // Zero means the width is not fixed, and WriteStyle then marks the style as stretching in
    // width.
    float fixedWidth;
    float fixedHeight;
};
// The skin's slots in the script class's field order.
const SkinStyle kSkinStyles[kBuiltinSkinStyleCount] = {
    {"m_box", "box", {11001}, 6, 4, 1, false, 0, 0},
    {"m_button", "button", {11006, 11003, 11002, 0, 11005, 11004}, 6, 4, 4, false, 0, 0},
    {"m_toggle", "toggle", {11018, 11014, 11013, 0, 11016, 11015, 11017}, 6, 4, 3, false, 0, 0},
    {"m_label", "label", {}, 0, 2, 0, true, 0, 0},
    {"m_textField", "textField", {11024, 11026, 0, 11025}, 3, 3, 0, false, 0, 0},
    {"m_textArea", "textArea", {11024, 11026, 0, 11025}, 3, 3, 0, true, 0, 0},
    {"m_window", "window", {11023, 0, 0, 0, 11022}, 8, 10, 1, false, 0, 0},
    {"m_horizontalSlider", "horizontalSlider", {11009}, 3, 0, 0, false, 0, 12},
    {"m_horizontalSliderThumb", "horizontalSliderThumb", {11011, 11012, 11010}, 4, 6, 0, false, 12, 12},
    {"m_verticalSlider", "verticalSlider", {11021}, 3, 0, 0, false, 12, 0},
    {"m_verticalSliderThumb", "verticalSliderThumb", {11011, 11012, 11010}, 4, 6, 0, false, 12, 12},
    {"m_horizontalScrollbar", "horizontalScrollbar", {11008}, 3, 0, 0, false, 0, 15},
    {"m_horizontalScrollbarThumb", "horizontalScrollbarThumb", {11007}, 4, 6, 0, false, 0, 13},
    {"m_horizontalScrollbarLeftButton", "horizontalScrollbarLeftButton", {}, 0, 0, 0, false, 0, 0},
    {"m_horizontalScrollbarRightButton", "horizontalScrollbarRightButton", {}, 0, 0, 0, false, 0, 0},
    {"m_verticalScrollbar", "verticalScrollbar", {11020}, 3, 0, 0, false, 15, 0},
    {"m_verticalScrollbarThumb", "verticalScrollbarThumb", {11019}, 4, 6, 0, false, 15, 0},
    {"m_verticalScrollbarUpButton", "verticalScrollbarUpButton", {}, 0, 0, 0, false, 0, 0},
    {"m_verticalScrollbarDownButton", "verticalScrollbarDownButton", {}, 0, 0, 0, false, 0, 0},
    {"m_scrollView", "scrollView", {}, 0, 0, 0, false, 0, 0},
};

void WriteColor(FieldWriter& w, const char* name, const std::array<float, 4>& c)
{
    w.Begin("ColorRGBA", name).Float("r", c[0]).Float("g", c[1]).Float("b", c[2]).Float("a", c[3]).End();
}

// Writes the same inset for all four sides, so a style with uneven sides could not be expressed
// through this helper.
void WriteInsets(FieldWriter& w, const char* name, int32_t inset)
{
    w.Begin("RectOffset", name).Int("m_Left", inset).Int("m_Right", inset).Int("m_Top", inset).Int("m_Bottom", inset);
    w.End();
}

// A style in the stored form of the GUI's styles inside script fields.
void WriteStyle(FieldWriter& w, const SkinStyle& s)
{
    // The names must stay in the same order as SkinStyle::backgrounds, as one index picks both.
    // The four "on" states have to come last, because the text colour is chosen by i >= 4.
    static const char* const kStates[8] = {"m_Normal",   "m_Hover",   "m_Active",   "m_Focused",
                                           "m_OnNormal", "m_OnHover", "m_OnActive", "m_OnFocused"};
    w.Begin("GUIStyle", s.field);
    w.String("m_Name", s.name);
    for (int32_t i = 0; i < 8; ++i)
    {
        w.Begin("GUIStyleState", kStates[i]);
        // File id 0 is the skin's own file, where AddBuiltinSkin puts the textures. A background
        // of 0 makes this an empty reference.
        w.PPtr("m_Background", "Texture2D", 0, s.backgrounds[static_cast<size_t>(i)]);
        // On states read a little brighter.
        WriteColor(w, "m_TextColor", i >= 4 ? std::array<float, 4>{1, 1, 1, 1} : std::array<float, 4>{0.9f, 0.9f, 0.9f, 1});
        w.End();
    }
    WriteInsets(w, "m_Border", s.border);
    WriteInsets(w, "m_Margin", 4);
    WriteInsets(w, "m_Padding", s.padding);
    WriteInsets(w, "m_Overflow", 0);
    // No style names a font of its own; the built-in font is referred to once, by the skin in
    // WriteSkinFields.
    w.PPtr("m_Font", "Font", 0, 0);
    w.Int("m_FontSize", 0).Int("m_FontStyle", 0).Int("m_Alignment", s.alignment);
    // The two flags are written back to back and aligned once after the pair, so the fields that
    // follow start on an aligned offset. Moving or dropping the Align would shift everything
    // behind it.
    w.Bool("m_WordWrap", s.wordWrap).Bool("m_RichText", true).Align();
    w.Int("m_TextClipping", 1).Int("m_ImagePosition", 0);
    w.Begin("Vector2f", "m_ContentOffset").Float("x", 0).Float("y", 0).End();
    w.Float("m_FixedWidth", s.fixedWidth).Float("m_FixedHeight", s.fixedHeight);
    // The horizontal slider has width 0 and height 12, so it stretches in width; the vertical
    // slider has a fixed width of 12 and does not. Comparing floats exactly is fine here because
    // the widths are literals from the table.
    w.Bool("m_StretchWidth", s.fixedWidth == 0).Bool("m_StretchHeight", false).Align();
    w.End();
}

// The script fields of the skin, in the order the script class declares them.
void WriteSkinFields(FieldWriter& w)
{
    // The dollar sign is part of the type name written for this reference; the font references
    // inside the styles are written without it.
    w.PPtr("m_Font", "$Font", 0, kBuiltinFontLocalID);
    for (const SkinStyle& style : kSkinStyles)
        WriteStyle(w, style);
    // The list is stored empty. The callback ignores the element it is given and writes a fixed
    // blank style under the field name "data".
    w.Vector("m_CustomStyles", std::vector<SkinStyle>{},
             [](FieldWriter& writer, const SkinStyle&)
             { WriteStyle(writer, {"data", "", {}, 0, 0, 0, false, 0, 0}); });
    w.Begin("GUISettings", "m_Settings");
    // Each of these two flags is aligned on its own, unlike the pairs of flags in WriteStyle.
    w.UInt8("m_WordSelectOnDoubleClick", 1, 0x100).Align();
    w.UInt8("m_LineSelectOnTripleClick", 1, 0x100).Align();
    WriteColor(w, "m_CursorColor", {1, 1, 1, 1});
    w.Float("m_CursorFlashSpeed", -1);
    WriteColor(w, "m_SelectionColor", {0.5f, 0.5f, 1, 1});
    w.End();
}
} // namespace

// Expects the built-in font in the same file, since the skin's font reference uses file id 0; the
// caller adds the skin only when it has added the font. The ids are not added in ascending order
// with the rest of the file, so the caller has to sort the objects before building.
void AddBuiltinSkin(SerializedFileBuilder& built)
{
    // The skin object finds its class through this script object, again by local id within the
    // same file. WriteSkinFields supplies the fields that belong to the class itself.
    AddBuiltObject(built, kBuiltinSkinScriptLocalID, MonoScriptObject({0, "GUISkin", "KavelEngine", "KavelEngine.dll"}));
    AddBuiltObject(built, kBuiltinSkinLocalID,
                   MonoBehaviourObject(0, kBuiltinSkinScriptLocalID, &WriteSkinFields, "GameSkin", 0));
    for (const SkinTexture& texture : kSkinTextures)
        AddBuiltObject(built, texture.localID, SkinTextureObject(texture));
}

} // namespace tools
