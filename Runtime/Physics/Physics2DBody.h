#pragma once

// What the 2D fixed step and the interpolation pass see of a rigid body: its
// Box2D body, its transform, its interpolation mode, its velocities as the
// script sees them, and the pose record the manager reads and writes. The
// rigid-body component links its nodes into the manager's lists.

#include "Runtime/Core/Math/Quaternion.h"
#include "Runtime/Core/Math/Vector2.h"
#include "Runtime/Core/Math/Vector3.h"
#include "Runtime/Physics/PhysicsBody.h"

class b2Body;
class Transform;

struct Physics2DPose
{
    Vector3f position = Vector3f(0.0f, 0.0f, 0.0f);
    Quaternionf rotation = Quaternionf::Identity();
};

struct Rigidbody2DMotionState
{
    Physics2DPose previous;
    Physics2DPose current;
    Physics2DPose target;
    bool hasTarget = false;
    bool beingWritten = false;
};

class Physics2DBody
{
public:
    Physics2DBody() : depthNode(this), interpolationNode(this) {}
    virtual ~Physics2DBody() = default;
    Physics2DBody(const Physics2DBody&) = delete;
    Physics2DBody& operator=(const Physics2DBody&) = delete;

    // Null when the body has no Box2D body.
    virtual b2Body* GetBody() const = 0;
    virtual Transform* GetTransform() const = 0;
    // 0 none, 1 interpolate, 2 extrapolate.
    virtual int32_t GetInterpolation() const = 0;
    // The linear velocity, the saved one while a position move is pending.
    virtual Vector2f GetVelocity() const = 0;
    virtual float GetAngularVelocityDegrees() const = 0;
    // Restores the velocities and drags a pending move saved.
    virtual void FinishPendingMoves() = 0;

    // Has a Box2D body that is active.
    bool IsSimulated() const;

    PhysicsListNode<Physics2DBody> depthNode;
    PhysicsListNode<Physics2DBody> interpolationNode;
    Rigidbody2DMotionState motion;
};

// Resets a body with a NaN or infinite pose to the origin, angle 0 and zero
// velocities; true when it did.
bool ResetInvalidPose(b2Body& body);
