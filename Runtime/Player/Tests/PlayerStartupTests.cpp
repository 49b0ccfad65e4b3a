/*
 * Runs the player's first start-up phase, graphics start-up and quit against data files built on
 * the fly, and checks the order of their steps through one shared list of recorded events. The
 * subsystem hooks, the class callbacks of four managers and the global callbacks append strings to
 * that list, which a test clears before a phase and compares after it. A test writes its managers
 * file, or leaves it out, before it starts the first phase, and calls PlayerQuit before the
 * fixture is torn down. Failures are checked through the captured log, whose messages carry the
 * manager's slot number.
 */
#include "Runtime/Assets/BuildSettings.h"
#include "Runtime/Core/Callbacks/GlobalCallbacks.h"
#include "Runtime/Core/Strings/PathUtility.h"
#include "Runtime/Core/Tests/LogCapture.h"
#include "Runtime/Files/FileFunctions.h"
#include "Runtime/Files/Persistent/PersistentManager.h"
#include "Runtime/Files/Tests/FileTestSupport.h"
#include "Runtime/Objects/ManagerContext.h"
#include "Runtime/Objects/Tests/ObjectTestSupport.h"
#include "Runtime/Player/Player.h"
#include "Runtime/Player/PlayerSettings.h"
#include "Runtime/Player/Tests/PlayerLoopTestSupport.h"
#include "Tools/SerializedFile/SerializedFileBuilder.h"

#include <dirent.h>
#include <errno.h>
#include <sys/stat.h>
#include <chrono>
#include <fstream>
#include <map>
#include <set>
#include <string>
#include <thread>
#include <vector>

namespace
{
// Records first and then forwards to the class's real registration, so the recorded classes end up
// registered like the plain ones. The three templates below only record.
template <class T> void RecordRegister()
{
    RecordPlayerEvent("register " + std::to_string(T::kClassID));
    T::RegisterClass();
}
template <int ID> void RecordInitialize()
{
    RecordPlayerEvent("initialize " + std::to_string(ID));
}
template <int ID> void RecordPostInitialize()
{
    RecordPlayerEvent("postInitialize " + std::to_string(ID));
}
template <int ID> void RecordCleanup()
{
    RecordPlayerEvent("cleanup " + std::to_string(ID));
}
// Each instantiation gives plain function pointers with the id baked in, so no state has to travel
// with a callback: the one for id 13 records "initialize 13", "cleanup 13" and so on.
template <class T> void RegisterRecordedClass()
{
    RegisterClassCallbacks(T::kClassID, &RecordRegister<T>, &RecordInitialize<T::kClassID>,
                           &RecordPostInitialize<T::kClassID>, &RecordCleanup<T::kClassID>);
}

// The build's class list of the tests: four managers record their callbacks
// and are handed over out of class-id order.
void PlayerTestClassList()
{
    // The tests expect 13, 30, 129, 300 in each phase, cleanup included, so the callbacks have to
    // run by ascending id whatever the order of these four calls.
    RegisterRecordedClass<TestRuntimeInitializeOnLoadManager>();
    RegisterRecordedClass<PlayerSettings>();
    RegisterRecordedClass<TestInputManager>();
    RegisterRecordedClass<TestGraphicsSettings>();
    // These classes get a register callback and null for the other three. They leave no events,
    // which keeps the expected lists down to the four recorded ids.
    const std::pair<int32_t, ClassCallbackFunction> plain[] = {
        {GlobalGameManager::kClassID, &GlobalGameManager::RegisterClass},
        {GameManager::kClassID, &GameManager::RegisterClass},
        {EditorExtension::kClassID, &EditorExtension::RegisterClass},
        {TestNamedObject::kClassID, &TestNamedObject::RegisterClass},
        {TestPreloadData::kClassID, &TestPreloadData::RegisterClass},
        {TestTagManager::kClassID, &TestTagManager::RegisterClass},
        {BuildSettings::kClassID, &BuildSettings::RegisterClass},
        {TestQualitySettings::kClassID, &TestQualitySettings::RegisterClass},
    };
    for (const auto& c : plain)
        RegisterClassCallbacks(c.first, c.second, nullptr, nullptr, nullptr);
}

// Fills the process-wide subsystem table with hooks that do nothing but record, apart from the
// class list, which does real work. Flags are written as 1 or 0, so showCursor(true) becomes
// "showCursor 1".
void InstallStartupSubsystems()
{
    PlayerSubsystems& s = GetPlayerSubsystems();
    // Starts from a default table, so a hook set by an earlier test and not set below cannot stay
    // behind.
    s = PlayerSubsystems{};
    s.registerClassList = &PlayerTestClassList;
    s.initializeModules = [] { RecordPlayerEvent("modules initialize"); };
    s.cleanupModules = [] { RecordPlayerEvent("modules cleanup"); };
    s.initScreenManager = [] { RecordPlayerEvent("screen create"); };
    s.releaseScreenManager = [] { RecordPlayerEvent("screen release"); };
    s.setInputQuitFlag = [] { RecordPlayerEvent("input quit"); };
    s.showCursor = [](bool shown) { RecordPlayerEvent(std::string("showCursor ") + (shown ? "1" : "0")); };
    s.setScreenFocus = [](bool focused) { RecordPlayerEvent(std::string("focus ") + (focused ? "1" : "0")); };
    s.setCursorLockState = [](int32_t state) { RecordPlayerEvent("cursorLock " + std::to_string(state)); };
    s.setAllowCursorLock = [](bool allowed) { RecordPlayerEvent(std::string("allowLock ") + (allowed ? "1" : "0")); };
    s.syncPlayerPrefs = [] { RecordPlayerEvent("prefs sync"); };
    s.stopScriptingRuntime = [] { RecordPlayerEvent("scripting stop"); };
    s.shutdownTouches = [] { RecordPlayerEvent("touches stop"); };
}

// Named functions rather than lambdas: the fixture's destructor has to pass the same address to
// Unregister that the constructor passed to Register.
void RecordEngineReadyNoGraphics()
{
    RecordPlayerEvent("engineReadyNoGraphics");
}
void RecordEngineReadyGraphics()
{
    RecordPlayerEvent("engineReadyGraphics");
}
void RecordPlayerQuitCallback()
{
    RecordPlayerEvent("playerQuit callbacks");
}

// The names of the threads the engine named, as the system keeps them (at
// most 15 characters). Unnamed threads (a sanitizer's own) carry the
// program's name and are left out.
std::multiset<std::string> ThreadNames()
{
    // Cut to the same 15 characters the system keeps, or a longer program name would never equal
    // the name read back and its unnamed threads would be counted.
    const std::string program = std::string(program_invocation_short_name).substr(0, 15);
    // A multiset, since several threads can share a name and the callers compare the count of each
    // name before and after.
    std::multiset<std::string> names;
    DIR* tasks = opendir("/proc/self/task");
    if (tasks == nullptr)
        return names;
    while (dirent* entry = readdir(tasks))
    {
        // Skips "." and ".."; the other entries are named after thread ids.
        if (entry->d_name[0] == '.')
            continue;
        std::ifstream comm(std::string("/proc/self/task/") + entry->d_name + "/comm");
        std::string name;
        std::getline(comm, name);
        if (name != program)
            names.insert(name);
    }
    closedir(tasks);
    return names;
}

// A manager stored without fields: the tree of its class and no data. The
// engine's own managers read it as absent fields and keep their defaults.
tools::TypeNode EmptyManagerTree(const char* className)
{
    tools::TypeNode root = tools::Leaf(className, "Base", -1);
    tools::FinishTree(root);
    return root;
}

// Maps a manager's slot to its class id and type name, for the managers the first phase needs. The
// slot is also the number in the load errors, so slot 10 is reported as "internal index #10". Slot
// 2, the TagManager, is not in here: the first phase passes without it, the graphics phase does
// not.
const std::map<int32_t, std::pair<int32_t, const char*>> kPlayerFirstManagers = {
    {0, {PlayerSettings::kClassID, "PlayerSettings"}},
    {1, {TestInputManager::kClassID, "InputManager"}},
    {6, {TestGraphicsSettings::kClassID, "GraphicsSettings"}},
    {10, {BuildSettings::kClassID, "BuildSettings"}},
    {11, {TestQualitySettings::kClassID, "QualitySettings"}},
    {19, {TestRuntimeInitializeOnLoadManager::kClassID, "RuntimeInitializeOnLoadManager"}},
};

class PlayerStartupTest : public ::testing::Test
{
protected:
    // The folder's path is made before the runtime starts and freed after it
    // stops, under the same allocator.
    PlayerStartupTest() : m_Data(JoinPath(m_Bundle.path(), "Data"))
    {
        InitializeRuntime(0, nullptr);
        InstallStartupSubsystems();
        // The list is shared by the whole process, so events of the test before would otherwise
        // still be in it.
        PlayerEvents().clear();
        GlobalCallbacks& callbacks = GlobalCallbacks::Get();
        callbacks.engineReadyNoGraphics.Register(&RecordEngineReadyNoGraphics);
        callbacks.engineReadyGraphics.Register(&RecordEngineReadyGraphics);
        callbacks.playerQuit.Register(&RecordPlayerQuitCallback);
        // Makes the folder and no file in it. A test that writes no managers file therefore meets
        // the missing-file failure, not a missing folder.
        mkdir(m_Data.c_str(), 0755);
    }
    // Runs after PlayerQuit in a test that reached its end, but straight after the failed check in
    // one that an ASSERT stopped, so these steps meet both states. The hooks are dropped before
    // the runtime goes.
    ~PlayerStartupTest() override
    {
        GlobalCallbacks& callbacks = GlobalCallbacks::Get();
        callbacks.engineReadyNoGraphics.Unregister(&RecordEngineReadyNoGraphics);
        callbacks.engineReadyGraphics.Unregister(&RecordEngineReadyGraphics);
        callbacks.playerQuit.Unregister(&RecordPlayerQuitCallback);
        GetPlayerSubsystems() = PlayerSubsystems{};
        CleanupRuntime();
    }

    // The managers file with {slot -> class id, class name}.
    void WriteManagers(const std::map<int32_t, std::pair<int32_t, const char*>>& managers)
    {
        tools::SerializedFileBuilder b;
        // The object id is the slot plus one: slot 0 becomes object 1 and slot 19 object 20. A
        // slot missing from the map leaves a gap in the ids and does not shift the later ones,
        // which is how a test takes out a single manager.
        for (const auto& m : managers)
            b.AddObject(m.first + 1, b.AddType(m.second.first, EmptyManagerTree(m.second.second)), {});
        WriteFile("globalgamemanagers", b.Build());
    }
    // Holds a single PreloadData object with id 1. The first phase succeeds without this file, so
    // the tests that stop after that phase do not write it.
    void WriteManagerAssets()
    {
        tools::SerializedFileBuilder b;
        b.AddObject(1, b.AddType(TestPreloadData::kClassID, EmptyManagerTree("PreloadData")), {});
        WriteFile("globalgamemanagers.assets", b.Build());
    }
    // Has to return void for ASSERT_TRUE to compile. A failed assertion leaves this function
    // alone, not the calling test, which is marked as failed and goes on.
    void WriteFile(const std::string& name, const std::vector<uint8_t>& bytes)
    {
        const std::string path = JoinPath(m_Data, name);
        ASSERT_TRUE(WriteBytesToFile(bytes.data(), bytes.size(), path.c_str()));
    }
    bool StartNoGraphics() { return PlayerInitEngineNoGraphics(m_Data.c_str(), m_Bundle.path().c_str()); }

    // Must stay declared before m_Data: members are built in declaration order and the initializer
    // of m_Data reads this folder's path.
    TempFolder m_Bundle;
    std::string m_Data;
    LogCapture m_Log;
};

TEST_F(PlayerStartupTest, FullCycleRunsItsStepsInOrderAndJoinsItsThreads)
{
    auto managers = kPlayerFirstManagers;
    // The graphics phase further down needs the TagManager in slot 2, so it is added to a copy and
    // the shared table stays as it is.
    managers[2] = {TestTagManager::kClassID, "TagManager"};
    WriteManagers(managers);
    WriteManagerAssets();
    // Taken before the start-up as the baseline for both thread checks: one more of each name
    // while running, and the same set again after the quit.
    const std::multiset<std::string> threadsBefore = ThreadNames();

    ASSERT_TRUE(StartNoGraphics());
    // A thread names itself once it runs, which may come after the start-up
    // returned: wait (boundedly) for both names before comparing.
    std::multiset<std::string> threads = ThreadNames();
    // The names are the 15 characters that the system keeps. The wait ends once both counts are
    // above the baseline, or after 2000 rounds of 5 ms, about 10 seconds; in the latter case the
    // checks below report the failure.
    for (int tries = 0; tries < 2000 && (threads.count("BatchDeleteObje") <= threadsBefore.count("BatchDeleteObje") ||
                                         threads.count("AsyncReadManage") <= threadsBefore.count("AsyncReadManage"));
         ++tries)
    {
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
        threads = ThreadNames();
    }
    // The loop stops at "more than before"; the equality also catches a thread that was started
    // twice.
    EXPECT_EQ(threads.count("BatchDeleteObje"), threadsBefore.count("BatchDeleteObje") + 1);
    EXPECT_EQ(threads.count("AsyncReadManage"), threadsBefore.count("AsyncReadManage") + 1);
    for (const auto& m : kPlayerFirstManagers)
    {
        Object* manager = GetManagerPtrFromContext(m.first);
        ASSERT_NE(manager, nullptr) << m.first;
        EXPECT_EQ(manager->GetClassID(), m.second.first);
    }
    // All registration comes before the modules and the screen, and the initialize callbacks come
    // after both. The ready callback is last, so whatever it calls finds the classes initialized.
    const std::vector<std::string> noGraphics = {
        "register 13",   "register 30",   "register 129",   "register 300",          "modules initialize",
        "screen create", "initialize 13", "initialize 30", "initialize 129",         "initialize 300",
        "engineReadyNoGraphics"};
    EXPECT_EQ(PlayerEvents(), noGraphics);

    PlayerEvents().clear();
    ASSERT_TRUE(PlayerInitEngineGraphics());
    // Asking for the graphics again returns true without repeating the steps: the events below
    // appear once, and so does the version line in the log.
    EXPECT_TRUE(InitializeEngineGraphics());
    EXPECT_EQ(PlayerEvents(), (std::vector<std::string>{"postInitialize 13", "postInitialize 30",
                                                         "postInitialize 129", "postInitialize 300",
                                                         "engineReadyGraphics"}));
    EXPECT_EQ(m_Log.Count(std::string("Initialize engine version: ") + GetPlayerEngineVersion()), 1);

    PlayerEvents().clear();
    EXPECT_TRUE(PlayerQuit());
    // The input, cursor and focus messages come first, while the managers they concern are still
    // loaded. The playerQuit callbacks and the prefs sync also run before the first class is
    // cleaned up, and modules, screen and scripting go after the last one.
    const std::vector<std::string> quit = {
        "input quit",      "showCursor 1",  "focus 0",         "cursorLock 0",  "allowLock 0",
        "playerQuit callbacks", "prefs sync", "cleanup 13",    "cleanup 30",    "cleanup 129",
        "cleanup 300",     "modules cleanup", "screen release", "scripting stop", "touches stop"};
    EXPECT_EQ(PlayerEvents(), quit);
    for (int32_t slot = 0; slot < ManagerContext::kManagerCount; ++slot)
        EXPECT_EQ(GetManagerPtrFromContext(slot), nullptr) << slot;
    EXPECT_FALSE(IsEngineGraphicsInitialized());
    // Compares the whole multiset, so a thread left running under any name but the program's own
    // fails the test, not just the two awaited above.
    EXPECT_EQ(ThreadNames(), threadsBefore);
}

TEST_F(PlayerStartupTest, MissingManagersFileFailsAfterTheRemapsAndQuitSkipsTheMessages)
{
    EXPECT_FALSE(StartNoGraphics());
    EXPECT_TRUE(m_Log.Contains("No GlobalGameManagers file was found, quitting player!\n"));
    // Our own line after it names the folder and the tool that writes one.
    EXPECT_TRUE(m_Log.Contains("Looked for the player's data in \"" + m_Data + "\": write it with kavel-make-data \"" +
                               m_Data + "\""));
    // The failed start leaves the persistent manager up, with the remaps and the current directory
    // already set. The reference is valid until PlayerQuit, after which the pointer is expected to
    // be null.
    PersistentManager& persistent = GetPersistentManager();
    EXPECT_EQ(persistent.RemapToAbsolutePath("library/kavel default resources"),
              JoinPath(m_Bundle.path(), "Data/kavel default resources"));
    // This remap stays relative, so it depends on the current directory, which the next check
    // expects to be the data folder.
    EXPECT_EQ(persistent.RemapToAbsolutePath("resources/kavel_builtin_extra"), "Resources/kavel_builtin_extra");
    EXPECT_EQ(GetCurrentDirectory(), m_Data);

    PlayerEvents().clear();
    EXPECT_TRUE(PlayerQuit());
    // Nothing was loaded: no quit messages, but everything is cleaned up.
    EXPECT_EQ(PlayerEventsAmong({"input quit", "showCursor 1", "focus 0"}), std::vector<std::string>{});
    EXPECT_EQ(PlayerEventsAmong({"modules cleanup", "screen release", "scripting stop"}),
              (std::vector<std::string>{"modules cleanup", "screen release", "scripting stop"}));
    EXPECT_EQ(GetPersistentManagerPtr(), nullptr);
}

TEST_F(PlayerStartupTest, BadManagerDataFailsTheFirstPhaseWithTheSlotInTheMessage)
{
    struct Case
    {
        const char* name;
        std::map<int32_t, std::pair<int32_t, const char*>> managers; // empty: the file is not a serialized file
        const char* message;
    };
    auto wrongBuild = kPlayerFirstManagers;
    // The object is present and readable but of another class than slot 10 calls for; it has to
    // give the same load error as a manager that is absent.
    wrongBuild[10] = {TestTagManager::kClassID, "TagManager"};
    auto missingInput = kPlayerFirstManagers;
    missingInput.erase(1);
    const Case cases[] = {
        {"wrong class", wrongBuild, "Failed to load BuildSettings (internal index #10)."},
        {"missing", missingInput, "Failed to load InputManager (internal index #1)."},
        {"corrupt", {}, "Failed to load PlayerSettings (internal index #0)."},
    };
    for (const Case& each : cases)
    {
        SCOPED_TRACE(each.name);
        // The empty map selects the corrupt case: 64 equal bytes in place of a serialized file.
        // The file exists, so the expected error is the load error of slot 0, the first in the
        // table.
        if (each.managers.empty())
            WriteFile("globalgamemanagers", std::vector<uint8_t>(64, 0x5a));
        else
            WriteManagers(each.managers);
        // The second half of the message is the same in all cases, so text left from the case
        // before would satisfy the check.
        m_Log.clear();
        EXPECT_FALSE(StartNoGraphics());
        EXPECT_TRUE(m_Log.Contains(std::string("PlayerInitEngineNoGraphics settings: ") + each.message));
        EXPECT_TRUE(m_Log.Contains("Most likely data file is corrupted, or built with mismatching\r\neditor and "
                                   "platform support versions."));
        EXPECT_FALSE(m_Log.Contains("engineReadyNoGraphics"));
        // Quitting must work after a failed start too. The constructor's InitializeRuntime comes
        // before the first case only; the later cases start from what this quit leaves behind.
        EXPECT_TRUE(PlayerQuit());
        // The next start-up of this test begins from scratch.
        DeleteFileOrDirectory(JoinPath(m_Data, "globalgamemanagers").c_str());
    }
}

TEST_F(PlayerStartupTest, FocusIsSentOnlyOnceTheBuildSettingsAreLoaded)
{
    // Without managers there is nothing to send to; the call returns quietly.
    EXPECT_FALSE(StartNoGraphics());
    PlayerSetFocus(true);
    // Confirms that the slot was empty during the call above, so the focus change really had no
    // receiver.
    EXPECT_EQ(GetManagerPtrFromContext(ManagerContext::kBuildSettings), nullptr);
    EXPECT_TRUE(PlayerQuit());
}

// The user pointer carries a number, not an address: 26 gives "slot 26", and -1 marks an object
// that sits in no slot. Going through intptr_t keeps the sign. Other event kinds are ignored, so
// an object is recorded when it is about to be destroyed.
void RecordManagerDestroyed(void* slot, Object*, int32_t eventKind)
{
    if (eventKind == kObjectEventWillDestroy)
        RecordPlayerEvent("slot " + std::to_string(reinterpret_cast<intptr_t>(slot)));
}

// A damaged managers file that lacks a manager of a class the player has is
// refused at the graphics start-up with the load error: the player reaches
// its managers without checks.
TEST_F(PlayerStartupTest, AMissingRemainingManagerEndsTheGraphicsStartUp)
{
    // Slot 2 is the one difference from the data of the full cycle test, so the refusal can be put
    // down to the TagManager alone. The first phase still succeeds.
    WriteManagers(kPlayerFirstManagers);
    WriteManagerAssets();
    ASSERT_TRUE(StartNoGraphics());
    EXPECT_FALSE(PlayerInitEngineGraphics());
    EXPECT_TRUE(m_Log.Contains("PlayerInitEngineGraphics: Failed to load TagManager (internal index #2)."));
    EXPECT_TRUE(PlayerQuit());
}

// Destroying the objects queues the deletion of their GPU resources on the
// device (behind a render thread, on the GPU's completions): the cleanup
// waits for that work before it ends, so the runtime's memory and statics
// never go while the device still uses them.
TEST_F(PlayerStartupTest, QuitWaitsForTheDeviceBeforeAndAfterTheObjectsGo)
{
    WriteManagers(kPlayerFirstManagers);
    ASSERT_TRUE(StartNoGraphics());
    Object* loose = Object::Produce(TestPreloadData::kClassID, 0, kMemBaseObject, kCreateObjectDefault);
    Object::AddEventCallback(*loose, &RecordManagerDestroyed, reinterpret_cast<void*>(intptr_t{-1}));
    RecordingPlayerDevice device;
    // The device lives on this test's stack, so it has to be taken out again after the quit and
    // before the test returns.
    SetPlayerGfxDevice(&device);
    PlayerEvents().clear();
    EXPECT_TRUE(PlayerQuit());
    SetPlayerGfxDevice(nullptr);
    // The filter keeps the recorded order and repeats, so three names give four events here: one
    // wait before the loose object goes and another after the screen is released.
    EXPECT_EQ(PlayerEventsAmong({"finishWork", "slot -1", "screen release"}),
              (std::vector<std::string>{"finishWork", "slot -1", "screen release", "finishWork"}));
}

TEST_F(PlayerStartupTest, AllObjectsGoAndTheManagersFromTheLastSlotDown)
{
    WriteManagers(kPlayerFirstManagers);
    ASSERT_TRUE(StartNoGraphics());
    // The managers file has no TagManager, so slot 2 is filled by hand. Slot 26 takes a second
    // object of the same class; what matters is an occupied slot above 19, the highest one loaded
    // from the file.
    Object* tags = Object::Produce(TestTagManager::kClassID, 0, kMemBaseObject, kCreateObjectDefault);
    SetManagerInContext(ManagerContext::kTagManager, tags);
    SetManagerInContext(26, Object::Produce(TestTagManager::kClassID, 0, kMemBaseObject, kCreateObjectDefault));
    Object* loose = Object::Produce(TestPreloadData::kClassID, 0, kMemBaseObject, kCreateObjectDefault);
    // Taken while the object is alive. After DestroyAllObjects the pointer dangles, and the id is
    // the way left to ask whether the object is gone.
    const InstanceID looseID = loose->GetInstanceID();
    Object::AddEventCallback(*loose, &RecordManagerDestroyed, reinterpret_cast<void*>(intptr_t{-1}));
    // Walks the context instead of the table, so the two slots filled by hand are watched as well;
    // empty slots are skipped.
    for (int32_t slot = 0; slot < ManagerContext::kManagerCount; ++slot)
        if (Object* manager = GetManagerPtrFromContext(slot))
            Object::AddEventCallback(*manager, &RecordManagerDestroyed, reinterpret_cast<void*>(intptr_t{slot}));

    PlayerEvents().clear();
    DestroyAllObjects();
    // The object outside the slots goes first, then the managers by falling slot number, so a
    // manager in a low slot outlives those above it.
    EXPECT_EQ(PlayerEventsAmong({"slot -1", "slot 26", "slot 19", "slot 11", "slot 10", "slot 6", "slot 2",
                                 "slot 1", "slot 0"}),
              (std::vector<std::string>{"slot -1", "slot 26", "slot 19", "slot 11", "slot 10", "slot 6", "slot 2",
                                        "slot 1", "slot 0"}));
    EXPECT_EQ(Object::FindInIDMap(looseID), nullptr);
    dynamic_array<Object*> remaining;
    // Asks for the root class, so an object of any derived class that survived would be found.
    Object::FindObjectsOfType(Object::kClassID, remaining);
    EXPECT_TRUE(remaining.empty());
    // The quit then has to cope with a runtime whose objects are already gone.
    EXPECT_TRUE(PlayerQuit());
}
} // namespace
