#include "Runtime/Physics/Cloth.h"

#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Physics/KitConversion.h"
#include "Runtime/Physics/PhysicsManager.h"

using namespace physx;

namespace
{
void LogClothRange(const Cloth& cloth, const char* text)
{
    LogMessage(text, 0, "", 0, kLogModeError, cloth.GetInstanceID());
}

// [0, 1], the shared range of stiffness, damping and friction.
float ClampClothUnit(const Cloth& cloth, float value)
{
    if (value < 0.0f)
    {
        LogClothRange(cloth, "value must be greater than or equal to 0");
        return 0.0f;
    }
    if (value > 1.0f)
    {
        LogClothRange(cloth, "value must be smaller than or equal to 1");
        return 1.0f;
    }
    return value;
}

float ClampClothAtLeast(const Cloth& cloth, float value, float minimum, const char* message)
{
    if (value < minimum)
    {
        LogClothRange(cloth, message);
        return minimum;
    }
    return value;
}

// Cloth particles only collide with the cloth's own colliders.
PxFilterFlags ClothSceneFilterShader(PxFilterObjectAttributes, PxFilterData, PxFilterObjectAttributes, PxFilterData,
                                     PxPairFlags& pairFlags, const void*, PxU32)
{
    pairFlags = static_cast<PxPairFlags>(0);
    return PxFilterFlag::eSUPPRESS;
}
} // namespace

void Cloth::SetBendingStiffness(float value)
{
    m_BendingStiffness = ClampClothUnit(*this, value);
    ApplySettings();
}

void Cloth::SetStretchingStiffness(float value)
{
    if (value <= 0.0f)
    {
        LogClothRange(*this, "value must be greater than 0");
        value = 0.0f;
    }
    else if (value > 1.0f)
    {
        LogClothRange(*this, "value must be smaller than or equal to 1");
        value = 1.0f;
    }
    m_StretchingStiffness = value;
    ApplySettings();
}

void Cloth::SetUseTethers(bool value)
{
    m_UseTethers = value;
    ApplySettings();
}

void Cloth::SetUseGravity(bool value)
{
    m_UseGravity = value;
    ApplySettings();
}

void Cloth::SetDamping(float value)
{
    m_Damping = ClampClothUnit(*this, value);
    ApplySettings();
}

void Cloth::SetExternalAcceleration(const Vector3f& value)
{
    m_ExternalAcceleration = value;
    ApplySettings();
}

void Cloth::SetFriction(float value)
{
    m_Friction = ClampClothUnit(*this, value);
    ApplySettings();
}

void Cloth::SetCollisionMassScale(float value)
{
    m_CollisionMassScale = ClampClothAtLeast(*this, value, 0.0f, "value must be greater than or equal to 0");
    ApplySettings();
}

void Cloth::SetUseContinuousCollision(bool value)
{
    m_UseContinuousCollision = value;
    ApplySettings();
}

void Cloth::SetSolverFrequency(float value)
{
    m_SolverFrequency = ClampClothAtLeast(*this, value, 1.0f, "value must be greater than or equal to 1");
    ApplySettings();
}

void Cloth::SetSleepThreshold(float value)
{
    m_SleepThreshold = ClampClothAtLeast(*this, value, 0.0f, "value must be greater than or equal to 0");
    ApplySettings();
}

void Cloth::ApplySettings()
{
    if (m_Cloth == nullptr)
        return;
    m_Cloth->setStretchConfig(PxClothFabricPhaseType::eBENDING, PxClothStretchConfig(m_BendingStiffness));
    m_Cloth->setStretchConfig(PxClothFabricPhaseType::eVERTICAL, PxClothStretchConfig(m_StretchingStiffness));
    m_Cloth->setStretchConfig(PxClothFabricPhaseType::eHORIZONTAL, PxClothStretchConfig(m_StretchingStiffness));
    m_Cloth->setTetherConfig(PxClothTetherConfig(m_UseTethers && m_HasFixedParticles ? 1.0f : 0.0f, 1.0f));
    m_Cloth->setActorFlag(PxActorFlag::eDISABLE_GRAVITY, !m_UseGravity);
    m_Cloth->setDampingCoefficient(PxVec3(m_Damping, m_Damping, m_Damping));
    m_Cloth->setExternalAcceleration(ToKitVector(m_ExternalAcceleration));
    m_Cloth->setFrictionCoefficient(m_Friction);
    m_Cloth->setCollisionMassScale(m_CollisionMassScale);
    m_Cloth->setClothFlag(PxClothFlag::eSWEPT_CONTACT, m_UseContinuousCollision);
    m_Cloth->setSolverFrequency(m_SolverFrequency);
    m_Cloth->setSleepLinearVelocity(m_SleepThreshold);
}

PxScene* GetOrCreateClothScene()
{
    PhysicsKitObjects& kit = GetPhysicsKitObjects();
    if (kit.clothScene != nullptr || !IsPhysicsKitLoaded())
        return kit.clothScene;
    PxSceneDesc desc = MakePhysicsSceneDescription(false);
    desc.filterShader = &ClothSceneFilterShader;
    desc.flags = 0;
    kit.clothScene = kit.physics->createScene(desc);
    if (kit.clothScene != nullptr)
        if (const PhysicsManager* manager = GetPhysicsManagerPtr())
            kit.clothScene->setGravity(ToKitVector(manager->GetGravity()));
    return kit.clothScene;
}

void UpdateClothScene(float frameTime, bool playing)
{
    if (PhysicsManager* manager = GetPhysicsManagerPtr())
        manager->SmoothFrameTime(frameTime);
    PhysicsKitObjects& kit = GetPhysicsKitObjects();
    if (kit.clothScene == nullptr)
        return;
    if (kit.clothScene->getNbActors(PxActorTypeSelectionFlag::eCLOTH) == 0)
    {
        kit.clothScene->release();
        kit.clothScene = nullptr;
        return;
    }
    if (playing && frameTime > 0.0f)
    {
        kit.clothScene->simulate(frameTime);
        kit.clothScene->fetchResults(true);
    }
}
