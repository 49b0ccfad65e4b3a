#pragma once

#include "Game/Core/TurnTaker.h"
#include "Platform/ScriptRuntime/Collections.h"
#include "Platform/ScriptRuntime/List.h"
#include "ScriptAPI/Core/MonoBehaviour.h"

#include <cstdint>

namespace kvgame
{
// The phases of the yearly cycle.
enum GamePhase : int32_t
{
    GamePhaseNone = 0,
    GamePhaseRoundStart = 1,
    GamePhasePlayerTurn = 2,
    GamePhaseWorldTurn = 3,
    GamePhaseGameOver = 4,
};

// Raised with the new year when the year changes.
struct YearChangedHandler : srt::MulticastDelegate
{
    KV_CLASS(YearChangedHandler);
    void Invoke(int32_t year);
};

using TurnQueue = srt::Queue<srt::Object*>;

// The one controller of the game scene: the year, the generation, the phase
// and the queue of turn takers. Higher levels run first, first in first out
// within a level.
struct DialogManager;

struct MainGameController : KavelEngine::MonoBehaviour
{
    KV_CLASS(MainGameController);
    static inline MainGameController* s_Instance = nullptr;

    srt::List<TurnQueue*>* turnQueues;
    srt::Object* currentActor; // ITurnTaker
    bool turnRunning;
    int32_t phase;
    int32_t year;
    int32_t generation;
    YearChangedHandler* yearChanged;
    TurnEndedHandler* turnEndedHandler; // OnTurnEnded, made once
    DialogManager* dialogManager;

    void ctor();
    void Awake();
    static MainGameController* GetInstance() { return s_Instance; }

    DialogManager* GetDialogManager() { return dialogManager; }
    int32_t GetYear() { return year; }
    void SetYear(int32_t value);
    int32_t GetGeneration() { return generation; }
    int32_t GetPhase() { return phase; }
    void SetPhase(int32_t value);
    void AddYearChangedHandler(YearChangedHandler* handler);
    void RemoveYearChangedHandler(YearChangedHandler* handler);

    void EnqueueTurn(srt::Object* actor, int32_t level);
    void RunNextTurn();
    void OnTurnEnded(srt::Object* actor);
    bool CanPlayerAct();
    void OnQueueEmpty();
    void ClearTurnQueues();
    void SaveAndResume();
    void StartRound();
    // The HUD's refresh; the HUD issue completes it.
    void UpdateHud() {}
};
} // namespace kvgame
