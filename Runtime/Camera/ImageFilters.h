#pragma once

#include "Runtime/Core/Utilities/dynamic_array.h"

class Component;
class Object;
class RenderTexture;

// Runs a component's image effect: reads `source`, writes `destination`
// (null for the back buffer).
using ImageFilterFunc = void (*)(Object* component, Object* source, Object* destination);

// One registered image filter. The component and the function together
// identify it.
struct ImageFilter
{
    Component* component = nullptr;
    ImageFilterFunc renderFunc = nullptr;
    // Turns a high-dynamic-range image into a low-dynamic-range one.
    bool transformsToLDR = false;
    // Belongs to the chain that runs right after the opaque geometry.
    bool afterOpaque = false;
};

// The image filters of one camera render loop: two chains in execution
// order and the temporary textures they read and write.
class ImageFilters
{
public:
    ImageFilters();

    // Replaces an entry of the same component and function, keeping each
    // chain ordered by the components' places on their game object
    // (equal places keep registration order).
    void AddImageFilter(const ImageFilter& filter);
    // Removes every entry of the component and function from both chains.
    void RemoveImageFilter(Component* component, ImageFilterFunc renderFunc);

    const dynamic_array<ImageFilter>& GetAfterOpaqueFilters() const { return m_AfterOpaque; }
    const dynamic_array<ImageFilter>& GetAfterEverythingFilters() const { return m_AfterEverything; }
    bool HasFilters() const { return !m_AfterOpaque.empty() || !m_AfterEverything.empty(); }

    RenderTexture* GetFirstTargetTexture() const { return firstTargetTexture; }
    RenderTexture* GetTargetTexture() const { return targetTexture; }
    // The texture the final chain reads: the first texture while the
    // after-opaque chain is empty, or while nothing forces an intermediate
    // target and either the final chain is empty or the frame was grabbed;
    // else the second.
    RenderTexture* GetFinalChainSource(bool forceIntoRT, bool grabbed) const;

    // Pool textures the chains get and release themselves: the first with
    // a depth buffer, the second without; targetTexture holds the camera's
    // image after the last chain ran (null for the back buffer).
    RenderTexture* firstTargetTexture = nullptr;
    RenderTexture* secondTargetTexture = nullptr;
    RenderTexture* targetTexture = nullptr;

private:
    dynamic_array<ImageFilter> m_AfterOpaque;
    dynamic_array<ImageFilter> m_AfterEverything;
};
