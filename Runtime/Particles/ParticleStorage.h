#pragma once

#include "Runtime/Core/Math/Color.h"
#include "Runtime/Core/Math/Vector3.h"
#include "Runtime/Core/Utilities/dynamic_array.h"

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <type_traits>

// One collision of a particle, in world space; reported to scripts after
// the frame's jobs.
struct ParticleCollisionEvent
{
    Vector3f intersection;
    Vector3f normal;
    Vector3f velocity;
    int32_t colliderInstanceID;
    int32_t secondInstanceID;
};

// The script-side particle record: 30 little-endian words whose layout the
// compiled scripts fix.
struct ParticleSystemParticle
{
    Vector3f position;
    Vector3f velocity;
    Vector3f animatedVelocity;
    Vector3f birthEmitterVelocity;
    Vector3f rotationAxis;
    float rotation[3];
    float angularVelocity[3];
    float startSize[3];
    ColorRGBA32 color;
    uint32_t randomSeed;
    float remainingLifetime;
    float startLifetime;
    float emitAccumulator[2];
};
static_assert(sizeof(ParticleSystemParticle) == 120 && std::is_standard_layout_v<ParticleSystemParticle>);

// The particles of one system as a structure of arrays, one array per
// attribute, so kernels load four particles of an attribute at once.
// Arrays only some settings need exist while their flag is set; a flag
// cleared later leaves its arrays allocated but unused.
class ParticleStorage
{
public:
    static constexpr int kMaxEmitAccumulators = 2;

    ParticleStorage();
    ParticleStorage(const ParticleStorage&) = delete;
    ParticleStorage& operator=(const ParticleStorage&) = delete;

    size_t GetParticleCount() const { return positionX.size(); }
    size_t GetCapacity() const { return positionX.capacity(); }

    // Grows every kept array to exactly capacity when it is smaller.
    void Reserve(size_t capacity);
    // Sets every kept array to count entries (new entries undefined); a
    // trigger bit set with fewer bits grows with cleared bits, and the bits
    // of removed particles are cleared.
    void Resize(size_t count);
    // Every kept attribute of particle source into slot destination.
    void CopyParticle(size_t destination, size_t source);

    void AddAxisOfRotation();
    void AddRotationSpeed();
    void Add3DRotation();
    void Add3DSize();
    void AddBirthEmitterVelocity();
    // Accumulators from the current count up to n are sized and zeroed;
    // lowering only changes the count. n is kept within 0..2.
    void SetEmitAccumulatorCount(int n);
    void SetCollisionEventsEnabled(bool on);
    void SetTriggerBitsEnabled(bool on);

    bool GetTriggerBit(size_t index) const;
    void SetTriggerBit(size_t index, bool value);
    size_t GetTriggerBitCount() const { return triggerBitCount; }
    const dynamic_array<uint32_t>& GetTriggerWords() const { return triggerWords; }

    // Particles [first, first + count) from or into script records. Both
    // expect the particles to exist.
    void CopyFromScript(const ParticleSystemParticle* records, size_t count, size_t first);
    void CopyToScript(ParticleSystemParticle* records, size_t count, size_t first) const;

    // The geometry jobs hold the storage beyond the component; whoever drops
    // the last reference (Release returns true) deletes it.
    void AddRef() { refCount.fetch_add(1, std::memory_order_relaxed); }
    bool Release() { return refCount.fetch_sub(1, std::memory_order_acq_rel) == 1; }
    int32_t GetRefCount() const { return refCount.load(std::memory_order_relaxed); }

    // Calls visit(array) for every kept per-particle array.
    template <class Visit> void ForEachKeptArray(Visit visit);

    dynamic_array<float> positionX, positionY, positionZ;
    dynamic_array<float> velocityX, velocityY, velocityZ;
    dynamic_array<float> animatedVelocityX, animatedVelocityY, animatedVelocityZ;
    dynamic_array<float> birthEmitterVelocityX, birthEmitterVelocityY, birthEmitterVelocityZ;
    dynamic_array<float> axisOfRotationX, axisOfRotationY, axisOfRotationZ;
    dynamic_array<float> rotationX, rotationY, rotationZ;
    dynamic_array<float> angularVelocityX, angularVelocityY, angularVelocityZ;
    dynamic_array<float> sizeX, sizeY, sizeZ;
    dynamic_array<ColorRGBA32> color;
    dynamic_array<uint32_t> randomSeed;
    dynamic_array<float> age;
    dynamic_array<float> invStartLifetime;
    dynamic_array<float> emitAccumulator[kMaxEmitAccumulators];

    dynamic_array<ParticleCollisionEvent> collisionEvents;
    // Particle indices the trigger module collects for its message.
    dynamic_array<uint32_t> triggerInside;
    dynamic_array<uint32_t> triggerOutside;
    dynamic_array<uint32_t> triggerEnter;
    dynamic_array<uint32_t> triggerExit;

    bool hasAxisOfRotation;
    bool hasRotationSpeed;
    bool has3DRotation;
    bool has3DSize;
    bool hasBirthEmitterVelocity;
    bool collisionEventsEnabled;
    bool triggerBitsEnabled;
    int emitAccumulatorCount;

private:
    void GrowTriggerBits(size_t bitCount);
    void ClearTriggerBits(size_t first, size_t end);

    // One bit per particle, present while triggerBitsEnabled is set.
    dynamic_array<uint32_t> triggerWords;
    size_t triggerBitCount;
    std::atomic<int32_t> refCount;
};

template <class Visit> void ParticleStorage::ForEachKeptArray(Visit visit)
{
    visit(positionX);
    visit(positionY);
    visit(positionZ);
    visit(velocityX);
    visit(velocityY);
    visit(velocityZ);
    visit(animatedVelocityX);
    visit(animatedVelocityY);
    visit(animatedVelocityZ);
    if (hasBirthEmitterVelocity)
    {
        visit(birthEmitterVelocityX);
        visit(birthEmitterVelocityY);
        visit(birthEmitterVelocityZ);
    }
    if (hasAxisOfRotation)
    {
        visit(axisOfRotationX);
        visit(axisOfRotationY);
        visit(axisOfRotationZ);
    }
    if (has3DRotation)
    {
        visit(rotationX);
        visit(rotationY);
    }
    visit(rotationZ);
    if (hasRotationSpeed)
    {
        if (has3DRotation)
        {
            visit(angularVelocityX);
            visit(angularVelocityY);
        }
        visit(angularVelocityZ);
    }
    visit(sizeX);
    if (has3DSize)
    {
        visit(sizeY);
        visit(sizeZ);
    }
    visit(color);
    visit(randomSeed);
    visit(age);
    visit(invStartLifetime);
    for (int i = 0; i < emitAccumulatorCount; ++i)
        visit(emitAccumulator[i]);
}

// What the modules and the renderer of a system ask of its optional arrays,
// read from their settings.
struct ParticleArrayNeeds
{
    bool meshParticles = false;
    bool initialEnabled = false;
    bool initial3DRotation = false;
    bool initial3DSize = false;
    bool rotationEnabled = false;
    bool rotationSeparateAxes = false;
    bool rotationBySpeedEnabled = false;
    bool rotationBySpeedSeparateAxes = false;
    bool sizeEnabled = false;
    bool sizeSeparateAxes = false;
    bool sizeBySpeedEnabled = false;
    bool sizeBySpeedSeparateAxes = false;
    bool inheritVelocityEnabled = false;
    bool inheritVelocityAtBirth = false;
    // The min-max mode of the inherit-velocity curve.
    int16_t inheritVelocityCurveMode = 0;
};

// Creates the optional arrays the settings need before an update; 3D size
// and 3D rotation are switched off again when nothing needs them.
void EnsureParticleArrays(ParticleStorage& storage, const ParticleArrayNeeds& needs);
