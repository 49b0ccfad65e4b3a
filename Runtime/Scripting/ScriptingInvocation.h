#pragma once

#include "Runtime/Scripting/ScriptingApi.h"
#include "Runtime/Scripting/ScriptingTypes.h"

#include <cstdint>

// Every call from engine code into a script method. A managed exception never
// leaves an invocation: it is kept on it and, unless asked otherwise, logged
// against the instance id of the engine object concerned.

enum ScriptingArgumentType : int32_t
{
    kScriptingArgBoolean = 0,
    kScriptingArgInt = 1,
    kScriptingArgFloat = 2,
    kScriptingArgString = 3,
    kScriptingArgObject = 4,
    kScriptingArgStruct = 5,
    kScriptingArgArray = 6,
    kScriptingArgEnum = 7,
    kScriptingArgInt64 = 8,
    kScriptingArgIntPtr = 9,
};

// Ten argument places, appended in parameter order. Scalars live in the
// block; a struct argument is passed by the caller's address and must outlive
// the call.
struct ScriptingArguments
{
    static constexpr int32_t kMaxArgs = 10;

    ScriptingArguments();
    // The value slots are the block's own: a copy points at its own slots.
    ScriptingArguments(const ScriptingArguments& other);
    ScriptingArguments& operator=(const ScriptingArguments& other);

    void AddBoolean(bool value);
    void AddInt(int32_t value);
    void AddFloat(float value);
    // A managed string made from UTF-8.
    void AddString(const char* utf8);
    void AddObject(ScriptingObjectPtr object);
    void AddStruct(void* address);
    void AddArray(ScriptingArrayPtr array);
    void AddEnum(int32_t value);
    void AddInt64(int64_t value);
    void AddIntPtr(intptr_t value);

    int32_t GetCount() const { return count; }
    void** GetArgs() { return arguments; }

    union Value
    {
        uint64_t bits;
        bool boolean;
        int32_t int32;
        float single;
        int64_t int64;
        intptr_t intPtr;
    };
    Value values[kMaxArgs];
    void* arguments[kMaxArgs];
    int32_t types[kMaxArgs];
    int32_t count;

private:
    // Silently ignores an eleventh argument: callers never add one.
    void AddScalar(int32_t type, Value value);
    void AddPointer(int32_t type, void* pointer);
    void Rebase();
};

class ScriptingInvocationNoArgs
{
public:
    ScriptingInvocationNoArgs() = default;
    explicit ScriptingInvocationNoArgs(ScriptingMethodPtr method) : method(method) {}
    ScriptingInvocationNoArgs(ScriptingObjectPtr target, ScriptingMethodPtr method) : method(method), target(target) {}

    // The method's result, or null after an exception (also null without a method).
    ScriptingObjectPtr Invoke(ScriptingExceptionPtr* exception) { return InvokeWith(nullptr, false, exception); }
    ScriptingObjectPtr Invoke() { return InvokeWith(nullptr, false, nullptr); }
    // The invocation of a call prepared for the target
    // (ScriptingMethodPrepareCall), with the exception logged against the
    // context id, made as one indirect call into the runtime. Returns whether
    // no exception was raised. For calls made every frame: nothing is built.
    static bool InvokePreparedLogged(const ScriptingPreparedCall& call, ScriptingObjectPtr target, InstanceID context)
    {
        ScriptingExceptionPtr thrown = nullptr;
        ScriptingPreparedCallInvoke(call, target, &thrown);
        if (thrown == nullptr) [[likely]]
            return true;
        LogInvocationException(thrown, context);
        return false;
    }
    bool CheckArguments() const { return true; }

    ScriptingMethodPtr method = nullptr;
    // Null: a static call.
    ScriptingObjectPtr target = nullptr;
    // False: the target is the raw data of a value (a struct field or array
    // element), not a managed object.
    bool targetIsObject = true;
    // The context id of a logged exception.
    InstanceID objectInstanceID = 0;
    bool logException = true;
    // The exception of the last call.
    ScriptingExceptionPtr exception = nullptr;

protected:
    // One call; the exception is stored and, when asked, logged.
    ScriptingObjectPtr InvokeWith(void** args, bool convert, ScriptingExceptionPtr* exceptionOut);

private:
    static void LogInvocationException(ScriptingExceptionPtr thrown, InstanceID context);
    ScriptingObjectPtr InvokeOnValueCopy(void** args, bool convert, ScriptingExceptionPtr* thrown);
    ScriptingObjectPtr KeepException(ScriptingExceptionPtr thrown);
};

class ScriptingInvocation : public ScriptingInvocationNoArgs
{
public:
    ScriptingInvocation() = default;
    explicit ScriptingInvocation(ScriptingMethodPtr method) : ScriptingInvocationNoArgs(method) {}
    ScriptingInvocation(ScriptingObjectPtr target, ScriptingMethodPtr method) : ScriptingInvocationNoArgs(target, method)
    {
    }
    // The class by name in the loaded assemblies, then its method of that name
    // with any argument count; no method when either is missing.
    ScriptingInvocation(const char* assemblyName, const char* nameSpace, const char* className, const char* methodName);
    // No method for a null class.
    ScriptingInvocation(ScriptingClassPtr klass, const char* methodName);
    virtual ~ScriptingInvocation() = default;

    virtual ScriptingObjectPtr Invoke(ScriptingExceptionPtr* exception, bool convert);
    // The argument count equals the method's parameter count.
    virtual bool CheckArguments() const;

    ScriptingObjectPtr Invoke();
    // Calls nothing and gives null when the arguments do not fit the method.
    ScriptingObjectPtr InvokeChecked();
    // False after an exception; else the boxed boolean result (null is false).
    bool InvokeBool(ScriptingExceptionPtr* exception = nullptr, bool convert = false);
    // Lowers the argument count to the method's parameter count when that is
    // smaller; returns the parameter count.
    int32_t TrimArgumentsToMethod();

    ScriptingArguments& Arguments() { return m_Arguments; }
    const ScriptingArguments& Arguments() const { return m_Arguments; }

    void AddBoolean(bool value) { m_Arguments.AddBoolean(value); }
    void AddInt(int32_t value) { m_Arguments.AddInt(value); }
    void AddFloat(float value) { m_Arguments.AddFloat(value); }
    void AddString(const char* utf8) { m_Arguments.AddString(utf8); }
    void AddObject(ScriptingObjectPtr object) { m_Arguments.AddObject(object); }
    void AddStruct(void* address) { m_Arguments.AddStruct(address); }
    void AddArray(ScriptingArrayPtr array) { m_Arguments.AddArray(array); }
    void AddEnum(int32_t value) { m_Arguments.AddEnum(value); }
    void AddInt64(int64_t value) { m_Arguments.AddInt64(value); }
    void AddIntPtr(intptr_t value) { m_Arguments.AddIntPtr(value); }

private:
    ScriptingArguments m_Arguments;
};

// Calls a static method with the engine object's wrapper as its only argument.
ScriptingObjectPtr ScriptingInvokeWithEngineObject(ScriptingMethodPtr method, Object* object);
