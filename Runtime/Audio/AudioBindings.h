#pragma once

#include "Runtime/Scripting/ScriptingTypes.h"

// The managed methods and classes audio code calls back into, looked up in
// "KavelEngine.dll" once per load of the script classes.
struct AudioScriptingClasses
{
    ScriptingMethodPtr invokePCMReaderCallback = nullptr;
    ScriptingMethodPtr invokePCMSetPositionCallback = nullptr;
    // The class table's entry, which the audio manager calls.
    ScriptingMethodPtr invokeOnAudioConfigurationChanged = nullptr;
    ScriptingClassPtr webCamDevice = nullptr;
};

// Built on first use; rebuilt and cleared with the bridge's class caches.
AudioScriptingClasses& GetAudioScriptingClasses();
void RebuildAudioScriptingClasses();
void ClearAudioScriptingClasses();
// Whether the cache exists (for tests).
bool HasAudioScriptingClasses();

// The audio source's binding family.
void RegisterAudioSourceBindings();
