#pragma once

#include "Platform/ScriptRuntime/Registration.h"

#include <cstdint>

namespace kvgame
{
// The numbered save slots. Scaffolding: the calls the controller makes; the
// saves issue ("Saved games and stored settings") completes them.
struct SaveSlots : srt::Object
{
    KV_CLASS(SaveSlots);
    static bool SlotExists(int32_t) { return false; } // completed by the saves issue
    static bool loadSlot(int32_t) { return false; }   // completed by the saves issue
    static void saveSlot(int32_t) {}                  // completed by the saves issue
};
} // namespace kvgame
