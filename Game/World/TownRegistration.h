#pragma once

namespace srt
{
class ImageBuilder;
}

namespace kvgame
{
// The towns, town types, tile influence and the generated map types.
void RegisterTownTypes(srt::ImageBuilder& image);
} // namespace kvgame
