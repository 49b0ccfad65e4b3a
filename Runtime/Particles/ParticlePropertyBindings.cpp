/*
 * Lets animation read and write particle system properties as floats, each found by the CRC-32 of
 * its attribute path. Every module's bindings add their entries to one table, which
 * ParticleSystemPropertyBinding sorts by hash in its constructor and searches by bisection.
 * GenerateBinding and BindValue turn a path into a hash and a value kind; GetFloatValue and
 * SetFloatValue look the hash up again and pass the call to the owning module's bindings with that
 * module's own index. The initial module picks its field by index ranges, the other modules
 * through tables of resolver functions. A single instance exists between Register and Unregister.
 */
#include "Runtime/Particles/ParticlePropertyBindings.h"

#include "Runtime/Core/Memory/MemoryMacros.h"
#include "Runtime/Core/Modules/ModuleInterfaces.h"
#include "Runtime/Core/Utilities/Crc32.h"
#include "Runtime/Particles/ParticleSystem.h"

#include <algorithm>
#include <cmath>
#include <cstring>

// The terminator is not hashed. The cast to signed matters for order: a CRC of 0x80000000 or more
// turns negative and sorts before the others, so the table and its searches must both use the
// signed value. The path must not be null, which GenerateBinding checks before calling.
int32_t IParticleSystemModulePropertyBindings::HashPath(const char* path)
{
    return static_cast<int32_t>(CrcFinish(CrcUpdate(CrcBegin(), path, std::strlen(path))));
}

// The position of a path is its property index, and the functions below rely on it: 0 and 1 are
// main settings, 2 to 9 curves, 10 to 17 colour bytes, 18 and 19 plain floats. Inserting or moving
// a path means changing those ranges and the arrays behind them as well.
const char* const InitialModulePropertyBindings::kPaths[kPropertyCount] = {
    "looping",
    "startDelay",
    "InitialModule.startLifetime.scalar",
    "InitialModule.startSpeed.scalar",
    "InitialModule.startSize.scalar",
    "InitialModule.startSizeY.scalar",
    "InitialModule.startSizeZ.scalar",
    "InitialModule.startRotationX.scalar",
    "InitialModule.startRotationY.scalar",
    "InitialModule.startRotation.scalar",
    "InitialModule.startColor.minColor.r",
    "InitialModule.startColor.minColor.g",
    "InitialModule.startColor.minColor.b",
    "InitialModule.startColor.minColor.a",
    "InitialModule.startColor.maxColor.r",
    "InitialModule.startColor.maxColor.g",
    "InitialModule.startColor.maxColor.b",
    "InitialModule.startColor.maxColor.a",
    "InitialModule.randomizeRotationDirection",
    "InitialModule.gravityModifier",
};

namespace
{
// The curve of indices 2 to 9.
MinMaxCurve* InitialCurve(InitialModule& module, int32_t index)
{
    // Same order as the paths from index 2 on: index 4 picks curves[2], which is startSize.
    MinMaxCurve* const curves[] = {&module.startLifetime,  &module.startSpeed,   &module.startSize,
                                   &module.startSizeY,     &module.startSizeZ,   &module.startRotationX,
                                   &module.startRotationY, &module.startRotation};
    // Null for an index outside the range lets the callers go on to test the next kind of
    // property.
    return index >= 2 && index <= 9 ? curves[index - 2] : nullptr;
}

// The colour byte of indices 10 to 17.
uint8_t* InitialColorByte(InitialModule& module, int32_t index)
{
    if (index < 10 || index > 17)
        return nullptr;
    // Index 15, for example, is in the max colour, and (15 - 10) % 4 = 1 picks its green channel.
    ColorRGBA32& color = index < 14 ? module.startColor.minColor : module.startColor.maxColor;
    uint8_t* const channels[] = {&color.r, &color.g, &color.b, &color.a};
    return channels[(index - 10) % 4];
}
// The low 8 bits of the value truncated toward zero; a value beyond the
// 64-bit range (or NaN) has no such bits and stores 0.
uint8_t LowByteOfTruncated(float value)
{
    // Written as a negated comparison so that NaN takes this branch too. The limit lies just below
    // 2^63, beyond which the conversion to a 64-bit integer would be undefined.
    if (!(std::fabs(value) < 9.2e18f))
        return 0;
    // Values wrap and are not clamped: 300.7 becomes 300 and stores 44, and -1.5 becomes -1 and
    // stores 255.
    return static_cast<uint8_t>(static_cast<uint64_t>(static_cast<int64_t>(value)) & 0xFFu);
}
} // namespace

void InitialModulePropertyBindings::RegisterProperties(dynamic_array<ParticlePropertyEntry>& table)
{
    // Only looping, at index 0, is registered as a bool. The entries keep a pointer to this
    // object, so it has to live as long as the table.
    for (int32_t i = 0; i < kPropertyCount; ++i)
        table.push_back(ParticlePropertyEntry{HashPath(kPaths[i]), this,
                                              i == 0 ? kParticlePropertyBool : kParticlePropertyFloat, i});
}

float InitialModulePropertyBindings::GetFloatValue(ParticleSystem& system, int32_t index)
{
    InitialModule& module = system.GetInitialModule();
    if (index == 0)
        return system.GetLooping() ? 1.0f : 0.0f;
    if (index == 1)
        return system.GetStartDelay();
    if (MinMaxCurve* curve = InitialCurve(module, index))
        return curve->scalar;
    // Colour channels are read and written as 0 to 255, not as fractions.
    if (uint8_t* channel = InitialColorByte(module, index))
        return static_cast<float>(*channel);
    if (index == 18)
        return module.randomizeRotationDirection;
    if (index == 19)
        return module.gravityModifier;
    return 0.0f;
}

void InitialModulePropertyBindings::SetFloatValue(ParticleSystem& system, int32_t index, float value)
{
    // Checked before the wait, so an ignored index does not stall on the jobs. It also leaves 19
    // as the only index that can reach the last else below.
    if (index < 0 || index >= kPropertyCount)
        return;
    // Running jobs read every one of these, the looping flag and the delay included.
    ParticleSystem::SyncJobs(true);
    InitialModule& module = system.GetInitialModule();
    if (index == 0)
        system.SetLooping(value != 0.0f);
    else if (index == 1)
        system.SetStartDelay(value);
    else if (MinMaxCurve* curve = InitialCurve(module, index))
    {
        curve->scalar = value;
        // The cached forms are built from the scalar, so they would go stale if it were written
        // without this call.
        curve->BuildOptimized();
    }
    else if (uint8_t* channel = InitialColorByte(module, index))
        *channel = LowByteOfTruncated(value);
    else if (index == 18)
        module.randomizeRotationDirection = value;
    else
        module.gravityModifier = value;
}

// ---------------------------------------------------------------------------
// The table-driven bindings of the motion and appearance modules.

void ParticleModulePropertyTableBindings::RegisterProperties(dynamic_array<ParticlePropertyEntry>& table)
{
    // The row number becomes the property index. Rows can be reordered freely, since animation
    // finds them by hash and the indices are assigned anew on each registration.
    for (int32_t i = 0; i < m_Count; ++i)
        table.push_back(ParticlePropertyEntry{HashPath(m_Table[i].path), this, m_Table[i].valueKind, i});
}

float ParticleModulePropertyTableBindings::GetFloatValue(ParticleSystem& system, int32_t index)
{
    if (index < 0 || index >= m_Count)
        return 0.0f;
    // Resolved on every access, so no pointer into a system is kept between calls. A target with
    // no pointer set reads as 0.
    const ParticlePropertyTarget target = m_Table[index].resolve(system);
    if (target.curve != nullptr)
        return target.curve->scalar;
    if (target.value != nullptr)
        return *target.value;
    if (target.byte != nullptr)
        return static_cast<float>(*target.byte);
    return target.flag != nullptr && *target.flag ? 1.0f : 0.0f;
}

void ParticleModulePropertyTableBindings::SetFloatValue(ParticleSystem& system, int32_t index, float value)
{
    if (index < 0 || index >= m_Count)
        return;
    // The wait comes before any write, so that no running job reads a field while it changes.
    ParticleSystem::SyncJobs(true);
    const ParticlePropertyTarget target = m_Table[index].resolve(system);
    if (target.curve != nullptr)
    {
        target.curve->scalar = value;
        target.curve->BuildOptimized();
    }
    else if (target.value != nullptr)
        *target.value = value;
    else if (target.byte != nullptr)
        *target.byte = LowByteOfTruncated(value);
    else if (target.flag != nullptr)
        *target.flag = value != 0.0f;
}

namespace
{
// These four helpers set one pointer and leave the rest null, which is how the accessors above
// tell the kinds apart. The non-const reference parameter makes the compiler reject a getter that
// returns its module by value, where the write would be lost.
ParticlePropertyTarget CurveTarget(MinMaxCurve& curve)
{
    ParticlePropertyTarget t;
    t.curve = &curve;
    return t;
}
ParticlePropertyTarget FloatTarget(float& value)
{
    ParticlePropertyTarget t;
    t.value = &value;
    return t;
}
ParticlePropertyTarget ByteTarget(uint8_t& byte)
{
    ParticlePropertyTarget t;
    t.byte = &byte;
    return t;
}
ParticlePropertyTarget FlagTarget(bool& flag)
{
    ParticlePropertyTarget t;
    t.flag = &flag;
    return t;
}

// The lambdas capture nothing, so each converts to the plain function pointer that a descriptor
// holds. Path and field are separate arguments and nothing checks that they match; a row with the
// wrong field compiles and animates that field.
#define KAVEL_CURVE_PROPERTY(Path, Getter, Field)                                                                      \
    {Path, kParticlePropertyFloat, [](ParticleSystem& s) { return CurveTarget(s.Getter().Field); }}
#define KAVEL_FLOAT_PROPERTY(Path, Getter, Field)                                                                      \
    {Path, kParticlePropertyFloat, [](ParticleSystem& s) { return FloatTarget(s.Getter().Field); }}
#define KAVEL_BYTE_PROPERTY(Path, Getter, Field)                                                                       \
    {Path, kParticlePropertyFloat, [](ParticleSystem& s) { return ByteTarget(s.Getter().Field); }}
// The eight colour channels of a module's gradient, min colour first.
#define KAVEL_GRADIENT_COLOR_PROPERTIES(Module, Getter)                                                                \
    KAVEL_BYTE_PROPERTY(Module ".gradient.minColor.r", Getter, gradient.minColor.r),                                  \
        KAVEL_BYTE_PROPERTY(Module ".gradient.minColor.g", Getter, gradient.minColor.g),                              \
        KAVEL_BYTE_PROPERTY(Module ".gradient.minColor.b", Getter, gradient.minColor.b),                              \
        KAVEL_BYTE_PROPERTY(Module ".gradient.minColor.a", Getter, gradient.minColor.a),                              \
        KAVEL_BYTE_PROPERTY(Module ".gradient.maxColor.r", Getter, gradient.maxColor.r),                              \
        KAVEL_BYTE_PROPERTY(Module ".gradient.maxColor.g", Getter, gradient.maxColor.g),                              \
        KAVEL_BYTE_PROPERTY(Module ".gradient.maxColor.b", Getter, gradient.maxColor.b),                              \
        KAVEL_BYTE_PROPERTY(Module ".gradient.maxColor.a", Getter, gradient.maxColor.a)

// In all these tables the path is what gets hashed, so changing its spelling changes the hash, and
// a curve bound under the old one finds no entry. A curve row animates only the curve's scalar, as
// a float.
const ParticlePropertyDescriptor kVelocityProperties[] = {
    KAVEL_CURVE_PROPERTY("VelocityModule.x.scalar", GetVelocityModule, x),
    KAVEL_CURVE_PROPERTY("VelocityModule.y.scalar", GetVelocityModule, y),
    KAVEL_CURVE_PROPERTY("VelocityModule.z.scalar", GetVelocityModule, z),
};
// The flag row is written out because the macros cover only properties of the float kind.
const ParticlePropertyDescriptor kForceProperties[] = {
    KAVEL_CURVE_PROPERTY("ForceModule.x.scalar", GetForceModule, x),
    KAVEL_CURVE_PROPERTY("ForceModule.y.scalar", GetForceModule, y),
    KAVEL_CURVE_PROPERTY("ForceModule.z.scalar", GetForceModule, z),
    {"ForceModule.randomizePerFrame", kParticlePropertyBool,
     [](ParticleSystem& s) { return FlagTarget(s.GetForceModule().randomizePerFrame); }},
};
const ParticlePropertyDescriptor kExternalForcesProperties[] = {
    KAVEL_FLOAT_PROPERTY("ExternalForcesModule.multiplier", GetExternalForcesModule, multiplier),
};
const ParticlePropertyDescriptor kColorProperties[] = {
    KAVEL_GRADIENT_COLOR_PROPERTIES("ColorModule", GetColorModule),
};
// The gradient macro expands to eight rows, so range.x has index 8 and range.y index 9.
const ParticlePropertyDescriptor kColorBySpeedProperties[] = {
    KAVEL_GRADIENT_COLOR_PROPERTIES("ColorBySpeedModule", GetColorBySpeedModule),
    KAVEL_FLOAT_PROPERTY("ColorBySpeedModule.range.x", GetColorBySpeedModule, range.x),
    KAVEL_FLOAT_PROPERTY("ColorBySpeedModule.range.y", GetColorBySpeedModule, range.y),
};
const ParticlePropertyDescriptor kSizeProperties[] = {
    KAVEL_CURVE_PROPERTY("SizeModule.curve.scalar", GetSizeModule, curve),
    KAVEL_CURVE_PROPERTY("SizeModule.y.scalar", GetSizeModule, y),
    KAVEL_CURVE_PROPERTY("SizeModule.z.scalar", GetSizeModule, z),
};
const ParticlePropertyDescriptor kSizeBySpeedProperties[] = {
    KAVEL_CURVE_PROPERTY("SizeBySpeedModule.curve.scalar", GetSizeBySpeedModule, curve),
    KAVEL_CURVE_PROPERTY("SizeBySpeedModule.y.scalar", GetSizeBySpeedModule, y),
    KAVEL_CURVE_PROPERTY("SizeBySpeedModule.z.scalar", GetSizeBySpeedModule, z),
    KAVEL_FLOAT_PROPERTY("SizeBySpeedModule.range.x", GetSizeBySpeedModule, range.x),
    KAVEL_FLOAT_PROPERTY("SizeBySpeedModule.range.y", GetSizeBySpeedModule, range.y),
};
const ParticlePropertyDescriptor kRotationProperties[] = {
    KAVEL_CURVE_PROPERTY("RotationModule.x.scalar", GetRotationModule, x),
    KAVEL_CURVE_PROPERTY("RotationModule.y.scalar", GetRotationModule, y),
    KAVEL_CURVE_PROPERTY("RotationModule.curve.scalar", GetRotationModule, curve),
};
const ParticlePropertyDescriptor kRotationBySpeedProperties[] = {
    KAVEL_CURVE_PROPERTY("RotationBySpeedModule.x.scalar", GetRotationBySpeedModule, x),
    KAVEL_CURVE_PROPERTY("RotationBySpeedModule.y.scalar", GetRotationBySpeedModule, y),
    KAVEL_CURVE_PROPERTY("RotationBySpeedModule.curve.scalar", GetRotationBySpeedModule, curve),
    KAVEL_FLOAT_PROPERTY("RotationBySpeedModule.range.x", GetRotationBySpeedModule, range.x),
    KAVEL_FLOAT_PROPERTY("RotationBySpeedModule.range.y", GetRotationBySpeedModule, range.y),
};
const ParticlePropertyDescriptor kInheritVelocityProperties[] = {
    KAVEL_CURVE_PROPERTY("InheritVelocityModule.m_Curve.scalar", GetInheritVelocityModule, m_Curve),
};
const ParticlePropertyDescriptor kClampVelocityProperties[] = {
    KAVEL_CURVE_PROPERTY("ClampVelocityModule.x.scalar", GetClampVelocityModule, x),
    KAVEL_CURVE_PROPERTY("ClampVelocityModule.y.scalar", GetClampVelocityModule, y),
    KAVEL_CURVE_PROPERTY("ClampVelocityModule.z.scalar", GetClampVelocityModule, z),
    // The magnitude's path names the curve itself, without ".scalar".
    KAVEL_CURVE_PROPERTY("ClampVelocityModule.magnitude", GetClampVelocityModule, magnitude),
    KAVEL_FLOAT_PROPERTY("ClampVelocityModule.dampen", GetClampVelocityModule, dampen),
};
// Both booleans as they are kept: one float-kinded, one bool-kinded; the
// kill speed's upper bound is not animatable.
const ParticlePropertyDescriptor kCollisionProperties[] = {
    KAVEL_CURVE_PROPERTY("CollisionModule.m_Dampen.scalar", GetCollisionModule, m_Dampen),
    KAVEL_CURVE_PROPERTY("CollisionModule.m_Bounce.scalar", GetCollisionModule, m_Bounce),
    KAVEL_CURVE_PROPERTY("CollisionModule.m_EnergyLossOnCollision.scalar", GetCollisionModule,
                         m_EnergyLossOnCollision),
    KAVEL_FLOAT_PROPERTY("CollisionModule.minKillSpeed", GetCollisionModule, minKillSpeed),
    {"CollisionModule.collidesWithDynamic", kParticlePropertyFloat,
     [](ParticleSystem& s) { return FlagTarget(s.GetCollisionModule().collidesWithDynamic); }},
    {"CollisionModule.interiorCollisions", kParticlePropertyBool,
     [](ParticleSystem& s) { return FlagTarget(s.GetCollisionModule().interiorCollisions); }},
    KAVEL_FLOAT_PROPERTY("CollisionModule.radiusScale", GetCollisionModule, radiusScale),
};
#undef KAVEL_CURVE_PROPERTY
#undef KAVEL_FLOAT_PROPERTY
#undef KAVEL_BYTE_PROPERTY
#undef KAVEL_GRADIENT_COLOR_PROPERTIES

// Takes the array by reference, so the count follows the table when rows are added, and a plain
// pointer does not compile.
template <size_t N> constexpr int32_t PropertyCountOf(const ParticlePropertyDescriptor (&)[N])
{
    return static_cast<int32_t>(N);
}
} // namespace

// Defines the constructors that the header's macro declares. A new module needs its table, a line
// here, its class in the header, and a member that is also listed in the constructor of
// ParticleSystemPropertyBinding.
#define KAVEL_DEFINE_TABLE_BINDINGS(ClassName, Table)                                                                  \
    ClassName::ClassName() : ParticleModulePropertyTableBindings(Table, PropertyCountOf(Table)) {}
KAVEL_DEFINE_TABLE_BINDINGS(VelocityModulePropertyBindings, kVelocityProperties)
KAVEL_DEFINE_TABLE_BINDINGS(CollisionModulePropertyBindings, kCollisionProperties)
KAVEL_DEFINE_TABLE_BINDINGS(ForceModulePropertyBindings, kForceProperties)
KAVEL_DEFINE_TABLE_BINDINGS(ExternalForcesModulePropertyBindings, kExternalForcesProperties)
KAVEL_DEFINE_TABLE_BINDINGS(ColorModulePropertyBindings, kColorProperties)
KAVEL_DEFINE_TABLE_BINDINGS(ColorBySpeedModulePropertyBindings, kColorBySpeedProperties)
KAVEL_DEFINE_TABLE_BINDINGS(SizeModulePropertyBindings, kSizeProperties)
KAVEL_DEFINE_TABLE_BINDINGS(SizeBySpeedModulePropertyBindings, kSizeBySpeedProperties)
KAVEL_DEFINE_TABLE_BINDINGS(RotationModulePropertyBindings, kRotationProperties)
KAVEL_DEFINE_TABLE_BINDINGS(RotationBySpeedModulePropertyBindings, kRotationBySpeedProperties)
KAVEL_DEFINE_TABLE_BINDINGS(InheritVelocityModulePropertyBindings, kInheritVelocityProperties)
KAVEL_DEFINE_TABLE_BINDINGS(ClampVelocityModulePropertyBindings, kClampVelocityProperties)
#undef KAVEL_DEFINE_TABLE_BINDINGS

// ---------------------------------------------------------------------------
// The particle system's animation binding.

namespace
{
// Owned here: null until Register creates the binding, and null again after Unregister.
ParticleSystemPropertyBinding* g_PropertyBinding = nullptr;

// The class check is what makes the static_cast valid. A null target or an object of another class
// gives null, which the callers treat as nothing to read or write.
ParticleSystem* ParticleTarget(const BoundCurve& curve)
{
    Object* target = curve.targetObject;
    if (target == nullptr || !target->IsDerivedFrom(ParticleSystem::kClassID))
        return nullptr;
    return static_cast<ParticleSystem*>(target);
}
} // namespace

ParticleSystemPropertyBinding::ParticleSystemPropertyBinding() : m_Table(kMemParticles)
{
    // A module left out of this list registers nothing, so its paths are never found. The entries
    // point at these members, so a copy of the binding would still refer to the original object's
    // modules.
    IParticleSystemModulePropertyBindings* const modules[] = {
        &m_ClampVelocity,   &m_Collision,       &m_ColorBySpeed, &m_Color,       &m_ExternalForces,
        &m_Force,           &m_InheritVelocity, &m_Initial,      &m_RotationBySpeed, &m_Rotation,
        &m_SizeBySpeed,     &m_Size,            &m_Velocity,
    };
    for (IParticleSystemModulePropertyBindings* module : modules)
        module->RegisterProperties(m_Table);
    // Find bisects this table and needs exactly this signed ascending order. Entries with equal
    // hashes would end up in no fixed order.
    std::sort(m_Table.begin(), m_Table.end(),
              [](const ParticlePropertyEntry& a, const ParticlePropertyEntry& b) { return a.pathHash < b.pathHash; });
}

const ParticlePropertyEntry* ParticleSystemPropertyBinding::Find(int32_t pathHash) const
{
    // Gives the first entry that is not below the key, which need not be a match. With hashes -7,
    // 3 and 12, a key of 5 lands on 12 and a key of 20 on the end, so both tests below are needed.
    const auto it = std::lower_bound(m_Table.begin(), m_Table.end(), pathHash,
                                     [](const ParticlePropertyEntry& e, int32_t key) { return e.pathHash < key; });
    return it != m_Table.end() && it->pathHash == pathHash ? &*it : nullptr;
}

float ParticleSystemPropertyBinding::GetFloatValue(const BoundCurve& curve) const
{
    // The curve carries only the hash, kept unsigned, so the entry is searched for on each access
    // after a cast back to the table's signed form.
    const ParticlePropertyEntry* entry = Find(static_cast<int32_t>(curve.boundAttribute));
    ParticleSystem* system = ParticleTarget(curve);
    if (entry == nullptr || system == nullptr)
        return 0.0f;
    return entry->bindings->GetFloatValue(*system, entry->propertyIndex);
}

void ParticleSystemPropertyBinding::SetFloatValue(const BoundCurve& curve, float value) const
{
    const ParticlePropertyEntry* entry = Find(static_cast<int32_t>(curve.boundAttribute));
    ParticleSystem* system = ParticleTarget(curve);
    // An unknown attribute or a target of another class makes the write a silent no-op.
    if (entry != nullptr && system != nullptr)
        entry->bindings->SetFloatValue(*system, entry->propertyIndex, value);
}

bool ParticleSystemPropertyBinding::GenerateBinding(const char* path, bool isPPtrCurve, GenericBinding& binding) const
{
    (void)isPPtrCurve;
    if (path == nullptr)
        return false;
    const int32_t hash = IParticleSystemModulePropertyBindings::HashPath(path);
    // Stored before the lookup, so the attribute is filled in even when the path is unknown and
    // the result is false.
    binding.attribute = static_cast<uint32_t>(hash);
    const ParticlePropertyEntry* entry = Find(hash);
    return entry != nullptr && entry->valueKind != -1;
}

int32_t ParticleSystemPropertyBinding::BindValue(Object& target, const GenericBinding& binding,
                                                 BoundCurve& bound) const
{
    (void)target;
    // Object reference curves are refused before bound is touched, as these properties hold only
    // numbers and flags.
    if (binding.isPPtrCurve != 0)
        return -1;
    bound.boundAttribute = binding.attribute;
    const ParticlePropertyEntry* entry = Find(static_cast<int32_t>(binding.attribute));
    // Returns the value kind, 100001 for looping for example, or -1 if the hash is unknown; bound
    // already holds the attribute in either case.
    return entry != nullptr ? entry->valueKind : -1;
}

void ParticleSystemPropertyBinding::Register()
{
    IAnimation* animation = GetIAnimation();
    // Without an animation module nothing is created, and a second call neither allocates nor
    // registers again.
    if (animation == nullptr || g_PropertyBinding != nullptr)
        return;
    g_PropertyBinding = KavelNew<ParticleSystemPropertyBinding>(kMemParticles);
    animation->RegisterBinding(ParticleSystem::kClassID, kCustomBindingType, g_PropertyBinding);
}

void ParticleSystemPropertyBinding::Unregister()
{
    if (g_PropertyBinding == nullptr)
        return;
    // The registry must not keep pointing at the freed binding.
    if (IAnimation* animation = GetIAnimation())
        animation->UnregisterBinding(kCustomBindingType, g_PropertyBinding);
    KavelDelete(g_PropertyBinding, kMemParticles);
    // Clearing the pointer lets a later Register create a new binding and makes a repeated
    // Unregister return early.
    g_PropertyBinding = nullptr;
}

ParticleSystemPropertyBinding* ParticleSystemPropertyBinding::Get()
{
    return g_PropertyBinding;
}
