#pragma once

#include "Runtime/Objects/AnimationBindingInterface.h"

#include <cstdint>

// The rect transform's custom animation binding: it serves the single
// property "m_LocalPosition.z", the one local-position component the layout
// leaves free. Stateless.
class RectTransformPropertyBinding : public IAnimationBinding
{
public:
    // The z of a rect transform target's local position; 0 for a missing or foreign target.
    float GetFloatValue(const BoundCurve& curve) const override;
    // Writes z without notification when it differs, then wakes the target with mode 16.
    void SetFloatValue(const BoundCurve& curve, float value) const override;
    // Only "m_LocalPosition.z" on a float curve; the attribute is the CRC-32 of that path.
    bool GenerateBinding(const char* attribute, bool isPPtrCurve, GenericBinding& binding) const override;
    // The bound value's type: GetBoundValueType, with the attribute handed on.
    int32_t BindValue(Object& target, const GenericBinding& binding, BoundCurve& bound) const override;

    // 100002 (float) for the one attribute; otherwise -1.
    int32_t GetBoundValueType(const GenericBinding& binding) const;
    // The one path for itself; otherwise the empty string.
    const char* PropertyPathToAttribute(const char* path) const;
    const char* AttributeToPropertyPath(const GenericBinding& binding) const;
};

constexpr int32_t kRectTransformClassID = 224;
constexpr int32_t kRectTransformCustomBindingType = 28;

// The last step of the rect transform's class initialize: creates the
// binding and registers it, when an animation module is present.
void RegisterRectTransformAnimationBinding();
// The rect transform's class cleanup: frees the binding.
void CleanupRectTransformAnimationBinding();
// Null before registration, without an animation module, and after cleanup.
RectTransformPropertyBinding* GetRectTransformAnimationBinding();
