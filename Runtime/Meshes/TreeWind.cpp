/*
 * Turns the scene's wind zones into the vectors that tree shaders read. The player-loop hook calls
 * UpdateWinds, which sums the directional zones, adds the spherical ones for local winds, and
 * gives each marked wind a target direction and strength. TreeWind eases towards that target, adds
 * random gusts, samples its parameter curves at the resulting strength to advance its oscillators,
 * and writes the vectors. Startup creates the zone list, the mutex-guarded pool of local winds and
 * the manager, and installs the hook; shutdown undoes this.
 */
#include "Runtime/Meshes/TreeWind.h"

#include "Runtime/Core/Memory/MemoryMacros.h"
#include "Runtime/Core/Misc/MemoryPool.h"
#include "Runtime/Core/Misc/RuntimeStatic.h"
#include "Runtime/Core/Threads/Mutex.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/TimeManager.h"
#include "Runtime/Objects/Transform.h"
#include "Runtime/Player/PlayerLoopHooks.h"

#include <algorithm>
#include <cmath>
#include <new>

namespace
{
// Parameter block layout: oscillator m's speed curve starts at 10m; the rest
// are the curves and scalars the shader vectors read.
enum : int32_t
{
    kGlobalTimeScale = 100,
    kGlobalDistance = 101,
    kGlobalHeightCurve = 102,
    kAdherenceCurveX = 112,
    kBranch1Displacement = 122,
    kAdherenceCurveY = 132,
    kBranch1Whip = 142,
    kBranch1Turbulence = 152,
    kBranch1TwitchX = 153,
    kBranch1TwitchY = 154,
    kBranch2Displacement = 155,
    kAdherenceCurveZ = 165,
    kBranch2Whip = 175,
    kBranch2Turbulence = 185,
    kBranch2TwitchX = 186,
    kBranch2TwitchY = 187,
    kLeaf1RippleCurve = 188,
    kLeaf1TumbleX = 198,
    kLeaf1TumbleY = 208,
    kLeaf1TumbleZ = 218,
    kLeaf1TwitchCurve = 228,
    kLeaf1TwitchScale = 238,
    kLeaf1RippleScale = 243,
    kLeafParameterStride = 56, // leaf group 2 starts at 244
    kFrondRippleCurve = 300,
    kFrondRippleTile = 310,
    kFrondRippleLighting = 311,
    kGlobalMotionScale = 316,
    kGustChance = 322,
    kGustStrengthMin = 323,
    kGustStrengthMax = 324,
    kGustDurationMin = 325,
    kGustDurationMax = 326,
    kGustRiseScale = 327,
    kGustFallScale = 328,
    kAnchorX = 329,
    kAnchorDistance = 332,
    // The oscillator whose speed divides leaf group 1's twitch scale.
    kLeaf1TwitchOscillator = 50,
    // Three oscillators of ten samples: 50 is the curve of oscillator 5 and 50 + 30 = 80 that of
    // oscillator 8, whose phases go into the same two twitch vectors.
    kLeafOscillatorStride = 30,
};

// How many leading components of each vector the wind writes; the rest keep
// what the owner put there.
constexpr int32_t kWrittenComponents[kTreeWindVectorCount] = {4, 4, 4, 4, 2, 4, 3, 2, 3, 4, 3, 3, 4, 3, 4};

constexpr float kTwitchEpsilon = 1.0f / 8388608.0f; // 2^-23

// Zero for the zero vector, instead of a division by zero.
Vector3f NormalizeOrZero(const Vector3f& v)
{
    const float length = Magnitude(v);
    return length > 0.0f ? v / length : Vector3f(0, 0, 0);
}

Vector3f Blend(const Vector3f& from, const Vector3f& to, float weight)
{
    return from * (1.0f - weight) + to * weight;
}

float Clamp01(float value)
{
    return value > 0.0f ? std::min(value, 1.0f) : 0.0f; // not-a-number gives 0
}

// The logistic ramp of a gust phase, g going 0 ... 1.
double GustRamp(double g)
{
    // For g of 0, 0.5 and 1 this gives about 0.0025, 0.5 and 0.9975, so the ramp does not quite
    // reach its ends.
    return 1.0 / (1.0 + std::exp(-(6.0 * g - 6.0 * (1.0 - g))));
}

struct TreeWindNames
{
    FastPropertyName vectors[kTreeWindVectorCount];
    FastPropertyName animation;
    FastPropertyName enabled;

    TreeWindNames()
    {
        // The position in this table is the vector index, so the order must match the constants
        // that index shaderValues.
        static const char* const kNames[kTreeWindVectorCount] = {
            "_ST_WindVector",      "_ST_WindGlobal",       "_ST_WindBranch",           "_ST_WindBranchTwitch",
            "_ST_WindBranchWhip",  "_ST_WindBranchAnchor", "_ST_WindBranchAdherences", "_ST_WindTurbulences",
            "_ST_WindLeaf1Ripple", "_ST_WindLeaf1Tumble",  "_ST_WindLeaf1Twitch",      "_ST_WindLeaf2Ripple",
            "_ST_WindLeaf2Tumble", "_ST_WindLeaf2Twitch",  "_ST_WindFrondRipple"};
        for (int32_t i = 0; i < kTreeWindVectorCount; ++i)
            vectors[i].Init(kNames[i]);
        animation.Init("_ST_WindAnimation");
        enabled.Init("_WindEnabled");
    }
};
TreeWindNames g_TreeWindNames;

WindRandom g_WindRandom;

// A local wind with its box, state and flag fills one block.
constexpr int32_t kLocalWindBlockSize = 1904;
// At most 17 blocks fit in a chunk. The block size is a multiple of 16, so blocks placed side by
// side keep the alignment asserted below.
constexpr int32_t kLocalWindChunkSize = 32 * 1024;
static_assert(sizeof(LocalWind) <= kLocalWindBlockSize && alignof(LocalWind) <= 16);

struct WindZoneList
{
    WindZone* first = nullptr;
};

WindZoneList* g_WindZones = nullptr;
MemoryPool* g_LocalWindPool = nullptr;
Mutex g_LocalWindPoolMutex;
WindManager* g_WindManager = nullptr;

void UpdateWindsHook(int32_t)
{
    const TimeManager* time = GetTimeManagerPtr();
    if (g_WindManager != nullptr && time != nullptr)
        g_WindManager->UpdateWinds(static_cast<float>(time->GetCurTime()));
}

void StartTreeWind(void*)
{
    g_WindZones = KavelNew<WindZoneList>(kMemPhysics);
    {
        Mutex::AutoLock lock(g_LocalWindPoolMutex);
        g_LocalWindPool = KavelNew<MemoryPool>(kMemTerrain, true, "TreeLocalWind", kLocalWindBlockSize,
                                               kLocalWindChunkSize, kMemTerrain, 16);
    }
    g_WindManager = KavelNew<WindManager>(kMemTerrain);
    // Set last, when everything the hook reaches exists.
    GetPlayerLoopHooks().slots[kLoopHookWindUpdate] = &UpdateWindsHook;
}

void StopTreeWind(void*)
{
    PlayerLoopHook& hook = GetPlayerLoopHooks().slots[kLoopHookWindUpdate];
    if (hook == &UpdateWindsHook)
        hook = nullptr;
    KavelDelete(g_WindManager, kMemTerrain);
    g_WindManager = nullptr;
    {
        Mutex::AutoLock lock(g_LocalWindPoolMutex);
        KavelDelete(g_LocalWindPool, kMemTerrain);
        // With the pointer null, NewLocalWind returns null and DeleteLocalWind no longer hands
        // blocks back.
        g_LocalWindPool = nullptr;
    }
    if (g_WindZones != nullptr)
    {
        // Zones still added outlive the list; they leave it unlinked.
        while (WindZone* zone = g_WindZones->first)
            RemoveWindZone(*zone);
        KavelDelete(g_WindZones, kMemPhysics);
        g_WindZones = nullptr;
    }
}

RuntimeStaticRegistration s_TreeWindRegistration(&StartTreeWind, &StopTreeWind, 0);
} // namespace

FastPropertyName GetTreeWindVectorName(int32_t vector)
{
    if (vector < 0 || vector >= kTreeWindVectorCount)
        return FastPropertyName();
    return g_TreeWindNames.vectors[vector];
}

FastPropertyName GetTreeWindAnimationName()
{
    return g_TreeWindNames.animation;
}

FastPropertyName GetWindEnabledName()
{
    return g_TreeWindNames.enabled;
}

// A xorshift generator over four words. At least one bit of the state must be set, since an
// all-zero state yields 0 forever.
float WindRandom::Draw()
{
    const uint32_t t = state[0] ^ (state[0] << 11);
    state[0] = state[1];
    state[1] = state[2];
    state[2] = state[3];
    state[3] = state[3] ^ (state[3] >> 19) ^ t ^ (t >> 8);
    // The low 23 bits scaled by about 2^-23 give 0 up to just below 1, so 1 - Draw() stays above
    // 0.
    return static_cast<float>(state[3] & 0x7FFFFFu) * 1.192093e-7f;
}

WindRandom& GetWindRandom()
{
    return g_WindRandom;
}

// Interpolates linearly between samples spread evenly over s from 0 to 1. With ten samples, s =
// 0.5 gives c = 4.5, halfway between samples 4 and 5. Values outside take an end sample, which
// keeps i + 1 inside the curve.
float TreeWind::SampleCurve(int32_t first, float s) const
{
    const float* samples = params + first;
    const float c = s * static_cast<float>(kCurveSamples - 1);
    // Checked before the truncation, which a not-a-number would not survive.
    if (!(c >= 0.0f))
        return samples[0];
    if (c >= static_cast<float>(kCurveSamples - 1))
        return samples[kCurveSamples - 1];
    const int32_t i = static_cast<int32_t>(c);
    const float f = c - static_cast<float>(i);
    return (1.0f - f) * samples[i] + f * samples[i + 1];
}

// Starts a transition when the target differs from the last one; repeating a target lets the
// running transition go on. The direction should have unit length, because the dot product is used
// as a cosine.
void TreeWind::SetTarget(const Vector3f& newTargetDirection, float newTargetStrength)
{
    if (newTargetDirection != newDirection)
    {
        directionStartTime = lastTime;
        // 0 for an unchanged direction, 1 for the opposite one. The duration runs from half to all
        // of directionChangeTime: a right angle gives 0.5 + 0.25 = 0.75 of it.
        const float e = 1.0f - (Dot(direction, newTargetDirection) + 1.0f) * 0.5f;
        directionEndTime = directionStartTime + (directionChangeTime * e + directionChangeTime * 0.5f * (1.0f - e));
        // The present direction may lie midway in an earlier transition; starting from it avoids a
        // jump.
        oldDirection = direction;
        middleDirection = NormalizeOrZero((direction + newTargetDirection) * 0.5f);
        newDirection = newTargetDirection;
    }
    if (newTargetStrength != newStrength)
    {
        strengthStartTime = lastTime;
        const float f = std::fabs(newTargetStrength - strength);
        strengthEndTime = strengthStartTime + (gustTimeScale * f + gustTimeScale * 0.5f * (1.0f - f));
        oldStrength = strength;
        newStrength = newTargetStrength;
    }
}

// Moves the wind on to the given time. A disabled wind still takes over the time, so the first
// step after enabling does not span the whole pause.
void TreeWind::Advance(bool enabled, double time)
{
    const double dt = lastTime == -1.0 ? 0.0 : time - lastTime;
    lastTime = time;
    if (!enabled)
    {
        WriteStillShaderValues();
        return;
    }

    if (gustsEnabled)
        UpdateGust(time, dt);

    // Direction: a smoothed sweep through the middle direction.
    float h = 1.0f;
    if (directionStartTime != directionEndTime)
        h = Clamp01(static_cast<float>((time - directionStartTime) / (directionEndTime - directionStartTime)));
    // The mean of the linear and the smoothstep weight. h = 0.25 gives 0.125 + 0.078 = 0.203,
    // which puts the direction 0.406 of the way from old to middle.
    const float hs = 0.5f * h + 0.5f * h * h * (3.0f - 2.0f * h);
    const Vector3f blended = hs < 0.5f ? Blend(oldDirection, middleDirection, 2.0f * hs)
                                       : Blend(middleDirection, newDirection, 2.0f * (hs - 0.5f));
    direction = NormalizeOrZero(blended);

    // Strength: a smoothstep from the old to the new strength. A transition
    // of no length is over at once.
    float v = 1.0f;
    if (strengthStartTime != strengthEndTime)
        v = Clamp01(static_cast<float>((time - strengthStartTime) / (strengthEndTime - strengthStartTime)));
    const float w = v * v * (3.0f - 2.0f * v);
    strength = newStrength * w + oldStrength * (1.0f - w);

    const float s = Clamp01(gustValue + strength);
    const double motion = dt * static_cast<double>(params[kGlobalMotionScale]) * static_cast<double>(s);
    globalMotion[0] = static_cast<float>(globalMotion[0] + motion * static_cast<double>(direction.x));
    globalMotion[1] = static_cast<float>(globalMotion[1] + motion * static_cast<double>(direction.y));

    for (int32_t m = 0; m < kOscillatorCount; ++m)
    {
        // Phases add up steps instead of multiplying time by speed, so they continue smoothly when
        // the strength changes the speed.
        oscillatorSteps[m] = static_cast<float>(dt * static_cast<double>(SampleCurve(m * kCurveSamples, s)));
        oscillatorPhases[m] += oscillatorSteps[m];
    }
    WriteShaderValues(s);
}

// A gust rises until gustRiseEnd, holds until gustHoldEnd and falls until gustFallEnd. A new one
// may begin during the hold or after the fall, not while the value is rising or falling.
void TreeWind::UpdateGust(double now, double dt)
{
    const bool mayStart = now > gustFallEnd || (now >= gustRiseEnd && now <= gustHoldEnd);
    WindRandom& random = GetWindRandom();
    // For a dt above 0 the step length cancels out, so the chance is per update: a parameter of 5
    // means about 5 in 100. With dt 0 both sides are 0 and no gust starts.
    if (mayStart && dt * (1.0 - random.Draw()) < params[kGustChance] * dt * 0.01)
    {
        gustStart = now;
        gustStartValue = gustValue;
        double r = random.Draw();
        // r weighs the minimum and 1 - r the maximum. The limit keeps gust plus present strength
        // within 1: at strength 0.7 the target is at most 0.3.
        const double target = std::min(params[kGustStrengthMin] * r + params[kGustStrengthMax] * (1.0 - r),
                                       1.0 - static_cast<double>(strength));
        const double d = std::fabs(target - strength);
        // The rise lasts 1 to 2 t and the fall 2 to 3 t, each times its scale. With gustTimeScale
        // 2 and d = 0.4, t is 0.8 + 0.6 = 1.4.
        const double t = gustTimeScale * d + gustTimeScale * 0.5 * (1.0 - d);
        // A gust that begins during a hold can be weaker than the present one; it then moves down
        // at the fall's scale.
        const double scale = target > gustValue ? params[kGustRiseScale] : params[kGustFallScale];
        r = random.Draw();
        gustRiseEnd = now + scale * (t * r + 2.0 * t * (1.0 - r));
        r = random.Draw();
        gustHoldEnd = gustRiseEnd + (params[kGustDurationMin] * r + params[kGustDurationMax] * (1.0 - r));
        r = random.Draw();
        gustFallEnd = gustHoldEnd + params[kGustFallScale] * (2.0 * t * r + 3.0 * t * (1.0 - r));
        gustTarget = target;
    }

    double value = gustValue;
    if (now < gustRiseEnd)
    {
        const double L = GustRamp((now - gustStart) / (gustRiseEnd - gustStart));
        value = gustStartValue * (1.0 - L) + gustTarget * L;
    }
    else if (now > gustHoldEnd && gustFallEnd > 0.0 && gustFallEnd > gustHoldEnd)
    {
        // g is not limited. At 1, k is about 0.999; soon after, k exceeds 1, the value turns
        // negative and the clamp below makes it 0, which ends the gust.
        const double g = (now - gustHoldEnd) / (gustFallEnd - gustHoldEnd);
        const double k = 0.5 * g + 0.5 * GustRamp(g);
        value = gustTarget * (1.0 - k);
    }
    gustValue = Clamp01(static_cast<float>(value));
}

// Vectors that the wind writes in part are assigned by component, since a whole assignment would
// overwrite the owner's values. The components must agree with kWrittenComponents.
void TreeWind::WriteShaderValues(float s)
{
    const float* W = params;
    const float* phase = oscillatorPhases;
    auto C = [this, s](int32_t first) { return SampleCurve(first, s); };
    Vector4f* out = shaderValues;

    out[kWindVector] = Vector4f(direction.x, direction.y, direction.z, s);
    out[kWindGlobal] = Vector4f(phase[0], C(kGlobalHeightCurve),
                                W[kGlobalTimeScale] == 0.0f ? 1.0f : 1.0f / W[kGlobalTimeScale], W[kGlobalDistance]);
    out[kWindBranch] = Vector4f(phase[1], C(kBranch1Displacement), phase[2], C(kBranch2Displacement));
    out[kWindBranchTwitch] = Vector4f(W[kBranch1TwitchX], W[kBranch1TwitchY], W[kBranch2TwitchX], W[kBranch2TwitchY]);
    out[kWindBranchWhip].x = C(kBranch1Whip);
    out[kWindBranchWhip].y = C(kBranch2Whip);

    // The anchor is a fixed point shifted along the wind direction, with its height offset added.
    // The vector holds its unit direction in xyz and its length in w, or zeros for length 0.
    const Vector3f lean = NormalizeOrZero(Vector3f(direction.x, direction.y + anchorHeightOffset, direction.z));
    const Vector3f anchor =
        Vector3f(W[kAnchorX], W[kAnchorX + 1], W[kAnchorX + 2]) + lean * (W[kAnchorDistance] * anchorDistanceScale);
    const float anchorLength = Magnitude(anchor);
    out[kWindBranchAnchor] = anchorLength > 0.0f ? Vector4f(anchor.x / anchorLength, anchor.y / anchorLength,
                                                            anchor.z / anchorLength, anchorLength)
                                                 : Vector4f(0, 0, 0, 0);

    out[kWindBranchAdherences].x = C(kAdherenceCurveX);
    out[kWindBranchAdherences].y = C(kAdherenceCurveY) * (options[kOptionScaleAdherenceY] ? W[kAnchorDistance] : 1.0f);
    out[kWindBranchAdherences].z = C(kAdherenceCurveZ) * (options[kOptionScaleAdherenceZ] ? W[kAnchorDistance] : 1.0f);
    out[kWindTurbulences].x = W[kBranch1Turbulence];
    out[kWindTurbulences].y = W[kBranch2Turbulence];

    for (int32_t leaf = 0; leaf < 2; ++leaf)
    {
        // The second leaf group's parameters, oscillators and vectors follow the first's.
        const int32_t p = leaf * kLeafParameterStride;
        // Phases 3 to 5 belong to the first leaf group and 6 to 8 to the second; 9 drives the
        // frond ripple.
        const float* leafPhase = phase + 3 + 3 * leaf;
        Vector4f* leafOut = out + kWindLeaf1Ripple + 3 * leaf;
        const float speed = C(kLeaf1TwitchOscillator + leaf * kLeafOscillatorStride);
        leafOut[0].x = leafPhase[0];
        leafOut[0].y = C(p + kLeaf1RippleCurve);
        leafOut[0].z = W[p + kLeaf1RippleScale];
        leafOut[1] = Vector4f(leafPhase[1], C(p + kLeaf1TumbleX), C(p + kLeaf1TumbleY), C(p + kLeaf1TumbleZ));
        leafOut[2].x = C(p + kLeaf1TwitchCurve);
        leafOut[2].y = speed < kTwitchEpsilon ? 0.0f : 10.0f * W[p + kLeaf1TwitchScale] / speed;
        leafOut[2].z = leafPhase[2];
    }
    out[kWindFrondRipple] = Vector4f(phase[9], C(kFrondRippleCurve), W[kFrondRippleTile], W[kFrondRippleLighting]);
}

// Leaves direction, phases and gust state alone, so a wind enabled again goes on from where it
// was. The ones set after the loop replace zeros it has just written.
void TreeWind::WriteStillShaderValues()
{
    for (int32_t v = 0; v < kTreeWindVectorCount; ++v)
        for (int32_t c = 0; c < kWrittenComponents[v]; ++c)
            shaderValues[v][c] = 0.0f;
    shaderValues[kWindVector].x = 1.0f;
    shaderValues[kWindGlobal].z = 1.0f;
    shaderValues[kWindGlobal].w = 1.0f;
    shaderValues[kWindLeaf1Ripple].z = 1.0f;
    shaderValues[kWindLeaf2Ripple].z = 1.0f;
    shaderValues[kWindFrondRipple].w = 1.0f;
}

LocalWind* NewLocalWind()
{
    Mutex::AutoLock lock(g_LocalWindPoolMutex);
    if (g_LocalWindPool == nullptr)
        return nullptr;
    void* block = g_LocalWindPool->Allocate(sizeof(LocalWind));
    return block != nullptr ? new (block) LocalWind() : nullptr;
}

// The wind must have left the manager first, which keeps a bare pointer to it. Null is accepted.
void DeleteLocalWind(LocalWind* wind)
{
    if (wind == nullptr)
        return;
    wind->~LocalWind();
    Mutex::AutoLock lock(g_LocalWindPoolMutex);
    if (g_LocalWindPool != nullptr)
        g_LocalWindPool->Deallocate(wind);
}

// Links the zone at the front. Before startup the call has no effect and linked stays false, so
// the zone must be added again later.
void AddWindZone(WindZone& zone)
{
    if (g_WindZones == nullptr || zone.linked)
        return;
    zone.prev = nullptr;
    zone.next = g_WindZones->first;
    if (zone.next != nullptr)
        zone.next->prev = &zone;
    g_WindZones->first = &zone;
    zone.linked = true;
}

// The flag is needed because a zone alone in the list has two null links, just like one outside
// it.
void RemoveWindZone(WindZone& zone)
{
    if (!zone.linked)
        return;
    if (zone.prev != nullptr)
        zone.prev->next = zone.next;
    else if (g_WindZones != nullptr)
        g_WindZones->first = zone.next;
    if (zone.next != nullptr)
        zone.next->prev = zone.prev;
    zone.prev = zone.next = nullptr;
    zone.linked = false;
}

WindZone* GetFirstWindZone()
{
    return g_WindZones != nullptr ? g_WindZones->first : nullptr;
}

Vector3f GetWindAt(const AABB& box, int32_t mode)
{
    Vector3f sum(0, 0, 0);
    for (const WindZone* zone = GetFirstWindZone(); zone != nullptr; zone = zone->next)
    {
        if (zone->mode != mode || zone->gameObject == nullptr)
            continue;
        const Transform* transform = zone->gameObject->QueryTransform();
        if (transform == nullptr)
            continue;
        if (mode == kWindZoneDirectional)
        {
            sum = sum + NormalizeOrZero(transform->TransformDirection(Vector3f(0, 0, 1))) * zone->strength;
        }
        else if (mode == kWindZoneSpherical)
        {
            const Vector3f position = transform->GetPosition();
            // Measured to the box, so a tree reaching into the sphere counts. Inside, the full
            // strength applies without falloff: radius 10 and distance 6 give 1 - 36 / 100 = 0.64,
            // which passes. The negated test also skips the not-a-number of radius 0 at distance
            // 0.
            const float sqrDistance = CalculateSqrDistanceToAABB(position, box);
            if (!(1.0f - sqrDistance / (zone->radius * zone->radius) > 0.0f))
                continue;
            // Aims at three quarters of the box's height: centre 5 and extent 5 give 7.5.
            const Vector3f target = box.m_Center + Vector3f(0, box.m_Extent.y * 0.5f, 0);
            sum = sum + NormalizeOrZero(target - position) * zone->strength;
        }
    }
    return sum;
}

// Keeps the address, so the wind must be removed before it is destroyed. A new entry is unmarked
// and waits for SetNeedsUpdate.
void WindManager::AddTreeWind(TreeWind& wind)
{
    for (const Entry& entry : m_Winds)
        if (entry.wind == &wind)
            return;
    m_Winds.push_back({&wind, false});
}

void WindManager::RemoveTreeWind(TreeWind& wind)
{
    std::erase_if(m_Winds, [&wind](const Entry& entry) { return entry.wind == &wind; });
}

// Asks for a single update: UpdateWinds clears the mark, so it must be set again for each further
// one.
void WindManager::SetNeedsUpdate(const TreeWind& wind)
{
    for (Entry& entry : m_Winds)
        if (entry.wind == &wind)
            entry.needsUpdate = true;
}

void WindManager::AddLocalWind(LocalWind& wind)
{
    if (std::find(m_LocalWinds.begin(), m_LocalWinds.end(), &wind) == m_LocalWinds.end())
        m_LocalWinds.push_back(&wind);
}

void WindManager::RemoveLocalWind(LocalWind& wind)
{
    std::erase(m_LocalWinds, &wind);
}

void WindManager::UpdateWind(TreeWind& wind, bool needsUpdate, const Vector3f& windVector, double time)
{
    if (!needsUpdate)
    {
        wind.SetTime(time);
        return;
    }
    const float length = Magnitude(windVector);
    // Calm air has no direction to normalize, so the last target direction stays and the strength
    // eases down to 0.
    if (length <= 0.000001f)
        wind.SetTarget(wind.newDirection, 0.0f);
    else
        wind.SetTarget(windVector / length, length);
    wind.Advance(true, time);
}

void WindManager::UpdateWinds(float time)
{
    // The directional wind is the same everywhere, so any box serves.
    if (m_LastUpdateTime != m_GlobalWindTime)
    {
        // Skipped while the clock stands still, as the stamp is the previous update's time.
        // Updates at 1.0, 1.1, 1.1 and 1.1 sum the zones at the second and third and reuse the
        // result at the fourth.
        m_GlobalWind = GetWindAt(AABB::zero, kWindZoneDirectional);
        m_GlobalWindTime = m_LastUpdateTime;
    }
    for (Entry& entry : m_Winds)
    {
        UpdateWind(*entry.wind, entry.needsUpdate, m_GlobalWind, time);
        entry.needsUpdate = false;
    }
    for (LocalWind* local : m_LocalWinds)
    {
        // The walk over the spherical zones is spent on marked winds; for the others UpdateWind
        // returns before it reads the vector.
        const Vector3f windVector =
            local->needsUpdate ? m_GlobalWind + GetWindAt(local->box, kWindZoneSpherical) : m_GlobalWind;
        UpdateWind(local->wind, local->needsUpdate, windVector, time);
        local->needsUpdate = false;
    }
    m_LastUpdateTime = time;
}

WindManager* GetWindManager()
{
    return g_WindManager;
}
