#pragma once

#include "Game/Ui/StagePanel.h"
#include "ScriptAPI/Math/Color.h"
#include "ScriptAPI/Math/Vector2.h"

#include <cstdint>

namespace KavelEngine
{
struct AudioClip;
struct AudioSource;
struct Coroutine;
struct GameObject;
} // namespace KavelEngine

namespace kvgame
{
struct CameraShake;
struct Character;
struct CountWidgetList;
struct Equipment;
struct Item;
struct Loot;

// Raised with the opponent a fight killed.
struct OpponentHandler : srt::MulticastDelegate
{
    KV_CLASS(OpponentHandler);
    void Invoke(Character* opponent);
};

// The verdict of the stakes: 2 or more is an advantage, 1 an even match,
// 0 a disadvantage.
int32_t FightPowerRatio(int32_t playerPower, int32_t opponentPower);
// The bonus range a worn piece gives a fighter for stat kind 3, 4 or 6;
// false when it gives none there (an empty slot, a restricted piece off its
// tile class, a range of (0, 0)).
bool FightBonusRange(Character* character, int32_t kind, Equipment* piece, int32_t& low, int32_t& high);
// The score a flee costs: never positive.
int32_t FightFleePenalty(int32_t score, float discount);

// The stage on which the player meets another character, dialog 2: the
// stakes, then the fight or the flee, then both go back to the map.
struct FightPanel : StagePanel
{
    KV_CLASS(FightPanel);
    KavelEngine::Vector2 playerFightPoint;
    KavelEngine::Vector2 markerA;
    Character* opponent;
    KavelEngine::Vector2 opponentEntryPoint;
    KavelEngine::Vector2 markerB;
    KavelEngine::Vector2 opponentFightPoint;
    KavelEngine::Vector2 markerC;
    KavelEngine::Component* playerYearsView;
    KavelEngine::Behaviour* playerLabel;
    KavelEngine::Behaviour* opponentLabel;
    KavelEngine::Component* opponentYearsView;
    KavelEngine::Component* verdictText;
    KavelEngine::Behaviour* verdictBounce;
    KavelEngine::Component* resultText;
    KavelEngine::GameObject* stakesGroup;
    KavelEngine::Behaviour* penaltyLabel;
    KavelEngine::GameObject* fightButton;
    Loot* fleePenalty;
    CameraShake* cameraShake;
    CountWidgetList* playerPowerRows;
    CountWidgetList* playerAttackRows;
    CountWidgetList* playerDefenseRows;
    CountWidgetList* opponentPowerRows;
    CountWidgetList* opponentAttackRows;
    CountWidgetList* opponentDefenseRows;
    KavelEngine::Transform* opponentSavedParent;
    KavelEngine::Vector2 opponentSavedPosition;
    int32_t opponentSavedLayer;
    int32_t opponentSavedSortingLayer;
    int32_t opponentSavedSortingOrder;
    bool opponentSavedFacing;
    KavelEngine::Color strongColour;
    KavelEngine::Color evenColour;
    KavelEngine::Color weakColour;
    KavelEngine::AudioSource* audioSource;
    srt::Array<KavelEngine::AudioClip*>* hitClips;
    KavelEngine::GameObject* fleeButton;
    KavelEngine::Coroutine* introRoutine;
    PanelEventHandler* FightStarted;
    PanelEventHandler* Attacked;
    PanelEventHandler* FleeRequested;
    OpponentHandler* OpponentKilled;
    bool firstFightRigged;
    bool canFlee;

    void ctor();
    void Awake();
    void Prepare_impl();
    void Show_impl(srt::Object* value);
    void OnOpened_impl() {}
    void ReleaseCharacters_impl();
    void ClearHandlers_impl();
    void DefaultAction_impl() { Fight(); }

    void Fight();
    void OnFightButton() { Fight(); }
    void Flee();
    Character* GetOpponent() { return opponent; }
    Loot* GetFleePenalty() { return fleePenalty; }
    KavelEngine::Behaviour* GetPlayerLabel() { return playerLabel; }
    KavelEngine::GameObject* GetFightButton() { return fightButton; }
    bool IsFirstFightRigged() { return firstFightRigged; }
    void SetFirstFightRigged(bool value) { firstFightRigged = value; }
    bool CanFlee() { return canFlee; }
    void SetCanFlee(bool value) { canFlee = value; }
    void AddFightStartedHandler(PanelEventHandler* handler);
    void RemoveFightStartedHandler(PanelEventHandler* handler);
    void AddAttackedHandler(PanelEventHandler* handler);
    void RemoveAttackedHandler(PanelEventHandler* handler);
    void AddFleeRequestedHandler(PanelEventHandler* handler);
    void RemoveFleeRequestedHandler(PanelEventHandler* handler);
    void AddOpponentKilledHandler(OpponentHandler* handler);
    void RemoveOpponentKilledHandler(OpponentHandler* handler);
    static void AddEquipmentBonusRows(Character* character, int32_t kind, CountWidgetList* rows);

    srt::Enumerator IntroRoutine();
    srt::Enumerator FleeRoutine();
    srt::Enumerator FightRoutine();

private:
    void ShowLabel(KavelEngine::Behaviour* label, int32_t kind, int32_t value);
    // A reward handed from the loser to a winner that is not the player: its
    // icon flies from the loser to the winner before the winner takes it.
    srt::Enumerator HandToWinner(Character* winner, Character* loser, Item* item, int32_t clip);
};

void RegisterFightPanel(srt::ImageBuilder& image);
} // namespace kvgame
