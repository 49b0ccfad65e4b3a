// A fuzzed bundle archive fed in pieces to a download-list entry, as the web
// download does, converted into memory, then completed and integrated on the
// main thread through the preload manager. A damaged bundle must fail the
// entry with an error text, never crash or report success without a bundle;
// a bundle that loads is unloaded again.
//
// Input: piece-size byte (pieces of 1 + 61 * n bytes), then the archive.

#include "Fuzz/BundleFuzzSupport.h"
#include "Runtime/Assets/AssetBundleDownloadList.h"
#include "Runtime/Assets/AssetBundleLoadFromStream.h"
#include "Runtime/Assets/PreloadManager.h"
#include "Runtime/Files/AsyncReadManager.h"
#include "Runtime/Files/Persistent/PathNamePersistentManager.h"
#include "Runtime/Files/Persistent/PersistentManager.h"

#include <algorithm>
#include <cstdlib>

namespace
{
void RunStreamedBundleLoad(const uint8_t* data, size_t size, size_t piece)
{
    // Memory only: the download cache would write to the real disk.
    AssetBundleDownload* entry = new AssetBundleDownload("fuzz.bundle", 0, 0, 0, 0);
    entry->Retain();
    size_t at = 0;
    do
    {
        const size_t count = std::min(piece, size - at);
        entry->Feed(data + at, static_cast<int32_t>(count), at + count == size);
        at += count;
    } while (at < size);
    entry->WaitForCompletion();
    if (!entry->IsDone())
        std::abort();
    if (entry->IsFailed())
    {
        if (entry->GetError().empty() || entry->IsCompleted())
            std::abort();
    }
    else
    {
        AssetBundleLoadFromStreamAsyncOperation& operation = *entry->GetOperation();
        while (!operation.IsDone())
            GetPreloadManager().UpdatePreloading();
        const InstanceID bundleID = operation.GetAssetBundleInstanceID();
        if (bundleID != 0)
            UnloadFuzzedBundle(bundleID, true);
        else if (operation.GetErrorMessage().empty())
        {
            // Neither a bundle nor a reason.
            std::abort();
        }
    }
    entry->Release();
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool initialized = InitializeBundleFuzzRuntime();
    (void)initialized;
    if (size < 2)
        return 0;
    const size_t piece = 1 + 61 * static_cast<size_t>(data[0]);

    // The persistent manager's clean-up ends the read manager with it.
    CreateAsyncReadManager();
    InitPathNamePersistentManager();
    // The preload manager stays between inputs: its stop waits in 10 ms steps.
    RunStreamedBundleLoad(data + 1, size - 1, piece);
    DestroyObjectsLeftByBundles();
    CleanupPersistentManager();
    return 0;
}
