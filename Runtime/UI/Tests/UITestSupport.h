#pragma once

// A small engine for the UI tests: the object model with game objects,
// transforms, behaviours and the UI classes, a component that records the UI
// messages reaching its game object, and helpers that build hierarchies of
// rect transforms. Test code only.

#include "Runtime/Objects/Behaviour.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/MessageHandler.h"
#include "Runtime/Objects/MessageIdentifier.h"
#include "Runtime/Objects/RuntimeSceneManager.h"
#include "Runtime/Objects/Tests/ObjectTestSupport.h"
#include "Runtime/Objects/Transform.h"
#include "Runtime/UI/Canvas.h"
#include "Runtime/UI/RectTransform.h"
#include "Runtime/UI/UIInstall.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

namespace ui_test
{
// "message@game object" in delivery order.
inline std::vector<std::string>& Deliveries()
{
    static std::vector<std::string> deliveries;
    return deliveries;
}

// A component that records the UI messages reaching its game object.
using MessageRecorder = TestClass<250, Component, "MessageRecorder">;

inline void RecordUIMessage(Object* receiver, int32_t messageID, MessageData&)
{
    const GameObject* owner = static_cast<Component*>(receiver)->GetGameObjectPtr();
    Deliveries().push_back(std::string(GetMessageHandlerPtr()->GetMessageName(messageID)) + "@" +
                           (owner != nullptr ? owner->GetName() : ""));
}

inline void RegisterMessageRecorderHandlers()
{
    const MessageIdentifier* messages[] = {&kOnRectTransformDimensionsChange, &kOnRectTransformRemoved,
                                           &kOnCanvasGroupChanged, &kOnCanvasHierarchyChanged};
    for (const MessageIdentifier* message : messages)
        GameObject::RegisterMessageHandler(MessageRecorder::kClassID, *message, &RecordUIMessage, kMessageParamNone);
}

// The object model started with the UI classes and those a suite's fixture
// adds; every live object is destroyed at the end.
class UITest : public ::testing::Test
{
protected:
    static constexpr int32_t kAddedComponentAwakeMode = 4;

    void SetUp() override
    {
        Deliveries().clear();
        RegisterClassCallbacks(EditorExtension::kClassID, &EditorExtension::RegisterClass, nullptr, nullptr, nullptr);
        RegisterClassCallbacks(GameObject::kClassID, &GameObject::RegisterClass, &GameObject::InitializeClass, nullptr,
                               &GameObject::CleanupClass);
        RegisterClassCallbacks(Component::kClassID, &Component::RegisterClass, nullptr, nullptr, nullptr);
        RegisterClassCallbacks(Transform::kClassID, &Transform::RegisterClass, nullptr, nullptr, nullptr);
        RegisterClassCallbacks(Behaviour::kClassID, &Behaviour::RegisterClass, &Behaviour::InitializeClass, nullptr,
                               &Behaviour::CleanupClass);
        RegisterUIClassCallbacks();
        RegisterClassCallbacks(MessageRecorder::kClassID, &MessageRecorder::RegisterClass,
                               &RegisterMessageRecorderHandlers, nullptr, nullptr);
        RegisterMoreClasses();
        Object::RegisterAllClasses();
        MessageHandler::Initialize();
        Object::InitializeAllClasses();
        Object::PostInitializeAllClasses();
        MessageHandler::ResolveCallbacks();
        m_Scene = GetRuntimeSceneManager().CreateScene("Assets/Main.scene", "Main", 0);
        m_Scene->SetLoadState(kSceneLoaded);
        GetRuntimeSceneManager().SetActiveScene(m_Scene);
    }

    void TearDown() override
    {
        // Canvases first, while every game object stands: a canvas that goes
        // re-parents its nested canvases through their game objects.
        dynamic_array<Object*> canvases(kMemTempAlloc);
        Object::FindObjectsOfType(UI::Canvas::kClassID, canvases);
        for (Object* canvas : canvases)
            DestroySingleObject(canvas);
        DestroyLiveObjects();
        Object::CleanupAllClasses();
    }

    // Further class callbacks of a suite's fixture.
    virtual void RegisterMoreClasses() {}

    // A game object as the engine makes one: named, awake, active (or not),
    // with a rect transform (or the given transform class), a recorder and
    // the components.
    static GameObject* MakeObject(const char* name, std::vector<int32_t> components = {}, bool active = true,
                                  int32_t transformClass = UI::RectTransform::kClassID)
    {
        GameObject* gameObject = static_cast<GameObject*>(Object::Produce(GameObject::kClassID));
        gameObject->ResetToDefaults();
        gameObject->SetName(name);
        gameObject->AwakeAfterLoad(4);
        if (active)
            gameObject->Activate();
        components.insert(components.begin(), {transformClass, MessageRecorder::kClassID});
        std::vector<Object*> added;
        for (int32_t classID : components)
        {
            Object* object = Object::Produce(classID);
            object->ResetToDefaults();
            gameObject->AddComponentInternal(static_cast<Component*>(object));
            added.push_back(object);
        }
        // The components wake as added ones do; the transform is awake already.
        for (size_t i = 1; i < added.size(); ++i)
            added[i]->AwakeAfterLoad(kAddedComponentAwakeMode);
        return gameObject;
    }

    // A child below parent, keeping its local pose.
    static GameObject* MakeChild(const char* name, GameObject* parent, std::vector<int32_t> components = {},
                                 int32_t transformClass = UI::RectTransform::kClassID)
    {
        GameObject* child = MakeObject(name, components, true, transformClass);
        child->QueryTransform()->SetParent(parent->QueryTransform(), KeepLocalPose);
        return child;
    }

    static UI::RectTransform& Rect(GameObject* gameObject)
    {
        return *UI::AsRectTransform(gameObject->QueryTransform());
    }

    template <class T> static T& Get(GameObject* gameObject)
    {
        return *static_cast<T*>(gameObject->QueryComponentExactClassID(T::kClassID));
    }

    static std::vector<std::string> Take()
    {
        std::vector<std::string> taken = Deliveries();
        Deliveries().clear();
        return taken;
    }

    RuntimeScene* m_Scene = nullptr;

private:
    RuntimeForTest m_Runtime;
};

inline ::testing::AssertionResult SameRect(const Rectf& a, const Rectf& b, float epsilon = 1e-4f)
{
    if (std::fabs(a.x - b.x) <= epsilon && std::fabs(a.y - b.y) <= epsilon && std::fabs(a.width - b.width) <= epsilon &&
        std::fabs(a.height - b.height) <= epsilon)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "(" << a.x << ", " << a.y << ", " << a.width << ", " << a.height << ") vs ("
                                         << b.x << ", " << b.y << ", " << b.width << ", " << b.height << ")";
}

inline ::testing::AssertionResult SameVector(const Vector3f& a, const Vector3f& b, float epsilon = 1e-4f)
{
    if (std::fabs(a.x - b.x) <= epsilon && std::fabs(a.y - b.y) <= epsilon && std::fabs(a.z - b.z) <= epsilon)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "(" << a.x << ", " << a.y << ", " << a.z << ") vs (" << b.x << ", " << b.y
                                         << ", " << b.z << ")";
}

inline ::testing::AssertionResult SameVector(const Vector2f& a, const Vector2f& b, float epsilon = 1e-4f)
{
    return SameVector(Vector3f(a.x, a.y, 0), Vector3f(b.x, b.y, 0), epsilon);
}
} // namespace ui_test
