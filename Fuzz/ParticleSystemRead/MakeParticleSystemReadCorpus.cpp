// Writes the seed corpus of ParticleSystemRead into the folder given on the
// command line: a system with its collision, trigger and sub-emitter modules
// in use written by the engine's own writer, plain and byte-swapped, and older layouts with their
// stored trees written with the tools' field writer (a version-1 system whose
// initial module still holds the inherited velocity, and a version-4 system
// whose collision module is of version 1).

#include "Fuzz/CorpusFiles.h"
#include "Fuzz/ParticleSystemRead/ParticleSystemFuzz.h"
#include "Runtime/Objects/Tests/WrittenBytes.h"
#include "Runtime/Particles/ParticleSystemModules.h"
#include "Tools/SerializedFile/FieldWriter.h"
#include "Tools/SerializedFile/SerializedFileBuilder.h"

#include <cstdio>
#include <string>
#include <vector>

namespace
{
std::vector<uint8_t> EngineSeed(ParticleSystem& system, uint32_t flags)
{
    std::vector<uint8_t> input{0};
    const Bytes bytes = WriteObject(system, flags | kParticleSystemFuzzFlags);
    input.insert(input.end(), bytes.begin(), bytes.end());
    return input;
}

std::vector<uint8_t> StoredSeed(tools::BuiltObject object)
{
    std::vector<uint8_t> input{kParticleSystemFuzzTree};
    const std::vector<uint8_t> blob = tools::SerializedFileBuilder::BuildTreeBlob(object.tree, false);
    input.insert(input.end(), blob.begin(), blob.end());
    input.insert(input.end(), object.data.begin(), object.data.end());
    return input;
}

std::vector<uint8_t> Version1Seed()
{
    tools::FieldWriter w(ParticleSystem::kClassID, "ParticleSystem", 1);
    w.Float("lengthInSec", 2.0f);
    w.Begin("InitialModule", "InitialModule", 0, 1).Bool("enabled", true).Align().Float("inheritVelocity", 0.5f).End();
    return StoredSeed(w.Finish());
}

std::vector<uint8_t> OldCollisionSeed()
{
    tools::FieldWriter w(ParticleSystem::kClassID, "ParticleSystem", 4);
    w.Float("lengthInSec", 5.0f).Float("speed", 1.0f);
    w.Begin("CollisionModule", "CollisionModule", 0, 1);
    w.Bool("enabled", true).Align().Int("type", 1).Int("collisionMode", 0);
    w.Float("dampen", 0.5f).Float("bounce", 3.0f).Float("energyLossOnCollision", -1.0f);
    w.Float("minKillSpeed", 20.0f).Float("maxKillSpeed", 10.0f).Float("radiusScale", 2.0f);
    w.End();
    return StoredSeed(w.Finish());
}
} // namespace

int main(int argc, char** argv)
{
    if (argc != 2)
    {
        std::fprintf(stderr, "usage: MakeParticleSystemReadCorpus <folder>\n");
        return 2;
    }
    StartParticleSystemFuzzRuntime();
    auto& system = *static_cast<ParticleSystem*>(Object::Produce(ParticleSystem::kClassID));
    CollisionModule& collision = system.GetCollisionModule();
    collision.enabled = true;
    collision.type = CollisionModule::kTypeWorld;
    collision.m_Bounce.scalar = 0.5f;
    collision.m_Bounce.BuildOptimized();
    collision.collisionMessages = true;
    system.GetSizeModule().enabled = true;
    // Trigger and sub-emitter references to objects the reader will not find.
    TriggerModule& trigger = system.GetTriggerModule();
    trigger.enabled = true;
    trigger.collisionShapes[1] = PPtr<Component>(InstanceID(12345));
    trigger.exit = kParticleTriggerCallback;
    trigger.radiusScale = 0.5f;
    system.GetSubModule().enabled = true;
    system.GetSubModule().subEmitters[4] = PPtr<ParticleSystem>(InstanceID(23456));
    const std::string folder = argv[1];
    bool ok = true;
    ok &= WriteCorpusFile(folder, "system-plain", EngineSeed(system, 0));
    ok &= WriteCorpusFile(folder, "system-swapped", EngineSeed(system, kTransferSwapEndianness));
    ok &= WriteCorpusFile(folder, "system-version-1", Version1Seed());
    ok &= WriteCorpusFile(folder, "system-collision-version-1", OldCollisionSeed());
    return ok ? 0 : 1;
}
