#pragma once

#include "ScriptAPI/Core/Object.h"

namespace KavelEngine
{
// The base of script assets; script classes add their fields after the native pointer.
struct ScriptableObject : Object
{
    KV_CLASS(ScriptableObject);
};
static_assert(sizeof(ScriptableObject) == sizeof(Object));
} // namespace KavelEngine
