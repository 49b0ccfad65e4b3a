#pragma once

#include "Runtime/Core/Geometry/AABB.h"
#include "Runtime/Core/Math/Matrix4x4.h"
#include "Runtime/Core/Math/Vector3.h"
#include "Runtime/Core/Utilities/dynamic_array.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Particles/ParticleStorage.h"
#include "Runtime/Particles/ParticleSystemMainSettings.h"
#include "Runtime/Particles/ParticleSystemModules.h"
#include "Runtime/Serialization/TransferMacros.h"

#include <cstdint>

class ParticleUpdateList;
void ComputeCollisionBudgets(ParticleUpdateList& list, int32_t raycastBudget);
void StartParticleFrame(int32_t argument);
void FinishParticleFrame(int32_t argument);

// One emission recorded for analytic re-creation: emission time, its age,
// carry, interval, count and spaced count.
struct ParticleEmissionEvent
{
    float time;
    float age;
    float carry;
    float interval;
    int32_t count;
    int32_t spacedCount;
};

// What the geometry jobs read beyond the component's life: the storage and
// the eight render-side modules, shared under the storage's reference count.
struct ParticleRenderParts
{
    ParticleStorage* storage;
    InitialModule* initialModule;
    SizeModule* sizeModule;
    RotationModule* rotationModule;
    ColorModule* colorModule;
    UVModule* uvModule;
    SizeBySpeedModule* sizeBySpeedModule;
    RotationBySpeedModule* rotationBySpeedModule;
    ColorBySpeedModule* colorBySpeedModule;
};
// Drops one reference; the last one deletes the parts.
void ReleaseParticleRenderParts(const ParticleRenderParts& parts);

// The position and velocity (with the animated velocity) of a particle in world space.
void GetParticleWorldMotion(const ParticleSystemMainSettings& settings, const PlaybackState& state,
                            const ParticleStorage& storage, size_t index, Vector3f& position, Vector3f& velocity);
void DeleteParticleRenderParts(const ParticleRenderParts& parts);

class ParticleSystem;

// A parent's view of one sub-emitter system for one frame: a copy of the
// target's emission settings and, for birth sub-emitters, its start
// lifetime, start delay and duration.
struct SubEmitterSnapshot
{
    SubEmitterSnapshot();
    SubEmitterSnapshot(const SubEmitterSnapshot&) = delete;
    SubEmitterSnapshot& operator=(const SubEmitterSnapshot&) = delete;
    ~SubEmitterSnapshot();
    // Remembers the target, copies its emission settings and generator (the
    // target's generator steps on, so parents sharing it draw apart) and
    // marks it as driven by a parent.
    void SetFromSystem(ParticleSystem& system);

    EmissionModule emission;
    float startLifetime;
    float startDelay;
    float duration;
    ParticleSystem* target;
};

enum SubEmitterKind : int32_t
{
    kSubEmitterBirth = 0,
    kSubEmitterCollision = 1,
    kSubEmitterDeath = 2,
    kSubEmitterKindCount = 3,
};

// The sub-emitter systems of a parent, at most two per kind, in slot order.
struct SubEmitterTargets
{
    ParticleSystem* systems[kSubEmitterKindCount][2] = {};
    int32_t counts[kSubEmitterKindCount] = {};
};

// A spawn into a sub-emitter system, queued during the parent's job and run
// on the main thread after every job of the frame. Positions and
// velocities in world space.
struct SpawnRequest
{
    float spacing;
    float carry;
    Vector3f position;
    Vector3f velocity;
    int32_t kind;
    int32_t index;
    int32_t count;
    int32_t spacedCount;
    float stepLength;
    float emissionTime;
    float age;
};
static_assert(sizeof(SpawnRequest) == 15 * 4);

// Appends one spawn request for particle index into the snapshot's target,
// or nothing (no count, or the queue is full). carry is the particle's
// carry-over for a birth sub-emitter, else null.
void QueueSubEmission(float* carry, SubEmitterSnapshot& snapshot, const ParticleSystemMainSettings& settings,
                      PlaybackState& state, const ParticleStorage& storage, int32_t kind, int32_t indexInKind,
                      size_t particleIndex, float t1, float dt, float duration);

// The events by second instance id, ascending.
void SortCollisionEvents(ParticleStorage& storage);
void ClearCollisionEvents(ParticleStorage& storage);
// One "OnParticleCollision" pair per distinct object hit.
void SendCollisionMessages(ParticleStorage& storage, ParticleSystem& system);
// "OnParticleTrigger", then the particles the trigger marked as dead go.
void SendTriggerMessage(ParticleSystem& system, const ParticleSystemMainSettings& settings, PlaybackState& state,
                        ParticleStorage& storage);
void ClearTriggerLists(ParticleStorage& storage);

// One wind area of the scene for the current frame, in world space.
struct ParticleWindRecord
{
    Vector3f position;
    Vector3f direction;
    int32_t mode;
    float radius;
    float strength;
};

// One plane of the frame: n·x + d = 0 with the plane transform's id.
struct ParticleCollisionPlane
{
    Vector3f normal;
    float distance;
    int32_t instanceID;
};

class Collider;

// What the bounds need of the system's renderer, read on the main thread.
struct ParticleBoundsRenderer
{
    bool present = false;
    uint16_t renderMode = 0;
    float velocityScale = 0.0f;
    float lengthScale = 0.0f;
    float meshExtent = 0.0f;
    Vector3f pivot = Vector3f(0.0f, 0.0f, 0.0f);
};

// The runtime state of one system; never serialized.
struct PlaybackState
{
    PlaybackState();
    ~PlaybackState();
    PlaybackState(const PlaybackState&) = delete;
    PlaybackState& operator=(const PlaybackState&) = delete;

    float accumulatedTime;
    float delayRemaining;
    bool playing;
    bool needRestart;
    bool stopEmitting;
    int64_t collisionBudget;
    bool isSubEmitter;
    bool proceduralAllowed;
    bool proceduralSuspended;
    bool scalingChanged;
    bool culled;
    bool firstUpdate;
    double cullTime;
    double stopTime;
    int32_t loopCount;
    Matrix4x4f localToWorld;
    Matrix4x4f worldToLocal;
    Vector3f previousEmitterPosition;
    Vector3f emitterVelocity;
    Vector3f shapeScale;
    Vector3f emitterScale;
    Vector3f boundsMin;
    Vector3f boundsMax;
    float maxScriptedSize;
    float time;
    dynamic_array<ParticleEmissionEvent> emissionEvents;
    float emissionState[2];
    // The frame's sub-emitter snapshots per kind; null with count 0 outside a frame.
    SubEmitterSnapshot* subEmitters[kSubEmitterKindCount];
    int32_t subEmitterCounts[kSubEmitterKindCount];
    // The frame's spawn requests; capacity 0 outside a frame.
    dynamic_array<SpawnRequest> spawnQueue;
    size_t spawnQueueCapacity;
    // The gravity of this frame in simulation space, read on the main thread
    // before the jobs start.
    Vector3f frameGravity;
    // The frame's wind areas, from the main-thread preparation to the finish.
    ParticleWindRecord* windRecords;
    int32_t windRecordCount;
    float windTime;
    ParticleBoundsRenderer boundsRenderer;
    // The frame's collision planes, from the main-thread preparation to the finish.
    dynamic_array<ParticleCollisionPlane> collisionPlanes;
    // Where the next world query window of a rationed system begins.
    size_t collisionCursor;
    // The frame's trigger colliders, resolved on the main thread.
    Collider* triggerColliders[6];
    int32_t triggerColliderCount;
    Component* triggerColliders2D[6];
    int32_t triggerCollider2DCount;

    // Reads and writes nothing.
    template <class TransferFunction> void Transfer(TransferFunction&) {}
};

class ParticleSystem : public Component
{
    KAVEL_DECLARE_OBJECT_CLASS(ParticleSystem, Component, 198)
    KAVEL_DECLARE_SERIALIZE(ParticleSystem)

public:
    // The class id of the renderer this component draws through.
    static constexpr int32_t kRendererClassID = 199;
    // Largest count reserved when a system is listed.
    static constexpr size_t kMaxReservedParticles = 50000;

    ParticleSystem(MemLabelId label, ObjectCreationMode mode);
    ~ParticleSystem() override;

    static void InitializeClass();
    static void CleanupClass();

    void CleanupBeforeDestroy() override;
    void AwakeAfterLoad(int32_t awakeMode) override;
    void ResetFromContext() override;
    void Deactivate(int32_t operation) override;

    // --- Playback ---------------------------------------------------------
    void Play(bool allowPrewarm);
    // A looping system with prewarm set starts its run already populated.
    void AutoPrewarm();
    // Restarts and simulates on the calling thread with fixed steps.
    void Simulate(float t);
    // False when nothing is to be simulated; else the time to simulate, with
    // the cycle time and the emission carry-over set for it.
    bool CalculatePrewarm(float x, float& simulationTime);
    // The longest chain of start lifetimes through the sub-emitter systems.
    float GetMaxSubEmitterLifetime(float x) const;
    void Stop();
    // flags bit 0: recompute the bounds.
    void Clear(int32_t flags);
    bool IsPlaying() const { return m_State->playing; }
    bool IsListed() const { return m_ListIndex >= 0; }
    int32_t GetListIndex() const { return m_ListIndex; }

    int32_t GetMaxParticles() const { return m_InitialModule->maxNumParticles; }
    size_t GetParticleCount() const { return m_Storage->GetParticleCount(); }
    ParticleStorage& GetStorage() { return *m_Storage; }
    // The render-side parts with one more storage reference, for a reader
    // that may outlive the component.
    ParticleRenderParts AcquireRenderParts();
    // Lowers each record's remaining lifetime to its start lifetime in place.
    void SetParticles(ParticleSystemParticle* records, size_t count);
    size_t GetParticles(ParticleSystemParticle* records, size_t count);

    void SetPlayOnAwakeRecursive(bool value);
    ParticleSystem* FindRootSystem();
    void GetTextureSheetTiles(int32_t& x, int32_t& y) const;

    bool GetLooping() const { return m_Settings->looping; }
    void SetLooping(bool value) { m_Settings->looping = value; }
    float GetStartDelay() const { return m_Settings->startDelay.scalar; }
    void SetStartDelay(float value);

    // The first draw of a seed, a fraction in [0, 1].
    static float FirstDrawOfSeed(uint32_t seed);
    // startDelay at time 0 with the first draw of randomSeed.
    float EvaluateStartDelay();
    // The next value of the update list's generator.
    static uint32_t NextListSeed();
    // The modules' seeds, and those of the sub-emitter systems.
    void ResetSeeds();
    void ResetModuleSeeds();
    void UpdateEmitterMatrix();
    // The emitter matrix for the current transform, without storing it.
    void ComputeEmitterMatrix(Matrix4x4f& localToWorld, Vector3f& shapeScale, Vector3f& emitterScale) const;
    void OnTransformChanged(int32_t mask);
    // Whether the system may be simulated analytically.
    // Never while its renderer stretches the particles along their velocity.
    bool IsProcedural() const;
    bool DetermineProceduralAllowed() const;
    // The reservation when the system is listed: min(max particles, the
    // expected count, 50000) rounded up to a multiple of 64.
    size_t ComputeListReservation() const;
    // The largest sum of burst maximum counts inside one lifetime window.
    static int64_t LargestBurstWindow(const EmissionModule& emission, float maxLifetime);

    // --- Visibility -------------------------------------------------------
    void OnRendererBecameInvisible();
    void OnRendererBecameVisible();

    // --- Frame update (run by the update list) ----------------------------
    // Waits for the frame's jobs and finishes them on the main thread.
    static void SyncJobs(bool releaseGpuFence);
    static void SetPendingGpuFence(uint32_t fence);
    void UpdateImmediate(bool fixedSteps, bool analytic, int32_t collisionBudget, float dt);
    void BeginUpdate(bool fixedSteps, float dt);
    void Update(ParticleStorage& storage, bool fixedSteps, bool analytic, int32_t collisionBudget, float dt);
    void EndUpdate();
    void StepLoop(float step, bool analytic);
    void SimulateStep(size_t first, size_t* liveCount, float g);
    // Every enabled module's per-step update of the particles [first, end).
    void UpdateModules(size_t first, size_t end, float g);
    void Integrate(size_t first, float g);
    // Kills particle index: its death sub-emitters fire, the last particle
    // moves into its slot and count is decremented.
    void KillParticle(size_t index, size_t& count);
    static void KillParticle(const ParticleSystemMainSettings& settings, PlaybackState& state, ParticleStorage& storage,
                             size_t index, size_t& count);
    // Sub-emitter birth, then collision, then the trigger over [first, count).
    void UpdatePostModules(size_t first, float g);
    void AdvanceTime(float g);
    static void ApplyStartDelay(float& delay, float& x);
    float SubStepLength(bool fixedSteps, float s) const;
    size_t EstimateBirths(bool fixedSteps, float dt);
    void UpdateBounds();
    // What the bounds read of the renderer, taken on the main thread.
    void RefreshBoundsRenderer();
    // Analytic mode: one emission kept as an event, within the particle cap.
    void RecordEmission(int32_t spacedCount, int32_t count, float emissionTime, float stepLength);
    // Analytic mode: the particles re-created from the recorded emissions.
    void RecreateFromEmissionEvents();
    // The particles' box in world space, with room for their size.
    AABB GetWorldBounds() const;
    // Gives the renderer on the game object the world bounds.
    void HandBoundsToRenderer();
    static void UpdateJob(void* system);

    // Runs the initial module on the particles [first, count) emitted at cycle time t.
    void StartInitialModule(size_t first, float t);

    // --- Emission -----------------------------------------------------------
    // The total count of [t0, t1] of length dt, and its evenly spaced part;
    // 0 when the emission module is off. carry holds spacing and carry.
    int32_t EmissionCount(float carry[2], int32_t& spaced, const Vector3f& emitterVelocity, float t0, float t1,
                          float dt);
    // n new particles at cycle time t over a step of duration, the first m
    // of them spread over the step, k whole steps still to come.
    void Emit(size_t m, size_t n, float t, float duration, float k);
    // The emission for the emitter's movement over the frame's s seconds.
    void EmitOverDistance(float s);
    // The optional particle arrays the modules need.
    void EnsureArraysForModules();
    // Grows the storage for n more (n cut to the free room); returns the
    // first index of the block, a multiple of four.
    size_t ReserveForEmission(size_t& n, size_t& oldCount);
    // Sets up the block [start, padded size) and lets each new particle live
    // its part of the step; kills decrement liveCount.
    void StartParticles(const float carry[2], const Vector3f& emitterVelocity, const Matrix4x4f& emitterMatrix,
                        size_t start, float duration, float t, float k, size_t m, size_t& liveCount);
    void ApplyStartSpeedAndInheritance(size_t start, const Vector3f& emitterVelocity, float t);
    // Closes the padding gap between oldCount and start with n new particles.
    void MoveNewParticles(size_t start, size_t oldCount, size_t n);

    // --- Sub-emitters -------------------------------------------------------
    // Snapshots of the targets and the spawn queue for this frame; returns
    // the number of snapshots.
    int32_t PrepareSubEmitters(const SubEmitterTargets& targets, bool fixedSteps, float dt);
    // Frees the snapshots and the queue.
    void FreeSubEmitters();
    // Carries out the queued requests on their targets, then empties the queue.
    void RunSpawnQueue(const SubEmitterTargets& targets);
    static void SpawnFromRequest(ParticleSystem& target, SpawnRequest& request);
    static constexpr size_t kMaxSpawnRequests = 1024;

    // --- Parts --------------------------------------------------------------
    ParticleSystemMainSettings& GetSettings() { return *m_Settings; }
    PlaybackState& GetState() { return *m_State; }
    InitialModule& GetInitialModule() { return *m_InitialModule; }
    const InitialModule& GetInitialModule() const { return *m_InitialModule; }
    ShapeModule& GetShapeModule() { return m_ShapeModule; }
    EmissionModule& GetEmissionModule() { return m_EmissionModule; }
    SizeModule& GetSizeModule() { return *m_SizeModule; }
    RotationModule& GetRotationModule() { return *m_RotationModule; }
    ColorModule& GetColorModule() { return *m_ColorModule; }
    UVModule& GetUVModule() { return *m_UVModule; }
    VelocityModule& GetVelocityModule() { return *m_VelocityModule; }
    InheritVelocityModule& GetInheritVelocityModule() { return *m_InheritVelocityModule; }
    ForceModule& GetForceModule() { return *m_ForceModule; }
    ExternalForcesModule& GetExternalForcesModule() { return *m_ExternalForcesModule; }
    ClampVelocityModule& GetClampVelocityModule() { return *m_ClampVelocityModule; }
    SizeBySpeedModule& GetSizeBySpeedModule() { return *m_SizeBySpeedModule; }
    RotationBySpeedModule& GetRotationBySpeedModule() { return *m_RotationBySpeedModule; }
    ColorBySpeedModule& GetColorBySpeedModule() { return *m_ColorBySpeedModule; }
    CollisionModule& GetCollisionModule() { return *m_CollisionModule; }
    TriggerModule& GetTriggerModule() { return *m_TriggerModule; }
    SubModule& GetSubModule() { return *m_SubModule; }
    const SubModule& GetSubModule() const { return *m_SubModule; }

    float GetFrameDeltaTime() const { return m_FrameDeltaTime; }
    int32_t GetCollisionBudget() const { return m_CollisionBudget; }

private:
    friend void ComputeCollisionBudgets(ParticleUpdateList& list, int32_t raycastBudget);
    friend void StartParticleFrame(int32_t argument);
    friend void FinishParticleFrame(int32_t argument);

    static void OnTransformChangedMessage(Object* receiver, int32_t messageID, MessageData& data);
    void AddToUpdateList();
    void RemoveFromUpdateList();
    bool HasRenderer() const;
    ParticleArrayNeeds GetArrayNeeds() const;
    // The parts no geometry job reads, and those it may hold beyond the component.
    void DeleteOwnedParts();
    void DeleteRenderSideParts();
    ParticleRenderParts GetRenderParts() const;

    ParticleStorage* m_Storage;
    ParticleSystemMainSettings* m_Settings;
    PlaybackState* m_State;
    InitialModule* m_InitialModule;
    ShapeModule m_ShapeModule;
    EmissionModule m_EmissionModule;
    SizeModule* m_SizeModule;
    RotationModule* m_RotationModule;
    ColorModule* m_ColorModule;
    UVModule* m_UVModule;
    VelocityModule* m_VelocityModule;
    InheritVelocityModule* m_InheritVelocityModule;
    ForceModule* m_ForceModule;
    ExternalForcesModule* m_ExternalForcesModule;
    ClampVelocityModule* m_ClampVelocityModule;
    SizeBySpeedModule* m_SizeBySpeedModule;
    RotationBySpeedModule* m_RotationBySpeedModule;
    ColorBySpeedModule* m_ColorBySpeedModule;
    CollisionModule* m_CollisionModule;
    TriggerModule* m_TriggerModule;
    SubModule* m_SubModule;
    float m_FrameDeltaTime;
    int32_t m_LastCollisionQuality;
    int32_t m_CollisionSkipPeriod;
    int32_t m_CollisionSkipCountdown;
    int32_t m_CollisionBudget;
    int32_t m_ListIndex;
};
