#pragma once

#include "Runtime/Core/Memory/MemoryMacros.h"

#include <atomic>
#include <cstdint>

// Global objects that need an order of construction and destruction register
// here instead of relying on the order of static constructors. The table is
// plain static storage, so registering from a static initializer is safe.
class RuntimeStaticRegistry
{
public:
    using Callback = void (*)(void* userData);

    static constexpr int kMaxEntries = 400;

    // Appends an entry (not yet done). A registration past 400 entries logs the
    // reason and exits the process with code -1.
    static void Add(Callback init, Callback cleanup, int32_t order, void* userData);
    // Sorts the table by ascending order, then runs every init callback that has
    // not run yet, re-reading the count after each so that entries added by a
    // callback run in the same pass. May run more than once.
    static void InitializeAll();
    // Runs every clean-up callback in reverse table order; the entries count as
    // not done again, so a later InitializeAll recreates them.
    static void CleanupAll();

    static int GetCount();
};

// Registers from a static object's constructor.
class RuntimeStaticRegistration
{
public:
    RuntimeStaticRegistration(RuntimeStaticRegistry::Callback init, RuntimeStaticRegistry::Callback cleanup,
                              int32_t order = 0, void* userData = nullptr)
    {
        RuntimeStaticRegistry::Add(init, cleanup, order, userData);
    }
};

enum RuntimeStaticCreationMode : int32_t
{
    kRuntimeStaticCreateNow = 0,          // when the holder is constructed
    kRuntimeStaticCreateOnInitialize = 1, // by the registry's initialization pass
    kRuntimeStaticCreateOnFirstUse = 2,   // by the first Get
};

// The untyped part of RuntimeStatic: holds the object and registers the
// callbacks that create and destroy it.
class RuntimeStaticBase
{
public:
    RuntimeStaticBase(const RuntimeStaticBase&) = delete;
    RuntimeStaticBase& operator=(const RuntimeStaticBase&) = delete;

    const char* GetAreaName() const { return m_AreaName; }
    const char* GetObjectName() const { return m_ObjectName; }
    MemLabelId GetLabel() const { return m_Label; }

protected:
    using CreateFunction = void* (*)(MemLabelId label, int alignment);
    using DestroyFunction = void (*)(void* object, MemLabelId label);

    RuntimeStaticBase(MemLabelId label, int alignment, CreateFunction create, DestroyFunction destroy);
    // Stores the names (cut to 31 characters) and registers the callbacks of the mode.
    void Initialize(const char* areaName, const char* objectName, RuntimeStaticCreationMode mode, int32_t order);
    void* GetOrCreate();

    std::atomic<void*> m_Object;
    MemLabelId m_Label;
    int32_t m_Alignment;
    char m_AreaName[32];
    char m_ObjectName[32];
    CreateFunction m_Create;
    DestroyFunction m_Destroy;
    RuntimeStaticCreationMode m_Mode;

private:
    void Create();
    static void InitCallback(void* self);
    static void CleanupCallback(void* self);
};

// A global that owns one T, created and destroyed through the registry.
template <class T> class RuntimeStatic : public RuntimeStaticBase
{
public:
    RuntimeStatic(MemLabelId label, int alignment = 16, const char* areaName = "", const char* objectName = "",
                  RuntimeStaticCreationMode mode = kRuntimeStaticCreateOnInitialize, int32_t order = 0)
        : RuntimeStaticBase(label, alignment, &CreateObject, &DestroyObject)
    {
        Initialize(areaName, objectName, mode, order);
    }

    // Null before creation and after clean-up (except in first-use mode, which creates).
    T* Get()
    {
        if (m_Mode == kRuntimeStaticCreateOnFirstUse)
            return static_cast<T*>(GetOrCreate());
        return static_cast<T*>(m_Object.load(std::memory_order_acquire));
    }
    T* operator->() { return Get(); }

private:
    static void* CreateObject(MemLabelId label, int alignment)
    {
        if (alignment < static_cast<int>(alignof(T)))
            alignment = static_cast<int>(alignof(T));
        void* p = MallocWithLabel(sizeof(T), alignment, label, kAllocateOptionNone, "", __LINE__);
        return p ? new (p) T() : nullptr;
    }
    static void DestroyObject(void* object, MemLabelId label)
    {
        static_cast<T*>(object)->~T();
        FreeWithLabel(object, label);
    }
};
