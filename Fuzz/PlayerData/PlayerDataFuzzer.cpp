// The player's Data folder as the player reads it, from fuzzed files on a
// "mem:/" path: the global managers and the first scene through the engine's
// own classes, the scene loaded on the preload manager's thread, checked,
// woken and built into its hierarchy, then everything torn down as the player
// quits. A damaged folder must give errors and skips, never a crash or a hang.

#include "Fuzz/FuzzRuntime.h"
#include "Fuzz/PlayerData/PlayerDataLayout.h"
#include "Runtime/Assets/LoadOperations.h"
#include "Runtime/Assets/PreloadManager.h"
#include "Runtime/Files/AsyncReadManager.h"
#include "Runtime/Files/FileFunctions.h"
#include "Runtime/Files/FileSystem.h"
#include "Runtime/Files/Persistent/PathNamePersistentManager.h"
#include "Runtime/Files/Persistent/PersistentManager.h"
#include "Runtime/Objects/BaseObject.h"
#include "Runtime/Objects/ManagerContext.h"
#include "Runtime/Objects/MessageHandler.h"
#include "Runtime/Objects/RuntimeSceneManager.h"
#include "Runtime/Player/Player.h"
#include "Runtime/Scripting/RegisterBindings.h"

#include <string>

using namespace player_data_fuzz;

namespace
{
const std::string kDataFolder = "mem:/Data/";

bool InitializePlayerDataFuzzRuntime()
{
    InitializeQuietFuzzRuntime();
    RegisterClassList();
    Object::RegisterAllClasses();
    MessageHandler::Initialize();
    GetManagerContext().InitializeClassIDs();
    Object::InitializeAllClasses();
    Object::PostInitializeAllClasses();
    MessageHandler::ResolveCallbacks();
    CreateFileSystem();
    GetFileSystem()->MountMemoryFileSystem();
    return true;
}

// Splits the input into the folder's files; false when a stated length
// passes the input's end.
bool WritePlayerDataFiles(const uint8_t* data, size_t size)
{
    size_t at = 0;
    for (int i = 0; i < kPlayerDataFileCount; ++i)
    {
        size_t length = size - at;
        if (i + 1 < kPlayerDataFileCount)
        {
            if (size - at < 4)
                return false;
            length = static_cast<size_t>(data[at] | (data[at + 1] << 8) | (data[at + 2] << 16)) |
                     (static_cast<size_t>(data[at + 3]) << 24);
            at += 4;
            if (length > size - at)
                return false;
        }
        if (!WriteBytesToFile(data + at, length, (kDataFolder + kPlayerDataFiles[i]).c_str()))
            return false;
        at += length;
    }
    return true;
}

void PlayPlayerData()
{
    const std::string managers = kDataFolder + kPlayerDataFiles[0];
    if (!LoadGlobalManagersNoGraphics(managers.c_str()).empty())
        return;
    const std::string assets = kDataFolder + kPlayerDataFiles[1];
    if (!LoadGlobalManagersGraphics(managers.c_str(), assets.c_str()).empty())
        return;
    // As the player's first scene, pumped here rather than waited for in
    // 10 ms steps.
    LoadSceneOperation* operation = GetRuntimeSceneManager().LoadSceneAsync(
        "Assets/Scenes/First.scene", kDataFolder + kPlayerDataFiles[2], kDataFolder + kPlayerDataFiles[3], 0,
        kSceneLoadFirstScene, false, nullptr);
    if (operation == nullptr)
        return;
    while (!operation->IsDone())
        GetPreloadManager().UpdatePreloading();
    operation->Release();
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool initialized = InitializePlayerDataFuzzRuntime();
    (void)initialized;
    if (!WritePlayerDataFiles(data, size))
        return 0;

    // The persistent manager's clean-up ends the read manager with it.
    CreateAsyncReadManager();
    InitPathNamePersistentManager();
    PlayPlayerData();
    // The player's quit: roots, then the rest, then the managers.
    DestroyAllObjects();
    GetRuntimeSceneManager().UnloadAllScenes();
    for (int32_t slot = 0; slot < ManagerContext::kManagerCount; ++slot)
        SetManagerInContext(slot, nullptr);
    CleanupPersistentManager();
    return 0;
}
