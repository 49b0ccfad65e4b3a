#pragma once

// What renderers need of the realtime global-illumination module, reached
// through GetIEnlighten (null without the module).

#include <cstdint>
#include <string>

struct ColorRGBA;
class Renderer;

class IEnlighten
{
public:
    virtual ~IEnlighten() = default;
    // Sets the emissive colour (linear) of the renderer's realtime-GI system;
    // false when the renderer belongs to none.
    virtual bool UpdateRendererEmission(Renderer& renderer, const ColorRGBA& linearColor) = 0;
    // Queues a material refresh of the renderer's system; false when it has none.
    virtual bool UpdateRendererMaterials(int32_t rendererInstanceID) = 0;
    // A scene finished loading: its realtime data is loaded from its data path.
    virtual void SceneLoaded(int32_t sceneHandle) = 0;
    // Makes the systems and probe sets match the current scene mapping,
    // loading missing data from path.
    virtual void UpdateSceneData(const std::string& path) = 0;
    virtual void UpdateAllMaterials() = 0;
};
