#pragma once

namespace srt
{
class ImageBuilder;
}

namespace kvgame
{
// The game's views: sounds, sprite groups, change notification, panels.
void RegisterViewTypes(srt::ImageBuilder& image);
} // namespace kvgame
