#pragma once

// What renderers need of the realtime global-illumination module, reached
// through GetIEnlighten (null without the module).

struct ColorRGBA;
class Renderer;

class IEnlighten
{
public:
    virtual ~IEnlighten() = default;
    // Sets the emissive colour (linear) of the renderer's realtime-GI system;
    // false when the renderer belongs to none.
    virtual bool UpdateRendererEmission(Renderer& renderer, const ColorRGBA& linearColor) = 0;
};
