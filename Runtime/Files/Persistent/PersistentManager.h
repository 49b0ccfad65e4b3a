#pragma once

#include "Runtime/Core/Threads/Mutex.h"
#include "Runtime/Core/Utilities/dynamic_array.h"
#include "Runtime/Serialization/PersistentManagerInterface.h"

#include <climits>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

class AwakeOrderQueue;
class CacheReaderBase;
class SerializedFileReader;
class TypeTree;
struct FileIdentifier;

// (file index, local id in that file): where a persistent object lives.
struct SerializedObjectIdentifier
{
    int32_t serializedFileIndex = -1;
    int64_t localIdentifierInFile = 0;

    bool operator<(const SerializedObjectIdentifier& o) const
    {
        return serializedFileIndex != o.serializedFileIndex ? serializedFileIndex < o.serializedFileIndex
                                                            : localIdentifierInFile < o.localIdentifierInFile;
    }
    bool operator==(const SerializedObjectIdentifier& o) const
    {
        return serializedFileIndex == o.serializedFileIndex && localIdentifierInFile == o.localIdentifierInFile;
    }
};

// Hands out the positive even ids of persistent objects and maps them both
// ways. A whole file can get one contiguous block of ids that is computed
// rather than stored.
class InstanceIDRemapper
{
public:
    InstanceIDRemapper();
    ~InstanceIDRemapper();
    InstanceIDRemapper(const InstanceIDRemapper&) = delete;
    InstanceIDRemapper& operator=(const InstanceIDRemapper&) = delete;

    // Gives 0 for file index -1; hands out a new id for an unseen identifier,
    // or 0 (with an error, once) when no id is left below INT32_MAX.
    InstanceID GetOrCreateInstanceID(const SerializedObjectIdentifier& identifier)
    {
        // The remembered run answers the references of a file's objects to
        // one another (no range is active while a run is remembered).
        if (identifier.serializedFileIndex == m_RunFile && m_RangeStream == -1)
        {
            const uint64_t offset = static_cast<uint64_t>(identifier.localIdentifierInFile - m_RunFirst);
            if (identifier.localIdentifierInFile >= m_RunFirst && offset < m_RunIDs.size() && m_RunIDs[offset] != 0)
                return m_RunIDs[offset];
        }
        return GetOrCreateInstanceIDSlow(identifier);
    }
    // False and {-1, 0} when the id is not persistent.
    bool InstanceIDToIdentifier(InstanceID id, SerializedObjectIdentifier& identifier) const;

    // Room for that many more stored ids without growing on the way.
    void Reserve(size_t additional);
    // Reserves ids start + 2 x local id for the non-negative local ids of one
    // file. Files whose largest id would overflow the id space get no range;
    // their ids are mapped one by one.
    void ReserveRange(int32_t fileIndex, const int64_t* localIDs, size_t count);
    void EndRange();
    // Whether the identifier's id comes from the active range.
    bool IsInRange(const SerializedObjectIdentifier& identifier) const;
    // Keeps the ids just handed out or found for a file's list of local ids,
    // when the list is one ascending run of consecutive ids, so that the
    // references of that file's objects to one another find their ids without
    // a probe of the map. Forgotten with any removal and by ForgetRun.
    void RememberRun(int32_t fileIndex, const int64_t* localIDs, const InstanceID* ids, size_t count);
    void ForgetRun();

    void RemoveInstanceID(InstanceID id);
    void RemoveFile(int32_t fileIndex);
    // The stored ids of one file, in no particular order.
    void GetInstanceIDsOfFile(int32_t fileIndex, std::vector<InstanceID>& ids) const;

    InstanceID GetHighestInstanceID() const { return m_HighestInstanceID; }
    InstanceID GetRangeStart() const { return m_RangeStart; }
    InstanceID GetRangeEnd() const { return m_RangeEnd; }
    int32_t GetRangeStream() const { return m_RangeStream; }
    size_t GetStoredCount() const;

private:
    bool FindInRange(InstanceID id, SerializedObjectIdentifier& identifier) const;
    InstanceID GetOrCreateInstanceIDSlow(const SerializedObjectIdentifier& identifier);

    // Hash tables both ways: a load asks once per object and once per
    // reference, and neither direction needs order.
    struct Maps;
    std::unique_ptr<Maps> m_Maps;
    InstanceID m_HighestInstanceID = 0;
    InstanceID m_RangeStart = 0;
    InstanceID m_RangeEnd = 0;
    int64_t m_RangeHighestLocalID = -1;
    // See RememberRun: the ids of local ids m_RunFirst onwards of file
    // m_RunFile (-1 for none); 0 where no id was given.
    int32_t m_RunFile = -1;
    int64_t m_RunFirst = 0;
    std::vector<InstanceID> m_RunIDs;
    int32_t m_RangeStream = -1;
    bool m_ExhaustionReported = false;
};

// One serialized file by index.
struct PersistentStream
{
    SerializedFileReader* reader = nullptr;        // one counted reference; null while closed
    dynamic_array<int64_t>* destroyedLocalIDs = nullptr; // label Serialization
    int32_t loadError = 0;                         // 0 ok, 1 too new, -1 other failure
};

// What a loaded object waits in before the main thread integrates it.
struct ActivationEntry
{
    // The flags beside the id: 24 bytes instead of 32, and a bucket of the
    // queue's table (key and entry) in half a cache line.
    InstanceID instanceID = 0;
    bool didConvert = false;
    bool completed = false;
    bool loadRequested = false;
    const TypeTree* typeTree = nullptr;
    Object* object = nullptr;
};

// Progress of a load operation: the float receives done x maximum / total.
struct LoadProgress
{
    using Callback = void (*)(Object* object, void* userData);
    struct CallbackEntry
    {
        Callback function;
        void* userData;
    };

    float* progress = nullptr;
    float maximum = 0.9f;
    float totalItems = 0.0f;
    float processedItems = 0.0f;
    std::vector<CallbackEntry> callbacks;

    void Step();
    void Notify(Object* object) const;
};

// What the persistent manager needs of the scripting layer when it loads
// behaviours; installed by that layer, all null without scripting.
struct PersistentScriptHooks
{
    // (behaviour, script id, script object or null): stores the script on the
    // behaviour and rebuilds its managed instance.
    void (*rebuildScriptInstance)(Object* behaviour, InstanceID scriptID, Object* script) = nullptr;
    // The execution order of a behaviour's script (0 without one).
    int32_t (*getExecutionOrder)(Object* behaviour) = nullptr;
};
void SetPersistentScriptHooks(const PersistentScriptHooks* hooks);
const PersistentScriptHooks& GetPersistentScriptHooks();

// Makes the block cache a file is read through: (absolute path, block size)
// -> a cache allocated with label File, or null when the file cannot be read.
using FileCacheFactory = CacheReaderBase* (*)(const char* path, size_t blockSize);

// The one place that knows which serialized files exist, which objects they
// hold and which instance id each has. Loads objects on demand (main thread)
// and for the loading thread, which hands them over through the activation
// queue. Lock order: m_Mutex, m_IntegrationMutex, then the id-map lock.
class PersistentManager : public IPersistentManager
{
public:
    static constexpr size_t kCacheBlockSize = 7168;
    static constexpr uint32_t kBuiltinResourceOption = 0x01000000;

    explicit PersistentManager(FileCacheFactory cacheFactory);
    ~PersistentManager() override;
    PersistentManager(const PersistentManager&) = delete;
    PersistentManager& operator=(const PersistentManager&) = delete;

    // The path table.
    virtual int32_t InsertFileIdentifier(const FileIdentifier& identifier, bool create) = 0;
    virtual int32_t InsertPathName(const char* path, bool create) = 0;
    virtual std::string GetPathName(int32_t index) = 0;

    // Streams and paths.
    PersistentStream& GetStream(int32_t index);
    SerializedFileReader* GetSerializedFile(const char* path);
    bool IsStreamLoaded(const char* path);
    bool LoadExternalStream(const char* path, const char* diskPath, uint32_t options, size_t readOffset = 0,
                            int64_t readEnd = -1);
    bool IsExternalStreamLoaded(const char* path);
    void UnloadStream(const char* path, bool discardDestroyedList);
    void UnloadUnusedStreams();
    void SetPathRemap(const char* path, const char* replacement);
    std::string RemapToAbsolutePath(const char* path);
    std::string GetLoadError(const char* path);
    void Lock() { m_Mutex.Lock(); }
    void Unlock() { m_Mutex.Unlock(); }

    // Instance ids.
    InstanceID InstanceIDForPathAndLocalID(const char* path, int64_t localID) override;
    bool InstanceIDToSerializedObjectIdentifier(InstanceID id, SerializedObjectIdentifier& identifier);
    int32_t GetSerializedClassID(InstanceID id);
    // For each of count ids, what InstanceIDToSerializedObjectIdentifier and
    // GetSerializedClassID give ({-1, 0} and -1 where they find nothing),
    // taking m_Mutex once for the whole list rather than twice per id.
    void GetSerializedIdentifiersAndClassIDs(const InstanceID* ids, size_t count,
                                            SerializedObjectIdentifier* identifiers, int32_t* classIDs);
    int32_t GetClassIDForPathAndLocalID(const char* path, int64_t localID);
    SerializedFileReader* GetReaderForObject(int32_t fileIndex, int64_t localID);
    // The reader of a mapped object's file, filling its identifier; null when
    // the id is unmapped or the file is not open. Under m_Mutex.
    SerializedFileReader* GetReaderForInstanceID(InstanceID id, SerializedObjectIdentifier& identifier);
    InstanceID LocalReferenceToInstanceID(const SerializedReference& reference, int32_t namespaceStream);
    SerializedReference InstanceIDToLocalReference(InstanceID id);
    bool ClearInstanceIDsOfFile(const char* path);
    void GetLoadedInstanceIDsAtPath(const char* path, std::set<InstanceID>& ids);
    void GetLoadableLocalIDs(const char* path, dynamic_array<int64_t>& localIDs);
    void GetLoadableLocalIDsAndClassIDs(const char* path, dynamic_array<int64_t>& localIDs,
                                        dynamic_array<int32_t>& classIDs);
    bool IsObjectAvailable(InstanceID id) override;
    void MakeObjectUnpersistent(InstanceID id, int32_t mode) override;

    // Loading and integration.
    Object* ReadObject(InstanceID id);
    Object* PreallocateObject(InstanceID id);
    void LoadObjectsThreaded(const InstanceID* ids, int32_t count, LoadProgress& progress);
    int32_t LoadFileThreaded(const char* path, const int64_t* localIDs, InstanceID* instanceIDs, int32_t count,
                             bool reserveRange, LoadProgress& progress);
    int32_t LoadFileCompletely(const char* path) override;
    bool ReloadFromDisk(Object* object);
    Object* GetCompletedFromActivationQueue(InstanceID id);
    // Entered with m_IntegrationMutex held; always releases it.
    Object* IntegrateIfLoaded(InstanceID id);
    void IntegrateAllThreadedObjects();
    void LoadAndIntegrateAllPending();
    void ExtractActivationEntries(const InstanceID* ids, int32_t count, AwakeOrderQueue& queue);
    void CollectQueuedInstanceIDs(dynamic_array<InstanceID>& ids);
    Mutex& GetIntegrationMutex() { return m_IntegrationMutex; }

    // The object model's entry points.
    Object* LoadObject(InstanceID id) override { return ReadObject(id); }
    Object* FindLoadedOnLoadingThread(InstanceID id) override { return GetCompletedFromActivationQueue(id); }
    Object* FindOrCreateOnLoadingThread(InstanceID id) override { return PreallocateObject(id); }
    InstanceID SerializedReferenceToInstanceID(const SerializedReference& reference) override;
    SerializedReference InstanceIDToSerializedReference(InstanceID id) override
    {
        return InstanceIDToLocalReference(id);
    }
    void LoadObjects(const InstanceID* ids, int32_t count) override;

    const InstanceIDRemapper& GetRemapper() const { return *m_Remapper; }
    size_t GetActivationQueueSize();
    // Set by a serialized-file writer; -1 when nothing is written.
    void SetActiveWriteStream(int32_t index) { m_ActiveWriteStream = index; }

protected:
    // The path table calls this for every index it creates.
    void AddStream();

private:
    struct ActivationQueue;

    int32_t RegisterPath(const char* path, bool create);
    bool OpenStream(int32_t index, PersistentStream& stream);
    void CloseStream(int32_t index, bool freeDestroyedList);
    void BuildFileIndexMaps(int32_t index);
    ActivationEntry* FindEntry(InstanceID id);
    // Under m_Mutex: the stored class id of a loadable object, else -1.
    int32_t GetStoredClassID(const SerializedObjectIdentifier& identifier);
    // GetReaderForObject, also giving the object's stored class id (-1 when
    // it gives null).
    SerializedFileReader* FindLoadable(int32_t fileIndex, int64_t localID, int32_t& classID);
    ActivationEntry* GetOrProduceActivationEntry(SerializedFileReader& reader, int32_t fileIndex, int64_t localID,
                                                 InstanceID id, bool loadRequested);
    Object* ProduceObject(SerializedFileReader& reader, int32_t fileIndex, int64_t localID, InstanceID id);
    Object* LoadObjectLocked(InstanceID id);
    void ReadIntoEntry(SerializedFileReader& reader, int32_t fileIndex, int64_t localID, ActivationEntry& entry,
                       bool persistent);
    // ReadIntoEntry in its two steps: the read, without m_IntegrationMutex,
    // then under it the threaded awake and the entry's completion.
    struct EntryRead
    {
        const TypeTree* tree = nullptr;
        bool converted = false;
    };
    EntryRead ReadEntryObject(SerializedFileReader& reader, int32_t fileIndex, int64_t localID, Object& object,
                              bool persistent);
    void CompleteEntry(InstanceID id, Object& object, const EntryRead& read);
    // The same with the entry already found (null when it is gone).
    void CompleteEntry(Object& object, const EntryRead& read, ActivationEntry* entry);
    // Clears the ids already queued or live; ids above newAbove are new.
    void SkipAlreadyLoaded(InstanceID* ids, size_t count, InstanceID newAbove = INT32_MAX);
    void LoadRemainingPreallocated();

    FileCacheFactory m_CacheFactory;
    // Deques: registering a path while a stream is being opened must not
    // move the streams.
    std::deque<PersistentStream> m_Streams;
    std::deque<std::map<int32_t, int32_t>> m_GlobalToLocalFileIndex;
    std::deque<std::map<int32_t, int32_t>> m_LocalToGlobalFileIndex;
    std::unique_ptr<InstanceIDRemapper> m_Remapper;
    std::vector<std::pair<std::string, std::string>> m_PathRemap;
    int32_t m_ActiveReadStream = -1;
    int32_t m_ActiveWriteStream = -1;
    std::set<std::string> m_LoadedExternalPaths;
    // Bundle externals refused by the safety rule that have been reported
    // (under m_Mutex): each is reported once.
    std::set<std::string> m_ReportedRefusedExternals;
    Mutex m_Mutex;
    Mutex m_IntegrationMutex;
    Mutex m_ExternalPathsMutex;
    std::unique_ptr<ActivationQueue> m_ActivationQueue;
};

// Null before start-up and after clean-up.
PersistentManager* GetPersistentManagerPtr();
PersistentManager& GetPersistentManager();
// Destroys the global manager.
void CleanupPersistentManager();
