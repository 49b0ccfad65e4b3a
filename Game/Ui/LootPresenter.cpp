/*
 * Gives an item to the player, with a small flying icon where one can be shown and directly where
 * it cannot. GiveLoot applies the tile bonus, then either starts Present or falls back to
 * HandOver. Present grows the icon out of the source, flies it to the matching HUD widget if there
 * is one, and only then passes the item on. The icon is driven through methods and a field found
 * by name, so names and parameters here have to match those of the marker.
 */
#include "Game/Ui/LootPresenter.h"

#include "Game/Characters/Character.h"
#include "Game/Characters/Equipment.h"
#include "Game/Core/MainGameController.h"
#include "Game/Core/SceneNames.h"
#include "Game/Tiles/Item.h"
#include "Game/Tiles/MapTile.h"
#include "Game/Ui/CountWidget.h"
#include "Game/Ui/DialogManager.h"
#include "Game/Ui/HudParts.h"
#include "Game/Ui/StageNames.h"
#include "Game/Util/LayerUtil.h"
#include "Game/Util/NamedCalls.h"
#include "Game/Views/MapCursor.h"
#include "Game/Views/PanelAnimator.h"
#include "Game/Views/SoundPlayer.h"
#include "Game/World/TownTile.h"
#include "Platform/ScriptRuntime/Metadata.h"
#include "Platform/ScriptRuntime/Runtime.h"
#include "Platform/ScriptRuntime/Text.h"
#include "ScriptAPI/Core/Coroutine.h"
#include "ScriptAPI/Core/GameObject.h"
#include "ScriptAPI/Core/NewObject.h"
#include "ScriptAPI/Core/Object.h"
#include "ScriptAPI/Core/Transform.h"
#include "ScriptAPI/Core/YieldInstructions.h"
#include "ScriptAPI/Diagnostics/Debug.h"
#include "ScriptAPI/Rendering/Camera.h"
#include "ScriptAPI/UI/Canvas.h"
#include "ScriptAPI/UI/RectTransform.h"

namespace kvgame
{
namespace
{
using KavelEngine::Coroutine;
using KavelEngine::Ref;
using KavelEngine::Transform;

template <class T> bool LootAlive(T* object)
{
    return Ref<T>(object) != nullptr;
}

template <class T> T* LootAs(srt::Object* item)
{
    return item != nullptr && srt::ClassIsSubclassOf(item->klass, srt::ClassOf<T>()) ? static_cast<T*>(item) : nullptr;
}

Coroutine* LootCoroutine(srt::Object* value)
{
    return LootAs<Coroutine>(value);
}

// A pack stands for its first item; `equipmentOnly` keeps the pack unless
// that item is equipment.
Item* LootOpenPack(Item* item, bool equipmentOnly)
{
    LootPack* pack = LootAs<LootPack>(item);
    if (pack == nullptr)
        return item;
    // Only the first entry is used. An empty pack, or one whose first entry is not equipment when
    // that is asked for, comes back as the pack itself with a warning.
    srt::List<Item*>* contents = pack->contents;
    if (contents != nullptr && contents->get_Count() > 0 &&
        (!equipmentOnly || LootAs<Equipment>(contents->get_Item(0)) != nullptr))
        return contents->get_Item(0);
    KavelEngine::Debug::LogWarning(
        srt::StringNew(equipmentOnly ? "The loot pack holds no equipment to hand over." : "The loot pack is empty."));
    return item;
}

// The player's equipment offer comes with the player character's own turn;
// until then a player without it takes the piece as it comes.
Coroutine* LootOffer(Character* player, Equipment* equipment)
{
    // A returned coroutine is the running offer, which the caller can wait for. ReceiveItem is
    // called only when the method is not defined: if it exists but returns no coroutine, the piece
    // counts as dealt with and is not given a second time.
    void* args[] = {equipment};
    if (Coroutine* offer = LootCoroutine(CallIfDefined(player, "OfferEquipment", args, 1)))
        return offer;
    if (!srt::ClassGetMethodByName(player->klass, "OfferEquipment", 1, srt::kLookupInstanceOnly))
        player->ReceiveItem(equipment);
    return nullptr;
}

// Main-slot equipment whose HUD slot is not there is collected the way the
// player collects it off a tile.
void LootCollect(Character* player, Item* item)
{
    void* args[] = {item};
    if (srt::ClassGetMethodByName(player->klass, "StartCollect", 1, srt::kLookupInstanceOnly))
        CallIfDefined(player, "StartCollect", args, 1);
    else
        player->ReceiveItem(item);
}

// Null when the cursor has no such method or returns something that is not a component. Present
// then treats the item as one without a HUD widget.
KavelEngine::Component* LootTargetOf(MapCursor* cursor, Item* item)
{
    void* args[] = {item};
    return LootAs<KavelEngine::Component>(CallIfDefined(cursor, "GetItemTarget", args, 1));
}

void LootShowPanel(PanelAnimator* panel, bool visible)
{
    if (LootAlive(panel))
        panel->SetVisible(visible);
}

KavelEngine::WaitForSeconds* LootWait(float seconds)
{
    auto* wait = kvapi::NewObject<KavelEngine::WaitForSeconds>();
    wait->ctor(seconds);
    return wait;
}

// Objects go into args as the pointer itself and numbers as the address of the value, as MoveTo
// shows, and count is the number of the method's parameters. A result that is no Coroutine becomes
// null.
Coroutine* FlightCall(KavelEngine::Component* marker, const char* method, void** args, int count)
{
    return LootCoroutine(CallByName(marker, method, args, count));
}
} // namespace

Coroutine* Flight::GrowIn(KavelEngine::Component* marker, Transform* target)
{
    void* args[] = {target};
    return FlightCall(marker, "GrowIn", args, 1);
}
Coroutine* Flight::ShrinkOut(KavelEngine::Component* marker, Transform* target)
{
    void* args[] = {target};
    return FlightCall(marker, "ShrinkOut", args, 1);
}
Coroutine* Flight::MoveTo(KavelEngine::Component* marker, Transform* target, float x, float y)
{
    void* args[] = {target, &x, &y};
    return FlightCall(marker, "MoveTo", args, 3);
}
void Flight::SetOffset(KavelEngine::Component* marker, KavelEngine::Vector2 offset)
{
    if (!LootAlive(marker))
        return;
    // Writes straight into the marker's memory at the field's registered offset. The field's type
    // is not tested, so it must stay a Vector2; without a field of that name nothing is written.
    if (const srt::Field* field = srt::ClassGetFieldByName(marker->klass, "offset"); field != nullptr)
        *reinterpret_cast<KavelEngine::Vector2*>(reinterpret_cast<char*>(marker) + field->offset) = offset;
}
Coroutine* Flight::Bounce(KavelEngine::Component* owner)
{
    return LootCoroutine(CallByName(ComponentByName(owner, names::kScaleBounceType), "Play"));
}

// The camera comes from the canvas on the root of the hierarchy. Without a canvas there it is
// null, and AttachIcon passes that null on to the icon.
void LootPresenter::Awake()
{
    Ref<KavelEngine::Canvas> canvas = get_transform()->get_root()->GetComponent<KavelEngine::Canvas>();
    uiCamera = canvas != nullptr ? canvas->get_worldCamera().object() : nullptr;
}

KavelEngine::Behaviour* LootPresenter::CreateIcon()
{
    if (!LootAlive(iconPrefab))
    {
        KavelEngine::Debug::LogWarning(srt::StringNew("The loot presenter has no icon prefab."));
        return nullptr;
    }
    Ref<KavelEngine::GameObject> made = KavelEngine::Object::Instantiate(srt::Checked(iconPrefab));
    return static_cast<KavelEngine::Behaviour*>(
        ComponentByName(srt::Checked(made.object())->get_transform().object(), names::kFocusHighlightType));
}

void LootPresenter::AttachIcon(KavelEngine::Behaviour* icon)
{
    Transform* body = srt::Checked(icon)->get_transform().object();
    if (!srt::ClassIsSubclassOf(body->klass, srt::ClassOf<KavelEngine::RectTransform>()))
        srt::RaiseInvalidCast("Specified cast is not valid.");
    body->SetParent(get_transform().object(), false);
    void* args[] = {uiCamera};
    CallByName(icon, "SetUiCamera", args, 1);
}

KavelEngine::Behaviour* LootPresenter::CreateItemIcon(Item* item)
{
    KavelEngine::Behaviour* icon = CreateIcon();
    if (icon == nullptr)
        return nullptr;
    LayerUtil::SetLayerRecursively(icon->get_transform().object(), get_gameObject()->get_layer());
    void* args[] = {item};
    CallByName(icon, "ShowItem", args, 1);
    AttachIcon(icon);
    return icon;
}

KavelEngine::Behaviour* LootPresenter::ShowIcon(KavelEngine::Sprite* sprite, srt::String* text)
{
    KavelEngine::Behaviour* icon = CreateIcon();
    if (icon == nullptr)
        return nullptr;
    Marker::SetSprite(icon, sprite);
    Marker::SetText(icon, text);
    AttachIcon(icon);
    return icon;
}

KavelEngine::Behaviour* LootPresenter::ShowLootKindIcon(int32_t kind, srt::String* text)
{
    return ShowIcon(ItemDatabase::GetLootSprite(kind), text);
}

// Raises the amount of loot found on a matching tile, changing the loot object itself. With a
// share of 0.25, an amount of 10 becomes 12, since 2.5 is cut to 2, and an amount of 3 stays 3.
// Amounts below 1 are left alone.
void LootPresenter::ApplyTileBonus(Character* player, Loot* loot)
{
    StatBonus* bonus = player->GetStatBonus();
    if (loot == nullptr || bonus == nullptr)
        return;
    MapTile* tile = player->GetTile();
    float share = 0.0f;
    const srt::Class* tileClass = nullptr;
    // The two bonuses are not added up: when tileLootBonusA is set it decides the tile class, and
    // tileLootBonusB is not looked at.
    if (bonus->tileLootBonusA != 0.0f)
    {
        share = bonus->tileLootBonusA;
        tileClass = srt::ClassOf<TownTile>();
    }
    else if (bonus->tileLootBonusB != 0.0f)
    {
        share = bonus->tileLootBonusB;
        tileClass = srt::ClassOf<LocationTile>();
    }
    if (tileClass == nullptr || !LootAlive(tile) || !srt::ClassIsSubclassOf(tile->klass, tileClass))
        return;
    const int32_t amount = loot->GetAmount();
    if (amount >= 1)
        loot->SetAmount(amount + static_cast<int32_t>(static_cast<float>(amount) * share));
}

// Loot has its clip chosen by SoundPlayer; equipment with id 25 gets clip 22 and other items 20.
// Present plays nothing for a negative number.
int32_t LootPresenter::PickupClip(Item* item)
{
    if (Loot* loot = LootAs<Loot>(item))
        return SoundPlayer::LootClip(loot);
    Equipment* equipment = LootAs<Equipment>(item);
    return equipment != nullptr && equipment->id == 25 ? 22 : 20;
}

// Equipment becomes an offer only when neither slot is null; otherwise the player receives the
// item at once and the result is null. A pack is opened only if its first entry is equipment, and
// is otherwise received whole.
Coroutine* LootPresenter::HandOver(Character* player, Item* item)
{
    item = LootOpenPack(item, true);
    if (Equipment* equipment = LootAs<Equipment>(item);
        equipment != nullptr && player->GetSlot0() != nullptr && player->GetSlot1() != nullptr)
        return LootOffer(player, equipment);
    player->ReceiveItem(item);
    return nullptr;
}

// The result is a coroutine to wait for, or null when the item was handed over without one. A
// missing source falls back to the player, so the icon then rises from there.
Coroutine* LootPresenter::GiveLoot(Item* item, Transform* source)
{
    Character* player = srt::Checked(MainGameController::GetInstance())->GetPlayerCharacter();
    if (!LootAlive(source))
        source = srt::Checked(player)->get_transform().object();
    srt::Checked(item);
    // Done before the two ways part, so the bonus is applied once whether or not the icon is
    // shown.
    ApplyTileBonus(player, LootAs<Loot>(item));
    // Without its icon the presenter has nothing to fly: the item is not
    // lost but handed over at once.
    if (get_gameObject()->get_activeInHierarchy() && LootAlive(iconPrefab))
        return StartCoroutine(Present(item, source));
    if (!LootAlive(iconPrefab))
        KavelEngine::Debug::LogWarning(srt::StringNew("The loot presenter has no icon prefab."));
    return HandOver(player, item);
}

// Runs the icon's journey with one animation per co_yield. The item is passed on after the flight,
// so the player gets it when the icon has arrived and not when it sets off.
srt::Enumerator LootPresenter::Present(Item* item, Transform* source)
{
    item = LootOpenPack(item, false);
    Loot* loot = LootAs<Loot>(item);
    Equipment* equipment = LootAs<Equipment>(item);
    KavelEngine::Behaviour* icon = CreateItemIcon(item);
    if (icon == nullptr)
    {
        HandOver(srt::Checked(MainGameController::GetInstance())->GetPlayerCharacter(), item);
        co_return;
    }
    Flight::SetOffset(icon, KavelEngine::Vector2{0.0f, 1.0f});
    if (const int32_t clip = PickupClip(item); clip >= 0)
        SoundPlayer::PlayClip(clip, 1.0f, 1.0f);
    co_yield static_cast<srt::Object*>(Flight::GrowIn(icon, source));
    co_yield static_cast<srt::Object*>(Flight::Bounce(icon));

    // Loot with id 0 is shown and then drawn back into the source; the routine ends here without
    // giving the player anything.
    if (loot != nullptr && loot->id == 0)
    {
        co_yield static_cast<srt::Object*>(Flight::ShrinkOut(icon, source));
        co_return;
    }
    MainGameController* controller = srt::Checked(MainGameController::GetInstance());
    Character* player = srt::Checked(controller->GetPlayerCharacter());
    ScoreRankView* scoreView = controller->GetScoreView();
    MapCursor* cursor = controller->GetMapCursor();
    KavelEngine::Component* target = nullptr;
    // Loot with id 1 flies to the score view, other items to a widget named by the cursor. The
    // panel is shown before the flight, and target stays null when the view or its widget is
    // missing.
    if (loot != nullptr && loot->id == 1)
    {
        if (LootAlive(scoreView))
        {
            LootShowPanel(scoreView->panel.object(), true);
            target = scoreView->targetWidget.object();
        }
    }
    else if (LootAlive(cursor))
    {
        LootShowPanel(cursor->GetPanelAnimator(), true);
        target = LootTargetOf(cursor, item);
    }
    const bool mainSlot = equipment != nullptr && equipment->IsMainSlotKind();
    if (LootAlive(target))
    {
        Transform* at = target->get_transform().object();
        co_yield static_cast<srt::Object*>(Flight::MoveTo(icon, at, 0.0f, 0.5f));
        co_yield static_cast<srt::Object*>(Flight::ShrinkOut(icon, at));
        // Main-slot equipment is not simply received: LootOffer may return a coroutine, and the
        // routine waits for it before the icon is destroyed.
        if (mainSlot)
            co_yield static_cast<srt::Object*>(LootOffer(player, equipment));
        else
            player->ReceiveItem(item);
    }
    else if (equipment != nullptr && !mainSlot && LootAlive(player->GetTile()))
    {
        // Equipment that is not for a main slot and has no widget is dropped on the map. The tile
        // is asked for again after the animation, so the piece lands where the player stands by
        // then.
        co_yield static_cast<srt::Object*>(Flight::ShrinkOut(icon, player->GetTile()->get_transform().object()));
        player->GetTile()->DropItem(item);
    }
    else
    {
        // An item without a HUD widget still reaches the player once its
        // icon has gone back into the source, as it does with no HUD shown.
        co_yield static_cast<srt::Object*>(Flight::ShrinkOut(icon, source));
        // A LootPack that gets this far could not be opened, so nothing is received for it;
        // LootOpenPack has already logged the warning.
        if (mainSlot)
            LootCollect(player, item);
        else if (LootAs<LootPack>(item) == nullptr)
            player->ReceiveItem(item);
    }

    // Tested again because the icon may have been destroyed during the waits above.
    if (LootAlive(icon))
        KavelEngine::Object::Destroy(icon->get_gameObject().object());
    // With a dialog open, the score and cursor panels are hidden after 0.4 seconds; otherwise a
    // panel shown for the flight stays visible.
    DialogManager* dialogs = controller->GetDialogManager();
    if (LootAlive(dialogs) && dialogs->IsOpen())
    {
        co_yield static_cast<srt::Object*>(LootWait(0.4f));
        if (LootAlive(scoreView))
            LootShowPanel(scoreView->panel.object(), false);
        if (LootAlive(cursor))
            LootShowPanel(cursor->GetPanelAnimator(), false);
    }
}

void LootPresenter::RegisterClass(srt::ClassBuilder<LootPresenter>& c)
{
    c.extends<KavelEngine::MonoBehaviour>();
    c.field<&LootPresenter::iconPrefab>("iconPrefab");
    c.field<&LootPresenter::uiCamera>("uiCamera", srt::Private);
    c.method<&LootPresenter::Awake>("Awake", srt::Private);
    c.method<&LootPresenter::CreateIcon>("CreateIcon");
    c.method<&LootPresenter::AttachIcon>("AttachIcon");
    c.method<&LootPresenter::CreateItemIcon>("CreateItemIcon");
    c.method<&LootPresenter::ShowIcon>("ShowIcon");
    c.method<&LootPresenter::ShowLootKindIcon>("ShowLootKindIcon");
    c.method<&LootPresenter::GiveLoot>("GiveLoot");
}

void RegisterLootPresenter(srt::ImageBuilder& image)
{
    image.add<LootPresenter>("", "LootPresenter");
}
} // namespace kvgame
