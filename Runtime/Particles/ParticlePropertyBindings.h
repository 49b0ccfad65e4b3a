#pragma once

#include "Runtime/Core/Utilities/dynamic_array.h"

#include <cstdint>

class ParticleSystem;
class IParticleSystemModulePropertyBindings;

// Value kinds of animatable particle properties.
constexpr int32_t kParticlePropertyBool = 100001;
constexpr int32_t kParticlePropertyFloat = 100002;

// One animatable property: the CRC-32 of its attribute path, the module
// bindings that own it, its kind and the module's own number for it.
struct ParticlePropertyEntry
{
    int32_t pathHash;
    IParticleSystemModulePropertyBindings* bindings;
    int32_t valueKind;
    int32_t propertyIndex;
};

// The animatable properties of one module.
class IParticleSystemModulePropertyBindings
{
public:
    virtual ~IParticleSystemModulePropertyBindings() = default;
    // Appends one entry per property.
    virtual void RegisterProperties(dynamic_array<ParticlePropertyEntry>& table) = 0;
    // Unknown indices read 0.
    virtual float GetFloatValue(ParticleSystem& system, int32_t index) = 0;
    // Unknown indices are ignored; the update jobs are waited for first.
    virtual void SetFloatValue(ParticleSystem& system, int32_t index, float value) = 0;

protected:
    // The signed CRC-32 of an attribute path.
    static int32_t HashPath(const char* path);
};

// The main settings' looping and start delay and the initial module's
// start values, gravity modifier and rotation randomness.
class InitialModulePropertyBindings : public IParticleSystemModulePropertyBindings
{
public:
    static constexpr int32_t kPropertyCount = 20;
    static const char* const kPaths[kPropertyCount];

    void RegisterProperties(dynamic_array<ParticlePropertyEntry>& table) override;
    float GetFloatValue(ParticleSystem& system, int32_t index) override;
    void SetFloatValue(ParticleSystem& system, int32_t index, float value) override;
};
