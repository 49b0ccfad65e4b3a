#pragma once

// What the fixed step sees of a rigid body: its kit actor, its transform, its
// frozen axes and its interpolation mode. The rigid-body component links its
// nodes into the manager's body lists and interpolated-body list and unlinks
// them again; the manager only walks the lists.

#include "Runtime/Core/Math/Quaternion.h"
#include "Runtime/Core/Math/Vector3.h"

#include <cstdint>

namespace physx
{
class PxRigidActor;
}
class Transform;

// A node of an intrusive circular list; a lone node is its own neighbour.
template <class T> struct PhysicsListNode
{
    PhysicsListNode* prev = this;
    PhysicsListNode* next = this;
    T* owner = nullptr;

    PhysicsListNode() = default;
    explicit PhysicsListNode(T* o) : owner(o) {}
    PhysicsListNode(const PhysicsListNode&) = delete;
    PhysicsListNode& operator=(const PhysicsListNode&) = delete;
    ~PhysicsListNode() { RemoveFromList(); }

    bool IsInList() const { return next != this; }
    void RemoveFromList()
    {
        prev->next = next;
        next->prev = prev;
        prev = next = this;
    }
    // Links this node in front of the position (at the end, for a head).
    void InsertBefore(PhysicsListNode& position)
    {
        RemoveFromList();
        prev = position.prev;
        next = &position;
        position.prev->next = this;
        position.prev = this;
    }
};

// A list head; walks from head.next back to the head.
template <class T> struct PhysicsList
{
    PhysicsListNode<T> head;

    PhysicsList() = default;
    PhysicsList(const PhysicsList&) = delete;
    PhysicsList& operator=(const PhysicsList&) = delete;
    // The nodes outlive the list: none may keep pointing at its head.
    ~PhysicsList() { Clear(); }

    void PushBack(PhysicsListNode<T>& node) { node.InsertBefore(head); }
    bool IsEmpty() const { return !head.IsInList(); }
    void Clear()
    {
        while (head.IsInList())
            head.next->RemoveFromList();
    }
    template <class F> void ForEach(F&& visit)
    {
        for (PhysicsListNode<T>* node = head.next; node != &head;)
        {
            PhysicsListNode<T>* next = node->next;
            visit(*node->owner);
            node = next;
        }
    }
};

enum PhysicsInterpolation : int32_t
{
    kPhysicsInterpolationNone = 0,
    kPhysicsInterpolate = 1,
    kPhysicsExtrapolate = 2,
};

class PhysicsBody
{
public:
    PhysicsBody() : bodyNode(this), interpolationNode(this) {}
    virtual ~PhysicsBody() = default;
    PhysicsBody(const PhysicsBody&) = delete;
    PhysicsBody& operator=(const PhysicsBody&) = delete;

    virtual physx::PxRigidActor* GetActor() const = 0;
    virtual Transform* GetTransform() const = 0;
    // The frozen position and rotation axes; 0 when none.
    virtual uint32_t GetConstraints() const = 0;
    // Holds the frozen axes of the actor.
    virtual void EnforceConstraints() = 0;
    virtual PhysicsInterpolation GetInterpolation() const = 0;

    PhysicsListNode<PhysicsBody> bodyNode;

    // The interpolated-body entry.
    PhysicsListNode<PhysicsBody> interpolationNode;
    Vector3f previousPosition = Vector3f(0.0f, 0.0f, 0.0f);
    Quaternionf previousRotation = Quaternionf::Identity();
    int32_t skipInterpolation = 0;
};
