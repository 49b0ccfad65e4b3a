#pragma once

namespace srt
{
class ImageBuilder;
}

namespace kvgame
{
// The message box, its record and its two callback types.
void RegisterMessageBoxTypes(srt::ImageBuilder& image);
} // namespace kvgame
