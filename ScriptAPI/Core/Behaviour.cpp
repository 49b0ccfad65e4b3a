/*
 * Lets scripts read and change whether a component is enabled; each method is a single engine call
 * on the converted object, and no copy of the state is kept here.
 */
#include "ScriptAPI/Core/Behaviour.h"

#include "ScriptAPI/Core/Binding.h"

namespace KavelEngine
{
using kvapi::ToBinding;

bool Behaviour::get_enabled()
{
    return KV_BINDING(bool(ScriptingObject*), "KavelEngine.Behaviour::get_enabled()")(ToBinding(this));
}

void Behaviour::set_enabled(bool value)
{
    KV_BINDING(void(ScriptingObject*, bool), "KavelEngine.Behaviour::set_enabled(System.Boolean)")
    (ToBinding(this), value);
}

bool Behaviour::get_isActiveAndEnabled()
{
    return KV_BINDING(bool(ScriptingObject*), "KavelEngine.Behaviour::get_isActiveAndEnabled()")(ToBinding(this));
}
} // namespace KavelEngine
