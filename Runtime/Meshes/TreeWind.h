#pragma once

#include "Runtime/Core/Geometry/AABB.h"
#include "Runtime/Core/Math/Vector3.h"
#include "Runtime/Core/Math/Vector4.h"
#include "Runtime/Shaders/FastPropertyName.h"

#include <cstdint>
#include <vector>

class GameObject;

// The shader vectors of a tree's wind, in the order TreeWind keeps them.
enum TreeWindVector : int32_t
{
    kWindVector = 0,
    kWindGlobal,
    kWindBranch,
    kWindBranchTwitch,
    kWindBranchWhip,
    kWindBranchAnchor,
    kWindBranchAdherences,
    kWindTurbulences,
    kWindLeaf1Ripple,
    kWindLeaf1Tumble,
    kWindLeaf1Twitch,
    kWindLeaf2Ripple,
    kWindLeaf2Tumble,
    kWindLeaf2Twitch,
    kWindFrondRipple,
    kTreeWindVectorCount
};

// "_ST_WindVector" ... "_ST_WindFrondRipple" by TreeWindVector; "_ST_WindAnimation"
// and "_WindEnabled" (a float) are the two other names tree shaders read.
FastPropertyName GetTreeWindVectorName(int32_t vector);
FastPropertyName GetTreeWindAnimationName();
FastPropertyName GetWindEnabledName();

// The xorshift128 generator of the wind gusts. Draws are in [0, 1) with 23
// bits of resolution.
struct WindRandom
{
    uint32_t state[4] = {0u, 1u, 0x6C078966u, 0x714ACB3Fu};

    float Draw();
};
// The generator every TreeWind draws from (main thread only).
WindRandom& GetWindRandom();

// The per-tree wind state. The tree that owns it fills the header and the
// parameter block and reads the shader values after each frame's update.
struct TreeWind
{
    static constexpr int32_t kParameterCount = 333;
    static constexpr int32_t kOptionCount = 12;
    static constexpr int32_t kOscillatorCount = 10;
    // Curves are 10 samples of a value over the effective strength 0 ... 1.
    static constexpr int32_t kCurveSamples = 10;
    // Options (0-based) that scale two branch adherences by the anchor distance.
    static constexpr int32_t kOptionScaleAdherenceY = 3;
    static constexpr int32_t kOptionScaleAdherenceZ = 9;

    // Header.
    float gustTimeScale = 0.0f;
    float directionChangeTime = 0.0f;
    float anchorHeightOffset = 0.0f;
    float anchorDistanceScale = 0.0f;

    float params[kParameterCount] = {};
    bool options[kOptionCount] = {};

    // State.
    float strength = 0.0f;
    Vector3f direction = Vector3f(0, 0, 0);
    double lastTime = -1.0; // -1: never advanced
    bool gustsEnabled = false;
    float gustValue = 0.0f;
    double gustTarget = 0.0;
    double gustRiseEnd = 0.0;
    double gustFallEnd = 0.0;
    double gustStart = 0.0;
    double gustStartValue = 0.0;
    double gustHoldEnd = 0.0;
    float newStrength = 0.0f;
    double strengthStartTime = 0.0;
    double strengthEndTime = 0.0;
    float oldStrength = 0.0f;
    Vector3f newDirection = Vector3f(0, 0, 0);
    Vector3f middleDirection = Vector3f(0, 0, 0);
    double directionStartTime = 0.0;
    double directionEndTime = 0.0;
    Vector3f oldDirection = Vector3f(0, 0, 0);
    float globalMotion[2] = {};
    float oscillatorSteps[kOscillatorCount] = {};
    float oscillatorPhases[kOscillatorCount] = {};

    Vector4f shaderValues[kTreeWindVectorCount] = {};

    // Curve `first` of the parameter block sampled at s (clamped to its ends).
    float SampleCurve(int32_t first, float s) const;

    // Starts the transitions towards a new direction and strength from the
    // last time.
    void SetTarget(const Vector3f& newTargetDirection, float newTargetStrength);
    // Moves the state to `time` and writes the shader values; a disabled wind
    // gets the values of a still tree.
    void Advance(bool enabled, double time);
    // Takes `time` as the last time without advancing, so a tree left out of
    // some frames does not jump when it is advanced again.
    void SetTime(double time) { lastTime = time; }

private:
    void UpdateGust(double now, double dt);
    void WriteShaderValues(float s);
    void WriteStillShaderValues();
};

// A tree wind that stands alone in a box of its own (a tree placed in a
// larger structure): it also feels the spherical zones around the box.
struct LocalWind
{
    AABB box = AABB::zero;
    TreeWind wind;
    bool needsUpdate = false;
};

// Blocks for local winds; any thread. Null before start-up and after
// shutdown; the wind must leave the manager before it is deleted.
LocalWind* NewLocalWind();
void DeleteLocalWind(LocalWind* wind);

enum WindZoneMode : int32_t
{
    kWindZoneDirectional = 0,
    kWindZoneSpherical = 1,
};

// A source of wind. Its game object's transform gives the place and the
// forward direction. Linked into the process-wide list while added.
struct WindZone
{
    GameObject* gameObject = nullptr;
    int32_t mode = kWindZoneDirectional;
    float radius = 0.0f;
    float strength = 0.0f;
    // The strength's pulse, read by the particle system's wind.
    float pulseMagnitude = 0.0f;
    float pulseFrequency = 0.0f;

    WindZone* prev = nullptr;
    WindZone* next = nullptr;
    bool linked = false;
};

// The process-wide zone list (main thread). Adding a linked zone or removing
// an unlinked one does nothing; without the list (before start-up) nothing is
// added.
void AddWindZone(WindZone& zone);
void RemoveWindZone(WindZone& zone);
// The first zone, then follow `next`; null when empty.
WindZone* GetFirstWindZone();

// The sum of unit direction × strength of the zones of `mode` that reach the box.
Vector3f GetWindAt(const AABB& box, int32_t mode);

// Advances the registered winds once per frame (main thread only).
class WindManager
{
public:
    // A wind is advanced in the next update only when flagged since the last.
    void AddTreeWind(TreeWind& wind);
    void RemoveTreeWind(TreeWind& wind);
    void SetNeedsUpdate(const TreeWind& wind);
    void AddLocalWind(LocalWind& wind);
    void RemoveLocalWind(LocalWind& wind);

    void UpdateWinds(float time);

    Vector3f GetGlobalWind() const { return m_GlobalWind; }

private:
    struct Entry
    {
        TreeWind* wind;
        bool needsUpdate;
    };
    void UpdateWind(TreeWind& wind, bool needsUpdate, const Vector3f& windVector, double time);

    std::vector<Entry> m_Winds;
    std::vector<LocalWind*> m_LocalWinds;
    Vector3f m_GlobalWind = Vector3f(0, 0, 0);
    float m_GlobalWindTime = -1.0f;
    float m_LastUpdateTime = 0.0f;
};

// The manager of the running engine; null before start-up and after shutdown.
WindManager* GetWindManager();
