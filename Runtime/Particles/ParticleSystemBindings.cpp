// The six script bindings of a particle system: its particle limit, its
// particles read and written as 120-byte records, and play, stop and clear of
// exactly the system given (the script side visits child systems itself).
#include "Runtime/Particles/ParticlesInstall.h"

#include "Runtime/Particles/ParticleStorage.h"
#include "Runtime/Particles/ParticleSystem.h"
#include "Runtime/Scripting/RegisterBindings.h"
#include "Runtime/Scripting/ScriptingApi.h"
#include "Runtime/Scripting/ScriptingExceptions.h"

#include <algorithm>
#include <cstdint>

namespace
{
static_assert(sizeof(ParticleSystemParticle) == 120, "the script-side record is 30 words");

// The native system behind the wrapper, with the frame's jobs done so the
// storage is free; raises the null-reference exception without one.
ParticleSystem& GetNativeParticleSystem(ScriptingObjectPtr self)
{
    Object* object = ScriptingObjectGetCachedPtr(self);
    if (object == nullptr || !object->IsDerivedFrom(ParticleSystem::kClassID))
        RaiseNullExceptionForObject(self);
    ParticleSystem::SyncJobs(true);
    return *static_cast<ParticleSystem*>(object);
}

ParticleSystemParticle* FirstRecord(ScriptingArrayPtr array, uintptr_t length)
{
    return length != 0 ? static_cast<ParticleSystemParticle*>(
                             ScriptingArrayGetElementAddress(array, 0, sizeof(ParticleSystemParticle)))
                       : nullptr;
}

int32_t ParticleSystem_get_maxParticles(ScriptingObjectPtr self)
{
    return GetNativeParticleSystem(self).GetMaxParticles();
}

void ParticleSystem_SetParticles(ScriptingObjectPtr self, ScriptingArrayPtr particles, int32_t size)
{
    ParticleSystem& system = GetNativeParticleSystem(self);
    const uintptr_t length = particles != nullptr ? ScriptingArrayLength(particles) : 0;
    const uintptr_t count = size < 0 || static_cast<uintptr_t>(size) > length ? length : static_cast<uintptr_t>(size);
    system.SetParticles(FirstRecord(particles, count), count);
}

int32_t ParticleSystem_GetParticles(ScriptingObjectPtr self, ScriptingArrayPtr particles)
{
    ParticleSystem& system = GetNativeParticleSystem(self);
    const uintptr_t length = particles != nullptr ? ScriptingArrayLength(particles) : 0;
    const size_t count = std::min<size_t>(length, system.GetParticleCount());
    if (count == 0)
        return 0;
    return static_cast<int32_t>(system.GetParticles(FirstRecord(particles, count), count));
}

// The script side reads a boolean result from these three; it is always false.
bool ParticleSystem_Internal_Play(ScriptingObjectPtr self)
{
    GetNativeParticleSystem(self).Play(true);
    return false;
}

bool ParticleSystem_Internal_Stop(ScriptingObjectPtr self)
{
    GetNativeParticleSystem(self).Stop();
    return false;
}

bool ParticleSystem_Internal_Clear(ScriptingObjectPtr self)
{
    // Bit 0: the bounds are recomputed.
    GetNativeParticleSystem(self).Clear(1);
    return false;
}

void RegisterParticleSystemBindings()
{
    RegisterInternalCall("KavelEngine.ParticleSystem::get_maxParticles", &ParticleSystem_get_maxParticles);
    RegisterInternalCall("KavelEngine.ParticleSystem::SetParticles", &ParticleSystem_SetParticles);
    RegisterInternalCall("KavelEngine.ParticleSystem::GetParticles", &ParticleSystem_GetParticles);
    RegisterInternalCall("KavelEngine.ParticleSystem::Internal_Play", &ParticleSystem_Internal_Play);
    RegisterInternalCall("KavelEngine.ParticleSystem::Internal_Stop", &ParticleSystem_Internal_Stop);
    RegisterInternalCall("KavelEngine.ParticleSystem::Internal_Clear", &ParticleSystem_Internal_Clear);
}
} // namespace

void AddParticleSystemScriptBindings()
{
    AddBindingFamily("ParticleSystem", &RegisterParticleSystemBindings);
}
