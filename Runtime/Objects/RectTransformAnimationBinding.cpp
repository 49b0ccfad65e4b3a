#include "Runtime/Objects/RectTransformAnimationBinding.h"

#include "Runtime/Core/Memory/MemoryMacros.h"
#include "Runtime/Core/Modules/ModuleInterfaces.h"

namespace
{
RectTransformPropertyBinding* g_Binding = nullptr;
} // namespace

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
