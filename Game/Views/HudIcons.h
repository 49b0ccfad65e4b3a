#pragma once

// The HUD's small pieces: clickable icons with a selected look, the image
// view, the message icons and the panel of the equipment lying on a tile.
#include "Game/Ui/HudParts.h"
#include "Platform/ScriptRuntime/Corlib.h"
#include "ScriptAPI/Core/MonoBehaviour.h"
#include "ScriptAPI/Core/Ref.h"

#include <cstdint>

namespace KavelEngine
{
struct Sprite;
namespace UI
{
struct Image;
}
} // namespace KavelEngine

namespace kvgame
{
struct Equipment;
struct Item;
struct MapTile;
struct ItemPickup;
struct PickupsChangedHandler;
struct SelectableIcon;

// Raised with the icon.
struct IconHandler : srt::MulticastDelegate
{
    KV_CLASS(IconHandler);
    void Invoke(SelectableIcon* icon);
};

// A clickable icon, bright and larger while selected. Subclasses raise
// `changed` when what they show changes.
struct SelectableIcon : KavelEngine::MonoBehaviour
{
    KV_CLASS(SelectableIcon);
    KavelEngine::UI::Image* image;
    IconHandler* clicked;
    IconHandler* changed;
    bool selected;

    void ctor() { selected = true; }
    void Awake_impl();
    void OnDestroy_impl() {}
    KV_VIRTUAL(void, Awake, (), ());
    KV_VIRTUAL(void, OnDestroy, (), ());

    void OnClick();
    bool IsSelected() { return selected; }
    void SetSelected(bool value);
    void Refresh();
    void AddClickedHandler(IconHandler* handler);
    void RemoveClickedHandler(IconHandler* handler);
    void AddChangedHandler(IconHandler* handler);
    void RemoveChangedHandler(IconHandler* handler);
    void RaiseChanged();
};

// A bound view that shows a sprite on its UI image.
struct ImageBoundView : BoundView
{
    KV_CLASS(ImageBoundView);
    KavelEngine::UI::Image* image;

    void Awake();
    void SetSprite(KavelEngine::Sprite* sprite);
};

// The seven icons messages show, set in the scene.
struct IconSet : KavelEngine::MonoBehaviour
{
    KV_CLASS(IconSet);
    static constexpr int32_t kIconCount = 7;
    KavelEngine::Sprite* icon0;
    KavelEngine::Sprite* icon1;
    KavelEngine::Sprite* icon2;
    KavelEngine::Sprite* icon3;
    KavelEngine::Sprite* icon4;
    KavelEngine::Sprite* icon5;
    KavelEngine::Sprite* icon6;

    // None outside 0 to 6.
    KavelEngine::Sprite* Get(int32_t index);
};

// A place on the HUD that received items fly to; its kind says which:
// loot kinds 1 to 5, 6 the special equipment slots, 7 the regular ones.
struct LootTarget : KavelEngine::MonoBehaviour
{
    KV_CLASS(LootTarget);
    int32_t kind;
    int32_t GetKind() { return kind; }
    void SetKind(int32_t value) { kind = value; }
};

// One button of the pickup panel: the picture of the item it offers.
struct ItemButton : KavelEngine::MonoBehaviour
{
    KV_CLASS(ItemButton);
    KavelEngine::UI::Image* image;
    Equipment* item;

    void Awake();
    // None clears the picture.
    void Show(Equipment* equipment);
    Equipment* GetItem() { return item; }
};

// The buttons of the equipment lying on the tile in focus; a press makes
// the player collect that item as a turn.
struct TilePickupPanel : KavelEngine::MonoBehaviour
{
    KV_CLASS(TilePickupPanel);
    srt::Array<ItemButton*>* buttons;
    KavelEngine::Component* companion;
    MapTile* tile;
    KavelEngine::Transform* panelTransform;
    int32_t buttonCount;
    PickupsChangedHandler* pickupsHandler; // OnPickupsChanged, made once

    void ctor() { buttonCount = 3; }
    void Awake();
    MapTile* GetTile() { return tile; }
    void SetTile(MapTile* value);
    void OnPickupsChanged();
    void Refresh();
    void OnButton(int32_t index);

private:
    srt::List<ItemPickup*>* ShownPickups();
    void SetPanelActive(bool active);
};

// Registers the classes above, bases first.
void RegisterHudIcons(srt::ImageBuilder& image);
} // namespace kvgame
