#include "Runtime/Core/Modules/ModuleInterfaces.h"
#include "Runtime/Core/Modules/ModuleSlots.h"

#include <gtest/gtest.h>

#include <functional>
#include <vector>

namespace
{
// One settable slot, type-erased so that all of them fit in one table.
struct SettableSlot
{
    const char* name;
    std::function<void*()> get;
    std::function<void(void*)> set;
};

template <class Interface> SettableSlot Slot(const char* name, Interface* (*get)(), void (*set)(Interface*))
{
    return {name, [get] { return static_cast<void*>(get()); }, [set](void* p) { set(static_cast<Interface*>(p)); }};
}

std::vector<SettableSlot> SettableSlots()
{
    return {
        Slot("IAnimation", &GetIAnimation, &SetIAnimation),
        Slot("IEnlighten", &GetIEnlighten, &SetIEnlighten),
        Slot("IIMGUI", &GetIIMGUI, &SetIIMGUI),
        Slot("IPhysics2D", &GetIPhysics2D, &SetIPhysics2D),
        Slot("IPhysics", &GetIPhysics, &SetIPhysics),
        Slot("ITextRendering", &GetITextRendering, &SetITextRendering),
        Slot("IRaycast", &GetIRaycast, &SetIRaycast),
        Slot("IAudio", &GetIAudio, &SetIAudio),
        Slot("IParticleSystem", &GetIParticleSystem, &SetIParticleSystem),
    };
}
} // namespace

// The registry only keeps the pointers, so stand-in addresses serve as the
// modules' implementation objects.
TEST(ModuleInterfaces, EachSlotIsEmptyUntilSetAndAfterItsModuleClearsIt)
{
    std::vector<SettableSlot> slots = SettableSlots();
    alignas(16) static char implementations[16][16];

    for (const SettableSlot& slot : slots)
        EXPECT_EQ(slot.get(), nullptr) << slot.name;

    // Start-up: every module stores its own object; no slot sees another's.
    for (size_t i = 0; i < slots.size(); ++i)
        slots[i].set(implementations[i]);
    for (size_t i = 0; i < slots.size(); ++i)
        EXPECT_EQ(slots[i].get(), implementations[i]) << slots[i].name;

    // Shutdown of one module leaves the others registered.
    slots[0].set(nullptr);
    EXPECT_EQ(slots[0].get(), nullptr);
    EXPECT_EQ(slots[1].get(), implementations[1]);

    for (const SettableSlot& slot : slots)
        slot.set(nullptr);
    for (const SettableSlot& slot : slots)
        EXPECT_EQ(slot.get(), nullptr) << slot.name;
}

TEST(ModuleInterfaces, SlotsWithoutAModuleInThisProgramAreAlwaysEmpty)
{
    // Set every settable slot, so that a getter wired to the wrong slot shows.
    alignas(16) static char implementation[16];
    for (const SettableSlot& slot : SettableSlots())
        slot.set(implementation);

    EXPECT_EQ(GetITerrainManager(), nullptr);
    EXPECT_EQ(GetIOcclusionCulling(), nullptr);
    EXPECT_EQ(GetIFrameGate(), nullptr);
    EXPECT_EQ(GetIVRDevice(), nullptr);
}
