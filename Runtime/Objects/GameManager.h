#pragma once

#include "Runtime/Objects/BaseObject.h"

// The base of every manager: a singleton that lives in manager-context slots.
class GameManager : public Object
{
    KAVEL_DECLARE_OBJECT_CLASS(GameManager, Object, 9)

public:
    GameManager(MemLabelId label, ObjectCreationMode mode) : Object(label, mode) {}

    // Empties every manager-context slot that holds this manager, so the
    // context never keeps a dangling pointer.
    void CleanupBeforeDestroy() override;

    // The network managers override these; the player calls them on the
    // managers of the two network slots.
    virtual void ShutdownNetworking() {}
    virtual void UpdateNetworking() {}
};

// Managers loaded once per process from the global managers file.
class GlobalGameManager : public GameManager
{
    KAVEL_DECLARE_OBJECT_CLASS(GlobalGameManager, GameManager, 6)

public:
    GlobalGameManager(MemLabelId label, ObjectCreationMode mode) : GameManager(label, mode) {}

    // Every manager is named after its class.
    const char* GetName() const override;
};

// Managers that belong to the loaded scene.
class LevelGameManager : public GameManager
{
    KAVEL_DECLARE_OBJECT_CLASS(LevelGameManager, GameManager, 3)

public:
    LevelGameManager(MemLabelId label, ObjectCreationMode mode) : GameManager(label, mode) {}

    const char* GetName() const override;
};
