#include "Runtime/Physics/PhysicsInstall.h"

#include "Runtime/Physics/PhysicsManager.h"
#include "Runtime/Scripting/RegisterBindings.h"

void AddPhysicsClassRegistrations()
{
    AddClassRegistration(PhysicsManager::kClassID, &PhysicsManager::RegisterClass, &PhysicsManager::InitializeClass,
                         nullptr, &PhysicsManager::CleanupClass);
}
