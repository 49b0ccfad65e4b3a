#pragma once

#include "ScriptAPI/Core/Component.h"

namespace KavelEngine
{
// The wrapper of a component that can be enabled and disabled.
struct Behaviour : Component
{
    KV_CLASS(Behaviour);

    // Bindings.
    bool get_enabled();
    void set_enabled(bool value);
    // Enabled, and the game object active in the hierarchy.
    bool get_isActiveAndEnabled();
};
static_assert(sizeof(Behaviour) == sizeof(Object));
} // namespace KavelEngine
