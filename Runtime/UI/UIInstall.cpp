/*
 * Keeps one table of the UI engine classes and their lifecycle callbacks, and feeds it to two
 * destinations. AddUIEngineParts copies it into the build's list, then adds the script binding
 * families and the IMGUI parts. RegisterUIClassCallbacks passes the same rows straight to the
 * class registry and adds no bindings. A class added to the table therefore reaches both routes.
 */
#include "Runtime/UI/UIInstall.h"

#include "Runtime/Objects/ClassRegistry.h"
#include "Runtime/Scripting/RegisterBindings.h"
#include "Runtime/UI/Canvas.h"
#include "Runtime/UI/CanvasGroup.h"
#include "Runtime/UI/CanvasRenderer.h"
#include "Runtime/UI/IMGUI/IMGUIModule.h"
#include "Runtime/UI/RectTransform.h"

namespace
{
struct UIClass
{
    int32_t classID;
    // In every row the post-initialize entry is null, and only Canvas and RectTransform have a
    // cleanup. Null entries are handed on unchanged by both loops below.
    ClassCallbacks callbacks;
};

// By ascending id, as the registry runs them.
const UIClass kUIClasses[] = {
    {UI::CanvasRenderer::kClassID,
     {&UI::CanvasRenderer::RegisterClass, &UI::CanvasRenderer::InitializeClass, nullptr, nullptr}},
    {UI::Canvas::kClassID,
     {&UI::Canvas::RegisterClass, &UI::Canvas::InitializeClass, nullptr, &UI::Canvas::CleanupClass}},
    {UI::RectTransform::kClassID,
     {&UI::RectTransform::RegisterClass, &UI::RectTransform::InitializeClass, nullptr,
      &UI::RectTransform::CleanupClass}},
    {UI::CanvasGroup::kClassID, {&UI::CanvasGroup::RegisterClass, &UI::CanvasGroup::InitializeClass, nullptr, nullptr}},
};
} // namespace

void AddUIEngineParts()
{
    for (const UIClass& c : kUIClasses)
        AddClassRegistration(c.classID, c.callbacks.registerClass, c.callbacks.initialize, c.callbacks.postInitialize,
                             c.callbacks.cleanup);
    AddBindingFamily("RectTransform", &RegisterRectTransformBindings);
    AddBindingFamily("RectTransformUtility", &RegisterRectTransformUtilityBindings);
    AddBindingFamily("Canvas", &RegisterCanvasBindings);
    AddBindingFamily("CanvasGroup", &RegisterCanvasGroupBindings);
    AddBindingFamily("CanvasRenderer", &RegisterCanvasRendererBindings);
    AddIMGUIEngineParts();
}

void RegisterUIClassCallbacks()
{
    for (const UIClass& c : kUIClasses)
        RegisterClassCallbacks(c.classID, c.callbacks.registerClass, c.callbacks.initialize, c.callbacks.postInitialize,
                               c.callbacks.cleanup);
}
