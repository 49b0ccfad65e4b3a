#pragma once

#include "ScriptAPI/Core/MonoBehaviour.h"

#include <cstdint>

namespace kvgame
{
// The one object that survives scene loads and carries the menu's choices
// (slot, tutorial) and two development switches into the game scene.
struct DebugOptions : KavelEngine::MonoBehaviour
{
    KV_CLASS(DebugOptions);
    static inline DebugOptions* s_Instance = nullptr;

    bool tutorialActive;
    int32_t saveSlot;
    int32_t holidayOverride;
    bool returnToEndPage;
    bool loadFailed;
    bool simulateMobile;

    static DebugOptions* GetInstance() { return s_Instance; }
    static void SetInstance(DebugOptions* instance) { s_Instance = instance; }
    void Awake();
    static bool IsMobile();
};
} // namespace kvgame
