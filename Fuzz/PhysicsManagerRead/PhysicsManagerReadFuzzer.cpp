// Reads a PhysicsManager from arbitrary bytes through the plain, byte-swapped
// and converting readers (the converting one against the class's own tree),
// and after each read wakes it into the kit's scene and asks the layer tests
// and the pair filter about every layer. Input: the object. Stored layer
// matrices of any length must answer without reading past their entries.

#include "Fuzz/FuzzObjectReads.h"
#include "Fuzz/FuzzRuntime.h"
#include "Runtime/Objects/ClassRegistry.h"
#include "Runtime/Objects/ManagerContext.h"
#include "Runtime/Physics/PhysicsManager.h"

namespace
{
bool InitializePhysicsRuntime()
{
    InitializeQuietFuzzRuntime();
    RegisterClassCallbacks(GameManager::kClassID, &GameManager::RegisterClass, nullptr, nullptr, nullptr);
    RegisterClassCallbacks(GlobalGameManager::kClassID, &GlobalGameManager::RegisterClass, nullptr, nullptr, nullptr);
    RegisterClassCallbacks(PhysicsManager::kClassID, &PhysicsManager::RegisterClass, nullptr, nullptr, nullptr);
    Object::RegisterAllClasses();
    // The kit, started as the class initialisation starts it, so that every
    // read rule applies.
    PhysicsManager::InitializeClass();
    return true;
}

void UseManager(PhysicsManager& manager)
{
    manager.AwakeAfterLoad(0);
    for (int32_t a = 0; a < PhysicsManager::kLayerCount; ++a)
        for (int32_t b = 0; b < PhysicsManager::kLayerCount; ++b)
            manager.GetIgnoreLayerCollision(a, b);
    SetManagerInContext(ManagerContext::kPhysicsManager, &manager);
    for (uint32_t layer = 0; layer < 33; ++layer)
    {
        physx::PxPairFlags flags = 0;
        PhysicsFilterShader(0, physx::PxFilterData(layer, 0, 0, 0), 0, physx::PxFilterData(31 - layer % 32, 0, 0, 0),
                            flags, nullptr, 0);
    }
    SetManagerInContext(ManagerContext::kPhysicsManager, nullptr);
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool initialized = InitializePhysicsRuntime();
    (void)initialized;
    FuzzBlocks blocks(data, size);
    auto* manager = static_cast<PhysicsManager*>(Object::Produce(PhysicsManager::kClassID));
    ReadObjectEveryWay(*manager, blocks, size, 0, &UseManager);
    DestroySingleObject(manager);
    return 0;
}
