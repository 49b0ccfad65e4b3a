#pragma once

// The particle system as scripts see it: the six engine functions behind the
// script ParticleSystem's capacity, particle copies and single-system play,
// stop and clear.

// Hands the "ParticleSystem" binding family down to the binding list.
void AddParticleSystemBindingFamily();
