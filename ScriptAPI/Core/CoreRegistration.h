#pragma once

namespace srt
{
class ImageBuilder;
}

namespace kvapi
{
// The object model as scripts see it: KavelEngine.Object and the engine-object
// classes, handle references, hide flags and the engine's exception kind.
void RegisterCoreTypes(srt::ImageBuilder& image);
} // namespace kvapi
