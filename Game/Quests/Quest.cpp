/*
 * Keeps one quest's progress flags, title, reward and saved fields, and tells listeners when a
 * flag changes. The setters ignore a value already held, so handlers hear of real changes alone,
 * and they write the field before the event, so a handler reads the new state. Starting or
 * completing also raises the updated flag. Save_impl and Load_impl must keep the same field order.
 */
#include "Game/Quests/Quest.h"

#include "Game/Localization/LocalizationCore.h"
#include "Game/Util/HandlerRegistration.h"
#include "ScriptAPI/Events/EventAction.h"

#include <string>

namespace kvgame
{
void QuestHandler::Invoke(Quest* quest)
{
    KavelEngine::EventAction<Quest*>::InvokeAll(this, quest);
}

void Quest::ctor()
{
    // Below zero means not set, and GetPendingReward then takes rewardScore; a pending reward of 0
    // counts as set.
    pendingReward = -1;
    showInLog = true;
    resetEachGeneration = true;
    KavelEngine::ScriptableObject::ctor();
}

void Quest::AddStartedHandler(QuestHandler* handler)
{
    CombineHandler(Started, handler);
}
void Quest::RemoveStartedHandler(QuestHandler* handler)
{
    RemoveHandler(Started, handler);
}
void Quest::AddUpdatedHandler(QuestHandler* handler)
{
    CombineHandler(Updated, handler);
}
void Quest::RemoveUpdatedHandler(QuestHandler* handler)
{
    RemoveHandler(Updated, handler);
}
void Quest::AddCompletedHandler(QuestHandler* handler)
{
    CombineHandler(Completed, handler);
}
void Quest::RemoveCompletedHandler(QuestHandler* handler)
{
    RemoveHandler(Completed, handler);
}

// Either direction is news for the player.
void Quest::SetStarted(bool value)
{
    if (value == started)
        return;
    started = value;
    if (Started != nullptr)
        Started->Invoke(this);
    SetUpdated(true);
}

void Quest::SetUpdated(bool value)
{
    if (value == updated)
        return;
    updated = value;
    if (Updated != nullptr)
        Updated->Invoke(this);
}

// A permanent quest cannot be un-completed; losing completion is no news.
void Quest::SetCompleted(bool value)
{
    // With completed true, a request for false becomes true and ends at the next check; an open
    // quest can still be completed.
    if (permanent)
        value = value || completed;
    if (value == completed)
        return;
    completed = value;
    if (Completed != nullptr)
        Completed->Invoke(this);
    if (completed)
        SetUpdated(true);
}

int32_t Quest::GetPendingReward()
{
    if (pendingReward < 0)
        pendingReward = rewardScore;
    return pendingReward;
}

srt::String* Quest::GetTitle()
{
    srt::String* title = TermLookup::Get(titleTerm);
    // Number 3 turns "Harvest" into "Harvest 3"; zero or less leaves the title bare.
    if (titleNumber <= 0)
        return title;
    const std::string text = srt::StringToUTF8(title) + " " + std::to_string(titleNumber);
    return srt::StringNew(text.c_str());
}

srt::String* Quest::GetDescription_impl()
{
    return TermLookup::Get(descriptionTerm);
}

void Quest::Reset_impl()
{
    // Goes through the setter, so listeners hear of it and a permanent quest stays completed;
    // started and updated are left alone.
    SetCompleted(false);
    pendingReward = rewardScore;
}

void Quest::Save_impl(srt::BinaryWriter* writer)
{
    writer->Write(started);
    writer->Write(completed);
    writer->Write(updated);
    // One byte holds 0 to 255, and Load_impl reads it last.
    writer->Write(static_cast<uint8_t>(titleNumber));
}

// The flags come back as they were, without events.
void Quest::Load_impl(srt::BinaryReader* reader, int32_t)
{
    started = reader->ReadBoolean();
    completed = reader->ReadBoolean();
    updated = reader->ReadBoolean();
    titleNumber = reader->ReadByte();
}
} // namespace kvgame
