/*
 * Builds characters through a replaceable factory pointer and gives the turn queue, the tile map
 * and event listeners one type to work with. The queue enters through CanAct and StartTurn, which
 * forward to the overridable HasYearsLeft and TakeTurn, so a derived kind changes its turn without
 * the queue knowing. Simple properties are read and stored inline, while slot writes funnel into
 * SetSlot and the tile is changed through SetTile. The include at the bottom has to stay below the
 * class, because a derived class needs its base to be complete.
 */
#pragma once

#include "Game/Characters/CharacterAppearance.h"
#include "Game/Core/TurnTaker.h"
#include "Game/World/GridCoord.h"
#include "Platform/ScriptRuntime/Enumerator.h"
#include "Platform/ScriptRuntime/IO.h"
#include "ScriptAPI/Core/Binding.h"
#include "ScriptAPI/Core/Coroutine.h"
#include "ScriptAPI/Core/MonoBehaviour.h"
#include "ScriptAPI/Math/Color.h"
#include "ScriptAPI/Math/Vector3.h"
#include "ScriptAPI/Rendering/Renderer.h"

#include <cstdint>

namespace kvgame
{
// Forward declarations are enough while this header handles these types only through pointers. An
// inline body added here that reaches into one of them, such as a getter reading a Lifespan field,
// would need that type's full definition and could create an include cycle.
struct Character;
struct CharacterMover;
struct Equipment;
struct Item;
struct Loot;
struct Lifespan;
struct MainGameController;
struct MapTile;
struct TownTile;
struct PropertyChangedHandler;
struct SpriteGroup;
struct StatBonus;
struct WorldMap;
struct YearChangedHandler;
struct YearsLeftChangedHandler;
struct LifespanHandler;
struct OpenChangedHandler;
struct MessageBoxButtonHandler;

// A character's events that carry the character.
struct CharacterHandler : srt::MulticastDelegate
{
    KV_CLASS(CharacterHandler);
    void Invoke(Character* character);
};

// Raised with the loot a character received.
struct LootReceivedHandler : srt::MulticastDelegate
{
    KV_CLASS(LootReceivedHandler);
    void Invoke(Loot* loot);
};

// The animator's members the character drives, reached by their scripting
// names until the script-side animator class lands.
struct CharacterAnimator
{
    // The engine binds no Animator for scripts yet, so these calls are
    // resolved when made instead of being declared with the program's
    // bindings (whose player check requires every declared one to resolve);
    // a call that finds nothing raises MissingMethodException as a declared
    // wrapper would.
    template <class F> static F* Resolve(const char* scriptingName)
    {
        // The lookup is repeated on every call, since nothing is cached here. F is the plain
        // function type, and the caller must spell it exactly as the engine side defines it,
        // because the name is the only other thing passed to the lookup.
        F* function = srt::ResolveInternalCall<F>(scriptingName);
        if (function == nullptr)
            kvapi::RaiseMissingBinding(scriptingName);
        // Reached with a null pointer only if the raise above were to return, so callers use the
        // result without a null test of their own.
        return function;
    }
    // These wrappers are static and keep no state: the component to act on is passed each time. It
    // is typed as the general Component because there is no animator class to name yet.
    static bool IsInitialized(KavelEngine::Component* animator);
    static bool GetBool(KavelEngine::Component* animator, srt::String* name);
    static void SetBool(KavelEngine::Component* animator, srt::String* name, bool value);
    static void SetTrigger(KavelEngine::Component* animator, srt::String* name);
    static float CurrentStateLength(KavelEngine::Component* animator);
    static void SetTime(KavelEngine::Component* animator, double seconds);
    static void Stop(KavelEngine::Component* animator);
};

// Every person on the map: its stats, four equipment slots summed into one
// bonus record, a lifespan, a mover choosing its next tile, its steps and
// its encounter turn with the player.
struct Character : KavelEngine::MonoBehaviour
{
    KV_CLASS(Character);
    static constexpr float kWalkSeconds = 0.3f;
    // Tied to GetSlot0 to GetSlot3 and their setters, which spell out the indices 0 to 3. Changing
    // the count means changing those accessors as well.
    static constexpr int32_t kSlotCount = 4;
    bool initialized;
    KavelEngine::Vector2 stageSize;
    bool isBoss;
    int32_t voice;
    int32_t score;
    int32_t gold;
    int32_t power;
    int32_t attack;
    int32_t defense;
    int32_t gender;
    MainGameController* controller;
    KavelEngine::Ref<KavelEngine::Component> animator;
    KavelEngine::Ref<KavelEngine::GameObject> flipRoot;
    KavelEngine::Coroutine* walkRoutine;
    MapTile* tile;
    int32_t pendingSteps;
    LootReceivedHandler* LootReceived;
    // StepStarted, StepFinished and Died share one handler type whose only argument is the
    // character. A handler added to more than one of them cannot tell from its argument which
    // event fired.
    CharacterHandler* StepStarted;
    CharacterHandler* StepFinished;
    CharacterHandler* Died;
    TurnEndedHandler* TurnEnded;
    PropertyChangedHandler* PropertyChanged;
    bool isMonster;
    bool headingForTarget;
    int32_t characterType;
    StatBonus* statBonus;
    srt::Array<Equipment*>* equipment;
    Item* price;
    int32_t arrivalYear;
    int32_t rank;
    SpriteGroup* spriteGroup;
    CharacterAppearance* appearance;
    Lifespan* lifespan;
    CharacterMover* mover;
    // A type-7 character's own drain, kept apart from what it wears.
    int32_t ownYearsDrained;
    // Handlers bound to this character, made once.
    YearsLeftChangedHandler* yearsLeftHandler;
    LifespanHandler* depletedHandler;
    OpenChangedHandler* dialogHandler;
    CharacterHandler* walkerHandler;
    YearChangedHandler* destroyHandler;

    // Makes a new character of a kind at a level; the character factory
    // fills it in. Null: nothing is made.
    using CharacterFactory = Character* (*)(int32_t kind, int32_t level);
    static Character* MakeFactoryCharacter(int32_t kind, int32_t level);
    // An inline static has one instance for the whole program, so replacing the pointer affects
    // every later CreateCharacter call. The alias and MakeFactoryCharacter must stay declared
    // above it, because the initializer of a static member cannot see names declared further down
    // in the class.
    static inline CharacterFactory s_Factory = &MakeFactoryCharacter;
    static Character* CreateCharacter(int32_t kind, int32_t level)
    {
        // Null comes back both when no factory is set and when the factory makes nothing, so
        // callers must test the result before using it.
        return s_Factory != nullptr ? s_Factory(kind, level) : nullptr;
    }

    void ctor();

    // The overridable slots, in order.
    int32_t GetSortingOrder_impl();
    void SetSortingOrder_impl(int32_t order);
    KavelEngine::Color GetHairColor_impl();
    void SetHairColor_impl(KavelEngine::Color color);
    void Awake_impl();
    void Initialize_impl();
    void Start_impl();
    void OnYearsLeftChanged_impl(int32_t yearsLeft);
    void Die_impl();
    // The default answer is the exact opposite of IsOutOfYears. Only this question is an
    // overridable slot, so a derived kind that overrides it can make the two disagree.
    bool HasYearsLeft_impl() { return !IsOutOfYears(); }
    void TakeTurn_impl();
    KavelEngine::GameObject* CloneVisual_impl();
    // A binary stream carries no field names, so each Save and Load pair must agree on the order
    // and width of what it handles. Only the loading side is given a version.
    void SaveRecord_impl(srt::BinaryWriter* writer);
    void LoadRecord_impl(srt::BinaryReader* reader, int32_t version);
    void SaveState_impl(srt::BinaryWriter* writer);
    void LoadState_impl(srt::BinaryReader* reader, int32_t version);
    // Each entry lists the return type, the name, the typed parameters and then the bare argument
    // names. A changed signature has to be edited in the matching _impl declaration and in both
    // lists here.
    KV_VIRTUAL(int32_t, GetSortingOrder, (), ());
    KV_VIRTUAL(void, SetSortingOrder, (int32_t order), (order));
    KV_VIRTUAL(KavelEngine::Color, GetHairColor, (), ());
    KV_VIRTUAL(void, SetHairColor, (KavelEngine::Color color), (color));
    KV_VIRTUAL(void, Awake, (), ());
    KV_VIRTUAL(void, Initialize, (), ());
    KV_VIRTUAL(void, Start, (), ());
    KV_VIRTUAL(void, OnYearsLeftChanged, (int32_t yearsLeft), (yearsLeft));
    KV_VIRTUAL(void, Die, (), ());
    KV_VIRTUAL(bool, HasYearsLeft, (), ());
    KV_VIRTUAL(void, TakeTurn, (), ());
    KV_VIRTUAL(KavelEngine::GameObject*, CloneVisual, (), ());
    KV_VIRTUAL(void, SaveRecord, (srt::BinaryWriter * writer), (writer));
    KV_VIRTUAL(void, LoadRecord, (srt::BinaryReader * reader, int32_t version), (reader, version));
    KV_VIRTUAL(void, SaveState, (srt::BinaryWriter * writer), (writer));
    KV_VIRTUAL(void, LoadState, (srt::BinaryReader * reader, int32_t version), (reader, version));

    // The turn taker: the queue's can-act and start-turn slots.
    bool CanAct() { return HasYearsLeft(); }
    // Returns nothing, so the caller learns nothing about the end of the turn from this call.
    // Interest in that is registered through AddTurnEndedHandler.
    void StartTurn() { TakeTurn(); }
    void AddTurnEndedHandler(TurnEndedHandler* handler);
    void RemoveTurnEndedHandler(TurnEndedHandler* handler);

    // State and lifecycle.
    void EnsureInitialized();
    void SubscribeToLifespan();
    void ApplyHolidayOutfit();
    WorldMap* GetWorldMap();
    GridCoord GetGridPosition();
    bool IsOutOfYears();
    int32_t GetAge();
    void RefreshMover();

    // Accessors.
    int32_t GetScore() { return score; }
    int32_t GetGold() { return gold; }
    int32_t GetPower() { return power; }
    int32_t GetAttack() { return attack; }
    int32_t GetDefense() { return defense; }
    int32_t GetGender() { return gender; }
    void SetScore(int32_t value);
    void SetGold(int32_t value);
    void SetPower(int32_t value);
    void SetAttack(int32_t value);
    void SetDefense(int32_t value);
    void SetGender(int32_t value);
    srt::String* GetName();
    void SetName(srt::String* value);
    MapTile* GetTile() { return tile; }
    bool IsMonster() { return isMonster; }
    // The inline setters from here to SetMover just store the value. They raise no PropertyChanged
    // and recompute nothing, so a caller that needs such effects must trigger them itself.
    void SetMonster(bool value) { isMonster = value; }
    bool IsHeadingForTarget() { return headingForTarget; }
    void SetHeadingForTarget(bool value) { headingForTarget = value; }
    int32_t GetCharacterType() { return characterType; }
    void SetCharacterType(int32_t value) { characterType = value; }
    StatBonus* GetStatBonus() { return statBonus; }
    void SetStatBonus(StatBonus* value) { statBonus = value; }
    srt::Array<Equipment*>* GetEquipment() { return equipment; }
    // Swaps the whole array without calling RecalculateBonuses, unlike a helper that would keep
    // the sum in step, so statBonus still describes the previous array right after this call.
    void SetEquipment(srt::Array<Equipment*>* value) { equipment = value; }
    Item* GetPrice() { return price; }
    void SetPrice(Item* value) { price = value; }
    int32_t GetArrivalYear() { return arrivalYear; }
    void SetArrivalYear(int32_t value) { arrivalYear = value; }
    int32_t GetRank() { return rank; }
    void SetRank(int32_t value) { rank = value; }
    SpriteGroup* GetSpriteGroup() { return spriteGroup; }
    void SetSpriteGroup(SpriteGroup* value) { spriteGroup = value; }
    CharacterAppearance* GetAppearance() { return appearance; }
    void SetAppearance(CharacterAppearance* value) { appearance = value; }
    Lifespan* GetLifespan() { return lifespan; }
    // Replaces the pointer only. SubscribeToLifespan is a separate call, and this setter does not
    // make it.
    void SetLifespan(Lifespan* value) { lifespan = value; }
    CharacterMover* GetMover() { return mover; }
    void SetMover(CharacterMover* value) { mover = value; }
    void SetOwnYearsDrained(int32_t value);

    // Stats and notifications.
    void RaisePropertyChanged(const char* property, srt::Object* value);
    void NotifyAllProperties();
    int32_t GetStat(int32_t kind);
    void AddStat(int32_t kind, int32_t amount);
    bool CanAfford(Item* item);
    bool Pay(Item* item);
    srt::String* GetRankTitle();
    // Ranks below 2 are worth 0; without that test rank 0 would give -500. From there each rank
    // adds 500: rank 2 gives 500 * 1 = 500 and rank 5 gives 500 * 4 = 2000. The product fits in 32
    // bits up to rank 4294968.
    int32_t GetRankValue() { return rank >= 2 ? 500 * (rank - 1) : 0; }
    Item* GetPriceFor(Character* buyer);

    // Events.
    void AddLootReceivedHandler(LootReceivedHandler* handler);
    void RemoveLootReceivedHandler(LootReceivedHandler* handler);
    void AddStepStartedHandler(CharacterHandler* handler);
    void RemoveStepStartedHandler(CharacterHandler* handler);
    void AddStepFinishedHandler(CharacterHandler* handler);
    void RemoveStepFinishedHandler(CharacterHandler* handler);
    void AddDiedHandler(CharacterHandler* handler);
    void RemoveDiedHandler(CharacterHandler* handler);
    void AddPropertyChangedHandler(PropertyChangedHandler* handler);
    void RemovePropertyChangedHandler(PropertyChangedHandler* handler);

    // Equipment.
    Equipment* GetSlot0() { return (*srt::Checked(equipment))[0]; }
    Equipment* GetSlot1() { return (*srt::Checked(equipment))[1]; }
    Equipment* GetSlot2() { return (*srt::Checked(equipment))[2]; }
    Equipment* GetSlot3() { return (*srt::Checked(equipment))[3]; }
    // The numbered setters differ only in the index they hand to SetSlot, so behaviour common to
    // all slot changes belongs there and not here.
    void SetSlot0(Equipment* value) { SetSlot(0, value); }
    void SetSlot1(Equipment* value) { SetSlot(1, value); }
    void SetSlot2(Equipment* value) { SetSlot(2, value); }
    void SetSlot3(Equipment* value) { SetSlot(3, value); }
    void SetSlot(int32_t slot, Equipment* value);
    void ReceiveItem(Item* item);
    int32_t GetFreeSlotFor(Item* item);
    Equipment* TakeEquipmentAt(int32_t index);
    void DropEquipmentAt(int32_t index);
    Equipment* FindEquipment(int32_t id);
    // Relies on FindEquipment returning null for an id that is not found. Code that also needs the
    // piece itself should call FindEquipment once and test the result, which avoids a second
    // search.
    bool HasEquipment(int32_t id) { return FindEquipment(id) != nullptr; }
    void RecalculateBonuses();

    // Turns, steps, animation and death.
    void EndTurn();
    void OnDialogOpenChanged(bool open);
    // Takes a character as its single argument, the same shape as CharacterHandler. The walker is
    // passed in separately from this object, so the two must not be assumed to be the same.
    void OnWalkerStepFinished(Character* walker);
    void TakeStep();
    void SetTile(MapTile* newTile);
    void SetFacing(bool left);
    bool IsFacingLeft();
    bool IsWalking();
    void SetWalking(bool value);
    void SetAnimatorTrigger(srt::String* trigger);
    void SetAnimatorTriggerA();
    void SetAnimatorTriggerB();
    void SetAnimatorTriggerC();
    void DrainYearsAtTile();
    void DestroyOnYearChange(int32_t year);
    void OnLifespanDepleted(Lifespan* depleted);
    // Both routines hand back an enumerator for something else to advance, so a caller must not
    // assume that the walk or the fade is over when the call returns.
    srt::Enumerator WalkRoutine();
    srt::Enumerator DeathFadeRoutine();

private:
    // The field comes in by reference, so one body can update whichever stat member it is given.
    // The property name has the same type that RaisePropertyChanged accepts, and it must match the
    // field passed beside it, since nothing in the signature ties the two together.
    void SetStat(int32_t& field, int32_t value, const char* property);
    void RaiseStep(CharacterHandler* event);
    YearChangedHandler* DestroyHandler();
};

} // namespace kvgame

// Every user of a character may test for the player's class; it derives
// from the growing character, whose header brings it in turn.
#include "Game/Characters/GrowingCharacter.h"
