#pragma once

namespace kvgame
{
// Declares "Assembly-CSharp.dll", the game's own classes, with the script
// runtime; call after the engine's image is declared and before the runtime
// starts.
void DeclareGameImage();
} // namespace kvgame
