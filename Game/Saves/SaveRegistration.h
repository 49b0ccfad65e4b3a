#pragma once

namespace srt
{
class ImageBuilder;
}

namespace kvgame
{
// The slot file's record and the save slots.
void RegisterSaveTypes(srt::ImageBuilder& image);
} // namespace kvgame
