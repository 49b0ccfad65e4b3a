/*
 * Keeps the on-screen views of a character in step with it, through a slot, a portrait and a panel
 * that each hold one character. Their SetCharacter methods detach handlers from the old character,
 * store the new one and attach the same delegate objects to it. Slot and panel pass the character
 * on to the portrait beneath them, which shows a clone of its visual. That clone is rebuilt on
 * assignment and, after an appearance change, at the end of the frame.
 */
#include "Game/Characters/CharacterPortrait.h"

#include "Game/Characters/Character.h"
#include "Game/Characters/Equipment.h"
#include "Game/Core/MainGameController.h"
#include "Game/Core/SceneNames.h"
#include "Game/Ui/DialogManager.h"
#include "Game/Ui/TooltipSource.h"
#include "Game/Ui/HudParts.h"
#include "Game/Util/LayerUtil.h"
#include "Game/Views/PropertyChanged.h"
#include "Game/Views/SpriteGroup.h"
#include "Platform/ScriptRuntime/Text.h"
#include "ScriptAPI/Core/GameObject.h"
#include "ScriptAPI/Core/NewObject.h"
#include "ScriptAPI/Core/Object.h"
#include "ScriptAPI/Core/Transform.h"
#include "ScriptAPI/Core/YieldInstructions.h"
#include "ScriptAPI/Rendering/Renderer.h"
#include "ScriptAPI/UI/Canvas.h"
#include "ScriptAPI/UI/RectTransform.h"

namespace kvgame
{
using KavelEngine::GameObject;
using KavelEngine::Ref;
using KavelEngine::Transform;

namespace
{
template <class T> bool PortraitAlive(T* object)
{
    // The test goes through Ref's own comparison instead of the raw pointer, so it follows what
    // Ref counts as null.
    return Ref<T>(object) != nullptr;
}
template <class D, class S> D* PortraitBound(S* self, const char* method, int argCount)
{
    // The method is found at run time by name and argument count. Renaming a handler or changing
    // its parameters therefore breaks the binding without a compile error, and the strings passed
    // in must change with it.
    return static_cast<D*>(srt::DelegateNew(srt::ClassOf<D>(), self,
                                            srt::ClassGetMethodByName(srt::ClassOf<S>(), method, argCount,
                                                                      srt::kLookupInstanceOnly)));
}
} // namespace

// --- Slot -------------------------------------------------------------------

void CharacterSlot::Awake_impl()
{
    SelectableIcon::Awake_impl();
    portrait = GetComponentInChildren<CharacterPortrait>().object();
}

void CharacterSlot::OnDestroy_impl()
{
    SelectableIcon::OnDestroy_impl();
    // The handler is null if no character was ever set. Otherwise it is detached here, so the
    // character does not go on calling a destroyed slot.
    if (PortraitAlive(character) && diedHandler != nullptr)
        character->RemoveDiedHandler(diedHandler);
}

void CharacterSlot::SetCharacter(Character* value)
{
    // Setting the same character again must not subscribe a second time.
    if (value == character)
        return;
    // Created once and kept, so that the delegate removed from one character is the very one that
    // was added to it.
    if (diedHandler == nullptr)
        diedHandler = PortraitBound<CharacterHandler>(this, "OnCharacterDied", 1);
    if (PortraitAlive(character))
        character->RemoveDiedHandler(diedHandler);
    character = value;
    if (PortraitAlive(portrait))
        portrait->SetCharacter(value);
    if (PortraitAlive(value))
        value->AddDiedHandler(diedHandler);
}

void CharacterSlot::OnCharacterDied(Character* dead)
{
    // The death of a player character is not announced, and neither is that of a character the
    // slot no longer shows.
    if (dead == character && !srt::ObjectIsInstanceOf(dead, srt::ClassOf<PlayerCharacter>()))
        RaiseChanged();
}

// --- Portrait ---------------------------------------------------------------

void CharacterPortrait::Awake()
{
    Ref<Transform> own = get_transform();
    // Stays null on a plain transform, and Refresh then leaves the copy's position as the
    // parenting gives it.
    rect = own != nullptr && srt::ObjectIsInstanceOf(own.object(), srt::ClassOf<KavelEngine::RectTransform>())
               ? static_cast<KavelEngine::RectTransform*>(own.object())
               : nullptr;
    // The negative x mirrors the copy left to right: a size of 2 gives a scale of (-2, 2).
    copyScale = KavelEngine::Vector2{-size, size};
}

void CharacterPortrait::OnDestroy()
{
    // Setting null both detaches the appearance handler and, through Refresh, destroys the copy.
    SetCharacter(nullptr);
}

void CharacterPortrait::SetCharacter(Character* value)
{
    if (value == character)
        return;
    if (changedHandler == nullptr)
        changedHandler = PortraitBound<AppearanceChangedHandler>(this, "OnAppearanceChanged", 0);
    if (PortraitAlive(character) && PortraitAlive(character->GetAppearance()))
        character->GetAppearance()->RemoveChangedHandler(changedHandler);
    character = value;
    if (PortraitAlive(value) && PortraitAlive(value->GetAppearance()))
        value->GetAppearance()->AddChangedHandler(changedHandler);
    // Runs for null as well, since the previous character's copy has to go.
    Refresh();
}

// Every event starts its own routine, so the three events of one SetSkinColor call lead to three
// rebuilds.
void CharacterPortrait::OnAppearanceChanged()
{
    (void)StartCoroutine(RefreshAtEndOfFrame());
}

// The old copy is hidden at once so a half-changed look never shows.
srt::Enumerator CharacterPortrait::RefreshAtEndOfFrame()
{
    if (get_transform()->get_childCount() > 0)
        get_transform()->GetChild(0)->get_gameObject()->SetActive(false);
    // Waiting lets all part changes of this frame finish, so the clone is taken from the complete
    // look.
    co_yield static_cast<srt::Object*>(kvapi::NewObject<KavelEngine::WaitForEndOfFrame>());
    // The children are counted again because they may have changed during the wait.
    if (get_transform()->get_childCount() > 0)
        get_transform()->GetChild(0)->get_gameObject()->SetActive(true);
    Refresh();
}

void CharacterPortrait::Refresh()
{
    if (PortraitAlive(shownCopy))
        KavelEngine::Object::Destroy(shownCopy);
    // Cleared before the early return below, so a destroyed copy is not destroyed again by the
    // next refresh.
    shownCopy = nullptr;
    if (!PortraitAlive(character))
        return;
    GameObject* copy = character->CloneVisual();
    shownCopy = copy;
    if (!PortraitAlive(copy))
        return;
    // The copy blinks only if the original does. A character without an appearance gives a copy
    // with blinking switched off.
    if (Ref<CharacterAppearance> looks = copy->GetComponentInChildren<CharacterAppearance>())
        looks->SetBlinking(PortraitAlive(character->GetAppearance()) && character->GetAppearance()->IsBlinking());
    Ref<KavelEngine::Canvas> canvas = get_transform()->get_root()->GetComponent<KavelEngine::Canvas>();
    // The copy is placed one step above the canvas at the root: a canvas with order 5 puts it at
    // 6. Without a canvas both values are 0 and the copy gets order 1.
    const int32_t layer = canvas != nullptr ? canvas->get_sortingLayerID() : 0;
    const int32_t order = canvas != nullptr ? canvas->get_sortingOrder() : 0;
    if (Ref<SpriteGroup> group = copy->GetComponentInChildren<SpriteGroup>())
    {
        group->SetSortingLayerID(layer);
        group->SetSortingOrder(order + 1);
        // Full opacity is forced here and in the branch below, so a character that is faded in the
        // world still shows solid in its portrait.
        group->SetAlpha(1.0f);
    }
    else if (Ref<KavelEngine::SpriteRenderer> single = copy->GetComponentInChildren<KavelEngine::SpriteRenderer>())
    {
        single->set_sortingLayerID(layer);
        single->set_sortingOrder(order + 1);
        KavelEngine::Color colour = single->get_color();
        colour.a = 1.0f;
        single->set_color(colour);
    }
    Ref<Transform> place = copy->get_transform();
    // The clone and all its children take the portrait's layer in place of the one the character
    // uses.
    LayerUtil::SetLayerRecursively(place.object(), get_gameObject()->get_layer());
    // Parenting comes before the position and scale are set, since the local scale is relative to
    // the new parent.
    place->SetParent(get_transform().object(), false);
    if (PortraitAlive(rect))
    {
        // The rect's centre is a local point that depends on the pivot: a 100 by 100 rect with its
        // pivot in the lower left corner has it at (50, 50). TransformPoint turns it into the
        // world position that set_position takes.
        const KavelEngine::Vector2 centre = rect->get_rect().get_center();
        place->set_position(get_transform()->TransformPoint(KavelEngine::Vector3{centre.x, centre.y, 0.0f}));
    }
    place->set_localScale(KavelEngine::Vector3{copyScale.x, copyScale.y, 0.0f});
}

// --- Panel ------------------------------------------------------------------

void CharacterPanel::Awake()
{
    views = GetComponentsInChildren<BoundView>();
    portrait = static_cast<CharacterPortrait*>(GetComponentInChildren<CharacterPortrait>().object());
    // An indicator that is not found leaves its entry null, which OnPropertyChanged skips.
    slotIndicators = srt::Array<GameObject*>::New(2);
    for (int32_t i = 0; i < 2; ++i)
        if (Ref<Transform> found = get_transform()->Find(srt::StringNew(names::kSlotIndicatorNames[i])))
            slotIndicators->data()[i] = found->get_gameObject().object();
    if (Ref<Transform> found = get_transform()->Find(srt::StringNew(names::kEquipmentIndicatorName)))
        equipmentIndicator = found->get_gameObject().object();
}

void CharacterPanel::OnDestroy()
{
    if (PortraitAlive(portrait))
        portrait->SetCharacter(nullptr);
}

void CharacterPanel::SetCharacter(Character* value)
{
    if (value == character)
        return;
    if (propertyHandler == nullptr)
        propertyHandler = PortraitBound<PropertyChangedHandler>(this, "OnPropertyChanged", 2);
    if (diedHandler == nullptr)
        diedHandler = PortraitBound<CharacterHandler>(this, "OnCharacterDied", 1);
    if (PortraitAlive(character))
    {
        character->RemovePropertyChangedHandler(propertyHandler);
        character->RemoveDiedHandler(diedHandler);
    }
    character = value;
    if (views != nullptr)
        for (int32_t i = 0; i < views->Length(); ++i)
            if (BoundView* view = views->data()[i].object(); PortraitAlive(view))
                view->SetSource(value);
    if (PortraitAlive(value))
    {
        value->AddPropertyChangedHandler(propertyHandler);
        // Announcing all properties after the handler is attached brings them through
        // OnPropertyChanged, which sets the indicators for the new character without a separate
        // first update.
        value->NotifyAllProperties();
        value->AddDiedHandler(diedHandler);
    }
    if (PortraitAlive(portrait))
        portrait->SetCharacter(value);
    // The panel is visible only while it has a character.
    get_gameObject()->SetActive(PortraitAlive(value));
}

void CharacterPanel::OnCharacterDied(Character*)
{
    if (!PortraitAlive(character))
        get_gameObject()->SetActive(false);
}

void CharacterPanel::OnPropertyChanged(srt::String* name, srt::Object*)
{
    const bool first = srt::StringOps::CompareOrdinal(name, srt::StringNew(names::kSlotProperties[0])) == 0;
    const bool second = srt::StringOps::CompareOrdinal(name, srt::StringNew(names::kSlotProperties[1])) == 0;
    // Properties other than the two slots are ignored, as is a notice that arrives without a
    // living character or before Awake has made the array.
    if (!(first || second) || !PortraitAlive(character) || slotIndicators == nullptr)
        return;
    // Both slots are read whichever one changed, because the shared indicator depends on the two
    // together.
    const bool held[] = {Equipment::op_Inequality(character->GetSlot0(), nullptr),
                         Equipment::op_Inequality(character->GetSlot1(), nullptr)};
    bool any = false;
    for (int32_t i = 0; i < 2; ++i)
        if (GameObject* indicator = slotIndicators->data()[i]; PortraitAlive(indicator))
        {
            indicator->SetActive(held[i]);
            // With slot 0 empty and slot 1 filled, the indicators go off and on, and any ends up
            // true. A missing indicator adds nothing, even if its slot is filled.
            any = any || indicator->get_activeSelf();
        }
    if (PortraitAlive(equipmentIndicator))
        equipmentIndicator->SetActive(any);
}

// Only the player drops, and only while nothing covers the map.
void CharacterPanel::DropEquipmentSlot(int32_t index)
{
    if (!PortraitAlive(character) || !srt::ObjectIsInstanceOf(character, srt::ClassOf<PlayerCharacter>()))
        return;
    MainGameController* game = MainGameController::GetInstance();
    if (PortraitAlive(game) && game->IsMenuScreenShowing())
        return;
    // Without a living game controller there is no dialog manager to ask, and neither the menu nor
    // the dialog test stops the drop.
    DialogManager* dialogs = PortraitAlive(game) ? game->GetDialogManager() : nullptr;
    if (PortraitAlive(dialogs) && dialogs->IsOpen())
        return;
    // A tap that shows a piece's tooltip does not drop it.
    if (Tooltip::IsVisible())
        return;
    character->DropEquipmentAt(index); // slot index + 2
}
} // namespace kvgame
