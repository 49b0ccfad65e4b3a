/*
 * Tests that MonoManager reads its script references and assembly names from serialized data,
 * wakes from them, writes them back and lets its references be remapped. StoredTree and StoredData
 * build a type tree and matching bytes by hand, and File wraps the two into a one-object
 * serialized file that Open gives to the fixture's reader. The first test then loads through
 * LoadRemainingGlobalManagers, with ManagersFileStore supplying the object; the second calls the
 * reader directly on a fresh manager, and the last works in memory. SetUp has to start the runtime
 * and register the classes before an object is produced.
 */
#include "Runtime/Files/Tests/SerializedFileTestSupport.h"
#include "Runtime/Objects/ManagerContext.h"
#include "Runtime/Objects/Tests/WrittenBytes.h"
#include "Runtime/Scripting/MonoManager.h"
#include "Runtime/Scripting/ScriptingApi.h"
#include "Runtime/Scripting/Tests/ScriptingTestSupport.h"

#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace
{
const char kManagersFile[] = "globalgamemanagers";
const char kManagersAssets[] = "globalgamemanagers.assets";

// The layout of the manager in the managers file, described with the data
// tools' own tree, independently of the transfer code.
tools::TypeNode StoredTree(bool withAssemblyNames = true)
{
    // The own-layout cases expect a read without conversion, so this tree has to match the class's
    // own tree in names, types and version.
    tools::TypeNode root = tools::Leaf("MonoManager", "Base", -1);
    root.version = 2;
    root.Add(tools::VectorField("m_Scripts", tools::PPtrField("data", "MonoScript"), "set"));
    // Leaving the field out gives the shorter layout. StoredData must get the same flag, or the
    // bytes no longer fit the tree.
    if (withAssemblyNames)
        root.Add(tools::VectorField("m_AssemblyNames", tools::StringField("data")));
    tools::FinishTree(root);
    return root;
}

struct StoredManager
{
    std::vector<std::pair<int32_t, int64_t>> scripts;
    std::vector<std::string> names;
};

Bytes StoredData(const StoredManager& manager, bool bigEndian, bool withAssemblyNames = true)
{
    tools::ByteWriter w(bigEndian);
    // Each list is a 32-bit count followed by its elements, so kStored starts with 3, then three
    // references, then 2 and two strings.
    w.I32(static_cast<int32_t>(manager.scripts.size()));
    for (const auto& script : manager.scripts)
        w.PPtr(script.first, script.second);
    if (withAssemblyNames)
    {
        w.I32(static_cast<int32_t>(manager.names.size()));
        for (const std::string& name : manager.names)
            w.String(name);
    }
    return w.Take();
}

// The stored form has a repeated script reference; reading keeps it once.
const StoredManager kStored{{{0, 7}, {0, 5}, {0, 7}}, {"KavelEngine.dll", "Absent.dll"}};
// What kStored becomes after a read and a write: scripts 7, 5, 7 come back as 5, 7, while the
// names keep their order. Byte comparisons of written data therefore need this value and not
// kStored.
const StoredManager kWritten{{{0, 5}, {0, 7}}, {"KavelEngine.dll", "Absent.dll"}};

// The persistent store the player starts with, as far as the managers need
// it: the managers file is read by the engine's serialized-file reader and
// woken after reading; references map to 1000 x file id + path id.
class ManagersFileStore : public FakePersistentManager
{
public:
    explicit ManagersFileStore(SerializedFileReader& reader) : m_Reader(reader) {}

    InstanceID SerializedReferenceToInstanceID(const SerializedReference& r) override
    {
        // With file id 0 the instance ID equals the path id, which is why the tests can expect the
        // plain numbers 5 and 7.
        return static_cast<InstanceID>(r.fileID * 1000 + r.pathID);
    }
    SerializedReference InstanceIDToSerializedReference(InstanceID id) override
    {
        // Undoes the mapping above as long as path ids stay within 0 to 999: 1007 splits into file
        // 1 and path 7.
        return SerializedReference{id / 1000, id % 1000};
    }
    InstanceID InstanceIDForPathAndLocalID(const char* path, int64_t localID) override
    {
        // The base class still chooses the ID. The override just notes which IDs belong to the
        // managers file, so that LoadObject can tell them apart.
        const InstanceID id = FakePersistentManager::InstanceIDForPathAndLocalID(path, localID);
        if (std::string(path) == kManagersFile)
            m_ManagersFileIDs[id] = localID;
        return id;
    }
    Object* LoadObject(InstanceID id) override
    {
        // Objects from other files, such as the preload data under kManagersAssets, are left to
        // the base class.
        auto it = m_ManagersFileIDs.find(id);
        if (it == m_ManagersFileIDs.end())
            return FakePersistentManager::LoadObject(id);
        // The reader fills an existing object, so one of the stored class is produced under the
        // requested ID first. Waking comes last because it works from the names that the read has
        // just put in.
        Object* object = Object::Produce(m_Reader.GetClassID(it->second), id, kMemBaseObject, kCreateObjectDefault);
        m_Reader.ReadObject(it->second, 0, true, nullptr, &lastReadConverted, *object);
        object->AwakeAfterLoad(0);
        return object;
    }

    // Starts as true, so a test that sees false knows that a read took place and set it.
    bool lastReadConverted = true;

private:
    // Borrowed, so the reader must outlive the store.
    SerializedFileReader& m_Reader;
    std::map<InstanceID, int64_t> m_ManagersFileIDs;
};

class MonoManagerTransfer : public SerializedFileTest
{
protected:
    void SetUp() override
    {
        // A fatal failure here makes GoogleTest skip the test body, so no test goes on without a
        // runtime.
        ASSERT_TRUE(scripting_test::StartRuntime());
        scripting_test::RegisterClassesWithMonoManager();
        GetManagerContext().InitializeClassIDs();
    }
    void TearDown() override
    {
        // Objects go first, while their classes are still registered.
        DestroyLiveObjects();
        Object::CleanupAllClasses();
    }

    // Version 16: the reader compares a file's stored trees with the running
    // code's only where the type key is the class id (before 17).
    static tools::SerializedFileBuilder File(bool bigEndian, bool trees, tools::TypeNode tree, Bytes data)
    {
        tools::SerializedFileBuilder b;
        b.version = 16;
        b.bigEndian = bigEndian;
        b.typeTrees = trees;
        // The object's local id is the manager's slot plus one. The direct read in
        // ReadsEveryStoredFormAndWritesItsOwn uses the same sum, so the two must change together.
        b.AddObject(ManagerContext::kMonoManager + 1, b.AddType(MonoManager::kClassID, std::move(tree)),
                    std::move(data));
        return b;
    }

    static std::vector<InstanceID> Scripts(const MonoManager& manager)
    {
        return std::vector<InstanceID>(manager.GetScripts().begin(), manager.GetScripts().end());
    }
};

TEST_F(MonoManagerTransfer, LoadsFromTheManagersFileIntoSlotFiveAndWakes)
{
    ASSERT_EQ(Open(File(false, true, StoredTree(), StoredData(kStored, false))), 0);
    ManagersFileStore store(reader());
    store.AddObject(kManagersAssets, 1, kPreloadDataClassID);

    // The mask has just the bit of this manager set, so no other manager is asked for.
    EXPECT_EQ(LoadRemainingGlobalManagers(kManagersFile, kManagersAssets, 1u << ManagerContext::kMonoManager), "");
    MonoManager* manager = GetMonoManagerPtr();
    ASSERT_NE(manager, nullptr);
    EXPECT_EQ(GetManagerPtrFromContext(ManagerContext::kMonoManager), manager);
    // The stored tree is the class's own: read without conversion.
    EXPECT_FALSE(store.lastReadConverted);
    EXPECT_EQ(Scripts(*manager), (std::vector<InstanceID>{5, 7}));
    EXPECT_EQ(manager->GetAssemblyNames(), kStored.names);

    // Woken: the listed assemblies are opened (a missing one stays null) and
    // the class maps are built.
    ASSERT_EQ(manager->GetAssemblyImageCount(), 2u);
    EXPECT_EQ(manager->GetAssemblyImage(0), ScriptingImageOpen("KavelEngine.dll"));
    EXPECT_EQ(manager->GetAssemblyImage(1), nullptr);
    EXPECT_NE(manager->GetCommonClasses().systemString, nullptr);
    EXPECT_EQ(manager->ClassIDToScriptingClass(MonoManager::kClassID),
              manager->FindClass("", "KavelEngine", "Object"));
}

TEST_F(MonoManagerTransfer, ReadsEveryStoredFormAndWritesItsOwn)
{
    struct Case
    {
        const char* what;
        bool bigEndian;
        bool trees;
        bool withAssemblyNames;
        bool converted;
    };
    // Byte order and missing trees do not count as conversion; a stored tree that differs from the
    // class's own does.
    const Case cases[] = {
        {"own layout", false, true, true, false},
        {"big-endian", true, true, true, false},
        {"no stored trees", false, false, true, false},
        // Data from before the names were stored: they keep their value.
        {"without m_AssemblyNames", false, true, false, true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        ASSERT_EQ(Open(File(c.bigEndian, c.trees, StoredTree(c.withAssemblyNames),
                            StoredData(kStored, c.bigEndian, c.withAssemblyNames))),
                  0);
        // Nothing below names the store, but it has to be alive during the read and the write,
        // when script references are mapped to instance IDs and back.
        ManagersFileStore store(reader());
        auto* manager = static_cast<MonoManager*>(Object::Produce(MonoManager::kClassID));
        // A value found in none of the stored data: the first three cases must replace it, and the
        // one without the field must leave it alone.
        manager->SetAssemblyNames({"Kept.dll"});
        // Starts as the opposite of the expected value, so the check fails if the reader leaves it
        // untouched.
        bool converted = !c.converted;
        reader().ReadObject(ManagerContext::kMonoManager + 1, 0, true, nullptr, &converted, *manager);
        EXPECT_EQ(converted, c.converted);
        EXPECT_EQ(Scripts(*manager), (std::vector<InstanceID>{5, 7}));
        if (c.withAssemblyNames)
        {
            EXPECT_EQ(manager->GetAssemblyNames(), kStored.names);
            // The swap flag has the manager written in the other byte order, to be compared with
            // big-endian bytes built by hand.
            const uint32_t flags = kTransferFileLocalReferences | (c.bigEndian ? kTransferSwapEndianness : 0u);
            EXPECT_EQ(WriteObject(*manager, flags), StoredData(kWritten, c.bigEndian));
        }
        else
        {
            EXPECT_EQ(manager->GetAssemblyNames(), std::vector<std::string>{"Kept.dll"});
        }
        DestroySingleObject(manager);
    }
}

// Answers id x 10 and records what it saw.
class TimesTen : public GenerateIDFunctor
{
public:
    InstanceID GenerateInstanceID(InstanceID id, uint32_t) override
    {
        seen.push_back(id);
        return id * 10;
    }
    std::vector<InstanceID> seen;
};

TEST_F(MonoManagerTransfer, RemappingVisitsEveryScriptAndStoresOnlyWhenAsked)
{
    auto* manager = static_cast<MonoManager*>(Object::Produce(MonoManager::kClassID));
    manager->AddScript(7);
    manager->AddScript(5);
    // The pass without write-back runs first and must leave 5 and 7 in place, as the second pass
    // expects to visit the same IDs before storing 50 and 70.
    for (bool writeBack : {false, true})
    {
        // A new functor for each pass, so that its record starts empty.
        TimesTen functor;
        PointerRemapTransfer remap(0, writeBack);
        remap.SetGenerateIDFunctor(&functor);
        manager->TransferRemapPointers(remap);
        EXPECT_EQ(functor.seen, (std::vector<InstanceID>{5, 7}));
        EXPECT_EQ(Scripts(*manager), writeBack ? (std::vector<InstanceID>{50, 70}) : (std::vector<InstanceID>{5, 7}));
    }
}
} // namespace
