#pragma once

#include "ScriptAPI/Core/Component.h"

namespace KavelEngine
{
// The wrapper of a component that can be enabled and disabled.
struct Behaviour : Component
{
    KV_CLASS(Behaviour);
};
static_assert(sizeof(Behaviour) == sizeof(Object));
} // namespace KavelEngine
