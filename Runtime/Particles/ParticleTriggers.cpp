/*
 * Turns particle state into events during the simulation: births that feed sub-emitters, and
 * contact with trigger volumes. Target systems and colliders are resolved on the main thread
 * before the step, so the per-step methods here work from the playback state instead of looking
 * objects up. Birth emission carries a fractional count per particle from one step to the next.
 * The trigger step compares the fresh inside result with the bit stored by the previous pass,
 * which is what yields enter and exit. A kill sets the age to 100 and leaves the removal to the
 * next integration.
 */
#include "Runtime/Core/Modules/IRaycast.h"
#include "Runtime/Core/Modules/ModuleInterfaces.h"
#include "Runtime/Core/Modules/ModuleSlots.h"
#include "Runtime/Core/Modules/ParticlePhysicsRecords.h"
#include "Runtime/Core/Modules/PhysicsInterface.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Particles/ParticleStorage.h"
#include "Runtime/Particles/ParticleSystem.h"
#include "Runtime/Physics/Collider.h"

#include <algorithm>

// ---------------------------------------------------------------------------
// Sub-emitters.

int32_t SubModule::Resolve(int32_t firstSlot, ParticleSystem* out[2]) const
{
    // Slots that resolve to no system are skipped and the rest are packed to the front: with the
    // first slot empty and the second set, the system lands in out[0] and the result is 1.
    int32_t n = 0;
    for (int32_t slot = firstSlot; slot < firstSlot + 2; ++slot)
        if (ParticleSystem* system = PPtr<ParticleSystem>::Cast(Object::FindInIDMap(subEmitters[slot].GetInstanceID())))
            out[n++] = system;
    return n;
}

int32_t SubModule::GetSubEmitters(ParticleSystem* out[kSlotCount]) const
{
    // The slots are read in pairs and written at out + n. Since n cannot exceed first, the two
    // entries Resolve may write stay inside the array.
    int32_t n = 0;
    for (int32_t first = 0; first < kSlotCount; first += 2)
        n += Resolve(first, out + n);
    return n;
}

void SubModule::GetTargets(SubEmitterTargets& targets) const
{
    targets.counts[kSubEmitterBirth] = GetBirthEmitters(targets.systems[kSubEmitterBirth]);
    targets.counts[kSubEmitterCollision] = GetCollisionEmitters(targets.systems[kSubEmitterCollision]);
    targets.counts[kSubEmitterDeath] = GetDeathEmitters(targets.systems[kSubEmitterDeath]);
}

// Emits from the sub-emitters of the birth slot for the particles in [first, end). The work is
// queued, and EndUpdate runs the spawn queue later on the main thread.
void SubModule::EmitOnBirth(const ParticleSystemMainSettings& settings, PlaybackState& state, ParticleStorage& storage,
                            size_t first, size_t end, float dt)
{
    SubEmitterSnapshot* births = state.subEmitters[kSubEmitterBirth];
    // The accumulators are allocated per birth emitter, so an emitter without its own array is
    // left out.
    const int32_t count = std::min(state.subEmitterCounts[kSubEmitterBirth], storage.emitAccumulatorCount);
    end = std::min(end, storage.GetParticleCount());
    for (int32_t b = 0; b < count; ++b)
    {
        SubEmitterSnapshot& snapshot = births[b];
        float* accumulator = storage.emitAccumulator[b].data();
        for (size_t j = first; j < end; ++j)
        {
            // Age is a percentage of the lifetime, so this gives the seconds lived less the delay.
            // Age 25 with a 4 second lifetime (inverse 0.25) is 1 second; a delay of 0.4 leaves
            // 0.6. The negated test below also rejects NaN.
            const float c = storage.age[j] * 0.01f / storage.invStartLifetime[j] - snapshot.startDelay;
            if (!(c >= 0.0f && c < snapshot.duration))
                continue;
            // The second element is the fraction of a particle still owed. It is written back
            // after the call, so low rates add up over several steps instead of being lost.
            float carry[2] = {0.0f, accumulator[j]};
            QueueSubEmission(carry, snapshot, settings, state, storage, kSubEmitterBirth, b, j, c, dt,
                             snapshot.duration);
            accumulator[j] = carry[1];
        }
    }
}

// ---------------------------------------------------------------------------
// The trigger.

void TriggerModule::ResolveColliders(PlaybackState& state) const
{
    // Resets both counts first, which matters because the loop appends and the 2D count is left
    // alone when there is no 2D physics.
    ReleaseColliders(state);
    int32_t ids[kShapeCount];
    for (int32_t i = 0; i < kShapeCount; ++i)
    {
        ids[i] = collisionShapes[i].GetInstanceID();
        // Loaded objects only: nothing is loaded for the lookup.
        const Component* component = PPtr<Component>::Cast(Object::FindInIDMap(ids[i]));
        GameObject* gameObject = component != nullptr ? component->GetGameObjectPtr() : nullptr;
        if (gameObject == nullptr)
            continue;
        // Found colliders are packed, so an index in triggerColliders does not tell which shape
        // slot it came from.
        if (Component* collider = gameObject->QueryComponentDerivedFrom(Collider::kClassID))
            state.triggerColliders[state.triggerColliderCount++] = static_cast<Collider*>(collider);
    }
    if (IPhysics2D* physics2D = GetIPhysics2D())
        state.triggerCollider2DCount = std::clamp(
            physics2D->GetCollidersFromInstanceIDs(ids, state.triggerColliders2D, kShapeCount), 0, kShapeCount);
}

// Drops the raw pointers at the end of an update, as the colliders may be destroyed before the
// next one resolves them again.
void TriggerModule::ReleaseColliders(PlaybackState& state)
{
    std::fill(std::begin(state.triggerColliders), std::end(state.triggerColliders), nullptr);
    std::fill(std::begin(state.triggerColliders2D), std::end(state.triggerColliders2D), nullptr);
    state.triggerColliderCount = 0;
    state.triggerCollider2DCount = 0;
}

void TriggerModule::Update(const ParticleSystemMainSettings& settings, PlaybackState& state, ParticleStorage& storage,
                           size_t first, float dt) const
{
    // The inside and outside lists describe the latest pass alone and are emptied even when the
    // step returns early. Enter and exit are left to grow over the passes of one update; EndUpdate
    // clears them after the message.
    storage.triggerInside.clear();
    storage.triggerOutside.clear();
    const size_t count = storage.GetParticleCount();
    if (first >= count || (inside == kParticleTriggerIgnore && outside == kParticleTriggerIgnore &&
                           enter == kParticleTriggerIgnore && exit == kParticleTriggerIgnore))
        return;
    const bool bits = NeedsInsideBits();
    storage.SetTriggerBitsEnabled(bits);
    if (bits)
        storage.Resize(count);
    IRaycast* raycast = state.triggerColliderCount > 0 ? GetIRaycast() : nullptr;
    IPhysics2D* physics2D = state.triggerCollider2DCount > 0 ? GetIPhysics2D() : nullptr;
    if (raycast == nullptr && physics2D == nullptr)
    {
        // Every collider is gone: what was inside has left.
        if (bits)
        {
            for (size_t i = 0; i < count; ++i)
            {
                if (!storage.GetTriggerBit(i))
                    continue;
                if (exit == kParticleTriggerCallback)
                    storage.triggerExit.push_back(static_cast<uint32_t>(i));
                else if (exit == kParticleTriggerKill)
                    storage.age[i] = 100.0f;
                storage.SetTriggerBit(i, false);
            }
        }
        return;
    }
    dynamic_array<ParticleTriggerTest> tests(kMemTempAlloc);
    tests.resize_uninitialized(count - first);
    for (size_t i = first; i < count; ++i)
    {
        // The previous position is rebuilt from the velocity rather than stored, so the test
        // covers the path of this step.
        Vector3f position(storage.positionX[i], storage.positionY[i], storage.positionZ[i]);
        Vector3f previous = position - Vector3f(storage.velocityX[i] + storage.animatedVelocityX[i],
                                                storage.velocityY[i] + storage.animatedVelocityY[i],
                                                storage.velocityZ[i] + storage.animatedVelocityZ[i]) *
                                           dt;
        // Particles that move with the transform are stored in its space, while the colliders are
        // tested in world space.
        if (settings.moveWithTransform)
        {
            position = state.localToWorld.MultiplyPoint3(position);
            previous = state.localToWorld.MultiplyPoint3(previous);
        }
        float size = storage.sizeX[i];
        if (storage.has3DSize)
            size = std::max({size, storage.sizeY[i], storage.sizeZ[i]});
        // The radius is half the largest size times the scale: size 0.4 with scale 1.5 gives 0.3.
        tests[i - first] =
            ParticleTriggerTest{static_cast<int32_t>(i), previous, position, size * 0.5f * radiusScale, 0};
    }
    // Both physics worlds work on the same records, so the lists and bits are built after both
    // have run.
    if (raycast != nullptr)
        raycast->TestParticleTriggers(tests, state.triggerColliders, state.triggerColliderCount);
    if (physics2D != nullptr)
        physics2D->TestParticleOverlaps(tests.data(), static_cast<int32_t>(tests.size()), state.triggerColliders2D,
                                        state.triggerCollider2DCount);
    auto each = [&](bool wantInside, auto action)
    {
        for (const ParticleTriggerTest& test : tests)
            if ((test.inside != 0) == wantInside)
                action(static_cast<size_t>(test.particleIndex));
    };
    if (inside == kParticleTriggerCallback)
        each(true, [&](size_t i) { storage.triggerInside.push_back(static_cast<uint32_t>(i)); });
    if (outside == kParticleTriggerCallback)
        each(false, [&](size_t i) { storage.triggerOutside.push_back(static_cast<uint32_t>(i)); });
    // Enter and exit compare with the bit of the previous pass, so these blocks must stay ahead of
    // the loop that overwrites the bits.
    if (enter == kParticleTriggerCallback)
        each(true,
             [&](size_t i)
             {
                 if (!storage.GetTriggerBit(i))
                     storage.triggerEnter.push_back(static_cast<uint32_t>(i));
             });
    if (exit == kParticleTriggerCallback)
        each(false,
             [&](size_t i)
             {
                 if (storage.GetTriggerBit(i))
                     storage.triggerExit.push_back(static_cast<uint32_t>(i));
             });
    if (exit == kParticleTriggerKill)
        each(false,
             [&](size_t i)
             {
                 if (storage.GetTriggerBit(i))
                     storage.age[i] = 100.0f;
             });
    if (bits)
        for (const ParticleTriggerTest& test : tests)
            storage.SetTriggerBit(static_cast<size_t>(test.particleIndex), test.inside != 0);
    // Age 100 is not yet dead, as Integrate removes ages strictly above 100. The particle goes at
    // the next step, and the indices in the lists stay valid for the rest of this method.
    if (inside == kParticleTriggerKill || enter == kParticleTriggerKill)
        each(true, [&](size_t i) { storage.age[i] = 100.0f; });
    if (outside == kParticleTriggerKill)
        each(false, [&](size_t i) { storage.age[i] = 100.0f; });
}
