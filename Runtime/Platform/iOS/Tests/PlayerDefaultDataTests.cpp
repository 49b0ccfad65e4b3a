#include "Runtime/Core/Tests/LogCapture.h"
#include "Runtime/Core/Utilities/dynamic_array.h"
#include "Runtime/Files/Persistent/PersistentManager.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Objects/BaseObject.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/ManagerContext.h"
#include "Runtime/Objects/RuntimeSceneManager.h"
#include "Runtime/Platform/iOS/EngineInterface.h"
#include "Runtime/Platform/iOS/PlayerEngineInstall.h"
#include "Runtime/Platform/iOS/Tests/PlayerOnGLES.h"
#include "Runtime/Platform/iOS/Tests/SandboxFixture.h"
#include "Runtime/Player/Player.h"
#include "Runtime/Player/PlayerLoop.h"
#include "Runtime/Player/PlayerSubsystems.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Shaders/Tests/BuiltinShaderSet.h"
#include "Tools/DataFolder/DataFolderBuilder.h"

#include <gtest/gtest.h>
#include <set>
#include <string>

namespace
{
std::set<std::string> LiveGameObjectNames()
{
    dynamic_array<Object*> objects;
    Object::FindObjectsOfType(GameObject::kClassID, objects);
    std::set<std::string> names;
    // Hidden engine objects (the renderers' identity transform) are not the scene's.
    for (Object* object : objects)
        if (object->GetHideFlags() == 0)
            names.insert(static_cast<GameObject*>(object)->GetName());
    return names;
}

} // namespace

// The whole start-up on the data the tools write for the player, with the
// build's real class list: both phases, the first scene, a few frames, quit.
TEST_F(SandboxFixture, PlayerStartsOnTheDefaultDataLoadsTheFirstSceneAndQuits)
{
    tools::DataFolderOptions options;
    options.objectsPerScene = 5;
    const std::string data = m_Bundle + "/Data";
    std::string error;
    ASSERT_TRUE(tools::WriteDataFolder(data, options, error)) << error;

    InstallPlayerEngineInterface();
    InitializeRuntime(0, nullptr);
    ASSERT_TRUE(PlayerInitEngineNoGraphics(data.c_str(), m_Bundle.c_str()));
    ASSERT_TRUE(PlayerInitEngineGraphics());
    PlayerLoadFirstLevel();

    RuntimeScene* scene = GetRuntimeSceneManager().GetActiveScene();
    ASSERT_NE(scene, nullptr);
    EXPECT_EQ(scene->GetBuildIndex(), 0);
    std::set<std::string> expected;
    for (int i = 0; i < options.objectsPerScene; ++i)
        expected.insert(tools::SceneObjectName(i));
    EXPECT_EQ(LiveGameObjectNames(), expected);

    for (int frame = 0; frame < 3; ++frame)
        PlayerLoop(true);
    EXPECT_EQ(LiveGameObjectNames(), expected);
    // Blocks made while the runtime's allocators exist are given back before
    // its clean-up ends them (a later free of such a block is dropped).
    expected.clear();

    EXPECT_TRUE(PlayerQuit());
    for (int32_t slot = 0; slot < ManagerContext::kManagerCount; ++slot)
        EXPECT_EQ(GetManagerPtrFromContext(slot), nullptr) << slot;
    sys::UserDefaults::ResetStandard();
    CleanupRuntime();
    GetPlayerSubsystems() = PlayerSubsystems{};
}

// The player as the shell starts it: the OpenGL ES 3 device made before the
// graphics phase. Every built-in shader then runs on its compiled programs
// for that device; none falls back to the error shader and nothing about
// shaders or programs is logged.
TEST_F(SandboxFixture, OnTheGLESDeviceEveryBuiltinShaderLoadsWithItsCompiledPrograms)
{
    tools::DataFolderOptions options;
    options.objectsPerScene = 1;
    const std::string data = m_Bundle + "/Data";
    std::string error;
    ASSERT_TRUE(tools::WriteDataFolder(data, options, error)) << error;

    LogCapture log;
    PlayerOnGLES player;
    ASSERT_NO_FATAL_FAILURE(player.Start(data, m_Bundle));
    EXPECT_EQ(GetGfxDevice()->GetRenderer(), kGfxRendererOpenGLES3x);
    PlayerLoop(true);

    for (const BuiltinShaderEntry& b : kBuiltinShaderSet)
    {
        SCOPED_TRACE(b.name);
        Shader* shader = PPtr<Shader>(GetPersistentManager().InstanceIDForPathAndLocalID(b.file, b.localID));
        ASSERT_NE(shader, nullptr);
        EXPECT_STREQ(shader->GetName(), b.name);
        // The error shader's own parse is what every unusable shader uses.
        if (shader == Shader::GetErrorShader())
            EXPECT_NE(shader->GetRuntimeShader(), nullptr);
        else
            EXPECT_TRUE(shader->IsSupported());
    }
    EXPECT_STREQ(Shader::GetErrorShader()->GetName(), "Hidden/InternalErrorShader");
    for (const LogCapture::Line& l : log.lines())
        for (const char* report : {"Shader ", "Unsupported: ", "shader data", "GpuProgram"})
            if (l.text.find(report) != std::string::npos)
                ADD_FAILURE() << l.text;

    player.Stop();
}
