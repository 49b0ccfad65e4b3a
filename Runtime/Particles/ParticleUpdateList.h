#pragma once

#include "Runtime/Core/Jobs/JobTypes.h"
#include "Runtime/Core/Utilities/dynamic_array.h"
#include "Runtime/Particles/ParticleRandom.h"

#include <cstdint>

class ParticleSystem;

// The systems advanced every frame, the fences of their two job groups and
// the generator that draws their random seeds. Main thread only.
class ParticleUpdateList
{
public:
    ParticleUpdateList();
    ~ParticleUpdateList();
    ParticleUpdateList(const ParticleUpdateList&) = delete;
    ParticleUpdateList& operator=(const ParticleUpdateList&) = delete;

    dynamic_array<ParticleSystem*> systems;
    // Systems with collision or trigger.
    JobFence collisionGroupFence;
    JobFence otherGroupFence;
    // The graphics fence of the particle vertices last submitted; 0 when none.
    uint32_t pendingGpuFence;
    bool jobsInFlight;
    Rand generator;
};

// Null outside the particle class's initialisation and cleanup.
ParticleUpdateList* GetParticleUpdateList();

// The player-loop slots: prepare and schedule one job per listed system;
// wait for them and finish each on the main thread.
void StartParticleFrame(int32_t argument = 0);
void FinishParticleFrame(int32_t argument = 0);

// The world-collision query budgets of the listed systems for this frame:
// the quality level's particle raycast budget is shared out among the
// systems that do not query every particle.
void ComputeCollisionBudgets(ParticleUpdateList& list);
void ComputeCollisionBudgets(ParticleUpdateList& list, int32_t raycastBudget);

struct JobDescription;
// Largest particle count first, for at most 64 jobs; more keep their order.
void SortJobsByParticleCount(JobDescription* jobs, size_t count);

// The step of a pass of the step loop: longer steps while much time has
// accumulated, never longer than the cycle.
float CatchUpStepLength(float accumulatedTime, float step, float previousStep, float lengthInSec);
