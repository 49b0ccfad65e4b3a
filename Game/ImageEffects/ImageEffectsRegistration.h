#pragma once

namespace srt
{
class ImageBuilder;
}

namespace kvfx
{
// The colour family of camera image effects, as classes of the game's image.
void RegisterImageEffectTypes(srt::ImageBuilder& image);
} // namespace kvfx
