/*
 * Keeps the HUD in step with the map tile the player has selected. SelectTile stores the tile and
 * calls Refresh, which places the marker, matches the row of icons to the characters standing
 * there and then picks a default icon; SelectIcon decides from that icon whether the character
 * panel or the tile panel is open. Clicks and change events from the icons come back through two
 * shared handlers. The class also answers where on the HUD a collected item should fly to, from
 * targets gathered in Awake, which must run before the other methods.
 */
#include "Game/Views/MapCursor.h"

#include "Game/Characters/Character.h"
#include "Game/Characters/Equipment.h"
#include "Game/Core/MainGameController.h"
#include "Game/Core/SceneNames.h"
#include "Game/Tiles/Item.h"
#include "Game/Tiles/MapTile.h"
#include "Game/Ui/HudParts.h"
#include "Game/Util/HandlerRegistration.h"
#include "Game/Util/NamedCalls.h"
#include "Game/Views/HudIcons.h"
#include "Game/Views/PanelAnimator.h"
#include "Game/Views/TileWidgets.h"
#include "Game/World/MapCamera.h"
#include "ScriptAPI/Core/GameObject.h"
#include "ScriptAPI/Core/NewObject.h"
#include "ScriptAPI/Core/Transform.h"

namespace kvgame
{
using KavelEngine::Ref;

namespace
{
constexpr int32_t kGateKind = 7; // its icon shows even while its sprite is hidden
constexpr int32_t kSpecialTargetKind = 6;
// The same number as the gate kind but a separate scale: this one is compared with a LootTarget's
// kind, the other with a tile's.
constexpr int32_t kRegularTargetKind = 7;

template <class T> bool CursorAlive(T* object)
{
    return Ref<T>(object) != nullptr;
}
// Null for a missing object as well as for one of another class, so the result is the only thing a
// caller has to test.
template <class T, class S> T* CursorAs(S* object)
{
    return CursorAlive(object) && srt::ObjectIsInstanceOf(object, srt::ClassOf<T>()) ? static_cast<T*>(object)
                                                                                     : nullptr;
}
// Switches the component's whole game object, not just the component.
void CursorSetActive(KavelEngine::Component* component, bool active)
{
    if (CursorAlive(component))
        component->get_gameObject()->SetActive(active);
}
// The bounce is found by type name and played by method name, so a rename shows up only at run
// time.
void CursorBounce(KavelEngine::GameObject* holder)
{
    if (CursorAlive(holder))
        CallByName(ComponentByName(holder->get_transform().object(), names::kScaleBounceType), "Play");
}
// Expects a live tile. One without a renderer counts as hidden.
bool CursorSpriteShown(MapTile* tile)
{
    KavelEngine::SpriteRenderer* renderer = tile->GetSpriteRenderer();
    return CursorAlive(renderer) && renderer->get_enabled();
}
// The method is looked up by name with one parameter, so it must be registered in RegisterClass.
IconHandler* CursorHandler(MapCursor* cursor, const char* method)
{
    return static_cast<IconHandler*>(srt::DelegateNew(
        srt::ClassOf<IconHandler>(), cursor,
        srt::ClassGetMethodByName(srt::ClassOf<MapCursor>(), method, 1, srt::kLookupInstanceOnly)));
}
// The first free entry of a pair, the second when both are taken.
void CursorFillPair(srt::Array<LootTarget*>* pair, LootTarget* target)
{
    pair->data()[pair->data()[0] == nullptr ? 0 : 1] = target;
}
} // namespace

void MapCursor::ctor()
{
    // Both pairs start with empty entries, and GetItemTarget hands such an entry back as null.
    specialEquipmentTargets = srt::Array<LootTarget*>::New(2);
    equipmentTargets = srt::Array<LootTarget*>::New(2);
}

void MapCursor::Awake()
{
    panel = GetComponent<PanelAnimator>().object();
    if (Ref<KavelEngine::Transform> panels = ChildByName(this, names::kMapCursorPanels))
    {
        characterInfoPanel = ComponentInChildrenByName(panels.object(), names::kCharacterPanelType);
        tileInfoPanel = panels->GetComponentInChildren<TileInfoPanel>(true).object();
    }
    occupantIconParent = ChildByName(this, names::kMapCursorIcons).object();
    characterBounce = KavelEngine::GameObject::Find(srt::StringNew(names::kCharacterSideBounce)).object();
    tileBounce = KavelEngine::GameObject::Find(srt::StringNew(names::kTileSideBounce)).object();
    tilePickupPanel = GetComponentInChildren<TilePickupPanel>(true).object();
    // The two icons are told apart by position alone: the first child is the player's, the second
    // the tile's. Reordering them in the scene breaks this lookup.
    if (KavelEngine::Transform* parent = occupantIconParent; CursorAlive(parent) && parent->get_childCount() >= 2)
    {
        playerIcon = parent->GetChild(0)->GetComponent<SelectableIcon>().object();
        tileIcon = parent->GetChild(1)->GetComponent<TileIcon>().object();
    }
    Subscribe(playerIcon);
    Subscribe(tileIcon);
    // Refresh and SelectDefaultIcon read this list without testing it, so it has to exist before a
    // tile is selected.
    occupantIcons = kvapi::NewObject<srt::List<SelectableIcon*>>();
    occupantIcons->ctor();
    // Needs the character panel found above, because the targets are searched for below it.
    CollectTargets();
    cursorMarker = KavelEngine::GameObject::Find(srt::StringNew(names::kMapCursorMarker)).object();
    // Hidden until Refresh puts it on a tile.
    if (CursorAlive(cursorMarker))
        cursorMarker->SetActive(false);
}

void MapCursor::Subscribe(SelectableIcon* icon)
{
    if (!CursorAlive(icon))
        return;
    // Both handlers are made on first use and shared by all icons, including the occupant icons
    // Refresh creates later. The icon passes itself as the argument, so one handler is enough.
    if (iconClickedHandler == nullptr)
        iconClickedHandler = CursorHandler(this, "OnIconClicked");
    if (iconChangedHandler == nullptr)
        iconChangedHandler = CursorHandler(this, "OnIconChanged");
    icon->AddClickedHandler(iconClickedHandler);
    icon->AddChangedHandler(iconChangedHandler);
}

// Kinds 2 to 5 are the stat widgets, 6 and 7 the slot pairs; the score's
// widget (kind 1) belongs to the score view.
void MapCursor::CollectTargets()
{
    // Made before the panel is tested, so that without a panel the lookups find empty places
    // instead of no array.
    lootTargets = srt::Array<LootTarget*>::New(kLootTargetCount);
    if (!CursorAlive(characterInfoPanel))
        return;
    srt::Array<Ref<LootTarget>>* found = characterInfoPanel->GetComponentsInChildren<LootTarget>(true);
    const int32_t count = found != nullptr ? found->Length() : 0;
    for (int32_t i = 0; i < count; ++i)
    {
        LootTarget* target = found->data()[i].object();
        if (!CursorAlive(target))
            continue;
        const int32_t kind = target->GetKind();
        // The first of these kinds goes to place 0 and the rest follow in order; GetLootTarget
        // uses the same offset. A later target of the same kind replaces the earlier one.
        if (kind >= kFirstLootTargetKind && kind < kFirstLootTargetKind + kLootTargetCount)
            lootTargets->data()[kind - kFirstLootTargetKind] = target;
        else if (kind == kSpecialTargetKind)
            CursorFillPair(specialEquipmentTargets, target);
        else if (kind == kRegularTargetKind)
            CursorFillPair(equipmentTargets, target);
    }
}

// Null when no game runs, when there is no player, or when the player has no tile.
MapTile* MapCursor::PlayerTile()
{
    MainGameController* controller = MainGameController::GetInstance();
    if (!CursorAlive(controller))
        return nullptr;
    Character* player = controller->GetPlayerCharacter();
    return CursorAlive(player) ? player->GetTile() : nullptr;
}

void MapCursor::SelectTile(MapTile* tile)
{
    selectedTile = tile;
    if (CursorAlive(tileInfoPanel))
        tileInfoPanel->SetTile(tile);
    // Comes before the event, so that listeners find marker, icons and panels already updated.
    // Refresh may also replace a null tile by the player's, which is why the event carries the
    // field and not the parameter. The event is raised even if the same tile is selected again.
    Refresh();
    if (TileSelected != nullptr)
        TileSelected->Invoke(selectedTile);
}

// Brings the display in line with the selected tile and can be called at any time after Awake.
// Each call ends by choosing the default icon, so an icon picked by a click does not survive it.
void MapCursor::Refresh()
{
    MapTile* playerTile = PlayerTile();
    // Falls back to the player's tile when nothing is selected or the selected tile is gone. This
    // can still be null, so what follows works with a tile of null, kind 0 and nobody standing.
    if (!CursorAlive(selectedTile))
        selectedTile = playerTile;
    MapTile* tile = CursorAlive(selectedTile) ? selectedTile : nullptr;
    srt::List<Character*>* occupants = tile != nullptr ? tile->GetOccupants() : nullptr;
    const int32_t standing = occupants != nullptr ? occupants->get_Count() : 0;
    const bool spriteShown = tile != nullptr && CursorSpriteShown(tile);
    const int32_t kind = tile != nullptr ? tile->kind : 0;

    if (CursorAlive(cursorMarker))
    {
        if (tile == nullptr || tile == playerTile)
            cursorMarker->SetActive(false);
        else
        {
            cursorMarker->get_transform()->set_position(tile->get_transform()->get_position());
            // Shown when there is something to see or somebody on the tile. A gate with a hidden
            // sprite and no occupant gets no marker, though its icon still appears below.
            cursorMarker->SetActive((kind != 0 && spriteShown) || standing > 0);
        }
    }

    // Counts the icons filled so far; existing ones are reused from the front before new ones are
    // made. With the player and two others on the tile and one icon in the list, the first other
    // takes that icon, the second gets a new one, and the count ends at 2.
    int32_t used = 0;
    for (int32_t i = 0; i < standing; ++i)
    {
        Character* occupant = occupants->get_Item(i);
        // The player has an icon of its own, so it takes none from this list.
        if (!CursorAlive(occupant) || CursorAs<PlayerCharacter>(occupant) != nullptr)
            continue;
        SelectableIcon* icon = nullptr;
        if (used < occupantIcons->get_Count())
            icon = occupantIcons->get_Item(used);
        else
        {
            // A panel without its icon prefab lists what it has icons for.
            if (!CursorAlive(occupantIconPrefab))
                break;
            Ref<KavelEngine::GameObject> made = kvapi::GenericCast<KavelEngine::GameObject>(
                KavelEngine::Object::Instantiate(occupantIconPrefab->get_gameObject().object()));
            icon = srt::Checked(made.object())->GetComponent<SelectableIcon>().object();
            // False keeps the copy's own local placement under the new parent, instead of its
            // place in the world.
            srt::Checked(icon)->get_transform()->SetParent(occupantIconParent, false);
            Subscribe(icon);
            occupantIcons->Add(icon);
        }
        void* args[] = {occupant};
        CallByName(icon, "SetCharacter", args, 1);
        ++used;
    }
    // Runs from the back, so that removing an entry does not shift those still to be visited. With
    // four icons and two used, entry 3 goes first, then entry 2.
    for (int32_t i = occupantIcons->get_Count() - 1; i >= used; --i)
    {
        SelectableIcon* extra = occupantIcons->get_Item(i);
        // Forgotten before it is destroyed, so that SelectIcon does not try to deselect it.
        if (extra == selectedIcon)
            selectedIcon = nullptr;
        if (CursorAlive(extra))
            KavelEngine::Object::Destroy(extra->get_gameObject().object());
        occupantIcons->RemoveAt(i);
    }

    if (CursorAlive(tileIcon))
    {
        // Kind 0 has no icon, and other kinds follow their sprite, except the gate.
        // SelectDefaultIcon repeats this condition in reverse, so the two must change together.
        if (kind == 0 || (kind != kGateKind && !spriteShown))
            tileIcon->get_gameObject()->SetActive(false);
        else
        {
            tileIcon->get_gameObject()->SetActive(true);
            tileIcon->SetTile(tile);
            // The panel may already hold this tile, so it is told to read it again.
            if (CursorAlive(tileInfoPanel))
                tileInfoPanel->Refresh();
        }
    }
    SelectDefaultIcon();
}

void MapCursor::SelectDefaultIcon()
{
    MapTile* tile = CursorAlive(selectedTile) ? selectedTile : nullptr;
    // On another tile the first occupant wins, then the tile's icon if it is showing. On the
    // player's own tile the player's icon is chosen, whoever else stands there.
    if (tile != nullptr && tile != PlayerTile())
    {
        if (occupantIcons->get_Count() > 0)
        {
            SelectIcon(occupantIcons->get_Item(0));
            return;
        }
        if (tile->kind == kGateKind || (tile->kind != 0 && CursorSpriteShown(tile)))
        {
            SelectIcon(tileIcon);
            return;
        }
    }
    SelectIcon(playerIcon);
}

Character* MapCursor::CharacterOf(SelectableIcon* icon)
{
    // Called by name, so what comes back is a plain object whose class is checked before the cast.
    // An icon that yields no character gives null.
    srt::Object* shown = CallByName(icon, "GetCharacter");
    return shown != nullptr && srt::ObjectIsInstanceOf(shown, srt::ClassOf<Character>())
               ? CursorAs<Character>(static_cast<Character*>(shown))
               : nullptr;
}

void MapCursor::SelectIcon(SelectableIcon* icon)
{
    // A missing icon falls back to the player's. This may be missing too, in which case the method
    // stops after the deselection.
    SelectableIcon* chosen = CursorAlive(icon) ? icon : playerIcon;
    // Governs only the bounce. The panels are filled even if the icon stays the same, because
    // Refresh may have given that icon another character.
    bool changed = false;
    if (chosen != selectedIcon)
    {
        // The old icon is dimmed before the new one lights up, which leaves one selected at a
        // time.
        if (CursorAlive(selectedIcon))
            selectedIcon->SetSelected(false);
        selectedIcon = chosen;
        if (CursorAlive(chosen))
            chosen->SetSelected(true);
        changed = true;
    }
    if (!CursorAlive(selectedIcon))
        return;
    if (auto* shownTile = CursorAs<TileIcon>(selectedIcon))
    {
        CursorSetActive(characterInfoPanel, false);
        CursorSetActive(tileInfoPanel, true);
        if (CursorAlive(tileInfoPanel))
            tileInfoPanel->SetTile(shownTile->GetTile());
        if (changed)
            CursorBounce(tileBounce);
        return;
    }
    CursorSetActive(characterInfoPanel, true);
    CursorSetActive(tileInfoPanel, false);
    if (changed)
        CursorBounce(characterBounce);
    Character* shown = CharacterOf(selectedIcon);
    void* args[] = {shown};
    CallByName(characterInfoPanel, "SetCharacter", args, 1);
    // The pickup buttons belong to the tile under the player, so for another character the panel
    // gets no tile.
    if (CursorAlive(tilePickupPanel))
        tilePickupPanel->SetTile(CursorAs<PlayerCharacter>(shown) != nullptr ? shown->GetTile() : nullptr);
}

void MapCursor::OnIconClicked(SelectableIcon* icon)
{
    SelectIcon(icon);
    KavelEngine::Component* subject = nullptr;
    // Reads the field and not the parameter, because SelectIcon may have chosen the player's icon
    // instead. The camera then moves to what is really selected.
    if (auto* shownTile = CursorAs<TileIcon>(selectedIcon))
        subject = shownTile->GetTile();
    else
        subject = CharacterOf(selectedIcon);
    MainGameController* controller = MainGameController::GetInstance();
    if (!CursorAlive(subject) || !CursorAlive(controller))
        return;
    KavelEngine::Vector3 position = subject->get_transform()->get_position();
    // A struct is passed to the call by its address, while objects, as in the SetCharacter calls,
    // are passed as the pointer itself.
    void* args[] = {&position};
    CallByName(controller->GetMapCamera(), "MoveTo", args, 1);
}

void MapCursor::OnIconChanged(SelectableIcon*)
{
    // A change in one icon can alter who or what there is to show, so everything is rebuilt and
    // the default icon is selected again.
    Refresh();
}

void MapCursor::ShowPlayer()
{
    MainGameController* controller = MainGameController::GetInstance();
    // Without a running game the icon is given null.
    void* args[] = {CursorAlive(controller) ? controller->GetPlayerCharacter() : nullptr};
    CallByName(playerIcon, "SetCharacter", args, 1);
}

void MapCursor::RefreshPickupPanel()
{
    if (CursorAlive(tilePickupPanel))
        tilePickupPanel->Refresh();
}

KavelEngine::Component* MapCursor::GetLootTarget(int32_t kind)
{
    // The score's widget is asked from its view on each call and not kept. The other kinds come
    // from the array filled in Awake; a kind outside the range, or one with no widget in the
    // scene, gives null.
    if (kind == 1)
    {
        MainGameController* controller = MainGameController::GetInstance();
        ScoreRankView* scoreView = CursorAlive(controller) ? controller->GetScoreView() : nullptr;
        return CursorAlive(scoreView) ? scoreView->targetWidget.object() : nullptr;
    }
    if (kind >= kFirstLootTargetKind && kind < kFirstLootTargetKind + kLootTargetCount && lootTargets != nullptr)
        return lootTargets->data()[kind - kFirstLootTargetKind];
    return nullptr;
}

KavelEngine::Component* MapCursor::GetItemTarget(Item* item)
{
    if (!CursorAlive(item))
        return nullptr;
    if (auto* equipment = CursorAs<Equipment>(item))
    {
        MainGameController* controller = MainGameController::GetInstance();
        Character* player = CursorAlive(controller) ? controller->GetPlayerCharacter() : nullptr;
        if (!CursorAlive(player))
            return nullptr;
        const int32_t slot = player->GetFreeSlotFor(equipment);
        // Each pair has two entries, so another slot number, such as a negative one, means there
        // is no place to fly to.
        if (slot < 0 || slot > 1)
            return nullptr;
        // The slot is the index into the pair: special equipment bound for slot 1 flies to the
        // second special target.
        return (equipment->IsSpecial() ? specialEquipmentTargets : equipmentTargets)->data()[slot];
    }
    if (auto* loot = CursorAs<Loot>(item))
        return GetLootTarget(loot->id);
    return nullptr;
}

void MapCursor::AddTileSelectedHandler(TileHandler* handler)
{
    CombineHandler(TileSelected, handler);
}
void MapCursor::RemoveTileSelectedHandler(TileHandler* handler)
{
    RemoveHandler(TileSelected, handler);
}

void MapCursor::RegisterClass(srt::ClassBuilder<MapCursor>& c)
{
    c.extends<KavelEngine::MonoBehaviour>();
    c.field<&MapCursor::selectedTile>("selectedTile", srt::Private);
    c.field<&MapCursor::selectedIcon>("selectedIcon", srt::Private);
    c.field<&MapCursor::cursorMarker>("cursorMarker", srt::Private);
    c.field<&MapCursor::tileIcon>("tileIcon", srt::Private);
    c.field<&MapCursor::playerIcon>("playerIcon", srt::Private);
    // Awake does not look for the prefab, so it has to be set in the scene. Without it Refresh
    // makes no new occupant icons.
    c.field<&MapCursor::occupantIconPrefab>("occupantIconPrefab");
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
    c.field<&MapCursor::iconClickedHandler>("iconClickedHandler", srt::Private);
    c.field<&MapCursor::iconChangedHandler>("iconChangedHandler", srt::Private);
    c.constructor<&MapCursor::ctor>();
    c.method<&MapCursor::Awake>("Awake", srt::Private);
    c.method<&MapCursor::SelectTile>("SelectTile");
    c.method<&MapCursor::GetSelectedTile>("GetSelectedTile");
    c.method<&MapCursor::Refresh>("Refresh");
    c.method<&MapCursor::SelectIcon>("SelectIcon");
    c.method<&MapCursor::GetSelectedIcon>("GetSelectedIcon");
    c.method<&MapCursor::SelectDefaultIcon>("SelectDefaultIcon");
    // This name and the next are the ones Subscribe looks up for its two handlers.
    c.method<&MapCursor::OnIconClicked>("OnIconClicked");
    c.method<&MapCursor::OnIconChanged>("OnIconChanged");
    c.method<&MapCursor::ShowPlayer>("ShowPlayer");
    c.method<&MapCursor::RefreshPickupPanel>("RefreshPickupPanel");
    c.method<&MapCursor::GetItemTarget>("GetItemTarget");
    c.method<&MapCursor::GetLootTarget>("GetLootTarget");
    c.method<&MapCursor::AddTileSelectedHandler>("AddTileSelectedHandler");
    c.method<&MapCursor::RemoveTileSelectedHandler>("RemoveTileSelectedHandler");
    c.method<&MapCursor::GetPanelAnimator>("GetPanelAnimator");
    c.method<&MapCursor::SetPanelAnimator>("SetPanelAnimator");
    c.method<&MapCursor::GetCharacterPanel>("GetCharacterPanel");
    c.method<&MapCursor::SetCharacterPanel>("SetCharacterPanel");
    c.method<&MapCursor::GetTileInfoPanel>("GetTileInfoPanel");
    c.method<&MapCursor::SetTileInfoPanel>("SetTileInfoPanel");
}

void RegisterMapCursor(srt::ImageBuilder& image)
{
    // Awake creates a list of this type, so the generic has to be registered as well as the class.
    image.add_generic<srt::List<SelectableIcon*>>();
    image.add<MapCursor>("", "MapCursor");
}
} // namespace kvgame
