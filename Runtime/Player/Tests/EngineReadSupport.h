#pragma once

// The engine's object model, file system and persistent manager with the
// real classes the data tools write, so built files are read back by the
// engine's own readers. Test code only.

#include "Runtime/Assets/AssetBundle.h"
#include "Runtime/Assets/BuildSettings.h"
#include "Runtime/Assets/ResourceManager.h"
#include "Runtime/Assets/TextAsset.h"
#include "Runtime/Core/Tests/LogCapture.h"
#include "Runtime/Files/AsyncReadManager.h"
#include "Runtime/Files/FileSystem.h"
#include "Runtime/Files/Persistent/PathNamePersistentManager.h"
#include "Runtime/Files/Tests/FileTestSupport.h"
#include "Runtime/Objects/DelayedCallManager.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/ManagerContext.h"
#include "Runtime/Objects/MessageHandler.h"
#include "Runtime/Objects/QualitySettings.h"
#include "Runtime/Objects/TagManager.h"
#include "Runtime/Objects/Tests/ObjectTestSupport.h"
#include "Runtime/Objects/TimeManager.h"
#include "Runtime/Objects/Transform.h"
#include "Runtime/Player/PlayerSettings.h"
#include "Tools/SerializedFile/FieldWriter.h"

#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

class EngineReadTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        const ClassCallbackFunction none = nullptr;
        const struct
        {
            int32_t classID;
            ClassCallbackFunction registerClass, initialize, cleanup;
        } classes[] = {
            {EditorExtension::kClassID, &EditorExtension::RegisterClass, none, none},
            {NamedObject::kClassID, &NamedObject::RegisterClass, none, none},
            {GameManager::kClassID, &GameManager::RegisterClass, none, none},
            {GlobalGameManager::kClassID, &GlobalGameManager::RegisterClass, none, none},
            {PlayerSettings::kClassID, &PlayerSettings::RegisterClass, &PlayerSettings::InitializeClass, none},
            {BuildSettings::kClassID, &BuildSettings::RegisterClass, none, none},
            {QualitySettings::kClassID, &QualitySettings::RegisterClass, none, none},
            {TagManager::kClassID, &TagManager::RegisterClass, none, none},
            {TimeManager::kClassID, &TimeManager::RegisterClass, none, none},
            {DelayedCallManager::kClassID, &DelayedCallManager::RegisterClass, none, none},
            {ResourceManager::kClassID, &ResourceManager::RegisterClass, none, none},
            {AssetBundle::kClassID, &AssetBundle::RegisterClass, none, none},
            {TextAsset::kClassID, &TextAsset::RegisterClass, none, none},
            {GameObject::kClassID, &GameObject::RegisterClass, &GameObject::InitializeClass, &GameObject::CleanupClass},
            {Component::kClassID, &Component::RegisterClass, none, none},
            {Transform::kClassID, &Transform::RegisterClass, none, none},
        };
        for (const auto& c : classes)
            RegisterClassCallbacks(c.classID, c.registerClass, c.initialize, none, c.cleanup);
        Object::RegisterAllClasses();
        MessageHandler::Initialize();
        Object::InitializeAllClasses();
        Object::PostInitializeAllClasses();
        MessageHandler::ResolveCallbacks();
        CreateFileSystem();
        CreateAsyncReadManager();
        InitPathNamePersistentManager();
    }
    void TearDown() override
    {
        DestroyLiveObjects();
        CleanupPersistentManager();
        ReleaseFiles();
        DestroyFileSystem();
        Object::CleanupAllClasses();
    }

    // What a test opened itself, released before the file system goes.
    virtual void ReleaseFiles() {}

    template <class T = Object> T* Load(const std::string& path, int64_t localID)
    {
        const InstanceID id = GetPersistentManager().InstanceIDForPathAndLocalID(path.c_str(), localID);
        return dynamic_cast<T*>(Object::IDToPointer(id));
    }
    InstanceID IDOf(const std::string& path, int64_t localID)
    {
        return GetPersistentManager().InstanceIDForPathAndLocalID(path.c_str(), localID);
    }
    // Log lines of error kind, which a clean read never produces.
    std::vector<std::string> Errors() const
    {
        std::vector<std::string> errors;
        for (const LogCapture::Line& l : m_Log.lines())
            if (l.kind == kConsoleError)
                errors.push_back(l.text);
        return errors;
    }

    RuntimeForTest m_Runtime;
    LogCapture m_Log;
    TempFolder m_Folder;
};

// Reads stored object data in the engine's binary encoding.
class StoredDataCursor
{
public:
    explicit StoredDataCursor(const std::vector<uint8_t>& data) : m_Data(data) {}
    int32_t Int() { return Read<int32_t>(); }
    int64_t Int64() { return Read<int64_t>(); }
    float Float() { return Read<float>(); }
    uint8_t Byte() { return Read<uint8_t>(); }
    std::string String()
    {
        std::string s(static_cast<size_t>(Int()), '\0');
        Take(s.data(), s.size());
        Align();
        return s;
    }
    void Align() { m_At = (m_At + 3) & ~size_t(3); }
    size_t Position() const { return m_At; }
    bool AtEnd() const { return m_At == m_Data.size(); }

private:
    template <class T> T Read()
    {
        T v{};
        Take(&v, sizeof(T));
        return v;
    }
    void Take(void* out, size_t n)
    {
        if (m_At + n <= m_Data.size())
            std::memcpy(out, m_Data.data() + m_At, n);
        m_At += n;
    }
    const std::vector<uint8_t>& m_Data;
    size_t m_At = 0;
};

// "name:type" of a node's children, in order.
inline std::vector<std::string> ChildFields(const tools::TypeNode& node)
{
    std::vector<std::string> fields;
    for (const tools::TypeNode& child : node.children)
        fields.push_back(child.name + ":" + child.type);
    return fields;
}
