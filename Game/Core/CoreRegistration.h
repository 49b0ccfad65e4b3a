#pragma once

namespace srt
{
class ImageBuilder;
}

namespace kvgame
{
// The controller, its turn queue, the calendar and the settings.
void RegisterCoreTypes(srt::ImageBuilder& image);
} // namespace kvgame
