#pragma once

#include "Runtime/Objects/AnimationBindingInterface.h"

#include <cstdint>
#include <utility>
#include <vector>

// The animation module's binding registry as tests see it: the {class id,
// binding type} list and the 29 binding slots.
class FakeAnimationModule : public IAnimation
{
public:
    void RegisterBinding(int32_t classID, int32_t customBindingType, IAnimationBinding* binding) override
    {
        classes.emplace_back(classID, customBindingType);
        slots[customBindingType] = binding;
    }
    void UnregisterBinding(int32_t customBindingType, IAnimationBinding* binding) override
    {
        if (slots[customBindingType] == binding)
            slots[customBindingType] = nullptr;
    }

    std::vector<std::pair<int32_t, int32_t>> classes;
    IAnimationBinding* slots[kCustomBindingTypeCount] = {};
};
