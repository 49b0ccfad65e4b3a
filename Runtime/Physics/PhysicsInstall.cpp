/*
 * Hands the physics parts to the engine's registration lists: modules as a pair of create and
 * destroy functions, classes as an id with their callbacks, and the script binding families. The
 * 3D and 2D halves are separate calls that share no state here.
 */
#include "Runtime/Physics/PhysicsInstall.h"

#include "Runtime/Physics/Collider.h"
#include "Runtime/Physics/Collider2D.h"
#include "Runtime/Physics/Physics2DBindings.h"
#include "Runtime/Physics/Physics2DManager.h"
#include "Runtime/Physics/Physics2DSettings.h"
#include "Runtime/Physics/PhysicsBindings.h"
#include "Runtime/Physics/PhysicsManager.h"
#include "Runtime/Physics/PhysicsModule.h"
#include "Runtime/Physics/Rigidbody2D.h"
#include "Runtime/Scripting/ModuleList.h"
#include "Runtime/Scripting/RegisterBindings.h"

void AddPhysicsClassRegistrations()
{
    AddClassRegistration(PhysicsManager::kClassID, &PhysicsManager::RegisterClass, &PhysicsManager::InitializeClass,
                         nullptr, &PhysicsManager::CleanupClass);
    AddModuleRegistration(EngineModule::kPhysics, &CreatePhysicsModule, &DestroyPhysicsModule);
    AddClassRegistration(Collider::kClassID, &Collider::RegisterClass, &Collider::InitializeClass, nullptr, nullptr);
    AddPhysicsBindingFamilies();
}

void AddPhysics2DEngineParts()
{
    // The settings' class initialisation creates the 2D world, which asks for the 2D module once
    // and stores the answer. The module therefore has to exist before that callback runs, or the
    // holder is left without its manager.
    AddModuleRegistration(EngineModule::kPhysics2D, &CreatePhysics2DManager, &DestroyPhysics2DManager);
    AddClassRegistration(Physics2DSettings::kClassID, &Physics2DSettings::RegisterClass,
                         &Physics2DSettings::InitializeClass, nullptr, &Physics2DSettings::CleanupClass);
    AddClassRegistration(Rigidbody2D::kClassID, &Rigidbody2D::RegisterClass, &Rigidbody2D::InitializeClass, nullptr,
                         &Rigidbody2D::CleanupClass);
    AddClassRegistration(Collider2D::kClassID, &Collider2D::RegisterClass, &Collider2D::InitializeClass, nullptr,
                         nullptr);
    AddClassRegistration(BoxCollider2D::kClassID, &BoxCollider2D::RegisterClass, nullptr, nullptr, nullptr);
    AddPhysics2DBindingFamilies();
}
