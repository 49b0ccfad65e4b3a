/*
 * Gives the particle modules their defaults, their limits and their stored layout, and works out
 * how many particles an emission step yields. Each Transfer passes the enabled flag first and then
 * the module's fields in a fixed order; modules with older formats convert them there. The
 * CheckConsistency methods bring values into range and rebuild the curves they bound. In
 * EmissionModule::Emit, the rate becomes a whole count plus a remainder kept in the caller's
 * state, and CountBursts adds the bursts. The modules that draw random numbers here are reseeded
 * from the main settings.
 */
#include "Runtime/Particles/ParticleSystemModules.h"

#include "Runtime/Particles/ParticleSystem.h"
#include "Runtime/Particles/ParticleSystemMainSettings.h"
#include "Runtime/Serialization/TransferFunctions.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <initializer_list>

namespace
{
void SetConstant(MinMaxCurve& curve, float value)
{
    // Mode and scalar are both written before the rebuild, so the optimized form is made from the
    // finished pair.
    curve.minMaxState = kMinMaxCurveConstant;
    curve.scalar = value;
    curve.BuildOptimized();
}

void SetConstants(std::initializer_list<MinMaxCurve*> curves, float value)
{
    for (MinMaxCurve* curve : curves)
        SetConstant(*curve, value);
}

// Curve mode over the default curves.
void SetCurveMode(std::initializer_list<MinMaxCurve*> curves)
{
    for (MinMaxCurve* curve : curves)
    {
        // Only the mode changes; the keys and the scalar stay as the curve's own constructor left
        // them.
        curve->minMaxState = kMinMaxCurveCurve;
        curve->BuildOptimized();
    }
}

// The three per-axis curves named "x", "y" and "z".
template <class TransferFunction>
void TransferAxes(TransferFunction& transfer, MinMaxCurve& x, MinMaxCurve& y, MinMaxCurve& z)
{
    transfer.Transfer(x, "x");
    transfer.Transfer(y, "y");
    transfer.Transfer(z, "z");
}

// Below low becomes low; above high becomes high; NaN stays.
void ClampScalar(MinMaxCurve& curve, float low, float high)
{
    if (curve.scalar < low)
        curve.scalar = low;
    else if (curve.scalar > high)
        curve.scalar = high;
    // Rebuilt even when the scalar was already in range, so one call is enough after any change to
    // the curve.
    curve.BuildOptimized();
}
} // namespace

// ---------------------------------------------------------------------------
// Initial module: settings, consistency and seeding (its per-particle work
// lives beside the frame update).

InitialModule::InitialModule()
    : ParticleSystemModule(true), randomizeRotationDirection(0.0f), gravityModifier(0.0f), maxNumParticles(1000),
      size3D(false), rotation3D(false), inheritVelocity(0.0f), readLegacyInheritVelocity(false), random(0)
{
    SetConstant(startLifetime, 5.0f);
    SetConstant(startSpeed, 5.0f);
    SetConstant(startSize, 1.0f);
    SetConstant(startSizeY, 1.0f);
    SetConstant(startSizeZ, 1.0f);
    SetConstant(startRotationX, 0.0f);
    SetConstant(startRotationY, 0.0f);
    SetConstant(startRotation, 0.0f);
}

void InitialModule::CheckConsistency()
{
    // The lower bound is above zero, so a scalar of 0 becomes 0.05, and 200000 becomes 100000.
    if (startLifetime.scalar < 0.05f)
        startLifetime.scalar = 0.05f;
    else if (startLifetime.scalar > 100000.0f)
        startLifetime.scalar = 100000.0f;
    startLifetime.BuildOptimized();
    ClampScalar(startSpeed, -100000.0f, 100000.0f);
    ClampScalar(startSize, 0.0f, 100000.0f);
    ClampScalar(startSizeY, 0.0f, 100000.0f);
    ClampScalar(startSizeZ, 0.0f, 100000.0f);
    gravityModifier = std::clamp(gravityModifier, -100000.0f, 100000.0f);
    // A negative limit becomes 0; there is no upper bound here.
    if (maxNumParticles < 0)
        maxNumParticles = 0;
    randomizeRotationDirection = std::clamp(randomizeRotationDirection, 0.0f, 1.0f);
}

void InitialModule::ResetSeed(const ParticleSystemMainSettings& settings)
{
    // The cast gives negative seeds a defined unsigned value: -1 becomes 4294967295. The emission
    // and collision modules seed their own generators from the same setting in the same way.
    random.SetSeed(static_cast<uint32_t>(settings.randomSeed));
}

template <class TransferFunction> void InitialModule::Transfer(TransferFunction& transfer)
{
    transfer.SetVersion(2);
    // Set ahead of the transfer, so a write stores this module as enabled whatever its flag was.
    // On a read, the stored flag is transferred over this value.
    enabled = true;
    TransferEnabled(transfer);
    transfer.Transfer(startLifetime, "startLifetime");
    transfer.Transfer(startSpeed, "startSpeed");
    transfer.Transfer(startColor, "startColor");
    transfer.Transfer(startSize, "startSize");
    transfer.Transfer(startSizeY, "startSizeY");
    transfer.Transfer(startSizeZ, "startSizeZ");
    transfer.Transfer(startRotationX, "startRotationX");
    transfer.Transfer(startRotationY, "startRotationY");
    transfer.Transfer(startRotation, "startRotation");
    transfer.Transfer(randomizeRotationDirection, "randomizeRotationDirection");
    transfer.Transfer(gravityModifier, "gravityModifier");
    transfer.Transfer(maxNumParticles, "maxNumParticles");
    transfer.Transfer(size3D, "size3D");
    transfer.Transfer(rotation3D, "rotation3D");
    if constexpr (TransferFunction::IsConverting())
    {
        // Cleared on every converting read, so the flag describes only the data just read. It ends
        // up true only if that data is version 1 and really held inheritVelocity, which the
        // current layout no longer contains.
        readLegacyInheritVelocity = false;
        if (transfer.IsStoredVersionAtMost(1))
        {
            transfer.Transfer(inheritVelocity, "inheritVelocity");
            readLegacyInheritVelocity = transfer.DidReadLastField();
        }
    }
    transfer.Align();
}

// ---------------------------------------------------------------------------
// Emission module.

EmissionModule::EmissionModule() : ParticleSystemModule(true), m_Type(0), m_BurstCount(0), random(0)
{
    SetConstant(rate, 10.0f);
    for (int i = 0; i < kMaxBursts; ++i)
    {
        // These slot values have no effect yet: m_BurstCount starts at 0, and CountBursts looks
        // only at the slots it covers.
        burstTimes[i] = 0.0f;
        burstMinCounts[i] = 30;
        burstMaxCounts[i] = 30;
    }
}

// Adds up the bursts whose time lies in the half-open window from <= time < to. With back-to-back
// windows 0 to 0.5 and 0.5 to 1, a burst at 0.5 counts once, in the second. The generator advances
// once for each burst in the window whose two counts differ, so the draws depend on the settings.
int32_t EmissionModule::CountBursts(Rand& rand, float from, float to) const
{
    // Stored counts may be anything: the sum is kept in 64 bits.
    int64_t sum = 0;
    // Clamped here as well as on reading, so the loop stays inside the arrays even if the count
    // was set some other way.
    const int32_t slots = std::clamp(m_BurstCount, 0, kMaxBursts);
    for (int32_t i = 0; i < slots; ++i)
    {
        // The negated form also skips a burst whose time is NaN.
        if (!(from <= burstTimes[i] && burstTimes[i] < to))
            continue;
        // Widened before subtracting, because the distance between two 32-bit counts may not fit
        // in 32 bits.
        const int64_t m = burstMinCounts[i];
        const int64_t M = burstMaxCounts[i];
        // The second count is never drawn: 10 and 20 give 10 to 19, and the reversed pair 20 and
        // 10 gives 20 down to 11. Equal counts skip the draw, which also avoids a remainder by
        // zero.
        if (m < M)
            sum += m + static_cast<int64_t>(rand.Get() % static_cast<uint64_t>(M - m));
        else if (m > M)
            sum += m - static_cast<int64_t>(rand.Get() % static_cast<uint64_t>(m - M));
        else
            sum += m;
    }
    // A sum outside the 32-bit range is held at the nearest limit instead of wrapping.
    return static_cast<int32_t>(std::clamp<int64_t>(sum, INT32_MIN, INT32_MAX));
}

// Works out the particles for the step from t0 to t1. The result holds the total with bursts first
// and the rate's share alone second. The caller owns state and must keep it between calls:
// state[0] receives the spacing between particles as a fraction of the step, and state[1] carries
// the unemitted fraction forward. Without that carry, a low rate at short steps would never reach
// a whole particle. The duration is a divisor and must not be zero.
EmissionModule::Counts EmissionModule::Emit(float state[2], Rand& rand, const Vector3f& emitterVelocity, float t0,
                                            float t1, float dt, float duration) const
{
    // Drawn once per call, before any branch, so both parts of a wrapped step evaluate the rate
    // with the same random value.
    const float r = rand.GetFloat();
    MinMaxCurve& curve = const_cast<MinMaxCurve&>(rate);
    // A negative rate counts as 0, so the curve cannot take particles away from the carried
    // fraction.
    auto rateAt = [&](float tn) { return std::max(curve.Evaluate(tn, r), 0.0f); };
    auto carryOver = [state](float amount)
    {
        // An amount of 4 gives a spacing of 0.25. Tiny amounts use 1 instead, which avoids
        // dividing by zero or producing a huge spacing.
        state[0] = amount >= 1e-4f ? 1.0f / amount : 1.0f;
        // The limit tested below, 2147483520, is the largest float under 2^31, so the later cast
        // to a 32-bit integer stays in range.
        const float total = amount + state[1];
        // An amount beyond any count (or NaN) emits what fits and carries nothing.
        if (!(total >= 0.0f && total < 2147483520.0f))
        {
            state[1] = 0.0f;
            return total >= 0.0f ? INT32_MAX : 0;
        }
        // With an amount of 2.5 and 0.75 carried in, the total is 3.25: 3 particles are emitted
        // and 0.25 is carried to the next call.
        const int32_t n = static_cast<int32_t>(total);
        state[1] = total - static_cast<float>(n);
        return n;
    };
    // Any nonzero type emits by distance travelled. A rate of 2 at speed 3 over 0.5 seconds gives
    // 2 * 0.5 * 3 = 3 particles. Bursts are not counted in this mode, so both results are equal.
    if (m_Type != 0)
    {
        const int32_t n = carryOver(rateAt(t1 / duration) * dt * Magnitude(emitterVelocity));
        return {n, n};
    }
    // Time before zero emits nothing: a step from -0.25 to 0.25 counts only its last 0.25 seconds.
    const float end = std::max(t1, 0.0f);
    const float start = std::max(t0, 0.0f);
    // An end before the start means the step passed the end of the duration. With a duration of 5,
    // a step from 4.75 to 0.5 covers 0.5 seconds of the new loop plus 0.25 seconds of the old one.
    const bool wrapped = end < start;
    float amount = 0.0f;
    float e = end;
    if (wrapped)
    {
        // Each part takes the rate at its own end: in that example at 0.5 / 5 = 0.1 for the new
        // loop, and at 1 for the old one.
        amount = end * rateAt(end / duration);
        e = duration;
    }
    amount += (e - start) * rateAt(e / duration);
    const int32_t n = carryOver(amount);
    int32_t bursts;
    if (wrapped)
    {
        // The new loop's bursts are drawn before the old loop's. Swapping the two calls would
        // change the counts a given seed produces.
        bursts = CountBursts(rand, 0.0f, end);
        // The window excludes its upper end, so it is stretched slightly to let a burst placed
        // exactly at the duration fire.
        bursts += CountBursts(rand, start, duration + 1e-4f);
    }
    else
    {
        bursts = CountBursts(rand, start, end);
    }
    // Added in 64 bits and then clamped, because the rate's count alone can already be INT32_MAX.
    return {static_cast<int32_t>(std::clamp<int64_t>(int64_t(n) + bursts, INT32_MIN, INT32_MAX)), n};
}

void EmissionModule::CheckConsistency()
{
    rate.scalar = std::max(rate.scalar, 0.0f);
    rate.BuildOptimized();
    // Only the slots in use are checked; the rest keep their values.
    const int32_t slots = std::clamp(m_BurstCount, 0, kMaxBursts);
    for (int32_t i = 0; i < slots; ++i)
    {
        if (!(burstTimes[i] > 0.0f))
            burstTimes[i] = 0.0f;
        // The maximum is raised to the minimum, never the reverse: counts of 30 and 10 become 30
        // and 30.
        burstMaxCounts[i] = std::max(burstMinCounts[i], burstMaxCounts[i]);
    }
}

void EmissionModule::ResetSeed(const ParticleSystemMainSettings& settings)
{
    random.SetSeed(static_cast<uint32_t>(settings.randomSeed));
}

template <class TransferFunction> void EmissionModule::Transfer(TransferFunction& transfer)
{
    transfer.SetVersion(2);
    TransferEnabled(transfer);
    transfer.Transfer(m_Type, "m_Type");
    transfer.Transfer(rate, "rate");
    // The three tables hold one name per slot. Raising kMaxBursts without extending them would
    // leave null names at the end.
    static const char* const kMinNames[kMaxBursts] = {"cnt0", "cnt1", "cnt2", "cnt3"};
    static const char* const kMaxNames[kMaxBursts] = {"cntmax0", "cntmax1", "cntmax2", "cntmax3"};
    static const char* const kTimeNames[kMaxBursts] = {"time0", "time1", "time2", "time3"};
    // The data is grouped by field, not by slot: all minimums, then all maximums, then all times.
    // Merging the loops would change the layout.
    for (int i = 0; i < kMaxBursts; ++i)
        transfer.Transfer(burstMinCounts[i], kMinNames[i]);
    for (int i = 0; i < kMaxBursts; ++i)
        transfer.Transfer(burstMaxCounts[i], kMaxNames[i]);
    for (int i = 0; i < kMaxBursts; ++i)
        transfer.Transfer(burstTimes[i], kTimeNames[i]);
    transfer.Transfer(m_BurstCount, "m_BurstCount");
    if constexpr (TransferFunction::IsConverting())
    {
        // Version 1 data takes its maximums from its minimums, and equal counts make CountBursts
        // return exactly that number.
        if (transfer.IsStoredVersionAtMost(1))
            for (int i = 0; i < kMaxBursts; ++i)
                burstMaxCounts[i] = burstMinCounts[i];
    }
    // No slot beyond the fourth is ever read.
    if constexpr (TransferFunction::IsReading())
        m_BurstCount = std::clamp(m_BurstCount, 0, kMaxBursts);
}

// ---------------------------------------------------------------------------
// The other modules: their enabled flag and the settings the frame reads.

SizeModule::SizeModule() : ParticleSystemModule(false), separateAxes(false)
{
    SetCurveMode({&curve, &y, &z});
}

SizeBySpeedModule::SizeBySpeedModule() : ParticleSystemModule(false), range(0.0f, 1.0f), separateAxes(false)
{
    SetCurveMode({&curve, &y, &z});
}

void SizeBySpeedModule::CheckConsistency()
{
    // Keeps the lower end under the upper one by moving the lower: a range of 3 to 2 becomes 1.999
    // to 2.
    range.x = std::min(range.x, range.y - 0.001f);
}

// Spin about z only: a quarter turn per second.
constexpr float kDefaultSpin = 0.7853982f;

RotationModule::RotationModule() : ParticleSystemModule(false), separateAxes(false)
{
    SetConstants({&x, &y}, 0.0f);
    SetConstant(curve, kDefaultSpin);
}

RotationBySpeedModule::RotationBySpeedModule() : ParticleSystemModule(false), separateAxes(false), range(0.0f, 1.0f)
{
    SetConstants({&x, &y}, 0.0f);
    SetConstant(curve, kDefaultSpin);
}

void RotationBySpeedModule::CheckConsistency()
{
    // Here the upper end moves instead: a range of 3 to 2 becomes 3 to 3.001.
    range.y = std::max(range.y, range.x + 0.001f);
}

ColorModule::ColorModule() : ParticleSystemModule(false)
{
    gradient.minMaxState = kMinMaxGradientSingleGradient;
}

ColorBySpeedModule::ColorBySpeedModule() : ParticleSystemModule(false), range(0.0f, 1.0f)
{
    gradient.minMaxState = kMinMaxGradientSingleGradient;
}

void ColorBySpeedModule::CheckConsistency()
{
    range.x = std::min(range.x, range.y - 0.001f);
}

UVModule::UVModule()
    : ParticleSystemModule(false), tilesX(1), tilesY(1), animationType(0), rowIndex(0), cycles(1.0f), uvChannelMask(-1),
      randomRow(true)
{
    // A sheet position rising from 0 to 1 over the life.
    frameOverTime.minMaxState = kMinMaxCurveCurve;
    // Stays just under 1, the same ceiling that CheckConsistency applies.
    frameOverTime.scalar = 0.9999f;
    for (AnimationCurve* c : {&frameOverTime.maxCurve, &frameOverTime.minCurve})
    {
        // Both curves get the same keys. They are edited in place, so each curve's cache is
        // dropped before the optimized form is built.
        c->GetKeys().clear();
        c->GetKeys().push_back(Keyframe(0.0f, 0.0f, 0.0f, 1.0f));
        c->GetKeys().push_back(Keyframe(1.0f, 1.0f, 1.0f, 0.0f));
        c->InvalidateCache();
    }
    frameOverTime.BuildOptimized();
    SetConstant(startFrame, 0.0f);
}

void UVModule::CheckConsistency()
{
    animationType = std::clamp(animationType, 0, 1);
    tilesX = std::clamp(tilesX, 1, kMaxTiles);
    tilesY = std::clamp(tilesY, 1, kMaxTiles);
    // A whole number of cycles, at least one; NaN becomes one.
    cycles = cycles >= 1.0f && cycles < 1e9f ? std::trunc(cycles) : (cycles >= 1e9f ? 1e9f : 1.0f);
    // Must follow the clamp of tilesY, which keeps the upper bound here at 0 or more; std::clamp
    // needs its bounds in order. With 4 rows, index 7 becomes 3.
    rowIndex = std::clamp(rowIndex, 0, tilesY - 1);
    ClampScalar(frameOverTime, 0.0f, 0.9999f);
    ClampScalar(startFrame, 0.0f, 1.0f);
}

VelocityModule::VelocityModule() : ParticleSystemModule(false), inWorldSpace(false)
{
    SetConstants({&x, &y, &z}, 0.0f);
}

ForceModule::ForceModule() : ParticleSystemModule(false), inWorldSpace(false), randomizePerFrame(false), random(0)
{
    SetConstants({&x, &y, &z}, 0.0f);
}

ClampVelocityModule::ClampVelocityModule()
    : ParticleSystemModule(false), inWorldSpace(false), separateAxis(false), dampen(1.0f)
{
    SetConstants({&x, &y, &z, &magnitude}, 1.0f);
}

void ClampVelocityModule::CheckConsistency()
{
    dampen = std::clamp(dampen, 0.0f, 1.0f);
    for (MinMaxCurve* c : {&x, &y, &z, &magnitude})
    {
        // Negative speed limits become 0; there is no upper bound.
        c->scalar = std::max(c->scalar, 0.0f);
        c->BuildOptimized();
    }
}

InheritVelocityModule::InheritVelocityModule() : ParticleSystemModule(false), m_Mode(0)
{
    SetConstant(m_Curve, 0.0f);
}

void InheritVelocityModule::CheckConsistency()
{
    ClampScalar(m_Curve, -100000.0f, 100000.0f);
}

CollisionModule::CollisionModule()
    : ParticleSystemModule(false), type(kTypePlanes), collisionMode(kMode3D), minKillSpeed(0.0f),
      maxKillSpeed(10000.0f), radiusScale(1.0f), collidesWith(0xFFFFFFFFu), maxCollisionShapes(256),
      quality(kParticleCollisionHigh), voxelSize(0.5f), collisionMessages(false), collidesWithDynamic(true),
      interiorCollisions(true), random(0)
{
    SetConstant(m_Dampen, 0.0f);
    SetConstant(m_Bounce, 1.0f);
    SetConstant(m_EnergyLossOnCollision, 0.0f);
}

void CollisionModule::CheckConsistency()
{
    ClampScalar(m_Dampen, 0.0f, 1.0f);
    // Bounce may go up to 2, while the dampening and energy loss stop at 1.
    ClampScalar(m_Bounce, 0.0f, 2.0f);
    ClampScalar(m_EnergyLossOnCollision, 0.0f, 1.0f);
    // Written so that a NaN from the data takes the bound too.
    if (!(maxKillSpeed >= 0.0f))
        maxKillSpeed = 0.0f;
    // The maximum is settled first because the minimum is bounded by it: a minimum of 5 with a
    // maximum of 3 becomes 3. In the other order, a NaN maximum would be copied into the minimum.
    if (!(minKillSpeed <= maxKillSpeed))
        minKillSpeed = maxKillSpeed;
    if (!(radiusScale >= 0.01f))
        radiusScale = 0.01f;
    maxCollisionShapes = std::max(maxCollisionShapes, 0);
}

template <class TransferFunction> void CollisionModule::Transfer(TransferFunction& transfer)
{
    transfer.SetVersion(3);
    TransferEnabled(transfer);
    transfer.Transfer(type, "type");
    transfer.Transfer(collisionMode, "collisionMode");
    // One name per plane; the table must grow together with kPlaneCount.
    static const char* const kPlaneNames[kPlaneCount] = {"plane0", "plane1", "plane2", "plane3", "plane4", "plane5"};
    for (int32_t i = 0; i < kPlaneCount; ++i)
        transfer.Transfer(planes[i], kPlaneNames[i]);
    transfer.Transfer(m_Dampen, "m_Dampen");
    transfer.Transfer(m_Bounce, "m_Bounce");
    transfer.Transfer(m_EnergyLossOnCollision, "m_EnergyLossOnCollision");
    transfer.Transfer(minKillSpeed, "minKillSpeed");
    transfer.Transfer(maxKillSpeed, "maxKillSpeed");
    transfer.Transfer(radiusScale, "radiusScale");
    transfer.Transfer(collidesWith, "collidesWith");
    transfer.Transfer(maxCollisionShapes, "maxCollisionShapes");
    transfer.Transfer(quality, "quality");
    transfer.Transfer(voxelSize, "voxelSize");
    transfer.Transfer(collisionMessages, "collisionMessages");
    transfer.Transfer(collidesWithDynamic, "collidesWithDynamic");
    transfer.Transfer(interiorCollisions, "interiorCollisions");
    transfer.Align();
    if constexpr (TransferFunction::IsConverting())
    {
        // Version 1 data goes through this conversion and may also meet the next one; version 2
        // data can meet only the next.
        if (transfer.IsStoredVersionAtMost(1))
        {
            // The three values were plain floats once.
            const struct
            {
                const char* name;
                MinMaxCurve* curve;
            } olds[] = {{"dampen", &m_Dampen}, {"bounce", &m_Bounce}, {"energyLossOnCollision", &m_EnergyLossOnCollision}};
            for (const auto& old : olds)
            {
                // Starts afresh for each name, and a curve is replaced only if its old field was
                // found, so a missing field leaves that curve alone.
                float value = 0.0f;
                transfer.Transfer(value, old.name);
                if (transfer.DidReadLastField())
                    SetConstant(*old.curve, value);
            }
        }
        // World collisions in 3D took the radius scale as a percentage.
        if (transfer.IsStoredVersionAtMost(2) && type == kTypeWorld && collisionMode == kMode3D)
            radiusScale = 0.01f;
    }
}
KAVEL_INSTANTIATE_TRANSFER(CollisionModule)

void CollisionModule::ResetSeed(const ParticleSystemMainSettings& settings)
{
    random.SetSeed(static_cast<uint32_t>(settings.randomSeed));
}

KAVEL_INSTANTIATE_TRANSFER(InitialModule)
KAVEL_INSTANTIATE_TRANSFER(EmissionModule)

TriggerModule::TriggerModule()
    : ParticleSystemModule(false), inside(kParticleTriggerKill), outside(kParticleTriggerIgnore),
      enter(kParticleTriggerIgnore), exit(kParticleTriggerIgnore), radiusScale(1.0f)
{
}

void TriggerModule::CheckConsistency()
{
    // Written so that a NaN from the data takes the bound too.
    if (!(radiusScale >= 0.01f))
        radiusScale = 0.01f;
}

template <class TransferFunction> void TriggerModule::Transfer(TransferFunction& transfer)
{
    TransferEnabled(transfer);
    static const char* const kShapeNames[kShapeCount] = {"collisionShape0", "collisionShape1", "collisionShape2",
                                                         "collisionShape3", "collisionShape4", "collisionShape5"};
    // The position in the name table decides which slot a stored shape lands in, so the names must
    // keep their order.
    for (int32_t i = 0; i < kShapeCount; ++i)
        transfer.Transfer(collisionShapes[i], kShapeNames[i]);
    transfer.Transfer(inside, "inside");
    transfer.Transfer(outside, "outside");
    transfer.Transfer(enter, "enter");
    transfer.Transfer(exit, "exit");
    transfer.Transfer(radiusScale, "radiusScale");
}
KAVEL_INSTANTIATE_TRANSFER(TriggerModule)

template <class TransferFunction> void SubModule::Transfer(TransferFunction& transfer)
{
    TransferEnabled(transfer);
    static const char* const kSlotNames[kSlotCount] = {"subEmitterBirth",     "subEmitterBirth1",
                                                       "subEmitterCollision", "subEmitterCollision1",
                                                       "subEmitterDeath",     "subEmitterDeath1"};
    // Slots come in pairs: 0 and 1 for birth, 2 and 3 for collision, 4 and 5 for death. Reordering
    // the names would attach stored sub-emitters to other events.
    for (int32_t i = 0; i < kSlotCount; ++i)
        transfer.Transfer(subEmitters[i], kSlotNames[i]);
}
KAVEL_INSTANTIATE_TRANSFER(SubModule)

template <class TransferFunction> void InheritVelocityModule::Transfer(TransferFunction& transfer)
{
    TransferEnabled(transfer);
    transfer.Transfer(m_Mode, "m_Mode");
    transfer.Transfer(m_Curve, "m_Curve");
}
KAVEL_INSTANTIATE_TRANSFER(InheritVelocityModule)

// The speed range of the by-speed modules is marked in the type tree.
constexpr uint32_t kSpeedRangeMetaFlag = 0x200000;

// The size curves: the x axis (all axes without separate axes) as "curve".
template <class TransferFunction>
void TransferSizeCurves(TransferFunction& transfer, MinMaxCurve& curve, MinMaxCurve& y, MinMaxCurve& z)
{
    transfer.Transfer(curve, "curve");
    // The y and z curves are transferred whether or not separate axes are on, so the layout does
    // not depend on that flag.
    transfer.Transfer(y, "y");
    transfer.Transfer(z, "z");
}

// The spin curves, the z axis as "curve", and the separate-axes flag, aligned.
template <class TransferFunction>
void TransferSpin(TransferFunction& transfer, MinMaxCurve& x, MinMaxCurve& y, MinMaxCurve& curve, bool& separateAxes)
{
    transfer.Transfer(x, "x");
    transfer.Transfer(y, "y");
    // Here "curve" comes last, as the z axis, whereas the size modules put it first, as the x
    // axis.
    transfer.Transfer(curve, "curve");
    transfer.Transfer(separateAxes, "separateAxes");
    transfer.Align();
}

template <class TransferFunction> void SizeModule::Transfer(TransferFunction& transfer)
{
    TransferEnabled(transfer);
    TransferSizeCurves(transfer, curve, y, z);
    transfer.Transfer(separateAxes, "separateAxes");
    transfer.Align();
}
KAVEL_INSTANTIATE_TRANSFER(SizeModule)

template <class TransferFunction> void SizeBySpeedModule::Transfer(TransferFunction& transfer)
{
    TransferEnabled(transfer);
    TransferSizeCurves(transfer, curve, y, z);
    // The range sits between the curves and the flag, so this module cannot share SizeModule's
    // sequence as a whole.
    transfer.Transfer(range, "range", kSpeedRangeMetaFlag);
    transfer.Transfer(separateAxes, "separateAxes");
    transfer.Align();
}
KAVEL_INSTANTIATE_TRANSFER(SizeBySpeedModule)

template <class TransferFunction> void RotationModule::Transfer(TransferFunction& transfer)
{
    TransferEnabled(transfer);
    TransferSpin(transfer, x, y, curve, separateAxes);
}
KAVEL_INSTANTIATE_TRANSFER(RotationModule)

template <class TransferFunction> void RotationBySpeedModule::Transfer(TransferFunction& transfer)
{
    TransferEnabled(transfer);
    TransferSpin(transfer, x, y, curve, separateAxes);
    // The range comes after the flag and its alignment, unlike in SizeBySpeedModule; the two
    // orders are separate layouts.
    transfer.Transfer(range, "range", kSpeedRangeMetaFlag);
}
KAVEL_INSTANTIATE_TRANSFER(RotationBySpeedModule)

template <class TransferFunction> void ColorModule::Transfer(TransferFunction& transfer)
{
    TransferEnabled(transfer);
    transfer.Transfer(gradient, "gradient");
}
KAVEL_INSTANTIATE_TRANSFER(ColorModule)

template <class TransferFunction> void ColorBySpeedModule::Transfer(TransferFunction& transfer)
{
    TransferEnabled(transfer);
    transfer.Transfer(gradient, "gradient");
    transfer.Transfer(range, "range", kSpeedRangeMetaFlag);
}
KAVEL_INSTANTIATE_TRANSFER(ColorBySpeedModule)

template <class TransferFunction> void UVModule::Transfer(TransferFunction& transfer)
{
    TransferEnabled(transfer);
    transfer.Transfer(frameOverTime, "frameOverTime");
    transfer.Transfer(startFrame, "startFrame");
    transfer.Transfer(tilesX, "tilesX");
    transfer.Transfer(tilesY, "tilesY");
    transfer.Transfer(animationType, "animationType");
    transfer.Transfer(rowIndex, "rowIndex");
    transfer.Transfer(cycles, "cycles");
    transfer.Transfer(uvChannelMask, "uvChannelMask");
    transfer.Transfer(randomRow, "randomRow");
    transfer.Align();
}
KAVEL_INSTANTIATE_TRANSFER(UVModule)

template <class TransferFunction> void VelocityModule::Transfer(TransferFunction& transfer)
{
    TransferEnabled(transfer);
    TransferAxes(transfer, x, y, z);
    transfer.Transfer(inWorldSpace, "inWorldSpace");
    transfer.Align();
}
KAVEL_INSTANTIATE_TRANSFER(VelocityModule)

template <class TransferFunction> void ForceModule::Transfer(TransferFunction& transfer)
{
    TransferEnabled(transfer);
    TransferAxes(transfer, x, y, z);
    transfer.Transfer(inWorldSpace, "inWorldSpace");
    transfer.Transfer(randomizePerFrame, "randomizePerFrame");
    // One alignment closes both flags; another between them would shift the second.
    transfer.Align();
}
KAVEL_INSTANTIATE_TRANSFER(ForceModule)

template <class TransferFunction> void ExternalForcesModule::Transfer(TransferFunction& transfer)
{
    TransferEnabled(transfer);
    transfer.Transfer(multiplier, "multiplier");
}
KAVEL_INSTANTIATE_TRANSFER(ExternalForcesModule)

template <class TransferFunction> void ClampVelocityModule::Transfer(TransferFunction& transfer)
{
    TransferEnabled(transfer);
    TransferAxes(transfer, x, y, z);
    transfer.Transfer(magnitude, "magnitude");
    transfer.Transfer(separateAxis, "separateAxis");
    transfer.Transfer(inWorldSpace, "inWorldSpace");
    transfer.Align();
    // Follows the alignment that closes the two flags; moving it above them would change the
    // stored layout.
    transfer.Transfer(dampen, "dampen");
}
KAVEL_INSTANTIATE_TRANSFER(ClampVelocityModule)
