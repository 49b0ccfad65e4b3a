#pragma once

// The cloth glue as far as this program has it: a cloth's settings with
// their ranges, pushed to its kit cloth, and the cloth scene's frame. The
// Cloth component is not registered; a cloth record is what tests make.

#include "Platform/PhysicsKit/PhysicsKit.h"
#include "Runtime/Core/Math/Vector3.h"
#include "Runtime/Objects/GameObject.h"

class Cloth : public Component
{
public:
    using Component::Component;

    physx::PxCloth* GetKitCloth() const { return m_Cloth; }
    void SetKitCloth(physx::PxCloth* cloth) { m_Cloth = cloth; }

    // Out-of-range values are logged as errors and clamped.
    void SetBendingStiffness(float value);
    void SetStretchingStiffness(float value);
    void SetUseTethers(bool value);
    void SetUseGravity(bool value);
    void SetDamping(float value);
    void SetExternalAcceleration(const Vector3f& value);
    void SetFriction(float value);
    void SetCollisionMassScale(float value);
    void SetUseContinuousCollision(bool value);
    void SetSolverFrequency(float value);
    void SetSleepThreshold(float value);
    void SetHasFixedParticles(bool fixed) { m_HasFixedParticles = fixed; }

    float GetBendingStiffness() const { return m_BendingStiffness; }
    float GetStretchingStiffness() const { return m_StretchingStiffness; }
    float GetDamping() const { return m_Damping; }
    float GetFriction() const { return m_Friction; }
    float GetCollisionMassScale() const { return m_CollisionMassScale; }
    float GetSolverFrequency() const { return m_SolverFrequency; }
    float GetSleepThreshold() const { return m_SleepThreshold; }

    // Every setting to the kit cloth, in the settings' order; nothing
    // without one.
    void ApplySettings();

private:
    physx::PxCloth* m_Cloth = nullptr;
    bool m_HasFixedParticles = false;
    float m_BendingStiffness = 0.0f;
    float m_StretchingStiffness = 1.0f;
    bool m_UseTethers = true;
    bool m_UseGravity = true;
    float m_Damping = 0.0f;
    Vector3f m_ExternalAcceleration = Vector3f(0.0f, 0.0f, 0.0f);
    float m_Friction = 0.5f;
    float m_CollisionMassScale = 0.0f;
    bool m_UseContinuousCollision = false;
    float m_SolverFrequency = 120.0f;
    float m_SleepThreshold = 0.1f;
};

// The cloth scene: made for the first cloth with the manager's scene
// description (its own filter, no scene flags) and the settings' gravity.
physx::PxScene* GetOrCreateClothScene();
// The per-frame step after rendering: smooths the frame time, then steps the
// cloth scene while it holds a cloth and releases it once it holds none.
void UpdateClothScene(float frameTime, bool playing);
