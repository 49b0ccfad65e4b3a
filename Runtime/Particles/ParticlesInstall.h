#pragma once

// Hands the particle system's class, its module and its bindings down to the
// player's lists; called once, before the engine starts.
void AddParticleSystemRegistrations();

// The particles module's start-up and shutdown: the engine-wide particle
// entry object is created and installed, then removed and freed.
void InitializeParticlesModule();
void CleanupParticlesModule();

// Hands the six script bindings of the "ParticleSystem" family to the
// player's binding list (called by AddParticleSystemRegistrations).
void AddParticleSystemScriptBindings();
