#pragma once

#include "Runtime/Core/Math/BitField.h"
#include "Runtime/Core/Math/Vector2.h"
#include "Runtime/Core/Math/Vector3.h"
#include "Runtime/Particles/MinMaxCurve.h"
#include "Runtime/Particles/ParticleRandom.h"
#include "Runtime/Particles/ParticleSystemModule.h"
#include "Runtime/Particles/ShapeModule.h"

#include <cstdint>

class Transform;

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

// The other modules. The collision, trigger and sub-emitter modules
// hold their enabled flag and what the frame update asks of them.
#define KAVEL_PARTICLE_MODULE_BODY(ClassName)                                                                          \
public:                                                                                                                \
    static const char* GetTypeString()                                                                                 \
    {                                                                                                                  \
        return #ClassName;                                                                                             \
    }                                                                                                                  \
    static constexpr bool kMightContainReferences = false;                                                             \
    template <class TransferFunction> void Transfer(TransferFunction& transfer);

// Size over the particle's life, per axis with separateAxes.
class SizeModule : public ParticleSystemModule
{
    KAVEL_PARTICLE_MODULE_BODY(SizeModule)
    static constexpr uint32_t kDrawConstant = static_cast<uint32_t>(-1926462415);
    SizeModule();
    // Multiplies the drawn sizes of every particle; y and z are left out
    // when the storage keeps no 3D sizes.
    void Apply(const ParticleStorage& storage, float* sizeX, float* sizeY, float* sizeZ);
    MinMaxCurve curve;
    MinMaxCurve y;
    MinMaxCurve z;
    bool separateAxes;
};

// Angular velocity over the particle's life; x and y only with separateAxes.
class RotationModule : public ParticleSystemModule
{
    KAVEL_PARTICLE_MODULE_BODY(RotationModule)
    static constexpr uint32_t kDrawConstant = 1793934638u;
    RotationModule();
    // Adds the spin of [first, end) to their angular velocities; share is
    // the initial module's randomizeRotationDirection.
    void Update(const ParticleSystemMainSettings& settings, const PlaybackState& state, ParticleStorage& storage,
                size_t first, size_t end, float share);
    // The angle turned over every particle's life so far, added to its rotation.
    void UpdateProcedural(const PlaybackState& state, ParticleStorage& storage, float share);
    MinMaxCurve x;
    MinMaxCurve y;
    MinMaxCurve curve;
    bool separateAxes;
};

// A colour multiplier over the particle's life.
class ColorModule : public ParticleSystemModule
{
    KAVEL_PARTICLE_MODULE_BODY(ColorModule)
    static constexpr uint32_t kDrawConstant = 1494990940u;
    ColorModule();
    // Tints the drawn colours of every particle by its age.
    void Update(const ParticleStorage& storage, ColorRGBA32* colors) const;
    MinMaxGradient gradient;
};

// The texture-sheet tile a particle shows over its life.
class UVModule : public ParticleSystemModule
{
    KAVEL_PARTICLE_MODULE_BODY(UVModule)
    static constexpr uint32_t kStartFrameDrawConstant = 1454627760u;
    static constexpr uint32_t kFrameDrawConstant = 326370691u;
    static constexpr uint32_t kRowDrawConstant = static_cast<uint32_t>(-1353703356);
    // The geometry packs the tile counts into 14 bits.
    static constexpr int32_t kMaxTiles = 16383;
    UVModule();
    void CheckConsistency();
    // The sheet position in [0, 1) of every particle into frames; other
    // animation types leave frames as they are.
    void Apply(const ParticleStorage& storage, float* frames);
    MinMaxCurve frameOverTime;
    MinMaxCurve startFrame;
    int32_t tilesX;
    int32_t tilesY;
    int32_t animationType;
    int32_t rowIndex;
    float cycles;
    int32_t uvChannelMask;
    bool randomRow;
};

// A velocity over the particle's life, in local or world space.
class VelocityModule : public ParticleSystemModule
{
    KAVEL_PARTICLE_MODULE_BODY(VelocityModule)
    static constexpr uint32_t kDrawConstant = static_cast<uint32_t>(-520366028);
    VelocityModule();
    // Adds the velocity of [first, end) to their animated velocities.
    void Update(const ParticleSystemMainSettings& settings, const PlaybackState& state, ParticleStorage& storage,
                size_t first, size_t end);
    // The closed form over every particle's life so far: the integral into
    // the position, the current value into the animated velocity.
    void UpdateProcedural(const ParticleSystemMainSettings& settings, const PlaybackState& state,
                          ParticleStorage& storage);
    // The displacement box over T seconds, in the system's local space.
    void CalculateBounds(Vector3f& boundsMin, Vector3f& boundsMax, const Matrix4x4f& worldToLocal, float T) const;
    MinMaxCurve x;
    MinMaxCurve y;
    MinMaxCurve z;
    bool inWorldSpace;
};

class InheritVelocityModule : public ParticleSystemModule
{
    KAVEL_PARTICLE_MODULE_BODY(InheritVelocityModule)
    static constexpr uint32_t kDrawConstant = 3401255u;
    InheritVelocityModule();
    void CheckConsistency();
    // Carries [first, end) with a share of the emitter's velocity through
    // their animated velocities; world-space systems only.
    void Update(const ParticleSystemMainSettings& settings, const PlaybackState& state, ParticleStorage& storage,
                size_t first, size_t end);
    int32_t m_Mode;
    MinMaxCurve m_Curve;
};

// An acceleration over the particle's life.
class ForceModule : public ParticleSystemModule
{
    KAVEL_PARTICLE_MODULE_BODY(ForceModule)
    static constexpr uint32_t kDrawConstant = 306581307u;
    ForceModule();
    // velocity += force · dt for [first, end).
    void Update(const ParticleSystemMainSettings& settings, const PlaybackState& state, ParticleStorage& storage,
                size_t first, size_t end, float dt);
    // The closed form over every particle's life so far: the double
    // integral into the position, the integral into the velocity.
    void UpdateProcedural(const ParticleSystemMainSettings& settings, const PlaybackState& state,
                          ParticleStorage& storage);
    // The box the force can displace a particle in time d.
    void CalculateBounds(Vector3f& boundsMin, Vector3f& boundsMax, const Matrix4x4f& worldToLocal, float d) const;
    MinMaxCurve x;
    MinMaxCurve y;
    MinMaxCurve z;
    bool inWorldSpace;
    bool randomizePerFrame;
    // Seeded with 0 and never reseeded.
    Rand random;
};

// The scene's wind, scaled.
class ExternalForcesModule : public ParticleSystemModule
{
    KAVEL_PARTICLE_MODULE_BODY(ExternalForcesModule)
    ExternalForcesModule() : ParticleSystemModule(false), multiplier(1.0f) {}
    // Main thread, before the update job: counts the wind areas, allocates
    // their records and takes the wind time.
    static void PrepareWindRecords(const ParticleSystemMainSettings& settings, PlaybackState& state);
    // Fills at most the counted records from the wind areas.
    static void FillWindRecords(const ParticleSystemMainSettings& settings, PlaybackState& state);
    static void ReleaseWindRecords(PlaybackState& state);
    // velocity += wind · multiplier · dt for [first, end).
    void Update(const ParticleSystemMainSettings& settings, const PlaybackState& state, ParticleStorage& storage,
                size_t first, size_t end, float dt) const;
    float multiplier;
};

// Limits of the particle's speed or of each velocity component.
class ClampVelocityModule : public ParticleSystemModule
{
    KAVEL_PARTICLE_MODULE_BODY(ClampVelocityModule)
    static constexpr uint32_t kDrawConstant = 322376503u;
    ClampVelocityModule();
    void CheckConsistency();
    // Removes a dampen-given share of the excess speed of [first, end).
    void Update(const ParticleSystemMainSettings& settings, const PlaybackState& state, ParticleStorage& storage,
                size_t first, size_t end, float dt);
    MinMaxCurve x;
    MinMaxCurve y;
    MinMaxCurve z;
    MinMaxCurve magnitude;
    bool inWorldSpace;
    bool separateAxis;
    float dampen;
};

// Size over the particle's speed within range.
class SizeBySpeedModule : public ParticleSystemModule
{
    KAVEL_PARTICLE_MODULE_BODY(SizeBySpeedModule)
    static constexpr uint32_t kDrawConstant = static_cast<uint32_t>(-209354897);
    SizeBySpeedModule();
    void CheckConsistency();
    void Apply(const ParticleStorage& storage, float* sizeX, float* sizeY, float* sizeZ);
    MinMaxCurve curve;
    MinMaxCurve y;
    MinMaxCurve z;
    Vector2f range;
    bool separateAxes;
};

// Angular velocity over the particle's speed within range.
class RotationBySpeedModule : public ParticleSystemModule
{
    KAVEL_PARTICLE_MODULE_BODY(RotationBySpeedModule)
    static constexpr uint32_t kDrawConstant = static_cast<uint32_t>(-557535583);
    RotationBySpeedModule();
    void CheckConsistency();
    void Update(const ParticleSystemMainSettings& settings, const PlaybackState& state, ParticleStorage& storage,
                size_t first, size_t end, float share);
    MinMaxCurve x;
    MinMaxCurve y;
    MinMaxCurve curve;
    bool separateAxes;
    Vector2f range;
};

// A colour multiplier over the particle's speed within range.
class ColorBySpeedModule : public ParticleSystemModule
{
    KAVEL_PARTICLE_MODULE_BODY(ColorBySpeedModule)
    static constexpr uint32_t kDrawConstant = 1089181156u;
    ColorBySpeedModule();
    void CheckConsistency();
    // Tints the drawn colours of every particle by its speed within range.
    void Update(const ParticleStorage& storage, ColorRGBA32* colors) const;
    MinMaxGradient gradient;
    Vector2f range;
};

enum ParticleCollisionQuality : int32_t
{
    kParticleCollisionHigh = 0,
    kParticleCollisionMedium = 1,
    kParticleCollisionLow = 2,
};

class VoxelHitCache;

// The module's cache of found planes: runtime state, so a copy of the
// module starts with an empty one.
class CollisionCacheHolder
{
public:
    CollisionCacheHolder() = default;
    CollisionCacheHolder(const CollisionCacheHolder&) {}
    CollisionCacheHolder& operator=(const CollisionCacheHolder&) { return *this; }
    ~CollisionCacheHolder();
    // Made on first use.
    VoxelHitCache& Get();
    VoxelHitCache* GetIfMade() const { return m_Cache; }

private:
    VoxelHitCache* m_Cache = nullptr;
};

// Bounces particles off up to six planes or off the physics world's
// colliders.
class CollisionModule : public ParticleSystemModule
{
public:
    static const char* GetTypeString() { return "CollisionModule"; }
    // The plane transforms.
    static constexpr bool kMightContainReferences = true;
    template <class TransferFunction> void Transfer(TransferFunction& transfer);

    static constexpr int32_t kTypePlanes = 0;
    static constexpr int32_t kTypeWorld = 1;
    static constexpr int32_t kMode3D = 0;
    static constexpr int32_t kMode2D = 1;
    static constexpr int32_t kPlaneCount = 6;
    CollisionModule();
    void Awake(const ParticleSystemMainSettings& settings) { ResetSeed(settings); }
    void ResetSeed(const ParticleSystemMainSettings& settings);
    void CheckConsistency();

    // Main thread: the frame's world-space plane records from the plane
    // transforms that resolve (planes mode only).
    void PreparePlanes(PlaybackState& state) const;
    // The frame's planes into the system's space when it simulates locally.
    static void TransformPlanesToLocal(const ParticleSystemMainSettings& settings, PlaybackState& state);
    static void ReleasePlanes(PlaybackState& state);
    // Detection and response for the particles [first, count).
    void Update(const ParticleSystemMainSettings& settings, PlaybackState& state, ParticleStorage& storage,
                size_t first, float dt);

    int32_t type;
    int32_t collisionMode;
    // A plane passes through its transform's position, normal along its up axis.
    PPtr<Transform> planes[kPlaneCount];
    MinMaxCurve m_Dampen;
    MinMaxCurve m_Bounce;
    MinMaxCurve m_EnergyLossOnCollision;
    float minKillSpeed;
    float maxKillSpeed;
    float radiusScale;
    BitField collidesWith;
    int32_t maxCollisionShapes;
    int32_t quality;
    float voxelSize;
    bool collisionMessages;
    bool collidesWithDynamic;
    bool interiorCollisions;
    Rand random;
    CollisionCacheHolder cache;
};

class Component;

enum ParticleTriggerAction : int32_t
{
    kParticleTriggerIgnore = 0,
    kParticleTriggerKill = 1,
    kParticleTriggerCallback = 2,
};

// Tests the particles against up to six trigger colliders.
class TriggerModule : public ParticleSystemModule
{
public:
    static const char* GetTypeString() { return "TriggerModule"; }
    static constexpr bool kMightContainReferences = true;
    template <class TransferFunction> void Transfer(TransferFunction& transfer);

    static constexpr int32_t kShapeCount = 6;
    TriggerModule();
    void CheckConsistency();
    // Main thread: the frame's 3D and 2D collider lists from the references
    // of loaded objects, so the job neither loads nor reads the id map.
    void ResolveColliders(PlaybackState& state) const;
    static void ReleaseColliders(PlaybackState& state);
    // Whether the inside bits are kept for these actions.
    bool NeedsInsideBits() const
    {
        return enter == kParticleTriggerCallback || exit == kParticleTriggerKill || exit == kParticleTriggerCallback;
    }
    // The tests and actions for the particles [first, count).
    void Update(const ParticleSystemMainSettings& settings, PlaybackState& state, ParticleStorage& storage,
                size_t first, float dt) const;

    PPtr<Component> collisionShapes[kShapeCount];
    int32_t inside;
    int32_t outside;
    int32_t enter;
    int32_t exit;
    float radiusScale;
};

class ParticleSystem;
struct SubEmitterTargets;

// Up to six systems that emit from this system's particles: two at birth,
// two on collision, two at death.
class SubModule : public ParticleSystemModule
{
public:
    static const char* GetTypeString() { return "SubModule"; }
    static constexpr bool kMightContainReferences = true;
    template <class TransferFunction> void Transfer(TransferFunction& transfer);

    static constexpr int32_t kSlotCount = 6;
    SubModule() : ParticleSystemModule(false) {}
    // The systems that resolve, in slot order, null and missing ones skipped.
    int32_t GetSubEmitters(ParticleSystem* out[kSlotCount]) const;
    int32_t GetBirthEmitters(ParticleSystem* out[2]) const { return Resolve(0, out); }
    int32_t GetCollisionEmitters(ParticleSystem* out[2]) const { return Resolve(2, out); }
    int32_t GetDeathEmitters(ParticleSystem* out[2]) const { return Resolve(4, out); }
    void GetTargets(SubEmitterTargets& targets) const;
    // Queues the births' emissions of the parents [first, end) over dt.
    static void EmitOnBirth(const ParticleSystemMainSettings& settings, PlaybackState& state, ParticleStorage& storage,
                            size_t first, size_t end, float dt);

    // birth, birth1, collision, collision1, death, death1.
    PPtr<ParticleSystem> subEmitters[kSlotCount];

private:
    int32_t Resolve(int32_t firstSlot, ParticleSystem* out[2]) const;
};

#undef KAVEL_PARTICLE_MODULE_BODY

// The matrix that carries vectors of a module's space into particle space;
// false (and the identity) when the two spaces are the same.
bool SelectModuleSpaceMatrix(bool particlesInWorld, bool moduleInWorld, const Matrix4x4f& localToWorld,
                             const Matrix4x4f& worldToLocal, Matrix4x4f& out);
// The same matrix as first and the other one of the pair as second
// (identity for both when no transform is needed).
bool SelectModuleSpaceMatrixPair(bool particlesInWorld, bool moduleInWorld, const Matrix4x4f& localToWorld,
                                 const Matrix4x4f& worldToLocal, Matrix4x4f& first, Matrix4x4f& second);
