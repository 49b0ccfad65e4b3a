#pragma once

#include "Platform/ScriptRuntime/Collections.h"
#include "Platform/ScriptRuntime/List.h"
#include "ScriptAPI/Core/MonoBehaviour.h"
#include "ScriptAPI/Math/Color.h"

#include <cstdint>

namespace KavelEngine
{
struct GameObject;
struct Transform;
struct Sprite;
namespace UI
{
struct Image;
struct Text;
} // namespace UI
} // namespace KavelEngine

namespace kvgame
{
struct Quest;
struct QuestHandler;
struct WorldMap;
struct PanelAnimator;
struct QuestLogEntry;
struct QuestLogPage;

struct QuestLogEntryHandler : srt::MulticastDelegate
{
    KV_CLASS(QuestLogEntryHandler);
    void Invoke(QuestLogEntry* entry);
};

// One quest line of a page. It follows its quest: it refreshes when shown,
// when the quest completes or un-completes, and when clicked.
struct QuestLogEntry : KavelEngine::MonoBehaviour
{
    KV_CLASS(QuestLogEntry);
    static constexpr KavelEngine::Color kRewardColour{99 / 255.0f, 60 / 255.0f, 52 / 255.0f, 1.0f};
    static constexpr KavelEngine::Color kDoneColour{26 / 255.0f, 161 / 255.0f, 203 / 255.0f, 1.0f};

    KavelEngine::UI::Image* iconImage;
    KavelEngine::UI::Image* notStartedImage; // the not-started look
    KavelEngine::UI::Text* titleText;
    KavelEngine::UI::Text* notStartedText; // the not-started look
    KavelEngine::GameObject* rewardGroup;
    KavelEngine::UI::Text* rewardText;
    Quest* quest;
    KavelEngine::GameObject* selection;
    KavelEngine::GameObject* completedMarker;
    KavelEngine::GameObject* newsMarker;
    bool selected;
    QuestLogEntryHandler* Clicked;
    QuestHandler* completedHandler; // OnQuestCompleted, made once

    void Awake();
    void OnEnable() { Refresh(); }
    Quest* GetQuest() { return quest; }
    void SetQuest(Quest* value);
    bool IsSelected() { return selected; }
    void SetSelected(bool value);
    void Refresh();
    void OnQuestCompleted(Quest* completed);
    void OnClick();
    void AddClickedHandler(QuestLogEntryHandler* handler);
    void RemoveClickedHandler(QuestLogEntryHandler* handler);

private:
    KavelEngine::UI::Image* SecondChildImage();
    void ShowReward(srt::String* text, KavelEngine::Color colour);
};

// A page of the log: up to three columns of three entries. Its title is its
// object's name.
struct QuestLogPage : KavelEngine::MonoBehaviour
{
    KV_CLASS(QuestLogPage);
    static constexpr int32_t kColumns = 3;
    static constexpr int32_t kPerColumn = 3;

    KavelEngine::Object* entryPrefab;
    srt::Array<KavelEngine::Transform*>* columns;
    KavelEngine::Sprite* icon;

    void Awake();
    KavelEngine::Sprite* GetIcon() { return icon; }
    void SetIcon(KavelEngine::Sprite* value) { icon = value; }
    QuestLogEntry* AddEntry(Quest* quest);
};

using QuestLogPages = srt::Dictionary<WorldMap*, QuestLogPage*>;

// The panel in which the player reads the quests: a general page for the
// quests without a map, then one page per map.
struct QuestLog : KavelEngine::MonoBehaviour
{
    KV_CLASS(QuestLog);

    KavelEngine::Object* pagePrefab;
    KavelEngine::UI::Text* headerTitle;
    KavelEngine::UI::Image* headerIcon;
    KavelEngine::GameObject* previousButton;
    KavelEngine::GameObject* nextButton;
    KavelEngine::Transform* pagesParent;
    QuestLogPage* generalPage;
    QuestLogPages* mapPages;
    srt::List<QuestLogPage*>* pages;
    int32_t currentPageIndex;
    QuestLogPage* currentPage;
    QuestLogEntry* selectedEntry;
    KavelEngine::UI::Text* descriptionText;
    srt::String* defaultDescription; // what the description text held at wake-up
    PanelAnimator* panelAnimator;
    QuestLogEntryHandler* entryClickedHandler; // OnEntryClicked, made once

    void ctor();
    void Awake();
    void ShowCurrentMapPage();
    PanelAnimator* GetPanelAnimator() { return panelAnimator; }
    void SetPanelAnimator(PanelAnimator* value) { panelAnimator = value; }
    int32_t GetCurrentPageIndex() { return currentPageIndex; }
    QuestLogPage* GetCurrentPage() { return currentPage; }
    QuestLogEntry* GetSelectedEntry() { return selectedEntry; }
    // What the description area shows; none without its text.
    srt::String* GetDescription();
    void AddQuest(Quest* quest, WorldMap* map);
    void Clear();
    QuestLogPage* CreatePage(WorldMap* map);
    void SelectPage(int32_t index);
    void ShowPage(QuestLogPage* page);
    void PreviousPage();
    void NextPage();
    void SelectEntry(QuestLogEntry* entry);
    void ClearSelection() { SelectEntry(nullptr); }
    void OnEntryClicked(QuestLogEntry* entry);
    // Shown: the page of the player's map; hidden: no quest chosen.
    void OnPanelVisibilityChanged(bool visible);

private:
    void ShowDescription(srt::String* text);
};
} // namespace kvgame
