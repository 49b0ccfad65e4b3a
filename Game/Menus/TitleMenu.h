#pragma once

// The title scene's pages: fourteen panel groups shown, hidden and faded per
// page, the switch between pages, the way into the game scene and what the
// player sees first on coming back.
#include "Platform/ScriptRuntime/Corlib.h"
#include "Platform/ScriptRuntime/Enumerator.h"
#include "ScriptAPI/Core/MonoBehaviour.h"

#include <cstdint>

namespace KavelEngine
{
struct AsyncOperation;
struct Coroutine;
struct GameObject;
struct Sprite;
namespace UI
{
struct Text;
}
} // namespace KavelEngine

namespace kvgame
{
struct SettingsMenu;
struct ToastPanel;

struct TitleMenu : KavelEngine::MonoBehaviour
{
    KV_CLASS(TitleMenu);
    static constexpr int32_t kBusyPage = 7;
    static constexpr int32_t kGroupCount = 14;
    static constexpr float kFadeSeconds = 0.5f;
    static constexpr float kSwitchSeconds = 0.5f + 0.8f;

    KavelEngine::AsyncOperation* loadOperation;
    KavelEngine::GameObject* backdrop;
    KavelEngine::GameObject* titleGroup;
    KavelEngine::GameObject* mainGroup;
    KavelEngine::GameObject* page3Group;
    KavelEngine::GameObject* slotGroup;
    KavelEngine::GameObject* page3SideGroup;
    KavelEngine::GameObject* page4Group;
    KavelEngine::GameObject* page5Group;
    KavelEngine::GameObject* logoObject;
    KavelEngine::UI::Text* loadingLabel;
    KavelEngine::GameObject* loadingGroup;
    KavelEngine::GameObject* headerGroup;
    KavelEngine::GameObject* page1Group;
    KavelEngine::GameObject* navigationGroup;
    KavelEngine::GameObject* gameOverGroup;
    KavelEngine::GameObject* page8Group;
    int32_t page;
    SettingsMenu* settingsPanel;
    ToastPanel* toastPanel;
    KavelEngine::Sprite* noticeIcon1;
    KavelEngine::Sprite* noticeIcon2;
    KavelEngine::Sprite* halloweenIcon;
    KavelEngine::Sprite* christmasIcon;
    bool holidayGreeted;
    KavelEngine::Coroutine* switchRoutine; // the running page switch, or none

    void Awake();
    void Start();
    void GoToPage(int32_t value) { SetPageAnimated(value); }
    void SetPageAnimated(int32_t value);
    void ShowPage(int32_t value);
    void Back();
    void StartGame();
    void OnPlayPressed();
    void PlayClickSound();
    void OpenHomePage();
    void OpenAddress(srt::String* url);
    void RefreshPage8Header();
    void RefreshSaveSlots();
    void OnLoadFailedChoice(int32_t button);
    srt::Enumerator LoadRoutine();
    srt::Enumerator SwitchPageRoutine(int32_t value);

    // The groups in their fixed order, as the page switch fades them out.
    KavelEngine::GameObject* Group(int32_t index);

private:
    void SetHeader(const char* term);
    void GreetHoliday();
    void ShowUnlockNotice();
};

void RegisterTitleMenu(srt::ImageBuilder& image);
} // namespace kvgame
