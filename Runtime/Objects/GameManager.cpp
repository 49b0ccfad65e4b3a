/*
 * Registers the three abstract manager classes, empties a dying manager's context slots before the
 * base cleanup runs, and names global and level managers after their class.
 */
#include "Runtime/Objects/GameManager.h"

#include "Runtime/Objects/ManagerContext.h"

KAVEL_IMPLEMENT_ABSTRACT_CLASS(GameManager)
KAVEL_IMPLEMENT_ABSTRACT_CLASS(GlobalGameManager)
KAVEL_IMPLEMENT_ABSTRACT_CLASS(LevelGameManager)

void GameManager::CleanupBeforeDestroy()
{
    ManagerContext& context = GetManagerContext();
    // One manager may fill several slots, so the walk goes on after a match.
    for (Object*& manager : context.managers)
        if (manager == this)
            manager = nullptr;
    Object::CleanupBeforeDestroy();
}

const char* GlobalGameManager::GetName() const
{
    return Object::ClassIDToString(GetClassID());
}

const char* LevelGameManager::GetName() const
{
    return Object::ClassIDToString(GetClassID());
}
