/*
 * Connects the enabled state of script behaviours to the animation system through one shared
 * binding object. GenerateBinding decides whether a curve belongs here, BindValue gives its value
 * type, and the float accessors then read or write the target. Registration creates the object and
 * cleanup destroys it, both through g_Binding.
 */
#include "Runtime/Mono/MonoBehaviourPropertyBinding.h"

#include "Runtime/Core/Memory/MemoryMacros.h"
#include "Runtime/Core/Modules/ModuleInterfaces.h"
#include "Runtime/Mono/MonoBehaviour.h"

#include <cstring>

namespace
{
MonoBehaviourPropertyBinding* g_Binding = nullptr;

// A value this close to 0 counts as off.
constexpr float kEnabledThreshold = 0.001f;
} // namespace

float MonoBehaviourPropertyBinding::GetFloatValue(const BoundCurve& bound) const
{
    return static_cast<const Behaviour*>(bound.targetObject)->GetEnabled() ? 1.0f : 0.0f;
}

// Both signs count as on: -0.5 enables, while 0.0005 and exactly 0.001 disable. The target is cast
// unchecked, so it must be a Behaviour.
void MonoBehaviourPropertyBinding::SetFloatValue(const BoundCurve& bound, float value) const
{
    static_cast<Behaviour*>(bound.targetObject)->SetEnabled(value > kEnabledThreshold || value < -kEnabledThreshold);
}

bool MonoBehaviourPropertyBinding::GenerateBinding(const char* attribute, bool pptrCurve, GenericBinding&) const
{
    return !pptrCurve && attribute != nullptr && std::strcmp(attribute, "m_Enabled") == 0;
}

int32_t MonoBehaviourPropertyBinding::BindValue(Object&, const GenericBinding&, BoundCurve&) const
{
    return kAnimationValueTypeBool;
}

void RegisterMonoBehaviourPropertyBinding()
{
    IAnimation* animation = GetIAnimation();
    // A second registration keeps the existing binding instead of replacing it.
    if (animation == nullptr || g_Binding != nullptr)
        return;
    g_Binding = KavelNew<MonoBehaviourPropertyBinding>(kMemAnimation);
    animation->RegisterBinding(MonoBehaviour::kClassID, kMonoBehaviourCustomBindingType, g_Binding);
}

void CleanupMonoBehaviourPropertyBinding()
{
    if (g_Binding == nullptr)
        return;
    // The registry must not keep pointing at the freed binding.
    if (IAnimation* animation = GetIAnimation())
        animation->UnregisterBinding(kMonoBehaviourCustomBindingType, g_Binding);
    KavelDelete(g_Binding, kMemAnimation);
    // Clearing the pointer lets a later registration create a new binding.
    g_Binding = nullptr;
}

MonoBehaviourPropertyBinding* GetMonoBehaviourPropertyBinding()
{
    return g_Binding;
}
