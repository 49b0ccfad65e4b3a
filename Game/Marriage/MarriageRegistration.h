#pragma once

namespace srt
{
class ImageBuilder;
}

namespace kvgame
{
// The marriage screens and the generation gallery.
void RegisterMarriageTypes(srt::ImageBuilder& image);
} // namespace kvgame
