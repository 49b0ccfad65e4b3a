/*
 * Turns an opened archive into a registered AssetBundle. OpenArchive reads the archive and checks
 * its block sizes and CRC. On the main thread MountAndLoad mounts it, opens its serialized files,
 * finds or makes the bundle object, and runs the compatibility checks before registering it. The
 * archive and data folder belong to the operation until CreateAssetBundle hands them to the
 * bundle, so a refusal is undone differently before and after that point. The first result that is
 * set stays, and its message is what LogError reports.
 */
#include "Runtime/Assets/AssetBundleLoadFromArchive.h"

#include "Runtime/Assets/AssetBundle.h"
#include "Runtime/Assets/AssetBundleCache.h"
#include "Runtime/Assets/AssetBundleManager.h"
#include "Runtime/Assets/AssetBundleServices.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Memory/MemoryMacros.h"
#include "Runtime/Core/Strings/Format.h"
#include "Runtime/Core/Utilities/Crc32.h"
#include "Runtime/Files/Archive/ArchiveStorageReader.h"
#include "Runtime/Files/ArchiveRedirectFileSystem.h"
#include "Runtime/Files/FileFunctions.h"
#include "Runtime/Files/Persistent/PersistentManager.h"
#include "Runtime/Files/SerializedFile/SerializedFileReader.h"
#include "Runtime/Objects/BaseObject.h"

#include <algorithm>

namespace
{
constexpr size_t kBundleLoadCRCBufferSize = 32768;
constexpr uint32_t kBundleLoadStreamOptions = 0x100;
constexpr int32_t kBundleLoadAwakeMode = 4;

// Holds the persistent manager's lock for one scope.
class BundleLoadPersistentLock
{
public:
    explicit BundleLoadPersistentLock(PersistentManager& manager) : m_Manager(manager) { m_Manager.Lock(); }
    ~BundleLoadPersistentLock() { m_Manager.Unlock(); }
    BundleLoadPersistentLock(const BundleLoadPersistentLock&) = delete;
    BundleLoadPersistentLock& operator=(const BundleLoadPersistentLock&) = delete;

private:
    PersistentManager& m_Manager;
};
// A downloaded bundle is outside input: blocks that claim more stored bytes
// than the file holds cannot be read, and reading them would first allocate
// what they claim.
bool StoredBlocksFitInFile(const ArchiveStorageReader& archive, const std::string& path)
{
    // With data at offset 100 and blocks of 50 and 70 stored bytes the end is 220: a file of 220
    // bytes passes, one of 219 is refused.
    uint64_t end = archive.GetDataOffset();
    for (const ArchiveStorageBlock& block : archive.GetBlocks())
        end += block.compressedSize;
    return end <= GetFileLength(path.c_str());
}
} // namespace

AssetBundleLoadFromAsyncOperation::AssetBundleLoadFromAsyncOperation(const std::string& path) : m_Path(path)
{
    // One reference for the creator, one for whoever finishes the load.
    AddRef();
}

AssetBundleLoadFromAsyncOperation::~AssetBundleLoadFromAsyncOperation()
{
    // The archive reference is dropped before the data folder is given back or deleted. Once
    // CreateAssetBundle has handed both to the bundle, the members are empty and nothing is
    // cleaned up here.
    ReleaseArchive();
    if (!m_DataFolder.empty())
    {
        if (m_DataFolderInCache)
            GetCachingManager().ReleaseFolder(m_DataFolder);
        else
            DeleteFileOrDirectory(m_DataFolder.c_str());
    }
}

bool AssetBundleLoadFromAsyncOperation::IsDone()
{
    return GetResult() != kAssetBundleLoadResultNone || PreloadManagerOperation::IsDone();
}

void AssetBundleLoadFromAsyncOperation::FinishOnMainThread()
{
    if (!MountAndLoad())
        LogError();
}

void AssetBundleLoadFromAsyncOperation::SetResult(AssetBundleLoadResult result, const char* message)
{
    if (result == kAssetBundleLoadResultNone)
        return;
    // The code is published inside the message's lock: a reader that sees the
    // code and then takes the lock finds the message of that code.
    Mutex::AutoLock lock(m_ErrorMutex);
    int32_t expected = kAssetBundleLoadResultNone;
    // Only the first result is stored. After a cancel, for instance, a later incompatible result
    // changes neither the code nor the message.
    if (!m_Result.compare_exchange_strong(expected, result, std::memory_order_acq_rel))
        return;
    m_ErrorMessage = message != nullptr ? std::string(message) : FormatErrorMessage(result);
}

std::string AssetBundleLoadFromAsyncOperation::GetErrorMessage()
{
    Mutex::AutoLock lock(m_ErrorMutex);
    return m_ErrorMessage;
}

std::string AssetBundleLoadFromAsyncOperation::FormatErrorMessage(int32_t result) const
{
    const char* format = nullptr;
    switch (result)
    {
    case kAssetBundleLoadResultNone:
        return std::string();
    case kAssetBundleLoadResultCancelled:
        format = "Cancelled loading AssetBundle '%s'.";
        break;
    case kAssetBundleLoadResultInvalidCRC:
        format = "AssetBundle '%s' has invalid crc!";
        break;
    case kAssetBundleLoadResultCacheInitFailed:
        format = "Failed to initialize cache for the AssetBundle '%s'.";
        break;
    case kAssetBundleLoadResultNotAnAssetBundle:
        format = "The '%s' file is not a valid AssetBundle.";
        break;
    case kAssetBundleLoadResultNoSerializedData:
        format = "The AssetBundle '%s' can't be loaded because it doesn't have serialized data.";
        break;
    case kAssetBundleLoadResultIncompatible:
        format = "The AssetBundle '%s' can't be loaded because it was not built with the right version or build "
                 "target.";
        break;
    case kAssetBundleLoadResultAlreadyLoaded:
        format = "The AssetBundle '%s' can't be loaded because another AssetBundle with the same files is already "
                 "loaded.";
        break;
    case kAssetBundleLoadResultReadFailed:
        format = "Failed to read data for the AssetBundle '%s'.";
        break;
    case kAssetBundleLoadResultDecompressFailed:
        format = "Failed to decompress data for the AssetBundle '%s'.";
        break;
    default:
        format = "The AssetBundle '%s' can't be loaded because of internal error.";
        break;
    }
    return FormatString(format, m_Path.c_str());
}

void AssetBundleLoadFromAsyncOperation::LogError()
{
    const int32_t result = GetResult();
    if (result == kAssetBundleLoadResultNone || result == kAssetBundleLoadResultCancelled)
        return;
    Mutex::AutoLock lock(m_ErrorMutex);
    LogMessage(m_ErrorMessage.c_str(), 0, "", __LINE__, kLogModeError);
}

void AssetBundleLoadFromAsyncOperation::ReleaseArchive()
{
    if (m_ArchiveStorage != nullptr)
        m_ArchiveStorage->ReleaseWithLabel(kMemFile);
    m_ArchiveStorage = nullptr;
}

// Returns 0 with the archive kept and its file closed, 1 when the directory was not read or the
// archive has streamed compressed blocks, and -1 on failure. For 1 and -1 the archive is released
// again. A CRC mismatch also goes through SetResult; the other failures set no result here.
int AssetBundleLoadFromAsyncOperation::OpenArchive(const std::string& path, uint64_t startOffset)
{
    ReleaseArchive();
    m_ArchiveStorage = KavelNew<ArchiveStorageReader>(kMemFile);
    if (m_ArchiveStorage == nullptr)
        return -1;
    if (m_ArchiveStorage->Initialize(path.c_str(), startOffset) != kArchiveOpenSucceeded)
    {
        ReleaseArchive();
        return -1;
    }
    // CheckCRC reads by offset through the blocks, so an archive without its directory or with
    // streamed compressed blocks leaves before that.
    if (!m_ArchiveStorage->IsDirectoryRead() || m_ArchiveStorage->HasStreamedCompressedBlocks())
    {
        ReleaseArchive();
        return 1;
    }
    // The size check comes first, because the CRC pass already reads the blocks.
    if (!StoredBlocksFitInFile(*m_ArchiveStorage, path) || !CheckCRC())
    {
        ReleaseArchive();
        return -1;
    }
    m_ArchiveStorage->CloseFile();
    return 0;
}

bool AssetBundleLoadFromAsyncOperation::CheckCRC()
{
    if (m_ArchiveStorage == nullptr)
        return false;
    // A CRC of zero means that none was asked for, and skips reading the whole archive.
    if (m_CRC == 0)
        return true;
    const uint32_t calculated = ComputeArchiveCRC();
    if (calculated == m_CRC)
        return true;
    const std::string message =
        FormatString("CRC Mismatch. Provided %x, calculated %x from data. Will not load AssetBundle '%s'", m_CRC,
                     calculated, m_Path.c_str());
    // Set here so that the message carries both values; a later, more general result cannot
    // replace it.
    SetResult(kAssetBundleLoadResultInvalidCRC, message.c_str());
    return false;
}

uint32_t AssetBundleLoadFromAsyncOperation::ComputeArchiveCRC()
{
    if (m_ArchiveStorage == nullptr)
        return 0;
    // The CRC covers the uncompressed bytes of all blocks in order, so it does not depend on how
    // the blocks are compressed.
    uint64_t total = 0;
    for (const ArchiveStorageBlock& block : m_ArchiveStorage->GetBlocks())
        total += block.uncompressedSize;

    // A file use of its own: after the open the reader has closed its file.
    const bool fileOpened = m_ArchiveStorage->OpenFile();
    uint8_t* buffer = static_cast<uint8_t*>(KAVEL_MALLOC(kMemTempAlloc, kBundleLoadCRCBufferSize));
    uint32_t crc = CRC32Begin();
    // For 70000 bytes the reads ask for 32768, 32768 and 4464. A short read just moves the offset
    // by what arrived. A failed or empty one ends the loop, and the CRC then covers only the bytes
    // read so far.
    for (uint64_t offset = 0; offset < total;)
    {
        const uint64_t want = std::min<uint64_t>(kBundleLoadCRCBufferSize, total - offset);
        uint64_t count = 0;
        if (!m_ArchiveStorage->Read(offset, want, buffer, count) || count == 0)
            break;
        crc = CRC32Update(crc, buffer, static_cast<size_t>(count));
        offset += count;
    }
    KAVEL_FREE(kMemTempAlloc, buffer);
    if (fileOpened)
        m_ArchiveStorage->CloseFile();

    return CRC32Finish(crc);
}

bool AssetBundleLoadFromAsyncOperation::HasSerializedFiles(const ArchiveStorageReader& archive)
{
    const std::vector<ArchiveNode>& nodes = archive.GetNodes();
    return std::any_of(nodes.begin(), nodes.end(),
                       [](const ArchiveNode& node) { return (node.flags & kArchiveNodeSerializedFile) != 0; });
}

bool AssetBundleLoadFromAsyncOperation::MountAndLoad()
{
    // A load that already has a result, such as a cancel or a CRC mismatch, must not mount
    // anything; it only gives up its archive.
    if (GetResult() != kAssetBundleLoadResultNone)
    {
        ReleaseArchive();
        return false;
    }
    if (m_ArchiveStorage == nullptr)
        return false;

    const std::vector<ArchiveNode>& nodes = m_ArchiveStorage->GetNodes();
    // Set before the serialized file paths are taken from the same archive. The prefix comes from
    // the first node alone, or from an empty string when there are no nodes.
    m_ArchiveStorage->SetMountPrefix(GetArchiveFolderPrefix(nodes.empty() ? std::string() : nodes.front().path));
    const std::vector<std::string> paths = GetArchiveSerializedFilePaths(*m_ArchiveStorage);
    if (paths.empty())
    {
        SetResult(kAssetBundleLoadResultNoSerializedData);
        return false;
    }

    if (!OpenSerializedFiles(paths))
        return false;
    return CreateAssetBundle(paths);
}

bool AssetBundleLoadFromAsyncOperation::OpenSerializedFiles(const std::vector<std::string>& paths)
{
    PersistentManager& persistent = GetPersistentManager();
    std::string refusal;
    {
        // Held across the check, the mount and the opens, so that two loads
        // cannot both open the same files.
        BundleLoadPersistentLock lock(persistent);
        // All paths are checked before the mount, so this refusal has neither a mount nor an
        // opened file to undo.
        for (const std::string& path : paths)
        {
            if (persistent.IsStreamLoaded(path.c_str()))
            {
                SetResult(kAssetBundleLoadResultAlreadyLoaded);
                return false;
            }
        }

        GetAssetBundleFileSystem()->MountArchive(m_ArchiveStorage);
        bool opened = true;
        for (const std::string& path : paths)
        {
            if (!persistent.LoadExternalStream(path.c_str(), path.c_str(), kBundleLoadStreamOptions, 0, -1))
            {
                opened = false;
                break;
            }
        }
        if (opened && (GetCompatibilityChecks() & kCompatibilityCheckTypeTree) != 0)
        {
            for (const std::string& path : paths)
                if (!CheckSerializedFileTypeHashes(path, m_Path, refusal))
                {
                    opened = false;
                    break;
                }
        }
        if (opened)
            return true;
    }
    // The undo runs after the lock's scope has ended. It is given all paths, including those after
    // a failed open, and then unmounts the archive, whose reference this operation still holds.
    SetResult(kAssetBundleLoadResultIncompatible, refusal.empty() ? nullptr : refusal.c_str());
    UnloadSerializedFiles(paths);
    GetAssetBundleFileSystem()->UnmountArchive(m_ArchiveStorage);
    return false;
}

bool AssetBundleLoadFromAsyncOperation::CreateAssetBundle(const std::vector<std::string>& paths)
{
    if (paths.empty() || m_ArchiveStorage == nullptr)
        return false;
    PersistentManager& persistent = GetPersistentManager();
    const char* firstPath = paths.front().c_str();

    AssetBundle* bundle = nullptr;
    // Looks for the bundle object under local ID 1, then 2. If ID 1 has another class the loop
    // goes on to 2. The first ID with the right class ends the search even when no usable object
    // comes back, and a bundle is then made below.
    for (const int64_t localID : {int64_t(1), int64_t(2)})
    {
        if (persistent.GetClassIDForPathAndLocalID(firstPath, localID) != AssetBundle::kClassID)
            continue;
        Object* object = DereferenceAssetBundle(persistent.InstanceIDForPathAndLocalID(firstPath, localID));
        if (object != nullptr && object->IsDerivedFrom(AssetBundle::kClassID))
            bundle = static_cast<AssetBundle*>(object);
        break;
    }
    if (bundle == nullptr)
    {
        bundle = static_cast<AssetBundle*>(
            Object::Produce(AssetBundle::kClassID, 0, kMemBaseObject, kCreateObjectDefault));
        if (bundle == nullptr)
        {
            // Without the class the opened files and the mount are undone.
            SetResult(kAssetBundleLoadResultIncompatible);
            UnloadSerializedFiles(paths);
            GetAssetBundleFileSystem()->UnmountArchive(m_ArchiveStorage);
            return false;
        }
        bundle->ResetToDefaults();
        bundle->AwakeAfterLoad(kBundleLoadAwakeMode);
        bundle->m_RuntimeCompatibility = 0;
    }

    // Ownership moves to the bundle. The operation's own pointer and folder are emptied so that
    // its destructor does not release what the bundle now uses.
    bundle->m_ArchiveStorage = m_ArchiveStorage;
    m_ArchiveStorage = nullptr;
    bundle->m_DataFolder = m_DataFolder;
    bundle->m_DataFolderInCache = m_DataFolderInCache;
    m_DataFolder.clear();

    const uint32_t checks = GetCompatibilityChecks();
    std::string refusal;
    bool passed = true;
    // From here a refusal must be undone through the bundle, which holds the archive. A failed
    // runtime check skips the class check, so the refusal text stays that of the first failure.
    if ((checks & kCompatibilityCheckRuntimeVersion) != 0)
        passed = CheckAssetBundleRuntimeCompatibility(*bundle, m_Path, refusal);
    if (passed && (checks & kCompatibilityCheckClassVersion) != 0)
    {
        // Held for as long as the reader pointer and its class list are in use.
        BundleLoadPersistentLock lock(persistent);
        if (SerializedFileReader* file = persistent.GetSerializedFile(firstPath))
            passed = CheckAssetBundleClassVersions(*bundle, file->GetClassIDsInFile(), m_Path, refusal);
    }

    if (passed)
    {
        // Registered before the ID is published with release order, so a thread that acquires the
        // ID finds the registration already done.
        GetAssetBundleManager().RegisterAssetBundle(*bundle);
        m_AssetBundleInstanceID.store(bundle->GetInstanceID(), std::memory_order_release);
        return true;
    }

    SetResult(kAssetBundleLoadResultIncompatible, refusal.c_str());
    // The ID is copied first because the bundle may be gone after the unload; the object is then
    // looked up again by ID instead of through the old pointer.
    const InstanceID bundleID = bundle->GetInstanceID();
    UnloadAssetBundleArchive(*bundle, true);
    // A bundle made here, or one its file no longer holds, would otherwise
    // outlive the refused load.
    DestroySingleObject(Object::FindInIDMap(bundleID));
    return false;
}
