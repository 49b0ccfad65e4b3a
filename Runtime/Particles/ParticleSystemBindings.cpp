#include "Runtime/Particles/ParticleSystemBindings.h"

#include "Runtime/Particles/ParticleStorage.h"
#include "Runtime/Particles/ParticleSystem.h"
#include "Runtime/Scripting/RegisterBindings.h"
#include "Runtime/Scripting/ScriptingApi.h"
#include "Runtime/Scripting/ScriptingExceptions.h"
#include "Runtime/Scripting/ScriptingWrappers.h"

#include <algorithm>
#include <cstdint>

namespace
{
ParticleSystem& ParticleSystemOrRaise(ScriptingObjectPtr wrapper)
{
    Object* object = ScriptingObjectGetCachedPtr(wrapper);
    if (object == nullptr || !object->IsDerivedFrom(ParticleSystem::kClassID))
        RaiseNullExceptionForObject(wrapper);
    return *static_cast<ParticleSystem*>(object);
}

// The records of a script Particle array; a null array holds none.
ParticleSystemParticle* ParticleRecords(ScriptingArrayPtr particles, size_t& length)
{
    length = particles != nullptr ? static_cast<size_t>(ScriptingArrayLength(particles)) : 0;
    if (length == 0)
        return nullptr;
    return static_cast<ParticleSystemParticle*>(
        ScriptingArrayGetElementAddress(particles, 0, sizeof(ParticleSystemParticle)));
}

int32_t ParticleSystem_GetMaxParticles(ScriptingObjectPtr self)
{
    return ParticleSystemOrRaise(self).GetMaxParticles();
}

void ParticleSystem_SetParticles(ScriptingObjectPtr self, ScriptingArrayPtr particles, int32_t size)
{
    ParticleSystem& system = ParticleSystemOrRaise(self);
    size_t length = 0;
    const ParticleSystemParticle* records = ParticleRecords(particles, length);
    const size_t count = size < 0 ? length : std::min(length, static_cast<size_t>(size));
    system.SetParticles(records, count);
}

int32_t ParticleSystem_GetParticles(ScriptingObjectPtr self, ScriptingArrayPtr particles)
{
    ParticleSystem& system = ParticleSystemOrRaise(self);
    size_t length = 0;
    ParticleSystemParticle* records = ParticleRecords(particles, length);
    if (length == 0)
        return 0;
    return static_cast<int32_t>(system.GetParticles(records, length));
}

// Play, stop and clear act on the one system; the script side walks the
// hierarchy, and a false answer lets its walk go on.
bool ParticleSystem_Play(ScriptingObjectPtr self)
{
    ParticleSystemOrRaise(self).Play(true);
    return false;
}

bool ParticleSystem_Stop(ScriptingObjectPtr self)
{
    ParticleSystemOrRaise(self).Stop();
    return false;
}

bool ParticleSystem_Clear(ScriptingObjectPtr self)
{
    ParticleSystemOrRaise(self).Clear(1);
    return false;
}

void RegisterParticleSystemBindings()
{
    RegisterInternalCall("KavelEngine.ParticleSystem::get_maxParticles", &ParticleSystem_GetMaxParticles);
    RegisterInternalCall("KavelEngine.ParticleSystem::SetParticles", &ParticleSystem_SetParticles);
    RegisterInternalCall("KavelEngine.ParticleSystem::GetParticles", &ParticleSystem_GetParticles);
    RegisterInternalCall("KavelEngine.ParticleSystem::Internal_Play", &ParticleSystem_Play);
    RegisterInternalCall("KavelEngine.ParticleSystem::Internal_Stop", &ParticleSystem_Stop);
    RegisterInternalCall("KavelEngine.ParticleSystem::Internal_Clear", &ParticleSystem_Clear);
}
} // namespace

void AddParticleSystemBindingFamily()
{
    AddBindingFamily("ParticleSystem", &RegisterParticleSystemBindings);
}
