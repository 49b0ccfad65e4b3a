// Opens a fuzzed archive on a "mem:/" path as a downloaded asset bundle and
// runs the load to its end: CRC check, mount, serialized files opened in the
// persistent manager, checks, bundle object. A damaged bundle must end in a
// refused open or a load result code, with nothing left mounted or open;
// a load that succeeds is unloaded again. Never a crash or a leak.

#include "Fuzz/BundleLoad/BundleLoadLayout.h"
#include "Fuzz/FuzzRuntime.h"
#include "Runtime/Assets/AssetBundle.h"
#include "Runtime/Assets/AssetBundleLoadFromArchive.h"
#include "Runtime/Assets/TextAsset.h"
#include "Runtime/Core/Files/FileSystem.h"
#include "Runtime/Core/Utilities/Crc32.h"
#include "Runtime/Files/Archive/ArchiveStorageReader.h"
#include "Runtime/Files/ArchiveRedirectFileSystem.h"
#include "Runtime/Files/AsyncReadManager.h"
#include "Runtime/Files/FileFunctions.h"
#include "Runtime/Files/Persistent/PathNamePersistentManager.h"
#include "Runtime/Files/Persistent/PersistentManager.h"
#include "Runtime/Objects/ClassRegistry.h"
#include "Runtime/Objects/EditorExtension.h"
#include "Runtime/Objects/NamedObject.h"
#include "Runtime/Player/AssetBundleServices.h"

#include <cstdlib>
#include <vector>

using namespace bundle_load_fuzz;

namespace
{
constexpr const char* kBundleFuzzPath = "mem:/bundle.unity3d";

bool InitializeBundleLoadFuzzRuntime()
{
    InitializeQuietFuzzRuntime();
    CreateFileSystem();
    GetFileSystem()->MountMemoryFileSystem();
    RegisterClassCallbacks(EditorExtension::kClassID, &EditorExtension::RegisterClass, nullptr, nullptr, nullptr);
    RegisterClassCallbacks(NamedObject::kClassID, &NamedObject::RegisterClass, nullptr, nullptr, nullptr);
    RegisterClassCallbacks(TextAsset::kClassID, &TextAsset::RegisterClass, nullptr, nullptr, nullptr);
    RegisterClassCallbacks(AssetBundle::kClassID, &AssetBundle::RegisterClass, nullptr, nullptr, nullptr);
    Object::RegisterAllClasses();
    return true;
}

// The CRC the load computes: over the uncompressed data of every block.
uint32_t BundleFuzzDataCRC(ArchiveStorageReader& archive)
{
    uint64_t total = 0;
    for (const ArchiveStorageBlock& block : archive.GetBlocks())
        total += block.uncompressedSize;
    std::vector<uint8_t> bytes(32768);
    uint32_t crc = CRC32Begin();
    for (uint64_t offset = 0; offset < total;)
    {
        uint64_t count = 0;
        if (!archive.Read(offset, std::min<uint64_t>(bytes.size(), total - offset), bytes.data(), count) || count == 0)
            break;
        crc = CRC32Update(crc, bytes.data(), static_cast<size_t>(count));
        offset += count;
    }
    return CRC32Finish(crc);
}

uint32_t ExpectedBundleFuzzCRC(uint8_t control)
{
    if ((control & kCheckCRC) == 0)
        return 0;
    ArchiveStorageReader* archive = KavelNew<ArchiveStorageReader>(kMemFile);
    uint32_t crc = 1;
    if (archive->Initialize(kBundleFuzzPath) == 0 && archive->IsDirectoryRead())
        crc = BundleFuzzDataCRC(*archive);
    archive->ReleaseWithLabel(kMemFile);
    if (crc == 0)
        crc = 1;
    return (control & kWrongCRC) != 0 ? crc ^ 0x5A5A5A5Au : crc;
}

void RunBundleLoad(uint8_t control)
{
    AssetBundleLoadFromAsyncOperation* operation = new AssetBundleLoadFromAsyncOperation(kBundleFuzzPath);
    operation->SetCRC(ExpectedBundleFuzzCRC(control));
    operation->SetCompatibilityChecks(control & kChecksMask);
    if (operation->OpenArchive(kBundleFuzzPath) == 0)
    {
        operation->FinishOnMainThread();
        const AssetBundleLoadResult result = operation->GetResult();
        const InstanceID bundleID = operation->GetAssetBundleInstanceID();
        const bool loaded = result == kAssetBundleLoadResultNone && bundleID != 0;
        const bool refused = result == kAssetBundleLoadResultNoSerializedData ||
                             result == kAssetBundleLoadResultIncompatible ||
                             result == kAssetBundleLoadResultAlreadyLoaded;
        if (!loaded && !refused)
            std::abort();
        if (loaded)
        {
            Object* bundle = Object::IDToPointer(bundleID);
            if (bundle == nullptr || !bundle->IsDerivedFrom(AssetBundle::kClassID))
                std::abort();
            UnloadAssetBundleArchive(*static_cast<AssetBundle*>(bundle), (control & kKeepObjects) == 0);
            DestroySingleObject(Object::FindInIDMap(bundleID));
        }
    }
    else if (operation->GetResult() != kAssetBundleLoadResultNone &&
             operation->GetResult() != kAssetBundleLoadResultInvalidCRC)
    {
        std::abort();
    }
    operation->Release();
    operation->Release();
    // Nothing of the bundle stays mounted.
    if (GetAssetBundleFileSystem()->IsMounted())
        std::abort();
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool initialized = InitializeBundleLoadFuzzRuntime();
    (void)initialized;
    if (size < 1)
        return 0;
    if (!WriteBytesToFile(data + 1, size - 1, kBundleFuzzPath))
        return 0;

    // The persistent manager's clean-up ends the read manager with it.
    CreateAsyncReadManager();
    InitPathNamePersistentManager();
    RunBundleLoad(data[0]);
    // Objects kept by an unload that left them loaded.
    dynamic_array<Object*> left(kMemTempAlloc);
    Object::FindObjectsOfType(TextAsset::kClassID, left);
    for (Object* object : left)
        DestroySingleObject(object);
    CleanupPersistentManager();
    return 0;
}
