#pragma once

#include "Runtime/Objects/AnimationBindingInterface.h"

// The rect transform's custom animation binding: it serves the single
// property "m_LocalPosition.z". Its operations belong to the rect transform.
class RectTransformPropertyBinding : public IAnimationBinding
{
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
