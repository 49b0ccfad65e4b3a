#pragma once

#include <cstdint>

// The touch table the Input bindings read, which the platform layer keeps;
// without one there are no touches.
struct TouchTableAccess
{
    uint32_t (*count)() = nullptr;
    // Copies touch `index` into the 68-byte script record; false when the
    // table cannot deliver it.
    bool (*get)(uint32_t index, void* record) = nullptr;
};
void SetTouchTableAccess(const TouchTableAccess& access);

// The size of a touch in the scripting API's layout.
constexpr size_t kScriptTouchRecordSize = 68;
