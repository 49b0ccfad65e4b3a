#pragma once

#include "Platform/ScriptRuntime/Object.h"

#include <cstdint>
#include <exception>
#include <string>

namespace srt
{
struct Image;
struct Method;

// The one C++ exception type that carries a managed exception. It holds the
// object through a strong handle because exception memory is not scanned by
// the collector.
class ScriptException : public std::exception
{
public:
    explicit ScriptException(Object* managed);
    ScriptException(const ScriptException& other);
    ScriptException(ScriptException&& other) noexcept;
    ScriptException& operator=(const ScriptException&) = delete;
    ~ScriptException() override;

    Object* Get() const;
    const char* what() const noexcept override;

private:
    uint32_t m_Handle;
};

// A managed exception of the class (namespace, name) in the image (the core
// library when null), with its message. Null when the class is unknown.
Object* ExceptionNew(const Image* image, const char* nameSpace, const char* name, const char* message);
Object* ArgumentNullExceptionNew(const char* paramName);
// Records the shadow stack as the exception's stack trace (unless it has one)
// and throws it into the calling script code.
[[noreturn]] void RaiseException(Object* exception);
// ExceptionNew + RaiseException for a core-library class.
[[noreturn]] void Raise(const char* nameSpace, const char* name, const char* message);

[[noreturn]] void RaiseArgument(const char* message);
[[noreturn]] void RaiseArgumentNull(const char* paramName);
[[noreturn]] void RaiseArgumentOutOfRange(const char* paramName);
[[noreturn]] void RaiseInvalidOperation(const char* message);
[[noreturn]] void RaiseInvalidCast(const char* message);
[[noreturn]] void RaiseOverflow(const char* message);

// Turns the exception being handled (inside a catch block) into a managed
// exception: script exceptions give their object, std::bad_alloc an
// OutOfMemoryException, anything else a System.Exception.
Object* CurrentExceptionToManaged() noexcept;

std::string ExceptionGetMessage(Object* exception);
std::string ExceptionGetStackTrace(Object* exception);

// Per-thread stack of the script methods being run, for stack traces.
struct ShadowStack
{
    static constexpr int kCapacity = 256;
    const Method* frames[kCapacity];
    int depth;
};
extern constinit thread_local ShadowStack t_ShadowStack;

// Frames nest, so leaving one puts back the depth it found: a plain store,
// where a decrement would make every call's entry wait on the last call's
// exit through the depth in memory.
class ShadowFrame
{
public:
    explicit ShadowFrame(const Method* method) : m_Depth(t_ShadowStack.depth)
    {
        ShadowStack& s = t_ShadowStack;
        if (m_Depth < ShadowStack::kCapacity) [[likely]]
            s.frames[m_Depth] = method;
        s.depth = m_Depth + 1;
    }
    ~ShadowFrame() { t_ShadowStack.depth = m_Depth; }
    ShadowFrame(const ShadowFrame&) = delete;
    ShadowFrame& operator=(const ShadowFrame&) = delete;

private:
    int m_Depth;
};

// One line per script frame, innermost first: "  at Namespace.Class.Method (ParamTypes)".
std::string CurrentStackTrace();
} // namespace srt
