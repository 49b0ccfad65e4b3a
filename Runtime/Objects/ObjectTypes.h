#pragma once

#include "Runtime/Core/Memory/MemLabel.h"
#include "Runtime/Serialization/InstanceID.h"

#include <cstdint>

class Object;

// Passed to every factory and object constructor.
enum ObjectCreationMode : int32_t
{
    // Registration takes the id-map lock itself.
    kCreateObjectDefault = 0,
    // Made on the loading thread: the object keeps its id but the persistent
    // manager enters it into the id map later.
    kCreateObjectFromNonMainThread = 1,
    // The caller already holds the id-map lock (cloning).
    kCreateObjectDefaultNoLock = 2,
};

// Script-side handles, owned by the scripting bridge.
struct ScriptingObject;
using ScriptingObjectPtr = ScriptingObject*;
using ScriptingGCHandle = uint32_t;
namespace srt
{
struct Class;
}
using ScriptingClassPtr = const srt::Class*;

// Every class id lies below this bound: the derived-class table is indexed by id.
constexpr int32_t kClassIDBound = 327;
// The behaviour script class: the object model and the file reader treat it apart.
constexpr int32_t kMonoBehaviourClassID = 114;

// One registry record per class, filled at registration.
struct ClassType
{
    const ClassType* base = nullptr;
    Object* (*factory)(MemLabelId label, ObjectCreationMode mode) = nullptr;
    const char* name = nullptr;
    int32_t classID = -1;
    int32_t size = 0;
    // Position in the derived-class table and the size of the subtree, itself
    // included; filled when the table is built.
    int32_t derivedPosition = 0;
    int32_t derivedCount = 0;
    bool isAbstract = false;
};
