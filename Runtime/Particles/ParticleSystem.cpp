/*
 * Builds and tears down a particle system component, decides when it plays, and keeps it
 * registered for the frame update while it has work to do. Play, Stop and Clear steer a shared
 * PlaybackState, and the visibility callbacks pause a system that can be computed in closed form
 * and later simulate the time it missed. Listing goes through an index stored in the component, so
 * it must leave the update list before it is freed. The particle storage and the render-side
 * modules live under one reference count and can outlast the component. Code that touches storage,
 * settings or hierarchy while frame jobs may run calls SyncJobs first.
 */
#include "Runtime/Particles/ParticleSystem.h"

#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Objects/ComponentRules.h"
#include "Runtime/Objects/MessageIdentifier.h"
#include "Runtime/Objects/TimeManager.h"
#include "Runtime/Objects/Transform.h"
#include "Runtime/Objects/TransformHierarchy.h"
#include "Runtime/Particles/ParticleSystemRenderer.h"
#include "Runtime/Particles/ParticleUpdateList.h"
#include "Runtime/Serialization/TransferFunctions.h"

#include <algorithm>
#include <cmath>
#include <ctime>
#include <string>

KAVEL_IMPLEMENT_CLASS(ParticleSystem)

PlaybackState::PlaybackState()
    : accumulatedTime(0.0f), delayRemaining(0.0f), playing(false), needRestart(true), stopEmitting(false),
      collisionBudget(0), isSubEmitter(false), proceduralAllowed(true), proceduralSuspended(false),
      scalingChanged(false), culled(false), firstUpdate(true), cullTime(0.0), stopTime(0.0), loopCount(0),
      previousEmitterPosition(0.0f, 0.0f, 0.0f), emitterVelocity(0.0f, 0.0f, 0.0f), shapeScale(1.0f, 1.0f, 1.0f),
      emitterScale(1.0f, 1.0f, 1.0f), boundsMin(0.0f, 0.0f, 0.0f), boundsMax(0.0f, 0.0f, 0.0f), maxScriptedSize(0.0f),
      time(0.0f), emissionEvents(kMemDynamicArray), emissionState{0.0f, 0.0f}, subEmitters{}, subEmitterCounts{},
      spawnQueue(kMemTempAlloc), spawnQueueCapacity(0), frameGravity(0.0f, 0.0f, 0.0f),
      windRecords(nullptr), windRecordCount(0), windTime(0.0f), collisionPlanes(kMemTempAlloc), collisionCursor(0),
      triggerColliders{}, triggerColliderCount(0), triggerColliders2D{}, triggerCollider2DCount(0)
{
    // The initialiser list leaves both matrices out, so they start as identity here and stay so
    // until UpdateEmitterMatrix first fills them.
    localToWorld.SetIdentity();
    worldToLocal.SetIdentity();
}

PlaybackState::~PlaybackState()
{
    // Snapshots normally live for one frame. A state destroyed in the middle of a frame still owns
    // them, and empty slots are null, which delete[] accepts.
    for (SubEmitterSnapshot* snapshots : subEmitters)
        delete[] snapshots;
    // The wind records are a raw pointer with no destructor of its own, so the module that manages
    // them releases them here.
    ExternalForcesModule::ReleaseWindRecords(*this);
}

// Every owned pointer starts as null and the list index as -1, meaning not listed. The null
// pointers matter for the failure path in the body.
ParticleSystem::ParticleSystem(MemLabelId label, ObjectCreationMode mode)
    : Component(label, mode), m_Storage(nullptr), m_Settings(nullptr), m_State(nullptr), m_InitialModule(nullptr),
      m_SizeModule(nullptr), m_RotationModule(nullptr), m_ColorModule(nullptr), m_UVModule(nullptr),
      m_VelocityModule(nullptr), m_InheritVelocityModule(nullptr), m_ForceModule(nullptr),
      m_ExternalForcesModule(nullptr), m_ClampVelocityModule(nullptr), m_SizeBySpeedModule(nullptr),
      m_RotationBySpeedModule(nullptr), m_ColorBySpeedModule(nullptr), m_CollisionModule(nullptr),
      m_TriggerModule(nullptr), m_SubModule(nullptr), m_FrameDeltaTime(1.0f), m_LastCollisionQuality(0),
      m_CollisionSkipPeriod(0), m_CollisionSkipCountdown(0), m_CollisionBudget(0), m_ListIndex(-1)
{
    // A destructor does not run for an object whose constructor throws, so the parts built so far
    // must be freed by hand. Deleting the pointers that are still null does nothing.
    try
    {
        m_State = new PlaybackState();
        m_Settings = new ParticleSystemMainSettings();
        m_InitialModule = new InitialModule();
        m_SizeModule = new SizeModule();
        m_RotationModule = new RotationModule();
        m_ColorModule = new ColorModule();
        m_UVModule = new UVModule();
        m_VelocityModule = new VelocityModule();
        m_InheritVelocityModule = new InheritVelocityModule();
        m_ForceModule = new ForceModule();
        m_ExternalForcesModule = new ExternalForcesModule();
        m_ClampVelocityModule = new ClampVelocityModule();
        m_SizeBySpeedModule = new SizeBySpeedModule();
        m_RotationBySpeedModule = new RotationBySpeedModule();
        m_ColorBySpeedModule = new ColorBySpeedModule();
        m_CollisionModule = new CollisionModule();
        m_TriggerModule = new TriggerModule();
        m_SubModule = new SubModule();
        m_Storage = new ParticleStorage();
    }
    catch (...)
    {
        DeleteOwnedParts();
        // Deletes directly instead of dropping a reference, because m_Storage is created last and
        // is still null if an earlier allocation threw.
        DeleteRenderSideParts();
        throw;
    }
}

// Frees only what no geometry job reads. The render-side modules are left alone since another
// holder may still use them. The pointers are not reset, so this may run only once per object.
void ParticleSystem::DeleteOwnedParts()
{
    delete m_State;
    delete m_Settings;
    delete m_VelocityModule;
    delete m_InheritVelocityModule;
    delete m_ForceModule;
    delete m_ExternalForcesModule;
    delete m_ClampVelocityModule;
    delete m_CollisionModule;
    delete m_TriggerModule;
    delete m_SubModule;
}

// Copies pointers without taking a reference. The braces fill ParticleRenderParts by position, so
// a field added to the struct needs its entry at the same place here.
ParticleRenderParts ParticleSystem::GetRenderParts() const
{
    return ParticleRenderParts{m_Storage,           m_InitialModule,         m_SizeModule,
                               m_RotationModule,    m_ColorModule,           m_UVModule,
                               m_SizeBySpeedModule, m_RotationBySpeedModule, m_ColorBySpeedModule};
}

void ParticleSystem::DeleteRenderSideParts()
{
    DeleteParticleRenderParts(GetRenderParts());
}

// The one count in the storage stands for all nine objects, so a single AddRef keeps the modules
// alive too. Each call must be paired with one ReleaseParticleRenderParts.
ParticleRenderParts ParticleSystem::AcquireRenderParts()
{
    m_Storage->AddRef();
    return GetRenderParts();
}

// Ignores the reference count, so call it only after Release has reported the last reference, or
// from a constructor that failed before the parts were shared.
void DeleteParticleRenderParts(const ParticleRenderParts& parts)
{
    delete parts.colorModule;
    delete parts.colorBySpeedModule;
    delete parts.initialModule;
    delete parts.rotationModule;
    delete parts.rotationBySpeedModule;
    delete parts.sizeModule;
    delete parts.sizeBySpeedModule;
    delete parts.uvModule;
    delete parts.storage;
}

void ReleaseParticleRenderParts(const ParticleRenderParts& parts)
{
    if (parts.storage->Release())
        DeleteParticleRenderParts(parts);
}

ParticleSystem::~ParticleSystem()
{
    // A system destroyed while listed must not stay in the list.
    if (m_ListIndex >= 0)
    {
        // Jobs of the current frame may still be working on a listed system, so they are finished
        // before the list entry and the parts go away.
        SyncJobs(true);
        RemoveFromUpdateList();
    }
    DeleteOwnedParts();
    // Gives up the component's own reference. If a reader still holds one, the parts survive and
    // that reader's ReleaseParticleRenderParts deletes them later.
    if (m_Storage->Release())
        DeleteRenderSideParts();
}

// A static entry point that forwards the change mask, carried as the message's integer, to the
// instance. The cast is unchecked, so the receiver has to be a ParticleSystem.
void ParticleSystem::OnTransformChangedMessage(Object* receiver, int32_t, MessageData& data)
{
    static_cast<ParticleSystem*>(receiver)->OnTransformChanged(data.GetInt());
}

void ParticleSystem::CleanupBeforeDestroy()
{
    Super::CleanupBeforeDestroy();
}

// ---------------------------------------------------------------------------
// Seeds and the start delay.

float ParticleSystem::FirstDrawOfSeed(uint32_t seed)
{
    return SeededDrawFraction(seed, 0);
}

// The random part of the delay comes from the seed alone, so the same randomSeed gives the same
// delay on every restart.
float ParticleSystem::EvaluateStartDelay()
{
    return m_Settings->startDelay.Evaluate(0.0f, FirstDrawOfSeed(static_cast<uint32_t>(m_Settings->randomSeed)));
}

uint32_t ParticleSystem::NextListSeed()
{
    if (ParticleUpdateList* list = GetParticleUpdateList())
        return list->generator.Get();
    // Without a list (the class is not initialised) the wall clock serves.
    static Rand fallback(static_cast<uint32_t>(std::time(nullptr)));
    // The static generator is seeded once and then steps on. Seeding it from the clock at each
    // call would give equal values to all calls within the same second.
    return fallback.Get();
}

void ParticleSystem::ResetSeeds()
{
    ResetModuleSeeds();
    // Each sub-emitter system restarts its draws from its own seed too.
    if (m_SubModule->enabled)
    {
        ParticleSystem* targets[SubModule::kSlotCount];
        const int32_t n = m_SubModule->GetSubEmitters(targets);
        // Calls ResetModuleSeeds rather than ResetSeeds on the targets, so the reset goes one
        // level down and systems that refer to each other cannot recurse forever.
        for (int32_t i = 0; i < n; ++i)
            targets[i]->ResetModuleSeeds();
    }
}

// The modules read the seed from the settings, so a new randomSeed must be stored before this is
// called, as Play does.
void ParticleSystem::ResetModuleSeeds()
{
    m_InitialModule->ResetSeed(*m_Settings);
    m_EmissionModule.ResetSeed(*m_Settings);
    m_ShapeModule.ResetSeed(*m_Settings);
    m_CollisionModule->ResetSeed(*m_Settings);
}

// ---------------------------------------------------------------------------
// The update list.

void ParticleSystem::AddToUpdateList()
{
    // A system may be listed only once, as it has room for a single index. A repeated call also
    // skips the reservation.
    if (m_ListIndex >= 0)
        return;
    ParticleUpdateList* list = GetParticleUpdateList();
    if (list == nullptr)
        return;
    // The size before push_back is the slot this system is about to take.
    m_ListIndex = static_cast<int32_t>(list->systems.size());
    list->systems.push_back(this);
    m_Storage->Reserve(ComputeListReservation());
}

void ParticleSystem::RemoveFromUpdateList()
{
    if (m_ListIndex < 0)
        return;
    ParticleUpdateList* list = GetParticleUpdateList();
    if (list == nullptr)
    {
        // With no list left there is nothing to unlink, but the index must still be cleared so
        // that IsListed turns false.
        m_ListIndex = -1;
        return;
    }
    const size_t index = static_cast<size_t>(m_ListIndex);
    // Removes in constant time by moving the last system into the freed slot, so the list order is
    // not stable. With systems A, B, C, removing A leaves C, B, and C's index changes from 2 to 0.
    ParticleSystem* last = list->systems.back();
    list->systems[index] = last;
    last->m_ListIndex = m_ListIndex;
    list->systems.pop_back();
    // Must come after the index handed to the last system: when this system is itself the last
    // one, that assignment writes to the same field and would leave it marked as listed.
    m_ListIndex = -1;
}

// Tries a window starting at each burst and adds up the bursts within one lifetime of it. With
// times 0, 1, 2, maximum counts 10, 20, 30 and a lifetime of 1, the sums are 30, 50 and 30, so the
// result is 50. The inner loop ends at the first burst past the window, so the times must be in
// ascending order.
int64_t ParticleSystem::LargestBurstWindow(const EmissionModule& emission, float maxLifetime)
{
    // The stored count is clamped because it bounds the index into the fixed burst arrays.
    const int32_t slots = std::clamp(emission.m_BurstCount, 0, EmissionModule::kMaxBursts);
    int64_t best = 0;
    for (int32_t i = 0; i < slots; ++i)
    {
        const float end = emission.burstTimes[i] + maxLifetime;
        int64_t sum = 0;
        for (int32_t j = i; j < slots && emission.burstTimes[j] <= end; ++j)
            sum += emission.burstMaxCounts[j];
        best = std::max(best, sum);
    }
    return best;
}

size_t ParticleSystem::ComputeListReservation() const
{
    const float maxRate = std::max(m_EmissionModule.rate.FindMinMax().high, 0.0f);
    const float maxLifetime = std::max(m_InitialModule->startLifetime.FindMinMax().high, 0.0f);
    // In steady state about rate times lifetime particles are alive. The product is taken in
    // double and capped before any conversion to an integer, since large curve values could exceed
    // the integer range.
    const double continuous = std::ceil(static_cast<double>(maxRate) * static_cast<double>(maxLifetime));
    const double expected = std::min(continuous, static_cast<double>(kMaxReservedParticles)) +
                            static_cast<double>(LargestBurstWindow(m_EmissionModule, maxLifetime));
    double wanted = std::min(expected, static_cast<double>(kMaxReservedParticles));
    wanted = std::min(wanted, static_cast<double>(std::max(m_InitialModule->maxNumParticles, 0)));
    // Written as a negated comparison so that NaN, for instance from an infinite rate times a zero
    // lifetime, also becomes 0. Converting NaN to size_t would be undefined.
    if (!(wanted > 0.0))
        wanted = 0.0;
    const size_t count = static_cast<size_t>(wanted);
    // Rounds up to a multiple of 64. A rate of 10 with a lifetime of 5 and a burst window of 30
    // gives 80, which becomes 128; 0 stays 0.
    return (count + 63) & ~size_t(63);
}

// ---------------------------------------------------------------------------
// Playback.

void ParticleSystem::Play(bool allowPrewarm)
{
    // On an inactive or missing game object the call is dropped without touching the state, so
    // nothing starts later because of it.
    GameObject* gameObject = GetGameObjectPtr();
    if (gameObject == nullptr || !gameObject->IsActiveInHierarchy())
        return;
    PlaybackState& state = *m_State;
    if (state.isSubEmitter)
    {
        // Driven by its parent: never restarted here.
        if (state.playing)
            return;
        state.playing = true;
        state.needRestart = true;
        AddToUpdateList();
        return;
    }
    state.stopEmitting = false;
    state.playing = true;
    state.firstUpdate = true;
    if (state.needRestart)
    {
        // The new seed has to be in place before the start delay is evaluated and the modules are
        // reseeded, as both draw from it.
        if (m_Settings->autoRandomSeed)
            m_Settings->randomSeed = static_cast<int32_t>(NextListSeed());
        // A prewarmed system gets no start delay. If prewarm is set but the caller does not allow
        // it, neither branch runs.
        if (!m_Settings->prewarm)
            state.delayRemaining = EvaluateStartDelay();
        else if (allowPrewarm)
            AutoPrewarm();
        state.playing = true;
        state.time = 0.0f;
        state.loopCount = 0;
        state.accumulatedTime = 0.0f;
        state.emissionState[0] = 0.0f;
        state.emissionState[1] = 0.0f;
        state.proceduralSuspended = false;
        // Modules may have been switched on or off since the last run, so the decision is renewed
        // here, before IsProcedural is asked below.
        state.proceduralAllowed = DetermineProceduralAllowed();
        ResetSeeds();
    }
    if (state.culled && IsProcedural())
    {
        // Nothing updates a paused system, so its renderer is given current bounds now, with the
        // matrix refreshed first because the bounds are in world space.
        if (HasRenderer())
        {
            UpdateEmitterMatrix();
            HandBoundsToRenderer();
        }
        // Stays paused until its renderer is seen again.
        state.cullTime = GetTimeManager().GetCurTime();
        RemoveFromUpdateList();
        return;
    }
    AddToUpdateList();
}

void ParticleSystem::Stop()
{
    // Only emission ends here: playing stays true so that living particles can run out, and
    // needRestart makes the next Play begin a new run.
    m_State->needRestart = true;
    m_State->stopEmitting = true;
    m_State->stopTime = GetTimeManager().GetCurTime();
    // With no particles left to wait for, the run ends at once. Clear turns playing off only
    // because stopEmitting was set above.
    if (m_Storage->GetParticleCount() == 0)
        Clear(3);
}

// Removes all particles and the recorded emissions, so an analytic system cannot bring them back.
// A system that is still emitting keeps playing. Only bit 0 of flags is tested here, so 1 and 3
// act alike.
void ParticleSystem::Clear(int32_t flags)
{
    ParticleStorage& storage = *m_Storage;
    storage.Resize(0);
    ClearTriggerLists(storage);
    if (storage.triggerBitsEnabled)
    {
        storage.SetTriggerBitsEnabled(false);
        storage.SetTriggerBitsEnabled(true);
    }
    PlaybackState& state = *m_State;
    state.emissionEvents.clear();
    state.cullTime = 0.0;
    state.stopTime = 0.0;
    if (state.stopEmitting)
        state.playing = false;
    if (flags & 1)
    {
        // UpdateBounds works from the cached renderer values, so these are refreshed first.
        RefreshBoundsRenderer();
        UpdateBounds();
    }
}

void ParticleSystem::SetStartDelay(float value)
{
    m_Settings->startDelay.scalar = value;
    // The curve's prepared form is rebuilt whenever its scalar is changed directly.
    m_Settings->startDelay.BuildOptimized();
}

void ParticleSystem::SetPlayOnAwakeRecursive(bool value)
{
    m_Settings->playOnAwake = value;
    GameObject* gameObject = GetGameObjectPtr();
    Transform* transform = gameObject != nullptr ? gameObject->QueryTransform() : nullptr;
    if (transform == nullptr)
        return;
    for (int32_t i = 0; i < transform->GetChildrenCount(); ++i)
    {
        GameObject& child = transform->GetChild(i).GetGameObject();
        // The recursion goes on only through children that have a system themselves; a child
        // without one ends its branch, which matches where FindRootSystem stops climbing.
        if (auto* system = static_cast<ParticleSystem*>(child.QueryComponentExactClassID(kClassID)))
            system->SetPlayOnAwakeRecursive(value);
    }
}

// Climbs while each direct parent also has a system. In a chain A, B, C, D from the top where only
// B has none, D's root is C, not A.
ParticleSystem* ParticleSystem::FindRootSystem()
{
    ParticleSystem* root = this;
    GameObject* gameObject = GetGameObjectPtr();
    Transform* transform = gameObject != nullptr ? gameObject->QueryTransform() : nullptr;
    while (transform != nullptr && transform->GetParent() != nullptr)
    {
        transform = transform->GetParent();
        auto* system = static_cast<ParticleSystem*>(transform->GetGameObject().QueryComponentExactClassID(kClassID));
        if (system == nullptr)
            break;
        root = system;
    }
    return root;
}

void ParticleSystem::GetTextureSheetTiles(int32_t& x, int32_t& y) const
{
    if (m_UVModule->enabled)
    {
        x = m_UVModule->tilesX;
        y = m_UVModule->tilesY;
    }
    else
    {
        x = 1;
        y = 1;
    }
}

bool ParticleSystem::HasRenderer() const
{
    GameObject* gameObject = GetGameObjectPtr();
    return gameObject != nullptr && gameObject->QueryComponentExactClassID(kRendererClassID) != nullptr;
}

// Closed form means that a particle's state follows from its emission and its age alone. Whatever
// depends on earlier steps or on other objects rules it out. The result is stored in
// proceduralAllowed on restart and after reading, so a module changed in between does not count
// until then.
bool ParticleSystem::DetermineProceduralAllowed() const
{
    if (!(m_Settings->moveWithTransform && m_EmissionModule.m_Type != 1 && !m_ExternalForcesModule->enabled &&
          !m_ClampVelocityModule->enabled && !m_RotationBySpeedModule->enabled && !m_CollisionModule->enabled &&
          !m_TriggerModule->enabled && !m_SubModule->enabled))
        return false;
    // The closed-form modules need curves that integrate.
    const RotationModule& rotation = *m_RotationModule;
    // The x and y curves matter only with separate axes; otherwise their shape is ignored.
    if (rotation.enabled && !(rotation.curve.CanBuildPolynomials() &&
                              (!rotation.separateAxes ||
                               (rotation.x.CanBuildPolynomials() && rotation.y.CanBuildPolynomials()))))
        return false;
    const VelocityModule& velocity = *m_VelocityModule;
    if (velocity.enabled &&
        !(velocity.x.CanBuildPolynomials() && velocity.y.CanBuildPolynomials() && velocity.z.CanBuildPolynomials()))
        return false;
    const ForceModule& force = *m_ForceModule;
    // A force drawn anew each frame cannot be integrated ahead, whatever its curves look like.
    return !force.enabled || (!force.randomizePerFrame && force.x.CanBuildPolynomials() &&
                              force.y.CanBuildPolynomials() && force.z.CanBuildPolynomials());
}

// ---------------------------------------------------------------------------
// The emitter matrix and transform changes.

void ParticleSystem::ComputeEmitterMatrix(Matrix4x4f& localToWorld, Vector3f& shapeScale, Vector3f& emitterScale) const
{
    // Requires a game object with a transform and does not check for it; UpdateEmitterMatrix tests
    // both before calling.
    const Transform& transform = *GetGameObject().QueryTransform();
    switch (m_Settings->scalingMode)
    {
    // The modes differ in where scale goes. With an unrotated object of scale 2 under a parent of
    // scale 3, this mode keeps the full 6 in the matrix and reads it back from the axis lengths.
    case kParticleScalingWholeHierarchy:
        localToWorld = transform.GetLocalToWorldMatrix();
        shapeScale = Vector3f(1.0f, 1.0f, 1.0f);
        emitterScale = Vector3f(Magnitude(localToWorld.GetAxisX()), Magnitude(localToWorld.GetAxisY()),
                                Magnitude(localToWorld.GetAxisZ()));
        break;
    // The parents' scale is left out, so the same object gets a matrix and an emitter scale of 2.
    case kParticleScalingOwnLocal:
        localToWorld = transform.GetLocalToWorldMatrixNoScale();
        localToWorld.Scale(transform.GetLocalScale());
        shapeScale = Vector3f(1.0f, 1.0f, 1.0f);
        emitterScale = transform.GetLocalScale();
        break;
    // The matrix stays free of scale and the world scale of 6 goes to the shape alone, so the
    // emitter scale is 1.
    default:
        localToWorld = transform.GetLocalToWorldMatrixNoScale();
        shapeScale = transform.GetWorldScaleLossy();
        emitterScale = Vector3f(1.0f, 1.0f, 1.0f);
        break;
    }
}

void ParticleSystem::UpdateEmitterMatrix()
{
    GameObject* gameObject = GetGameObjectPtr();
    if (gameObject == nullptr || gameObject->QueryTransform() == nullptr)
        return;
    PlaybackState& state = *m_State;
    ComputeEmitterMatrix(state.localToWorld, state.shapeScale, state.emitterScale);
    // The inverse is renewed together with the matrix, since the two must describe the same
    // transform. Without a transform both keep their old values.
    state.localToWorld.InvertAffine(state.worldToLocal);
}

void ParticleSystem::OnTransformChanged(int32_t mask)
{
    // Settings across the hierarchy may be written below, so running jobs are finished first.
    SyncJobs(false);
    // Acts only on the object that was itself moved to a new parent, not on descendants that
    // merely came along. The whole tree then takes the root's playOnAwake, so a child with true
    // under a root with false becomes false.
    if ((mask & ChangeParent) != 0 && (mask & ChangeThroughParent) == 0)
    {
        ParticleSystem* root = FindRootSystem();
        root->SetPlayOnAwakeRecursive(root->m_Settings->playOnAwake);
    }
    // The renderer's bounds follow once a renderer draws this system.
}

// ---------------------------------------------------------------------------
// Lifecycle.

void ParticleSystem::AwakeAfterLoad(int32_t awakeMode)
{
    Super::AwakeAfterLoad(awakeMode);
    if (awakeMode == 16)
        return;
    m_InitialModule->Awake(*m_Settings);
    m_EmissionModule.Awake(*m_Settings);
    m_ShapeModule.Awake(this, *m_Settings);
    m_CollisionModule->Awake(*m_Settings);
    GameObject* gameObject = GetGameObjectPtr();
    // Mode 0 and inactive objects get their modules prepared but neither a matrix nor playback.
    if (gameObject == nullptr || awakeMode == 0 || !gameObject->IsActiveInHierarchy())
        return;
    UpdateEmitterMatrix();
    m_State->maxScriptedSize = 0.0f;
    // Reading the serialized data suspends the closed form; an active object lifts that here.
    m_State->proceduralSuspended = false;
    if (IsWorldPlaying() && m_Settings->playOnAwake)
        Play(true);
    if (m_Storage->GetParticleCount() != 0 || m_State->playing)
        AddToUpdateList();
}

void ParticleSystem::Deactivate(int32_t operation)
{
    Super::Deactivate(operation);
    // Jobs must be done before the storage is emptied. Stop comes before Clear so that Clear sees
    // stopEmitting and ends playback even when particles were still alive.
    SyncJobs(true);
    Stop();
    Clear(0);
    RemoveFromUpdateList();
}

void ParticleSystem::ResetFromContext()
{
    Super::ResetFromContext();
    GameObject* gameObject = GetGameObjectPtr();
    if (gameObject != nullptr && !HasRenderer())
    {
        std::string error;
        // A renderer that cannot be added is only logged, and the reset carries on without one.
        if (AddComponent(*gameObject, kRendererClassID, nullptr, &error) == nullptr)
            LogMessage(error.c_str(), 0, __FILE__, __LINE__, kLogModeLog);
    }
    *m_Settings = ParticleSystemMainSettings();
    // Follows the assignment of default settings, which would otherwise overwrite the new seed.
    // The modules are likewise assigned in place rather than reallocated, so pointers to them stay
    // valid.
    m_Settings->randomSeed = static_cast<int32_t>(NextListSeed());
    *m_InitialModule = InitialModule();
    m_ShapeModule = ShapeModule();
    m_EmissionModule = EmissionModule();
    *m_SizeModule = SizeModule();
    *m_RotationModule = RotationModule();
    *m_ColorModule = ColorModule();
    *m_UVModule = UVModule();
    *m_VelocityModule = VelocityModule();
    *m_InheritVelocityModule = InheritVelocityModule();
    *m_ForceModule = ForceModule();
    *m_ExternalForcesModule = ExternalForcesModule();
    *m_ClampVelocityModule = ClampVelocityModule();
    *m_SizeBySpeedModule = SizeBySpeedModule();
    *m_RotationBySpeedModule = RotationBySpeedModule();
    *m_ColorBySpeedModule = ColorBySpeedModule();
    *m_CollisionModule = CollisionModule();
    *m_TriggerModule = TriggerModule();
    *m_SubModule = SubModule();
}

// ---------------------------------------------------------------------------
// Script access.

void ParticleSystem::SetParticles(ParticleSystemParticle* records, size_t count)
{
    // Particles set from outside cannot be re-created from recorded emissions, so analytic
    // simulation is off until the next restart or awake.
    m_State->proceduralSuspended = true;
    // The caller's records get the lowered lifetimes too.
    for (size_t i = 0; i < count; ++i)
    {
        ParticleSystemParticle& r = records[i];
        // A record with a start lifetime of 5 and 8 remaining is cut to 5, so no particle begins
        // with a negative elapsed time.
        r.remainingLifetime = std::min(r.remainingLifetime, r.startLifetime);
        // The largest size only grows over successive calls; awaking on an active object sets it
        // back to 0.
        m_State->maxScriptedSize = std::max({m_State->maxScriptedSize, r.startSize[0], r.startSize[1], r.startSize[2]});
    }
    ParticleStorage& storage = *m_Storage;
    if (!storage.hasAxisOfRotation)
        storage.AddAxisOfRotation();
    storage.SetEmitAccumulatorCount(2);
    storage.Reserve((count + 63) & ~size_t(63));
    storage.Resize(count);
    storage.CopyFromScript(records, count, 0);
    size_t live = count;
    // The index stays put after a kill, because the last live particle has moved into that slot
    // and must be tested too. With five live particles, killing index 2 moves index 4 there and
    // leaves four.
    for (size_t i = 0; i < live;)
    {
        if (storage.age[i] > 100.0f)
            KillParticle(i, live);
        else
            ++i;
    }
    storage.Resize(live);
    RefreshBoundsRenderer();
    UpdateBounds();
    if (HasRenderer())
    {
        UpdateEmitterMatrix();
        HandBoundsToRenderer();
    }
}

// Returns how many records were written, which is the smaller of the caller's capacity and the
// live count. The optional arrays are added before copying, so this call can change the storage.
size_t ParticleSystem::GetParticles(ParticleSystemParticle* records, size_t count)
{
    ParticleStorage& storage = *m_Storage;
    if (!storage.hasAxisOfRotation)
        storage.AddAxisOfRotation();
    storage.SetEmitAccumulatorCount(2);
    const size_t n = std::min(count, storage.GetParticleCount());
    storage.CopyToScript(records, n, 0);
    return n;
}

// ---------------------------------------------------------------------------
// Visibility.

bool ParticleSystem::IsProcedural() const
{
    const GameObject* gameObject = GetGameObjectPtr();
    const auto* renderer = gameObject != nullptr ? static_cast<const ParticleSystemRenderer*>(
                                                       gameObject->QueryComponentExactClassID(kRendererClassID))
                                                 : nullptr;
    if (renderer != nullptr && renderer->GetRenderMode() == kParticleStretchedBillboard)
        return false;
    // Without a renderer the two flags alone decide.
    return m_State->proceduralAllowed && !m_State->proceduralSuspended;
}

void ParticleSystem::OnRendererBecameInvisible()
{
    const GameObject* gameObject = GetGameObjectPtr();
    const auto* renderer = gameObject != nullptr ? static_cast<const ParticleSystemRenderer*>(
                                                       gameObject->QueryComponentExactClassID(kRendererClassID))
                                                 : nullptr;
    // Only closed-form systems in a playing world are paused, as their missed time can be made up
    // when they are seen again. The playing flag stays set, which is how the return to view knows
    // to resume.
    if (renderer == nullptr || !renderer->IsInScene() || m_State->culled || !IsProcedural() || !IsWorldPlaying())
        return;
    m_State->culled = true;
    m_State->cullTime = GetTimeManager().GetCurTime();
    RemoveFromUpdateList();
}

void ParticleSystem::OnRendererBecameVisible()
{
    PlaybackState& state = *m_State;
    if (!state.culled)
        return;
    state.culled = false;
    // The culled mark is already cleared here, so a system that is not playing is in a normal
    // state for its next Play.
    if (!state.playing || !IsWorldPlaying())
        return;
    const double now = GetTimeManager().GetCurTime();
    const double elapsed = now - state.cullTime;
    const float maxLifetime = m_InitialModule->startLifetime.FindMinMax().high;
    const float length = m_Settings->lengthInSec;
    const bool looping = m_Settings->looping;
    // Ends the run if every particle must have died meanwhile. With a length of 5, a lifetime of 3
    // and a cycle time of 4, being hidden for 6 seconds gives 10, which is more than 8.
    if ((!looping && elapsed + state.time > length + maxLifetime) ||
        (state.stopEmitting && now - state.stopTime > maxLifetime))
    {
        // Stop goes first because Clear turns playing off only when stopEmitting is set.
        Stop();
        Clear(1);
        return;
    }
    const bool stopEmitting = state.stopEmitting;
    const double stopTime = state.stopTime;
    // A looping system repeats its cycle, so whole cycles are dropped: 12 seconds with a length of
    // 5 become 2. A system that does not loop keeps the full time.
    auto wrap = [looping, length](double t) { return looping ? std::fmod(t, static_cast<double>(length)) : t; };
    auto runPaused = [this, &state](double t)
    {
        state.playing = true;
        UpdateImmediate(true, false, 0, static_cast<float>(t));
        state.playing = false;
        // Leaves the system caught up but not playing. Clearing needRestart makes the later Play
        // continue this run instead of resetting its time and seeds.
        state.needRestart = false;
        RemoveFromUpdateList();
    };
    double t2;
    // The system was stopped while hidden, so the gap is simulated in two parts, first emitting
    // and then not. Hidden at 10, stopped at 12 and seen at 15 gives 2 seconds with emission and 3
    // without.
    if (state.stopTime > state.cullTime)
    {
        state.stopEmitting = false;
        const double t1 = wrap(state.stopTime - state.cullTime);
        runPaused(t1);
        state.stopEmitting = true;
        t2 = wrap(elapsed - t1);
    }
    else
    {
        t2 = wrap(elapsed);
    }
    runPaused(t2);
    Play(true);
    // Play has cleared stopEmitting, so the saved values are put back; otherwise a stopped system
    // would emit again on becoming visible.
    state.stopEmitting = stopEmitting;
    state.stopTime = stopTime;
}

// ---------------------------------------------------------------------------
// Transfer.

template <class TransferFunction> void ParticleSystem::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.SetVersion(4);
    // Remembered before the settings are read, so that a changed scaling mode can be noticed at
    // the end.
    const int32_t scalingBefore = m_Settings->scalingMode;
    m_Settings->Transfer(transfer);
    m_Settings->CheckConsistency();
    m_State->Transfer(transfer);

    auto module = [&transfer](auto& value, bool check)
    {
        // Each module is stored under its own type string. The parameter is a reference, which has
        // to be stripped from its type before the static call.
        transfer.Transfer(value, std::remove_reference_t<decltype(value)>::GetTypeString());
        // Modules without a CheckConsistency method still compile, and the flag then has no effect
        // for them.
        if constexpr (requires { value.CheckConsistency(); })
            if (check)
                value.CheckConsistency();
    };
    module(*m_InitialModule, true);
    module(m_ShapeModule, true);
    module(m_EmissionModule, true);
    module(*m_SizeModule, false);
    module(*m_RotationModule, false);
    module(*m_ColorModule, false);
    module(*m_UVModule, true);
    module(*m_VelocityModule, false);
    module(*m_InheritVelocityModule, true);
    module(*m_ForceModule, false);
    module(*m_ExternalForcesModule, false);
    module(*m_ClampVelocityModule, true);
    module(*m_SizeBySpeedModule, true);
    module(*m_RotationBySpeedModule, true);
    module(*m_ColorBySpeedModule, true);
    module(*m_CollisionModule, true);
    module(*m_TriggerModule, true);
    module(*m_SubModule, false);

    if constexpr (TransferFunction::IsReading())
    {
        // Placed after all modules, since the decision depends on their enabled flags and curves
        // as just read. The suspension lasts until awake or a restart lifts it.
        m_State->proceduralAllowed = DetermineProceduralAllowed();
        m_State->proceduralSuspended = true;
        if (m_Settings->scalingMode != scalingBefore)
            m_State->scalingChanged = true;
    }
    if constexpr (TransferFunction::IsConverting())
    {
        // Data stored at version 1 or below kept velocity inheritance as one number in the initial
        // module. A value of 0.5 turns the separate module on with a constant curve of 0.5, while
        // 0 leaves it as read. This must follow that module's own transfer, which would overwrite
        // it.
        if (transfer.IsStoredVersionAtMost(1) && m_InitialModule->readLegacyInheritVelocity &&
            m_InitialModule->inheritVelocity > 0.0f)
        {
            m_InheritVelocityModule->enabled = true;
            m_InheritVelocityModule->m_Curve.minMaxState = kMinMaxCurveConstant;
            m_InheritVelocityModule->m_Curve.scalar = m_InitialModule->inheritVelocity;
            m_InheritVelocityModule->m_Curve.BuildOptimized();
        }
    }
}

// Transfer is a template whose body is in this source file, so it has to be instantiated here for
// other code to link against it.
KAVEL_IMPLEMENT_SERIALIZE(ParticleSystem)
KAVEL_INSTANTIATE_TRANSFER(ParticleSystem)
