#pragma once

#include "Platform/ScriptRuntime/Registration.h"

#include <cstdint>

namespace KavelEngine
{
struct Transform;
}

namespace kvgame
{
// Puts an object and all its descendants on one layer (icons shown on the
// HUD, character portraits).
struct LayerUtil : srt::Object
{
    KV_CLASS(LayerUtil);

    // The transform's game object first, then each child's subtree in the
    // transform's own enumeration order.
    static void SetLayerRecursively(KavelEngine::Transform* transform, int32_t layer);
    static void SetLayerRecursivelyByName(KavelEngine::Transform* transform, srt::String* layerName);
};
} // namespace kvgame
