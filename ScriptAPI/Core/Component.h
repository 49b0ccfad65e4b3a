#pragma once

#include "ScriptAPI/Core/Object.h"

namespace KavelEngine
{
// The wrapper of a component; its state lives in the engine object.
struct Component : Object
{
    KV_CLASS(Component);
};
static_assert(sizeof(Component) == sizeof(Object));
} // namespace KavelEngine
