/*
 * Writes a font asset field by field through a FieldWriter and returns the built object. The
 * stored version decides which fields appear, while the layout of the character records is chosen
 * separately by a flag. Once the writer has finished, the type tree is adjusted in one place that
 * the writer cannot express directly.
 */
#include "Tools/Font/FontBuilder.h"

namespace tools::font
{

namespace
{
FieldWriter& StoredRect(FieldWriter& w, const char* name, const std::array<float, 4>& r)
{
    return w.Begin("Rectf", name, 0, 2)
        .Float("x", r[0])
        .Float("y", r[1])
        .Float("width", r[2])
        .Float("height", r[3])
        .End();
}
} // namespace

BuiltObject BuildFont(const FontData& font, int16_t version, bool oldCharacterRecords, bool bigEndian)
{
    FieldWriter w(128, "Font", version, bigEndian);
    w.String("m_Name", font.name).Align();
    w.Int("m_AsciiStartOffset", font.asciiStartOffset)
        .Float("m_Tracking", font.tracking)
        .Float("m_LineSpacing", font.lineSpacing)
        .Int("m_CharacterSpacing", font.characterSpacing)
        .Int("m_CharacterPadding", font.characterPadding)
        .Int("m_ConvertCase", font.convertCase)
        .PPtr("m_DefaultMaterial", "Material", font.defaultMaterial.first, font.defaultMaterial.second);
    w.Vector("m_CharacterRects", font.characters,
             [&](FieldWriter& e, const StoredCharacter& c)
             {
                 // The record's version and the name of its advance field must change together:
                 // old records are version 1 with "width", newer ones version 2 with "advance".
                 e.Begin("CharacterInfo", "data", 0, oldCharacterRecords ? 1 : 2).UInt("index", c.index);
                 StoredRect(e, "uv", c.uv);
                 StoredRect(e, "vert", c.vert);
                 e.Float(oldCharacterRecords ? "width" : "advance", c.advance).Bool("flipped", c.flipped).Align();
                 e.End();
             });
    w.PPtr("m_Texture", "Texture", font.texture.first, font.texture.second, 1);
    // Kerning is stored as a map, so an element is a pair whose key is itself a pair of two
    // characters and whose value is the offset.
    w.Vector(
        "m_KerningValues", font.kerning,
        [](FieldWriter& e, const StoredKerning& k)
        {
            e.Begin("pair", "data")
                .Begin("pair", "first")
                .UInt16("first", k.first)
                .UInt16("second", k.second)
                .End()
                .Float("second", k.value)
                .End();
        },
        "map", 1);
    w.Float("m_PixelScale", font.pixelScale, 1).Align();
    // The grid flag is stored up to version 3, and the counts and per-character kerning follow
    // only when it is set. From version 4 on, a set gridFont has no effect.
    if (version <= 3)
    {
        w.Bool("m_GridFont", font.gridFont).Align();
        if (font.gridFont)
        {
            w.Int("m_FontCountX", font.fontCountX).Int("m_FontCountY", font.fontCountY);
            w.Vector("m_PerCharacterKerning", font.perCharacterKerning,
                     [](FieldWriter& e, const std::pair<int32_t, float>& p)
                     { e.Begin("pair", "data").Int("first", p.first).Float("second", p.second).End(); });
        }
    }
    w.Bytes("m_FontData", font.fontData, "vector", 1)
        .Align();
    w.Float("m_FontSize", font.fontSize, 1).Float("m_Ascent", font.ascent, 1);
    // Version 4 has neither the grid fields nor the descent, so its ascent is followed directly by
    // the default style.
    if (version >= 5)
        w.Float("m_Descent", font.descent, 1);
    w.UInt("m_DefaultStyle", font.defaultStyle, 1);
    w.StringVector("m_FontNames", font.fontNames, 1).Align();
    w.PPtrVector("m_FallbackFonts", "Font", font.fallbackFonts, 1).Align();
    w.Int("m_FontRenderingMode", font.fontRenderingMode);
    // The walk goes from the field to its array and on to the element named "data". It uses
    // references so that the new type name lands in the returned tree; the bytes already written
    // stay as they are.
    BuiltObject built = w.Finish();
    // The font file is stored as a vector of "char", which the writer has no
    // call for: its bytes are written as UInt8 and the element renamed.
    for (TypeNode& field : built.tree.children)
        if (field.name == "m_FontData")
            for (TypeNode& array : field.children)
                for (TypeNode& element : array.children)
                    if (element.name == "data")
                        element.type = "char";
    return built;
}

} // namespace tools::font
