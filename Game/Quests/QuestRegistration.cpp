/*
 * Describes the quest class and its event handler type to the script runtime, giving each field
 * and method the name by which it can be looked up. Each entry ties such a name to a C++ member,
 * so the strings must stay as they are even if a member is renamed. The flags passed with a field
 * set its visibility and whether it is serialized.
 */
#include "Game/Quests/Quest.h"
#include "Game/Util/HandlerRegistration.h"

namespace kvgame
{
void QuestHandler::RegisterClass(srt::ClassBuilder<QuestHandler>& c)
{
    RegisterHandlerClass(c);
}

// The serialized fields are set in the quest assets; the flags are run-time state.
void Quest::RegisterClass(srt::ClassBuilder<Quest>& c)
{
    c.extends<KavelEngine::ScriptableObject>();
    c.field<&Quest::questType>("questType");
    c.field<&Quest::titleTerm>("titleTerm");
    c.field<&Quest::descriptionTerm>("descriptionTerm");
    c.field<&Quest::questIcon>("questIcon");
    c.field<&Quest::rewardScore>("rewardScore");
    // Marked NotSerialized like the other run-time state, so the value isn't stored with the
    // asset; a saved game has to carry it through the Save and Load methods.
    c.field<&Quest::pendingReward>("pendingReward", srt::Private | srt::NotSerialized);
    c.field<&Quest::showInLog>("showInLog");
    c.field<&Quest::started>("started", srt::Private | srt::NotSerialized);
    c.field<&Quest::updated>("updated", srt::Private | srt::NotSerialized);
    c.field<&Quest::completed>("completed", srt::Private | srt::NotSerialized);
    c.field<&Quest::resetEachGeneration>("resetEachGeneration");
    c.field<&Quest::permanent>("permanent");
    c.field<&Quest::Started>("Started", srt::Private);
    c.field<&Quest::Updated>("Updated", srt::Private);
    c.field<&Quest::Completed>("Completed", srt::Private);
    c.field<&Quest::titleNumber>("titleNumber", srt::Private | srt::NotSerialized);
    c.constructor<&Quest::ctor>();
    // The virtual methods are registered with their _impl bodies under the plain names. A derived
    // quest type that overrides one has to use the same plain name, such as "Save".
    c.virtual_method<&Quest::GetDescription_impl>("GetDescription");
    c.virtual_method<&Quest::Reset_impl>("Reset");
    c.virtual_method<&Quest::Save_impl>("Save");
    c.virtual_method<&Quest::Load_impl>("Load");
    c.virtual_method<&Quest::SaveLate_impl>("SaveLate");
    c.virtual_method<&Quest::LoadLate_impl>("LoadLate");
    c.method<&Quest::AddStartedHandler>("AddStartedHandler");
    c.method<&Quest::RemoveStartedHandler>("RemoveStartedHandler");
    c.method<&Quest::AddUpdatedHandler>("AddUpdatedHandler");
    c.method<&Quest::RemoveUpdatedHandler>("RemoveUpdatedHandler");
    c.method<&Quest::AddCompletedHandler>("AddCompletedHandler");
    c.method<&Quest::RemoveCompletedHandler>("RemoveCompletedHandler");
    c.method<&Quest::IsStarted>("IsStarted");
    c.method<&Quest::IsUpdated>("IsUpdated");
    c.method<&Quest::IsCompleted>("IsCompleted");
    c.method<&Quest::SetStarted>("SetStarted");
    c.method<&Quest::SetUpdated>("SetUpdated");
    c.method<&Quest::SetCompleted>("SetCompleted");
    c.method<&Quest::GetTitleNumber>("GetTitleNumber");
    c.method<&Quest::SetTitleNumber>("SetTitleNumber");
    c.method<&Quest::GetPendingReward>("GetPendingReward");
    c.method<&Quest::SetPendingReward>("SetPendingReward");
    c.method<&Quest::GetTitle>("GetTitle");
}
} // namespace kvgame
