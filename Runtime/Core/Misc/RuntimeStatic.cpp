#include "Runtime/Core/Misc/RuntimeStatic.h"

#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Strings/Format.h"
#include "Runtime/Core/Threads/Mutex.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace
{
struct RegistryEntry
{
    int32_t order;
    void* userData;
    RuntimeStaticRegistry::Callback init;
    RuntimeStaticRegistry::Callback cleanup;
    bool done;
};

// Zero-initialized static storage: usable by static initializers in any order.
// Only the main thread touches it (start-up and shutdown).
constinit RegistryEntry g_Entries[RuntimeStaticRegistry::kMaxEntries] = {};
constinit int32_t g_Count = 0;

void CopyName(char (&destination)[32], const char* name)
{
    std::strncpy(destination, name ? name : "", sizeof(destination) - 1);
    destination[sizeof(destination) - 1] = '\0';
}

Mutex& FirstUseMutex()
{
    static Mutex mutex;
    return mutex;
}
} // namespace

void RuntimeStaticRegistry::Add(Callback init, Callback cleanup, int32_t order, void* userData)
{
    if (g_Count >= kMaxEntries)
    {
        // Running on with a global left uncreated would fail later and obscurely.
        LogMessage(FormatString("Too many runtime static registrations: the registry holds at most %d entries. "
                                "Quitting.",
                                kMaxEntries)
                       .c_str(),
                   0, "", __LINE__, kLogModeError);
        std::exit(-1);
    }
    g_Entries[g_Count] = RegistryEntry{order, userData, init, cleanup, false};
    ++g_Count;
}

void RuntimeStaticRegistry::InitializeAll()
{
    std::stable_sort(g_Entries, g_Entries + g_Count,
                     [](const RegistryEntry& a, const RegistryEntry& b) { return a.order < b.order; });
    for (int32_t i = 0; i < g_Count; ++i)
    {
        RegistryEntry& entry = g_Entries[i];
        if (entry.init == nullptr || entry.done)
            continue;
        // Copy first: the callback may append entries.
        const Callback init = entry.init;
        void* const userData = entry.userData;
        init(userData);
        g_Entries[i].done = true;
    }
}

void RuntimeStaticRegistry::CleanupAll()
{
    const int32_t count = g_Count;
    for (int32_t i = count - 1; i >= 0; --i)
    {
        if (g_Entries[i].cleanup != nullptr)
            g_Entries[i].cleanup(g_Entries[i].userData);
        // What was cleaned up is gone: a later initialization pass creates it again.
        g_Entries[i].done = false;
    }
}

int RuntimeStaticRegistry::GetCount()
{
    return g_Count;
}

RuntimeStaticBase::RuntimeStaticBase(MemLabelId label, int alignment, CreateFunction create, DestroyFunction destroy)
    : m_Object(nullptr), m_Label(label), m_Alignment(alignment), m_AreaName{}, m_ObjectName{}, m_Create(create),
      m_Destroy(destroy), m_Mode(kRuntimeStaticCreateOnInitialize)
{
}

void RuntimeStaticBase::Initialize(const char* areaName, const char* objectName, RuntimeStaticCreationMode mode,
                                   int32_t order)
{
    CopyName(m_AreaName, areaName);
    CopyName(m_ObjectName, objectName);
    m_Mode = mode;
    if (mode == kRuntimeStaticCreateNow)
        Create();
    // A holder created at once still gets the init callback (it creates only
    // when the object is missing): after a clean-up pass, the next start-up
    // must bring it back rather than leave every user a null object.
    RuntimeStaticRegistry::Add(mode == kRuntimeStaticCreateOnFirstUse ? nullptr : &InitCallback, &CleanupCallback,
                               order, this);
}

void RuntimeStaticBase::Create()
{
    if (m_Object.load(std::memory_order_acquire) == nullptr)
        m_Object.store(m_Create(m_Label, m_Alignment), std::memory_order_release);
}

void* RuntimeStaticBase::GetOrCreate()
{
    void* object = m_Object.load(std::memory_order_acquire);
    if (object != nullptr)
        return object;
    Mutex::AutoLock lock(FirstUseMutex());
    Create();
    return m_Object.load(std::memory_order_acquire);
}

void RuntimeStaticBase::InitCallback(void* self)
{
    static_cast<RuntimeStaticBase*>(self)->Create();
}

void RuntimeStaticBase::CleanupCallback(void* self)
{
    RuntimeStaticBase* holder = static_cast<RuntimeStaticBase*>(self);
    void* object = holder->m_Object.exchange(nullptr, std::memory_order_acq_rel);
    if (object != nullptr)
        holder->m_Destroy(object, holder->m_Label);
}
