#pragma once

// A small engine for the physics tests: the object model with game objects
// and transforms, a time manager, the physics manager with the kit started by
// its class initialisation, and test colliders, rigid-body stand-ins and
// bodies linked into the manager's lists. Test code only.

#include "Runtime/Core/Tests/LogCapture.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/Tests/ObjectTestSupport.h"
#include "Runtime/Objects/TimeManager.h"
#include "Runtime/Objects/Transform.h"
#include "Runtime/Physics/Collider.h"
#include "Runtime/Physics/PhysicsManager.h"
#include "Runtime/Serialization/TypeTree.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace physics_test
{
// A collider over a kit shape the test makes; its rigid body is whatever
// component the test names.
class TestCollider : public Collider
{
public:
    using Super = Collider;
    static constexpr int32_t kClassID = 241;
    static inline ClassType s_ClassType;

    TestCollider(MemLabelId label, ObjectCreationMode mode) : Collider(label, mode) {}
    int32_t GetClassID() const override { return kClassID; }
    static void RegisterClass();

    Component* GetRigidbody() const override { return rigidbody; }
    void Recreate() override {}
    void TransformChanged(int32_t) override {}

    // Takes the shape: its user object, and its filter data naming this
    // collider on the layer with the extra pair flags in word 0.
    void AttachShape(physx::PxShape* shape, uint32_t layer = 0, uint32_t extraPairFlags = 0);
    void SetEnabledFlag(bool enabled) { m_Enabled = enabled ? 1 : 0; }
    void DropShape() { m_Shape = nullptr; }

    Component* rigidbody = nullptr;
};

// The rigid body's component: what the kit actor carries as user object.
using TestRigidbody = TestClass<242, Component, "TestRigidbody">;
// A joint component.
using TestJoint = TestClass<244, Component, "TestJoint">;

// What reached a recorder: the message, its game object, and a detail (the
// collider parameter's game object, the side, the force).
struct Received
{
    std::string message;
    std::string receiver;
    std::string detail;
    bool operator==(const Received& o) const
    {
        return message == o.message && receiver == o.receiver && detail == o.detail;
    }
};
std::ostream& operator<<(std::ostream& out, const Received& r);
std::vector<Received>& ReceivedMessages();

// Handles every physics message and records it; its message mask is the
// test's (512: "OnTriggerStay" receiver, 32: velocity changes).
class MessageRecorder : public Component
{
public:
    using Super = Component;
    static constexpr int32_t kClassID = 243;
    static inline ClassType s_ClassType;

    MessageRecorder(MemLabelId label, ObjectCreationMode mode) : Component(label, mode) {}
    int32_t GetClassID() const override { return kClassID; }
    static void RegisterClass();
    static void InitializeClass();
    uint32_t GetMessageMask() override { return mask; }

    uint32_t mask = 0;
};

// A body of a kit actor with a transform, linked into the manager's lists.
class LinkedBody : public PhysicsBody
{
public:
    physx::PxRigidActor* GetActor() const override { return actor; }
    Transform* GetTransform() const override { return transform; }
    uint32_t GetConstraints() const override { return constraints; }
    void EnforceConstraints() override { ++enforced; }
    PhysicsInterpolation GetInterpolation() const override { return interpolation; }

    physx::PxRigidActor* actor = nullptr;
    Transform* transform = nullptr;
    uint32_t constraints = 0;
    int enforced = 0;
    PhysicsInterpolation interpolation = kPhysicsInterpolationNone;
};

// Every node's name, type and version, depth first, with the flags of the
// fields (the engine's nested nodes also carry the flags they inherit).
inline void Flatten(TypeTreeIterator node, std::vector<std::string>& out, int depth = 0)
{
    out.push_back(std::string(node.Name()) + ":" + node.Type() + ":" + std::to_string(node->m_Version) +
                  (depth <= 1 ? ":" + std::to_string(node->m_MetaFlag) : ""));
    for (TypeTreeIterator child = node.Children(); child; child = child.Next())
        Flatten(child, out, depth + 1);
}

// Registers the classes the physics tests use (the manager with its class
// callbacks), as the build's class list does.
void RegisterPhysicsTestClasses();
// Only the physics rows of that list (the managers, the colliders, the test
// bodies and the recorder), for a suite that registers the object model's
// own classes itself.
void RegisterPhysicsWorldTestClasses();
// Makes the physics manager as loaded and puts it in the manager context
// (the kit and its scene come from its class initialisation).
void StartPhysicsManager();

// The kit's default material.
physx::PxMaterial& KitMaterial();
// A test collider joining the game object, over a shape of the geometry made
// on the actor: a trigger or a solid, on the layer with the extra pair flags.
TestCollider& AddTestCollider(GameObject* gameObject, physx::PxRigidActor& actor, const physx::PxGeometry& geometry,
                              bool trigger, uint32_t layer = 0, uint32_t extraPairFlags = 0);

class PhysicsTest : public ::testing::Test
{
protected:
    void SetUp() override;
    void TearDown() override;

    static PhysicsManager& Manager() { return GetPhysicsManager(); }
    static physx::PxScene& Scene() { return *GetPhysicsKitObjects().scene; }
    static physx::PxPhysics& Physics() { return *GetPhysicsKitObjects().physics; }
    static physx::PxMaterial& KitMaterial() { return physics_test::KitMaterial(); }

    // A named, active game object with a transform and the components.
    static GameObject* MakeGameObject(const char* name, std::vector<int32_t> components = {});
    template <class T> static T& Get(GameObject* gameObject)
    {
        return *static_cast<T*>(gameObject->QueryComponentExactClassID(T::kClassID));
    }
    // A game object with a recorder of the mask and a collider whose shape
    // (the geometry, trigger or solid) sits on the actor.
    static TestCollider& AddCollider(GameObject* gameObject, physx::PxRigidActor& actor,
                                     const physx::PxGeometry& geometry, bool trigger, uint32_t layer = 0,
                                     uint32_t extraPairFlags = 0)
    {
        return AddTestCollider(gameObject, actor, geometry, trigger, layer, extraPairFlags);
    }
    static void SetRecorderMask(GameObject* gameObject, uint32_t mask);
    // Makes a body for the actor on the game object's transform and links it
    // into body list 0 (and the interpolated list when it interpolates).
    LinkedBody& LinkBody(physx::PxRigidActor& actor, GameObject* gameObject, PhysicsInterpolation mode);
    // The time manager's fixed step (default 0.02).
    static void StepFixedTime(int steps = 1);

    static std::vector<Received> Take();

    // The touch events and points a collider asks for in its extra pair flags.
    static constexpr uint32_t kReportTouches = 4 | 8 | 16 | 512;

    RuntimeForTest m_Runtime;
    LogCapture m_Log;
    std::vector<std::unique_ptr<LinkedBody>> m_Bodies;
};
} // namespace physics_test
