/*
 * Collects arguments for a managed method and invokes it, keeping any exception away from the
 * native caller. ScriptingArguments holds parallel arrays: scalars live in its own value slots
 * with pointers to them, while strings, objects, arrays and structs are stored as the pointers
 * given. The Invoke variants pass that pointer array to InvokeWith, which picks the way to call by
 * the kind of target and records what was thrown. Arguments are added in parameter order before
 * invoking, and trimming or checking the count comes in between.
 */
#include "Runtime/Scripting/ScriptingInvocation.h"

#include "Runtime/Scripting/ScriptingApi.h"
#include "Runtime/Scripting/ScriptingExceptions.h"
#include "Runtime/Scripting/ScriptingWrappers.h"

#include <cstring>

ScriptingArguments::ScriptingArguments()
{
    std::memset(values, 0, sizeof(values));
    std::memset(arguments, 0, sizeof(arguments));
    std::memset(types, 0, sizeof(types));
    count = 0;
}

// Assignment fills the three arrays and the count without reading old contents, so nothing needs
// zeroing first.
ScriptingArguments::ScriptingArguments(const ScriptingArguments& other)
{
    *this = other;
}

ScriptingArguments& ScriptingArguments::operator=(const ScriptingArguments& other)
{
    std::memcpy(values, other.values, sizeof(values));
    std::memcpy(arguments, other.arguments, sizeof(arguments));
    std::memcpy(types, other.types, sizeof(types));
    count = other.count;
    // The copied scalar pointers still point into the other object's slots. This has to follow the
    // copying of types and count, which Rebase reads.
    Rebase();
    return *this;
}

// Redirects scalar entries to this object's own slots. With an int at 0 and a string at 1,
// arguments[0] becomes &values[0], while arguments[1] keeps the string pointer it shares with the
// source. A new scalar type must be added to the test below, or its copies would point into the
// source object.
void ScriptingArguments::Rebase()
{
    for (int32_t i = 0; i < count; ++i)
    {
        const int32_t type = types[i];
        const bool scalar = type == kScriptingArgBoolean || type == kScriptingArgInt || type == kScriptingArgFloat ||
                            type == kScriptingArgEnum || type == kScriptingArgInt64 || type == kScriptingArgIntPtr;
        if (scalar)
            arguments[i] = &values[i];
    }
}

void ScriptingArguments::AddScalar(int32_t type, Value value)
{
    // An argument beyond kMaxArgs is dropped without a report, and count stays at the limit.
    if (count >= kMaxArgs)
        return;
    values[count] = value;
    // Points into this object, so an instance must be copied through its operators, not byte by
    // byte.
    arguments[count] = &values[count];
    types[count] = type;
    ++count;
}

void ScriptingArguments::AddPointer(int32_t type, void* pointer)
{
    if (count >= kMaxArgs)
        return;
    // values[count] stays unused, which keeps the indexes of the arrays in step. Only the pointer
    // is stored: what it refers to must stay valid until the invocation.
    arguments[count] = pointer;
    types[count] = type;
    ++count;
}

namespace
{
// Any scalar, as the low bytes of a zeroed value slot.
template <class T> ScriptingArguments::Value ScalarArgument(T value)
{
    ScriptingArguments::Value slot{};
    // T must not be larger than the slot. An int32_t fills the first four bytes and leaves the
    // rest zero.
    std::memcpy(&slot, &value, sizeof(value));
    return slot;
}
} // namespace

void ScriptingArguments::AddBoolean(bool value)
{
    AddScalar(kScriptingArgBoolean, ScalarArgument(value));
}
void ScriptingArguments::AddInt(int32_t value)
{
    AddScalar(kScriptingArgInt, ScalarArgument(value));
}
void ScriptingArguments::AddFloat(float value)
{
    AddScalar(kScriptingArgFloat, ScalarArgument(value));
}
void ScriptingArguments::AddEnum(int32_t value)
{
    AddScalar(kScriptingArgEnum, ScalarArgument(value));
}
void ScriptingArguments::AddInt64(int64_t value)
{
    AddScalar(kScriptingArgInt64, ScalarArgument(value));
}
void ScriptingArguments::AddIntPtr(intptr_t value)
{
    AddScalar(kScriptingArgIntPtr, ScalarArgument(value));
}
void ScriptingArguments::AddString(const char* utf8)
{
    AddPointer(kScriptingArgString, ScriptingStringNew(utf8));
}
void ScriptingArguments::AddObject(ScriptingObjectPtr object)
{
    AddPointer(kScriptingArgObject, object);
}
void ScriptingArguments::AddStruct(void* address)
{
    // No copy is made: the method sees the struct as it is at the time of the call, not as it was
    // when added.
    AddPointer(kScriptingArgStruct, address);
}
void ScriptingArguments::AddArray(ScriptingArrayPtr array)
{
    AddPointer(kScriptingArgArray, array);
}

ScriptingObjectPtr ScriptingInvocationNoArgs::InvokeWith(void** args, bool convert, ScriptingExceptionPtr* exceptionOut)
{
    // Cleared before the method check, so a null method gives a null result and no stale
    // exception.
    if (exceptionOut != nullptr)
        *exceptionOut = nullptr;
    if (method == nullptr)
        return nullptr;
    // A local catches the exception even if the caller passed no exceptionOut, so it is still kept
    // and logged.
    ScriptingExceptionPtr thrown = nullptr;
    // Objects, and calls without a target, go straight to the runtime; only a target that is raw
    // value data takes the detour through a box.
    ScriptingObjectPtr result = targetIsObject || target == nullptr
                                    ? ScriptingMethodInvoke(method, target, args, &thrown, convert)
                                    : InvokeOnValueCopy(args, convert, &thrown);
    if (exceptionOut != nullptr)
        *exceptionOut = thrown;
    if (thrown == nullptr) [[likely]]
        return result;
    return KeepException(thrown);
}

ScriptingObjectPtr ScriptingInvocationNoArgs::InvokeOnValueCopy(void** args, bool convert,
                                                                ScriptingExceptionPtr* thrown)
{
    // Raw value data has no box in front of it for the runtime to check: the
    // method runs on a boxed copy, whose changes are copied back.
    ScriptingObjectPtr box = ScriptingValueBox(ScriptingMethodGetClass(method), target);
    // Without a box the method runs on the raw data itself, and there is nothing to copy back.
    if (box == nullptr)
        return ScriptingMethodInvoke(method, target, args, thrown, convert);
    void* boxedData = ScriptingObjectUnbox(box);
    ScriptingObjectPtr result =
        ScriptingMethodInvoke(method, static_cast<ScriptingObjectPtr>(boxedData), args, thrown, convert);
    // The instance size includes the object header, which raw data lacks: with a 16-byte header, a
    // size of 28 means 12 bytes to copy. This also runs after an exception, so changes made before
    // the throw reach the target.
    std::memcpy(target, boxedData,
                static_cast<size_t>(ScriptingClassGetInstanceSize(ScriptingObjectGetClass(box))) -
                    kScriptingObjectHeaderSize);
    return result;
}

// Kept off the call path: exceptions are rare.
__attribute__((noinline, cold)) ScriptingObjectPtr ScriptingInvocationNoArgs::KeepException(
    ScriptingExceptionPtr thrown)
{
    // Stored whether or not logging is on, so callers that pass no exceptionOut can look here. A
    // later successful call doesn't reset it.
    exception = thrown;
    if (logException)
        LogInvocationException(thrown, objectInstanceID);
    return nullptr;
}

__attribute__((noinline, cold)) void ScriptingInvocationNoArgs::LogInvocationException(ScriptingExceptionPtr thrown,
                                                                                       InstanceID context)
{
    LogScriptingException(thrown, context, nullptr);
}

ScriptingInvocation::ScriptingInvocation(const char* assemblyName, const char* nameSpace, const char* className,
                                         const char* methodName)
    : ScriptingInvocationNoArgs(FindScriptingMethodInLoadedAssemblies(assemblyName, nameSpace, className, methodName))
{
}

ScriptingInvocation::ScriptingInvocation(ScriptingClassPtr klass, const char* methodName)
    : ScriptingInvocationNoArgs(FindScriptingMethodByName(klass, methodName))
{
}

ScriptingObjectPtr ScriptingInvocation::Invoke(ScriptingExceptionPtr* exceptionOut, bool convert)
{
    return InvokeWith(m_Arguments.GetArgs(), convert, exceptionOut);
}

ScriptingObjectPtr ScriptingInvocation::Invoke()
{
    return Invoke(nullptr, false);
}

bool ScriptingInvocation::CheckArguments() const
{
    // Compares the number of arguments only, not their types.
    return method != nullptr && m_Arguments.GetCount() == ScriptingMethodGetParamCount(method);
}

ScriptingObjectPtr ScriptingInvocation::InvokeChecked()
{
    // A null result can thus mean a missing method, a wrong count, an exception or a method that
    // returned null.
    if (!CheckArguments())
        return nullptr;
    return Invoke(nullptr, false);
}

bool ScriptingInvocation::InvokeBool(ScriptingExceptionPtr* exceptionOut, bool convert)
{
    ScriptingExceptionPtr thrown = nullptr;
    ScriptingObjectPtr result = Invoke(&thrown, convert);
    if (exceptionOut != nullptr)
        *exceptionOut = thrown;
    // False therefore also stands for "threw" and "no result"; exceptionOut tells an exception
    // apart. The unboxing below requires a method that returns bool.
    if (thrown != nullptr || result == nullptr)
        return false;
    return *static_cast<const bool*>(ScriptingObjectUnbox(result));
}

// Lets a caller offer more arguments than a method declares. With three added and one declared,
// count becomes 1 and 1 is returned; with none added and two declared, count stays 0 and 2 is
// returned, so the caller can see that some are lacking. A null method drops them all.
int32_t ScriptingInvocation::TrimArgumentsToMethod()
{
    const int32_t parameters = method != nullptr ? ScriptingMethodGetParamCount(method) : 0;
    if (parameters < m_Arguments.count)
        m_Arguments.count = parameters;
    return parameters;
}

ScriptingObjectPtr ScriptingInvokeWithEngineObject(ScriptingMethodPtr method, Object* object)
{
    ScriptingInvocation invocation(method);
    // The wrapper is the method's single argument, not its target.
    invocation.AddObject(GetOrCreateScriptingWrapper(object));
    return invocation.Invoke();
}
