#pragma once

// What the game's benchmark programs share over their fake engines: a script
// object copied member by member, as the engine's clone copies a prefab's
// script object.
#include "Platform/ScriptRuntime/Runtime.h"

#include <cstring>

inline srt::Object* GameBenchMemberwiseCopy(const srt::Object* original)
{
    const srt::Class* klass = original->klass;
    srt::Object* copy = srt::ObjectNew(klass);
    std::memcpy(reinterpret_cast<char*>(copy) + sizeof(srt::Object),
                reinterpret_cast<const char*>(original) + sizeof(srt::Object), klass->instanceSize - sizeof(srt::Object));
    return copy;
}
