#include "Runtime/UI/UIInstall.h"

#include "Runtime/Scripting/RegisterBindings.h"
#include "Runtime/UI/Canvas.h"
#include "Runtime/UI/CanvasGroup.h"
#include "Runtime/UI/RectTransform.h"

void AddUIEngineParts()
{
    AddClassRegistration(UI::Canvas::kClassID, &UI::Canvas::RegisterClass, &UI::Canvas::InitializeClass, nullptr,
                         &UI::Canvas::CleanupClass);
    AddClassRegistration(UI::RectTransform::kClassID, &UI::RectTransform::RegisterClass,
                         &UI::RectTransform::InitializeClass, nullptr, &UI::RectTransform::CleanupClass);
    AddClassRegistration(UI::CanvasGroup::kClassID, &UI::CanvasGroup::RegisterClass,
                         &UI::CanvasGroup::InitializeClass, nullptr, nullptr);
    AddBindingFamily("RectTransform", &RegisterRectTransformBindings);
}
