/*
 * Sets up a small engine around the physics code and provides the pieces the tests observe it
 * with. A fixture registers class callbacks, runs the registration and initialisation passes with
 * the message handler set up in between, then produces the time and physics managers. Recorder
 * components turn delivered messages into plain text entries in one shared list, which tests drain
 * as they go. The 2D helpers follow the same scheme with their own recorder, settings object and
 * manager.
 */
#include "Runtime/Physics/Tests/PhysicsTestSupport.h"

#include "Runtime/Physics/Tests/Physics2DTestSupport.h"

#include "Runtime/Objects/ManagerContext.h"
#include "Runtime/Objects/MessageHandler.h"

#include <ostream>

using namespace physx;

namespace physics_test
{
// Lets the test framework print an entry readably when a comparison fails.
std::ostream& operator<<(std::ostream& out, const Received& r)
{
    return out << "{" << r.message << ", " << r.receiver << ", " << r.detail << "}";
}

// One list shared by the handlers and the fixtures. It is built on first use and outlives each
// test, which is why set-up and tear-down both clear it.
std::vector<Received>& ReceivedMessages()
{
    static std::vector<Received> received;
    return received;
}

void TestCollider::RegisterClass()
{
    // The base has to be registered before its class type is passed on below. The check avoids a
    // second registration when the base's own callback ran earlier.
    if (Object::GetClassType(Collider::kClassID) == nullptr)
        Collider::RegisterClass();
    Object::RegisterClassType(kClassID, s_ClassType, &Collider::s_ClassType, "TestCollider",
                              static_cast<int32_t>(sizeof(TestCollider)), &ConstructObjectOfClass<TestCollider>, false);
}

// Ties a shape and its collider together in both directions, and packs into the filter data what
// the kit hands to filter code: the layer, the extra pair flags and the collider's address.
void TestCollider::AttachShape(PxShape* shape, uint32_t layer, uint32_t extraPairFlags)
{
    m_Shape = shape;
    shape->userData = this;
    const uint64_t address = reinterpret_cast<uintptr_t>(this);
    // The layer takes the low 8 bits and the flags start above it: layer 3 with flags 4 gives 3 |
    // 1024 = 1027. A layer above 255 would spill into the flags. The address is split over the
    // second and fourth words, low half first.
    const PxFilterData data(layer | (extraPairFlags << 8), static_cast<PxU32>(address), 0,
                            static_cast<PxU32>(address >> 32));
    // Contacts and scene queries read separate filter data, so both get the same words.
    shape->setSimulationFilterData(data);
    shape->setQueryFilterData(data);
}

namespace
{
// Gives an empty name for a null component or one without a game object, so a handler can record
// any payload without checking it first.
std::string NameOf(const Component* component)
{
    return component != nullptr && component->GetGameObjectPtr() != nullptr ? component->GetGameObjectPtr()->GetName()
                                                                            : "";
}

// Stores the names as text at the moment of delivery, so an entry stays readable after its
// receiver is destroyed, as happens with broken joints. The receiver must be a component, because
// the cast is unchecked.
void Record(Object* receiver, int32_t messageID, const std::string& detail)
{
    ReceivedMessages().push_back(
        {GetMessageHandlerPtr()->GetMessageName(messageID), NameOf(static_cast<Component*>(receiver)), detail});
}

// The payload is the other collider, so the detail names the object that was touched.
void OnTriggerMessage(Object* receiver, int32_t messageID, MessageData& data)
{
    Record(receiver, messageID, NameOf(data.GetPointer<Component>()));
}

void OnCollisionMessage(Object* receiver, int32_t messageID, MessageData& data)
{
    // The side tells which of the two bodies in the shared record the receiver is.
    Record(receiver, messageID, "side " + std::to_string(data.GetPointer<ContactRecord>()->side));
}

void OnJointBreakMessage(Object* receiver, int32_t messageID, MessageData& data)
{
    Record(receiver, messageID, std::to_string(data.GetFloat()));
}

void OnVelocityMessage(Object* receiver, int32_t messageID, MessageData& data)
{
    Record(receiver, messageID, std::to_string(data.GetPointer<Vector3f>()->y));
}
} // namespace

void MessageRecorder::RegisterClass()
{
    if (Object::GetClassType(Component::kClassID) == nullptr)
        Component::RegisterClass();
    Object::RegisterClassType(kClassID, s_ClassType, &Component::s_ClassType, "MessageRecorder",
                              static_cast<int32_t>(sizeof(MessageRecorder)), &ConstructObjectOfClass<MessageRecorder>,
                              false);
}

// Runs in the class initialisation pass, after the message handler is initialised and before its
// callbacks are resolved. The last argument names the type of payload a message carries, and each
// handler reads its data as exactly that type.
void MessageRecorder::InitializeClass()
{
    for (const MessageIdentifier* message : {&kOnTriggerEnter, &kOnTriggerExit, &kOnTriggerStay})
        GameObject::RegisterMessageHandler(kClassID, *message, &OnTriggerMessage, Collider::kClassID);
    for (const MessageIdentifier* message : {&kOnCollisionEnter, &kOnCollisionExit, &kOnCollisionStay})
        GameObject::RegisterMessageHandler(kClassID, *message, &OnCollisionMessage, kMessageParamCollision);
    GameObject::RegisterMessageHandler(kClassID, kOnJointBreak, &OnJointBreakMessage, kMessageParamFloat);
    GameObject::RegisterMessageHandler(kClassID, kOnDidVelocityChange, &OnVelocityMessage, kMessageParamVelocityChange);
}

namespace
{
void OnTrigger2DMessage(Object* receiver, int32_t messageID, MessageData& data)
{
    Record(receiver, messageID, NameOf(data.GetPointer<Component>()));
    // The hook runs after the message has been recorded, so a test can change or destroy objects
    // in the middle of a dispatch without losing the entry.
    if (MessageRecorder2D::afterMessage != nullptr)
        MessageRecorder2D::afterMessage();
}

void OnCollision2DMessage(Object* receiver, int32_t messageID, MessageData& data)
{
    const Contact2DRecord& record = *data.GetPointer<Contact2DRecord>();
    // Keeps a copy, since the payload pointer belongs to the dispatch and the hook below may
    // change what it points to.
    MessageRecorder2D::Records().push_back(record);
    Record(receiver, messageID,
           NameOf(record.reversed ? record.colliderB : record.colliderA) + (record.reversed ? " A" : " B"));
    if (MessageRecorder2D::afterMessage != nullptr)
        MessageRecorder2D::afterMessage();
}
} // namespace

// Full copies of the 2D contacts, for tests that need more than the text entries.
std::vector<Contact2DRecord>& MessageRecorder2D::Records()
{
    static std::vector<Contact2DRecord> records;
    return records;
}

void MessageRecorder2D::RegisterClass()
{
    if (Object::GetClassType(Component::kClassID) == nullptr)
        Component::RegisterClass();
    Object::RegisterClassType(kClassID, s_ClassType, &Component::s_ClassType, "MessageRecorder2D",
                              static_cast<int32_t>(sizeof(MessageRecorder2D)),
                              &ConstructObjectOfClass<MessageRecorder2D>, false);
}

void MessageRecorder2D::InitializeClass()
{
    // Records and hook are static and survive a test. Clearing them at class initialisation keeps
    // one test's hook from firing in the next.
    Records().clear();
    afterMessage = nullptr;
    for (const MessageIdentifier* message : {&kOnTriggerEnter2D, &kOnTriggerExit2D, &kOnTriggerStay2D})
        GameObject::RegisterMessageHandler(kClassID, *message, &OnTrigger2DMessage, Collider2D::kClassID);
    for (const MessageIdentifier* message : {&kOnCollisionEnter2D, &kOnCollisionExit2D, &kOnCollisionStay2D})
        GameObject::RegisterMessageHandler(kClassID, *message, &OnCollision2DMessage, kMessageParamCollision2D);
}

// Only notes the callbacks; they run when the fixture calls the passes over all classes. Handing
// in a further class therefore has to happen before those passes.
void RegisterPhysicsTestClasses()
{
    RegisterClassCallbacks(EditorExtension::kClassID, &EditorExtension::RegisterClass, nullptr, nullptr, nullptr);
    RegisterClassCallbacks(GameObject::kClassID, &GameObject::RegisterClass, &GameObject::InitializeClass, nullptr,
                           &GameObject::CleanupClass);
    RegisterClassCallbacks(Component::kClassID, &Component::RegisterClass, nullptr, nullptr, nullptr);
    RegisterClassCallbacks(Transform::kClassID, &Transform::RegisterClass, nullptr, nullptr, nullptr);
    RegisterClassCallbacks(TimeManager::kClassID, &TimeManager::RegisterClass, nullptr, nullptr, nullptr);
    RegisterPhysicsWorldTestClasses();
}

// Kept apart from the basic object classes, so that a set-up which registers those itself can add
// just the physics world.
void RegisterPhysicsWorldTestClasses()
{
    RegisterClassCallbacks(GameManager::kClassID, &GameManager::RegisterClass, nullptr, nullptr, nullptr);
    RegisterClassCallbacks(GlobalGameManager::kClassID, &GlobalGameManager::RegisterClass, nullptr, nullptr, nullptr);
    RegisterClassCallbacks(PhysicsManager::kClassID, &PhysicsManager::RegisterClass, &PhysicsManager::InitializeClass,
                           nullptr, &PhysicsManager::CleanupClass);
    RegisterClassCallbacks(Collider::kClassID, &Collider::RegisterClass, &Collider::InitializeClass, nullptr, nullptr);
    RegisterClassCallbacks(TestCollider::kClassID, &TestCollider::RegisterClass, nullptr, nullptr, nullptr);
    RegisterClassCallbacks(TestRigidbody::kClassID, &TestRigidbody::RegisterClass, nullptr, nullptr, nullptr);
    RegisterClassCallbacks(TestJoint::kClassID, &TestJoint::RegisterClass, nullptr, nullptr, nullptr);
    RegisterClassCallbacks(MessageRecorder::kClassID, &MessageRecorder::RegisterClass,
                           &MessageRecorder::InitializeClass, nullptr, nullptr);
}

void StartPhysicsManager()
{
    PhysicsManager* manager = static_cast<PhysicsManager*>(Object::Produce(PhysicsManager::kClassID));
    // Put in the context before it awakes, so that code run by the awakening can already find it
    // there.
    SetManagerInContext(ManagerContext::kPhysicsManager, manager);
    manager->AwakeAfterLoad(0);
}

namespace
{
// The 2D manager is made where the engine's module callback makes it: after
// every class is registered (it collects the collider classes), before the
// settings' class initialisation makes the world over it.
void InitializePhysics2DWithManager()
{
    CreatePhysics2DManager();
    Physics2DSettings::InitializeClass();
}

void CleanupPhysics2DWithManager()
{
    // Undoes the creation in reverse: the world is cleaned up while the manager under it still
    // exists.
    Physics2DSettings::CleanupClass();
    DestroyPhysics2DManager();
}
} // namespace

void RegisterPhysics2DTestClasses()
{
    RegisterClassCallbacks(Behaviour::kClassID, &Behaviour::RegisterClass, &Behaviour::InitializeClass, nullptr,
                           &Behaviour::CleanupClass);
    RegisterClassCallbacks(Collider2D::kClassID, &Collider2D::RegisterClass, &Collider2D::InitializeClass, nullptr,
                           nullptr);
    RegisterClassCallbacks(BoxCollider2D::kClassID, &BoxCollider2D::RegisterClass, nullptr, nullptr, nullptr);
    RegisterClassCallbacks(MessageRecorder2D::kClassID, &MessageRecorder2D::RegisterClass,
                           &MessageRecorder2D::InitializeClass, nullptr, nullptr);
    // The settings class gets the wrappers above in place of its own callbacks, which ties the
    // life of the 2D manager to the class passes.
    RegisterClassCallbacks(Physics2DSettings::kClassID, &Physics2DSettings::RegisterClass,
                           &InitializePhysics2DWithManager, nullptr, &CleanupPhysics2DWithManager);
    RegisterClassCallbacks(Rigidbody2D::kClassID, &Rigidbody2D::RegisterClass, &Rigidbody2D::InitializeClass, nullptr,
                           &Rigidbody2D::CleanupClass);
}

void StartPhysics2DSettings()
{
    Physics2DSettings* settings = static_cast<Physics2DSettings*>(Object::Produce(Physics2DSettings::kClassID));
    // Defaults are set before the object awakes, so it starts from known values.
    settings->ResetToDefaults();
    SetManagerInContext(ManagerContext::kPhysics2DSettings, settings);
    settings->AwakeAfterLoad(0);
}

void DestroyPhysics2DObjects()
{
    // Colliders go first, then rigid bodies, so that none hands its fixtures
    // to a transform a later sweep already destroyed.
    for (int32_t classID : {Collider2D::kClassID, Rigidbody2D::kClassID})
    {
        // The objects are gathered first and then destroyed, so the search does not run over a
        // changing set. The second search starts after the colliders are gone.
        dynamic_array<Object*> objects(kMemTempAlloc);
        Object::FindObjectsOfType(classID, objects);
        for (Object* object : objects)
            DestroySingleObject(object);
    }
}

BoxCollider2D& AddBoxCollider2D(GameObject* gameObject, Vector2f size, void (*configure)(BoxCollider2D&))
{
    auto& box = *static_cast<BoxCollider2D*>(Object::Produce(BoxCollider2D::kClassID));
    box.ResetToDefaults();
    box.m_Size = size;
    // Runs before the box joins the game object, so the settings are in place when the component
    // is added. A null callback keeps the defaults and the given size.
    if (configure != nullptr)
        configure(box);
    gameObject->AddComponentInternal(&box);
    return box;
}

// The order matters. Callbacks are noted, classes registered, and the message handler initialised
// before the class initialisers, because those add message handlers. Resolving comes after them,
// once the handlers are known. Managers come last, as they are produced from registered classes.
void PhysicsTest::SetUp()
{
    ReceivedMessages().clear();
    RegisterPhysicsTestClasses();
    Object::RegisterAllClasses();
    MessageHandler::Initialize();
    Object::InitializeAllClasses();
    Object::PostInitializeAllClasses();
    MessageHandler::ResolveCallbacks();

    TimeManager* time = static_cast<TimeManager*>(Object::Produce(TimeManager::kClassID));
    time->ResetToDefaults();
    SetManagerInContext(ManagerContext::kTimeManager, time);
    time->AwakeAfterLoad(0);
    // Follows the time manager, so physics code that looks up the time finds it in the context.
    StartPhysicsManager();
}

void PhysicsTest::TearDown()
{
    // The linked bodies sit in the manager's lists through their nodes, so they go while the
    // manager is still alive.
    m_Bodies.clear();
    DestroyLiveObjects();
    Object::CleanupAllClasses();
    ReceivedMessages().clear();
}

PxMaterial& KitMaterial()
{
    PxMaterial* material = nullptr;
    // Borrows the first material the kit holds. At least one must exist, or the pointer stays null
    // and the dereference is invalid. The caller must not release it.
    GetPhysicsKitObjects().physics->getMaterials(&material, 1, 0);
    return *material;
}

// Builds an active game object with a transform and the given components. The components are added
// after activation, so each joins an object that is already active.
GameObject* PhysicsTest::MakeGameObject(const char* name, std::vector<int32_t> components)
{
    GameObject* gameObject = static_cast<GameObject*>(Object::Produce(GameObject::kClassID));
    gameObject->ResetToDefaults();
    gameObject->SetName(name);
    gameObject->AwakeAfterLoad(4);
    gameObject->Activate();
    // The transform goes first, ahead of the requested components. The vector was passed by value,
    // so the caller's list is not changed.
    components.insert(components.begin(), Transform::kClassID);
    for (int32_t classID : components)
    {
        Component* component = static_cast<Component*>(Object::Produce(classID));
        component->ResetToDefaults();
        gameObject->AddComponentInternal(component);
    }
    return gameObject;
}

// Makes a collider with one shape on the given actor. The shape belongs to that actor and goes
// away with it, while the collider belongs to the object system.
TestCollider& AddTestCollider(GameObject* gameObject, PxRigidActor& actor, const PxGeometry& geometry, bool trigger,
                              uint32_t layer, uint32_t extraPairFlags)
{
    TestCollider* collider = static_cast<TestCollider*>(Object::Produce(TestCollider::kClassID));
    collider->ResetToDefaults();
    gameObject->AddComponentInternal(collider);
    PxShape* shape = actor.createShape(geometry, KitMaterial());
    if (trigger)
    {
        // The kit does not allow a shape to be both at once, so the simulation flag is cleared
        // before the trigger flag is set.
        shape->setFlag(PxShapeFlag::eSIMULATION_SHAPE, false);
        shape->setFlag(PxShapeFlag::eTRIGGER_SHAPE, true);
    }
    collider->AttachShape(shape, layer, extraPairFlags);
    return *collider;
}

void PhysicsTest::SetRecorderMask(GameObject* gameObject, uint32_t mask)
{
    Get<MessageRecorder>(gameObject).mask = mask;
    // The game object works from a combined mask, so a changed recorder mask has no effect until
    // this update.
    gameObject->UpdateMessageMask();
}

// Stands in for a rigid body component: it connects an actor to a transform and enters it in the
// lists the manager walks.
LinkedBody& PhysicsTest::LinkBody(PxRigidActor& actor, GameObject* gameObject, PhysicsInterpolation mode)
{
    // Held by pointer because the lists link to nodes inside the body. Growing a vector of plain
    // bodies would move them and break those links.
    m_Bodies.push_back(std::make_unique<LinkedBody>());
    LinkedBody& body = *m_Bodies.back();
    body.actor = &actor;
    body.transform = gameObject->QueryTransform();
    body.interpolation = mode;
    Manager().GetBodyList(0).PushBack(body.bodyNode);
    // Interpolated and extrapolated bodies are in both lists; a body without smoothing is in the
    // body list alone.
    if (mode != kPhysicsInterpolationNone)
        Manager().GetInterpolatedBodies().PushBack(body.interpolationNode);
    return body;
}

void PhysicsTest::StepFixedTime(int steps)
{
    for (int i = 0; i < steps; ++i)
        Manager().Simulate();
}

// Returns what arrived since the last call and empties the list, so consecutive checks do not see
// each other's messages.
std::vector<Received> PhysicsTest::Take()
{
    std::vector<Received> taken = ReceivedMessages();
    ReceivedMessages().clear();
    return taken;
}
} // namespace physics_test
