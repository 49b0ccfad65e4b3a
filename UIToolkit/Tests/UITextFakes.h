#pragma once

// A fake text engine for the toolkit's text tests: fonts are wrappers whose
// size and dynamic flag live here, and every generator lays a string out as
// one 10 x 10 quad per UTF-16 unit on a row (times the scale), followed by
// the four vertices the engine always appends.
#include "ScriptAPI/Text/Text.h"

#include <cstdint>
#include <map>
#include <string>

namespace uitest
{
struct UiFontState
{
    bool dynamic = true;
    int32_t fontSize = 16;
};

// The arguments of one generation, as the engine received them.
struct UiGeneration
{
    std::string text;
    srt::Object* font = nullptr;
    int32_t fontSize = 0;
    int32_t fontStyle = 0;
    bool bestFit = false;
    float scale = 0;
    int32_t horizontalOverflow = 0;
    int32_t verticalOverflow = 0;
    bool updateBounds = false;
    bool generateOutOfBounds = false;
};

struct UiTextFakeState
{
    std::map<srt::Object*, UiFontState> fonts;
    int32_t populateCalls = 0;
    UiGeneration last;
    // When not negative, every generation yields this many vertices.
    int32_t forcedVertexCount = -1;
    float canvasScale = 1.0f; // every canvas's scale factor
    // Called from inside the next generations, as the engine's atlas rebuild would be.
    void (*duringPopulate)() = nullptr;
    // Per-character results: unit i sits at x = (i % charsPerLine) cells on
    // line i / charsPerLine (all on one line when 0), one cell wide; lines are
    // one cell high, the first with its top at 0; the extents are the rect
    // the settings give.
    bool layOutCharacters = false;
    int32_t charsPerLine = 0;
};
UiTextFakeState& UiText();

// Registers the fake text bindings (once); the counters start again.
void StartUiTextFakes();
KavelEngine::Font* UiMakeFont(const char* name, bool dynamic = true, int32_t fontSize = 16);
} // namespace uitest
