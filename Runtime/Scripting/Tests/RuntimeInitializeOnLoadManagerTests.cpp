/*
 * Tests a manager that calls static load methods by stored index, and the serialized form of its
 * tables. Scripted classes append to one shared call list, and the fixture fills the tables with
 * entries of known outcome: methods that run, throw, take a parameter or cannot be found. Tests
 * set the execution lists, start a run directly or through the scene callbacks, then compare the
 * recorded calls and the log. The last three tests check field layout, exact bytes, round trips
 * and a damaged list count. The call list outlives a test, so the fixture clears it before each
 * body.
 */
#include "Runtime/Core/Callbacks/GlobalCallbacks.h"
#include "Runtime/Files/Persistent/AwakeOrderQueue.h"
#include "Runtime/Objects/ManagerContext.h"
#include "Runtime/Objects/Tests/TransferTestSupport.h"
#include "Runtime/Scripting/MonoManager.h"
#include "Runtime/Scripting/RuntimeInitializeOnLoadManager.h"
#include "Runtime/Scripting/Tests/ScriptingTestSupport.h"
#include "Tools/SerializedFile/ByteWriter.h"

#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace runtime_init_test
{
using namespace srt;

std::vector<std::string>& Calls()
{
    static std::vector<std::string> calls;
    return calls;
}
// The manager that "Mutate" changes while its lists run.
RuntimeInitializeOnLoadManager* g_MutateTarget = nullptr;

// The game's class with load methods.
struct GameBoot : srt::Object
{
    KV_CLASS(GameBoot);
    static void First() { Calls().push_back("First"); }
    static void Second() { Calls().push_back("Second"); }
    // Records itself before raising, so the call list proves that the method was entered even
    // though it never returns normally.
    static void Throws()
    {
        Calls().push_back("Throws");
        RaiseInvalidOperation("boot failed");
    }
    // Leaves just entry 0 of the method table, which is First. A test that schedules anything
    // after Mutate should therefore use index 0, so that the entry exists both before and after
    // the change.
    static void Mutate()
    {
        Calls().push_back("Mutate");
        if (g_MutateTarget != nullptr)
        {
            g_MutateTarget->m_BeforeMethodExecutionOrders.clear();
            g_MutateTarget->m_ClassMethodInfos.resize(1);
        }
    }
    // The parameter is the point: a run is expected to refuse this method with an error, so a
    // "Takes" entry in the call list would mean that it was invoked after all.
    static void Takes(int32_t value) { Calls().push_back("Takes " + std::to_string(value)); }
};
void GameBoot::RegisterClass(ClassBuilder<GameBoot>& c)
{
    c.method<&GameBoot::First>("First", Public | MethodStatic);
    c.method<&GameBoot::Second>("Second", Public | MethodStatic);
    c.method<&GameBoot::Throws>("Throws", Public | MethodStatic);
    c.method<&GameBoot::Mutate>("Mutate", Public | MethodStatic);
    c.method<&GameBoot::Takes>("Takes", Public | MethodStatic);
}

// An engine class with a load method.
struct EngineBoot : srt::Object
{
    KV_CLASS(EngineBoot);
    static void Init() { Calls().push_back("Engine.Init"); }
};
void EngineBoot::RegisterClass(ClassBuilder<EngineBoot>& c)
{
    c.method<&EngineBoot::Init>("Init", Public | MethodStatic);
}

// The namespaces and class names must match the strings in Describe, because the tables refer to
// classes by name. EngineBoot is in the Boot.dll image although Describe lists it under
// KavelEngine.dll, and the tests still expect its Init to run.
void RegisterBootImage(ImageBuilder& image)
{
    image.add<GameBoot>("Game", "Boot");
    image.add<EngineBoot>("KavelEngine", "EngineBoot");
}
const ImageRegistration kBootImage[] = {&RegisterBootImage};

// Declared at program start: see the behaviour test images.
const bool g_BootTestImageAtStart = (DeclareImage("Boot.dll", kBootImage, 1), true);

// The runtime with the test image, a woken script manager and the manager
// in its slot, with the methods of Describe.
class RuntimeInitializeOnLoadTest : public ::testing::Test
{
protected:
    // The assertions and the skip leave SetUp early, and googletest still calls TearDown
    // afterwards. Both pointers therefore start as null and are checked there before anything is
    // destroyed.
    void SetUp() override
    {
        ASSERT_TRUE(scripting_test::StartRuntime());
        if (ClassOf<GameBoot>() == nullptr)
            GTEST_SKIP() << "the runtime started without the test image";
        RegisterClassCallbacks(MonoManager::kClassID, &MonoManager::RegisterClass, nullptr, nullptr, nullptr);
        // InitializeClass is what subscribes the manager to the two scene callbacks, and
        // CleanupClass removes those subscriptions. Without this pair the tests that go through
        // Scene would see no calls.
        RegisterClassCallbacks(RuntimeInitializeOnLoadManager::kClassID, &RuntimeInitializeOnLoadManager::RegisterClass,
                               &RuntimeInitializeOnLoadManager::InitializeClass, nullptr,
                               &RuntimeInitializeOnLoadManager::CleanupClass);
        ::Object::RegisterAllClasses();
        ::Object::InitializeAllClasses();
        scripts = static_cast<MonoManager*>(::Object::Produce(MonoManager::kClassID));
        ASSERT_NE(scripts, nullptr);
        scripts->SetAssemblyNames({"KavelEngine.dll", "Boot.dll"});
        scripts->AwakeAfterLoad(0);
        Calls().clear();
        manager =
            static_cast<RuntimeInitializeOnLoadManager*>(::Object::Produce(RuntimeInitializeOnLoadManager::kClassID));
        ASSERT_NE(manager, nullptr);
        // The scene callbacks find the manager through this slot, not through the fixture's
        // pointer, so a manager that is merely produced would not react to a scene.
        SetManagerInContext(ManagerContext::kRuntimeInitializeOnLoadManager, manager);
        g_MutateTarget = manager;
        Describe(*manager);
    }
    void TearDown() override
    {
        g_MutateTarget = nullptr;
        if (manager != nullptr)
            DestroySingleObject(manager);
        if (scripts != nullptr)
            DestroySingleObject(scripts);
        ::Object::CleanupAllClasses();
    }

    // Classes: 0 Game.Boot, 1 KavelEngine.EngineBoot, 2 a class no assembly has.
    // Methods by index: 0 First, 1 Second, 2 Throws, 3 Mutate, 4 Takes,
    // 5 Engine Init, 6 a method Boot lacks, 7 a method of the missing class.
    static void Describe(RuntimeInitializeOnLoadManager& m)
    {
        // A class entry holds assembly index, namespace index, name, method count, first method
        // index and the engine flag. Boot has 5 methods from index 0 and EngineBoot has 1 from
        // index 5. A method entry holds class index, name and order number, and the execution
        // lists store positions in this method table. Entry 6 names class 0 although it lies
        // outside Boot's range 0 to 4, so the class comes from the entry itself.
        m.m_AssemblyNames = {"Boot.dll", "KavelEngine.dll"};
        m.m_NamespaceNames = {"Game", "KavelEngine"};
        m.m_ClassInfos = {{0, 0, "Boot", 5, 0, false}, {1, 1, "EngineBoot", 1, 5, true}, {0, 0, "Missing", 1, 7, false}};
        m.m_ClassMethodInfos = {{0, "First", 0},  {0, "Second", 1}, {0, "Throws", 2},  {0, "Mutate", 3},
                                {0, "Takes", 4},  {1, "Init", 0},   {0, "Absent", 5},  {2, "First", 0}};
    }
    // Goes through the global callbacks instead of calling RunMethods, so the load mode filter and
    // the slot lookup are tested as well. The queue is empty because the load methods need no
    // objects.
    void Scene(bool before, int32_t loadMode)
    {
        AwakeOrderQueue objects;
        if (before)
            GlobalCallbacks::Get().sceneLoadedBeforeAwake.Invoke(1, objects, loadMode);
        else
            GlobalCallbacks::Get().sceneLoaded.Invoke(1, objects, loadMode);
    }

    RuntimeForTest m_Runtime;
    MonoManager* scripts = nullptr;
    RuntimeInitializeOnLoadManager* manager = nullptr;
};

TEST_F(RuntimeInitializeOnLoadTest, RegistersAsAGlobalManagerWithItsSceneCallbacks)
{
    EXPECT_EQ(manager->GetClassID(), 300);
    EXPECT_STREQ(::Object::ClassIDToString(300), "RuntimeInitializeOnLoadManager");
    EXPECT_EQ(::Object::GetBaseClassID(300), GlobalGameManager::kClassID);
    GetManagerContext().InitializeClassIDs();
    EXPECT_EQ(GetManagerContext().classIDs[ManagerContext::kRuntimeInitializeOnLoadManager],
              RuntimeInitializeOnLoadManager::kClassID);
    // Counts are compared with their earlier values, so other subscribers do not matter. The
    // closing InitializeClass puts the two subscriptions back, which leaves the state that SetUp
    // made for TearDown to clean up.
    const uint32_t before = GlobalCallbacks::Get().sceneLoadedBeforeAwake.GetNumRegistered();
    const uint32_t after = GlobalCallbacks::Get().sceneLoaded.GetNumRegistered();
    RuntimeInitializeOnLoadManager::CleanupClass();
    EXPECT_EQ(GlobalCallbacks::Get().sceneLoadedBeforeAwake.GetNumRegistered(), before - 1);
    EXPECT_EQ(GlobalCallbacks::Get().sceneLoaded.GetNumRegistered(), after - 1);
    RuntimeInitializeOnLoadManager::InitializeClass();
}

TEST_F(RuntimeInitializeOnLoadTest, EngineListRunsBeforeTheGameListAndExceptionsDoNotStopTheRun)
{
    // Index 2 throws in the middle of the list, so Second appearing after it shows that one
    // failing method does not end the run. The game list is filled first here, yet the engine list
    // is expected to run first.
    manager->m_BeforeMethodExecutionOrders = {0, 2, 1};
    manager->m_BeforeKavelMethodExecutionOrders = {5};
    manager->m_AfterMethodExecutionOrders = {1};
    manager->m_AfterKavelMethodExecutionOrders = {0};
    scripting_test::LogRecorder log;
    manager->RunMethods(true);
    EXPECT_EQ(Calls(), (std::vector<std::string>{"Engine.Init", "First", "Throws", "Second"}));
    ASSERT_EQ(log.Entries().size(), 1u);
    EXPECT_EQ(log.Entries()[0].type, kLogTypeException);
    EXPECT_NE(log.Entries()[0].message.find("boot failed"), std::string::npos);

    Calls().clear();
    // The engine list now holds index 0, a method of the game class. First still comes before
    // Second, so the list that holds an index decides its turn, not the class's engine flag.
    manager->RunMethods(false);
    EXPECT_EQ(Calls(), (std::vector<std::string>{"First", "Second"}));
}

TEST_F(RuntimeInitializeOnLoadTest, OnlyLoadModesTwoAndFourRunAPhase)
{
    // Each phase gets a different method, so the recorded name tells which phase ran: First for
    // the one before awake, Second for the one after.
    manager->m_BeforeMethodExecutionOrders = {0};
    manager->m_AfterMethodExecutionOrders = {1};
    const std::pair<int32_t, bool> modes[] = {{0, false}, {1, false}, {2, true}, {3, false}, {4, true}, {5, false}};
    for (const auto& [mode, runs] : modes)
    {
        SCOPED_TRACE(mode);
        Calls().clear();
        Scene(true, mode);
        EXPECT_EQ(Calls(), runs ? std::vector<std::string>{"First"} : std::vector<std::string>{});
        Calls().clear();
        Scene(false, mode);
        EXPECT_EQ(Calls(), runs ? std::vector<std::string>{"Second"} : std::vector<std::string>{});
    }

    // Empty lists, or no manager in the slot: nothing runs.
    Calls().clear();
    manager->m_BeforeMethodExecutionOrders.clear();
    Scene(true, 2);
    // The manager stays alive and its list is filled again below, so the empty slot is the sole
    // reason that nothing runs. TearDown still destroys it through the fixture's pointer.
    SetManagerInContext(ManagerContext::kRuntimeInitializeOnLoadManager, nullptr);
    manager->m_AfterMethodExecutionOrders = {1};
    Scene(false, 2);
    EXPECT_TRUE(Calls().empty());
}

TEST_F(RuntimeInitializeOnLoadTest, MissingClassesAndMethodsAreSkippedSilently)
{
    // Index 6 names a method that Boot does not register, and 7 belongs to a class that cannot be
    // found. Unlike a bad index, neither leaves a log entry, and Second still runs.
    manager->m_AfterMethodExecutionOrders = {6, 7, 1};
    scripting_test::LogRecorder log;
    manager->RunMethods(false);
    EXPECT_EQ(Calls(), std::vector<std::string>{"Second"});
    EXPECT_TRUE(log.Entries().empty());
}

TEST_F(RuntimeInitializeOnLoadTest, BadIndicesAndMethodsWithParametersAreReportedAndSkipped)
{
    struct Case
    {
        const char* what;
        std::vector<int32_t> order;
        const char* message;
    };
    const Case cases[] = {
        {"method index", {20, 0}, "method index 20 is out of range"},
        {"negative index", {-1, 0}, "method index -1 is out of range"},
        {"class index", {8, 0}, "class index 7 of method 'Broken' is out of range"},
        {"namespace index", {9, 0}, "namespace index 4 of class 'Far' is out of range"},
        {"parameters", {4, 0}, "method 'Takes' of class 'Boot' takes parameters"},
    };
    // Far becomes class 3 and points at namespace 4, while just 0 and 1 exist. Broken becomes
    // method 8 with class index 7, beyond the last class 3, and Far's First becomes method 9. With
    // ten methods in the table, index 20 is out of range too. Each order list ends in 0, so a
    // recorded First proves that the run went on after the error.
    manager->m_ClassInfos.push_back({0, 4, "Far", 1, 10, false});
    manager->m_ClassMethodInfos.push_back({7, "Broken", 0});
    manager->m_ClassMethodInfos.push_back({3, "First", 0});
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        Calls().clear();
        manager->m_BeforeMethodExecutionOrders = c.order;
        scripting_test::LogRecorder log;
        manager->RunMethods(true);
        EXPECT_EQ(Calls(), std::vector<std::string>{"First"});
        ASSERT_EQ(log.Entries().size(), 1u);
        EXPECT_EQ(log.Entries()[0].type, kLogTypeError);
        EXPECT_NE(log.Entries()[0].message.find(c.message), std::string::npos) << log.Entries()[0].message;
    }
}

TEST_F(RuntimeInitializeOnLoadTest, ChangesMadeByTheMethodsDoNotDisturbTheRun)
{
    // Mutate empties the running list and drops every method info but the first.
    manager->m_BeforeMethodExecutionOrders = {3, 0, 0};
    scripting_test::LogRecorder log;
    // The run must work from its own copy of the order: reading the live list would find it empty
    // after Mutate, and the two calls of First would be lost.
    manager->RunMethods(true);
    EXPECT_EQ(Calls(), (std::vector<std::string>{"Mutate", "First", "First"}));
    EXPECT_TRUE(manager->m_BeforeMethodExecutionOrders.empty());
}

TEST_F(RuntimeInitializeOnLoadTest, TheStoredFormHasItsLayout)
{
    manager->m_BeforeKavelMethodExecutionOrders = {5};
    manager->m_AfterKavelMethodExecutionOrders = {};
    manager->m_BeforeMethodExecutionOrders = {0, 1};
    manager->m_AfterMethodExecutionOrders = {2};
    // Shortening the tables keeps the expected bytes small. Boot's entry still claims five methods
    // while two remain, and it is stored as it stands. The order number of -3 checks that the sign
    // survives.
    manager->m_ClassInfos.resize(1);
    manager->m_ClassMethodInfos.resize(2);
    manager->m_ClassMethodInfos[1].m_OrderNumber = -3;

    const std::unique_ptr<TypeTree> tree = BuildObjectTree(*manager);
    TypeTreeIterator root = tree->Root();
    EXPECT_STREQ(root.Type(), "RuntimeInitializeOnLoadManager");
    EXPECT_EQ(root->m_Version, 1);
    const char* fields[] = {"m_AssemblyNames",
                            "m_NamespaceNames",
                            "m_ClassInfos",
                            "m_ClassMethodInfos",
                            "m_BeforeKavelMethodExecutionOrders",
                            "m_AfterKavelMethodExecutionOrders",
                            "m_BeforeMethodExecutionOrders",
                            "m_AfterMethodExecutionOrders"};
    std::vector<std::string> names;
    for (TypeTreeIterator child = root.Children(); child; child = child.Next())
    {
        names.push_back(child.Name());
        EXPECT_STREQ(child.Type(), "vector");
    }
    EXPECT_EQ(names, std::vector<std::string>(std::begin(fields), std::end(fields)));
    for (const char* aligned : {"m_NamespaceNames", "m_ClassInfos", "m_ClassMethodInfos", "m_AfterMethodExecutionOrders"})
        EXPECT_NE(FindChild(root, aligned)->m_MetaFlag & kMetaAlignAfter, 0u) << aligned;
    EXPECT_EQ(FindChild(root, "m_BeforeMethodExecutionOrders")->m_MetaFlag & kMetaAlignAfter, 0u);

    // Steps from the vector to its first child, then to that node's first child, and on to the
    // sibling, which describes one element.
    TypeTreeIterator classInfo = FindChild(root, "m_ClassInfos").Children().Children().Next();
    EXPECT_STREQ(classInfo.Type(), "ClassInfo");
    const std::pair<const char*, bool> classFields[] = {{"m_AssemblyNameIndex", false}, {"m_NamespaceIndex", true},
                                                        {"m_ClassName", true},          {"m_NumOfMethods", false},
                                                        {"m_MethodIndex", true},        {"m_IsKavelClass", true}};
    // The assertion inside the loop stops an extra field from reading past the table, and the
    // comparison after the loop catches a missing one.
    size_t i = 0;
    for (TypeTreeIterator child = classInfo.Children(); child; child = child.Next(), ++i)
    {
        ASSERT_LT(i, std::size(classFields));
        EXPECT_STREQ(child.Name(), classFields[i].first);
        EXPECT_EQ((child->m_MetaFlag & kMetaAlignAfter) != 0, classFields[i].second) << child.Name();
    }
    EXPECT_EQ(i, std::size(classFields));
    TypeTreeIterator methodInfo = FindChild(root, "m_ClassMethodInfos").Children().Children().Next();
    EXPECT_STREQ(methodInfo.Type(), "ClassMethodInfo");
    EXPECT_NE(FindChild(methodInfo, "m_MethodName")->m_MetaFlag & kMetaAlignAfter, 0u);
    EXPECT_NE(FindChild(methodInfo, "m_OrderNumber")->m_MetaFlag & kMetaAlignAfter, 0u);

    tools::ByteWriter expected;
    expected.I32(2).String("Boot.dll").String("KavelEngine.dll");
    expected.I32(2).String("Game").String("KavelEngine");
    // One class: two indices, the name, count 5, first method 0, then a single byte for the flag,
    // padded to the next multiple of four.
    expected.I32(1).I32(0).I32(0).String("Boot").I32(5).I32(0).U8(0).Align4();
    expected.I32(2).I32(0).String("First").I32(0).I32(0).String("Second").I32(-3);
    // Four lists, each a count followed by its values: {5}, {}, {0, 1} and {2}. An empty list
    // still stores its zero count.
    expected.I32(1).I32(5).I32(0).I32(2).I32(0).I32(1).I32(1).I32(2);
    EXPECT_EQ(StoreObject(*manager).Bytes(), expected.Bytes());
}

TEST_F(RuntimeInitializeOnLoadTest, TheStoredFormRoundTripsThroughEveryReader)
{
    manager->m_BeforeKavelMethodExecutionOrders = {5};
    manager->m_AfterKavelMethodExecutionOrders = {5, 5};
    manager->m_BeforeMethodExecutionOrders = {0, 1};
    manager->m_AfterMethodExecutionOrders = {2};
    const std::unique_ptr<TypeTree> tree = BuildObjectTree(*manager);
    // Way 0 reads the plain bytes, way 1 stores and reads with swapped byte order, and way 2 reads
    // through the type tree. The same flags must serve both storing and reading. The first two
    // must also consume exactly the stored size.
    for (int way = 0; way < 3; ++way)
    {
        SCOPED_TRACE(way);
        const uint32_t flags = way == 1 ? static_cast<uint32_t>(kTransferSwapEndianness) : 0u;
        const StoredBytes stored = StoreObject(*manager, flags);
        auto* copy = static_cast<RuntimeInitializeOnLoadManager*>(::Object::Produce(RuntimeInitializeOnLoadManager::kClassID));
        if (way == 2)
            ReadObjectConverting(*copy, *tree, stored);
        else
            EXPECT_EQ(ReadObject(*copy, stored, flags), stored.Size());
        EXPECT_EQ(copy->m_AssemblyNames, manager->m_AssemblyNames);
        EXPECT_EQ(copy->m_NamespaceNames, manager->m_NamespaceNames);
        ASSERT_EQ(copy->m_ClassInfos.size(), 3u);
        EXPECT_EQ(copy->m_ClassInfos[1].m_ClassName, "EngineBoot");
        EXPECT_EQ(copy->m_ClassInfos[1].m_MethodIndex, 5);
        EXPECT_TRUE(copy->m_ClassInfos[1].m_IsKavelClass);
        ASSERT_EQ(copy->m_ClassMethodInfos.size(), 8u);
        EXPECT_EQ(copy->m_ClassMethodInfos[7].m_ClassIndex, 2);
        EXPECT_EQ(copy->m_ClassMethodInfos[4].m_MethodName, "Takes");
        EXPECT_EQ(copy->m_ClassMethodInfos[4].m_OrderNumber, 4);
        EXPECT_EQ(copy->m_BeforeKavelMethodExecutionOrders, manager->m_BeforeKavelMethodExecutionOrders);
        EXPECT_EQ(copy->m_AfterKavelMethodExecutionOrders, manager->m_AfterKavelMethodExecutionOrders);
        EXPECT_EQ(copy->m_BeforeMethodExecutionOrders, manager->m_BeforeMethodExecutionOrders);
        EXPECT_EQ(copy->m_AfterMethodExecutionOrders, manager->m_AfterMethodExecutionOrders);
        DestroySingleObject(copy);
    }
}

TEST_F(RuntimeInitializeOnLoadTest, ADamagedListCountIsRefusedWithAnError)
{
    tools::ByteWriter stored;
    // The first list is intact, but the second claims 1 << 30, or 1,073,741,824, strings and the
    // data ends there. The reader has to reject the count, keep what it read before and leave the
    // second list empty.
    stored.I32(1).String("a.dll").I32(1 << 30);
    const StoredBytes bytes([&](BinaryStreamWriter& writer) { writer.WriteDirect(stored.Bytes().data(), stored.Size()); });
    auto* copy = static_cast<RuntimeInitializeOnLoadManager*>(::Object::Produce(RuntimeInitializeOnLoadManager::kClassID));
    scripting_test::LogRecorder log;
    ReadObject(*copy, bytes);
    EXPECT_EQ(copy->m_AssemblyNames, std::vector<std::string>{"a.dll"});
    EXPECT_TRUE(copy->m_NamespaceNames.empty());
    ASSERT_FALSE(log.Entries().empty());
    EXPECT_NE(log.Entries()[0].message.find("corrupted"), std::string::npos);
    DestroySingleObject(copy);
}
} // namespace runtime_init_test
