#pragma once

#include "Platform/ScriptRuntime/Metadata.h"
#include "Platform/ScriptRuntime/Runtime.h"

#include <atomic>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

// State shared by the runtime's own translation units.
namespace srt::internal
{
struct DeclaredImage
{
    std::string name;
    std::vector<ImageRegistration> registrations;
};

struct RuntimeState
{
    std::vector<DeclaredImage> declared;
    std::vector<Image*> images;  // corlib first
    std::vector<Class*> classes; // every class record, array classes included
    std::vector<std::function<void()>> bodies;
    std::vector<std::string> errors;
    std::string startError;
    bool started = false;
    bool linking = false;
    bool linked = false;
    std::mutex arrayClassMutex; // guards lazily made array classes and `classes`
};

RuntimeState& State();
// Between a successful Start and Shutdown; read on any thread, on every invocation.
extern constinit std::atomic<bool> g_Running;
void AddError(std::string message);

// Fills ancestors, vtable, interface map and the allocation kind.
void LinkClass(Class* klass);
void MakeSystemType(Class* klass);

// Collector.
void GcStart();
void* GcAllocate(size_t bytes, bool hasReferences);
// Pointer-free memory the caller fills completely.
void* GcAllocateUncleared(size_t bytes);
void* GcAllocateRooted(size_t bytes);
void GcRegisterFinalizer(Object* object);
void AttachMainThread();
bool AllowsAllocation();

// The classes known to the registry at this moment (for the liveness scan).
std::vector<const Class*> SnapshotClasses();

const Class* CorlibClass(const char* nameSpace, const char* name);
} // namespace srt::internal
