// A generated outer map on screen: the game's data on the player with the
// OpenGL ES device, the map laid out with a fixed seed and framed cell for
// cell at 160 x 160 (ten cells of sixteen pixels), matching the golden
// image kept beside the tests. Every tile kind and town type carries its own
// colour and index pattern, so a generation that puts another tile in any
// cell no longer matches.
#include "Classes/ShellOptions.h"
#include "Game/Autopilot/Tests/FramePlaySupport.h"
#include "Game/Core/SceneNames.h"
#include "Game/Tiles/MapTile.h"
#include "Game/World/MapTypes.h"
#include "Platform/System/Device.h"
#include "Platform/System/DriverOptions.h"
#include "Platform/System/PresentedFrames.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Core/Math/GlobalRandom.h"
#include "Runtime/Core/Misc/PlatformFolders.h"
#include "Runtime/GfxDevice/Tests/Support/PixelCompare.h"
#include "Runtime/Objects/BaseObject.h"
#include "Runtime/Platform/iOS/KavelEntryPoints.h"
#include "Runtime/Platform/iOS/ScreenManagerIPhone.h"
#include "Runtime/Platform/iOS/Tests/PlayerOnGLES.h"
#include "Runtime/Player/PlayerLoop.h"
#include "Runtime/Player/ScreenManager.h"
#include "Runtime/Textures/Image/Image.h"
#include "ScriptAPI/Core/GameObject.h"
#include "ScriptAPI/Core/NewObject.h"
#include "ScriptAPI/Core/Resources.h"
#include "ScriptAPI/Core/Transform.h"
#include "TestSupport/FreshProcess.h"
#include "Tools/GameData/GameData.h"

#include <cstdlib>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace
{
namespace names = kvgame::names;

constexpr int kFrameSide = 16 * names::kMapSize;
constexpr uint32_t kGenerationSeed = 165;
constexpr char kGoldenName[] = "GeneratedOuterMap";
// A plain day: no holiday ground or holiday town sprites.
constexpr char kPlainDate[] = "2024-05-14";

// The scene's camera over the whole map: its centre, half the map's height
// as orthographic size, a fixed clear colour.
void FrameTheMap(kvgame::WorldMap* map)
{
    kvapi::Ref<KavelEngine::GameObject> cameraObject = KavelEngine::GameObject::Find(srt::StringNew(names::kMainCamera));
    ASSERT_NE(cameraObject, nullptr);
    const KavelEngine::Vector2 centre = map->GetCenterPoint();
    cameraObject->get_transform()->set_position(KavelEngine::Vector3{centre.x, centre.y, -10.0f});
    dynamic_array<Object*> cameras;
    Object::FindObjectsOfType(Camera::kClassID, cameras);
    ASSERT_EQ(cameras.size(), 1u);
    Camera& camera = *static_cast<Camera*>(cameras[0]);
    camera.SetOrthographic(true);
    camera.SetOrthographicSize(static_cast<float>(names::kMapSize) / 2.0f);
    camera.SetClearFlags(2);
    camera.SetBackgroundColor(ColorRGBA(0.0f, 0.0f, 0.0f, 1.0f));
}

// Two frames, so that what the last one changed is drawn.
gfxtest::RGBAImage DrawFrames()
{
    for (int i = 0; i < 2; ++i)
    {
        ++GamePlay::PlayFrames();
        PlayerLoop(true);
    }
    return FramePlay::ReadFrame(kFrameSide);
}

// Cells whose 16 x 16 pixels differ from the sprite the map's tile there
// shows, as the data tool drew it; each such cell named in `wrong`, the
// cells with a tile counted in `checked`.
int CellsNotShowingTheirTiles(const gfxtest::RGBAImage& frame, kvgame::WorldMap* map, std::string& wrong,
                              int& checked)
{
    checked = 0;
    const gamedata::GameContent content = gamedata::MakeGameContent(false);
    int cells = 0;
    for (int x = 0; x < names::kMapSize; ++x)
        for (int y = 0; y < names::kMapSize; ++y)
        {
            kvgame::MapTile* tile = map->GetTile(x, y);
            if (tile == nullptr || tile->GetSpriteRenderer() == nullptr)
                continue;
            ++checked;
            kvapi::Ref<KavelEngine::Sprite> shown = tile->GetSpriteRenderer()->get_sprite();
            const std::string name = shown != nullptr ? srt::StringToUTF8(shown->get_name()) : std::string();
            const gamedata::ContentSprite* sprite = nullptr;
            for (const gamedata::ContentSprite& s : content.sprites)
                if (s.name == name)
                    sprite = &s;
            bool same = sprite != nullptr;
            if (same)
            {
                const std::vector<uint8_t> pixels = gamedata::SpritePixels(*sprite);
                // Sprite rows run from the bottom, the frame's from the top; grid y 0 is the bottom row.
                for (int r = 0; r < gamedata::kSpriteSize && same; ++r)
                    for (int c = 0; c < gamedata::kSpriteSize && same; ++c)
                    {
                        const uint8_t* p = &pixels[(r * gamedata::kSpriteSize + c) * 4];
                        const gfxtest::RGBA at = frame.At(x * gamedata::kSpriteSize + c,
                                                          (names::kMapSize - 1 - y) * gamedata::kSpriteSize +
                                                              (gamedata::kSpriteSize - 1 - r));
                        for (int k = 0; k < 3; ++k)
                            same = same && std::abs(int(at[k]) - int(p[k])) <= 2;
                    }
            }
            if (!same)
            {
                ++cells;
                wrong += " (" + std::to_string(x) + ", " + std::to_string(y) + ") " + name;
            }
        }
    return cells;
}

class WorldGoldenPlay : public FramePlay
{
};
} // namespace

// The outer map's base pass and recipe with a fixed seed: towns with their
// rings and special places, ground, the linked pair, the recipe's places and
// quest tiles (the map prefab has no town skin, so no rival is made). The
// frame matches the golden, every cell shows its tile's sprite and each town
// its type's, and the same frame with one cell given another kind does not
// match.
TEST_F(WorldGoldenPlay, AGeneratedOuterMapDrawsTheGoldenFrame)
{
    ExpectInFreshProcess(
        [this]
        {
            // The menu's camera frames the map.
            PlayerOnGLES player;
            ASSERT_NO_FATAL_FAILURE(StartOnGLES(player, kFrameSide, kPlainDate));

            kvapi::Ref<KavelEngine::GameObject> prefab =
                KavelEngine::Resources::Load<KavelEngine::GameObject>(srt::StringNew("Maps/OuterMap"));
            ASSERT_NE(prefab, nullptr);
            kvapi::Ref<KavelEngine::GameObject> mapObject =
                kvapi::GenericCast<KavelEngine::GameObject>(KavelEngine::Object::Instantiate(prefab.object()));
            ASSERT_NE(mapObject, nullptr);
            auto* map = static_cast<kvgame::OuterMap*>(mapObject->GetComponent<kvgame::OuterMap>().object());
            ASSERT_NE(map, nullptr);
            SeedRandomState(GetGlobalRandom(), kGenerationSeed);
            map->Generate();
            ASSERT_NO_FATAL_FAILURE(FrameTheMap(map));

            const gfxtest::RGBAImage frame = DrawFrames();
            EXPECT_TRUE(gfxtest::MatchesGoldenIn(KAVEL_GAME_GOLDEN_FOLDER, frame, kGoldenName));
            // And each cell shows its tile's own sprite.
            std::string wrong;
            int checked = 0;
            EXPECT_EQ(CellsNotShowingTheirTiles(frame, map, wrong, checked), 0) << wrong;
            // The base pass fills the interior (a town's ring may reach the border).
            EXPECT_GE(checked, (names::kMapSize - 2) * (names::kMapSize - 2));
            ASSERT_EQ(map->locationTiles->get_Count(), 4);
            for (int32_t i = 0; i < 4; ++i)
            {
                kvapi::Ref<KavelEngine::Sprite> shown =
                    map->locationTiles->get_Item(i)->GetSpriteRenderer()->get_sprite();
                ASSERT_NE(shown, nullptr) << i;
                EXPECT_EQ(srt::StringToUTF8(shown->get_name()).rfind("town_", 0), 0u) << i;
            }

            // One ground cell becomes a ring cell: the frame leaves the golden.
            gfxtest::RGBAImage golden;
            std::string error;
            ASSERT_TRUE(gfxtest::ReadPngImage(std::string(KAVEL_GAME_GOLDEN_FOLDER) + "/" + kGoldenName + ".png",
                                              golden, error))
                << error;
            kvgame::MapTile* ground = map->GetTilesOfKind(0)->get_Item(0);
            ASSERT_NE(ground, nullptr);
            const kvgame::GridCoord cell = ground->GetGridPosition();
            ASSERT_NE(map->CreateTileAt(8, cell.x, cell.y, true), nullptr);
            EXPECT_FALSE(gfxtest::ImagesMatch(DrawFrames(), golden)) << cell.x << ", " << cell.y;

            StopOnGLES(player);
        },
        [this] { TearDown(); });
}
