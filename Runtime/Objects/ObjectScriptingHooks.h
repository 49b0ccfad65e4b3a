#pragma once

#include "Runtime/Objects/ObjectTypes.h"

// What the object model needs of the script runtime for the wrappers of engine
// objects. The scripting bridge installs these when it starts; until then no
// object has a wrapper handle.
struct ObjectScriptingHooks
{
    // A pinned, non-weak handle of the wrapper.
    ScriptingGCHandle (*gcHandleNew)(ScriptingObjectPtr wrapper) = nullptr;
    void (*gcHandleFree)(ScriptingGCHandle handle) = nullptr;
    // Stores the engine pointer that the wrapper keeps after its header.
    void (*setCachedPtr)(ScriptingObjectPtr wrapper, Object* object) = nullptr;
};

// Copies the hooks; null uninstalls them.
void SetObjectScriptingHooks(const ObjectScriptingHooks* hooks);
const ObjectScriptingHooks& GetObjectScriptingHooks();
