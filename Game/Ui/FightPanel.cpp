/*
 * Runs a fight between the player and one opponent on a stage panel, from the first verdict to the
 * handing over of the spoils. Awake collects the scene parts, Prepare_impl measures the stage, and
 * Show_impl fills the boards, borrows the opponent and starts IntroRoutine. From there either
 * Fight or Flee takes over, each clearing isOpen so that the other cannot start, and each runs a
 * coroutine that ends in Close. ReleaseCharacters_impl puts the opponent back from the values
 * saved in Show_impl. The numbers 1 to 6 passed as a kind select the loot, its sprite and the
 * equipment bonus alike.
 */
#include "Game/Ui/FightPanel.h"

#include "Game/Characters/Character.h"
#include "Game/Characters/CharacterMover.h"
#include "Game/Characters/Equipment.h"
#include "Game/Core/GameSettings.h"
#include "Game/Core/MainGameController.h"
#include "Game/Core/SceneNames.h"
#include "Game/Items/Lifespan.h"
#include "Game/Localization/LocalizationCore.h"
#include "Game/Tiles/Item.h"
#include "Game/Tiles/MapTile.h"
#include "Game/Ui/CountWidget.h"
#include "Game/Ui/HudParts.h"
#include "Game/Ui/LootPresenter.h"
#include "Game/Ui/StageNames.h"
#include "Game/Util/HandlerRegistration.h"
#include "Game/Util/NamedCalls.h"
#include "Game/Views/SoundPlayer.h"
#include "Game/Views/SpriteGroup.h"
#include "Game/World/MapCamera.h"
#include "Game/World/TownTile.h"
#include "Game/World/WorldMap.h"
#include "Platform/ScriptRuntime/Text.h"
#include "ScriptAPI/Audio/Audio.h"
#include "ScriptAPI/Core/Coroutine.h"
#include "ScriptAPI/Core/GameObject.h"
#include "ScriptAPI/Core/NewObject.h"
#include "ScriptAPI/Core/Object.h"
#include "ScriptAPI/Core/Transform.h"
#include "ScriptAPI/Core/YieldInstructions.h"
#include "ScriptAPI/Diagnostics/Debug.h"
#include "ScriptAPI/Events/EventAction.h"
#include "ScriptAPI/Math/Mathf.h"
#include "ScriptAPI/Math/Random.h"
#include "ScriptAPI/Platform/Time.h"
#include "UIToolkit/Controls/ValueControls.h"
#include "UIToolkit/Graphics/Image.h"
#include "UIToolkit/Graphics/Text.h"

#include <algorithm>
#include <cmath>

namespace kvgame
{
namespace
{
using KavelEngine::Color;
using KavelEngine::Coroutine;
using KavelEngine::Ref;
using KavelEngine::Transform;
using KavelEngine::Vector2;
using KavelEngine::Vector3;
using KavelEngine::UI::Text;

// Seconds between two draws of a roll. A roll lasts one second, so it shows about 20 values.
constexpr float kTick = 0.05f;
// The intro and the flight from the panel use the faster speed; the walks within and after a fight
// use the slower one.
constexpr float kIntroSpeed = 16.0f;
constexpr float kFightSpeed = 8.0f;

// Scene parts are optional throughout this panel. The helpers below test them here and do nothing
// when a part is missing, so a reduced scene still plays the whole fight.
template <class T> bool FightAlive(T* object)
{
    return Ref<T>(object) != nullptr;
}

// Checked downcast: a null object, or one whose class is not a T, gives null rather than an
// exception. Show_impl relies on this to refuse a wrong argument.
template <class T> T* FightAs(srt::Object* object)
{
    return object != nullptr && srt::ClassIsSubclassOf(object->klass, srt::ClassOf<T>()) ? static_cast<T*>(object)
                                                                                         : nullptr;
}

srt::Object* FightWait(float seconds)
{
    auto* wait = kvapi::NewObject<KavelEngine::WaitForSeconds>();
    wait->ctor(seconds);
    return wait;
}

srt::String* FightTerm(const char* key)
{
    return TermLookup::Get(srt::StringNew(key));
}

// The cast is unchecked, so only a component that was found as a Text may be passed; verdictText
// and resultText are both looked up that way.
void FightSetText(KavelEngine::Component* text, srt::String* value)
{
    if (FightAlive(text))
        static_cast<Text*>(text)->set_text(value);
}

void FightSetColour(KavelEngine::Component* text, Color colour)
{
    if (FightAlive(text))
        static_cast<Text*>(text)->set_color(colour);
}

void FightSetEnabled(KavelEngine::Component* behaviour, bool enabled)
{
    if (FightAlive(behaviour))
        static_cast<KavelEngine::Behaviour*>(behaviour)->set_enabled(enabled);
}

void FightSetActive(KavelEngine::GameObject* object, bool active)
{
    if (FightAlive(object))
        object->SetActive(active);
}

// Switches the object that holds the list, so all rows appear or vanish together while their
// ranges stay stored.
void FightSetActive(CountWidgetList* rows, bool active)
{
    if (FightAlive(rows))
        rows->get_gameObject()->SetActive(active);
}

// Null when there is nothing to bounce. A coroutine that yields this null goes on at the next
// frame instead of waiting.
Coroutine* FightBounce(KavelEngine::Component* owner)
{
    return FightAlive(owner) ? Flight::Bounce(owner) : nullptr;
}

// The fader is reached by name, so the arguments travel as addresses of locals, in the order hide
// flag, then seconds. The locals must live until the call returns. A result that is not a
// Coroutine becomes null.
Coroutine* FightFade(KavelEngine::Component* text, bool hide)
{
    bool hidden = hide;
    float seconds = 0.2f;
    void* args[] = {&hidden, &seconds};
    return FightAs<Coroutine>(CallByName(ComponentByName(text, names::kFaderType), "Fade", args, 2));
}

void FightPickNeighbour(Character* character)
{
    if (CharacterMover* mover = character->GetMover(); FightAlive(mover))
        mover->PickLeastCrowdedNeighbour();
}

void FightPlay(int32_t clip)
{
    SoundPlayer::PlayClip(clip, 1.0f, 1.0f);
}

bool FightIsPlayer(Character* character)
{
    return FightAs<PlayerCharacter>(character) != nullptr;
}

// The tile classes that lift a restricted piece's ban: one for the player,
// one for everyone else.
bool FightRestrictionMet(Character* character)
{
    MapTile* tile = character->GetTile();
    // A character without a tile cannot lift the ban, so its restricted pieces give no bonus.
    if (!FightAlive(tile))
        return false;
    const srt::Class* allowed = FightIsPlayer(character) ? srt::ClassOf<LocationTile>() : srt::ClassOf<TownTile>();
    return srt::ClassIsSubclassOf(tile->klass, allowed);
}

int32_t FightRowsSum(CountWidgetList* rows)
{
    return FightAlive(rows) ? rows->SumOfCounts() : 0;
}

// Every row's marker bounces; the last bounce started.
Coroutine* FightBounceRows(CountWidgetList* rows, Coroutine* last)
{
    // Handing back the coroutine passed in allows calls to be chained: with no opponent rows, the
    // result is still the last bounce of the player's rows.
    if (!FightAlive(rows))
        return last;
    CountWidgetItems* widgets = rows->GetWidgets();
    for (int32_t i = 0; i < widgets->get_Count(); ++i)
        if (Coroutine* started = FightBounce(widgets->get_Item(i)->GetMarker()); started != nullptr)
            last = started;
    return last;
}

// Every row's marker flies onto `label`; the last flight started.
Coroutine* FightMoveRows(CountWidgetList* rows, KavelEngine::Component* label, Coroutine* last)
{
    if (!FightAlive(rows) || !FightAlive(label))
        return last;
    CountWidgetItems* widgets = rows->GetWidgets();
    for (int32_t i = 0; i < widgets->get_Count(); ++i)
        if (Coroutine* started =
                Flight::MoveTo(widgets->get_Item(i)->GetMarker(), label->get_transform().object(), 0.0f, 0.0f);
            started != nullptr)
            last = started;
    return last;
}

// A missing list counts as empty, so the caller can ask about both sides without testing them
// first.
bool FightRowsEmpty(CountWidgetList* rows)
{
    return !FightAlive(rows) || rows->GetWidgets()->get_Count() == 0;
}

// Scales the bar to the character's own longest life. Inactive sliders are found too, since the
// board may still be hidden.
void FightSetYearsMax(KavelEngine::Component* view, Character* character)
{
    if (!FightAlive(view) || !FightAlive(character->GetLifespan()))
        return;
    if (Ref<KavelEngine::UI::Slider> slider = view->GetComponentInChildren<KavelEngine::UI::Slider>(true))
        slider->set_maxValue(static_cast<float>(character->GetLifespan()->GetMaxTotalYears()));
}

// Every bound view under the side's object shows `character`.
void FightBindSide(KavelEngine::Component* side, Character* character)
{
    if (!FightAlive(side))
        return;
    srt::Array<Ref<BoundView>>* views = side->GetComponentsInChildren<BoundView>(true);
    const int32_t count = views != nullptr ? views->Length() : 0;
    for (int32_t i = 0; i < count; ++i)
        if (BoundView* view = views->data()[i].object(); FightAlive(view))
            view->SetSource(character);
}

KavelEngine::Component* FightChild(KavelEngine::Component* owner, const char* name)
{
    Ref<Transform> found = ChildByName(owner, name);
    return found.object();
}
} // namespace

void OpponentHandler::Invoke(Character* killed)
{
    KavelEngine::EventAction<Character*>::InvokeAll(this, killed);
}

// Whole division, so the fraction is dropped: 30 against 10 gives 3, 19 against 10 gives 1, and 9
// against 10 gives 0. An opponent power of 0 gives 0 instead of dividing by it.
int32_t FightPowerRatio(int32_t playerPower, int32_t opponentPower)
{
    return opponentPower == 0 ? 0 : playerPower / opponentPower;
}

// Works out what one piece adds to power (3), attack (4) or defense (6). False means there is no
// row to show: no piece, a restricted piece whose ban stands, another kind, or a range of 0 to 0.
// Both ends are 0 whenever it returns false.
bool FightBonusRange(Character* character, int32_t kind, Equipment* piece, int32_t& low, int32_t& high)
{
    low = 0;
    high = 0;
    if (piece == nullptr || (piece->restricted && !FightRestrictionMet(character)))
        return false;
    switch (kind)
    {
    case 3:
        low = piece->powerMin;
        // Only the upper end grows with the character's power, rounded up. With powerMin 2,
        // powerMax 4, a scale of 0.25 and a power of 10, the share is 2.5, taken as 3, and the
        // range is 2 to 7.
        high = piece->powerMax +
               static_cast<int32_t>(std::ceil(piece->powerScale * static_cast<float>(character->GetPower())));
        break;
    case 4:
    {
        // The attack share moves both ends, so the width of the range stays the same: 2 to 4 with
        // a share of 3 becomes 5 to 7.
        const int32_t scaled =
            static_cast<int32_t>(std::ceil(piece->attackScale * static_cast<float>(character->GetAttack())));
        low = piece->attackMin + scaled;
        high = piece->attackMax + scaled;
        break;
    }
    case 6:
        low = piece->defenseMin;
        high = piece->defenseMax;
        break;
    default:
        break;
    }
    return low != 0 || high != 0;
}

// Takes a tenth of the score as a negative number, then lets the discount shrink it. Both floors
// round away from zero, against the player: a score of 125 gives -13, and a discount of 0.25 turns
// that into -9.75 and so -10. A discount of 1 leaves 0.
int32_t FightFleePenalty(int32_t score, float discount)
{
    const float u = std::floor(static_cast<float>(score) * -0.1f);
    return static_cast<int32_t>(std::floor(u - u * discount));
}

// Default colours for good, even and poor odds. The first and last are used again for victory and
// defeat in FightRoutine.
void FightPanel::ctor()
{
    strongColour = Color{0.0f, 1.0f, 0.0f, 1.0f};
    evenColour = Color{1.0f, 0.92156863f, 0.015686275f, 1.0f};
    weakColour = Color{1.0f, 0.0f, 0.0f, 1.0f};
    StagePanel::ctor();
}

// Looks up the parts once, by name or by their order in the scene. What is not found stays null,
// and the later steps pass over it.
void FightPanel::Awake()
{
    StagePanel::Awake();
    KavelEngine::Component* playerBoard = FightChild(this, names::kPlayerBoard);
    KavelEngine::Component* opponentBoard = FightChild(this, names::kOpponentBoard);
    if (FightAlive(playerBoard))
        playerYearsView = FightChild(playerBoard, names::kYearsView);
    if (FightAlive(opponentBoard))
    {
        opponentYearsView = FightChild(opponentBoard, names::kYearsView);
        srt::Array<Ref<KavelEngine::Component>>* all =
            opponentBoard->GetComponentsInChildren<KavelEngine::Component>(true);
        // Both power labels sit under the opponent's board and are told apart only by order: the
        // first highlight found is the player's, the second the opponent's. Changing their order
        // in the scene swaps the two labels.
        KavelEngine::Behaviour* labels[2] = {nullptr, nullptr};
        int found = 0;
        for (int32_t i = 0; all != nullptr && i < all->Length() && found < 2; ++i)
            if (KavelEngine::Component* part = all->data()[i].object();
                part != nullptr && part->klass->name == names::kFocusHighlightType)
                labels[found++] = static_cast<KavelEngine::Behaviour*>(part);
        playerLabel = labels[0];
        opponentLabel = labels[1];
    }
    verdictText = ChildComponentByName<Text>(this, names::kVerdictText).object();
    verdictBounce = static_cast<KavelEngine::Behaviour*>(ComponentByName(verdictText, names::kScaleBounceType));
    if (Ref<Transform> stakes = ChildByName(this, names::kStakesGroup); stakes != nullptr)
        stakesGroup = stakes->get_gameObject().object();
    resultText = ChildComponentByName<Text>(this, names::kResultText).object();
    if (FightAlive(stageRoot))
        penaltyLabel = static_cast<KavelEngine::Behaviour*>(
            ComponentInChildrenByName(FightChild(stageRoot, names::kPenaltyLabel), names::kFocusHighlightType));
    srt::Array<Ref<CountWidgetList>>* lists = get_gameObject()->GetComponentsInChildren<CountWidgetList>(true);
    // The six lists are also assigned by order: power, attack and defense of the player, then the
    // same for the opponent. Further lists are ignored, and with fewer than six the later slots
    // keep their value.
    CountWidgetList** slots[] = {&playerPowerRows,   &playerAttackRows,   &playerDefenseRows,
                                 &opponentPowerRows, &opponentAttackRows, &opponentDefenseRows};
    for (int32_t i = 0; lists != nullptr && i < lists->Length() && i < 6; ++i)
        *slots[i] = lists->data()[i].object();
    if (Ref<Transform> button = ChildByName(this, names::kFightButton); button != nullptr)
        fightButton = button->get_gameObject().object();
    if (Ref<Transform> button = ChildByName(this, names::kFleeButton); button != nullptr)
    {
        fleeButton = button->get_gameObject().object();
        FightSetText(ChildComponentByName<Text>(button.object(), names::kFleeButtonText).object(),
                     FightTerm(names::kTermFlee));
        // Stays hidden until IntroRoutine has brought both fighters into place.
        fleeButton->SetActive(false);
    }
    cameraShake = GetComponent<CameraShake>().object();
    audioSource = GetComponent<KavelEngine::AudioSource>().object();
    canFlee = true;
}

// Turns the three scene markers into stage coordinates. It has to run before Show_impl, which
// derives the standing points from them. Corner 3 serves as the lower right of A and corner 0 as
// the lower left of B and C, which is why Show_impl subtracts half a width from the first and adds
// it to the others. A marker that is not found keeps its former value.
void FightPanel::Prepare_impl()
{
    StagePanel::Prepare_impl();
    Vector3 corner{};
    if (WorldCorner(stageRoot, names::kFightMarkerA, 3, corner))
        markerA = ToStage(corner);
    if (WorldCorner(stageRoot, names::kFightMarkerB, 0, corner))
        markerB = ToStage(corner);
    if (WorldCorner(stageRoot, names::kFightMarkerC, 0, corner))
        markerC = ToStage(corner);
}

// A kind of 0 changes the number only and keeps the icon, which is what the rolls use on each
// tick.
void FightPanel::ShowLabel(KavelEngine::Behaviour* label, int32_t kind, int32_t value)
{
    Marker::SetText(label, srt::NumberToString(value));
    if (kind > 0)
        Marker::SetSprite(label, ItemDatabase::GetLootSprite(kind));
}

void FightPanel::Show_impl(srt::Object* value)
{
    Character* fighter = FightAs<Character>(value);
    if (fighter == nullptr)
    {
        // The content named something that cannot fight: nothing is
        // borrowed, and the panel is closed at once.
        KavelEngine::Debug::LogError(srt::StringNew("The fight panel was shown without a character to fight."));
        if (Closed != nullptr)
            Closed->Invoke();
        return;
    }
    // Runs only for a valid fighter, so a refused argument leaves the opponent field and all the
    // saved values untouched.
    StagePanel::Show_impl(value);
    opponent = fighter;
    Character* me = srt::Checked(player);
    // The stage shows the backdrop of the opponent's map's town skin.
    if (WorldMap* map = fighter->GetWorldMap(); FightAlive(map) && FightAlive(map->townSkin))
        SetBackdrop(map->townSkin->panelBackdrop);
    // Hidden again at each showing, because the last fight may have left it in another state;
    // IntroRoutine decides when it returns.
    FightSetActive(fleeButton, false);
    if (MainGameController* controller = MainGameController::GetInstance(); FightAlive(controller))
        controller->PlayMusic(fighter->isBoss ? 2 : 1);
    if (Ref<Transform> side = ChildByName(this, names::kPlayerBoard); side != nullptr)
        FightBindSide(side.object(), me);
    if (Ref<Transform> side = ChildByName(this, names::kOpponentBoard); side != nullptr)
        FightBindSide(side.object(), fighter);
    FightSetActive(fightButton, true);
    FightSetEnabled(resultText, false);
    FightSetYearsMax(playerYearsView, me);
    FightSetYearsMax(opponentYearsView, fighter);
    // Comes after the views are bound and the sliders have their maximum, so that the values sent
    // now reach the right views on the right scale.
    me->NotifyAllProperties();
    fighter->NotifyAllProperties();
    Marker::SetText(playerLabel,
                    srt::StringOps::Concat(FightTerm(names::kTermStakePrefix), srt::NumberToString(me->GetPower())));
    Marker::SetSprite(playerLabel, ItemDatabase::GetLootSprite(3));
    Marker::SetText(opponentLabel, srt::StringOps::Concat(FightTerm(names::kTermStakePrefix),
                                                          srt::NumberToString(fighter->GetPower())));
    Marker::SetSprite(opponentLabel, ItemDatabase::GetLootSprite(3));
    // A panel that was left by fleeing still holds its rows. They are cleared here, before
    // IntroRoutine adds the new ones.
    for (CountWidgetList* rows : {playerPowerRows, playerAttackRows, playerDefenseRows, opponentPowerRows,
                                  opponentAttackRows, opponentDefenseRows})
        if (FightAlive(rows))
            rows->Clear();

    const float discount = me->GetStatBonus() != nullptr ? me->GetStatBonus()->fleePenaltyDiscount : 0.0f;
    const int32_t penalty = FightFleePenalty(me->GetScore(), discount);
    // The label and the loot share one number, so the player pays just what was shown, even if the
    // score changes before FleeRoutine hands it over.
    Marker::SetText(penaltyLabel, srt::NumberToString(penalty));
    fleePenalty = ItemDatabase::CreateLoot(1, penalty);

    // The verdict compares bare power, without equipment rows: 20 or more against 10 reads as
    // strong, 10 to 19 as even, and less than 10 as weak.
    const int32_t ratio = FightPowerRatio(me->GetPower(), fighter->GetPower());
    FightSetActive(stakesGroup, true);
    if (ratio >= 2)
    {
        FightSetColour(verdictText, strongColour);
        FightSetText(verdictText, FightTerm(names::kTermVerdictStrong));
    }
    else if (ratio == 1)
    {
        FightSetColour(verdictText, evenColour);
        FightSetText(verdictText, FightTerm(names::kTermVerdictEven));
    }
    else
    {
        FightSetColour(verdictText, weakColour);
        FightSetText(verdictText, FightTerm(names::kTermVerdictWeak));
    }
    if (FightAlive(audioSource))
        audioSource->set_volume(GameSettings::GetSoundVolume());

    // Everything that borrowing changes is saved before AttachCharacter moves the fighter to the
    // stage; saved afterwards, it would describe the stage. The position is the one in the world,
    // not relative to the parent.
    Transform* body = fighter->get_transform().object();
    opponentSavedParent = body->get_parent().object();
    const Vector3 at = body->get_position();
    opponentSavedPosition = Vector2{at.x, at.y};
    opponentSavedFacing = fighter->IsFacingLeft();
    opponentSavedLayer = fighter->get_gameObject()->get_layer();
    if (SpriteGroup* group = fighter->GetSpriteGroup(); FightAlive(group))
    {
        opponentSavedSortingLayer = group->GetSortingLayerID();
        opponentSavedSortingOrder = group->GetSortingOrder();
    }
    AttachCharacter(fighter);

    const Vector3 playerScale = me->get_transform()->get_localScale();
    const Vector3 opponentScale = body->get_localScale();
    // The local scale is taken as the size of the figure, and a position as its centre. With
    // marker C at (4, 1) and a scale of 2 by 2, the opponent stands at (5, 2), its lower left
    // corner on the marker. For the player, marker A is the lower right corner, so x goes the
    // other way.
    const Vector2 hp{playerScale.x / 2.0f, playerScale.y / 2.0f};
    const Vector2 ho{opponentScale.x / 2.0f, opponentScale.y / 2.0f};
    playerFightPoint = Vector2{markerA.x - hp.x, markerA.y + hp.y};
    opponentEntryPoint = Vector2{markerB.x + ho.x, markerB.y + ho.y};
    opponentFightPoint = Vector2{markerC.x + ho.x, markerC.y + ho.y};
    // The entry point is in stage coordinates, so it can be set as a local position only once the
    // fighter is attached.
    body->set_localPosition(Vector3{opponentEntryPoint.x, opponentEntryPoint.y, 0.0f});
    fighter->SetFacing(true);
    // The handle is kept so that Fight can stop the intro if the button is pressed early.
    introRoutine = StartCoroutine(IntroRoutine());
}

// Builds the bonus rows of both sides, walks both fighters in and then offers the way out. Rows
// are filled before their lists are shown.
srt::Enumerator FightPanel::IntroRoutine()
{
    AddEquipmentBonusRows(player, 3, playerPowerRows);
    AddEquipmentBonusRows(player, 4, playerAttackRows);
    AddEquipmentBonusRows(player, 6, playerDefenseRows);
    AddEquipmentBonusRows(opponent, 3, opponentPowerRows);
    AddEquipmentBonusRows(opponent, 4, opponentAttackRows);
    AddEquipmentBonusRows(opponent, 6, opponentDefenseRows);
    for (CountWidgetList* rows : {playerPowerRows, playerAttackRows, playerDefenseRows, opponentPowerRows,
                                  opponentAttackRows, opponentDefenseRows})
        FightSetActive(rows, true);
    Walk(player, standPoint.x, standPoint.y, playerFightPoint.x, playerFightPoint.y, kIntroSpeed);
    Walk(opponent, opponentEntryPoint.x, opponentEntryPoint.y, opponentFightPoint.x, opponentFightPoint.y, kIntroSpeed);
    // Both walks run at the same time; the routine looks again each frame until neither is under
    // way.
    while (walkingCount > 0)
        co_yield nullptr;
    // A boss cannot be fled from: its button is never shown, though the rest of the intro is the
    // same.
    if (!opponent->isBoss)
        FightSetActive(fleeButton, true);
    // Marks the intro as finished, so Fight has nothing to stop.
    introRoutine = nullptr;
}

// Acts only while the panel is open. FightRoutine clears isOpen as its first step, so a second
// press starts no second fight.
void FightPanel::Fight()
{
    if (!isOpen)
        return;
    FightSetActive(fightButton, false);
    FightSetActive(stakesGroup, false);
    if (introRoutine != nullptr)
    {
        // An intro left running would bring the flee button back in the middle of the fight.
        StopCoroutine(introRoutine);
        introRoutine = nullptr;
    }
    (void)StartCoroutine(FightRoutine());
}

void FightPanel::Flee()
{
    // Raised before the checks, so listeners hear of every press, including one that is refused,
    // and a handler can still change canFlee for this very press.
    if (FleeRequested != nullptr)
        FleeRequested->Invoke();
    if (!isOpen || !canFlee)
        return;
    SoundPlayer::PlayClip10Or11();
    // Shuts out Fight and a second Flee while the player walks off.
    isOpen = false;
    FightSetActive(fleeButton, false);
    (void)StartCoroutine(FleeRoutine());
}

// The walk home and the penalty run side by side, but only the penalty is waited for before the
// panel closes. The loot starts from the label that announced it, or has no starting point when
// that label is missing.
srt::Enumerator FightPanel::FleeRoutine()
{
    FightPickNeighbour(player);
    WalkPlayerFromHere(standPoint.x, standPoint.y, kIntroSpeed);
    MainGameController* controller = srt::Checked(MainGameController::GetInstance());
    Transform* from = FightAlive(penaltyLabel) ? penaltyLabel->get_transform().object() : nullptr;
    co_yield static_cast<srt::Object*>(srt::Checked(controller->GetLootPresenter())->GiveLoot(fleePenalty, from));
    Close();
}

void FightPanel::ReleaseCharacters_impl()
{
    StagePanel::ReleaseCharacters_impl();
    introRoutine = nullptr; // stopped with the panel's other routines
    // A ban on fleeing set through SetCanFlee lasts for one showing only.
    canFlee = true;
    // An opponent that has run out of years is not put back on the map; any other returns with the
    // parent, place, facing and drawing order saved in Show_impl.
    if (FightAlive(opponent) && !opponent->IsOutOfYears())
        RestoreCharacter(opponent, opponentSavedParent, opponentSavedLayer, opponentSavedSortingLayer,
                         opponentSavedSortingOrder, opponentSavedFacing,
                         Vector3{opponentSavedPosition.x, opponentSavedPosition.y, 0.0f});
}

// Listeners of these four events are dropped and must subscribe again for the next showing. Those
// of FleeRequested and OpponentKilled stay until they are removed.
void FightPanel::ClearHandlers_impl()
{
    Shown = nullptr;
    Closed = nullptr;
    FightStarted = nullptr;
    Attacked = nullptr;
}

// Adds one row for each piece that gives a bonus of this kind. Empty slots need no test of their
// own, since FightBonusRange refuses a null piece.
void FightPanel::AddEquipmentBonusRows(Character* character, int32_t kind, CountWidgetList* rows)
{
    srt::Array<Equipment*>* pieces = character->GetEquipment();
    if (pieces == nullptr || !FightAlive(rows))
        return;
    for (int32_t i = 0; i < pieces->Length(); ++i)
    {
        Equipment* piece = (*pieces)[i];
        int32_t low = 0;
        int32_t high = 0;
        if (!FightBonusRange(character, kind, piece, low, high))
            continue;
        CountWidget* row = rows->AddWidget();
        // No row means that the list has no prefab, so trying the remaining pieces would only
        // repeat the warning.
        if (row == nullptr)
            return;
        if (Ref<KavelEngine::UI::Image> icon = ChildComponentByName<KavelEngine::UI::Image>(row, names::kCountIcon))
            icon->set_sprite(piece->GetIcon());
        Marker::SetSprite(row->GetMarker(), ItemDatabase::GetLootSprite(kind));
        row->SetCount(low);
        row->SetMax(high);
    }
}

// Shows an item passing from the loser to a winner who is not the player; the player's own gains
// go through the presenter's GiveLoot. A clip of 0 or more is played as given, while -1 leaves the
// sound to the loot itself.
srt::Enumerator FightPanel::HandToWinner(Character* winner, Character* loser, Item* item, int32_t clip)
{
    LootPresenter* presenter = srt::Checked(MainGameController::GetInstance())->GetLootPresenter();
    KavelEngine::Behaviour* view = srt::Checked(presenter)->CreateItemIcon(item);
    // Without an icon there is nothing to animate, but the item must still arrive, so it is handed
    // over at once.
    if (view == nullptr)
    {
        winner->ReceiveItem(item);
        co_return;
    }
    co_yield static_cast<srt::Object*>(Flight::GrowIn(view, loser->get_transform().object()));
    if (clip >= 0)
        FightPlay(clip);
    else if (Loot* loot = FightAs<Loot>(item))
        SoundPlayer::PlayLootSound(loot);
    co_yield static_cast<srt::Object*>(Flight::Bounce(view));
    co_yield static_cast<srt::Object*>(Flight::MoveTo(view, winner->get_transform().object(), 0.0f, 1.0f));
    co_yield static_cast<srt::Object*>(Flight::ShrinkOut(view, winner->get_transform().object()));
    KavelEngine::Object::Destroy(view->get_gameObject().object());
    // The item counts only after its icon has arrived, so the winner's figures change when the eye
    // expects it.
    winner->ReceiveItem(item);
}

// Plays the fight in two phases. A power roll with bonuses picks the winner, then the winner's
// attack against the loser's defense sets the damage, and the rewards follow. The routine sets
// isOpen to false on entry, and both of its ends, the tie and the decision, go through Close.
srt::Enumerator FightPanel::FightRoutine()
{
    // 1. The buttons stop working; the power rows stay.
    isOpen = false;
    if (FightStarted != nullptr)
        FightStarted->Invoke();
    // Attack and defense rows matter only in the second phase; the pair that counts is shown again
    // in step 12.
    for (CountWidgetList* rows : {playerAttackRows, playerDefenseRows, opponentAttackRows, opponentDefenseRows})
        FightSetActive(rows, false);
    FightSetActive(fleeButton, false);
    MainGameController* controller = srt::Checked(MainGameController::GetInstance());
    LootPresenter* presenter = controller->GetLootPresenter();
    Character* me = srt::Checked(player);
    Character* other = srt::Checked(opponent);
    int32_t playerRoll = 0;
    int32_t opponentRoll = 0;
    int32_t playerBonus = 0;
    int32_t opponentBonus = 0;
    float start = KavelEngine::Time::get_time();
    Coroutine* last = nullptr;

    // 2. The power roll, one second.
    while (KavelEngine::Time::get_time() - start < 1.0f)
    {
        // Each tick draws afresh from 0 up to and including the power, so a power of 12 gives 0 to
        // 12. Only the last draw counts, and it is the one left on the labels.
        playerRoll = KavelEngine::Random::Range(0, me->GetPower() + 1);
        opponentRoll = KavelEngine::Random::Range(0, other->GetPower() + 1);
        ShowLabel(playerLabel, 0, playerRoll);
        ShowLabel(opponentLabel, 0, opponentRoll);
        FightPlay(37);
        co_yield FightWait(kTick);
    }
    // 3.
    FightPlay(36);
    if (firstFightRigged)
    {
        // Cleared at once, so the arrangement holds for a single fight.
        firstFightRigged = false;
        playerRoll = me->GetPower();
        // Keeps the opponent below the player while the player's power is above 0. With 10 against
        // 20 the draw is 0 to 9; with 10 against 5 it is 0 to 5, so the opponent never exceeds its
        // own power either. The bonuses of step 4 are still added to both sides.
        opponentRoll = KavelEngine::Random::Range(0, std::min(me->GetPower(), other->GetPower() + 1));
        ShowLabel(playerLabel, 0, playerRoll);
        ShowLabel(opponentLabel, 0, opponentRoll);
    }
    // 4. The power bonus.
    const bool open = (FightAlive(playerPowerRows) && playerPowerRows->HasOpenRange()) ||
                      (FightAlive(opponentPowerRows) && opponentPowerRows->HasOpenRange());
    // One range with different ends is enough to roll both sides. If none is open, the result
    // cannot vary, and the sums are taken without the one second show.
    if (open)
    {
        start = KavelEngine::Time::get_time();
        while (KavelEngine::Time::get_time() - start < 1.0f)
        {
            // As in the power roll, the last tick stays in the rows and in the bonuses, so the
            // sums match the numbers on screen.
            playerBonus = FightAlive(playerPowerRows) ? playerPowerRows->Roll() : 0;
            opponentBonus = FightAlive(opponentPowerRows) ? opponentPowerRows->Roll() : 0;
            FightPlay(37);
            co_yield FightWait(kTick);
        }
        FightPlay(36);
    }
    else
    {
        playerBonus = FightRowsSum(playerPowerRows);
        opponentBonus = FightRowsSum(opponentPowerRows);
    }
    // 5.
    last = FightBounceRows(opponentPowerRows, FightBounceRows(playerPowerRows, nullptr));
    // Waits for the last bounce only; the others were started in the same frame. With no rows,
    // this is null and costs one frame.
    co_yield static_cast<srt::Object*>(last);
    last = FightMoveRows(opponentPowerRows, opponentLabel, FightMoveRows(playerPowerRows, playerLabel, nullptr));
    co_yield static_cast<srt::Object*>(last);
    // 6. The totals.
    if (FightAlive(playerPowerRows))
        playerPowerRows->Clear();
    if (FightAlive(opponentPowerRows))
        opponentPowerRows->Clear();
    // The markers have flown onto the labels and their rows are gone, so the bonus now moves into
    // the total: a roll of 7 with a bonus of 4 shows 11.
    playerRoll += playerBonus;
    opponentRoll += opponentBonus;
    ShowLabel(playerLabel, 0, playerRoll);
    ShowLabel(opponentLabel, 0, opponentRoll);
    // 7. A tie: both walk back and nothing changes hands.
    if (playerRoll == opponentRoll)
    {
        // The walks are started but not waited for. No reward, damage or event of a decided fight
        // is reached from here.
        WalkFromHere(me, standPoint.x, standPoint.y, kFightSpeed);
        WalkFromHere(other, opponentEntryPoint.x, opponentEntryPoint.y, kFightSpeed);
        FightPickNeighbour(me);
        FightPickNeighbour(other);
        Close();
        co_return;
    }
    // 8. The decision.
    const bool playerWon = playerRoll > opponentRoll;
    // From here on the steps speak of winner and loser, so one sequence serves both outcomes;
    // playerWon is asked only where the two differ.
    Character* winner = playerWon ? me : other;
    Character* loser = playerWon ? other : me;
    KavelEngine::Component* loserYears = playerWon ? opponentYearsView : playerYearsView;
    KavelEngine::Behaviour* winnerLabel = playerWon ? playerLabel : opponentLabel;
    KavelEngine::Behaviour* loserLabel = playerWon ? opponentLabel : playerLabel;
    // Only the winner's attack and the loser's defense take part in the second phase, so the other
    // two lists stay hidden.
    CountWidgetList* winnerAttackRows = playerWon ? playerAttackRows : opponentAttackRows;
    CountWidgetList* loserDefenseRows = playerWon ? opponentDefenseRows : playerDefenseRows;
    const int32_t winnerTotal = playerWon ? playerRoll : opponentRoll;
    const int32_t loserTotal = playerWon ? opponentRoll : playerRoll;
    Vector2 attackPoint{};
    Vector2 returnPoint{};
    // Picks from hitClips: 0 to 2 at random when the player beats an ordinary opponent, 3 for a
    // boss, and 4 when the opponent wins. The length check before playing lets a shorter array
    // pass in silence.
    int32_t clipIndex = 4;
    if (playerWon)
    {
        // The winner stops half its own width short of the loser's centre: with the loser at x 5
        // and a player 2 wide, that is x 4. The y is not used, as step 15 keeps the winner's own
        // height.
        attackPoint = Vector2{opponentFightPoint.x - me->get_transform()->get_localScale().x / 2.0f, 0.0f};
        returnPoint = opponentEntryPoint;
        me->SetAnimatorTriggerA();
        clipIndex = other->isBoss ? 3 : KavelEngine::Random::Range(0, 3);
    }
    else
    {
        attackPoint = Vector2{playerFightPoint.x + other->get_transform()->get_localScale().x / 2.0f, 0.0f};
        returnPoint = standPoint;
        if (!other->isBoss)
            other->SetAnimatorTriggerA();
    }
    // Base values, taken before any bonus; the rows are added only in step 15, so the labels can
    // show both stages.
    int32_t attack = winner->GetAttack();
    int32_t defense = loser->GetDefense();
    if (FightAlive(audioSource) && hitClips != nullptr && clipIndex < hitClips->Length())
        audioSource->PlayOneShot((*hitClips)[clipIndex]);
    FightSetActive(stakesGroup, false);
    // 9. The texts.
    const Color colour = playerWon ? strongColour : weakColour;
    FightSetText(resultText, FightTerm(playerWon ? names::kTermVictory : names::kTermDefeat));
    FightSetText(verdictText, FightTerm(playerWon ? names::kTermVictoryLine : names::kTermDefeatLine));
    FightSetColour(resultText, colour);
    FightSetColour(verdictText, colour);
    (void)FightBounce(verdictText);
    // 10. A crushing win strikes harder.
    if (FightIsPlayer(winner) &&
        (winnerTotal >= loserTotal + 50 ||
         KavelEngine::Random::get_value() <
             (winner->GetStatBonus() != nullptr ? winner->GetStatBonus()->extraStrikeChance : 0.0f)))
    {
        // Reached only by the player, through a lead of 50 or more or by chance: 80 against 30
        // qualifies, while 79 against 30 needs the draw. The draw is made only when the lead is
        // too small.
        srt::String* crushing = FightTerm(names::kTermCrushingWin);
        FightSetText(resultText, crushing);
        if (FightAlive(winnerAttackRows))
        {
            if (CountWidget* row = winnerAttackRows->AddWidget())
            {
                row->SetLabelText(crushing);
                Marker::SetSprite(row->GetMarker(), ItemDatabase::GetLootSprite(4));
                // Equal ends make a fixed bonus of 5. The row joins the others, so step 13 adds it
                // to the attack without opening a roll on its own account. If no row can be added,
                // just the text changes.
                row->SetCount(5);
                row->SetMax(5);
            }
        }
    }
    // 11.
    FightSetEnabled(resultText, true);
    (void)FightBounce(resultText);
    (void)FightFade(resultText, false);
    // The bounce and fade of the result text run alongside; only the winner's label is waited for.
    co_yield static_cast<srt::Object*>(FightBounce(winnerLabel));
    // 12. The second phase: attack against defense.
    ShowLabel(winnerLabel, 4, attack);
    ShowLabel(loserLabel, 6, defense);
    FightSetActive(playerPowerRows, false);
    FightSetActive(opponentPowerRows, false);
    FightSetActive(winnerAttackRows, true);
    FightSetActive(loserDefenseRows, true);
    int32_t attackBonus = 0;
    int32_t defenseBonus = 0;
    // 13.
    const bool secondOpen = (FightAlive(winnerAttackRows) && winnerAttackRows->HasOpenRange()) ||
                            (FightAlive(loserDefenseRows) && loserDefenseRows->HasOpenRange());
    if (!secondOpen)
    {
        // With every range closed, Roll can only return the fixed values, and it gives the same
        // numbers as the rows show. The half second leaves time to read them.
        attackBonus = FightAlive(winnerAttackRows) ? winnerAttackRows->Roll() : 0;
        defenseBonus = FightAlive(loserDefenseRows) ? loserDefenseRows->Roll() : 0;
        co_yield FightWait(0.5f);
    }
    else
    {
        start = KavelEngine::Time::get_time();
        while (KavelEngine::Time::get_time() - start < 1.0f)
        {
            // The labels keep the base values during the roll; the bonus stays in the rows until
            // step 15.
            ShowLabel(winnerLabel, 0, attack);
            ShowLabel(loserLabel, 0, defense);
            attackBonus = FightAlive(winnerAttackRows) ? winnerAttackRows->Roll() : 0;
            defenseBonus = FightAlive(loserDefenseRows) ? loserDefenseRows->Roll() : 0;
            FightPlay(37);
            co_yield FightWait(kTick);
        }
        FightPlay(36);
    }
    // 14.
    last = FightBounceRows(loserDefenseRows, FightBounceRows(winnerAttackRows, nullptr));
    co_yield static_cast<srt::Object*>(last);
    // With no rows on either side there is no flight to wait for, and the strike follows at once.
    if (!FightRowsEmpty(winnerAttackRows) || !FightRowsEmpty(loserDefenseRows))
    {
        last = FightMoveRows(loserDefenseRows, loserLabel, FightMoveRows(winnerAttackRows, winnerLabel, nullptr));
        co_yield static_cast<srt::Object*>(last);
        if (FightAlive(winnerAttackRows))
            winnerAttackRows->Clear();
        if (FightAlive(loserDefenseRows))
            loserDefenseRows->Clear();
    }
    // 15. The strike.
    attack += attackBonus;
    defense += defenseBonus;
    ShowLabel(winnerLabel, 0, attack);
    ShowLabel(loserLabel, 0, defense);
    // Raised with the final numbers already on the labels, just before the winner sets out.
    if (Attacked != nullptr)
        Attacked->Invoke();
    const Vector3 winnerAt = winner->get_transform()->get_localPosition();
    // Only x comes from the attack point, so the winner moves level, whatever its height. The
    // strike waits for the arrival.
    co_yield static_cast<srt::Object*>(WalkFromHere(winner, attackPoint.x, winnerAt.y, kFightSpeed));
    // 16.
    (void)FightFade(resultText, true);
    winner->SetAnimatorTriggerB();
    // Sets the loser's reaction, the sound and the shake 0.3 seconds after the strike begins.
    co_yield FightWait(0.3f);
    // 17. The hit.
    FightSetEnabled(resultText, false);
    SoundPlayer::PlayClip7To9();
    loser->SetAnimatorTriggerC();
    if (FightAlive(cameraShake))
        cameraShake->Shake(10.0f, 1.0f);
    // A defense above the attack does no harm and never heals: 12 against 9 costs 3 years, 5
    // against 9 costs 0. The loot carries the loss as a negative amount.
    const int32_t damage = std::max(attack - defense, 0);
    Loot* damageLoot = ItemDatabase::CreateLoot(2, -damage);
    KavelEngine::Behaviour* damageView = srt::Checked(presenter)->CreateItemIcon(damageLoot);
    // The offset has to be in place before GrowIn, which shows the icon for the first time.
    Flight::SetOffset(damageView, Vector2{0.0f, 2.0f});
    co_yield static_cast<srt::Object*>(Flight::GrowIn(damageView, loser->get_transform().object()));
    co_yield FightWait(0.1f);
    // The damage flies to the loser's years view, or back to the loser when that view is missing.
    Transform* yearsAt =
        FightAlive(loserYears) ? loserYears->get_transform().object() : loser->get_transform().object();
    co_yield static_cast<srt::Object*>(Flight::MoveTo(damageView, yearsAt, 0.0f, 1.0f));
    co_yield static_cast<srt::Object*>(Flight::ShrinkOut(damageView, yearsAt));
    // 18.
    loser->ReceiveItem(damageLoot);
    if (FightAlive(damageView))
        KavelEngine::Object::Destroy(damageView->get_gameObject().object());
    // 19. The score.
    const int32_t reward = loser->GetPower() * 10 + (loser->isBoss ? 200 : 0);
    StatBonus* bonus = winner->GetStatBonus();
    const float fightShare = bonus != nullptr ? bonus->fightScoreBonus : 0.0f;
    const float killShare = bonus != nullptr ? bonus->killScoreBonus : 0.0f;
    const int32_t scoreBonus = KavelEngine::Mathf::RoundToInt(static_cast<float>(reward) * fightShare);
    const int32_t killBonus =
        loser->IsOutOfYears() ? KavelEngine::Mathf::RoundToInt(static_cast<float>(reward) * killShare) : 0;
    Loot* scoreLoot = ItemDatabase::CreateLoot(1, reward + scoreBonus + killBonus);
    if (playerWon)
    {
        co_yield static_cast<srt::Object*>(presenter->GiveLoot(scoreLoot, nullptr));
        // Raised after the score has been handed over, and only when the player wins; a fatal
        // defeat of the player does not pass through here.
        if (other->IsOutOfYears() && OpponentKilled != nullptr)
            OpponentKilled->Invoke(other);
    }
    else
        winner->ReceiveItem(scoreLoot);
    // 20. Gold.
    if (bonus != nullptr && bonus->goldTakenOnWin > 0.0f && loser->GetGold() > 0)
    {
        const float gold = static_cast<float>(loser->GetGold());
        // The share is capped at what the loser owns: with 30 gold, a share of 0.5 takes 15 and a
        // share of 1.5 takes 30. Pay comes before the handover, so the same gold is not shown as
        // owned by both.
        const int32_t goldTaken = KavelEngine::Mathf::RoundToInt(std::min(gold, gold * bonus->goldTakenOnWin));
        Loot* goldLoot = ItemDatabase::CreateLoot(5, goldTaken);
        loser->Pay(goldLoot);
        if (playerWon)
            co_yield static_cast<srt::Object*>(presenter->GiveLoot(goldLoot, loser->get_transform().object()));
        else
            co_yield static_cast<srt::Object*>(StartCoroutine(HandToWinner(winner, loser, goldLoot, -1)));
    }
    // 21. Years.
    if (bonus != nullptr && bonus->yearsTakenOnWin > 0)
    {
        // A fixed number of years rather than a share, paid by the loser and then handed on along
        // the same two ways as the gold.
        Loot* yearsLoot = ItemDatabase::CreateLoot(2, bonus->yearsTakenOnWin);
        loser->Pay(yearsLoot);
        if (playerWon)
            co_yield static_cast<srt::Object*>(presenter->GiveLoot(yearsLoot, loser->get_transform().object()));
        else
            co_yield static_cast<srt::Object*>(StartCoroutine(HandToWinner(winner, loser, yearsLoot, -1)));
    }
    // 22. One piece of equipment.
    if (bonus != nullptr && bonus->equipmentTakeChance > 0.0f &&
        (winner->GetSlot2() == nullptr || winner->GetSlot3() == nullptr) &&
        (loser->GetSlot2() != nullptr || loser->GetSlot3() != nullptr) &&
        KavelEngine::Random::get_value() < bonus->equipmentTakeChance)
    {
        // Only slots 2 and 3 can be robbed, and only if the winner has one of them free. A loser
        // with one piece loses that one; with both filled, a draw above 0.5 picks slot 2 and any
        // other slot 3.
        int32_t slot = loser->GetSlot2() != nullptr ? 2 : 3;
        if (loser->GetSlot2() != nullptr && loser->GetSlot3() != nullptr)
            slot = KavelEngine::Random::get_value() > 0.5f ? 2 : 3;
        // The piece leaves the loser before it is shown to move, so it belongs to nobody while its
        // icon travels.
        Equipment* stolenItem = loser->TakeEquipmentAt(slot);
        if (playerWon)
            co_yield static_cast<srt::Object*>(presenter->GiveLoot(stolenItem, loser->get_transform().object()));
        else
            co_yield static_cast<srt::Object*>(StartCoroutine(HandToWinner(winner, loser, stolenItem, 21)));
    }
    // 23. The end.
    if (!loser->IsOutOfYears())
    {
        // Only a loser with years left walks back, the opponent to its entry point and the player
        // to the stand point. This matches ReleaseCharacters_impl, which does not put back an
        // opponent that is out of years.
        WalkFromHere(loser, returnPoint.x, returnPoint.y, kFightSpeed);
        FightPickNeighbour(loser);
    }
    Close();
}

// The event fields are private to scripts, so listeners join and leave through these pairs. The
// helpers are given the field itself and not a copy of its value.
void FightPanel::AddFightStartedHandler(PanelEventHandler* handler)
{
    CombineHandler(FightStarted, handler);
}
void FightPanel::RemoveFightStartedHandler(PanelEventHandler* handler)
{
    RemoveHandler(FightStarted, handler);
}
void FightPanel::AddAttackedHandler(PanelEventHandler* handler)
{
    CombineHandler(Attacked, handler);
}
void FightPanel::RemoveAttackedHandler(PanelEventHandler* handler)
{
    RemoveHandler(Attacked, handler);
}
void FightPanel::AddFleeRequestedHandler(PanelEventHandler* handler)
{
    CombineHandler(FleeRequested, handler);
}
void FightPanel::RemoveFleeRequestedHandler(PanelEventHandler* handler)
{
    RemoveHandler(FleeRequested, handler);
}
void FightPanel::AddOpponentKilledHandler(OpponentHandler* handler)
{
    CombineHandler(OpponentKilled, handler);
}
void FightPanel::RemoveOpponentKilledHandler(OpponentHandler* handler)
{
    RemoveHandler(OpponentKilled, handler);
}
} // namespace kvgame

namespace kvgame
{
void OpponentHandler::RegisterClass(srt::ClassBuilder<OpponentHandler>& c)
{
    RegisterHandlerClass(c);
}

// The colours, the clips and the scene references are set in the scene data.
void FightPanel::RegisterClass(srt::ClassBuilder<FightPanel>& c)
{
    c.extends<StagePanel>();
    // The fields without the Private flag are the three colours and the clips.
    c.field<&FightPanel::playerFightPoint>("playerFightPoint", srt::Private);
    c.field<&FightPanel::markerA>("markerA", srt::Private);
    c.field<&FightPanel::opponent>("opponent", srt::Private);
    c.field<&FightPanel::opponentEntryPoint>("opponentEntryPoint", srt::Private);
    c.field<&FightPanel::markerB>("markerB", srt::Private);
    c.field<&FightPanel::opponentFightPoint>("opponentFightPoint", srt::Private);
    c.field<&FightPanel::markerC>("markerC", srt::Private);
    c.field<&FightPanel::playerYearsView>("playerYearsView", srt::Private);
    c.field<&FightPanel::playerLabel>("playerLabel", srt::Private);
    c.field<&FightPanel::opponentLabel>("opponentLabel", srt::Private);
    c.field<&FightPanel::opponentYearsView>("opponentYearsView", srt::Private);
    c.field<&FightPanel::verdictText>("verdictText", srt::Private);
    c.field<&FightPanel::verdictBounce>("verdictBounce", srt::Private);
    c.field<&FightPanel::resultText>("resultText", srt::Private);
    c.field<&FightPanel::stakesGroup>("stakesGroup", srt::Private);
    c.field<&FightPanel::penaltyLabel>("penaltyLabel", srt::Private);
    c.field<&FightPanel::fightButton>("fightButton", srt::Private);
    c.field<&FightPanel::fleePenalty>("fleePenalty", srt::Private);
    c.field<&FightPanel::cameraShake>("cameraShake", srt::Private);
    c.field<&FightPanel::playerPowerRows>("playerPowerRows", srt::Private);
    c.field<&FightPanel::playerAttackRows>("playerAttackRows", srt::Private);
    c.field<&FightPanel::playerDefenseRows>("playerDefenseRows", srt::Private);
    c.field<&FightPanel::opponentPowerRows>("opponentPowerRows", srt::Private);
    c.field<&FightPanel::opponentAttackRows>("opponentAttackRows", srt::Private);
    c.field<&FightPanel::opponentDefenseRows>("opponentDefenseRows", srt::Private);
    c.field<&FightPanel::opponentSavedParent>("opponentSavedParent", srt::Private);
    c.field<&FightPanel::opponentSavedPosition>("opponentSavedPosition", srt::Private);
    c.field<&FightPanel::opponentSavedLayer>("opponentSavedLayer", srt::Private);
    c.field<&FightPanel::opponentSavedSortingLayer>("opponentSavedSortingLayer", srt::Private);
    c.field<&FightPanel::opponentSavedSortingOrder>("opponentSavedSortingOrder", srt::Private);
    c.field<&FightPanel::opponentSavedFacing>("opponentSavedFacing", srt::Private);
    c.field<&FightPanel::strongColour>("strongColour");
    c.field<&FightPanel::evenColour>("evenColour");
    c.field<&FightPanel::weakColour>("weakColour");
    c.field<&FightPanel::audioSource>("audioSource", srt::Private);
    c.field<&FightPanel::hitClips>("hitClips");
    c.field<&FightPanel::fleeButton>("fleeButton", srt::Private);
    c.field<&FightPanel::introRoutine>("introRoutine", srt::Private);
    c.field<&FightPanel::FightStarted>("FightStarted", srt::Private);
    c.field<&FightPanel::Attacked>("Attacked", srt::Private);
    c.field<&FightPanel::FleeRequested>("FleeRequested", srt::Private);
    c.field<&FightPanel::OpponentKilled>("OpponentKilled", srt::Private);
    c.field<&FightPanel::firstFightRigged>("firstFightRigged", srt::Private);
    c.field<&FightPanel::canFlee>("canFlee", srt::Private);
    c.constructor<&FightPanel::ctor>();
    c.method<&FightPanel::Awake>("Awake", srt::Private);
    // Virtual methods are registered without the _impl ending, under the names by which the stage
    // panel's own operations are overridden.
    c.virtual_method<&FightPanel::Prepare_impl>("Prepare");
    c.virtual_method<&FightPanel::Show_impl>("Show");
    c.virtual_method<&FightPanel::OnOpened_impl>("OnOpened");
    c.virtual_method<&FightPanel::ReleaseCharacters_impl>("ReleaseCharacters");
    c.virtual_method<&FightPanel::ClearHandlers_impl>("ClearHandlers");
    c.virtual_method<&FightPanel::DefaultAction_impl>("DefaultAction");
    c.method<&FightPanel::Fight>("Fight");
    c.method<&FightPanel::OnFightButton>("OnFightButton");
    c.method<&FightPanel::Flee>("Flee");
    c.method<&FightPanel::GetOpponent>("GetOpponent");
    c.method<&FightPanel::GetPlayerLabel>("GetPlayerLabel");
    c.method<&FightPanel::GetFightButton>("GetFightButton");
    c.method<&FightPanel::IsFirstFightRigged>("IsFirstFightRigged");
    c.method<&FightPanel::SetFirstFightRigged>("SetFirstFightRigged");
    c.method<&FightPanel::CanFlee>("CanFlee");
    c.method<&FightPanel::SetCanFlee>("SetCanFlee");
    c.method<&FightPanel::AddFightStartedHandler>("AddFightStartedHandler");
    c.method<&FightPanel::RemoveFightStartedHandler>("RemoveFightStartedHandler");
    c.method<&FightPanel::AddAttackedHandler>("AddAttackedHandler");
    c.method<&FightPanel::RemoveAttackedHandler>("RemoveAttackedHandler");
    c.method<&FightPanel::AddFleeRequestedHandler>("AddFleeRequestedHandler");
    c.method<&FightPanel::RemoveFleeRequestedHandler>("RemoveFleeRequestedHandler");
    c.method<&FightPanel::AddOpponentKilledHandler>("AddOpponentKilledHandler");
    c.method<&FightPanel::RemoveOpponentKilledHandler>("RemoveOpponentKilledHandler");
    c.method<&FightPanel::AddEquipmentBonusRows>("AddEquipmentBonusRows");
}

void RegisterFightPanel(srt::ImageBuilder& image)
{
    image.add<OpponentHandler>("", "OpponentHandler");
    image.add<FightPanel>("", "FightPanel");
}
} // namespace kvgame
