/*
 * Checks how a property path reaches a field of a particle module: the path is hashed with CRC32,
 * the hash is looked up in a sorted table, and the entry found names a bindings object and an
 * index. AllModuleTables holds the expected paths and feeds both the per-module test and the size
 * check of the merged table. A pending fence of 3 in the global update list serves as a marker: a
 * write that waits for the particle jobs resets it to 0, while a read or a refused write leaves it
 * alone.
 */
#include "Runtime/Core/Modules/ModuleInterfaces.h"
#include "Runtime/Core/Utilities/Crc32.h"
#include "Runtime/Objects/Tests/FakeAnimationModule.h"
#include "Runtime/Particles/ParticlePropertyBindings.h"
#include "Runtime/Particles/ParticleSystem.h"
#include "Runtime/Particles/ParticleUpdateList.h"
#include "Runtime/Particles/Tests/ParticleSystemTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

using namespace particle_test;

namespace
{
// The CRC32 of the path without its terminating zero, reinterpreted as signed. The sign matters
// because the merged table is sorted by signed value: 0xD8D8C9A7 becomes -656881241 and so sorts
// before the hashes whose top bit is clear.
int32_t BindingPathHash(const char* path)
{
    return static_cast<int32_t>(CrcFinish(CrcUpdate(CrcBegin(), path, std::strlen(path))));
}

// The expected registration of one module. It owns the bindings object but not the path strings,
// which have to outlive it. A path's position in the vector is the property index expected for it.
struct ModuleTable
{
    std::unique_ptr<ParticleModulePropertyTableBindings> bindings;
    std::vector<const char*> paths;
    // Index of the one bool property, or −1.
    int32_t boolIndex;
};

// Builds new bindings objects on each call, so a caller may keep or drop its tables freely. The
// order within each path list is part of what is tested, since a setter picks its field by that
// index.
std::vector<ModuleTable> AllModuleTables()
{
    std::vector<ModuleTable> tables;
    // Takes ownership of the raw pointer. A boolIndex left at -1 matches no position, so all the
    // module's properties are then expected to be floats.
    auto add = [&tables](ParticleModulePropertyTableBindings* b, std::vector<const char*> paths, int32_t boolIndex = -1)
    { tables.push_back(ModuleTable{std::unique_ptr<ParticleModulePropertyTableBindings>(b), paths, boolIndex}); };
    add(new VelocityModulePropertyBindings,
        {"VelocityModule.x.scalar", "VelocityModule.y.scalar", "VelocityModule.z.scalar"});
    add(new ForceModulePropertyBindings,
        {"ForceModule.x.scalar", "ForceModule.y.scalar", "ForceModule.z.scalar", "ForceModule.randomizePerFrame"}, 3);
    add(new ExternalForcesModulePropertyBindings, {"ExternalForcesModule.multiplier"});
    std::vector<const char*> colour, colourBySpeed;
    // The tables keep bare pointers into these strings, so the vector is static and is not changed
    // once built. A local vector would leave the pointers dangling as soon as the function
    // returned.
    static const std::vector<std::string> channelNames = []
    {
        std::vector<std::string> names;
        // The nesting fixes the order: module, then minColor before maxColor, then r, g, b, a.
        // ColorModule gets positions 0 to 7 and ColorBySpeedModule 8 to 15, so position 12 is
        // ColorBySpeedModule.gradient.maxColor.r.
        for (const char* module : {"ColorModule", "ColorBySpeedModule"})
            for (const char* which : {"minColor", "maxColor"})
                for (const char* c : {"r", "g", "b", "a"})
                    names.push_back(std::string(module) + ".gradient." + which + "." + c);
        return names;
    }();
    for (size_t i = 0; i < 8; ++i)
    {
        colour.push_back(channelNames[i].c_str());
        colourBySpeed.push_back(channelNames[8 + i].c_str());
    }
    // The range follows the eight channels, which gives it the indices 8 and 9.
    colourBySpeed.push_back("ColorBySpeedModule.range.x");
    colourBySpeed.push_back("ColorBySpeedModule.range.y");
    add(new ColorModulePropertyBindings, colour);
    add(new ColorBySpeedModulePropertyBindings, colourBySpeed);
    add(new SizeModulePropertyBindings, {"SizeModule.curve.scalar", "SizeModule.y.scalar", "SizeModule.z.scalar"});
    add(new SizeBySpeedModulePropertyBindings,
        {"SizeBySpeedModule.curve.scalar", "SizeBySpeedModule.y.scalar", "SizeBySpeedModule.z.scalar",
         "SizeBySpeedModule.range.x", "SizeBySpeedModule.range.y"});
    // The curve stands third here, after x and y, whereas the size modules put it first.
    add(new RotationModulePropertyBindings,
        {"RotationModule.x.scalar", "RotationModule.y.scalar", "RotationModule.curve.scalar"});
    add(new RotationBySpeedModulePropertyBindings,
        {"RotationBySpeedModule.x.scalar", "RotationBySpeedModule.y.scalar", "RotationBySpeedModule.curve.scalar",
         "RotationBySpeedModule.range.x", "RotationBySpeedModule.range.y"});
    add(new InheritVelocityModulePropertyBindings, {"InheritVelocityModule.m_Curve.scalar"});
    // Index 5, interiorCollisions, is the one expected with the bool kind. collidesWithDynamic at
    // index 4 is expected to register as a float, although it too reads back as 1 or 0.
    add(new CollisionModulePropertyBindings,
        {"CollisionModule.m_Dampen.scalar", "CollisionModule.m_Bounce.scalar",
         "CollisionModule.m_EnergyLossOnCollision.scalar", "CollisionModule.minKillSpeed",
         "CollisionModule.collidesWithDynamic", "CollisionModule.interiorCollisions", "CollisionModule.radiusScale"},
        5);
    // This entry has to stay last: the registration test fetches the clamp bindings with
    // tables.back().
    add(new ClampVelocityModulePropertyBindings,
        {"ClampVelocityModule.x.scalar", "ClampVelocityModule.y.scalar", "ClampVelocityModule.z.scalar",
         "ClampVelocityModule.magnitude", "ClampVelocityModule.dampen"});
    return tables;
}

using ParticleModuleBindingTest = ParticleSystemTest;

TEST_F(ParticleModuleBindingTest, EveryModuleRegistersItsPathsKindsAndIndicesInOrder)
{
    ParticleSystem* system = MakeSystem();
    for (ModuleTable& t : AllModuleTables())
    {
        // A fresh table per module lets an entry's position be compared directly with its property
        // index.
        dynamic_array<ParticlePropertyEntry> table(kMemTempAlloc);
        t.bindings->RegisterProperties(table);
        ASSERT_EQ(table.size(), t.paths.size()) << t.paths[0];
        for (size_t i = 0; i < table.size(); ++i)
        {
            SCOPED_TRACE(t.paths[i]);
            EXPECT_EQ(table[i].pathHash, BindingPathHash(t.paths[i]));
            EXPECT_EQ(table[i].propertyIndex, static_cast<int32_t>(i));
            EXPECT_EQ(table[i].bindings, t.bindings.get());
            EXPECT_EQ(table[i].valueKind,
                      static_cast<int32_t>(i) == t.boolIndex ? kParticlePropertyBool : kParticlePropertyFloat);
        }
        // Unknown indices read 0 and write nothing.
        const int32_t n = static_cast<int32_t>(t.paths.size());
        // Plants the marker. Both writes below use an index outside the module, n being the first
        // one past the end, and the surviving 3 shows that they return before waiting for the
        // jobs.
        ParticleSystem::SetPendingGpuFence(3);
        t.bindings->SetFloatValue(*system, n, 5.0f);
        t.bindings->SetFloatValue(*system, -1, 5.0f);
        EXPECT_EQ(GetParticleUpdateList()->pendingGpuFence, 3u);
        EXPECT_EQ(t.bindings->GetFloatValue(*system, n), 0.0f);
        // Every known index writes after the jobs and reads back.
        t.bindings->SetFloatValue(*system, 0, 7.0f);
        // The write to index 0 was accepted, so it waited for the jobs and cleared the marker.
        EXPECT_EQ(GetParticleUpdateList()->pendingGpuFence, 0u);
        // The value 7 is whole and fits into a byte, so it comes back unchanged from the colour
        // channels as well as from the float properties.
        EXPECT_EQ(t.bindings->GetFloatValue(*system, 0), 7.0f) << t.paths[0];
    }
    // The clamp magnitude path has no ".scalar" suffix.
    const std::vector<ModuleTable> tables = AllModuleTables();
    dynamic_array<ParticlePropertyEntry> clamp(kMemTempAlloc);
    tables.back().bindings->RegisterProperties(clamp);
    bool withSuffix = false;
    for (const ParticlePropertyEntry& e : clamp)
        withSuffix |= e.pathHash == BindingPathHash("ClampVelocityModule.magnitude.scalar");
    EXPECT_FALSE(withSuffix);
}

TEST_F(ParticleModuleBindingTest, WritesTruncateColoursRebuildCurvesAndStoreOtherFloatsAsWritten)
{
    ParticleSystem* system = MakeSystem();
    ColorModulePropertyBindings colour;
    // Index 4 is maxColor.r. The fraction is dropped and the low eight bits are kept: 300.7
    // becomes 300, and 300 - 256 = 44.
    colour.SetFloatValue(*system, 4, 300.7f);
    EXPECT_EQ(system->GetColorModule().gradient.maxColor.r, 44);
    // Index 3 is minColor.a. The value wraps instead of stopping at 0, so -1 is stored as 255.
    colour.SetFloatValue(*system, 3, -1.0f);
    EXPECT_EQ(colour.GetFloatValue(*system, 3), 255.0f);
    // NaN has no integer value, and converting it directly is undefined in C++. The expected 0
    // pins down one result for it.
    colour.SetFloatValue(*system, 0, std::numeric_limits<float>::quiet_NaN());
    EXPECT_EQ(system->GetColorModule().gradient.minColor.r, 0);

    ForceModulePropertyBindings force;
    // A value other than 0 sets the flag, so the 0.25 is lost and the flag reads back as 1.
    force.SetFloatValue(*system, 3, 0.25f);
    EXPECT_TRUE(system->GetForceModule().randomizePerFrame);
    EXPECT_EQ(force.GetFloatValue(*system, 3), 1.0f);

    // An optimized clamp limit changes at once; dampen and ranges are not validated.
    ClampVelocityModule& clamp = system->GetClampVelocityModule();
    clamp.x.minMaxState = kMinMaxCurveCurve;
    // Puts the curve into its prebuilt form, which already contains the scalar. The write below
    // therefore has to rebuild it, or Evaluate would go on returning the old limit.
    clamp.x.BuildOptimized();
    ASSERT_TRUE(clamp.x.isOptimized);
    ClampVelocityModulePropertyBindings clampBindings;
    clampBindings.SetFloatValue(*system, 0, 3.0f);
    EXPECT_FLOAT_EQ(clamp.x.Evaluate(0.5f, 1.0f), 3.0f);
    // Index 4 is dampen. The 1.5 is stored as written, whereas CheckConsistency would bring it
    // down to 1.
    clampBindings.SetFloatValue(*system, 4, 1.5f);
    EXPECT_EQ(clamp.dampen, 1.5f);
    RotationBySpeedModulePropertyBindings spin;
    spin.SetFloatValue(*system, 4, -2.0f);
    EXPECT_EQ(system->GetRotationBySpeedModule().range.y, -2.0f);

    // The collision flags read 1.0 or 0.0, and the bounce result changes at once.
    CollisionModule& collision = system->GetCollisionModule();
    CollisionModulePropertyBindings collisionBindings;
    EXPECT_EQ(collisionBindings.GetFloatValue(*system, 4), 1.0f);
    collisionBindings.SetFloatValue(*system, 4, 0.0f);
    collisionBindings.SetFloatValue(*system, 5, 0.0f);
    EXPECT_FALSE(collision.collidesWithDynamic);
    EXPECT_EQ(collisionBindings.GetFloatValue(*system, 5), 0.0f);
    // A negative value counts as true as well, because the test is for being different from 0 and
    // not for being positive.
    collisionBindings.SetFloatValue(*system, 5, -3.0f);
    EXPECT_TRUE(collision.interiorCollisions);
    collisionBindings.SetFloatValue(*system, 1, 0.5f);
    EXPECT_EQ(collision.m_Bounce.Evaluate(0.0f, 0.7f), 0.5f);
    collisionBindings.SetFloatValue(*system, 6, 3.0f);
    EXPECT_EQ(collision.radiusScale, 3.0f);
}

TEST_F(ParticleModuleBindingTest, TheSystemBindingIsMadeOnlyWithAnAnimationModuleAndResolvesSortedHashes)
{
    // Without an animation module there is nothing to register with, so no binding object is
    // created and Get keeps returning null.
    ParticleSystemPropertyBinding::Register();
    EXPECT_EQ(ParticleSystemPropertyBinding::Get(), nullptr);
    FakeAnimationModule animation;
    // The fake has to be installed before the second Register. It lives on this test's stack, so
    // it also has to be taken out again before the test ends.
    SetIAnimation(&animation);
    ParticleSystemPropertyBinding::Register();
    ParticleSystemPropertyBinding* binding = ParticleSystemPropertyBinding::Get();
    ASSERT_NE(binding, nullptr);
    // One registration is recorded, and the second number of the pair is the slot under which the
    // binding is then found.
    EXPECT_EQ(animation.classes, (std::vector<std::pair<int32_t, int32_t>>{{198, 27}}));
    EXPECT_EQ(animation.slots[27], binding);

    // Every module's entries, sorted by signed hash.
    size_t expected = InitialModulePropertyBindings::kPropertyCount;
    for (const ModuleTable& t : AllModuleTables())
        expected += t.paths.size();
    const dynamic_array<ParticlePropertyEntry>& table = binding->GetTable();
    EXPECT_EQ(table.size(), expected);
    EXPECT_TRUE(std::is_sorted(table.begin(), table.end(),
                               [](const ParticlePropertyEntry& a, const ParticlePropertyEntry& b)
                               { return a.pathHash < b.pathHash; }));
    EXPECT_EQ(BindingPathHash("InitialModule.startSize.scalar"), -656881241);
    EXPECT_EQ(static_cast<uint32_t>(BindingPathHash("InitialModule.startSize.scalar")), 0xD8D8C9A7u);

    ParticleSystem* system = MakeSystem();
    // kind is the result expected from BindValue, with -1 for a path that does not bind. The last
    // path fails because it lacks the ".scalar" suffix, so a path has to match in full.
    const struct
    {
        const char* path;
        bool found;
        int32_t kind;
    } paths[] = {
        {"InitialModule.startSize.scalar", true, kParticlePropertyFloat},
        {"looping", true, kParticlePropertyBool},
        {"CollisionModule.interiorCollisions", true, kParticlePropertyBool},
        {"CollisionModule.maxKillSpeed", false, -1},
        {"InitialModule.startSize", false, -1},
    };
    for (const auto& p : paths)
    {
        SCOPED_TRACE(p.path);
        GenericBinding generic;
        EXPECT_EQ(binding->GenerateBinding(p.path, false, generic), p.found);
        // The hash is filled in even for an unknown path, which lets BindValue be called on the
        // failed result below.
        EXPECT_EQ(generic.attribute, static_cast<uint32_t>(BindingPathHash(p.path)));
        BoundCurve bound;
        bound.targetObject = system;
        EXPECT_EQ(binding->BindValue(*system, generic, bound), p.kind);
        EXPECT_EQ(bound.boundAttribute, generic.attribute);
        if (!p.found)
            EXPECT_EQ(binding->GetFloatValue(bound), 0.0f);
        // A curve of object references never binds.
        generic.isPPtrCurve = 1;
        BoundCurve refused;
        EXPECT_EQ(binding->BindValue(*system, generic, refused), -1);
    }

    // Writes wait for the jobs and change the curve's result at once; reads do not wait.
    GenericBinding size;
    ASSERT_TRUE(binding->GenerateBinding("InitialModule.startSize.scalar", false, size));
    BoundCurve bound;
    bound.targetObject = system;
    binding->BindValue(*system, size, bound);
    MinMaxCurve& startSize = system->GetInitialModule().startSize;
    startSize.minMaxState = kMinMaxCurveCurve;
    startSize.BuildOptimized();
    // Sets the marker again: the read leaves it at 3 and the write further down clears it.
    ParticleSystem::SetPendingGpuFence(3);
    EXPECT_EQ(binding->GetFloatValue(bound), startSize.scalar);
    EXPECT_EQ(GetParticleUpdateList()->pendingGpuFence, 3u);
    const float before = startSize.Evaluate(0.5f, 0.0f);
    // The curve is in its optimized form, so Evaluate can double only if the write also rebuilds
    // it.
    binding->SetFloatValue(bound, startSize.scalar * 2.0f);
    EXPECT_EQ(GetParticleUpdateList()->pendingGpuFence, 0u);
    EXPECT_FLOAT_EQ(startSize.Evaluate(0.5f, 0.0f), before * 2.0f);
    // A target that is not a particle system is neither read nor written.
    BoundCurve stray = bound;
    stray.targetObject = nullptr;
    EXPECT_EQ(binding->GetFloatValue(stray), 0.0f);
    binding->SetFloatValue(stray, 100.0f);
    EXPECT_NE(startSize.scalar, 100.0f);

    // Unregistering comes while the fake is still installed, because it also has to empty the
    // fake's slot 27.
    ParticleSystemPropertyBinding::Unregister();
    EXPECT_EQ(ParticleSystemPropertyBinding::Get(), nullptr);
    EXPECT_EQ(animation.slots[27], nullptr);
    SetIAnimation(nullptr);
}
} // namespace
