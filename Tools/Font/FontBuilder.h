#pragma once

#include "Tools/SerializedFile/FieldWriter.h"

#include <array>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace tools::font
{

// One stored glyph: index, uv and vert rectangles (x, y, width, height),
// advance ("width" in records of version 1) and the flipped mark.
struct StoredCharacter
{
    uint32_t index = 0xffffffffu;
    std::array<float, 4> uv{};
    std::array<float, 4> vert{};
    float advance = 0;
    bool flipped = false;
};

struct StoredKerning
{
    uint16_t first = 0, second = 0;
    float value = 0;
};

// A font asset's stored fields. Fields a version lacks are not written.
struct FontData
{
    std::string name;
    int32_t asciiStartOffset = 0;
    float tracking = 1.0f;
    float lineSpacing = 0;
    int32_t characterSpacing = 0;
    int32_t characterPadding = 1;
    int32_t convertCase = 0;
    std::pair<int32_t, int64_t> defaultMaterial{0, 0};
    std::vector<StoredCharacter> characters;
    std::pair<int32_t, int64_t> texture{0, 0};
    std::vector<StoredKerning> kerning;
    float pixelScale = 0.1f;
    // Grid fonts, versions 3 and lower.
    bool gridFont = false;
    int32_t fontCountX = 0, fontCountY = 0;
    std::vector<std::pair<int32_t, float>> perCharacterKerning;
    std::vector<uint8_t> fontData;
    float fontSize = 0;
    float ascent = 0;
    float descent = 0; // version 5 only
    uint32_t defaultStyle = 0;
    std::vector<std::string> fontNames;
    std::vector<std::pair<int32_t, int64_t>> fallbackFonts;
    int32_t fontRenderingMode = 0;
};

// The font (class 128) at the given stored version (1 to 5); its character
// records are written at version 2, or at version 1 with the field "width".
BuiltObject BuildFont(const FontData& font, int16_t version = 5, bool oldCharacterRecords = false,
                      bool bigEndian = false);

} // namespace tools::font
