#include "Game/Marriage/MarriageScreen.h"

#include "Game/Characters/AppearanceLibrary.h"
#include "Game/Characters/Character.h"
#include "Game/Characters/CharacterAppearance.h"
#include "Game/Characters/Equipment.h"
#include "Game/Characters/PlayerCharacter.h"
#include "Game/Core/DebugOptions.h"
#include "Game/Core/GameSettings.h"
#include "Game/Core/HolidayCalendar.h"
#include "Game/Core/MainGameController.h"
#include "Game/Core/SceneNames.h"
#include "Game/Items/Lifespan.h"
#include "Game/Localization/LocalizationCore.h"
#include "Game/Marriage/CandidatePanel.h"
#include "Game/Marriage/GenerationGallery.h"
#include "Game/Marriage/PrizeBoard.h"
#include "Game/Menus/AchievementTracker.h"
#include "Game/Menus/MessageBox.h"
#include "Game/Tiles/Item.h"
#include "Game/Tiles/MapTile.h"
#include "Game/Tiles/TilePrefabCache.h"
#include "Game/Ui/BoundView.h"
#include "Game/Ui/FocusHighlight.h"
#include "Game/Ui/LootPresenter.h"
#include "Game/Ui/ScaleBounce.h"
#include "Game/Ui/ScreenFader.h"
#include "Game/Util/HandlerRegistration.h"
#include "Game/Util/NamedCalls.h"
#include "Game/Views/PanelAnimator.h"
#include "Game/Views/SoundPlayer.h"
#include "Game/Views/SpriteGroup.h"
#include "Game/Views/TownViews.h"
#include "Game/World/PlaceSupport.h"
#include "Game/World/TownTile.h"
#include "Game/World/WorldMap.h"
#include "Platform/ScriptRuntime/Text.h"
#include "ScriptAPI/Audio/Audio.h"
#include "ScriptAPI/Core/Coroutine.h"
#include "ScriptAPI/Core/GameObject.h"
#include "ScriptAPI/Core/NewObject.h"
#include "ScriptAPI/Core/Transform.h"
#include "ScriptAPI/Diagnostics/Debug.h"
#include "ScriptAPI/Math/Mathf.h"
#include "ScriptAPI/Platform/PlayerPrefs.h"
#include "ScriptAPI/Platform/Time.h"
#include "ScriptAPI/UI/RectTransform.h"
#include "UIToolkit/Controls/ValueControls.h"
#include "UIToolkit/Core/Graphic.h"
#include "UIToolkit/Graphics/Image.h"
#include "UIToolkit/Graphics/Text.h"

#include <algorithm>

namespace kvgame
{
using KavelEngine::Color;
using KavelEngine::Ref;
using KavelEngine::Transform;
using KavelEngine::Vector2;
using KavelEngine::Vector3;
namespace
{
constexpr Color kBlack{0.0f, 0.0f, 0.0f, 1.0f};
constexpr Color kClear{0.0f, 0.0f, 0.0f, 0.0f};

template <class T> bool WedAlive(T* object)
{
    return Ref<T>(object) != nullptr;
}
template <class T> T* WedAs(srt::Object* object)
{
    return object != nullptr && srt::ClassIsSubclassOf(object->klass, srt::ClassOf<T>()) ? static_cast<T*>(object)
                                                                                         : nullptr;
}
srt::String* WedTerm(const char* key)
{
    return TermLookup::Get(srt::StringNew(key));
}
MainGameController* WedGame()
{
    MainGameController* game = MainGameController::GetInstance();
    return WedAlive(game) ? game : nullptr;
}
bool WedPractice()
{
    DebugOptions* options = DebugOptions::GetInstance();
    return WedAlive(options) && options->tutorialActive;
}
int32_t WedGeneration()
{
    MainGameController* game = WedGame();
    return game != nullptr ? game->GetGeneration() : 1;
}
template <class T> T* WedUnder(Transform* parent, const char* name)
{
    if (!WedAlive(parent))
        return nullptr;
    Ref<Transform> found = parent->Find(srt::StringNew(name));
    return found != nullptr ? found->GetComponent<T>().object() : nullptr;
}
Transform* WedTransformUnder(Transform* parent, const char* name)
{
    return WedAlive(parent) ? parent->Find(srt::StringNew(name)).object() : nullptr;
}
void WedSetEnabled(KavelEngine::Behaviour* behaviour, bool value)
{
    if (WedAlive(behaviour))
        behaviour->set_enabled(value);
}
void WedSetActive(KavelEngine::Component* component, bool value)
{
    if (WedAlive(component))
        component->get_gameObject()->SetActive(value);
}
void WedSetActive(KavelEngine::GameObject* object, bool value)
{
    if (WedAlive(object))
        object->SetActive(value);
}
void WedSetAlpha(Character* character, float alpha)
{
    if (WedAlive(character) && WedAlive(character->GetSpriteGroup()))
        character->GetSpriteGroup()->SetAlpha(alpha);
}
// Faces right when `right`; the character's own setter takes "faces left".
void WedFace(Character* character, bool right)
{
    if (WedAlive(character))
        character->SetFacing(!right);
}
void WedBounce(ScaleBounce* bounce)
{
    if (WedAlive(bounce))
        (void)bounce->Play();
}
Vector2 WedFlat(Vector3 v)
{
    return Vector2{v.x, v.y};
}
} // namespace

// ---- Set-up -------------------------------------------------------------------------------------

void MarriageScreen::ctor()
{
    selectedSlot = -1;
    StagePanel::ctor();
}

void MarriageScreen::Awake()
{
    StagePanel::Awake();
    Transform* root = stageRoot;
    townPicture = WedUnder<KavelEngine::UI::Image>(root, names::kMarriagePicture);
    pictureBounce = WedAlive(townPicture) ? townPicture->GetComponent<ScaleBounce>().object() : nullptr;
    infoText = WedUnder<KavelEngine::UI::Text>(root, names::kMarriageInfo);
    if (MainGameController* game = WedGame())
    {
        lootPresenter = game->GetLootPresenter();
        screenFader = game->GetScreenFader();
    }
    characterPanel = GetComponentInChildren<CandidatePanel>(true).object();
    goodsPanel = GetComponentInChildren<TownGoodsPanel>(true).object();
    ready = true;
    inputEnabled = true;
    audioSource = GetComponent<KavelEngine::AudioSource>().object();
}

void MarriageScreen::Start()
{
    // A first show sets the screen up before the engine's own start call,
    // which would then throw away what the show has worked out (who the
    // player can afford).
    if (slotPoints != nullptr)
        return;
    slotPoints = srt::Array<Vector2>::New(kSlots);
    partnerPoints = srt::Array<Vector2>::New(kSlots);
    slotMarkers = srt::Array<KavelEngine::GameObject*>::New(kSlots);
    absentMarkers = srt::Array<KavelEngine::Behaviour*>::New(kSlots);
    slotFrames = srt::Array<KavelEngine::Behaviour*>::New(kSlots);
    canAfford = srt::Array<bool>::New(kSlots);
    Transform* root = stageRoot;
    if (!WedAlive(root))
        return;
    auto corners = srt::Array<Vector3>::New(4);
    if (auto* stand = WedAs<KavelEngine::RectTransform>(WedTransformUnder(root, names::kMarriageStand)))
    {
        stand->GetWorldCorners(corners);
        standPoint = WedFlat(root->InverseTransformPoint(corners->data()[0]));
    }
    for (int32_t i = 0; i < kSlots; ++i)
    {
        auto* slot = WedAs<KavelEngine::RectTransform>(WedTransformUnder(root, names::kMarriageSlots[i]));
        if (slot == nullptr)
            continue;
        slot->GetWorldCorners(corners);
        const Vector3 corner = corners->data()[0];
        partnerPoints->data()[i] =
            WedFlat(root->InverseTransformPoint(Vector3{corner.x - 0.5f, corner.y + 1.2f, corner.z}));
        const KavelEngine::Rect box = slot->get_rect();
        const Vector2 centre = box.get_center();
        const Vector3 lowered = slot->TransformPoint(Vector3{centre.x, centre.y - box.get_height() / 8.0f, 0.0f});
        slotPoints->data()[i] = WedFlat(root->InverseTransformPoint(lowered));
        if (Transform* marker = WedTransformUnder(slot, names::kMarriageSlotMarker))
            slotMarkers->data()[i] = marker->get_gameObject().object();
        absentMarkers->data()[i] = WedUnder<KavelEngine::Behaviour>(slot, names::kMarriageSlotAbsent);
        slotFrames->data()[i] = WedUnder<KavelEngine::Behaviour>(slot, names::kMarriageSlotFrame);
    }
    Transform* self = get_transform().object();
    sceneGroup = WedTransformUnder(self, names::kMarriageSceneGroup);
    curtain = WedTransformUnder(self, names::kMarriageCurtain);
    titleText = WedUnder<KavelEngine::UI::Text>(self, names::kMarriageTitle);
    priceCaption = WedUnder<KavelEngine::UI::Text>(sceneGroup, names::kMarriagePriceCaption);
    ownCaption = WedUnder<KavelEngine::UI::Text>(sceneGroup, names::kMarriageOwnCaption);
    priceBadge = WedUnder<FocusHighlight>(sceneGroup, names::kMarriagePriceBadge);
    ownBadge = WedUnder<FocusHighlight>(sceneGroup, names::kMarriageOwnBadge);
    if (WedAlive(sceneGroup))
        sceneGroupItem = sceneGroup->GetComponentInChildren<BoundView>().object();
    if (Transform* years = WedTransformUnder(sceneGroup, names::kMarriageYears))
    {
        if (Ref<KavelEngine::UI::Slider> slider = years->GetComponentInChildren<KavelEngine::UI::Slider>())
            if (WedAlive(player) && WedAlive(player->GetLifespan()))
                slider->set_maxValue(static_cast<float>(player->GetLifespan()->GetTotalYears()));
        BoundView::BindAllInChildren(years, player);
    }
    const float unit = root->InverseTransformVector(Vector3{1.0f, 0.0f, 0.0f}).x;
    const float pictureX = WedAlive(townPicture) ? townPicture->get_transform()->get_localPosition().x : 0.0f;
    exitPoint = Vector2{pictureX - unit, StagePanel::standPoint.y};
    if (Ref<KavelEngine::GameObject> panel = KavelEngine::GameObject::Find(srt::StringNew(names::kMarriageWeddingPanel)))
    {
        weddingPanel = panel.object();
        BoundView::BindAllInChildren(weddingPanel->get_transform().object(), player);
        weddingPanel->SetActive(false);
    }
    else if (Transform* found = WedTransformUnder(self, names::kMarriageWeddingPanel))
    {
        weddingPanel = found->get_gameObject().object();
        BoundView::BindAllInChildren(found, player);
        weddingPanel->SetActive(false);
    }
    if (Transform* board = WedTransformUnder(self, names::kMarriagePrizeBoard))
        prizeBoard = board->GetComponent<PrizeBoard>().object();
    if (WedAlive(prizeBoard) && WedAlive(townPicture))
        prizeBoard->SetDeliveryTarget(townPicture->get_transform().object());
}

// ---- Opening and choosing -----------------------------------------------------------------------

int32_t MarriageScreen::CandidateCount()
{
    srt::List<Character*>* list = WedAlive(town) ? town->GetCandidates() : nullptr;
    return list != nullptr ? list->get_Count() : 0;
}

Character* MarriageScreen::CandidateAt(int32_t slot)
{
    if (slot < 0 || slot >= CandidateCount())
        return nullptr;
    Character* candidate = town->GetCandidates()->get_Item(slot);
    return WedAlive(candidate) ? candidate : nullptr;
}

void MarriageScreen::Show_impl(srt::Object* value)
{
    StagePanel::Show_impl(value);
    if (slotPoints == nullptr)
        Start();
    WedSetEnabled(infoText, false);
    if (WedAlive(player))
        player->NotifyAllProperties();
    town = WedAs<TownTile>(value);
    WedSetActive(sceneGroup, true);
    WedSetActive(curtain, true);
    WedSetEnabled(priceCaption, true);
    WedSetEnabled(ownCaption, true);
    if (WedAlive(town))
    {
        if (WedAlive(titleText))
        {
            auto* parts = srt::Array<srt::String*>::New(6);
            parts->data()[0] = town->GetDisplayName();
            parts->data()[1] = srt::StringNew(names::kMarriageTitleSeparator);
            parts->data()[2] = WedTerm(names::kMarriageLevelTerm);
            parts->data()[3] = srt::StringNew(names::kMarriageLevelSeparator);
            parts->data()[4] = srt::NumberToString(town->GetLevel());
            parts->data()[5] = srt::StringNew(names::kMarriageTitleClose);
            titleText->set_text(srt::StringOps::Concat(parts));
        }
        TownType* type = town->GetTownType();
        if (WedAlive(type))
            SetTownPicture(HolidayCalendar::GetCurrentHoliday() == 6 && WedAlive(type->holidayIcon) ? type->holidayIcon
                                                                                                    : type->icon);
        WorldMap* map = town->GetWorldMap();
        if (WedAlive(map) && WedAlive(map->townSkin))
            SetBackdrop(map->townSkin->panelBackdrop);
    }
    for (int32_t i = 0; i < kSlots && slotMarkers != nullptr; ++i)
    {
        Character* candidate = CandidateAt(i);
        canAfford->data()[i] = false;
        if (candidate != nullptr)
        {
            candidate->get_gameObject()->SetActive(true);
            candidate->get_transform()->set_localPosition(
                Vector3{slotPoints->data()[i].x, slotPoints->data()[i].y, 0.0f});
            WedFace(candidate, true);
            AttachCharacter(candidate);
            candidate->get_transform()->set_localPosition(
                Vector3{slotPoints->data()[i].x, slotPoints->data()[i].y, 0.0f});
            canAfford->data()[i] = town->GetFreeMarriage() ||
                                   (WedAlive(player) && player->CanAfford(candidate->GetPriceFor(player)));
        }
        WedSetActive(slotMarkers->data()[i], candidate != nullptr && canAfford->data()[i]);
        WedSetEnabled(slotFrames->data()[i], false);
        WedSetEnabled(absentMarkers->data()[i], false);
    }
    selectedSlot = -1;
    WedSetActive(priceBadge, false);
    WedSetActive(ownBadge, false);
    WedSetActive(characterPanel, false);
    WedSetActive(goodsPanel, true);
    if (WedAlive(goodsPanel))
        goodsPanel->SetTown(town);
    if (WedAlive(audioSource))
        audioSource->set_volume(GameSettings::GetSoundVolume());
    spouse = nullptr;
    if (WedAlive(player))
        walkRoutine = WalkPlayer(StagePanel::standPoint.x, StagePanel::standPoint.y, standPoint.x, standPoint.y,
                                 kDoorSpeed);
}

KavelEngine::Sprite* MarriageScreen::GetTownPicture()
{
    return WedAlive(townPicture) ? townPicture->get_sprite() : nullptr;
}

void MarriageScreen::SetTownPicture(KavelEngine::Sprite* sprite)
{
    if (!WedAlive(townPicture))
        return;
    townPicture->set_sprite(sprite);
    townPicture->set_enabled(WedAlive(sprite));
}

KavelEngine::Transform* MarriageScreen::GetPrizeBoardTransform()
{
    return WedAlive(prizeBoard) ? prizeBoard->get_transform().object() : nullptr;
}

void MarriageScreen::HideSelection()
{
    WedSetActive(characterPanel, false);
    WedSetActive(goodsPanel, true);
    WedSetActive(priceBadge, false);
    WedSetActive(ownBadge, false);
    WedSetEnabled(priceCaption, false);
    WedSetEnabled(ownCaption, false);
}

void MarriageScreen::Select(int32_t slot)
{
    if (!inputEnabled)
        return;
    if (slot != kGoodsSlot && slot >= CandidateCount())
        return;
    if (slot == selectedSlot)
    {
        if (slot >= 0 && slot < kSlots)
            StartWedding();
        return;
    }
    SoundPlayer::PlayClip10Or11();
    if (selectedSlot == kGoodsSlot)
        WedSetActive(goodsPanel, false);
    else if (selectedSlot >= 0 && selectedSlot < kSlots)
    {
        WedSetEnabled(slotFrames->data()[selectedSlot], false);
        if (WedAlive(characterPanel))
            characterPanel->SetCharacter(nullptr);
    }
    selectedSlot = slot;
    if (slot == kGoodsSlot)
    {
        HideSelection();
        WedBounce(pictureBounce);
        SoundPlayer::PlayClip(43, 1.0f, 1.0f);
    }
    else if (slot < 0 || slot >= kSlots)
        HideSelection();
    else
    {
        Character* candidate = CandidateAt(slot);
        WedSetActive(characterPanel, true);
        if (WedAlive(characterPanel))
            characterPanel->SetCharacter(candidate);
        WedSetActive(goodsPanel, false);
        WedSetEnabled(slotFrames->data()[slot], true);
        WedSetEnabled(priceCaption, true);
        WedSetEnabled(ownCaption, true);
        ShowBadges(candidate);
    }
    StartWalkToSelection();
}

void MarriageScreen::ShowBadges(Character* candidate)
{
    if (!WedAlive(candidate))
        return;
    if (WedAlive(town) && town->GetFreeMarriage())
    {
        Loot* nothing = ItemDatabase::CreateLoot(0, 0);
        if (WedAlive(priceBadge))
        {
            priceBadge->SetSprite(WedAlive(nothing) ? nothing->GetIcon() : nullptr);
            priceBadge->SetText(srt::NumberToString(WedAlive(nothing) ? nothing->GetAmount() : 0));
        }
        WedSetActive(priceBadge, false);
        if (WedAlive(ownBadge))
        {
            ownBadge->SetSprite(TilePrefabCache::GetSprite(31));
            ownBadge->SetText(srt::StringNew(""));
        }
        WedSetActive(ownBadge, true);
        return;
    }
    Item* price = candidate->GetPriceFor(player);
    if (!WedAlive(price))
        return;
    const bool affordable = WedAlive(player) && player->CanAfford(price);
    if (WedAlive(priceBadge))
        priceBadge->SetSprite(price->GetIcon());
    WedSetActive(priceBadge, true);
    if (Loot* loot = WedAs<Loot>(price))
    {
        if (WedAlive(ownBadge))
        {
            ownBadge->SetSprite(price->GetIcon());
            ownBadge->SetText(srt::NumberToString(WedAlive(player) ? player->GetStat(loot->id) : 0));
        }
        WedSetActive(ownBadge, true);
        if (WedAlive(priceBadge))
            priceBadge->SetText(srt::NumberToString(loot->GetAmount()));
    }
    else if (WedAs<Equipment>(price) != nullptr)
    {
        if (affordable && WedAlive(ownBadge))
            ownBadge->SetSprite(price->GetIcon());
        if (WedAlive(ownBadge))
            ownBadge->SetText(srt::StringNew(""));
        WedSetActive(ownBadge, affordable);
        if (WedAlive(priceBadge))
            priceBadge->SetText(srt::StringNew(""));
    }
}

void MarriageScreen::SelectFirst()
{
    if (CandidateCount() > 0)
        Select(0);
}

void MarriageScreen::ConfirmSelection()
{
    if (selectedSlot >= 0 && selectedSlot < kSlots)
        Select(selectedSlot);
}

void MarriageScreen::Leave()
{
    Raise(leaving);
    if (!inputEnabled || !ready)
        return;
    SoundPlayer::PlayClip10Or11();
    selectedSlot = -1;
    if (walkRoutine != nullptr)
        StopCoroutine(walkRoutine);
    walkRoutine = StartCoroutine(LeaveRoutine());
}

void MarriageScreen::ReleaseCharacters_impl()
{
    StagePanel::ReleaseCharacters_impl();
    ready = true;
    inputEnabled = true;
    for (int32_t i = 0; i < CandidateCount(); ++i)
        if (Character* candidate = CandidateAt(i))
        {
            candidate->get_transform()->SetParent(town->get_transform().object(), true);
            candidate->get_gameObject()->SetActive(false);
        }
    if (WedAlive(parentCopy))
        KavelEngine::Object::Destroy(parentCopy->get_gameObject().object());
    if (WedAlive(spouse))
        KavelEngine::Object::Destroy(spouse->get_gameObject().object());
    parentCopy = nullptr;
    spouse = nullptr;
}

void MarriageScreen::ClearHandlers_impl()
{
    StagePanel::ClearHandlers_impl();
    weddingStarted = nullptr;
    prizeBoardShown = nullptr;
    generationAnnounced = nullptr;
}

int32_t MarriageScreen::WeddingClipFor(int32_t score)
{
    return score >= 10000 ? 4 : score >= 5000 ? 3 : score >= 3000 ? 2 : score >= 1000 ? 1 : 0;
}

void MarriageScreen::PlayWeddingSound(int32_t score)
{
    const int32_t b = WeddingClipFor(score);
    if (WedAlive(audioSource) && weddingClips != nullptr && b < weddingClips->Length())
        audioSource->PlayOneShot(weddingClips->data()[b]);
}

void MarriageScreen::Raise(PanelEventHandler* handler)
{
    if (handler != nullptr)
        handler->Invoke();
}

void MarriageScreen::AddWeddingStartedHandler(PanelEventHandler* handler)
{
    CombineHandler(weddingStarted, handler);
}
void MarriageScreen::RemoveWeddingStartedHandler(PanelEventHandler* handler)
{
    RemoveHandler(weddingStarted, handler);
}
void MarriageScreen::AddPrizeBoardShownHandler(PanelEventHandler* handler)
{
    CombineHandler(prizeBoardShown, handler);
}
void MarriageScreen::RemovePrizeBoardShownHandler(PanelEventHandler* handler)
{
    RemoveHandler(prizeBoardShown, handler);
}
void MarriageScreen::AddGenerationAnnouncedHandler(PanelEventHandler* handler)
{
    CombineHandler(generationAnnounced, handler);
}
void MarriageScreen::RemoveGenerationAnnouncedHandler(PanelEventHandler* handler)
{
    RemoveHandler(generationAnnounced, handler);
}
void MarriageScreen::AddLeavingHandler(PanelEventHandler* handler)
{
    CombineHandler(leaving, handler);
}
void MarriageScreen::RemoveLeavingHandler(PanelEventHandler* handler)
{
    RemoveHandler(leaving, handler);
}

// ---- The sequences ------------------------------------------------------------------------------

void MarriageScreen::StartWalkToSelection()
{
    if (walkRoutine != nullptr)
        StopCoroutine(walkRoutine);
    walkRoutine = StartCoroutine(WalkToSelectionRoutine());
}

void MarriageScreen::StartWedding()
{
    if (walkRoutine != nullptr)
        StopCoroutine(walkRoutine);
    walkRoutine = StartCoroutine(WeddingRoutine());
}

srt::Enumerator MarriageScreen::WalkToSelectionRoutine()
{
    Vector2 target = standPoint;
    if (selectedSlot == kGoodsSlot)
        target = exitPoint;
    else if (Character* candidate = CandidateAt(selectedSlot); candidate != nullptr && selectedSlot < kSlots)
    {
        target = partnerPoints->data()[selectedSlot];
        WedFace(candidate, true);
    }
    if (WedAlive(player))
        co_yield static_cast<srt::Object*>(WalkPlayerFromHere(target.x, target.y, kSlotSpeed));
    WedFace(player, false);
}

srt::Enumerator MarriageScreen::LeaveRoutine()
{
    if (WedAlive(player))
        co_yield static_cast<srt::Object*>(
            WalkPlayerFromHere(StagePanel::standPoint.x, StagePanel::standPoint.y, kDoorSpeed));
    Close();
}

void MarriageScreen::GiveScore(int32_t kind, int32_t amount)
{
    Loot* loot = ItemDatabase::CreateLoot(kind, amount);
    if (WedAlive(lootPresenter))
        (void)lootPresenter->GiveLoot(loot, WedAlive(townPicture) ? townPicture->get_transform().object() : nullptr);
    else if (WedAlive(player))
        player->ReceiveItem(loot);
}

srt::Enumerator MarriageScreen::WeddingRoutine()
{
    // State 0: the couple meets, or the candidate turns the player away.
    const int32_t slot = selectedSlot;
    Character* candidate = CandidateAt(slot);
    if (candidate == nullptr || !WedAlive(player))
        co_return;
    Raise(weddingStarted);
    player->SetWalking(false);
    WedFace(player, false);
    player->get_transform()->set_localPosition(
        Vector3{partnerPoints->data()[slot].x, partnerPoints->data()[slot].y, 0.0f});
    WedFace(candidate, true);
    if (!canAfford->data()[slot])
    {
        WedFace(candidate, false);
        player->SetAnimatorTriggerC();
        co_yield SecondsWait(0.5f);
        co_return;
    }
    inputEnabled = false;
    WedSetEnabled(slotFrames->data()[slot], false);
    spouse = candidate;
    town->GetCandidates()->Remove(candidate);
    if (WedAlive(spouse->GetSpriteGroup()))
        spouse->GetSpriteGroup()->SetSortingOrder(spouse->GetSpriteGroup()->GetSortingOrder() + 30);
    if (MainGameController* game = WedGame())
    {
        float value = 0.5f;
        int32_t cue = 1;
        void* args[] = {&cue, &value};
        (void)CallIfDefined(game, "StartCue", args, 2);
    }
    player->SetAnimatorTriggerA();
    spouse->SetAnimatorTriggerA();
    for (int32_t i = 0; i < CandidateCount(); ++i)
        if (Character* other = CandidateAt(i))
            (void)WalkFromHere(other, StagePanel::standPoint.x, StagePanel::standPoint.y, 8.0f);
    for (int32_t i = 0; i < kSlots; ++i)
        WedSetActive(slotMarkers->data()[i], false);
    if (town->GetWeddingBonus() > 0)
        GiveScore(static_cast<int32_t>(LootKind::Score), town->GetWeddingBonus());
    co_yield SecondsWait(1.0f);

    // State 1: the spouse's wedding score.
    if (spouse->GetRank() > 1)
    {
        GiveScore(static_cast<int32_t>(LootKind::Score), spouse->GetRankValue());
        co_yield SecondsWait(1.0f);
    }

    // State 2: the couple walks to the picture.
    PlayWeddingSound(player->GetScore());
    (void)WalkFromHere(spouse, exitPoint.x, exitPoint.y, 5.0f);
    co_yield static_cast<srt::Object*>(WalkPlayerFromHere(exitPoint.x, exitPoint.y, 5.0f));

    // State 3: the wedding panel comes up as the scene folds away.
    float t = 1.0f;
    const float start = KavelEngine::Time::get_time();
    KavelEngine::UI::Graphic* panelGraphic = nullptr;
    if (WedAlive(weddingPanel))
    {
        panelGraphic = weddingPanel->GetComponentInChildren<KavelEngine::UI::Graphic>().object();
        if (WedAlive(panelGraphic))
        {
            Color c = panelGraphic->get_color();
            c.a = 0.0f;
            panelGraphic->set_color(c);
        }
        srt::Array<Ref<KavelEngine::UI::Text>>* texts =
            weddingPanel->GetComponentsInChildren<KavelEngine::UI::Text>();
        if (texts != nullptr && texts->Length() > 1 && WedAlive(texts->data()[1].object()))
            texts->data()[1]->set_text(srt::StringOps::Concat(
                srt::StringOps::Format(srt::StringNew(names::kMarriageScorePattern), srt::Box(player->GetScore())),
                WedTerm(names::kMarriageScoreTerm)));
        weddingPanel->SetActive(true);
    }
    if (AchievementTracker* tracker = AchievementTracker::GetInstance(); WedAlive(tracker))
    {
        tracker->ReportScore(player->GetScore());
        tracker->CheckAchievements();
    }
    bool bounced = false;

    // State 4: the fade, each frame.
    while (t > 0.0f)
    {
        const float elapsed = (KavelEngine::Time::get_time() - start) * 2.0f;
        t = KavelEngine::Mathf::Lerp(1.0f, 0.0f, elapsed);
        if (!bounced && t <= 0.4f)
        {
            bounced = true;
            WedBounce(pictureBounce);
            SoundPlayer::PlayClip(43, 1.0f, 1.0f);
        }
        WedSetAlpha(player, t);
        WedSetAlpha(spouse, t);
        if (WedAlive(panelGraphic))
        {
            Color c = panelGraphic->get_color();
            c.a = 1.0f - t;
            panelGraphic->set_color(c);
        }
        for (Transform* part : {curtain, sceneGroup})
            if (WedAlive(part))
                part->set_localScale(Vector3{1.0f, t, 1.0f});
        if (t > 0.0f)
            co_yield nullptr;
    }
    for (Transform* part : {sceneGroup, curtain})
        if (WedAlive(part))
        {
            part->get_gameObject()->SetActive(false);
            part->set_localScale(Vector3{1.0f, 1.0f, 1.0f});
        }
    if (WedAlive(weddingPanel))
    {
        if (Ref<ScaleBounce> panelBounce = weddingPanel->GetComponent<ScaleBounce>())
            (void)panelBounce->Play();
        if (weddingPanel->get_transform()->get_childCount() > 0)
            if (Ref<Transform> first = weddingPanel->get_transform()->GetChild(0))
                if (Ref<ScaleBounce> childBounce = first->GetComponent<ScaleBounce>())
                    (void)childBounce->Play();
    }
    co_yield SecondsWait(4.0f);

    // State 5: the game-service prompt, once per screen and only where it applies.
    if (ServicePromptDue())
    {
        servicePromptShown = true;
        auto* labels = srt::Array<srt::String*>::New(3);
        for (int32_t i = 0; i < 3; ++i)
            labels->data()[i] = WedTerm(names::kMarriageServiceButtonTerms[i]);
        auto* onButton = static_cast<MessageBoxButtonHandler*>(srt::DelegateNew(
            srt::ClassOf<MessageBoxButtonHandler>(), nullptr,
            srt::ClassGetMethodByName(srt::ClassOf<MarriageScreen>(), "OnServicePromptButton", 1)));
        MessageBox::Show(WedTerm(names::kMarriageServiceTitleTerm), WedTerm(names::kMarriageServiceTextTerm), onButton,
                         ItemDatabase::GetLootSprite(1), labels);
    }

    // State 6: wait for any message, then the fade to black.
    while (MessageBox::IsShowing())
        co_yield nullptr;
    if (MainGameController* game = WedGame())
    {
        int32_t kind = 3;
        void* args[] = {&kind};
        (void)CallIfDefined(game, "StartTransition", args, 1);
    }
    if (WedAlive(screenFader))
    {
        screenFader->SetColor(kClear);
        co_yield static_cast<srt::Object*>(screenFader->FadeTo(kBlack, 1.0f));
    }

    // State 7: the generation change.
    WedSetActive(priceBadge, false);
    WedSetActive(ownBadge, false);
    WedSetActive(weddingPanel, false);
    parentCopy = AppearanceLibrary::CreatePlainCharacter(0, false);
    if (WedAlive(parentCopy))
    {
        // A new character sets its own years up when it first starts; done
        // now, so that start keeps the player's years copied below.
        parentCopy->EnsureInitialized();
        if (WedAlive(parentCopy->GetAppearance()) && WedAlive(player->GetAppearance()))
            parentCopy->GetAppearance()->CopyFrom(player->GetAppearance());
        if (WedAlive(parentCopy->GetLifespan()) && WedAlive(player->GetLifespan()))
        {
            parentCopy->GetLifespan()->SetBirthYear(player->GetLifespan()->GetBirthYear());
            parentCopy->GetLifespan()->SetTotalYears(player->GetLifespan()->GetTotalYears());
        }
        for (int32_t i = 0; i < 4; ++i)
            parentCopy->SetSlot(i, player->GetEquipment()->data()[i]);
        AttachCharacter(parentCopy);
    }
    auto* heir = WedAs<PlayerCharacter>(player);
    if (heir != nullptr)
    {
        if (TownTile* home = heir->GetHomeTown(); WedAlive(home))
            home->SetChampion(nullptr);
        heir->SetHomeTown(town);
        town->SetChampion(heir);
        heir->ResetStats();
    }
    player->SetSlot(0, nullptr);
    player->SetSlot(1, nullptr);
    if (WedAlive(player->GetLifespan()))
        if (MainGameController* game = WedGame())
            player->GetLifespan()->SetBirthYear(game->GetYear());
    AppearanceLibrary::RandomizeAppearance(player, 0);
    Item* price = spouse->GetPrice();
    if (auto* piece = WedAs<Equipment>(price); piece != nullptr && piece->id == 1)
    {
        // A bride price of the family's first piece takes every such piece
        // and leaves the heir without the parents' traits.
        while (player->Pay(price))
        {
        }
    }
    else if (heir != nullptr)
        heir->InheritFrom(parentCopy, spouse);
    WedSetAlpha(player, 0.0f);
    ShowPrizeBoard();
}

int32_t MarriageScreen::PicksFor(int32_t yearsLeft, int32_t heirBonus, bool practice)
{
    if (practice)
        return 5;
    return 6 + heirBonus + std::max(0, (yearsLeft - 15) / 10);
}

void MarriageScreen::ShowPrizeBoard()
{
    if (!WedAlive(prizeBoard))
        return;
    // The board is the same at every wedding: the cards an earlier heir
    // turned over must be face down and pickable again before the deal, or
    // a later board runs out of cards before its picks.
    prizeBoard->ResetBoard();
    prizeBoard->Setup(town, parentCopy, spouse);
    if (WedAlive(parentCopy))
    {
        parentCopy->SetSlot(2, nullptr);
        parentCopy->SetSlot(3, nullptr);
        if (CharacterAppearance* looks = parentCopy->GetAppearance(); WedAlive(looks))
        {
            looks->SetPartSprite(1, nullptr);
            looks->SetPartSprite(26, nullptr);
        }
    }
    const int32_t yearsLeft = WedAlive(parentCopy) && WedAlive(parentCopy->GetLifespan())
                                  ? parentCopy->GetLifespan()->GetYearsLeft()
                                  : 0;
    prizeBoard->SetPicksLeft(PicksFor(yearsLeft, WedAlive(town) ? town->GetHeirBonus() : 0, WedPractice()));
    if (PanelAnimator* panel = prizeBoard->GetPanel(); WedAlive(panel))
    {
        (void)panel->SetVisibleAnimated(true, true);
        if (boardHandler == nullptr)
            boardHandler = static_cast<VisibilityChangedHandler*>(srt::DelegateNew(
                srt::ClassOf<VisibilityChangedHandler>(), this,
                srt::ClassGetMethodByName(srt::ClassOf<MarriageScreen>(), "OnPrizeBoardVisibilityChanged", 1,
                                          srt::kLookupInstanceOnly)));
        panel->AddVisibilityChangedHandler(boardHandler);
    }
    auto* labels = srt::Array<srt::String*>::New(1);
    labels->data()[0] = WedTerm(names::kMarriageNameButtonTerm);
    auto* onClose = static_cast<MessageBoxCloseHandler*>(
        srt::DelegateNew(srt::ClassOf<MessageBoxCloseHandler>(), nullptr,
                         srt::ClassGetMethodByName(srt::ClassOf<MarriageScreen>(), "OnHeirNamed", 0)));
    MessageBox::Show(WedTerm(names::kMarriageNameTitleTerm), srt::StringNew(""), onClose,
                     MessageBox::GetIcon(WedAlive(player) && player->GetGender() == 1 ? 6 : 5), labels);
    MessageBox::ShowNameInput(true);
    if (WedAlive(screenFader))
        (void)screenFader->FadeTo(kClear, 1.0f);
    prizeBoard->ShowBonusPeeks();
    Raise(prizeBoardShown);
}

void MarriageScreen::OnPrizeBoardVisibilityChanged(bool visible)
{
    if (visible)
        return;
    if (WedAlive(prizeBoard) && WedAlive(prizeBoard->GetPanel()))
        prizeBoard->GetPanel()->RemoveVisibilityChangedHandler(boardHandler);
    walkRoutine = StartCoroutine(NewGenerationRoutine());
}

srt::String* MarriageScreen::OrdinalOf(int32_t generation)
{
    switch (generation)
    {
    case 0:
        return srt::StringNew(names::kOrdinalZero);
    case 11:
        return srt::StringNew(names::kOrdinalEleven);
    case 12:
        return srt::StringNew(names::kOrdinalTwelve);
    case 13:
        return srt::StringNew(names::kOrdinalThirteen);
    default:
        break;
    }
    const int32_t last = generation % 10;
    const int32_t suffix = last >= 1 && last <= 3 ? last - 1 : 3;
    return srt::StringOps::Concat(srt::NumberToString(generation), srt::StringNew(names::kOrdinalSuffixes[suffix]));
}

srt::Enumerator MarriageScreen::NewGenerationRoutine()
{
    // State 0-1: the world moves on behind a black screen.
    if (WedAlive(screenFader))
        co_yield static_cast<srt::Object*>(screenFader->FadeTo(kBlack, 1.0f));
    if (MainGameController* game = WedGame())
        game->StartNextGeneration();
    if (!WedAlive(player))
        co_return;
    AttachCharacter(player);
    player->get_transform()->set_localPosition(Vector3{exitPoint.x, exitPoint.y, 0.0f});
    if (WedAlive(player->GetSpriteGroup()))
        player->GetSpriteGroup()->SetSortingOrder(100);
    const int32_t family[] = {1, 2};
    Character* members[] = {parentCopy, spouse};
    for (int32_t k = 0; k < 2; ++k)
    {
        Character* member = members[k];
        const int32_t slot = family[k];
        if (WedAlive(member) && !member->IsOutOfYears())
        {
            member->get_transform()->set_localPosition(
                Vector3{slotPoints->data()[slot].x, slotPoints->data()[slot].y, 0.0f});
            WedFace(member, false);
            WedSetAlpha(member, 1.0f);
        }
        else
            WedSetEnabled(absentMarkers->data()[slot], true);
    }
    if (WedAlive(infoText))
    {
        infoText->set_text(WedTerm(names::kMarriageNewGenerationTerm));
        infoText->set_enabled(true);
    }
    if (WedAlive(screenFader))
        co_yield static_cast<srt::Object*>(screenFader->FadeTo(kClear, 1.0f));

    // State 2-3: the heir appears.
    WedFace(player, true);
    float t = 0.0f;
    const float start = KavelEngine::Time::get_time();
    bool bounced = false;
    while (t < 1.0f)
    {
        t = KavelEngine::Mathf::Lerp(0.0f, 1.0f, (KavelEngine::Time::get_time() - start) * 2.0f);
        if (!bounced && t >= 0.4f)
        {
            bounced = true;
            WedBounce(pictureBounce);
            SoundPlayer::PlayClip(43, 1.0f, 1.0f);
        }
        WedSetAlpha(player, t);
        if (t < 1.0f)
            co_yield nullptr;
    }
    co_yield SecondsWait(1.0f);

    // State 4: gold in a practice game, the heirlooms' bonuses otherwise.
    player->SetAnimatorTriggerA();
    const bool practice = WedPractice();
    if (practice)
        player->ReceiveItem(ItemDatabase::CreateLoot(static_cast<int32_t>(LootKind::Gold), 1000));
    else if (GiveHeirloomBonuses())
    {
        KavelEngine::Debug::Log(srt::StringNew(names::kMarriageHeirloomsGivenLog));
        co_yield SecondsWait(1.0f);
    }

    // State 5: the gallery's unlocks.
    if (MainGameController* game = WedGame(); game != nullptr && WedAlive(game->generationGallery))
        game->generationGallery->AnnounceUnlocks();
    co_yield SecondsWait(1.0f);

    // State 6: the new generation is named.
    Raise(generationAnnounced);
    const int32_t generation = WedGeneration();
    srt::String* ordinal = practice ? WedTerm(names::kMarriagePracticeOrdinalTerm) : OrdinalOf(generation);
    if (WedAlive(infoText))
    {
        if (Ref<ScaleBounce> bounce = infoText->GetComponent<ScaleBounce>())
            (void)bounce->Play();
        infoText->set_text(srt::StringOps::Concat(ordinal, WedTerm(names::kMarriageGenerationTerm)));
    }
    co_yield static_cast<srt::Object*>(
        WalkPlayerFromHere(partnerPoints->data()[1].x, partnerPoints->data()[1].y, 4.0f));

    // State 7-8: the family greets; a reward or the one-time notice.
    WedFace(player, false);
    player->SetAnimatorTriggerA();
    for (Character* member : {parentCopy, spouse})
        if (WedAlive(member) && !member->IsOutOfYears())
        {
            WedFace(member, true);
            member->SetAnimatorTriggerA();
        }
    if (ShowGenerationMessage(generation, practice))
        while (MessageBox::IsShowing())
            co_yield nullptr;
    co_yield SecondsWait(2.0f);

    // State 9-10: out through the door, once.
    co_yield static_cast<srt::Object*>(
        WalkPlayerFromHere(StagePanel::standPoint.x, StagePanel::standPoint.y, 4.0f));
    WedSetEnabled(infoText, false);
    Close();
}

bool MarriageScreen::ServicePromptDue()
{
    return DebugOptions::IsMobile() && !servicePromptShown && WedGeneration() >= 4 && WedAlive(player) &&
           player->GetScore() >= 2000 &&
           KavelEngine::PlayerPrefs::GetInt(srt::StringNew(names::kServicePromptPref), 1) != 0 &&
           WedAlive(AchievementTracker::GetInstance());
}

bool MarriageScreen::ShowGenerationMessage(int32_t generation, bool practice)
{
    if (!practice && generation % 5 == 0 && generation > 4)
    {
        GiveGenerationReward();
        return false;
    }
    if (generation < 5 || KavelEngine::PlayerPrefs::GetInt(srt::StringNew(names::kGenerationNoticePref), 1) == 0)
        return false;
    MessageBox::Show(WedTerm(names::kMarriageNoticeTitleTerm), WedTerm(names::kMarriageNoticeTextTerm),
                     static_cast<KavelEngine::Sprite*>(nullptr), srt::Array<srt::String*>::New(0));
    KavelEngine::PlayerPrefs::SetInt(srt::StringNew(names::kGenerationNoticePref), 0);
    return true;
}

bool MarriageScreen::GiveHeirloomBonuses()
{
    KavelEngine::Debug::Log(srt::StringNew(names::kMarriageHeirloomLog));
    bool given = false;
    srt::Array<Equipment*>* slots = WedAlive(player) ? player->GetEquipment() : nullptr;
    for (int32_t i = 0; slots != nullptr && i < slots->Length(); ++i)
    {
        Equipment* piece = slots->data()[i];
        if (!WedAlive(piece))
            continue;
        int32_t power = 0, years = 0, gold = 0;
        if (piece->id == 74)
        {
            power = 30;
            years = 30;
            gold = 3000;
        }
        else if (piece->id == 65)
        {
            power = 50;
            years = 50;
            gold = 5000;
        }
        else
            continue;
        given = true;
        GiveScore(static_cast<int32_t>(LootKind::Power), power);
        GiveScore(static_cast<int32_t>(LootKind::Years), years);
        GiveScore(static_cast<int32_t>(LootKind::Gold), gold);
    }
    return given;
}

void MarriageScreen::GiveGenerationReward()
{
    KavelEngine::Debug::Log(srt::StringNew(names::kMarriageRewardLog));
    const int32_t generation = WedGeneration();
    const int32_t amount = std::clamp(generation * 100, 0, 5000);
    KavelEngine::Time::set_timeScale(0.0f);
    auto* onClose = static_cast<MessageBoxCloseHandler*>(
        srt::DelegateNew(srt::ClassOf<MessageBoxCloseHandler>(), nullptr,
                         srt::ClassGetMethodByName(srt::ClassOf<MarriageScreen>(), "OnRewardMessageClosed", 0)));
    MessageBox::Show(WedTerm(names::kMarriageRewardTitleTerm),
                     srt::StringOps::Format(WedTerm(names::kMarriageRewardTextTerm), srt::Box(generation),
                                            srt::Box(amount)),
                     onClose, static_cast<KavelEngine::Sprite*>(nullptr), srt::Array<srt::String*>::New(0));
    GiveScore(static_cast<int32_t>(LootKind::Score), amount);
}

void MarriageScreen::OnRewardMessageClosed()
{
    KavelEngine::Time::set_timeScale(1.0f);
}

void MarriageScreen::OnServicePromptButton(int32_t button)
{
    if (button == 0)
    {
        if (AchievementTracker* tracker = AchievementTracker::GetInstance(); WedAlive(tracker))
            tracker->OpenService();
    }
    else if (button == 2)
        KavelEngine::PlayerPrefs::SetInt(srt::StringNew(names::kServicePromptPref), 0);
}

// ---- Registration -------------------------------------------------------------------------------

void MarriageScreen::RegisterClass(srt::ClassBuilder<MarriageScreen>& c)
{
    constexpr auto kFound = srt::Private | srt::NotSerialized;
    c.extends<StagePanel>();
    c.field<&MarriageScreen::town>("town", kFound);
    c.field<&MarriageScreen::standPoint>("standPoint", kFound);
    c.field<&MarriageScreen::slotPoints>("slotPoints", kFound);
    c.field<&MarriageScreen::partnerPoints>("partnerPoints", kFound);
    c.field<&MarriageScreen::slotMarkers>("slotMarkers", kFound);
    c.field<&MarriageScreen::absentMarkers>("absentMarkers", kFound);
    c.field<&MarriageScreen::slotFrames>("slotFrames", kFound);
    c.field<&MarriageScreen::canAfford>("canAfford", kFound);
    c.field<&MarriageScreen::selectedSlot>("selectedSlot", kFound);
    c.field<&MarriageScreen::characterPanel>("characterPanel", kFound);
    c.field<&MarriageScreen::goodsPanel>("goodsPanel", kFound);
    c.field<&MarriageScreen::sceneGroupItem>("sceneGroupItem", kFound);
    c.field<&MarriageScreen::ownBadge>("ownBadge", kFound);
    c.field<&MarriageScreen::priceBadge>("priceBadge", kFound);
    c.field<&MarriageScreen::walkRoutine>("walkRoutine", kFound);
    c.field<&MarriageScreen::sceneGroup>("sceneGroup", kFound);
    c.field<&MarriageScreen::curtain>("curtain", kFound);
    c.field<&MarriageScreen::titleText>("titleText", kFound);
    c.field<&MarriageScreen::priceCaption>("priceCaption", kFound);
    c.field<&MarriageScreen::ownCaption>("ownCaption", kFound);
    c.field<&MarriageScreen::townPicture>("townPicture", kFound);
    c.field<&MarriageScreen::exitPoint>("exitPoint", kFound);
    c.field<&MarriageScreen::pictureBounce>("pictureBounce", kFound);
    c.field<&MarriageScreen::infoText>("infoText", kFound);
    c.field<&MarriageScreen::parentCopy>("parentCopy", kFound);
    c.field<&MarriageScreen::spouse>("spouse", kFound);
    c.field<&MarriageScreen::weddingPanel>("weddingPanel", kFound);
    c.field<&MarriageScreen::prizeBoard>("prizeBoard", kFound);
    c.field<&MarriageScreen::screenFader>("screenFader", kFound);
    c.field<&MarriageScreen::lootPresenter>("lootPresenter", kFound);
    c.field<&MarriageScreen::audioSource>("audioSource", kFound);
    c.field<&MarriageScreen::weddingClips>("weddingClips");
    c.field<&MarriageScreen::servicePromptShown>("servicePromptShown", kFound);
    c.field<&MarriageScreen::weddingStarted>("weddingStarted", srt::Private);
    c.field<&MarriageScreen::prizeBoardShown>("prizeBoardShown", srt::Private);
    c.field<&MarriageScreen::generationAnnounced>("generationAnnounced", srt::Private);
    c.field<&MarriageScreen::leaving>("leaving", srt::Private);
    c.field<&MarriageScreen::ready>("ready", kFound);
    c.field<&MarriageScreen::inputEnabled>("inputEnabled", kFound);
    c.field<&MarriageScreen::boardHandler>("boardHandler", kFound);
    c.constructor<&MarriageScreen::ctor>();
    c.method<&MarriageScreen::Awake>("Awake", srt::Private);
    c.method<&MarriageScreen::Start>("Start", srt::Private);
    c.virtual_method<&MarriageScreen::Show_impl>("Show");
    c.virtual_method<&MarriageScreen::ReleaseCharacters_impl>("ReleaseCharacters");
    c.virtual_method<&MarriageScreen::ClearHandlers_impl>("ClearHandlers");
    c.method<&MarriageScreen::Open>("Open");
    c.method<&MarriageScreen::Select>("Select");
    c.method<&MarriageScreen::SelectFirst>("SelectFirst");
    c.method<&MarriageScreen::ConfirmSelection>("ConfirmSelection");
    c.method<&MarriageScreen::Leave>("Leave");
    c.method<&MarriageScreen::OnClosed>("OnClosed");
    c.method<&MarriageScreen::ResetHandlers>("ResetHandlers");
    c.method<&MarriageScreen::GetTownPicture>("GetTownPicture");
    c.method<&MarriageScreen::SetTownPicture>("SetTownPicture");
    c.method<&MarriageScreen::GetPrizeBoardTransform>("GetPrizeBoardTransform");
    c.method<&MarriageScreen::IsReady>("IsReady");
    c.method<&MarriageScreen::SetReady>("SetReady");
    c.method<&MarriageScreen::IsInputEnabled>("IsInputEnabled");
    c.method<&MarriageScreen::SetInputEnabled>("SetInputEnabled");
    c.method<&MarriageScreen::GetSelectedSlot>("GetSelectedSlot");
    c.method<&MarriageScreen::PlayWeddingSound>("PlayWeddingSound");
    c.method<&MarriageScreen::AddWeddingStartedHandler>("AddWeddingStartedHandler");
    c.method<&MarriageScreen::RemoveWeddingStartedHandler>("RemoveWeddingStartedHandler");
    c.method<&MarriageScreen::AddPrizeBoardShownHandler>("AddPrizeBoardShownHandler");
    c.method<&MarriageScreen::RemovePrizeBoardShownHandler>("RemovePrizeBoardShownHandler");
    c.method<&MarriageScreen::AddGenerationAnnouncedHandler>("AddGenerationAnnouncedHandler");
    c.method<&MarriageScreen::RemoveGenerationAnnouncedHandler>("RemoveGenerationAnnouncedHandler");
    c.method<&MarriageScreen::AddLeavingHandler>("AddLeavingHandler");
    c.method<&MarriageScreen::RemoveLeavingHandler>("RemoveLeavingHandler");
    c.method<&MarriageScreen::StartWalkToSelection>("StartWalkToSelection");
    c.method<&MarriageScreen::StartWedding>("StartWedding");
    c.method<&MarriageScreen::LeaveRoutine>("LeaveRoutine");
    c.method<&MarriageScreen::WalkToSelectionRoutine>("WalkToSelectionRoutine");
    c.method<&MarriageScreen::WeddingRoutine>("WeddingRoutine");
    c.method<&MarriageScreen::NewGenerationRoutine>("NewGenerationRoutine");
    c.method<&MarriageScreen::ShowPrizeBoard>("ShowPrizeBoard");
    c.method<&MarriageScreen::OnPrizeBoardVisibilityChanged>("OnPrizeBoardVisibilityChanged");
    c.method<&MarriageScreen::GiveHeirloomBonuses>("GiveHeirloomBonuses");
    c.method<&MarriageScreen::GiveGenerationReward>("GiveGenerationReward");
    c.method<&MarriageScreen::ShowGenerationMessage>("ShowGenerationMessage", srt::Private);
    c.method<&MarriageScreen::OnRewardMessageClosed>("OnRewardMessageClosed");
    c.method<&MarriageScreen::OnServicePromptButton>("OnServicePromptButton");
    c.method<&MarriageScreen::OnHeirNamed>("OnHeirNamed");
}

void RegisterMarriageScreen(srt::ImageBuilder& image)
{
    image.add<MarriageScreen>("", "MarriageScreen");
}
} // namespace kvgame
