#pragma once

namespace srt
{
class ImageBuilder;
}

namespace kvapi
{
// Time, screen, application, input, preferences, quality settings, system information and text
// assets as scripts see them.
void RegisterPlatformTypes(srt::ImageBuilder& image);
} // namespace kvapi
