#pragma once

namespace srt
{
class ImageBuilder;
}

namespace kvapi
{
// Logging, stack-trace text and the unhandled-exception catcher.
void RegisterLoggingTypes(srt::ImageBuilder& image);
} // namespace kvapi
