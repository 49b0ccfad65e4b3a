#pragma once

#include <cstdint>

// What the object model needs of the animation module's custom bindings:
// the binding base, and the interface (reached through GetIAnimation) with
// which a class registers its binding object. The registering code owns the
// binding object; the registry only points at it.
class Object;

// What a binding reads of a curve the animation module has bound: the target
// object and the attribute word BindValue wrote.
struct BoundCurve
{
    Object* targetObject = nullptr;
    uint32_t boundAttribute = 0;
};
// A curve's binding: the attribute word GenerateBinding writes for its path,
// and whether the curve animates an object reference.
struct GenericBinding
{
    uint32_t attribute = 0;
    bool isPPtrCurve = false;
};

// The operations the animation module calls, in slot order. Each answers an
// empty result (0, nothing done, not bound) unless a binding serves it.
class IAnimationBinding
{
public:
    virtual ~IAnimationBinding() = default;
    virtual float GetFloatValue(const BoundCurve&) const { return 0.0f; }
    virtual void SetFloatValue(const BoundCurve&, float) const {}
    virtual void SetPPtrValue(const BoundCurve&, int32_t) const {}
    virtual int32_t GetPPtrValue(const BoundCurve&) const { return 0; }
    // Whether the attribute path is bound; on success the binding's word may be written.
    virtual bool GenerateBinding(const char*, bool, GenericBinding&) const { return false; }
    // The value type code (a class id for object references, 100001 boolean,
    // 100002 float); may write the bound attribute.
    virtual int32_t BindValue(Object&, const GenericBinding&, BoundCurve&) const { return 0; }
};

class IAnimation
{
public:
    // Custom binding types are slots 0-28 of the registry's binding table.
    static constexpr int32_t kCustomBindingTypeCount = 29;

    virtual ~IAnimation() = default;
    // Appends {class id, type} to the registry's class list and stores the
    // binding in slot type.
    virtual void RegisterBinding(int32_t classID, int32_t customBindingType, IAnimationBinding* binding) = 0;
    // Empties slot type when it holds binding, before the owner frees it.
    virtual void UnregisterBinding(int32_t customBindingType, IAnimationBinding* binding) = 0;
};
