/*
 * Lets animation curves drive the z of a rect transform's local position. GenerateBinding turns
 * the property path into a CRC attribute, BindValue copies it to the bound curve and reports the
 * value type, and the float accessors then work on the curve's target object. One heap instance is
 * shared through g_Binding, created and registered by the register function and released by the
 * cleanup.
 */
#include "Runtime/Objects/RectTransformAnimationBinding.h"

#include "Runtime/Core/Memory/MemoryMacros.h"
#include "Runtime/Core/Modules/ModuleInterfaces.h"
#include "Runtime/Core/Utilities/Crc32.h"
#include "Runtime/Objects/Transform.h"

#include <cstring>

namespace
{
RectTransformPropertyBinding* g_Binding = nullptr;

constexpr const char* kLocalPositionZ = "m_LocalPosition.z";
constexpr int32_t kFloatValueType = 100002;
// An awake mode that only tells the target a value was animated.
constexpr int32_t kAnimatedAwakeMode = 16;

// Computed on the first call and then kept. Generating and recognising a binding both use this
// value, so they agree.
uint32_t LocalPositionZAttribute()
{
    static const uint32_t crc = CRC32Finish(CRC32Update(CRC32Begin(), kLocalPositionZ, std::strlen(kLocalPositionZ)));
    return crc;
}

Transform* RectTransformTarget(const BoundCurve& curve)
{
    Object* target = curve.targetObject;
    // The class test must come before the static_cast, which checks nothing itself.
    if (target == nullptr || !target->IsDerivedFrom(kRectTransformClassID))
        return nullptr;
    return static_cast<Transform*>(target);
}
} // namespace

float RectTransformPropertyBinding::GetFloatValue(const BoundCurve& curve) const
{
    const Transform* target = RectTransformTarget(curve);
    return target != nullptr ? target->GetLocalPosition().z : 0.0f;
}

void RectTransformPropertyBinding::SetFloatValue(const BoundCurve& curve, float value) const
{
    Transform* target = RectTransformTarget(curve);
    if (target == nullptr)
        return;
    Vector3f position = target->GetLocalPosition();
    // An unchanged value returns here, so the target is not woken for it.
    if (position.z == value)
        return;
    position.z = value;
    // x and y are written back as just read. The write itself is silent, so the awake call after
    // it is what tells the target.
    target->SetLocalPositionWithoutNotification(position);
    target->AwakeAfterLoad(kAnimatedAwakeMode);
}

bool RectTransformPropertyBinding::GenerateBinding(const char* attribute, bool isPPtrCurve,
                                                   GenericBinding& binding) const
{
    if (isPPtrCurve || attribute == nullptr || std::strcmp(attribute, kLocalPositionZ) != 0)
        return false;
    binding.attribute = LocalPositionZAttribute();
    return true;
}

int32_t RectTransformPropertyBinding::BindValue(Object& target, const GenericBinding& binding, BoundCurve& bound) const
{
    (void)target;
    // The attribute is copied even if it is unknown; the returned -1 is the only sign of that.
    bound.boundAttribute = binding.attribute;
    return GetBoundValueType(binding);
}

int32_t RectTransformPropertyBinding::GetBoundValueType(const GenericBinding& binding) const
{
    return binding.attribute == LocalPositionZAttribute() ? kFloatValueType : -1;
}

const char* RectTransformPropertyBinding::PropertyPathToAttribute(const char* path) const
{
    return path != nullptr && std::strcmp(path, kLocalPositionZ) == 0 ? kLocalPositionZ : "";
}

const char* RectTransformPropertyBinding::AttributeToPropertyPath(const GenericBinding& binding) const
{
    (void)binding;
    // The binding serves one property, so the attribute is not checked.
    return kLocalPositionZ;
}

void RegisterRectTransformAnimationBinding()
{
    IAnimation* animation = GetIAnimation();
    if (animation == nullptr)
        return;
    g_Binding = KavelNew<RectTransformPropertyBinding>(kMemAnimation);
    if (g_Binding == nullptr)
        return;
    animation->RegisterBinding(kRectTransformClassID, kRectTransformCustomBindingType, g_Binding);
}

void CleanupRectTransformAnimationBinding()
{
    // Covers a registration that found no animation module, and a repeated cleanup, since the
    // pointer is cleared below.
    if (g_Binding == nullptr)
        return;
    // The registry must not keep pointing at the freed binding.
    if (IAnimation* animation = GetIAnimation())
        animation->UnregisterBinding(kRectTransformCustomBindingType, g_Binding);
    KavelDelete(g_Binding, kMemAnimation);
    g_Binding = nullptr;
}

RectTransformPropertyBinding* GetRectTransformAnimationBinding()
{
    return g_Binding;
}
