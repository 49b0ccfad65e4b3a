/*
 * Turns an emission count into started particles at the end of the storage. Emit reserves slots
 * from the next multiple of four, StartParticles fills them, advances each by its share of the
 * step and kills those already past their lifetime, and MoveNewParticles closes the gap to the
 * older particles and trims the padding. The three must run in that order, since each relies on
 * the slot range or survivor count the one before it leaves. All of them change the same
 * m_Storage.
 */
#include "Runtime/Particles/ParticleStorage.h"
#include "Runtime/Particles/ParticleSystem.h"

#include <algorithm>
#include <cstdint>

namespace
{
constexpr size_t RoundUpTo(size_t value, size_t multiple)
{
    return (value + multiple - 1) / multiple * multiple;
}

// The per-particle draw constant of the inherited emitter velocity.
constexpr uint32_t kInheritVelocityDrawConstant = 3401255u;
} // namespace

// The return value is the total, while spaced receives only the continuous share of it. A disabled
// module gives zero for both and leaves carry untouched.
int32_t ParticleSystem::EmissionCount(float carry[2], int32_t& spaced, const Vector3f& emitterVelocity, float t0,
                                      float t1, float dt)
{
    spaced = 0;
    if (!m_EmissionModule.enabled)
        return 0;
    const EmissionModule::Counts counts =
        m_EmissionModule.Emit(carry, emitterVelocity, t0, t1, dt, m_Settings->lengthInSec);
    spaced = counts.continuous;
    return counts.total;
}

// The first m new particles are spread over the step, and the rest get a spacing fraction of 0.
// ReserveForEmission takes n by reference and may lower it, even to zero, when the system is near
// its maximum.
void ParticleSystem::Emit(size_t m, size_t n, float t, float duration, float k)
{
    if (n == 0)
        return;
    size_t oldCount = 0;
    const size_t start = ReserveForEmission(n, oldCount);
    Matrix4x4f matrix;
    if (m_Settings->moveWithTransform)
        matrix.SetIdentity();
    else
        matrix = m_State->localToWorld;
    size_t live = n;
    StartParticles(m_State->emissionState, m_State->emitterVelocity, matrix, start, duration, t, k, m, live);
    MoveNewParticles(start, oldCount, live);
}

size_t ParticleSystem::ReserveForEmission(size_t& n, size_t& oldCount)
{
    ParticleStorage& storage = *m_Storage;
    const size_t a = storage.GetParticleCount();
    const size_t cap = static_cast<size_t>(std::max(m_InitialModule->maxNumParticles, 0));
    // The a >= cap test keeps the unsigned cap - a from wrapping when the maximum was lowered
    // below the current count.
    n = a >= cap ? 0 : std::min(n, cap - a);
    // With 5 particles and n = 6, start is 8 and padded is 16, so slots 5 to 7 are a gap that
    // MoveNewParticles fills later.
    const size_t start = RoundUpTo(a, 4);
    const size_t padded = RoundUpTo(start + n, 4);
    storage.Reserve(RoundUpTo(padded, 64));
    storage.Resize(padded);
    oldCount = a;
    return start;
}

void ParticleSystem::StartParticles(const float carry[2], const Vector3f& emitterVelocity,
                                    const Matrix4x4f& emitterMatrix, size_t start, float duration, float t, float k,
                                    size_t m, size_t& liveCount)
{
    ParticleStorage& storage = *m_Storage;
    m_InitialModule->Start(*m_Settings, storage, emitterMatrix, start, t);
    if (m_ShapeModule.enabled)
        m_ShapeModule.Start(*m_Settings, *m_State, storage, emitterMatrix, start, true);
    ApplyStartSpeedAndInheritance(start, emitterVelocity, t);
    const float spacing = carry[0];
    const float carried = carry[1];
    size_t padded = storage.GetParticleCount();
    for (size_t p = start; p < padded; ++p)
    {
        const size_t i = p - start;
        // With spacing 0.25 and carried 0.5, particle 0 gets 0.125 and particle 2 gets 0.625 of
        // the step. The clamp keeps a particle from being advanced by more than the whole step.
        const float f = i < m ? std::clamp((static_cast<float>(i) + carried) * spacing, 0.0f, 1.0f) : 0.0f;
        const float tau = f * duration;
        UpdateModules(p, p + 1, tau);
        const float back = (f + k) * duration;
        storage.positionX[p] -= back * emitterVelocity.x;
        storage.positionY[p] -= back * emitterVelocity.y;
        storage.positionZ[p] -= back * emitterVelocity.z;
        // Age is a percentage of the lifetime: 0.01 seconds of a 2 second life adds 0.5. The kill
        // loop below therefore tests against 100.
        storage.age[p] += tau * 100.0f * storage.invStartLifetime[p];
        storage.positionX[p] += tau * (storage.velocityX[p] + storage.animatedVelocityX[p]);
        storage.positionY[p] += tau * (storage.velocityY[p] + storage.animatedVelocityY[p]);
        storage.positionZ[p] += tau * (storage.velocityZ[p] + storage.animatedVelocityZ[p]);
        if (storage.hasRotationSpeed)
        {
            storage.rotationZ[p] += tau * storage.angularVelocityZ[p];
            if (storage.has3DRotation)
            {
                storage.rotationX[p] += tau * storage.angularVelocityX[p];
                storage.rotationY[p] += tau * storage.angularVelocityY[p];
            }
        }
        if (m_SubModule->enabled)
            SubModule::EmitOnBirth(*m_Settings, *m_State, storage, p, p + 1, tau);
    }
    // Kills wait for a second pass because they change the range. After a kill p stays where it
    // is, so the same slot is tested again.
    for (size_t p = start; p < padded;)
    {
        if (storage.age[p] > 100.0f)
        {
            KillParticle(p, padded);
            // Kills of surplus slots never take the count below zero.
            liveCount -= liveCount > 0 ? 1 : 0;
        }
        else
        {
            ++p;
        }
    }
}

// Scales the velocities already in the slots, so it has to follow the initial and shape modules.
void ParticleSystem::ApplyStartSpeedAndInheritance(size_t start, const Vector3f& emitterVelocity, float t)
{
    ParticleStorage& storage = *m_Storage;
    const size_t count = storage.GetParticleCount();
    const float u = t / m_Settings->lengthInSec;
    MinMaxCurve& speed = m_InitialModule->startSpeed;
    for (size_t p = start; p < count; ++p)
    {
        const float s =
            speed.Evaluate(u, SeededDrawFraction(storage.randomSeed[p], InitialModule::kStartSpeedDrawConstant));
        storage.velocityX[p] *= s;
        storage.velocityY[p] *= s;
        storage.velocityZ[p] *= s;
    }
    const InheritVelocityModule& inherit = *m_InheritVelocityModule;
    if (m_Settings->moveWithTransform || !inherit.enabled || inherit.m_Mode != 0)
        return;
    MinMaxCurve& curve = m_InheritVelocityModule->m_Curve;
    const int16_t mode = curve.minMaxState;
    // Constant modes add the emitter velocity once, here at birth. For other curve modes the
    // emitter velocity is only recorded per particle, if the storage has arrays for it.
    if (mode == kMinMaxCurveConstant || mode == kMinMaxCurveRandomBetweenConstants)
    {
        for (size_t p = start; p < count; ++p)
        {
            const float k = curve.Evaluate(u, SeededDrawFraction(storage.randomSeed[p], kInheritVelocityDrawConstant));
            storage.velocityX[p] += k * emitterVelocity.x;
            storage.velocityY[p] += k * emitterVelocity.y;
            storage.velocityZ[p] += k * emitterVelocity.z;
        }
    }
    else if (storage.hasBirthEmitterVelocity)
    {
        for (size_t p = start; p < count; ++p)
        {
            storage.birthEmitterVelocityX[p] = emitterVelocity.x;
            storage.birthEmitterVelocityY[p] = emitterVelocity.y;
            storage.birthEmitterVelocityZ[p] = emitterVelocity.z;
        }
    }
}

void ParticleSystem::MoveNewParticles(size_t start, size_t oldCount, size_t n)
{
    ParticleStorage& storage = *m_Storage;
    const size_t gap = start - oldCount;
    if (gap != 0)
    {
        // With oldCount 5, start 8 and n = 6, slots 11 to 13 go to 5 to 7 while 8 to 10 stay, so
        // few particles are copied and the survivors end up contiguous.
        if (n > gap)
        {
            // The last gap particles fill the padding, so they come first.
            for (size_t j = 0; j < gap; ++j)
                storage.CopyParticle(oldCount + j, start + n - gap + j);
        }
        else
        {
            for (size_t j = 0; j < n; ++j)
                storage.CopyParticle(oldCount + j, start + j);
        }
    }
    storage.Resize(oldCount + n);
}
