#pragma once

// The component that makes its game object's transform follow a simulated 2D
// body: it owns the Box2D body, pushes its settings into it, follows moves of
// the transform, and supplies the mass rule that replaces the library's.

#include "Runtime/Objects/GameObject.h"
#include "Runtime/Physics/Physics2DBody.h"
#include "Runtime/Serialization/TransferMacros.h"

class b2Joint;
class Collider2D;
struct RootMotionRecord;

class Rigidbody2D : public Component, public Physics2DBody
{
    KAVEL_DECLARE_OBJECT_CLASS(Rigidbody2D, Component, 50)
    KAVEL_DECLARE_SERIALIZE(Rigidbody2D)

public:
    enum Constraint : int32_t
    {
        kFreezePositionX = 1,
        kFreezePositionY = 2,
        kFreezeRotation = 4,
    };

    Rigidbody2D(MemLabelId label, ObjectCreationMode mode);
    ~Rigidbody2D() override;

    // Registers the native message handlers and the mass rule.
    static void InitializeClass();
    static void CleanupClass();

    void AwakeAfterLoad(int32_t awakeMode) override;
    void CheckConsistency() override;
    void ResetToDefaults() override;
    void Deactivate(int32_t operation) override;
    void CleanupBeforeDestroy() override;

    void CreateBody();
    void DestroyBody();

    // What the manager sees.
    b2Body* GetBody() const override { return m_Body; }
    Transform* GetTransform() const override;
    int32_t GetInterpolation() const override { return m_Interpolate; }
    Vector2f GetVelocity() const override;
    float GetAngularVelocityDegrees() const override;
    void FinishPendingMoves() override;

    // Refused with a warning under auto mass.
    void SetMass(float mass);
    float GetMass() const { return m_Mass; }
    void SetGravityScale(float scale);
    void SetIsKinematic(bool kinematic);
    void SetSleepingMode(uint8_t mode);
    // Only false does anything: it wakes the body.
    void SetSleeping(bool sleeping);
    bool IsSleeping() const;
    Vector2f GetPosition() const;
    void MovePosition(const Vector2f& position);
    // Target angle in radians.
    void MoveRotation(float angle);
    void FinishMovePosition();
    void FinishMoveRotation();
    // Resets the poses: has-target false, previous and target the current pose.
    void ResetPoses();

    // The frozen-axis joints, rebuilt around the body; destroying only
    // removes them.
    void RebuildConstraints(bool destroying);
    // The mass rule, run after every mass reset of a dynamic body.
    void ApplyMassRule();

    void OnTransformChanged(int32_t mask);
    // Takes the animator's root motion unless it was applied already.
    void OnAnimatorMove(RootMotionRecord& record);
    // Adds the force at the centre of mass of an awake dynamic body.
    void AddForce(const Vector2f& force);

    // The colliders owning the body's fixtures, by address, each once.
    int32_t GetAttachedColliders(dynamic_array<Collider2D*>& colliders) const;
    // Rebuilds every enabled collider on the game object and below it.
    void RecreateAllColliders();
    // The attached colliders refilter their fixtures; the body wakes.
    void RefilterColliders();

    b2Joint* GetFrozenXJoint() const { return m_FrozenXJoint; }
    b2Joint* GetFrozenYJoint() const { return m_FrozenYJoint; }

    float m_Mass;
    float m_LinearDrag;
    float m_AngularDrag;
    float m_GravityScale;
    bool m_IsKinematic;
    bool m_UseAutoMass;
    int32_t m_Constraints;
    uint8_t m_Interpolate;
    uint8_t m_SleepingMode;
    uint8_t m_CollisionDetection;

private:
    void SetDefaults();
    // The stored properties pushed into the body (a wake that is no load).
    void ApplyStoredProperties();

    b2Body* m_Body = nullptr;
    b2Joint* m_FrozenXJoint = nullptr;
    b2Joint* m_FrozenYJoint = nullptr;
    Vector2f m_SavedVelocity = Vector2f(0.0f, 0.0f);
    float m_SavedAngularVelocity = 0.0f;
    bool m_PositionMovePending = false;
    bool m_RotationMovePending = false;
};

// The rigid body of the game object when it is not skip and the game object
// is active in the hierarchy, else the same of each ancestor; null when none.
Rigidbody2D* FindRigidbody2D(GameObject* gameObject, const Rigidbody2D* skip);
