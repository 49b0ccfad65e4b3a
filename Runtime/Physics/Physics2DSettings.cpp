/*
 * Holds the 2D physics settings and passes them on to Box2D. SetDefaults fills the fields,
 * Transfer loads or stores them, CheckConsistency brings them into range, and AwakeAfterLoad
 * pushes them out through ApplyGravity and ApplySolverTuning. Until such a push, a changed gravity
 * or tuning field has no effect on the world, while the iteration counts are read from the
 * settings at each fixed step. InitializeClass and CleanupClass create and destroy the world.
 */
#include "Runtime/Physics/Physics2DSettings.h"

#include "Runtime/Core/Callbacks/GlobalCallbacks.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Objects/ManagerContext.h"
#include "Runtime/Physics/Box2DGlue/Box2DGlue.h"
#include "Runtime/Physics/Physics2DWorld.h"
#include "Runtime/Serialization/FieldRenameRegistry.h"
#include "Runtime/Serialization/TransferFunctions.h"

#include <cstdio>

KAVEL_IMPLEMENT_CLASS(Physics2DSettings)

namespace
{
// Angular settings are kept in degrees, while the solver tuning takes radians.
constexpr float kDegreesToRadians2D = 3.14159265358979f / 180.0f;
} // namespace

Physics2DSettings::Physics2DSettings(MemLabelId label, ObjectCreationMode mode) : GlobalGameManager(label, mode)
{
    SetDefaults();
}

Physics2DSettings::~Physics2DSettings() = default;

void Physics2DSettings::SetDefaults()
{
    m_Gravity = Vector2f(0.0f, -9.81f);
    m_DefaultMaterial = PhysicsMaterial2DReference();
    m_VelocityIterations = 8;
    m_PositionIterations = 3;
    m_VelocityThreshold = 1.0f;
    m_MaxLinearCorrection = 0.2f;
    m_MaxAngularCorrection = 8.0f;
    m_MaxTranslationSpeed = 100.0f;
    m_MaxRotationSpeed = 360.0f;
    m_MinPenetrationForPenalty = 0.01f;
    m_BaumgarteScale = 0.2f;
    m_BaumgarteTimeOfImpactScale = 0.75f;
    m_TimeToSleep = 0.5f;
    m_LinearSleepTolerance = 0.01f;
    m_AngularSleepTolerance = 2.0f;
    m_QueriesHitTriggers = true;
    m_QueriesStartInColliders = true;
    m_ChangeStopsCallbacks = false;
    // One row of bits per layer, a set bit meaning that the two layers collide, so by default all
    // of them do.
    m_LayerCollisionMatrix.assign(kLayerCount, 0xFFFFFFFFu);
}

// The names and their order are the stored layout, so a renamed field needs a way to find its old
// data, as the two query flags have below.
template <class TransferFunction> void Physics2DSettings::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.SetVersion(2);
    transfer.Transfer(m_Gravity, "m_Gravity", kMetaValueTypeVector);
    transfer.Transfer(m_DefaultMaterial, "m_DefaultMaterial");
    transfer.Transfer(m_VelocityIterations, "m_VelocityIterations");
    transfer.Transfer(m_PositionIterations, "m_PositionIterations");
    transfer.Transfer(m_VelocityThreshold, "m_VelocityThreshold");
    transfer.Transfer(m_MaxLinearCorrection, "m_MaxLinearCorrection");
    transfer.Transfer(m_MaxAngularCorrection, "m_MaxAngularCorrection");
    transfer.Transfer(m_MaxTranslationSpeed, "m_MaxTranslationSpeed");
    transfer.Transfer(m_MaxRotationSpeed, "m_MaxRotationSpeed");
    transfer.Transfer(m_MinPenetrationForPenalty, "m_MinPenetrationForPenalty");
    transfer.Transfer(m_BaumgarteScale, "m_BaumgarteScale");
    transfer.Transfer(m_BaumgarteTimeOfImpactScale, "m_BaumgarteTimeOfImpactScale");
    transfer.Transfer(m_TimeToSleep, "m_TimeToSleep");
    transfer.Transfer(m_LinearSleepTolerance, "m_LinearSleepTolerance");
    transfer.Transfer(m_AngularSleepTolerance, "m_AngularSleepTolerance");
    bool storedUnderOldNames = false;
    // Version 1 kept the next two flags under their Raycasts names. IsStoredVersion is compiled
    // just for transfers that convert; the others keep false and use the new names.
    if constexpr (TransferFunction::IsConverting())
        storedUnderOldNames = transfer.IsStoredVersion(1);
    transfer.Transfer(m_QueriesHitTriggers, storedUnderOldNames ? "m_RaycastsHitTriggers" : "m_QueriesHitTriggers");
    transfer.Transfer(m_QueriesStartInColliders,
                      storedUnderOldNames ? "m_RaycastsStartInColliders" : "m_QueriesStartInColliders");
    transfer.Transfer(m_ChangeStopsCallbacks, "m_ChangeStopsCallbacks");
    transfer.Align();
    transfer.Transfer(m_LayerCollisionMatrix, "m_LayerCollisionMatrix", kMetaHideInEditor);
}

KAVEL_IMPLEMENT_SERIALIZE(Physics2DSettings)

void Physics2DSettings::CheckConsistency()
{
    Super::CheckConsistency();
    // With no iterations the step would run without solving contacts or joints, so 1 is the floor.
    if (m_VelocityIterations < 1)
        m_VelocityIterations = 1;
    if (m_PositionIterations < 1)
        m_PositionIterations = 1;
    // The lower limit keeps these values above zero: 0 or -5 becomes 0.0001. The penetration below
    // has a tighter upper limit of 1.
    for (float* value : {&m_VelocityThreshold, &m_MaxLinearCorrection, &m_MaxAngularCorrection, &m_MaxTranslationSpeed,
                         &m_MaxRotationSpeed, &m_BaumgarteScale, &m_BaumgarteTimeOfImpactScale, &m_TimeToSleep,
                         &m_LinearSleepTolerance, &m_AngularSleepTolerance})
        *value = ClampPhysics2D(*value, 1e-4f, 1e6f);
    m_MinPenetrationForPenalty = ClampPhysics2D(m_MinPenetrationForPenalty, 1e-4f, 1.0f);
}

void Physics2DSettings::ResetToDefaults()
{
    Super::ResetToDefaults();
    SetDefaults();
    ApplySolverTuning();
}

void Physics2DSettings::AwakeAfterLoad(int32_t awakeMode)
{
    Super::AwakeAfterLoad(awakeMode);
    ApplyGravity();
    ApplySolverTuning();
}

void Physics2DSettings::ApplyGravity()
{
    b2World* world = GetPhysics2DWorld();
    if (world == nullptr)
        return;
    const b2Vec2 gravity(m_Gravity.x, m_Gravity.y);
    world->SetGravity(gravity);
    // Zero gravity sets nothing in motion, so sleeping bodies may go on sleeping.
    if (gravity.x == 0.0f && gravity.y == 0.0f)
        return;
    // Box2D does not integrate sleeping bodies, so they would stay in place under the new gravity
    // until something else woke them. Static and kinematic bodies, and those with a gravity scale
    // of 0, do not respond to gravity and are left alone.
    for (b2Body* body = world->GetBodyList(); body != nullptr; body = body->GetNext())
        if (body->GetType() == b2_dynamicBody && body->GetGravityScale() != 0.0f)
            body->SetAwake(true);
}

void Physics2DSettings::ApplySolverTuning()
{
    Physics2DSolverTuning& tuning = GetPhysics2DSolverTuning();
    tuning.linearSlop = m_MinPenetrationForPenalty;
    tuning.velocityThreshold = m_VelocityThreshold;
    tuning.maxLinearCorrection = m_MaxLinearCorrection;
    tuning.maxAngularCorrection = m_MaxAngularCorrection * kDegreesToRadians2D;
    tuning.maxTranslation = m_MaxTranslationSpeed;
    // The squares must be renewed with their base values: a limit of 100 gives 10000. Rotation is
    // squared after the conversion, so 360 degrees gives about 6.28 and then 39.5.
    tuning.maxTranslationSquared = tuning.maxTranslation * tuning.maxTranslation;
    tuning.maxRotation = m_MaxRotationSpeed * kDegreesToRadians2D;
    tuning.maxRotationSquared = tuning.maxRotation * tuning.maxRotation;
    tuning.baumgarte = m_BaumgarteScale;
    tuning.toiBaumgarte = m_BaumgarteTimeOfImpactScale;
    tuning.timeToSleep = m_TimeToSleep;
    tuning.linearSleepTolerance = m_LinearSleepTolerance;
    tuning.angularSleepTolerance = m_AngularSleepTolerance * kDegreesToRadians2D;
    if (b2World* world = GetPhysics2DWorld())
        ApplyVelocityThreshold(*world);
}

bool Physics2DSettings::GetIgnoreLayerCollision(int32_t layerA, int32_t layerB) const
{
    // Checked first, because a negative layer would break both the index and the shift below. A
    // layer out of range logs an error and counts as not ignored.
    if (layerA < 0 || layerA >= kLayerCount || layerB < 0 || layerB >= kLayerCount)
    {
        char message[96];
        std::snprintf(message, sizeof(message),
                      "Failed GetIgnoreLayerCollision : layer numbers must be between 0 and %d", kLayerCount - 1);
        LogMessage(message, 0, "", 0, kLogModeError);
        return false;
    }
    // A matrix stored with fewer rows lets the missing layers collide.
    if (static_cast<size_t>(layerA) >= m_LayerCollisionMatrix.size())
        return false;
    // A clear bit means ignored. With row 8 at 0xFFFFFDFF, bit 9 is clear, so asking for (8, 9)
    // gives true; asking for (9, 8) reads row 9 instead, so the two rows have to agree.
    return (m_LayerCollisionMatrix[static_cast<size_t>(layerA)] & (1u << layerB)) == 0;
}

void Physics2DSettings::InitializeClass()
{
    // Lets data saved under the earlier field name load into the present one.
    RegisterFieldRename("Physics2DSettings", "m_DeleteStopsCallbacks", "m_ChangeStopsCallbacks");
    GlobalCallbacks::Get().didUnloadSceneObjects.Register(&ResetEmptyPhysics2DWorld);
    CreatePhysics2DWorld();
}

void Physics2DSettings::CleanupClass()
{
    // Unregistered before the world goes, so the unload callback cannot run on a destroyed world.
    GlobalCallbacks::Get().didUnloadSceneObjects.Unregister(&ResetEmptyPhysics2DWorld);
    DestroyPhysics2DWorld();
}

Physics2DSettings& GetPhysics2DSettings()
{
    return static_cast<Physics2DSettings&>(GetManagerFromContext(ManagerContext::kPhysics2DSettings));
}

// For callers that can run without settings, such as the fixed step, which tests for null.
Physics2DSettings* GetPhysics2DSettingsPtr()
{
    return static_cast<Physics2DSettings*>(GetManagerPtrFromContext(ManagerContext::kPhysics2DSettings));
}
