// The world UI root of the game scene on the built data: a world-space
// canvas drawn through the main camera, whose loot presenter grows its icons
// at a character's world position, and the town markers on it, each showing
// its town's candidate count and going with its town.
#include "Game/Autopilot/Tests/GamePlaySupport.h"
#include "Game/Characters/Character.h"
#include "Game/Core/MainGameController.h"
#include "Game/Core/SceneNames.h"
#include "Game/Tiles/Item.h"
#include "Game/Ui/FocusHighlight.h"
#include "Game/Ui/LootPresenter.h"
#include "Game/Ui/ScaleBounce.h"
#include "Game/World/MapTypes.h"
#include "Game/World/TownTile.h"
#include "Game/World/WorldMap.h"
#include "Runtime/Core/Tests/LogCapture.h"
#include "ScriptAPI/Core/GameObject.h"
#include "ScriptAPI/Core/Resources.h"
#include "ScriptAPI/Core/Transform.h"
#include "ScriptAPI/Rendering/Camera.h"
#include "ScriptAPI/UI/Canvas.h"
#include "ScriptAPI/UI/RectTransform.h"
#include "TestSupport/FreshProcess.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace
{
using KavelEngine::Vector3;

class WorldUiPlay : public GamePlay
{
protected:
    static std::vector<kvgame::TownTile*> TownsOfTheWorld(kvgame::MainGameController* game)
    {
        std::vector<kvgame::TownTile*> towns;
        srt::Array<kvgame::WorldMap*>* maps = game->GetWorldMapManager()->GetMaps();
        for (int32_t m = 0; maps != nullptr && m < maps->Length(); ++m)
        {
            kvgame::WorldMap* map = (*maps)[m];
            for (int32_t x = 0; map != nullptr && x < map->width; ++x)
                for (int32_t y = 0; y < map->height; ++y)
                    if (kvgame::MapTile* tile = map->GetTile(x, y);
                        tile != nullptr && srt::ObjectIsInstanceOf(tile, srt::ClassOf<kvgame::TownTile>()))
                        towns.push_back(static_cast<kvgame::TownTile*>(tile));
        }
        return towns;
    }

    static bool Pulses(kvgame::TownTile* town, kvgame::Character* player)
    {
        srt::List<kvgame::Character*>* candidates = town->GetCandidates();
        for (int32_t i = 0; candidates != nullptr && i < candidates->get_Count(); ++i)
        {
            kvgame::Character* c = candidates->get_Item(i);
            if (kvapi::Ref<kvgame::Character>(c) != nullptr &&
                (town->GetFreeMarriage() || player->CanAfford(c->GetPriceFor(player))))
                return true;
        }
        return false;
    }

    // The marker's place: its town's position raised by its offset, on the
    // canvas's plane (z 0), in world units.
    static void ExpectAtItsTown(kvgame::FocusHighlight* marker, kvgame::TownTile* town)
    {
        const Vector3 at = marker->get_transform()->get_position();
        const Vector3 townAt = town->get_transform()->get_position();
        EXPECT_NEAR(at.x, townAt.x + marker->offset.x, 1e-3f);
        EXPECT_NEAR(at.y, townAt.y + marker->offset.y, 1e-3f);
        EXPECT_EQ(at.z, 0.0f);
    }
};
} // namespace

// The root is a world-space canvas of the main camera with a scaler, so an
// icon of its presenter starts (its reference resolution read), keeps the
// map's layer, grows at the character's world point, not its screen point,
// at under a world unit across, and flies to a tile in world units.
TEST_F(WorldUiPlay, TheWorldPresentersIconGrowsAtTheCharactersWorldPosition)
{
    ExpectInFreshProcess(
        [this]
        {
            kvgame::MainGameController* game = EnterGameScene();
            ASSERT_NE(game, nullptr);
            kvgame::LootPresenter* presenter = game->GetWorldLootPresenter();
            ASSERT_NE(presenter, nullptr);
            ASSERT_NE(kvapi::Ref<KavelEngine::GameObject>(presenter->iconPrefab), nullptr);
            KavelEngine::Transform* root = presenter->get_transform()->get_root().object();
            EXPECT_EQ(srt::StringToUTF8(root->get_gameObject()->get_name()), kvgame::names::kSecondaryUi);
            auto canvas = root->GetComponent<KavelEngine::Canvas>();
            ASSERT_NE(canvas, nullptr);
            EXPECT_EQ(canvas->get_renderMode(), 2); // world space
            KavelEngine::Camera* main = KavelEngine::Camera::get_main().object();
            ASSERT_NE(main, nullptr);
            EXPECT_EQ(canvas->get_worldCamera().object(), main);
            EXPECT_EQ(presenter->uiCamera, main);

            kvgame::Character* player = game->GetPlayerCharacter();
            ASSERT_NE(player, nullptr);
            // As a character's turn shows its drained years.
            auto* icon = static_cast<kvgame::FocusHighlight*>(
                presenter->CreateItemIcon(kvgame::ItemDatabase::CreateLoot(2, -5)));
            ASSERT_NE(icon, nullptr);
            EXPECT_EQ(icon->get_transform()->get_parent().object(), presenter->get_transform().object());
            EXPECT_EQ(icon->get_gameObject()->get_layer(), player->get_gameObject()->get_layer());
            EXPECT_EQ(icon->GetUiCamera(), main);
            // Its start reads the canvas's reference resolution.
            Step();
            ASSERT_NE(icon->GrowIn(player->get_transform().object()), nullptr);
            auto* rect = static_cast<KavelEngine::RectTransform*>(icon->get_transform().object());
            const KavelEngine::Vector2 full = {icon->sizeFraction.x * icon->referenceResolution.x,
                                               icon->sizeFraction.y * icon->referenceResolution.y};
            StepUntil([rect, full] { return rect->get_sizeDelta().x == full.x && rect->get_sizeDelta().y == full.y; },
                      120, "the icon's growth");
            EXPECT_EQ(icon->referenceResolution.x, 1280.0f);
            EXPECT_EQ(icon->referenceResolution.y, 720.0f);
            const Vector3 at = icon->get_transform()->get_position();
            const Vector3 playerAt = player->get_transform()->get_position();
            EXPECT_NEAR(at.x, playerAt.x + icon->offset.x, 1e-3f);
            EXPECT_NEAR(at.y, playerAt.y + icon->offset.y, 1e-3f);
            EXPECT_GT(icon->offset.y, 0.0f);
            const float across = full.x * root->get_localScale().x;
            EXPECT_GT(across, 0.2f);
            EXPECT_LT(across, 1.0f);
            // It flies to another tile of the map and ends half a unit
            // above it, still in world units.
            kvgame::WorldMap* map = player->GetWorldMap();
            ASSERT_NE(map, nullptr);
            kvgame::MapTile* far = map->GetTile(1, 1) != player->GetTile() ? map->GetTile(1, 1) : map->GetTile(2, 2);
            ASSERT_NE(far, nullptr);
            const Vector3 farAt = far->get_transform()->get_position();
            ASSERT_NE(icon->MoveTo(far->get_transform().object(), 0, 0.5f), nullptr);
            StepUntil([icon] { return icon->offset.y == 0.5f; }, 120, "the flight");
            const Vector3 landed = icon->get_transform()->get_position();
            EXPECT_NEAR(landed.x, farAt.x, 0.05f);
            EXPECT_NEAR(landed.y, farAt.y + 0.5f, 0.05f);
            KavelEngine::Object::Destroy(icon->get_gameObject().object());
            Step();
            Finish();
        },
        [this] { TearDown(); });
}

// Every town of the generated world has one marker on the world UI root,
// made from the marker prefab: shown exactly while its town is, with the
// town's candidate count and half alpha without candidates; it stands above
// its town, follows it when it moves, hides and comes back with it (then
// pulsing only for a candidate within reach), and is destroyed with it.
TEST_F(WorldUiPlay, EveryTownsMarkerShowsItsCountAndGoesWithItsTown)
{
    ExpectInFreshProcess(
        [this]
        {
            kvgame::MainGameController* game = EnterGameScene();
            ASSERT_NE(game, nullptr);
            kvgame::LootPresenter* layer = game->GetWorldLootPresenter();
            ASSERT_NE(layer, nullptr);
            kvgame::Character* player = game->GetPlayerCharacter();
            const std::vector<kvgame::TownTile*> towns = TownsOfTheWorld(game);
            ASSERT_FALSE(towns.empty());
            kvgame::TownTile* shown = nullptr;
            for (kvgame::TownTile* town : towns)
            {
                const std::string where = srt::StringToUTF8(town->get_gameObject()->get_name());
                ASSERT_NE(kvapi::Ref<KavelEngine::Behaviour>(town->marker), nullptr) << where;
                ASSERT_TRUE(srt::ObjectIsInstanceOf(town->marker, srt::ClassOf<kvgame::FocusHighlight>())) << where;
                auto* marker = static_cast<kvgame::FocusHighlight*>(town->marker);
                EXPECT_EQ(srt::StringToUTF8(marker->get_gameObject()->get_name()).rfind(kvgame::names::kTownMarkerObject, 0),
                          0u)
                    << where;
                EXPECT_EQ(marker->get_transform()->get_parent().object(), layer->get_transform().object()) << where;
                const bool townShown = town->get_gameObject()->get_activeSelf();
                EXPECT_EQ(marker->get_gameObject()->get_activeSelf(), townShown) << where;
                const int32_t count = town->GetCandidates() != nullptr ? town->GetCandidates()->get_Count() : 0;
                EXPECT_EQ(srt::StringToUTF8(marker->GetText()), std::to_string(count)) << where;
                EXPECT_EQ(marker->GetIconColor().a, count == 0 ? 0.5f : 1.0f) << where;
                ASSERT_NE(marker->GetBounce(), nullptr) << where;
                if (townShown && shown == nullptr)
                    shown = town;
            }
            if (shown == nullptr)
            {
                // No town stands revealed at the start: show the first one.
                shown = towns.front();
                shown->SetVisible(true);
            }
            auto* marker = static_cast<kvgame::FocusHighlight*>(shown->marker);
            EXPECT_TRUE(marker->get_gameObject()->get_activeSelf());
            Step();
            Step();
            ExpectAtItsTown(marker, shown);
            // Started at full size (the prefab does not start hidden).
            auto* rect = static_cast<KavelEngine::RectTransform*>(marker->get_transform().object());
            EXPECT_EQ(rect->get_sizeDelta().x, marker->sizeFraction.x * marker->referenceResolution.x);
            EXPECT_GT(rect->get_sizeDelta().x, 0.0f);

            const Vector3 home = shown->get_transform()->get_position();
            shown->get_transform()->set_position({home.x + 2.0f, home.y - 1.0f, home.z});
            Step();
            ExpectAtItsTown(marker, shown);
            shown->get_transform()->set_position(home);

            shown->SetVisible(false);
            EXPECT_FALSE(marker->get_gameObject()->get_activeSelf());
            shown->SetVisible(true);
            EXPECT_TRUE(marker->get_gameObject()->get_activeSelf());
            // Shown again, the marker is brought up to date: it pulses
            // exactly while a candidate is within the player's reach.
            EXPECT_EQ(marker->GetBounce()->IsLooping(), Pulses(shown, player));
            Step();
            ExpectAtItsTown(marker, shown);

            kvapi::Ref<KavelEngine::GameObject> markerObject = marker->get_gameObject();
            KavelEngine::Object::Destroy(shown->get_gameObject().object());
            Step();
            EXPECT_EQ(markerObject, nullptr);
            Finish();
        },
        [this] { TearDown(); });
}

// Without a marker layer (a map generated in the menu scene, where no game
// runs) a town makes no marker: outside the layer's canvas one could not
// start.
TEST_F(WorldUiPlay, WithoutAMarkerLayerATownMakesNoMarker)
{
    ExpectInFreshProcess(
        [this]
        {
            LogCapture log;
            StartGame();
            if (::testing::Test::HasFatalFailure())
                return;
            ASSERT_EQ(kvgame::MainGameController::GetInstance(), nullptr);
            kvapi::Ref<KavelEngine::GameObject> prefab =
                KavelEngine::Resources::Load<KavelEngine::GameObject>(srt::StringNew("Maps/OuterMap"));
            ASSERT_NE(prefab, nullptr);
            kvapi::Ref<KavelEngine::GameObject> mapObject =
                kvapi::GenericCast<KavelEngine::GameObject>(KavelEngine::Object::Instantiate(prefab.object()));
            ASSERT_NE(mapObject, nullptr);
            auto* map = static_cast<kvgame::OuterMap*>(mapObject->GetComponent<kvgame::OuterMap>().object());
            ASSERT_NE(map, nullptr);
            map->Generate();
            Step();
            Step();
            int towns = 0;
            for (int32_t x = 0; x < map->width; ++x)
                for (int32_t y = 0; y < map->height; ++y)
                    if (kvgame::MapTile* tile = map->GetTile(x, y);
                        tile != nullptr && srt::ObjectIsInstanceOf(tile, srt::ClassOf<kvgame::TownTile>()))
                    {
                        ++towns;
                        auto* town = static_cast<kvgame::TownTile*>(tile);
                        EXPECT_NE(kvapi::Ref<KavelEngine::GameObject>(town->markerPrefab), nullptr);
                        EXPECT_EQ(kvapi::Ref<KavelEngine::Behaviour>(town->marker), nullptr);
                    }
            EXPECT_GT(towns, 0);
            for (const LogCapture::Line& line : log.lines())
                EXPECT_EQ(line.text.find("FocusHighlight"), std::string::npos) << line.text;
            Finish();
        },
        [this] { TearDown(); });
}
