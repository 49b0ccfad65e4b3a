#pragma once

namespace srt
{
class ImageBuilder;
}

namespace kvapi
{
// The value types and helpers of the math area.
void RegisterMathTypes(srt::ImageBuilder& image);
} // namespace kvapi
