#include "Platform/ScriptRuntime/Corlib.h"
#include "Platform/ScriptRuntime/Exception.h"
#include "Platform/ScriptRuntime/Internal.h"

#include <cstdio>
#include <new>

namespace srt
{
constinit thread_local ShadowStack t_ShadowStack = {};

ScriptException::ScriptException(Object* managed) : m_Handle(GCHandleNew(managed)) {}

ScriptException::ScriptException(const ScriptException& other)
    : std::exception(other), m_Handle(GCHandleNew(other.Get()))
{
}

ScriptException::ScriptException(ScriptException&& other) noexcept : m_Handle(other.m_Handle)
{
    other.m_Handle = 0;
}

ScriptException::~ScriptException()
{
    GCHandleFree(m_Handle);
}

Object* ScriptException::Get() const
{
    return GCHandleGetTarget(m_Handle);
}

const char* ScriptException::what() const noexcept
{
    return "script exception";
}

namespace
{
const Class* ExceptionClass()
{
    return ClassOf<Exception>();
}

UnhandledExceptionHandler g_UnhandledHandler = nullptr;
} // namespace

Object* ExceptionNew(const Image* image, const char* nameSpace, const char* name, const char* message)
{
    const Class* k = ClassFromName(image != nullptr ? image : GetCorlib(), nameSpace, name);
    if (k == nullptr || !ClassHasParent(k, ExceptionClass()))
        return nullptr;
    auto* e = static_cast<Exception*>(ObjectNew(k));
    if (e != nullptr)
        e->_message = StringNew(message);
    return e;
}

Object* ArgumentNullExceptionNew(const char* paramName)
{
    auto* e = static_cast<ArgumentException*>(
        ExceptionNew(nullptr, "System", "ArgumentNullException", "Value cannot be null."));
    if (e != nullptr)
        e->_paramName = StringNew(paramName);
    return e;
}

namespace
{
// When memory ran out, the exception that says so is made without memory.
Object* OutOfMemoryInstance()
{
    static const uint32_t handle = []
    {
        Object* e = ExceptionNew(nullptr, "System", "OutOfMemoryException", "Out of memory.");
        return e != nullptr ? GCHandleNew(e) : 0u;
    }();
    return GCHandleGetTarget(handle);
}
} // namespace

void RaiseException(Object* exception)
{
    if (exception == nullptr)
        RaiseNullReference();
    if (ClassHasParent(exception->klass, ExceptionClass()))
    {
        auto* e = static_cast<Exception*>(exception);
        if (e->_stackTrace == nullptr)
            e->_stackTrace = StringNew(CurrentStackTrace().c_str());
    }
    throw ScriptException(exception);
}

void Raise(const char* nameSpace, const char* name, const char* message)
{
    Object* e = ExceptionNew(nullptr, nameSpace, name, message);
    if (e == nullptr)
        e = ExceptionNew(nullptr, "System", "Exception", message);
    if (e == nullptr)
        e = OutOfMemoryInstance();
    RaiseException(e);
}

void RaiseIndexOutOfRange()
{
    Raise("System", "IndexOutOfRangeException", "Index was outside the bounds of the array.");
}

void RaiseNullReference()
{
    Raise("System", "NullReferenceException", "Object reference not set to an instance of an object.");
}

void RaiseArgument(const char* message)
{
    Raise("System", "ArgumentException", message);
}

void RaiseArgumentNull(const char* paramName)
{
    Object* e = ArgumentNullExceptionNew(paramName);
    RaiseException(e != nullptr ? e : OutOfMemoryInstance());
}

void RaiseArgumentOutOfRange(const char* paramName)
{
    auto* e = static_cast<ArgumentException*>(
        ExceptionNew(nullptr, "System", "ArgumentOutOfRangeException", "Argument is out of range."));
    if (e == nullptr)
        RaiseException(OutOfMemoryInstance());
    e->_paramName = StringNew(paramName);
    RaiseException(e);
}

void RaiseInvalidOperation(const char* message)
{
    Raise("System", "InvalidOperationException", message);
}

void RaiseInvalidCast(const char* message)
{
    Raise("System", "InvalidCastException", message);
}

void RaiseOverflow(const char* message)
{
    Raise("System", "OverflowException", message);
}

Object* CurrentExceptionToManaged() noexcept
{
    try
    {
        try
        {
            throw;
        }
        catch (const ScriptException& e)
        {
            return e.Get();
        }
        catch (const std::bad_alloc&)
        {
            return OutOfMemoryInstance();
        }
        catch (const std::exception& e)
        {
            Object* m = ExceptionNew(nullptr, "System", "Exception", e.what());
            if (m != nullptr)
                static_cast<Exception*>(m)->_stackTrace = StringNew(CurrentStackTrace().c_str());
            return m != nullptr ? m : OutOfMemoryInstance();
        }
        catch (...)
        {
            Object* m = ExceptionNew(nullptr, "System", "Exception", "A native exception of unknown type was thrown.");
            return m != nullptr ? m : OutOfMemoryInstance();
        }
    }
    catch (...)
    {
        return nullptr;
    }
}

std::string ExceptionGetMessage(Object* exception)
{
    if (exception == nullptr || !ClassHasParent(exception->klass, ExceptionClass()))
        return std::string();
    try
    {
        return StringToUTF8(static_cast<Exception*>(exception)->get_Message());
    }
    catch (...)
    {
        return std::string();
    }
}

std::string ExceptionGetStackTrace(Object* exception)
{
    if (exception == nullptr || !ClassHasParent(exception->klass, ExceptionClass()))
        return std::string();
    return StringToUTF8(static_cast<Exception*>(exception)->_stackTrace);
}

std::string CurrentStackTrace()
{
    const ShadowStack& s = t_ShadowStack;
    std::string trace;
    int top = s.depth < ShadowStack::kCapacity ? s.depth : ShadowStack::kCapacity;
    for (int i = top - 1; i >= 0; --i)
    {
        const Method* m = s.frames[i];
        if (m == nullptr)
            continue;
        trace += "  at " + ClassGetFullName(m->klass) + "." + m->name + " (";
        for (size_t p = 0; p < m->params.size(); ++p)
        {
            if (p != 0)
                trace += ",";
            trace += TypeGetName(m->params[p]);
        }
        trace += ")\n";
    }
    return trace;
}

void SetUnhandledExceptionHandler(UnhandledExceptionHandler handler)
{
    g_UnhandledHandler = handler;
}

void ReportUnhandledException(Object* exception)
{
    if (g_UnhandledHandler != nullptr)
    {
        g_UnhandledHandler(exception);
        return;
    }
    std::string name = exception != nullptr ? ClassGetFullName(exception->klass) : "(null)";
    std::fprintf(stderr, "Unhandled script exception %s: %s\n%s", name.c_str(), ExceptionGetMessage(exception).c_str(),
                 ExceptionGetStackTrace(exception).c_str());
}
} // namespace srt
