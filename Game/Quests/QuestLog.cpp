/*
 * Shows the quests as a paged panel: a general page plus pages for the maps, each with columns of
 * entries, and at most one entry selected. Clear rebuilds the pages, and AddQuest puts a quest on
 * the page of its map. A click travels from the entry's OnClick through its Clicked event to the
 * log, which toggles the selection and swaps the description. Awake has to run first on the log,
 * its pages and its entries, since it makes the lists and looks up the child objects that the
 * other methods use.
 */
#include "Game/Quests/QuestLog.h"

#include "Game/Characters/Character.h"
#include "Game/Core/MainGameController.h"
#include "Game/Core/SceneNames.h"
#include "Game/Localization/LocalizationCore.h"
#include "Game/Quests/Quest.h"
#include "Game/Tiles/Item.h"
#include "Game/Tiles/MapTile.h"
#include "Game/Util/HandlerRegistration.h"
#include "Game/Views/PanelAnimator.h"
#include "Game/Views/SoundPlayer.h"
#include "Game/World/WorldMap.h"
#include "ScriptAPI/Core/GameObject.h"
#include "ScriptAPI/Core/NewObject.h"
#include "ScriptAPI/Core/Object.h"
#include "ScriptAPI/Core/Transform.h"
#include "ScriptAPI/Diagnostics/Debug.h"
#include "ScriptAPI/Events/EventAction.h"
#include "UIToolkit/Graphics/Image.h"
#include "UIToolkit/Graphics/Text.h"

#include <string>

namespace kvgame
{
namespace
{
// The method is looked up by its registered name with one parameter, so renaming a handler means
// changing the string passed here as well.
template <class D, class C> D* LogBound(C* owner, const char* method)
{
    return static_cast<D*>(srt::DelegateNew(
        srt::ClassOf<D>(), owner, srt::ClassGetMethodByName(srt::ClassOf<C>(), method, 1, srt::kLookupInstanceOnly)));
}

void SetObjectActive(KavelEngine::GameObject* object, bool active)
{
    if (kvapi::Ref<KavelEngine::GameObject>(object) != nullptr)
        object->SetActive(active);
}

// A named child's game object, or none.
KavelEngine::GameObject* ChildObject(KavelEngine::Transform* parent, const char* name)
{
    kvapi::Ref<KavelEngine::Transform> child = parent->Find(srt::StringNew(name));
    return child != nullptr ? child->get_gameObject().object() : nullptr;
}

// Gives null for a missing parent and for an index past the last child; the index itself has to be
// zero or more.
KavelEngine::GameObject* ChildObjectAt(KavelEngine::Transform* parent, int32_t index)
{
    if (kvapi::Ref<KavelEngine::Transform>(parent) == nullptr || index >= parent->get_childCount())
        return nullptr;
    kvapi::Ref<KavelEngine::Transform> child = parent->GetChild(index);
    return child != nullptr ? child->get_gameObject().object() : nullptr;
}

srt::String* Concat(srt::String* a, srt::String* b)
{
    return srt::StringNew((srt::StringToUTF8(a) + srt::StringToUTF8(b)).c_str());
}

srt::String* Term(const char* key)
{
    return TermLookup::Get(srt::StringNew(key));
}

srt::String* LogDecimal(int32_t value)
{
    return srt::StringNew(std::to_string(value).c_str());
}

template <class T> T* LogComponentOf(KavelEngine::GameObject* object)
{
    return kvapi::Ref<KavelEngine::GameObject>(object) != nullptr ? object->GetComponent<T>().object() : nullptr;
}

template <class T> bool LogAlive(T* object)
{
    return kvapi::Ref<T>(object) != nullptr;
}

void LogSetEnabled(KavelEngine::Behaviour* graphic, bool enabled)
{
    if (LogAlive(graphic))
        graphic->set_enabled(enabled);
}
} // namespace

void QuestLogEntryHandler::Invoke(QuestLogEntry* entry)
{
    KavelEngine::EventAction<QuestLogEntry*>::InvokeAll(this, entry);
}

// ---- Entry -----------------------------------------------------------------------------------

void QuestLogEntry::Awake()
{
    // A part that is not found stays null, and the later methods test for that, so an entry still
    // works with parts missing from its prefab.
    kvapi::Ref<KavelEngine::Transform> self = get_transform();
    iconImage = LogComponentOf<KavelEngine::UI::Image>(ChildObject(self.object(), names::kQuestEntryIcon));
    notStartedImage = SecondChildImage();
    KavelEngine::GameObject* title = ChildObject(self.object(), names::kQuestEntryTitle);
    titleText = LogComponentOf<KavelEngine::UI::Text>(title);
    notStartedText = LogComponentOf<KavelEngine::UI::Text>(LogAlive(title) ? ChildObjectAt(title->get_transform().object(), 0) : nullptr);
    rewardGroup = ChildObject(self.object(), names::kQuestEntryReward);
    rewardText = LogAlive(rewardGroup) ? rewardGroup->GetComponentInChildren<KavelEngine::UI::Text>(true).object() : nullptr;
    LogSetEnabled(notStartedImage, false);
    selection = ChildObject(self.object(), names::kQuestEntrySelection);
    completedMarker = ChildObject(self.object(), names::kQuestEntryCompleted);
    newsMarker = ChildObject(self.object(), names::kQuestEntryNews);
    SetObjectActive(selection, false);
    SetObjectActive(completedMarker, false);
    SetObjectActive(newsMarker, false);
}

void QuestLogEntry::SetQuest(Quest* value)
{
    if (completedHandler == nullptr)
        completedHandler = LogBound<QuestHandler>(this, "OnQuestCompleted");
    // Unhooked first, or the entry would go on repainting for a quest it no longer shows. Setting
    // the same quest twice still leaves one handler on it.
    if (kvapi::Ref<Quest>(quest) != nullptr)
        quest->RemoveCompletedHandler(completedHandler);
    quest = value;
    // A null quest only unbinds the entry: the old pictures and texts stay.
    if (kvapi::Ref<Quest>(value) == nullptr)
        return;
    if (LogAlive(iconImage))
        iconImage->set_sprite(value->questIcon);
    if (LogAlive(titleText))
        titleText->set_text(value->GetTitle());
    ShowReward(LogDecimal(value->rewardScore), kRewardColour);
    value->AddCompletedHandler(completedHandler);
    // Runs last because it replaces the reward number with the done text when the quest is already
    // completed.
    Refresh();
}

// The second image below the entry's own object (the entry's own graphic is
// not one of them).
KavelEngine::UI::Image* QuestLogEntry::SecondChildImage()
{
    // The result can include the entry's own image, which is skipped. With own, A, B in the array,
    // A counts as 1 and B is returned; fewer than two others give null.
    srt::Array<kvapi::Ref<KavelEngine::UI::Image>>* images = GetComponentsInChildren<KavelEngine::UI::Image>(true);
    kvapi::Ref<KavelEngine::GameObject> own = get_gameObject();
    int32_t seen = 0;
    for (intptr_t i = 0; images != nullptr && i < images->Length(); ++i)
    {
        kvapi::Ref<KavelEngine::UI::Image> image = images->data()[i];
        if (image == nullptr || image->get_gameObject() == own)
            continue;
        if (++seen == 2)
            return image.object();
    }
    return nullptr;
}

void QuestLogEntry::ShowReward(srt::String* text, KavelEngine::Color colour)
{
    if (!LogAlive(rewardText))
        return;
    rewardText->set_text(text);
    rewardText->set_color(colour);
}

void QuestLogEntry::SetSelected(bool value)
{
    selected = value;
    SetObjectActive(selection, value);
}

void QuestLogEntry::Refresh()
{
    if (kvapi::Ref<Quest>(quest) == nullptr)
        return;
    const bool started = quest->IsStarted();
    // Icon and title are switched by component, not by object: the not-started text is a child of
    // the title's object and would disappear with it.
    LogSetEnabled(iconImage, started);
    LogSetEnabled(titleText, started);
    LogSetEnabled(notStartedImage, !started);
    LogSetEnabled(notStartedText, !started);
    SetObjectActive(rewardGroup, started);
    // The entry subscribes to completion alone, so a changed started or news flag shows at the
    // next Refresh.
    SetObjectActive(newsMarker, quest->IsUpdated());
    OnQuestCompleted(quest);
}

void QuestLogEntry::OnQuestCompleted(Quest* completed)
{
    // The event also fires when completion is taken back, so both directions are handled: the
    // reward number and its colour return.
    const bool done = srt::Checked(completed)->IsCompleted();
    SetObjectActive(completedMarker, done);
    if (done)
        ShowReward(Term(names::kQuestLogDoneTerm), kDoneColour);
    else
        ShowReward(LogDecimal(completed->rewardScore), kRewardColour);
}

// The player has seen the news now; the manager's count follows the flag.
void QuestLogEntry::OnClick()
{
    // The flag goes down before Refresh, which then hides the news marker. Clicked comes last, so
    // the log's handler meets an entry that is already up to date.
    if (kvapi::Ref<Quest>(quest) != nullptr)
        quest->SetUpdated(false);
    Refresh();
    SoundPlayer::PlayClip(30, 1.0f, 1.0f);
    if (Clicked != nullptr)
        Clicked->Invoke(this);
}

void QuestLogEntry::AddClickedHandler(QuestLogEntryHandler* handler)
{
    CombineHandler(Clicked, handler);
}

void QuestLogEntry::RemoveClickedHandler(QuestLogEntryHandler* handler)
{
    RemoveHandler(Clicked, handler);
}

// ---- Page ------------------------------------------------------------------------------------

void QuestLogPage::Awake()
{
    columns = srt::Array<KavelEngine::Transform*>::New(kColumns);
    kvapi::Ref<KavelEngine::Transform> self = get_transform();
    const int32_t children = self->get_childCount();
    // With fewer children than kColumns the remaining slots stay null, and AddEntry passes over
    // them.
    for (int32_t i = 0; i < kColumns && i < children; ++i)
        (*columns)[i] = self->GetChild(i).object();
}

QuestLogEntry* QuestLogPage::AddEntry(Quest* quest)
{
    if (columns == nullptr)
        return nullptr;
    KavelEngine::Transform* column = nullptr;
    // The first column with room wins, so they fill in order: once the first holds kPerColumn
    // children, the next entry goes to the second. With all of them full, no entry is made.
    for (int32_t i = 0; i < kColumns && column == nullptr; ++i)
    {
        KavelEngine::Transform* candidate = (*columns)[i];
        if (kvapi::Ref<KavelEngine::Transform>(candidate) != nullptr && candidate->get_childCount() < kPerColumn)
            column = candidate;
    }
    if (column == nullptr || kvapi::Ref<KavelEngine::Object>(entryPrefab) == nullptr)
        return nullptr;
    kvapi::Ref<KavelEngine::Object> made = KavelEngine::Object::Instantiate(entryPrefab);
    auto* object = static_cast<KavelEngine::GameObject*>(made.object());
    kvapi::Ref<QuestLogEntry> entry = object->GetComponent<QuestLogEntry>();
    if (entry == nullptr)
        return nullptr;
    // SetQuest writes into the parts that the entry's Awake looked up, so Awake must have run by
    // now; running later, it would hide the markers again.
    entry->SetQuest(quest);
    entry->get_transform()->SetParent(column, false);
    return entry.object();
}

// ---- Log -------------------------------------------------------------------------------------

void QuestLog::ctor()
{
    // No page is current yet. A start value of 0 would make the first SelectPage(0) on a filled
    // log return at its first check.
    currentPageIndex = -1;
    KavelEngine::MonoBehaviour::ctor();
}

void QuestLog::Awake()
{
    // Clear and AddQuest use these without a null test, so neither may be called before Awake.
    mapPages = kvapi::NewObject<QuestLogPages>();
    pages = kvapi::NewObject<srt::List<QuestLogPage*>>();
    panelAnimator = GetComponent<PanelAnimator>().object();
    if (LogAlive(panelAnimator))
        panelAnimator->AddVisibilityChangedHandler(LogBound<VisibilityChangedHandler>(this, "OnPanelVisibilityChanged"));
    kvapi::Ref<KavelEngine::Transform> self = get_transform();
    if (KavelEngine::GameObject* parent = ChildObject(self.object(), names::kQuestLogPages))
        pagesParent = parent->get_transform().object();
    descriptionText = LogComponentOf<KavelEngine::UI::Text>(ChildObject(self.object(), names::kQuestLogDescription));
    if (KavelEngine::GameObject* header = ChildObject(self.object(), names::kQuestLogHeader))
    {
        headerIcon = LogComponentOf<KavelEngine::UI::Image>(ChildObjectAt(header->get_transform().object(), 0));
        headerTitle = LogComponentOf<KavelEngine::UI::Text>(ChildObjectAt(header->get_transform().object(), 1));
    }
    if (KavelEngine::GameObject* bar = ChildObject(self.object(), names::kQuestLogButtons))
    {
        previousButton = ChildObjectAt(bar->get_transform().object(), 0);
        nextButton = ChildObjectAt(bar->get_transform().object(), 1);
    }
    SelectEntry(nullptr);
    // The text found here becomes the resting text that SelectEntry restores, so it has to be read
    // before a quest's description overwrites it.
    defaultDescription = LogAlive(descriptionText) ? descriptionText->get_text() : nullptr;
    SelectPage(0);
}

void QuestLog::AddQuest(Quest* quest, WorldMap* map)
{
    QuestLogPage* page = nullptr;
    // No map means the general page. A map without a page gets one on demand, and CreatePage files
    // it under the map, so the next quest of that map lands on the same page.
    if (kvapi::Ref<WorldMap>(map) == nullptr)
        page = generalPage;
    else if (!mapPages->TryGetValue(map, page))
        page = nullptr;
    if (kvapi::Ref<QuestLogPage>(page) == nullptr)
        page = CreatePage(map);
    if (kvapi::Ref<QuestLogPage>(page) == nullptr)
    {
        KavelEngine::Debug::LogError(srt::StringNew("No quest log page could be made for a quest."));
        return;
    }
    QuestLogEntry* entry = page->AddEntry(quest);
    // Null when the page's columns are full or its entry prefab is missing; the quest is then left
    // out of the log.
    if (entry == nullptr)
        return;
    // One handler serves the entries of all pages; its argument tells which entry was clicked.
    if (entryClickedHandler == nullptr)
        entryClickedHandler = LogBound<QuestLogEntryHandler>(this, "OnEntryClicked");
    entry->AddClickedHandler(entryClickedHandler);
}

void QuestLog::Clear()
{
    // The lists are the way to reach the page objects, so these are destroyed before the lists are
    // emptied.
    for (int32_t i = 0; i < pages->get_Count(); ++i)
        if (kvapi::Ref<QuestLogPage>(pages->get_Item(i)) != nullptr)
            KavelEngine::Object::Destroy(pages->get_Item(i)->get_gameObject().object());
    pages->Clear();
    mapPages->Clear();
    generalPage = nullptr;
    // The general page is made first and takes index 0; the maps follow in the world's order, so
    // map 0 sits at index 1. Without a world, the general page stands alone.
    CreatePage(nullptr);
    MainGameController* controller = MainGameController::GetInstance();
    WorldMapManager* world = controller != nullptr ? controller->GetWorldMapManager() : nullptr;
    if (kvapi::Ref<WorldMapManager>(world) == nullptr || world->GetMaps() == nullptr)
        return;
    srt::Array<WorldMap*>* maps = world->GetMaps();
    for (intptr_t i = 0; i < maps->Length(); ++i)
        CreatePage((*maps)[i]);
}

// Without its page prefab the log makes no page, and its quests are left out.
QuestLogPage* QuestLog::CreatePage(WorldMap* map)
{
    if (kvapi::Ref<KavelEngine::Object>(pagePrefab) == nullptr)
        return nullptr;
    kvapi::Ref<KavelEngine::Object> made = KavelEngine::Object::Instantiate(pagePrefab);
    if (made == nullptr)
        return nullptr;
    auto* object = static_cast<KavelEngine::GameObject*>(made.object());
    kvapi::Ref<QuestLogPage> found = object->GetComponent<QuestLogPage>();
    if (found == nullptr)
        return nullptr;
    QuestLogPage* page = found.object();
    page->get_transform()->SetParent(pagesParent, false);
    if (kvapi::Ref<WorldMap>(map) != nullptr)
    {
        // The object's name doubles as the page title: ShowPage copies it into the header.
        object->set_name(Concat(TermLookup::Get(map->get_name()), Term(names::kQuestLogPageSuffixTerm)));
        TownSkin* skin = map->townSkin;
        if (kvapi::Ref<TownSkin>(skin) != nullptr)
            page->SetIcon(skin->groundSprite);
        mapPages->set_Item(map, page);
    }
    else
    {
        generalPage = page;
        object->set_name(Concat(Term(names::kQuestLogGeneralPageTerm), Term(names::kQuestLogPageSuffixTerm)));
        page->SetIcon(ItemDatabase::GetEquipmentIcon(29));
    }
    pages->Add(page);
    // Pages start hidden; ShowPage turns on the wanted one and turns off the one before it.
    object->SetActive(false);
    return page;
}

void QuestLog::SelectPage(int32_t index)
{
    if (index == currentPageIndex || pages == nullptr || pages->get_Count() == 0)
        return;
    // An index off either end goes to the first page: with four pages, -1 and 4 both become 0.
    if (index < 0 || index >= pages->get_Count())
        index = 0;
    // Set before ShowPage, which calls SelectPage again with this page's index: the repeat stops
    // at the first check instead of recursing.
    currentPageIndex = index;
    ShowPage(pages->get_Item(index));
    SelectEntry(nullptr);
    // The buttons disappear at the ends: with four pages, index 0 offers just the next button and
    // index 3 just the previous one.
    SetObjectActive(previousButton, index > 0);
    SetObjectActive(nextButton, index < pages->get_Count() - 1);
}

void QuestLog::ShowPage(QuestLogPage* page)
{
    if (page == currentPage)
        return;
    if (kvapi::Ref<QuestLogPage>(currentPage) != nullptr)
        currentPage->get_gameObject()->SetActive(false);
    // Set before SelectPage, whose own ShowPage call then returns at once. Entered here with the
    // page at index 2, the nested SelectPage(2) stores the index, drops the selection and sets the
    // buttons, and then the page is switched on.
    currentPage = page;
    SelectPage(pages->IndexOf(page));
    page->get_gameObject()->SetActive(true);
    if (LogAlive(headerTitle))
        headerTitle->set_text(page->get_gameObject()->get_name());
    if (LogAlive(headerIcon))
        headerIcon->set_sprite(page->GetIcon());
}

void QuestLog::PreviousPage()
{
    SelectPage(currentPageIndex - 1);
    SoundPlayer::PlayClip(30, 1.0f, 1.0f);
}

void QuestLog::NextPage()
{
    SelectPage(currentPageIndex + 1);
    SoundPlayer::PlayClip(30, 1.0f, 1.0f);
}

void QuestLog::SelectEntry(QuestLogEntry* entry)
{
    // The old entry is released and the resting text restored first, so a null entry leaves the
    // panel at its default, while a new one overwrites the text below.
    if (kvapi::Ref<QuestLogEntry>(selectedEntry) != nullptr)
    {
        selectedEntry->SetSelected(false);
        ShowDescription(defaultDescription);
    }
    selectedEntry = entry;
    if (kvapi::Ref<QuestLogEntry>(entry) == nullptr)
        return;
    entry->SetSelected(true);
    Quest* quest = entry->GetQuest();
    // A quest that has not started keeps its description back, just as its entry hides the title
    // and the reward.
    if (kvapi::Ref<Quest>(quest) != nullptr)
        ShowDescription(quest->IsStarted() ? quest->GetDescription() : Term(names::kQuestLogNotStartedTerm));
}

void QuestLog::ShowDescription(srt::String* text)
{
    if (LogAlive(descriptionText))
        descriptionText->set_text(text);
}

srt::String* QuestLog::GetDescription()
{
    return LogAlive(descriptionText) ? descriptionText->get_text() : nullptr;
}

void QuestLog::OnEntryClicked(QuestLogEntry* entry)
{
    // A second click on the selected entry clears the selection.
    SelectEntry(entry == selectedEntry ? nullptr : entry);
}

void QuestLog::OnPanelVisibilityChanged(bool visible)
{
    // Opening the panel turns to the page of the player's map, whatever page was shown before.
    if (visible)
        ShowCurrentMapPage();
    else
        ClearSelection();
}

void QuestLog::ShowCurrentMapPage()
{
    MainGameController* controller = MainGameController::GetInstance();
    Character* player = controller != nullptr ? controller->GetPlayerCharacter() : nullptr;
    WorldMap* map = kvapi::Ref<Character>(player) != nullptr ? player->GetWorldMap() : nullptr;
    QuestLogPage* page = nullptr;
    // Without a player, a map or a page for that map, the page shown so far stays.
    if (kvapi::Ref<WorldMap>(map) != nullptr && mapPages->TryGetValue(map, page))
        ShowPage(page);
}
} // namespace kvgame
