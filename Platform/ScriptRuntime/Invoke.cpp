/*
 * Runs a method on a target and turns what it throws into a managed exception, which goes to the
 * caller's out parameter or, without one, to the unhandled exception report. MethodInvoke selects
 * the override for the target and passes control to that method's invoker. The invokers defined
 * here push a ShadowFrame, check the arguments where needed and run the method's caller.
 * PrepareCall does the override lookup and receiver check ahead of time, so that a call can use an
 * invoker without checks.
 */
#include "Platform/ScriptRuntime/Exception.h"
#include "Platform/ScriptRuntime/Internal.h"
#include "Platform/ScriptRuntime/Registration.h"

namespace srt
{
namespace
{
// Enums compare by their base type, so a boxed Int32 fits an enum based on Int32, and so does
// another enum with that base.
bool SameValueKind(const Class* a, const Class* b)
{
    if (a == b)
        return true;
    const Class* ua = a->kind == ClassKind::Enum ? a->enumBase : a;
    const Class* ub = b->kind == ClassKind::Enum ? b->enumBase : b;
    return ua == ub;
}

[[noreturn]] void RaiseConversion(const Class* from, const Class* to)
{
    std::string message =
        "Object of type '" + ClassGetFullName(from) + "' cannot be converted to type '" + ClassGetFullName(to) + "'.";
    RaiseArgument(message.c_str());
}
} // namespace

namespace detail
{
// Checks the receiver first, then the argument array, then each slot, and raises on the first
// mismatch, so it has to run inside the invoker's try block.
void PrepareArguments(const Method* method, Object* target, void** args, bool convert)
{
    if (!method->IsStatic())
    {
        if (target == nullptr)
            RaiseNullReference();
        if (!ClassIsSubclassOf(target->klass, method->klass))
            RaiseConversion(target->klass, method->klass);
    }
    size_t count = method->params.size();
    if (count != 0 && args == nullptr)
        RaiseArgument("Parameter count mismatch.");
    for (size_t i = 0; i < count; ++i)
    {
        const Type* t = method->params[i];
        void* slot = args[i];
        if (t->byRef || t->klass->IsValueType())
        {
            if (slot == nullptr)
                RaiseArgumentNull("args");
            // With convert set, a value argument arrives as a boxed object whose class can be
            // compared. Without it the slot is a bare address that carries no type to check.
            if (!t->byRef && convert)
            {
                auto* box = static_cast<Object*>(slot);
                if (!SameValueKind(box->klass, t->klass))
                    RaiseConversion(box->klass, t->klass);
            }
            continue;
        }
        auto* o = static_cast<Object*>(slot);
        // Null is a valid reference argument, unlike the value and by-ref slots above.
        if (o != nullptr && !ClassIsSubclassOf(o->klass, t->klass))
            RaiseConversion(o->klass, t->klass);
    }
}

Object* InvokeWithCaller(const Method* method, Object* target, void** args, Object** exception, bool convert)
{
    if (!internal::g_Running.load(std::memory_order_relaxed)) [[unlikely]]
        return RefuseNotRunning(exception);
    // Declared outside the try block so that the frame is still in place while the catch handler
    // converts the exception.
    ShadowFrame frame(method);
    try
    {
        // The common case of a no-argument call on an object of the method's own class needs no checks.
        bool plain = method->params.empty() &&
                     (method->IsStatic() || (target != nullptr && target->klass == method->klass));
        if (!plain)
            PrepareArguments(method, target, args, convert);
        return method->caller(target, args, convert);
    }
    catch (...)
    {
        return KeepCaughtException(exception);
    }
}

// Skips PrepareArguments and passes no arguments on, so it suits only parameterless methods whose
// receiver was already checked, as PrepareCall does.
Object* InvokeOnCheckedReceiver(const Method* method, Object* target, void**, Object** exception, bool)
{
    if (!internal::g_Running.load(std::memory_order_relaxed)) [[unlikely]]
        return RefuseNotRunning(exception);
    ShadowFrame frame(method);
    try
    {
        return method->caller(target, nullptr, false);
    }
    catch (...)
    {
        return KeepCaughtException(exception);
    }
}
} // namespace detail

namespace
{
// Raises and catches on the spot, so a failure found before the call reaches the caller by the
// same path as one thrown inside it.
Object* InvokeFailure(const char* nameSpace, const char* name, const char* message, Object** exception)
{
    try
    {
        Raise(nameSpace, name, message);
    }
    catch (...)
    {
        return detail::KeepCaughtException(exception);
    }
}
} // namespace

namespace detail
{
Object* RefuseNotRunning(Object** exception)
{
    return InvokeFailure("System", "InvalidOperationException", "The script runtime is not running.", exception);
}

// Called from catch blocks while the exception is still current. The null it returns does not by
// itself mean failure; callers must look at the exception slot.
Object* KeepCaughtException(Object** exception)
{
    Object* managed = CurrentExceptionToManaged();
    if (exception != nullptr)
        *exception = managed;
    else
        ReportUnhandledException(managed);
    return nullptr;
}
} // namespace detail

Object* MethodInvoke(const Method* method, Object* target, void** args, Object** exception, bool convert)
{
    // Cleared before any early return, so an old value is not taken for a failure of this call.
    if (exception != nullptr)
        *exception = nullptr;
    if (method == nullptr)
        return nullptr;
    if (!internal::g_Running.load(std::memory_order_relaxed))
        return detail::RefuseNotRunning(exception);
    const Method* actual = method;
    // A null target keeps the method as given; PrepareArguments raises the null reference error
    // for an instance method.
    if (target != nullptr && (method->flags & MethodVirtual) != 0)
    {
        actual = ObjectGetVirtualMethod(target, method);
        if (actual == nullptr)
            return InvokeFailure("System", "InvalidCastException", "The target does not implement the method.",
                                 exception);
    }
    if (actual->invoker == nullptr)
        return InvokeFailure("System", "MissingMethodException", actual->name.c_str(), exception);
    return actual->invoker(actual, target, args, exception, convert);
}

// An empty result means there is nothing to call this way. The override and the check belong to
// this receiver's class, so a receiver of another class needs its own PrepareCall.
PreparedCall PrepareCall(const Method* method, const Object* receiver)
{
    if (method == nullptr || receiver == nullptr || method->klass->IsValueType())
        return {};
    const Method* actual = method;
    if ((method->flags & MethodVirtual) != 0)
        actual = ObjectGetVirtualMethod(receiver, method);
    if (actual == nullptr || actual->invoker == nullptr)
        return {};
    // The receiver's class is checked here, once, for the invoker that skips it.
    if (actual->receiverInvoker != nullptr && ClassIsSubclassOf(receiver->klass, actual->klass))
        return {actual, actual->receiverInvoker, actual->receiverCall};
    return {actual, actual->invoker};
}

void ObjectRunConstructor(Object* object, Object** exception)
{
    if (exception != nullptr)
        *exception = nullptr;
    if (object == nullptr)
        return;
    // An object whose class has no parameterless constructor is left as it is, with no exception.
    const Method* ctor = ClassGetMethodByName(object->klass, ".ctor", 0, kLookupInstanceOnly);
    if (ctor != nullptr)
        MethodInvoke(ctor, object, nullptr, exception, false);
}
} // namespace srt
