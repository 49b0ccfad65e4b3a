#pragma once

#include "Game/Ui/HudParts.h"

namespace KavelEngine::UI
{
struct Text;
}

namespace kvgame
{
// The bound value as text, optionally as a term shown in the current language.
struct TextValueView : BoundView
{
    KV_CLASS(TextValueView);
    KavelEngine::UI::Text* label;
    bool localize;

    void Awake();
    void OnValueChanged(srt::Object* value);
};

void RegisterTextValueView(srt::ImageBuilder& image);
} // namespace kvgame
