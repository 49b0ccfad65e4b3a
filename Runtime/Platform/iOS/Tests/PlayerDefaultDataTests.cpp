#include "Platform/AudioKit/AudioKitTest.h"
#include "Runtime/Animation/AnimationPlayables.h"
#include "Runtime/Animation/Animator.h"
#include "Runtime/Animation/AnimatorControllerPlayable.h"
#include "Runtime/Assets/ResourceManager.h"
#include "Runtime/Audio/AudioManager.h"
#include "Runtime/Core/Tests/LogCapture.h"
#include "Runtime/Core/Utilities/dynamic_array.h"
#include "Runtime/Files/Persistent/PersistentManager.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Objects/BaseObject.h"
#include "Runtime/Objects/ClassRegistry.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/ManagerContext.h"
#include "Runtime/Objects/PlayerPause.h"
#include "Runtime/Objects/RuntimeSceneManager.h"
#include "Runtime/Objects/TimeManager.h"
#include "Runtime/Objects/Transform.h"
#include "Runtime/Platform/iOS/EngineInterface.h"
#include "Runtime/Platform/iOS/PlayerEngineInstall.h"
#include "Runtime/Platform/iOS/Tests/PlayerOnGLES.h"
#include "Runtime/Platform/iOS/Tests/PlayerSceneChecks.h"
#include "Runtime/Platform/iOS/Tests/SandboxFixture.h"
#include "Runtime/Player/Player.h"
#include "Runtime/Player/PlayerLoop.h"
#include "Runtime/Player/PlayerSubsystems.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Shaders/Tests/BuiltinShaderSet.h"
#include "Runtime/Core/Threads/Thread.h"
#include "Runtime/Text/Font.h"
#include "Runtime/Text/FontFaces.h"
#include "Runtime/Textures/Texture/Texture2D.h"
#include "Tools/DataFolder/DataFolderBuilder.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <gtest/gtest.h>
#include <set>
#include <string>

using namespace player_scene_checks;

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

// Writes the Data folder of the options into the bundle and starts the
// player on it through its first scene.
void StartPlayerOnData(const std::string& bundle, const tools::DataFolderOptions& options)
{
    const std::string data = bundle + "/Data";
    std::string error;
    ASSERT_TRUE(tools::WriteDataFolder(data, options, error)) << error;
    InstallPlayerEngineInterface();
    InitializeRuntime(0, nullptr);
    ASSERT_TRUE(PlayerInitEngineNoGraphics(data.c_str(), bundle.c_str()));
    ASSERT_TRUE(PlayerInitEngineGraphics());
    PlayerLoadFirstLevel();
}

void QuitPlayer()
{
    EXPECT_TRUE(PlayerQuit());
    sys::UserDefaults::ResetStandard();
    CleanupRuntime();
    GetPlayerSubsystems() = PlayerSubsystems{};
}

GameObject* FindAnimatorSceneObject(const char* name)
{
    dynamic_array<Object*> objects;
    Object::FindObjectsOfType(GameObject::kClassID, objects);
    for (Object* object : objects)
        if (static_cast<GameObject*>(object)->GetName() == std::string(name))
            return static_cast<GameObject*>(object);
    return nullptr;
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

// The installed player's fonts: the font class with FreeType, the platform's
// system font lookup and fallback names, and the built-in dynamic
// "Arial.ttf" of the default data caching glyphs into its atlas.
TEST_F(SandboxFixture, TheInstalledPlayerHasFontsAndTheBuiltinDynamicFont)
{
    tools::DataFolderOptions options;
    options.objectsPerScene = 1;
    const std::string data = m_Bundle + "/Data";
    std::string error;
    ASSERT_TRUE(tools::WriteDataFolder(data, options, error)) << error;

    PlayerOnGLES player;
    ASSERT_NO_FATAL_FAILURE(player.Start(data, m_Bundle));
    using TextRenderingPrivate::Font;
    EXPECT_GT(GetDerivedClassRange(Font::kClassID).count, 0);
    EXPECT_TRUE(TextRenderingPrivate::IsFreeTypeLibraryAvailable()); // the class's initialisation
    // The system fonts and their fallback names.
    TextRenderingPrivate::FaceCache faces;
    EXPECT_NE(TextRenderingPrivate::LoadSystemFace(faces, {"DejaVu Sans", 0}), nullptr);
    TextRenderingPrivate::CloseFaces(faces);
    const std::vector<std::string>& fallbacks = TextRenderingPrivate::GetFallbackFontNames();
    EXPECT_NE(std::find(fallbacks.begin(), fallbacks.end(), "Hiragino Kaku Gothic ProN"), fallbacks.end());

    // The built-in dynamic font over its embedded face: its atlas, its
    // material on the font shader, and glyphs cached on the device.
    auto* font =
        static_cast<Font*>(GetBuiltinResourceManager().GetResource(Font::kClassID, "Arial.ttf"));
    ASSERT_NE(font, nullptr);
    EXPECT_TRUE(font->IsDynamic());
    EXPECT_EQ(font->m_FontSize, 16);
    EXPECT_NE(std::find(font->m_FontNames.begin(), font->m_FontNames.end(), "Arial"), font->m_FontNames.end());
    EXPECT_FALSE(font->m_FontData.empty());
    Texture2D* atlas = font->GetAtlasTexture();
    ASSERT_NE(atlas, nullptr);
    EXPECT_EQ(atlas->GetDataWidth(), 256);
    EXPECT_EQ(atlas->GetDataHeight(), 256);
    EXPECT_EQ(atlas->GetTextureFormat(), kTexFormatAlpha8);
    Material* material = font->m_DefaultMaterial;
    ASSERT_NE(material, nullptr);
    ASSERT_NE(material->GetShader(), nullptr);
    EXPECT_STREQ(material->GetShader()->GetName(), "Kavel/Font");
    EXPECT_EQ(GetBuiltinResourceManager().GetResource(Shader::kClassID, "Font.shader"), material->GetShader());
    const uint16_t text[] = {'K', 'a', 'v', 'e', 'l'};
    EXPECT_TRUE(font->CacheFontForText(text, 5, 0, 0, nullptr, 1.0f));
    EXPECT_TRUE(font->IsCharacterCached('K', 0, 0, 1.0f));
    Rectf vert, uv;
    bool flipped = false;
    font->GetCharacterRenderInfo('K', 0, 0, vert, uv, flipped, 1.0f);
    EXPECT_GT(vert.width, 2); // more than the padding
    EXPECT_GT(font->GetCharacterAdvance('K', 0, 0, 1.0f), 0);

    player.Stop();
}

// The default data's sound: the first scene's looping tone reaches the
// kit's real-time output in the player's first second, and the output is
// silent while the player is paused.
TEST_F(SandboxFixture, TheDefaultDataIsHeardAndThePausedPlayerIsSilent)
{
    tools::DataFolderOptions options;
    options.objectsPerScene = 1;
    options.soundScene = true;
    options.spriteScene = true;
    LogCapture log;
    ASSERT_NO_FATAL_FAILURE(StartPlayerOnData(m_Bundle, options));
    EXPECT_EQ(LiveGameObjectNames(), (std::set<std::string>{tools::SceneObjectName(0), "Camera", "Sprite", "Sound"}));
    // An earlier player of this process quit in the background, which the
    // process-wide pause state still says.
    SetPlayerPause(kPlayerRunning, false);
    FMOD::System* system = GetAudioManager().GetFMODSystem();
    ASSERT_NE(system, nullptr);

    const unsigned long long second = tools::kSoundSceneRate;
    const double heard = RootMeanSquare(PlayUntilMixed(system, second));
    EXPECT_GT(heard, 0.01);
    // Never louder than the tone's own peak.
    EXPECT_LT(heard, tools::kSoundSceneAmplitude);

    SetPlayerPause(kPlayerPaused, true);
    PlayUntilMixed(system, second / 4); // what was mixed before the pause took hold
    EXPECT_LT(RootMeanSquare(PlayUntilMixed(system, second / 4)), 1e-4);
    SetPlayerPause(kPlayerRunning, true);
    EXPECT_GT(RootMeanSquare(PlayUntilMixed(system, second / 4)), 0.01);

    for (const LogCapture::Line& l : log.lines())
        if ((l.text.find("FMOD") != std::string::npos || l.text.find("Audio") != std::string::npos) &&
            l.text.find("Unable to find") == std::string::npos) // the script side's own audio classes
            ADD_FAILURE() << l.text;
    QuitPlayer();
}

// The default data's animation: the Animator of "Animated" plays its
// controller's first state from the first frame, so the child follows the
// first clip frame after frame; the trigger takes the state machine to the
// second state, whose clip the child then follows from its start.
TEST_F(SandboxFixture, TheDefaultDataAnimatesTheChildAlongTheClipOfEachState)
{
    tools::DataFolderOptions options;
    options.objectsPerScene = 1;
    options.animatorScene = true;
    LogCapture log;
    ASSERT_NO_FATAL_FAILURE(StartPlayerOnData(m_Bundle, options));
    EXPECT_EQ(LiveGameObjectNames(), (std::set<std::string>{tools::SceneObjectName(0), tools::kAnimatorSceneObject,
                                                            tools::kAnimatorSceneChild}));

    GameObject* animated = FindAnimatorSceneObject(tools::kAnimatorSceneObject);
    GameObject* hand = FindAnimatorSceneObject(tools::kAnimatorSceneChild);
    ASSERT_NE(animated, nullptr);
    ASSERT_NE(hand, nullptr);
    auto* animator = static_cast<Animator*>(animated->QueryComponentExactClassID(Animator::kClassID));
    ASSERT_NE(animator, nullptr);
    Transform& child = *hand->QueryTransform();
    ASSERT_EQ(&child.GetParent()->GetGameObject(), animated);

    double played = 0;
    ExpectChildFollowsClip(child, 0, played, 12);
    EXPECT_GT(played, 0.05);
    EXPECT_EQ(CurrentStateHash(*animator), Animator::StringToHash("Base Layer.Slide"));

    // The transition has no duration: the frame after the trigger plays the
    // second state from its start.
    EXPECT_EQ(animator->SetTrigger(static_cast<uint32_t>(Animator::StringToHash(tools::kAnimatorSceneTrigger))),
              kParameterDone);
    double lifted = 0;
    ExpectChildFollowsClip(child, 1, lifted, 12, true);
    EXPECT_GT(lifted, 0.05);
    EXPECT_EQ(CurrentStateHash(*animator), Animator::StringToHash("Base Layer.Lift"));

    for (const LogCapture::Line& l : log.lines())
        if (l.text.find("Anim") != std::string::npos &&
            l.text.find("Unable to find") == std::string::npos) // the script side's own animation classes
            ADD_FAILURE() << l.text;
    QuitPlayer();
}
