// Reads a whole particle system component from arbitrary bytes through the
// plain, byte-swapped and converting readers (the converting one against the
// stored tree of the input when it brings one, so any stored version and any
// set of module nodes, else against the component's own tree), then uses it
// as loading does: every module checked, the curves evaluated and the
// component written back. Damaged data must give usable values, never a
// crash, undefined behaviour or an allocation beyond what the input holds.

#include "Fuzz/FuzzBlocks.h"
#include "Fuzz/FuzzObjectReads.h"
#include "Fuzz/FuzzStoredTree.h"
#include "Fuzz/ParticleSystemRead/ParticleSystemFuzz.h"
#include "Runtime/Objects/Tests/WrittenBytes.h"
#include "Runtime/Particles/ParticleSystemModules.h"

namespace
{
void UseParticleSystem(ParticleSystem& system)
{
    CollisionModule& collision = system.GetCollisionModule();
    if (!(collision.minKillSpeed <= collision.maxKillSpeed) || !(collision.radiusScale >= 0.01f) ||
        !(system.GetTriggerModule().radiusScale >= 0.01f))
        __builtin_trap();
    // The references of the data are looked up as a frame does; those that
    // resolve to nothing are skipped.
    ParticleSystem* targets[SubModule::kSlotCount];
    (void)system.GetSubModule().GetSubEmitters(targets);
    PlaybackState& state = system.GetState();
    collision.PreparePlanes(state);
    system.GetTriggerModule().ResolveColliders(state);
    CollisionModule::ReleasePlanes(state);
    TriggerModule::ReleaseColliders(state);
    float sum = 0.0f;
    for (float t : {0.0f, 0.5f, 1.0f})
    {
        sum += system.GetInitialModule().startSize.Evaluate(t, 0.5f);
        sum += system.GetInitialModule().startLifetime.Evaluate(t, 0.5f);
        sum += collision.m_Bounce.Evaluate(t, 0.5f) + collision.m_Dampen.Evaluate(t, 0.5f);
    }
    volatile float keep = sum;
    (void)keep;
    (void)WriteObject(system, kParticleSystemFuzzFlags);
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    StartParticleSystemFuzzRuntime();
    if (size < 1)
        return 0;
    const uint8_t mode = data[0];
    const uint8_t* cursor = data + 1;
    const uint8_t* end = data + size;
    TypeTree tree;
    const TypeTree* stored = (mode & kParticleSystemFuzzTree) != 0
                                 ? ReadFuzzStoredTree(tree, cursor, end, kParticleSystemFuzzTreeVersion)
                                 : nullptr;
    const size_t objectSize = static_cast<size_t>(end - cursor);
    FuzzBlocks blocks(cursor, objectSize);
    auto* system = static_cast<ParticleSystem*>(
        Object::Produce(ParticleSystem::kClassID, 0, kMemBaseObject, kCreateObjectDefault));
    if (system == nullptr)
        return 0;
    const uint32_t convertingFlags = (mode & kParticleSystemFuzzBigEndian) != 0 ? kTransferSwapEndianness : 0u;
    ReadObjectEveryWay(*system, blocks, objectSize, kParticleSystemFuzzFlags, UseParticleSystem,
                       stored, convertingFlags);
    DestroySingleObject(system);
    return 0;
}
