#pragma once

#include "Runtime/Scripting/ScriptingTypes.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

class Object;
namespace srt
{
struct Object;
}

// The one place engine code reaches the script runtime through. Lookups return
// null for anything missing and never log; invocations never let a managed
// exception into engine code. Callable from any thread attached to the runtime.

// Object layout shared with the runtime and compiled script code.
constexpr size_t kScriptingObjectHeaderSize = 16;
constexpr size_t kScriptingArrayDataOffset = 32;

// ---- Runtime lifetime (the runtime's owner only) ----
void ScriptingSetCommandLine(int argc, const char* const* argv);
void ScriptingSetConfigFolder(const char* path);
void ScriptingSetDataFolder(const char* path);
void ScriptingSetUnhandledExceptionPolicy(int policy);
// Sets the process locale from the environment, numbers excepted (they stay
// in the "C" locale so text formats keep '.'), then starts the runtime.
bool ScriptingStart(const char* domainName);
void ScriptingShutdown();
// The runtime's own name, which names its root domain.
const char* ScriptingRuntimeName();

// ---- Assemblies, classes and types ----
ScriptingImagePtr ScriptingGetCorlib();
ScriptingDomainPtr ScriptingGetCurrentDomain();
// The loaded assembly's image of that file name, or null.
ScriptingImagePtr ScriptingImageOpen(const char* assemblyName);
ScriptingClassPtr ScriptingClassFromName(ScriptingImagePtr image, const char* nameSpace, const char* name);
// The assembly name is not consulted: the search order is the script manager's.
ScriptingClassPtr FindScriptingClassInLoadedAssemblies(const char* assemblyName, const char* nameSpace,
                                                       const char* name);
const char* ScriptingClassGetName(ScriptingClassPtr klass);
const char* ScriptingClassGetNamespace(ScriptingClassPtr klass);
const char* ScriptingClassGetAssemblyName(ScriptingClassPtr klass);
ScriptingImagePtr ScriptingClassGetImage(ScriptingClassPtr klass);
ScriptingClassPtr ScriptingClassGetParent(ScriptingClassPtr klass);
ScriptingClassPtr ScriptingClassGetDeclaringType(ScriptingClassPtr klass);
ScriptingTypePtr ScriptingClassGetType(ScriptingClassPtr klass);
ScriptingClassPtr ScriptingClassFromType(ScriptingTypePtr type);
ScriptingClassPtr ScriptingClassFromSystemType(ScriptingObjectPtr systemType);
ScriptingObjectPtr ScriptingClassGetSystemType(ScriptingClassPtr klass);
bool ScriptingClassIsSubclassOf(ScriptingClassPtr klass, ScriptingClassPtr parent);
bool ScriptingClassHasParent(ScriptingClassPtr klass, ScriptingClassPtr parent);
bool ScriptingClassIsValueType(ScriptingClassPtr klass);
bool ScriptingClassIsEnum(ScriptingClassPtr klass);
bool ScriptingClassIsInterface(ScriptingClassPtr klass);
bool ScriptingClassIsAbstract(ScriptingClassPtr klass);
bool ScriptingClassIsGeneric(ScriptingClassPtr klass);
bool ScriptingClassIsInflated(ScriptingClassPtr klass);
uint32_t ScriptingClassGetFlags(ScriptingClassPtr klass);
int32_t ScriptingClassGetInstanceSize(ScriptingClassPtr klass);
int32_t ScriptingClassArrayElementSize(ScriptingClassPtr klass);
int32_t ScriptingArrayClassElementSize(ScriptingClassPtr arrayClass);
ScriptingClassPtr ScriptingClassEnumBaseType(ScriptingClassPtr enumClass);
bool ScriptingClassHasAttribute(ScriptingClassPtr klass, ScriptingClassPtr attributeClass);
void ScriptingClassGetFields(ScriptingClassPtr klass, std::vector<ScriptingFieldPtr>& out);
ScriptingFieldPtr ScriptingClassGetFieldByName(ScriptingClassPtr klass, const char* name);
void ScriptingClassGetNestedTypes(ScriptingClassPtr klass, std::vector<ScriptingClassPtr>& out);
void ScriptingClassGetMethods(ScriptingClassPtr klass, std::vector<ScriptingMethodPtr>& out);

// Method lookup filters.
enum ScriptingMethodLookupFlags : int32_t
{
    kScriptingMethodInstanceOnly = 1,
    kScriptingMethodStaticOnly = 2,
    kScriptingMethodNoParameters = 4,
    kScriptingMethodNoBaseSearch = 8,
};
// The first own method of that name, argument count (-1: any) and filters,
// else the parents' unless kScriptingMethodNoBaseSearch; open generic
// definitions never match.
ScriptingMethodPtr ScriptingClassGetMethodByName(ScriptingClassPtr klass, const char* name, int32_t argCount = -1,
                                                 int32_t flags = 0);
bool ScriptingClassIsGenericList(ScriptingClassPtr klass);
ScriptingFieldPtr ScriptingGenericListItemsField(ScriptingClassPtr klass);
int32_t ScriptingTypeGetTypeCode(ScriptingTypePtr type);
// The type code of a class's type; 0 for a null class.
int32_t ScriptingClassGetTypeCode(ScriptingClassPtr klass);
// A newly allocated C string; free it with ScriptingFree.
char* ScriptingTypeGetName(ScriptingTypePtr type);
void ScriptingFree(void* memory);
ScriptingClassPtr ScriptingTypeGetClassOrElementClass(ScriptingTypePtr type);
ScriptingClassPtr ScriptingArrayClassGet(ScriptingClassPtr elementClass, int32_t rank);

// ---- Fields ----
const char* ScriptingFieldGetName(ScriptingFieldPtr field);
uint32_t ScriptingFieldGetFlags(ScriptingFieldPtr field);
bool ScriptingFieldIsPublic(uint32_t flags);
ScriptingClassPtr ScriptingFieldGetParent(ScriptingFieldPtr field);
int32_t ScriptingFieldGetOffset(ScriptingFieldPtr field);
ScriptingTypePtr ScriptingFieldGetType(ScriptingFieldPtr field);
bool ScriptingFieldHasAttribute(ScriptingClassPtr klass, ScriptingFieldPtr field, ScriptingClassPtr attributeClass);
// New instances of the field's attributes of that class, in declaration order.
std::vector<ScriptingObjectPtr> ScriptingFieldGetAttributes(ScriptingFieldPtr field, ScriptingClassPtr attributeClass);
std::string ScriptingFieldUnsupportedEnumMessage(ScriptingFieldPtr field);

// ---- Methods ----
const char* ScriptingMethodGetName(ScriptingMethodPtr method);
int32_t ScriptingMethodGetParamCount(ScriptingMethodPtr method);
ScriptingTypePtr ScriptingMethodGetParamType(ScriptingMethodPtr method, int32_t index);
ScriptingTypePtr ScriptingMethodGetReturnType(ScriptingMethodPtr method);
ScriptingClassPtr ScriptingMethodGetClass(ScriptingMethodPtr method);
bool ScriptingMethodIsInstance(ScriptingMethodPtr method);
bool ScriptingMethodHasAttribute(ScriptingMethodPtr method, ScriptingClassPtr attributeClass);
ScriptingMethodPtr ScriptingObjectGetVirtualMethod(ScriptingObjectPtr object, ScriptingMethodPtr method);
// Runs the method with an argument block (references as themselves, values by
// address; with `convert` values are boxed objects). The exception of a
// throwing method lands in *exception and the result is null. A method of a
// value type takes the address of the value data as its target.
ScriptingObjectPtr ScriptingMethodInvoke(ScriptingMethodPtr method, ScriptingObjectPtr target, void** args,
                                         ScriptingExceptionPtr* exception, bool convert);
ScriptingObjectPtr ScriptingMethodInvokeNoArgs(ScriptingMethodPtr method, ScriptingObjectPtr target,
                                               ScriptingExceptionPtr* exception);
// A no-argument call on one target resolved once, for calls made every frame:
// the method that runs for the target (its override) and the runtime's
// invoker of it. Running it is what ScriptingMethodInvokeNoArgs does for that
// target, in one indirect call. Unset when the call can't be resolved so
// (no method or target, a value type's method, no override): such calls take
// the general path.
struct ScriptingPreparedCall
{
    ScriptingMethodPtr method = nullptr;
    srt::Object* (*invoker)(ScriptingMethodPtr method, srt::Object* target, void** args, srt::Object** exception,
                            bool convert) = nullptr;
    // The same call as (method, target), giving the exception or null, in a
    // shape that names no runtime type; null where the target's class could
    // not be checked when the call was prepared.
    void* (*receiverCall)(const void* method, void* target) = nullptr;

    bool IsSet() const { return invoker != nullptr; }
};
ScriptingPreparedCall ScriptingMethodPrepareCall(ScriptingMethodPtr method, ScriptingObjectPtr target);
// The target must be the one the call was prepared for.
inline ScriptingObjectPtr ScriptingPreparedCallInvoke(const ScriptingPreparedCall& call, ScriptingObjectPtr target,
                                                      ScriptingExceptionPtr* exception)
{
    srt::Object* thrown = nullptr;
    srt::Object* result = call.invoker(call.method, reinterpret_cast<srt::Object*>(target), nullptr, &thrown, false);
    *exception = reinterpret_cast<ScriptingExceptionPtr>(thrown);
    return reinterpret_cast<ScriptingObjectPtr>(result);
}

// ---- Objects and strings ----
// No constructor runs; null when the allocation failed.
ScriptingObjectPtr ScriptingObjectNew(ScriptingClassPtr klass);
// The exception propagates into the calling script code.
void ScriptingObjectRunConstructor(ScriptingObjectPtr object);
void ScriptingObjectRunConstructorCatch(ScriptingObjectPtr object, ScriptingExceptionPtr* exception);
// An exception is logged; nothing for a null object.
void ScriptingObjectRunConstructorLogged(ScriptingObjectPtr object);
ScriptingClassPtr ScriptingObjectGetClass(ScriptingObjectPtr object);
// The engine object of a wrapper; null for a null wrapper. Inline: every
// script call of a behaviour asks it.
inline Object* ScriptingObjectGetCachedPtr(ScriptingObjectPtr wrapper)
{
    if (wrapper == nullptr)
        return nullptr;
    return *reinterpret_cast<Object**>(reinterpret_cast<char*>(wrapper) + kScriptingObjectHeaderSize);
}
void ScriptingObjectSetCachedPtr(ScriptingObjectPtr wrapper, Object* object);
ScriptingObjectPtr ScriptingValueBox(ScriptingClassPtr klass, const void* data);
void* ScriptingObjectUnbox(ScriptingObjectPtr boxed);
ScriptingStringPtr ScriptingStringNew(const char* utf8);
ScriptingStringPtr ScriptingStringNewUTF16(const char* utf8, size_t byteCount);
int32_t ScriptingStringGetLength(ScriptingStringPtr string);
const char16_t* ScriptingStringGetChars(ScriptingStringPtr string);
// Empty for a null string; by the lenient conversion (a lone surrogate
// takes three bytes).
std::string ScriptingStringToUTF8(ScriptingStringPtr string);

// ---- Arrays ----
ScriptingArrayPtr ScriptingArrayNew(ScriptingClassPtr elementClass, int32_t elementSize, intptr_t length);
uintptr_t ScriptingArrayLength(ScriptingArrayPtr array);
inline void* ScriptingArrayGetElementAddress(ScriptingArrayPtr array, uintptr_t index, size_t elementSize)
{
    return reinterpret_cast<char*>(array) + kScriptingArrayDataOffset + elementSize * index;
}
inline void* ScriptingArrayGetElementAddress(ScriptingArrayPtr array, uintptr_t index)
{
    return ScriptingArrayGetElementAddress(array, index, sizeof(void*));
}
inline ScriptingObjectPtr ScriptingArrayGetElement(ScriptingArrayPtr array, uintptr_t index)
{
    return *static_cast<ScriptingObjectPtr*>(ScriptingArrayGetElementAddress(array, index));
}
inline void ScriptingArraySetElement(ScriptingArrayPtr array, uintptr_t index, ScriptingObjectPtr object)
{
    *static_cast<ScriptingObjectPtr*>(ScriptingArrayGetElementAddress(array, index)) = object;
}

// ---- Object handles ----
ScriptingGCHandle ScriptingGCHandleNew(ScriptingObjectPtr object);
ScriptingObjectPtr ScriptingGCHandleGetTarget(ScriptingGCHandle handle);
void ScriptingGCHandleFree(ScriptingGCHandle handle);
void ScriptingGCCollect(int32_t generation);
// The finalizers of objects found dead by earlier collections; main thread,
// nothing before the runtime starts or after it stops.
void ScriptingRunPendingFinalizers();

// ---- Threads ----
// Null when the calling thread is not attached.
ScriptingThreadPtr ScriptingThreadCurrent();
ScriptingThreadPtr ScriptingThreadAttach(ScriptingDomainPtr domain);
void ScriptingThreadDetach(ScriptingThreadPtr thread);

// ---- Exceptions ----
// Null when the image has no such class.
ScriptingExceptionPtr ScriptingExceptionNew(ScriptingImagePtr image, const char* nameSpace, const char* name,
                                            const char* message);
ScriptingExceptionPtr ScriptingArgumentNullExceptionNew(const char* paramName);
[[noreturn]] void ScriptingRaiseException(ScriptingExceptionPtr exception);

// ---- Liveness scan ----
using ScriptingLivenessCallback = void (*)(ScriptingObjectPtr* objects, int count, void* userData);
using ScriptingWorldCallback = void (*)();
srt::LivenessState* ScriptingLivenessBegin(ScriptingClassPtr rootClass, int maxCount,
                                           ScriptingLivenessCallback callback, void* userData,
                                           ScriptingWorldCallback stopWorld, ScriptingWorldCallback startWorld);
void ScriptingLivenessFromRoot(ScriptingObjectPtr root, srt::LivenessState* state);
void ScriptingLivenessFromStatics(srt::LivenessState* state);
void ScriptingLivenessEnd(srt::LivenessState* state);
