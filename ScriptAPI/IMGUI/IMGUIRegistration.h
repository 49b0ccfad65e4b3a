#pragma once

namespace srt
{
class ImageBuilder;
}

namespace kvapi
{
// The immediate-mode GUI's classes: events, content, styles, skins and pass state.
void RegisterIMGUITypes(srt::ImageBuilder& image);
} // namespace kvapi
