#pragma once

#include "Platform/ScriptRuntime/Registration.h"

namespace kvgame
{
// The tiles, items, pickups, countdowns and location sprites, bases first.
void RegisterTileClasses(srt::ImageBuilder& image);
} // namespace kvgame
