#pragma once

#include "Runtime/Core/Memory/MemoryMacros.h"
#include "Runtime/Objects/ObjectTypes.h"

#include <cstdint>
#include <string>

// The transfer kinds that every serialized class is instantiated for. Their
// definitions live with the serialization code.
class BinaryStreamWriter;
class BinaryStreamReader;
class BinaryStreamReaderSwapped;
class ConvertingBinaryReader;
class PointerRemapTransfer;
class TypeTreeBuilder;

class Object;
struct ClassType;
template <class T> class dynamic_array;

using ObjectFactoryFunction = Object* (*)(MemLabelId label, ObjectCreationMode mode);
// (user data, object, event kind)
using ObjectEventCallbackFunction = void (*)(void* userData, Object* sender, int32_t eventKind);

enum ObjectEventKind : int32_t
{
    kObjectEventBecameVisible = 0,
    kObjectEventBecameInvisible = 1,
    kObjectEventWillDestroy = 2,
    kObjectEventAnimatorBindingsRebuilt = 3,
};

// Node of an object's event-callback list; pool blocks of 24 bytes.
struct ObjectEventCallbackNode
{
    void* userData;
    ObjectEventCallbackNode* next;
    ObjectEventCallbackFunction callback;
};

class NonCopyable
{
public:
    NonCopyable() = default;
    NonCopyable(const NonCopyable&) = delete;
    NonCopyable& operator=(const NonCopyable&) = delete;
};

// The base of every engine object. Objects are made by the class registry's
// factories (Object::Produce) and destroyed through DestroySingleObject, never
// with delete.
class Object : public NonCopyable
{
public:
    static constexpr int32_t kClassID = 0;
    static const char* GetClassStringStatic() { return "Object"; }
    static void RegisterClass();
    static ClassType s_ClassType;

    // Flags word layout.
    static constexpr uint32_t kMemLabelMask = 0xFFF;
    static constexpr int kHideFlagsShift = 14;
    static constexpr uint32_t kHideFlagsMask = 0x3Fu << kHideFlagsShift;
    static constexpr uint32_t kPersistentFlag = 1u << 20;
    static constexpr int kClassIDShift = 21;

    // Runtime ids start here; every draw first subtracts 2.
    static constexpr InstanceID kRuntimeInstanceIDStart = -10;

    Object(MemLabelId label, ObjectCreationMode mode);
    virtual ~Object();

    // The virtual operations every engine class may override, in their fixed order.
    virtual void CleanupBeforeDestroy() {}
    virtual void AwakeAfterLoad(int32_t awakeMode) { (void)awakeMode; }
    virtual void AwakeAfterLoadThreaded() {}
    virtual void CheckConsistency() {}
    virtual void ResetToDefaults() {}
    virtual void ResetFromContext() {}
    virtual const char* GetName() const { return ""; }
    virtual void SetName(const char* name) { (void)name; }
    virtual bool SkipInDependencyScan() const { return false; }
    virtual void SetHideFlags(int32_t flags);
    virtual int64_t GetMemorySize() const { return 0; }
    virtual int32_t GetClassID() const { return kClassID; }
    virtual void SetManagedWrapper(ScriptingObjectPtr wrapper);
    virtual bool IsScriptBehaviour() const { return false; }
    virtual void TransferWrite(BinaryStreamWriter& transfer) { (void)transfer; }
    virtual void TransferRead(BinaryStreamReader& transfer) { (void)transfer; }
    virtual void TransferRemapPointers(PointerRemapTransfer& transfer) { (void)transfer; }
    virtual void TransferBuildTypeTree(TypeTreeBuilder& transfer) { (void)transfer; }
    virtual void TransferReadSwapped(BinaryStreamReaderSwapped& transfer) { (void)transfer; }
    virtual void TransferReadConverting(ConvertingBinaryReader& transfer) { (void)transfer; }
    virtual void NoOpHook() {}

    // The base of every class's transfer function: the object base itself
    // stores no fields, so derived transfers may start with Super::Transfer.
    template <class TransferFunction> void Transfer(TransferFunction& transfer) { (void)transfer; }

    // Flags and identity.
    InstanceID GetInstanceID() const { return m_InstanceID; }
    MemLabelId GetMemoryLabel() const { return static_cast<MemLabelId>(m_Flags & kMemLabelMask); }
    int32_t GetHideFlags() const { return static_cast<int32_t>((m_Flags & kHideFlagsMask) >> kHideFlagsShift); }
    bool IsPersistent() const { return (m_Flags & kPersistentFlag) != 0; }
    // Only the persistent manager changes this.
    void SetIsPersistent(bool persistent);
    int32_t GetClassIDFromFlags() const { return static_cast<int32_t>(m_Flags >> kClassIDShift); }
    uint32_t GetFlags() const { return m_Flags; }
    // The registered name of the class in the flags, or "" when it is not registered.
    const char* GetClassName() const;

    ScriptingGCHandle GetManagedWrapperHandle() const { return m_ManagedWrapperHandle; }
    ScriptingObjectPtr GetManagedWrapper() const { return m_ManagedWrapper; }
    ObjectEventCallbackNode* GetEventCallbacks() const { return m_EventCallbacks; }

    // Registration in the instance-id map.
    static Object* AssignNewInstanceID(Object* object);
    static void RegisterInstanceID(Object* object);
    // Whether the map now holds this object under its id.
    static bool RegisterInstanceIDLockHeld(Object* object);
    // The same for a caller that has the object's GetClassID at hand.
    static bool RegisterInstanceIDLockHeld(Object* object, int32_t classID);
    // For a caller that holds the lock and is about to register `count`
    // objects: the map's growth (and a shrink due after erases) happens once
    // for the batch, as for a range insert, instead of doubling along the way.
    static void ReserveIDMapLockHeld(size_t count);
    // How many entries have left the map so far. While it is unchanged, an
    // object the map held under its id is still found there.
    static uint64_t GetIDMapEraseCount();
    static void SetClassIDBits(Object* object);
    static void SetClassIDBits(Object* object, int32_t classID);
    static InstanceID AllocateRuntimeInstanceID();
    static void LockIDMap();
    static void UnlockIDMap();

    // Inserts and erases of the map are checked to run on the main thread, where
    // the unlocked reads happen. The persistent manager marks the stretch in which
    // it integrates objects on another thread (under the lock) with these.
    static void BeginIDMapIntegration();
    static void EndIDMapIntegration();

    // Lookup. IDToPointer is the default dereference (no lock; main thread).
    static Object* IDToPointer(InstanceID id);
    // With bit 0 of flags set: a locked lookup that never starts a load.
    static Object* IDToPointerThreadSafe(InstanceID id, int32_t flags);
    static Object* ResolveReadReference(InstanceID id, bool loadingThread);
    static bool IsObjectAvailable(InstanceID id);
    static void ClearLoadedInstanceIDs(InstanceID* ids, int32_t count);
    // The map alone, without asking the persistent manager.
    static Object* FindInIDMap(InstanceID id);

    // Event callbacks (main thread only).
    static void AddEventCallback(Object& object, ObjectEventCallbackFunction callback, void* userData);
    static void RemoveEventCallback(Object& object, ObjectEventCallbackFunction callback, void* userData);
    static bool HasEventCallback(const Object& object, ObjectEventCallbackFunction callback, void* userData);
    static void InvokeEventCallbacks(Object& object, int32_t eventKind);

    // The main-thread half of a destroy, under the id-map lock: destroy
    // notifications, removal from the map, CleanupBeforeDestroy and release
    // of the script wrapper. DeleteUnregisteredObject finishes it.
    static void UnregisterObjectLockHeld(Object* object);
    // Runs the destructor and frees with the object's label: only for objects
    // already taken out of the map.
    static void DeleteUnregisteredObject(Object* object);

    // Walks the whole map (main thread only); sorted means ascending instance id.
    static void FindObjectsOfType(int32_t classID, dynamic_array<Object*>& result, bool sorted = false);
    static void FindInstanceIDsOfType(int32_t classID, dynamic_array<InstanceID>& result, bool sorted = false);

    // Class registry.
    static void RegisterClassType(int32_t classID, ClassType& record, const ClassType* base, const char* name,
                                  int32_t instanceSize, ObjectFactoryFunction factory, bool isAbstract);
    static const ClassType* GetClassType(int32_t classID);
    static const char* ClassIDToString(int32_t classID);
    static int32_t StringToClassID(const char* name);
    static int32_t StringToClassID(const std::string& name);
    static int32_t GetBaseClassID(int32_t classID);
    static bool IsDerivedFromClassID(int32_t classID, int32_t baseClassID);
    static void FindAllDerivedClasses(int32_t classID, dynamic_array<int32_t>& result, bool onlyNonAbstract);
    static Object* Produce(int32_t classID, InstanceID instanceID = 0, MemLabelId label = kMemBaseObject,
                           ObjectCreationMode mode = kCreateObjectDefault);
    static void RegisterAllClasses();
    static void InitializeAllClasses();
    static void PostInitializeAllClasses();
    static void CleanupAllClasses();

    // Whether this object's class derives from the given class (registry table).
    bool IsDerivedFrom(int32_t baseClassID) const { return IsDerivedFromClassID(GetClassIDFromFlags(), baseClassID); }

private:
    friend void DestroySingleObject(Object* object);
    friend void DestroyObjectByInstanceID(InstanceID id);

    static bool InsertIntoIDMap(Object* object);
    static void DestroyLockHeld(Object* object);

    InstanceID m_InstanceID;
    uint32_t m_Flags;
    ObjectEventCallbackNode* m_EventCallbacks;
    ScriptingGCHandle m_ManagedWrapperHandle;
    ScriptingObjectPtr m_ManagedWrapper;
};

// The low-level destroy of one object; null is ignored.
void DestroySingleObject(Object* object);
// Forgets the id in the persistent manager (without recording a destruction in
// its file), then destroys the object if it is in memory.
void DestroyObjectByInstanceID(InstanceID id);

// Loads a persistent object through the persistent manager; null for ids <= 0.
Object* ReadObjectFromPersistentManager(InstanceID id);

// The object model's play flag: true for the whole run of the player.
bool IsWorldPlaying();
// Forbids immediate destruction while physics and animation callbacks run.
void SetDisableImmediateDestruction(bool disable);
bool GetDisableImmediateDestruction();

// The construct-with-label factory of a concrete class: memory of the given
// label, alignment 16; a throwing constructor frees it again.
template <class T> Object* ConstructObjectOfClass(MemLabelId label, ObjectCreationMode mode)
{
    void* memory = NewWithLabel(sizeof(T), label, 16, "", __LINE__);
    if (memory == nullptr)
        return nullptr;
    try
    {
        return new (memory) T(label, mode);
    }
    catch (...)
    {
        DeleteWithLabel(memory, label);
        throw;
    }
}

// Class declaration inside the class body: the class id, its name, the
// registry record and the class-id slot.
#define KAVEL_DECLARE_OBJECT_CLASS(ClassName, BaseName, ClassIDValue)                                                  \
public:                                                                                                                \
    using Super = BaseName;                                                                                            \
    static constexpr int32_t kClassID = ClassIDValue;                                                                  \
    static const char* GetClassStringStatic()                                                                          \
    {                                                                                                                  \
        return #ClassName;                                                                                             \
    }                                                                                                                  \
    static void RegisterClass();                                                                                       \
    static ClassType s_ClassType;                                                                                      \
    int32_t GetClassID() const override                                                                                \
    {                                                                                                                  \
        return kClassID;                                                                                               \
    }                                                                                                                  \
                                                                                                                       \
private:

// The register function of a class: registers the base first when needed,
// then the class itself.
#define KAVEL_IMPLEMENT_CLASS_WITH_FACTORY(ClassName, Factory, IsAbstract)                                             \
    ClassType ClassName::s_ClassType;                                                                                  \
    void ClassName::RegisterClass()                                                                                    \
    {                                                                                                                  \
        if (Object::GetClassType(Super::kClassID) == nullptr)                                                          \
            Super::RegisterClass();                                                                                    \
        Object::RegisterClassType(kClassID, s_ClassType, &Super::s_ClassType, #ClassName,                              \
                                  static_cast<int32_t>(sizeof(ClassName)), Factory, IsAbstract);                       \
    }

#define KAVEL_IMPLEMENT_CLASS(ClassName)                                                                               \
    KAVEL_IMPLEMENT_CLASS_WITH_FACTORY(ClassName, &ConstructObjectOfClass<ClassName>, false)

// Abstract classes have a factory that gives null.
#define KAVEL_IMPLEMENT_ABSTRACT_CLASS(ClassName) KAVEL_IMPLEMENT_CLASS_WITH_FACTORY(ClassName, &ProduceNothing, true)

Object* ProduceNothing(MemLabelId label, ObjectCreationMode mode);
