// Loads a whole serialized file from arbitrary bytes on a "mem:/" path into
// the persistent manager, with a class whose fields are references, arrays of
// references and arrays of structures holding references. Every reference
// the file names is converted to an instance id while it loads; afterwards
// the loaded references are converted back to file-local form and those into
// the same file are dereferenced. A damaged file must give load errors and
// null objects, never a crash, a hang or a leak. External files named by the
// input are never opened: only references into the fuzzed file are followed.

#include "Fuzz/FuzzRuntime.h"
#include "Fuzz/PersistentLoad/PersistentLoadLayout.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/Core/Misc/RuntimeStatic.h"
#include "Runtime/Core/Threads/ThreadId.h"
#include "Runtime/Core/Utilities/dynamic_array.h"
#include "Runtime/Files/AsyncReadManager.h"
#include "Runtime/Files/FileFunctions.h"
#include "Runtime/Files/FileSystem.h"
#include "Runtime/Files/Persistent/PathNamePersistentManager.h"
#include "Runtime/Files/Persistent/PersistentManager.h"
#include "Runtime/Objects/ClassRegistry.h"
#include "Runtime/Objects/EditorExtension.h"
#include "Runtime/Objects/PPtr.h"
#include "Runtime/Serialization/TransferFunctions.h"
#include "Runtime/Serialization/TransferMacros.h"

#include <cstdarg>
#include <set>
#include <vector>

using namespace persistent_load_fuzz;

struct ReferenceLink
{
    KAVEL_DECLARE_TRANSFER_STRUCT(ReferenceLink)

    int32_t weight = 0;
    PPtr<Object> target;
};

template <class TransferFunction> void ReferenceLink::Transfer(TransferFunction& transfer)
{
    TRANSFER(weight);
    TRANSFER(target);
}

class ReferenceHolder : public EditorExtension
{
    KAVEL_DECLARE_OBJECT_CLASS(ReferenceHolder, EditorExtension, kHolderClassID)
    KAVEL_DECLARE_SERIALIZE(ReferenceHolder)

public:
    ReferenceHolder(MemLabelId label, ObjectCreationMode mode) : EditorExtension(label, mode) {}

    template <class Visit> void ForEachReference(Visit&& visit) const
    {
        visit(m_Owner);
        for (const PPtr<Object>& target : m_Targets)
            visit(target);
        for (const ReferenceLink& link : m_Links)
            visit(link.target);
    }

    int32_t m_Kind = 0;
    PPtr<Object> m_Owner;
    std::vector<PPtr<Object>> m_Targets;
    std::vector<ReferenceLink> m_Links;
};

template <class TransferFunction> void ReferenceHolder::Transfer(TransferFunction& transfer)
{
    TRANSFER(m_Kind);
    TRANSFER(m_Owner);
    TRANSFER(m_Targets);
    TRANSFER(m_Links);
}

KAVEL_IMPLEMENT_CLASS(ReferenceHolder)
KAVEL_IMPLEMENT_SERIALIZE(ReferenceHolder)

namespace
{
// Overwritten by each input (the memory file system keeps the last one).
constexpr const char* kPath = "mem:/level.assets";

bool InitializePersistentLoadRuntime()
{
    InitializeQuietFuzzRuntime();
    CreateFileSystem();
    GetFileSystem()->MountMemoryFileSystem();
    RegisterClassCallbacks(EditorExtension::kClassID, &EditorExtension::RegisterClass, nullptr, nullptr, nullptr);
    RegisterClassCallbacks(ReferenceHolder::kClassID, &ReferenceHolder::RegisterClass, nullptr, nullptr, nullptr);
    Object::RegisterAllClasses();
    return true;
}

// The ids of the objects the load made. Objects in a reserved range are not
// persistent, so the path's id list does not know them; the load reports them.
std::set<InstanceID> Load(PersistentManager& manager, uint8_t control)
{
    std::set<InstanceID> made;
    if ((control & kReserveRange) == 0)
    {
        manager.LoadFileCompletely(kPath);
    }
    else
    {
        dynamic_array<int64_t> localIDs(kMemTempAlloc);
        manager.GetLoadableLocalIDs(kPath, localIDs);
        std::vector<InstanceID> ids(localIDs.size());
        LoadProgress progress;
        manager.LoadFileThreaded(kPath, localIDs.data(), ids.data(), static_cast<int32_t>(ids.size()), true,
                                 progress);
        manager.IntegrateAllThreadedObjects();
        made.insert(ids.begin(), ids.end());
    }
    manager.GetLoadedInstanceIDsAtPath(kPath, made);
    return made;
}

// Back to file-local form, and into the same file through the id map (a
// miss loads the object on demand).
void FollowReferences(PersistentManager& manager, const std::set<InstanceID>& loaded)
{
    const int32_t fileIndex = manager.InsertPathName(kPath, false);
    std::vector<InstanceID> sameFile;
    for (InstanceID id : loaded)
    {
        const Object* object = Object::FindInIDMap(id);
        if (object == nullptr || object->GetClassID() != ReferenceHolder::kClassID)
            continue;
        static_cast<const ReferenceHolder*>(object)->ForEachReference([&](const PPtr<Object>& reference) {
            manager.InstanceIDToSerializedReference(reference.GetInstanceID());
            SerializedObjectIdentifier identifier;
            if (manager.InstanceIDToSerializedObjectIdentifier(reference.GetInstanceID(), identifier) &&
                identifier.serializedFileIndex == fileIndex)
                sameFile.push_back(reference.GetInstanceID());
        });
    }
    for (InstanceID id : sameFile)
        Object::IDToPointer(id);
}

// Including objects a dereference loaded.
void DestroyLoaded(PersistentManager& manager, std::set<InstanceID>& ids)
{
    manager.GetLoadedInstanceIDsAtPath(kPath, ids);
    for (InstanceID id : ids)
        if (Object* object = Object::FindInIDMap(id))
            DestroySingleObject(object);
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool initialized = InitializePersistentLoadRuntime();
    (void)initialized;
    if (size < 1)
        return 0;
    if (!WriteBytesToFile(data + 1, size - 1, kPath))
        return 0;

    CreateAsyncReadManager();
    InitPathNamePersistentManager();
    PersistentManager& manager = GetPersistentManager();
    std::set<InstanceID> loaded = Load(manager, data[0]);
    FollowReferences(manager, loaded);
    DestroyLoaded(manager, loaded);
    CleanupPersistentManager();
    return 0;
}
