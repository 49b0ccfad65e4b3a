#pragma once

#include <cstdint>

// What the object model needs of the animation module's custom bindings:
// the binding base, and the interface (reached through GetIAnimation) with
// which a class registers its binding object. The registering code owns the
// binding object; the registry only points at it.
class IAnimationBinding
{
public:
    virtual ~IAnimationBinding() = default;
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
