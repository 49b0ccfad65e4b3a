#pragma once

// The HUD panel of the tile the player tapped: the marker on the map, the
// icons of what stands there, the info panel of the selected icon and the
// widgets received items fly to.
#include "Platform/ScriptRuntime/Corlib.h"
#include "Platform/ScriptRuntime/List.h"
#include "ScriptAPI/Core/MonoBehaviour.h"

#include <cstdint>

namespace KavelEngine
{
struct GameObject;
struct Transform;
} // namespace KavelEngine

namespace kvgame
{
struct Character;
struct IconHandler;
struct Item;
struct LootTarget;
struct MapTile;
struct PanelAnimator;
struct SelectableIcon;
struct TileHandler;
struct TileIcon;
struct TileInfoPanel;
struct TilePickupPanel;

struct MapCursor : KavelEngine::MonoBehaviour
{
    KV_CLASS(MapCursor);
    static constexpr int32_t kFirstLootTargetKind = 2;
    static constexpr int32_t kLootTargetCount = 4; // kinds 2 to 5
    MapTile* selectedTile;
    SelectableIcon* selectedIcon;
    KavelEngine::GameObject* cursorMarker;
    TileIcon* tileIcon;
    SelectableIcon* playerIcon;
    SelectableIcon* occupantIconPrefab; // a character icon, set in the scene
    srt::List<SelectableIcon*>* occupantIcons;
    srt::Array<LootTarget*>* lootTargets;
    srt::Array<LootTarget*>* specialEquipmentTargets;
    srt::Array<LootTarget*>* equipmentTargets;
    KavelEngine::Transform* occupantIconParent;
    KavelEngine::GameObject* characterBounce;
    KavelEngine::GameObject* tileBounce;
    TilePickupPanel* tilePickupPanel;
    TileHandler* TileSelected;
    PanelAnimator* panel;
    KavelEngine::Component* characterInfoPanel;
    TileInfoPanel* tileInfoPanel;
    IconHandler* iconClickedHandler; // OnIconClicked, made once
    IconHandler* iconChangedHandler; // OnIconChanged, made once

    void ctor();
    void Awake();
    void SelectTile(MapTile* tile);
    MapTile* GetSelectedTile() { return selectedTile; }
    void Refresh();
    void SelectIcon(SelectableIcon* icon);
    SelectableIcon* GetSelectedIcon() { return selectedIcon; }
    void SelectDefaultIcon();
    void OnIconClicked(SelectableIcon* icon);
    void OnIconChanged(SelectableIcon* icon);
    void ShowPlayer();
    void RefreshPickupPanel();
    // The widget an item flies to: the score view's for score loot, the
    // panel's for the other loot kinds and the equipment slots; or none.
    KavelEngine::Component* GetItemTarget(Item* item);
    KavelEngine::Component* GetLootTarget(int32_t kind);
    void AddTileSelectedHandler(TileHandler* handler);
    void RemoveTileSelectedHandler(TileHandler* handler);

    PanelAnimator* GetPanelAnimator() { return panel; }
    void SetPanelAnimator(PanelAnimator* value) { panel = value; }
    KavelEngine::Component* GetCharacterPanel() { return characterInfoPanel; }
    void SetCharacterPanel(KavelEngine::Component* value) { characterInfoPanel = value; }
    TileInfoPanel* GetTileInfoPanel() { return tileInfoPanel; }
    void SetTileInfoPanel(TileInfoPanel* value) { tileInfoPanel = value; }

    // The character a character icon shows, or none.
    static Character* CharacterOf(SelectableIcon* icon);
    // The cursor listens to the icon's click and change.
    void Subscribe(SelectableIcon* icon);
    // The fly-to targets under the character info panel, by their kinds.
    void CollectTargets();

private:
    MapTile* PlayerTile();
};

void RegisterMapCursor(srt::ImageBuilder& image);
} // namespace kvgame
