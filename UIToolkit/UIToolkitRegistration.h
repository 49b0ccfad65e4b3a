#pragma once

namespace srt
{
class ImageBuilder;
}

// The parts of "KavelEngine.UI.dll", each registered by its own folder.
namespace kvui
{
void RegisterCoreTypes(srt::ImageBuilder& image);
void RegisterEventSystemTypes(srt::ImageBuilder& image);
void RegisterInputModuleTypes(srt::ImageBuilder& image);
void RegisterLayoutTypes(srt::ImageBuilder& image);
void RegisterLayoutGroupTypes(srt::ImageBuilder& image);
void RegisterFitterTypes(srt::ImageBuilder& image);
void RegisterGraphicTypes(srt::ImageBuilder& image);
void RegisterMaskTypes(srt::ImageBuilder& image);
void RegisterTextGraphicTypes(srt::ImageBuilder& image);
void RegisterImageTypes(srt::ImageBuilder& image);
void RegisterControlTypes(srt::ImageBuilder& image);
void RegisterValueControlTypes(srt::ImageBuilder& image);
void RegisterScrollRectTypes(srt::ImageBuilder& image);
void RegisterInputFieldTypes(srt::ImageBuilder& image);
void RegisterMeshEffectTypes(srt::ImageBuilder& image);
void RegisterPhysicsRaycasterTypes(srt::ImageBuilder& image);
void RegisterDefaultControlTypes(srt::ImageBuilder& image);
} // namespace kvui
