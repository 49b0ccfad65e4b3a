// The step modules that move and spin particles: velocity, inherit velocity,
// force, clamp velocity, rotation and rotation by speed. Each runs in the
// system's update job on its own system only.

#include "Runtime/Core/Geometry/Intersection.h"
#include "Runtime/Core/Memory/MemoryMacros.h"
#include "Runtime/Meshes/TreeWind.h"
#include "Runtime/Objects/TimeManager.h"
#include "Runtime/Objects/Transform.h"
#include "Runtime/Particles/ParticleSystem.h"
#include "Runtime/Particles/ParticleSystemModules.h"

#include <algorithm>
#include <cmath>
#include <xmmintrin.h>

// Steps particle velocity and spin from module curves, or jumps straight to their integrals. The
// stepped updates evaluate each curve at a particle's normalized age (or speed), turn vectors into
// particle space when module and particles use different spaces, and add the result to the
// velocity, animated velocity or angular velocity arrays. Velocity clamping and spin by speed read
// velocity plus animated velocity, so they see only what was added before them. Wind goes through
// count, fill, apply and release on the playback state. The procedural updates add closed-form
// integrals from birth to the current age.
bool SelectModuleSpaceMatrix(bool particlesInWorld, bool moduleInWorld, const Matrix4x4f& localToWorld,
                             const Matrix4x4f& worldToLocal, Matrix4x4f& out)
{
    Matrix4x4f other;
    return SelectModuleSpaceMatrixPair(particlesInWorld, moduleInWorld, localToWorld, worldToLocal, out, other);
}

// Fills first with the matrix from module space to particle space and second with the way back.
// With world particles and a local module, first is localToWorld; with local particles and a world
// module it is worldToLocal. False means the spaces agree, so callers can skip the multiplication,
// though both outputs still hold identity.
bool SelectModuleSpaceMatrixPair(bool particlesInWorld, bool moduleInWorld, const Matrix4x4f& localToWorld,
                                 const Matrix4x4f& worldToLocal, Matrix4x4f& first, Matrix4x4f& second)
{
    if (particlesInWorld == moduleInWorld)
    {
        first.SetIdentity();
        second.SetIdentity();
        return false;
    }
    first = particlesInWorld ? localToWorld : worldToLocal;
    second = particlesInWorld ? worldToLocal : localToWorld;
    return true;
}

namespace
{
// The first three fractions of a generator seeded with seed + constant.
inline void MotionDrawFractions(uint32_t seed, uint32_t constant, float f[3])
{
    // The generator is rebuilt from the particle's own seed on every call, so a particle gets the
    // same three fractions in every step and its blend between two curves does not flicker. The
    // unsigned sum may wrap, which is harmless for a seed.
    Rand rand(seed + constant);
    f[0] = rand.GetFloat();
    f[1] = rand.GetFloat();
    f[2] = rand.GetFloat();
}

enum class CurveVectorKind
{
    kConstant,
    kPolynomial,
    kGeneral,
};

// One loop kind for three curves, chosen once per call: all constant, all
// single curves with their two-segment forms, or evaluated per mode.
CurveVectorKind ChooseCurveVectorKind(MinMaxCurve* const curves[3])
{
    // Both flags start true and each curve can only clear them, so a single odd curve decides for
    // all three. One constant beside two optimized curves clears both flags and takes the general
    // path.
    bool constant = true, polynomial = true;
    for (int k = 0; k < 3; ++k)
    {
        constant &= curves[k]->minMaxState == kMinMaxCurveConstant;
        // The isOptimized test is needed because the polynomial loop reads maxPolynomial directly
        // instead of going through Evaluate.
        polynomial &= curves[k]->minMaxState == kMinMaxCurveCurve && curves[k]->isOptimized;
    }
    return constant ? CurveVectorKind::kConstant
                    : (polynomial ? CurveVectorKind::kPolynomial : CurveVectorKind::kGeneral);
}

// Calls apply(i, v) for every particle of [first, end) with v the three
// curves at its normalized age; fractions(i, f) gives the three blends of the
// random modes.
template <class Fractions, class Apply>
void ForEachCurveVector(MinMaxCurve* const curves[3], const ParticleStorage& storage, size_t first, size_t end,
                        Fractions fractions, Apply apply)
{
    const float* age = storage.age.data();
    switch (ChooseCurveVectorKind(curves))
    {
    case CurveVectorKind::kConstant:
    {
        // Constants depend on neither age nor seed, so this loop reads no particle data and never
        // calls fractions.
        const Vector3f v(curves[0]->scalar, curves[1]->scalar, curves[2]->scalar);
        for (size_t i = first; i < end; ++i)
            apply(i, v);
        break;
    }
    case CurveVectorKind::kPolynomial:
    {
        const TwoSegmentCubic& cx = curves[0]->maxPolynomial;
        const TwoSegmentCubic& cy = curves[1]->maxPolynomial;
        const TwoSegmentCubic& cz = curves[2]->maxPolynomial;
        for (size_t i = first; i < end; ++i)
        {
            // Age is stored as a percentage of the lifetime, while curves take 0 to 1: an age of
            // 50 gives t = 0.5.
            const float t = age[i] * 0.01f;
            apply(i, Vector3f(cx.Evaluate(t), cy.Evaluate(t), cz.Evaluate(t)));
        }
        break;
    }
    case CurveVectorKind::kGeneral:
        for (size_t i = first; i < end; ++i)
        {
            const float t = age[i] * 0.01f;
            // Only this path asks for fractions, so the cost of seeding a generator per particle
            // is not paid by the two simpler loops.
            float f[3];
            fractions(i, f);
            apply(i, Vector3f(curves[0]->Evaluate(t, f[0]), curves[1]->Evaluate(t, f[1]), curves[2]->Evaluate(t, f[2])));
        }
        break;
    }
}

inline bool ParticlesInWorld(const ParticleSystemMainSettings& settings)
{
    // Particles that move with the transform are stored in local space; all others are stored in
    // world space.
    return !settings.moveWithTransform;
}

// |v| ≤ limit stays; otherwise the magnitude moves the share f of the way to
// the limit, keeping the sign.
inline float ClampTowardsLimit(float v, float limit, float f)
{
    // For v = -10, limit = 4 and f = 0.25 the magnitude becomes 0.25 * 4 + 0.75 * 10 = 8.5, and
    // the result is -8.5. With f = 1 the value lands on the limit, with f = 0 it stays as it was.
    const float a = std::fabs(v);
    if (a <= limit)
        return v;
    return std::copysign(f * limit + (1.0f - f) * a, v);
}

// The spin of one axis over [first, end): angular += σ · value(t).
template <class TimeOf>
void AddSpin(MinMaxCurve& curve, uint32_t drawConstant, float share, const ParticleStorage& storage, float* angular,
             size_t first, size_t end, TimeOf timeOf)
{
    const uint32_t* seeds = storage.randomSeed.data();
    // The direction comes from its own draw constant, not from drawConstant, so a particle turns
    // with the same sign on every axis, in both rotation modules and in the closed form. With
    // share = 0.3 a draw of 0.2 gives -1 and a draw of 0.7 gives +1.
    auto sign = [seeds, share](size_t i)
    {
        return SeededDrawFraction(seeds[i], InitialModule::kRotationDirectionDrawConstant) > share ? 1.0f : -1.0f;
    };
    // A constant needs no curve time, so timeOf is not called here; for spin by speed that saves a
    // square root per particle.
    if (curve.minMaxState == kMinMaxCurveConstant)
    {
        for (size_t i = first; i < end; ++i)
            angular[i] += sign(i) * curve.scalar;
        return;
    }
    // Without a random mode the fraction is fixed at 1 and no draw is made. Random between two
    // constants counts as random here and goes through Evaluate.
    const bool random = curve.minMaxState != kMinMaxCurveCurve;
    for (size_t i = first; i < end; ++i)
    {
        const float f = random ? SeededDrawFraction(seeds[i], drawConstant) : 1.0f;
        angular[i] += sign(i) * curve.Evaluate(timeOf(i), f);
    }
}

template <class TimeOf>
void SpinAxes(MinMaxCurve& x, MinMaxCurve& y, MinMaxCurve& z, bool separateAxes, uint32_t drawConstant, float share,
              ParticleStorage& storage, size_t first, size_t end, TimeOf timeOf)
{
    // Everything below writes the angular velocity arrays, so storage without rotation speed must
    // leave before they are touched.
    if (!storage.hasRotationSpeed)
        return;
    end = std::min(end, storage.GetParticleCount());
    // Z is the axis that always spins; X and Y need both the module's separate axes and storage
    // with 3D rotation. All axes pass the same drawConstant, so one particle uses one blend
    // fraction for all three, unlike the velocity curves with their three fractions.
    AddSpin(z, drawConstant, share, storage, storage.angularVelocityZ.data(), first, end, timeOf);
    if (separateAxes && storage.has3DRotation)
    {
        AddSpin(x, drawConstant, share, storage, storage.angularVelocityX.data(), first, end, timeOf);
        AddSpin(y, drawConstant, share, storage, storage.angularVelocityY.data(), first, end, timeOf);
    }
}
} // namespace

// Adds the curve vector to the animated velocity and leaves the particle's own velocity alone. The
// two stay apart so that the clamp can limit their sum and then take the animated part out again.
void VelocityModule::Update(const ParticleSystemMainSettings& settings, const PlaybackState& state,
                            ParticleStorage& storage, size_t first, size_t end)
{
    Matrix4x4f m;
    const bool turn = SelectModuleSpaceMatrix(ParticlesInWorld(settings), inWorldSpace, state.localToWorld,
                                              state.worldToLocal, m);
    MinMaxCurve* const curves[3] = {&x, &y, &z};
    const uint32_t* seeds = storage.randomSeed.data();
    float* ax = storage.animatedVelocityX.data();
    float* ay = storage.animatedVelocityY.data();
    float* az = storage.animatedVelocityZ.data();
    ForEachCurveVector(
        curves, storage, first, std::min(end, storage.GetParticleCount()),
        [seeds](size_t i, float f[3]) { MotionDrawFractions(seeds[i], kDrawConstant, f); },
        [&](size_t i, const Vector3f& v)
        {
            // The vector is a direction with a length, so it is turned by MultiplyVector3, which
            // leaves out the matrix's translation.
            const Vector3f w = turn ? m.MultiplyVector3(v) : v;
            ax[i] += w.x;
            ay[i] += w.y;
            az[i] += w.z;
        });
}

// Adds the emitter's velocity times a curve factor to the animated velocity. Mode 0 takes the
// velocity recorded for each particle at birth, mode 1 the emitter's current velocity, which is
// the same for all particles in the step.
void InheritVelocityModule::Update(const ParticleSystemMainSettings& settings, const PlaybackState& state,
                                   ParticleStorage& storage, size_t first, size_t end)
{
    // Local-space particles move with the emitter anyway; other modes than
    // the two known ones inherit nothing.
    if (settings.moveWithTransform || (m_Mode != 0 && m_Mode != 1))
        return;
    const int16_t mode = m_Curve.minMaxState;
    const bool atBirth = m_Mode == 0;
    // In the birth mode only the curve modes go on, as their factor can change with age; both
    // constant modes add nothing in this update.
    if (atBirth && (mode == kMinMaxCurveConstant || mode == kMinMaxCurveRandomBetweenConstants))
        return;
    // The birth velocity arrays are indexed per particle below, so the flag has to be tested
    // before the loop.
    if (atBirth && !storage.hasBirthEmitterVelocity)
        return;
    end = std::min(end, storage.GetParticleCount());
    const float* age = storage.age.data();
    const uint32_t* seeds = storage.randomSeed.data();
    const bool random = mode == kMinMaxCurveRandomBetweenCurves || mode == kMinMaxCurveRandomBetweenConstants;
    for (size_t i = first; i < end; ++i)
    {
        // The age picks the factor and the seed fixes the blend. A factor of 0.5 with a source of
        // (4, 0, 0) adds (2, 0, 0).
        const float k = m_Curve.Evaluate(age[i] * 0.01f, random ? SeededDrawFraction(seeds[i], kDrawConstant) : 1.0f);
        const Vector3f source = atBirth ? Vector3f(storage.birthEmitterVelocityX[i], storage.birthEmitterVelocityY[i],
                                                   storage.birthEmitterVelocityZ[i])
                                        : state.emitterVelocity;
        storage.animatedVelocityX[i] += source.x * k;
        storage.animatedVelocityY[i] += source.y * k;
        storage.animatedVelocityZ[i] += source.z * k;
    }
}

// Adds force times dt to the particle's own velocity, so the effect builds up from step to step.
// No mass enters, which makes the curve value an acceleration. One of three loops runs: fresh
// random fractions, vectorized constants, or the shared curve loop.
void ForceModule::Update(const ParticleSystemMainSettings& settings, const PlaybackState& state,
                         ParticleStorage& storage, size_t first, size_t end, float dt)
{
    Matrix4x4f m;
    const bool turn = SelectModuleSpaceMatrix(ParticlesInWorld(settings), inWorldSpace, state.localToWorld,
                                              state.worldToLocal, m);
    end = std::min(end, storage.GetParticleCount());
    float* __restrict vx = storage.velocityX.data();
    float* __restrict vy = storage.velocityY.data();
    float* __restrict vz = storage.velocityZ.data();
    auto add = [&](size_t i, const Vector3f& force)
    {
        const Vector3f a = (turn ? m.MultiplyVector3(force) : force) * dt;
        vx[i] += a.x;
        vy[i] += a.y;
        vz[i] += a.z;
    };
    MinMaxCurve* const curves[3] = {&x, &y, &z};
    if (randomizePerFrame)
    {
        // New fractions for every particle in every step, from the module's
        // own generator.
        const float* age = storage.age.data();
        for (size_t i = first; i < end; ++i)
        {
            const float t = age[i] * 0.01f;
            // Three separate statements fix the order of the draws as x, y, z; C++ does not
            // specify the order in which function arguments are evaluated. Each particle uses up
            // three draws whatever the curve modes are, so the results depend on the order in
            // which particles are visited.
            const float fx = random.GetFloat();
            const float fy = random.GetFloat();
            const float fz = random.GetFloat();
            add(i, Vector3f(x.Evaluate(t, fx), y.Evaluate(t, fy), z.Evaluate(t, fz)));
        }
        return;
    }
    // The test on turn matters because this loop adds the scalars axis by axis without a matrix.
    // Constants that need turning take the shared loop below.
    if (!turn && ChooseCurveVectorKind(curves) == CurveVectorKind::kConstant)
    {
        // The common case as a plain loop over the arrays.
        const float ax = x.scalar * dt, ay = y.scalar * dt, az = z.scalar * dt;
        const __m128 ax4 = _mm_set1_ps(ax), ay4 = _mm_set1_ps(ay), az4 = _mm_set1_ps(az);
        size_t i = first;
        // The range may start at any index, hence the unaligned loads and stores. From 0 to 10
        // this loop handles 0 to 7 in two blocks and the scalar loop finishes 8 and 9.
        for (; i + 4 <= end; i += 4)
        {
            _mm_storeu_ps(vx + i, _mm_add_ps(_mm_loadu_ps(vx + i), ax4));
            _mm_storeu_ps(vy + i, _mm_add_ps(_mm_loadu_ps(vy + i), ay4));
            _mm_storeu_ps(vz + i, _mm_add_ps(_mm_loadu_ps(vz + i), az4));
        }
        for (; i < end; ++i)
        {
            vx[i] += ax;
            vy[i] += ay;
            vz[i] += az;
        }
        return;
    }
    const uint32_t* seeds = storage.randomSeed.data();
    ForEachCurveVector(
        curves, storage, first, end, [seeds](size_t i, float f[3]) { MotionDrawFractions(seeds[i], kDrawConstant, f); },
        add);
}

// Limits the sum of velocity and animated velocity, then stores that result minus the animated
// part, so that the sum, not the velocity alone, obeys the limit. Modules that add animated
// velocity must therefore have run already.
void ClampVelocityModule::Update(const ParticleSystemMainSettings& settings, const PlaybackState& state,
                                 ParticleStorage& storage, size_t first, size_t end, float dt)
{
    // A dampen written through the bindings is stored as written and kept
    // within [0, 1] here (NaN removes nothing).
    const float d = dampen > 0.0f ? std::min(dampen, 1.0f) : 0.0f;
    // Dampen is the share of the excess removed in 1/30 second, made independent of the step
    // length. With d = 0.5 a step of 1/30 gives f = 0.5; a step of 1/60 gives about 0.293, and two
    // of those leave 0.707 * 0.707, or half, of the excess. With d = 1 any positive dt gives f =
    // 1.
    const float f = 1.0f - std::pow(1.0f - d, dt * 30.0f);
    end = std::min(end, storage.GetParticleCount());
    const float* age = storage.age.data();
    const uint32_t* seeds = storage.randomSeed.data();
    float* vx = storage.velocityX.data();
    float* vy = storage.velocityY.data();
    float* vz = storage.velocityZ.data();
    const float* ax = storage.animatedVelocityX.data();
    const float* ay = storage.animatedVelocityY.data();
    const float* az = storage.animatedVelocityZ.data();
    if (separateAxis)
    {
        // Into the limits' space with the matrix from particle space to
        // module space (the second), back with the first; the animated
        // velocity is a particle-space vector and comes off after the turn.
        Matrix4x4f toParticles, toModule;
        const bool turn = SelectModuleSpaceMatrixPair(ParticlesInWorld(settings), inWorldSpace, state.localToWorld,
                                                      state.worldToLocal, toParticles, toModule);
        for (size_t i = first; i < end; ++i)
        {
            const float t = age[i] * 0.01f;
            float r[3];
            MotionDrawFractions(seeds[i], kDrawConstant, r);
            Vector3f total(vx[i] + ax[i], vy[i] + ay[i], vz[i] + az[i]);
            if (turn)
                total = toModule.MultiplyVector3(total);
            Vector3f clamped(ClampTowardsLimit(total.x, x.Evaluate(t, r[0]), f),
                             ClampTowardsLimit(total.y, y.Evaluate(t, r[1]), f),
                             ClampTowardsLimit(total.z, z.Evaluate(t, r[2]), f));
            if (turn)
                clamped = toParticles.MultiplyVector3(clamped);
            // With an animated velocity of 5 and a clamped total of 6 the stored velocity becomes
            // 1, so adding the two again gives 6.
            vx[i] = clamped.x - ax[i];
            vy[i] = clamped.y - ay[i];
            vz[i] = clamped.z - az[i];
        }
        return;
    }
    for (size_t i = first; i < end; ++i)
    {
        const float t = age[i] * 0.01f;
        // One limit for the whole vector needs only one fraction, where the separate axes draw
        // three.
        const float limit = magnitude.Evaluate(t, SeededDrawFraction(seeds[i], kDrawConstant));
        const Vector3f total(vx[i] + ax[i], vy[i] + ay[i], vz[i] + az[i]);
        const float s = Magnitude(total);
        // Below the threshold the direction is set to zero instead of dividing by a length near
        // zero. The total then becomes zero and the stored velocity is the negated animated part.
        const Vector3f direction = s > 1e-5f ? total / s : Vector3f(0.0f, 0.0f, 0.0f);
        const Vector3f v = direction * ClampTowardsLimit(s, limit, f);
        vx[i] = v.x - ax[i];
        vy[i] = v.y - ay[i];
        vz[i] = v.z - az[i];
    }
}

// Spins by curves read at the particle's age. The member curve drives Z, while x and y are used
// only with separate axes.
void RotationModule::Update(const ParticleSystemMainSettings&, const PlaybackState&, ParticleStorage& storage,
                            size_t first, size_t end, float share)
{
    const float* age = storage.age.data();
    SpinAxes(x, y, curve, separateAxes, kDrawConstant, share, storage, first, end,
             [age](size_t i) { return age[i] * 0.01f; });
}

// Works like the rotation module, but reads the curves at a position derived from speed. The speed
// includes the animated velocity, so it reflects the modules that ran earlier in the step.
void RotationBySpeedModule::Update(const ParticleSystemMainSettings&, const PlaybackState&, ParticleStorage& storage,
                                   size_t first, size_t end, float share)
{
    const SpeedScaleOffset so = SpeedRangeToScaleOffset(range.x, range.y);
    SpinAxes(x, y, curve, separateAxes, kDrawConstant, share, storage, first, end,
             [&storage, so](size_t i)
             {
                 const float sx = storage.velocityX[i] + storage.animatedVelocityX[i];
                 const float sy = storage.velocityY[i] + storage.animatedVelocityY[i];
                 const float sz = storage.velocityZ[i] + storage.animatedVelocityZ[i];
                 // Speed maps linearly to curve time and is then held within 0 and 1. With a scale
                 // of 0.25 and an offset of -0.5, a speed of 4 reads the curve at 0.5, and a speed
                 // of 10 gives 2, which is cut to 1.
                 const float t = std::sqrt(sx * sx + sy * sy + sz * sz) * so.scale + so.offset;
                 return t < 0.0f ? 0.0f : (t > 1.0f ? 1.0f : t);
             });
}

// First of two passes over the wind zones: it counts them and allocates one record each, while
// FillWindRecords writes the contents. The count set here is the capacity of the block until
// filling replaces it.
void ExternalForcesModule::PrepareWindRecords(const ParticleSystemMainSettings&, PlaybackState& state)
{
    // Records from an earlier call are freed first; otherwise the assignment below would lose the
    // only pointer to them.
    ReleaseWindRecords(state);
    int32_t count = 0;
    for (const WindZone* zone = GetFirstWindZone(); zone != nullptr; zone = zone->next)
        ++count;
    const TimeManager* time = GetTimeManagerPtr();
    state.windTime = time != nullptr ? static_cast<float>(time->GetTimeSinceLevelLoad()) : 0.0f;
    // With no zones the release above has already left a null pointer and a count of zero, so the
    // later passes do nothing. The wind time is set before this return in either case.
    if (count == 0)
        return;
    state.windRecords = static_cast<ParticleWindRecord*>(
        MallocWithLabel(sizeof(ParticleWindRecord) * static_cast<size_t>(count), 16, kMemTempAlloc,
                        kAllocateOptionNone, __FILE__, __LINE__));
    state.windRecordCount = count;
}

// Copies each zone's placement and current strength into the records, so that Update reads no zone
// or transform. It must follow PrepareWindRecords, whose count bounds the loop; zones beyond that
// count are left out.
void ExternalForcesModule::FillWindRecords(const ParticleSystemMainSettings&, PlaybackState& state)
{
    int32_t filled = 0;
    for (const WindZone* zone = GetFirstWindZone(); zone != nullptr && filled < state.windRecordCount;
         zone = zone->next)
    {
        ParticleWindRecord& record = state.windRecords[filled++];
        // A zone without a game object or transform is treated as standing at the origin and
        // blowing along +Z, which is what the identity matrix gives below.
        const Transform* transform = zone->gameObject != nullptr ? zone->gameObject->QueryTransform() : nullptr;
        Matrix4x4f m;
        if (transform != nullptr)
            transform->GetLocalToWorldMatrixOut(m);
        else
            m.SetIdentity();
        record.position = m.GetPosition();
        // The third column of the matrix is the zone's Z axis in world space. It is not normalized
        // here, so any scale in the matrix carries over into the wind.
        record.direction = Vector3f(m.Get(0, 2), m.Get(1, 2), m.Get(2, 2));
        record.mode = zone->mode;
        record.radius = zone->radius;
        // Three cosines of different speed make the pulse, and their scaled sum stays within about
        // -1 and 1. At time 0 it is 0.999, so a strength of 2 with a pulse magnitude of 0.5 gives
        // 2 * (0.5 * 0.999 + 1), about 3.
        const float a = state.windTime * 3.1415927f * zone->pulseFrequency;
        record.strength =
            zone->strength * (zone->pulseMagnitude * ((std::cos(a) + std::cos(0.375f * a) + std::cos(0.05f * a)) * 0.333f) +
                              1.0f);
    }
    // Zones removed since the count leave their records unused.
    state.windRecordCount = filled;
}

void ExternalForcesModule::ReleaseWindRecords(PlaybackState& state)
{
    // The label has to match the one used for the allocation. Clearing pointer and count
    // afterwards means a second release frees nothing and Update sees no records.
    if (state.windRecords != nullptr)
        FreeWithLabel(state.windRecords, kMemTempAlloc);
    state.windRecords = nullptr;
    state.windRecordCount = 0;
}

// Adds the acceleration of each wind record to the velocity of the particles. Records hold
// world-space values, so position and direction are first brought into particle space, once per
// record and not once per particle.
void ExternalForcesModule::Update(const ParticleSystemMainSettings& settings, const PlaybackState& state,
                                  ParticleStorage& storage, size_t first, size_t end, float dt) const
{
    end = std::min(end, storage.GetParticleCount());
    const Vector3f center = (state.boundsMin + state.boundsMax) * 0.5f;
    const AABB bounds(center, (state.boundsMax - state.boundsMin) * 0.5f);
    Matrix4x4f p;
    if (settings.moveWithTransform)
        p = state.worldToLocal;
    else
        p.SetIdentity();
    float* vx = storage.velocityX.data();
    float* vy = storage.velocityY.data();
    float* vz = storage.velocityZ.data();
    for (int32_t r = 0; r < state.windRecordCount; ++r)
    {
        const ParticleWindRecord& record = state.windRecords[r];
        const Vector3f position = p.MultiplyPoint3(record.position);
        const Vector3f direction = p.MultiplyVector3(record.direction);
        const float s = record.strength * multiplier * dt;
        if (record.mode == kWindZoneDirectional)
        {
            const Vector3f a = direction * s;
            for (size_t i = first; i < end; ++i)
            {
                vx[i] += a.x;
                vy[i] += a.y;
                vz[i] += a.z;
            }
        }
        else if (record.mode == kWindZoneSpherical)
        {
            // The bounds are compared with the zone's position in particle space. If the sphere
            // misses the box, no particle in it can be reached and the whole loop is skipped.
            if (!IntersectAABBSphere(bounds, Vector4f(position.x, position.y, position.z, record.radius)))
                continue;
            const float inverseRadius = 1.0f / record.radius;
            for (size_t i = first; i < end; ++i)
            {
                // The vector points from the particle to the zone, so a positive strength pulls
                // particles towards the centre and a negative one pushes them away.
                const Vector3f v(position.x - storage.positionX[i], position.y - storage.positionY[i],
                                 position.z - storage.positionZ[i]);
                const float d = Magnitude(v);
                // A particle at the centre has no direction and would divide by zero below.
                // Written as a negated comparison, the test also skips a NaN distance.
                if (!(d > 1e-5f))
                    continue;
                // The wind fades with the square of the distance: full at the centre, 0.75 at half
                // the radius and 0 at the edge. The clamp keeps q at 1 outside the sphere, so the
                // weight there is 0 and does not turn negative.
                const float q = std::clamp(d * inverseRadius, 0.0f, 1.0f);
                const float w = 1.0f - q * q;
                const Vector3f a = v * (s * w / d);
                vx[i] += a.x;
                vy[i] += a.y;
                vz[i] += a.z;
            }
        }
    }
}

namespace
{
// A curve's value range, low first whatever the scalar's sign.
inline void OrderedRange(const MinMaxRange& r, float& low, float& high)
{
    low = std::min(r.low, r.high);
    high = std::max(r.low, r.high);
}

// The axis-aligned box around the box turned by m without its translation.
void TurnBoundsBox(Vector3f& boundsMin, Vector3f& boundsMax, const Matrix4x4f& m)
{
    Matrix4x4f turn = m;
    // These boxes hold displacements, not positions, so only the rotation and scale of the matrix
    // may act on them; its translation would shift the box by the system's place in the world.
    turn.Get(0, 3) = turn.Get(1, 3) = turn.Get(2, 3) = 0.0f;
    MinMaxAABB out;
    TransformMinMaxAABB(MinMaxAABB(boundsMin, boundsMax), turn, out);
    boundsMin = out.m_Min;
    boundsMax = out.m_Max;
}
} // namespace

// Multiplies the value range of each curve by the time T to get a box of displacements. The box is
// wanted in local space, so only a world-space module has to turn it.
void VelocityModule::CalculateBounds(Vector3f& boundsMin, Vector3f& boundsMax, const Matrix4x4f& worldToLocal,
                                     float T) const
{
    float lo[3], hi[3];
    const MinMaxCurve* const curves[3] = {&x, &y, &z};
    for (int k = 0; k < 3; ++k)
        OrderedRange(curves[k]->FindMinMax(), lo[k], hi[k]);
    boundsMin = Vector3f(lo[0], lo[1], lo[2]) * T;
    boundsMax = Vector3f(hi[0], hi[1], hi[2]) * T;
    if (inWorldSpace)
        TurnBoundsBox(boundsMin, boundsMax, worldToLocal);
}

void ForceModule::CalculateBounds(Vector3f& boundsMin, Vector3f& boundsMax, const Matrix4x4f& worldToLocal,
                                  float d) const
{
    float lo[3], hi[3];
    const MinMaxCurve* const curves[3] = {&x, &y, &z};
    for (int k = 0; k < 3; ++k)
        OrderedRange(curves[k]->FindMinMaxDoubleIntegrated(), lo[k], hi[k]);
    // The range comes from a double integral over normalized time, so the duration enters twice to
    // turn it into a distance.
    const float d2 = d * d;
    boundsMin = Vector3f(lo[0], lo[1], lo[2]) * d2;
    boundsMax = Vector3f(hi[0], hi[1], hi[2]) * d2;
    if (inWorldSpace)
        TurnBoundsBox(boundsMin, boundsMax, worldToLocal);
}

namespace
{
// The integral (or double integral) over normalized time of one curve, as
// the closed-form paths read it; built once per call.
struct IntegratedCurve
{
    bool constant;
    bool twice;
    float scalar;
    MultiSegmentCubic maxForm;
    MultiSegmentCubic minForm;

    IntegratedCurve(const MinMaxCurve& curve, bool doubleIntegral)
        : constant(curve.minMaxState == kMinMaxCurveConstant), twice(doubleIntegral), scalar(curve.scalar)
    {
        // A constant is integrated directly in At, so both polynomial forms stay unbuilt and must
        // not be read in that case.
        if (constant)
            return;
        // The order matters: the forms are built as plain curves and then integrated in place, and
        // At evaluates them only through the integral that matches twice.
        curve.BuildPolynomials(maxForm, minForm);
        if (twice)
            MinMaxCurve::DoubleIntegratePolynomials(maxForm, minForm);
        else
            MinMaxCurve::IntegratePolynomials(maxForm, minForm);
    }

    // From 0 to t, blended by f in the random modes.
    float At(float t, float f) const
    {
        // A scalar of 4 at t = 0.5 gives 2 for the single integral and 4 * 0.25 * 0.5 = 0.5 for
        // the double one. Time is still normalized here, so callers multiply by the lifetime, or
        // by its square for the double integral.
        if (constant)
            return twice ? scalar * t * t * 0.5f : scalar * t;
        const float low = twice ? minForm.EvaluateDoubleIntegral(t) : minForm.EvaluateIntegral(t);
        const float high = twice ? maxForm.EvaluateDoubleIntegral(t) : maxForm.EvaluateIntegral(t);
        return (1.0f - f) * low + f * high;
    }
};

inline float LifetimeOf(const ParticleStorage& storage, size_t i)
{
    // Storage keeps the inverse lifetime. A value that is not positive yields a lifetime of 0,
    // which makes the closed-form displacement 0 instead of infinite.
    const float inv = storage.invStartLifetime[i];
    return inv > 0.0f ? 1.0f / inv : 0.0f;
}

// Calls each(i, t, L, f) for every particle with its normalized age, its
// lifetime and the three fractions of constant; turn carries vectors of the
// module's space into particle space.
template <class Each>
void ForEachClosedFormParticle(const ParticleSystemMainSettings& settings, const PlaybackState& state,
                               bool moduleInWorld, ParticleStorage& storage, uint32_t constant, Each each)
{
    Matrix4x4f m;
    const bool turn =
        SelectModuleSpaceMatrix(ParticlesInWorld(settings), moduleInWorld, state.localToWorld, state.worldToLocal, m);
    // This is handed to each as a fifth argument. It refers to the local matrix, so it must not be
    // kept after the call.
    auto toParticles = [turn, &m](const Vector3f& v) { return turn ? m.MultiplyVector3(v) : v; };
    const size_t n = storage.GetParticleCount();
    for (size_t i = 0; i < n; ++i)
    {
        float f[3];
        // The seed and constant are the ones the stepped update draws from, so a particle follows
        // the same blend of curves on both paths.
        MotionDrawFractions(storage.randomSeed[i], constant, f);
        each(i, storage.age[i] * 0.01f, LifetimeOf(storage, i), f, toParticles);
    }
}
} // namespace

// Adds the whole path since birth in one go, so it must be applied once to positions that do not
// yet contain this motion. It also adds the velocity at the current age to the animated velocity,
// as the stepped update does.
void VelocityModule::UpdateProcedural(const ParticleSystemMainSettings& settings, const PlaybackState& state,
                                      ParticleStorage& storage)
{
    const IntegratedCurve ix(x, false), iy(y, false), iz(z, false);
    ForEachClosedFormParticle(
        settings, state, inWorldSpace, storage, kDrawConstant,
        [&](size_t i, float t, float L, const float f[3], auto toParticles)
        {
            // A constant 3 at t = 0.5 with a lifetime of 4 moves the particle by 3 * 0.5 * 4 = 6,
            // which is a speed of 3 for 2 seconds.
            const Vector3f moved = toParticles(Vector3f(ix.At(t, f[0]), iy.At(t, f[1]), iz.At(t, f[2])) * L);
            const Vector3f v = toParticles(Vector3f(x.Evaluate(t, f[0]), y.Evaluate(t, f[1]), z.Evaluate(t, f[2])));
            storage.positionX[i] += moved.x;
            storage.positionY[i] += moved.y;
            storage.positionZ[i] += moved.z;
            storage.animatedVelocityX[i] += v.x;
            storage.animatedVelocityY[i] += v.y;
            storage.animatedVelocityZ[i] += v.z;
        });
}

// Integrates the force once for the velocity gained since birth and twice for the distance
// covered. Both use the same fractions, so they describe the same random force.
void ForceModule::UpdateProcedural(const ParticleSystemMainSettings& settings, const PlaybackState& state,
                                   ParticleStorage& storage)
{
    const IntegratedCurve sx(x, false), sy(y, false), sz(z, false);
    const IntegratedCurve dx(x, true), dy(y, true), dz(z, true);
    ForEachClosedFormParticle(
        settings, state, inWorldSpace, storage, kDrawConstant,
        [&](size_t i, float t, float L, const float f[3], auto toParticles)
        {
            // A constant force of 2 at t = 0.5 with a lifetime of 4 gives 2 * 0.25 * 0.5 * 16 = 4,
            // equal to half of 2 times 2 seconds squared. The velocity gained in the next line is
            // 2 * 0.5 * 4 = 4.
            const Vector3f dp = toParticles(Vector3f(dx.At(t, f[0]), dy.At(t, f[1]), dz.At(t, f[2])) * (L * L));
            const Vector3f dv = toParticles(Vector3f(sx.At(t, f[0]), sy.At(t, f[1]), sz.At(t, f[2])) * L);
            storage.positionX[i] += dp.x;
            storage.positionY[i] += dp.y;
            storage.positionZ[i] += dp.z;
            storage.velocityX[i] += dv.x;
            storage.velocityY[i] += dv.y;
            storage.velocityZ[i] += dv.z;
        });
}

// Adds the angle turned since birth to the rotation arrays directly, without going through angular
// velocity. The sign uses the same draw and share as the stepped spin, so the direction agrees.
void RotationModule::UpdateProcedural(const PlaybackState&, ParticleStorage& storage, float share)
{
    const size_t n = storage.GetParticleCount();
    auto turnAxis = [&storage, share, n](const MinMaxCurve& curve, float* rotation)
    {
        const IntegratedCurve integral(curve, false);
        for (size_t i = 0; i < n; ++i)
        {
            const uint32_t seed = storage.randomSeed[i];
            const float sigma =
                SeededDrawFraction(seed, InitialModule::kRotationDirectionDrawConstant) > share ? 1.0f : -1.0f;
            // A constant 90 at age 50 with a lifetime of 4 turns the particle by 90 * 0.5 * 4 =
            // 180, with the sign of sigma.
            rotation[i] += sigma * integral.At(storage.age[i] * 0.01f, SeededDrawFraction(seed, kDrawConstant)) *
                           LifetimeOf(storage, i);
        }
    };
    turnAxis(curve, storage.rotationZ.data());
    if (separateAxes && storage.has3DRotation)
    {
        turnAxis(x, storage.rotationX.data());
        turnAxis(y, storage.rotationY.data());
    }
}
