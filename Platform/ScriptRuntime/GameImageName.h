#pragma once

namespace srt
{
// The file name of the game's own image: the game declares its classes
// under it, and the player's data names it as the assembly of the game's
// scripts, so the data tool, tests, fuzz seeds and benchmarks use it too.
inline constexpr char kGameImageName[] = "Game.dll";
} // namespace srt
