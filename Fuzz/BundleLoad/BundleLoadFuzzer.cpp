// Opens a fuzzed archive on a "mem:/" path as a downloaded asset bundle and
// runs the load to its end: CRC check, mount, serialized files opened in the
// persistent manager, checks, bundle object. A damaged bundle must end in a
// refused open or a load result code, with nothing left mounted or open;
// a load that succeeds is unloaded again. Never a crash or a leak.

#include "Fuzz/BundleFuzzSupport.h"
#include "Fuzz/BundleLoad/BundleLoadLayout.h"
#include "Runtime/Assets/AssetBundleLoadFromArchive.h"
#include "Runtime/Files/ArchiveRedirectFileSystem.h"
#include "Runtime/Files/AsyncReadManager.h"
#include "Runtime/Files/FileFunctions.h"
#include "Runtime/Files/Persistent/PathNamePersistentManager.h"
#include "Runtime/Files/Persistent/PersistentManager.h"

#include <cstdlib>
#include <vector>

using namespace bundle_load_fuzz;

namespace
{
constexpr const char* kBundleFuzzPath = "mem:/a.bundle";
// Almost never the data's CRC: the pass runs to its end and refuses the data.
constexpr uint32_t kBundleFuzzCRC = 0x2A2A2A2Au;

void RunBundleLoad(uint8_t control)
{
    AssetBundleLoadFromAsyncOperation* operation = new AssetBundleLoadFromAsyncOperation(kBundleFuzzPath);
    if ((control & kCheckCRC) != 0)
        operation->SetCRC(kBundleFuzzCRC);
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
            UnloadFuzzedBundle(bundleID, (control & kKeepObjects) == 0);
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
    static const bool initialized = InitializeBundleFuzzRuntime();
    (void)initialized;
    if (size < 1)
        return 0;
    if (!WriteBytesToFile(data + 1, size - 1, kBundleFuzzPath))
        return 0;

    // The persistent manager's clean-up ends the read manager with it.
    CreateAsyncReadManager();
    InitPathNamePersistentManager();
    RunBundleLoad(data[0]);
    DestroyObjectsLeftByBundles();
    CleanupPersistentManager();
    return 0;
}
