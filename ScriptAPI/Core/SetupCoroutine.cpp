#include "ScriptAPI/Core/SetupCoroutine.h"

#include "Platform/ScriptRuntime/Corlib.h"
#include "ScriptAPI/Core/NewObject.h"

#include <cstdint>
#include <string>

namespace KavelEngine
{
void SetupCoroutine::InvokeMoveNext(srt::Object* enumerator, srt::IntPtr returnValueAddress)
{
    if (returnValueAddress.value == 0)
    {
        auto* error = static_cast<srt::ArgumentException*>(srt::ExceptionNew(
            nullptr, "System", "ArgumentException", "The address for the MoveNext result must not be zero."));
        if (error == nullptr)
            kvapi::RaiseOutOfMemory();
        error->_paramName = srt::StringNew("returnValueAddress");
        srt::RaiseException(error);
    }
    const bool moved = srt::IEnumerator::MoveNext(enumerator);
    *reinterpret_cast<uint8_t*>(returnValueAddress.value) = moved ? 1 : 0;
}

srt::Object* SetupCoroutine::InvokeMember(srt::Object* behaviour, srt::String* name, srt::Object* variable)
{
    if (behaviour == nullptr)
        srt::RaiseNullReference();
    if (name == nullptr)
        srt::RaiseArgumentNull("name");
    const std::string methodName = srt::StringToUTF8(name);
    const int argCount = variable != nullptr ? 1 : 0;
    const srt::Method* method =
        srt::ClassGetMethodByName(behaviour->klass, methodName.c_str(), argCount, srt::kLookupInstanceOnly);
    if (method == nullptr)
    {
        const std::string message =
            "Method '" + srt::ClassGetFullName(behaviour->klass) + "." + methodName + "' not found.";
        srt::Raise("System", "MissingMethodException", message.c_str());
    }
    void* args[1] = {variable};
    srt::Object* exception = nullptr;
    // Converting call: a boxed value reaches a parameter of its value type.
    srt::Object* result = srt::MethodInvoke(method, behaviour, argCount != 0 ? args : nullptr, &exception, true);
    if (exception != nullptr)
        srt::RaiseException(exception);
    return result;
}

void SetupCoroutine::RegisterClass(srt::ClassBuilder<SetupCoroutine>& c)
{
    c.flags(srt::TypeAbstract | srt::TypeSealed);
    c.method<&SetupCoroutine::InvokeMoveNext>("InvokeMoveNext");
    c.method<&SetupCoroutine::InvokeMember>("InvokeMember");
}
} // namespace KavelEngine
