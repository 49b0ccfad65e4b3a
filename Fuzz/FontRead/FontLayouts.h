#pragma once

// The stored font layouts the font fuzz target reads against, with sample
// data for its seeds, all written by the font builder: current static and
// dynamic fonts, version 4, version 3 without a grid, grid fonts of versions
// 3 to 1, old character records and a hostile grid. An input's first byte
// picks the reader and layout (see FontReadFuzzer.cpp); the rest is the data.

#include "Tools/Font/FontBuilder.h"

#include <fstream>
#include <iterator>
#include <vector>

namespace font_fuzz
{

inline tools::font::StoredCharacter SampleGlyph(uint32_t index)
{
    tools::font::StoredCharacter c;
    c.index = index;
    c.uv = {0.25f, 0.5f, 0.125f, -0.25f};
    c.vert = {0, 0, 8, -10};
    c.advance = 9;
    return c;
}

inline std::vector<tools::BuiltObject> StoredLayouts()
{
    std::vector<tools::BuiltObject> layouts;
    tools::font::FontData f;
    f.name = "Sample";
    f.lineSpacing = 14;
    f.fontSize = 12;
    f.ascent = 11;
    f.descent = -3;
    f.characters = {SampleGlyph(0xffffffffu), SampleGlyph(65)};
    f.kerning = {{65, 86, -1}};
    f.fontNames = {"DejaVu Sans"};
    layouts.push_back(tools::font::BuildFont(f, 5));
    tools::font::FontData dynamic = f;
    dynamic.convertCase = -2;
    dynamic.ascent = 0;
    std::ifstream in("/usr/share/fonts/truetype/dejavu/DejaVuSansMono.ttf", std::ios::binary);
    std::vector<uint8_t> file((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // The head of a real face: the tables FreeType parses first.
    file.resize(std::min<size_t>(file.size(), 4096));
    dynamic.fontData = file;
    layouts.push_back(tools::font::BuildFont(dynamic, 5));
    layouts.push_back(tools::font::BuildFont(f, 4));
    layouts.push_back(tools::font::BuildFont(f, 3));
    tools::font::FontData grid = f;
    grid.gridFont = true;
    grid.fontCountX = 16;
    grid.fontCountY = 8;
    grid.perCharacterKerning = {{33, 0.5f}};
    for (int16_t version : {3, 2, 1})
        layouts.push_back(tools::font::BuildFont(grid, version));
    layouts.push_back(tools::font::BuildFont(f, 5, true));
    grid.fontCountX = 65536;
    grid.fontCountY = 65536;
    layouts.push_back(tools::font::BuildFont(grid, 3));
    return layouts;
}

} // namespace font_fuzz
