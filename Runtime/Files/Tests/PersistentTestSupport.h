#pragma once

// A path-indexed persistent manager over serialized files that the tools'
// builder writes into a temporary folder, with a few engine classes that
// hold references.

#include "Runtime/Core/Memory/MemoryMacros.h"
#include "Runtime/Core/Tests/LogCapture.h"
#include "Runtime/Files/AsyncReadManager.h"
#include "Runtime/Files/FileFunctions.h"
#include "Runtime/Files/FileSystem.h"
#include "Runtime/Files/Persistent/PathNamePersistentManager.h"
#include "Runtime/Files/Tests/FileTestSupport.h"
#include "Runtime/Objects/PPtr.h"
#include "Runtime/Objects/Tests/ObjectTestSupport.h"
#include "Runtime/Serialization/TransferFunctions.h"
#include "Tools/SerializedFile/ByteWriter.h"
#include "Tools/SerializedFile/SerializedFileBuilder.h"

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

// The engine's file cache, counting the files it is asked to open.
struct CountingFileCache
{
    static inline std::atomic<int> s_Opened{0};

    static CacheReaderBase* Create(const char* path, size_t blockSize)
    {
        ++s_Opened;
        return NewFileCacherRead(path, blockSize);
    }
};

// A stored asset: a value and two references. Records its wake-ups.
class TestAsset : public Object
{
    KAVEL_DECLARE_OBJECT_CLASS(TestAsset, Object, 238)
    KAVEL_DECLARE_SERIALIZE(TestAsset)

public:
    TestAsset(MemLabelId label, ObjectCreationMode mode) : Object(label, mode) {}
    void AwakeAfterLoad(int32_t mode) override
    {
        awakeModes.push_back(mode);
        s_AwakeOrder.push_back(GetInstanceID());
        s_Events.push_back("awake " + std::to_string(m_Value));
        if (Object* other = std::exchange(s_DestroyOnAwake, nullptr))
            DestroySingleObject(other);
    }
    void CheckConsistency() override { s_Events.push_back("check " + std::to_string(m_Value)); }
    void AwakeAfterLoadThreaded() override { ++threadedAwakes; }

    int32_t m_Value = 0;
    PPtr<Object> m_First;
    PPtr<Object> m_Second;
    std::vector<int32_t> awakeModes;
    int threadedAwakes = 0;
    static inline std::vector<InstanceID> s_AwakeOrder;
    // Consistency checks and wake-ups in order, by stored value.
    static inline std::vector<std::string> s_Events;
    // Set by a test: the read dereferences m_First while it runs.
    static inline bool s_DereferenceWhileReading = false;
    static inline Object* s_DereferenceResult = reinterpret_cast<Object*>(1);
    // Set by a test: the next wake-up destroys this object.
    static inline Object* s_DestroyOnAwake = nullptr;
};

inline tools::TypeNode TestAssetTree()
{
    tools::TypeNode root = tools::Leaf("TestAsset", "Base", -1);
    root.Add(tools::Leaf("int", "m_Value", 4));
    root.Add(tools::PPtrField("m_First", "Object"));
    root.Add(tools::PPtrField("m_Second", "Object"));
    tools::FinishTree(root);
    return root;
}

inline std::vector<uint8_t> TestAssetData(int32_t value, int32_t firstFile = 0, int64_t firstPath = 0,
                                          int32_t secondFile = 0, int64_t secondPath = 0)
{
    tools::ByteWriter w(false);
    w.I32(value).PPtr(firstFile, firstPath).PPtr(secondFile, secondPath);
    return w.Take();
}

using TestCollider2D = TestClass<53, TestComponent, "Collider2D", true>;
using TestBoxCollider2D = TestClass<61, TestCollider2D, "BoxCollider2D">;
using TestMonoScript = TestClass<115, TestNamedObject, "MonoScript">;

// The runtime, the file system, the classes and a fresh manager per test.
class PersistentTest : public ::testing::Test
{
protected:
    PersistentTest()
    {
        SetMainThreadID(GetCurrentThreadID());
        GetMemoryManager().ThreadInitialize(0x100000);
        RuntimeStaticRegistry::InitializeAll();
        CreateFileSystem();
        RegisterTestClassCallbacks();
        RegisterClassCallbacks(TestAsset::kClassID, &TestAsset::RegisterClass, nullptr, nullptr, nullptr);
        RegisterClassCallbacks(TestCollider2D::kClassID, &TestCollider2D::RegisterClass, nullptr, nullptr, nullptr);
        RegisterClassCallbacks(TestBoxCollider2D::kClassID, &TestBoxCollider2D::RegisterClass, nullptr, nullptr,
                               nullptr);
        RegisterClassCallbacks(TestMonoScript::kClassID, &TestMonoScript::RegisterClass, nullptr, nullptr, nullptr);
        Object::RegisterAllClasses();
        CreateAsyncReadManager();
        InitPathNamePersistentManager(&CountingFileCache::Create);
        TestAsset::s_AwakeOrder.clear();
        TestAsset::s_Events.clear();
    }
    ~PersistentTest() override
    {
        DestroyLiveObjects();
        CleanupPersistentManager();
        Object::CleanupAllClasses();
        DestroyFileSystem();
        RuntimeStaticRegistry::CleanupAll();
        GetMemoryManager().ThreadCleanup();
    }

    PersistentManager& manager() { return GetPersistentManager(); }

    // A version-17 file of test assets; each object is (local id, value,
    // first reference, second reference).
    struct Asset
    {
        int64_t localID;
        int32_t value;
        int32_t firstFile = 0;
        int64_t firstPath = 0;
        int32_t secondFile = 0;
        int64_t secondPath = 0;
    };
    // The object table must ascend; the assets may come in any order.
    static tools::SerializedFileBuilder AssetFile(std::vector<Asset> assets,
                                                  const std::vector<std::string>& externals = {})
    {
        std::sort(assets.begin(), assets.end(), [](const Asset& a, const Asset& b) { return a.localID < b.localID; });
        tools::SerializedFileBuilder b;
        const size_t type = b.AddType(TestAsset::kClassID, TestAssetTree());
        for (const Asset& a : assets)
            b.AddObject(a.localID, type,
                        TestAssetData(a.value, a.firstFile, a.firstPath, a.secondFile, a.secondPath));
        for (const std::string& path : externals)
        {
            tools::SerializedFileBuilder::External e;
            e.path = path;
            b.externals.push_back(e);
        }
        return b;
    }
    std::string Write(const std::string& name, const std::vector<uint8_t>& bytes)
    {
        const std::string path = m_Folder / name;
        EXPECT_TRUE(WriteBytesToFile(bytes.data(), bytes.size(), path.c_str()));
        return path;
    }
    std::string Write(const std::string& name, const tools::SerializedFileBuilder& builder)
    {
        return Write(name, builder.Build());
    }
    template <class T = TestAsset> T* Load(const std::string& path, int64_t localID)
    {
        return static_cast<T*>(Object::IDToPointer(manager().InstanceIDForPathAndLocalID(path.c_str(), localID)));
    }

    TempFolder m_Folder;
    LogCapture m_Log;
};
