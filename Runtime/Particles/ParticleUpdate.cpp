/*
 * Runs the particle simulation of a frame, from the list of active systems down to the single
 * step. The start hook prepares systems on the main thread, shares out collision rays and
 * schedules a job per system; the finish hook waits for the jobs, sends messages, runs queued
 * sub-emissions and hands the bounds to the renderers. Between the two, a job owns its system's
 * storage and playback state, so main-thread code has to call SyncJobs before touching them. Each
 * update splits its time into sub-steps, which either simulate the particles or, in analytic mode,
 * record emissions and rebuild the particles in closed form.
 */
#include "Runtime/Camera/BaseRenderer.h"
#include "Runtime/Core/Callbacks/GlobalCallbacks.h"
#include "Runtime/Core/Jobs/JobSystem.h"
#include "Runtime/Core/Memory/MemoryMacros.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/Meshes/Mesh.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/MessageIdentifier.h"
#include "Runtime/Objects/QualitySettings.h"
#include "Runtime/Objects/TimeManager.h"
#include "Runtime/Objects/Transform.h"
#include "Runtime/Objects/TransformHierarchy.h"
#include "Runtime/Particles/ParticleGeometry.h"
#include "Runtime/Particles/ParticlePropertyBindings.h"
#include "Runtime/Particles/ParticleSystem.h"
#include "Runtime/Particles/ParticleSystemRenderer.h"
#include "Runtime/Particles/ParticleUpdateList.h"
#include "Runtime/Player/PlayerLoopHooks.h"

#include <xmmintrin.h>

#include <algorithm>
#include <cmath>
#include <ctime>
#include <vector>

namespace
{
// Exists from InitializeClass to CleanupClass and is null outside that span, which is why the
// functions here test it before use.
ParticleUpdateList* s_UpdateList = nullptr;

// Runs a whole frame, start and finish, as soon as a level has loaded. It uses the current delta
// time, so nothing advances when that is zero.
void AdvanceLoadedScene()
{
    StartParticleFrame(0);
    FinishParticleFrame(0);
}

// Zero stands for no fence. The value is cleared even without a device, so a stale fence is not
// waited for later.
void ReleasePendingGpuFence(ParticleUpdateList& list)
{
    if (list.pendingGpuFence == 0)
        return;
    if (GfxDevice* device = GetGfxDevice())
        device->WaitOnCPUFence(list.pendingGpuFence);
    list.pendingGpuFence = 0;
}

// Job arrays of fewer than 2000 bytes live on the stack.
class JobArray
{
public:
    // The capacity must cover the number of Add calls, as Add does not check it. The local buffer
    // holds one element more than 2000 bytes need, so a capacity below the limit fits.
    explicit JobArray(size_t capacity)
        : m_Data(capacity * sizeof(JobDescription) < 2000
                     ? m_Local
                     : static_cast<JobDescription*>(MallocWithLabel(capacity * sizeof(JobDescription), 16,
                                                                    kMemTempAlloc, 0, __FILE__, __LINE__))),
          m_Count(0)
    {
    }
    ~JobArray()
    {
        // The pointer itself tells where the storage came from, so only a heap block is freed.
        if (m_Data != m_Local)
            FreeWithLabel(m_Data, kMemTempAlloc);
    }
    // A copy would point into the other object's local buffer or free the same block twice.
    JobArray(const JobArray&) = delete;
    JobArray& operator=(const JobArray&) = delete;

    void Add(ParticleSystem* system) { m_Data[m_Count++] = JobDescription{&ParticleSystem::UpdateJob, system}; }
    JobDescription* data() { return m_Data; }
    int32_t size() const { return static_cast<int32_t>(m_Count); }

    void SortByParticleCount() { SortJobsByParticleCount(m_Data, m_Count); }

private:
    JobDescription m_Local[2000 / sizeof(JobDescription) + 1];
    JobDescription* m_Data;
    size_t m_Count;
};
} // namespace

// The list's lifetime also bounds the registration of the geometry callback: the constructor
// registers it and the destructor takes it back.
ParticleUpdateList::ParticleUpdateList()
    : systems(kMemDynamicArray), pendingGpuFence(0), jobsInFlight(false),
      generator(static_cast<uint32_t>(std::time(nullptr)))
{
    systems.reserve(32);
    GlobalCallbacks::Get().rendererTypeCallbacks[kRendererParticleSystem].Register(&PrepareParticleGeometry);
}

ParticleUpdateList::~ParticleUpdateList()
{
    GlobalCallbacks::Get().rendererTypeCallbacks[kRendererParticleSystem].Unregister(&PrepareParticleGeometry);
}

ParticleUpdateList* GetParticleUpdateList()
{
    return s_UpdateList;
}

// ---------------------------------------------------------------------------
// Class set-up.

void ParticleSystem::InitializeClass()
{
    // Memory and construction are separate here, so CleanupClass has to call the destructor by
    // hand before it frees the block.
    void* memory = NewWithLabel(sizeof(ParticleUpdateList), kMemParticles, 16, __FILE__, __LINE__);
    s_UpdateList = new (memory) ParticleUpdateList();
    GameObject::RegisterMessageHandler(kClassID, kOnTransformChanged, &OnTransformChangedMessage, kMessageParamInt);
    // The shape module's mesh tells the system when it changes or goes away.
    GameObject::RegisterMessageHandler(
        kClassID, kOnDidModifyMesh,
        [](Object* receiver, int32_t, MessageData&)
        { static_cast<ParticleSystem*>(receiver)->m_ShapeModule.BuildTriangleTable(); },
        kMessageParamNone);
    GameObject::RegisterMessageHandler(
        kClassID, kOnDidModifyMeshDelete,
        [](Object* receiver, int32_t, MessageData&)
        { static_cast<ParticleSystem*>(receiver)->m_ShapeModule.OnMeshDeleted(); },
        Mesh::kClassID);
    GetPlayerLoopHooks().slots[kLoopHookParticlesStartFrame] = &StartParticleFrame;
    GetPlayerLoopHooks().slots[kLoopHookParticlesFinishFrame] = &FinishParticleFrame;
    GlobalCallbacks::Get().didLoadLevel.Register(&AdvanceLoadedScene);
    ParticleSystemPropertyBinding::Register();
}

void ParticleSystem::CleanupClass()
{
    // The callbacks and hooks are taken out before the list goes, so no frame can start on a list
    // that is being destroyed.
    ParticleSystemPropertyBinding::Unregister();
    GlobalCallbacks::Get().didLoadLevel.Unregister(&AdvanceLoadedScene);
    GetPlayerLoopHooks().slots[kLoopHookParticlesStartFrame] = nullptr;
    GetPlayerLoopHooks().slots[kLoopHookParticlesFinishFrame] = nullptr;
    if (s_UpdateList != nullptr)
    {
        // Jobs may still be writing to listed systems; they are finished while the list and its
        // fences still exist.
        ParticleSystem::SyncJobs(true);
        // Systems that outlive the list are no longer listed.
        for (ParticleSystem* system : s_UpdateList->systems)
            system->m_ListIndex = -1;
        s_UpdateList->~ParticleUpdateList();
        DeleteWithLabel(s_UpdateList, kMemParticles);
        s_UpdateList = nullptr;
    }
}

// ---------------------------------------------------------------------------
// The frame.

void SortJobsByParticleCount(JobDescription* jobs, size_t count)
{
    // Larger batches keep the order they were added in. Below the limit, the systems with the most
    // particles come first, so the longest jobs are likely to start early.
    if (count > 64)
        return;
    std::sort(jobs, jobs + count,
              [](const JobDescription& a, const JobDescription& b)
              {
                  return static_cast<ParticleSystem*>(a.userData)->GetParticleCount() >
                         static_cast<ParticleSystem*>(b.userData)->GetParticleCount();
              });
}

void ComputeCollisionBudgets(ParticleUpdateList& list)
{
    const QualitySettings* quality = GetQualitySettingsIfLoaded();
    // Without loaded quality settings the shared budget is 0. Systems that share it then get no
    // rays, while those at high quality still get one per particle.
    ComputeCollisionBudgets(list, quality != nullptr ? quality->GetCurrent().particleRaycastBudget : 0);
}

// Sets how many collision rays each listed system may cast this frame. High quality gets one per
// particle. The other qualities divide raycastBudget in two passes: an equal share first, then
// what small systems left over. With a budget of 256 and counts of 10, 100 and 200, the share is
// 85, so the first pass gives 10, 85 and 85. The remaining 76 go as 15 to the second and 61 to the
// third, which ends at 146.
void ComputeCollisionBudgets(ParticleUpdateList& list, int32_t raycastBudget)
{
    dynamic_array<ParticleSystem*> sharing(kMemTempAlloc);
    for (ParticleSystem* system : list.systems)
    {
        CollisionModule& collision = system->GetCollisionModule();
        // A change of quality restarts the countdown, so a system switched to low waits out a full
        // period before its first rays.
        if (collision.quality != system->m_LastCollisionQuality)
        {
            const int32_t period = collision.quality == kParticleCollisionLow ? 4 : 0;
            system->m_CollisionSkipPeriod = period;
            system->m_CollisionSkipCountdown = period;
            system->m_LastCollisionQuality = collision.quality;
        }
        // The budget starts at zero, so a disabled, inactive or skipped system keeps no rays from
        // an earlier frame.
        system->m_CollisionBudget = 0;
        GameObject* gameObject = system->GetGameObjectPtr();
        if (collision.enabled && collision.type == CollisionModule::kTypeWorld &&
            system->m_CollisionSkipCountdown == 0 && gameObject != nullptr && gameObject->IsActiveInHierarchy())
        {
            if (collision.quality <= kParticleCollisionHigh)
                system->m_CollisionBudget = static_cast<int32_t>(system->GetParticleCount());
            else
                sharing.push_back(system);
        }
        // The countdown runs for systems without collision too. With a period of 4 it goes 4, 3,
        // 2, 1, 0 and rays are granted at 0, which is one frame in five; with a period of 0 it is
        // every frame.
        if (system->m_CollisionSkipCountdown > 0)
            --system->m_CollisionSkipCountdown;
        else
            system->m_CollisionSkipCountdown = system->m_CollisionSkipPeriod;
    }
    if (sharing.empty())
        return;
    int32_t budget = raycastBudget;
    // The early return above keeps the divisor from being zero, and the clamp turns a negative
    // budget into no rays.
    const int32_t share = std::max(budget / static_cast<int32_t>(sharing.size()), 0);
    for (ParticleSystem* system : sharing)
    {
        const int32_t given = std::min(share, static_cast<int32_t>(system->GetParticleCount()));
        system->m_CollisionBudget = given;
        budget = std::max(budget - given, 0);
    }
    // The leftover goes out in list order, so the earlier systems are filled up first and later
    // ones may get nothing more.
    for (ParticleSystem* system : sharing)
    {
        const int32_t more =
            std::min(static_cast<int32_t>(system->GetParticleCount()) - system->m_CollisionBudget, budget);
        system->m_CollisionBudget += more;
        budget -= more;
    }
}

// Prepares the active systems and starts their jobs. Systems with collision or triggers go into a
// group that is finished before this returns; the rest may run on until SyncJobs waits for them.
void StartParticleFrame(int32_t)
{
    ParticleUpdateList* list = s_UpdateList;
    if (list == nullptr)
        return;
    const float dt = GetTimeManager().GetDeltaTime();
    // A paused frame schedules nothing and leaves jobsInFlight as it was.
    if (dt == 0.0f)
        return;
    ReleasePendingGpuFence(*list);
    for (size_t i = 0; i < list->systems.size();)
    {
        ParticleSystem* system = list->systems[i];
        GameObject* gameObject = system->GetGameObjectPtr();
        if (gameObject == nullptr || !gameObject->IsActiveInHierarchy())
        {
            // The system moved into this slot is examined next.
            system->RemoveFromUpdateList();
            continue;
        }
        system->BeginUpdate(false, dt);
        ++i;
    }
    // Set once the systems have been through BeginUpdate. It tells SyncJobs that there are fences
    // to wait for and an EndUpdate owed to the systems.
    list->jobsInFlight = true;
    ComputeCollisionBudgets(*list);

    JobArray collisionJobs(list->systems.size());
    JobArray otherJobs(list->systems.size());
    for (ParticleSystem* system : list->systems)
    {
        // A job receives nothing but the system pointer, so the time step and the ray budget
        // travel as members.
        system->m_FrameDeltaTime = dt;
        if (system->GetCollisionModule().enabled || system->GetTriggerModule().enabled)
            collisionJobs.Add(system);
        else
            otherJobs.Add(system);
    }
    // Both sorts read the live particle counts, which running jobs change. They therefore come
    // before the first group is scheduled.
    collisionJobs.SortByParticleCount();
    otherJobs.SortByParticleCount();
    // The job arrays are locals of this function, while the second group can outlast it; the calls
    // get a pointer and a count for the descriptions.
    ScheduleDifferentJobs(list->collisionGroupFence, collisionJobs.data(), collisionJobs.size(), kJobKickImmediate);
    ScheduleDifferentJobs(list->otherGroupFence, otherJobs.data(), otherJobs.size(), kJobKickDeferred);
    // The physics worlds must not change while collision queries run.
    if (!list->collisionGroupFence.IsClear())
        SyncFence(list->collisionGroupFence);
}

void FinishParticleFrame(int32_t)
{
    ParticleUpdateList* list = s_UpdateList;
    if (list == nullptr)
        return;
    // After this the counts are final and the spawn queues have run, so the loop below can judge
    // whether a system is done.
    ParticleSystem::SyncJobs(true);
    for (size_t i = 0; i < list->systems.size();)
    {
        ParticleSystem* system = list->systems[i];
        // A system leaves the list once it has stopped emitting and its last particle is gone. An
        // empty system that still emits stays. The index is not advanced after a removal, as
        // another system may have taken the slot.
        if (system->GetParticleCount() == 0 && system->GetState().stopEmitting)
        {
            system->GetState().playing = false;
            system->RemoveFromUpdateList();
            continue;
        }
        ++i;
    }
}

// Waits for the running jobs and finishes their systems on the main thread. Repeated calls are
// cheap, since the flag is cleared by the first. The collision group needs no wait here, because
// StartParticleFrame has already waited for it.
void ParticleSystem::SyncJobs(bool releaseGpuFence)
{
    ParticleUpdateList* list = s_UpdateList;
    if (list == nullptr)
        return;
    if (list->jobsInFlight)
    {
        SyncFence(list->otherGroupFence);
        // Cleared before the finish, so a message handler that calls SyncJobs again does not start
        // a second finish.
        list->jobsInFlight = false;
        if (GetTimeManager().GetDeltaTime() == 0.0f)
            return;
        // Script handlers of the finish's messages may destroy or reorder
        // systems: destruction waits, and the walk goes over the systems
        // listed now, each finished once.
        const bool previous = GetDisableImmediateDestruction();
        SetDisableImmediateDestruction(true);
        dynamic_array<ParticleSystem*> listed(kMemTempAlloc);
        listed.assign(list->systems.begin(), list->systems.end());
        for (ParticleSystem* system : listed)
            system->EndUpdate();
        SetDisableImmediateDestruction(previous);
    }
    if (releaseGpuFence)
        ReleasePendingGpuFence(*list);
}

// One fence is kept: a later call replaces the earlier value.
void ParticleSystem::SetPendingGpuFence(uint32_t fence)
{
    if (s_UpdateList != nullptr)
        s_UpdateList->pendingGpuFence = fence;
}

// ---------------------------------------------------------------------------
// One system's update.

void ParticleSystem::UpdateJob(void* system)
{
    // Runs on a worker thread and relies on what BeginUpdate resolved. Frame jobs use variable
    // steps and the simulated path, not the analytic one.
    auto* self = static_cast<ParticleSystem*>(system);
    self->Update(*self->m_Storage, false, false, self->m_CollisionBudget, self->m_FrameDeltaTime);
}

// The same three phases as a frame, run in a row on the calling thread. Skipping EndUpdate would
// leave planes, colliders and mesh data held and the spawn queue unrun.
void ParticleSystem::UpdateImmediate(bool fixedSteps, bool analytic, int32_t collisionBudget, float dt)
{
    BeginUpdate(fixedSteps, dt);
    Update(*m_Storage, fixedSteps, analytic, collisionBudget, dt);
    EndUpdate();
}

// The main-thread half before the job: copies or acquires what Update reads from other objects.
// EndUpdate gives these back, so the two must be paired.
void ParticleSystem::BeginUpdate(bool fixedSteps, float dt)
{
    PlaybackState& state = *m_State;
    // Stored before the matrix is refreshed, so the old position survives and Update can derive
    // the emitter velocity from the difference.
    state.previousEmitterPosition = state.localToWorld.GetPosition();
    UpdateEmitterMatrix();
    if (m_SubModule->enabled)
    {
        SubEmitterTargets targets;
        m_SubModule->GetTargets(targets);
        PrepareSubEmitters(targets, fixedSteps, dt);
    }
    // The planes and the trigger colliders are looked up here, on the main
    // thread, where loading cannot change the id map under the job.
    if (m_CollisionModule->enabled)
        m_CollisionModule->PreparePlanes(state);
    if (m_TriggerModule->enabled)
        m_TriggerModule->ResolveColliders(state);
    // Gravity is read here, on the main thread, and stays fixed for the jobs.
    state.frameGravity = m_InitialModule->GetGravity(*m_Settings, state);
    // Must precede the job, because UpdateBounds reads this copy and not the renderer.
    RefreshBoundsRenderer();
    if (m_ShapeModule.enabled)
        m_ShapeModule.AcquireMeshData(state.worldToLocal);
    // The wind areas and their transforms are read here, where nothing moves
    // them while the job runs.
    if (m_ExternalForcesModule->enabled)
    {
        ExternalForcesModule::PrepareWindRecords(*m_Settings, state);
        ExternalForcesModule::FillWindRecords(*m_Settings, state);
    }
}

ParticleArrayNeeds ParticleSystem::GetArrayNeeds() const
{
    // Gathers the module flags that decide which optional arrays the storage needs. A module that
    // starts to use an optional array has to be reflected here, or its update may find the array
    // absent.
    ParticleArrayNeeds needs;
    needs.initialEnabled = m_InitialModule->enabled;
    needs.initial3DRotation = m_InitialModule->rotation3D;
    needs.initial3DSize = m_InitialModule->size3D;
    needs.rotationEnabled = m_RotationModule->enabled;
    needs.rotationSeparateAxes = m_RotationModule->separateAxes;
    needs.rotationBySpeedEnabled = m_RotationBySpeedModule->enabled;
    needs.rotationBySpeedSeparateAxes = m_RotationBySpeedModule->separateAxes;
    needs.sizeEnabled = m_SizeModule->enabled;
    needs.sizeSeparateAxes = m_SizeModule->separateAxes;
    needs.sizeBySpeedEnabled = m_SizeBySpeedModule->enabled;
    needs.sizeBySpeedSeparateAxes = m_SizeBySpeedModule->separateAxes;
    needs.inheritVelocityEnabled = m_InheritVelocityModule->enabled;
    needs.inheritVelocityAtBirth = m_InheritVelocityModule->m_Mode == 0;
    needs.inheritVelocityCurveMode = m_InheritVelocityModule->m_Curve.minMaxState;
    return needs;
}

// The part that may run in a job: advances the system by dt scaled with its speed. It does not
// look up other objects; sends no messages itself; EndUpdate does that afterwards.
void ParticleSystem::Update(ParticleStorage& storage, bool fixedSteps, bool analytic, int32_t collisionBudget, float dt)
{
    PlaybackState& state = *m_State;
    state.collisionBudget = collisionBudget;
    // With no earlier position to compare with, the previous one is set to the current one, which
    // makes the first emitter velocity zero instead of a jump from an old place.
    if (state.firstUpdate)
    {
        state.previousEmitterPosition = state.localToWorld.GetPosition();
        if (state.cullTime == 0.0)
            state.delayRemaining = EvaluateStartDelay();
        state.firstUpdate = false;
    }
    // The threshold keeps the division below from blowing up on tiny steps; the last velocity is
    // then kept. Particles that follow the transform see an emitter at rest.
    if (dt > 0.0001f && state.playing)
    {
        state.emitterVelocity = m_Settings->moveWithTransform
                                    ? Vector3f(0.0f, 0.0f, 0.0f)
                                    : (state.localToWorld.GetPosition() - state.previousEmitterPosition) / dt;
    }
    ClearCollisionEvents(storage);
    // The arrays must exist before the steps, since the modules write to them through plain
    // pointers or indices.
    EnsureParticleArrays(storage, GetArrayNeeds());
    if (m_CollisionModule->enabled)
        CollisionModule::TransformPlanesToLocal(*m_Settings, state);
    // A negative speed counts as zero, so time does not run backwards.
    const float s = std::max(m_Settings->speed, 0.0f) * dt;
    const float step = SubStepLength(fixedSteps, s);
    // Written as a negation so that NaN is rejected as well. It also protects StepLoop from a step
    // too small to use up the accumulated time.
    if (!(step >= 0.00001f))
        return;
    if (state.playing)
    {
        // Time not used up by whole steps stays here for the next update. With fixed steps of
        // 0.02, an update of 0.05 runs two steps and leaves 0.01.
        state.accumulatedTime += s;
        // Emission type 1 emits once per update over the full interval. StepLoop excludes that
        // type, so its particles are not emitted twice.
        if (m_EmissionModule.m_Type == 1 && !state.stopEmitting)
            EmitOverDistance(s);
        StepLoop(step, analytic);
        // The loop has only recorded and aged the emissions in this mode; the particles themselves
        // are built here, once, before the bounds read them.
        if (analytic)
            RecreateFromEmissionEvents();
    }
    UpdateBounds();
}

void ParticleSystem::EnsureArraysForModules()
{
    EnsureParticleArrays(*m_Storage, GetArrayNeeds());
}

// Emits for the window from the current time to the time this update will reach. It is called
// before StepLoop, while state.time still marks the start of that window.
void ParticleSystem::EmitOverDistance(float s)
{
    PlaybackState& state = *m_State;
    const float length = m_Settings->lengthInSec;
    const float raw = state.time + state.accumulatedTime;
    // A looping system wraps the end into the loop, so it can be smaller than the start: at time
    // 4.9 of a 5 second loop, 0.2 more gives 0.1. A system without looping stops at its length.
    const float end = m_Settings->looping ? std::fmod(raw, length) : std::min(raw, length);
    int32_t spaced = 0;
    const int32_t total = EmissionCount(state.emissionState, spaced, state.emitterVelocity, state.time, end, s);
    if (total > 0)
        Emit(static_cast<size_t>(std::max(spaced, 0)), static_cast<size_t>(total), end, s, 0.0f);
}

// Cuts the update into equal parts of at most 0.03. For s = 0.1 the quotient 3.33 rounds up to 4,
// which gives steps of 0.025. Equal parts leave no short remainder, unlike a fixed 0.03. With
// fixed steps, s has no influence.
float ParticleSystem::SubStepLength(bool fixedSteps, float s) const
{
    if (fixedSteps)
        return GetTimeManager().GetFixedDeltaTime();
    if (s <= 0.03f)
        return s;
    return s / std::ceil(s / 0.03f);
}

// Widens the steps when a lot of time is pending, as after a prewarm or a long jump. With 12
// seconds pending and a step of 0.025, it takes steps of at least 1 until 10 are left, steps of at
// least 0.2 until 5 are left, then the normal step. The cap at the loop length matters because
// AdvanceTime wraps once per step.
float CatchUpStepLength(float accumulatedTime, float step, float previousStep, float lengthInSec)
{
    if (accumulatedTime > 10.0f)
        return std::min(std::max(previousStep, 1.0f), lengthInSec);
    if (accumulatedTime > 5.0f)
        return std::min(std::max(step, 0.2f), lengthInSec);
    return step;
}

void ParticleSystem::ApplyStartDelay(float& delay, float& x)
{
    if (!(delay > 0.0f))
        return;
    delay -= x;
    x = delay > 0.0f ? 0.0f : -delay;
    delay = std::max(delay, 0.0f);
}

void ParticleSystem::AdvanceTime(float g)
{
    PlaybackState& state = *m_State;
    const float length = m_Settings->lengthInSec;
    state.time += g;
    // Queued sub-emissions age with the system, so a request made in an early step is older by the
    // later steps when the queue is run.
    for (SpawnRequest& request : state.spawnQueue)
        request.age += g;
    if (!m_Settings->looping)
    {
        state.time = std::min(state.time, length);
    }
    else if (state.time > length)
    {
        // Subtracting keeps the overshoot: 4.99 plus 0.025 in a 5 second loop continues at 0.015.
        // One subtraction is enough as long as g does not exceed the length.
        state.time -= length;
        state.loopCount += 1;
    }
}

// Uses up the accumulated time in steps. A pass advances the clock, moves the existing particles,
// then emits the new ones, so a fresh particle is not also moved by the pass that created it.
void ParticleSystem::StepLoop(float step, bool analytic)
{
    PlaybackState& state = *m_State;
    // The delay applies at the start of the playback. While it lasts it swallows the accumulated
    // time, and the loop below does not run.
    if (state.time == 0.0f)
        ApplyStartDelay(state.delayRemaining, state.accumulatedTime);
    const float t0 = state.time;
    float g = step;
    while (state.accumulatedTime >= g)
    {
        // The length is chosen anew in each pass, so the steps shrink back to normal as the
        // pending time falls.
        g = CatchUpStepLength(state.accumulatedTime, step, g, m_Settings->lengthInSec);
        // Kept for two uses: the number of passes still to come, and the test at the end of the
        // pass that time has really gone down.
        const float before = state.accumulatedTime;
        const float tb = state.time;
        AdvanceTime(g);
        const float ta = state.time;
        if (ta >= m_Settings->lengthInSec && !m_Settings->looping)
            Stop();
        if (analytic)
        {
            // Recorded emissions take the place of particles here, so ageing them is all the
            // simulation this mode needs per step.
            for (ParticleEmissionEvent& event : state.emissionEvents)
                event.age += g;
        }
        else
            SimulateStep(0, nullptr, g);
        if (m_EmissionModule.m_Type != 1 && !state.stopEmitting)
        {
            float o = g;
            if (t0 == 0.0f)
                ApplyStartDelay(state.delayRemaining, o);
            if (o > 0.0f)
            {
                int32_t spaced = 0;
                const int32_t total = EmissionCount(state.emissionState, spaced, state.emitterVelocity, tb, ta, o);
                if (analytic)
                {
                    if (total > 0)
                        RecordEmission(spaced, total, ta, o);
                }
                else if (total > 0)
                {
                    // Counts the whole steps that come after this one. With 0.1 pending and g =
                    // 0.03, 3.33 - 1 rounds down to 2: this pass leaves 0.07, the next two leave
                    // 0.04 and 0.01.
                    const float following = std::max(std::floor(before / g - 1.0f), 0.0f);
                    Emit(static_cast<size_t>(std::max(spaced, 0)), static_cast<size_t>(total), ta, o, following);
                }
            }
        }
        state.accumulatedTime -= g;
        // The wind reads the bounds, so they follow the particles between passes.
        if (!analytic && m_ExternalForcesModule->enabled && state.accumulatedTime >= g)
            UpdateBounds();
        // At large times the subtraction may round back to the same value:
        // such a pass can never end the loop, so the rest is dropped.
        if (!(state.accumulatedTime < before))
        {
            state.accumulatedTime = 0.0f;
            break;
        }
    }
}

// One simulation step over the particles from first on: velocities, then movement and deaths, then
// the modules that need the new positions.
void ParticleSystem::SimulateStep(size_t first, size_t* liveCount, float g)
{
    ParticleStorage& storage = *m_Storage;
    UpdateModules(first, storage.GetParticleCount(), g);
    const size_t before = storage.GetParticleCount();
    Integrate(first, g);
    UpdatePostModules(first, g);
    // Lowers the caller's count by the particles the step removed: from 100 down to 97 takes off
    // 3. The inner minimum makes growth of the storage count as no loss, and the outer one keeps
    // the unsigned value from wrapping below zero.
    if (liveCount != nullptr)
        *liveCount -= std::min(*liveCount, before - std::min(before, storage.GetParticleCount()));
}

// These run after the movement, so births, collisions and triggers see where the particles are
// now. The trigger comes last and therefore tests the positions and velocities the collision step
// left.
void ParticleSystem::UpdatePostModules(size_t first, float g)
{
    ParticleStorage& storage = *m_Storage;
    PlaybackState& state = *m_State;
    if (m_SubModule->enabled)
        SubModule::EmitOnBirth(*m_Settings, state, storage, first, storage.GetParticleCount(), g);
    if (m_CollisionModule->enabled)
        m_CollisionModule->Update(*m_Settings, state, storage, first, g);
    if (m_TriggerModule->enabled)
        m_TriggerModule->Update(*m_Settings, state, storage, first, g);
}

// The order is part of the result. The initial module comes first and may reset the spin that the
// rotation modules then add to; the clamp follows the velocity and force modules, so it limits
// what they produced; rotation by speed runs after the clamp.
void ParticleSystem::UpdateModules(size_t first, size_t end, float g)
{
    const bool resetSpin = m_RotationModule->enabled || m_RotationBySpeedModule->enabled;
    ParticleStorage& storage = *m_Storage;
    const PlaybackState& state = *m_State;
    const ParticleSystemMainSettings& settings = *m_Settings;
    const float share = m_InitialModule->randomizeRotationDirection;
    m_InitialModule->Update(storage, first, end, resetSpin, state.frameGravity, g);
    if (m_RotationModule->enabled)
        m_RotationModule->Update(settings, state, storage, first, end, share);
    if (m_VelocityModule->enabled)
        m_VelocityModule->Update(settings, state, storage, first, end);
    if (m_InheritVelocityModule->enabled)
        m_InheritVelocityModule->Update(settings, state, storage, first, end);
    if (m_ForceModule->enabled)
        m_ForceModule->Update(settings, state, storage, first, end, g);
    if (m_ExternalForcesModule->enabled)
        m_ExternalForcesModule->Update(settings, state, storage, first, end, g);
    if (m_ClampVelocityModule->enabled)
        m_ClampVelocityModule->Update(settings, state, storage, first, end, g);
    if (m_RotationBySpeedModule->enabled)
        m_RotationBySpeedModule->Update(settings, state, storage, first, end, share);
}

// Moves, ages and removes particles, then turns the survivors. The restrict pointers promise that
// these arrays do not overlap, and they are not used again after the removal.
void ParticleSystem::Integrate(size_t first, float g)
{
    ParticleStorage& storage = *m_Storage;
    size_t count = storage.GetParticleCount();
    float* __restrict px = storage.positionX.data();
    float* __restrict py = storage.positionY.data();
    float* __restrict pz = storage.positionZ.data();
    const float* __restrict vx = storage.velocityX.data();
    const float* __restrict vy = storage.velocityY.data();
    const float* __restrict vz = storage.velocityZ.data();
    const float* __restrict ax = storage.animatedVelocityX.data();
    const float* __restrict ay = storage.animatedVelocityY.data();
    const float* __restrict az = storage.animatedVelocityZ.data();
    float* __restrict age = storage.age.data();
    const float* __restrict inv = storage.invStartLifetime.data();
    // Age is counted in percent of the lifetime. A step of 0.025 is 2.5 here, and with a 2 second
    // lifetime (inverse 0.5) the age grows by 1.25.
    const float ageStep = g * 100.0f;
    // Four particles at a time, then the rest one by one; both do the same
    // operations in the same order, so the results do not depend on the split.
    const __m128 step4 = _mm_set1_ps(g);
    const __m128 ageStep4 = _mm_set1_ps(ageStep);
    const __m128 limit4 = _mm_set1_ps(100.0f);
    __m128 dead4 = _mm_setzero_ps();
    size_t i = first;
    // Unaligned loads are needed, as first can be any index and not just a multiple of four.
    for (; i + 4 <= count; i += 4)
    {
        _mm_storeu_ps(px + i, _mm_add_ps(_mm_loadu_ps(px + i),
                                         _mm_mul_ps(_mm_add_ps(_mm_loadu_ps(vx + i), _mm_loadu_ps(ax + i)), step4)));
        _mm_storeu_ps(py + i, _mm_add_ps(_mm_loadu_ps(py + i),
                                         _mm_mul_ps(_mm_add_ps(_mm_loadu_ps(vy + i), _mm_loadu_ps(ay + i)), step4)));
        _mm_storeu_ps(pz + i, _mm_add_ps(_mm_loadu_ps(pz + i),
                                         _mm_mul_ps(_mm_add_ps(_mm_loadu_ps(vz + i), _mm_loadu_ps(az + i)), step4)));
        const __m128 a = _mm_add_ps(_mm_loadu_ps(age + i), _mm_mul_ps(ageStep4, _mm_loadu_ps(inv + i)));
        _mm_storeu_ps(age + i, a);
        // Deaths are merely noted here. The slower removal loop, which changes the order of the
        // work, runs only if some age went past 100.
        dead4 = _mm_or_ps(dead4, _mm_cmpgt_ps(a, limit4));
    }
    bool anyDead = _mm_movemask_ps(dead4) != 0;
    for (; i < count; ++i)
    {
        px[i] = px[i] + (vx[i] + ax[i]) * g;
        py[i] = py[i] + (vy[i] + ay[i]) * g;
        pz[i] = pz[i] + (vz[i] + az[i]) * g;
        age[i] = age[i] + ageStep * inv[i];
        anyDead |= age[i] > 100.0f;
    }
    if (anyDead)
    {
        // KillParticle lowers count through the reference. The index stays put after a kill, so
        // whatever then sits in the slot is tested too.
        for (size_t i = first; i < count;)
        {
            if (storage.age[i] > 100.0f)
                KillParticle(i, count);
            else
                ++i;
        }
        storage.Resize(count);
    }
    // Rotation runs after the removal, so it covers the reduced count and no dead particle.
    if (storage.hasRotationSpeed)
    {
        for (size_t i = first; i < count; ++i)
            storage.rotationZ[i] += storage.angularVelocityZ[i] * g;
        if (storage.has3DRotation)
        {
            for (size_t i = first; i < count; ++i)
            {
                storage.rotationX[i] += storage.angularVelocityX[i] * g;
                storage.rotationY[i] += storage.angularVelocityY[i] * g;
            }
        }
    }
}

// The main-thread half after the job: messages, sub-emissions, release of what BeginUpdate took,
// and the bounds. The messages go first, because their handlers may read the collision and trigger
// results that are cleared below.
void ParticleSystem::EndUpdate()
{
    ParticleStorage& storage = *m_Storage;
    PlaybackState& state = *m_State;
    {
        // Handlers may destroy objects: destruction waits for the finish.
        const bool previous = GetDisableImmediateDestruction();
        SetDisableImmediateDestruction(true);
        if (m_CollisionModule->enabled && m_CollisionModule->collisionMessages)
            SendCollisionMessages(storage, *this);
        if (m_TriggerModule->enabled)
            SendTriggerMessage(*this, *m_Settings, state, storage);
        SetDisableImmediateDestruction(previous);
    }
    ClearTriggerLists(storage);
    if (!state.spawnQueue.empty())
    {
        // The targets are looked up again instead of reused from BeginUpdate, since the handlers
        // that just ran may have changed the sub-emitters.
        SubEmitterTargets targets;
        m_SubModule->GetTargets(targets);
        RunSpawnQueue(targets);
    }
    FreeSubEmitters();
    // From here on the raw pointers gathered for the job are dropped, so none is carried over to
    // the next frame.
    CollisionModule::ReleasePlanes(state);
    TriggerModule::ReleaseColliders(state);
    ExternalForcesModule::ReleaseWindRecords(*m_State);
    m_ShapeModule.ReleaseMeshData();
    HandBoundsToRenderer();
    if (m_State->scalingChanged)
    {
        // Cleared before the notification, so a scale change raised by its receivers is kept for
        // the next finish.
        m_State->scalingChanged = false;
        GameObject* gameObject = GetGameObjectPtr();
        if (Transform* transform = gameObject != nullptr ? gameObject->QueryTransform() : nullptr)
            transform->NotifyChanged(ChangeScale);
    }
}

// Estimates a particle count for the coming update without changing the system: the emission state
// is a local scratch and the generator a copy. A step too small to simulate gives 0.
size_t ParticleSystem::EstimateBirths(bool fixedSteps, float dt)
{
    const float d = SubStepLength(fixedSteps, dt) * m_Settings->speed;
    if (!(d >= 0.0001f))
        return 0;
    // The running count e starts at the live particles, and sum adds e after each step. With 10
    // live and 3 births in each of two steps, e goes 13, 16, sum is 29 and the result is 16 + 29 +
    // 5 = 50.
    size_t e = m_Storage->GetParticleCount();
    size_t sum = 0;
    if (d <= dt)
    {
        const float length = m_Settings->lengthInSec;
        float scratch[2] = {0.0f, 0.0f};
        // The module's generator is not advanced by an estimate.
        Rand rand = m_EmissionModule.random;
        float previousEnd = m_State->time;
        float r = dt;
        do
        {
            const float rBefore = r;
            r -= d;
            // Stops when the subtraction no longer changes r, which a large r and a small d can
            // cause through rounding.
            if (!(r < rBefore))
                break;
            const float rawEnd = previousEnd + (dt - r);
            float end;
            float duration;
            if (m_Settings->looping)
            {
                end = std::fmod(rawEnd, length);
                duration = d;
            }
            else
            {
                end = std::min(rawEnd, length);
                duration = end - previousEnd;
            }
            e += static_cast<size_t>(std::max(
                m_EmissionModule.Emit(scratch, rand, m_State->emitterVelocity, previousEnd, end, duration, length)
                    .total,
                0));
            sum += e;
            previousEnd = end;
        } while (r >= d);
    }
    return e + sum + 5;
}

void ParticleSystem::RefreshBoundsRenderer()
{
    ParticleBoundsRenderer& info = m_State->boundsRenderer;
    const GameObject* gameObject = GetGameObjectPtr();
    const auto* renderer = gameObject != nullptr ? static_cast<const ParticleSystemRenderer*>(
                                                       gameObject->QueryComponentExactClassID(kRendererClassID))
                                                 : nullptr;
    // Reset first, so a removed renderer leaves present at false and no values of the old one.
    info = ParticleBoundsRenderer();
    if (renderer == nullptr)
        return;
    info.present = true;
    info.renderMode = renderer->GetRenderMode();
    info.velocityScale = renderer->GetVelocityScale();
    info.lengthScale = renderer->GetLengthScale();
    info.meshExtent = renderer->GetMaxMeshExtent();
    info.pivot = renderer->GetPivot();
}

namespace
{
inline float HighestOfCurve(const MinMaxCurve& curve)
{
    // Takes the larger of the two ends, whichever field holds it.
    const MinMaxRange r = curve.FindMinMax();
    return std::max(r.low, r.high);
}

// The highest value of the x curve, or of all three with 3D sizes.
inline float HighestOfSizeCurves(const MinMaxCurve& curve, const MinMaxCurve& y, const MinMaxCurve& z, bool sizes3D)
{
    float h = HighestOfCurve(curve);
    if (sizes3D)
        h = std::max({h, HighestOfCurve(y), HighestOfCurve(z)});
    return h;
}
} // namespace

// Computes the box in the space the particles are simulated in; GetWorldBounds transforms it if
// needed. The box comes either from the settings, without looking at particles, or from the
// particle positions. A margin for size, mesh and pivot is then added on all sides. With neither
// source the corners stay at zero and the margin alone remains.
void ParticleSystem::UpdateBounds()
{
    PlaybackState& state = *m_State;
    ParticleStorage& storage = *m_Storage;
    const ParticleBoundsRenderer& renderer = state.boundsRenderer;
    const bool stretched = renderer.present && renderer.renderMode == kParticleStretchedBillboard;
    const size_t count = storage.GetParticleCount();
    Vector3f low(0.0f, 0.0f, 0.0f), high(0.0f, 0.0f, 0.0f);
    if (!stretched && state.proceduralAllowed && !state.proceduralSuspended)
    {
        // Estimated from the settings: the travel along the forward axis,
        // the shape, gravity and the closed-form modules over the longest life.
        const InitialModule& initial = *m_InitialModule;
        // The longest lifetime gives the farthest travel. Speeds of -1 to 3 over 2 seconds give -2
        // and 6; zero is included because particles start at the emitter.
        const float L = HighestOfCurve(initial.startLifetime);
        const MinMaxRange speed = initial.startSpeed.FindMinMax();
        const float d0 = L * speed.low, d1 = L * speed.high;
        low.z = std::min({0.0f, d0, d1});
        high.z = std::max({0.0f, d0, d1});
        if (m_ShapeModule.enabled)
            m_ShapeModule.CalculateBounds(low, high, state.shapeScale, std::min(d0, d1), std::max(d0, d1));
        // The gravity read on the main thread before the jobs.
        const Vector3f G = state.frameGravity;
        // The fall from rest over the longest life. With -9.81 on y and 2 seconds this is -19.62,
        // which lowers low.y and leaves high.y alone.
        const Vector3f h = G * (L * L * 0.5f);
        low += Vector3f(std::min(h.x, 0.0f), std::min(h.y, 0.0f), std::min(h.z, 0.0f));
        high += Vector3f(std::max(h.x, 0.0f), std::max(h.y, 0.0f), std::max(h.z, 0.0f));
        // A module's displacement is 0 at birth, so its box always holds 0:
        // a velocity that is positive throughout still leaves new particles
        // at the emitter.
        Vector3f moduleMin, moduleMax;
        auto addDisplacement = [&low, &high, &moduleMin, &moduleMax]()
        {
            low += Vector3f(std::min(moduleMin.x, 0.0f), std::min(moduleMin.y, 0.0f), std::min(moduleMin.z, 0.0f));
            high += Vector3f(std::max(moduleMax.x, 0.0f), std::max(moduleMax.y, 0.0f), std::max(moduleMax.z, 0.0f));
        };
        if (m_VelocityModule->enabled)
        {
            m_VelocityModule->CalculateBounds(moduleMin, moduleMax, state.worldToLocal, L);
            addDisplacement();
        }
        if (m_ForceModule->enabled)
        {
            m_ForceModule->CalculateBounds(moduleMin, moduleMax, state.worldToLocal, L);
            addDisplacement();
        }
    }
    else if (count > 0)
    {
        // The slots up to the next multiple of four copy the last particle,
        // so groups of four never read stale data.
        const size_t padded = std::min((count + 3) & ~size_t(3), storage.GetCapacity());
        if (padded > count)
        {
            auto pad = [count, padded](dynamic_array<float>& a)
            {
                float* data = a.data();
                for (size_t i = count; i < padded; ++i)
                    data[i] = data[count - 1];
            };
            for (dynamic_array<float>* a :
                 {&storage.positionX, &storage.positionY, &storage.positionZ, &storage.velocityX, &storage.velocityY,
                  &storage.velocityZ, &storage.animatedVelocityX, &storage.animatedVelocityY,
                  &storage.animatedVelocityZ, &storage.sizeX})
                pad(*a);
            if (storage.has3DSize)
            {
                pad(storage.sizeY);
                pad(storage.sizeZ);
            }
        }
        const float* px = storage.positionX.data();
        const float* py = storage.positionY.data();
        const float* pz = storage.positionZ.data();
        const size_t groups = padded & ~size_t(3);
        // Starts from the first particle and not from zero, so a distant cloud does not stretch
        // its box to the origin.
        __m128 lx = _mm_set1_ps(px[0]), ly = _mm_set1_ps(py[0]), lz = _mm_set1_ps(pz[0]);
        __m128 hx = lx, hy = ly, hz = lz;
        size_t i = 0;
        for (; i < groups; i += 4)
        {
            const __m128 x = _mm_loadu_ps(px + i), y = _mm_loadu_ps(py + i), z = _mm_loadu_ps(pz + i);
            lx = _mm_min_ps(lx, x), ly = _mm_min_ps(ly, y), lz = _mm_min_ps(lz, z);
            hx = _mm_max_ps(hx, x), hy = _mm_max_ps(hy, y), hz = _mm_max_ps(hz, z);
        }
        // The aligned store instructions require 16-byte alignment of this array.
        alignas(16) float v[6][4];
        _mm_store_ps(v[0], lx), _mm_store_ps(v[1], ly), _mm_store_ps(v[2], lz);
        _mm_store_ps(v[3], hx), _mm_store_ps(v[4], hy), _mm_store_ps(v[5], hz);
        low = Vector3f(std::min({v[0][0], v[0][1], v[0][2], v[0][3]}), std::min({v[1][0], v[1][1], v[1][2], v[1][3]}),
                       std::min({v[2][0], v[2][1], v[2][2], v[2][3]}));
        high = Vector3f(std::max({v[3][0], v[3][1], v[3][2], v[3][3]}), std::max({v[4][0], v[4][1], v[4][2], v[4][3]}),
                        std::max({v[5][0], v[5][1], v[5][2], v[5][3]}));
        auto include = [&low, &high](const Vector3f& p)
        {
            low = Vector3f(std::min(low.x, p.x), std::min(low.y, p.y), std::min(low.z, p.z));
            high = Vector3f(std::max(high.x, p.x), std::max(high.y, p.y), std::max(high.z, p.z));
        };
        // A capacity short of whole groups leaves the last particles to one-by-one.
        for (; i < count; ++i)
            include(Vector3f(px[i], py[i], pz[i]));
        if (stretched)
        {
            // The tails reach back along each particle's velocity.
            for (size_t p = 0; p < count; ++p)
            {
                const Vector3f vel(storage.velocityX[p] + storage.animatedVelocityX[p],
                                   storage.velocityY[p] + storage.animatedVelocityY[p],
                                   storage.velocityZ[p] + storage.animatedVelocityZ[p]);
                // The length term divides by the speed, so particles almost at rest get none. With
                // speed 4, size 0.5, length scale 2 and velocity scale 0.1, the factor is 0.1 +
                // 0.25, and the tail ends 1.4 behind the particle.
                const float sq = SqrMagnitude(vel);
                const float lengthTerm = sq > 0.00001f ? storage.sizeX[p] * renderer.lengthScale / std::sqrt(sq) : 0.0f;
                include(Vector3f(px[p], py[p], pz[p]) - vel * (renderer.velocityScale + lengthTerm));
            }
        }
    }

    // The size margin: the largest size a particle may be drawn at.
    const InitialModule& initial = *m_InitialModule;
    // Uses the highest values of the curves, so the margin holds for the largest particle rather
    // than being measured per particle. Start size 2 gives 1.42 after the factor, and a size curve
    // peaking at 1.5 makes it 2.13.
    float margin = HighestOfSizeCurves(initial.startSize, initial.startSizeY, initial.startSizeZ, storage.has3DSize);
    margin *= 0.71f;
    if (m_SizeModule->enabled)
        margin *= HighestOfSizeCurves(m_SizeModule->curve, m_SizeModule->y, m_SizeModule->z, storage.has3DSize);
    if (m_SizeBySpeedModule->enabled)
        margin *= HighestOfSizeCurves(m_SizeBySpeedModule->curve, m_SizeBySpeedModule->y, m_SizeBySpeedModule->z,
                                      storage.has3DSize);
    // Sizes set by script bypass the curves, so they act as a lower limit for the margin.
    margin = std::max(margin, state.maxScriptedSize);
    // An extent of 0 is passed over, as multiplying by it would remove the margin altogether.
    if (renderer.present && renderer.renderMode == kParticleMeshParticles && renderer.meshExtent != 0.0f)
        margin *= renderer.meshExtent;
    if (renderer.present)
        margin += std::max({std::fabs(renderer.pivot.x), std::fabs(renderer.pivot.y), std::fabs(renderer.pivot.z)});
    // Damaged settings never make the box undefined.
    if (!std::isfinite(margin) || margin < 0.0f)
        margin = 0.0f;
    state.boundsMin = low - Vector3f(margin, margin, margin);
    state.boundsMax = high + Vector3f(margin, margin, margin);
}

// The stored corners become a centre and half extents. Particles simulated in world space need
// nothing more; otherwise the transformed box encloses the rotated one, so it may be larger.
AABB ParticleSystem::GetWorldBounds() const
{
    const PlaybackState& state = *m_State;
    AABB box((state.boundsMin + state.boundsMax) * 0.5f, (state.boundsMax - state.boundsMin) * 0.5f);
    if (!m_Settings->moveWithTransform)
        return box;
    AABB world;
    TransformAABB(box, state.localToWorld, world);
    return world;
}

// Done in EndUpdate on the main thread, since it reaches into another component.
void ParticleSystem::HandBoundsToRenderer()
{
    GameObject* gameObject = GetGameObjectPtr();
    if (auto* renderer = gameObject != nullptr ? static_cast<ParticleSystemRenderer*>(
                                                     gameObject->QueryComponentExactClassID(kRendererClassID))
                                               : nullptr)
        renderer->SetWorldBounds(GetWorldBounds());
}

void ParticleSystem::StartInitialModule(size_t first, float t)
{
    Matrix4x4f identity;
    identity.SetIdentity();
    // Particles that follow the transform start in its own space, so no matrix is applied; the
    // others are placed in world space at birth.
    const Matrix4x4f& matrix = m_Settings->moveWithTransform ? identity : m_State->localToWorld;
    m_InitialModule->Start(*m_Settings, *m_Storage, matrix, first, t);
}

// ---------------------------------------------------------------------------
// Analytic simulation: emissions recorded, particles re-created in closed form.

void ParticleSystem::RecordEmission(int32_t spacedCount, int32_t count, float emissionTime, float stepLength)
{
    PlaybackState& state = *m_State;
    int64_t recorded = 0;
    for (const ParticleEmissionEvent& event : state.emissionEvents)
        recorded += event.count;
    const int64_t cap = std::max<int64_t>(m_InitialModule->maxNumParticles, 0);
    // With a limit of 100, 95 already recorded and 10 new, this is min(100, 105) - 95 = 5. The
    // 64-bit sums cannot overflow from adding two 32-bit counts.
    const int64_t n = std::min<int64_t>(cap, int64_t(count) + recorded) - recorded;
    if (n <= 0)
        return;
    // The carry and the interval are stored with the event, because the emission state moves on
    // and RecreateFromEmissionEvents needs them to space the births.
    state.emissionEvents.push_back(ParticleEmissionEvent{emissionTime, 0.0f, state.emissionState[1],
                                                         state.emissionState[0] * stepLength,
                                                         static_cast<int32_t>(n), spacedCount});
}

// Rebuilds the particles from scratch out of the recorded emissions. Position and velocity follow
// directly from the time since birth, so the cost does not depend on how many steps were skipped.
// The rotation, velocity and force modules add their closed forms at the end, on top of the
// ballistic result.
void ParticleSystem::RecreateFromEmissionEvents()
{
    PlaybackState& state = *m_State;
    dynamic_array<ParticleEmissionEvent>& events = state.emissionEvents;
    if (events.empty())
        return;
    ParticleStorage& storage = *m_Storage;
    const Vector3f G = state.frameGravity;
    int64_t total = 0;
    for (const ParticleEmissionEvent& event : events)
        total += event.count;
    storage.Resize(0);
    // Rounds up to a multiple of 64, so 70 becomes 128, and reserves once before the events append
    // their particles.
    const size_t reserve = (static_cast<size_t>(std::min<int64_t>(total, INT32_MAX)) + 63) & ~size_t(63);
    storage.Reserve(reserve);
    EnsureParticleArrays(storage, GetArrayNeeds());
    std::vector<size_t> firstOf(events.size());
    for (size_t e = 0; e < events.size(); ++e)
    {
        // Marks where the event's particles begin. An event may yield fewer particles than it
        // recorded, so the ranges cannot be derived from the counts.
        firstOf[e] = storage.GetParticleCount();
        m_InitialModule->GenerateProcedural(*m_Settings, state, storage, events[e]);
    }
    const size_t finalCount = storage.GetParticleCount();
    if (m_ShapeModule.enabled)
    {
        Matrix4x4f identity;
        identity.SetIdentity();
        // Runs over all new particles before the speed is applied, because the loop below scales
        // the velocity found in the storage.
        m_ShapeModule.Start(*m_Settings, state, storage, m_Settings->moveWithTransform ? identity : state.localToWorld,
                            0, true);
    }
    MinMaxCurve& speed = m_InitialModule->startSpeed;
    for (size_t e = 0; e < events.size(); ++e)
    {
        const ParticleEmissionEvent& event = events[e];
        const size_t end = e + 1 < events.size() ? firstOf[e + 1] : finalCount;
        // The start speed curve is read at the moment of emission, not at the current time. The
        // random part comes from the particle's seed, so the same seed gives the same speed at
        // each rebuild.
        const float u = event.time / m_Settings->lengthInSec;
        for (size_t p = firstOf[e]; p < end; ++p)
        {
            const size_t i = p - firstOf[e];
            const float s =
                speed.Evaluate(u, SeededDrawFraction(storage.randomSeed[p], InitialModule::kStartSpeedDrawConstant));
            Vector3f v(storage.velocityX[p] * s, storage.velocityY[p] * s, storage.velocityZ[p] * s);
            // The first spacedCount particles were born at intervals within the step, the rest
            // together at its end. With age 0.5, carry 0.25 and interval 0.01, particle 2 is 0.5 +
            // 2.25 * 0.01 = 0.5225 seconds old.
            const float T = static_cast<int64_t>(i) < event.spacedCount
                                ? event.age + (static_cast<float>(i) + event.carry) * event.interval
                                : event.age;
            // Constant acceleration in closed form. With velocity 4, gravity -10 and T = 0.5, the
            // particle moves 2 - 1.25 = 0.75 and its velocity becomes -1. The position uses the
            // birth velocity, so gravity is added to v afterwards.
            storage.positionX[p] += v.x * T + 0.5f * G.x * T * T;
            storage.positionY[p] += v.y * T + 0.5f * G.y * T * T;
            storage.positionZ[p] += v.z * T + 0.5f * G.z * T * T;
            v += G * T;
            storage.velocityX[p] = v.x;
            storage.velocityY[p] = v.y;
            storage.velocityZ[p] = v.z;
        }
    }
    // The trailing emissions that left no particle are dropped.
    for (size_t e = 0; e < events.size();)
    {
        // The starts do not decrease, so the matching events form the tail and the swap with the
        // last one keeps the others in order. With starts 0, 3, 7, 7 and a final count of 7, the
        // last two go. An empty event between filled ones stays.
        if (firstOf[e] == finalCount)
        {
            events[e] = events.back();
            firstOf[e] = firstOf.back();
            events.pop_back();
            firstOf.pop_back();
        }
        else
            ++e;
    }
    if (m_RotationModule->enabled)
        m_RotationModule->UpdateProcedural(state, storage, m_InitialModule->randomizeRotationDirection);
    if (m_VelocityModule->enabled)
        m_VelocityModule->UpdateProcedural(*m_Settings, state, storage);
    if (m_ForceModule->enabled)
        m_ForceModule->UpdateProcedural(*m_Settings, state, storage);
}
