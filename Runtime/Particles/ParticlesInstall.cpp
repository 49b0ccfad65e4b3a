/*
 * Hands two component classes and a module to the player's registration lists, each with its
 * start-up and shutdown callbacks, then adds the script bindings. The module's start-up builds one
 * object that forwards engine-wide job syncs to the particle system, and its shutdown takes that
 * object away. A static pointer links the two, so repeating either call does nothing.
 */
#include "Runtime/Particles/ParticlesInstall.h"

#include "Runtime/Core/Memory/MemoryMacros.h"
#include "Runtime/Core/Modules/ModuleSlots.h"
#include "Runtime/Core/Modules/ParticleSystemInterface.h"
#include "Runtime/Particles/ParticleSystem.h"
#include "Runtime/Particles/ParticleSystemRenderer.h"
#include "Runtime/Scripting/ModuleList.h"
#include "Runtime/Scripting/RegisterBindings.h"

#include <new>

namespace
{
class ParticlesModule : public IParticleSystem
{
public:
    void SyncJobs() override { ParticleSystem::SyncJobs(true); }
};

ParticlesModule* s_Module = nullptr;
} // namespace

void InitializeParticlesModule()
{
    if (s_Module != nullptr)
        return;
    void* memory = NewWithLabel(sizeof(ParticlesModule), kMemParticles, 16, __FILE__, __LINE__);
    s_Module = new (memory) ParticlesModule();
    SetIParticleSystem(s_Module);
}

void CleanupParticlesModule()
{
    if (s_Module == nullptr)
        return;
    // Uninstalled before it is destroyed, so the interface never points at a dead object.
    // Placement new requires the explicit destructor call and a free under the same label.
    SetIParticleSystem(nullptr);
    s_Module->~ParticlesModule();
    DeleteWithLabel(s_Module, kMemParticles);
    s_Module = nullptr;
}

void AddParticleSystemRegistrations()
{
    AddClassRegistration(ParticleSystem::kClassID, &ParticleSystem::RegisterClass, &ParticleSystem::InitializeClass,
                         nullptr, &ParticleSystem::CleanupClass);
    AddClassRegistration(ParticleSystemRenderer::kClassID, &ParticleSystemRenderer::RegisterClass,
                         &ParticleSystemRenderer::InitializeClass, nullptr, &ParticleSystemRenderer::CleanupClass);
    AddModuleRegistration(EngineModule::kParticleSystem, &InitializeParticlesModule, &CleanupParticlesModule);
    AddParticleSystemScriptBindings();
}
