#pragma once

#include <cstdint>

// The input is the player's Data folder: each file but the last as a 32-bit
// little-endian length and its bytes, the last one taking the rest.
namespace player_data_fuzz
{
constexpr const char* kPlayerDataFiles[] = {"globalgamemanagers", "globalgamemanagers.assets", "level0",
                                            "sharedassets0.assets"};
constexpr int kPlayerDataFileCount = 4;
} // namespace player_data_fuzz
