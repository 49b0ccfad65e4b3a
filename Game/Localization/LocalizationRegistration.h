#pragma once

#include "Platform/ScriptRuntime/Registration.h"

namespace kvgame
{
// The localization's classes, for the game's image.
void RegisterLocalizationTypes(srt::ImageBuilder& image);
// Back to the state before first use: no sources, no language, no cache
// instance, the fixer's initial options (tests).
void ResetLocalizationState();
} // namespace kvgame
