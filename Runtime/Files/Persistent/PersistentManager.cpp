/*
 * Loads objects out of serialized files and hands them over to the live object table. A path
 * becomes a file index, GetStream opens that file on first use, and the remapper ties a file index
 * and local id to an instance id. A load produces an object into the activation queue, reads its
 * data and marks it completed; integration then registers the queued objects and awakes them.
 * m_Mutex guards streams and remapper, m_IntegrationMutex the queue. A thread that needs both
 * takes m_Mutex first, and the id map lock comes last. Methods that hold m_Mutex call others that
 * lock it, so it must be recursive.
 */
#include "Runtime/Files/Persistent/PersistentManager.h"

#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Memory/MemoryMacros.h"
#include "Runtime/Core/Strings/Format.h"
#include "Runtime/Core/Strings/PathUtility.h"
#include "Runtime/Core/Strings/StringUtility.h"
#include "Runtime/Core/Threads/ThreadId.h"
#include "Runtime/Files/AsyncReadManager.h"
#include "Runtime/Files/FileFunctions.h"
#include "Runtime/Files/Persistent/AwakeOrderQueue.h"
#include "Runtime/Files/SerializedFile/SerializedFileReader.h"
#include "Runtime/Objects/AwakeQueue.h"
#include "Runtime/Objects/BaseObject.h"
#include "Runtime/Objects/InstanceIDMap.h"
#include "Runtime/Serialization/ConvertingBinaryReader.h"

#include <algorithm>
#include <climits>
#include <cstring>
#include <iterator>
#include <sparsehash/dense_hash_map>

namespace
{
// ProduceObject compares class ids with these two: an object of the first gets a script attached,
// and only an object of the second is accepted as that script.
constexpr int32_t kMonoBehaviourClass = 114;
constexpr int32_t kMonoScriptClass = 115;
constexpr const char* kDefaultResourcesPath = "library/kavel default resources";
constexpr const char* kEditorResourcesPath = "library/kavel editor resources";
constexpr const char* kBuiltinExtraPath = "resources/kavel_builtin_extra";

PersistentManager* g_PersistentManager = nullptr;
// The manager whose object this thread is reading while it holds that
// manager's main lock.
thread_local const PersistentManager* t_ReadingUnderLock = nullptr;
PersistentScriptHooks g_ScriptHooks;

struct IDHash
{
    size_t operator()(InstanceID id) const { return HashInstanceID(id); }
};

void LogError(const std::string& message, InstanceID context = 0)
{
    LogMessage(message.c_str(), 0, "", __LINE__, kLogModeError, context);
}

// Reads a resource image beside a serialized file whole; null when it cannot.
ResourceImage* ReadResourceImage(const std::string& path)
{
    const uint64_t length = GetFileLength(path.c_str());
    // The image's size field is set from a 32-bit cast, so a file longer than 4294967295 bytes is
    // refused rather than truncated.
    if (length > UINT32_MAX)
        return nullptr;
    // At least one byte is requested, so an empty file still yields an image with a buffer and
    // size 0, and null is left to mean failure.
    uint8_t* data = static_cast<uint8_t*>(KAVEL_MALLOC(kMemResource, length > 0 ? length : 1));
    if (length > 0 && !ReadFromFile(path.c_str(), data, 0, length))
    {
        KAVEL_FREE(kMemResource, data);
        return nullptr;
    }
    ResourceImage* image = KavelNew<ResourceImage>(kMemFile);
    image->data = data;
    image->size = static_cast<uint32_t>(length);
    return image;
}

// A file that came out of a downloaded bundle names its externals freely;
// opening arbitrary local files for it would let a bundle make the engine
// parse any file. Only the places bundle content can legitimately refer to
// are followed.
bool IsAcceptedBundleExternal(const char* path)
{
    // Tested before the prefix, so that "archive:/a/../b" is refused although its start would be
    // accepted. Two dots in a row count anywhere, even inside a name such as "a..b".
    if (std::strstr(path, "..") != nullptr)
        return false;
    if (StartsWith(path, "archive:/"))
        return true;
    if (StrICmp(path, kDefaultResourcesPath) == 0 || StrICmp(path, kBuiltinExtraPath) == 0)
        return true;
    // A file name of the data folder.
    return path[0] != '\0' && std::strpbrk(path, "/\\:") == nullptr;
}

// A null list counts as empty: a stream gets its list only when MakeObjectUnpersistent destroys
// the first of its objects.
bool ContainsLocalID(const dynamic_array<int64_t>* list, int64_t localID)
{
    return list != nullptr && std::find(list->begin(), list->end(), localID) != list->end();
}
} // namespace

// --- Load progress -----------------------------------------------------------

void LoadProgress::Step()
{
    // The clamp keeps surplus steps from pushing the value past maximum. Counting from 0 with
    // totalItems 4 and maximum 1, the first step reports 0.25 and the fourth 1. A total of 0
    // reports 1 at once, which also avoids dividing by zero.
    processedItems = std::min(processedItems + 1.0f, totalItems);
    if (progress != nullptr)
        *progress = totalItems == 0.0f ? 1.0f : processedItems * maximum / totalItems;
}

void LoadProgress::Notify(Object* object) const
{
    for (const CallbackEntry& c : callbacks)
        c.function(object, c.userData);
}

void SetPersistentScriptHooks(const PersistentScriptHooks* hooks)
{
    // The hooks are copied, so the caller's struct need not outlive the call; null puts the
    // default ones back.
    g_ScriptHooks = hooks != nullptr ? *hooks : PersistentScriptHooks{};
}

const PersistentScriptHooks& GetPersistentScriptHooks()
{
    return g_ScriptHooks;
}

// --- Instance-id remapper ----------------------------------------------------

namespace
{
// No file has this index (the path table counts from 0 and -1 means none),
// so identifiers with it are free to mark the empty and deleted buckets.
constexpr int32_t kReservedFileIndex = INT32_MIN;

// A product carries bits only upwards, so the shifts before and after it fold the high half back
// into the low bits. Without them a difference in the high bits would hardly reach the bits that
// choose a bucket.
uint64_t MixBits(uint64_t h)
{
    h ^= h >> 33;
    h *= 0xFF51AFD7ED558CCDull;
    h ^= h >> 33;
    return h;
}

// Neighbouring local ids of a file land in neighbouring buckets, so a load
// that walks a file in order touches few cache lines; runs of 8 are spread
// by a mixed hash of the rest, so that runs that meet in the table, and ids
// with a stride, still find free buckets after a few probes.
struct IdentifierHash
{
    size_t operator()(const SerializedObjectIdentifier& identifier) const
    {
        // Local ids 16 to 23 share run 2 and differ only in the low three bits, 0 to 7, so they
        // take eight neighbouring hash values; 24 begins run 3, which is mixed anew. Adding the
        // multiplied file index gives equal local ids of two files different runs.
        const uint64_t local = static_cast<uint64_t>(identifier.localIdentifierInFile);
        const uint64_t run = MixBits((local >> 3) + static_cast<uint64_t>(static_cast<uint32_t>(
                                                        identifier.serializedFileIndex)) * 0x9E3779B97F4A7C15ull);
        return static_cast<size_t>((run << 3) | (local & 7));
    }
};

// Persistent ids are handed out one after another by the remapper itself:
// half the id is a hash without collisions that keeps neighbours together.
struct PersistentIDHash
{
    // Ids 100, 102 and 104 hash to 50, 51 and 52. Without the shift every odd hash value would go
    // unused, since stored ids are even.
    size_t operator()(InstanceID id) const { return static_cast<uint32_t>(id) >> 1; }
};

// Persistent ids are positive and even; anything else is never stored.
bool CanBeStoredID(InstanceID id)
{
    // This also keeps -1 and -2 away from the table, where they mark empty and deleted buckets and
    // may not be looked up.
    return id > 0 && (id & 1) == 0;
}
} // namespace

// Two tables that mirror each other: what is added to or removed from one must be added to or
// removed from the other. Ids of a reserved range are in neither, because they are computed.
struct InstanceIDRemapper::Maps
{
    google::dense_hash_map<SerializedObjectIdentifier, InstanceID, IdentifierHash> serializedToInstanceID;
    google::dense_hash_map<InstanceID, SerializedObjectIdentifier, PersistentIDHash> instanceIDToSerialized;

    Maps()
    {
        // dense_hash_map needs its empty key before the first insert and its deleted key before
        // the first erase, and neither may ever be stored as a real key.
        serializedToInstanceID.set_empty_key({kReservedFileIndex, 0});
        serializedToInstanceID.set_deleted_key({kReservedFileIndex, 1});
        instanceIDToSerialized.set_empty_key(-1);
        instanceIDToSerialized.set_deleted_key(-2);
    }
};

InstanceIDRemapper::InstanceIDRemapper() : m_Maps(std::make_unique<Maps>()) {}

InstanceIDRemapper::~InstanceIDRemapper() = default;

void InstanceIDRemapper::Reserve(size_t additional)
{
    // Grown once for a whole file rather than doubling along the way.
    m_Maps->serializedToInstanceID.resize(m_Maps->serializedToInstanceID.size() + additional);
    m_Maps->instanceIDToSerialized.resize(m_Maps->instanceIDToSerialized.size() + additional);
}

size_t InstanceIDRemapper::GetStoredCount() const
{
    return m_Maps->serializedToInstanceID.size();
}

// Ids in the range exist only as arithmetic, so this decides how an identifier is mapped. The
// loading methods also pass its negation as the persistent flag of a read.
bool InstanceIDRemapper::IsInRange(const SerializedObjectIdentifier& identifier) const
{
    return m_RangeStream != -1 && identifier.serializedFileIndex == m_RangeStream &&
           identifier.localIdentifierInFile >= 0 && identifier.localIdentifierInFile <= m_RangeHighestLocalID;
}

// Tries the cheap answers first: the active range by arithmetic, the remembered run by array
// index, then the hash table, where an unknown identifier gets the next even id. File index -1 and
// the table's reserved index give 0, the null reference.
InstanceID InstanceIDRemapper::GetOrCreateInstanceIDSlow(const SerializedObjectIdentifier& identifier)
{
    if (identifier.serializedFileIndex == -1 || identifier.serializedFileIndex == kReservedFileIndex)
        return 0;
    if (IsInRange(identifier))
        return m_RangeStart + static_cast<InstanceID>(2 * identifier.localIdentifierInFile);
    if (identifier.serializedFileIndex == m_RunFile)
    {
        // In a run that starts at local id 10, local id 12 has offset 2. A local id below the
        // start wraps to a huge unsigned offset, hence the comparison with m_RunFirst as well. A
        // zero entry carries no id and is left to the table below.
        const uint64_t offset = static_cast<uint64_t>(identifier.localIdentifierInFile - m_RunFirst);
        if (identifier.localIdentifierInFile >= m_RunFirst && offset < m_RunIDs.size() && m_RunIDs[offset] != 0)
            return m_RunIDs[offset];
    }
    auto& forward = m_Maps->serializedToInstanceID;
    // Ids are positive even int32 values: past the largest one the object
    // gets no id (a null reference) rather than a wrapped one.
    if (m_HighestInstanceID > INT32_MAX - 2)
    {
        // Known identifiers still get their id when no new one is left. The last id handed out is
        // 2147483646: a highest id of 2147483644 still passes the test above, the next one does
        // not.
        auto found = forward.find(identifier);
        if (found != forward.end())
            return found->second;
        if (!m_ExhaustionReported)
            LogError(FormatString("No instance id is left for object %lld of file %d: the largest id %d is in use",
                                  static_cast<long long>(identifier.localIdentifierInFile),
                                  identifier.serializedFileIndex, m_HighestInstanceID)
                         .c_str());
        m_ExhaustionReported = true;
        return 0;
    }
    // One probe finds a known identifier or makes the place for a new one.
    const auto inserted = forward.insert(std::make_pair(identifier, m_HighestInstanceID + 2));
    if (!inserted.second)
        return inserted.first->second;
    // Raised only once the insert has proved to be new, so that looking up a known identifier does
    // not use up an id. With a highest id of 100 the new object gets 102.
    m_HighestInstanceID += 2;
    m_Maps->instanceIDToSerialized.insert(std::make_pair(m_HighestInstanceID, identifier));
    return m_HighestInstanceID;
}

bool InstanceIDRemapper::FindInRange(InstanceID id, SerializedObjectIdentifier& identifier) const
{
    if (m_RangeStream == -1 || id < m_RangeStart || id > m_RangeEnd)
        return false;
    // The reverse of the range arithmetic: with a start of 102, id 108 gives (108 - 102) / 2 =
    // local id 3.
    identifier = {m_RangeStream, (id - m_RangeStart) / 2};
    return true;
}

// On failure the identifier becomes {-1, 0}, whose file index FindLoadable refuses. The range is
// asked first because its ids are not in the table.
bool InstanceIDRemapper::InstanceIDToIdentifier(InstanceID id, SerializedObjectIdentifier& identifier) const
{
    if (FindInRange(id, identifier))
        return true;
    const auto& backward = m_Maps->instanceIDToSerialized;
    auto found = CanBeStoredID(id) ? backward.find(id) : backward.end();
    if (found == backward.end())
    {
        identifier = {-1, 0};
        return false;
    }
    identifier = found->second;
    return true;
}

// Sets aside a block in which an object's instance id follows from its local id, so objects in it
// need no table entries. With a highest id of 100 and local ids 1, 5 and 9, the block runs from
// 102 to 102 + 2 x 9 = 120, and local id 5 gets 112. Gaps between the local ids use up instance
// ids too.
void InstanceIDRemapper::ReserveRange(int32_t fileIndex, const int64_t* localIDs, size_t count)
{
    // Starting at 0 means that negative local ids do not widen the range; they stay outside it and
    // are mapped one by one.
    int64_t highest = 0;
    for (size_t i = 0; i < count; ++i)
        highest = std::max(highest, localIDs[i]);
    // Start + 2 x highest must stay a valid id; otherwise every id is mapped
    // one by one, as without a range.
    const int64_t start = static_cast<int64_t>(m_HighestInstanceID) + 2;
    // Dividing the limit instead of doubling highest avoids an overflow when a 64-bit local id is
    // very large.
    if (highest > (INT32_MAX - start) / 2)
        return;
    m_RangeStart = static_cast<InstanceID>(start);
    m_RangeEnd = static_cast<InstanceID>(start + 2 * highest);
    // Ids handed out from now on lie above the whole block. EndRange does not lower this value, so
    // the block is not used a second time.
    m_HighestInstanceID = m_RangeEnd;
    m_RangeHighestLocalID = highest;
    m_RangeStream = fileIndex;
}

// From here on the ids of the range no longer lead back to identifiers, since they were never
// stored. Anything that still has to be found by such an id must be read before this call.
void InstanceIDRemapper::EndRange()
{
    m_RangeStart = 0;
    m_RangeEnd = 0;
    m_RangeHighestLocalID = -1;
    m_RangeStream = -1;
}

// Keeps the ids of consecutive local ids as a plain array, so that references within the file are
// answered by a subtraction instead of a hash probe. Local ids 10, 11, 12 form a run; 10, 12, 13
// do not, and then nothing is kept.
void InstanceIDRemapper::RememberRun(int32_t fileIndex, const int64_t* localIDs, const InstanceID* ids, size_t count)
{
    ForgetRun();
    if (count == 0 || fileIndex < 0)
        return;
    for (size_t i = 1; i < count; ++i)
        if (localIDs[i] != localIDs[0] + static_cast<int64_t>(i))
            return;
    m_RunFile = fileIndex;
    m_RunFirst = localIDs[0];
    m_RunIDs.assign(ids, ids + count);
}

void InstanceIDRemapper::ForgetRun()
{
    m_RunFile = -1;
    m_RunFirst = 0;
    m_RunIDs.clear();
}

void InstanceIDRemapper::RemoveInstanceID(InstanceID id)
{
    // The run holds copies of ids; left in place, it would go on answering with the id removed
    // here.
    ForgetRun();
    auto& backward = m_Maps->instanceIDToSerialized;
    auto found = CanBeStoredID(id) ? backward.find(id) : backward.end();
    if (found == backward.end())
        return;
    // The forward entry goes first, because its key is read out of the backward entry that the
    // next line erases.
    m_Maps->serializedToInstanceID.erase(found->second);
    backward.erase(found);
}

void InstanceIDRemapper::RemoveFile(int32_t fileIndex)
{
    // Rare (a file's ids are forgotten as a whole): one pass over the table.
    std::vector<InstanceID> ids;
    // Collected first, so that the table is not changed while it is being walked.
    GetInstanceIDsOfFile(fileIndex, ids);
    for (InstanceID id : ids)
        RemoveInstanceID(id);
}

void InstanceIDRemapper::GetInstanceIDsOfFile(int32_t fileIndex, std::vector<InstanceID>& ids) const
{
    for (const auto& entry : m_Maps->serializedToInstanceID)
        if (entry.first.serializedFileIndex == fileIndex)
            ids.push_back(entry.second);
}

// --- Activation queue --------------------------------------------------------

struct PersistentManager::ActivationQueue
{
    // Objects that were produced but not yet integrated, by instance id. m_IntegrationMutex guards
    // this table and the two counters below.
    google::dense_hash_map<InstanceID, ActivationEntry, IDHash> map;
    // Entries without loadRequested: while there are none, the end of a load
    // need not walk the whole table to look for them. Kept by Insert,
    // MarkRequested, Erase and Reset, through which every entry is added,
    // flagged and removed.
    size_t unrequested = 0;
    // Changed by every insert, reserve and reset, the only operations that
    // move entries: a pointer to an entry taken under the lock still points
    // at it after a stretch without the lock when this is unchanged and the
    // entry still has its id (Erase clears it).
    uint64_t layoutVersion = 0;

    ActivationQueue() : map(32)
    {
        map.set_empty_key(-1);
        map.set_deleted_key(-2);
        // The table shrinks when less than a fifth full and grows when more than half full; the
        // free half keeps probe sequences short.
        map.set_resizing_parameters(0.2f, 0.5f);
    }
    // Back to the starting 32 buckets.
    void Reset()
    {
        ++layoutVersion;
        map.clear();
        unrequested = 0;
    }
    // The id must not be in the table yet: insert would return the old entry unchanged, and an
    // unrequested one would be counted twice. GetOrProduceActivationEntry therefore looks the id
    // up first.
    ActivationEntry& Insert(const ActivationEntry& entry)
    {
        ++layoutVersion;
        ActivationEntry& inserted = map.insert(std::make_pair(entry.instanceID, entry)).first->second;
        if (!inserted.loadRequested)
            ++unrequested;
        return inserted;
    }
    void MarkRequested(ActivationEntry& entry)
    {
        // The count drops only when the flag really changes, so an entry may be marked more than
        // once.
        if (!entry.loadRequested)
            --unrequested;
        entry.loadRequested = true;
    }
    void Erase(InstanceID id)
    {
        auto found = map.find(id);
        if (found == map.end())
            return;
        if (!found->second.loadRequested)
            --unrequested;
        // Cleared so that Refind, given a pointer from before the erase, does not take this bucket
        // for the entry.
        found->second.instanceID = 0;
        map.erase(found);
    }
    // The table grows as inserting that many more entries would grow it.
    void Reserve(size_t additional)
    {
        // Resizing can move entries although none is added, so pointers taken earlier have to fail
        // the version check.
        ++layoutVersion;
        map.resize(map.size() + additional);
    }
    // The entry of id: the one given when it is still valid (see
    // layoutVersion), else looked up.
    ActivationEntry* Refind(ActivationEntry* entry, uint64_t version, InstanceID id)
    {
        // The version is compared first: once entries may have moved, the pointer must not even be
        // followed to read its id.
        if (version == layoutVersion && entry->instanceID == id)
            return entry;
        auto found = map.find(id);
        return found != map.end() ? &found->second : nullptr;
    }
    // Looks the ids up one after another and drops the answers: the hash
    // scatters neighbouring ids over the table, and look-ups in a row wait
    // for their cache misses together, so that the work that follows for
    // each id finds its bucket cached.
    void Warm(const InstanceID* ids, size_t count) const
    {
        size_t found = 0;
        // 0 stands for no object, and the other two values are the table's own bucket marks, which
        // must not be looked up.
        for (size_t i = 0; i < count; ++i)
            if (ids[i] != 0 && ids[i] != -1 && ids[i] != -2)
                found += map.find(ids[i]) != map.end() ? 1 : 0;
        // The empty statement claims to use the count, which keeps the compiler from dropping
        // look-ups whose result nobody needs.
        asm volatile("" : : "r"(found));
    }
};

// --- Construction ------------------------------------------------------------

PersistentManager::PersistentManager(FileCacheFactory cacheFactory)
    : m_CacheFactory(cacheFactory), m_Remapper(std::make_unique<InstanceIDRemapper>()),
      m_ActivationQueue(std::make_unique<ActivationQueue>())
{
    g_PersistentManager = this;
    SetPersistentManagerInterface(this);
    InstallAwakeOrderRunner();
}

PersistentManager::~PersistentManager()
{
    {
        Mutex::AutoLock lock(m_Mutex);
        for (PersistentStream& stream : m_Streams)
        {
            KavelDelete(stream.destroyedLocalIDs, kMemSerialization);
            stream.destroyedLocalIDs = nullptr;
            if (stream.reader != nullptr)
                stream.reader->Release();
            stream.reader = nullptr;
        }
        m_Remapper.reset();
        ClearConverters();
    }
    {
        // Objects read but never integrated belong to nobody else.
        Mutex::AutoLock lock(m_IntegrationMutex);
        for (auto& entry : m_ActivationQueue->map)
            Object::DeleteUnregisteredObject(entry.second.object);
        m_ActivationQueue.reset();
    }
    // A manager constructed later may have taken over the globals, so each is cleared only while
    // it still points to this one.
    if (g_PersistentManager == this)
        g_PersistentManager = nullptr;
    if (GetPersistentManagerInterface() == this)
    {
        SetPersistentManagerInterface(nullptr);
        SetAwakeQueueRunner(nullptr);
    }
}

// Grows three containers in step, because one file index addresses all of them. No file is opened
// here; GetStream does that when the stream is first needed.
void PersistentManager::AddStream()
{
    m_Streams.emplace_back();
    m_GlobalToLocalFileIndex.emplace_back();
    m_LocalToGlobalFileIndex.emplace_back();
}

PersistentManager* GetPersistentManagerPtr()
{
    return g_PersistentManager;
}

// The pointer is not checked, so this may only be called while a manager exists. Where that is not
// certain, GetPersistentManagerPtr returns null instead.
PersistentManager& GetPersistentManager()
{
    return *g_PersistentManager;
}

// The manager lives in a block from MallocWithLabel and was built by placement new, so its
// destructor is called by hand and the block freed separately. The asynchronous read manager goes
// last, after the destructor has released the readers that may depend on it.
void CleanupPersistentManager()
{
    PersistentManager* manager = g_PersistentManager;
    if (manager == nullptr)
        return;
    manager->~PersistentManager();
    FreeWithLabel(manager, kMemManager);
    DestroyAsyncReadManager();
}

// --- Streams and paths -------------------------------------------------------

int32_t PersistentManager::RegisterPath(const char* path, bool create)
{
    // A null path is treated as the empty string. With create set that string can get an index
    // like any other, but OpenStream does not open it.
    return InsertPathName(path != nullptr ? path : "", create);
}

// The index must be valid; it is not checked here. The stream returned can still have a null
// reader, which callers have to test, and a failed open is tried again on the next call.
PersistentStream& PersistentManager::GetStream(int32_t index)
{
    PersistentStream& stream = m_Streams[static_cast<size_t>(index)];
    if (stream.reader == nullptr)
        OpenStream(index, stream);
    return stream;
}

// Goes from path to resource images, cache and reader, and sets stream.reader only after
// InitializeRead returned 0. A non-null reader therefore always means a file that was initialized.
bool PersistentManager::OpenStream(int32_t index, PersistentStream& stream)
{
    const std::string path = GetPathName(index);
    if (path.empty())
        return false;
    const std::string resolved = RemapToAbsolutePath(path.c_str());
    // A file that does not exist is not recorded as an error: loadError keeps its value, and a
    // later GetStream looks for the file again.
    if (!FileExists(resolved.c_str()))
        return false;
    // Compared by the registered path, not the resolved one, because a remap can lead the built-in
    // names to any place on disk.
    const bool builtin = StrICmp(path.c_str(), kDefaultResourcesPath) == 0 ||
                         StrICmp(path.c_str(), kEditorResourcesPath) == 0;
    const uint32_t options = builtin ? kBuiltinResourceOption : 0;

    ResourceImage* images[3] = {nullptr, nullptr, nullptr};
    const char* const extensions[2] = {"resG", "res"};
    for (int i = 0; i < 2; ++i)
    {
        // Slot 0 is for resG and slot 1 for res; the third stays null. An image that is missing or
        // cannot be read leaves its slot null and does not stop the file from opening.
        const std::string candidate = AppendPathExtension(resolved, extensions[i]);
        if (FileExists(candidate.c_str()))
            images[i] = ReadResourceImage(candidate);
    }

    CacheReaderBase* cache = m_CacheFactory != nullptr ? m_CacheFactory(resolved.c_str(), kCacheBlockSize) : nullptr;
    if (cache == nullptr)
    {
        // No reader has been given the images yet, so they have to be freed here.
        for (ResourceImage* image : images)
            DeleteResourceImage(image);
        stream.loadError = -1;
        return false;
    }
    SerializedFileReader* reader = KavelNew<SerializedFileReader>(kMemSerialization);
    // From this call on, cache and images are left to the reader: the failure path below releases
    // only the reader.
    stream.loadError = reader->InitializeRead(cache, 0, SIZE_MAX, options, images);
    if (stream.loadError != 0)
    {
        reader->Release();
        return false;
    }
    stream.reader = reader;
    // Comes after the assignment above, because the maps are built from the stream's reader.
    BuildFileIndexMaps(index);
    return true;
}

// Translates between the numbers a file uses for other files and the manager's own indexes. Local
// number 0 is the file itself and external i has number i + 1: for file 5 with externals
// registered as 7 and 9, local numbers 0, 1 and 2 stand for 5, 7 and 9. An external that is
// refused or gets no index keeps its number without an entry, so the numbers after it do not
// shift.
void PersistentManager::BuildFileIndexMaps(int32_t index)
{
    SerializedFileReader* reader = m_Streams[static_cast<size_t>(index)].reader;
    std::map<int32_t, int32_t>& globalToLocal = m_GlobalToLocalFileIndex[static_cast<size_t>(index)];
    std::map<int32_t, int32_t>& localToGlobal = m_LocalToGlobalFileIndex[static_cast<size_t>(index)];
    globalToLocal.clear();
    localToGlobal.clear();
    for (size_t i = 0; i < reader->GetExternalCount(); ++i)
    {
        const FileIdentifier& external = reader->GetExternal(i);
        // Unmapped externals resolve to null references.
        if (reader->IsExternal() && !IsAcceptedBundleExternal(external.pathName.c_str()))
        {
            // The set remembers which paths were reported, so each is logged once however many
            // files name it.
            if (m_ReportedRefusedExternals.insert(external.pathName.c_str()).second)
                LogError(FormatString("Unknown error occurred while loading '%s'.", external.pathName.c_str()));
            continue;
        }
        // An external seen for the first time is registered here but not opened; its file is
        // opened when one of its objects is first asked for.
        const int32_t global = InsertFileIdentifier(external, true);
        if (global < 0)
            continue;
        globalToLocal[global] = static_cast<int32_t>(i + 1);
        localToGlobal[static_cast<int32_t>(i + 1)] = global;
    }
    // Written after the externals, so that a file that lists itself among them is still written as
    // local number 0.
    globalToLocal[index] = 0;
    localToGlobal[0] = index;
}

// freeDestroyedList decides whether destroyed objects come back: while the list is kept,
// FindLoadable goes on hiding them after the file is reopened. The remapper is not touched, so the
// file's objects keep their instance ids across closing and reopening.
void PersistentManager::CloseStream(int32_t index, bool freeDestroyedList)
{
    PersistentStream& stream = m_Streams[static_cast<size_t>(index)];
    if (freeDestroyedList)
    {
        KavelDelete(stream.destroyedLocalIDs, kMemSerialization);
        stream.destroyedLocalIDs = nullptr;
    }
    if (stream.reader != nullptr)
        stream.reader->Release();
    stream.reader = nullptr;
    m_GlobalToLocalFileIndex[static_cast<size_t>(index)].clear();
    m_LocalToGlobalFileIndex[static_cast<size_t>(index)].clear();
}

// Takes no lock itself; GetLoadableLocalIDsAndClassIDs, for one, holds m_Mutex around it. The
// reader still belongs to the stream, and CloseStream releases it.
SerializedFileReader* PersistentManager::GetSerializedFile(const char* path)
{
    const int32_t index = RegisterPath(path, true);
    return index >= 0 ? GetStream(index).reader : nullptr;
}

bool PersistentManager::IsStreamLoaded(const char* path)
{
    Mutex::AutoLock lock(m_Mutex);
    // With create false, asking about an unknown path does not register it, and a known file is
    // not opened by the question.
    const int32_t index = RegisterPath(path, false);
    return index >= 0 && m_Streams[static_cast<size_t>(index)].reader != nullptr;
}

bool PersistentManager::LoadExternalStream(const char* path, const char* diskPath, uint32_t options,
                                           size_t readOffset, int64_t readEnd)
{
    // The content of diskPath is opened under the name path, so references to path are answered
    // from it. An open stream is left as it is and the call fails, since replacing its reader
    // would pull the file away from whoever is using it.
    Mutex::AutoLock lock(m_Mutex);
    const int32_t index = RegisterPath(path, true);
    if (index < 0)
        return false;
    PersistentStream& stream = m_Streams[static_cast<size_t>(index)];
    if (stream.reader != nullptr)
    {
        LogError("Tryng to load a stream which is already loaded.");
        return false;
    }
    if (!FileExists(diskPath))
        return false;
    const std::string absolute = PathToAbsolutePath(diskPath);
    CacheReaderBase* cache = m_CacheFactory != nullptr ? m_CacheFactory(absolute.c_str(), kCacheBlockSize) : nullptr;
    if (cache == nullptr)
    {
        stream.loadError = -1;
        return false;
    }
    SerializedFileReader* reader = KavelNew<SerializedFileReader>(kMemSerialization);
    // A negative end means no limit, the same value OpenStream passes for a whole file.
    const size_t end = readEnd < 0 ? SIZE_MAX : static_cast<size_t>(readEnd);
    stream.loadError = reader->InitializeRead(cache, readOffset, end, options);
    if (stream.loadError != 0)
    {
        reader->Release();
        return false;
    }
    // Must be set before BuildFileIndexMaps, which checks the externals of such files against the
    // accepted places. UnloadUnusedStreams reads it too.
    reader->SetIsExternal(true);
    stream.reader = reader;
    BuildFileIndexMaps(index);
    // A lock of its own lets IsExternalStreamLoaded answer without waiting for m_Mutex, which a
    // load holds from start to end.
    Mutex::AutoLock pathsLock(m_ExternalPathsMutex);
    m_LoadedExternalPaths.insert(path);
    return true;
}

bool PersistentManager::IsExternalStreamLoaded(const char* path)
{
    Mutex::AutoLock lock(m_ExternalPathsMutex);
    return m_LoadedExternalPaths.count(path) != 0;
}

void PersistentManager::UnloadStream(const char* path, bool discardDestroyedList)
{
    Mutex::AutoLock lock(m_Mutex);
    const int32_t index = RegisterPath(path, false);
    if (index < 0 || m_Streams[static_cast<size_t>(index)].reader == nullptr)
        return;
    CloseStream(index, discardDestroyedList);
    Mutex::AutoLock pathsLock(m_ExternalPathsMutex);
    m_LoadedExternalPaths.erase(path);
}

void PersistentManager::UnloadUnusedStreams()
{
    Mutex::AutoLock lock(m_Mutex);
    int closed = 0;
    int kept = 0;
    for (size_t i = 0; i < m_Streams.size(); ++i)
    {
        const PersistentStream& stream = m_Streams[i];
        if (stream.reader == nullptr)
            continue;
        // Both kinds have to stay open. GetStream does not know the disk path, offset and end an
        // external stream was loaded with, and closing a stream here frees its destroyed list,
        // after which the deleted objects could be loaded again.
        if (stream.reader->IsExternal() || (stream.destroyedLocalIDs != nullptr && !stream.destroyedLocalIDs->empty()))
        {
            ++kept;
            continue;
        }
        CloseStream(static_cast<int32_t>(i), true);
        ++closed;
    }
    ConsolePrintf("Unloading %d Unused Serialized files (Serialized files now loaded: %d)\n", closed, kept);
}

namespace
{
bool PathLess(const std::pair<std::string, std::string>& entry, const char* path)
{
    return StrICmp(entry.first.c_str(), path) < 0;
}
} // namespace

// m_PathRemap stays sorted without regard to case, because both look-ups are binary searches with
// PathLess; inserting at the position lower_bound gave keeps that order. A null or empty
// replacement removes the entry, and removing an unknown path does nothing.
void PersistentManager::SetPathRemap(const char* path, const char* replacement)
{
    auto it = std::lower_bound(m_PathRemap.begin(), m_PathRemap.end(), path, &PathLess);
    const bool found = it != m_PathRemap.end() && StrICmp(it->first.c_str(), path) == 0;
    if (replacement == nullptr || replacement[0] == '\0')
    {
        if (found)
            m_PathRemap.erase(it);
        return;
    }
    if (found)
        it->second = replacement;
    else
        m_PathRemap.emplace(it, path, replacement);
}

std::string PersistentManager::RemapToAbsolutePath(const char* path)
{
    auto it = std::lower_bound(m_PathRemap.begin(), m_PathRemap.end(), path, &PathLess);
    // The replacement is returned exactly as it was set, without being made absolute.
    if (it != m_PathRemap.end() && StrICmp(it->first.c_str(), path) == 0)
        return it->second;
    // Each mounted handler decides what is absolute: "archive:/" and "mem:/"
    // paths must not be joined to the current directory.
    return PathToAbsolutePath(path);
}

// Opens the file if it is not open yet, so asking can itself cause the load attempt. An empty
// string is not proof of success: it is also the answer when the file does not exist and no error
// was recorded for it.
std::string PersistentManager::GetLoadError(const char* path)
{
    const int32_t index = RegisterPath(path, true);
    if (index < 0)
        return FormatString("Unknown error occurred while loading '%s'.", path);
    const PersistentStream& stream = GetStream(index);
    if (stream.reader == nullptr && stream.loadError == 1)
        return FormatString("Failed to load '%s' because its serialized file version is higher than what this "
                            "version of Kavel supports.",
                            path);
    if (stream.reader == nullptr && stream.loadError == -1)
        return FormatString("Unknown error occurred while loading '%s'.", path);
    return std::string();
}

// --- Instance ids --------------------------------------------------------------

InstanceID PersistentManager::InstanceIDForPathAndLocalID(const char* path, int64_t localID)
{
    Mutex::AutoLock lock(m_Mutex);
    const int32_t index = RegisterPath(path, true);
    // The id is handed out without opening the file, so having one does not show that the object
    // exists.
    return index >= 0 ? m_Remapper->GetOrCreateInstanceID({index, localID}) : 0;
}

bool PersistentManager::InstanceIDToSerializedObjectIdentifier(InstanceID id, SerializedObjectIdentifier& identifier)
{
    Mutex::AutoLock lock(m_Mutex);
    return m_Remapper->InstanceIDToIdentifier(id, identifier);
}

// Gives -1 for an unknown id, a file that cannot be opened, a local id the file lacks and a
// destroyed object. The first question about a file opens it.
int32_t PersistentManager::GetSerializedClassID(InstanceID id)
{
    Mutex::AutoLock lock(m_Mutex);
    SerializedObjectIdentifier identifier;
    return m_Remapper->InstanceIDToIdentifier(id, identifier) ? GetStoredClassID(identifier) : -1;
}

void PersistentManager::GetSerializedIdentifiersAndClassIDs(const InstanceID* ids, size_t count,
                                                            SerializedObjectIdentifier* identifiers,
                                                            int32_t* classIDs)
{
    // Looked up in ascending id order: a shuffled list would miss the cache on
    // nearly every step through the files' object tables.
    // Each key of an unsorted list is the id (order-preserving as unsigned)
    // above its position; a list too long for 32 position bits is taken as
    // it stands.
    dynamic_array<uint64_t> order(kMemTempAlloc);
    const bool ascending = count > UINT32_MAX || std::is_sorted(ids, ids + count);
    if (!ascending)
    {
        order.resize_uninitialized(count);
        // Flipping the sign bit makes the unsigned order match the signed one: -1 becomes
        // 0x7FFFFFFF and 0 becomes 0x80000000. Id 6 at position 2 gives the key
        // 0x8000000600000002.
        for (size_t i = 0; i < count; ++i)
            order[i] = static_cast<uint64_t>(static_cast<uint32_t>(ids[i]) ^ 0x80000000u) << 32 | i;
        std::sort(order.begin(), order.end());
    }

    Mutex::AutoLock lock(m_Mutex);
    for (size_t n = 0; n < count; ++n)
    {
        // The low half of the key is the place in the caller's arrays, so each result lands beside
        // its own id whatever the order of the look-ups.
        const size_t i = ascending ? n : static_cast<size_t>(order[n] & 0xFFFFFFFFu);
        classIDs[i] = m_Remapper->InstanceIDToIdentifier(ids[i], identifiers[i]) ? GetStoredClassID(identifiers[i]) : -1;
    }
}

int32_t PersistentManager::GetStoredClassID(const SerializedObjectIdentifier& identifier)
{
    int32_t classID = -1;
    FindLoadable(identifier.serializedFileIndex, identifier.localIdentifierInFile, classID);
    return classID;
}

int32_t PersistentManager::GetClassIDForPathAndLocalID(const char* path, int64_t localID)
{
    Mutex::AutoLock lock(m_Mutex);
    const int32_t index = RegisterPath(path, true);
    if (index < 0)
        return -1;
    return GetStoredClassID({index, localID});
}

SerializedFileReader* PersistentManager::GetReaderForObject(int32_t fileIndex, int64_t localID)
{
    int32_t classID = -1;
    return FindLoadable(fileIndex, localID, classID);
}

// The common test for whether an object can be read: the index is valid, the file opens and lists
// the local id, and the id is not among the destroyed ones. An invalid index returns before
// classID is written, which is why the callers preset it to -1. The caller holds m_Mutex.
SerializedFileReader* PersistentManager::FindLoadable(int32_t fileIndex, int64_t localID, int32_t& classID)
{
    if (fileIndex < 0 || static_cast<size_t>(fileIndex) >= m_Streams.size())
        return nullptr;
    PersistentStream& stream = GetStream(fileIndex);
    if (stream.reader == nullptr || !stream.reader->GetObjectInfo(localID, &classID, nullptr, nullptr) ||
        ContainsLocalID(stream.destroyedLocalIDs, localID))
    {
        // GetObjectInfo has already filled in the class when the object turns out to be destroyed,
        // so it is taken back here.
        classID = -1;
        return nullptr;
    }
    return stream.reader;
}

SerializedFileReader* PersistentManager::GetReaderForInstanceID(InstanceID id, SerializedObjectIdentifier& identifier)
{
    if (!m_Remapper->InstanceIDToIdentifier(id, identifier))
        return nullptr;
    return GetReaderForObject(identifier.serializedFileIndex, identifier.localIdentifierInFile);
}

// Resolves a reference as written in file namespaceStream. pathID 0 is the null reference and
// fileID 0 the file itself; other numbers go through the file's map. If file 5 maps local number 2
// to 9, the reference {2, 40} becomes the id of object 40 in file 9. A number without an entry,
// such as a refused external, gives 0. The caller holds m_Mutex.
InstanceID PersistentManager::LocalReferenceToInstanceID(const SerializedReference& reference, int32_t namespaceStream)
{
    if (reference.pathID == 0 || namespaceStream < 0 || static_cast<size_t>(namespaceStream) >= m_Streams.size())
        return 0;
    int32_t global = namespaceStream;
    if (reference.fileID != 0)
    {
        const std::map<int32_t, int32_t>& localToGlobal = m_LocalToGlobalFileIndex[static_cast<size_t>(namespaceStream)];
        auto found = localToGlobal.find(reference.fileID);
        if (found == localToGlobal.end())
            return 0;
        global = found->second;
    }
    return m_Remapper->GetOrCreateInstanceID({global, reference.pathID});
}

InstanceID PersistentManager::SerializedReferenceToInstanceID(const SerializedReference& reference)
{
    // A read of this manager on this thread already holds the lock: every
    // reference of the object it reads comes here.
    if (t_ReadingUnderLock == this)
        return LocalReferenceToInstanceID(reference, m_ActiveReadStream);
    Mutex::AutoLock lock(m_Mutex);
    return LocalReferenceToInstanceID(reference, m_ActiveReadStream);
}

// The opposite direction, for the file whose index is in m_ActiveWriteStream. An id that is 0 or
// unknown to the remapper, or a missing write stream, gives an empty reference.
SerializedReference PersistentManager::InstanceIDToLocalReference(InstanceID id)
{
    Mutex::AutoLock lock(m_Mutex);
    SerializedObjectIdentifier identifier;
    const int32_t ns = m_ActiveWriteStream;
    if (id == 0 || ns < 0 || static_cast<size_t>(ns) >= m_Streams.size() ||
        !m_Remapper->InstanceIDToIdentifier(id, identifier))
        return SerializedReference{};
    std::map<int32_t, int32_t>& globalToLocal = m_GlobalToLocalFileIndex[static_cast<size_t>(ns)];
    auto found = globalToLocal.find(identifier.serializedFileIndex);
    if (found != globalToLocal.end())
        return SerializedReference{found->second, identifier.localIdentifierInFile};
    SerializedFileReader* reader = m_Streams[static_cast<size_t>(ns)].reader;
    if (reader == nullptr)
        return SerializedReference{};
    FileIdentifier external;
    external.pathName = GetPathName(identifier.serializedFileIndex).c_str();
    reader->AddExternalRef(external);
    // Externals are numbered from 1, so the count after adding is the new one's number: with two
    // already there it becomes 3. Both maps learn it, and the next reference to the same file
    // finds it instead of adding it again.
    const int32_t local = static_cast<int32_t>(reader->GetExternalCount());
    globalToLocal[identifier.serializedFileIndex] = local;
    m_LocalToGlobalFileIndex[static_cast<size_t>(ns)][local] = identifier.serializedFileIndex;
    return SerializedReference{local, identifier.localIdentifierInFile};
}

bool PersistentManager::ClearInstanceIDsOfFile(const char* path)
{
    Mutex::AutoLock lock(m_Mutex);
    const int32_t index = RegisterPath(path, false);
    if (index < 0)
        return false;
    // Live objects keep the ids they have, but these no longer lead to the file. Asking for the
    // same objects later hands out new ids.
    m_Remapper->RemoveFile(index);
    return true;
}

void PersistentManager::GetLoadedInstanceIDsAtPath(const char* path, std::set<InstanceID>& ids)
{
    Mutex::AutoLock lock(m_Mutex);
    const int32_t index = RegisterPath(path, false);
    if (index < 0)
        return;
    std::vector<InstanceID> fileIDs;
    m_Remapper->GetInstanceIDsOfFile(index, fileIDs);
    // The id map is locked once for the whole list. Objects that are not registered in it yet,
    // such as those still waiting in the activation queue, are not reported.
    Object::LockIDMap();
    for (InstanceID id : fileIDs)
        if (Object::FindInIDMap(id) != nullptr)
            ids.insert(id);
    Object::UnlockIDMap();
}

void PersistentManager::GetLoadableLocalIDsAndClassIDs(const char* path, dynamic_array<int64_t>& localIDs,
                                                       dynamic_array<int32_t>& classIDs)
{
    GetLoadableLocalIDs(path, localIDs);
    Mutex::AutoLock lock(m_Mutex);
    SerializedFileReader* reader = GetSerializedFile(path);
    // One class id is added for every entry of localIDs, including any that were there before the
    // call, so the two lists match by position when both arrive empty.
    for (int64_t localID : localIDs)
        classIDs.push_back(reader != nullptr ? reader->GetClassID(localID) : -1);
}

void PersistentManager::GetLoadableLocalIDs(const char* path, dynamic_array<int64_t>& localIDs)
{
    Mutex::AutoLock lock(m_Mutex);
    const int32_t index = RegisterPath(path, true);
    if (index < 0)
        return;
    const PersistentStream& stream = GetStream(index);
    if (stream.reader == nullptr)
        return;
    dynamic_array<int64_t> all(kMemTempAlloc);
    stream.reader->GetObjectsWithFactory(all);
    // Results are appended to the caller's list, and objects destroyed since the file was written
    // are left out.
    for (int64_t localID : all)
        if (!ContainsLocalID(stream.destroyedLocalIDs, localID))
            localIDs.push_back(localID);
}

bool PersistentManager::IsObjectAvailable(InstanceID id)
{
    Mutex::AutoLock lock(m_Mutex);
    SerializedObjectIdentifier identifier;
    // May open the file, but neither produces nor reads the object: the answer comes from the
    // file's object table and the registered class.
    SerializedFileReader* reader = GetReaderForInstanceID(id, identifier);
    if (reader == nullptr)
        return false;
    const ClassType* type = Object::GetClassType(reader->GetClassID(identifier.localIdentifierInFile));
    return type != nullptr && type->factory != nullptr && !type->isAbstract;
}

// Cuts the tie between an id and its object in a file. With kDestroyFromFile and an open file, the
// local id joins the destroyed list and FindLoadable refuses it from then on; otherwise the object
// can be loaded again, under a new id. A live object that is already not persistent ends the call
// early.
void PersistentManager::MakeObjectUnpersistent(InstanceID id, int32_t mode)
{
    Object::LockIDMap();
    Object* live = Object::FindInIDMap(id);
    // Released before m_Mutex is taken, since other methods lock the id map while they hold
    // m_Mutex.
    Object::UnlockIDMap();
    if (live != nullptr && !live->IsPersistent())
        return;
    Mutex::AutoLock lock(m_Mutex);
    SerializedObjectIdentifier identifier;
    if (m_Remapper->InstanceIDToIdentifier(id, identifier))
    {
        PersistentStream& stream = m_Streams[static_cast<size_t>(identifier.serializedFileIndex)];
        if (mode == kDestroyFromFile && stream.reader != nullptr)
        {
            if (stream.destroyedLocalIDs == nullptr)
                stream.destroyedLocalIDs = KavelNew<dynamic_array<int64_t>>(kMemSerialization, kMemSerialization);
            stream.destroyedLocalIDs->push_back(identifier.localIdentifierInFile);
        }
        m_Remapper->RemoveInstanceID(id);
    }
    if (live != nullptr)
        live->SetIsPersistent(false);
}

// --- Loading -----------------------------------------------------------------

ActivationEntry* PersistentManager::FindEntry(InstanceID id)
{
    // These two ids are the table's bucket marks and may not be looked up. The caller holds
    // m_IntegrationMutex, and the pointer returned is good only until the lock is dropped or an
    // insert, reserve or reset moves the entries.
    if (id == -1 || id == -2)
        return nullptr;
    auto found = m_ActivationQueue->map.find(id);
    return found != m_ActivationQueue->map.end() ? &found->second : nullptr;
}

size_t PersistentManager::GetActivationQueueSize()
{
    Mutex::AutoLock lock(m_IntegrationMutex);
    return m_ActivationQueue->map.size();
}

// Creates the object without its data, which a later ReadEntryObject fills in. The caller holds
// m_Mutex for the reader and the remapper, and m_IntegrationMutex for the search of the queue.
// Null means that the file does not list the object or its class cannot be created.
Object* PersistentManager::ProduceObject(SerializedFileReader& reader, int32_t fileIndex, int64_t localID,
                                         InstanceID id)
{
    int32_t classID = 0;
    LocalSerializedObjectIdentifier script{-1, 0};
    MemLabelId label = kMemBaseObject;
    if (!reader.GetObjectInfo(localID, &classID, &script, &label))
        return nullptr;
    Object* object = Object::Produce(classID, id, label, kCreateObjectFromNonMainThread);
    if (object == nullptr)
    {
        LogError(FormatString("Could not produce class with ID %d.\nThis could be caused by a class being stripped "
                              "from the build even though it is needed. Try disabling 'Strip Engine Code' in Player "
                              "Settings.",
                              classID));
        return nullptr;
    }
    if (script.localIdentifierInFile != 0 && classID == kMonoBehaviourClass)
    {
        // The script is named by the file's own local numbers, so it has to be resolved in the
        // namespace of fileIndex.
        const InstanceID scriptID = LocalReferenceToInstanceID(
            SerializedReference{script.localSerializedFileIndex, script.localIdentifierInFile}, fileIndex);
        Object* scriptObject = nullptr;
        // The script may come from the same load and not be integrated yet, so the queue is
        // searched before the id map. If neither holds an object of the script class, the hook
        // still gets the script's id, with a null object.
        ActivationEntry* queued = FindEntry(scriptID);
        if (queued != nullptr && queued->object != nullptr && queued->object->GetClassID() == kMonoScriptClass)
            scriptObject = queued->object;
        else
        {
            Object::LockIDMap();
            Object* live = Object::FindInIDMap(scriptID);
            Object::UnlockIDMap();
            if (live != nullptr && live->GetClassID() == kMonoScriptClass)
                scriptObject = live;
        }
        if (g_ScriptHooks.rebuildScriptInstance != nullptr)
            g_ScriptHooks.rebuildScriptInstance(object, scriptID, scriptObject);
    }
    return object;
}

ActivationEntry* PersistentManager::GetOrProduceActivationEntry(SerializedFileReader& reader, int32_t fileIndex,
                                                                int64_t localID, InstanceID id, bool loadRequested)
{
    // There is one object per id: if a reference has already caused it to be produced, that same
    // object is filled now, and pointers to it stay right. With loadRequested false a new entry
    // only waits for LoadRemainingPreallocated.
    if (ActivationEntry* existing = FindEntry(id))
    {
        if (loadRequested)
            m_ActivationQueue->MarkRequested(*existing);
        return existing;
    }
    Object* object = ProduceObject(reader, fileIndex, localID, id);
    if (object == nullptr)
        return nullptr;
    ActivationEntry entry;
    entry.instanceID = id;
    entry.object = object;
    entry.loadRequested = loadRequested;
    return &m_ActivationQueue->Insert(entry);
}

// entry is the caller's copy, so the result is written to the queue by id and does not show in the
// copy. The queue lock is taken only after the read, which leaves the queue usable for other
// threads in the meantime.
void PersistentManager::ReadIntoEntry(SerializedFileReader& reader, int32_t fileIndex, int64_t localID,
                                      ActivationEntry& entry, bool persistent)
{
    // The entry may move while the read queues referenced objects: keep the key.
    const InstanceID id = entry.instanceID;
    Object* object = entry.object;
    const EntryRead read = ReadEntryObject(reader, fileIndex, localID, *object, persistent);
    Mutex::AutoLock lock(m_IntegrationMutex);
    CompleteEntry(id, *object, read);
}

PersistentManager::EntryRead PersistentManager::ReadEntryObject(SerializedFileReader& reader, int32_t fileIndex,
                                                                int64_t localID, Object& object, bool persistent)
{
    EntryRead read;
    // Names the file whose local numbers the references in this object use;
    // SerializedReferenceToInstanceID resolves them against it. It goes back to -1 afterwards,
    // because ReadObject takes any other value for a read in progress.
    m_ActiveReadStream = fileIndex;
    // Loading mode on every thread: a reference met while reading produces its
    // object for a later read instead of loading it in the middle of this one,
    // which would be refused as a recursive read and leave the reference null.
    // Every caller holds m_Mutex.
    const PersistentManager* outer = t_ReadingUnderLock;
    t_ReadingUnderLock = this;
    reader.ReadObject(localID, 1, persistent, &read.tree, &read.converted, object);
    // Restored rather than cleared, since this read may be running inside a read of another
    // manager on the same thread.
    t_ReadingUnderLock = outer;
    m_ActiveReadStream = -1;
    return read;
}

void PersistentManager::CompleteEntry(InstanceID id, Object& object, const EntryRead& read)
{
    CompleteEntry(object, read, FindEntry(id));
}

void PersistentManager::CompleteEntry(Object& object, const EntryRead& read, ActivationEntry* done)
{
    // Runs before completed is set, because IntegrateIfLoaded and GetCompletedFromActivationQueue
    // hand the object out as soon as they see that flag. A null done means the entry has left the
    // queue; then there is nothing to mark.
    object.AwakeAfterLoadThreaded();
    if (done != nullptr)
    {
        done->typeTree = read.tree;
        done->didConvert = read.converted;
        done->completed = true;
    }
}

// The caller holds m_Mutex. An entry that was already requested is returned as it stands, so its
// data may not be complete yet. One that was only produced for a reference is read now, into the
// existing object.
Object* PersistentManager::LoadObjectLocked(InstanceID id)
{
    {
        Mutex::AutoLock lock(m_IntegrationMutex);
        if (ActivationEntry* entry = FindEntry(id); entry != nullptr && entry->loadRequested)
            return entry->object;
    }
    SerializedObjectIdentifier identifier;
    SerializedFileReader* reader = GetReaderForInstanceID(id, identifier);
    if (reader == nullptr)
        return nullptr;
    ActivationEntry entry;
    {
        Mutex::AutoLock lock(m_IntegrationMutex);
        ActivationEntry* produced = GetOrProduceActivationEntry(*reader, identifier.serializedFileIndex,
                                                                identifier.localIdentifierInFile, id, true);
        if (produced == nullptr)
            return nullptr;
        // Copied while the lock is held, because the entry can move as soon as other entries are
        // inserted.
        entry = *produced;
    }
    ReadIntoEntry(*reader, identifier.serializedFileIndex, identifier.localIdentifierInFile, entry,
                  !m_Remapper->IsInRange(identifier));
    return entry.object;
}

Object* PersistentManager::ReadObject(InstanceID id)
{
    // Locked by hand: IntegrateIfLoaded takes this lock over and releases it on every path. It has
    // to be free again before m_Mutex is taken, or the two would be locked in the opposite order
    // to the loads.
    m_IntegrationMutex.Lock();
    if (Object* integrated = IntegrateIfLoaded(id))
        return integrated;

    Mutex::AutoLock lock(m_Mutex);
    // Other threads are kept out by m_Mutex, so a value other than -1 means that this very thread
    // is inside a read and has come back here.
    if (m_ActiveReadStream != -1)
    {
        LogError("Recursive Serialization is not supported. You can't dereference a PPtr while loading. (Constructors "
                 "of C# classes may not load objects either. See stacktrace.)");
        return nullptr;
    }
    Object* object = LoadObjectLocked(id);
    // The object may refer to others that were only produced so far. These are read as well, and
    // then all of them are registered and awakened, the requested object included.
    if (object != nullptr)
        LoadAndIntegrateAllPending();
    return object;
}

// Entered with m_IntegrationMutex held and left with it released. The object leaves the queue and
// enters the id map under that one lock, so a thread that checks both places while holding it
// cannot miss the object. Awakening comes after the unlock, so that it can use the queue itself.
Object* PersistentManager::IntegrateIfLoaded(InstanceID id)
{
    ActivationEntry* entry = FindEntry(id);
    if (entry == nullptr || !entry->completed || entry->object == nullptr)
    {
        m_IntegrationMutex.Unlock();
        return nullptr;
    }
    Object* object = entry->object;
    m_ActivationQueue->Erase(id);
    Object::LockIDMap();
    Object::RegisterInstanceIDLockHeld(object);
    Object::UnlockIDMap();
    m_IntegrationMutex.Unlock();
    object->CheckConsistency();
    object->AwakeAfterLoad(kAwakeFromLoad);
    return object;
}

// Gives a reference an object to point at without reading it: the live one, the queued one, or a
// new one whose entry stays unrequested until LoadRemainingPreallocated reads it.
Object* PersistentManager::PreallocateObject(InstanceID id)
{
    if (id == 0)
        return nullptr;
    Object::LockIDMap();
    Object* live = Object::FindInIDMap(id);
    Object::UnlockIDMap();
    if (live != nullptr)
        return live;
    {
        Mutex::AutoLock lock(m_IntegrationMutex);
        if (ActivationEntry* entry = FindEntry(id))
            return entry->object;
    }
    // The queue lock was dropped above so that m_Mutex can be taken first and the queue locked
    // again inside it. Another thread may have queued the object in between, which
    // GetOrProduceActivationEntry checks for.
    Mutex::AutoLock lock(m_Mutex);
    SerializedObjectIdentifier identifier;
    SerializedFileReader* reader = GetReaderForInstanceID(id, identifier);
    if (reader == nullptr)
        return nullptr;
    Mutex::AutoLock integrationLock(m_IntegrationMutex);
    ActivationEntry* entry = GetOrProduceActivationEntry(*reader, identifier.serializedFileIndex,
                                                         identifier.localIdentifierInFile, id, false);
    return entry != nullptr ? entry->object : nullptr;
}

Object* PersistentManager::GetCompletedFromActivationQueue(InstanceID id)
{
    Mutex::AutoLock lock(m_IntegrationMutex);
    ActivationEntry* entry = FindEntry(id);
    return entry != nullptr && entry->completed ? entry->object : nullptr;
}

// Overwrites with 0 each id whose object is already queued or live; the loading loops pass over
// zeros. With newAbove 100 and ids 98 and 102, only 98 is looked for.
void PersistentManager::SkipAlreadyLoaded(InstanceID* ids, size_t count, InstanceID newAbove)
{
    // An id handed out after newAbove is in neither place: only older ids
    // are looked for.
    if (std::none_of(ids, ids + count, [newAbove](InstanceID id) { return id != 0 && id <= newAbove; }))
        return;
    Mutex::AutoLock lock(m_IntegrationMutex);
    std::vector<InstanceID> queued;
    queued.reserve(m_ActivationQueue->map.size());
    for (const auto& entry : m_ActivationQueue->map)
        queued.push_back(entry.first);
    std::sort(queued.begin(), queued.end());
    // Taken while the queue lock is still held, so that an object on its way from the queue to the
    // id map is found in one of them.
    Object::LockIDMap();
    for (size_t i = 0; i < count; ++i)
        if (ids[i] != 0 && ids[i] <= newAbove &&
            (std::binary_search(queued.begin(), queued.end(), ids[i]) || Object::FindInIDMap(ids[i]) != nullptr))
            ids[i] = 0;
    Object::UnlockIDMap();
}

// Reads the objects that were produced only because something refers to them. It repeats because
// such a read can produce more: if A refers to B and B to C, the first pass reads B, which queues
// C, and the second reads C. The caller holds m_Mutex.
void PersistentManager::LoadRemainingPreallocated()
{
    for (;;)
    {
        std::vector<InstanceID> pending;
        {
            Mutex::AutoLock lock(m_IntegrationMutex);
            if (m_ActivationQueue->unrequested == 0)
                return;
            for (const auto& entry : m_ActivationQueue->map)
                if (!entry.second.loadRequested)
                    pending.push_back(entry.first);
        }
        if (pending.empty())
            return;
        // Works on copied ids without the queue lock, since each read may insert entries and move
        // the others.
        for (InstanceID id : pending)
            if (LoadObjectLocked(id) == nullptr)
            {
                // Not readable any more: mark it so that the loop ends; the
                // produced object is integrated unread.
                Mutex::AutoLock lock(m_IntegrationMutex);
                if (ActivationEntry* entry = FindEntry(id))
                    m_ActivationQueue->MarkRequested(*entry);
            }
    }
}

void PersistentManager::LoadObjectsThreaded(const InstanceID* ids, int32_t count, LoadProgress& progress)
{
    if (count <= 0 || ids == nullptr)
        return;
    Mutex::AutoLock lock(m_Mutex);
    std::vector<InstanceID> pending(ids, ids + count);
    SkipAlreadyLoaded(pending.data(), pending.size());
    for (InstanceID id : pending)
    {
        // Skipped and unreadable ids are counted too; otherwise the progress would stop short of
        // its total.
        progress.Step();
        if (id == 0)
            continue;
        SerializedObjectIdentifier identifier;
        SerializedFileReader* reader = GetReaderForInstanceID(id, identifier);
        if (reader == nullptr)
            continue;
        ActivationEntry entry;
        {
            Mutex::AutoLock integrationLock(m_IntegrationMutex);
            ActivationEntry* produced = GetOrProduceActivationEntry(*reader, identifier.serializedFileIndex,
                                                                    identifier.localIdentifierInFile, id, true);
            if (produced == nullptr)
                continue;
            entry = *produced;
        }
        ReadIntoEntry(*reader, identifier.serializedFileIndex, identifier.localIdentifierInFile, entry,
                      !m_Remapper->IsInRange(identifier));
        progress.Notify(entry.object);
    }
    // The list names only some of the objects; those they refer to are still waiting unread in the
    // queue.
    LoadRemainingPreallocated();
}

// Maps a file's local ids to instance ids, then produces and reads the objects one by one, leaving
// them in the queue for integration. Returns 1 when the file cannot be opened and 0 otherwise,
// even if single objects could not be produced. The caller's instanceIDs receive the ids.
int32_t PersistentManager::LoadFileThreaded(const char* path, const int64_t* localIDs, InstanceID* instanceIDs,
                                            int32_t count, bool reserveRange, LoadProgress& progress)
{
    Mutex::AutoLock lock(m_Mutex);
    const int32_t index = RegisterPath(path, true);
    if (index < 0)
        return 1;
    SerializedFileReader* reader = GetStream(index).reader;
    if (reader == nullptr)
        return 1;

    dynamic_array<int64_t> allLocalIDs(kMemTempAlloc);
    // -1 asks for every loadable object. The caller cannot know the length in advance, so its id
    // array is not used and the total is raised here; with an explicit list the total is left to
    // the caller.
    if (count == -1)
    {
        GetLoadableLocalIDs(path, allLocalIDs);
        localIDs = allLocalIDs.data();
        count = static_cast<int32_t>(allLocalIDs.size());
        progress.totalItems += static_cast<float>(count);
        instanceIDs = nullptr;
    }
    if (count <= 0 || localIDs == nullptr)
    {
        m_ActiveReadStream = -1;
        return 0;
    }
    std::vector<InstanceID> ownIDs;
    if (instanceIDs == nullptr)
    {
        ownIDs.assign(static_cast<size_t>(count), 0);
        instanceIDs = ownIDs.data();
    }

    {
        // Room for the whole list at once rather than doubling along the way.
        Mutex::AutoLock integrationLock(m_IntegrationMutex);
        m_ActivationQueue->Reserve(static_cast<size_t>(count));
    }
    // Taken before this load hands out ids: anything above it is new. If it is 100 and the file
    // was never mapped, the ids start at 102 and SkipAlreadyLoaded returns without searching.
    const InstanceID highestBefore = m_Remapper->GetHighestInstanceID();
    if (reserveRange)
        m_Remapper->ReserveRange(index, localIDs, static_cast<size_t>(count));
    else
        m_Remapper->Reserve(static_cast<size_t>(count));
    for (int32_t i = 0; i < count; ++i)
        instanceIDs[i] = m_Remapper->GetOrCreateInstanceID({index, localIDs[i]});
    // Remembered before SkipAlreadyLoaded puts zeros into the array, because references to objects
    // that are already loaded still need their ids.
    if (!reserveRange)
        m_Remapper->RememberRun(index, localIDs, instanceIDs, static_cast<size_t>(count));
    // Afterwards the caller's array holds 0 for each object that was already queued or live.
    if (!reserveRange)
        SkipAlreadyLoaded(instanceIDs, static_cast<size_t>(count), highestBefore);

    // m_IntegrationMutex is held from one object's completion to the next
    // one's production, and let go for each read and for the progress
    // callbacks (which may do anything): one lock per object instead of two.
    constexpr int32_t kWarmRun = 16;
    bool integrationLocked = false;
    for (int32_t i = 0; i < count; ++i)
    {
        if (!integrationLocked)
            m_IntegrationMutex.Lock();
        integrationLocked = true;
        // Every 16th round looks up the next 16 ids, or as many as are left: with 20 objects, 16
        // at i = 0 and 4 at i = 16. The queue lock is held at this point, as the look-ups require.
        if (i % kWarmRun == 0)
            m_ActivationQueue->Warm(instanceIDs + i, static_cast<size_t>(std::min(kWarmRun, count - i)));
        progress.Step();
        const InstanceID id = instanceIDs[i];
        if (id == 0)
            continue;
        ActivationEntry* produced = GetOrProduceActivationEntry(*reader, index, localIDs[i], id, true);
        // A local id listed twice yields the same entry, which is completed the second time and
        // not read again. This and the other skips keep the lock for the next round, which
        // integrationLocked records.
        if (produced == nullptr || produced->completed)
            continue;
        Object* object = produced->object;
        // Noted under the lock together with the pointer. If the read inserts other entries,
        // Refind sees a changed version and looks the id up again.
        const uint64_t layout = m_ActivationQueue->layoutVersion;
        m_IntegrationMutex.Unlock();
        const EntryRead read =
            ReadEntryObject(*reader, index, localIDs[i], *object, !m_Remapper->IsInRange({index, localIDs[i]}));
        m_IntegrationMutex.Lock();
        CompleteEntry(*object, read, m_ActivationQueue->Refind(produced, layout, id));
        if (!progress.callbacks.empty())
        {
            // The flag tells the next round, or the end of the loop, that the lock is no longer
            // held.
            m_IntegrationMutex.Unlock();
            integrationLocked = false;
            progress.Notify(object);
        }
    }
    if (integrationLocked)
        m_IntegrationMutex.Unlock();
    m_ActiveReadStream = -1;
    // Must come before EndRange: objects that were only produced so far may lie in the range, and
    // their ids lead to identifiers only while it is active.
    LoadRemainingPreallocated();
    m_Remapper->EndRange();
    m_Remapper->ForgetRun();
    return 0;
}

int32_t PersistentManager::LoadFileCompletely(const char* path)
{
    Mutex::AutoLock lock(m_Mutex);
    LoadProgress progress;
    // m_Mutex stays locked across reading and integrating, so no other load can start in between.
    const int32_t result = LoadFileThreaded(path, nullptr, nullptr, -1, false, progress);
    IntegrateAllThreadedObjects();
    return result;
}

void PersistentManager::LoadObjects(const InstanceID* ids, int32_t count)
{
    Mutex::AutoLock lock(m_Mutex);
    LoadProgress progress;
    LoadObjectsThreaded(ids, count, progress);
    IntegrateAllThreadedObjects();
}

// Reads the stored data into the existing object, which keeps its address and instance id, so
// references to it stay valid. The id must still be mapped and the object must not have been
// destroyed in its file.
bool PersistentManager::ReloadFromDisk(Object* object)
{
    if (object == nullptr)
        return false;
    Mutex::AutoLock lock(m_Mutex);
    const InstanceID id = object->GetInstanceID();
    SerializedObjectIdentifier identifier;
    if (!m_Remapper->InstanceIDToIdentifier(id, identifier))
    {
        LogError("Trying to reload asset from disk that is not stored on disk", id);
        return false;
    }
    SerializedFileReader* reader = GetReaderForObject(identifier.serializedFileIndex, identifier.localIdentifierInFile);
    if (reader == nullptr)
    {
        LogError("Trying to reload asset but can't find object on disk", id);
        return false;
    }
    m_ActiveReadStream = identifier.serializedFileIndex;
    reader->ReadObject(identifier.localIdentifierInFile, 1, true, nullptr, nullptr, *object);
    object->AwakeAfterLoadThreaded();
    // Reset before the object is awakened, because ReadObject refuses to work while a read is
    // marked active.
    m_ActiveReadStream = -1;
    object->CheckConsistency();
    object->AwakeAfterLoad(kAwakeFromLoad);
    // References met during the read may have produced objects that are still empty; they are
    // filled and integrated here.
    LoadAndIntegrateAllPending();
    return true;
}

void PersistentManager::IntegrateAllThreadedObjects()
{
    AwakeOrderQueue queue(kMemTempAlloc);
    {
        Mutex::AutoLock lock(m_IntegrationMutex);
        // Added in id order, which is the order a load produced the objects
        // in: the passes over them then walk their memory forwards instead
        // of in the queue's hash order.
        dynamic_array<AwakeOrderQueue::Item> queued(kMemTempAlloc);
        queued.reserve(m_ActivationQueue->map.size());
        for (const auto& entry : m_ActivationQueue->map)
            if (entry.second.object != nullptr)
                queued.push_back(AwakeOrderQueue::Item{entry.second.object, entry.first, 0});
        AwakeOrderQueue::SortByInstanceID(queued);
        AwakeOrderQueue::VisitPrefetched(queued,
                                         [&queue](const AwakeOrderQueue::Item& item) { queue.Add(*item.object); });
        // The objects have been moved to the local queue, so the table can start afresh. From here
        // on that queue is the only list of them.
        m_ActivationQueue->Reset();
        // Registered before the queue lock is dropped so that a lookup from
        // another thread finds each object in one place or the other.
        queue.RegisterAll();
    }
    // Awakened after the lock is dropped, so that the objects can load or look up others while
    // they wake.
    queue.AwakeSortedByInstanceID();
}

void PersistentManager::LoadAndIntegrateAllPending()
{
    Mutex::AutoLock lock(m_Mutex);
    // Awakening can queue further objects, so reading and integrating repeat until the queue is
    // found empty under its lock.
    for (;;)
    {
        LoadRemainingPreallocated();
        IntegrateAllThreadedObjects();
        Mutex::AutoLock integrationLock(m_IntegrationMutex);
        if (m_ActivationQueue->map.empty())
            return;
    }
}

// Moves the chosen objects into the caller's queue without registering or awakening them, which is
// then up to the caller. Ids that are not queued are passed over.
void PersistentManager::ExtractActivationEntries(const InstanceID* ids, int32_t count, AwakeOrderQueue& queue)
{
    Mutex::AutoLock lock(m_IntegrationMutex);
    for (int32_t i = 0; i < count; ++i)
    {
        ActivationEntry* entry = FindEntry(ids[i]);
        if (entry == nullptr)
            continue;
        if (entry->object != nullptr)
            queue.Add(*entry->object);
        m_ActivationQueue->Erase(ids[i]);
    }
}

void PersistentManager::CollectQueuedInstanceIDs(dynamic_array<InstanceID>& ids)
{
    Mutex::AutoLock lock(m_IntegrationMutex);
    AwakeOrderQueue queue(kMemTempAlloc);
    for (const auto& entry : m_ActivationQueue->map)
        if (entry.second.object != nullptr)
            queue.Add(*entry.second.object);
    // Ids are appended bucket by bucket, in the order the awake queue keeps them. That queue
    // serves only for sorting; the activation entries stay where they are.
    for (int b = 0; b < AwakeOrderQueue::kBucketCount; ++b)
        for (const AwakeOrderQueue::Item& item : queue.GetBucketItems(b))
            ids.push_back(item.instanceID);
}
