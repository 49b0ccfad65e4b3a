/*
 * Brings up the object system for tests and keeps a record of what reaches their components.
 * Recording components append to one shared list; a test builds game objects through the fixture,
 * acts on them, then takes the list and compares it. The fixture registers the classes, starts
 * message handling and opens a scene before the test body runs, and takes the objects and classes
 * down afterwards. The list and the hook are static, so they outlive a test and the fixture has to
 * reset them. Further helpers walk the active lists and the transform blocks to compare them with
 * the object tree.
 */
#pragma once

// A small engine for the game-object and transform tests: the real
// GameObject, Component and Transform classes, a RectTransform stand-in with
// the reparenting hooks, components that record what reaches them, the
// message tables and an active scene. Test code only.

#include "Runtime/Core/Allocator/BaseAllocator.h"
#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/Core/Tests/LogCapture.h"
#include "Runtime/Objects/AwakeQueue.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/RuntimeSceneManager.h"
#include "Runtime/Objects/Tests/ObjectTestSupport.h"
#include "Runtime/Objects/Transform.h"

#include <cmath>
#include <functional>
#include <string>
#include <vector>

// One thing that reached a test component: a message, an awake or a deactivation.
struct Delivery
{
    // The message name, or "Awake" or "Deactivate" for the two virtual calls.
    std::string what;
    // The owner's name at the time of delivery, copied so that the record outlives the object.
    std::string gameObject;
    // The awake mode, the deactivate operation or the message's parameter, cut to 32 bits where it
    // is wider.
    int32_t value;

    bool operator==(const Delivery& other) const
    {
        return what == other.what && gameObject == other.gameObject && value == other.value;
    }
};

// Lets a failed comparison print the delivery. The value is shown in hex, and the stream is put
// back to decimal so that later numbers are not affected.
inline std::ostream& operator<<(std::ostream& out, const Delivery& d)
{
    return out << "{" << d.what << ", " << d.gameObject << ", 0x" << std::hex << d.value << std::dec << "}";
}

// The list is a static inside an inline function, so the files that include this header share a
// single list.
inline std::vector<Delivery>& Deliveries()
{
    static std::vector<Delivery> deliveries;
    return deliveries;
}

// The receiver must be a Component, as the cast is unchecked. A component without an owner gives
// an empty name, so deliveries to a detached one can still be recorded.
inline std::string OwnerName(const Object* receiver)
{
    const Component* component = static_cast<const Component*>(receiver);
    return component->GetGameObjectPtr() != nullptr ? component->GetGameObjectPtr()->GetName() : "";
}

// Handles the transform and layer messages and records them; records its
// awakes and deactivations too. A hook may run inside any of them.
class RecordingComponent : public Component
{
public:
    using Super = Component;
    static constexpr int32_t kClassID = 250;
    static inline ClassType s_ClassType;
    // Shared by the recorders, and run after the delivery is stored. Hooks often capture locals of
    // a test by reference, so the fixture clears this in SetUp and again first thing in TearDown.
    static inline std::function<void(RecordingComponent&, const std::string&)> s_Hook;
    // Temporary-allocator bytes in use while "OnTransformChanged" is handled.
    static inline size_t s_TempBytesDuringChange = 0;

    RecordingComponent(MemLabelId label, ObjectCreationMode mode) : Component(label, mode) {}
    int32_t GetClassID() const override { return kClassID; }

    static void RegisterClass()
    {
        // The base class type is handed over below, so Component is registered first unless that
        // has been done already.
        if (Object::GetClassType(Component::kClassID) == nullptr)
            Component::RegisterClass();
        Object::RegisterClassType(kClassID, s_ClassType, &Component::s_ClassType, "RecordingComponent",
                                  static_cast<int32_t>(sizeof(RecordingComponent)),
                                  &ConstructObjectOfClass<RecordingComponent>, false);
    }
    // Ties the messages to static functions. This has to run after MessageHandler::Initialize and
    // before ResolveCallbacks, as SetUp does.
    static void InitializeClass()
    {
        GameObject::RegisterMessageHandler(kClassID, kOnTransformChanged, &OnTransformChanged, kMessageParamInt);
        GameObject::RegisterMessageHandler(kClassID, kOnBeforeTransformParentChanged, &Record, 0);
        GameObject::RegisterMessageHandler(kClassID, kOnTransformParentChanged, &Record, 0);
        GameObject::RegisterMessageHandler(kClassID, kOnTransformChildrenChanged, &Record, 0);
        GameObject::RegisterMessageHandler(kClassID, kOnLayersChanged, &Record, 0);
        // The parameter is declared as a Component, so what arrives is a pointer, and Record
        // stores its low 32 bits.
        GameObject::RegisterMessageHandler(kClassID, kOnDidRemoveComponent, &Record, Component::kClassID);
    }

    void AwakeAfterLoad(int32_t mode) override
    {
        // Stored before the hook runs, so deliveries that the hook causes come later in the list
        // than the one that set it off.
        Deliveries().push_back({"Awake", OwnerName(this), mode});
        RunHook("Awake");
    }
    void Deactivate(int32_t operation) override
    {
        Deliveries().push_back({"Deactivate", OwnerName(this), operation});
        RunHook("Deactivate");
    }

private:
    void RunHook(const std::string& what)
    {
        if (s_Hook)
            s_Hook(*this, what);
    }
    // Handler for the messages that need no special reading of their parameter. The name is looked
    // up from the id, so hooks and tests can compare plain text such as "OnLayersChanged".
    static void Record(Object* receiver, int32_t messageID, MessageData& data)
    {
        const std::string name = GetMessageHandlerPtr()->GetMessageName(messageID);
        Deliveries().push_back({name, OwnerName(receiver), static_cast<int32_t>(data.data)});
        static_cast<RecordingComponent*>(receiver)->RunHook(name);
    }
    // Unlike Record, this reads the parameter as an integer and does not run the hook.
    static void OnTransformChanged(Object* receiver, int32_t messageID, MessageData& data)
    {
        // Measured while the sender is still in its call, so a test can tell whether temporary
        // memory is held during the notification.
        s_TempBytesDuringChange = GetMemoryManager().GetAllocator(kMemTempAlloc)->GetUsedBytes();
        Deliveries().push_back({GetMessageHandlerPtr()->GetMessageName(messageID), OwnerName(receiver), data.GetInt()});
    }
};

// A component that handles nothing.
class PlainComponent : public Component
{
public:
    using Super = Component;
    static constexpr int32_t kClassID = 251;
    static inline ClassType s_ClassType;

    PlainComponent(MemLabelId label, ObjectCreationMode mode) : Component(label, mode) {}
    int32_t GetClassID() const override { return kClassID; }
    static void RegisterClass()
    {
        if (Object::GetClassType(Component::kClassID) == nullptr)
            Component::RegisterClass();
        Object::RegisterClassType(kClassID, s_ClassType, &Component::s_ClassType, "PlainComponent",
                                  static_cast<int32_t>(sizeof(PlainComponent)), &ConstructObjectOfClass<PlainComponent>,
                                  false);
    }
};

// A stand-in for the UI's RectTransform: records the reparenting hooks.
class FakeRectTransform : public Transform
{
public:
    using Super = Transform;
    // Registered below under the name "RectTransform" with Transform as its base, so lookups by
    // derived class find it as a transform while an exact lookup for Transform does not.
    static constexpr int32_t kClassID = 224;
    static inline ClassType s_ClassType;

    FakeRectTransform(MemLabelId label, ObjectCreationMode mode) : Transform(label, mode) {}
    int32_t GetClassID() const override { return kClassID; }
    static void RegisterClass()
    {
        if (Object::GetClassType(Transform::kClassID) == nullptr)
            Transform::RegisterClass();
        Object::RegisterClassType(kClassID, s_ClassType, &Transform::s_ClassType, "RectTransform",
                                  static_cast<int32_t>(sizeof(FakeRectTransform)),
                                  &ConstructObjectOfClass<FakeRectTransform>, false);
    }

    std::vector<std::string> hookCalls;
    float positionX = 0.0f, positionY = 0.0f;

protected:
    // Leaves 42 in the state as a marker. RestoreAfterReparent looks for it, which shows whether
    // the state that was saved is the one handed back.
    void SaveBeforeReparent(RectTransformReparentState& state) override
    {
        hookCalls.push_back("save");
        state.rectangle[0] = 42.0f;
    }
    void RestoreAfterReparent(const RectTransformReparentState& state) override
    {
        // The order and the marker are both visible in hookCalls: a good reparent reads "save",
        // "restore".
        hookCalls.push_back(state.rectangle[0] == 42.0f ? "restore" : "restore without saved state");
    }
    // Stores the position and does nothing else, so a test can read which x and y were passed.
    void SetRectPositionWithoutNotification(float x, float y) override
    {
        positionX = x;
        positionY = y;
    }
};

// Engine start-up up to resolved message handlers, with one loaded, active
// scene; every object still alive is destroyed at the end.
class GameObjectTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The list is static and may still hold deliveries from the test before.
        Deliveries().clear();
        RecordingComponent::s_Hook = nullptr;
        RegisterClassCallbacks(EditorExtension::kClassID, &EditorExtension::RegisterClass, nullptr, nullptr, nullptr);
        RegisterClassCallbacks(GameObject::kClassID, &GameObject::RegisterClass, &GameObject::InitializeClass, nullptr,
                               &GameObject::CleanupClass);
        RegisterClassCallbacks(Component::kClassID, &Component::RegisterClass, nullptr, nullptr, nullptr);
        RegisterClassCallbacks(Transform::kClassID, &Transform::RegisterClass, nullptr, nullptr, nullptr);
        RegisterClassCallbacks(FakeRectTransform::kClassID, &FakeRectTransform::RegisterClass, nullptr, nullptr,
                               nullptr);
        RegisterClassCallbacks(RecordingComponent::kClassID, &RecordingComponent::RegisterClass,
                               &RecordingComponent::InitializeClass, nullptr, nullptr);
        RegisterClassCallbacks(PlainComponent::kClassID, &PlainComponent::RegisterClass, nullptr, nullptr, nullptr);
        // The order matters from here on. The classes must exist first; then MessageHandler is
        // initialized, because the InitializeClass functions register their handlers with it;
        // resolving comes last, when the handlers are known.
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
        // Destroying the objects below can call into recorders again. The hook must be gone by
        // then, since the locals of the test body it may refer to no longer exist.
        RecordingComponent::s_Hook = nullptr;
        // Removes a waker that a test installed, so the next test starts without it.
        SetAwakeQueueRunner(nullptr);
        // Objects go before their classes are cleaned up.
        DestroyLiveObjects();
        Object::CleanupAllClasses();
    }

    // Makes an object and sets its defaults, but does not wake it or attach it to anything.
    // T::kClassID must be registered for T itself, as the cast is unchecked.
    template <class T> static T* Produce()
    {
        T* object = static_cast<T*>(Object::Produce(T::kClassID, 0, kMemBaseObject, kCreateObjectDefault));
        object->ResetToDefaults();
        return object;
    }

    // A game object as the engine creates one: named, awake, activated (or
    // not), then a Transform (or the given transform class) and the components.
    static GameObject* MakeGameObject(const char* name, std::vector<int32_t> components = {}, bool active = true,
                                      int32_t transformClass = Transform::kClassID)
    {
        GameObject* gameObject = Produce<GameObject>();
        gameObject->SetName(name);
        gameObject->AwakeAfterLoad(4);
        // Activation comes before the components are added, so with active set they join a game
        // object that is already active and are woken as such.
        if (active)
            gameObject->Activate();
        // The vector is passed by value, so this changes a copy. The transform goes in front and
        // therefore becomes entry 0, with the requested components from entry 1 on.
        components.insert(components.begin(), transformClass);
        for (int32_t classID : components)
        {
            Component* component =
                static_cast<Component*>(Object::Produce(classID, 0, kMemBaseObject, kCreateObjectDefault));
            component->ResetToDefaults();
            gameObject->AddComponentInternal(component);
        }
        return gameObject;
    }

    static Transform& TransformOf(GameObject* gameObject) { return *gameObject->QueryTransform(); }

    // A child below parent, keeping its local pose.
    static GameObject* MakeChild(const char* name, GameObject* parent, std::vector<int32_t> components = {})
    {
        // The child is made as an active root first and attached afterwards. Its awakes and the
        // parent messages are recorded, so tests that don't want them call Take() next.
        GameObject* child = MakeGameObject(name, components);
        TransformOf(child).SetParent(&TransformOf(parent), KeepLocalPose);
        return child;
    }

    // Hands over the deliveries and empties the list, so the next call sees just what came after
    // this one.
    static std::vector<Delivery> Take()
    {
        std::vector<Delivery> taken = Deliveries();
        Deliveries().clear();
        return taken;
    }

    // Only the deliveries whose kind is what.
    static std::vector<Delivery> Take(const std::string& what)
    {
        std::vector<Delivery> taken;
        for (const Delivery& d : Deliveries())
            if (d.what == what)
                taken.push_back(d);
        // The whole list is emptied, including deliveries of other kinds, so a second Take for
        // another message finds nothing from before.
        Deliveries().clear();
        return taken;
    }

    // The list is circular and its head is a node without a game object to read. The walk starts
    // behind the head and ends on coming back to it; an empty list gives no names.
    static std::vector<std::string> ActiveListNames(ActiveGameObjectList list)
    {
        std::vector<std::string> names;
        const GameObjectListNode* head = GameObject::GetActiveGameObjectListHead(list);
        for (const GameObjectListNode* node = head->next; node != head; node = node->next)
            names.push_back(node->owner->GetName());
        return names;
    }

    static std::vector<std::string> ChildNames(const Transform& transform)
    {
        std::vector<std::string> names;
        for (int32_t i = 0; i < transform.GetChildrenCount(); ++i)
            names.push_back(transform.GetChild(i).GetGameObject().GetName());
        return names;
    }

    // Game object names of a hierarchy block's used slots, in list order from slot 0.
    static std::vector<std::string> SlotOrder(const TransformHierarchy& hierarchy)
    {
        std::vector<std::string> names;
        int32_t s = 0;
        // The size of the root's subtree bounds the walk, so it takes that many steps and the
        // index after the last one is not used.
        for (uint32_t k = 0; k < hierarchy.subtreeSizes[0]; ++k, s = hierarchy.nextIndices[s])
            names.push_back(hierarchy.transforms[s]->GetGameObject().GetName());
        return names;
    }

    // Every binding, parent slot and subtree size of a tree agrees with its transforms.
    static void ExpectConsistentHierarchy(Transform& root)
    {
        // Pass the root of the tree, since slot 0 is expected for it. The method collects the
        // transforms parent first, then follows nextIndices and expects the same sequence. For a
        // root with children A and B, where A has a child C, the order is root, A, C, B and the
        // subtree sizes are 4, 2, 1, 1.
        const TransformHierarchy* hierarchy = root.GetHierarchy();
        ASSERT_NE(hierarchy, nullptr);
        EXPECT_EQ(root.GetHierarchyIndex(), 0u);
        EXPECT_EQ(hierarchy->subtreeSizes[0], static_cast<uint32_t>(root.CountSubtree()));
        std::vector<Transform*> preOrder;
        // A std::function, because the lambda has to call itself.
        std::function<void(Transform&)> visit = [&](Transform& t)
        {
            preOrder.push_back(&t);
            for (int32_t i = 0; i < t.GetChildrenCount(); ++i)
                visit(t.GetChild(i));
        };
        visit(root);
        int32_t s = 0;
        for (Transform* t : preOrder)
        {
            // Stops the walk if the list ends too early; the index is used on the arrays right
            // below.
            ASSERT_GE(s, 0);
            EXPECT_EQ(hierarchy->transforms[s], t);
            EXPECT_EQ(t->GetHierarchy(), hierarchy);
            EXPECT_EQ(t->GetHierarchyIndex(), static_cast<uint32_t>(s));
            // The root has no parent, and its slot holds -1.
            EXPECT_EQ(hierarchy->parentIndices[s],
                      t->GetParent() != nullptr ? static_cast<int32_t>(t->GetParent()->GetHierarchyIndex()) : -1);
            EXPECT_EQ(hierarchy->subtreeSizes[s], static_cast<uint32_t>(t->CountSubtree()));
            s = hierarchy->nextIndices[s];
        }
        // The list must end right behind the last transform, so surplus slots show up here.
        EXPECT_EQ(s, -1);
    }

    RuntimeScene* m_Scene = nullptr;

private:
    // As a member it is constructed before SetUp and destroyed after TearDown, so it spans the use
    // of the classes and objects.
    RuntimeForTest m_Runtime;
};

// The tolerance applies to x, y and z separately and includes its limit. A NaN in a coordinate
// makes the comparison false, so the check fails.
inline ::testing::AssertionResult Near(const Vector3f& a, const Vector3f& b, float epsilon = 1e-5f)
{
    if (std::fabs(a.x - b.x) <= epsilon && std::fabs(a.y - b.y) <= epsilon && std::fabs(a.z - b.z) <= epsilon)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "(" << a.x << ", " << a.y << ", " << a.z << ") vs (" << b.x << ", " << b.y
                                         << ", " << b.z << ")";
}

// Equal as rotations: q and -q are the same rotation.
inline ::testing::AssertionResult SameRotation(const Quaternionf& a, const Quaternionf& b, float epsilon = 1e-5f)
{
    // For unit quaternions the dot product is 1 for equal ones and -1 for q and -q, hence the
    // absolute value. Inputs must have unit length. The default tolerance allows an angle of about
    // half a degree, as the dot product is the cosine of half the angle.
    const float d = std::fabs(Dot(a, b));
    if (std::fabs(d - 1.0f) <= epsilon)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "(" << a.x << ", " << a.y << ", " << a.z << ", " << a.w << ") vs (" << b.x
                                         << ", " << b.y << ", " << b.z << ", " << b.w << ")";
}
