#pragma once

#include "Platform/ScriptRuntime/Exception.h"
#include "Platform/ScriptRuntime/Runtime.h"
#include "ScriptAPI/Core/Object.h"

#include <cstdint>
#include <string>

// Helpers of the object-model tests: wrappers over fake engine objects and
// the script exception a call raised.
namespace scriptapi_test
{
// A stand-in engine object: its instance id sits at kFakeInstanceIDOffset.
struct FakeNativeObject
{
    int64_t header;
    int32_t instanceID;
};
inline constexpr int32_t kFakeInstanceIDOffset = 8;

// A new wrapper of T's class, bound to `native` (null: a wrapper with no engine object).
template <class T> T* NewWrapper(const void* native = nullptr)
{
    auto* wrapper = static_cast<T*>(srt::ObjectNew(srt::ClassOf<T>()));
    wrapper->m_NativePtr.value = reinterpret_cast<intptr_t>(native);
    return wrapper;
}

// "Namespace.Class: message" of the exception `call` raised, or "" when it raised none.
template <class F> std::string RaisedBy(F&& call)
{
    try
    {
        call();
    }
    catch (const srt::ScriptException& e)
    {
        return srt::ClassGetFullName(e.Get()->klass) + ": " + srt::ExceptionGetMessage(e.Get());
    }
    return "";
}
} // namespace scriptapi_test
