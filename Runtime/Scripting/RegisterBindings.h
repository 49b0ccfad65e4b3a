#pragma once

#include "Platform/ScriptRuntime/Runtime.h"
#include "Runtime/Scripting/ScriptingExceptions.h"
#include "Runtime/Objects/ClassRegistry.h"
#include "Runtime/Scripting/ScriptingTypes.h"

#include <typeinfo>
#include <vector>

class Object;

// The build's registration lists and the calling contract of binding
// implementations. Only bindings and the start-up code include this.

// Enters every binding of the build under its scripting name; runs before the
// script runtime starts. No name is registered twice.
void RegisterBindingList();
// Registers the bindings of one scripting class.
using BindingFamilyFunction = void (*)();
// A family whose engine side lives above the bridge, registered by its layer
// before the runtime starts; RegisterBindingList runs it among its own in
// class order. A second family of the same class replaces the first.
void AddBindingFamily(const char* className, BindingFamilyFunction registerFunction);
// Hands the register callbacks of the build's engine classes to the class registry.
void RegisterClassList();
// A class whose code lives above the bridge, handed down by its layer before
// the engine starts; RegisterClassList registers it with its own (the registry
// runs them by ascending id). A second entry of the same id replaces the first;
// one without callbacks takes the class off again.
void AddClassRegistration(int32_t classID, ClassCallbackFunction registerClass, ClassCallbackFunction initialize,
                          ClassCallbackFunction postInitialize, ClassCallbackFunction cleanup);

// Every registration of the last RegisterBindingList, in order: the name and
// the function type it was registered with.
struct BindingRegistration
{
    const char* name;
    const std::type_info* signature;
};
const std::vector<BindingRegistration>& GetBindingRegistrations();
void NoteBindingRegistration(const char* name, const std::type_info& signature);

// One binding under its scripting name ("KavelEngine.Class::member", no argument types).
template <class F> void RegisterInternalCall(const char* name, F* function)
{
    NoteBindingRegistration(name, typeid(F));
    srt::RegisterInternalCall(name, function);
}

// The engine object of a wrapper; raises an empty NullReferenceException when
// the reference is null or its engine object is gone.
Object* GetEngineObjectOrRaise(ScriptingObjectPtr wrapper);
// The same for a receiver that must be of the class (or derive from it): an
// object of another class raises the same empty exception.
Object* GetEngineObjectOfClassOrRaise(ScriptingObjectPtr wrapper, int32_t classID);
// An optional engine-object argument: null instead of a raise.
Object* GetEngineObjectOrNull(ScriptingObjectPtr wrapper);
// The same for an optional argument of the class: an object of another class is null too.
Object* GetEngineObjectOfClassOrNull(ScriptingObjectPtr wrapper, int32_t classID);
// The engine object of an optional argument of class T, or null.
template <class T> T* OptionalArg(ScriptingObjectPtr wrapper)
{
    return static_cast<T*>(GetEngineObjectOfClassOrNull(wrapper, T::kClassID));
}

// Messages of a missing native handle of a plain-handle class.
extern const char* const kPlainHandleMissing; // most classes
extern const char* const kBitStreamHandleMissing;
extern const char* const kWWWHandleMissing;
// The owned native pointer of a plain-handle object (first field after the
// header); raises NullReferenceException with `message` when it or the
// reference is null.
void* GetPlainHandleOrRaise(ScriptingObjectPtr object, const char* message = kPlainHandleMissing);
// The owned native pointer, or null for a null reference or an empty handle.
void* GetPlainHandle(ScriptingObjectPtr object);
// Stores or clears the owned native pointer.
void SetPlainHandle(ScriptingObjectPtr object, void* handle);
