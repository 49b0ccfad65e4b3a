#pragma once

#include "Game/GameImage.h"
#include "UIToolkit/UIToolkitImage.h"
#include "Platform/ScriptRuntime/Runtime.h"
#include "Runtime/Objects/BaseObject.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Platform/iOS/EngineInterface.h"
#include "Runtime/Platform/iOS/PlayerEngineInstall.h"
#include "Runtime/Player/Player.h"
#include "Runtime/Scripting/MonoManager.h"
#include "ScriptAPI/KavelEngineImage.h"
#include "Tools/DataFolder/DataFolderBuilder.h"

#include <cstddef>
#include <functional>
#include <gtest/gtest.h>
#include <string>

// A script image of a test, declared after the engine's and the game's.
struct PlayerTestImage
{
    const char* name = nullptr;
    const srt::ImageRegistration* registrations = nullptr;
    size_t count = 0;
};

inline void StartPlayerOnScriptData(const std::string& bundle, const std::string& data,
                                    const PlayerTestImage& testImage = {});

// Writes the data the tools make for the player into the bundle, then starts
// the player on it as the iOS layer does, script runtime included, up to the
// first scene. The runtime starts once per process: run in a fresh copy.
// editData may change the written folder before the player reads it.
inline void StartPlayerWithScripts(const std::string& bundle, const tools::DataFolderOptions& options,
                                   const PlayerTestImage& testImage = {},
                                   const std::function<void(const std::string& data)>& editData = {})
{
    const std::string data = bundle + "/Data";
    std::string error;
    ASSERT_TRUE(tools::WriteDataFolder(data, options, error)) << error;
    if (editData)
        editData(data);

    StartPlayerOnScriptData(bundle, data, testImage);
}

// Starts the player on a written Data folder of the bundle, as above.
inline void StartPlayerOnScriptData(const std::string& bundle, const std::string& data,
                                    const PlayerTestImage& testImage)
{
    InstallPlayerEngineInterface();
    InitializeRuntime(0, nullptr);
    const std::string managed = data + "/Managed";
    const char* const arguments[] = {"kavel"};
    if (testImage.name == nullptr)
        ASSERT_TRUE(GetKavelEngineInterface().startScriptingRuntime(managed.c_str(), managed.c_str(), 1, arguments));
    else
    {
        // The order the player declares its images in, the test's last.
        kvapi::DeclareKavelEngineImage();
        kvui::DeclareUIToolkitImage();
        kvgame::DeclareGameImage();
        srt::DeclareImage(testImage.name, testImage.registrations, testImage.count);
        ASSERT_TRUE(StartScriptingRuntime(managed, managed, 1, arguments));
    }
    ASSERT_TRUE(PlayerInitEngineNoGraphics(data.c_str(), bundle.c_str()));
    ASSERT_TRUE(PlayerInitEngineGraphics());
    PlayerLoadFirstLevel();
}

// A live game object by name, or null.
inline GameObject* FindLiveGameObject(const std::string& name)
{
    dynamic_array<Object*> objects;
    Object::FindObjectsOfType(GameObject::kClassID, objects);
    for (Object* object : objects)
        if (name == static_cast<GameObject*>(object)->GetName())
            return static_cast<GameObject*>(object);
    return nullptr;
}
