#pragma once

#include "Game/Core/TurnTaker.h"
#include "Platform/ScriptRuntime/IO.h"
#include "ScriptAPI/Core/MonoBehaviour.h"

#include <cstdint>

namespace kvgame
{
struct Quest;
// The player's quests. Scaffolding: the save passes the controller calls;
// the quest issue ("The player's goals") completes them.
struct QuestManager : KavelEngine::MonoBehaviour
{
    KV_CLASS(QuestManager);
    void Save(srt::BinaryWriter*) {}                   // completed by the quest issue
    void SaveLate(srt::BinaryWriter*) {}               // completed by the quest issue
    void Load(srt::BinaryReader*, int32_t, int32_t) {} // completed by the quest issue
    void LoadLate(srt::BinaryReader*, int32_t) {}      // completed by the quest issue
    uint8_t IndexOf(Quest*) { return 255; }            // completed by the quest issue
    Quest* GetQuest(int32_t) { return nullptr; }       // completed by the quest issue
};

// The numbered hints. Scaffolding; the quest issue completes it. As a turn
// taker it ends its turn inside StartTurn.
struct HintManager : KavelEngine::MonoBehaviour
{
    KV_CLASS(HintManager);
    TurnEndedHandler* turnEnded;
    void AddTurnEndedHandler(TurnEndedHandler* handler) { AddTurnEnded(turnEnded, handler); }
    void RemoveTurnEndedHandler(TurnEndedHandler* handler) { RemoveTurnEnded(turnEnded, handler); }
    bool CanAct() { return true; }                        // completed by the quest issue
    void StartTurn() { RaiseTurnEnded(turnEnded, this); } // completed by the quest issue
    void Save(srt::BinaryWriter*) {}                      // completed by the quest issue
    void Load(srt::BinaryReader*, int32_t) {}             // completed by the quest issue
};
} // namespace kvgame
