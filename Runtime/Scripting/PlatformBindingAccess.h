#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

// What the bindings read from the platform layer, which sits above the
// bridge and installs these before the script runtime starts.

// The touch table of the Input bindings; without one there are no touches.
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

// The system services of the Application bindings; without them a URL is not
// opened and the language is unknown.
struct ApplicationPlatformAccess
{
    void (*openURL)(const std::string& url) = nullptr;
    int32_t (*systemLanguage)() = nullptr;
};
void SetApplicationPlatformAccess(const ApplicationPlatformAccess& access);
