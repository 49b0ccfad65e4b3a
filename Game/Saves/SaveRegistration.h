#pragma once

namespace srt
{
class ImageBuilder;
}

namespace kvgame
{
// The slot file's record, the save slots and the settings menu.
void RegisterSaveTypes(srt::ImageBuilder& image);
} // namespace kvgame
