/*
 * Runs one character of the board game, from its look-up of components through stats, equipment,
 * turns and walking to death, and passes changes on through events. Awake gathers the components,
 * then either EnsureInitialized sets up a new character or LoadRecord restores a saved one; both
 * end by subscribing to the lifespan and setting `initialized`. Stat setters and SetSlot feed
 * PropertyChanged, and a slot change also rebuilds `statBonus`, which prices, draining and the
 * player's move plan depend on. A turn goes from TakeTurn through the fight dialog to the steps of
 * this character and the player, and EndTurn hands control back once the last of them has arrived.
 * When the lifespan runs out, Die fades the character, and a character other than the player is
 * destroyed at the next year change.
 */
#include "Game/Characters/Character.h"

#include "Game/Characters/AppearanceLibrary.h"

#include "Game/Characters/CharacterMover.h"
#include "Game/Characters/Equipment.h"
#include "Game/Core/HolidayCalendar.h"
#include "Game/Core/MainGameController.h"
#include "Game/Core/SceneNames.h"
#include "Game/Items/Lifespan.h"
#include "Game/Localization/LocalizationCore.h"
#include "Game/Tiles/MapTile.h"
#include "Game/Ui/BoundView.h"
#include "Game/Ui/DialogManager.h"
#include "Game/Util/HandlerRegistration.h"
#include "Game/Views/NameGenerator.h"
#include "Game/Views/PropertyChanged.h"
#include "Game/Views/SoundPlayer.h"
#include "Game/Views/SpriteGroup.h"
#include "Game/World/WorldMap.h"
#include "Platform/ScriptRuntime/Text.h"
#include "ScriptAPI/Animation/Animation.h"
#include "ScriptAPI/Core/Binding.h"
#include "ScriptAPI/Core/GameObject.h"
#include "ScriptAPI/Core/NewObject.h"
#include "ScriptAPI/Core/Object.h"
#include "ScriptAPI/Core/Transform.h"
#include "ScriptAPI/Diagnostics/Debug.h"
#include "ScriptAPI/Events/EventAction.h"
#include "ScriptAPI/Math/Mathf.h"
#include "ScriptAPI/Math/Random.h"
#include "ScriptAPI/Platform/Time.h"

#include <bit>

namespace kvgame
{
using KavelEngine::Ref;
using KavelEngine::Vector3;
using kvapi::ToBinding;

namespace
{
// Gives null both for a null object and for one of another class, so callers can test an item's
// class and use it in a single `if`.
template <class T> T* CharacterAs(srt::Object* object)
{
    return object != nullptr && srt::ObjectIsInstanceOf(object, srt::ClassOf<T>()) ? static_cast<T*>(object) : nullptr;
}
bool CharacterIsPlayer(Character* character)
{
    return CharacterAs<PlayerCharacter>(character) != nullptr;
}
// The Ref comparison also treats an engine object that was destroyed as null, which a plain
// pointer test does not notice.
template <class T> bool CharacterAlive(T* object)
{
    return Ref<T>(object) != nullptr;
}
// The method is looked up by its text name and argument count, so renaming a handler means
// changing the string passed here too; the compiler does not connect the two.
template <class D> D* CharacterBound(Character* character, const char* method, int argCount)
{
    return static_cast<D*>(srt::DelegateNew(
        srt::ClassOf<D>(), character,
        srt::ClassGetMethodByName(srt::ClassOf<Character>(), method, argCount, srt::kLookupInstanceOnly)));
}
void CharacterLog(const char* text, Character* about)
{
    KavelEngine::Debug::Log(srt::StringOps::Concat(srt::StringNew(text), about->GetName()));
}
srt::String* CharacterTerm(const char* key)
{
    return TermLookup::Get(srt::StringNew(key));
}
} // namespace

void CharacterHandler::Invoke(Character* character)
{
    KavelEngine::EventAction<Character*>::InvokeAll(this, character);
}

void LootReceivedHandler::Invoke(Loot* loot)
{
    KavelEngine::EventAction<Loot*>::InvokeAll(this, loot);
}

// --- The animator, by its scripting names -----------------------------------

template <class F> F* CharacterAnimatorCall(const char* scriptingName)
{
    return CharacterAnimator::Resolve<F>(scriptingName);
}

// A missing or destroyed animator counts as not initialized, so SetWalking, SetAnimatorTrigger and
// Start can ask this first and skip the animator without a check of their own.
bool CharacterAnimator::IsInitialized(KavelEngine::Component* animator)
{
    if (Ref<KavelEngine::Component>(animator) == nullptr)
        return false;
    return CharacterAnimatorCall<bool(ScriptingObject*)>("KavelEngine.Animator::get_isInitialized()")(
        ToBinding(animator));
}
bool CharacterAnimator::GetBool(KavelEngine::Component* animator, srt::String* name)
{
    return CharacterAnimatorCall<bool(ScriptingObject*, ScriptingObject*)>(
        "KavelEngine.Animator::GetBoolString(System.String)")(ToBinding(srt::Checked(animator)), ToBinding(name));
}
void CharacterAnimator::SetBool(KavelEngine::Component* animator, srt::String* name, bool value)
{
    CharacterAnimatorCall<void(ScriptingObject*, ScriptingObject*, bool)>(
        "KavelEngine.Animator::SetBoolString(System.String,System.Boolean)")(ToBinding(srt::Checked(animator)),
                                                                             ToBinding(name), value);
}
void CharacterAnimator::SetTrigger(KavelEngine::Component* animator, srt::String* name)
{
    CharacterAnimatorCall<void(ScriptingObject*, ScriptingObject*)>(
        "KavelEngine.Animator::SetTriggerString(System.String)")(ToBinding(srt::Checked(animator)), ToBinding(name));
}
// Asks for the state of layer 0. The binding returns a plain record, and bit_cast compiles only
// while that record and AnimatorStateInfo have the same size, so the two layouts must change
// together.
float CharacterAnimator::CurrentStateLength(KavelEngine::Component* animator)
{
    const KavelEngine::AnimatorStateInfo info = std::bit_cast<KavelEngine::AnimatorStateInfo>(
        CharacterAnimatorCall<kvapi::AnimatorStateInfoRecord(ScriptingObject*, int32_t)>(
            "KavelEngine.Animator::GetCurrentAnimatorStateInfo(System.Int32)")(ToBinding(srt::Checked(animator)), 0));
    return info.get_length();
}
void CharacterAnimator::SetTime(KavelEngine::Component* animator, double seconds)
{
    KV_BINDING(void(ScriptingObject*, double),
               "KavelEngine.Experimental.Director.DirectorPlayer::SetTime(System.Double)")
    (ToBinding(srt::Checked(animator)), seconds);
}
void CharacterAnimator::Stop(KavelEngine::Component* animator)
{
    KV_BINDING(void(ScriptingObject*), "KavelEngine.Experimental.Director.DirectorPlayer::Stop()")
    (ToBinding(srt::Checked(animator)));
}

// --- State and lifecycle ----------------------------------------------------

void Character::ctor()
{
    // Starting values of an ordinary character; Initialize replaces power and attack for a boss,
    // and LoadRecord replaces them with the saved ones.
    stageSize = KavelEngine::Vector2{1.75f, 1.75f};
    power = 20;
    attack = 5;
}

void Character::Awake_impl()
{
    controller = MainGameController::GetInstance();
    // The animator is found by its engine type name until its script class lands.
    animator = GetComponent(srt::StringNew(names::kAnimatorType));
    spriteGroup = static_cast<SpriteGroup*>(GetComponentInChildren<SpriteGroup>().object());
    // The flip root is optional: without it SetFacing does nothing and IsFacingLeft answers false.
    if (Ref<KavelEngine::Transform> root = get_transform()->Find(srt::StringNew(names::kFlipRoot)))
        flipRoot = root->get_gameObject();
    appearance = static_cast<CharacterAppearance*>(GetComponentInChildren<CharacterAppearance>().object());
    lifespan = static_cast<Lifespan*>(GetComponent<Lifespan>().object());
    // The slots must exist before RecalculateBonuses, which reads them all. The mover is looked up
    // after that, so this first calculation does not plan a move with it.
    equipment = kvapi::NewArray<Equipment*>(kSlotCount);
    RecalculateBonuses();
    mover = static_cast<CharacterMover*>(GetComponent<CharacterMover>().object());
    SetFacing(KavelEngine::Random::get_value() > 0.5f);
}

// The delegates are kept in fields because removing a handler later needs the one that was added;
// OnLifespanDepleted takes `depletedHandler` off again.
void Character::SubscribeToLifespan()
{
    if (yearsLeftHandler == nullptr)
        yearsLeftHandler = CharacterBound<YearsLeftChangedHandler>(this, "OnYearsLeftChanged", 1);
    if (depletedHandler == nullptr)
        depletedHandler = CharacterBound<LifespanHandler>(this, "OnLifespanDepleted", 1);
    Lifespan* own = srt::Checked(lifespan);
    own->AddYearsLeftChangedHandler(yearsLeftHandler);
    own->AddDepletedHandler(depletedHandler);
}

// Safe to call repeatedly, since the flag lets the set-up run once. Subscribing comes after
// Initialize, so the years set by Lifespan::Init do not reach this character's own handlers.
void Character::EnsureInitialized()
{
    if (initialized)
        return;
    Initialize();
    SubscribeToLifespan();
    initialized = true;
}

void Character::Initialize_impl()
{
    if (isBoss)
    {
        srt::Checked(lifespan)->Init(15, 0);
        power = 60;
        attack = 10;
        // Each map level above the first adds 40: level 1 leaves 60, level 3 gives 60 + 40 * 2 =
        // 140. The map is found through the tile, so a boss without a tile stays at 60.
        if (WorldMap* map = GetWorldMap())
            power += 40 * (map->level - 1);
        SetName(NameGenerator::Generate(2));
    }
    else
    {
        srt::Checked(lifespan)->Init(4, 0);
        // Gender 1 draws its name with generator argument 4 and any other gender with 0; bosses
        // use 2.
        SetName(NameGenerator::Generate(gender == 1 ? 4 : 0));
        ApplyHolidayOutfit();
    }
    srt::Checked(mover)->OnCharacterInitialized();
}

// Monster kinds 4 and 7 keep their looks; the others dress as kind 3 at
// Halloween, in the looks of a made character of the kind.
void Character::ApplyHolidayOutfit()
{
    if (!isMonster || characterType == 4 || characterType == 7)
        return;
    // Outside Halloween this is the monster's own kind, so a monster that was saved in its costume
    // and is loaded later is dressed back. LoadRecord calls this right after reading the looks for
    // that reason.
    const int32_t kind = HolidayCalendar::GetCurrentHoliday() == 4 ? 3 : characterType;
    CharacterAppearance* looks = srt::Checked(appearance);
    // Looks that already fit the kind are kept, which spares the making of a model and keeps the
    // individual look.
    if (looks->IsOfKind(kind))
        return;
    // The model is a whole character made just to copy its looks from; its game object is
    // destroyed as soon as CopyFrom is done, or it would stay in the scene.
    Character* model = AppearanceLibrary::CreateKindCharacter(kind, 1);
    looks->CopyFrom(srt::Checked(model->GetAppearance()));
    KavelEngine::Object::Destroy(model->get_gameObject().object());
}

void Character::Start_impl()
{
    if (CharacterAnimator::IsInitialized(animator.object()))
    {
        // A random point within the current animation, so that characters sharing it do not move
        // in step.
        const float length = CharacterAnimator::CurrentStateLength(animator.object());
        CharacterAnimator::SetTime(animator.object(), KavelEngine::Random::Range(0.0f, length));
    }
    // Views that subscribed before Start get every value once here; later they hear of changes.
    NotifyAllProperties();
}

WorldMap* Character::GetWorldMap()
{
    // A character that stands on no tile has no map, so callers must expect null.
    return CharacterAlive(tile) ? tile->GetWorldMap() : nullptr;
}

GridCoord Character::GetGridPosition()
{
    return srt::Checked(tile)->GetGridPosition();
}

bool Character::IsOutOfYears()
{
    // Either count at zero or below is enough: 10 total years with 0 left is out of years, and so
    // is a total of 0.
    Lifespan* own = srt::Checked(lifespan);
    return own->GetTotalYears() <= 0 || own->GetYearsLeft() <= 0;
}

int32_t Character::GetAge()
{
    return CharacterAlive(lifespan) ? lifespan->GetAge() : 0;
}

// Picks the last mover in the returned array, so with two movers on the object the one at index 1
// takes over. At least one must be present, as the index is count - 1.
void Character::RefreshMover()
{
    srt::Array<Ref<KavelEngine::Component>>* movers =
        get_gameObject()->GetComponents(kvapi::TypeObjectOf(srt::ClassOf<CharacterMover>()));
    const int32_t count = movers != nullptr ? movers->Length() : 0;
    mover = static_cast<CharacterMover*>((*srt::Checked(movers))[count - 1].object());
}

int32_t Character::GetSortingOrder_impl()
{
    return srt::Checked(spriteGroup)->GetSortingOrder();
}
void Character::SetSortingOrder_impl(int32_t order)
{
    srt::Checked(spriteGroup)->SetSortingOrder(order);
}
KavelEngine::Color Character::GetHairColor_impl()
{
    return srt::Checked(appearance)->GetHairColor();
}
void Character::SetHairColor_impl(KavelEngine::Color color)
{
    srt::Checked(appearance)->SetHairColor(color);
}

// Copies the object above the sprite group with everything below it, and leaves the new game
// object to the caller.
KavelEngine::GameObject* Character::CloneVisual_impl()
{
    Ref<KavelEngine::Transform> parent = srt::Checked(spriteGroup)->get_transform()->get_parent();
    Ref<KavelEngine::Object> copy = KavelEngine::Object::Instantiate(parent->get_gameObject().object());
    return static_cast<KavelEngine::GameObject*>(copy.object());
}

// The order and widths of these writes are the save format, and LoadRecord has to read them in the
// same way. Power and arrival year keep 16 bits (-32768 to 32767); attack, defense and rank keep
// one byte (0 to 255).
void Character::SaveRecord_impl(srt::BinaryWriter* writer)
{
    writer->Write(GetName());
    writer->Write(score);
    writer->Write(gold);
    writer->Write(static_cast<int16_t>(power));
    writer->Write(static_cast<uint8_t>(attack));
    writer->Write(static_cast<uint8_t>(defense));
    // Saved as a single flag, so gender 1 comes back as 1 and any other value as 0.
    writer->Write(gender == 1);
    ItemDatabase::WriteItem(writer, price);
    writer->Write(static_cast<int16_t>(arrivalYear));
    writer->Write(static_cast<uint8_t>(rank));
    // Nothing in the record tells whether looks follow. Saving and loading must therefore agree on
    // having an appearance, or all later fields are read from the wrong place.
    if (CharacterAlive(appearance))
        appearance->Write(writer);
    for (int32_t slot = 0; slot < kSlotCount; ++slot)
        ItemDatabase::WriteItem(writer, equipment->data()[slot]);
    srt::Checked(lifespan)->Save(writer);
    writer->Write(IsFacingLeft());
}

// Stats are stored as read, without notifications; a loaded character is
// not initialized again.
void Character::LoadRecord_impl(srt::BinaryReader* reader, int32_t version)
{
    // Sets the object's name directly, because SetName would notify.
    get_gameObject()->set_name(reader->ReadString());
    score = reader->ReadInt32();
    gold = reader->ReadInt32();
    power = reader->ReadInt16();
    attack = reader->ReadByte();
    defense = reader->ReadByte();
    gender = reader->ReadBoolean() ? 1 : 0;
    price = ItemDatabase::ReadItem(reader, version);
    arrivalYear = reader->ReadInt16();
    rank = reader->ReadByte();
    if (CharacterAlive(appearance))
    {
        appearance->Read(reader);
        ApplyHolidayOutfit();
    }
    // The slots go through SetSlot, unlike the plain stats, so that worn pieces also show on the
    // character. An item that is not equipment leaves the slot empty.
    for (int32_t slot = 0; slot < kSlotCount; ++slot)
        SetSlot(slot, CharacterAs<Equipment>(ItemDatabase::ReadItem(reader, version)));
    srt::Checked(lifespan)->Load(reader, version);
    // Comes after Lifespan::Load, so that restoring the years does not count as a change or a
    // death of this character.
    SubscribeToLifespan();
    SetFacing(reader->ReadBoolean());
    // Needed for a record without equipment too, since SetSlot returns early when an empty slot
    // stays empty and then recalculates nothing.
    RecalculateBonuses();
    // Stops EnsureInitialized from giving the loaded character a new name and new years, and from
    // subscribing a second time.
    initialized = true;
}

// A destroyed piece still held in a slot is saved as none in the record,
// so its state is left out here too: the load restores no piece to read it.
void Character::SaveState_impl(srt::BinaryWriter* writer)
{
    // The mover's state comes first and then the pieces in slot order, with no count or slot
    // number between them. LoadState finds its way by the filled slots, so LoadRecord must have
    // restored those before.
    srt::Checked(mover)->SaveState(writer);
    for (int32_t slot = 0; slot < kSlotCount; ++slot)
        if (Equipment* piece = equipment->data()[slot]; CharacterAlive(piece))
            piece->Save(writer);
}

void Character::LoadState_impl(srt::BinaryReader* reader, int32_t version)
{
    srt::Checked(mover)->LoadState(reader, version);
    // Whether the destination is of the tile class the seeking movers seek;
    // no such class exists, so no destination counts as one.
    if (isMonster)
        if (auto* heading = CharacterAs<DestinationMover>(mover); heading != nullptr && heading->HasDestination())
            headingForTarget = false;
    for (int32_t slot = 0; slot < kSlotCount; ++slot)
        if (Equipment* piece = equipment->data()[slot])
            piece->Load(reader, version);
    // The character is shown exactly when its tile is, so the tile must have been assigned before
    // the state is loaded.
    get_gameObject()->SetActive(srt::Checked(tile)->get_gameObject()->get_activeSelf());
}

// --- Stats and notifications ------------------------------------------------

void Character::SetStat(int32_t& field, int32_t value, const char* property)
{
    // An unchanged value raises nothing. The field is written before the event, so a handler that
    // reads the character back sees the new value.
    if (field == value)
        return;
    field = value;
    RaisePropertyChanged(property, srt::Box(value));
}
void Character::SetScore(int32_t value)
{
    SetStat(score, value, names::kScoreProperty);
}
void Character::SetGold(int32_t value)
{
    SetStat(gold, value, names::kGoldProperty);
}
void Character::SetPower(int32_t value)
{
    SetStat(power, value, names::kPowerProperty);
}
void Character::SetAttack(int32_t value)
{
    SetStat(attack, value, names::kAttackProperty);
}
void Character::SetDefense(int32_t value)
{
    SetStat(defense, value, names::kDefenseProperty);
}
// The gender goes out as its enumeration, as the gender views take it.
void Character::SetGender(int32_t value)
{
    if (gender == value)
        return;
    gender = value;
    RaisePropertyChanged(names::kGenderProperty, srt::Box(static_cast<Gender>(value)));
}

srt::String* Character::GetName()
{
    return get_gameObject()->get_name();
}
void Character::SetName(srt::String* value)
{
    // The name lives on the game object and not in a field; setting the same text again raises no
    // event.
    if (srt::StringOps::CompareOrdinal(GetName(), value) == 0)
        return;
    get_gameObject()->set_name(value);
    RaisePropertyChanged(names::kNameProperty, GetName());
}

void Character::RaisePropertyChanged(const char* property, srt::Object* value)
{
    // The property text is created only when someone listens.
    if (PropertyChanged != nullptr)
        PropertyChanged->Invoke(srt::StringNew(property), value);
}

void Character::NotifyAllProperties()
{
    // This guard avoids boxing all the values for nobody. The notifications after it rely on the
    // same test inside RaisePropertyChanged.
    if (PropertyChanged != nullptr)
    {
        RaisePropertyChanged(names::kNameProperty, GetName());
        RaisePropertyChanged(names::kScoreProperty, srt::Box(score));
        RaisePropertyChanged(names::kGoldProperty, srt::Box(gold));
        RaisePropertyChanged(names::kPowerProperty, srt::Box(power));
        RaisePropertyChanged(names::kAttackProperty, srt::Box(attack));
        RaisePropertyChanged(names::kDefenseProperty, srt::Box(defense));
        RaisePropertyChanged(names::kGenderProperty, srt::Box(static_cast<Gender>(gender)));
        RaisePropertyChanged(names::kLifespanProperty, lifespan);
    }
    // The years are read from the lifespan itself, so it must still be alive here, while the
    // notification above passes the bare reference.
    if (CharacterAlive(lifespan))
        RaisePropertyChanged(names::kYearsLeftProperty, srt::Box(lifespan->GetYearsLeft()));
    for (int32_t slot = 0; slot < kSlotCount; ++slot)
        RaisePropertyChanged(names::kSlotProperties[slot], equipment->data()[slot]);
}

// Two properties depend on the years: views of the lifespan get the object, views of the number
// get the count. SubscribeToLifespan binds this method by its name.
void Character::OnYearsLeftChanged_impl(int32_t yearsLeft)
{
    RaisePropertyChanged(names::kLifespanProperty, lifespan);
    RaisePropertyChanged(names::kYearsLeftProperty, srt::Box(yearsLeft));
}

// The kinds are the ids that loot carries, as CanAfford and Pay pass `loot->id` straight in. An
// unknown kind counts as 0, so any positive price in it is out of reach.
int32_t Character::GetStat(int32_t kind)
{
    switch (kind)
    {
    case 1:
        return score;
    case 2:
        return srt::Checked(lifespan)->GetTotalYears();
    case 3:
        return power;
    case 4:
        return attack;
    case 5:
        return gold;
    case 6:
        return defense;
    default:
        return 0;
    }
}

// Takes the same kinds as GetStat, and the two switches must stay in step. The amount may be
// negative, which is how Pay takes a price, and an unknown kind changes nothing.
void Character::AddStat(int32_t kind, int32_t amount)
{
    switch (kind)
    {
    case 1:
        SetScore(score + amount);
        break;
    case 2:
    {
        Lifespan* own = srt::Checked(lifespan);
        // From the age of 150 on, a player gains no more years. Negative amounts still pass, so
        // years can be paid or lost at that age.
        if (CharacterIsPlayer(this) && amount > 0 && own->GetAge() >= 150)
        {
            KavelEngine::Debug::Log(
                srt::StringOps::Concat(srt::StringNew("No more years past the age of "), srt::Box(own->GetAge())));
            break;
        }
        own->SetTotalYears(own->GetTotalYears() + amount);
        break;
    }
    case 3:
        SetPower(power + amount);
        break;
    case 4:
        SetAttack(attack + amount);
        break;
    case 5:
        SetGold(gold + amount);
        break;
    case 6:
        SetDefense(defense + amount);
        break;
    default:
        break;
    }
}

bool Character::CanAfford(Item* item)
{
    // Loot is a question of amount, equipment of wearing an equal piece in one of the slots. Null
    // and other items fail both casts and cannot be afforded.
    if (Loot* loot = CharacterAs<Loot>(item))
        return GetStat(loot->id) >= loot->GetAmount();
    if (Equipment* piece = CharacterAs<Equipment>(item))
        for (int32_t slot = 0; slot < kSlotCount; ++slot)
            if (Equipment::op_Equality(equipment->data()[slot], piece))
                return true;
    return false;
}

bool Character::Pay(Item* item)
{
    if (Loot* loot = CharacterAs<Loot>(item))
    {
        // The whole price must be there before anything is taken: with 10 gold a price of 7 leaves
        // 3, while with 5 gold nothing changes and the answer is false.
        if (GetStat(loot->id) < loot->GetAmount())
            return false;
        AddStat(loot->id, -loot->GetAmount());
        return true;
    }
    if (Equipment* piece = CharacterAs<Equipment>(item))
        for (int32_t slot = 0; slot < kSlotCount; ++slot)
            if (Equipment::op_Equality(equipment->data()[slot], piece))
            {
                (void)TakeEquipmentAt(slot);
                // Returning at the first match means one piece is paid, even if another slot holds
                // an equal one.
                return true;
            }
    return false;
}

srt::String* Character::GetRankTitle()
{
    // Ranks 0 and 1 share the first term, and rank 3 has two terms, one for gender 0 and one for
    // the rest. That makes up the shift, so ranks 4 to 6 index the table directly; every other
    // number gets the last term.
    switch (rank)
    {
    case 0:
    case 1:
        return CharacterTerm(names::kRankTitleTerms[0]);
    case 2:
        return CharacterTerm(names::kRankTitleTerms[1]);
    case 3:
        return CharacterTerm(names::kRankTitleTerms[gender == 0 ? 2 : 3]);
    case 4:
    case 5:
    case 6:
        return CharacterTerm(names::kRankTitleTerms[rank]);
    default:
        return CharacterTerm(names::kRankTitleTerms[7]);
    }
}

// Gives the price itself when there is no buyer or the price is not loot, else a new loot object.
// A caller must not change the result, as it may be the character's own price.
Item* Character::GetPriceFor(Character* buyer)
{
    Loot* loot = CharacterAs<Loot>(price);
    if (buyer == nullptr || loot == nullptr)
        return price;
    Loot* offer = srt::Checked(ItemDatabase::CreateLoot(loot->id, loot->GetAmount()));
    const float discount = buyer->statBonus != nullptr ? buyer->statBonus->priceDiscount : 0.0f;
    // The discount is a share of the amount: 40 with a discount of 0.25 becomes 30. The sum is
    // rounded to a whole number, and `price` keeps its full amount for the next buyer.
    offer->SetAmount(KavelEngine::Mathf::RoundToInt((1.0f - discount) * static_cast<float>(loot->GetAmount())));
    return offer;
}

// --- Events -----------------------------------------------------------------

void Character::AddTurnEndedHandler(TurnEndedHandler* handler)
{
    AddTurnEnded(TurnEnded, handler);
}
void Character::RemoveTurnEndedHandler(TurnEndedHandler* handler)
{
    RemoveTurnEnded(TurnEnded, handler);
}
void Character::AddLootReceivedHandler(LootReceivedHandler* handler)
{
    CombineHandler(LootReceived, handler);
}
void Character::RemoveLootReceivedHandler(LootReceivedHandler* handler)
{
    RemoveHandler(LootReceived, handler);
}
void Character::AddStepStartedHandler(CharacterHandler* handler)
{
    CombineHandler(StepStarted, handler);
}
void Character::RemoveStepStartedHandler(CharacterHandler* handler)
{
    RemoveHandler(StepStarted, handler);
}
void Character::AddStepFinishedHandler(CharacterHandler* handler)
{
    CombineHandler(StepFinished, handler);
}
void Character::RemoveStepFinishedHandler(CharacterHandler* handler)
{
    RemoveHandler(StepFinished, handler);
}
void Character::AddDiedHandler(CharacterHandler* handler)
{
    CombineHandler(Died, handler);
}
void Character::RemoveDiedHandler(CharacterHandler* handler)
{
    RemoveHandler(Died, handler);
}
void Character::AddPropertyChangedHandler(PropertyChangedHandler* handler)
{
    CombineHandler(PropertyChanged, handler);
}
void Character::RemovePropertyChangedHandler(PropertyChangedHandler* handler)
{
    RemoveHandler(PropertyChanged, handler);
}

// --- Equipment --------------------------------------------------------------

void Character::SetSlot(int32_t slot, Equipment* value)
{
    // A reference into the array, so the assignment below changes the slot itself.
    Equipment*& held = (*srt::Checked(equipment))[slot];
    if (Equipment::op_Equality(value, held))
        return;
    // Stored before the looks and bonuses are updated, because RecalculateBonuses reads the array
    // and not `value`.
    held = value;
    // The first two slots may be worn without looks; the others need them.
    if (slot <= 1 ? CharacterAlive(appearance) : srt::Checked(appearance) != nullptr)
        appearance->ShowEquipment(slot, value);
    // The totals are rebuilt before the event, so listeners that look at `statBonus` find the new
    // piece counted or the old one gone.
    RecalculateBonuses();
    RaisePropertyChanged(names::kSlotProperties[slot], value);
}

// Equipment of either pair that finds no free slot is dropped on the tile;
// without a tile it is lost, with a warning.
void Character::ReceiveItem(Item* item)
{
    if (Equipment* piece = CharacterAs<Equipment>(item))
    {
        // Slots 0 and 1 take the main kinds, slots 2 and 3 all other equipment; a piece does not
        // move over to the other pair when its own is full.
        const int32_t first = piece->IsMainSlotKind() ? 0 : 2;
        if (equipment->data()[first] == nullptr)
            SetSlot(first, piece);
        else if (equipment->data()[first + 1] == nullptr)
            SetSlot(first + 1, piece);
        else if (CharacterAlive(tile))
            tile->DropItem(piece);
        else
            KavelEngine::Debug::LogWarning(
                srt::StringOps::Concat(srt::StringNew("No slot and no tile for the equipment of "), GetName()));
        // Asked after the piece has been placed, so a piece with id 76 that was just put on counts
        // at once.
        if (piece->IsMainSlotKind() && CharacterIsPlayer(this) && HasEquipment(76))
            if (WorldMap* map = GetWorldMap())
                map->RevealLocations(false);
        return;
    }
    if (Loot* loot = CharacterAs<Loot>(item))
    {
        // The stat is raised first, so LootReceived handlers already see the new amount.
        AddStat(loot->id, loot->GetAmount());
        if (LootReceived != nullptr)
            LootReceived->Invoke(loot);
    }
}

// The answer is a place within the pair, 0 or 1, and not a slot number: for a piece outside the
// main kinds with slot 2 filled and slot 3 empty it is 1. No item gives -1, and an item that is
// not equipment gives 0.
int32_t Character::GetFreeSlotFor(Item* item)
{
    if (item == nullptr)
        return -1;
    Equipment* piece = CharacterAs<Equipment>(item);
    if (piece == nullptr)
        return 0;
    const int32_t first = piece->IsMainSlotKind() ? 0 : 2;
    if (equipment->data()[first] == nullptr)
        return 0;
    if (equipment->data()[first + 1] == nullptr)
        return 1;
    // With both places taken, a main piece still gets place 0, while the other kinds get -1 for no
    // place.
    return piece->IsMainSlotKind() ? 0 : -1;
}

Equipment* Character::TakeEquipmentAt(int32_t index)
{
    // An index outside the array gives null, the same answer as an empty slot.
    if (index < 0 || index >= equipment->Length())
        return nullptr;
    // Read before SetSlot empties the slot. Clearing it through SetSlot also takes the piece off
    // the looks and out of the bonuses.
    Equipment* held = equipment->data()[index];
    if (index < kSlotCount)
        SetSlot(index, nullptr);
    return held;
}

// Index 0 is slot 2 and 1 is slot 3; any other index is an index error (a
// negative one would otherwise drop a main-slot piece and empty slot 3).
void Character::DropEquipmentAt(int32_t index)
{
    if (index < 0 || index > 1)
        srt::RaiseIndexOutOfRange();
    Equipment* held = (*srt::Checked(equipment))[index + 2];
    // An empty slot ends the call before a tile is needed.
    if (held == nullptr)
        return;
    srt::Checked(tile)->DropItem(held);
    if (CharacterIsPlayer(this))
        SoundPlayer::PlayClip(21, 1.0f, 1.0f);
    SetSlot(index != 0 ? 3 : 2, nullptr);
}

Equipment* Character::FindEquipment(int32_t id)
{
    // Compares ids, not objects, and the lowest slot wins when two pieces share an id.
    for (int32_t slot = 0; slot < kSlotCount; ++slot)
        if (Equipment* piece = equipment->data()[slot]; piece != nullptr && piece->id == id)
            return piece;
    return nullptr;
}

void Character::SetOwnYearsDrained(int32_t value)
{
    ownYearsDrained = value;
    // The value shows up in the totals for type 7 alone; for other types it is stored without
    // effect on them.
    RecalculateBonuses();
}

// A type-7 character drains its own years plus what it wears; every other
// character exactly what it wears.
void Character::RecalculateBonuses()
{
    // A new object is filled and put in place at the end, so `statBonus` does not show half-built
    // totals, and code still holding the previous object keeps the old numbers.
    auto* totals = kvapi::NewObject<StatBonus>();
    totals->yearsDrained = characterType == 7 ? ownYearsDrained : 0;
    for (int32_t slot = 0; slot < kSlotCount; ++slot)
    {
        Equipment* e = equipment->data()[slot];
        if (e == nullptr)
            continue;
        // Numbers add up and flags are joined by "or": two pieces with a price discount of 0.25
        // give 0.5, and a single piece with `canEnterWater` is enough. A new bonus field needs a
        // line here, or wearing the piece has no effect on the totals.
        totals->specialCount += e->specialCount;
        totals->canEnterWater = totals->canEnterWater || e->canEnterWater;
        totals->enterAnyLocation = totals->enterAnyLocation || e->enterAnyLocation;
        totals->attackProof = totals->attackProof || e->attackProof;
        totals->goldTakenOnWin += e->goldTakenOnWin;
        totals->equipmentTakeChance += e->equipmentTakeChance;
        totals->yearsDrained += e->yearsDrained;
        totals->fleePenaltyDiscount += e->fleePenaltyDiscount;
        totals->fightScoreBonus += e->fightScoreBonus;
        totals->tileLootBonusA += e->tileLootBonusA;
        totals->scoreLootBonus += e->scoreLootBonus;
        totals->yearsTakenOnWin += e->yearsTakenOnWin;
        totals->killScoreBonus += e->killScoreBonus;
        totals->sellBonus += e->sellBonus;
        totals->priceDiscount += e->priceDiscount;
        totals->actionFlagA = totals->actionFlagA || e->actionFlagA;
        totals->actionFlagB = totals->actionFlagB || e->actionFlagB;
        totals->tileLootBonusB += e->tileLootBonusB;
        totals->extraStrikeChance += e->extraStrikeChance;
    }
    statBonus = totals;
    // Runs after `statBonus` is replaced, so the player's move is planned with the new totals.
    if (CharacterIsPlayer(this) && CharacterAlive(mover))
        mover->PlanMove(0, true);
}

// --- Turns, steps, animation and death --------------------------------------

void Character::EndTurn()
{
    RaiseTurnEnded(TurnEnded, this);
}

// A character whose years ran out after it was queued ends its turn at
// once, so that the queue goes on.
void Character::TakeTurn_impl()
{
    if (IsOutOfYears())
    {
        CharacterLog("Turn skipped, out of years: ", this);
        EndTurn();
        return;
    }
    CharacterLog("Turn of ", this);
    // Created once and kept, since OnDialogOpenChanged must remove the same handler it was added
    // as.
    if (dialogHandler == nullptr)
        dialogHandler = CharacterBound<OpenChangedHandler>(this, "OnDialogOpenChanged", 1);
    DialogManager* dialogs = srt::Checked(MainGameController::GetInstance())->GetDialogManager();
    srt::Checked(dialogs)->AddOpenChangedHandler(dialogHandler);
    dialogs->Open(DialogId::Fight, this);
    // Without a fight panel to open the encounter is over at once, rather
    // than leaving the queue waiting for a close that never comes.
    if (!dialogs->IsOpen())
        OnDialogOpenChanged(false);
}

void Character::OnDialogOpenChanged(bool open)
{
    // The opening of the dialog is of no interest; the turn goes on when it closes.
    if (open)
        return;
    MainGameController* game = srt::Checked(MainGameController::GetInstance());
    // Taken off first, so that dialogs closed later, outside this turn, do not start another round
    // of steps.
    srt::Checked(game->GetDialogManager())->RemoveOpenChangedHandler(dialogHandler);
    Character* player = srt::Checked(game->GetPlayerCharacter());
    pendingSteps = 0;
    // Both walkers report to this character, whose turn it is, also when the one arriving is the
    // player.
    if (walkerHandler == nullptr)
        walkerHandler = CharacterBound<CharacterHandler>(this, "OnWalkerStepFinished", 1);
    // Every walker is counted before the first one starts: a jump finishes
    // inside its TakeStep, and counting as they start would end the turn
    // there, and again when the other walker arrives.
    Character* walkers[] = {this, player};
    // Remembers who was counted, so the second loop starts exactly those, even if the first step
    // changes the next tile of the other.
    bool walks[2] = {};
    for (int i = 0; i < 2; ++i)
    {
        Character* walker = walkers[i];
        // A walker that is out of years or whose next tile is its own has no step to wait for. If
        // only the player moves, `pendingSteps` is 1.
        walks[i] = !walker->IsOutOfYears() && srt::Checked(walker->mover)->GetNextTile() != walker->tile;
        if (walks[i])
        {
            ++pendingSteps;
            walker->AddStepFinishedHandler(walkerHandler);
        }
    }
    // No StepFinished will come when nobody walks, so the turn has to end here.
    if (pendingSteps <= 0)
    {
        EndTurn();
        return;
    }
    for (int i = 0; i < 2; ++i)
        if (walks[i])
            walkers[i]->TakeStep();
}

void Character::OnWalkerStepFinished(Character* walker)
{
    srt::Checked(walker)->RemoveStepFinishedHandler(walkerHandler);
    // With two walkers the first arrival sees 2 and leaves 1, and the second sees 1 and ends the
    // turn. Each walker is unsubscribed on arrival, so its later steps do not count here.
    const int32_t before = pendingSteps--;
    if (before <= 1)
        EndTurn();
}

void Character::RaiseStep(CharacterHandler* event)
{
    if (event != nullptr)
        event->Invoke(this);
}

void Character::TakeStep()
{
    // Stops a walk still under way, or two routines would move the transform at once.
    if (walkRoutine != nullptr)
    {
        StopCoroutine(walkRoutine);
        walkRoutine = nullptr;
    }
    RaiseStep(StepStarted);
    CharacterMover* own = srt::Checked(mover);
    MapTile* next = own->GetNextTile();
    Ref<KavelEngine::GameObject> self = get_gameObject();
    // The player is shown at every step. Others are shown if the tile they leave or the one they
    // enter is active, so a character walking out of or into view is seen doing so.
    if (CharacterIsPlayer(this))
        self->SetActive(true);
    else if (CharacterAlive(tile) && tile->get_gameObject()->get_activeSelf())
        self->SetActive(true);
    else
        self->SetActive(CharacterAlive(next) && next->get_gameObject()->get_activeSelf());

    // A TileKindWanderer relocates by jumping, so it is kept out of the walking branch.
    auto* relocating = CharacterAs<TileKindWanderer>(own);
    // Only a visible character walks, as a coroutine needs an active object. A hidden one, or one
    // that stays, takes the immediate path below.
    if (relocating == nullptr && next != nullptr && next != tile && self->get_activeSelf())
    {
        if (flipRoot != nullptr)
        {
            const float x = flipRoot->get_transform()->get_localScale().x;
            const float nextX = next->get_transform()->get_position().x;
            const float hereX = get_transform()->get_position().x;
            // A positive scale faces left, so a target further right turns the character right and
            // the reverse. With an equal x, as in a purely vertical step, the facing stays.
            if (x > 0.0f && nextX > hereX)
                SetFacing(false);
            else if (x < 0.0f && nextX < hereX)
                SetFacing(true);
        }
        walkRoutine = StartCoroutine(WalkRoutine());
        // StepFinished is left to WalkRoutine, which raises it on arrival; falling through would
        // announce the step too early and move the character at once.
        return;
    }
    if (next != nullptr)
    {
        // The effect plays on both tiles and has to come before SetTile, after which `tile` is
        // already the new one.
        if (relocating != nullptr && relocating->IsCountdownFull())
        {
            srt::String* key = srt::StringNew(names::kRelocateAnimation);
            if (CharacterAlive(tile))
                tile->SpawnEffect(key, true, 1.5f);
            next->SpawnEffect(key, true, 1.5f);
        }
        SetTile(next);
        get_transform()->set_position(next->get_transform()->get_position());
    }
    // Raised even when there is no next tile, because OnDialogOpenChanged may be waiting for this
    // step to end its turn.
    RaiseStep(StepFinished);
}

// The tile changes only on arrival, so `tile` is the old one during the walk.
srt::Enumerator Character::WalkRoutine()
{
    if (CharacterIsPlayer(this))
        SoundPlayer::PlayClip10Or11();
    // Start and target are fixed before the first frame, so every frame interpolates between the
    // same two points.
    const Vector3 start = get_transform()->get_position();
    const Vector3 target = srt::Checked(srt::Checked(mover)->GetNextTile())->get_transform()->get_position();
    const float startTime = KavelEngine::Time::get_time();
    SetWalking(true);
    while (Vector3::op_Inequality(get_transform()->get_position(), target))
    {
        co_yield nullptr;
        // The share of the walking time that has passed, so a quarter of kWalkSeconds gives 0.25.
        // Using the clock keeps the duration the same at any frame rate.
        const float t = (KavelEngine::Time::get_time() - startTime) / kWalkSeconds;
        get_transform()->set_position(Vector3::Lerp(start, target, t));
    }
    // The loop ends within the comparison's tolerance of the target, where
    // the clock's rounding puts it: the walk ends on the target itself.
    get_transform()->set_position(target);
    // Cleared before the events below: a StepFinished handler may start the next step, and
    // TakeStep would otherwise try to stop this routine.
    walkRoutine = nullptr;
    SetWalking(false);
    SetTile(mover->GetNextTile());
    // Comes last, when position, animation and tile are settled, since handlers may end the turn
    // from here.
    RaiseStep(StepFinished);
}

void Character::SetTile(MapTile* newTile)
{
    // Setting the same tile again must not remove and re-add the occupant. Null is allowed and
    // leaves the character on no tile; moving the transform is up to the caller.
    if (newTile == tile)
        return;
    if (CharacterAlive(tile))
        tile->RemoveOccupant(this);
    // Changed between leaving and entering, so the new tile's AddOccupant meets a character that
    // already points to it.
    tile = newTile;
    if (CharacterAlive(newTile))
        newTile->AddOccupant(this, false, true);
}

// The art faces left; a negative x scale of the flip root mirrors it.
void Character::SetFacing(bool left)
{
    if (flipRoot == nullptr)
        return;
    Ref<KavelEngine::Transform> root = flipRoot->get_transform();
    const Vector3 scale = root->get_localScale();
    // Flips only when the sign is wrong: at x = 1 a call for left changes nothing, and a call for
    // right gives -1. The size of the scale is kept.
    if ((left && scale.x < 0.0f) || (!left && scale.x > 0.0f))
        root->set_localScale(Vector3{-scale.x, scale.y, 0.0f});
}

bool Character::IsFacingLeft()
{
    return flipRoot != nullptr && flipRoot->get_transform()->get_localScale().x > 0.0f;
}

bool Character::IsWalking()
{
    return CharacterAnimator::GetBool(animator.object(), srt::StringNew(names::kWalkingParameter));
}

void Character::SetWalking(bool value)
{
    // Before the animator is ready the value is dropped, not kept for later.
    if (CharacterAnimator::IsInitialized(animator.object()))
        CharacterAnimator::SetBool(animator.object(), srt::StringNew(names::kWalkingParameter), value);
}

void Character::SetAnimatorTrigger(srt::String* trigger)
{
    if (CharacterAnimator::IsInitialized(animator.object()))
        CharacterAnimator::SetTrigger(animator.object(), trigger);
}
void Character::SetAnimatorTriggerA()
{
    SetAnimatorTrigger(srt::StringNew(names::kTriggerA));
}
void Character::SetAnimatorTriggerB()
{
    SetAnimatorTrigger(srt::StringNew(names::kTriggerB));
}
void Character::SetAnimatorTriggerC()
{
    SetAnimatorTrigger(srt::StringNew(names::kTriggerC));
}

// The tile's aging object (the tile objects' lifespans) loses the drained
// years.
void Character::DrainYearsAtTile()
{
    // Whatever happens, each path through this method ends the turn once; a new early return needs
    // its own EndTurn.
    const int32_t drained = statBonus != nullptr ? statBonus->yearsDrained : 0;
    if (drained == 0 || !CharacterAlive(tile))
    {
        EndTurn();
        return;
    }
    // This is the lifespan on the tile's object, not the character's own `lifespan`.
    auto* aging = static_cast<Lifespan*>(tile->GetComponent<Lifespan>().object());
    if (!CharacterAlive(aging))
    {
        EndTurn();
        return;
    }
    if (WorldMap* map = GetWorldMap())
        map->RevealTile(GetGridPosition());
    SetAnimatorTriggerB();
    SoundPlayer::PlayClip(8, 0.2f, 1.0f);
    // The drain lowers the total: 10 years with 3 drained become 7.
    aging->SetTotalYears(aging->GetTotalYears() - drained);
    EndTurn();
}

void Character::Die_impl()
{
    if (animator != nullptr)
        CharacterAnimator::Stop(animator.object());
    if (CharacterAlive(appearance))
        appearance->set_enabled(false);
    // Raised before the fade, while the character and its object still exist for the handlers to
    // use.
    RaiseStep(Died);
    // The fade is a coroutine and needs an active object. A hidden character skips it and is put
    // down for destruction directly; the player is not destroyed in either case.
    if (get_gameObject()->get_activeInHierarchy())
    {
        (void)StartCoroutine(DeathFadeRoutine());
        return;
    }
    if (!CharacterIsPlayer(this))
        srt::Checked(MainGameController::GetInstance())->AddYearChangedHandler(DestroyHandler());
}

// One delegate for adding and removing, created on first use, so DestroyOnYearChange can take off
// what Die or the fade put on.
YearChangedHandler* Character::DestroyHandler()
{
    if (destroyHandler == nullptr)
        destroyHandler = CharacterBound<YearChangedHandler>(this, "DestroyOnYearChange", 1);
    return destroyHandler;
}

srt::Enumerator Character::DeathFadeRoutine()
{
    const float startTime = KavelEngine::Time::get_time();
    SpriteGroup* group = srt::Checked(spriteGroup);
    bool first = true;
    for (;;)
    {
        // Alpha falls from 1 to 0 over one second: after 0.25 seconds it is 0.75. The first pass
        // leaves it alone, so a group that is already invisible finishes without waiting a frame.
        if (!first)
            group->SetAlpha(KavelEngine::Mathf::Lerp(1.0f, 0.0f, KavelEngine::Time::get_time() - startTime));
        first = false;
        // The exact comparison counts on Lerp giving precisely 0 once the second is over.
        if (group->GetAlpha() == 0.0f)
            break;
        co_yield nullptr;
    }
    // The faded object stays until the year changes, so code that still refers to the dead
    // character in this year finds it.
    if (!CharacterIsPlayer(this))
        srt::Checked(MainGameController::GetInstance())->AddYearChangedHandler(DestroyHandler());
}

void Character::DestroyOnYearChange(int32_t)
{
    // Unsubscribes first, so a later year does not call this character again.
    if (MainGameController* game = MainGameController::GetInstance())
        game->RemoveYearChangedHandler(DestroyHandler());
    // The delegate can outlive the engine object, for instance after a scene change, so the
    // character checks that it still exists before destroying itself.
    if (Ref<Character>(this) != nullptr)
        KavelEngine::Object::Destroy(get_gameObject().object());
}

void Character::OnLifespanDepleted(Lifespan* depleted)
{
    // Taken off before dying, so a further change of the years does not make the character die
    // twice.
    srt::Checked(depleted)->RemoveDepletedHandler(depletedHandler);
    CharacterLog("Out of years: ", this);
    Die();
}
} // namespace kvgame
