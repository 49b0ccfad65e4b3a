/*
 * Plays the player character's turn: HasTurnAction tells whether there is work, and TakeTurn_impl
 * picks one routine by the game's phase and the equipment's flags. Its paths finish in EndTurn, at
 * once, at the end of a routine or when a hint closes. A levelTarget that differs from stage
 * stands for a level-up still to be played, and LevelUpRoutine makes the two equal again. Picking
 * up an item runs apart from the turn and parks the item in pendingItem until the message box
 * answers. The remaining code mixes the looks of two parents and stores the home town as a
 * position.
 */
#include "Game/Characters/PlayerCharacter.h"

#include "Game/Characters/CharacterMover.h"
#include "Game/Characters/Equipment.h"
#include "Game/Core/MainGameController.h"
#include "Game/Core/SceneNames.h"
#include "Game/Items/Lifespan.h"
#include "Game/Localization/LocalizationCore.h"
#include "Game/Menus/MessageBox.h"
#include "Game/Quests/HintManager.h"
#include "Game/Tiles/Item.h"
#include "Game/Tiles/MapTile.h"
#include "Game/Ui/HudParts.h"
#include "Game/Util/NamedCalls.h"
#include "Game/Views/SoundPlayer.h"
#include "Game/Views/ToastPanel.h"
#include "Game/World/MapCamera.h"
#include "Game/World/PlaceSupport.h"
#include "Game/World/TownTile.h"
#include "Game/World/WorldMap.h"
#include "Platform/ScriptRuntime/Metadata.h"
#include "Platform/ScriptRuntime/Runtime.h"
#include "Platform/ScriptRuntime/Text.h"
#include "ScriptAPI/Core/Coroutine.h"
#include "ScriptAPI/Core/GameObject.h"
#include "ScriptAPI/Core/NewObject.h"
#include "ScriptAPI/Core/Object.h"
#include "ScriptAPI/Core/Transform.h"
#include "ScriptAPI/Core/YieldInstructions.h"
#include "ScriptAPI/Math/Mathf.h"
#include "ScriptAPI/Math/Random.h"

#include <iterator>
#include <string>

namespace kvgame
{
using KavelEngine::Ref;

namespace
{
// The stages' names are their term keys.
using names::kLevelUpSuffixTerm;
using names::kLevelUpTextTerm;
using names::kReplaceCancelTerm;
using names::kReplaceQuestionTerm;
using names::kStageTerms;
// LevelUpRoutine checks its target against kStageCount and then indexes kStageTerms, so a table of
// another size has to stop the build.
static_assert(std::size(kStageTerms) == GrowingCharacter::kStageCount);
constexpr float kLevelUpZoom = 2.3f;

// The class test has to come before the static_cast, which checks nothing itself; null and objects
// of another class both come back as null.
template <class T> T* PlayerAs(srt::Object* object)
{
    return object != nullptr && srt::ObjectIsInstanceOf(object, srt::ClassOf<T>()) ? static_cast<T*>(object) : nullptr;
}
template <class T> bool PlayerAlive(T* object)
{
    return Ref<T>(object) != nullptr;
}
srt::String* PlayerTerm(const char* key)
{
    return TermLookup::Get(srt::StringNew(key));
}
// The method is looked up by its name and argument count at run time, so renaming
// ResolvePendingItem or OnHintClosed without changing the strings here still compiles but breaks
// the binding.
template <class D> D* PlayerBound(PlayerCharacter* player, const char* method, int argCount)
{
    return static_cast<D*>(srt::DelegateNew(
        srt::ClassOf<D>(), player,
        srt::ClassGetMethodByName(srt::ClassOf<PlayerCharacter>(), method, argCount, srt::kLookupInstanceOnly)));
}
// The target is tested first because its klass is read for the lookup.
bool HasOperation(KavelEngine::Component* target, const char* method, int argCount)
{
    return PlayerAlive(target) &&
           srt::ClassGetMethodByName(target->klass, method, argCount, srt::kLookupInstanceOnly) != nullptr;
}
// Operations of parts that may not hold them (the HUD's hiding, the camera's
// motion), by their names; a part without one skips it.
srt::Object* CallIfPresent(KavelEngine::Component* target, const char* method, void** args = nullptr,
                           int argCount = 0)
{
    // Null means either that the operation is absent or that it returned nothing; callers that
    // wait on the result skip the wait in both cases.
    return HasOperation(target, method, argCount) ? CallByName(target, method, args, argCount) : nullptr;
}
// The camera's operations are reached by their names, so a camera without
// its motion neither moves nor holds a routine up.
bool CameraIsMoving(MapCamera* camera)
{
    srt::Object* moving = CallIfPresent(camera, "IsMoving");
    // The answer arrives as a boxed bool, so null must be ruled out before it is unboxed.
    return moving != nullptr && srt::Unbox<bool>(moving);
}
// The appearance's skin colour; white without an appearance.
KavelEngine::Color SkinColorOf(Character* character)
{
    CharacterAppearance* looks = character->GetAppearance();
    return PlayerAlive(looks) ? looks->GetSkinColor() : KavelEngine::Color::get_white();
}
// The sprite of an appearance part, none without an appearance.
KavelEngine::Sprite* PartSprite(Character* character, int32_t part)
{
    CharacterAppearance* looks = character->GetAppearance();
    if (!PlayerAlive(looks) || part < 0 || part >= looks->GetPartCount())
        return nullptr;
    KavelEngine::SpriteRenderer* renderer = looks->GetPart(part);
    return PlayerAlive(renderer) ? renderer->get_sprite().object() : nullptr;
}
// A source without the part gives a null sprite, and that null is passed on to the target as well.
void CopyPart(Character* to, Character* from, int32_t part)
{
    if (PlayerAlive(to->GetAppearance()))
        to->GetAppearance()->SetPartSprite(part, PartSprite(from, part));
}
// Parents' colours below 0.1 and 0.2 of a draw, else a blend by one more.
KavelEngine::Color InheritColor(KavelEngine::Color first, KavelEngine::Color second)
{
    // One draw picks the case: 0.05 returns the first colour, 0.15 the second, 0.6 a blend. The
    // blend takes a fresh draw, since this one is at least 0.2 by then and would never lean fully
    // towards the first parent.
    const float r = KavelEngine::Random::get_value();
    if (r < 0.1f)
        return first;
    if (r < 0.2f)
        return second;
    return KavelEngine::Color::Lerp(first, second, KavelEngine::Random::get_value());
}
} // namespace

void PlayerCharacter::ctor()
{
    GrowingCharacter::ctor();
}

// The table entry of a stage; a stage outside the table is worth nothing.
int32_t PlayerCharacter::GetStagePower(int32_t which)
{
    if (stagePowerBonus == nullptr || which < 0 || which >= stagePowerBonus->Length())
        return 0;
    return (*stagePowerBonus)[which];
}

// Asking for the current stage changes nothing, so a target set earlier stays pending.
void PlayerCharacter::SetLevelTarget(int32_t value)
{
    if (value != stage)
        levelTarget = value;
}

void PlayerCharacter::MakePlayer()
{
    Initialize();
    SetCharacterType(kPlayerKind);
}

void PlayerCharacter::ResetStats()
{
    Initialize();
    SetPower(5);
    SetAttack(5);
    SetGold(0);
    // Written directly, because SetLevelTarget would ignore a 0 while the stage is 0 and keep an
    // older target.
    levelTarget = 0;
}

// These are the conditions TakeTurn_impl branches on, so a change to one needs the same change in
// the other. Without a controller the phase counts as 0, where only the two flags give the player
// something to do.
bool PlayerCharacter::HasTurnAction()
{
    MainGameController* game = MainGameController::GetInstance();
    const int32_t mode = game != nullptr ? game->GetPhase() : 0;
    StatBonus* bonus = GetStatBonus();
    if (bonus != nullptr && ((mode == 3 && bonus->specialCount != 0) || bonus->actionFlagA || bonus->actionFlagB))
        return true;
    return mode == 1 && levelTarget != stage;
}

// Returns the lowest slot whose piece carries flag B when second is set, else flag A; -1 when no
// piece does or there are no slots.
int32_t PlayerCharacter::FindFlaggedSlot(bool second)
{
    srt::Array<Equipment*>* slots = GetEquipment();
    const int32_t count = slots != nullptr ? static_cast<int32_t>(slots->Length()) : 0;
    for (int32_t slot = 0; slot < count; ++slot)
    {
        Equipment* piece = (*slots)[slot];
        if (PlayerAlive(piece) && (second ? piece->actionFlagB : piece->actionFlagA))
            return slot;
    }
    return -1;
}

// Every branch starts a routine that ends the turn, or ends it here: a flag
// whose item is gone would otherwise hold the queue for ever.
void PlayerCharacter::TakeTurn_impl()
{
    MainGameController* game = MainGameController::GetInstance();
    const int32_t mode = game != nullptr ? game->GetPhase() : 0;
    StatBonus* bonus = GetStatBonus();
    // The order is the priority: the years of phase 3, then flagged equipment, then a level-up.
    // One call starts at most one of them.
    if (bonus != nullptr && mode == 3 && bonus->specialCount != 0)
    {
        StartCoroutine(ModeThreeRoutine());
        return;
    }
    if (bonus != nullptr && (bonus->actionFlagA || bonus->actionFlagB))
    {
        // Flag A wins when both are set, so routine B runs only in a turn where A is clear.
        const bool second = !bonus->actionFlagA;
        const int32_t slot = FindFlaggedSlot(second);
        if (slot < 0)
            EndTurn();
        else
            StartCoroutine(second ? EquipmentRoutineB(slot) : EquipmentRoutineA(slot));
        return;
    }
    if (mode != 1 || levelTarget == stage)
    {
        EndTurn();
        return;
    }
    // LevelUpRoutine reveals the cell too; this earlier call covers a character whose object is
    // still inactive at the moment its coroutine is started.
    if (!get_gameObject()->get_activeInHierarchy())
        if (WorldMap* map = GetWorldMap())
            map->RevealTile(GetGridPosition());
    StartCoroutine(LevelUpRoutine());
}

// Choices 0 and 1 are the two slots, in the order in which CollectRoutine labels its buttons.
// Another choice, such as 2 for the third button, leaves both slots and pendingItem as they are.
void PlayerCharacter::ResolvePendingItem(int32_t choice)
{
    if (choice != 0 && choice != 1)
        return;
    Equipment* piece = PlayerAs<Equipment>(pendingItem);
    if (choice == 0)
        SetSlot0(piece);
    else
        SetSlot1(piece);
    pendingItem = nullptr;
}

// Hands back the running coroutine, so a caller can wait until the item is stored or the
// question's box has closed.
KavelEngine::Coroutine* PlayerCharacter::StartCollect(Item* item)
{
    return StartCoroutine(CollectRoutine(item));
}

// The handler is taken off before the turn ends; left on, the close of some later hint would call
// EndTurn again. The turn ends even when no hint manager can be reached.
void PlayerCharacter::OnHintClosed(srt::Object*)
{
    MainGameController* game = MainGameController::GetInstance();
    if (HintManager* hints = game != nullptr ? game->GetHintManager() : nullptr; PlayerAlive(hints))
        hints->RemoveClosedHandler(hintClosedHandler);
    EndTurn();
}

void PlayerCharacter::InheritFrom(Character* first, Character* second)
{
    if (!PlayerAlive(first) || !PlayerAlive(second))
        return;
    // The model is the parent of matching gender, the first one if both match. If neither matches
    // it is the second: a child of gender 1 with two parents of gender 0 takes after the second.
    Character* model = GetGender() == 1 ? (first->GetGender() != 0 ? first : second)
                                        : (first->GetGender() == 0 ? first : second);
    CopyPart(this, model, 10);
    CopyPart(this, model, 13);
    CopyPart(this, model, 18);
    // Parts 10, 13 and 18 come together from the model, while 23 and 21 each get a draw of their
    // own and so may come from different parents.
    CopyPart(this, KavelEngine::Random::get_value() > 0.5f ? first : second, 23);
    CopyPart(this, KavelEngine::Random::get_value() > 0.5f ? first : second, 21);
    const KavelEngine::Color skin = InheritColor(SkinColorOf(first), SkinColorOf(second));
    if (PlayerAlive(GetAppearance()))
        GetAppearance()->SetSkinColor(skin);
    SetHairColor(InheritColor(first->GetHairColor(), second->GetHairColor()));
}

void PlayerCharacter::LoadRecord_impl(srt::BinaryReader* reader, int32_t version)
{
    GrowingCharacter::LoadRecord_impl(reader, version);
    // With the target set to the loaded stage no level-up is pending after loading.
    levelTarget = stage;
}

void PlayerCharacter::SaveState_impl(srt::BinaryWriter* writer)
{
    GrowingCharacter::SaveState_impl(writer);
    // Two floats are written in every case, zeros without a living home town, because
    // LoadState_impl always reads two after the base's data.
    KavelEngine::Vector3 at{};
    if (PlayerAlive(homeTown))
        at = homeTown->get_transform()->get_position();
    writer->Write(at.x);
    writer->Write(at.y);
}

// A position that no longer lies on a town leaves the character without one.
void PlayerCharacter::LoadState_impl(srt::BinaryReader* reader, int32_t version)
{
    GrowingCharacter::LoadState_impl(reader, version);
    const float x = reader->ReadSingle();
    const float y = reader->ReadSingle();
    MainGameController* game = MainGameController::GetInstance();
    WorldMapManager* world = game != nullptr ? game->GetWorldMapManager() : nullptr;
    MapTile* found = PlayerAlive(world) ? world->GetTileAtPosition(x, y) : nullptr;
    homeTown = PlayerAs<TownTile>(found);
}

// --- Routines -----------------------------------------------------------------

srt::Enumerator PlayerCharacter::LevelUpRoutine()
{
    MainGameController* game = srt::Checked(MainGameController::GetInstance());
    MapCamera* camera = game->GetMapCamera();
    if (WorldMap* map = GetWorldMap())
        map->RevealTile(GetGridPosition());
    CallIfPresent(game, "HideHud");
    CallIfPresent(camera, "PushView");
    bool offset = false;
    // Arguments go by name as an array of pointers to the values, so the locals pointed to must
    // stay alive during the call.
    void* offsetArgs[] = {&offset};
    CallIfPresent(camera, "SetPanelOffset", offsetArgs, 1);
    KavelEngine::Vector3 at = get_transform()->get_position();
    void* moveArgs[] = {&at};
    CallIfPresent(camera, "MoveTo", moveArgs, 1);
    float zoom = kLevelUpZoom;
    void* zoomArgs[] = {&zoom};
    CallIfPresent(camera, "SetZoom", zoomArgs, 1);
    SoundPlayer::PlayClip(35, 1.0f, 1.0f);
    // Growth waits until the camera rests on the player.
    while (CameraIsMoving(camera))
        co_yield nullptr;
    const int32_t target = levelTarget;
    // The difference has to be taken before stage is overwritten, or it would be 0. With table
    // entries of 10 for the old stage and 25 for the new one the player gains 15.
    const int32_t reward = GetStagePower(target) - GetStagePower(stage);
    stage = target;
    SetAnimatorTriggerA();
    ApplyStageLook();
    PlayStageEffect();
    if (ToastPanel* toasts = game->GetToastPanel(); PlayerAlive(toasts))
    {
        const char* stageTerm = target >= 0 && target < kStageCount ? kStageTerms[target] : "";
        srt::String* title = srt::StringOps::Concat(PlayerTerm(stageTerm), PlayerTerm(kLevelUpSuffixTerm));
        toasts->Show(title, PlayerTerm(kLevelUpTextTerm), ItemDatabase::GetLootSprite(3),
                     srt::StringNew(std::to_string(reward).c_str()), false);
    }
    co_yield SecondsWait(1.5f);
    // Undoes the PushView above, and the gain is handed out only once the camera's way back, if
    // there is one, is over.
    if (srt::Object* arrival = CallIfPresent(camera, "PopView"))
        co_yield arrival;
    game->UpdateHud();
    if (srt::Object* presentation = GiveLootToPlayer(this, ItemDatabase::CreateLoot(3, reward)))
        co_yield presentation;
    EndTurn();
}

srt::Enumerator PlayerCharacter::CollectRoutine(Item* item)
{
    Equipment* piece = PlayerAs<Equipment>(item);
    Equipment* first = GetSlot0();
    Equipment* second = GetSlot1();
    const bool bothTaken = Equipment::op_Inequality(first, nullptr) && Equipment::op_Inequality(second, nullptr);
    const bool bothSame = bothTaken && first->id == piece->id && second->id == piece->id;
    // The item is received without a question unless a special piece meets two full slots that do
    // not both hold its id. Slots with ids 5 and 5 take another 5 directly; slots with 5 and 7
    // lead to the question.
    if (piece == nullptr || !piece->IsSpecial() || !bothTaken || bothSame)
    {
        ReceiveItem(item);
        co_return;
    }
    // Must be set before the box opens, because ResolvePendingItem gets only the button's number
    // and reads the item from here.
    pendingItem = item;
    if (itemChoiceHandler == nullptr)
        itemChoiceHandler = PlayerBound<MessageBoxButtonHandler>(this, "ResolvePendingItem", 1);
    // A label's index is the choice number that ResolvePendingItem receives: 0 and 1 replace a
    // slot, 2 cancels.
    auto* labels = srt::Array<srt::String*>::New(3);
    (*labels)[0] = first->GetDisplayName();
    (*labels)[1] = second->GetDisplayName();
    (*labels)[2] = PlayerTerm(kReplaceCancelTerm);
    MessageBox::Show(item->GetDisplayName(), PlayerTerm(kReplaceQuestionTerm), itemChoiceHandler, item->GetIcon(),
                     labels);
    // Keeps the coroutine running while the box is open, so whoever waits on it goes on only after
    // the answer.
    while (MessageBox::IsShowing())
        co_yield nullptr;
}

// Gives the player's mode-3 years to the lifespan of the tile it stands on.
srt::Enumerator PlayerCharacter::ModeThreeRoutine()
{
    StatBonus* bonus = GetStatBonus();
    const int32_t total = bonus != nullptr ? bonus->specialCount : 0;
    MapTile* here = GetTile();
    Ref<TileInfluence> influence = PlayerAlive(here) ? here->GetComponent<TileInfluence>() : Ref<TileInfluence>();
    // With no years to give, or no lifespan on the tile to take them, the turn ends before
    // anything is shown.
    if (total == 0 || influence == nullptr || !PlayerAlive(influence->GetLifespan()))
    {
        EndTurn();
        co_return;
    }
    MainGameController* game = MainGameController::GetInstance();
    LootPresenter* presenter = game != nullptr ? game->GetLootPresenter() : nullptr;
    Loot* years = ItemDatabase::CreateLoot(2, total);
    void* iconArgs[] = {years};
    // The icon is decoration: without the presenter or its operation the marker is null and the
    // flight is skipped, yet the years are still added.
    auto* marker = HasOperation(presenter, "CreateItemIcon", 1)
                       ? PlayerAs<KavelEngine::Component>(CallByName(presenter, "CreateItemIcon", iconArgs, 1))
                       : nullptr;
    SetAnimatorTriggerB();
    SoundPlayer::PlayClip(39, 1.0f, 1.0f);
    co_yield SecondsWait(0.25f);
    if (HasOperation(marker, "FlyTo", 1))
    {
        void* flyArgs[] = {influence->get_transform().object()};
        // A result that already is a coroutine is waited on as it stands; anything else is a
        // routine that has to be started first.
        if (srt::Object* flight = CallByName(marker, "FlyTo", flyArgs, 1))
            co_yield PlayerAs<KavelEngine::Coroutine>(flight) != nullptr ? flight : StartCoroutine(flight);
    }
    co_yield SecondsWait(0.4f);
    if (PlayerAlive(marker))
        KavelEngine::Object::Destroy(marker->get_gameObject().object());
    // Tested again because the tile or its lifespan may have gone during the waits above. A total
    // of 40 years with 5 given becomes 45.
    if (influence != nullptr && PlayerAlive(influence->GetLifespan()))
    {
        Lifespan* lifespan = influence->GetLifespan();
        lifespan->SetTotalYears(lifespan->GetTotalYears() + total);
    }
    EndTurn();
}

srt::Enumerator PlayerCharacter::EquipmentRoutineA(int32_t slot)
{
    Equipment* piece = (*srt::Checked(GetEquipment()))[slot];
    // Only ids 30 and 29 have an effect here; another piece stays in its slot and the turn just
    // ends.
    if (!PlayerAlive(piece) || !piece->actionFlagA || (piece->id != 30 && piece->id != 29))
    {
        EndTurn();
        co_return;
    }
    SetAnimatorTriggerA();
    SoundPlayer::PlayClip(30, 1.0f, 1.0f);
    // Id 30 uncovers every living map of the world, id 29 only the one the player is on.
    if (piece->id == 30)
    {
        MainGameController* game = MainGameController::GetInstance();
        WorldMapManager* world = game != nullptr ? game->GetWorldMapManager() : nullptr;
        srt::Array<WorldMap*>* maps = PlayerAlive(world) ? world->GetMaps() : nullptr;
        for (intptr_t i = 0; maps != nullptr && i < maps->Length(); ++i)
            if (PlayerAlive((*maps)[i]))
                (*maps)[i]->RevealAll();
    }
    else if (WorldMap* map = GetWorldMap())
        map->RevealAll();
    // The piece is used up only after its id has been read for the last time.
    TakeEquipmentAt(slot);
    co_yield SecondsWait(1.0f);
    EndTurn();
}

// The portal item: its hint places or moves the portal pair, and the turn
// ends when that hint closes.
srt::Enumerator PlayerCharacter::EquipmentRoutineB(int32_t slot)
{
    Equipment* piece = (*srt::Checked(GetEquipment()))[slot];
    MainGameController* game = MainGameController::GetInstance();
    HintManager* hints = game != nullptr ? game->GetHintManager() : nullptr;
    if (!PlayerAlive(piece) || !piece->actionFlagB || piece->id != 16 || !PlayerAlive(hints))
    {
        EndTurn();
        co_return;
    }
    SetAnimatorTriggerA();
    SoundPlayer::PlayClip(47, 1.0f, 1.0f);
    // Taken only after the checks above, so the player keeps the item when there is no hint
    // manager to show its hint.
    TakeEquipmentAt(slot);
    if (hintClosedHandler == nullptr)
        hintClosedHandler = PlayerBound<TurnEndedHandler>(this, "OnHintClosed", 1);
    // Subscribed before the hint is shown, so that even an immediate close reaches OnHintClosed.
    // This routine does not end the turn itself on this path.
    hints->AddClosedHandler(hintClosedHandler);
    hints->ShowHint(3, get_gameObject().object());
    co_yield SecondsWait(1.0f);
}
} // namespace kvgame
