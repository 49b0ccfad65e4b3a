#pragma once

#include "Game/Core/TurnTaker.h"
#include "Game/Quests/HintManager.h"
#include "Platform/ScriptRuntime/Collections.h"
#include "Platform/ScriptRuntime/Enumerator.h"
#include "Platform/ScriptRuntime/IO.h"
#include "Platform/ScriptRuntime/List.h"
#include "ScriptAPI/Core/MonoBehaviour.h"

#include <cstdint>

namespace kvgame
{
struct Quest;
struct QuestHandler;
struct QuestLog;
struct WorldMap;
struct Character;
struct ToastPanel;
struct ScoreRankView;

using QuestMapIndex = srt::Dictionary<Quest*, int32_t>;
using QuestQueue = srt::Queue<Quest*>;

// The register of live quests: it listens to each one, announces starts,
// counts unread news, pays completed quests' rewards in a turn of its own,
// resets them per generation, and saves them. Tiles refer to quests by
// their index here.
struct QuestManager : KavelEngine::MonoBehaviour
{
    KV_CLASS(QuestManager);
    static constexpr uint8_t kNoQuest = 255;

    srt::List<Quest*>* quests;
    QuestMapIndex* logMapIndex;
    int32_t unreadCount;
    QuestQueue* pendingRewards;
    ScoreRankView* scoreView;
    Character* player;
    ToastPanel* toastPanel;
    TurnEndedHandler* TurnFinished;
    QuestHandler* QuestCompleted;
    QuestLog* questLog;
    // The manager's own handlers on its quests' events, made once.
    QuestHandler* startedHandler;
    QuestHandler* updatedHandler;
    QuestHandler* completedHandler;
    // Every quest this manager has held, also those a Clear dropped: the
    // copies outlive scene changes, so they go with the manager's game.
    srt::List<Quest*>* ownQuests;

    void Awake();
    void OnDestroy();
    QuestLog* GetQuestLog() { return questLog; }
    void SetQuestLog(QuestLog* value) { questLog = value; }
    int32_t GetUnreadCount() { return unreadCount; }
    void SetUnreadCount(int32_t value);
    void AddQuest(Quest* quest, WorldMap* map);
    void AddQuests(srt::List<Quest*>* list, WorldMap* map);
    uint8_t GetQuestIndex(Quest* quest);
    Quest* GetQuest(int32_t index);
    void AddTurnFinishedHandler(TurnEndedHandler* handler) { AddTurnEnded(TurnFinished, handler); }
    void RemoveTurnFinishedHandler(TurnEndedHandler* handler) { RemoveTurnEnded(TurnFinished, handler); }
    void AddQuestCompletedHandler(QuestHandler* handler);
    void RemoveQuestCompletedHandler(QuestHandler* handler);
    bool HasPendingRewards();
    // The turn taker's can-act slot: a reward turn always runs.
    bool CanAct() { return true; }
    void RunTurn();
    srt::Enumerator RewardRoutine();
    void ResetQuests();
    void Clear();
    void Save(srt::BinaryWriter* writer);
    void Load(srt::BinaryReader* reader, int32_t version);
    // The controller's form: it passes the number of maps it read, which the
    // map list itself already tells.
    void Load(srt::BinaryReader* reader, int32_t version, int32_t) { Load(reader, version); }
    void SaveLate(srt::BinaryWriter* writer);
    void LoadLate(srt::BinaryReader* reader, int32_t version);
    void OnQuestStarted(Quest* quest);
    void OnQuestUpdated(Quest* quest);
    void OnQuestCompleted(Quest* quest);

private:
    void EnsureLists();
};
} // namespace kvgame
