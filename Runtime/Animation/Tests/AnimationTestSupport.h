#pragma once

#include "Runtime/Animation/DirectorManager.h"
#include "Runtime/Core/Callbacks/GlobalCallbacks.h"
#include "Runtime/Core/Memory/MemoryMacros.h"
#include "Runtime/Objects/Tests/ObjectTestSupport.h"

#include <gtest/gtest.h>

#include <mutex>
#include <string>
#include <vector>

namespace animation_test
{
// Collects the messages logged while alive.
class LogCollector
{
public:
    LogCollector();
    ~LogCollector();
    std::vector<std::string> Messages();

private:
    static void OnLog(const std::string& message, const std::string&, LogType, bool);
};

// A node the director may prepare on jobs: it declares no script callbacks.
class PlainPlayable : public Playable
{
public:
    bool HasNoScriptCallbacks() const override { return true; }
};

// Started once per process; the raisers need the core library's classes.
bool StartScriptRuntime();

// "Class:message" of the script exception the call raised, or "no raise".
template <class F> std::string RaiseText(F&& call);

// Runtime statics (the director manager among them) for one test.
class DirectorTest : public ::testing::Test
{
protected:
    template <class T = PlainPlayable> T* New() { return KavelNew<T>(kMemDirector); }
    void Free(Playable* playable) { KavelDelete(playable, kMemDirector); }

    RuntimeForTest m_Runtime;
};

std::string RaiseTextOf(void (*call)(void*), void* context);
template <class F> std::string RaiseText(F&& call)
{
    return RaiseTextOf([](void* c) { (*static_cast<F*>(c))(); }, &call);
}
} // namespace animation_test
