#pragma once

#include "Runtime/Objects/AnimationBindingInterface.h"

#include <cstdint>

// Animates whether a script behaviour is enabled: a float curve on
// "m_Enabled", read as 1 or 0 and written through Behaviour::SetEnabled, so
// OnEnable and OnDisable run as for a script's change.
class MonoBehaviourPropertyBinding : public IAnimationBinding
{
public:
    float GetFloatValue(const BoundCurve& bound) const override;
    void SetFloatValue(const BoundCurve& bound, float value) const override;
    bool GenerateBinding(const char* attribute, bool pptrCurve, GenericBinding& outBinding) const override;
    int32_t BindValue(Object& target, const GenericBinding& binding, BoundCurve& bound) const override;
};

constexpr int32_t kMonoBehaviourCustomBindingType = 24;
constexpr int32_t kAnimationValueTypeBool = 100001;

// MonoBehaviour's class initialize: creates and registers the binding when an
// animation module is present.
void RegisterMonoBehaviourPropertyBinding();
// MonoBehaviour's class cleanup: unregisters and frees it.
void CleanupMonoBehaviourPropertyBinding();
// Null without an animation module and after cleanup.
MonoBehaviourPropertyBinding* GetMonoBehaviourPropertyBinding();
