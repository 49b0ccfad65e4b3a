/*
 * Runs the two kinds of chest: a button that turns over to show its item, and a stage panel where
 * the player walks to a chest and is given a location's reward. Both work as coroutines that wait
 * for each animation before taking the next step. The button reports its progress through handler
 * fields, and it leaves the delivery of the item to whoever listens. Its flags change at once
 * while the matching visuals follow later, so a chest counts as opened before its icon appears.
 * The panel needs a location from Show before its reward sequence can run.
 */
#include "Game/Ui/ChestViews.h"

#include "Game/Characters/Character.h"
#include "Game/Characters/Equipment.h"
#include "Game/Core/MainGameController.h"
#include "Game/Core/SceneNames.h"
#include "Game/Tiles/Item.h"
#include "Game/Tiles/MapTile.h"
#include "Game/Ui/FocusHighlight.h"
#include "Game/Ui/LootPresenter.h"
#include "Game/Ui/SpriteFlasher.h"
#include "Game/Util/HandlerRegistration.h"
#include "Game/Views/SoundPlayer.h"
#include "Game/World/PlaceSupport.h"
#include "Game/World/WorldMap.h"
#include "ScriptAPI/Core/Coroutine.h"
#include "ScriptAPI/Core/GameObject.h"
#include "ScriptAPI/Core/Transform.h"
#include "ScriptAPI/Events/EventAction.h"
#include "ScriptAPI/Math/Mathf.h"
#include "ScriptAPI/Math/Random.h"
#include "ScriptAPI/Platform/Time.h"
#include "ScriptAPI/UI/RectTransform.h"
#include "UIToolkit/Controls/Toggles.h"
#include "UIToolkit/Graphics/Image.h"

namespace kvgame
{
using KavelEngine::Ref;
using KavelEngine::Vector3;
namespace
{
// Tests a raw pointer through Ref's comparison with nullptr, so pointer fields are judged by the
// same rule as Ref values.
template <class T> bool ChestAlive(T* object)
{
    return Ref<T>(object) != nullptr;
}
// A checked cast by runtime class: it accepts T and classes derived from it, and gives null for
// null or for an object of another class.
template <class T> T* ChestAs(srt::Object* object)
{
    return object != nullptr && srt::ClassIsSubclassOf(object->klass, srt::ClassOf<T>()) ? static_cast<T*>(object)
                                                                                         : nullptr;
}
// A handler field is null while nobody has subscribed, so events are raised through this test.
void ChestRaise(ChestHandler* handler, ChestButton* chest)
{
    if (handler != nullptr)
        handler->Invoke(chest);
}
void ChestShowSprite(KavelEngine::Component* owner, KavelEngine::Sprite* sprite)
{
    if (Ref<KavelEngine::UI::Image> image = owner->GetComponent<KavelEngine::UI::Image>())
        image->set_sprite(sprite);
}
} // namespace

void ChestHandler::Invoke(ChestButton* chest)
{
    KavelEngine::EventAction<ChestButton*>::InvokeAll(this, chest);
}

// ---- The chest button ---------------------------------------------------------------------------

void ChestButton::SetOpened(bool value)
{
    // Only a change from closed to opened starts the turn, so a repeated true cannot start a
    // second one. Setting false clears the flag alone; ResetChest also brings back the sprite and
    // the button.
    if (value == isOpened)
        return;
    isOpened = value;
    if (value)
        (void)StartCoroutine(OpenRoutine());
}

void ChestButton::SetInteractable(bool value)
{
    // The flag is stored even when there is no button yet; Awake applies it once the button is
    // found.
    isInteractable = value;
    if (ChestAlive(button))
        button->set_interactable(value);
}

void ChestButton::Awake()
{
    button = static_cast<KavelEngine::UI::Button*>(GetComponent<KavelEngine::UI::Button>().object());
    // The presenter is fetched only here. If no controller exists at this moment and the field is
    // unset, ShowIcon later produces no icon, but the chest still opens and raises its events.
    if (MainGameController* game = MainGameController::GetInstance(); ChestAlive(game))
        lootPresenter = game->GetLootPresenter();
    // Remembers the sprite shown now as the closed one, so the image must still show the closed
    // chest when Awake runs.
    if (Ref<KavelEngine::UI::Image> image = GetComponent<KavelEngine::UI::Image>())
        closedSprite = image->get_sprite();
    if (ChestAlive(button))
        button->set_interactable(isInteractable);
}

void ChestButton::OnDestroy()
{
    // ShowIcon places the icon at the chest without making it a child, so the icon is destroyed
    // explicitly along with the chest.
    if (ChestAlive(itemIcon))
        KavelEngine::Object::Destroy(itemIcon->get_gameObject().object());
}

void ChestButton::Click()
{
    if (isOpened)
        return;
    SoundPlayer::PlayClip(KavelEngine::Random::RandomRangeInt(0, 2) == 0 ? 18 : 19, 1.0f, 1.0f);
    // The button is disabled and the flag set before Clicked is raised, so handlers already see an
    // opened chest that takes no more input. Opened follows about 1.2 s later: 0.2 s for the turn
    // and 1 s of waiting.
    SetInteractable(false);
    SetOpened(true);
    ChestRaise(Clicked, this);
}

void ChestButton::ResetChest()
{
    SetInteractable(true);
    // The flag is written directly because closing has no animation. The item icon is left alone
    // here; the next ShowIcon, a flight or OnDestroy removes it.
    isOpened = false;
    if (ChestAlive(closedSprite))
        ChestShowSprite(this, closedSprite);
    // Stops the flash that OpenRoutine may have started for a big reward.
    if (Ref<SpriteFlasher> flasher = GetComponent<SpriteFlasher>())
        flasher->StopFlash();
}

// Only announces the wish. RevealRoutine is not started from here, so a listener can decide
// whether the reveal takes place.
void ChestButton::RequestReveal()
{
    ChestRaise(RevealRequested, this);
}

bool ChestButton::IsBigRewardItem(Item* item)
{
    if (!ChestAlive(item))
        return false;
    // Equipment is judged by level alone: level 1 is ordinary, level 2 and above is big. Items
    // that are neither equipment nor loot never count as big.
    if (ChestAs<Equipment>(item) != nullptr)
        return item->level > 1;
    Loot* loot = ChestAs<Loot>(item);
    if (loot == nullptr)
        return false;
    const int32_t a = loot->GetAmount();
    // Each loot id has its own inclusive threshold: for id 2 an amount of 10 is big and 9 is not.
    // An id without a case is never big, so a new kind of loot needs its own line here.
    switch (loot->id)
    {
    case 1:
        return a >= 800;
    case 2:
        return a >= 10;
    case 3:
        return a >= 7;
    case 5:
        return a >= 1200;
    case 4:
    case 6:
        return a >= 2;
    default:
        return false;
    }
}

bool ChestButton::IsBigReward()
{
    return IsBigRewardItem(item);
}

bool ChestButton::IsEquipment()
{
    return ChestAs<Equipment>(item) != nullptr;
}

void ChestButton::FlyTo(KavelEngine::Transform* target)
{
    (void)StartCoroutine(FlyRoutine(target));
}

// The grow phase ends at the scale the chest had, so a chest of another
// width than 1 opens too.
srt::Enumerator ChestButton::TurnOver(bool opening)
{
    KavelEngine::Transform* body = get_transform().object();
    // The scale is read once, as the goal of the second half. Only one turn may run at a time: a
    // second one started midway would take the squashed width for the full one.
    const Vector3 s = body->get_localScale();
    float t0 = KavelEngine::Time::get_time();
    for (;;)
    {
        // The width follows elapsed time, not frames. From a width of 2, it is 1 after 0.05 s and
        // 0 after 0.1 s, which ends the loop.
        const float x = KavelEngine::Mathf::Lerp(s.x, 0.0f, (KavelEngine::Time::get_time() - t0) * kTurnSpeed);
        body->set_localScale(Vector3{x, s.y, s.z});
        if (x <= 0.0f)
            break;
        co_yield nullptr;
    }
    // The sprite is swapped while the chest has no width, so the change itself is not seen. A
    // reveal keeps the current sprite.
    if (opening)
        ChestShowSprite(this, openSprite);
    // The clock restarts so that the second half begins at width 0 again, however late the frame
    // that ended the first half came.
    t0 = KavelEngine::Time::get_time();
    for (;;)
    {
        const float x = KavelEngine::Mathf::Lerp(0.0f, s.x, (KavelEngine::Time::get_time() - t0) * kTurnSpeed);
        body->set_localScale(Vector3{x, s.y, s.z});
        if (x >= s.x)
            break;
        co_yield nullptr;
    }
}

void ChestButton::ShowIcon()
{
    // A chest holds one icon at most: an icon from an earlier reveal goes before the new one is
    // made. Without a presenter the field becomes null, which callers must expect.
    if (ChestAlive(itemIcon))
        KavelEngine::Object::Destroy(itemIcon->get_gameObject().object());
    itemIcon = ChestAlive(lootPresenter) ? lootPresenter->CreateItemIcon(item) : nullptr;
    if (!ChestAlive(itemIcon))
        return;
    if (auto* marker = ChestAs<FocusHighlight>(itemIcon))
        marker->startHidden = false;
    itemIcon->get_transform()->set_position(get_transform()->get_position());
}

srt::Enumerator ChestButton::OpenRoutine()
{
    // Yielding the nested coroutine holds this one until the turn is complete, so the icon appears
    // on a chest of full width.
    co_yield static_cast<srt::Object*>(StartCoroutine(TurnOver(true)));
    ShowIcon();
    if (ChestAlive(itemIcon))
        (void)Flight::Bounce(itemIcon);
    // The flash and the sound start together with the icon's bounce and run during the wait below.
    // They do not delay Opened.
    if (IsBigReward())
    {
        if (Ref<SpriteFlasher> flasher = GetComponent<SpriteFlasher>())
            flasher->Rainbow(0.25f, 0.8f);
        SoundPlayer::PlayClip(2, 1.0f, 1.0f);
    }
    co_yield SecondsWait(1.0f);
    ChestRaise(Opened, this);
}

// Shows the icon on a chest that stays closed: neither isOpened nor the button changes, so the
// chest can still be clicked afterwards. ShowIcon then replaces this icon.
srt::Enumerator ChestButton::RevealRoutine()
{
    co_yield static_cast<srt::Object*>(StartCoroutine(TurnOver(false)));
    ShowIcon();
    if (ChestAlive(itemIcon))
    {
        // Unlike in OpenRoutine, the icon becomes a child of the chest and so follows its movement
        // and scale, including the squash of a later turn.
        itemIcon->get_transform()->SetParent(get_transform().object());
        if (auto* marker = ChestAs<FocusHighlight>(itemIcon))
            marker->SetText(srt::StringNew(kRevealedLabel));
        (void)Flight::Bounce(itemIcon);
    }
    co_yield SecondsWait(1.0f);
    ChestRaise(Revealed, this);
}

srt::Enumerator ChestButton::FlyRoutine(KavelEngine::Transform* target)
{
    // The random delay of 0.5 to 1 s makes chests that are sent off together leave at different
    // moments.
    co_yield SecondsWait(KavelEngine::Random::Range(0.5f, 1.0f));
    // Without an icon (the presenter made none) or a target nothing flies,
    // but the prize is still delivered.
    if (ChestAlive(itemIcon) && ChestAlive(target))
        co_yield static_cast<srt::Object*>(Flight::MoveTo(itemIcon, target, 0.0f, 0.0f));
    // The icon is destroyed before FlewAway is raised, so handlers should take the prize from
    // GetItem and not rely on GetItemIcon.
    if (ChestAlive(itemIcon))
        KavelEngine::Object::Destroy(itemIcon->get_gameObject().object());
    ChestRaise(FlewAway, this);
}

// Clicked comes from Click alone, while Opened also follows a direct SetOpened(true). A listener
// that must catch every opening therefore needs Opened.
void ChestButton::AddClickedHandler(ChestHandler* handler)
{
    CombineHandler(Clicked, handler);
}
void ChestButton::RemoveClickedHandler(ChestHandler* handler)
{
    RemoveHandler(Clicked, handler);
}
void ChestButton::AddOpenedHandler(ChestHandler* handler)
{
    CombineHandler(Opened, handler);
}
void ChestButton::RemoveOpenedHandler(ChestHandler* handler)
{
    RemoveHandler(Opened, handler);
}
// FlewAway ends the sequence started by FlyTo. It is raised even when nothing could fly, so a
// listener may count on it to deliver the item.
void ChestButton::AddFlewAwayHandler(ChestHandler* handler)
{
    CombineHandler(FlewAway, handler);
}
void ChestButton::RemoveFlewAwayHandler(ChestHandler* handler)
{
    RemoveHandler(FlewAway, handler);
}
void ChestButton::AddRevealRequestedHandler(ChestHandler* handler)
{
    CombineHandler(RevealRequested, handler);
}
void ChestButton::RemoveRevealRequestedHandler(ChestHandler* handler)
{
    RemoveHandler(RevealRequested, handler);
}
// Revealed is raised 1 s after the icon has been handled, at the end of RevealRoutine.
void ChestButton::AddRevealedHandler(ChestHandler* handler)
{
    CombineHandler(Revealed, handler);
}
void ChestButton::RemoveRevealedHandler(ChestHandler* handler)
{
    RemoveHandler(Revealed, handler);
}

// ---- The chest panel ----------------------------------------------------------------------------

void ChestPanel::Awake()
{
    StagePanel::Awake();
    Ref<KavelEngine::Transform> found =
        ChestAlive(stageRoot) ? stageRoot->Find(srt::StringNew(names::kChestPanelChest)) : nullptr;
    // The class must be exactly RectTransform, which makes the cast valid. Otherwise chest and
    // chestImage stay unset: the sprite changes are skipped, but WalkTarget still needs the chest.
    if (found != nullptr && found->klass == srt::ClassOf<KavelEngine::RectTransform>())
        chest = static_cast<KavelEngine::RectTransform*>(found.object());
    if (ChestAlive(chest))
        chestImage = static_cast<KavelEngine::UI::Image*>(chest->GetComponent<KavelEngine::UI::Image>().object());
}

// RewardRoutine leaves the open sprite on the image, so the chest is closed again each time the
// panel is enabled.
void ChestPanel::OnEnable()
{
    if (ChestAlive(chestImage))
        chestImage->set_sprite(closedSprite);
}

void ChestPanel::Show_impl(srt::Object* value)
{
    StagePanel::Show_impl(value);
    location = ChestAs<LocationTile>(value);
    // Null is refused as well, since ChestAs returns null for it. The base Show has already run by
    // then.
    if (location == nullptr)
        srt::Raise("System", "ArgumentException", "The chest panel shows a location only.");
    WorldMap* map = location->GetWorldMap();
    TownSkin* skin = ChestAlive(map) ? map->townSkin : nullptr;
    // Without a map or a skin, the backdrop stays as the base class left it.
    if (ChestAlive(skin))
        SetBackdrop(skin->panelBackdrop);
}

void ChestPanel::OnOpened_impl()
{
    (void)StartCoroutine(RewardRoutine());
}

KavelEngine::Vector2 ChestPanel::WalkTarget()
{
    // The rectangle is in the chest's local space, so its corner is converted before the offset is
    // added. A world corner at (5, 2) gives the target (4, 2.8).
    const KavelEngine::Rect box = srt::Checked(chest)->get_rect();
    const Vector3 corner = chest->TransformPoint(Vector3{box.x, box.y, 0.0f});
    return KavelEngine::Vector2{corner.x - 1.0f, corner.y + 0.8f};
}

srt::Enumerator ChestPanel::RewardRoutine()
{
    // The order matters: the walk ends before the chest opens, and the reward is handed over
    // before the location is unlocked and the panel closes. If the coroutine is stopped earlier,
    // SetUnlocked is not reached.
    const KavelEngine::Vector2 target = WalkTarget();
    co_yield static_cast<srt::Object*>(Walk(player, standPoint.x, standPoint.y, target.x, target.y, 16.0f));
    if (ChestAlive(player))
        player->SetAnimatorTriggerA();
    if (ChestAlive(chestImage))
        chestImage->set_sprite(openSprite);
    MainGameController* game = MainGameController::GetInstance();
    LootPresenter* presenter = ChestAlive(game) ? game->GetLootPresenter() : nullptr;
    Item* reward = srt::Checked(location)->GetRewardItem();
    // With a presenter, the loot flies from the chest and the routine waits for it. A location
    // without a reward skips both branches but is still unlocked and closed.
    if (ChestAlive(reward) && ChestAlive(presenter))
        co_yield static_cast<srt::Object*>(presenter->GiveLoot(reward, chest));
    else if (ChestAlive(reward) && ChestAlive(player))
        player->ReceiveItem(reward); // no presenter to fly it: given at once
    location->SetUnlocked(true);
    Close();
}

// ---- Registration -------------------------------------------------------------------------------

void ChestHandler::RegisterClass(srt::ClassBuilder<ChestHandler>& c)
{
    RegisterHandlerClass(c);
}
void ChestButton::RegisterClass(srt::ClassBuilder<ChestButton>& c)
{
    c.extends<KavelEngine::MonoBehaviour>();
    // The fields marked NotSerialized are filled at run time. openSprite is not assigned anywhere
    // in this class, so it has to be supplied from outside.
    c.field<&ChestButton::item>("item", srt::Private | srt::NotSerialized);
    c.field<&ChestButton::isOpened>("isOpened", srt::Private | srt::NotSerialized);
    c.field<&ChestButton::button>("button", srt::Private | srt::NotSerialized);
    c.field<&ChestButton::isInteractable>("isInteractable");
    c.field<&ChestButton::lootPresenter>("lootPresenter", srt::Private | srt::NotSerialized);
    c.field<&ChestButton::itemIcon>("itemIcon", srt::Private | srt::NotSerialized);
    c.field<&ChestButton::openSprite>("openSprite");
    c.field<&ChestButton::closedSprite>("closedSprite", srt::Private | srt::NotSerialized);
    c.field<&ChestButton::Clicked>("Clicked", srt::Private);
    c.field<&ChestButton::Opened>("Opened", srt::Private);
    c.field<&ChestButton::FlewAway>("FlewAway", srt::Private);
    c.field<&ChestButton::RevealRequested>("RevealRequested", srt::Private);
    c.field<&ChestButton::Revealed>("Revealed", srt::Private);
    c.method<&ChestButton::GetItem>("GetItem");
    c.method<&ChestButton::SetItem>("SetItem");
    c.method<&ChestButton::IsOpened>("IsOpened");
    c.method<&ChestButton::SetOpened>("SetOpened");
    c.method<&ChestButton::IsInteractable>("IsInteractable");
    c.method<&ChestButton::SetInteractable>("SetInteractable");
    c.method<&ChestButton::Awake>("Awake", srt::Private);
    c.method<&ChestButton::OnDestroy>("OnDestroy", srt::Private);
    c.method<&ChestButton::Click>("Click");
    c.method<&ChestButton::ResetChest>("ResetChest");
    c.method<&ChestButton::RequestReveal>("RequestReveal");
    c.method<&ChestButton::RevealRoutine>("RevealRoutine");
    c.method<&ChestButton::IsBigReward>("IsBigReward");
    c.method<&ChestButton::IsEquipment>("IsEquipment");
    c.method<&ChestButton::FlyTo>("FlyTo");
    c.method<&ChestButton::OpenRoutine>("OpenRoutine", srt::Private);
    c.method<&ChestButton::FlyRoutine>("FlyRoutine", srt::Private);
    c.method<&ChestButton::AddClickedHandler>("AddClickedHandler");
    c.method<&ChestButton::RemoveClickedHandler>("RemoveClickedHandler");
    c.method<&ChestButton::AddOpenedHandler>("AddOpenedHandler");
    c.method<&ChestButton::RemoveOpenedHandler>("RemoveOpenedHandler");
    c.method<&ChestButton::AddFlewAwayHandler>("AddFlewAwayHandler");
    c.method<&ChestButton::RemoveFlewAwayHandler>("RemoveFlewAwayHandler");
    c.method<&ChestButton::AddRevealRequestedHandler>("AddRevealRequestedHandler");
    c.method<&ChestButton::RemoveRevealRequestedHandler>("RemoveRevealRequestedHandler");
    c.method<&ChestButton::AddRevealedHandler>("AddRevealedHandler");
    c.method<&ChestButton::RemoveRevealedHandler>("RemoveRevealedHandler");
}
void ChestPanel::RegisterClass(srt::ClassBuilder<ChestPanel>& c)
{
    c.extends<StagePanel>();
    c.field<&ChestPanel::closedSprite>("closedSprite");
    c.field<&ChestPanel::openSprite>("openSprite");
    c.field<&ChestPanel::location>("location", srt::Private | srt::NotSerialized);
    c.field<&ChestPanel::chest>("chest", srt::Private | srt::NotSerialized);
    c.field<&ChestPanel::chestImage>("chestImage", srt::Private | srt::NotSerialized);
    c.method<&ChestPanel::Awake>("Awake", srt::Private);
    c.method<&ChestPanel::OnEnable>("OnEnable", srt::Private);
    // The _impl functions are registered under the plain names of the virtual methods, so the
    // strings here must match those names and not the C++ ones.
    c.virtual_method<&ChestPanel::Show_impl>("Show");
    c.virtual_method<&ChestPanel::OnOpened_impl>("OnOpened");
    c.method<&ChestPanel::WalkTarget>("WalkTarget");
    c.method<&ChestPanel::RewardRoutine>("RewardRoutine", srt::Private);
}

void RegisterChestViews(srt::ImageBuilder& image)
{
    image.add<ChestHandler>("", "ChestHandler");
    image.add<ChestButton>("", "ChestButton");
    image.add<ChestPanel>("", "ChestPanel");
}
} // namespace kvgame
