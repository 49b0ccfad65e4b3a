#pragma once

// What the UI object targets share: the object model with game objects,
// transforms, behaviours and the UI classes initialized, and the small
// hierarchy a read object is woken in: a screen-space root canvas, a group
// under it and a stretched child rectangle below the read object.

#include "Fuzz/FuzzBlocks.h"
#include "Fuzz/FuzzObjectReads.h"
#include "Fuzz/FuzzRuntime.h"
#include "Runtime/Objects/Behaviour.h"
#include "Runtime/Objects/ClassRegistry.h"
#include "Runtime/Objects/EditorExtension.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/MessageHandler.h"
#include "Runtime/Player/PlayerLoopHooks.h"
#include "Runtime/UI/Canvas.h"
#include "Runtime/UI/CanvasGroup.h"
#include "Runtime/UI/RectTransform.h"
#include "Runtime/UI/UIInstall.h"

#include <cmath>
#include <limits>
#include <vector>

namespace ui_fuzz
{
// Links to other objects are not read: the hierarchy is the target's own.
constexpr uint32_t kUIFuzzFlags = kTransferSkipGameObjectReference;

inline bool StartUIFuzzRuntime()
{
    InitializeQuietFuzzRuntime();
    RegisterClassCallbacks(EditorExtension::kClassID, &EditorExtension::RegisterClass, nullptr, nullptr, nullptr);
    RegisterClassCallbacks(GameObject::kClassID, &GameObject::RegisterClass, &GameObject::InitializeClass, nullptr,
                           &GameObject::CleanupClass);
    RegisterClassCallbacks(Component::kClassID, &Component::RegisterClass, nullptr, nullptr, nullptr);
    RegisterClassCallbacks(Transform::kClassID, &Transform::RegisterClass, nullptr, nullptr, nullptr);
    RegisterClassCallbacks(Behaviour::kClassID, &Behaviour::RegisterClass, &Behaviour::InitializeClass, nullptr,
                           &Behaviour::CleanupClass);
    RegisterUIClassCallbacks();
    Object::RegisterAllClasses();
    MessageHandler::Initialize();
    Object::InitializeAllClasses();
    Object::PostInitializeAllClasses();
    MessageHandler::ResolveCallbacks();
    return true;
}

template <class T> T* Make()
{
    T* object = static_cast<T*>(Object::Produce(T::kClassID, 0, kMemBaseObject, kCreateObjectDefault));
    object->ResetToDefaults();
    return object;
}

// An active game object with the transform (made when null) and the components.
inline GameObject* MakeObject(Transform* transform, std::vector<Component*> components = {})
{
    GameObject* gameObject = Make<GameObject>();
    gameObject->AwakeAfterLoad(4);
    gameObject->Activate();
    gameObject->AddComponentInternal(transform != nullptr ? transform : Make<UI::RectTransform>());
    for (Component* component : components)
    {
        gameObject->AddComponentInternal(component);
        component->AwakeAfterLoad(4);
    }
    return gameObject;
}

// A root overlay canvas with a group below it; the read object's game object
// goes under the group (made with `transform`, or a plain rectangle) with
// the components, and a stretched rectangle under that.
struct UIFuzzHierarchy
{
    GameObject* root = nullptr;
    GameObject* group = nullptr;
    GameObject* target = nullptr;
    GameObject* leaf = nullptr;

    UIFuzzHierarchy(Transform* transform, std::vector<Component*> components)
    {
        UI::Canvas* canvas = Make<UI::Canvas>();
        canvas->SetRenderModeInternal(UI::kScreenSpaceOverlay);
        root = MakeObject(nullptr, {canvas});
        group = MakeObject(nullptr, {Make<UI::CanvasGroup>()});
        group->QueryTransform()->SetParent(root->QueryTransform());
        target = MakeObject(transform, components);
        target->QueryTransform()->SetParent(group->QueryTransform());
        leaf = MakeObject(nullptr);
        UI::RectTransform& rect = *UI::AsRectTransform(leaf->QueryTransform());
        rect.SetAnchorMax(Vector2f(1, 1));
        rect.SetAnchorMin(Vector2f(0, 0));
        leaf->QueryTransform()->SetParent(target->QueryTransform());
    }
    ~UIFuzzHierarchy()
    {
        for (GameObject* g : {leaf, target, group, root})
            DestroyObjectByInstanceID(g->GetInstanceID());
    }

    // The frame's canvas steps and the values scripts read.
    void RunFrame()
    {
        CallPlayerLoopHook(kLoopHookCanvasUpdate);
        CallPlayerLoopHook(kLoopHookCanvasUpdateAfterLateUpdate);
        CallPlayerLoopHook(kLoopHookCanvasCameraPlacement);
        CallPlayerLoopHook(kLoopHookCanvasWillRender);
        for (GameObject* g : {root, group, target, leaf})
        {
            UI::AsRectTransform(g->QueryTransform())->GetRect();
            if (auto* canvas = static_cast<UI::Canvas*>(g->QueryComponentExactClassID(UI::Canvas::kClassID)))
            {
                volatile float alpha = canvas->GetInheritedAlpha();
                volatile int32_t bucket = canvas->GetSortingBucketSize();
                (void)alpha, (void)bucket;
            }
        }
    }
};

// Values from the edges of a float, set the way scripts set them.
inline const float* EdgeValues(size_t& count)
{
    static const float values[] = {0.0f, -1.0f, 1e30f, std::numeric_limits<float>::infinity(),
                                   std::numeric_limits<float>::quiet_NaN()};
    count = sizeof(values) / sizeof(values[0]);
    return values;
}
} // namespace ui_fuzz
