#pragma once

namespace srt
{
class ImageBuilder;
}

namespace kvgame
{
// Items and what counts a holder's years.
void RegisterItemTypes(srt::ImageBuilder& image);
} // namespace kvgame
