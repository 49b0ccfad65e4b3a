// A character with a fixed look on screen: the game's character prefab from
// the game's data on the player with the OpenGL ES device, its look built by
// the appearance library with a fixed seed, drawn at 64 x 64 (one world unit)
// and matching the golden image kept beside the tests.
#include "Classes/ShellOptions.h"
#include "Game/Autopilot/Tests/FramePlaySupport.h"
#include "Game/Characters/AppearanceLibrary.h"
#include "Game/Characters/Character.h"
#include "Game/Core/SceneNames.h"
#include "Platform/System/Device.h"
#include "Platform/System/DriverOptions.h"
#include "Platform/System/PresentedFrames.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Core/Math/GlobalRandom.h"
#include "Runtime/GfxDevice/Tests/Support/PixelCompare.h"
#include "Runtime/Objects/BaseObject.h"
#include "Runtime/Platform/iOS/KavelEntryPoints.h"
#include "Runtime/Platform/iOS/ScreenManagerIPhone.h"
#include "Runtime/Platform/iOS/Tests/PlayerOnGLES.h"
#include "Runtime/Player/PlayerLoop.h"
#include "Runtime/Player/ScreenManager.h"
#include "Runtime/Textures/Image/Image.h"
#include "ScriptAPI/Core/GameObject.h"
#include "ScriptAPI/Core/Object.h"
#include "ScriptAPI/Core/Resources.h"
#include "ScriptAPI/Core/Transform.h"
#include "ScriptAPI/Rendering/Renderer.h"
#include "TestSupport/FreshProcess.h"

namespace
{
namespace names = kvgame::names;

constexpr int kLooksSide = 64;
constexpr uint32_t kLooksSeed = 142;
constexpr char kLooksGolden[] = "CharacterLook";
constexpr char kLooksDate[] = "2024-05-14";

class LooksGoldenPlay : public FramePlay
{
};
} // namespace

TEST_F(LooksGoldenPlay, ACharacterWithAFixedLookDrawsTheGoldenFrame)
{
    ExpectInFreshProcess(
        [this]
        {
            PlayerOnGLES player;
            ASSERT_NO_FATAL_FAILURE(StartOnGLES(player, kLooksSide, kLooksDate));

            SeedRandomState(GetGlobalRandom(), kLooksSeed);
            kvgame::Character* character = kvgame::AppearanceLibrary::CreateCharacterWithLook(0, 0, true);
            ASSERT_NE(character, nullptr);
            // The look comes from the sprite set: the people's body parts.
            kvapi::Ref<KavelEngine::Sprite> body = character->GetAppearance()->GetPart(23)->get_sprite();
            ASSERT_NE(body, nullptr);
            EXPECT_EQ(srt::StringToUTF8(body->get_name()).rfind(names::kCharacterKindNames[0], 0), 0u);
            // Far from the menu's pictures, on a camera of one world unit.
            character->get_transform()->set_position(KavelEngine::Vector3{100.0f, 100.0f, 0.0f});
            kvapi::Ref<KavelEngine::GameObject> cameraObject =
                KavelEngine::GameObject::Find(srt::StringNew(names::kMainCamera));
            ASSERT_NE(cameraObject, nullptr);
            cameraObject->get_transform()->set_position(KavelEngine::Vector3{100.0f, 100.0f, -10.0f});
            dynamic_array<Object*> cameras;
            Object::FindObjectsOfType(Camera::kClassID, cameras);
            ASSERT_EQ(cameras.size(), 1u);
            Camera& camera = *static_cast<Camera*>(cameras[0]);
            camera.SetOrthographic(true);
            camera.SetOrthographicSize(0.5f);
            camera.SetClearFlags(2);
            camera.SetBackgroundColor(ColorRGBA(0.0f, 0.0f, 0.0f, 1.0f));
            for (int i = 0; i < 2; ++i)
            {
                ++GamePlay::PlayFrames();
                PlayerLoop(true);
            }
            const gfxtest::RGBAImage frame = ReadFrame(kLooksSide);
            EXPECT_TRUE(gfxtest::MatchesGoldenIn(KAVEL_GAME_GOLDEN_FOLDER, frame, kLooksGolden));

            StopOnGLES(player);
        },
        [this] { TearDown(); });
}
