#pragma once

#include "ScriptAPI/Core/Behaviour.h"

namespace KavelEngine
{
// The base of script behaviours; script classes add their fields after the native pointer.
struct MonoBehaviour : Behaviour
{
    KV_CLASS(MonoBehaviour);
};
static_assert(sizeof(MonoBehaviour) == sizeof(Object));
} // namespace KavelEngine
