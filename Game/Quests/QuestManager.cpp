/*
 * Keeps the game's quests in one ordered list and reacts to the events they raise. Quests come in
 * through AddQuest, which Load uses as well, and from then on their started, updated and completed
 * events lead to a toast, the unread count and a queue of rewards. The first queued reward asks
 * the controller for a turn, in which RunTurn starts RewardRoutine to empty the queue and report
 * the turn's end. A quest's position in the list serves as its index and as its place in the save
 * stream, so Load has to come before LoadLate.
 */
#include "Game/Quests/QuestManager.h"

#include "Game/Characters/Character.h"
#include "Game/Core/MainGameController.h"
#include "Game/Core/SceneNames.h"
#include "Game/Quests/GoalToasts.h"
#include "Game/Quests/Quest.h"
#include "Game/Quests/QuestFactory.h"
#include "Game/Quests/QuestLog.h"
#include "Game/Tiles/Item.h"
#include "Game/Ui/ScoreRankView.h"
#include "Game/Util/HandlerRegistration.h"
#include "Game/Views/SoundPlayer.h"
#include "Game/Views/ToastPanel.h"
#include "Game/World/PlaceSupport.h"
#include "Game/World/WorldMap.h"
#include "Platform/ScriptRuntime/Exception.h"
#include "ScriptAPI/Core/GameObject.h"
#include "ScriptAPI/Core/NewObject.h"
#include "ScriptAPI/Core/Object.h"
#include "ScriptAPI/Core/YieldInstructions.h"
#include "ScriptAPI/Diagnostics/Debug.h"

#include <string>

namespace kvgame
{
namespace
{
// The handler is bound by method name and a parameter count of 1, so renaming OnQuestStarted,
// OnQuestCompleted or OnQuestUpdated also means changing the strings passed in here.
QuestHandler* ManagerBound(QuestManager* manager, const char* method)
{
    return static_cast<QuestHandler*>(
        srt::DelegateNew(srt::ClassOf<QuestHandler>(), manager,
                         srt::ClassGetMethodByName(srt::ClassOf<QuestManager>(), method, 1, srt::kLookupInstanceOnly)));
}

// Gives one null for a missing controller, a missing world manager, or one that Ref counts as
// null, so callers need a single test.
WorldMapManager* ManagerWorld()
{
    MainGameController* controller = MainGameController::GetInstance();
    WorldMapManager* world = controller != nullptr ? controller->GetWorldMapManager() : nullptr;
    return kvapi::Ref<WorldMapManager>(world) != nullptr ? world : nullptr;
}

bool QuestAlive(Quest* quest)
{
    return kvapi::Ref<Quest>(quest) != nullptr;
}
} // namespace

// Creates just the lists that are still null and leaves filled ones alone. Public methods call it
// first so that they also work before Awake has run.
void QuestManager::EnsureLists()
{
    if (quests == nullptr)
        quests = kvapi::NewObject<srt::List<Quest*>>();
    if (logMapIndex == nullptr)
        logMapIndex = kvapi::NewObject<QuestMapIndex>();
    if (pendingRewards == nullptr)
        pendingRewards = kvapi::NewObject<QuestQueue>();
    if (ownQuests == nullptr)
        ownQuests = kvapi::NewObject<srt::List<Quest*>>();
}

void QuestManager::Awake()
{
    // The three fields are emptied first so that EnsureLists makes new collections for them.
    // ownQuests is left out, so quests already noted there are still destroyed in OnDestroy.
    quests = nullptr;
    logMapIndex = nullptr;
    pendingRewards = nullptr;
    EnsureLists();
    kvapi::Ref<KavelEngine::GameObject> logObject =
        KavelEngine::GameObject::Find(srt::StringNew(names::kQuestLogObject));
    if (logObject != nullptr)
    {
        // The argument true makes the search include inactive children, so a log that is switched
        // off is found too and then switched on.
        questLog = logObject->GetComponentInChildren<QuestLog>(true).object();
        if (kvapi::Ref<QuestLog>(questLog) != nullptr)
            questLog->get_gameObject()->SetActive(true);
    }
    MainGameController* controller = MainGameController::GetInstance();
    scoreView = controller != nullptr ? controller->GetScoreView() : nullptr;
    player = controller != nullptr ? controller->GetPlayerCharacter() : nullptr;
    toastPanel = FindToastPanel();
}

// The quest copies are kept from the unused-asset pass of scene loads, so
// nothing else ends them: the game they belong to ends with its manager,
// and the next game, new or loaded, makes its own.
void QuestManager::OnDestroy()
{
    if (ownQuests == nullptr)
        return;
    for (int32_t i = 0; i < ownQuests->get_Count(); ++i)
        if (Quest* quest = ownQuests->get_Item(i); QuestAlive(quest))
            KavelEngine::Object::Destroy(quest);
    ownQuests->Clear();
}

// The score view's news badge shows while there is unread news.
void QuestManager::SetUnreadCount(int32_t value)
{
    unreadCount = value;
    if (kvapi::Ref<ScoreRankView>(scoreView) != nullptr)
        scoreView->SetBadgeShown(value > 0);
}

// Adding a quest twice is harmless to the list: the second call skips the registration and the
// subscriptions but still passes the quest on to the log and updates its map index.
void QuestManager::AddQuest(Quest* quest, WorldMap* map)
{
    if (!QuestAlive(quest))
    {
        KavelEngine::Debug::LogError(srt::StringNew("A missing quest cannot be registered."));
        return;
    }
    EnsureLists();
    if (!quests->Contains(quest))
    {
        quests->Add(quest);
        // A quest dropped by Clear is still in ownQuests, so one that comes back is not entered a
        // second time.
        if (!ownQuests->Contains(quest))
            ownQuests->Add(quest);
        // The three handlers are made together, so testing one of them is enough. All quests share
        // the same three.
        if (startedHandler == nullptr)
        {
            startedHandler = ManagerBound(this, "OnQuestStarted");
            completedHandler = ManagerBound(this, "OnQuestCompleted");
            updatedHandler = ManagerBound(this, "OnQuestUpdated");
        }
        quest->AddStartedHandler(startedHandler);
        quest->AddCompletedHandler(completedHandler);
        quest->AddUpdatedHandler(updatedHandler);
    }
    // A quest kept out of the log is still registered and listened to, but it gets no map index
    // and is therefore saved with -1.
    if (!quest->showInLog)
        return;
    if (kvapi::Ref<QuestLog>(questLog) != nullptr)
        questLog->AddQuest(quest, map);
    // A quest without a map stands on the log's general page and needs no entry in the index,
    // because Save writes -1 for a missing one.
    if (kvapi::Ref<WorldMap>(map) == nullptr)
        return;
    WorldMapManager* world = ManagerWorld();
    logMapIndex->set_Item(quest, static_cast<int8_t>(world != nullptr ? world->GetMapIndex(map) : -1));
}

void QuestManager::AddQuests(srt::List<Quest*>* list, WorldMap* map)
{
    if (list == nullptr)
        return;
    for (int32_t i = 0; i < list->get_Count(); ++i)
        AddQuest(list->get_Item(i), map);
}

// Indexes fit a byte with 255 set aside for "no quest": the third quest gives 2, an unregistered
// one gives 255.
uint8_t QuestManager::GetQuestIndex(Quest* quest)
{
    const int32_t index = quests != nullptr ? quests->IndexOf(quest) : -1;
    return index < 0 ? kNoQuest : static_cast<uint8_t>(index);
}

// An index outside the list gives null instead of raising, which also covers kNoQuest while the
// list holds no more than 255 quests.
Quest* QuestManager::GetQuest(int32_t index)
{
    if (quests == nullptr || index < 0 || index >= quests->get_Count())
        return nullptr;
    return quests->get_Item(index);
}

void QuestManager::AddQuestCompletedHandler(QuestHandler* handler)
{
    CombineHandler(QuestCompleted, handler);
}

void QuestManager::RemoveQuestCompletedHandler(QuestHandler* handler)
{
    RemoveHandler(QuestCompleted, handler);
}

bool QuestManager::HasPendingRewards()
{
    return pendingRewards != nullptr && pendingRewards->get_Count() > 0;
}

void QuestManager::OnQuestStarted(Quest* quest)
{
    // The flag is tested because the event by itself doesn't say which way it changed; only a
    // quest that is now started gets a toast.
    if (!srt::Checked(quest)->IsStarted() || kvapi::Ref<ToastPanel>(toastPanel) == nullptr)
        return;
    toastPanel->Show(GoalTerm(names::kQuestStartedTerm), quest->GetTitle(), quest->questIcon, nullptr, false);
}

void QuestManager::OnQuestUpdated(Quest* quest)
{
    // The count goes up when the quest has become news and down when it has been read: from 2 to
    // 3, then back to 2. It stays right only if the event is raised once per change of the flag.
    SetUnreadCount(unreadCount + (srt::Checked(quest)->IsUpdated() ? 1 : -1));
}

// The first waiting reward queues the turn; later ones join it.
void QuestManager::OnQuestCompleted(Quest* quest)
{
    if (!srt::Checked(quest)->IsCompleted())
        return;
    EnsureLists();
    pendingRewards->Enqueue(quest);
    // The count is taken after enqueuing, so 1 means the queue was empty. If two quests complete
    // before the turn runs, the counts are 1 and 2, and one turn pays both.
    if (pendingRewards->get_Count() == 1)
        if (MainGameController* controller = MainGameController::GetInstance())
            controller->EnqueueTurn(this, 1);
    if (QuestCompleted != nullptr)
        QuestCompleted->Invoke(quest);
}

void QuestManager::RunTurn()
{
    StartCoroutine(RewardRoutine());
}

// Each waiting quest is paid in turn. The reward itself stays set: a new
// generation's reset restores it.
srt::Enumerator QuestManager::RewardRoutine()
{
    // Payment begins after a first yield, not inside the RunTurn call itself.
    co_yield nullptr;
    // The queue is tested again after each payment, so a quest completed during the waits is paid
    // in this same run.
    while (HasPendingRewards())
    {
        Quest* quest = pendingRewards->Dequeue();
        if (kvapi::Ref<Character>(player) != nullptr)
            player->SetAnimatorTriggerA();
        if (kvapi::Ref<ToastPanel>(toastPanel) != nullptr)
            toastPanel->Show(GoalTerm(names::kQuestCompletedTerm), quest->GetTitle(), ItemDatabase::GetLootSprite(1),
                             srt::StringNew(std::to_string(quest->GetPendingReward()).c_str()), true);
        SoundPlayer::PlayClip(2, 1.0f, 1.0f);
        auto* wait = kvapi::NewObject<KavelEngine::WaitForSeconds>();
        wait->ctor(1.0f);
        // The toast and the sound get one second before the loot is handed over.
        co_yield static_cast<srt::Object*>(wait);
        // Through the HUD's presenter, which hands it over at its flight's end.
        if (srt::Object* handOver = GiveLootToPlayer(this, ItemDatabase::CreateLoot(1, quest->GetPendingReward())))
            co_yield handOver;
    }
    // Reached even when no reward was waiting, so whoever listens for the turn's end is always
    // told once the loop is done.
    RaiseTurnEnded(TurnFinished, this);
}

void QuestManager::ResetQuests()
{
    if (quests == nullptr)
        return;
    for (int32_t i = 0; i < quests->get_Count(); ++i)
    {
        Quest* quest = quests->get_Item(i);
        // Permanent wins over resetEachGeneration: a quest with both flags set keeps its state.
        if (quest->resetEachGeneration && !quest->permanent)
            quest->Reset();
    }
}

// The old quests keep their subscriptions, and waiting rewards stay queued.
void QuestManager::Clear()
{
    EnsureLists();
    quests->Clear();
    logMapIndex->Clear();
    if (kvapi::Ref<QuestLog>(questLog) != nullptr)
        questLog->Clear();
}

// The stream holds a count byte, then for each quest its own data followed by a signed map index
// byte. Load reads in exactly this order.
void QuestManager::Save(srt::BinaryWriter* writer)
{
    EnsureLists();
    writer->Write(static_cast<uint8_t>(quests->get_Count()));
    for (int32_t i = 0; i < quests->get_Count(); ++i)
    {
        Quest* quest = quests->get_Item(i);
        QuestFactory::SaveQuest(quest, writer);
        int32_t index = -1;
        // A failed lookup may have set index to 0, which would save the quest under the first map,
        // so -1 is put back.
        if (!logMapIndex->TryGetValue(quest, index))
            index = -1;
        writer->Write(static_cast<int8_t>(index));
    }
}

// Loading raises no quest events, so the news count is rebuilt here.
void QuestManager::Load(srt::BinaryReader* reader, int32_t version)
{
    EnsureLists();
    const int32_t count = reader->ReadByte();
    for (int32_t i = 0; i < count; ++i)
    {
        Quest* quest = QuestFactory::LoadQuest(reader, version);
        // Read before anything is decided, since the byte is there for every quest. A value of -1
        // leaves map null, and the quest goes to the general page.
        const int32_t mapIndex = reader->ReadSByte();
        WorldMap* map = nullptr;
        if (mapIndex >= 0)
        {
            WorldMapManager* world = ManagerWorld();
            srt::Array<WorldMap*>* maps = world != nullptr ? world->GetMaps() : nullptr;
            // The maps must already be loaded at this point. With three maps, indexes 0 to 2 pass
            // and 3 raises.
            if (maps == nullptr || mapIndex >= maps->Length())
                srt::RaiseArgumentOutOfRange("log map index");
            map = (*maps)[mapIndex];
        }
        AddQuest(quest, map);
        if (!QuestAlive(quest))
            srt::RaiseInvalidOperation("A saved quest entry holds no quest.");
        if (quest->IsUpdated() && quest->showInLog)
            SetUnreadCount(unreadCount + 1);
    }
}

// No count or quest mark is written: the data is matched by list order alone. LoadLate therefore
// needs the same quests in the same order as they were here, and each quest must read back just
// what it wrote.
void QuestManager::SaveLate(srt::BinaryWriter* writer)
{
    EnsureLists();
    for (int32_t i = 0; i < quests->get_Count(); ++i)
        quests->get_Item(i)->SaveLate(writer);
}

void QuestManager::LoadLate(srt::BinaryReader* reader, int32_t version)
{
    EnsureLists();
    for (int32_t i = 0; i < quests->get_Count(); ++i)
        quests->get_Item(i)->LoadLate(reader, version);
}
} // namespace kvgame
