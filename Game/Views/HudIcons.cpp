/*
 * Drives HUD icons: selectable icons that change look and notify listeners, views that put sprites
 * on images, and a panel offering the equipment on a map tile. In the panel, SetTile moves its
 * subscription to the new tile and refreshes, later changes arrive through OnPickupsChanged, and
 * OnButton turns a press into a queued turn. Refresh and OnButton both take their order from
 * ShownPickups, which ties a button's index to a pickup. Awake has to create the button array
 * before a live tile is set.
 */
#include "Game/Views/HudIcons.h"

#include "Game/Characters/Character.h"
#include "Game/Characters/Equipment.h"
#include "Game/Core/MainGameController.h"
#include "Game/Core/SceneNames.h"
#include "Game/Items/ItemPickup.h"
#include "Game/Tiles/Item.h"
#include "Game/Tiles/MapTile.h"
#include "Game/Ui/DialogManager.h"
#include "Game/Util/HandlerRegistration.h"
#include "Game/Util/NamedCalls.h"
#include "Game/Views/SoundPlayer.h"
#include "ScriptAPI/Core/GameObject.h"
#include "ScriptAPI/Core/NewObject.h"
#include "ScriptAPI/Core/Transform.h"
#include "ScriptAPI/Events/EventAction.h"
#include "UIToolkit/Graphics/Image.h"

namespace kvgame
{
using KavelEngine::Ref;
using KavelEngine::UI::Image;

namespace
{
// Wrapping the pointer in Ref lets Ref's own null comparison decide, in place of a raw pointer
// test.
template <class T> bool IconsAlive(T* object)
{
    return Ref<T>(object) != nullptr;
}
void IconsSetActive(KavelEngine::Component* component, bool active)
{
    if (IconsAlive(component))
        component->get_gameObject()->SetActive(active);
}
} // namespace

void IconHandler::Invoke(SelectableIcon* icon)
{
    KavelEngine::EventAction<SelectableIcon*>::InvokeAll(this, icon);
}

void SelectableIcon::Awake_impl()
{
    // The image must be cached before Refresh, which does nothing without it. The icon therefore
    // starts in its unselected look.
    image = GetComponent<Image>().object();
    selected = false;
    Refresh();
}

// Without a listener a click is no click: no sound either.
void SelectableIcon::OnClick()
{
    if (clicked == nullptr)
        return;
    SoundPlayer::PlayClip(30, 1.0f, 1.0f);
    clicked->Invoke(this);
}

void SelectableIcon::SetSelected(bool value)
{
    // There is no test for an unchanged value, so setting the same value redraws the icon. Neither
    // clicked nor changed is raised from here.
    selected = value;
    Refresh();
}

void SelectableIcon::Refresh()
{
    // Without an image the scale is left alone too; `selected` still holds the state for a later
    // Refresh.
    if (!IconsAlive(image))
        return;
    if (selected)
    {
        image->set_color(KavelEngine::Color{1.0f, 1.0f, 1.0f, 1.0f});
        // White leaves the sprite's own colours as they are. The scale of 0.9 against 0.8 makes a
        // selected icon 12.5% larger than an unselected one.
        get_transform()->set_localScale(KavelEngine::Vector3{0.9f, 0.9f, 1.0f});
    }
    else
    {
        image->set_color(KavelEngine::Color{0.5f, 0.5f, 0.5f, 1.0f});
        get_transform()->set_localScale(KavelEngine::Vector3{0.8f, 0.8f, 1.0f});
    }
}

void SelectableIcon::AddClickedHandler(IconHandler* handler)
{
    CombineHandler(clicked, handler);
}
void SelectableIcon::RemoveClickedHandler(IconHandler* handler)
{
    RemoveHandler(clicked, handler);
}
void SelectableIcon::AddChangedHandler(IconHandler* handler)
{
    CombineHandler(changed, handler);
}
void SelectableIcon::RemoveChangedHandler(IconHandler* handler)
{
    RemoveHandler(changed, handler);
}
// Selecting an icon does not call this; it is registered with Family access, so raising the event
// is left to the icon classes themselves.
void SelectableIcon::RaiseChanged()
{
    if (changed != nullptr)
        changed->Invoke(this);
}

void ImageBoundView::Awake()
{
    image = GetComponent<Image>().object();
}

void ImageBoundView::SetSprite(KavelEngine::Sprite* sprite)
{
    // The image comes from Awake, so a sprite can be set only after that has run and found one.
    // ItemButton::Show, by contrast, tolerates a missing image.
    srt::Checked(image)->set_sprite(sprite);
}

// Valid indices are 0 to 6; others, such as -1 or 7, give null, as does a slot with no sprite
// assigned.
KavelEngine::Sprite* IconSet::Get(int32_t index)
{
    switch (index)
    {
    case 0: return icon0;
    case 1: return icon1;
    case 2: return icon2;
    case 3: return icon3;
    case 4: return icon4;
    case 5: return icon5;
    case 6: return icon6;
    default: return nullptr;
    }
}

void ItemButton::Awake()
{
    // A named child's image is preferred; the button's own image serves when the child or its
    // Image is missing.
    image = ChildComponentByName<Image>(this, names::kItemButtonImage).object();
    if (!IconsAlive(image))
        image = GetComponent<Image>().object();
}

void ItemButton::Show(Equipment* equipment)
{
    // The item is recorded before the image test, so a button without an image still remembers
    // what it was given.
    item = equipment;
    if (!IconsAlive(image))
        return;
    const bool shown = IconsAlive(equipment);
    image->set_sprite(shown ? equipment->GetIcon() : nullptr);
    // Disabling the image as well as clearing its sprite keeps an empty button from drawing a
    // blank image.
    image->set_enabled(shown);
}

void TilePickupPanel::Awake()
{
    buttons = srt::Array<ItemButton*>::New(buttonCount);
    panelTransform = get_transform().object();
    get_gameObject()->SetActive(false);
    const int32_t children = panelTransform->get_childCount();
    // Both limits matter: with a buttonCount of 4, three children leave the last slot null, and a
    // fifth child is ignored. Code that walks the array must therefore expect null slots.
    for (int32_t i = 0; i < children && i < buttonCount; ++i)
        buttons->data()[i] = panelTransform->GetChild(i)->GetComponent<ItemButton>().object();
    Ref<KavelEngine::GameObject> found = KavelEngine::GameObject::Find(srt::StringNew(names::kPickupCompanion));
    // The reference is taken before the companion is hidden and then kept, so later toggles need
    // no search by name.
    companion = found != nullptr ? found->get_transform().object() : nullptr;
    IconsSetActive(companion, false);
}

void TilePickupPanel::SetTile(MapTile* value)
{
    // Setting the same tile again neither subscribes twice nor refreshes; call Refresh directly to
    // force a redraw.
    if (value == tile)
        return;
    // The delegate is created once and kept, so the one removed from a tile is the one that was
    // added. It is bound by name and a count of zero arguments, which must agree with the
    // registration of OnPickupsChanged.
    if (pickupsHandler == nullptr)
        pickupsHandler = static_cast<PickupsChangedHandler*>(srt::DelegateNew(
            srt::ClassOf<PickupsChangedHandler>(), this,
            srt::ClassGetMethodByName(srt::ClassOf<TilePickupPanel>(), "OnPickupsChanged", 0,
                                      srt::kLookupInstanceOnly)));
    // The old tile is released before `tile` is overwritten; otherwise its changes would go on
    // refreshing this panel.
    if (IconsAlive(tile))
        tile->RemovePickupsChangedHandler(pickupsHandler);
    tile = value;
    if (IconsAlive(tile))
        tile->AddPickupsChangedHandler(pickupsHandler);
    Refresh();
}

void TilePickupPanel::OnPickupsChanged()
{
    Refresh();
}

// The tile's equipment pickups, in pickup order; loot and packs are
// collected on the map, not from the panel.
srt::List<ItemPickup*>* TilePickupPanel::ShownPickups()
{
    // Each call builds a new list, so later changes to the tile's pickups do not alter it. The
    // tile must be alive, which both callers check first.
    auto* shown = kvapi::NewObject<srt::List<ItemPickup*>>();
    shown->ctor();
    srt::List<ItemPickup*>* pickups = tile->GetPickups();
    for (int32_t i = 0; i < pickups->get_Count(); ++i)
    {
        ItemPickup* pickup = pickups->get_Item(i);
        if (!IconsAlive(pickup))
            continue;
        Item* item = pickup->GetItem();
        // This class test is what makes the cast to Equipment in Refresh valid.
        if (IconsAlive(item) && srt::ObjectIsInstanceOf(item, srt::ClassOf<Equipment>()))
            shown->Add(pickup);
    }
    return shown;
}

void TilePickupPanel::SetPanelActive(bool active)
{
    // The panel switches off its own object. Refresh can still be reached through SetTile or the
    // tile's handler, and that is how the panel comes back.
    get_gameObject()->SetActive(active);
    IconsSetActive(companion, active);
}

void TilePickupPanel::Refresh()
{
    if (!IconsAlive(tile))
    {
        // The buttons keep their last contents here, since hiding the panel hides them as well.
        SetPanelActive(false);
        return;
    }
    srt::List<ItemPickup*>* shown = ShownPickups();
    const int32_t count = shown->get_Count();
    for (int32_t k = 0; k < buttons->Length(); ++k)
    {
        ItemButton* button = buttons->data()[k];
        if (!IconsAlive(button))
            continue;
        // With two pickups and four buttons, buttons 0 and 1 are filled while 2 and 3 are hidden
        // and given null, which drops their old items. Pickups beyond the last button are not
        // shown.
        const bool used = k < count;
        button->get_gameObject()->SetActive(used);
        button->Show(used ? static_cast<Equipment*>(shown->get_Item(k)->GetItem()) : nullptr);
    }
    // The panel is switched last, once its buttons already hold the new contents.
    SetPanelActive(count > 0);
}

void TilePickupPanel::OnButton(int32_t index)
{
    MainGameController* controller = MainGameController::GetInstance();
    if (!IconsAlive(controller) || !IconsAlive(tile))
        return;
    // Presses are ignored while a dialog is open.
    if (Ref<DialogManager> dialogs = controller->GetDialogManager(); dialogs != nullptr && dialogs->IsOpen())
        return;
    // The list is rebuilt at the press, so the index is checked against what the tile holds now.
    srt::List<ItemPickup*>* shown = ShownPickups();
    // A press on a button whose item has gone since it was shown takes nothing.
    if (index < 0 || index >= shown->get_Count())
        return;
    if (Character* player = controller->GetPlayerCharacter(); IconsAlive(player))
        if (IconsAlive(player->GetSlot2()) && IconsAlive(player->GetSlot3()))
            player->DropEquipmentAt(1);
    controller->EnqueueTurn(shown->get_Item(index), 0);
    // The index was checked against the pickups, not the buttons: with six pickups and four
    // buttons, index 5 gets this far but has no button to hide. Hiding lasts until the next
    // Refresh sets the button again.
    if (index < buttons->Length())
        IconsSetActive(buttons->data()[index], false);
}
void IconHandler::RegisterClass(srt::ClassBuilder<IconHandler>& c)
{
    RegisterHandlerClass(c);
}

void SelectableIcon::RegisterClass(srt::ClassBuilder<SelectableIcon>& c)
{
    c.extends<KavelEngine::MonoBehaviour>();
    c.field<&SelectableIcon::image>("image", srt::Family);
    c.field<&SelectableIcon::clicked>("clicked", srt::Family);
    c.field<&SelectableIcon::changed>("changed", srt::Family);
    c.field<&SelectableIcon::selected>("selected", srt::Private);
    c.constructor<&SelectableIcon::ctor>();
    // Awake and OnDestroy are registered as virtual under their plain script names, so a derived
    // icon can replace them; the other methods are not virtual.
    c.virtual_method<&SelectableIcon::Awake_impl>("Awake", srt::Family);
    c.virtual_method<&SelectableIcon::OnDestroy_impl>("OnDestroy", srt::Family);
    c.method<&SelectableIcon::OnClick>("OnClick");
    c.method<&SelectableIcon::IsSelected>("IsSelected");
    c.method<&SelectableIcon::SetSelected>("SetSelected");
    c.method<&SelectableIcon::Refresh>("Refresh");
    c.method<&SelectableIcon::AddClickedHandler>("AddClickedHandler");
    c.method<&SelectableIcon::RemoveClickedHandler>("RemoveClickedHandler");
    c.method<&SelectableIcon::AddChangedHandler>("AddChangedHandler");
    c.method<&SelectableIcon::RemoveChangedHandler>("RemoveChangedHandler");
    c.method<&SelectableIcon::RaiseChanged>("RaiseChanged", srt::Family);
}

void ImageBoundView::RegisterClass(srt::ClassBuilder<ImageBoundView>& c)
{
    c.extends<BoundView>();
    c.field<&ImageBoundView::image>("image", srt::Private);
    c.method<&ImageBoundView::Awake>("Awake", srt::Private);
    c.method<&ImageBoundView::SetSprite>("SetSprite");
}

void IconSet::RegisterClass(srt::ClassBuilder<IconSet>& c)
{
    c.extends<KavelEngine::MonoBehaviour>();
    c.field<&IconSet::icon0>("icon0");
    c.field<&IconSet::icon1>("icon1");
    c.field<&IconSet::icon2>("icon2");
    c.field<&IconSet::icon3>("icon3");
    c.field<&IconSet::icon4>("icon4");
    c.field<&IconSet::icon5>("icon5");
    c.field<&IconSet::icon6>("icon6");
    c.method<&IconSet::Get>("Get");
}

void LootTarget::RegisterClass(srt::ClassBuilder<LootTarget>& c)
{
    c.extends<KavelEngine::MonoBehaviour>();
    c.field<&LootTarget::kind>("kind");
    c.method<&LootTarget::GetKind>("GetKind");
    c.method<&LootTarget::SetKind>("SetKind");
}

void ItemButton::RegisterClass(srt::ClassBuilder<ItemButton>& c)
{
    c.extends<KavelEngine::MonoBehaviour>();
    c.field<&ItemButton::image>("image", srt::Private);
    c.field<&ItemButton::item>("item", srt::Private);
    c.method<&ItemButton::Awake>("Awake", srt::Private);
    c.method<&ItemButton::Show>("Show");
    c.method<&ItemButton::GetItem>("GetItem");
}

void TilePickupPanel::RegisterClass(srt::ClassBuilder<TilePickupPanel>& c)
{
    c.extends<KavelEngine::MonoBehaviour>();
    c.field<&TilePickupPanel::buttons>("buttons", srt::Private);
    c.field<&TilePickupPanel::companion>("companion", srt::Private);
    c.field<&TilePickupPanel::tile>("tile", srt::Private);
    c.field<&TilePickupPanel::panelTransform>("panelTransform", srt::Private);
    // The one field of the panel registered without Private; Awake reads it once to size the
    // array, so a later change has no effect on the buttons.
    c.field<&TilePickupPanel::buttonCount>("buttonCount");
    c.field<&TilePickupPanel::pickupsHandler>("pickupsHandler", srt::Private);
    c.constructor<&TilePickupPanel::ctor>();
    c.method<&TilePickupPanel::Awake>("Awake", srt::Private);
    c.method<&TilePickupPanel::GetTile>("GetTile");
    c.method<&TilePickupPanel::SetTile>("SetTile");
    // SetTile looks this method up by its string, so renaming it here means changing the name
    // there too.
    c.method<&TilePickupPanel::OnPickupsChanged>("OnPickupsChanged", srt::Private);
    c.method<&TilePickupPanel::Refresh>("Refresh");
    c.method<&TilePickupPanel::OnButton>("OnButton");
}

void RegisterHudIcons(srt::ImageBuilder& image)
{
    image.add<IconHandler>("", "IconHandler");
    image.add<SelectableIcon>("", "SelectableIcon");
    image.add<ImageBoundView>("", "ImageBoundView");
    image.add<IconSet>("", "IconSet");
    image.add<LootTarget>("", "LootTarget");
    image.add<ItemButton>("", "ItemButton");
    image.add<TilePickupPanel>("", "TilePickupPanel");
}
} // namespace kvgame
