#include "Game/Views/MapCursor.h"

#include "Game/Characters/Character.h"
#include "Game/Tiles/MapTile.h"
#include "Game/Views/PanelAnimator.h"
#include "ScriptAPI/Core/GameObject.h"
#include "ScriptAPI/Core/Transform.h"

namespace kvgame
{
void MapCursor::RegisterClass(srt::ClassBuilder<MapCursor>& c)
{
    c.extends<KavelEngine::MonoBehaviour>();
    c.field<&MapCursor::selectedTile>("selectedTile", srt::Private);
    c.field<&MapCursor::selectedIcon>("selectedIcon", srt::Private);
    c.field<&MapCursor::cursorMarker>("cursorMarker", srt::Private);
    c.field<&MapCursor::tileIcon>("tileIcon", srt::Private);
    c.field<&MapCursor::playerIcon>("playerIcon", srt::Private);
    c.field<&MapCursor::occupantIconPrefab>("occupantIconPrefab", srt::Private);
    c.field<&MapCursor::occupantIcons>("occupantIcons", srt::Private);
    c.field<&MapCursor::lootTargets>("lootTargets", srt::Private);
    c.field<&MapCursor::specialEquipmentTargets>("specialEquipmentTargets", srt::Private);
    c.field<&MapCursor::equipmentTargets>("equipmentTargets", srt::Private);
    c.field<&MapCursor::occupantIconParent>("occupantIconParent", srt::Private);
    c.field<&MapCursor::characterBounce>("characterBounce", srt::Private);
    c.field<&MapCursor::tileBounce>("tileBounce", srt::Private);
    c.field<&MapCursor::tilePickupPanel>("tilePickupPanel", srt::Private);
    c.field<&MapCursor::TileSelected>("TileSelected", srt::Private);
    c.field<&MapCursor::panel>("panel", srt::Private);
    c.field<&MapCursor::characterInfoPanel>("characterInfoPanel", srt::Private);
    c.field<&MapCursor::tileInfoPanel>("tileInfoPanel", srt::Private);
    c.method<&MapCursor::SelectTile>("SelectTile");
    c.method<&MapCursor::GetSelectedTile>("GetSelectedTile");
    c.method<&MapCursor::GetPanelAnimator>("GetPanelAnimator");
    c.method<&MapCursor::BindPlayer>("BindPlayer");
}

void RegisterMapCursor(srt::ImageBuilder& image)
{
    image.add<MapCursor>("", "MapCursor");
}
} // namespace kvgame
