#pragma once

// The object model with the real asset classes registered, and readers over
// hand-made stored bytes. Test code only.

#include "Runtime/Assets/AssetBundle.h"
#include "Runtime/Assets/ResourceManager.h"
#include "Runtime/Assets/TextAsset.h"
#include "Runtime/Core/Strings/Format.h"
#include "Runtime/Core/Tests/LogCapture.h"
#include "Runtime/Files/AsyncReadManager.h"
#include "Runtime/Files/FileFunctions.h"
#include "Runtime/Files/FileSystem.h"
#include "Runtime/Files/Persistent/PathNamePersistentManager.h"
#include "Runtime/Files/Tests/FileTestSupport.h"
#include "Runtime/Objects/Tests/ObjectTestSupport.h"
#include "Runtime/Objects/Tests/TransferTestSupport.h"
#include "Tools/SerializedFile/ByteWriter.h"
#include "Tools/SerializedFile/SerializedFileBuilder.h"

#include <algorithm>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

// Stored bytes made by hand rather than by the engine's writer.
inline StoredBytes StoreRawBytes(const std::vector<uint8_t>& bytes)
{
    return StoredBytes([&](BinaryStreamWriter& writer) { writer.GetCursor().Write(bytes.data(), bytes.size()); });
}

// One line per node: depth, type, name, byte size, flags (hex, without the
// core's child-aligns mark) and version.
inline std::vector<std::string> DescribeAssetTree(const TypeTree& tree)
{
    std::vector<std::string> lines;
    for (uint32_t i = 0; i < tree.GetNodeCount(); ++i)
    {
        const TypeTreeNode& n = tree.GetNode(i);
        TypeTreeIterator it(&tree, i);
        lines.push_back(FormatString("%d %s %s %d %x v%d", n.m_Depth, it.Type(), it.Name(), n.m_ByteSize,
                                     n.m_MetaFlag & ~static_cast<uint32_t>(kMetaChildAligns), n.m_Version));
    }
    return lines;
}

using TestShaderClass = TestClass<48, NamedObject, "Shader">;
using TestMonoScriptClass = TestClass<115, TextAsset, "MonoScript">;
using TestTextureClass = TestClass<27, NamedObject, "Texture", true>;
using TestTexture2DClass = TestClass<28, TestTextureClass, "Texture2D">;
using TestFontClass = TestClass<128, NamedObject, "Font">;

// Records each visited reference and moves it by 1000.
class AssetRemapRecorder : public GenerateIDFunctor
{
public:
    InstanceID GenerateInstanceID(InstanceID id, uint32_t) override
    {
        visited.push_back(id);
        return id + 1000;
    }
    std::vector<InstanceID> visited;
};

// Writes a serialized file of objects given as (local id, class id) to path;
// each object holds its entry of data, else four zero bytes. Without stored
// type trees the objects are read in the classes' current layout.
inline std::string WriteSerializedObjectsFile(const std::string& path, std::vector<std::pair<int64_t, int32_t>> objects,
                                              const std::map<int64_t, std::vector<uint8_t>>& data = {},
                                              bool typeTrees = true)
{
    std::sort(objects.begin(), objects.end());
    tools::SerializedFileBuilder builder;
    builder.typeTrees = typeTrees;
    std::map<int32_t, size_t> types;
    for (const auto& [localID, classID] : objects)
    {
        if (types.count(classID) == 0)
            types[classID] = builder.AddType(classID);
        const auto stored = data.find(localID);
        builder.AddObject(localID, types[classID],
                          stored != data.end() ? stored->second : std::vector<uint8_t>(4, 0));
    }
    const std::vector<uint8_t> bytes = builder.Build();
    EXPECT_TRUE(WriteBytesToFile(bytes.data(), bytes.size(), path.c_str()));
    return path;
}

class AssetClassTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        const std::pair<int32_t, ClassCallbackFunction> classes[] = {
            {EditorExtension::kClassID, &EditorExtension::RegisterClass},
            {NamedObject::kClassID, &NamedObject::RegisterClass},
            {TextAsset::kClassID, &TextAsset::RegisterClass},
            {AssetBundle::kClassID, &AssetBundle::RegisterClass},
            {TestShaderClass::kClassID, &TestShaderClass::RegisterClass},
            {TestMonoScriptClass::kClassID, &TestMonoScriptClass::RegisterClass},
            {TestTextureClass::kClassID, &TestTextureClass::RegisterClass},
            {TestTexture2DClass::kClassID, &TestTexture2DClass::RegisterClass},
            {TestFontClass::kClassID, &TestFontClass::RegisterClass},
            {GameManager::kClassID, &GameManager::RegisterClass},
            {GlobalGameManager::kClassID, &GlobalGameManager::RegisterClass},
            {ResourceManager::kClassID, &ResourceManager::RegisterClass},
        };
        for (const auto& c : classes)
            RegisterClassCallbacks(c.first, c.second, nullptr, nullptr, nullptr);
        Object::RegisterAllClasses();
    }
    void TearDown() override
    {
        for (Object* object : m_Made)
            DestroySingleObject(object);
        Object::CleanupAllClasses();
    }

    template <class T> T* Make()
    {
        T* object = static_cast<T*>(Object::Produce(T::kClassID, 0, kMemBaseObject, kCreateObjectDefault));
        m_Made.push_back(object);
        return object;
    }

    RuntimeForTest m_Runtime;
    LogCapture m_Log;
    std::vector<Object*> m_Made;
};

// With the file system and a path-indexed persistent manager over files the
// test writes into a temporary folder.
class AssetPersistentTest : public AssetClassTest
{
protected:
    void SetUp() override
    {
        AssetClassTest::SetUp();
        CreateFileSystem();
        CreateAsyncReadManager();
        InitPathNamePersistentManager();
    }
    void TearDown() override
    {
        for (Object* object : m_Made)
            DestroySingleObject(object);
        m_Made.clear();
        CleanupPersistentManager();
        DestroyFileSystem();
        AssetClassTest::TearDown();
    }

    // A serialized file of objects given as (local id, class id), without data.
    std::string WriteObjectsFile(const std::string& name, std::vector<std::pair<int64_t, int32_t>> objects)
    {
        return WriteSerializedObjectsFile(m_Folder / name, std::move(objects));
    }
    InstanceID IDOf(const std::string& path, int64_t localID)
    {
        return GetPersistentManager().InstanceIDForPathAndLocalID(path.c_str(), localID);
    }

    TempFolder m_Folder;
};
