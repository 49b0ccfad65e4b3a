#pragma once

#include "ScriptAPI/Core/Object.h"

namespace KavelEngine
{
// The wrapper of a game object; its state lives in the engine object.
struct GameObject : Object
{
    KV_CLASS(GameObject);
};
static_assert(sizeof(GameObject) == sizeof(Object));
} // namespace KavelEngine
