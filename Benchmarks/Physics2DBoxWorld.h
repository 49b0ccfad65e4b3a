#pragma once

// The world of the 2D query benchmarks: 1,000 box colliders of unit size in
// 20 rows of 50, 1.5 apart, and the casts that cross one row each.

#include "Benchmarks/GameObjectBenchmarkSupport.h"
#include "Runtime/Objects/ManagerContext.h"
#include "Runtime/Physics/Collider2D.h"
#include "Runtime/Physics/Physics2DManager.h"
#include "Runtime/Physics/Physics2DSettings.h"
#include "Runtime/Physics/Rigidbody2D.h"

#include <vector>

inline constexpr int kBoxWorldBoxes = 1000;

inline Vector3f BoxWorldPosition(int i)
{
    return Vector3f(static_cast<float>(i % 50) * 1.5f, static_cast<float>(i / 50) * 2.0f, 0.0f);
}
// Cast n starts left of row n % 20, a little higher for each further 20.
inline Vector2f BoxWorldCastStart(int cast)
{
    return Vector2f(-2.0f, static_cast<float>(cast % 20) * 2.0f + 0.1f * static_cast<float>(cast / 20) - 0.2f);
}

// The classes the world needs, for StartObjectModel with a program's own.
inline std::vector<BenchmarkClass> BoxWorldClasses()
{
    return {{GameManager::kClassID, &GameManager::RegisterClass, nullptr, nullptr},
            {GlobalGameManager::kClassID, &GlobalGameManager::RegisterClass, nullptr, nullptr},
            {Behaviour::kClassID, &Behaviour::RegisterClass, &Behaviour::InitializeClass, &Behaviour::CleanupClass},
            {Physics2DSettings::kClassID, &Physics2DSettings::RegisterClass, &Physics2DSettings::InitializeClass,
             &Physics2DSettings::CleanupClass},
            {Rigidbody2D::kClassID, &Rigidbody2D::RegisterClass, &Rigidbody2D::InitializeClass,
             &Rigidbody2D::CleanupClass},
            {Collider2D::kClassID, &Collider2D::RegisterClass, &Collider2D::InitializeClass, nullptr},
            {BoxCollider2D::kClassID, &BoxCollider2D::RegisterClass, nullptr, nullptr}};
}

// The settings (queries starting inside colliders off) and the boxes; made
// after the 2D manager and the object model have started.
struct Physics2DBoxWorld
{
    Physics2DBoxWorld()
    {
        settings = static_cast<Physics2DSettings*>(Object::Produce(Physics2DSettings::kClassID));
        settings->ResetToDefaults();
        settings->m_QueriesStartInColliders = false;
        SetManagerInContext(ManagerContext::kPhysics2DSettings, settings);
        settings->AwakeAfterLoad(0);
        for (int i = 0; i < kBoxWorldBoxes; ++i)
        {
            GameObject* gameObject = MakeActiveGameObject();
            gameObject->QueryTransform()->SetPosition(BoxWorldPosition(i));
            auto* box = static_cast<BoxCollider2D*>(Object::Produce(BoxCollider2D::kClassID));
            box->ResetToDefaults();
            gameObject->AddComponentInternal(box);
            gameObjects.push_back(gameObject);
            boxes.push_back(box);
        }
    }
    ~Physics2DBoxWorld()
    {
        DestroyGameObjects(gameObjects);
        SetManagerInContext(ManagerContext::kPhysics2DSettings, nullptr);
        DestroySingleObject(settings);
    }
    Physics2DBoxWorld(const Physics2DBoxWorld&) = delete;
    Physics2DBoxWorld& operator=(const Physics2DBoxWorld&) = delete;

    Physics2DSettings* settings = nullptr;
    std::vector<GameObject*> gameObjects;
    std::vector<BoxCollider2D*> boxes;
};
