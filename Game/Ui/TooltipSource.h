#pragma once

// The text an object explains itself with; the tooltip box that shows it on
// hover is not part of the game yet, so a source only keeps its text.
#include "ScriptAPI/Core/MonoBehaviour.h"

namespace kvgame
{
struct TooltipSource : KavelEngine::MonoBehaviour
{
    KV_CLASS(TooltipSource);
    srt::String* text;
    bool localize;
    KavelEngine::Component* trigger;
    float sideOffset;

    srt::String* GetText() { return text; }
    void SetText(srt::String* value) { text = value; }
};
} // namespace kvgame
