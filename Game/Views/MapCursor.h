#pragma once

// The cursor on the selected tile with its info panel: the tile's and the
// player's icons and the widgets loot and equipment fly to. Scaffolding:
// its fields and the calls made of it so far; the issue on the HUD's map
// panels completes it.
#include "Platform/ScriptRuntime/Corlib.h"
#include "ScriptAPI/Core/MonoBehaviour.h"

namespace KavelEngine
{
struct GameObject;
struct Transform;
} // namespace KavelEngine

namespace kvgame
{
struct Character;
struct MapTile;
struct PanelAnimator;
struct TileHandler;

struct MapCursor : KavelEngine::MonoBehaviour
{
    KV_CLASS(MapCursor);
    MapTile* selectedTile;
    KavelEngine::Component* selectedIcon;
    KavelEngine::GameObject* cursorMarker;
    KavelEngine::Component* tileIcon;
    KavelEngine::Component* playerIcon;
    KavelEngine::Component* occupantIconPrefab;
    srt::Object* occupantIcons; // the list of occupant icons, typed with the panels' issue
    srt::Array<KavelEngine::Component*>* lootTargets;
    srt::Array<KavelEngine::Component*>* specialEquipmentTargets;
    srt::Array<KavelEngine::Component*>* equipmentTargets;
    KavelEngine::Transform* occupantIconParent;
    KavelEngine::GameObject* characterBounce;
    KavelEngine::GameObject* tileBounce;
    KavelEngine::Component* tilePickupPanel;
    TileHandler* TileSelected;
    PanelAnimator* panel;
    KavelEngine::Component* characterInfoPanel;
    KavelEngine::Component* tileInfoPanel;

    void SelectTile(MapTile*) {}
    MapTile* GetSelectedTile() { return selectedTile; }
    PanelAnimator* GetPanelAnimator() { return panel; }
    void BindPlayer(Character*) {}
};

void RegisterMapCursor(srt::ImageBuilder& image);
} // namespace kvgame
