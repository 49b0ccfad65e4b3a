// The automatic prewarm of a looping system: a new run starts as if the
// system had been running for as long as its longest-lived particles live.

#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Objects/TimeManager.h"
#include "Runtime/Particles/ParticleSystem.h"

#include <algorithm>
#include <cmath>

// Puts a particle system into the state it should have at a given time, by starting one longest
// particle life earlier and simulating forward from there. AutoPrewarm asks for time 0, and only
// when both prewarm and looping are on. Simulate restarts the system, then CalculatePrewarm sets
// the playback time and the emission carry-over and returns how much time to run. UpdateImmediate
// must come after it, because it is given that time.
void ParticleSystem::AutoPrewarm()
{
    if (m_Settings->prewarm && m_Settings->looping)
        Simulate(0.0f);
}

void ParticleSystem::Simulate(float t)
{
    ResetSeeds();
    Stop();
    Clear(1);
    Play(false);
    PlaybackState& state = *m_State;
    float x = t;
    if (state.time == 0.0f)
        ApplyStartDelay(state.delayRemaining, x);
    float simulationTime = 0.0f;
    if (!CalculatePrewarm(x, simulationTime))
    {
        // Nothing can be shown at this time, so the system that Play has just started is stopped
        // and emptied again.
        Stop();
        Clear(1);
        return;
    }
    // A procedural system is re-created in one pass from its emissions.
    UpdateImmediate(true, IsProcedural(), 0, simulationTime);
    state.playing = false;
    state.needRestart = false;
    RemoveFromUpdateList();
}

namespace
{
// The systems on the walk's current chain, so that references forming a
// cycle (a system its own sub-emitter's sub-emitter) end the walk.
struct SubEmitterChain
{
    const ParticleSystem* system;
    const SubEmitterChain* parent;

    bool Holds(const ParticleSystem* other) const
    {
        for (const SubEmitterChain* link = this; link != nullptr; link = link->parent)
            if (link->system == other)
                return true;
        return false;
    }
};

float MaxSubEmitterLifetime(const ParticleSystem& system, float x, const SubEmitterChain* parent)
{
    // Each link lives in its caller's stack frame. The chain holds the ancestors only, so a
    // sub-emitter reached through two branches is measured in both.
    const SubEmitterChain chain{&system, parent};
    ParticleSystem* subs[SubModule::kSlotCount];
    const int32_t count = system.GetSubModule().GetSubEmitters(subs);
    float result = 0.0f;
    for (int32_t i = 0; i < count; ++i)
    {
        const ParticleSystem* sub = subs[i];
        if (chain.Holds(sub))
            continue;
        // Lifetimes add up along the chain: with x = 5, a sub-emitter living 2 and its own
        // sub-emitter living 1, the result is 8.
        const float b = sub->GetInitialModule().startLifetime.FindMinMax().high + x;
        result = std::max({result, b, MaxSubEmitterLifetime(*sub, b, &chain)});
    }
    return result;
}
} // namespace

float ParticleSystem::GetMaxSubEmitterLifetime(float x) const
{
    return MaxSubEmitterLifetime(*this, x, nullptr);
}

bool ParticleSystem::CalculatePrewarm(float x, float& simulationTime)
{
    const float a = GetTimeManager().GetFixedDeltaTime();
    const float lifetime = m_InitialModule->startLifetime.FindMinMax().high;
    const float length = m_Settings->lengthInSec;
    // A system that plays once for 2 seconds with particles living 5 has nothing left after 7.
    if (!m_Settings->looping && lifetime + length < x)
        return false;
    const float subLifetime = m_SubModule->enabled ? GetMaxSubEmitterLifetime(lifetime) : 0.0f;
    const float span = std::max(lifetime, subLifetime);
    const float e = std::fmod(x, a);
    const float f = x - span - e;
    simulationTime = e + span;
    // Moves a negative start forward by whole loops: with x = 0, a span of 5 and a length of 2, f
    // is -5 and start is -5 + 2 * 3 = 1, so the 5 simulated seconds end on a loop boundary.
    const float start = f >= 0.0f ? f : f + length * std::ceil(-f / length);
    PlaybackState& state = *m_State;
    state.time = std::fmod(start, length);
    const float end = std::fabs(f) + start;
    // When a step is too small to change these floats, the loop below would never reach its end.
    // At 1048576, for example, adding 0.02 changes nothing. The negated comparison also catches
    // NaN.
    if (!(end + a > end) || start + a == start || start > start + a)
    {
        LogMessage("Precision issue while prewarming particle system - 'Duration' or 'Start Lifetime' is likely a too "
                   "large value.",
                   0, __FILE__, __LINE__, kLogModeError, GetInstanceID());
        return false;
    }
    // The carry-over of a system that has emitted all along.
    float carry = 0.0f;
    if (start + 0.0001f < end)
    {
        float scratch[2] = {0.0f, 0.0f};
        const Vector3f still(0.0f, 0.0f, 0.0f);
        for (float g = start;;)
        {
            const float o = g + a;
            int32_t spaced = 0;
            EmissionCount(scratch, spaced, still, std::fmod(g, length), std::fmod(o, length), a);
            if (!(o + 0.0001f < end))
            {
                carry = scratch[1];
                break;
            }
            g = o;
        }
    }
    // With f = 0 the loop is skipped, carry stays 0 and the stored value is 1.0001.
    state.emissionState[1] = (f > 0.0f ? carry : 1.0f - carry) + 0.0001f;
    return true;
}
