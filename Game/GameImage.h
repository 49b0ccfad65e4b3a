#pragma once

namespace kvgame
{
// Declares the game's image (srt::kGameImageName), the game's own classes,
// with the script runtime; call after the engine's image is declared and
// before the runtime starts.
void DeclareGameImage();
} // namespace kvgame
