/*
 * Lets the particles of one system spawn particles in other systems. PrepareSubEmitters snapshots
 * the targets and sizes the spawn queue, RunSpawnQueue plays the collected requests into the
 * targets, and FreeSubEmitters drops the snapshots and the queue. Requests name a target by kind
 * and index, so those positions must mean the same in the targets given to both calls. Each
 * snapshot may hold mesh data of its target's shape module, which its destructor gives back.
 */
#include "Runtime/Core/Math/Matrix3x3.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/TimeManager.h"
#include "Runtime/Particles/ParticleStorage.h"
#include "Runtime/Particles/ParticleSystem.h"

#include <algorithm>
#include <cfloat>
#include <cmath>

SubEmitterSnapshot::SubEmitterSnapshot() : startLifetime(0.0f), startDelay(0.0f), duration(0.0f), target(nullptr) {}

// Pairs with the acquire in SetFromSystem. Both test the shape module's enabled flag, so it must
// not change while a snapshot lives, and the target must outlive the snapshot.
SubEmitterSnapshot::~SubEmitterSnapshot()
{
    if (target != nullptr && target->GetShapeModule().enabled)
        target->GetShapeModule().ReleaseMeshData();
}

void SubEmitterSnapshot::SetFromSystem(ParticleSystem& system)
{
    system.EnsureArraysForModules();
    target = &system;
    const EmissionModule& source = system.GetEmissionModule();
    emission.enabled = source.enabled;
    emission.m_Type = source.m_Type;
    emission.rate = source.rate;
    std::copy(std::begin(source.burstTimes), std::end(source.burstTimes), emission.burstTimes);
    std::copy(std::begin(source.burstMinCounts), std::end(source.burstMinCounts), emission.burstMinCounts);
    std::copy(std::begin(source.burstMaxCounts), std::end(source.burstMaxCounts), emission.burstMaxCounts);
    emission.m_BurstCount = source.m_BurstCount;
    emission.random = source.random;
    // Advances the target's own generator after the copy, so the next snapshot of the same target
    // does not start from the same random state.
    system.GetEmissionModule().random.Get();
    PlaybackState& state = system.GetState();
    state.stopEmitting = true;
    state.proceduralSuspended = true;
    state.isSubEmitter = true;
    // Held until this snapshot goes; holds of several parents are counted.
    if (system.GetShapeModule().enabled)
        system.GetShapeModule().AcquireMeshData(state.worldToLocal);
}

// Returns the number of sub-emitter slots, including those whose target is null.
int32_t ParticleSystem::PrepareSubEmitters(const SubEmitterTargets& targets, bool fixedSteps, float dt)
{
    // Releases the mesh holds and snapshots of an earlier call, whose pointers are overwritten
    // below.
    FreeSubEmitters();
    PlaybackState& state = *m_State;
    int32_t total = 0;
    for (int32_t kind = 0; kind < kSubEmitterKindCount; ++kind)
    {
        const int32_t count = std::clamp(targets.counts[kind], 0, 2);
        if (count == 0)
            continue;
        SubEmitterSnapshot* snapshots = new SubEmitterSnapshot[static_cast<size_t>(count)];
        state.subEmitters[kind] = snapshots;
        state.subEmitterCounts[kind] = count;
        for (int32_t i = 0; i < count; ++i)
        {
            ParticleSystem* target = targets.systems[kind][i];
            // An empty slot keeps its default snapshot, so the indices still match those in
            // targets.
            if (target == nullptr)
                continue;
            if (kind == kSubEmitterBirth)
            {
                snapshots[i].startDelay = target->EvaluateStartDelay();
                // A looping target never reaches the end of its duration.
                snapshots[i].duration = target->GetLooping() ? FLT_MAX : target->GetSettings().lengthInSec;
                snapshots[i].startLifetime = target->GetInitialModule().startLifetime.scalar;
            }
            snapshots[i].SetFromSystem(*target);
        }
        total += count;
    }
    // Each birth sub-emitter gets its own accumulator per particle, carried from step to step.
    if (state.subEmitterCounts[kSubEmitterBirth] > 0)
        m_Storage->SetEmitAccumulatorCount(state.subEmitterCounts[kSubEmitterBirth]);
    state.spawnQueueCapacity = 0;
    if (total > 0)
    {
        // The estimate may be huge: the product is capped before it is formed.
        const size_t births = EstimateBirths(fixedSteps, dt);
        // Dividing the cap first keeps the multiplication from overflowing. If the cap were 1000
        // with 3 slots, perTarget would be 333: 333 births give 999 requests, and 334 or more give
        // the cap.
        const size_t perTarget = kMaxSpawnRequests / static_cast<size_t>(total);
        state.spawnQueueCapacity =
            births > perTarget ? kMaxSpawnRequests : std::min(births * static_cast<size_t>(total), kMaxSpawnRequests);
        state.spawnQueue.reserve(state.spawnQueueCapacity);
    }
    state.spawnQueue.clear();
    return total;
}

// May be called repeatedly, since the pointers are reset to null and deleting null does nothing.
void ParticleSystem::FreeSubEmitters()
{
    PlaybackState& state = *m_State;
    for (int32_t kind = 0; kind < kSubEmitterKindCount; ++kind)
    {
        delete[] state.subEmitters[kind];
        state.subEmitters[kind] = nullptr;
        state.subEmitterCounts[kind] = 0;
    }
    state.spawnQueue = dynamic_array<SpawnRequest>(kMemTempAlloc);
    state.spawnQueueCapacity = 0;
}

// Requests that fit no slot of the given targets, or a null one, are dropped.
void ParticleSystem::RunSpawnQueue(const SubEmitterTargets& targets)
{
    PlaybackState& state = *m_State;
    for (SpawnRequest& request : state.spawnQueue)
    {
        if (request.kind < 0 || request.kind >= kSubEmitterKindCount)
            continue;
        const int32_t count = std::clamp(targets.counts[request.kind], 0, 2);
        if (request.index < 0 || request.index >= count)
            continue;
        if (ParticleSystem* target = targets.systems[request.kind][request.index])
            SpawnFromRequest(*target, request);
    }
    // Keeps a second call from spawning the same requests again.
    state.spawnQueue.clear();
}

// Spawns the requested particles at the request's position, facing along its velocity, then
// simulates them forward by the age of the request.
void ParticleSystem::SpawnFromRequest(ParticleSystem& target, SpawnRequest& request)
{
    if (request.count <= 0)
        return;
    const float speed = Magnitude(request.velocity);
    const Vector3f d = speed > 0.00001f ? request.velocity / speed : Vector3f(0.0f, 0.0f, 0.0f);
    // The up hint moves away from the flight direction: (0, 1, 0) for flight along z, and (0, 0,
    // 1) for flight without a z part. If no rotation can be built, the spawn keeps the identity.
    const float up = std::fabs(d.z);
    Matrix3x3f rotation;
    Matrix4x4f spawn;
    if (LookRotationToMatrix(d, Vector3f(0.0f, up, 1.0f - up), rotation))
        spawn = Matrix4x4f(rotation);
    else
        spawn.SetIdentity();
    spawn.Get(0, 3) = request.position.x;
    spawn.Get(1, 3) = request.position.y;
    spawn.Get(2, 3) = request.position.z;
    Vector3f velocity = request.velocity;
    PlaybackState& state = *target.m_State;
    const ParticleSystemMainSettings& settings = *target.m_Settings;
    // Such a target stores particles in its local space, so the finished world matrix and the
    // velocity are both converted.
    if (settings.moveWithTransform)
    {
        spawn = state.worldToLocal * spawn;
        velocity = state.worldToLocal.MultiplyVector3(velocity);
    }
    float time = request.emissionTime;
    // With a length of 5, an emission time of 12 becomes 2.
    if (settings.looping)
        time = std::fmod(time, settings.lengthInSec);
    size_t n = static_cast<size_t>(request.count);
    size_t oldCount = 0;
    const size_t start = target.ReserveForEmission(n, oldCount);
    size_t live = n;
    const float carry[2] = {request.spacing, request.carry};
    target.StartParticles(carry, velocity, spawn, start, request.stepLength, time, 0.0f,
                          static_cast<size_t>(std::max(request.spacedCount, 0)), live);
    // Starting at slot 0 means the target held no particles before.
    if (start == 0)
    {
        // An idle target plays only until the spawned particles have died.
        state.playing = true;
        GameObject* gameObject = target.GetGameObjectPtr();
        if (gameObject != nullptr && gameObject->IsActiveInHierarchy())
            target.AddToUpdateList();
        state.stopEmitting = true;
        state.stopTime = GetTimeManager().GetCurTime();
    }
    const float s = GetTimeManager().GetFixedDeltaTime();
    // Catches up in fixed steps: an age of 0.05 with a step of 0.02 runs two steps and leaves
    // about 0.01 in the request. The lower bound keeps a zero step from looping forever.
    if (s > 0.0001f)
    {
        while (request.age >= s)
        {
            target.SimulateStep(start, &live, s);
            request.age -= s;
        }
    }
    // Comes after the catch-up, because live may have dropped when particles died during those
    // steps.
    target.MoveNewParticles(start, oldCount, live);
}
