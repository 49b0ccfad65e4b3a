/*
 * Declares the call that adds the goal types to an image.
 */
#pragma once

namespace srt
{
class ImageBuilder;
}

namespace kvgame
{
void RegisterGoalTypes(srt::ImageBuilder& image);
} // namespace kvgame
