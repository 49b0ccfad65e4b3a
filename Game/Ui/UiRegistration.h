#pragma once

namespace srt
{
class ImageBuilder;
}

namespace kvgame
{
// The panels, the dialog manager and the HUD's views.
void RegisterUiTypes(srt::ImageBuilder& image);
} // namespace kvgame
