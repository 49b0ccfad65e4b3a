#pragma once

// The particle system's entry for the rest of the engine, reached through
// GetIParticleSystem: null while no particles module runs.
class IParticleSystem
{
public:
    virtual ~IParticleSystem() = default;
    // Waits for the particle update jobs of the frame and finishes them, so
    // particle data may be touched from the main thread.
    virtual void SyncJobs() = 0;
};
