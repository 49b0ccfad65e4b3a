#pragma once

#include "Platform/ScriptRuntime/IO.h"
#include "ScriptAPI/Core/ScriptableObject.h"
#include "ScriptAPI/Rendering/Renderer.h"

#include <cstdint>

namespace kvgame
{
struct Quest;

// The quest's events carry the quest.
struct QuestHandler : srt::MulticastDelegate
{
    KV_CLASS(QuestHandler);
    void Invoke(Quest* quest);
};

// A task the game gives the player. The base owns the three progress flags
// with their events, the title, the score reward and the quest's part of a
// saved game; the kinds decide when it starts and completes.
struct Quest : KavelEngine::ScriptableObject
{
    KV_CLASS(Quest);
    uint8_t questType;
    srt::String* titleTerm;
    srt::String* descriptionTerm;
    KavelEngine::Sprite* questIcon;
    int32_t rewardScore;
    int32_t pendingReward; // -1: not set yet, the score reward on first use
    bool showInLog;
    bool started;
    bool updated;
    bool completed;
    bool resetEachGeneration;
    bool permanent;
    QuestHandler* Started;
    QuestHandler* Updated;
    QuestHandler* Completed;
    int32_t titleNumber;

    void ctor();

    srt::String* GetDescription_impl();
    void Reset_impl();
    void Save_impl(srt::BinaryWriter* writer);
    void Load_impl(srt::BinaryReader* reader, int32_t version);
    void SaveLate_impl(srt::BinaryWriter*) {}
    void LoadLate_impl(srt::BinaryReader*, int32_t) {}
    KV_VIRTUAL(srt::String*, GetDescription, (), ());
    KV_VIRTUAL(void, Reset, (), ());
    KV_VIRTUAL(void, Save, (srt::BinaryWriter * writer), (writer));
    KV_VIRTUAL(void, Load, (srt::BinaryReader * reader, int32_t version), (reader, version));
    KV_VIRTUAL(void, SaveLate, (srt::BinaryWriter * writer), (writer));
    KV_VIRTUAL(void, LoadLate, (srt::BinaryReader * reader, int32_t version), (reader, version));

    void AddStartedHandler(QuestHandler* handler);
    void RemoveStartedHandler(QuestHandler* handler);
    void AddUpdatedHandler(QuestHandler* handler);
    void RemoveUpdatedHandler(QuestHandler* handler);
    void AddCompletedHandler(QuestHandler* handler);
    void RemoveCompletedHandler(QuestHandler* handler);

    bool IsStarted() { return started; }
    bool IsUpdated() { return updated; }
    bool IsCompleted() { return completed; }
    void SetStarted(bool value);
    void SetUpdated(bool value);
    void SetCompleted(bool value);
    int32_t GetTitleNumber() { return titleNumber; }
    void SetTitleNumber(int32_t value) { titleNumber = value; }
    int32_t GetPendingReward();
    void SetPendingReward(int32_t value) { pendingReward = value; }
    srt::String* GetTitle();
};
} // namespace kvgame
