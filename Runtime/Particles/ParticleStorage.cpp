/*
 * Keeps a particle system's attribute arrays equally long while particles are added, removed,
 * moved between slots and exchanged with script records. The length and capacity of positionX
 * stand for the whole storage. Optional arrays take part only while their flag is set, because
 * resizing, reserving and slot copies all go through ForEachKeptArray, which reads those flags. An
 * array must therefore be sized in the same call that sets its flag. EnsureParticleArrays makes
 * that choice from the module settings before an update. Trigger bits are packed apart from the
 * arrays, with a count of their own that can exceed the particle count.
 */
#include "Runtime/Particles/ParticleStorage.h"

#include <algorithm>

namespace
{
// Rounds up to whole words: 0 bits need 0 words, 32 need 1 and 33 need 2.
size_t TriggerWordCount(size_t bits)
{
    return (bits + 31) / 32;
}

// A new optional array beside the others: their count, at least their
// capacity, every entry value.
void CreateFilled(dynamic_array<float>& array, size_t count, size_t capacity, float value)
{
    array.reserve(capacity);
    // Emptied first so that every entry counts as new and gets the value; an array left over from
    // an earlier use may still hold old particles.
    array.resize_uninitialized(0);
    array.resize_initialized(count, value);
}
} // namespace

// The creator owns the first reference, so a Release without an earlier AddRef already returns
// true.
ParticleStorage::ParticleStorage()
    : hasAxisOfRotation(false), hasRotationSpeed(false), has3DRotation(false), has3DSize(false),
      hasBirthEmitterVelocity(false), collisionEventsEnabled(false), triggerBitsEnabled(false), emitAccumulatorCount(0),
      triggerWords(kMemDefault), triggerBitCount(0), refCount(1)
{
}

// Testing one capacity is enough because arrays added later are reserved to at least the same
// capacity.
void ParticleStorage::Reserve(size_t capacity)
{
    if (GetCapacity() >= capacity)
        return;
    ForEachKeptArray([capacity](auto& array) { array.reserve(capacity); });
    if (triggerBitsEnabled)
        triggerWords.reserve(TriggerWordCount(capacity));
}

void ParticleStorage::Resize(size_t count)
{
    // Read before the arrays change, since GetParticleCount is the size of positionX.
    const size_t oldCount = GetParticleCount();
    if (count != oldCount)
        ForEachKeptArray([count](auto& array) { array.resize_uninitialized(count); });
    // Shrinking keeps triggerBitCount and zeroes the freed bits instead. Going from 40 particles
    // to 10 clears bits 10 to 39 and leaves the count at 40; a later growth to 20 then adds no
    // words and relies on those bits being zero.
    if (triggerBitsEnabled && triggerBitCount < count)
        GrowTriggerBits(count);
    else if (triggerBitsEnabled && count < oldCount)
        ClearTriggerBits(count, std::min(oldCount, triggerBitCount));
}

// Clears the bits [first, end): single bits up to a word boundary, then whole words, then the low
// part of the last word. For 10 to 40 the first loop clears bits 10 to 31, and word 1 is masked so
// that only its low 8 bits are cleared.
void ParticleStorage::ClearTriggerBits(size_t first, size_t end)
{
    // A particle later made in a freed slot starts outside every trigger.
    for (size_t i = first; i < end && i % 32 != 0; ++i)
        SetTriggerBit(i, false);
    for (size_t w = (first + 31) / 32; w * 32 < end; ++w)
    {
        // A whole word has to be told apart here, because for end % 32 == 0 the mask below would
        // clear nothing.
        if (w * 32 + 32 <= end)
            triggerWords[w] = 0;
        else
            triggerWords[w] &= ~((1u << (end % 32)) - 1u);
    }
}

// Extends the bit set to bitCount with every added bit cleared. The remainder tests matter: with a
// count that is a multiple of 32 the mask would be 0 and wipe a full word, and with a count of 0
// there is no last word to touch.
void ParticleStorage::GrowTriggerBits(size_t bitCount)
{
    const size_t oldWords = triggerWords.size();
    triggerWords.resize_initialized(TriggerWordCount(bitCount), 0u);
    // The bits of the old last word beyond the old count may hold stale values.
    if (oldWords != 0 && triggerBitCount % 32 != 0)
        triggerWords[oldWords - 1] &= (1u << (triggerBitCount % 32)) - 1u;
    triggerBitCount = bitCount;
    if (bitCount % 32 != 0)
        triggerWords.back() &= (1u << (bitCount % 32)) - 1u;
}

// Bit 37 is bit 5 of word 1. The index must lie below the trigger bit count, and trigger bits must
// be enabled.
bool ParticleStorage::GetTriggerBit(size_t index) const
{
    return (triggerWords[index / 32] >> (index % 32) & 1u) != 0;
}

void ParticleStorage::SetTriggerBit(size_t index, bool value)
{
    const uint32_t mask = 1u << (index % 32);
    if (value)
        triggerWords[index / 32] |= mask;
    else
        triggerWords[index / 32] &= ~mask;
}

// Overwrites the destination and leaves the source as it was; the particle count does not change.
// Both slots must exist.
void ParticleStorage::CopyParticle(size_t destination, size_t source)
{
    ForEachKeptArray([destination, source](auto& array) { array[destination] = array[source]; });
    // The trigger bit follows its particle.
    if (triggerBitsEnabled && destination < triggerBitCount && source < triggerBitCount)
        SetTriggerBit(destination, GetTriggerBit(source));
}

// Gives existing particles the axis (0, 1, 0), the same default CopyToScript reports when the
// arrays are absent.
void ParticleStorage::AddAxisOfRotation()
{
    hasAxisOfRotation = true;
    const size_t count = GetParticleCount();
    // Filled in whole groups of four, for the kernels that read past the count.
    const size_t groups = (count + 3) & ~size_t(3);
    // With 5 particles and a capacity of 5, the fill covers 8 entries, so the capacity of the
    // other arrays may not be enough.
    const size_t capacity = std::max(GetCapacity(), groups);
    CreateFilled(axisOfRotationX, groups, capacity, 0.0f);
    CreateFilled(axisOfRotationY, groups, capacity, 1.0f);
    CreateFilled(axisOfRotationZ, groups, capacity, 0.0f);
    axisOfRotationX.resize_uninitialized(count);
    axisOfRotationY.resize_uninitialized(count);
    axisOfRotationZ.resize_uninitialized(count);
}

// The x and y speeds exist only together with 3D rotation, matching the nested test in
// ForEachKeptArray.
void ParticleStorage::AddRotationSpeed()
{
    hasRotationSpeed = true;
    const size_t count = GetParticleCount();
    CreateFilled(angularVelocityZ, count, GetCapacity(), 0.0f);
    if (has3DRotation)
    {
        CreateFilled(angularVelocityX, count, GetCapacity(), 0.0f);
        CreateFilled(angularVelocityY, count, GetCapacity(), 0.0f);
    }
}

void ParticleStorage::Add3DRotation()
{
    has3DRotation = true;
    const size_t count = GetParticleCount();
    CreateFilled(rotationX, count, GetCapacity(), 0.0f);
    CreateFilled(rotationY, count, GetCapacity(), 0.0f);
    // Setting has3DRotation makes ForEachKeptArray visit the x and y speeds as well, so they need
    // the common length before the next resize or slot copy.
    if (hasRotationSpeed)
    {
        CreateFilled(angularVelocityX, count, GetCapacity(), 0.0f);
        CreateFilled(angularVelocityY, count, GetCapacity(), 0.0f);
        CreateFilled(angularVelocityZ, count, GetCapacity(), 0.0f);
    }
}

// Both new axes start as copies of sizeX, so existing particles keep their uniform size.
void ParticleStorage::Add3DSize()
{
    has3DSize = true;
    for (dynamic_array<float>* array : {&sizeY, &sizeZ})
    {
        array->reserve(GetCapacity());
        array->assign(sizeX.begin(), sizeX.end());
    }
}

void ParticleStorage::AddBirthEmitterVelocity()
{
    hasBirthEmitterVelocity = true;
    const size_t count = GetParticleCount();
    CreateFilled(birthEmitterVelocityX, count, GetCapacity(), 0.0f);
    CreateFilled(birthEmitterVelocityY, count, GetCapacity(), 0.0f);
    CreateFilled(birthEmitterVelocityZ, count, GetCapacity(), 0.0f);
}

// Going from 1 to 2 creates only the second array and leaves the carried values of the first
// untouched. An accumulator that was dropped and comes back starts from zero again.
void ParticleStorage::SetEmitAccumulatorCount(int n)
{
    n = std::clamp(n, 0, kMaxEmitAccumulators);
    for (int i = emitAccumulatorCount; i < n; ++i)
        CreateFilled(emitAccumulator[i], GetParticleCount(), GetCapacity(), 0.0f);
    emitAccumulatorCount = n;
}

void ParticleStorage::SetCollisionEventsEnabled(bool on)
{
    if (on == collisionEventsEnabled)
        return;
    collisionEventsEnabled = on;
    if (!on)
        collisionEvents.clear();
}

// Either change discards all bits. After enabling, every existing particle counts as outside,
// because the words are grown from an empty array.
void ParticleStorage::SetTriggerBitsEnabled(bool on)
{
    if (on == triggerBitsEnabled)
        return;
    triggerBitsEnabled = on;
    triggerWords = dynamic_array<uint32_t>(kMemDefault);
    triggerBitCount = 0;
    if (on)
        GrowTriggerBits(GetParticleCount());
}

// Writes into slots that must already exist, and fills an optional array only while its flag is
// set, since it may otherwise be shorter than the particle count. Trigger bits are not touched.
void ParticleStorage::CopyFromScript(const ParticleSystemParticle* records, size_t count, size_t first)
{
    for (size_t i = 0; i < count; ++i)
    {
        const ParticleSystemParticle& r = records[i];
        const size_t p = first + i;
        positionX[p] = r.position.x;
        positionY[p] = r.position.y;
        positionZ[p] = r.position.z;
        velocityX[p] = r.velocity.x;
        velocityY[p] = r.velocity.y;
        velocityZ[p] = r.velocity.z;
        animatedVelocityX[p] = r.animatedVelocity.x;
        animatedVelocityY[p] = r.animatedVelocity.y;
        animatedVelocityZ[p] = r.animatedVelocity.z;
        if (hasBirthEmitterVelocity)
        {
            birthEmitterVelocityX[p] = r.birthEmitterVelocity.x;
            birthEmitterVelocityY[p] = r.birthEmitterVelocity.y;
            birthEmitterVelocityZ[p] = r.birthEmitterVelocity.z;
        }
        if (hasAxisOfRotation)
        {
            axisOfRotationX[p] = r.rotationAxis.x;
            axisOfRotationY[p] = r.rotationAxis.y;
            axisOfRotationZ[p] = r.rotationAxis.z;
        }
        if (has3DRotation)
        {
            rotationX[p] = r.rotation[0];
            rotationY[p] = r.rotation[1];
        }
        rotationZ[p] = r.rotation[2];
        if (hasRotationSpeed)
        {
            if (has3DRotation)
            {
                angularVelocityX[p] = r.angularVelocity[0];
                angularVelocityY[p] = r.angularVelocity[1];
            }
            angularVelocityZ[p] = r.angularVelocity[2];
        }
        sizeX[p] = r.startSize[0];
        if (has3DSize)
        {
            sizeY[p] = r.startSize[1];
            sizeZ[p] = r.startSize[2];
        }
        color[p] = r.color;
        randomSeed[p] = r.randomSeed;
        const float start = r.startLifetime;
        // Age is the lived part of the lifetime in percent: a start of 5 with 2 remaining gives
        // 60. The test for 0 avoids dividing 0 by 0.
        age[p] = start == 0.0f ? 0.0f : (start - r.remainingLifetime) / start * 100.0f;
        // A start lifetime of 0 gives an infinite inverse: the particle dies in its next step.
        invStartLifetime[p] = 1.0f / start;
        for (int k = 0; k < emitAccumulatorCount; ++k)
            emitAccumulator[k][p] = r.emitAccumulator[k];
    }
}

// Absent optional attributes are written as defaults, so a record does not keep stale words for
// them, angular velocity excepted.
void ParticleStorage::CopyToScript(ParticleSystemParticle* records, size_t count, size_t first) const
{
    for (size_t i = 0; i < count; ++i)
    {
        ParticleSystemParticle& r = records[i];
        const size_t p = first + i;
        r.position = Vector3f(positionX[p], positionY[p], positionZ[p]);
        r.velocity = Vector3f(velocityX[p], velocityY[p], velocityZ[p]);
        r.animatedVelocity = Vector3f(animatedVelocityX[p], animatedVelocityY[p], animatedVelocityZ[p]);
        r.birthEmitterVelocity = hasBirthEmitterVelocity ? Vector3f(birthEmitterVelocityX[p], birthEmitterVelocityY[p],
                                                                    birthEmitterVelocityZ[p])
                                                         : Vector3f(0, 0, 0);
        r.rotationAxis = hasAxisOfRotation ? Vector3f(axisOfRotationX[p], axisOfRotationY[p], axisOfRotationZ[p])
                                           : Vector3f(0, 1, 0);
        r.rotation[0] = has3DRotation ? rotationX[p] : 0.0f;
        r.rotation[1] = has3DRotation ? rotationY[p] : 0.0f;
        r.rotation[2] = rotationZ[p];
        // Without angular velocities the record's words stay as they were.
        if (hasRotationSpeed)
        {
            r.angularVelocity[0] = has3DRotation ? angularVelocityX[p] : 0.0f;
            r.angularVelocity[1] = has3DRotation ? angularVelocityY[p] : 0.0f;
            r.angularVelocity[2] = angularVelocityZ[p];
        }
        r.startSize[0] = sizeX[p];
        // With uniform size, y and z repeat x, so a script sees three equal sizes.
        r.startSize[1] = has3DSize ? sizeY[p] : sizeX[p];
        r.startSize[2] = has3DSize ? sizeZ[p] : sizeX[p];
        r.color = color[p];
        r.randomSeed = randomSeed[p];
        // Reverses the conversion in CopyFromScript: age 60 with an inverse of 0.2 gives 0.4 / 0.2
        // = 2 remaining of 5. An infinite inverse gives 0 for both lifetimes.
        r.remainingLifetime = (1.0f - age[p] * 0.01f) / invStartLifetime[p];
        r.startLifetime = 1.0f / invStartLifetime[p];
        for (int k = 0; k < kMaxEmitAccumulators; ++k)
            r.emitAccumulator[k] = k < emitAccumulatorCount ? emitAccumulator[k][p] : 0.0f;
    }
}

// Adds what is missing and leaves existing arrays alone, so repeated calls with unchanged settings
// keep the particle data. Axis, angular velocity and birth velocity arrays stay once added; only
// the two 3D flags are cleared again.
void EnsureParticleArrays(ParticleStorage& storage, const ParticleArrayNeeds& needs)
{
    if (needs.meshParticles && !storage.hasAxisOfRotation)
        storage.AddAxisOfRotation();
    bool need3DRotation = false;
    bool need3DSize = false;
    // The start settings count only while their module is enabled.
    if (needs.initialEnabled)
    {
        need3DRotation |= needs.initial3DRotation;
        need3DSize |= needs.initial3DSize;
    }
    need3DRotation |= needs.rotationEnabled && needs.rotationSeparateAxes;
    need3DRotation |= needs.rotationBySpeedEnabled && needs.rotationBySpeedSeparateAxes;
    need3DSize |= needs.sizeEnabled && needs.sizeSeparateAxes;
    need3DSize |= needs.sizeBySpeedEnabled && needs.sizeBySpeedSeparateAxes;
    // 3D rotation before the angular velocities, which then get all three axes.
    if (need3DRotation && !storage.has3DRotation)
        storage.Add3DRotation();
    if ((needs.rotationEnabled || needs.rotationBySpeedEnabled) && !storage.hasRotationSpeed)
        storage.AddRotationSpeed();
    if (need3DSize && !storage.has3DSize)
        storage.Add3DSize();
    if (needs.inheritVelocityEnabled && needs.inheritVelocityAtBirth &&
        (needs.inheritVelocityCurveMode == 1 || needs.inheritVelocityCurveMode == 2) &&
        !storage.hasBirthEmitterVelocity)
        storage.AddBirthEmitterVelocity();
    // Clearing the flag only stops the arrays from being kept in step. Their contents go stale,
    // which is why Add3DSize and Add3DRotation refill them completely.
    if (!need3DSize)
        storage.has3DSize = false;
    if (!need3DRotation)
        storage.has3DRotation = false;
}
