#pragma once

namespace srt
{
class ImageBuilder;
}

namespace kvgame
{
// The generic helpers and small behaviours of the game.
void RegisterUtilTypes(srt::ImageBuilder& image);
} // namespace kvgame
