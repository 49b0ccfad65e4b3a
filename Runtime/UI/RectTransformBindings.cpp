// The engine side of KavelEngine.RectTransform: the five layout pairs and
// the rectangle, by address as the engine's own records. Setters go through
// the rect transform's setters, so a script's change is laid out and told.
// Beside them the three of KavelEngine.RectTransformUtility.
#include "Runtime/Camera/Camera.h"
#include "Runtime/Scripting/RegisterBindings.h"
#include "Runtime/UI/Canvas.h"
#include "Runtime/UI/RectTransform.h"
#include "Runtime/UI/RectTransformUtility.h"
#include "Runtime/UI/UIInstall.h"

namespace
{
// Every receiver of the instance calls goes through here. A wrong receiver raises instead of
// returning, so callers use the reference without a check.
UI::RectTransform& RectTransformReceiver(ScriptingObjectPtr self)
{
    return static_cast<UI::RectTransform&>(*GetEngineObjectOfClassOrRaise(self, UI::RectTransform::kClassID));
}

// Not a plain read: GetRect may run a layout first when the cache is zero, which can move the
// transform and notify.
void RectTransform_INTERNAL_get_rect(ScriptingObjectPtr self, Rectf* out)
{
    *out = RectTransformReceiver(self).GetRect();
}

// The getter is a template argument, so each instantiation is an ordinary function whose address
// can be registered, with no state to carry along.
template <const Vector2f& (UI::RectTransform::*Get)() const>
void RectTransformGetPair(ScriptingObjectPtr self, Vector2f* out)
{
    *out = (RectTransformReceiver(self).*Get)();
}

// Takes the setter the same way. A value within the setter's tolerance of the stored one leaves
// the transform untouched, so reading it back gives the old value.
template <void (UI::RectTransform::*Set)(const Vector2f&)>
void RectTransformSetPair(ScriptingObjectPtr self, const Vector2f* value)
{
    (RectTransformReceiver(self).*Set)(*value);
}
// The utility's arguments may all be null (or of another class, which counts as null).
bool RectTransformUtility_RectangleContainsScreenPoint(ScriptingObjectPtr rect, const Vector2f* point,
                                                       ScriptingObjectPtr camera)
{
    // The point comes by address, while the answer is returned directly and not through an out
    // pointer as in the two calls below.
    return UI::RectangleContainsScreenPoint(OptionalArg<UI::RectTransform>(rect), *point, OptionalArg<Camera>(camera));
}

// The element is taken as a Transform, so a plain transform is accepted too; the rectangle call
// below needs a RectTransform.
void RectTransformUtility_PixelAdjustPoint(const Vector2f* point, ScriptingObjectPtr element, ScriptingObjectPtr canvas,
                                           Vector2f* out)
{
    *out = UI::PixelAdjustPoint(*point, OptionalArg<Transform>(element), OptionalArg<UI::Canvas>(canvas));
}

// A plain transform passed as the rectangle arrives in PixelAdjustRect as null.
void RectTransformUtility_PixelAdjustRect(ScriptingObjectPtr rect, ScriptingObjectPtr canvas, Rectf* out)
{
    *out = UI::PixelAdjustRect(OptionalArg<UI::RectTransform>(rect), OptionalArg<UI::Canvas>(canvas));
}
} // namespace

// The names must match the script side's declarations exactly, and each function's parameters must
// keep the declared order.
void RegisterRectTransformUtilityBindings()
{
    RegisterInternalCall("KavelEngine.RectTransformUtility::INTERNAL_CALL_RectangleContainsScreenPoint",
                         &RectTransformUtility_RectangleContainsScreenPoint);
    RegisterInternalCall("KavelEngine.RectTransformUtility::INTERNAL_CALL_PixelAdjustPoint",
                         &RectTransformUtility_PixelAdjustPoint);
    RegisterInternalCall("KavelEngine.RectTransformUtility::INTERNAL_CALL_PixelAdjustRect",
                         &RectTransformUtility_PixelAdjustRect);
}

void RegisterRectTransformBindings()
{
    using UI::RectTransform;
    // The rectangle has a getter only, because it is derived from the five pairs below.
    RegisterInternalCall("KavelEngine.RectTransform::INTERNAL_get_rect", &RectTransform_INTERNAL_get_rect);
    // All the getters share one type, and so do all the setters, so the compiler cannot notice a
    // name bound to the wrong member. Check both halves of each pair when adding or changing one.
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
    // A script's write takes the same path as the engine's own: compare, store, lay out, then pass
    // a changed rectangle on to the children.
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
