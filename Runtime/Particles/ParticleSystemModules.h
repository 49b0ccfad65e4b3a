#pragma once

#include "Runtime/Core/Math/Vector3.h"
#include "Runtime/Particles/MinMaxCurve.h"
#include "Runtime/Particles/ParticleRandom.h"
#include "Runtime/Particles/ParticleSystemModule.h"

#include <cstdint>

struct Matrix4x4f;
struct ParticleSystemMainSettings;
struct PlaybackState;
class ParticleStorage;
struct ParticleEmissionEvent;

// The start values of new particles, gravity and the particle cap. Always
// runs, whatever its enabled flag says.
class InitialModule : public ParticleSystemModule
{
public:
    // Constants of the per-particle draws tied to these settings.
    static constexpr uint32_t kStartSpeedDrawConstant = static_cast<uint32_t>(-1767223837);
    static constexpr uint32_t kRotationDirectionDrawConstant = static_cast<uint32_t>(-13913692);

    InitialModule();

    // Fills the particles [first, storage count) emitted at cycle time t.
    void Start(const ParticleSystemMainSettings& settings, ParticleStorage& storage, const Matrix4x4f& emitterMatrix,
               size_t first, float t);
    // Re-creates the still living particles of one recorded emission.
    void GenerateProcedural(const ParticleSystemMainSettings& settings, const PlaybackState& state,
                            ParticleStorage& storage, const ParticleEmissionEvent& event);
    // One step: gravity (already in simulation space) into the velocities,
    // the per-step accumulators cleared.
    void Update(ParticleStorage& storage, size_t first, size_t end, bool resetSpin, const Vector3f& gravity,
                float dt) const;
    // The gravity acceleration in simulation space, times gravityModifier.
    Vector3f GetGravity(const ParticleSystemMainSettings& settings, const PlaybackState& state) const;

    void CheckConsistency();
    void Awake(const ParticleSystemMainSettings& settings) { ResetSeed(settings); }
    void ResetSeed(const ParticleSystemMainSettings& settings);

    static const char* GetTypeString() { return "InitialModule"; }
    static constexpr bool kMightContainReferences = false;
    template <class TransferFunction> void Transfer(TransferFunction& transfer);

    MinMaxCurve startLifetime;
    MinMaxCurve startSpeed;
    MinMaxGradient startColor;
    MinMaxCurve startSize;
    MinMaxCurve startSizeY;
    MinMaxCurve startSizeZ;
    MinMaxCurve startRotationX;
    MinMaxCurve startRotationY;
    MinMaxCurve startRotation;
    float randomizeRotationDirection;
    float gravityModifier;
    int32_t maxNumParticles;
    bool size3D;
    bool rotation3D;
    // Read only from data of layout version 1 or older.
    float inheritVelocity;
    bool readLegacyInheritVelocity;
    Rand random;

private:
    // Steps 5 to 16 of a new particle, given its draws.
    void FillParticle(ParticleStorage& storage, size_t index, float u, uint32_t r2, uint32_t r4, uint32_t seed,
                      ColorRGBA32 color, float lifetime, float age, float invLifetime, const Vector3f& position,
                      const Vector3f& velocity);
};

// The colour of a min-max gradient at normalized time x with random byte b, in 8 bits.
ColorRGBA32 EvaluateGradientColor(const MinMaxGradient& gradient, float x, uint32_t b);

// How many particles a step emits: a rate over time or distance plus bursts.
class EmissionModule : public ParticleSystemModule
{
public:
    static constexpr int kMaxBursts = 4;

    EmissionModule();

    // The continuous and total counts of the step from t0 to t1 of length dt;
    // state holds the spacing and the carry, updated.
    struct Counts
    {
        int32_t total;
        int32_t continuous;
    };
    Counts Emit(float state[2], Rand& rand, const Vector3f& emitterVelocity, float t0, float t1, float dt,
                float duration) const;
    Counts Emit(float state[2], const Vector3f& emitterVelocity, float t0, float t1, float dt, float duration)
    {
        return Emit(state, random, emitterVelocity, t0, t1, dt, duration);
    }
    int32_t CountBursts(Rand& rand, float from, float to) const;

    void CheckConsistency();
    void Awake(const ParticleSystemMainSettings& settings) { ResetSeed(settings); }
    void ResetSeed(const ParticleSystemMainSettings& settings);

    static const char* GetTypeString() { return "EmissionModule"; }
    static constexpr bool kMightContainReferences = false;
    template <class TransferFunction> void Transfer(TransferFunction& transfer);

    int32_t m_Type;
    MinMaxCurve rate;
    float burstTimes[kMaxBursts];
    int32_t burstMinCounts[kMaxBursts];
    int32_t burstMaxCounts[kMaxBursts];
    int32_t m_BurstCount;
    Rand random;
};

// The modules whose work arrives with their own settings: each holds its
// enabled flag and what the frame update and the storage ask of it.
#define KAVEL_PARTICLE_MODULE_BODY(ClassName)                                                                          \
public:                                                                                                                \
    static const char* GetTypeString()                                                                                 \
    {                                                                                                                  \
        return #ClassName;                                                                                             \
    }                                                                                                                  \
    static constexpr bool kMightContainReferences = false;                                                             \
    template <class TransferFunction> void Transfer(TransferFunction& transfer);

class ShapeModule : public ParticleSystemModule
{
    KAVEL_PARTICLE_MODULE_BODY(ShapeModule)
    ShapeModule();
    void Awake(const ParticleSystemMainSettings& settings) { ResetSeed(settings); }
    void ResetSeed(const ParticleSystemMainSettings& settings);
    Rand random;
};

class SizeModule : public ParticleSystemModule
{
    KAVEL_PARTICLE_MODULE_BODY(SizeModule)
    SizeModule() : ParticleSystemModule(false), separateAxes(false) {}
    bool separateAxes;
};

class RotationModule : public ParticleSystemModule
{
    KAVEL_PARTICLE_MODULE_BODY(RotationModule)
    RotationModule() : ParticleSystemModule(false), separateAxes(false) {}
    bool separateAxes;
};

class ColorModule : public ParticleSystemModule
{
    KAVEL_PARTICLE_MODULE_BODY(ColorModule)
    ColorModule() : ParticleSystemModule(false) {}
};

class UVModule : public ParticleSystemModule
{
    KAVEL_PARTICLE_MODULE_BODY(UVModule)
    UVModule() : ParticleSystemModule(false), tilesX(1), tilesY(1) {}
    int32_t tilesX;
    int32_t tilesY;
};

class VelocityModule : public ParticleSystemModule
{
    KAVEL_PARTICLE_MODULE_BODY(VelocityModule)
    VelocityModule() : ParticleSystemModule(false) {}
};

class InheritVelocityModule : public ParticleSystemModule
{
    KAVEL_PARTICLE_MODULE_BODY(InheritVelocityModule)
    InheritVelocityModule();
    void CheckConsistency();
    int32_t m_Mode;
    MinMaxCurve m_Curve;
};

class ForceModule : public ParticleSystemModule
{
    KAVEL_PARTICLE_MODULE_BODY(ForceModule)
    ForceModule() : ParticleSystemModule(false) {}
};

class ExternalForcesModule : public ParticleSystemModule
{
    KAVEL_PARTICLE_MODULE_BODY(ExternalForcesModule)
    ExternalForcesModule() : ParticleSystemModule(false) {}
};

class ClampVelocityModule : public ParticleSystemModule
{
    KAVEL_PARTICLE_MODULE_BODY(ClampVelocityModule)
    ClampVelocityModule() : ParticleSystemModule(false) {}
};

class SizeBySpeedModule : public ParticleSystemModule
{
    KAVEL_PARTICLE_MODULE_BODY(SizeBySpeedModule)
    SizeBySpeedModule() : ParticleSystemModule(false), separateAxes(false) {}
    bool separateAxes;
};

class RotationBySpeedModule : public ParticleSystemModule
{
    KAVEL_PARTICLE_MODULE_BODY(RotationBySpeedModule)
    RotationBySpeedModule() : ParticleSystemModule(false), separateAxes(false) {}
    bool separateAxes;
};

class ColorBySpeedModule : public ParticleSystemModule
{
    KAVEL_PARTICLE_MODULE_BODY(ColorBySpeedModule)
    ColorBySpeedModule() : ParticleSystemModule(false) {}
};

enum ParticleCollisionQuality : int32_t
{
    kParticleCollisionHigh = 0,
    kParticleCollisionMedium = 1,
    kParticleCollisionLow = 2,
};

class CollisionModule : public ParticleSystemModule
{
    KAVEL_PARTICLE_MODULE_BODY(CollisionModule)
    static constexpr int32_t kTypeWorld = 1;
    CollisionModule();
    void Awake(const ParticleSystemMainSettings& settings) { ResetSeed(settings); }
    void ResetSeed(const ParticleSystemMainSettings& settings);
    int32_t type;
    int32_t quality;
    bool collisionMessages;
    Rand random;
};

class TriggerModule : public ParticleSystemModule
{
    KAVEL_PARTICLE_MODULE_BODY(TriggerModule)
    TriggerModule() : ParticleSystemModule(false) {}
};

class SubModule : public ParticleSystemModule
{
    KAVEL_PARTICLE_MODULE_BODY(SubModule)
    SubModule() : ParticleSystemModule(false) {}
};

#undef KAVEL_PARTICLE_MODULE_BODY
