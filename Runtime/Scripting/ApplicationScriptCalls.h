#pragma once

#include <cstdint>

// The engine's calls into KavelEngine.Application and KavelEngine.Display.

// Feeds every log entry to Application.CallLogCallback, on the thread that
// logged. Installed once the script classes are known; removing it stops the feed.
void InstallScriptLogCallback();
void RemoveScriptLogCallback();

// Replaces the scripts' display list with one display per native handle, in
// order (Display.RecreateDisplayList). Main thread; a script exception is logged.
void RecreateScriptDisplayList(const intptr_t* nativeDisplays, int32_t count);
