#pragma once

#include "ScriptAPI/Core/Component.h"

namespace KavelEngine
{
// The wrapper of a transform; its state lives in the engine object.
struct Transform : Component
{
    KV_CLASS(Transform);
};
static_assert(sizeof(Transform) == sizeof(Object));
} // namespace KavelEngine
