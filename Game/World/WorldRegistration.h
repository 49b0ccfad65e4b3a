#pragma once

namespace srt
{
class ImageBuilder;
}

namespace kvgame
{
// The maps, their grid and coordinates.
void RegisterWorldTypes(srt::ImageBuilder& image);
// The tile base and the tile kinds.
void RegisterTileTypes(srt::ImageBuilder& image);
// The characters.
void RegisterCharacterTypes(srt::ImageBuilder& image);
// The quests.
void RegisterQuestTypes(srt::ImageBuilder& image);
} // namespace kvgame
