#pragma once

#include "ScriptAPI/Core/Component.h"
#include "ScriptAPI/Core/Transform.h"

#include <vector>

namespace kvgame
{
// Calls an operation of a component by its scripting name, for the
// behaviours of the HUD (bounces, faders, icon sets, the name field) that
// the game reaches through the component on a scene object. A missing
// component does nothing; a component without the operation logs a
// warning. An exception the operation raises reaches the caller.
srt::Object* CallByName(KavelEngine::Component* target, const char* method, void** args = nullptr,
                        int argCount = 0);
// The same for an operation that the target's class may not have yet: a
// class without it is left alone and null is returned, silently.
srt::Object* CallIfDefined(srt::Object* target, const char* method, void** args = nullptr, int argCount = 0);
// The component of the named type on the object of `owner`, or none.
KavelEngine::Component* ComponentByName(KavelEngine::Component* owner, const char* type);
// The first component on the object of `owner` or its children, inactive
// ones included, whose class or a base class has the type name; or none.
KavelEngine::Component* ComponentInChildrenByName(KavelEngine::Component* owner, const char* type);
// The components of `found` whose class or a base class has the type name,
// in their order.
std::vector<KavelEngine::Component*> ComponentsOfTypeName(srt::Array<KavelEngine::Ref<KavelEngine::Component>>* found,
                                                          const char* type);
// A child of the object of `owner` by name, and a component of it; or none.
KavelEngine::Ref<KavelEngine::Transform> ChildByName(KavelEngine::Component* owner, const char* name);
template <class T> KavelEngine::Ref<T> ChildComponentByName(KavelEngine::Component* owner, const char* name)
{
    KavelEngine::Ref<KavelEngine::Transform> child = ChildByName(owner, name);
    return child != nullptr ? child->GetComponent<T>() : KavelEngine::Ref<T>();
}
} // namespace kvgame
