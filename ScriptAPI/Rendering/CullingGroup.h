#pragma once

#include "Platform/ScriptRuntime/Corlib.h"
#include "Platform/ScriptRuntime/Registration.h"

#include <cstdint>

namespace srt
{
class ImageBuilder;
}

namespace KavelEngine
{
// One sphere's change as the engine reports it.
struct CullingStateEvent
{
    KV_CLASS(CullingStateEvent);
    int32_t index;
    uint8_t previousState;
    uint8_t currentState;
};
static_assert(sizeof(CullingStateEvent) == 8);

// The engine's visibility query over script code's own bounding spheres.
// It owns its engine group: Dispose releases it; the finalizer of a group
// never disposed releases it with an error.
struct CullingGroup : srt::Object
{
    KV_CLASS(CullingGroup);

    struct StateChangeHandler : srt::MulticastDelegate
    {
        KV_CLASS(StateChangeHandler);
        void Invoke(CullingStateEvent sphere);
    };

    srt::IntPtr nativeGroup;
    StateChangeHandler* stateChangeHandler;

    // Bindings.
    void Dispose();
    void FinalizerFailure();
    void Finalize();
    // Called by the engine with a batch of count records at events; each goes
    // to the handler, read anew before every call.
    static void SendEvents(CullingGroup* group, srt::IntPtr events, int32_t count);
};
} // namespace KavelEngine

namespace kvapi
{
void RegisterCullingGroupTypes(srt::ImageBuilder& image);
} // namespace kvapi
