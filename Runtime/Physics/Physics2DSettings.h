#pragma once

// The project-wide 2D physics configuration, loaded from the global managers
// file: gravity, iteration counts, solver tuning, query options and the 2D
// layer collision matrix. Its class initialisation creates the 2D world.

#include "Runtime/Core/Math/Vector2.h"
#include "Runtime/Objects/GameManager.h"
#include "Runtime/Serialization/TransferMacros.h"

#include <vector>

// A reference to a 2D physics material, kept by instance id.
struct PhysicsMaterial2DReference
{
    static const char* GetTypeString() { return "PPtr<PhysicsMaterial2D>"; }
    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        InstanceID id = m_InstanceID;
        transfer.TransferPPtr(id);
        if constexpr (TransferFunction::IsReading() || TransferFunction::IsRemapping())
            m_InstanceID = id;
    }

    InstanceID m_InstanceID = 0;
};

class Physics2DSettings : public GlobalGameManager
{
    KAVEL_DECLARE_OBJECT_CLASS(Physics2DSettings, GlobalGameManager, 19)
    KAVEL_DECLARE_SERIALIZE(Physics2DSettings)

public:
    static constexpr int32_t kLayerCount = 32;

    Physics2DSettings(MemLabelId label, ObjectCreationMode mode);
    ~Physics2DSettings() override;

    // Class callbacks: the field rename, the after-unload reset and the world.
    static void InitializeClass();
    static void CleanupClass();

    void AwakeAfterLoad(int32_t awakeMode) override;
    void CheckConsistency() override;
    void ResetToDefaults() override;

    // The world's gravity := m_Gravity; a non-zero gravity wakes every
    // dynamic body with a gravity scale.
    void ApplyGravity();
    // Converts the tuning values into the glue's tuning record and brings
    // the fixtures' restitution thresholds up to date.
    void ApplySolverTuning();

    // True when bit b of row a is clear; layers outside 0..31 are refused
    // with an error (false).
    bool GetIgnoreLayerCollision(int32_t layerA, int32_t layerB) const;

    Vector2f m_Gravity;
    PhysicsMaterial2DReference m_DefaultMaterial;
    int32_t m_VelocityIterations;
    int32_t m_PositionIterations;
    float m_VelocityThreshold;
    float m_MaxLinearCorrection;
    float m_MaxAngularCorrection;
    float m_MaxTranslationSpeed;
    float m_MaxRotationSpeed;
    float m_MinPenetrationForPenalty;
    float m_BaumgarteScale;
    float m_BaumgarteTimeOfImpactScale;
    float m_TimeToSleep;
    float m_LinearSleepTolerance;
    float m_AngularSleepTolerance;
    bool m_QueriesHitTriggers;
    bool m_QueriesStartInColliders;
    bool m_ChangeStopsCallbacks;
    std::vector<uint32_t> m_LayerCollisionMatrix;

private:
    void SetDefaults();
};

// The manager in global manager slot 16; present after start-up.
Physics2DSettings& GetPhysics2DSettings();
Physics2DSettings* GetPhysics2DSettingsPtr();
