// The engine side of KavelEngine.RectTransform: the five layout pairs and
// the rectangle, by address as the engine's own records. Setters go through
// the rect transform's setters, so a script's change is laid out and told.
#include "Runtime/Scripting/RegisterBindings.h"
#include "Runtime/UI/RectTransform.h"
#include "Runtime/UI/UIInstall.h"

namespace
{
UI::RectTransform& RectTransformReceiver(ScriptingObjectPtr self)
{
    return static_cast<UI::RectTransform&>(*GetEngineObjectOfClassOrRaise(self, UI::RectTransform::kClassID));
}

void RectTransform_INTERNAL_get_rect(ScriptingObjectPtr self, Rectf* out)
{
    *out = RectTransformReceiver(self).GetRect();
}

template <const Vector2f& (UI::RectTransform::*Get)() const>
void RectTransformGetPair(ScriptingObjectPtr self, Vector2f* out)
{
    *out = (RectTransformReceiver(self).*Get)();
}

template <void (UI::RectTransform::*Set)(const Vector2f&)>
void RectTransformSetPair(ScriptingObjectPtr self, const Vector2f* value)
{
    (RectTransformReceiver(self).*Set)(*value);
}
} // namespace

void RegisterRectTransformBindings()
{
    using UI::RectTransform;
    RegisterInternalCall("KavelEngine.RectTransform::INTERNAL_get_rect", &RectTransform_INTERNAL_get_rect);
    RegisterInternalCall("KavelEngine.RectTransform::INTERNAL_get_anchorMin",
                         &RectTransformGetPair<&RectTransform::GetAnchorMin>);
    RegisterInternalCall("KavelEngine.RectTransform::INTERNAL_set_anchorMin",
                         &RectTransformSetPair<&RectTransform::SetAnchorMin>);
    RegisterInternalCall("KavelEngine.RectTransform::INTERNAL_get_anchorMax",
                         &RectTransformGetPair<&RectTransform::GetAnchorMax>);
    RegisterInternalCall("KavelEngine.RectTransform::INTERNAL_set_anchorMax",
                         &RectTransformSetPair<&RectTransform::SetAnchorMax>);
    RegisterInternalCall("KavelEngine.RectTransform::INTERNAL_get_anchoredPosition",
                         &RectTransformGetPair<&RectTransform::GetAnchoredPosition>);
    RegisterInternalCall("KavelEngine.RectTransform::INTERNAL_set_anchoredPosition",
                         &RectTransformSetPair<&RectTransform::SetAnchoredPosition>);
    RegisterInternalCall("KavelEngine.RectTransform::INTERNAL_get_sizeDelta",
                         &RectTransformGetPair<&RectTransform::GetSizeDelta>);
    RegisterInternalCall("KavelEngine.RectTransform::INTERNAL_set_sizeDelta",
                         &RectTransformSetPair<&RectTransform::SetSizeDelta>);
    RegisterInternalCall("KavelEngine.RectTransform::INTERNAL_get_pivot",
                         &RectTransformGetPair<&RectTransform::GetPivot>);
    RegisterInternalCall("KavelEngine.RectTransform::INTERNAL_set_pivot",
                         &RectTransformSetPair<&RectTransform::SetPivot>);
}
