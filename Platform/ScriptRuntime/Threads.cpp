// Threads that script code starts. The collector learns of them through
// ThreadAttach; nothing here includes gc.h, so pthread_create is the plain one.
#include "Platform/ScriptRuntime/Exception.h"
#include "Platform/ScriptRuntime/Runtime.h"

#include <cxxabi.h>
#include <pthread.h>

#include <new>
#include <string>

namespace srt
{
struct ScriptThread
{
    pthread_t id;
    std::string name;
    ThreadEntry entry;
    uint32_t argument; // strong handle, freed once the entry holds the object
};

namespace
{
void SetOsName(const std::string& name)
{
    // The OS keeps 15 bytes; cut on a character boundary of the UTF-8 text.
    size_t cut = name.size() < 15 ? name.size() : 15;
    while (cut > 0 && cut < name.size() && (static_cast<unsigned char>(name[cut]) & 0xC0) == 0x80)
        --cut;
    pthread_setname_np(pthread_self(), name.substr(0, cut).c_str());
}

void Report(Object* exception) noexcept
{
    try
    {
        ReportUnhandledException(exception);
    }
    catch (...)
    {
        // A handler that throws has nowhere to throw to.
    }
}

void* Trampoline(void* data)
{
    auto* t = static_cast<ScriptThread*>(data);
    SetOsName(t->name);
    Thread* attached = ThreadAttach(GetDomain());
    if (attached == nullptr)
    {
        GCHandleFree(t->argument);
        t->argument = 0;
        return nullptr;
    }
    Object* argument = GCHandleGetTarget(t->argument); // on this thread's stack from here on
    GCHandleFree(t->argument);
    t->argument = 0;
    try
    {
        t->entry(argument);
    }
    catch (abi::__forced_unwind&)
    {
        // Thread cancellation must finish unwinding.
        ThreadDetach(attached);
        throw;
    }
    catch (...)
    {
        Report(CurrentExceptionToManaged());
    }
    ThreadDetach(attached);
    return nullptr;
}
} // namespace

ScriptThread* ThreadStart(ThreadEntry entry, Object* argument, const char* name)
{
    if (entry == nullptr || !IsRunning())
        return nullptr;
    auto* t = new (std::nothrow) ScriptThread{};
    if (t == nullptr)
        return nullptr;
    t->name = name != nullptr ? name : "";
    t->entry = entry;
    if (argument != nullptr)
    {
        t->argument = GCHandleNew(argument);
        if (t->argument == 0)
        {
            delete t;
            return nullptr;
        }
    }
    if (pthread_create(&t->id, nullptr, &Trampoline, t) != 0)
    {
        GCHandleFree(t->argument);
        delete t;
        return nullptr;
    }
    return t;
}

void ThreadJoin(ScriptThread* thread)
{
    // A thread cannot wait for itself; its record stays for another joiner.
    if (thread == nullptr || pthread_equal(thread->id, pthread_self()) != 0)
        return;
    pthread_join(thread->id, nullptr);
    delete thread;
}

const char* ThreadGetName(const ScriptThread* thread)
{
    return thread != nullptr ? thread->name.c_str() : "";
}
} // namespace srt
