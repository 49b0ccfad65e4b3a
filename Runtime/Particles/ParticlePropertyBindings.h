#pragma once

#include "Runtime/Core/Utilities/dynamic_array.h"
#include "Runtime/Objects/AnimationBindingInterface.h"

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

struct MinMaxCurve;

// What one animatable module property writes: a curve's scalar, a float, a
// colour byte or a flag (exactly one is set).
struct ParticlePropertyTarget
{
    MinMaxCurve* curve = nullptr;
    float* value = nullptr;
    uint8_t* byte = nullptr;
    bool* flag = nullptr;
};

// One property of a module's table: its path, kind and where it lives.
struct ParticlePropertyDescriptor
{
    const char* path;
    int32_t valueKind;
    ParticlePropertyTarget (*resolve)(ParticleSystem& system);
};

// The bindings of a module whose properties are a fixed table, indexed in
// table order. Curve scalars rebuild their cached forms on write, colour
// bytes store the low 8 bits of the truncated value, flags are set by any
// value but 0; other floats are stored as written.
class ParticleModulePropertyTableBindings : public IParticleSystemModulePropertyBindings
{
public:
    ParticleModulePropertyTableBindings(const ParticlePropertyDescriptor* table, int32_t count)
        : m_Table(table), m_Count(count)
    {
    }
    void RegisterProperties(dynamic_array<ParticlePropertyEntry>& table) override;
    float GetFloatValue(ParticleSystem& system, int32_t index) override;
    void SetFloatValue(ParticleSystem& system, int32_t index, float value) override;
    int32_t GetPropertyCount() const { return m_Count; }
    const char* GetPath(int32_t index) const { return m_Table[index].path; }

private:
    const ParticlePropertyDescriptor* m_Table;
    int32_t m_Count;
};

#define KAVEL_PARTICLE_TABLE_BINDINGS(ClassName)                                                                       \
    class ClassName : public ParticleModulePropertyTableBindings                                                       \
    {                                                                                                                  \
    public:                                                                                                            \
        ClassName();                                                                                                   \
    };
KAVEL_PARTICLE_TABLE_BINDINGS(VelocityModulePropertyBindings)
KAVEL_PARTICLE_TABLE_BINDINGS(ForceModulePropertyBindings)
KAVEL_PARTICLE_TABLE_BINDINGS(ExternalForcesModulePropertyBindings)
KAVEL_PARTICLE_TABLE_BINDINGS(ColorModulePropertyBindings)
KAVEL_PARTICLE_TABLE_BINDINGS(ColorBySpeedModulePropertyBindings)
KAVEL_PARTICLE_TABLE_BINDINGS(SizeModulePropertyBindings)
KAVEL_PARTICLE_TABLE_BINDINGS(SizeBySpeedModulePropertyBindings)
KAVEL_PARTICLE_TABLE_BINDINGS(RotationModulePropertyBindings)
KAVEL_PARTICLE_TABLE_BINDINGS(RotationBySpeedModulePropertyBindings)
KAVEL_PARTICLE_TABLE_BINDINGS(InheritVelocityModulePropertyBindings)
KAVEL_PARTICLE_TABLE_BINDINGS(ClampVelocityModulePropertyBindings)
KAVEL_PARTICLE_TABLE_BINDINGS(CollisionModulePropertyBindings)
#undef KAVEL_PARTICLE_TABLE_BINDINGS

// The animation binding of particle systems (class 198, binding kind 27):
// every module's animatable properties in one table sorted by signed path
// hash. One object for the process, made at the class's initialisation when
// an animation module is present.
class ParticleSystemPropertyBinding : public IAnimationBinding
{
public:
    static constexpr int32_t kCustomBindingType = 27;

    ParticleSystemPropertyBinding();

    float GetFloatValue(const BoundCurve& curve) const override;
    void SetFloatValue(const BoundCurve& curve, float value) const override;
    bool GenerateBinding(const char* path, bool isPPtrCurve, GenericBinding& binding) const override;
    int32_t BindValue(Object& target, const GenericBinding& binding, BoundCurve& bound) const override;

    // The first entry of the hash, or null.
    const ParticlePropertyEntry* Find(int32_t pathHash) const;
    const dynamic_array<ParticlePropertyEntry>& GetTable() const { return m_Table; }

    static void Register();
    static void Unregister();
    // Null without an animation module.
    static ParticleSystemPropertyBinding* Get();

private:
    ClampVelocityModulePropertyBindings m_ClampVelocity;
    CollisionModulePropertyBindings m_Collision;
    ColorBySpeedModulePropertyBindings m_ColorBySpeed;
    ColorModulePropertyBindings m_Color;
    ExternalForcesModulePropertyBindings m_ExternalForces;
    ForceModulePropertyBindings m_Force;
    InheritVelocityModulePropertyBindings m_InheritVelocity;
    InitialModulePropertyBindings m_Initial;
    RotationBySpeedModulePropertyBindings m_RotationBySpeed;
    RotationModulePropertyBindings m_Rotation;
    SizeBySpeedModulePropertyBindings m_SizeBySpeed;
    SizeModulePropertyBindings m_Size;
    VelocityModulePropertyBindings m_Velocity;
    dynamic_array<ParticlePropertyEntry> m_Table;
};
